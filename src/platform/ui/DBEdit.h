#pragma once
// A line edit bound to one field of a data source: it shows the current row's value, takes
// typing only while the dataset edits or inserts, and writes the text into the field when the
// editing finishes (focus out, Return) or the dataset is about to post. Its length follows the
// field's size unless set; it can upper-case what is typed and mask it as a password. A number
// field refuses, with a message, what no number can hold, and keeps what was typed.

#include "DBFieldLink.h"

#include <QLineEdit>

namespace mv {

class DBEdit : public DBControl<QLineEdit> {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    /// Most characters typed; 0 (the default): the size of a text field, unlimited otherwise.
    void setMaxLengthOverride(int length);
    int maxLengthOverride() const { return m_maxLength; }
    /// Upper-cases what is typed or pasted, as it is typed.
    void setUpperCase(bool upper);
    bool upperCase() const { return m_upper; }
    /// Shows every character as `c`; a null character shows the text.
    void setPasswordChar(QChar c);
    QChar passwordChar() const { return m_passwordChar; }

protected:
    /// Shows the field's text and the editor's state; descendants add their own parts after it.
    virtual void refreshFromField();
    void writeToField();

private:
    void followFieldType(const data::Field* f);

    int m_maxLength = 0;
    bool m_upper = false;
    QChar m_passwordChar;
    bool m_typed = false;
};

} // namespace mv

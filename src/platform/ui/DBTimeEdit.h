#pragma once
// A time-of-day editor bound to a Time or DateTime field: read-only outside editing; the time
// goes into the field when the editing finishes or the dataset is about to post. A null field
// shows blank; Delete or Backspace over the whole text makes it null again. A DateTime field
// keeps its date (a new value gets the day zero, 30/12/1899).

#include "DBFieldLink.h"

#include <QTimeEdit>

namespace mv {

class DBTimeEdit : public DBControl<QTimeEdit> {
    Q_OBJECT
public:
    explicit DBTimeEdit(QWidget* parent = nullptr);

    /// Whether the editor shows no time (the field is null, or was emptied).
    bool isNull() const { return m_null; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refreshFromField();
    void writeToField();
    void showNull(bool null);

    bool m_null = true;
    bool m_modified = false;
    bool m_blanking = false;
};

} // namespace mv

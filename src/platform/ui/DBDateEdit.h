#pragma once
// A date editor with a calendar pop-up bound to a Date or DateTime field: read-only outside
// editing; the date goes into the field when the editing finishes, a day is picked or the dataset
// is about to post. A null field shows blank; Delete or Backspace over the whole text empties it,
// and the field becomes null. `onPopup` runs before the calendar opens, and `onChange` when the
// user changed the date, so a window can put a default in.

#include "DBFieldLink.h"

#include <QDateEdit>
#include <functional>

namespace mv {

class DBDateEdit : public DBControl<QDateEdit> {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget* parent = nullptr);

    /// Whether the editor shows no date.
    bool isNull() const { return m_null; }
    /// Shows `date` as if typed (it goes into the field like a typed date).
    void setEditDate(const QDate& date);

    std::function<void()> onPopup;
    std::function<void()> onChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refreshFromField();
    void writeToField();
    void showNull(bool null);

    bool m_null = true;
    bool m_modified = false;
    bool m_setting = false;
};

} // namespace mv

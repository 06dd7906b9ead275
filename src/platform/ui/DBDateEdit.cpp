/*
 * Binds a QDateEdit to a Date or DateTime field. refreshFromField shows the field's date or a
 * blank, and writeToField stores the shown date back when m_modified is set and the link can
 * modify. Three flags share the state: m_null marks a blank, m_modified marks a change not yet
 * written, and m_setting hides the editor's own setDate calls from the dateChanged handler. A
 * blank is drawn by setting the date to the minimum with a one-space special value text, which
 * QDateEdit shows whenever the value equals its minimum.
 */
#include "DBDateEdit.h"

#include "DateTimeValue.h"
#include "Field.h"
#include "Guard.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace mv {

namespace {
// The least date the editor takes; it is also what a blank editor holds, and a field date at or
// before it shows blank.
const QDate kMinimo(1899, 12, 30);
}

DBDateEdit::DBDateEdit(QWidget* parent) : DBControl<QDateEdit>(parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setMinimumDate(kMinimo);
    setCalendarPopup(true);
    m_link.onRefresh = [this] { refreshFromField(); };
    m_link.onUpdateData = [this] { writeToField(); };
    // dateChanged fires for typing and for setDate alike; the refreshing and m_setting checks keep
    // refreshes and set dates from counting as the user's change.
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (m_link.refreshing() || m_setting)
            return;
        m_modified = true;
        showNull(false);
        // onChange runs only while input is possible, so a window's default never goes into a
        // record that cannot be edited.
        runGuarded([this] {
            if (onChange && m_link.canModify())
                onChange();
        });
    });
    connect(this, &QDateEdit::editingFinished, this, [this] { runGuarded([this] { updateRecord(); }); });
    // A day picked in the pop-up is written at once, without waiting for the focus to leave.
    connect(calendarWidget(), &QCalendarWidget::clicked, this, [this] { runGuarded([this] { updateRecord(); }); });
    m_link.refresh();
}

void DBDateEdit::setEditDate(const QDate& d)
{
    m_setting = true;
    setDate(d);
    m_setting = false;
    // dateChanged was silenced by m_setting, so the date is marked pending here for the next
    // writeToField to store it; onChange does not run.
    m_modified = true;
    showNull(false);
}

void DBDateEdit::showNull(bool null)
{
    m_null = null;
    setSpecialValueText(null ? QStringLiteral(" ") : QString());
}

void DBDateEdit::keyPressEvent(QKeyEvent* event)
{
    const bool erase = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // Erasing blanks the editor only when the whole text is selected and it is not already blank;
    // a partial delete falls through to normal editing.
    if (erase && m_link.canModify() && !m_null && lineEdit()->selectedText() == lineEdit()->text()) {
        m_setting = true;
        showNull(true);
        // The minimum date makes QDateEdit show the special value text; m_setting keeps
        // dateChanged from undoing the null flag.
        setDate(minimumDate());
        m_setting = false;
        m_modified = true;
        lineEdit()->setText(specialValueText());
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DBDateEdit::mousePressEvent(QMouseEvent* event)
{
    // the pop-up's arrow: the window may put a date in before the calendar shows it
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    // The arrow area is the union of the up and down sub-controls, where a press opens the
    // calendar.
    const QRect seta = style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxDown, this)
                           .united(style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, this));
    // onPopup runs before the base handler opens the calendar, so a date it sets is the one the
    // calendar shows.
    if (seta.contains(event->pos()) && m_link.canModify() && onPopup)
        runGuarded([this] { onPopup(); });
    // Outside editing the press is swallowed, so neither the pop-up nor the caret responds.
    if (!m_link.canModify()) {
        event->accept();
        return;
    }
    QDateEdit::mousePressEvent(event);
}

void DBDateEdit::focusOutEvent(QFocusEvent* event)
{
    QDateEdit::focusOutEvent(event);
    runGuarded([this] { updateRecord(); });
}

void DBDateEdit::writeToField()
{
    data::Field* f = field();
    if (!f || !m_modified || !m_link.canModify())
        return;
    // The flag is cleared before any setter that may raise, so a refused value is not tried again
    // on the next call.
    m_modified = false;
    // A blank editor clears the field; a field already null is left as it is.
    if (m_null) {
        if (!f->isNull())
            f->clear();
        return;
    }
    const QDate d = date();
    // A DateTime field gets the date at midnight; each branch compares first, so an equal value is
    // not set again.
    if (f->dataType() == data::FieldType::DateTime) {
        const QDateTime v = data::naiveDateTime(d, QTime(0, 0));
        if (f->isNull() || f->asDateTime() != v)
            f->setValue(v);
    } else if (f->isNull() || f->value().toDate() != d) {
        f->setValue(d);
    }
}

void DBDateEdit::refreshFromField()
{
    // While a change is pending during editing, the shown date is kept; only the read-only state
    // follows the field.
    if (!(m_link.editing() && m_modified)) {
        data::Field* f = field();
        const bool null = !m_link.hasRecord() || !f || f->isNull();
        const QDate d = null ? QDate() : f->dataType() == data::FieldType::DateTime ? f->asDateTime().date() : f->value().toDate();
        // An invalid date counts as blank too, so the minimum never shows as a real date.
        showNull(null || !d.isValid() || d <= kMinimo);
        setDate(m_null ? kMinimo : d);
        m_modified = false;
    }
    setReadOnly(!m_link.canModify());
}

} // namespace mv

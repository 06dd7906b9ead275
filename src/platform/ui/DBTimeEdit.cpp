/*
 * Binds a time editor to a Time or DateTime field. m_null stands for a blank, null value, shown as
 * the minimum time under a one-space special text. Edits set m_modified, and writeToField acts
 * only while the dataset edits, either clearing the field or storing the time while keeping a
 * DateTime's date. refreshFromField skips reloading while an edit is pending, so a refresh
 * mid-edit does not discard typing.
 */
#include "DBTimeEdit.h"

#include "DateTimeValue.h"
#include "Exceptions.h"
#include "Field.h"
#include "Guard.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace mv {

namespace {
// The date a DateTime field gets when it was null before the time is written.
const QDate kDayZero(1899, 12, 30);
}

DBTimeEdit::DBTimeEdit(QWidget* parent) : DBControl<QTimeEdit>(parent)
{
    setDisplayFormat(QStringLiteral("HH:mm"));
    setMinimumTime(QTime(0, 0));
    m_link.onRefresh = [this] { refreshFromField(); };
    m_link.onUpdateData = [this] { writeToField(); };
    connect(this, &QTimeEdit::timeChanged, this, [this] {
        // m_blanking hides the setTime of an erase, which must leave m_null set.
        if (m_link.refreshing() || m_blanking)
            return;
        m_modified = true;
        showNull(false);
    });
    connect(this, &QTimeEdit::editingFinished, this, [this] { runGuarded([this] { updateRecord(); }); });
    m_link.refresh();
}

void DBTimeEdit::showNull(bool null)
{
    m_null = null;
    // the blank text stands for the minimum, which a null shows
    setSpecialValueText(null ? QStringLiteral(" ") : QString());
}

void DBTimeEdit::keyPressEvent(QKeyEvent* event)
{
    const bool erase = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // Only a fully selected text is erased to null; partial deletes go to the editor's normal
    // handling.
    if (erase && m_link.canModify() && lineEdit()->selectedText() == lineEdit()->text()) {
        m_blanking = true;
        showNull(true);
        setTime(minimumTime());
        m_blanking = false;
        m_modified = true;
        // Shows the blank text at once instead of the minimum's digits.
        lineEdit()->setText(specialValueText());
        event->accept();
        return;
    }
    // a time holds digits only: a letter is refused with a word, not dropped (or zeroed) silently
    const QString texto = event->text();
    if (m_link.canModify() && !texto.isEmpty() && texto.front().isLetter() && !(event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        runGuarded([this] {
            const data::Field* f = field();
            throw EConvertError(QStringLiteral("Hora inválida%1: digite a hora com números (hh:mm).")
                                    .arg(f ? QStringLiteral(" no campo '%1'").arg(f->displayName()) : QString()));
        });
        return;
    }
    QTimeEdit::keyPressEvent(event);
}

void DBTimeEdit::focusOutEvent(QFocusEvent* event)
{
    QTimeEdit::focusOutEvent(event);
    runGuarded([this] { updateRecord(); });
}

void DBTimeEdit::writeToField()
{
    data::Field* f = field();
    if (!f || !m_modified || !m_link.editing())
        return;
    m_modified = false;
    if (m_null) {
        if (!f->isNull())
            f->clear();
        return;
    }
    const QTime t = time();
    if (f->dataType() == data::FieldType::DateTime) {
        // A null DateTime gets kDayZero; otherwise its own date is kept and only the time is
        // replaced.
        const QDate day = f->isNull() ? kDayZero : f->asDateTime().date();
        const QDateTime v = data::naiveDateTime(day, t);
        if (f->isNull() || f->asDateTime() != v)
            f->setValue(v);
    } else if (f->isNull() || f->value().toTime() != t) {
        f->setValue(t);
    }
}

void DBTimeEdit::refreshFromField()
{
    const bool editing = m_link.editing();
    if (!(editing && m_modified)) {
        data::Field* f = field();
        const bool null = !m_link.hasRecord() || f->isNull();
        const QTime t = null ? QTime() : f->dataType() == data::FieldType::DateTime ? f->asDateTime().time() : f->value().toTime();
        // A time that is not valid also shows as blank, just as a null does.
        showNull(null || !t.isValid());
        setTime(m_null ? minimumTime() : t);
        m_modified = false;
    }
    setReadOnly(!m_link.canModify());
}

} // namespace mv

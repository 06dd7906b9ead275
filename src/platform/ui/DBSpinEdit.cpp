/*
 * Binds an integer spin box to a field. Every value change outside a link refresh marks the editor
 * modified and calls updateRecord. writeToField, set as the link's onUpdateData, stores the value
 * only when modified and the link can modify. refreshFromField loads the field, clears the mark
 * and sets read-only from canModify.
 */
#include "DBSpinEdit.h"

#include "Field.h"
#include "Guard.h"

#include <QLineEdit>

namespace mv {

DBSpinEdit::DBSpinEdit(QWidget* parent) : DBControl<QSpinBox>(parent)
{
    setRange(0, 999999);
    m_link.onRefresh = [this] { refreshFromField(); };
    m_link.onUpdateData = [this] { writeToField(); };
    connect(this, &QSpinBox::valueChanged, this, [this] {
        // Changes made by refreshFromField's setValue are not user edits and must not write back.
        if (m_link.refreshing())
            return;
        m_modified = true;
        runGuarded([this] { updateRecord(); });
    });
    connect(this, &QSpinBox::editingFinished, this, [this] {
        runGuarded([this] {
            updateRecord();
            if (onExit && m_link.editing())
                onExit();
        });
    });
    m_link.refresh();
}

void DBSpinEdit::focusOutEvent(QFocusEvent* event)
{
    QSpinBox::focusOutEvent(event);
    runGuarded([this] { updateRecord(); });
}

void DBSpinEdit::writeToField()
{
    data::Field* f = field();
    if (!f || !m_modified || !m_link.canModify())
        return;
    m_modified = false;
    // an emptied box is 0, the spin's least value
    const int v = lineEdit()->text().trimmed().isEmpty() ? minimum() : value();
    // Writes only a real change, so an unchanged value leaves the field untouched.
    if (f->isNull() || f->asInteger() != v)
        f->setAsInteger(v);
}

void DBSpinEdit::refreshFromField()
{
    data::Field* f = field();
    const bool null = !m_link.hasRecord() || !f || f->isNull();
    setValue(null ? minimum() : f->asInteger());
    if (null)
        lineEdit()->clear();
    m_modified = false;
    setReadOnly(!m_link.canModify());
}

} // namespace mv

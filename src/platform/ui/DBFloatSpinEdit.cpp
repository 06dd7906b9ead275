/*
 * Binds a QDoubleSpinBox to a float field: refreshFromField shows the field's number or a blank,
 * and each change of value writes straight into the field through updateRecord. m_modified gates
 * writeToField so that values shown by a refresh are not written back; focus out and editing
 * finished write a change still pending.
 */
#include "DBFloatSpinEdit.h"

#include "Field.h"
#include "Guard.h"

#include <QLineEdit>
#include <cmath>

namespace mv {

DBFloatSpinEdit::DBFloatSpinEdit(QWidget* parent) : DBControl<QDoubleSpinBox>(parent)
{
    setRange(0, 999999);
    setDecimals(2);
    setSingleStep(0.01);
    m_link.onRefresh = [this] { refreshFromField(); };
    m_link.onUpdateData = [this] { writeToField(); };
    connect(this, &QDoubleSpinBox::valueChanged, this, [this] {
        // Values set by refreshFromField arrive here too; the refreshing check keeps them out of
        // the field.
        if (m_link.refreshing())
            return;
        m_modified = true;
        runGuarded([this] { updateRecord(); });
    });
    connect(this, &QDoubleSpinBox::editingFinished, this, [this] { runGuarded([this] { updateRecord(); }); });
    m_link.refresh();
}

void DBFloatSpinEdit::focusOutEvent(QFocusEvent* event)
{
    QDoubleSpinBox::focusOutEvent(event);
    runGuarded([this] { updateRecord(); });
}

void DBFloatSpinEdit::writeToField()
{
    data::Field* f = field();
    if (!f || !m_modified || !m_link.canModify())
        return;
    m_modified = false;
    // An emptied box stores the least value, 0 with the default range.
    const double v = lineEdit()->text().trimmed().isEmpty() ? minimum() : value();
    // the box holds what it shows: no binary noise past its decimals reaches the field
    const double arredondado = std::round(v * std::pow(10.0, decimals())) / std::pow(10.0, decimals());
    if (f->isNull() || f->asFloat() != arredondado)
        f->setAsFloat(arredondado);
}

void DBFloatSpinEdit::refreshFromField()
{
    data::Field* f = field();
    const bool null = !m_link.hasRecord() || !f || f->isNull();
    setValue(null ? minimum() : f->asFloat());
    if (null)
        lineEdit()->clear();
    m_modified = false;
    setReadOnly(!m_link.canModify());
}

} // namespace mv

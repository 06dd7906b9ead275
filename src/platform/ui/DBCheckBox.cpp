#include "DBCheckBox.h"

#include "Field.h"
#include "Guard.h"

#include <QKeyEvent>

namespace mv {

DBCheckBox::DBCheckBox(QWidget* parent) : DBCheckBox(QString(), parent) {}

DBCheckBox::DBCheckBox(const QString& text, QWidget* parent) : DBControl<QCheckBox>(parent)
{
    setText(text);
    m_link.onRefresh = [this] { refreshFromField(); };
    m_link.refresh();
}

void DBCheckBox::setValueChecked(const QVariant& value)
{
    m_checked = value;
    m_link.refresh();
}

void DBCheckBox::setValueUnchecked(const QVariant& value)
{
    m_unchecked = value;
    m_link.refresh();
}

bool DBCheckBox::holdsChecked() const
{
    const data::Field* f = field();
    if (!f || !m_link.hasRecord() || f->isNull())
        return false;
    const QVariant v = f->value();
    QVariant c = m_checked;
    // 1 stored in an integer, "1" in a text or true in a Boolean field all read as ticked
    if (c.metaType() != v.metaType() && !c.convert(v.metaType()))
        return f->asString() == m_checked.toString();
    return v == c;
}

void DBCheckBox::refreshFromField()
{
    setChecked(holdsChecked());
    setFocusPolicy(m_link.canModify() ? Qt::StrongFocus : Qt::TabFocus);
}

bool DBCheckBox::hitButton(const QPoint& pos) const
{
    return m_link.canModify() && QCheckBox::hitButton(pos);
}

void DBCheckBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !m_link.canModify()) {
        event->accept();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void DBCheckBox::nextCheckState()
{
    runGuarded([this] {
        data::Field* f = field();
        if (!f || !m_link.canModify())
            return;
        // the field decides: a refused value leaves both field and box as they were
        f->setValue(isChecked() ? m_unchecked : m_checked);
        setChecked(holdsChecked());
    });
}

} // namespace mv

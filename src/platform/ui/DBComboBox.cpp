/*
 * Binds a combo box of fixed items to one field through m_link. Each item stands for its data, or
 * its text when it has none. refreshFromField selects the item whose value matches the field;
 * index -1 covers no record, no field, a null value or no match. A user's choice goes to choose,
 * which writes only a differing value and then refreshes. The popup, keys and wheel do nothing
 * unless the link can modify.
 */
#include "DBComboBox.h"

#include "Field.h"
#include "Guard.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace mv {

namespace {
// The value an item stands for: its own, or its text.
QVariant itemValue(const QComboBox& box, int index)
{
    const QVariant v = box.itemData(index);
    return v.isValid() ? v : QVariant(box.itemText(index));
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    // Numbers compare as numbers, anything else as trimmed text ignoring case: "1.0" equals 1, and
    // " Yes" equals "yes".
    bool na = false, nb = false;
    const double da = a.toDouble(&na);
    const double db = b.toDouble(&nb);
    if (na && nb)
        return da == db;
    return a.toString().trimmed().compare(b.toString().trimmed(), Qt::CaseInsensitive) == 0;
}
} // namespace

DBComboBox::DBComboBox(QWidget* parent) : DBControl<QComboBox>(parent)
{
    setEditable(false);
    m_link.onRefresh = [this] { refreshFromField(); };
    // activated fires only on a user's choice, not on setCurrentIndex from a refresh, so showing
    // the field never writes back to it.
    connect(this, &QComboBox::activated, this, [this](int index) { runGuarded([this, index] { choose(index); }); });
    m_link.refresh();
}

void DBComboBox::addFixedItem(const QString& text, const QVariant& value)
{
    addItem(text, value);
    // Refreshing after the items change selects the item that matches the field among the new
    // ones.
    m_link.refresh();
}

void DBComboBox::setFixedItems(const QStringList& texts)
{
    clear();
    addItems(texts);
    m_link.refresh();
}

void DBComboBox::clearFixedItems()
{
    clear();
    m_link.refresh();
}

int DBComboBox::itemOfValue(const QVariant& value) const
{
    // A null field value selects no item rather than one whose text happens to match.
    if (!value.isValid() || value.isNull())
        return -1;
    for (int i = 0; i < count(); ++i)
        if (sameValue(itemValue(*this, i), value))
            return i;
    return -1;
}

void DBComboBox::refreshFromField()
{
    const data::Field* f = field();
    setCurrentIndex(m_link.hasRecord() && f ? itemOfValue(f->value()) : -1);
}

void DBComboBox::choose(int index)
{
    data::Field* f = field();
    if (f && m_link.canModify() && index >= 0 && index < count()) {
        const QVariant data = itemData(index);
        if (data.isValid()) {
            // Choosing the current value again leaves the field untouched.
            if (f->isNull() || !sameValue(f->value(), data))
                f->setValue(data);
        } else if (f->isNull() || !sameValue(f->value(), itemText(index))) {
            // Items without data are written as text, leaving conversion to the field.
            f->setText(itemText(index));
        }
    }
    // refused, or not editing: the box shows the field again
    m_link.refresh();
}

void DBComboBox::showPopup()
{
    if (m_link.canModify())
        QComboBox::showPopup();
}

void DBComboBox::keyPressEvent(QKeyEvent* event)
{
    // Tab and Backtab still pass so focus can move through a read-only box.
    if (!m_link.canModify() && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DBComboBox::wheelEvent(QWheelEvent* event)
{
    if (!m_link.canModify()) {
        // Ignored so the parent, such as a scroll area, gets the wheel instead.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace mv

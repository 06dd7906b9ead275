/*
 * Binds radio buttons to one field without letting a click check a button itself. Each button's
 * accept callback always answers false. When the change is allowed, the callback writes that
 * button's value, and refreshFromField then checks the button matching itemIndex() and unchecks
 * the others.
 */
#include "DBRadioGroup.h"

#include "Field.h"
#include "Guard.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mv {

namespace {
// A radio button that changes only when its group agrees.
class GroupRadioButton : public QRadioButton {
public:
    GroupRadioButton(const QString& text, std::function<bool()> accept) : QRadioButton(text), m_accept(std::move(accept)) {}

protected:
    // Qt calls this on a click to move the check state; skipping the base call leaves the button
    // as it was.
    void nextCheckState() override
    {
        if (m_accept())
            QRadioButton::nextCheckState();
    }

private:
    std::function<bool()> m_accept;
};
} // namespace

DBRadioGroup::DBRadioGroup(const QString& title, QWidget* parent) : DBControl<QGroupBox>(parent)
{
    setTitle(title);
    new QVBoxLayout(this);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(false); // none checked is a state the field can hold
    m_link.onRefresh = [this] { refreshFromField(); };
    m_link.refresh();
}

QRadioButton* DBRadioGroup::addItem(const QString& caption, const QVariant& value)
{
    const int index = int(m_values.size());
    auto* b = new GroupRadioButton(caption, [this, index] {
        bool aceito = false;
        // Refused during a write, when the button already matches the field, when the link cannot
        // modify, or when canChange says no.
        runGuarded([&] { aceito = !m_changing && itemIndex() != index && m_link.canModify() && (!canChange || canChange()); });
        if (aceito)
            runGuarded([&] { clicked(index); });
        return false; // the field's refresh checks the button
    });
    b->setObjectName(objectName() + QStringLiteral("Item") + QString::number(index));
    m_values << value;
    m_group->addButton(b, index);
    layout()->addWidget(b);
    m_link.refresh();
    return b;
}

QRadioButton* DBRadioGroup::button(int index) const
{
    return qobject_cast<QRadioButton*>(m_group->button(index));
}

int DBRadioGroup::itemIndex() const
{
    const data::Field* f = field();
    if (!f || !m_link.hasRecord() || f->isNull())
        return -1;
    const QVariant v = f->value();
    for (int i = 0; i < m_values.size(); ++i) {
        QVariant c = m_values[i];
        // Compared as the field's type when the stored value is of that type or converts to it, so
        // 1 matches 1.0; otherwise compared as text.
        if ((c.metaType() == v.metaType() || c.convert(v.metaType())) ? c == v : f->asString() == m_values[i].toString())
            return i;
    }
    return -1;
}

void DBRadioGroup::clicked(int index)
{
    data::Field* f = field();
    if (!f)
        return;
    m_changing = true;
    // Clears m_changing on every exit, also when setValue throws.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_changing};
    f->setValue(m_values[index]);
    refreshFromField();
}

void DBRadioGroup::refreshFromField()
{
    const int atual = itemIndex();
    for (int i = 0; i < m_values.size(); ++i)
        if (QAbstractButton* b = m_group->button(i))
            b->setChecked(i == atual);
}

} // namespace mv

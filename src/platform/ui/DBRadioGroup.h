#pragma once
// A group of radio buttons bound to one field: each button stands for a value, the one whose
// value the field holds is checked (none when it holds another). A click while the dataset edits
// stores the button's value, after `canChange` (when set) has agreed; a refusal leaves field and
// buttons as they were. Outside editing it only shows the value.

#include "DBFieldLink.h"

#include <QGroupBox>
#include <QList>
#include <QVariant>
#include <functional>

class QButtonGroup;
class QRadioButton;

namespace mv {

class DBRadioGroup : public DBControl<QGroupBox> {
    Q_OBJECT
public:
    explicit DBRadioGroup(const QString& title = QString(), QWidget* parent = nullptr);

    /// A button with `caption` standing for `value`, after the others.
    QRadioButton* addItem(const QString& caption, const QVariant& value);
    int count() const { return int(m_values.size()); }
    QRadioButton* button(int index) const;
    /// The index of the checked button, -1 when none.
    int itemIndex() const;

    /// Asked before a click changes the value; false refuses the change.
    std::function<bool()> canChange;

private:
    void refreshFromField();
    void clicked(int index);

    QButtonGroup* m_group;
    QList<QVariant> m_values;
    bool m_changing = false;
};

} // namespace mv

#pragma once
// A check box bound to one field: ticked when the field holds the checked value (1 unless set),
// and a click while the dataset edits stores the checked or the unchecked value (0 unless set)
// at once. Outside editing it shows the value and ignores clicks and keys.

#include "DBFieldLink.h"

#include <QCheckBox>
#include <QVariant>

namespace mv {

class DBCheckBox : public DBControl<QCheckBox> {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    explicit DBCheckBox(const QString& text, QWidget* parent = nullptr);

    void setValueChecked(const QVariant& value);
    const QVariant& valueChecked() const { return m_checked; }
    void setValueUnchecked(const QVariant& value);
    const QVariant& valueUnchecked() const { return m_unchecked; }

protected:
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void nextCheckState() override;

private:
    void refreshFromField();
    bool holdsChecked() const;

    QVariant m_checked{1};
    QVariant m_unchecked{0};
};

} // namespace mv

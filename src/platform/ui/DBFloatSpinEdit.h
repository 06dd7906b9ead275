#pragma once
// A decimal spin editor bound to one field (steps and decimals of its own, e.g. 0.01): read-only
// outside editing; the number goes into the field as it changes. A null field shows blank; an
// emptied box stores the least value.

#include "DBFieldLink.h"

#include <QDoubleSpinBox>

namespace mv {

class DBFloatSpinEdit : public DBControl<QDoubleSpinBox> {
    Q_OBJECT
public:
    explicit DBFloatSpinEdit(QWidget* parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refreshFromField();
    void writeToField();
    bool m_modified = false;
};

} // namespace mv

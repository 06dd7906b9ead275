#pragma once
// An integer spin editor bound to one field: read-only outside editing; the number goes into the
// field as it changes (arrows, wheel, typing). `onExit` runs when the editor is left (focus or
// Enter), after the number is in the field. A null field shows blank.

#include "DBFieldLink.h"

#include <QSpinBox>
#include <functional>

namespace mv {

class DBSpinEdit : public DBControl<QSpinBox> {
    Q_OBJECT
public:
    explicit DBSpinEdit(QWidget* parent = nullptr);

    /// Runs when the user leaves the editor.
    std::function<void()> onExit;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refreshFromField();
    void writeToField();
    bool m_modified = false;
};

} // namespace mv

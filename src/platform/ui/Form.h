#pragma once
// Marker base of the program's forms. A form embedded in another widget (an MDI child inside its
// QMdiSubWindow) is not a window, yet it is still the form that holds its controls.

#include <QWidget>

namespace mv {

class Form : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

} // namespace mv

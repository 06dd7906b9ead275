#pragma once
// A dialog with the program's header (logo, title, description) above its layout; the window
// caption follows the title the descendant gives.

#include "UFMThemed.h"

class QFrame;
class QLabel;

class TFMDialog : public TFMThemed {
    Q_OBJECT
public:
    explicit TFMDialog(QWidget* AOwner = nullptr);

    QFrame* HeaderPanel;
    QLabel* imgLogo;
    QLabel* lblAppTitle;
    QLabel* lblAppDescription;
    /// The client group descendants fill.
    mv::LayoutGroup* dxLayoutGroup1;

protected:
    void afterConstruction() override;
};

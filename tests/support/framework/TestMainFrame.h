#pragma once
// A main-window frame for tests: a ribbon with its own last tab "Sistema", the MDI area in
// tabbed mode that merges the active child's ribbon, installed as the openers' host.

#include "FormClassRegistry.h"
#include "MdiArea.h"
#include "Ribbon.h"
#include "UFMForm.h"

class TestMainFrame : public TFMForm, public mv::MdiHost {
    Q_OBJECT
public:
    TestMainFrame();
    ~TestMainFrame() override;

    void showForm(QWidget* form) override;

    mv::Ribbon* Ribbon;
    mv::RibbonWidget* RibbonWidget;
    mv::MdiArea* Area;
    QAction* acnSobre;

private:
    mv::MdiHost* m_previous;
};

#pragma once
// A window whose controls sit in one layout control (its hidden root group
// "LayoutControlGroup_Root"); every tabbed group opens on its first tab.

#include "LayoutControl.h"
#include "UFMForm.h"

class QVBoxLayout;

class TFMThemed : public TFMForm {
    Q_OBJECT
public:
    explicit TFMThemed(QWidget* AOwner = nullptr);

    mv::LayoutControl* LayoutControl;
    mv::LayoutGroup* LayoutControlGroup_Root;

protected:
    /// The window's column: descendants put bands above or below the layout control.
    QVBoxLayout* Coluna() const { return m_coluna; }
    void afterConstruction() override;

private:
    void SelecionarPrimeiraAba();
    QVBoxLayout* m_coluna;
};

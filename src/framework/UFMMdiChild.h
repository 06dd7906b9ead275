#pragma once
// A child window of the main window: its ribbon tab "Principal" with "Sair", merged into the main
// window's ribbon while it is the active child, and the lock overlay that dims the window and
// suspends its actions while a long operation runs. A locked window refuses to close.

#include "BusyIndicator.h"
#include "Ribbon.h"
#include "UFMThemed.h"

class QFrame;
class QLabel;
class QProgressBar;

class TFMMdiChild : public TFMThemed {
    Q_OBJECT
public:
    explicit TFMMdiChild(QWidget* AOwner = nullptr);

    inline static const QString MensagemPadraoBloqueio = QStringLiteral("Por favor aguarde...");
    static constexpr int MargemBloqueio = 5;

    mv::Ribbon* Ribbon;
    mv::RibbonTab* tabPrincipal;
    mv::RibbonBar* barPrincipal;
    /// Shows the ribbon while the window is not inside a main window that merges it.
    mv::RibbonWidget* RibbonWidget;
    QAction* acnSair;

    mv::Veil* LockImage;
    QFrame* LockPainel;
    mv::LayoutControl* LockLayoutControl;
    QLabel* LockImageWait;
    QLabel* LockDetails;
    mv::BusyIndicator* LockIndicator;
    mv::LayoutItem* LayoutLockIndicator;
    QProgressBar* LockProgress;
    mv::LayoutItem* LayoutLockProgress;

    void LockForm();
    /// The one that does the work; the other two call it.
    virtual void LockForm(const QString& pMessage);
    /// The position is accepted and not shown.
    void LockForm(const QString& pMessage, int pPos, int pPosTotal);
    virtual void UnlockForm();
    bool Locked() const { return FLocked; }

    virtual void acnSairExecute();

protected:
    /// A large button of `acao` in `barra`, named `nome`.
    void AdicionarBotao(mv::RibbonBar* barra, QAction* acao, const QString& nome, bool grande = true);
    virtual void FormActivate();
    virtual void FormDeactivate();

    void afterConstruction() override;
    bool FormCloseQuery() override;
    /// A child window never closes on Esc.
    bool EscFecha() const override { return false; }
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    bool FLocked = false;

private:
    void PosicionarBloqueio();
    bool m_ligadoArea = false;
};

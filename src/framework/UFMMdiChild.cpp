/*
 * A base child window with its own ribbon tab and a lock overlay. The constructor builds the
 * "Principal" tab with the "Sair" action, and a hidden overlay: a translucent veil plus a centred
 * panel holding a wait icon, a message, a busy indicator and a progress bar. LockForm shows the
 * overlay, disables the layout, suspends the actions and stores the focus in a helper child
 * object. UnlockForm reverses each step and hands the focus back; while locked, FormCloseQuery
 * refuses to close. Once shown inside an mv::MdiArea, the window hides its own ribbon and turns
 * the area's activation signals into FormActivate and FormDeactivate, which call the main form's
 * callbacks.
 */
#include "UFMMdiChild.h"

#include "Guard.h"
#include "ImageList.h"
#include "MdiArea.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Recursos.h"

#include <QCoreApplication>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Where the keyboard was when a lock began: disabling the layout takes it away, and the window's
// keys (F3, F12, ...) work only while it is somewhere in the window.
class FocoDoBloqueio : public QObject {
public:
    // Reuses the window's helper if one exists, so a window has at most one; otherwise it creates
    // one parented to the window, which therefore dies with the window. Each call overwrites the
    // stored widget.
    static void guardar(QWidget* janela)
    {
        FocoDoBloqueio* f = de(janela);
        if (!f)
            f = new FocoDoBloqueio(janela);
        f->m_widget = janela->focusWidget();
    }

    // Fallback order: the stored widget if it is still inside the window, visible and enabled;
    // else the first visible, enabled, tab-focusable descendant in the focus chain; else the
    // window itself. No focus moves while the window is hidden.
    static void devolver(QWidget* janela)
    {
        FocoDoBloqueio* f = de(janela);
        QWidget* antes = f ? f->m_widget.data() : nullptr;
        // The helper is deleted before any early return, so the next lock records a fresh widget.
        // Deleting a null pointer does nothing.
        delete f;
        if (!janela->isVisible())
            return;
        // the user may have gone on in another window meanwhile
        for (QWidget* w = janela->parentWidget(); w; w = w->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                // Only the nearest sub-window ancestor is checked; the break stops the walk there.
                if (sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub)
                    return;
                break;
            }
        if (antes && janela->isAncestorOf(antes) && antes->isVisible() && antes->isEnabled()) {
            antes->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The focus chain is circular, so the walk ends when it comes back to the window.
        for (QWidget* w = janela->nextInFocusChain(); w && w != janela; w = w->nextInFocusChain())
            if (janela->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        janela->setFocus(Qt::OtherFocusReason);
    }

private:
    using QObject::QObject;
    // Linear scan of the direct children only; a helper is always created as a direct child.
    static FocoDoBloqueio* de(QWidget* janela)
    {
        for (QObject* c : janela->children())
            if (auto* f = dynamic_cast<FocoDoBloqueio*>(c))
                return f;
        return nullptr;
    }
    // QPointer turns null if the widget is destroyed between lock and unlock, so devolver falls
    // back to the focus chain.
    QPointer<QWidget> m_widget;
};

} // namespace

TFMMdiChild::TFMMdiChild(QWidget* AOwner)
    : TFMThemed(AOwner), Ribbon(new mv::Ribbon(this)), RibbonWidget(new mv::RibbonWidget(this))
{
    // Closing the window also deletes the object, which acnSairExecute relies on when it guards
    // its list with QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(800, 625);
    Ribbon->setObjectName(QStringLiteral("Ribbon"));
    tabPrincipal = Ribbon->addTab(QStringLiteral("tabPrincipal"), QStringLiteral("Principal"));
    barPrincipal = tabPrincipal->addBar(QStringLiteral("barPrincipal"), QStringLiteral("Principal"));
    // The action exists from construction, but its button is added only in afterConstruction.
    acnSair = CriarAcao(QStringLiteral("acnSair"), QStringLiteral("Sair"), 23, {}, QStringLiteral("Principal"),
                        [this] { acnSairExecute(); });
    RibbonWidget->setRibbon(Ribbon);
    // Index 0 places the ribbon widget above every widget already in the column.
    Coluna()->insertWidget(0, RibbonWidget);

    // The veil starts hidden and gets its geometry only when a lock begins.
    LockImage = new mv::Veil(QColor(0, 0, 0, 70), this);
    LockImage->setObjectName(QStringLiteral("LockImage"));
    LockImage->hide();

    LockPainel = new QFrame(this);
    LockPainel->setObjectName(QStringLiteral("LockPainel"));
    LockPainel->setFrameShape(QFrame::StyledPanel);
    LockPainel->setAutoFillBackground(true);
    // The fixed 305 x 97 size is what PosicionarBloqueio uses to centre the panel.
    LockPainel->setFixedSize(305, 97);
    LockPainel->hide();
    LockLayoutControl = new mv::LayoutControl(LockPainel);
    LockLayoutControl->setObjectName(QStringLiteral("LockLayoutControl"));
    (new QVBoxLayout(LockPainel))->addWidget(LockLayoutControl);
    LockPainel->layout()->setContentsMargins(0, 0, 0, 0);
    mv::LayoutGroup* linha = LockLayoutControl->root()->addGroup(mv::LayoutGroup::Direction::Horizontal);
    linha->setShowBorder(false);
    LockImageWait = new QLabel;
    LockImageWait->setObjectName(QStringLiteral("LockImageWait"));
    LockImageWait->setFixedSize(44, 67);
    LockImageWait->setAlignment(Qt::AlignCenter);
    LockImageWait->setPixmap(QIcon::fromTheme(QStringLiteral("chronometer"), QIcon::fromTheme(QStringLiteral("appointment-soon")))
                                 .pixmap(32, 32));
    linha->addItem({}, LockImageWait);
    mv::LayoutGroup* textos = linha->addGroup(mv::LayoutGroup::Direction::Vertical);
    textos->setShowBorder(false);
    LockDetails = new QLabel(MensagemPadraoBloqueio);
    LockDetails->setObjectName(QStringLiteral("LockDetails"));
    QFont fonte(FonteFamilia);
    fonte.setPixelSize(19);
    LockDetails->setFont(fonte);
    textos->addItem({}, LockDetails);
    LockIndicator = new mv::BusyIndicator;
    LockIndicator->setObjectName(QStringLiteral("LockIndicator"));
    // The layout items are kept so that LockForm can show the indicator row and hide the progress
    // row.
    LayoutLockIndicator = textos->addItem({}, LockIndicator, QStringLiteral("LayoutLockIndicator"));
    LockProgress = new QProgressBar;
    LockProgress->setObjectName(QStringLiteral("LockProgress"));
    LayoutLockProgress = textos->addItem({}, LockProgress, QStringLiteral("LayoutLockProgress"));
}

void TFMMdiChild::afterConstruction()
{
    TFMThemed::afterConstruction();
    // buttons after every bar the descendants declared: "Sair" stays the last one
    AdicionarBotao(barPrincipal, acnSair, QStringLiteral("btnSair"));
    // The image size is the width of the 16-pixel list, or 16 when that list is absent.
    RibbonWidget->setImageSize(RecursosJanelas().ImageList16 ? RecursosJanelas().ImageList16->size().width() : 16);
    RibbonWidget->setLargeImages(RecursosJanelas().ImageList32);
}

void TFMMdiChild::AdicionarBotao(mv::RibbonBar* barra, QAction* acao, const QString& nome, bool grande)
{
    barra->addButton(acao, grande, nome);
}

void TFMMdiChild::LockForm()
{
    LockForm(MensagemPadraoBloqueio);
}

void TFMMdiChild::LockForm(const QString& pMessage, int, int)
{
    LockForm(pMessage);
}

void TFMMdiChild::LockForm(const QString& pMessage)
{
    // a second lock while locked only changes the message; the first one knows the focus
    if (!FLocked)
        FocoDoBloqueio::guardar(this);
    // Actions are suspended before the layout is disabled, so none fires during the lock.
    ActionList->setState(mv::ActionList::State::SuspendedEnabled);
    LayoutControl->setEnabled(false);
    // With MargemBloqueio 5 and an 800 x 625 window, the veil covers x from -5 to 800 and y from
    // -5 to 625. It overshoots only at the top and left.
    LockImage->setGeometry(-MargemBloqueio, -MargemBloqueio, width() + MargemBloqueio, height() + MargemBloqueio);
    LockImage->show();
    LockImage->raise();
    // repaint paints immediately instead of queueing, so the overlay is on screen before the long
    // operation starts.
    LockImage->repaint();
    LockPainel->show();
    // Each lock shows the busy indicator and hides the progress bar, whatever the previous lock
    // showed.
    LayoutLockProgress->hide();
    LayoutLockIndicator->show();
    LockIndicator->start();
    PosicionarBloqueio();
    LockDetails->setText(pMessage);
    LockPainel->raise();
    LockPainel->repaint();
    // locked before the pump, so that a close arriving meanwhile is refused
    FLocked = true;
    // Lets the overlay paint and pending events run. Any close request handled here meets FLocked
    // already true.
    QCoreApplication::processEvents();
}

// Has no check on FLocked: an unlock without a lock still re-enables everything, and devolver then
// finds no stored widget.
void TFMMdiChild::UnlockForm()
{
    LockImage->hide();
    LockIndicator->stop();
    LockPainel->hide();
    LockPainel->lower();
    LayoutControl->setEnabled(true);
    LayoutControl->raise();
    ActionList->setState(mv::ActionList::State::Normal);
    FLocked = false;
    FocoDoBloqueio::devolver(this);
}

void TFMMdiChild::PosicionarBloqueio()
{
    // Only the visible parts are moved, so a resize while unlocked changes nothing.
    if (LockImage->isVisible())
        LockImage->setGeometry(-MargemBloqueio, -MargemBloqueio, width() + MargemBloqueio, height() + MargemBloqueio);
    if (LockPainel->isVisible()) {
        // Integer centring: in an 800 x 625 window the 305 x 97 panel goes to x = 400 - 152 = 248
        // and y = 312 - 48 = 264.
        LockPainel->move(width() / 2 - LockPainel->width() / 2, height() / 2 - LockPainel->height() / 2);
        LockPainel->update();
    }
}

void TFMMdiChild::resizeEvent(QResizeEvent* event)
{
    TFMThemed::resizeEvent(event);
    PosicionarBloqueio();
}

bool TFMMdiChild::FormCloseQuery()
{
    // A locked window refuses every close, including the one started by "Sair".
    return !FLocked;
}

void TFMMdiChild::showEvent(QShowEvent* event)
{
    TFMThemed::showEvent(event);
    // inside the main window's area the main ribbon shows this one's tabs; the area, not the
    // window system, tells a child that it became active
    auto* janela = qobject_cast<QMdiSubWindow*>(parentWidget());
    auto* area = janela ? qobject_cast<mv::MdiArea*>(janela->mdiArea()) : nullptr;
    RibbonWidget->setVisible(!area);
    // m_ligadoArea keeps repeated show events from connecting the signals twice.
    if (area && !m_ligadoArea) {
        m_ligadoArea = true;
        connect(area, &mv::MdiArea::formActivated, this, [this](QWidget* f) {
            if (f == this)
                mv::runGuarded([this] { FormActivate(); });
        });
        connect(area, &mv::MdiArea::formDeactivated, this, [this](QWidget* f) {
            if (f == this)
                mv::runGuarded([this] { FormDeactivate(); });
        });
        // The window may already be the active form when the connections are made; calling
        // FormActivate directly covers that activation.
        if (area->activeForm() == this)
            FormActivate();
    }
}

void TFMMdiChild::FormActivate()
{
    // Both the main form and its callback may be absent, in which case nothing happens.
    TFMForm* principal = FormPrincipal();
    if (principal && principal->FOnActivateMdiChild)
        principal->FOnActivateMdiChild(this);
}

void TFMMdiChild::FormDeactivate()
{
    TFMForm* principal = FormPrincipal();
    // Deactivation is reported through the main form's FOnCloseMdiChild callback.
    if (principal && principal->FOnCloseMdiChild)
        principal->FOnCloseMdiChild(this);
}

void TFMMdiChild::acnSairExecute()
{
    if (!Confirmar(QStringLiteral("Deseja realmente sair?")))
        return;
    // The forms are walked from last to first. Each is held by a QPointer because closing one may
    // delete others, and a destroyed form is skipped.
    const QList<TFMForm*> formularios = Formularios();
    QList<QPointer<TFMForm>> vivos(formularios.begin(), formularios.end());
    for (int i = vivos.size() - 1; i >= 0; --i)
        if (vivos[i] && !vivos[i]->Fechar())
            return; // a window that refuses (unsaved or locked) stops the exit
}

/*
 * Keeps a process-wide registry of live forms and a guarded pointer to the main form; a form is
 * added on construction and removed on destruction. Closing goes through FormCloseQuery, and Esc
 * is filtered by EscFecha. On its first show a parentless top-level window is centred, and
 * FormShow then runs once.
 */
#include "UFMForm.h"

#include "Guard.h"
#include "Zarvik.Melvane.Recursos.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>

namespace {

QList<TFMForm*>& lista()
{
    static QList<TFMForm*> s;
    return s;
}

// QPointer clears itself when the main form is destroyed, so FormPrincipal returns null rather
// than a dangling pointer.
QPointer<TFMForm>& principal()
{
    static QPointer<TFMForm> s;
    return s;
}

} // namespace

TFMForm::TFMForm(QWidget* AOwner) : mv::Form(AOwner), ActionList(new mv::ActionList(this))
{
    ActionList->setObjectName(QStringLiteral("ActionList"));
    QFont fonte(FonteFamilia);
    fonte.setPixelSize(FontePixels);
    setFont(fonte);
    lista().append(this);
}

TFMForm::~TFMForm()
{
    lista().removeAll(this);
}

TFMForm* TFMForm::FormPrincipal()
{
    return principal();
}

void TFMForm::DefinirFormPrincipal(TFMForm* pForm)
{
    principal() = pForm;
}

QList<TFMForm*> TFMForm::Formularios()
{
    return lista();
}

void TFMForm::afterConstruction()
{
    ActionList->setImages(RecursosJanelas().ImageList16);
}

QAction* TFMForm::CriarAcao(const QString& pNome, const QString& pCaption, int pImagem, const QKeySequence& pAtalho,
                            const QString& pCategoria, std::function<void()> pExecute)
{
    QAction* a = ActionList->addAction(pNome, pCaption, pImagem, pAtalho, pCategoria, std::move(pExecute));
    // Adding the action to the widget is what lets its shortcut fire in this window.
    addAction(a);
    return a;
}

bool TFMForm::Fechar()
{
    auto* janela = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (janela && janela->widget() == this) {
        // Guards against the sub-window being deleted by its own close.
        const QPointer<QMdiSubWindow> vigia(janela);
        janela->close();
        // a refused close leaves the sub-window open and showing this form
        return !vigia || !vigia->isVisible() || vigia->widget() != this;
    }
    return close();
}

bool TFMForm::EscFecha() const
{
    return isWindow();
}

void TFMForm::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (isWindow() && isModal()) {
        // the dialog's own close sets the Cancel result
        mv::Form::closeEvent(event);
        return;
    }
    event->accept();
}

void TFMForm::keyPressEvent(QKeyEvent* event)
{
    // Escape with any modifier, or when EscFecha allows it, goes on to the base handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !EscFecha()) {
        event->ignore();
        return;
    }
    mv::Form::keyPressEvent(event);
}

void TFMForm::showEvent(QShowEvent* event)
{
    mv::Form::showEvent(event);
    // Only the first show of a window without a parent is centred, on its own screen or else the
    // primary one.
    if (!m_centrado && isWindow() && !parentWidget()) {
        m_centrado = true;
        if (QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen()) {
            QRect r = frameGeometry();
            r.moveCenter(tela->availableGeometry().center());
            move(r.topLeft());
        }
    }
    if (!m_mostrado) {
        m_mostrado = true;
        // m_mostrado is set before the call, so FormShow runs once even if it throws.
        mv::runGuarded([this] { FormShow(); });
    }
}

#pragma once
// The root of every window: its action list, the font, opening centred on the screen, and the
// screen's list of forms in creation order. Esc closes only dialogs; a window's close can be
// refused by FormCloseQuery.

#include "ActionList.h"
#include "Form.h"

#include <QKeySequence>
#include <QList>
#include <functional>

using TNotifyEvent = std::function<void(QObject* Sender)>;

class TFMForm : public mv::Form {
    Q_OBJECT
public:
    explicit TFMForm(QWidget* AOwner = nullptr);
    ~TFMForm() override;

    /// The family and pixel size asked for (the family falls back to an installed one when drawn).
    inline static const QString FonteFamilia = QStringLiteral("Segoe UI");
    static constexpr int FontePixels = 13;

    mv::ActionList* ActionList;

    /// Raised by MDI children when they become active or inactive (sender: the child).
    TNotifyEvent FOnActivateMdiChild;
    TNotifyEvent FOnCloseMdiChild;

    /// The program's main form (the main window sets itself), or null.
    static TFMForm* FormPrincipal();
    static void DefinirFormPrincipal(TFMForm* pForm);
    /// Every live form, in creation order.
    static QList<TFMForm*> Formularios();

    /// Closes the form (through its MDI sub-window when it sits in one); false when refused.
    bool Fechar();
    /// Closes a dialog with that modal result (mrOk, mrCancel ...).
    void setModalResult(int pModalResult) { done(pModalResult); }

protected:
    /// A new action of this window's list, with its shortcut reaching only this window.
    QAction* CriarAcao(const QString& pNome, const QString& pCaption, int pImagem, const QKeySequence& pAtalho,
                       const QString& pCategoria, std::function<void()> pExecute);
    /// Whether the close may go on; the base always agrees.
    virtual bool FormCloseQuery() { return true; }
    /// Whether Esc closes the window with Cancel: only for top-level dialogs.
    virtual bool EscFecha() const;

    /// The window's creation handler, run once every construction step has run.
    virtual void FormCreate() {}
    /// The window's handler of its first show, after the base's own; an error in it goes to the
    /// global handler and the window stays shown.
    virtual void FormShow() {}

    void afterConstruction() override;
    void created() override { FormCreate(); }
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_centrado = false;
    bool m_mostrado = false;
};

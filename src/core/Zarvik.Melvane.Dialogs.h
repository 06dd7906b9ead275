#pragma once
// The program's modal message dialogs, in Portuguese. Every dialog goes through the current
// MessagePresenter, so tests can answer them by script (tests/support/core/ScriptedPresenter.h).

#include <QList>
#include <QString>
#include <memory>

class QDialog;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

/// Modal results of dialogs and their buttons.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
};

struct MessageButton {
    QString text;    ///< as shown, with its mnemonic ("&Sim")
    int modalResult; ///< returned when the button is pressed
};

/// One dialog to show: its text is kept exactly as given (CR CR included).
struct MessageRequest {
    TMsgDlgType kind = mtCustom;
    QString caption;
    QString text;
    QList<MessageButton> buttons; ///< in screen order
};

/// Shows message dialogs. The default one builds the real dialog.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    /// Shows the request modally; returns the modal result of the button pressed, mrCancel when
    /// the dialog was closed without a button.
    virtual int show(const MessageRequest& request) = 0;
};

/// Installs `presenter` (not owned; nullptr restores the real dialog) and returns the one it replaces.
MessagePresenter* setMessagePresenter(MessagePresenter* presenter);
MessagePresenter* messagePresenter();

/// Installs a presenter for the lifetime of the guard.
class ScopedMessagePresenter {
public:
    explicit ScopedMessagePresenter(MessagePresenter* presenter) : m_previous(setMessagePresenter(presenter)) {}
    ~ScopedMessagePresenter() { setMessagePresenter(m_previous); }
    ScopedMessagePresenter(const ScopedMessagePresenter&) = delete;
    ScopedMessagePresenter& operator=(const ScopedMessagePresenter&) = delete;

private:
    MessagePresenter* m_previous;
};

/// The real dialog for a request, laid out and sized but not shown; its result() after closing
/// is the modal result. Used by the real presenter; tests measure it.
std::unique_ptr<QDialog> criarDialogoMensagem(const MessageRequest& request);

/// Caption of a dialog kind: "Atenção", "Erro", "Informação", else "Confirmação".
QString LegendaDoTipo(TMsgDlgType DlgType);

/// A modal dialog of kind DlgType with the buttons whose flags are set (in the order Yes, No, Ok,
/// Cancel); returns the modal result of the button pressed.
int ExibirMensagem(const QString& Msg, TMsgDlgType DlgType, bool pOK, bool pCancel, bool pYes, bool pNo);
void ExibirInformacao(const QString& Msg);
void ExibirAviso(const QString& Msg);
/// Error dialog; removes every "Remote error:" from Msg, trims it and appends CR CR + Detail when given.
void ExibirErro(const QString& Msg, const QString& Detail = {});
/// Yes/No question; true only when "&Sim" was pressed.
bool Confirmar(const QString& Msg);

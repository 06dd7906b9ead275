/*
 * Runs the password-change dialog. The constructor builds three masked, upper-casing edits and
 * hides the current-password row unless the target user is the logged-in one. On Ok, done calls
 * Validar and then Gravar before it lets the dialog close. Validar compares MD5 digests of the
 * typed texts with the stored digest passed to the constructor, and the first failed check shows
 * its box and returns false. Gravar calls the server method with the upper-cased new password,
 * updates the client's own copy of the password when the target is the session's user, and reopens
 * the logged-password dataset.
 */
#include "UFMAlterarSenha.h"

#include "Exceptions.h"
#include "Guard.h"
#include "UDMClient.h"
#include "UpperCaseLineEdit.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.ServerMethod.h"

#include <QLabel>

namespace {

const QString kTodosCampos = QStringLiteral("É necessário todos os campos estarem preenchidos para continuar.");
const QString kCamposObrigatorios = QStringLiteral("Os campos são obrigatórios, preencha-os para continuar.");
const QString kAtualIncorreta = QStringLiteral("A senha atual está incorreta. Por favor informe a senha corretamente.");
const QString kMesmaSenha = QStringLiteral("A nova senha é a mesma da senha atual. Por favor informe uma senha diferente.");
const QString kDiferentes = QStringLiteral("As senhas estão diferentes. Por favor informe a senha corretamente.");

// The system message box: a caption of its own and one Ok button.
void caixa(const QString& texto, const QString& legenda, TMsgDlgType tipo)
{
    // One OK button mapped to mrOk, so every box from this dialog only acknowledges and never asks
    // for a choice.
    MessageRequest r;
    r.kind = tipo;
    r.caption = legenda;
    r.text = texto;
    r.buttons = {{QStringLiteral("OK"), mrOk}};
    messagePresenter()->show(r);
}

// Warnings share the caption "Aviso"; the mismatch and same-password cases call caixa directly for
// other kinds and captions.
void aviso(const QString& texto)
{
    caixa(texto, QStringLiteral("Aviso"), mtWarning);
}

// Builds one masked edit under the given object name; the initialiser list calls it three times,
// so all edits exist before the body adds them to dxLayoutGroup1.
mv::UpperCaseLineEdit* edicaoDeSenha(const QString& nome)
{
    auto* e = new mv::UpperCaseLineEdit;
    e->setObjectName(nome);
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 9679;"));
    return e;
}

} // namespace

TFMAlterarSenha::TFMAlterarSenha(QWidget* AOwner, const QString& pNomeUsuario, const QString& xUsuarioAtual,
                                 const QString& xSenhaNovoUsuario)
    : TFMDialogOkCancel(AOwner), edtSenhaAtual(edicaoDeSenha(QStringLiteral("edtSenhaAtual"))),
      edtNovaSenha(edicaoDeSenha(QStringLiteral("edtNovaSenha"))),
      edtConfirmacao(edicaoDeSenha(QStringLiteral("edtConfirmacao"))), smtAlterarSenha(new TMvServerMethod),
      FNomeUsuario(pNomeUsuario), FNomeUsuarioAtual(xUsuarioAtual), FSenhaNovoUsuario(xSenhaNovoUsuario)
{
    setObjectName(QStringLiteral("FMAlterarSenha"));
    lblAppTitle->setText(QStringLiteral("Alterar senha"));
    lblAppDescription->setText(QStringLiteral("Informe a senha atual e a sua nova senha"));
    Edt_Senha_Atual_Layout = dxLayoutGroup1->addItem(QStringLiteral("Senha atual*"), edtSenhaAtual,
                                                     QStringLiteral("Edt_Senha_Atual_Layout"));
    dxLayoutGroup1->addItem(QStringLiteral("Nova senha*"), edtNovaSenha, QStringLiteral("Edt_Nova_Senha_Layout"));
    dxLayoutGroup1->addItem(QStringLiteral("Confirme a senha*"), edtConfirmacao, QStringLiteral("Edt_Confirmacao_Layout"));
    // The current-password row shows only when the target is the logged-in user; for another
    // user's password the form asks only for the new one twice.
    Edt_Senha_Atual_Layout->setVisible(PropriaSenha());
    // Without a client module the method gets no connection here; Gravar checks DMClient again and
    // raises instead of saving.
    if (DMClient)
        smtAlterarSenha->setConnection(DMClient->DSConnection);
    // The dialog is shorter when the current-password row is hidden.
    resize(400, PropriaSenha() ? 250 : 215);
    // the user types the first password at once, not into the Ok button
    (PropriaSenha() ? edtSenhaAtual : edtNovaSenha)->setFocus();
}

// smtAlterarSenha is created without a parent, so the destructor frees it.
TFMAlterarSenha::~TFMAlterarSenha()
{
    delete smtAlterarSenha;
}

bool TFMAlterarSenha::Validar()
{
    // the edits upper-case what is typed; the digest is always of the upper-cased text, as the login's
    const QString atual = edtSenhaAtual->text().toUpper();
    const QString nova = edtNovaSenha->text().toUpper();
    const QString confirmacao = edtConfirmacao->text().toUpper();
    // Digest of an upper-cased text, compared with FSenhaNovoUsuario ignoring case, so the stored
    // hex digest matches in either case.
    const auto mesmoDigest = [this](const QString& senha) {
        return GerarMD5(senha).compare(FSenhaNovoUsuario, Qt::CaseInsensitive) == 0;
    };
    // Own password: all three fields filled, the current text matches the stored digest, the new
    // one does not, and both new texts agree, in that order.
    if (PropriaSenha()) {
        if (atual.isEmpty() || nova.isEmpty() || confirmacao.isEmpty()) {
            aviso(kTodosCampos);
            return false;
        }
        if (!mesmoDigest(atual)) {
            aviso(kAtualIncorreta);
            return false;
        }
        if (mesmoDigest(nova)) {
            aviso(kMesmaSenha);
            return false;
        }
        if (nova != confirmacao) {
            caixa(kDiferentes, QStringLiteral("Erro"), mtError);
            return false;
        }
        return true;
    }
    // Another user's password: the current field is not read, and the mismatch check comes before
    // the same-password check, which is shown only as information here.
    if (nova.isEmpty() || confirmacao.isEmpty()) {
        aviso(kCamposObrigatorios);
        return false;
    }
    if (nova != confirmacao) {
        caixa(kDiferentes, QStringLiteral("Erro"), mtError);
        return false;
    }
    if (mesmoDigest(nova)) {
        caixa(kMesmaSenha, QStringLiteral("Informação"), mtInformation);
        return false;
    }
    return true;
}

void TFMAlterarSenha::Gravar()
{
    // The exception is caught by runGuarded in done, so the dialog stays open with the typed
    // texts.
    if (!DMClient)
        throw mv::Exception(QStringLiteral("Sem conexão com o servidor de aplicações."));
    smtAlterarSenha->setConnection(DMClient->DSConnection);
    smtAlterarSenha->setMethodName(QStringLiteral("TSMUsuario.DefinirSenha"));
    smtAlterarSenha->paramByName(QStringLiteral("pNomeUsuario")).setValue(FNomeUsuario);
    // The new password is sent upper-cased, the same text whose digest Validar checked.
    smtAlterarSenha->paramByName(QStringLiteral("pNovaSenha")).setValue(edtNovaSenha->text().toUpper());
    smtAlterarSenha->execute();
    // the server keeps the session of a user who sets his own password; a reconnect needs it too
    if (FNomeUsuario.trimmed().compare(DMClient->Usuario().trimmed(), Qt::CaseInsensitive) == 0)
        DMClient->AtualizarSenha(edtNovaSenha->text());
    // Closing and reopening re-reads the logged-password dataset from the server after the change.
    DMClient->cdsCSENHA_LOGADO->close();
    DMClient->cdsCSENHA_LOGADO->open();
    ExibirInformacao(QStringLiteral("Senha alterada com sucesso!"));
}

void TFMAlterarSenha::done(int r)
{
    // Only Ok runs the checks and the save; any other result closes at once. Returning without
    // calling the base done keeps the dialog open.
    if (r == mrOk) {
        if (!Validar())
            return;
        // a refusal of the server is shown by the global handler and keeps the dialog open
        if (!mv::runGuarded([this] { Gravar(); }))
            return;
    }
    TFMDialogOkCancel::done(r);
}

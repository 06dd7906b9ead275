#pragma once
// The password change: the user's own password (with the current one) or, for an administrator,
// another user's. The dialog's checks run on Ok and keep it open with the typed texts; the
// server then stores the new password and decides whether the session may change it.

#include "UFMDialogOkCancel.h"

class QLineEdit;
class TMvServerMethod;

namespace mv {
class UpperCaseLineEdit;
}

class TFMAlterarSenha : public TFMDialogOkCancel {
    Q_OBJECT
public:
    /// pNomeUsuario: whose password changes; xUsuarioAtual: who is logged in; xSenhaNovoUsuario:
    /// the stored digest of pNomeUsuario's password.
    TFMAlterarSenha(QWidget* AOwner, const QString& pNomeUsuario, const QString& xUsuarioAtual,
                    const QString& xSenhaNovoUsuario);
    ~TFMAlterarSenha() override;

    mv::UpperCaseLineEdit* edtSenhaAtual;
    mv::UpperCaseLineEdit* edtNovaSenha;
    mv::UpperCaseLineEdit* edtConfirmacao;
    mv::LayoutItem* Edt_Senha_Atual_Layout;
    TMvServerMethod* smtAlterarSenha;

    /// Whether the current-password row is part of the dialog (a user changing his own).
    /// Ok runs the checks (and the save) first; a refusal keeps the dialog open.
    void done(int r) override;

    bool PropriaSenha() const { return FNomeUsuarioAtual == FNomeUsuario; }


private:
    /// The checks of the shown table, in order; false after showing the refusal.
    bool Validar();
    void Gravar();

    QString FNomeUsuario;
    QString FNomeUsuarioAtual;
    QString FSenhaNovoUsuario;
};

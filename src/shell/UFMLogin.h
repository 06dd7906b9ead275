#pragma once
// The login dialog of the start-up: customer key, user and password; its Ok creates the
// connection module. A failed login is shown (network failures too) and leaves it open for
// another try. Closing it is the cancel that ends the program; Esc does nothing.

#include "UFMThemed.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace mv {
class UpperCaseLineEdit;
}

class TFMLogin : public TFMThemed {
    Q_OBJECT
public:
    explicit TFMLogin(QWidget* AOwner = nullptr);

    static constexpr int Largura = 430;
    static constexpr int Altura = 522;

    QLabel* imgLogo;
    QLineEdit* edtChave;
    mv::UpperCaseLineEdit* edtUsuario;
    mv::UpperCaseLineEdit* edtSenha;
    QPushButton* btnLogin;
    QLabel* lblEsqueciSenha;
    QToolButton* btnConfiguracoes;
    QLabel* imgLogoFabricante;
    QLabel* lblVersion;
    QAction* acnUserLogin;
    QAction* acnConfig;

    /// The key as typed; a key without any digit counts as empty.
    QString ChaveInformada() const;

    void acnUserLoginExecute();
    void acnConfigExecute();

protected:
    void FormCreate() override;
    void FormShow() override;
    bool EscFecha() const override { return false; }
    bool eventFilter(QObject* watched, QEvent* event) override;
};

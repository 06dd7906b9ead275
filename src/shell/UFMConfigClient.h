#pragma once
// The connection settings of the configuration file (server, protocol, port), saved on Ok only,
// and "Testar", which opens a connection of its own with the installation's test login and says
// whether the server answered.

#include "UFMDialogOkCancel.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
class TClientConfig;

/// The test login of "Testar": installation settings (ZM_TEST_LOGIN_KEY, ZM_TEST_LOGIN_USER,
/// ZM_TEST_LOGIN_PASSWORD), by default a user name no installation has and no password.
struct TLoginTeste {
    QString Chave;
    QString Usuario;
    QString Senha;
    static TLoginTeste DaInstalacao();
};

class TFMConfigClient : public TFMDialogOkCancel {
    Q_OBJECT
public:
    explicit TFMConfigClient(QWidget* AOwner = nullptr);

    QLineEdit* edtServer;
    QComboBox* cmbProtocol;
    QSpinBox* spnPort;
    QPushButton* btnTestar;
    QAction* acnLoadConfig;
    QAction* acnSaveConfig;
    QAction* acnTest;

    /// Ok runs the checks (and the save) first; a refusal keeps the dialog open.
    void done(int r) override;

    void acnLoadConfigExecute();
    void acnSaveConfigExecute();
    void acnTestExecute();

protected:
    void FormCreate() override;

private:
    /// The file's configuration with the edits' server, protocol and port.
    void LerEdicoes(TClientConfig& config) const;
};

/*
 * Edits the client configuration's server, protocol and port. FormCreate fills the edits from the
 * configuration file, and done on Ok saves them back. Testar opens a throwaway connection built
 * from those values. The test merges the edits into the file's configuration through LerEdicoes
 * and logs in with the installation's test user. It counts both a successful open and a server
 * refusal that names that user as proof that the server answered; other failures go to
 * TDMApplication::ExibirFalha.
 */
#include "UFMConfigClient.h"

#include "Exceptions.h"
#include "Guard.h"
#include "UDMApplication.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.SQLConnection.h"
#include "Zarvik.Melvane.Tipos.h"
#include "Zarvik.Melvane.Versao.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSpinBox>

Q_LOGGING_CATEGORY(lcConfigClient, "zm.shell.configclient")

namespace {

const QString kSucesso = QStringLiteral("Conexão estabelecida com sucesso!");

QString ambiente(const char* nome, const QString& padrao)
{
    return qEnvironmentVariableIsSet(nome) ? qEnvironmentVariable(nome) : padrao;
}

// Whether the open failed because the server refused the test login: the server names the user
// it refused, so an empty test name could match any text and is never taken as a refusal.
bool recusouLoginDeTeste(const std::exception_ptr& falha, const QString& usuario)
{
    if (usuario.trimmed().isEmpty())
        return false;
    try {
        // Rethrowing is how the stored exception's type is inspected; only a remote error whose
        // server message contains the trimmed name counts, and any other type returns false.
        std::rethrow_exception(falha);
    } catch (const mv::ERemoteError& e) {
        return e.serverMessage().contains(usuario.trimmed(), Qt::CaseInsensitive);
    } catch (...) {
        return false;
    }
}

} // namespace

TLoginTeste TLoginTeste::DaInstalacao()
{
    // Each field comes from its variable or from the default; the default password is empty, which
    // acnTestExecute sends as an empty password rather than as a digest.
    return {ambiente("ZM_TEST_LOGIN_KEY", QStringLiteral("000.000.000")),
            ambiente("ZM_TEST_LOGIN_USER", QStringLiteral("ZM_TESTE_DE_CONEXAO")),
            ambiente("ZM_TEST_LOGIN_PASSWORD", QString())};
}

TFMConfigClient::TFMConfigClient(QWidget* AOwner)
    : TFMDialogOkCancel(AOwner), edtServer(new QLineEdit), cmbProtocol(new QComboBox), spnPort(new QSpinBox),
      btnTestar(new QPushButton(QStringLiteral("Testar")))
{
    setObjectName(QStringLiteral("FMConfigClient"));
    lblAppTitle->setText(QStringLiteral("Configurações"));
    lblAppDescription->setText(QStringLiteral("Informações de acesso ao servidor de aplicações ZarvikMelvane"));

    edtServer->setObjectName(QStringLiteral("edtServer"));
    cmbProtocol->setObjectName(QStringLiteral("cmbProtocol"));
    // Items show a caption but carry a lower-case value, which is what gets saved and what the
    // load matches against.
    cmbProtocol->addItem(QStringLiteral("TCP/IP"), QStringLiteral("tcp/ip"));
    cmbProtocol->addItem(QStringLiteral("HTTP"), QStringLiteral("http"));
    spnPort->setObjectName(QStringLiteral("spnPort"));
    // The full TCP port range; 0 is allowed here but rejected by Testar.
    spnPort->setRange(0, 65535);
    spnPort->setValue(211);
    btnTestar->setObjectName(QStringLiteral("btnTestar"));
    // Not auto-default, so giving the button focus does not make Enter start a test.
    btnTestar->setAutoDefault(false);

    dxLayoutGroup1->addItem(QStringLiteral("Servidor"), edtServer, QStringLiteral("dxLayoutItemServidor"));
    dxLayoutGroup1->addItem(QStringLiteral("Protocolo"), cmbProtocol, QStringLiteral("dxLayoutItemProtocolo"));
    dxLayoutGroup1->addItem(QStringLiteral("Porta"), spnPort, QStringLiteral("dxLayoutItemPorta"));
    // "Testar" on the left of the button row, the inherited Ok and Cancel on the right
    mv::LayoutItem* itemTestar = dxLayoutGroup2->addItem({}, btnTestar, QStringLiteral("dxLayoutItemTestar"));
    // Testar moves to the front only when the first row of the button group is a box layout;
    // otherwise it stays where addItem put it.
    if (auto* fila = qobject_cast<QBoxLayout*>(dxLayoutGroup2->layout()->itemAt(0)->layout())) {
        fila->removeWidget(itemTestar);
        fila->insertWidget(0, itemTestar);
    }

    acnLoadConfig = CriarAcao(QStringLiteral("acnLoadConfig"), QStringLiteral("Carregar"), -1, {}, {},
                              [this] { acnLoadConfigExecute(); });
    acnSaveConfig = CriarAcao(QStringLiteral("acnSaveConfig"), QStringLiteral("Salvar"), -1, {}, {},
                              [this] { acnSaveConfigExecute(); });
    acnTest = CriarAcao(QStringLiteral("acnTest"), QStringLiteral("Testar"), -1, {}, {}, [this] { acnTestExecute(); });
    connect(btnTestar, &QPushButton::clicked, acnTest, &QAction::trigger);
    resize(420, 260);
}

void TFMConfigClient::FormCreate()
{
    acnLoadConfigExecute();
}

void TFMConfigClient::acnLoadConfigExecute()
{
    // A fresh configuration is read on each call, so Carregar discards whatever was typed.
    const TClientConfig config{QString()};
    edtServer->setText(config.Server());
    const int i = cmbProtocol->findData(config.Protocol().toLower());
    // A protocol not in the list falls back to the first item, TCP/IP.
    cmbProtocol->setCurrentIndex(i >= 0 ? i : 0);
    spnPort->setValue(config.Port());
}

void TFMConfigClient::LerEdicoes(TClientConfig& config) const
{
    // Only these three values are replaced; the transport key, certificate and CA file stay as
    // read from the file, and the test uses them.
    config.SetServer(edtServer->text().trimmed());
    config.SetProtocol(cmbProtocol->currentData().toString());
    config.SetPort(spnPort->value());
}

void TFMConfigClient::acnSaveConfigExecute()
{
    TClientConfig config{QString()};
    LerEdicoes(config);
    config.SaveToFile(QString());
}

void TFMConfigClient::done(int r)
{
    // Only Ok saves; Cancel closes without touching the file.
    if (r == mrOk) {
        // a file that cannot be written keeps the dialog open with what was typed
        if (!mv::runGuarded([this] { acnSaveConfigExecute(); }))
            return;
    }
    TFMDialogOkCancel::done(r);
}

void TFMConfigClient::acnTestExecute()
{
    TClientConfig config{QString()};
    LerEdicoes(config);
    // The check runs on the trimmed server text; an empty address or port 0 raises before any
    // connection is built.
    if (config.Server().isEmpty())
        throw mv::Exception(QStringLiteral("Necessário preencher o endereço do servidor de aplicações!"));
    if (config.Port() <= 0)
        throw mv::Exception(QStringLiteral("Necessário informar a porta para acesso ao servidor de aplicações!"));

    const TLoginTeste teste = TLoginTeste::DaInstalacao();
    TMvSQLConnection conexao(this);
    conexao.setObjectName(QStringLiteral("SQLConnectionTeste"));
    conexao.setLoginPrompt(false);
    conexao.setConnectionName(QStringLiteral("DataSnapCONNECTION"));
    conexao.setDriverName(QStringLiteral("DataSnap"));
    // A blank password is sent empty; otherwise the digest of the upper-cased text is sent,
    // following the same upper-case rule as the user name.
    const QString senha = teste.Senha.trimmed().isEmpty() ? QString() : GerarMD5(teste.Senha.toUpper());
    conexao.params() = mv::net::SqlConnection::buildParams(config.Server(), config.Protocol(), config.Port(),
                                                           config.ChaveTransporte(), teste.Chave, teste.Usuario.toUpper(),
                                                           senha, ZM_BUILD_NUMBER);
    conexao.setServerTrust(mv::net::TlsTrust{config.CertificadoServidor(), config.ArquivoCA()});

    // The failure is captured rather than propagated, so the parameter wipe below runs on both
    // paths.
    std::exception_ptr falha;
    try {
        conexao.open();
        conexao.close();
    } catch (...) {
        falha = std::current_exception();
    }
    // Once the attempt ends, each parameter line is overwritten with NUL characters of the same
    // length, so the key and password digest do not stay readable there.
    for (QString& linha : conexao.params())
        linha.fill(QChar(u'\0'));
    // Example: with the default user, a remote error whose message contains ZM_TESTE_DE_CONEXAO
    // counts as success; a refused socket does not.
    if (!falha || recusouLoginDeTeste(falha, teste.Usuario.toUpper())) {
        ExibirInformacao(kSucesso);
        return;
    }
    qCInfo(lcConfigClient) << "teste de conexão falhou";
    // ExibirFalha shows network failures too, which the global handler would keep silent.
    TDMApplication::ExibirFalha(falha);
}

// The login, connection-settings and password dialogs against the stand-in: what the login sends
// and keeps, every refusal it shows, the settings file, "Testar" in each outcome and both tables
// of password checks with the server's own rule.

#include "Exceptions.h"
#include "ScriptedPresenter.h"
#include "ShellStandIn.h"
#include "UDMApplication.h"
#include "UDMClient.h"
#include "UFMAlterarSenha.h"
#include "UFMConfigClient.h"
#include "UFMLogin.h"
#include "UpperCaseLineEdit.h"
#include "ZarvikMelvane.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Field.h"
#include "FreePort.h"

#include <QComboBox>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using shelltest::ShellStandIn;

namespace {

QJsonObject camposDoArquivo()
{
    // Reads the client settings file as JSON and returns its "fields" object. An unreadable file,
    // or content that isn't an object, gives an empty object.
    QFile f(ShellStandIn::clientConfigFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("fields")).toObject();
}

QByteArray bytesDoArquivo()
{
    QFile f(ShellStandIn::clientConfigFile());
    // Returns the raw bytes, so a test can prove the file was not rewritten at all. An unreadable
    // file gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects the codes passed to the terminator installed in initTestCase, in place of the program
// ending. init clears it before each test.
QList<int> g_terminacoes;

// The login dialog shown and its modal loop running, as at start-up; `acao` acts on it and
// the result is the dialog's once it closes (or -1 while it stays open after `acao`).
int rodarLogin(TFMLogin& login, const std::function<void()>& acao)
{
    int resultado = -1;
    // The zero timer makes acao run inside exec's loop, as it would at start-up.
    QTimer::singleShot(0, &login, [&] {
        acao();
        if (login.isVisible())
            login.done(-1);
    });
    resultado = login.exec();
    return resultado;
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        RegistrarUnidades();
        // The previous terminator is kept in m_terminador, and cleanupTestCase puts it back.
        m_terminador = TDMClient::DefinirTerminador([](int code) { g_terminacoes.append(code); });
    }
    void cleanupTestCase() { TDMClient::DefinirTerminador(m_terminador); }
    void init()
    {
        g_terminacoes.clear();
        m_dm = std::make_unique<TDMApplication>();
        m_stand = std::make_unique<ShellStandIn>();
        m_presenter = std::make_unique<ScriptedPresenter>();
    }
    void cleanup()
    {
        DestruirDMClient();
        m_presenter.reset();
        m_stand.reset();
        m_dm.reset();
        qunsetenv("ZM_TEST_LOGIN_USER");
        qunsetenv("ZM_TEST_LOGIN_PASSWORD");
        qunsetenv("ZM_TEST_LOGIN_KEY");
    }

    void fillsInFromTheFile()
    {
        m_stand->writeClientConfig(QStringLiteral("000.000.001"), QStringLiteral("JOAO"));
        std::unique_ptr<TFMLogin> login(mv::createForm<TFMLogin>());
        QCOMPARE(login->edtChave->text(), QStringLiteral("000.000.001"));
        QCOMPARE(login->edtUsuario->text(), QStringLiteral("JOAO"));
        QCOMPARE(login->windowTitle(), QStringLiteral("Zarvik Melvane"));
        QCOMPARE(login->lblVersion->text(), QStringLiteral("v.0.0.50"));
        QCOMPARE(login->size(), QSize(430, 522));
        QCOMPARE(login->edtSenha->echoMode(), QLineEdit::Password);
        login->show();
        QVERIFY(QTest::qWaitForWindowActive(login.get()));
        // A saved user name sends the focus straight to the password field. The second form, with
        // no user saved, must put the focus somewhere else.
        QCOMPARE(QApplication::focusWidget(), login->edtSenha);

        m_stand->writeClientConfig(QStringLiteral("000.000.001"), QString());
        std::unique_ptr<TFMLogin> semUsuario(mv::createForm<TFMLogin>());
        semUsuario->show();
        QVERIFY(QTest::qWaitForWindowActive(semUsuario.get()));
        QVERIFY(QApplication::focusWidget() != semUsuario->edtSenha);
    }

    void acceptedLoginKeepsKeyAndUserOnly()
    {
        m_stand->writeClientConfig(QStringLiteral("000.000.001"), QString());
        std::unique_ptr<TFMLogin> login(mv::createForm<TFMLogin>());
        const int r = rodarLogin(*login, [&] {
            QTest::keyClicks(login->edtUsuario, QStringLiteral("joao"));
            QTest::keyClicks(login->edtSenha, QStringLiteral("segredo"));
            // "joao" typed in lower case reads back as "JOAO", so the user field upper-cases as it
            // goes.
            QCOMPARE(login->edtUsuario->text(), QStringLiteral("JOAO"));
            QTest::keyClick(login->edtSenha, Qt::Key_Return);
        });
        QCOMPARE(r, int(QDialog::Accepted));
        QVERIFY(DMClient);
        QCOMPARE(DMClient->Usuario(), QStringLiteral("JOAO"));
        QCOMPARE(m_stand->logins(QStringLiteral("JOAO")), 1);
        const QJsonObject campos = camposDoArquivo();
        QCOMPARE(campos.value(QLatin1String("FChave")).toString(), QStringLiteral("000.000.001"));
        QCOMPARE(campos.value(QLatin1String("FUserName")).toString(), QStringLiteral("JOAO"));
        // The file keeps the key and the user. The password field is saved empty.
        QCOMPARE(campos.value(QLatin1String("FPassword")).toString(), QString());
        QCOMPARE(m_presenter->count(), 0);
    }

    void refusalsAreShownAndTheDialogStays_data()
    {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<bool>("servidorFora");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("texto"); // contained in the message

        QTest::newRow("wrong password") << "000.000.001" << "JOAO" << "errada" << false << "Erro"
                                        << "Usuário JOAO: chave, usuário ou senha inválidos.";
        QTest::newRow("inactive user") << "000.000.001" << "INATIVA" << "x" << false << "Erro" << "Erro de login";
        // the mask keeps the points: a key without digits is no key
        QTest::newRow("key without digits") << "" << "JOAO" << "segredo" << false << "Erro" << "Necessário informar sua chave!";
        // %1: the closed port
        QTest::newRow("unreachable server") << "000.000.001" << "JOAO" << "segredo" << true << "Erro"
                                            << "Não foi possível conectar a 127.0.0.1:%1";
    }
    void refusalsAreShownAndTheDialogStays()
    {
        QFETCH(QString, chave);
        QFETCH(QString, usuario);
        QFETCH(QString, senha);
        QFETCH(bool, servidorFora);
        QFETCH(QString, caption);
        QFETCH(QString, texto);
        // A port from e2e::freePort() is used as a port with no server behind it. It is written
        // into the settings and also into the expected text. -1 marks the rows where the server is
        // up.
        const int fechada = servidorFora ? int(e2e::freePort()) : -1;
        if (servidorFora)
            texto = texto.arg(fechada);
        m_stand->writeClientConfig(chave, usuario, fechada);
        std::unique_ptr<TFMLogin> login(mv::createForm<TFMLogin>());
        bool abertoDepois = false;
        const int r = rodarLogin(*login, [&] {
            if (chave.isEmpty())
                login->edtChave->clear();
            login->edtSenha->setText(senha);
            login->btnLogin->click();
            abertoDepois = login->isVisible();
        });
        QVERIFY(abertoDepois);
        // r is -1 only because rodarLogin closed the dialog itself. The dialog never accepted or
        // rejected on its own.
        QCOMPARE(r, -1);
        QVERIFY(!DMClient);
        // Exactly one message is shown, with the row's caption. The text is checked by
        // containment.
        QCOMPARE(m_presenter->captions(), QStringList{caption});
        QVERIFY2(m_presenter->last().text.contains(texto), qPrintable(m_presenter->last().text));
    }

    void userWithoutAccessEndsTheProgram()
    {
        m_stand->writeClientConfig(QStringLiteral("000.000.001"), QStringLiteral("FORA"));
        std::unique_ptr<TFMLogin> login(mv::createForm<TFMLogin>());
        login->edtSenha->setText(QStringLiteral("x"));
        // Triggers the login action without a modal loop. A user without access calls the
        // terminator once with 0, and a "Aviso" message is shown.
        login->acnUserLogin->trigger();
        QCOMPARE(g_terminacoes, QList<int>{0});
        QVERIFY(!DMClient);
        QCOMPARE(m_presenter->captions(), QStringList{QStringLiteral("Aviso")});
    }

    void escapeDoesNotEndTheProgramButClosingDoes()
    {
        m_stand->writeClientConfig();
        std::unique_ptr<TFMLogin> login(mv::createForm<TFMLogin>());
        bool depoisDoEsc = false;
        const int r = rodarLogin(*login, [&] {
            // Esc is sent both to the dialog and to the password field. Neither closes it; only
            // close() ends exec, with Rejected.
            QTest::keyClick(login.get(), Qt::Key_Escape);
            QTest::keyClick(login->edtSenha, Qt::Key_Escape);
            depoisDoEsc = login->isVisible();
            login->close();
        });
        QVERIFY(depoisDoEsc);
        QCOMPARE(r, int(QDialog::Rejected));
    }

    void settingsDialogSavesOnOkOnly()
    {
        m_stand->writeClientConfig(QStringLiteral("000.000.001"), QStringLiteral("JOAO"));
        const QByteArray antes = bytesDoArquivo();
        {
            std::unique_ptr<TFMConfigClient> d(mv::createForm<TFMConfigClient>());
            QCOMPARE(d->edtServer->text(), QStringLiteral("127.0.0.1"));
            QCOMPARE(d->spnPort->value(), int(m_stand->port()));
            d->edtServer->setText(QStringLiteral("outro.example"));
            // Cancel after an edit must leave the file byte for byte as it was.
            d->btnCancel->click();
        }
        QCOMPARE(bytesDoArquivo(), antes);

        std::unique_ptr<TFMConfigClient> d(mv::createForm<TFMConfigClient>());
        d->cmbProtocol->setCurrentIndex(d->cmbProtocol->findText(QStringLiteral("HTTP")));
        d->edtServer->setText(QStringLiteral("127.0.0.1"));
        d->spnPort->setValue(8080);
        d->btnOk->click();
        // OK stores the protocol in lower case ("http") along with server and port. The key and
        // user saved earlier are kept.
        QCOMPARE(d->result(), int(mrOk));
        const QJsonObject campos = camposDoArquivo();
        QCOMPARE(campos.value(QLatin1String("FProtocol")).toString(), QStringLiteral("http"));
        QCOMPARE(campos.value(QLatin1String("FServer")).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(campos.value(QLatin1String("FPort")).toInt(), 8080);
        QCOMPARE(campos.value(QLatin1String("FChave")).toString(), QStringLiteral("000.000.001"));
        QCOMPARE(campos.value(QLatin1String("FUserName")).toString(), QStringLiteral("JOAO"));
    }

    void testButton_data()
    {
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<int>("porta"); // -1: the stand-in's, -2: a closed one
        QTest::addColumn<QString>("usuarioTeste"); // "-": the installation's default
        QTest::addColumn<QString>("senhaTeste");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("texto"); // contained in the message

        const QString ok = QStringLiteral("Conexão estabelecida com sucesso!");
        QTest::newRow("empty server") << "" << -1 << "-" << "" << "Erro" << "Necessário preencher o endereço do servidor de aplicações!";
        QTest::newRow("port 0") << "127.0.0.1" << 0 << "-" << "" << "Erro" << "Necessário informar a porta para acesso ao servidor de aplicações!";
        QTest::newRow("refused by name: reached") << "127.0.0.1" << -1 << "-" << "" << "Informação" << ok;
        QTest::newRow("accepted: reached") << "127.0.0.1" << -1 << "JOAO" << "segredo" << "Informação" << ok;
        // %1: the closed port
        QTest::newRow("closed port: an error, never success") << "127.0.0.1" << -2 << "-" << "" << "Erro"
                                                               << "Não foi possível conectar a 127.0.0.1:%1";
        // an empty name is in every text: the refusal cannot be told from any other failure
        QTest::newRow("empty test user") << "127.0.0.1" << -1 << "" << "" << "Erro" << "inválidos";
    }
    void testButton()
    {
        QFETCH(QString, servidor);
        QFETCH(int, porta);
        QFETCH(QString, usuarioTeste);
        QFETCH(QString, senhaTeste);
        QFETCH(QString, caption);
        QFETCH(QString, texto);
        // The test user is set only when the row isn't "-". The password variable is always set,
        // even when empty, and the key only for JOAO. cleanup unsets all three.
        if (usuarioTeste != u"-")
            qputenv("ZM_TEST_LOGIN_USER", usuarioTeste.toUtf8());
        qputenv("ZM_TEST_LOGIN_PASSWORD", senhaTeste.toUtf8());
        if (usuarioTeste == u"JOAO")
            qputenv("ZM_TEST_LOGIN_KEY", StandInServer::kCustomerKey.toUtf8());
        m_stand->writeClientConfig();
        std::unique_ptr<TFMConfigClient> d(mv::createForm<TFMConfigClient>());
        d->edtServer->setText(servidor);
        d->spnPort->setValue(porta == -1 ? int(m_stand->port()) : porta == -2 ? int(e2e::freePort()) : porta);
        if (porta == -2)
            texto = texto.arg(d->spnPort->value());
        d->btnTestar->click();
        QCOMPARE(m_presenter->captions(), QStringList{caption});
        QVERIFY2(m_presenter->last().text.contains(texto), qPrintable(m_presenter->last().text));
        if (caption == u"Erro")
            QVERIFY(!m_presenter->last().text.contains(QStringLiteral("sucesso")));
        // "Testar" leaves no DMClient behind, whatever the outcome.
        QVERIFY(!DMClient);
    }

    void ownPasswordChecks_data()
    {
        QTest::addColumn<QString>("atual");
        QTest::addColumn<QString>("nova");
        QTest::addColumn<QString>("confirmacao");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("caption");

        QTest::newRow("a field empty") << "velha" << "" << "nova1" << "É necessário todos os campos estarem preenchidos para continuar." << "Aviso";
        QTest::newRow("wrong current") << "errada" << "nova1" << "nova1" << "A senha atual está incorreta. Por favor informe a senha corretamente." << "Aviso";
        // "VELHA" typed as the new password equals the current "velha". The comparison ignores
        // case here.
        QTest::newRow("new = current") << "velha" << "VELHA" << "VELHA" << "A nova senha é a mesma da senha atual. Por favor informe uma senha diferente." << "Aviso";
        QTest::newRow("confirmation differs") << "velha" << "nova1" << "nova2" << "As senhas estão diferentes. Por favor informe a senha corretamente." << "Erro";
    }
    void ownPasswordChecks() { passwordChecks(QStringLiteral("MARIA"), QStringLiteral("velha")); }

    void anotherUsersPasswordChecks_data()
    {
        QTest::addColumn<QString>("atual");
        QTest::addColumn<QString>("nova");
        QTest::addColumn<QString>("confirmacao");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("caption");

        QTest::newRow("blanks") << "" << "nova1" << "" << "Os campos são obrigatórios, preencha-os para continuar." << "Aviso";
        // the mismatch is found before the same-digest check
        QTest::newRow("differ, one the same") << "" << "velha" << "nova2" << "As senhas estão diferentes. Por favor informe a senha corretamente." << "Erro";
        // Same new and confirmation as the current password gives "Informação", where MARIA's own
        // table answers this case with "Aviso".
        QTest::newRow("same digest") << "" << "velha" << "velha" << "A nova senha é a mesma da senha atual. Por favor informe uma senha diferente." << "Informação";
    }
    void anotherUsersPasswordChecks() { passwordChecks(QStringLiteral("CHEFE"), QStringLiteral("chefe")); }

    void anAdministratorSetsAnotherUsersPassword()
    {
        m_stand->logInClient(QStringLiteral("CHEFE"), QStringLiteral("chefe"));
        std::unique_ptr<TFMAlterarSenha> d(mv::createForm<TFMAlterarSenha>(
            nullptr, QStringLiteral("MARIA"), QStringLiteral("CHEFE"), StandInServer::passwordDigest(QStringLiteral("velha"))));
        QVERIFY(!d->PropriaSenha());
        QVERIFY(d->Edt_Senha_Atual_Layout->isHidden());
        d->edtNovaSenha->setText(QStringLiteral("NOVA1"));
        d->edtConfirmacao->setText(QStringLiteral("NOVA1"));
        d->btnOk->click();
        QCOMPARE(d->result(), int(mrOk));
        // The server's DefinirSenha is called exactly once for the change.
        QCOMPARE(m_stand->server().log().count(QStringLiteral("call"), QStringLiteral("TSMUsuario.DefinirSenha")), 1);
        QCOMPARE(m_presenter->texts(), QStringList{QStringLiteral("Senha alterada com sucesso!")});
        // CHEFE's own session stays open after setting someone else's password.
        QVERIFY(DMClient->cdsCSENHA_LOGADO->active());
        QCOMPARE(DMClient->cdsCSENHA_LOGADO->fieldByName(u"NOME").asString(), QStringLiteral("CHEFE"));
        DestruirDMClient();
        // MARIA logs in with "nova1", although "NOVA1" was typed.
        CriarDMClient(StandInServer::kCustomerKey, QStringLiteral("MARIA"), QStringLiteral("nova1"));
        QVERIFY(DMClient);
    }

    void aUserWhoSetsHisOwnPasswordGoesOnWorking()
    {
        m_stand->logInClient(QStringLiteral("MARIA"), QStringLiteral("velha"));
        // MARIA's other program, logged in before the change
        auto outro = std::make_unique<TDMClient>(nullptr, StandInServer::kCustomerKey, QStringLiteral("MARIA"),
                                                 QStringLiteral("velha"));
        std::unique_ptr<TFMAlterarSenha> d(mv::createForm<TFMAlterarSenha>(
            nullptr, QStringLiteral("MARIA"), QStringLiteral("MARIA"), StandInServer::passwordDigest(QStringLiteral("velha"))));
        QTimer::singleShot(0, d.get(), [&] {
            QTest::keyClicks(d->edtSenhaAtual, QStringLiteral("velha"));
            QTest::keyClicks(d->edtNovaSenha, QStringLiteral("nova1"));
            QTest::keyClicks(d->edtConfirmacao, QStringLiteral("nova1"));
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            if (d->isVisible())
                d->done(mrCancel);
        });
        // The dialog only counts as closed with mrOk when the change went through. Otherwise the
        // timer's mrCancel makes this comparison fail.
        QCOMPARE(d->exec(), int(mrOk));
        QCOMPARE(m_presenter->texts(), QStringList{QStringLiteral("Senha alterada com sucesso!")});
        QVERIFY(DMClient->cdsCSENHA_LOGADO->active());
        QCOMPARE(DMClient->cdsCSENHA_LOGADO->fieldByName(u"NOME").asString(), QStringLiteral("MARIA"));

        // the same program goes on: a window reads through the session, and a reconnect logs in
        // with the new password
        std::unique_ptr<shelltest::TFMUsuarioCadastro> janela(mv::createForm<shelltest::TFMUsuarioCadastro>());
        janela->show();
        QVERIFY(janela->cdsCadastro->SelectByInc(11));
        QCOMPARE(janela->cdsCadastro->fieldByName(u"NOME").asString(), QStringLiteral("MARIA"));
        // Closing the connection forces the next read to reconnect. It has to use the new
        // password, since "velha" no longer logs in.
        DMClient->DSConnection->close();
        QVERIFY(janela->cdsCadastro->SelectByInc(11));
        QVERIFY(DMClient->DSConnection->connected());
        QCOMPARE(janela->cdsCadastro->fieldByName(u"NOME_COMPLETO").asString(), QStringLiteral("MARIA SOUZA"));
        // The only message in the whole sequence is the success message.
        QCOMPARE(m_presenter->count(), 1);
        janela.reset();

        // the other program's session, still on the old password, has ended
        QString recusa;
        try {
            outro->cdsCSENHA_LOGADO->close();
            // Reopening the logged-in user's data on the old session throws an exception with
            // "Sessão encerrada".
            outro->cdsCSENHA_LOGADO->open();
        } catch (const mv::Exception& e) {
            recusa = e.message();
        }
        QVERIFY2(recusa.contains(QStringLiteral("Sessão encerrada")), qPrintable(recusa));
        outro.reset();

        // the old password no longer logs in; the new one does
        DestruirDMClient();
        // After the change, "velha" throws and leaves no DMClient.
        QVERIFY_THROWS_EXCEPTION(mv::Exception, CriarDMClient(StandInServer::kCustomerKey, QStringLiteral("MARIA"),
                                                              QStringLiteral("velha")));
        QVERIFY(!DMClient);
        CriarDMClient(StandInServer::kCustomerKey, QStringLiteral("MARIA"), QStringLiteral("nova1"));
        QVERIFY(DMClient);
    }

    void theServerRefusesAnotherUsersPasswordToAUser()
    {
        // With no arguments, this logs in as the default user; the dialog below passes "JOAO" as
        // the signed-in name.
        m_stand->logInClient();
        const QString antes = m_stand->scalar(QStringLiteral("SELECT SENHA FROM CSENHA WHERE NOME = 'MARIA'")).toString();
        // a client that skips its own rule: the dialog for another user, opened by a user
        std::unique_ptr<TFMAlterarSenha> d(mv::createForm<TFMAlterarSenha>(
            nullptr, QStringLiteral("MARIA"), QStringLiteral("JOAO"), antes));
        bool aberto = false;
        QTimer::singleShot(0, d.get(), [&] {
            d->edtNovaSenha->setText(QStringLiteral("TOMADA"));
            d->edtConfirmacao->setText(QStringLiteral("TOMADA"));
            d->btnOk->click();
            aberto = d->isVisible();
            d->done(mrCancel);
        });
        // The dialog's own check is passed over, so the refusal comes from the server. The dialog
        // stays open with one "Erro" message, and MARIA's stored password is unchanged.
        d->exec();
        QVERIFY(aberto);
        QCOMPARE(m_presenter->captions(), QStringList{QStringLiteral("Erro")});
        QVERIFY(m_presenter->last().text.contains(QStringLiteral("Somente administradores")));
        QCOMPARE(m_stand->scalar(QStringLiteral("SELECT SENHA FROM CSENHA WHERE NOME = 'MARIA'")).toString(), antes);
    }

private:
    // One refusal of the table: the dialog stays open with the texts typed, and the server is not called.
    void passwordChecks(const QString& logado, const QString& senha)
    {
        QFETCH(QString, atual);
        QFETCH(QString, nova);
        QFETCH(QString, confirmacao);
        QFETCH(QString, texto);
        QFETCH(QString, caption);
        // The same rows run once as MARIA, where the current-password field is shown, and once as
        // CHEFE, where it is hidden.
        m_stand->logInClient(logado, senha);
        std::unique_ptr<TFMAlterarSenha> d(mv::createForm<TFMAlterarSenha>(
            nullptr, QStringLiteral("MARIA"), logado, StandInServer::passwordDigest(QStringLiteral("velha"))));
        QCOMPARE(d->Edt_Senha_Atual_Layout->isHidden(), logado != u"MARIA");
        bool aberto = false;
        QTimer::singleShot(0, d.get(), [&] {
            QTest::keyClicks(d->edtSenhaAtual, atual);
            QTest::keyClicks(d->edtNovaSenha, nova);
            QTest::keyClicks(d->edtConfirmacao, confirmacao);
            d->btnOk->click();
            aberto = d->isVisible();
            d->done(mrCancel);
        });
        d->exec();
        QVERIFY(aberto);
        QCOMPARE(m_presenter->texts(), QStringList{texto});
        QCOMPARE(m_presenter->captions(), QStringList{caption});
        // The new and confirmation fields read back upper-cased, so whatever was typed stays in
        // the dialog.
        QCOMPARE(d->edtNovaSenha->text(), nova.toUpper());
        QCOMPARE(d->edtConfirmacao->text(), confirmacao.toUpper());
        // None of the refusals reaches the server.
        QCOMPARE(m_stand->server().log().count(QStringLiteral("call"), QStringLiteral("TSMUsuario.DefinirSenha")), 0);
    }

    std::unique_ptr<TDMApplication> m_dm;
    std::unique_ptr<ShellStandIn> m_stand;
    std::unique_ptr<ScriptedPresenter> m_presenter;
    // Holds the terminator that was in place before initTestCase, so cleanupTestCase can restore
    // it.
    TDMClient::TTerminador m_terminador;
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"

// The program end to end against the stand-in: the start-up shows the login, the user types the
// password and presses Enter, the main window comes up maximised with the welcome screen, and
// closing it ends the run and the session. With ZM_SCREENSHOT_DIR set (under Xvfb) it writes
// login.png and main-window.png there.

#include "MdiArea.h"
#include "ScriptedPresenter.h"
#include "ShellStandIn.h"
#include "TileBoard.h"
#include "UDMClient.h"
#include "UFMBemVindo.h"
#include "UFMLogin.h"
#include "UFMMainMenu.h"
#include "UpperCaseLineEdit.h"
#include "ZarvikMelvane.h"

#include <QDir>
#include <QMdiSubWindow>
#include <QScreen>
#include <QtTest>

namespace {

void fotografar(QWidget* w, const QString& nome)
{
    const QString pasta = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
    if (pasta.isEmpty())
        return;
    QDir().mkpath(pasta);
    QVERIFY(w->window()->grab().save(QDir(pasta).filePath(nome)));
}

} // namespace

class TestPrograma : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { RegistrarUnidades(); }

    void fromTheLoginToTheWelcomeScreen()
    {
        shelltest::ShellStandIn stand;
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("JOAO"));
        ScriptedPresenter presenter;

        bool loginVisto = false;
        bool focoNaSenha = false;
        shelltest::whenModal([&](QWidget* w) {
            auto* login = qobject_cast<TFMLogin*>(w);
            QVERIFY(login);
            loginVisto = true;
            QTest::qWait(100);
            focoNaSenha = QApplication::focusWidget() == login->edtSenha;
            QTest::keyClicks(login->edtSenha, QStringLiteral("segredo"));
            fotografar(login, QStringLiteral("login.png"));
            QTest::keyClick(login->edtSenha, Qt::Key_Return);
        });

        struct Principal {
            bool maximizada = false;
            bool bemVindoAtivo = false;
            QString titulo;
            QString usuario;
        } visto;
        auto bemVindoVisivel = [] { return TFMBemVindo::Instancia() && TFMBemVindo::Instancia()->isVisible(); };
        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            TFMBemVindo* bemVindo = TFMBemVindo::Instancia();
            QTest::qWait(700); // the one-shot check runs meanwhile
            visto.maximizada = principal->windowState() & Qt::WindowMaximized;
            visto.bemVindoAtivo = principal->MDIManager->activeForm() == bemVindo;
            visto.titulo = principal->windowTitle();
            visto.usuario = DMClient ? DMClient->Usuario() : QString();
            if (!qEnvironmentVariableIsEmpty("ZM_SCREENSHOT_DIR") && principal->screen()) {
                // without a window manager nothing maximises the window: give it the screen
                principal->setGeometry(principal->screen()->availableGeometry());
                QTest::qWait(300);
            }
            fotografar(principal, QStringLiteral("main-window.png"));
            principal->close();
        }, bemVindoVisivel);

        const int rc = ExecutarInicio(*qApp, FabricasPadrao());
        QCOMPARE(rc, 0);
        QVERIFY(loginVisto);
        QVERIFY(focoNaSenha);
        QVERIFY(visto.maximizada);
        QVERIFY(visto.bemVindoAtivo);
        QCOMPARE(visto.titulo, QStringLiteral("Zarvik Melvane"));
        QCOMPARE(visto.usuario, QStringLiteral("JOAO"));
        QCOMPARE(presenter.count(), 0);
        // the main window went, and the connection with it
        QVERIFY(!DMClient);
        QVERIFY(!TFMForm::FormPrincipal());
        QCOMPARE(stand.logins(QStringLiteral("JOAO")), 1);
    }

    void closingTheLoginEndsTheProgramWithoutAMainWindow()
    {
        shelltest::ShellStandIn stand;
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("JOAO"));
        ScriptedPresenter presenter;
        bool loginVisto = false;
        shelltest::whenModal([&](QWidget* w) {
            loginVisto = qobject_cast<TFMLogin*>(w) != nullptr;
            w->close();
        });
        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QVERIFY(loginVisto);
        QVERIFY(!TFMForm::FormPrincipal());
        QVERIFY(!DMClient);
        QCOMPARE(stand.logins(QStringLiteral("JOAO")), 0);
        QCOMPARE(presenter.count(), 0);
    }
};

QTEST_MAIN(TestPrograma)
#include "tst_programa.moc"

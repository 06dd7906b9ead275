/*
 * These tests check the start-up run by ExecutarInicio. Fake factories build an upgrader dialog, a
 * login dialog and a main window. Each logs its name when shown and closes itself, so the order of
 * steps, the return code and the messages given to ScriptedPresenter can be compared. The log also
 * notes whether DMApplication existed at every step and whether quit-on-last-window was ever on
 * while a dialog ran. Other tests run the real factories against ShellStandIn, remove and
 * re-register the program's skin, and check the application's name.
 */
#include "Exceptions.h"
#include "ScriptedPresenter.h"
#include "ShellStandIn.h"
#include "Skin.h"
#include "UFMBemVindo.h"
#include "UDMApplication.h"
#include "ZarvikMelvane.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {

// A step of the start-up: records when it is shown (with what the sequence guarantees at that
// moment) and closes itself with a fixed result once its modal loop runs.
struct Log {
    QStringList steps;
    // Starts true and is only ever ANDed, so one step without DMApplication makes it false for
    // good.
    bool dmDuringSteps = true;
    // Starts false and is ORed, so it records whether any dialog ran with quitOnLastWindowClosed
    // on.
    bool quitOnCloseDuringDialogs = false;
};

class StepDialog : public QDialog {
public:
    StepDialog(QString name, int result, Log& log) : m_name(std::move(name)), m_result(result), m_log(log) {}

protected:
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        m_log.steps << m_name;
        m_log.dmDuringSteps = m_log.dmDuringSteps && DMApplication != nullptr;
        m_log.quitOnCloseDuringDialogs = m_log.quitOnCloseDuringDialogs || qApp->quitOnLastWindowClosed();
        // Closing is posted with a zero timer, so done() runs once exec's loop is spinning. The
        // dialog then returns m_result from exec.
        QTimer::singleShot(0, this, [this] { done(m_result); });
    }

private:
    QString m_name;
    int m_result;
    Log& m_log;
};

class MainWindow : public QWidget {
public:
    explicit MainWindow(Log& log) : m_log(log) {}
    // The destructor logs "main freed", which shows that start-up deleted the window after the
    // loop ended.
    ~MainWindow() override { m_log.steps << QStringLiteral("main freed"); }

protected:
    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        // Checks both isMaximized() and the state flag, and logs which form of showing happened.
        m_log.steps << (isMaximized() || (windowState() & Qt::WindowMaximized) ? QStringLiteral("main maximized")
                                                                               : QStringLiteral("main"));
        m_log.dmDuringSteps = m_log.dmDuringSteps && DMApplication != nullptr;
        // Closing the last window ends the loop.
        QTimer::singleShot(0, this, [this] { close(); });
    }

private:
    Log& m_log;
};

// Each factory captures log by reference, so the returned factories must not outlive log. Only the
// login's result is chosen by the caller; the upgrader always accepts.
TFabricasInicio fabricas(Log& log, int loginResult)
{
    TFabricasInicio f;
    f.Upgrader = [&log] { return std::make_unique<StepDialog>(QStringLiteral("upgrader"), QDialog::Accepted, log); };
    f.Login = [&log, loginResult] { return std::make_unique<StepDialog>(QStringLiteral("login"), loginResult, log); };
    f.MainMenu = [&log] {
        log.steps << QStringLiteral("main created");
        return std::make_unique<MainWindow>(log);
    };
    return f;
}

} // namespace

class TestInicio : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Registered once for the whole suite. theProgramsOwnSkinLeavesWithTheProgram registers again
    // after removing.
    void initTestCase() { RegistrarUnidades(); }

    void upgraderThenLoginThenMainWindow()
    {
        ScriptedPresenter presenter;
        Log log;
        const int rc = ExecutarInicio(*qApp, fabricas(log, QDialog::Accepted));
        QCOMPARE(rc, 0);
        // A main window is created only after an accepted login. It is shown maximized and freed
        // before ExecutarInicio returns 0.
        QCOMPARE(log.steps, (QStringList{"upgrader", "login", "main created", "main maximized", "main freed"}));
        QVERIFY(log.dmDuringSteps);
        QVERIFY(!log.quitOnCloseDuringDialogs);
        QCOMPARE(DMApplication, nullptr);
        QCOMPARE(presenter.count(), 0);
    }

    void anUpgraderFailureStillReachesTheLogin()
    {
        ScriptedPresenter presenter;
        Log log;
        TFabricasInicio f = fabricas(log, QDialog::Rejected);
        // The upgrader factory throws, so "upgrader" never gets logged. Start-up shows one "Erro"
        // message and goes on to the login; that login is rejected here, so no main window
        // follows.
        f.Upgrader = []() -> std::unique_ptr<QDialog> { throw mv::EFOpenError(QStringLiteral("sem acesso ao site")); };
        QCOMPARE(ExecutarInicio(*qApp, f), 0);
        QCOMPARE(log.steps, QStringList{QStringLiteral("login")});
        QCOMPARE(presenter.captions(), QStringList{QStringLiteral("Erro")});
    }

    void cancelledLoginEndsNormallyWithoutMainWindowOrLoop()
    {
        Log log;
        const TFabricasInicio f = fabricas(log, QDialog::Rejected);
        QCOMPARE(ExecutarInicio(*qApp, f), 0);
        QCOMPARE(log.steps, (QStringList{"upgrader", "login"}));
        // Loop level 0 means that no event loop was left running after a cancelled login.
        QCOMPARE(QThread::currentThread()->loopLevel(), 0);
        QVERIFY(QApplication::topLevelWidgets().isEmpty() || std::none_of(
            QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
            [](QWidget* w) { return w->isVisible(); }));
    }

    void theProgramsOwnWindowsAreTheLoginAndTheMainWindow()
    {
        ScriptedPresenter presenter;
        shelltest::ShellStandIn stand;
        stand.writeClientConfig(shelltest::ShellStandIn::kCustomerKey, QStringLiteral("JOAO"));
        QString login;
        QString principal;
        bool bemVindo = false;
        // Runs on the first modal window, which should be the real login. It waits up to 5 seconds
        // for focus to enter it, and rejects the dialog when there is no focus widget, so the test
        // does not hang.
        shelltest::whenModal([&](QWidget* w) {
            login = QString::fromLatin1(w->metaObject()->className());
            QTest::qWaitFor([w] { return QApplication::focusWidget() && w->isAncestorOf(QApplication::focusWidget()); }, 5000);
            if (!QApplication::focusWidget()) {
                static_cast<QDialog*>(w)->reject();
                return;
            }
            // the user's name is filled in: the password is typed where the focus is, then Enter
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("segredo"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        shelltest::whenMainWindowShown([&](TFMMainMenu* m) {
            principal = QString::fromLatin1(m->metaObject()->className());
            // Records whether a TFMBemVindo instance existed while the main window was showing,
            // then closes the window to end the loop.
            bemVindo = TFMBemVindo::Instancia() != nullptr;
            m->close();
        });
        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QCOMPARE(login, QStringLiteral("TFMLogin"));
        QCOMPARE(principal, QStringLiteral("TFMMainMenu"));
        QVERIFY(bemVindo);
        QCOMPARE(stand.logins(QStringLiteral("JOAO")), 1);
        QCOMPARE(presenter.count(), 0);
        QVERIFY(!DMClient); // the main window took the connection with it
    }

    void theProgramsOwnSkinLeavesWithTheProgram()
    {
        mv::SkinRegistry& skins = mv::SkinRegistry::instance();
        QVERIFY(skins.contains(QStringLiteral("FoggyZarvik")));
        // Removing the units takes away "FoggyZarvik" but leaves the built-in "Office2016Dark".
        // Registering again restores it for the rest of the suite.
        RemoverUnidades();
        QVERIFY(!skins.contains(QStringLiteral("FoggyZarvik")));
        QVERIFY(skins.contains(QStringLiteral("Office2016Dark")));
        RegistrarUnidades();
        QVERIFY(skins.contains(QStringLiteral("FoggyZarvik")));
    }

    void theProgramAddsNothingToTheWindowsCaptions()
    {
        const QString antes = QCoreApplication::applicationName();
        ConfigurarAplicacao();
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Zarvik Melvane"));
        // a display name of its own would be appended by the desktop to every caption ("Erro — …");
        // without one the display name follows the application's name
        QCoreApplication::setApplicationName(QStringLiteral("outro nome"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("outro nome"));
        // The previous name is restored, so later tests see the name they started with.
        QCoreApplication::setApplicationName(antes);
    }

    void aFailureBeforeTheLoopIsShownAndEndsWithAnErrorCode()
    {
        ScriptedPresenter presenter;
        Log log;
        TFabricasInicio f = fabricas(log, QDialog::Accepted);
        // The main window's factory throws after the upgrader and the login are accepted, so
        // start-up fails before its loop.
        f.MainMenu = []() -> std::unique_ptr<QWidget> { throw mv::ESocketError(QStringLiteral("Connection refused")); };
        // That failure makes ExecutarInicio return 1. The exception's text is shown under "Erro",
        // and DMApplication is gone afterwards.
        QCOMPARE(ExecutarInicio(*qApp, f), 1);
        QCOMPARE(presenter.captions(), QStringList{QStringLiteral("Erro")});
        QCOMPARE(presenter.texts(), QStringList{QStringLiteral("Connection refused")});
        QCOMPARE(DMApplication, nullptr);
    }
};

QTEST_MAIN(TestInicio)
#include "tst_inicio.moc"

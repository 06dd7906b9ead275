#pragma once
// The stand-in for the shell's tests: the users they log in as, and ways to act on the next
// modal window and on the main window once the program's own loops show them.

#include "StandInServer.h"
#include "UDMClient.h"
#include "UFMDBMdiChild.h"
#include "UFMLogin.h"
#include "UpperCaseLineEdit.h"
#include "UFMMainMenu.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Tipos.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace shelltest {

inline const QString kTransportKey = QStringLiteral("Shell-Chave-Transporte-7Qx2Lm9Vc4");

/// JOAO/segredo (a user), CHEFE/chefe (an administrator with name, e-mail and department),
/// MARIA/velha (a user), INATIVA/x (inactive) and FORA/x (no access to the program).
class ShellStandIn : public StandInServer {
public:
    explicit ShellStandIn(const QString& tablesSql = {}, const Setup& setup = {})
        : StandInServer(QStringLiteral("TSMUsuario"), kTransportKey)
    {
        start(tablesSql, setup);
    }

    /// Successful logins of a user, as the server logged them.
    int logins(const QString& user)
    {
        int n = 0;
        for (const srv::RequestLogEntry& e : server().log().entries())
            if (e.op == QLatin1String("connect") && e.ok && e.user == user)
                ++n;
        return n;
    }

protected:
    void addUsers() override
    {
        exec(QStringLiteral(
                 "INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, NOME_COMPLETO, EMAIL, DEPARTAMENTO, SENHA, SUPER_USUARIO, "
                 "ACESSO_ZARVIK_MELVANE, INATIVO) VALUES "
                 "(1, 10, 'JOAO', 'JOAO DA SILVA', NULL, NULL, '%1', 0, 1, 0), "
                 "(1, 11, 'MARIA', 'MARIA SOUZA', NULL, NULL, '%2', 0, 1, 0), "
                 "(1, 12, 'CHEFE', 'CHEFE DA OFICINA', 'chefe@demo.example', 'PRODUÇÃO', '%3', 1, 1, 0), "
                 "(1, 13, 'INATIVA', NULL, NULL, NULL, '%4', 0, 1, 1), "
                 "(1, 14, 'FORA', NULL, NULL, NULL, '%4', 0, 0, 0)")
                 .arg(passwordDigest(QStringLiteral("segredo")), passwordDigest(QStringLiteral("velha")),
                      passwordDigest(QStringLiteral("chefe")), passwordDigest(QStringLiteral("x"))));
    }
};

/// The users register until the program has its own: a record window over the stand-in's
/// TSMUsuario.dspCadastro, registered as "TFMUsuario" by the tests that open it.
class TFMUsuarioCadastro : public TFMDBMdiChild {
public:
    explicit TFMUsuarioCadastro(QWidget* AOwner = nullptr) : TFMDBMdiChild(AOwner)
    {
        setObjectName(QStringLiteral("FMUsuario"));
        setWindowTitle(QStringLiteral("Usuários"));
        DeclararCadastro(*this, QStringLiteral("TSMUsuario"), QStringLiteral("CSENHA"), QString());
    }
};

/// Runs `fn` on the next modal window once its loop shows it (polled; gives up after 10 s).
inline void whenModal(std::function<void(QWidget*)> fn, QWidget* notThis = nullptr)
{
    auto* timer = new QTimer;
    auto started = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, fn, notThis, started] {
        QWidget* w = QApplication::activeModalWidget();
        // the update dialog comes and goes before the window the test waits for
        if (w && w->inherits("TFMUpgrader"))
            w = nullptr;
        if ((w && w != notThis && w->isVisible()) || ++*started > 1000) {
            timer->stop();
            timer->deleteLater();
            if (w && w != notThis)
                fn(w);
        }
    });
    timer->start(10);
}

/// Types `password` into the next login window, as a user does, and presses Enter.
inline void logInAtTheLogin(const QString& password)
{
    whenModal([password](QWidget* w) {
        if (auto* login = qobject_cast<TFMLogin*>(w)) {
            QTest::keyClicks(login->edtSenha, password);
            QTest::keyClick(login->edtSenha, Qt::Key_Return);
        }
    });
}

/// Runs `fn` once on the main window when it is shown and `pronta` (when given) agrees (polled
/// every 50 ms).
inline void whenMainWindowShown(std::function<void(TFMMainMenu* principal)> fn, std::function<bool()> pronta = {})
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, fn, pronta] {
        auto* principal = qobject_cast<TFMMainMenu*>(TFMForm::FormPrincipal());
        if (!principal || !principal->isVisible() || (pronta && !pronta()))
            return;
        timer->stop();
        timer->deleteLater();
        const auto run = fn; // the timer, and this copy's source with it, may go while it runs
        run(principal);
    });
    timer->start(50);
}

// With ZM_SCREENSHOT_DIR set (under Xvfb), the window as the user sees it, saved as `nome`.png.
inline bool saveScreenshot(QWidget& janela, const QString& nome)
{
    const QString pasta = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
    if (pasta.isEmpty() || !janela.screen())
        return true;
    QTest::qWait(300);
    QDir().mkpath(pasta);
    return janela.grab().save(QDir(pasta).filePath(nome + QStringLiteral(".png")));
}

} // namespace shelltest

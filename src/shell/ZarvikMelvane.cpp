#include "ZarvikMelvane.h"

#include "ApplicationEvents.h"
#include "FoggyZarvik.h"
#include "FormClassRegistry.h"
#include "Guard.h"
#include "GuardedApplication.h"
#include "Skin.h"
#include "UDMApplication.h"
#include "UFMConfiguracao.h"
#include "UFMConfiguracoesPallix.h"
#include "UFMLogin.h"
#include "UFMMainMenu.h"
#include "UFMUpgrader.h"

#include <QDialog>
#include <QLoggingCategory>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcInicio, "zm.shell.inicio")

TFabricasInicio FabricasPadrao()
{
    TFabricasInicio f;
    // Each window of the start-up plugs in here with one line, a factory for its member.
    f.Upgrader = [] { return std::unique_ptr<QDialog>(mv::createForm<TFMUpgrader>()); };
    f.Login = [] { return std::unique_ptr<QDialog>(mv::createForm<TFMLogin>()); };
    f.MainMenu = [] { return std::unique_ptr<QWidget>(mv::createForm<TFMMainMenu>()); };
    return f;
}

void ConfigurarAplicacao()
{
    QCoreApplication::setApplicationName(ObterNomeSistema());
}

namespace {
bool g_unidadesRegistradas = false;

/// With ZM_BENCH_LOGIN set (the start-up benchmark), the login's first paint is said on stdout
/// and ends the program there.
class MarcaDoLogin : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            std::fputs("login\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};
} // namespace

void RegistrarUnidades()
{
    if (g_unidadesRegistradas)
        return;
    mv::SkinRegistry::instance().registerStandardSkins();
    RegistrarSkinFoggyZarvik();
    mv::registerFormClass<TFMConfiguracao>();
    mv::registerFormClass<TFMConfiguracoesPallix>();
    g_unidadesRegistradas = true;
}

void RemoverUnidades()
{
    if (!g_unidadesRegistradas)
        return;
    RemoverSkinFoggyZarvik();
    mv::unregisterFormClass(QString::fromLatin1(TFMConfiguracao::staticMetaObject.className()));
    mv::unregisterFormClass(QString::fromLatin1(TFMConfiguracoesPallix::staticMetaObject.className()));
    g_unidadesRegistradas = false;
}

int ExecutarInicio(QApplication& app, const TFabricasInicio& fabricas)
{
    // Closing the pre-login dialogs must not end the program.
    app.setQuitOnLastWindowClosed(false);
    int rc = 0;
    std::unique_ptr<TDMApplication> dm;
    std::unique_ptr<QWidget> principal;
    try {
        dm = std::make_unique<TDMApplication>();

        bool entregue = false;
        if (fabricas.Upgrader) {
            // The update dialog keeps its errors to itself; one that escapes still reaches the login.
            mv::runGuarded([&] {
                const std::unique_ptr<QDialog> upgrader = fabricas.Upgrader();
                entregue = upgrader->exec() == TFMUpgrader::mrEntregue;
            });
        }

        // After a hand-over the script waits for this process to end: no login to race it.
        if (entregue)
            qCInfo(lcInicio) << "nova versão entregue ao script de atualização: o programa termina";
        else if (fabricas.Login) {
            const std::unique_ptr<QDialog> login = fabricas.Login();
            MarcaDoLogin marca;
            if (qEnvironmentVariableIsSet("ZM_BENCH_LOGIN"))
                login->installEventFilter(&marca);
            if (login->exec() == QDialog::Accepted && fabricas.MainMenu) {
                principal = fabricas.MainMenu();
                principal->showMaximized();
            }
        }

        if (principal) {
            app.setQuitOnLastWindowClosed(true);
            rc = app.exec();
        }
    } catch (...) {
        const std::exception_ptr falha = std::current_exception();
        qCCritical(lcInicio) << "falha na inicialização:" << mv::ApplicationEvents::describe(falha);
        mv::runGuarded([&] { TDMApplication::ExibirFalha(falha); });
        rc = 1;
    }
    // The main window goes first: its destruction still uses the module.
    principal.reset();
    dm.reset();
    return rc;
}

int ExecutarPrograma(int argc, char** argv)
{
    try {
        mv::GuardedApplication app(argc, argv);
        ConfigurarAplicacao();
        RegistrarUnidades();
        const int rc = ExecutarInicio(app, FabricasPadrao());
        RemoverUnidades();
        return rc;
    } catch (...) {
        qCCritical(lcInicio) << "falha fatal:" << mv::ApplicationEvents::describe(std::current_exception());
        return 1;
    }
}

#pragma once
// The program's start-up: application object and title, the explicit registrations, the
// application data module, the update dialog, the login and, after a successful login, the
// maximised main window and the message loop.

#include <functional>
#include <memory>

class QApplication;
class QDialog;
class QWidget;

/// The windows of the start-up. An empty factory skips its step; without a login the run ends
/// as when the login is cancelled.
struct TFabricasInicio {
    /// Shown modally; ending with TFMUpgrader::mrEntregue (a hand-over to the replacement script)
    /// ends the run with 0 without the login, any other outcome goes on to the login.
    std::function<std::unique_ptr<QDialog>()> Upgrader;
    std::function<std::unique_ptr<QDialog>()> Login;    ///< accepted → the main window is created
    std::function<std::unique_ptr<QWidget>()> MainMenu; ///< the loop runs while it is open
};

/// The program's own windows.
TFabricasInicio FabricasPadrao();

/// The application's title (the product's name). No display name: the desktop would append it to
/// every window's caption.
void ConfigurarAplicacao();

/// The unit registrations (skins, and the window classes and grid views as they come): explicit,
/// since static libraries drop self-registering objects. Runs once however often it is called.
void RegistrarUnidades();

/// The other half of RegistrarUnidades, at the program's end: the program's own skin leaves the
/// registry (a later RegistrarUnidades registers it again).
void RemoverUnidades();

/// Steps 3 to 7 on an existing application object; returns the exit code and never throws. A
/// failure before the loop is shown with the error dialog and gives a non-zero code.
int ExecutarInicio(QApplication& app, const TFabricasInicio& fabricas);

/// The whole program, for main().
int ExecutarPrograma(int argc, char** argv);

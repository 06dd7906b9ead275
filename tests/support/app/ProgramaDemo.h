#pragma once
// What the whole-program tests share: the demo database with a known administrator password,
// and opening a window from the menu tree as the user does.

#include <QString>

class TFMMainMenu;

namespace programatest {

/// The administrator's password in `linhasDemo()`.
inline const QString kSenhaAdmin = QStringLiteral("demo-admin");

/// The demo rows of a real installation, with the administrator's password set; they run on the
/// stand-in's fresh database before its users are added.
QString linhasDemo();

/// Double-clicks the menu tree's row whose caption is `titulo`; false when there is none.
bool abrirPeloMenu(TFMMainMenu& principal, const QString& titulo);

} // namespace programatest

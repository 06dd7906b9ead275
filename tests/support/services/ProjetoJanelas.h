#pragma once
// What the service editor's window tests share: a stand-in with the demo rows and the client
// logged in to it, and no editor window left over from the test before.

#include "StandInServer.h"
#include "UFMProjeto.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <memory>

/// A stand-in of TSMProjeto with the demo rows, the client logged in; null without the demo rows.
inline std::unique_ptr<StandInServer> IniciarDemoProjeto()
{
    const QString sql = StandInServer::demoRows();
    if (sql.isEmpty())
        return nullptr;
    auto stand = std::make_unique<StandInServer>(QStringLiteral("TSMProjeto"), sql, StandInServer::Setup());
    stand->logInClient();
    return stand;
}

/// Deletes every open editor window, then logs the client out and stops the stand-in.
inline void EncerrarDemoProjeto(std::unique_ptr<StandInServer>& stand)
{
    QList<QPointer<TFMProjeto>> janelas;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFMProjeto*>(w))
            janelas << p;
    for (const QPointer<TFMProjeto>& p : janelas)
        delete p.data();
    StandInServer::logOutClient();
    stand.reset();
}

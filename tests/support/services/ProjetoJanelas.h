#pragma once
// What the service editor's window tests share: a stand-in with the demo rows and the client
// logged in to it, the editor opened as the menu opens it, the answer to the dialog it opens
// next, and no editor window left over from the test before.

#include "StandInServer.h"
#include "UDMClient.h"
#include "UFMProjeto.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

/// The editor opened by name with the parameter ("109|003"), sized; `mostrar` also shows it and
/// waits until it is exposed. Null when it did not open.
inline TFMProjeto* AbrirJanelaProjeto(const QString& parametro, QSize tamanho, bool mostrar = false)
{
    auto* w = qobject_cast<TFMProjeto*>(AbrirFormularioComParametro(QStringLiteral("TFMProjeto"), parametro, 0));
    if (!w)
        return nullptr;
    w->resize(tamanho);
    if (mostrar) {
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowExposed(w))
            return nullptr;
    }
    return w;
}

/// Runs `acao` on the next window of type T that shows (a modal one, or a visible top-level one
/// when it is not modal); `vista` tells whether one came. Forgotten after three seconds.
template <class T>
void NaProximaJanela(std::function<void(T&)> acao, bool* vista = nullptr)
{
    auto* espera = new QTimer;
    espera->setInterval(10);
    QObject::connect(espera, &QTimer::timeout, [espera, acao, vista] {
        T* d = qobject_cast<T*>(QApplication::activeModalWidget());
        for (QWidget* t : QApplication::topLevelWidgets())
            if (!d && t->isVisible())
                d = qobject_cast<T*>(t);
        if (d) {
            espera->stop();
            espera->deleteLater();
            if (vista)
                *vista = true;
            acao(*d);
        }
    });
    espera->start();
    QTimer::singleShot(3000, espera, [espera] { espera->deleteLater(); });
}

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

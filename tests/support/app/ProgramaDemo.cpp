/*
 * Helpers for whole-program tests: linhasDemo joins the packaged demo SQL with an update giving
 * ADMIN the known password and TROCA_SENHA_LOGIN 0, and abrirPeloMenu expands the navigator, finds
 * a top-level row of the menu tree by caption, scrolls to it, then clicks and double-clicks its
 * centre as a user would.
 */
#include "ProgramaDemo.h"

#include "FindTreeView.h"
#include "NavPane.h"
#include "StandInServer.h"
#include "UFMMainMenu.h"

#include <QTreeView>
#include <QtTest>

namespace programatest {

QString linhasDemo()
{
    const QString demo = StandInServer::demoRows();
    // An empty result means the resource could not be read, and qFatal stops the whole run.
    if (demo.isEmpty())
        qFatal("the demo rows are not in the program's resources");
    return demo
        + QStringLiteral("\nUPDATE CSENHA SET SENHA = '%1', TROCA_SENHA_LOGIN = 0 WHERE NOME = 'ADMIN';")
              .arg(StandInServer::passwordDigest(kSenhaAdmin));
}

bool abrirPeloMenu(TFMMainMenu& principal, const QString& titulo)
{
    principal.NavBar->setExpanded(true);
    QTreeView* arvore = principal.treMainMenu->view();
    if (!QTest::qWaitFor([&] { return arvore->isVisible(); }))
        return false;
    for (int r = 0; r < arvore->model()->rowCount(); ++r) {
        const QModelIndex i = arvore->model()->index(r, 0);
        if (i.data().toString() != titulo)
            continue;
        arvore->scrollTo(i);
        const QPoint ponto = arvore->visualRect(i).center();
        QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {}, ponto);
        QTest::mouseDClick(arvore->viewport(), Qt::LeftButton, {}, ponto);
        return true;
    }
    return false;
}

} // namespace programatest

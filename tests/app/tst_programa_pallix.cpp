// The whole program against a stand-in holding the demo database: the administrator logs in,
// opens "Configurações" from the menu tree and from there "Configurações Pallix", creates a
// configuration with two machines and a device, saves, closes, opens it again and finds them.

#include "../shell/ShellStandIn.h"

#include "DataSet.h"
#include "Field.h"
#include "LayoutControl.h"
#include "MdiArea.h"
#include "ProgramaDemo.h"
#include "ScriptedPresenter.h"
#include "UDMClient.h"
#include "UFMConfiguracao.h"
#include "UFMConfiguracoesPallix.h"
#include "UFMMainMenu.h"
#include "Zarvik.Melvane.Grid.h"
#include "ZarvikMelvane.h"

#include <QHeaderView>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using programatest::abrirPeloMenu;
using programatest::kSenhaAdmin;
using programatest::linhasDemo;

namespace {

// Opens "Configurações" through the shared menu helper and returns nullptr either when the menu
// gives no such item or when the active MDI form is not a TFMConfiguracao, because qobject_cast
// yields null on any other type.
TFMConfiguracao* abrirConfiguracao(TFMMainMenu& principal)
{
    if (!abrirPeloMenu(principal, QStringLiteral("Configurações")))
        return nullptr;
    return qobject_cast<TFMConfiguracao*>(principal.MDIManager->activeForm());
}

// "Configurações Pallix" of the configuration window.
TFMConfiguracoesPallix* abrirPallix(TFMMainMenu& principal, TFMConfiguracao& configuracao)
{
    // The result is read from the active MDI form, so this relies on the action making the new
    // window active; if it does not, the cast gives nullptr and the caller treats the window as
    // not opened.
    configuracao.acnConfigPallix->trigger();
    return qobject_cast<TFMConfiguracoesPallix*>(principal.MDIManager->activeForm());
}

// Clicks the centre of the tab's rectangle on the bar of the QTabWidget inside the "grpAbas"
// group, so the switch goes through the mouse path as a user's would; the window must contain that
// group with a tab widget.
void aba(TFMConfiguracoesPallix& f, int indice)
{
    QTabBar* barra = f.findChild<mv::LayoutGroup*>(QStringLiteral("grpAbas"))->findChild<QTabWidget*>()->tabBar();
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(indice).center());
}

// The codes a list shows, in its "Código" column.
QStringList codigos(TMvGrid* g, const QString& campo)
{
    // Each view row is mapped to its data row before reading the field, so the list follows the
    // order the grid shows rather than the stored order; a grid with no rows gives an empty list.
    QStringList c;
    QTableView* t = g->activeTableView()->tableView();
    for (int r = 0; r < t->model()->rowCount(); ++r)
        c << g->activeTableView()->valueAt(g->activeTableView()->dataRowOfViewRow(r), campo).toString();
    return c;
}

// Clicks the row's vertical header at x = 8, halfway down its section; for example, with 20-pixel
// rows, row 1 starts at y = 20 and is clicked at y = 30.
void marcarLinha(TMvGrid* g, int linha)
{
    QHeaderView* h = g->activeTableView()->tableView()->verticalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(8, h->sectionViewportPosition(linha) + h->sectionSize(linha) / 2));
}

} // namespace

class TestProgramaPallix : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { RegistrarUnidades(); }

    // The steps run inside the main-window callback while ExecutarInicio drives the program; what
    // they see goes into visto and is checked only after the program has returned.
    void configuracaoComDuasMaquinasPeloMenu()
    {
        shelltest::ShellStandIn stand(linhasDemo());
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("ADMIN"));
        ScriptedPresenter presenter;
        shelltest::logInAtTheLogin(kSenhaAdmin);

        // The defaults (false, empty) make the later checks fail when a step never ran.
        struct Visto {
            bool aberta = false;
            QStringList marcadas, maquinas, dispositivos;
            QString nome;
        } visto;

        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(700); // the one-shot check after the start runs meanwhile
            TFMConfiguracao* configuracao = abrirConfiguracao(*principal);
            TFMConfiguracoesPallix* janela = configuracao ? abrirPallix(*principal, *configuracao) : nullptr;
            visto.aberta = janela != nullptr;
            // Closing the main window ends ExecutarInicio, and the false aberta then fails the
            // test.
            if (!janela) {
                principal->close();
                return;
            }
            janela->acnNovo->trigger();
            QTest::keyClicks(janela->edtNome, QStringLiteral("PAINEIS DA USINAGEM"));
            aba(*janela, 1);
            const QStringList disponiveis = codigos(janela->grdMaquinaDisp, QStringLiteral("CODIGO"));
            // Row 1 is marked before row 0 and the codes are kept in that order, so available
            // ["A", "B"] gives marcadas ["B", "A"]; the same order is expected in the reopened
            // selected list.
            if (disponiveis.size() >= 2) {
                visto.marcadas = {disponiveis.at(1), disponiveis.at(0)};
                marcarLinha(janela->grdMaquinaDisp, 1);
                marcarLinha(janela->grdMaquinaDisp, 0);
                QTest::mouseClick(janela->findChild<QToolButton*>(QStringLiteral("btnMaquinaRight")), Qt::LeftButton);
            }
            // Tab 0 holds the devices; the first available one is moved to the selection, which is
            // later expected to be "PAINEL-GALPAO-1".
            aba(*janela, 0);
            marcarLinha(janela->grdPallixDisp, 0);
            QTest::mouseClick(janela->findChild<QToolButton*>(QStringLiteral("btnPallixRight")), Qt::LeftButton);
            janela->acnGravar->trigger();
            shelltest::saveScreenshot(*principal, QStringLiteral("configuracoes-pallix"));
            // The QPointer becomes null once the window is destroyed; waiting up to 2000 ms for
            // that means the reopened window is a new one that reads saved data.
            QPointer<TFMConfiguracoesPallix> fechada(janela);
            janela->Fechar();
            QTest::qWaitFor([&] { return fechada.isNull(); }, 2000);

            if (TFMConfiguracoesPallix* outra = abrirPallix(*principal, *configuracao)) {
                // Goes to the last record, where the newly saved configuration is expected.
                outra->acnUltimo->trigger();
                visto.nome = outra->cdsCadastro->fieldByName(u"NOME").asString();
                visto.maquinas = codigos(outra->grdMaquinaSelecionadas, QStringLiteral("COD_MAQUINA"));
                visto.dispositivos = codigos(outra->grdPallixSelecionados, QStringLiteral("ID_PALLIX"));
            }
            principal->close();
        });

        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QVERIFY(visto.aberta);
        QCOMPARE(visto.marcadas.size(), 2);
        QCOMPARE(visto.nome, QStringLiteral("PAINEIS DA USINAGEM"));
        QCOMPARE(visto.maquinas, visto.marcadas);
        QCOMPARE(visto.dispositivos, QStringList{QStringLiteral("PAINEL-GALPAO-1")});
        // Counts the linked machine rows straight in the database, so the save is checked beyond
        // what the grids show.
        QCOMPARE(stand.scalar(QStringLiteral("SELECT COUNT(*) FROM TCFG_PALLIX_MAQUINAS M JOIN TCFG_PALLIX C ON C.CODIGO = M.COD_CFG_PALLIX "
                                             "WHERE C.NOME = 'PAINEIS DA USINAGEM'")).toInt(), 2);
        QVERIFY2(presenter.count() == 0, qPrintable(presenter.count() ? presenter.last().text : QString()));
        QVERIFY(!DMClient);
    }
};

QTEST_MAIN(TestProgramaPallix)
#include "tst_programa_pallix.moc"

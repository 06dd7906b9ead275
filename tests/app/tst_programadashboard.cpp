// The program end to end with the production dashboard, on the demo data: log in, open
// "Dashboard" from the menu tree, refresh "Por processos" grouped by process, move a task up on
// "Status da fábrica" and find it one place higher, then jump from "Por OS" into the service
// editor on that order.

#include "DataSet.h"
#include "DataSetModel.h"
#include "Field.h"
#include "LayoutControl.h"
#include "MdiArea.h"
#include "RegistroMonitoramento.h"
#include "RegistroServicos.h"
#include "ScriptedPresenter.h"
#include "../shell/ShellStandIn.h"
#include "UFMDashboardProducao.h"
#include "UFMMainMenu.h"
#include "UFMProjeto.h"
#include "ProjetoController.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridNavigator.h"
#include "ZarvikMelvane.h"

#include <QCheckBox>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Opens the first menu row whose caption matches; with no match nothing opens, and the later cast
// of the active form gives nullptr.
void abrirPeloMenu(TFMMainMenu& principal, const QString& texto)
{
    const mv::data::Field& caption = principal.cdsMainMenu->fieldByName(u"Caption");
    for (int r = 0; r < principal.cdsMainMenu->displayRowCount(); ++r)
        if (principal.cdsMainMenu->valueAt(r, caption).toString() == texto) {
            principal.AbrirItemMenu(r);
            return;
        }
}

// Finds the column by FieldNameRole, then the first model row whose text equals valor; it returns
// -1 when either is missing.
int linhaCom(TMvGridDBTableView* v, const QString& campo, const QString& valor)
{
    const QAbstractItemModel* m = v->tableView()->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == campo)
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, c).data().toString() == valor)
                    return r;
    return -1;
}

// Clicks the cell in the first visible column, since a hidden column has no area on screen; when
// every column is hidden, no click is made.
void clicarLinha(TMvGridDBTableView* v, int linha)
{
    QTableView* t = v->tableView();
    for (int c = 0; c < t->model()->columnCount(); ++c)
        if (!t->isColumnHidden(c)) {
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(linha, c)).center());
            return;
        }
}

} // namespace

class TestProgramaDashboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        RegistrarUnidades();
        RegistrarJanelasServicos();
        RegistrarJanelasMonitoramento();
    }

    void dashboardDoMenuAoEditor()
    {
        const QString sql = StandInServer::demoRows();
        QVERIFY(!sql.isEmpty());
        shelltest::ShellStandIn stand(sql);
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("JOAO"));
        ScriptedPresenter presenter;
        shelltest::logInAtTheLogin(QStringLiteral("segredo"));

        struct Visto {
            bool abriu = false;
            bool agrupada = false;
            int grupos = 0;
            int seqAntes = 0;
            int seqDepois = 0;
            QString ordem;
            int servicoEditor = 0;
            QString ordemEditor;
        } visto;
        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(300);
            abrirPeloMenu(*principal, QStringLiteral("Dashboard"));
            auto* w = qobject_cast<TFMDashboardProducao*>(principal->MDIManager->activeForm());
            visto.abriu = w != nullptr;
            if (!w) {
                principal->close();
                return;
            }
            // "Por processos", grouped by process, refreshed with F5
            w->grpListagens->setItemIndex(TFMDashboardProducao::tabProcessos);
            // The click toggles grouping and F5 on the same box refreshes the list; the grouped
            // view's top-level rows are then counted as groups, at least three expected.
            QTest::mouseClick(w->cbAgruparProcessoProdutivo, Qt::LeftButton);
            QTest::keyClick(w->cbAgruparProcessoProdutivo, Qt::Key_F5);
            visto.agrupada = w->grdListaDDOProcessoGridDBTableView->isGrouped();
            visto.grupos = w->grdListaDDOProcessoGridDBTableView->treeView()->model()->rowCount();

            // the second task of the second lathe goes up one place
            w->grpListagens->setItemIndex(TFMDashboardProducao::tabStatusFabrica);
            QTest::qWait(50);
            TMvGridDBTableView* quadro = w->grdFabrica_ListaMaquinasDBTableView;
            // The machine row is clicked first; the task list read next is expected to hold that
            // machine's tasks.
            clicarLinha(quadro, linhaCom(quadro, QStringLiteral("MAQUINA"), QStringLiteral("2 - TORNO CNC 02")));
            TMvGridDBTableView* fila = w->grdFabrica_ListaTarefasDBTableView;
            const int linha = linhaCom(fila, QStringLiteral("SEQ"), QStringLiteral("2"));
            if (linha >= 0) {
                clicarLinha(fila, linha);
                // The dataset follows the clicked row, so this reads the task's sequence before
                // the move.
                visto.seqAntes = w->cdsStatusFabrica_ListaTarefas->fieldByName(u"SEQ").asInteger();
                QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("btnSubirTarefa")), Qt::LeftButton);
                // The task is found again by its code, 7, rather than by row, because moving it
                // changes its place in the list.
                if (w->cdsStatusFabrica_ListaTarefas->locate(QStringLiteral("COD_TAREFA"), 7))
                    visto.seqDepois = w->cdsStatusFabrica_ListaTarefas->fieldByName(u"SEQ").asInteger();
            }

            // "Por OS": the first order, into the editor
            w->grpListagens->setItemIndex(TFMDashboardProducao::tabOS);
            QTest::qWait(50);
            TMvGridDBTableView* ordens = w->grdListaDDOEtapasGridTableView;
            clicarLinha(ordens, 0);
            visto.ordem = w->cdsListaDDOEtapas->fieldByName(u"COD_OS_COMPLETO").asString();
            // Clicks each navigator button whose hint is "Ir para Serviços"; with none, no editor
            // opens and the editor checks fail.
            for (int i = 0; i < ordens->navigator()->customButtonCount(); ++i)
                if (ordens->navigator()->customButton(i)->hint() == QStringLiteral("Ir para Serviços"))
                    QTest::mouseClick(ordens->navigator()->customButton(i)->toolButton(), Qt::LeftButton);
            // Leaves time for the service editor to open and become the active form.
            QTest::qWait(300);
            if (auto* editor = qobject_cast<TFMProjeto*>(principal->MDIManager->activeForm())) {
                TProjetoController& c = *editor->Controller();
                visto.servicoEditor = c.cdsCadastro->fieldByName(u"CODIGO").asInteger();
                visto.ordemEditor = c.cdsEtapa->fieldByName(u"COD_OS_COMPLETO").asString();
            }
            principal->close();
        });

        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QCOMPARE(presenter.texts(), QStringList());
        QVERIFY(visto.abriu);
        QVERIFY(visto.agrupada);
        QVERIFY(visto.grupos >= 3);
        QCOMPARE(visto.seqAntes, 2);
        QCOMPARE(visto.seqDepois, 1);
        QCOMPARE(stand.scalar(QStringLiteral("SELECT SEQUENCIA FROM TLISTA_TAREFA WHERE CODIGO = 7")), QVariant(1));
        QVERIFY(!visto.ordem.isEmpty());
        // The editor's service code is compared with the part of the order before the slash; for
        // "109/002" that is "109".
        QCOMPARE(QString::number(visto.servicoEditor), visto.ordem.section(QLatin1Char('/'), 0, 0));
        QCOMPARE(visto.ordemEditor, visto.ordem);
    }
};

QTEST_MAIN(TestProgramaDashboard)
#include "tst_programadashboard.moc"

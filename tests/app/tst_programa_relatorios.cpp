// The whole program with the report generator, on the demo data: the administrator logs in,
// opens "Gerador de Relatorios" from the menu tree, runs the demo Pareto report through its
// parameter dialog, moves a field of the demo pivot report, closes the window, opens it again
// and finds the pivot as it was left. With ZM_SCREENSHOT_DIR set, the windows are also saved
// there as pictures.

#include "../shell/ShellStandIn.h"

#include "DataSet.h"
#include "Field.h"
#include "FindTreeView.h"
#include "MdiArea.h"
#include "NavPane.h"
#include "PivotFieldChooser.h"
#include "PivotGrid.h"
#include "PivotModel.h"
#include "RegistroRelatorios.h"
#include "ProgramaDemo.h"
#include "ScriptedPresenter.h"
#include "UDMClient.h"
#include "UFMGeradorRelatorioDB.h"
#include "UFMGeradorRelatorioParams.h"
#include "UFMLogin.h"
#include "UFMMainMenu.h"
#include "Zarvik.Melvane.Grid.h"
#include "ZarvikMelvane.h"
#include "chart/ParetoChart.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

using programatest::abrirPeloMenu;
using programatest::kSenhaAdmin;
using programatest::linhasDemo;

namespace {

/// Double-clicks the report of that description in the list; false when the list has none.
bool executar(TFMGeradorRelatorioDB& f, const QString& descricao)
{
    QTableView* t = f.cxGrid1DBTableView1->tableView();
    for (int r = 0; r < t->model()->rowCount(); ++r) {
        const QModelIndex i = t->model()->index(r, 1);
        if (i.data().toString() != descricao)
            continue;
        t->scrollTo(i);
        const QPoint p = t->visualRect(i).center();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, p);
        return true;
    }
    return false;
}

void foto(QWidget* w, const char* nome)
{
    const QString dir = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(QString::fromLatin1(nome)));
}

/// The area the pivot's field of that column stands in, and whether it is shown.
QString ondeEsta(const mv::PivotModel& pivot, const QString& campo)
{
    const int i = pivot.indexOfField(campo);
    if (i < 0)
        return QStringLiteral("<nenhum>");
    const mv::PivotField& f = pivot.field(i);
    return f.visible ? mv::pivotAreaName(f.area) : QStringLiteral("oculto");
}

/// Moves the pivot's hidden field `campo` as the user does: a right click on it in the field
/// chooser, then the menu item `acao`.
void moverPeloMenu(mv::PivotGrid& grade, const QString& campo, const QString& acao)
{
    QListWidget* lista = grade.fieldChooser();
    const QList<QListWidgetItem*> itens = lista->findItems(campo, Qt::MatchExactly);
    QVERIFY2(!itens.isEmpty(), qPrintable(campo));
    lista->scrollToItem(itens.first());
    const QPoint ponto = lista->visualItemRect(itens.first()).center();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [acao, poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            QTimer::singleShot(10, *poll);
            return;
        }
        for (QAction* a : menu->actions()) {
            if (a->text() == acao) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    };
    QTimer::singleShot(0, *poll);
    QContextMenuEvent clique(QContextMenuEvent::Mouse, ponto, lista->viewport()->mapToGlobal(ponto));
    QApplication::sendEvent(lista->viewport(), &clique);
}

} // namespace

class TestProgramaRelatorios : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        RegistrarUnidades();
        RegistrarRelatorios();
    }

    void paretoAndPivotFromTheMenu()
    {
        shelltest::ShellStandIn stand(linhasDemo());
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("ADMIN"));
        ScriptedPresenter presenter;
        shelltest::logInAtTheLogin(kSenhaAdmin);

        struct Visto {
            bool aberto = false;
            int relatorios = -1;
            QString descricaoParametros;
            QString paginaPareto;
            int barras = -1;
            QString paginaPivot;
            QString antes;
            QString depois;
            QString reaberto;
        } visto;

        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(700); // the one-shot check after the start runs meanwhile
            QVERIFY(abrirPeloMenu(*principal, QStringLiteral("Gerador de Relatorios")));
            auto* f = qobject_cast<TFMGeradorRelatorioDB*>(principal->MDIManager->activeForm());
            visto.aberto = f != nullptr;
            if (!f) {
                principal->close();
                return;
            }
            visto.relatorios = f->cxGrid1DBTableView1->tableView()->model()->rowCount();
            foto(principal, "report-generator-list.png");

            // the demo Pareto, through its parameter dialog
            shelltest::whenModal([&](QWidget* w) {
                auto* d = qobject_cast<TFMGeradorRelatorioParams*>(w);
                if (!d)
                    return;
                visto.descricaoParametros = d->lblAppDescription->text();
                auto* minimo = d->findChild<QLineEdit*>(QStringLiteral("FTFLOATMINIMO"));
                QTest::mouseClick(minimo, Qt::LeftButton);
                QTest::keyClicks(minimo, QStringLiteral("0"));
                foto(d, "report-parameters.png");
                QTest::mouseClick(d->btnOk, Qt::LeftButton);
            });
            executar(*f, QStringLiteral("PARADAS POR MOTIVO"));
            visto.paginaPareto = f->tcxgr->currentWidget()->objectName();
            visto.barras = f->DBChart1->pareto().count();
            foto(principal, "report-pareto.png");

            // the demo pivot: a field moved into the rows is saved with the report
            executar(*f, QStringLiteral("SERVIÇOS EM ABERTO POR CLIENTE"));
            visto.paginaPivot = f->tcxgr->currentWidget()->objectName();
            mv::PivotModel* pivot = f->cxDBPivotGrid1->model();
            visto.antes = ondeEsta(*pivot, QStringLiteral("CLIENTE"));
            moverPeloMenu(*f->cxDBPivotGrid1, QStringLiteral("CLIENTE"), QStringLiteral("Mover para linhas"));
            moverPeloMenu(*f->cxDBPivotGrid1, QStringLiteral("QTDE"), QStringLiteral("Mover para dados"));
            visto.depois = ondeEsta(*pivot, QStringLiteral("CLIENTE"));
            QTest::qWait(100); // the chart is read and laid out from the event loop
            foto(principal, "report-pivot.png");

            // the edit page
            f->acnEditar->trigger();
            foto(principal, "report-edit.png");
            f->acnCancelar->trigger();

            // closed and opened again: the pivot comes back as it was left
            f->Fechar();
            QVERIFY(abrirPeloMenu(*principal, QStringLiteral("Gerador de Relatorios")));
            auto* g = qobject_cast<TFMGeradorRelatorioDB*>(principal->MDIManager->activeForm());
            if (g) {
                executar(*g, QStringLiteral("SERVIÇOS EM ABERTO POR CLIENTE"));
                visto.reaberto = ondeEsta(*g->cxDBPivotGrid1->model(), QStringLiteral("CLIENTE"));
            }
            principal->close();
        });

        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QVERIFY(visto.aberto);
        QCOMPARE(visto.relatorios, 3);
        QCOMPARE(visto.descricaoParametros, QStringLiteral("Informe abaixo os parâmetros do item:PARADAS POR MOTIVO"));
        QCOMPARE(visto.paginaPareto, QStringLiteral("Pareto"));
        QVERIFY(visto.barras > 0);
        QCOMPARE(visto.paginaPivot, QStringLiteral("Pivot"));
        QCOMPARE(visto.antes, QStringLiteral("oculto"));
        QCOMPARE(visto.depois, mv::pivotAreaName(mv::PivotArea::Row));
        QCOMPARE(visto.reaberto, mv::pivotAreaName(mv::PivotArea::Row));
        QVERIFY(stand.scalar(QStringLiteral("SELECT length(LAYOUT_PIVOT) FROM TQUERY_GRADE WHERE ID = '2'")).toInt() > 0);
        QVERIFY2(presenter.count() == 0, qPrintable(presenter.count() ? presenter.last().text : QString()));
    }
};

QTEST_MAIN(TestProgramaRelatorios)
#include "tst_programa_relatorios.moc"

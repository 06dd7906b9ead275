// The report generator against the stand-in server, as the user meets it: the list of reports,
// a double click that runs one by its mode, the column messages, the edit page with its test run,
// the list click while a report is edited, Gravar, the search, the export and the print; and the
// run provider's guard.

#include "DataSetModel.h"
#include "DBEdit.h"
#include "DBMemo.h"
#include "ExportCheck.h"
#include "Field.h"
#include "FormatSettings.h"
#include "PivotFieldChooser.h"
#include "PivotGrid.h"
#include "PivotModel.h"
#include "RecordWindows.h"
#include "ScriptedPresenter.h"
#include "StandInServer.h"
#include "UFMGeradorRelatorioDB.h"
#include "UFMGeradorRelatorioParams.h"
#include "UFMPesquisaBasica.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.Grid.h"
#include "chart/GridDBChartView.h"
#include "chart/ParetoChart.h"
#include "grid/GridNavigator.h"

#include <QAbstractAxis>
#include <QBarSeries>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QRegularExpression>
#include <QBarSet>
#include <QComboBox>
#include <QHeaderView>
#include <QContextMenuEvent>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>

namespace {

// Table P has three rows, A 5, B 20 and C 10, which every report below reads. The TIPO column
// picks the mode: as the tests show, 1 runs as a data grid, 2 as a chart, 3 as a Pareto and 0 as a
// pivot, while NULL and 7 fall back to the data grid. Report 2 starts with all three layout blobs
// set. The SQLite trigger refuses, with its own error text, any update that sets the description
// to RECUSAR.
const char* const kLinhas = R"(
CREATE TABLE P (MOTIVO VARCHAR(20), HORAS INTEGER, DATA DATE);
INSERT INTO P VALUES ('A', 5, '2026-01-05'), ('B', 20, '2026-01-06'), ('C', 10, '2026-01-07');
INSERT INTO TQUERY_GRADE (ID, DESCRICAO, COMANDO_SQL, TIPO) VALUES
  ('1', 'DADOS DE P', 'select * from P', 1),
  ('2', 'GRAFICO DE P', 'select MOTIVO, HORAS from P', 2),
  ('3', 'PARETO DE P', 'select MOTIVO, HORAS from P', 3),
  ('4', 'SEM TIPO', 'select * from P', NULL),
  ('5', 'TIPO SETE', 'select MOTIVO from P', 7),
  ('6', 'UMA COLUNA', 'select MOTIVO from P', 2),
  ('7', 'TRES COLUNAS', 'select MOTIVO, HORAS, DATA from P', 3),
  ('8', 'QUATRO TIPOS', 'select MOTIVO, HORAS, HORAS * 1.5 as MEIA, DATA from P', 2),
  ('9', 'COM PARAMETRO', 'select MOTIVO, HORAS from P where HORAS >= :ftIntegerMinimo', 1),
  ('10', 'PARAMETRO NO GRAFICO', 'select MOTIVO, HORAS from P where HORAS >= :ftIntegerMinimo', 2),
  ('11', 'PARAMETRO NO PARETO', 'select MOTIVO, HORAS from P where HORAS >= :ftIntegerMinimo', 3),
  ('12', 'PIVOT DE P', 'select MOTIVO, HORAS from P', 0),
  ('13', 'PARAMETRO NUMERICO', 'select MOTIVO, HORAS from P where HORAS >= :ftFloatMinimo', 1);
UPDATE TQUERY_GRADE SET LAYOUT = x'7B7D', LAYOUT_PIVOT = x'7B7D', LAYOUT_CHART = x'7B7D' WHERE ID = '2';
CREATE TRIGGER RECUSAR BEFORE UPDATE ON TQUERY_GRADE WHEN NEW.DESCRICAO = 'RECUSAR'
  BEGIN SELECT RAISE(ABORT, 'Relatório recusado'); END;
)";

/// The row of the list showing `descricao`, -1 when none.
QModelIndex linhaDaLista(TFMGeradorRelatorioDB& f, const QString& descricao)
{
    // Compares the text of column 1 of each row and returns an invalid index when no row holds the
    // description.
    QTableView* t = f.cxGrid1DBTableView1->tableView();
    for (int r = 0; r < t->model()->rowCount(); ++r)
        if (t->model()->index(r, 1).data().toString() == descricao)
            return t->model()->index(r, 1);
    return {};
}

void clicar(TFMGeradorRelatorioDB& f, const QString& descricao)
{
    // A failed QVERIFY2 returns from this helper only, so the caller goes on and fails at its own
    // checks.
    const QModelIndex i = linhaDaLista(f, descricao);
    QVERIFY2(i.isValid(), qPrintable(descricao));
    QTableView* t = f.cxGrid1DBTableView1->tableView();
    // The row is scrolled into view first, so that its rectangle lies inside the viewport.
    t->scrollTo(i);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(i).center());
}

void executar(TFMGeradorRelatorioDB& f, const QString& descricao)
{
    const QModelIndex i = linhaDaLista(f, descricao);
    QVERIFY2(i.isValid(), qPrintable(descricao));
    QTableView* t = f.cxGrid1DBTableView1->tableView();
    t->scrollTo(i);
    const QPoint p = t->visualRect(i).center();
    // The single click selects the row first; the double click on the same point then runs that
    // report.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, p);
}

QStringList cabecalhos(const QTableView& t)
{
    // Walks the header in visual order and maps each position to its logical column, skipping
    // hidden ones. So the list is what the user sees from left to right.
    QStringList out;
    const QHeaderView* h = t.horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!t.isColumnHidden(c))
            out << t.model()->headerData(c, Qt::Horizontal).toString();
    }
    return out;
}

/// The view's column of a field, -1 when none.
int colunaDe(const QTableView& t, const QString& campo)
{
    // Matches the model's field-name role, so the column is found whatever its header text and
    // position.
    for (int c = 0; c < t.model()->columnCount(); ++c)
        if (t.model()->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == campo)
            return c;
    return -1;
}

/// Runs `passo` on the modal dialog of type T once its loop shows it; the step closes it.
template <class T>
void quandoAberto(std::function<void(T&)> passo)
{
    // The function is kept in a shared pointer so the lambda can queue itself again. It polls
    // every 10 ms until a modal of type T is active, and keeps polling while none is. The step
    // must close the dialog, or the dialog's exec() never returns.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [passo, poll] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!d) {
            QTimer::singleShot(10, *poll);
            return;
        }
        // the keyboard goes to the dialog once it is the active window
        d->activateWindow();
        QTest::qWaitForWindowActive(d);
        // A failed QVERIFY inside the step returns from the lambda only.
        passo(*d);
    };
    // Queued before the caller triggers the dialog, so the polling runs inside the dialog's own
    // loop.
    QTimer::singleShot(0, *poll);
}

void digitarNoMemo(mv::DBMemo* memo, const QString& texto)
{
    // Clicks inside the memo's viewport for the focus, then selects all and deletes before typing,
    // so the memo holds only the new text.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QTest::keyClicks(QApplication::focusWidget(), texto);
}

/// Moves the pivot's hidden field `campo` as the user does: a right click on it in the field
/// chooser, then the menu item `acao`.
void moverPeloMenu(mv::PivotGrid& grade, const QString& campo, const QString& acao)
{
    // The item is found by its exact text and scrolled into view, so its centre is a point inside
    // the viewport.
    QListWidget* lista = grade.fieldChooser();
    const QList<QListWidgetItem*> itens = lista->findItems(campo, Qt::MatchExactly);
    QVERIFY2(!itens.isEmpty(), qPrintable(campo));
    lista->scrollToItem(itens.first());
    const QPoint ponto = lista->visualItemRect(itens.first()).center();
    // A self-queueing poll, as in quandoAberto, but for the popup menu. It is queued before the
    // event is sent so that it still runs if the menu is shown with its own event loop.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [acao, poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            QTimer::singleShot(10, *poll);
            return;
        }
        for (QAction* a : menu->actions()) {
            // The wanted item is made active and chosen with Return. When no item matches, the
            // menu is closed so the test does not stay blocked.
            if (a->text() == acao) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    };
    QTimer::singleShot(0, *poll);
    // A mouse-reason context-menu event with the item's local point and the same point in global
    // coordinates, sent straight to the viewport.
    QContextMenuEvent clique(QContextMenuEvent::Mouse, ponto, lista->viewport()->mapToGlobal(ponto));
    QApplication::sendEvent(lista->viewport(), &clique);
}

} // namespace

class TestGeradorRelatorioDB : public QObject {
    Q_OBJECT

    std::unique_ptr<StandInServer> m_stand;
    // Every test reads and writes the database through this server, which init rebuilds for each
    // test.
    StandInServer& stand() { return *m_stand; }

private Q_SLOTS:
    void init()
    {
        // Builds a fresh server per test with the seed and kLinhas and logs the default client in,
        // so no report or layout written by one test is seen by the next.
        m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMSistema"), QString::fromUtf8(kLinhas), StandInServer::Setup());
        m_stand->logInClient();
    }
    void cleanup()
    {
        // The client is logged out before the server it talks to is destroyed.
        StandInServer::logOutClient();
        m_stand.reset();
    }

    // The window opens on the list of all 13 reports of kLinhas, with only the type and
    // description columns shown and the type drawn as text by its own delegate. The background
    // page is current, and the navigation actions are hidden.
    void theListHoldsEveryReportWithItsMode()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QCOMPARE(f->windowTitle(), QStringLiteral("Gerador de Relatorios"));
        QTableView* t = f->cxGrid1DBTableView1->tableView();
        QCOMPARE(t->model()->rowCount(), 13);
        QCOMPARE(cabecalhos(*t), (QStringList{"Tipo", "Descrição"}));
        const int tipo = colunaDe(*t, QStringLiteral("TIPO"));
        // The type column shows mode 3 as Pareto and mode 2 as Grafico.
        QCOMPARE(t->model()->index(linhaDaLista(*f, "PARETO DE P").row(), tipo).data().toString(), QStringLiteral("Pareto"));
        QCOMPARE(t->model()->index(linhaDaLista(*f, "GRAFICO DE P").row(), tipo).data().toString(), QStringLiteral("Grafico"));
        QVERIFY(!t->itemDelegateForColumn(tipo)->sizeHint(QStyleOptionViewItem(), t->model()->index(0, tipo)).isEmpty());
        QCOMPARE(f->tcxgr->currentWidget(), f->Fundo);
        QCOMPARE(f->edtPesquisar->placeholderText(), QStringLiteral("Pesquisar"));
        for (QAction* a : {f->acnDuplicar, f->acnAnterior, f->acnPosterior, f->acnUltimo})
            QVERIFY(!a->isVisible());
        // the window forces the program's formats
        const mv::data::FormatSettings fs = mv::data::FormatSettings::current();
        // Dates come out as day/month/year with zero padding, and times in 24 hours with seconds.
        QCOMPARE(fs.dateToText(QDate(2025, 3, 7)), QStringLiteral("07/03/2025"));
        QCOMPARE(fs.timeToText(QTime(14, 5, 9)), QStringLiteral("14:05:09"));
        QCOMPARE(presenter.count(), 0);
    }

    // Each row names a report, the page that a double click must show and the one message
    // expected, empty for none. Modes NULL and 7 fall back to the data grid. A chart with one
    // column and a Pareto with three are refused, showing the background page and a message.
    void aRunShowsItsModesPage_data()
    {
        QTest::addColumn<QString>("relatorio");
        QTest::addColumn<QString>("pagina");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("data grid") << "DADOS DE P" << "Dados" << "";
        QTest::newRow("no mode: data grid") << "SEM TIPO" << "Dados" << "";
        QTest::newRow("mode 7: data grid") << "TIPO SETE" << "Dados" << "";
        QTest::newRow("chart") << "GRAFICO DE P" << "Grafico" << "";
        QTest::newRow("chart, one column") << "UMA COLUNA" << "Fundo" << "Necessário dois ou mais campos no retorno.";
        QTest::newRow("Pareto, three columns") << "TRES COLUNAS" << "Fundo" << "Necessário dois campos no retorno.";
    }
    void aRunShowsItsModesPage()
    {
        QFETCH(QString, relatorio);
        QFETCH(QString, pagina);
        QFETCH(QString, mensagem);
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        executar(*f, relatorio);
        QCOMPARE(f->tcxgr->currentWidget()->objectName(), pagina);
        QCOMPARE(presenter.texts(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        // The run report is recorded even when its mode page is refused.
        QCOMPARE(f->RelatorioExecutado(), f->cdsCadastro->fieldByName(u"ID").asString());
        // the data grid has one column per field of the result
        QStringList campos;
        for (mv::data::Field* c : f->CdsSql->fields())
            campos << c->fieldName();
        // The data grid is filled on every run, also when another page is shown.
        QCOMPARE(cabecalhos(*f->cxDadosDBTableView1->tableView()), campos);
        // Only a data grid that is shown is checked for P's three rows.
        if (pagina == QLatin1String("Dados"))
            QCOMPARE(f->cxDadosDBTableView1->tableView()->model()->rowCount(), 3);
    }

    // The chart takes the text column as categories and each numeric column as a series. For
    // QUATRO TIPOS that is MOTIVO against HORAS and MEIA, with DATA left out.
    void theChartTakesTextCategoriesAndNumberSeries()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        executar(*f, QStringLiteral("QUATRO TIPOS"));
        QCOMPARE(f->tcxgr->currentWidget(), f->Grafico);
        mv::GridDBChartView* g = f->cxGrid2DBChartView1;
        // the date is no series; the integer and the float are
        QCOMPARE(g->seriesCount(), 2);
        QCOMPARE(g->seriesDisplayText(0), QStringLiteral("HORAS"));
        QCOMPARE(g->seriesDisplayText(1), QStringLiteral("MEIA"));
        // The categories follow the rows A, B, C, so category 1 is B.
        QCOMPARE(g->categoryCount(), 3);
        QCOMPARE(g->categoryValue(1), QStringLiteral("B"));
        // Series 1 is MEIA, and B's MEIA is 20 * 1.5 = 30.
        QCOMPARE(g->seriesValue(1, 1), 30.0);

        // A second run rebuilds the series, so the two from the first run are not kept.
        executar(*f, QStringLiteral("GRAFICO DE P"));
        QCOMPARE(g->seriesCount(), 1);
        QCOMPARE(g->seriesDisplayText(0), QStringLiteral("HORAS"));
        QCOMPARE((QStringList{g->categoryValue(0), g->categoryValue(1), g->categoryValue(2)}), (QStringList{"A", "B", "C"}));
        QCOMPARE(presenter.count(), 0);
    }

    // The Pareto sorts by value, largest first, and accumulates percentages of the total. With 20
    // + 10 + 5 = 35, B gives 20/35 = 57.14 %, B and C give 30/35 = 85.71 %, and all three give 100
    // %, printed without decimals.
    void theParetoSortsAndAccumulates()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        executar(*f, QStringLiteral("PARETO DE P"));
        QCOMPARE(f->tcxgr->currentWidget(), f->Pareto);
        const mv::ParetoModel& p = f->DBChart1->pareto();
        QCOMPARE(p.count(), 3);
        QStringList ordem;
        QStringList acumulado;
        for (const auto& e : p.entries()) {
            ordem << e.label + QLatin1Char(' ') + QString::number(e.value);
            acumulado << mv::ParetoModel::formatPercent(e.cumulativePercent, QLatin1Char(','));
        }
        QCOMPARE(ordem, (QStringList{"B 20", "C 10", "A 5"}));
        QCOMPARE(acumulado, (QStringList{"57,14 %", "85,71 %", "100 %"}));
        // The bar title is the category field's name and the line title is the value field's name.
        QCOMPARE(f->DBChart1->barTitle(), QStringLiteral("MOTIVO"));
        QCOMPARE(f->DBChart1->lineTitle(), QStringLiteral("HORAS"));
        QCOMPARE(f->DBChart1->barSeries()->count(), 1);
        // One bar set, whose first value is the largest, B's 20.
        QCOMPARE(f->DBChart1->barSeries()->barSets().first()->at(0), 20.0);
        QCOMPARE(f->DBChart1->lineSeries()->count(), 3);
        // The line holds percent values, not fractions: 85.71 times 100 rounds to 8571.
        QCOMPARE(qRound(f->DBChart1->lineSeries()->at(1).y() * 100), 8571);
        QCOMPARE(presenter.count(), 0);
    }

    // The chart layout of a run report is written to its row as soon as the user changes it,
    // without putting the record into editing, and is read back on the next run. A blob the window
    // does not read is left as it is.
    void aChartLayoutIsSavedIntoTheReportRun()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // a blob that is not ours is ignored and left as it is
        stand().exec(QStringLiteral("UPDATE TQUERY_GRADE SET LAYOUT = x'00FF' WHERE ID = '2'"));
        // Refreshes the list so the window reads the changed row.
        f->acnAtualizar->trigger();
        executar(*f, QStringLiteral("GRAFICO DE P"));
        QCOMPARE(f->tcxgr->currentWidget(), f->Grafico);
        // With the blob ignored, the chart starts from the column diagram.
        QCOMPARE(f->cxGrid2DBChartView1->diagramType(), mv::GridDBChartView::DiagramType::Column);
        QCOMPARE(f->cxGrid2DBChartView1->seriesCount(), 1);
        QCOMPARE(stand().scalar(QStringLiteral("SELECT hex(LAYOUT) FROM TQUERY_GRADE WHERE ID = '2'")).toString(), QStringLiteral("00FF"));

        // the user picks another diagram: the run report keeps it
        QComboBox* seletor = f->cxGrid2DBChartView1->diagramSelector();
        QVERIFY(seletor->isVisible());
        // Down moves the selector from column to bar, and that change alone writes the layout.
        QTest::keyClick(seletor, Qt::Key_Down);
        QCOMPARE(f->cxGrid2DBChartView1->diagramType(), mv::GridDBChartView::DiagramType::Bar);
        const QByteArray salvo = stand().scalar(QStringLiteral("SELECT LAYOUT FROM TQUERY_GRADE WHERE ID = '2'")).toByteArray();
        QVERIFY(salvo.startsWith('{'));
        // No change is pending in the list's data set, so the layout went to the server directly.
        QCOMPARE(f->cdsCadastro->changeCount(), 0);

        // after a click on another report, a change touches neither
        clicar(*f, QStringLiteral("DADOS DE P"));
        // A single click selects another report without running it and returns to the background
        // page.
        QCOMPARE(f->tcxgr->currentWidget(), f->Fundo);
        // A selector change now belongs to no run report, so neither row's layout changes.
        QTest::keyClick(seletor, Qt::Key_Down);
        QVERIFY(stand().scalar(QStringLiteral("SELECT LAYOUT FROM TQUERY_GRADE WHERE ID = '1'")).isNull());
        QCOMPARE(stand().scalar(QStringLiteral("SELECT LAYOUT FROM TQUERY_GRADE WHERE ID = '2'")).toByteArray(), salvo);

        // run again: the layout comes back
        executar(*f, QStringLiteral("GRAFICO DE P"));
        QCOMPARE(f->cxGrid2DBChartView1->diagramType(), mv::GridDBChartView::DiagramType::Bar);
        QCOMPARE(stand().scalar(QStringLiteral("SELECT LAYOUT FROM TQUERY_GRADE WHERE ID = '2'")).toByteArray(), salvo);
        QCOMPARE(presenter.count(), 0);
    }

    // The pivot of a report with no stored layout starts from a default. Each move the user makes
    // writes its layout together with the pivot chart's. Editing and saving the report clears
    // both.
    void aPivotStartsEmptyAndSavesItsMoves()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        executar(*f, QStringLiteral("PIVOT DE P"));
        QCOMPARE(f->tcxgr->currentWidget(), f->Pivot);
        mv::PivotModel* pivot = f->cxDBPivotGrid1->model();
        // the default: "Vazio" in the columns, one hidden field per result column
        QCOMPARE(pivot->fieldCount(), 3);
        QVERIFY(pivot->field(0).isUnbound());
        QCOMPARE(pivot->field(0).caption, QStringLiteral("Vazio"));
        QCOMPARE(pivot->field(0).area, mv::PivotArea::Column);
        QVERIFY(pivot->field(0).visible);
        QVERIFY(!pivot->field(1).visible && !pivot->field(2).visible);
        QVERIFY(!f->cxDBPivotGrid1->columnFieldHeadersVisible());
        QVERIFY(stand().scalar(QStringLiteral("SELECT LAYOUT_PIVOT FROM TQUERY_GRADE WHERE ID = '12'")).isNull());

        // MOTIVO is moved to the rows through the field chooser's menu.
        moverPeloMenu(*f->cxDBPivotGrid1, QStringLiteral("MOTIVO"), QStringLiteral("Mover para linhas"));
        QCOMPARE(pivot->field(pivot->indexOfField(QStringLiteral("MOTIVO"))).area, mv::PivotArea::Row);
        QVERIFY(stand().scalar(QStringLiteral("SELECT length(LAYOUT_PIVOT) FROM TQUERY_GRADE WHERE ID = '12'")).toInt() > 0);
        QVERIFY(stand().scalar(QStringLiteral("SELECT length(LAYOUT_CHART) FROM TQUERY_GRADE WHERE ID = '12'")).toInt() > 0);

        // Gravar discards it: the next run shows the default again
        f->acnEditar->trigger();
        // Gravar with no other change still empties the stored layout. Zero passes both for an
        // empty value and for null, since the null that length() gives for a null value converts
        // to 0.
        f->acnGravar->trigger();
        QCOMPARE(stand().scalar(QStringLiteral("SELECT length(LAYOUT_PIVOT) FROM TQUERY_GRADE WHERE ID = '12'")).toInt(), 0);
        executar(*f, QStringLiteral("PIVOT DE P"));
        // MOTIVO is hidden again, so the next run started from the default.
        QVERIFY(!pivot->field(pivot->indexOfField(QStringLiteral("MOTIVO"))).visible);
        QCOMPARE(presenter.count(), 0);
    }

    // Runs the same check with comma and with point as the program's decimal separator.
    void thePivotChartShowsItsRestoredLayoutOnOneValueAxis_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::newRow("comma") << QChar(u',');
        QTest::newRow("point") << QChar(u'.');
    }
    void thePivotChartShowsItsRestoredLayoutOnOneValueAxis()
    {
        QFETCH(QChar, decimal);
        // Before the window opens, writes a stored pivot layout with MOTIVO in rows and HORAS in
        // data, and a line-chart layout that hides series B.
        stand().exec(QStringLiteral(
            "UPDATE TQUERY_GRADE SET LAYOUT_PIVOT = '{\"format\":\"mv.pivot\",\"version\":1,\"fields\":["
            "{\"name\":\"MOTIVO\",\"area\":\"Row\",\"areaIndex\":0,\"visible\":true},"
            "{\"name\":\"HORAS\",\"area\":\"Data\",\"areaIndex\":0,\"visible\":true}]}', "
            "LAYOUT_CHART = '{\"format\":\"mv.chartview\",\"version\":1,\"diagram\":\"Line\",\"series\":["
            "{\"field\":\"#serie:B\",\"text\":\"B\",\"visible\":false}]}' WHERE ID = '12'"));
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // the program's numbers, in either separator
        mv::data::FormatSettings fs = mv::data::FormatSettings::current();
        fs.decimalSeparator = decimal;
        fs.thousandSeparator = decimal == u',' ? QLatin1Char('.') : QLatin1Char(',');
        mv::data::FormatSettings::setCurrent(fs);
        executar(*f, QStringLiteral("PIVOT DE P"));
        QCOMPARE(f->tcxgr->currentWidget(), f->Pivot);
        mv::GridDBChartView* g = f->cxGrid3ChartView1;
        QTest::qWait(50); // the link reads the pivot's result once the batch is done
        QCOMPARE(g->diagramType(), mv::GridDBChartView::DiagramType::Line);
        QStringList series;
        for (int i = 0; i < g->seriesCount(); ++i)
            series << g->seriesDisplayText(i) + (g->seriesVisible(i) ? "+" : "-");
        // B, hidden by the stored layout, comes first as stored, then A and C; the + and - marks
        // show visibility.
        QCOMPARE(series, (QStringList{"B-", "A+", "C+"}));
        QStringList drawn;
        for (QAbstractSeries* s : g->chart()->series())
            drawn << s->name();
        // Only the visible series are drawn in the chart.
        QCOMPARE(drawn, (QStringList{"A", "C"}));

        // one value axis, its labels in the program's decimal separator, each drawn once
        QCOMPARE(g->chart()->axes(Qt::Vertical).size(), 1);
        QVERIFY(g->chart()->axes(Qt::Vertical).first()->isVisible());
        // grab() lays the chart out and paints it, so its scene holds the axis labels read below.
        g->grab();
        QStringList numeros;
        // Matches any number text, with an optional sign and a decimal part in either separator.
        const QRegularExpression numero(QStringLiteral("^-?[0-9]+([.,][0-9]+)?$"));
        for (QGraphicsItem* item : g->chart()->scene()->items()) {
            if (!item->isVisible())
                continue;
            QString text;
            if (auto* t = dynamic_cast<QGraphicsTextItem*>(item))
                text = t->toPlainText();
            else if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(item))
                text = t->text();
            if (numero.match(text).hasMatch())
                numeros << text;
        }
        QVERIFY(!numeros.isEmpty());
        // No label may use the other separator.
        QVERIFY2(numeros.filter(decimal == u',' ? QStringLiteral(".") : QStringLiteral(",")).isEmpty(), qPrintable(numeros.join(u' ')));
        // There must be no duplicates, so each label is drawn once and not by several axes on top
        // of each other.
        QCOMPARE(QSet<QString>(numeros.begin(), numeros.end()).size(), numeros.size());
        QCOMPARE(presenter.count(), 0);
    }

    // HORAS is moved to data and the diagram is switched twice. The chart must then have one value
    // axis, with a maximum of 40, whose labels are the only numbers drawn, with comma decimals.
    void aRedrawnPivotChartShowsItsNewAxisAlone()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        mv::data::FormatSettings fs = mv::data::FormatSettings::current();
        fs.decimalSeparator = QLatin1Char(',');
        fs.thousandSeparator = QLatin1Char('.');
        mv::data::FormatSettings::setCurrent(fs);
        executar(*f, QStringLiteral("PIVOT DE P"));
        QCOMPARE(f->tcxgr->currentWidget(), f->Pivot);
        mv::GridDBChartView* g = f->cxGrid3ChartView1;
        QTest::qWait(50);
        moverPeloMenu(*f->cxDBPivotGrid1, QStringLiteral("HORAS"), QStringLiteral("Mover para dados"));
        QTest::qWait(50);
        g->grab();
        // "Colunas" to "Linhas" through "Barras" by keys; the chart is laid out and painted
        // before the event loop gets to deleting anything
        auto* seletor = g->findChild<QComboBox*>(QStringLiteral("diagramSelector"));
        QVERIFY(seletor);
        seletor->setFocus();
        QTest::keyClick(seletor, Qt::Key_Down);
        QCoreApplication::processEvents();
        g->grab();
        QTest::keyClick(seletor, Qt::Key_Down);
        QCoreApplication::processEvents();
        QCOMPARE(g->diagramType(), mv::GridDBChartView::DiagramType::Line);
        // value(0) gives null when there is no vertical axis, so the cast yields null and the
        // check below fails instead of crashing.
        auto* eixo = qobject_cast<QValueAxis*>(g->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(eixo);
        QCOMPARE(eixo->max(), 40.0);
        g->grab();
        QStringList numeros;
        const QRegularExpression numero(QStringLiteral("^-?[0-9]+([.,][0-9]+)?$"));
        for (QGraphicsItem* item : g->chart()->scene()->items()) {
            if (!item->isVisible())
                continue;
            // Only rich-text items are read here.
            if (auto* t = dynamic_cast<QGraphicsTextItem*>(item); t && numero.match(t->toPlainText()).hasMatch())
                numeros << t->toPlainText();
        }
        // each label of the one value axis, and nothing else
        QCOMPARE(numeros.size(), eixo->tickCount());
        QVERIFY2(numeros.filter(QStringLiteral(".")).isEmpty(), qPrintable(numeros.join(u' ')));
        QCOMPARE(presenter.count(), 0);
    }

    // Each row names a report with an integer parameter, whether the dialog is confirmed, the page
    // shown, the message expected and the data grid's row count. With a minimum of 10, B (20) and
    // C (10) remain, so 2 rows. A cancel leaves the run data set closed. The data report then
    // shows an empty data grid, while chart and Pareto are refused as having too few columns.
    void parametersAskedOrCancelled_data()
    {
        QTest::addColumn<QString>("relatorio");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("pagina");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("linhas");
        QTest::newRow("data, Ok") << "COM PARAMETRO" << true << "Dados" << "" << 2;
        QTest::newRow("data, Cancel") << "COM PARAMETRO" << false << "Dados" << "" << 0;
        QTest::newRow("chart, Cancel") << "PARAMETRO NO GRAFICO" << false << "Fundo" << "Necessário dois ou mais campos no retorno." << 0;
        QTest::newRow("Pareto, Cancel") << "PARAMETRO NO PARETO" << false << "Fundo" << "Necessário dois campos no retorno." << 0;
    }
    void parametersAskedOrCancelled()
    {
        QFETCH(QString, relatorio);
        QFETCH(bool, ok);
        QFETCH(QString, pagina);
        QFETCH(QString, mensagem);
        QFETCH(int, linhas);
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QString descricao;
        // Queued before the double click, because the parameter dialog opens during the run. The
        // step fills in the minimum and closes the dialog with Ok or Cancel.
        quandoAberto<TFMGeradorRelatorioParams>([&](TFMGeradorRelatorioParams& d) {
            descricao = d.lblAppDescription->text();
            // The parameter's editor is named after the parameter, in upper case.
            auto* minimo = d.findChild<QWidget*>(QStringLiteral("FTINTEGERMINIMO"));
            QTest::mouseClick(minimo, Qt::LeftButton, {}, minimo->rect().center());
            QTest::keyClick(minimo, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(minimo, QStringLiteral("10"));
            QTest::mouseClick(ok ? d.btnOk : d.btnCancel, Qt::LeftButton);
        });
        executar(*f, relatorio);
        // The description label ends with the report's description, right after the colon.
        QCOMPARE(descricao, QStringLiteral("Informe abaixo os parâmetros do item:") + relatorio);
        QCOMPARE(f->tcxgr->currentWidget()->objectName(), pagina);
        QCOMPARE(presenter.texts(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        // The run data set is open only after Ok.
        QCOMPARE(f->CdsSql->active(), ok);
        QCOMPARE(f->cxDadosDBTableView1->tableView()->model()->rowCount(), linhas);
    }

    void aNumberParameterSelectsByValue()
    {
        // "7,5" against an integer column: compared as a number, not as a text that sorts after them all
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // The comma is made the decimal separator inside the dialog, just before typing, so "7,5"
        // is read as 7.5.
        quandoAberto<TFMGeradorRelatorioParams>([&](TFMGeradorRelatorioParams& d) {
            mv::data::FormatSettings fs = mv::data::FormatSettings::current();
            fs.decimalSeparator = QLatin1Char(',');
            fs.thousandSeparator = QLatin1Char('.');
            mv::data::FormatSettings::setCurrent(fs);
            auto* minimo = d.findChild<QWidget*>(QStringLiteral("FTFLOATMINIMO"));
            QTest::mouseClick(minimo, Qt::LeftButton, {}, minimo->rect().center());
            QTest::keyClicks(minimo, QStringLiteral("7,5"));
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
        });
        executar(*f, QStringLiteral("PARAMETRO NUMERICO"));
        QCOMPARE(f->tcxgr->currentWidget(), f->Dados);
        QAbstractItemModel* m = f->cxDadosDBTableView1->tableView()->model();
        const int motivo = colunaDe(*f->cxDadosDBTableView1->tableView(), QStringLiteral("MOTIVO"));
        QStringList motivos;
        for (int r = 0; r < m->rowCount(); ++r)
            motivos << m->index(r, motivo).data().toString();
        // A, with 5 hours, falls below 7.5; B (20) and C (10) pass.
        QCOMPARE(motivos, (QStringList{"B", "C"}));
        QCOMPARE(presenter.count(), 0);
    }

    // Editing report 2 and saving it empties all three layouts, keeps the query as typed and
    // upper-cases the description.
    void gravarEmptiesTheLayouts()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        clicar(*f, QStringLiteral("GRAFICO DE P"));
        f->acnEditar->trigger();
        // Editar opens the edit page and sets the edit flag.
        QCOMPARE(f->tcxgr->currentWidget(), f->DadosGrafico);
        QVERIFY(f->ModoEditarAtivado);
        QTest::mouseClick(f->edtDescricao, Qt::LeftButton);
        // End places the cursor after the text, so " novo" is appended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" novo"));
        f->acnGravar->trigger();
        QCOMPARE(presenter.count(), 0);
        QVERIFY(!f->ModoEditarAtivado);
        QCOMPARE(f->tcxgr->currentWidget(), f->Fundo);
        // Coalesce with -1 tells null apart from empty, so 0 means the layouts are stored empty,
        // not null.
        for (const char* campo : {"LAYOUT", "LAYOUT_PIVOT", "LAYOUT_CHART"})
            QCOMPARE(stand().scalar(QStringLiteral("SELECT coalesce(length(%1), -1) FROM TQUERY_GRADE WHERE ID = '2'").arg(campo)).toInt(), 0);
        // text fields are upper-cased; the query is kept as typed
        QCOMPARE(stand().scalar(QStringLiteral("SELECT DESCRICAO FROM TQUERY_GRADE WHERE ID = '2'")).toString(),
                 QStringLiteral("GRAFICO DE P NOVO"));
        QCOMPARE(stand().scalar(QStringLiteral("SELECT COMANDO_SQL FROM TQUERY_GRADE WHERE ID = '2'")).toString(),
                 QStringLiteral("select MOTIVO, HORAS from P"));
        // The list keeps all 13 reports after the save.
        QCOMPARE(f->cxGrid1DBTableView1->tableView()->model()->rowCount(), 13);
    }

    // A new report is saved with key 14, after the text keys '1' to '13', although '9' would sort
    // last among them as text.
    void aNewReportIsSavedWithTheNextKey()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->acnNovo->trigger();
        QCOMPARE(f->tcxgr->currentWidget(), f->DadosGrafico);
        // Novo opens the edit page with the focus in the description.
        QCOMPARE(QApplication::focusWidget(), f->edtDescricao);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("novo relatorio"));
        const int pareto = f->cbxTipo->findText(QStringLiteral("Pareto"));
        QCOMPARE(pareto, 0); // the selector's order: Pareto, Pivot, Dados, Grafico
        QCOMPARE(f->cbxTipo->itemText(3), QStringLiteral("Grafico"));
        // Home picks the selector's first item, Pareto, which is stored as mode 3.
        QTest::keyClick(f->cbxTipo, Qt::Key_Home);
        QCOMPARE(f->cbxTipo->currentText(), QStringLiteral("Pareto"));
        digitarNoMemo(f->mmoSql, QStringLiteral("select MOTIVO, HORAS from P"));
        f->acnGravar->trigger();
        QCOMPARE(presenter.count(), 0);
        // One query joins description, mode and query: the description upper-cased, the query as
        // typed.
        QCOMPARE(stand().scalar(QStringLiteral("SELECT DESCRICAO || '|' || TIPO || '|' || COMANDO_SQL FROM TQUERY_GRADE WHERE ID = '14'"))
                     .toString(),
                 QStringLiteral("NOVO RELATORIO|3|select MOTIVO, HORAS from P"));
        QCOMPARE(f->cxGrid1DBTableView1->tableView()->model()->rowCount(), 14);
    }

    // The test run on the edit page shows its result in a group that stays hidden until Executar
    // and is hidden again by Ocultar. A failing query shows one error and leaves the report in
    // editing on the same page.
    void theTestRunShowsItsResultOrItsError()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        clicar(*f, QStringLiteral("DADOS DE P"));
        f->acnEditar->trigger();
        QVERIFY(!f->grpResultado->isVisible());
        QVERIFY(!f->btnOcultar->isVisible());
        QTest::mouseClick(f->btnExecutar, Qt::LeftButton);
        QVERIFY(f->grpResultado->isVisible());
        QVERIFY(f->btnOcultar->isVisible());
        // P's three rows, with its three columns in order.
        QCOMPARE(f->grdResultadoDBTableView1->tableView()->model()->rowCount(), 3);
        QCOMPARE(cabecalhos(*f->grdResultadoDBTableView1->tableView()), (QStringList{"MOTIVO", "HORAS", "DATA"}));
        QTest::mouseClick(f->btnOcultar, Qt::LeftButton);
        QVERIFY(!f->grpResultado->isVisible());

        digitarNoMemo(f->mmoSql, QStringLiteral("select * from NAO_EXISTE"));
        QTest::mouseClick(f->btnExecutar, Qt::LeftButton);
        QCOMPARE(presenter.count(), 1);
        QCOMPARE(presenter.last().caption, QStringLiteral("Atenção"));
        QCOMPARE(presenter.last().kind, mtError);
        // The text has a carriage return between its two parts and names the missing table.
        QVERIFY2(presenter.last().text.startsWith(QStringLiteral("Erro ao executar o SQL.\rErro:")), qPrintable(presenter.last().text));
        QVERIFY2(presenter.last().text.contains(QStringLiteral("NAO_EXISTE")), qPrintable(presenter.last().text));
        QCOMPARE(f->tcxgr->currentWidget(), f->DadosGrafico);
        QVERIFY(EmEdicao(f->cdsCadastro->state()));
    }

    // Each row gives the answer to the question, the description typed, the description expected
    // in the database afterwards, and whether editing goes on. Yes saves, No cancels, and Yes
    // refused by the trigger keeps the report in editing with the typed text.
    void aListClickWhileEditingAsks_data()
    {
        QTest::addColumn<int>("resposta");
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<bool>("ficaEditando");
        QTest::newRow("yes applies") << int(mrYes) << "ALTERADO" << "ALTERADO" << false;
        QTest::newRow("no cancels") << int(mrNo) << "ALTERADO" << "DADOS DE P" << false;
        QTest::newRow("yes, refused") << int(mrYes) << "RECUSAR" << "DADOS DE P" << true;
    }
    void aListClickWhileEditingAsks()
    {
        QFETCH(int, resposta);
        QFETCH(QString, descricao);
        QFETCH(QString, gravado);
        QFETCH(bool, ficaEditando);
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        clicar(*f, QStringLiteral("DADOS DE P"));
        f->acnEditar->trigger();
        QTest::mouseClick(f->edtDescricao, Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), descricao);
        presenter.enqueue(resposta);
        // Any message after the queued answer, such as the trigger's error, is answered with Ok.
        presenter.setDefaultAnswer(mrOk);
        // Clicking another report while editing asks whether to save first.
        clicar(*f, QStringLiteral("SEM TIPO"));
        QVERIFY(presenter.texts().contains(QStringLiteral("Deseja realmente salvar as modificaçoes realizadas no item editado?")));
        QCOMPARE(stand().scalar(QStringLiteral("SELECT DESCRICAO FROM TQUERY_GRADE WHERE ID = '1'")).toString(), gravado);
        QCOMPARE(f->ModoEditarAtivado, ficaEditando);
        if (ficaEditando) {
            QCOMPARE(f->tcxgr->currentWidget(), f->DadosGrafico);
            QVERIFY(EmEdicao(f->cdsCadastro->state()));
            QCOMPARE(f->cdsCadastro->fieldByName(u"ID").asString(), QStringLiteral("1"));
            QCOMPARE(f->edtDescricao->text(), descricao);
        } else {
            QCOMPARE(f->tcxgr->currentWidget(), f->Fundo);
            QCOMPARE(f->cdsCadastro->state(), mv::data::DataSetState::Browse);
            // When editing ends, the click goes through to SEM TIPO, key 4.
            QCOMPARE(f->cdsCadastro->fieldByName(u"ID").asString(), QStringLiteral("4"));
            QCOMPARE(f->cxGrid1DBTableView1->tableView()->model()->rowCount(), 13);
        }
    }

    // A new report not yet saved is asked about too. No discards it, no row is added, and the
    // click reaches SEM TIPO.
    void aNewReportNotAppliedIsAskedForToo()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->acnNovo->trigger();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("rascunho"));
        presenter.enqueue(mrNo);
        clicar(*f, QStringLiteral("SEM TIPO"));
        QCOMPARE(presenter.texts(), QStringList{"Deseja realmente salvar as modificaçoes realizadas no item editado?"});
        QCOMPARE(stand().scalar(QStringLiteral("SELECT count(*) FROM TQUERY_GRADE")).toInt(), 13);
        QCOMPARE(f->cxGrid1DBTableView1->tableView()->model()->rowCount(), 13);
        QCOMPARE(f->cdsCadastro->fieldByName(u"ID").asString(), QStringLiteral("4"));
    }

    // F5 on the list opens the search dialog. A search for "pareto" by report name must query with
    // the key first and find the 2 reports holding PARETO, and Ok leaves only the chosen one in
    // the list.
    void theSearchFindsByTheReportsKey()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QString sql;
        QString titulo;
        int linhas = -1;
        quandoAberto<TFMPesquisaBasica>([&](TFMPesquisaBasica& d) {
            titulo = d.windowTitle();
            const auto itens = d.lbxCamposPesquisa->findItems(QStringLiteral("Nome do Gráfico"), Qt::MatchExactly);
            if (!itens.isEmpty())
                d.lbxCamposPesquisa->setCurrentItem(itens.first());
            d.edtPesquisa->setText(QStringLiteral("pareto"));
            d.acnPesquisar->trigger();
            // The search object is cast to TPesquisa to read the command text its data set ran.
            sql = static_cast<TPesquisa&>(d.Pesquisa()).CdsPesquisa().commandText();
            linhas = d.Pesquisa().GetTotalRegistros();
            d.acnOk->trigger();
        });
        clicar(*f, QStringLiteral("DADOS DE P"));
        // F5 goes to whatever has the focus, which is the list after the click.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QCOMPARE(titulo, QStringLiteral("Gerador de Relatorio"));
        QVERIFY2(sql.startsWith(QStringLiteral("SELECT ID,")), qPrintable(sql));
        // The two are PARETO DE P and PARAMETRO NO PARETO.
        QCOMPARE(linhas, 2);
        QCOMPARE(presenter.count(), 0);
        // the list holds the report chosen there
        QCOMPARE(f->cdsCadastro->recordCount(), 1);
        QVERIFY(f->cdsCadastro->fieldByName(u"DESCRICAO").asString().contains(QStringLiteral("PARETO")));
    }

    // Excluir asks the framework's question and, on Yes, deletes report 5 from the database and
    // from the list, leaving 12.
    void excluirAsksTheFrameworksQuestion()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        clicar(*f, QStringLiteral("TIPO SETE"));
        presenter.enqueue(mrYes);
        f->acnExcluir->trigger();
        QCOMPARE(presenter.texts(), QStringList{"Deseja realmente excluir o registro selecionado?"});
        QCOMPARE(stand().scalar(QStringLiteral("SELECT count(*) FROM TQUERY_GRADE WHERE ID = '5'")).toInt(), 0);
        QCOMPARE(f->cxGrid1DBTableView1->tableView()->model()->rowCount(), 12);
    }

    // The data grid's navigator carries print and Excel export buttons. The window's static hooks
    // replace the file and print dialogs, so both outputs can be checked on disk.
    void theDataGridExportsAndPrints()
    {
        ScriptedPresenter presenter;
        QTemporaryDir dir;
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        executar(*f, QStringLiteral("DADOS DE P"));
        QCOMPARE(f->tcxgr->currentWidget(), f->Dados);
        mv::GridNavigator* nav = f->cxDadosDBTableView1->navigator();
        mv::NavigatorButton* imprimir = nullptr;
        mv::NavigatorButton* excel = nullptr;
        // Both buttons are found by their hints.
        for (int i = 0; i < nav->customButtonCount(); ++i) {
            if (nav->customButton(i)->hint() == QLatin1String("Print"))
                imprimir = nav->customButton(i);
            if (nav->customButton(i)->hint() == QLatin1String("Export Excel"))
                excel = nav->customButton(i);
        }
        QVERIFY(imprimir && excel);

        QString filtro;
        // The save hook receives the filter and returns a path without an extension. The file is
        // then found as dados.xls, so the extension is added after the hook returns.
        TFMGeradorRelatorioDB::DialogoSalvar = [&](QWidget*, const QString& f) {
            filtro = f;
            return dir.filePath(QStringLiteral("dados"));
        };
        QTest::mouseClick(excel->toolButton(), Qt::LeftButton);
        QCOMPARE(filtro, QStringLiteral("*.xls"));
        QString erro;
        const auto linhas = exportcheck::readXls(dir.filePath(QStringLiteral("dados.xls")), &erro);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QCOMPARE(linhas.size(), size_t(4));
        QCOMPARE(linhas[0][0].toString(), QStringLiteral("MOTIVO"));
        QCOMPARE(linhas[2][0].toString(), QStringLiteral("B"));
        QCOMPARE(linhas[2][1].toDouble(), 20.0);

        QString documento;
        // The print hook sends the output to a PDF in the temporary folder and accepts the dialog.
        TFMGeradorRelatorioDB::DialogoImpressao = [&](QPrinter& p, QWidget*) {
            documento = p.docName();
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(dir.filePath(QStringLiteral("dados.pdf")));
            return true;
        };
        QTest::mouseClick(imprimir->toolButton(), Qt::LeftButton);
        // The static hooks are cleared so no later use calls lambdas whose captures are gone.
        TFMGeradorRelatorioDB::DialogoImpressao = nullptr;
        TFMGeradorRelatorioDB::DialogoSalvar = nullptr;
        QCOMPARE(documento, QStringLiteral("DadosReport"));
        const auto info = exportcheck::pdfInfo(dir.filePath(QStringLiteral("dados.pdf")));
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("DadosReport"));
        // The first and third words of the page size are the width and the height in points.
        const QStringList tamanho = info.value(QStringLiteral("Page size")).split(u' ');
        QCOMPARE(qRound(tamanho.value(0).toDouble()), 842); // A4 landscape
        QCOMPARE(qRound(tamanho.value(2).toDouble()), 595);
        QVERIFY(exportcheck::pdfText(dir.filePath(QStringLiteral("dados.pdf"))).contains(QStringLiteral("MOTIVO")));
        QCOMPARE(presenter.count(), 0);
    }

    // Each row is a statement the run data set must refuse: a delete, a delete after a select, and
    // a parameter left without a value, whose message is checked. An empty expected text checks
    // only that some error was thrown.
    void theRunProviderIsGuarded_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("erro");
        QTest::newRow("delete") << "delete from TOS" << "";
        QTest::newRow("two statements") << "select 1; delete from TOS" << "";
        QTest::newRow("unbound parameter") << "select * from P where HORAS > :valor" << "O parâmetro valor não recebeu valor.";
    }
    void theRunProviderIsGuarded()
    {
        QFETCH(QString, sql);
        QFETCH(QString, erro);
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        // TOS's row count before and after shows that nothing was deleted.
        const int antes = stand().scalar(QStringLiteral("SELECT count(*) FROM TOS")).toInt();
        f->CdsSql->close();
        f->CdsSql->setCommandTextAndParams(sql);
        QString mensagem;
        // Opening must throw, and the message is kept for the checks below.
        try {
            f->CdsSql->open();
        } catch (const std::exception& e) {
            mensagem = QString::fromUtf8(e.what());
        }
        QVERIFY2(!mensagem.isEmpty(), "the statement ran");
        if (!erro.isEmpty())
            QVERIFY2(mensagem.contains(erro), qPrintable(mensagem));
        QCOMPARE(stand().scalar(QStringLiteral("SELECT count(*) FROM TOS")).toInt(), antes);
    }

    // The run data set reads the password column as null on every row. It types each expression's
    // result from its value: text, integer count, float sum and date.
    void theRunProviderReadsSecretsAsNullAndTypesExpressions()
    {
        auto f = abrirJanela<TFMGeradorRelatorioDB>();
        f->CdsSql->close();
        f->CdsSql->setCommandTextAndParams(QStringLiteral("select SENHA from CSENHA"));
        f->CdsSql->open();
        QVERIFY(!f->CdsSql->isEmpty());
        for (f->CdsSql->first(); !f->CdsSql->eof(); f->CdsSql->next())
            QVERIFY(f->CdsSql->fieldByName(u"SENHA").isNull());

        f->CdsSql->close();
        f->CdsSql->setCommandTextAndParams(QStringLiteral(
            "select MOTIVO || '' as TEXTO, count(*) as QTDE, sum(HORAS * 0.5) as METADE, max(DATA) as ULTIMA from P "
            "where DATA >= :ftDateInicio group by MOTIVO"));
        // The parameter is given its name, the date type and a day, so only the rows from that day
        // on pass: B's and C's, in two groups.
        f->CdsSql->paramByName(QStringLiteral("ftDateInicio")) = {QStringLiteral("ftDateInicio"), mv::data::FieldType::Date, QDate(2026, 1, 6)};
        f->CdsSql->open();
        using mv::data::FieldType;
        QCOMPARE(f->CdsSql->recordCount(), 2);
        QCOMPARE(f->CdsSql->fieldByName(u"TEXTO").dataType(), FieldType::String);
        QCOMPARE(f->CdsSql->fieldByName(u"QTDE").dataType(), FieldType::Integer);
        QCOMPARE(f->CdsSql->fieldByName(u"METADE").dataType(), FieldType::Float);
        QCOMPARE(f->CdsSql->fieldByName(u"ULTIMA").dataType(), FieldType::Date);
        // The first record's latest date is B's, the parameter's own day.
        QCOMPARE(f->CdsSql->fieldByName(u"ULTIMA").value().toDate(), QDate(2026, 1, 6));
    }
};

QTEST_MAIN(TestGeradorRelatorioDB)
#include "tst_geradorrelatoriodb.moc"

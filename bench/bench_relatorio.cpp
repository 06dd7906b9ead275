// The report generator's runs against the stand-in over TLS loopback, each against its floor in
// the same run, in turns:
//   mode 1  100,000 rows x 10 columns, from Gerar to the painted data grid, at most 1.5x opening
//           the same statement into a plain client dataset;
//   mode 2  2,000 categories x 3 series, from Gerar to the painted chart, at most 2x filling the
//           same series (read from the result) on a bare QChart to its first paint.
// Figures are min/median/max of several runs; the exit code is 1 when a median ratio is over.

#include "Figures.h"
#include "RecordWindows.h"
#include "StandInServer.h"
#include "UFMGeradorRelatorioDB.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Grid.h"
#include "chart/GridDBChartView.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTableView>
#include <QValueAxis>
#include <cstdio>
#include <functional>
#include <vector>

using bench::figures;

namespace {

// Must agree with the i < 99999 bound in kTabelas, which generates i = 0..99999. The mode 1 check
// compares the record count against it.
constexpr int Linhas = 100000;
// Must agree with the i < 1999 bound that fills table G.
constexpr int Categorias = 2000;
constexpr int Runs = 5;

const char* const kTabelas = R"(
CREATE TABLE R (C0 INTEGER, C1 VARCHAR(20), C2 REAL, C3 INTEGER, C4 VARCHAR(20), C5 REAL, C6 INTEGER,
                C7 VARCHAR(20), C8 DATE, C9 INTEGER);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999)
INSERT INTO R SELECT i, 'TEXTO ' || (i % 100), i * 0.5, i % 7, 'X' || (i % 13), i * 1.25, i % 1000, 'Y',
                     date('2026-01-01', '+' || (i % 365) || ' days'), i FROM n;
CREATE TABLE G (CAT VARCHAR(20), S1 INTEGER, S2 INTEGER, S3 INTEGER);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999)
INSERT INTO G SELECT 'C' || i, i % 97, (i * 3) % 89, (i * 7) % 83 FROM n;
INSERT INTO TQUERY_GRADE (ID, DESCRICAO, COMANDO_SQL, TIPO) VALUES
  ('1', 'DADOS', 'select * from R', 1),
  ('2', 'GRAFICO', 'select CAT, S1, S2, S3 from G', 2);
)";

double timeMs(const std::function<void()>& fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

/// The chart of the floor: the result's series on a bare QChart, to its first paint.
void bareChart(TMvClientDataSet& dados)
{
    // Each run builds a fresh chart, so the floor includes setting up the series and axes.
    auto* chart = new QChart;
    auto* bars = new QBarSeries;
    QStringList categorias;
    std::vector<QBarSet*> sets;
    for (const char* s : {"S1", "S2", "S3"})
        sets.push_back(new QBarSet(QString::fromLatin1(s)));
    const mv::data::Field& cat = dados.fieldByName(u"CAT");
    const mv::data::Field* valores[] = {&dados.fieldByName(u"S1"), &dados.fieldByName(u"S2"), &dados.fieldByName(u"S3")};
    const int n = dados.displayRowCount();
    for (int r = 0; r < n; ++r) {
        categorias << dados.valueAt(r, cat).toString();
        for (int s = 0; s < 3; ++s)
            *sets[size_t(s)] << dados.valueAt(r, *valores[s]).toDouble();
    }
    for (QBarSet* s : sets)
        bars->append(s);
    chart->addSeries(bars);
    auto* x = new QBarCategoryAxis;
    x->append(categorias);
    auto* y = new QValueAxis;
    // The fixed range covers every value: the series maxima are 96, 88 and 82, from % 97, % 89 and
    // % 83.
    y->setRange(0, 100);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
    QChartView view(chart);
    view.resize(1000, 600);
    view.show();
    // grab() renders the view right away, which puts the first paint inside the timed span.
    view.grab();
}

// Prints min/median/max for both sides and for the per-run ratios. It returns whether the median
// ratio is at most the limit. floor must hold at least as many entries as ours.
bool report(const char* name, const std::vector<double>& ours, const std::vector<double>& floor, double limit)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / floor[i]);
    const bench::Figures o = figures(ours), f = figures(floor), r = figures(ratios);
    std::printf("%s ours %.1f / %.1f / %.1f ms, floor %.1f / %.1f / %.1f ms, ratio %.2f / %.2f / %.2f (limit %.1f)\n", name,
                o.min, o.median, o.max, f.min, f.median, f.max, r.min, r.median, r.max, limit);
    return r.median <= limit;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StandInServer stand(QStringLiteral("TSMGeradorRelatorio"), QString::fromLatin1(kTabelas), StandInServer::Setup());
    // The client logs in before any window is opened and logs out only after the window is
    // destroyed.
    stand.logInClient();

    auto f = abrirJanela<TFMGeradorRelatorioDB>();
    f->resize(1400, 900);
    app.processEvents();
    QTableView* grade = f->cxDadosDBTableView1->tableView();

    TMvClientDataSet plano;
    stand.bind(plano, QStringLiteral("dspSql"), QStringLiteral("TQUERY_GRADE"));
    // plano is the floor's plain dataset, bound to the same provider and table as the report
    // generator.
    plano.setPacketRecords(-1);

    bool ok = true;
    {
        std::vector<double> ours, floor;
        for (int run = 0; run < Runs; ++run) {
            // Selecting record ID 1 makes Gerar run the R statement, which should end on the Dados
            // page.
            f->cdsCadastro->locate(QStringLiteral("ID"), QStringLiteral("1"));
            ours.push_back(timeMs([&] {
                f->Gerar();
                // Grabbing the grid forces its paint inside the timed span.
                grade->grab();
            }));
            if (f->tcxgr->currentWidget() != f->Dados || f->CdsSql->recordCount() != Linhas) {
                std::fprintf(stderr, "bench_relatorio: mode 1 showed %d rows\n", f->CdsSql->recordCount());
                return 2;
            }
            // Closing first makes each open re-run the statement instead of reusing the rows
            // already fetched.
            floor.push_back(timeMs([&] {
                plano.close();
                plano.setCommandTextAndParams(QStringLiteral("select * from R"));
                plano.open();
            }));
            // Pending events are handled outside the timings so they do not leak into the next
            // run.
            app.processEvents();
        }
        ok &= report("mode 1, 100,000 x 10 to the painted grid:", ours, floor, 1.5);
    }
    {
        std::vector<double> ours, floor;
        for (int run = 0; run < Runs; ++run) {
            f->cdsCadastro->locate(QStringLiteral("ID"), QStringLiteral("2"));
            ours.push_back(timeMs([&] {
                f->Gerar();
                f->cxGrid2DBChartView1->grab();
            }));
            if (f->tcxgr->currentWidget() != f->Grafico || f->cxGrid2DBChartView1->categoryCount() != Categorias
                || f->cxGrid2DBChartView1->seriesCount() != 3) {
                std::fprintf(stderr, "bench_relatorio: mode 2 showed %d categories\n", f->cxGrid2DBChartView1->categoryCount());
                return 2;
            }
            // The floor reads the series from the result Gerar just left in CdsSql, so it does not
            // repeat the query.
            floor.push_back(timeMs([&] { bareChart(*f->CdsSql); }));
            app.processEvents();
        }
        ok &= report("mode 2, 2,000 x 3 to the painted chart:", ours, floor, 2.0);
    }
    // The window is destroyed before the client logs out.
    f.reset();
    StandInServer::logOutClient();
    return ok ? 0 : 1;
}

// The pivot over 200,000 rows (two row fields making 500 combinations, one column field of 12
// values, one data field) against its floor: one pass that reads the same dataset's values and
// sums them into an std::unordered_map keyed by the row and column values. Measures building
// the pivot and moving a field (which builds it again), and counts the cells the first paint
// of the grid reads. Exits non-zero when building or moving takes more than 3x the floor.

#include "DataSet.h"
#include "Field.h"
#include "Figures.h"
#include "PivotGrid.h"
#include "PivotModel.h"
#include "PivotTableModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

using namespace mv;
using namespace mv::data;
using bench::Figures;
using bench::figures;

namespace {

// Rows generated for the benchmark. With the generator's moduli the pattern repeats every 6,000
// rows, so 200,000 rows give 33 full cycles plus 2,000 rows, and every one of the 500 x 12 cells
// is filled.
constexpr int kRows = 200000;
constexpr int kRuns = 5;
// The highest allowed median ratio of pivot time to floor time, checked for both build and move.
constexpr double kLimit = 3.0;

// Builds the sales packet. GRUPO uses r % 25 and MAQUINA uses (r / 25) % 20, so r % 500 fixes the
// pair and gives 500 row combinations. MES uses (r / 500) % 12 and adds 12 columns. For r = 526
// the row is GRUPO 1, MAQUINA 1, MES 2 and HORAS 4.0 (526 % 17 = 16).
DataPacket salesPacket()
{
    DataPacket p;
    p.def.table = QStringLiteral("TVENDAS");
    const struct {
        const char* name;
        FieldType type;
    } defs[] = {{"GRUPO", FieldType::String}, {"MAQUINA", FieldType::Integer}, {"MES", FieldType::Integer},
                {"HORAS", FieldType::Float}};
    for (const auto& d : defs) {
        FieldDef f;
        f.name = QString::fromLatin1(d.name);
        f.type = d.type;
        // Only the string field gets a width; the numeric fields keep size 0.
        f.size = d.type == FieldType::String ? 30 : 0;
        p.def.fields << f;
    }
    p.rows.resize(kRows);
    for (int r = 0; r < kRows; ++r) {
        auto& v = p.rows[size_t(r)].values;
        v.emplace_back(QStringLiteral("GRUPO %1").arg(r % 25));
        v.emplace_back((r / 25) % 20);
        v.emplace_back(1 + (r / 500) % 12);
        v.emplace_back(0.25 * (r % 17));
    }
    return p;
}

// The floor pass. It reads each displayed row through the same DataSet accessors the pivot uses
// and sums HORAS per row/column key. The \x1f separator keeps "GRUPO 1" + "12" from producing the
// same key as "GRUPO 11" + "2".
double floorPass(const DataSet& ds)
{
    QElapsedTimer t;
    t.start();
    const Field* a = ds.findField(u"GRUPO");
    const Field* b = ds.findField(u"MAQUINA");
    const Field* c = ds.findField(u"MES");
    const Field* v = ds.findField(u"HORAS");
    std::unordered_map<QString, double> sums;
    const int rows = ds.displayRowCount();
    for (int r = 0; r < rows; ++r) {
        const QString key = ds.valueAt(r, *a).toString() + u'\x1f' + ds.valueAt(r, *b).toString() + u'\x1f'
                          + ds.valueAt(r, *c).toString();
        sums[key] += ds.valueAt(r, *v).toDouble();
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // A wrong cell count is only reported on stderr; the timing is still returned and used.
    if (sums.size() != 500 * 12)
        std::fprintf(stderr, "floor: %zu cells\n", sums.size());
    return ms;
}

// Places GRUPO at row 0, MAQUINA at row 1, MES as the column and HORAS as data. Each addField
// result is the index passed to moveField. The begin/endUpdate bracket wraps all four moves.
void arrange(PivotModel& m, const DataSet& ds)
{
    m.beginUpdate();
    m.setDataSet(&ds);
    m.moveField(m.addField(QStringLiteral("GRUPO")), PivotArea::Row, 0);
    m.moveField(m.addField(QStringLiteral("MAQUINA")), PivotArea::Row, 1);
    m.moveField(m.addField(QStringLiteral("MES")), PivotArea::Column, 0);
    m.moveField(m.addField(QStringLiteral("HORAS")), PivotArea::Data, 0);
    m.endUpdate();
}

// Times reset() together with rowLines(), so that the row lines are built inside the measured
// span.
double timeBuild(PivotModel& m)
{
    QElapsedTimer t;
    t.start();
    m.reset();
    const size_t lines = m.rowLines().size();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // 500 leaves, a subtotal per value of the first row field, the grand total
    if (lines != 500 + 25 + 1 && lines != 500 + 20 + 1)
        std::fprintf(stderr, "pivot: %zu row lines\n", lines);
    return ms;
}

// Even rounds move MAQUINA to row position 0 and odd rounds move it back to 1, so each run really
// changes the layout. The rowLines() call keeps the rebuild inside the timing.
double timeMove(PivotModel& m, int round)
{
    QElapsedTimer t;
    t.start();
    // the two row fields trade places
    m.moveField(m.indexOfField(QStringLiteral("MAQUINA")), PivotArea::Row, round % 2 == 0 ? 0 : 1);
    m.rowLines();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // An already set platform is respected; otherwise the benchmark runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DataSet ds;
    ds.loadFromPacket(salesPacket());

    std::vector<double> floorMs, buildMs, moveMs, buildRatio, moveRatio;
    PivotModel model;
    arrange(model, ds);
    for (int i = 0; i < kRuns; ++i) {
        const double f = floorPass(ds);
        const double b = timeBuild(model);
        const double m = timeMove(model, i);
        floorMs.push_back(f);
        buildMs.push_back(b);
        moveMs.push_back(m);
        // Ratios are taken per run and the medians are taken afterwards, so the gate uses the
        // median of ratios, not the ratio of medians.
        buildRatio.push_back(b / f);
        moveRatio.push_back(m / f);
    }
    const Figures ff = figures(floorMs), bf = figures(buildMs), mf = figures(moveMs);
    const Figures br = figures(buildRatio), mr = figures(moveRatio);
    std::printf("pivot %d rows: floor %.1f ms, build %.1f ms (x%.2f), move %.1f ms (x%.2f) [medians]\n", kRows,
                ff.median, bf.median, br.median, mf.median, mr.median);

    // The grid arranges its own model in the same way; the timed model above is not shown.
    PivotGrid grid;
    arrange(*grid.model(), ds);
    grid.resize(1000, 600);
    grid.show();
    // Several event-loop turns let the show and resize turn into an actual paint before the read
    // count is sampled.
    for (int i = 0; i < 5; ++i)
        app.processEvents();
    const qint64 cells = qint64(grid.tableModel()->rowCount()) * grid.tableModel()->columnCount();
    std::printf("first paint read %lld of %lld cells\n", static_cast<long long>(grid.tableModel()->cellReads()),
                static_cast<long long>(cells));

    bool ok = true;
    if (br.median > kLimit) {
        std::printf("FAIL: building takes x%.2f the floor (limit x%.1f)\n", br.median, kLimit);
        ok = false;
    }
    if (mr.median > kLimit) {
        std::printf("FAIL: moving a field takes x%.2f the floor (limit x%.1f)\n", mr.median, kLimit);
        ok = false;
    }
    // The paint must read fewer cells than the grid holds, so a paint that reads every cell fails.
    if (grid.tableModel()->cellReads() >= cells) {
        std::printf("FAIL: the first paint read every cell\n");
        ok = false;
    }
    return ok ? 0 : 1;
}

// Dataset engine figures, each printed with the floor it is held against, measured in the same
// run: memory per cell, loading a packet, locate, building an index, building a delta.

#include "DataPacket.h"
#include "DataSet.h"
#include "Field.h"
#include "FieldValue.h"
#include "Provider.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <malloc.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace mv::data;

namespace {

constexpr int Rows = 100000;
constexpr int Columns = 20;
constexpr int DeltaRows = 10000;

long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = f.readAll();
    const int at = text.indexOf(key);
    if (at < 0)
        return 0;
    return text.mid(at + int(qstrlen(key))).trimmed().split(' ').front().toLong();
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Mixed columns: 6 integers, 4 floats, 5 short strings, 3 dates, 1 large integer, 1 mostly-null text.
FieldType typeOf(int c)
{
    static const FieldType types[Columns] = {
        FieldType::Integer, FieldType::String,  FieldType::Float,   FieldType::Date,     FieldType::Integer,
        FieldType::String,  FieldType::Float,   FieldType::Integer, FieldType::String,   FieldType::Date,
        FieldType::Integer, FieldType::Float,   FieldType::String,  FieldType::LargeInt, FieldType::Integer,
        FieldType::String,  FieldType::Date,    FieldType::Float,   FieldType::Integer,  FieldType::WideString};
    return types[c];
}

QVariant valueOf(int r, int c)
{
    if ((r + c) % 17 == 0)
        return QVariant(); // some nulls everywhere
    switch (typeOf(c)) {
    case FieldType::Integer: return QVariant(r * 7 + c);
    case FieldType::LargeInt: return QVariant(qlonglong(r) * 100003);
    case FieldType::Float: return QVariant(r * 0.25 + c);
    case FieldType::Date: return QVariant(QDate(2020, 1, 1).addDays((r + c) % 3000));
    case FieldType::WideString: return r % 10 == 0 ? QVariant(QStringLiteral("OBS %1").arg(r)) : QVariant();
    default: return QVariant(QStringLiteral("S%1-%2").arg(r % 50000).arg(c));
    }
}

PacketDef makeDef()
{
    PacketDef def;
    def.table = QStringLiteral("TBENCH");
    for (int c = 0; c < Columns; ++c) {
        FieldDef f;
        f.name = QStringLiteral("C%1").arg(c);
        f.type = typeOf(c);
        f.size = 20;
        f.flags = c == 0 ? (pfInUpdate | pfInWhere | pfInKey) : (pfInUpdate | pfInWhere);
        def.fields.push_back(f);
    }
    return def;
}

DataPacket makePacket(int rows)
{
    DataPacket p;
    p.def = makeDef();
    p.rows.resize(rows);
    for (int r = 0; r < rows; ++r) {
        p.rows[r].values.reserve(Columns);
        for (int c = 0; c < Columns; ++c)
            p.rows[r].values.push_back(valueOf(r, c));
    }
    return p;
}

double timed(const std::function<void()>& prepare, const std::function<void()>& work)
{
    prepare();
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

/// Runs the floor and the engine alternately, each going first every other time, so that both
/// meet the same cache, heap and machine load; the best run of each counts.
std::pair<double, double> alternate(int runs, const std::function<void()>& prepareFloor,
                                    const std::function<void()>& floor, const std::function<void()>& prepareEngine,
                                    const std::function<void()>& engine)
{
    double bestFloor = 1e300, bestEngine = 1e300;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            bestFloor = std::min(bestFloor, timed(prepareFloor, floor));
            bestEngine = std::min(bestEngine, timed(prepareEngine, engine));
        } else {
            bestEngine = std::min(bestEngine, timed(prepareEngine, engine));
            bestFloor = std::min(bestFloor, timed(prepareFloor, floor));
        }
    }
    return {bestFloor, bestEngine};
}

int failures = 0;

void report(const char* name, double engine, double floor, double limit, const char* unit)
{
    const double ratio = engine / floor;
    const bool ok = ratio <= limit;
    if (!ok)
        ++failures;
    std::printf("%-40s engine %10.3f %s   floor %10.3f %s   ratio %5.2f (limit %.1f) %s\n", name, engine, unit, floor,
                unit, ratio, limit, ok ? "ok" : "OVER");
}

class NullProvider : public Provider {
public:
    QElapsedTimer* clock = nullptr;
    double deltaMs = 0;
    std::size_t rows = 0;
    DataPacket getRecords(const QString&, const Params&, int) override { return {}; }
    ApplyResult applyUpdates(const Delta& delta, int) override
    {
        deltaMs = clock->nsecsElapsed() / 1e6;
        rows = delta.rows.size();
        ApplyResult result;
        result.committed = false;
        result.errorCount = 1;
        result.errors.push_back(ApplyError{1, DeltaOp::Update, QStringLiteral("bench"), 0});
        return result;
    }
    void execute(const QString&, const Params&) override {}
};

void benchMemory()
{
    // Floor: the 64-byte budget itself. The dataset is filled through its own insert path.
    resetPeak();
    const long before = statusKb("VmRSS:");
    {
        DataSet ds;
        for (int c = 0; c < Columns; ++c)
            ds.addField(QStringLiteral("C%1").arg(c), typeOf(c), 20);
        ds.createDataSet();
        ds.disableControls();
        std::vector<Field*> fields;
        for (int c = 0; c < Columns; ++c)
            fields.push_back(ds.field(c));
        for (int r = 0; r < Rows; ++r) {
            ds.append();
            for (int c = 0; c < Columns; ++c)
                fields[c]->setValue(valueOf(r, c));
            ds.post();
        }
        ds.mergeChangeLog();
        const long peak = statusKb("VmHWM:");
        const double perCell = (peak - before) * 1024.0 / (double(Rows) * Columns);
        report("memory per cell (100000 x 20, peak RSS)", perCell, 64.0, 1.0, "B  ");
    }
}

void benchLoad()
{
    const DataPacket packet = makePacket(Rows);
    std::vector<QVariant> plain;
    std::unique_ptr<DataSet> ds;
    const auto [floor, engine] = alternate(
        15, [&] { std::vector<QVariant>().swap(plain); },
        [&] {
            plain.reserve(std::size_t(Rows) * Columns);
            for (const PacketRow& r : packet.rows)
                for (const QVariant& v : r.values)
                    plain.push_back(v);
        },
        [&] { ds = std::make_unique<DataSet>(); }, [&] { ds->loadFromPacket(packet); });
    report("load decoded packet (100000 x 20)", engine, floor, 2.0, "ms ");
}

void benchLocateAndIndex()
{
    DataSet ds;
    ds.loadFromPacket(makePacket(Rows));
    // The scans look for the last row's values: the whole view is walked.
    const QVariant intKey = QVariant((Rows - 1) * 7 + 0);
    const QString wanted = QStringLiteral("s%1-%2").arg((Rows - 1) % 50000).arg(1);
    // The floors work on the very values the dataset holds (shared, not re-made), so that both
    // sides read the same memory.
    std::vector<QVariant> ints, texts;
    std::vector<QString> keys;
    ds.disableControls();
    for (ds.first(); !ds.eof(); ds.next()) {
        ints.push_back(ds.field(0)->value());
        texts.push_back(ds.field(1)->value());
        keys.push_back(ds.field(1)->asString());
    }
    ds.enableControls();
    volatile int sink = 0;
    const auto [intFloor, intEngine] = alternate(
        15, [] {},
        [&] {
            for (std::size_t i = 0; i < ints.size(); ++i)
                if (fieldvalue::matchesKey(ints[i], intKey, Qt::CaseSensitive, false)) {
                    sink = int(i);
                    break;
                }
        },
        [&] { ds.first(); }, [&] { sink = ds.locate(QStringLiteral("C0"), intKey) ? 1 : 0; });
    report("locate integer (100000 rows)", intEngine, intFloor, 3.0, "ms ");

    const QVariant textKey(wanted);
    LocateOptions ci;
    ci.caseInsensitive = true;
    const auto [textFloor, textEngine] = alternate(
        15, [] {},
        [&] {
            for (std::size_t i = 0; i < texts.size(); ++i)
                if (fieldvalue::matchesKey(texts[i], textKey, Qt::CaseInsensitive, false)) {
                    sink = int(i);
                    break;
                }
        },
        [&] { ds.first(); }, [&] { sink = ds.locate(QStringLiteral("C1"), textKey, ci) ? 1 : 0; });
    report("locate string, case-insensitive", textEngine, textFloor, 3.0, "ms ");

    std::vector<QString> work;
    const auto [sortFloor, indexEngine] = alternate(
        15, [&] { work = keys; }, [&] { std::stable_sort(work.begin(), work.end()); },
        [&] { ds.setIndexFieldNames(QString()); }, [&] { ds.setIndexFieldNames(QStringLiteral("C1")); });
    report("index on a string field (100000 rows)", indexEngine, sortFloor, 2.0, "ms ");
}

void benchDelta()
{
    const DataPacket packet = makePacket(DeltaRows);
    auto provider = std::make_shared<NullProvider>();
    QElapsedTimer clock;
    provider->clock = &clock;
    DataSet ds;
    ds.events.onReconcileError = [](DataSet&, const ApplyError&, ReconcileAction&) {};
    ds.loadFromPacket(packet);
    ds.setProvider(provider);
    ds.disableControls();
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds.field(2)->setValue(ds.field(2)->asFloat() + 1);
        ds.field(5)->setValue(QStringLiteral("MUDOU"));
        ds.post();
    }
    // Floor: copying those rows' values. The provider refuses the apply, so every run sends the same delta.
    std::vector<std::vector<QVariant>> copy;
    double engine = 1e300;
    const auto [floor, unused] = alternate(
        20, [&] { std::vector<std::vector<QVariant>>().swap(copy); },
        [&] {
            copy.reserve(packet.rows.size());
            for (const PacketRow& r : packet.rows)
                copy.push_back(r.values);
        },
        [] {},
        [&] {
            clock.start();
            ds.applyUpdates(-1);
            engine = std::min(engine, provider->deltaMs);
        });
    (void)unused;
    if (provider->rows != std::size_t(DeltaRows))
        std::printf("delta held %zu rows, expected %d\n", provider->rows, DeltaRows);
    report("delta of 10000 modified rows", engine, floor, 3.0, "ms ");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // An argument picks one part: memory, load, locate, delta.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    auto wanted = [&](const char* part) { return only.isEmpty() || only == QLatin1String(part); };
    std::printf("bench_dataset\n");
    if (wanted("memory"))
        benchMemory();
    // Steady state: freed memory stays with the process, so no run pays page faults the other did not.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    if (wanted("load"))
        benchLoad();
    if (wanted("locate"))
        benchLocateAndIndex();
    if (wanted("delta"))
        benchDelta();
    return failures == 0 ? 0 : 1;
}

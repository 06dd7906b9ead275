// Dataset engine figures, each printed with the floor it is held against, measured in the same
// run: memory per cell, loading a packet, locate, building an index, building a delta. Each
// figure is taken in several rounds (min, median and max of the rounds' ratios are printed);
// the median must be within its limit, or the benchmark exits non-zero.

#include "DataPacket.h"
#include "DataSet.h"
#include "Figures.h"
#include "Field.h"
#include "FieldValue.h"
#include "PacketCodec.h"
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

constexpr int Rounds = 7;
constexpr int TriesPerRound = 3;

struct Paired {
    std::vector<double> floor, engine, ratio;
};

/// Rounds of the floor and the engine run alternately (each going first every other time), so
/// that both meet the same cache, heap and machine load; a round keeps the best of its tries of
/// each, and gives one ratio.
Paired alternate(const std::function<void()>& prepareFloor, const std::function<void()>& floor,
                 const std::function<void()>& prepareEngine, const std::function<void()>& engine)
{
    Paired out;
    for (int round = 0; round < Rounds; ++round) {
        double bestFloor = 1e300, bestEngine = 1e300;
        for (int i = 0; i < TriesPerRound; ++i) {
            if ((round + i) % 2 == 0) {
                bestFloor = std::min(bestFloor, timed(prepareFloor, floor));
                bestEngine = std::min(bestEngine, timed(prepareEngine, engine));
            } else {
                bestEngine = std::min(bestEngine, timed(prepareEngine, engine));
                bestFloor = std::min(bestFloor, timed(prepareFloor, floor));
            }
        }
        out.floor.push_back(bestFloor);
        out.engine.push_back(bestEngine);
        out.ratio.push_back(bestEngine / bestFloor);
    }
    return out;
}

int failures = 0;

void report(const char* name, const Paired& p, double limit, const char* unit = "ms")
{
    const bench::Figures e = bench::figures(p.engine), f = bench::figures(p.floor), r = bench::figures(p.ratio);
    const bool ok = r.median <= limit;
    if (!ok)
        ++failures;
    std::printf("%-42s engine %9.3f %s  floor %9.3f %s  ratio %5.2f / %5.2f / %5.2f (limit %.1f) %s\n", name,
                e.median, unit, f.median, unit, r.min, r.median, r.max, limit, ok ? "ok" : "OVER");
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

std::size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd; // small blocks and mmapped ones
}

// The values' own bytes: 4 per integer, 8 per large integer and float, 4 per date (a day
// number), 2 per UTF-16 unit of a text; nulls none.
double rawBytes(int rows)
{
    double total = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < Columns; ++c) {
            const QVariant v = valueOf(r, c);
            if (!v.isValid())
                continue;
            switch (typeOf(c)) {
            case FieldType::Integer:
            case FieldType::Date: total += 4; break;
            case FieldType::LargeInt:
            case FieldType::Float: total += 8; break;
            default: total += 2.0 * v.toString().size(); break;
            }
        }
    return total;
}

void benchMemory()
{
    // The dataset is filled through its own insert path; what it holds is the heap it grew by.
    // Peak RSS growth of the first fill is printed too (it includes vector growth slack).
    const double cells = double(Rows) * Columns;
    const double raw = rawBytes(Rows) / cells;
    std::vector<double> perCell;
    double peakPerCell = 0;
    for (int round = 0; round < 5; ++round) {
        resetPeak();
        const long rssBefore = statusKb("VmRSS:");
        const std::size_t before = heapInUse();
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
        perCell.push_back(double(heapInUse() - before) / cells);
        if (round == 0)
            peakPerCell = (statusKb("VmHWM:") - rssBefore) * 1024.0 / cells;
    }
    const bench::Figures m = bench::figures(perCell);
    const double limit = 20.0;
    const bool ok = m.median <= limit;
    if (!ok)
        ++failures;
    std::printf("%-42s engine %6.2f / %6.2f / %6.2f B per cell (limit %.0f) %s; raw values %.2f B per cell "
                "(engine / raw %.2f); peak RSS growth %.2f B per cell\n",
                "memory (100000 x 20, heap held)", m.min, m.median, m.max, limit, ok ? "ok" : "OVER", raw,
                m.median / raw, peakPerCell);
}

// The floor's own typed storage: what copying a decoded packet's values into typed vectors takes
// in its plainest form (a vector per column of its type, texts shared, a null bitmap).
struct PlainColumns {
    std::vector<std::vector<int>> ints;
    std::vector<std::vector<qlonglong>> longs;
    std::vector<std::vector<double>> doubles;
    std::vector<std::vector<qint64>> days;
    std::vector<std::vector<QString>> texts;
    std::vector<std::vector<std::uint64_t>> nulls;
    std::vector<int> slot; // per column: index into its kind's vectors

    void reset(std::size_t rows)
    {
        ints.assign(6, {}), longs.assign(1, {}), doubles.assign(4, {}), days.assign(3, {}), texts.assign(6, {});
        nulls.assign(Columns, std::vector<std::uint64_t>((rows + 63) / 64));
        slot.assign(Columns, 0);
        int counts[5] = {0, 0, 0, 0, 0};
        for (int c = 0; c < Columns; ++c) {
            switch (typeOf(c)) {
            case FieldType::Integer: slot[c] = counts[0]++; ints[slot[c]].reserve(rows); break;
            case FieldType::LargeInt: slot[c] = counts[1]++; longs[slot[c]].reserve(rows); break;
            case FieldType::Float: slot[c] = counts[2]++; doubles[slot[c]].reserve(rows); break;
            case FieldType::Date: slot[c] = counts[3]++; days[slot[c]].reserve(rows); break;
            default: slot[c] = counts[4]++; texts[slot[c]].reserve(rows); break;
            }
        }
    }

    void copy(const PacketRows& rows)
    {
        std::size_t r = 0;
        for (const PacketRow& row : rows) {
            for (int c = 0; c < Columns; ++c) {
                const QVariant& v = row.values[std::size_t(c)];
                const bool null = !v.isValid();
                if (null)
                    nulls[c][r >> 6] |= std::uint64_t(1) << (r & 63);
                switch (typeOf(c)) {
                case FieldType::Integer: ints[slot[c]].push_back(null ? 0 : *static_cast<const int*>(v.constData())); break;
                case FieldType::LargeInt:
                    longs[slot[c]].push_back(null ? 0 : *static_cast<const qlonglong*>(v.constData()));
                    break;
                case FieldType::Float:
                    doubles[slot[c]].push_back(null ? 0 : *static_cast<const double*>(v.constData()));
                    break;
                case FieldType::Date:
                    days[slot[c]].push_back(null ? 0 : static_cast<const QDate*>(v.constData())->toJulianDay());
                    break;
                default:
                    texts[slot[c]].push_back(null ? QString() : *static_cast<const QString*>(v.constData()));
                    break;
                }
            }
            ++r;
        }
    }
};

void benchLoad()
{
    const DataPacket packet = makePacket(Rows);
    PlainColumns plain;
    std::unique_ptr<DataSet> ds;
    const Paired p = alternate([&] { plain.reset(packet.rows.size()); }, [&] { plain.copy(packet.rows); },
                               [&] { ds = std::make_unique<DataSet>(); }, [&] { ds->loadFromPacket(packet); });
    report("load decoded packet (100000 x 20)", p, 2.0);
}

// Informative: the client's whole read of a packet's bytes, decoded into packet rows and then
// loaded, against decoded straight into typed columns and moved in. No target.
void benchDecode()
{
    const QByteArray bytes = encodePacket(makePacket(Rows));
    std::unique_ptr<DataSet> ds;
    const Paired p = alternate(
        [&] { ds = std::make_unique<DataSet>(); },
        [&] {
            PacketHead head;
            ds->loadFromPacket(decodePacket(bytes, head, RowForm::Rows));
        },
        [&] { ds = std::make_unique<DataSet>(); },
        [&] {
            PacketHead head;
            ds->loadFromPacket(decodePacket(bytes, head, RowForm::Columns));
        });
    const bench::Figures e = bench::figures(p.engine), f = bench::figures(p.floor), r = bench::figures(p.ratio);
    std::printf("%-42s columns %8.3f ms  rows %8.3f ms  ratio %5.2f / %5.2f / %5.2f (informative)\n",
                "decode + load 100000 x 20 (CBOR, one block)", e.median, f.median, r.min, r.median, r.max);
}

void benchLocateAndIndex()
{
    DataSet ds;
    ds.loadFromPacket(makePacket(Rows));
    // The scans look for the last row's values: the whole view is walked. The floors scan the
    // same values in their plainest typed form: a std::vector<int> with a null bitmap, a
    // std::vector<QString>.
    const int intKey = (Rows - 1) * 7 + 0;
    const QString wanted = QStringLiteral("s%1-%2").arg((Rows - 1) % 50000).arg(1);
    std::vector<int> ints;
    std::vector<std::uint64_t> intNulls((std::size_t(Rows) + 63) / 64);
    std::vector<QString> texts;
    ds.disableControls();
    for (ds.first(); !ds.eof(); ds.next()) {
        const std::size_t r = ints.size();
        if (ds.field(0)->isNull())
            intNulls[r >> 6] |= std::uint64_t(1) << (r & 63);
        ints.push_back(ds.field(0)->isNull() ? 0 : ds.field(0)->asInteger());
        texts.push_back(ds.field(1)->asString());
    }
    ds.enableControls();
    volatile int sink = 0;
    const QVariant intVariant(intKey);
    const Paired locateInt = alternate(
        [] {},
        [&] {
            const int* v = ints.data();
            const std::uint64_t* nulls = intNulls.data();
            const std::size_t n = ints.size();
            for (std::size_t i = 0; i < n; ++i)
                if (v[i] == intKey && !((nulls[i >> 6] >> (i & 63)) & 1U)) {
                    sink = int(i);
                    break;
                }
        },
        [&] { ds.first(); }, [&] { sink = ds.locate(QStringLiteral("C0"), intVariant) ? 1 : 0; });
    report("locate integer (100000 rows)", locateInt, 3.0);

    const QVariant textKey(wanted);
    LocateOptions ci;
    ci.caseInsensitive = true;
    const Paired locateText = alternate(
        [] {},
        [&] {
            for (std::size_t i = 0; i < texts.size(); ++i)
                if (texts[i].compare(wanted, Qt::CaseInsensitive) == 0) {
                    sink = int(i);
                    break;
                }
        },
        [&] { ds.first(); }, [&] { sink = ds.locate(QStringLiteral("C1"), textKey, ci) ? 1 : 0; });
    report("locate string, case-insensitive", locateText, 3.0);

    std::vector<QString> work;
    const Paired index = alternate([&] { work = texts; }, [&] { std::stable_sort(work.begin(), work.end()); },
                                   [&] { ds.setIndexFieldNames(QString()); },
                                   [&] { ds.setIndexFieldNames(QStringLiteral("C1")); });
    report("index on a string field (100000 rows)", index, 2.0);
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
    // Floor: the same walk done plainly. Each modified row keeps its original values, its changed
    // flags and its current values; the delta takes them by moving the three vectors, as the
    // engine lends its own, and they go back outside the clock. The provider refuses the apply,
    // so every run sends the same delta.
    struct Kept {
        bool modified = true;
        std::vector<QVariant> original, current;
        std::vector<bool> changed;
    };
    struct PlainDeltaRow {
        DeltaOp op;
        std::uint64_t ref;
        std::vector<QVariant> oldValues, values;
        std::vector<bool> changed;
    };
    std::vector<Kept> kept(packet.rows.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        kept[i].original = packet.rows[i].values;
        kept[i].current = packet.rows[i].values;
        kept[i].changed.assign(packet.rows[i].values.size(), false);
        kept[i].changed[2] = kept[i].changed[5] = true;
    }
    std::vector<PlainDeltaRow> plain;
    const auto giveBack = [&] {
        for (PlainDeltaRow& d : plain) {
            Kept& k = kept[d.ref - 1];
            k.original = std::move(d.oldValues);
            k.current = std::move(d.values);
            k.changed = std::move(d.changed);
        }
        std::vector<PlainDeltaRow>().swap(plain);
    };
    double engine = 1e300;
    Paired p;
    for (int round = 0; round < Rounds; ++round) {
        double bestFloor = 1e300;
        engine = 1e300;
        for (int i = 0; i < TriesPerRound; ++i) {
            bestFloor = std::min(bestFloor, timed(giveBack, [&] {
                                     std::size_t changed = 0;
                                     for (const Kept& k : kept)
                                         changed += k.modified;
                                     plain.reserve(changed);
                                     std::uint64_t ref = 0;
                                     for (Kept& k : kept) {
                                         ++ref;
                                         if (!k.modified)
                                             continue;
                                         plain.push_back({DeltaOp::Update, ref, std::move(k.original),
                                                          std::move(k.current), std::move(k.changed)});
                                     }
                                 }));
            clock.start();
            ds.applyUpdates(-1);
            engine = std::min(engine, provider->deltaMs);
        }
        giveBack();
        p.floor.push_back(bestFloor);
        p.engine.push_back(engine);
        p.ratio.push_back(engine / bestFloor);
    }
    if (provider->rows != std::size_t(DeltaRows))
        std::printf("delta held %zu rows, expected %d\n", provider->rows, DeltaRows);
    report("delta of 10000 modified rows", p, 3.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // An argument picks one part: memory, load, decode, locate, delta.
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
    if (wanted("decode"))
        benchDecode();
    if (wanted("locate"))
        benchLocateAndIndex();
    if (wanted("delta"))
        benchDelta();
    return failures == 0 ? 0 : 1;
}

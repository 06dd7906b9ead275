// Packet codec: 10,000 rows x 20 mixed columns through encode -> zlib -> inflate -> decode, against
// the floor of the same rows written as CSV and gzipped at level 6. Prints sizes, times and ratios;
// the in-memory table JSON is measured too, as the alternative wire format.

#include "Compression.h"
#include "Deflate.h"
#include "PacketCodec.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>
#include <QTime>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <functional>

using namespace mv::data;

namespace {

constexpr int Rows = 10000;
constexpr int Runs = 5;
constexpr int DeltaRowCount = 1101;

// Twenty columns by a fixed type list: five Integer, two LargeInt, four Float, three String, two
// WideString, two Date, one DateTime and one Boolean, with size 100 for the string kinds. The
// generator is seeded with 42, so the packet, and with it every size printed, repeats from run to
// run.
DataPacket makePacket()
{
    const FieldType types[20] = {
        FieldType::Integer, FieldType::Integer, FieldType::Integer, FieldType::Integer, FieldType::Integer,
        FieldType::LargeInt, FieldType::LargeInt, FieldType::Float, FieldType::Float, FieldType::Float,
        FieldType::Float, FieldType::String, FieldType::String, FieldType::WideString, FieldType::WideString,
        FieldType::String, FieldType::Date, FieldType::Date, FieldType::DateTime, FieldType::Boolean,
    };
    DataPacket p;
    p.def.table = QStringLiteral("TOS_AUX");
    for (int c = 0; c < 20; ++c) {
        FieldDef f;
        f.name = QStringLiteral("CAMPO_%1").arg(c);
        f.type = types[c];
        f.size = (types[c] == FieldType::String || types[c] == FieldType::WideString) ? 100 : 0;
        p.def.fields.append(f);
    }
    // Nine words, some with non-ASCII letters, so UTF-8 encoding is exercised.
    const QStringList words = {QStringLiteral("MOLDE"), QStringLiteral("USINAGEM"), QStringLiteral("Fresa CNC"),
                               QStringLiteral("Eletroerosão"), QStringLiteral("Retífica"), QStringLiteral("Montagem"),
                               QStringLiteral("Ajuste"), QStringLiteral("Tratamento térmico"), QStringLiteral("Inspeção")};
    QRandomGenerator random(42);
    const QDate base(2024, 1, 1);
    p.rows.reserve(Rows);
    for (int r = 0; r < Rows; ++r) {
        PacketRow row;
        row.values.resize(20);
        // bounded(10) gives 0 to 9, so about one nullable value in ten comes out null.
        auto nullish = [&random] { return random.bounded(10) == 0; };
        row.values[0] = 1;
        row.values[1] = r + 1;
        row.values[2] = 1000 + r / 7;
        row.values[3] = int(random.bounded(500));
        row.values[4] = nullish() ? QVariant() : QVariant(int(random.bounded(100000)));
        // Distinct on every row and growing by one: row 0 gives 20240000000.
        row.values[5] = qlonglong(20240000000LL + r);
        row.values[6] = nullish() ? QVariant() : QVariant(qlonglong(random.bounded(1 << 30)));
        for (int c = 7; c < 11; ++c)
            row.values[std::size_t(c)] = nullish() ? QVariant() : QVariant(double(random.bounded(100000)) / 100.0);
        // Columns 13 and 14 are typed WideString but get the same QString values as the String
        // columns.
        for (int c = 11; c < 16; ++c)
            row.values[std::size_t(c)] = nullish()
                ? QVariant()
                : QVariant(QStringLiteral("%1 %2").arg(words[random.bounded(int(words.size()))]).arg(random.bounded(1000)));
        row.values[16] = base.addDays(random.bounded(700));
        row.values[17] = nullish() ? QVariant() : QVariant(base.addDays(random.bounded(700)));
        // Minutes up to 59, no seconds.
        row.values[18] = QDateTime(base.addDays(random.bounded(700)), QTime(random.bounded(24), random.bounded(60)));
        row.values[19] = random.bounded(2) == 1;
        p.rows.push_back(std::move(row));
    }
    return p;
}

/// The delta a client sends after editing part of a result: updates of a few columns each.
Delta makeDelta(const DataPacket& p, int rows)
{
    Delta d;
    d.def.table = p.def.table;
    // Six of the twenty columns go into the delta's definition in this order, so the value indexes
    // below are positions in this list: position 2 is the packet's column 7, a Float.
    const int columns[] = {1, 2, 7, 11, 16, 19};
    for (int c : columns)
        d.def.fields.append(p.def.fields[c]);
    for (int r = 0; r < rows; ++r) {
        DeltaRow row;
        row.ref = quint64(r + 1);
        row.op = DeltaOp::Update;
        for (int c : columns)
            row.oldValues.push_back(p.rows[std::size_t(r)].values[std::size_t(c)]);
        // New values start as copies of the old ones; only position 2 changes, to r / 4 (row 6
        // gets 1.5), and only its changed flag is set.
        row.values = row.oldValues;
        row.values[2] = QVariant(double(r) / 4.0);
        row.changed.assign(row.values.size(), false);
        row.changed[2] = true;
        d.rows.push_back(std::move(row));
    }
    return d;
}

// A null leaves an empty field; text containing a comma or quote is wrapped in quotes with quotes
// doubled, so a"b becomes "a""b". Doubles take the shortest exact form, dates ISO text, booleans 1
// or 0, and every other type goes through toLongLong. The 2 MiB reserve only saves regrowth.
QByteArray csvOf(const DataPacket& p)
{
    QByteArray out;
    out.reserve(2 * 1024 * 1024);
    for (const PacketRow& row : p.rows) {
        for (std::size_t c = 0; c < row.values.size(); ++c) {
            if (c)
                out += ',';
            const QVariant& v = row.values[c];
            if (!v.isValid())
                continue;
            switch (v.typeId()) {
            case QMetaType::QString: {
                QByteArray s = v.toString().toUtf8();
                if (s.contains(',') || s.contains('"'))
                    s = '"' + s.replace("\"", "\"\"") + '"';
                out += s;
                break;
            }
            case QMetaType::Double: out += QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest); break;
            case QMetaType::QDate: out += v.toDate().toString(Qt::ISODate).toLatin1(); break;
            case QMetaType::QDateTime: out += v.toDateTime().toString(Qt::ISODate).toLatin1(); break;
            case QMetaType::Bool: out += v.toBool() ? "1" : "0"; break;
            default: out += QByteArray::number(v.toLongLong()); break;
            }
        }
        out += '\n';
    }
    return out;
}


QByteArray inflateBytes(const QByteArray& in, qsizetype size)
{
    // `size` must be at least the plain length, since uncompress writes only into this buffer; the
    // result is cut to the length actually written.
    QByteArray out(size, Qt::Uninitialized);
    uLongf length = uLongf(size);
    uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(in.constData()), uLong(in.size()));
    out.resize(qsizetype(length));
    return out;
}

double bestMs(const std::function<void()>& work)
{
    // Starts at 1e100 so the first run always becomes the best; only the fastest of Runs runs
    // counts.
    double best = 1e100;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// ---- which deflater and level pay, and from which size ----

// A link of 100 Mbit/s carries 12.5 bytes per microsecond; loopback inside TLS about 2,000
// (records sealed and opened at some GB/s, measured by bench_wire's open).
constexpr double kSlowBytesPerUs = 12.5;
constexpr double kLoopBytesPerUs = 2000.0;
// Input is cut into pieces of this length, the last one shorter.
constexpr int kPiece = 64 * 1024;

struct Packed {
    qsizetype bytes = 0;
    double deflateMs = 0, inflateMs = 0;
};

/// The wire's way: 64 KiB pieces, each its own zlib stream, on one thread.
Packed zlibPieces(const QByteArray& plain, int level)
{
    Packed r;
    std::vector<QByteArray> pieces;
    // Each piece is its own zlib stream, so no match reaches across a 64 KiB boundary; the pieces
    // are rebuilt on every run, and the last run's pieces are the ones sized and inflated.
    r.deflateMs = bestMs([&] {
        pieces.clear();
        for (qsizetype at = 0; at < plain.size(); at += kPiece)
            pieces.push_back(bench::deflateBytes(plain.mid(at, kPiece), false, level));
    });
    r.bytes = 0;
    for (const QByteArray& p : pieces)
        r.bytes += p.size() + 4;
    r.inflateMs = bestMs([&] {
        for (std::size_t i = 0; i < pieces.size(); ++i)
            inflateBytes(pieces[i], std::min<qsizetype>(kPiece, plain.size() - qsizetype(i) * kPiece));
    });
    return r;
}

Packed libdeflatePieces(const QByteArray& plain, int level)
{
    Packed r;
    // Compressor and decompressor are made once, outside the timed work, and freed at the end.
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::vector<QByteArray> pieces;
    r.deflateMs = bestMs([&] {
        pieces.clear();
        for (qsizetype at = 0; at < plain.size(); at += kPiece) {
            const qsizetype n = std::min<qsizetype>(kPiece, plain.size() - at);
            // Allocated at libdeflate's bound, then cut to the length the compressor returns.
            QByteArray out(qsizetype(libdeflate_zlib_compress_bound(c, std::size_t(n))), Qt::Uninitialized);
            out.resize(qsizetype(libdeflate_zlib_compress(c, plain.constData() + at, std::size_t(n), out.data(),
                                                         std::size_t(out.size()))));
            pieces.push_back(out);
        }
    });
    for (const QByteArray& p : pieces)
        r.bytes += p.size() + 4;
    // One output buffer the size of the input; piece i lands at offset i × 64 KiB, so the pieces
    // come back in order.
    QByteArray back(plain.size(), Qt::Uninitialized);
    r.inflateMs = bestMs([&] {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const qsizetype at = qsizetype(i) * kPiece;
            libdeflate_zlib_decompress(d, pieces[i].constData(), std::size_t(pieces[i].size()), back.data() + at,
                                       std::size_t(std::min<qsizetype>(kPiece, plain.size() - at)), nullptr);
        }
    });
    libdeflate_free_compressor(c);
    libdeflate_free_decompressor(d);
    return r;
}

/// Milliseconds to move `bytes` over a link of `bytesPerUs`, plus the packing's own work.
double modelMs(const Packed& p, double bytesPerUs)
{
    // 100,000 bytes at 12.5 B/us take 8,000 us, that is 8 ms on the wire, plus the deflate and
    // inflate times.
    return p.deflateMs + p.inflateMs + double(p.bytes) / bytesPerUs / 1000.0;
}

void compressionStudy(const QByteArray& cbor, qsizetype floorBytes)
{
    std::printf("  compression of the packet (%lld bytes) in 64 KiB pieces on one thread; modelled time = deflate + "
                "inflate + bytes over the link (loopback %.0f B/us, 100 Mbit/s %.1f B/us):\n",
                qint64(cbor.size()), kLoopBytesPerUs, kSlowBytesPerUs);
    // The unpacked baseline: transfer time only, with no work at either end.
    const double plainLoop = double(cbor.size()) / kLoopBytesPerUs / 1000.0;
    const double plainSlow = double(cbor.size()) / kSlowBytesPerUs / 1000.0;
    std::printf("    %-16s %9s %7s %9s %9s %10s %10s\n", "deflater", "bytes", "/gzip6", "deflate", "inflate", "loopback",
                "100 Mbit/s");
    std::printf("    %-16s %9lld %7.2f %9s %9s %8.2f ms %8.2f ms\n", "none", qint64(cbor.size()),
                double(cbor.size()) / double(floorBytes), "", "", plainLoop, plainSlow);
    // One table line per deflater and level: bytes, ratio to the gzip floor, both times and the
    // modelled time on each link.
    auto row = [&](const char* name, int level, const Packed& p) {
        std::printf("    %-12s %3d %9lld %7.2f %6.2f ms %6.2f ms %7.2f ms %8.2f ms\n", name, level, qint64(p.bytes),
                    double(p.bytes) / double(floorBytes), p.deflateMs, p.inflateMs, modelMs(p, kLoopBytesPerUs),
                    modelMs(p, kSlowBytesPerUs));
    };
    for (int level : {1, 2, 6})
        row("zlib", level, zlibPieces(cbor, level));
    for (int level : {1, 2, 4, 6, 9})
        row("libdeflate", level, libdeflatePieces(cbor, level));
    // From which size packing a message pays on the slow link: the time it saves on the wire
    // against the time it costs at both ends (the packet's first bytes: a head and some rows).
    std::printf("  small messages, libdeflate level %d (the wire's): size, packed, pack + unpack, time saved at 100 "
                "Mbit/s\n", mv::net::DeflateLevel);
    // Each size is a prefix of the packet; one timed run packs and unpacks it 200 times, and the
    // best run divided by 200 gives one round trip.
    for (int size : {256, 512, 1024, 2048, 4096, 16384}) {
        const QByteArray m = cbor.left(size);
        QByteArray packed;
        const int reps = 200;
        const double ms = bestMs([&] {
                              for (int i = 0; i < reps; ++i)
                                  packed = mv::net::inflatePayload(mv::net::deflatePayload(m), quint32(size));
                          })
                          / reps;
        const qsizetype wire = mv::net::deflatePayload(m).size();
        // Wire time the packed message saves at 100 Mbit/s: 4,096 bytes packed to 1,596 save 2,500
        // / 12.5 = 200 us = 0.2 ms. It pays when that exceeds the pack and unpack time.
        const double savedMs = double(size - wire) / kSlowBytesPerUs / 1000.0;
        std::printf("    %6d B -> %6lld B   %.4f ms   saves %.4f ms %s\n", size, qint64(wire), ms, savedMs,
                    savedMs > ms ? "(pays)" : "(does not pay)");
    }
}

} // namespace

int main()
{
    const DataPacket packet = makePacket();

    QByteArray csv, csvGz;
    // The floor's time covers writing the CSV and gzip -6 together; csvGz's size is the floor's
    // byte count.
    const double csvMs = bestMs([&] {
        csv = csvOf(packet);
        csvGz = bench::deflateBytes(csv, true);
    });

    QByteArray cbor, cborZ;
    DataPacket back;
    const double encodeMs = bestMs([&] { cbor = encodePacket(packet); });
    // zlib framing at level 6; inflateBytes below gets cbor's size, so its buffer is exactly large
    // enough.
    const double compressMs = bestMs([&] { cborZ = bench::deflateBytes(cbor, false); });
    QByteArray inflated;
    const double inflateMs = bestMs([&] { inflated = inflateBytes(cborZ, cbor.size()); });
    const double decodeMs = bestMs([&] { back = decodePacket(inflated); });
    // The round trip is checked only by row count; a loss exits with 1 before anything is printed.
    if (back.rows.size() != packet.rows.size()) {
        std::fprintf(stderr, "round trip lost rows\n");
        return 1;
    }

    QByteArray cborFast;
    // Level 1 shows how much size the fastest zlib level gives up against level 6.
    const double fastMs = bestMs([&] { cborFast = bench::deflateBytes(cbor, false, 1); });

    QByteArray json, jsonZ;
    const double jsonEncodeMs = bestMs([&] { json = encodeMemTable(packet).toUtf8(); });
    jsonZ = bench::deflateBytes(json, false);
    // Decoding overwrites `back`, which the CBOR check above has already used.
    const double jsonDecodeMs = bestMs([&] { back = decodeMemTable(QString::fromUtf8(json)); });

    const Delta delta = makeDelta(packet, DeltaRowCount);
    QByteArray deltaBytes;
    Delta deltaBack;
    const double deltaEncodeMs = bestMs([&] { deltaBytes = encodeDelta(delta); });
    // Decodes the bytes from the last encode run; the row count check below compares them with the
    // source delta.
    const double deltaDecodeMs = bestMs([&] { deltaBack = decodeDelta(deltaBytes); });
    if (deltaBack.rows.size() != delta.rows.size()) {
        std::fprintf(stderr, "delta round trip lost rows\n");
        return 1;
    }

    // Sum of each step's best time, each measured on its own, not a single end-to-end run.
    const double cborTotal = encodeMs + compressMs + inflateMs + decodeMs;
    // What the wire sends: the packet through the frames' own compression.
    const qsizetype wireBytes = mv::net::deflatePayload(cbor).size();
    std::printf("codec: %d rows x 20 columns\n", Rows);
    std::printf("  CSV %lld bytes, gzip -6 %lld bytes (floor), CSV+gzip %.2f ms\n", qint64(csv.size()),
                qint64(csvGz.size()), csvMs);
    std::printf("  CBOR packet %lld bytes, zlib %lld bytes: encode %.2f ms, deflate %.2f ms, inflate %.2f ms, decode %.2f ms\n",
                qint64(cbor.size()), qint64(cborZ.size()), encodeMs, compressMs, inflateMs, decodeMs);
    std::printf("  CBOR packet at zlib level 1: %lld bytes, deflate %.2f ms (ratio to the floor %.2f)\n",
                qint64(cborFast.size()), fastMs, double(cborFast.size()) / double(csvGz.size()));
    std::printf("  JSON memtable %lld bytes, zlib %lld bytes: encode %.2f ms, decode %.2f ms\n", qint64(json.size()),
                qint64(jsonZ.size()), jsonEncodeMs, jsonDecodeMs);
    std::printf("  CBOR delta %d rows x %lld values, %lld bytes: encode %.2f ms, decode %.2f ms\n", DeltaRowCount,
                qint64(delta.def.fields.size()), qint64(deltaBytes.size()), deltaEncodeMs, deltaDecodeMs);
    compressionStudy(cbor, csvGz.size());
    // Wire bytes over the CSV gzip floor; the target is at most 1.20, and the exit status follows
    // it: 0 when met, 1 when over.
    const double wireRatio = double(wireBytes) / double(csvGz.size());
    std::printf("  ratio wire bytes, the frames' compression (%lld bytes) / CSV gzip -6: %.2f (target <= 1.20) %s\n",
                qint64(wireBytes), wireRatio, wireRatio <= 1.2 ? "ok" : "OVER");
    std::printf("  ratio wire bytes JSON+zlib / CSV gzip -6: %.2f\n", double(jsonZ.size()) / double(csvGz.size()));
    // Time of the whole CBOR path, from encode through decode, against CSV writing plus gzip.
    std::printf("  ratio time CBOR encode+deflate+inflate+decode / CSV+gzip: %.2f\n", cborTotal / csvMs);
    std::printf("  ratio time JSON encode+decode / CBOR encode+decode: %.2f\n",
                (jsonEncodeMs + jsonDecodeMs) / (encodeMs + decodeMs));
    return wireRatio <= 1.2 ? 0 : 1;
}

// Frames and filters: compression threshold, refusal of oversized, bombing and malformed frames
// and messages, and the Filters text of the connection parameters.

#include "Compression.h"
#include "DateTimeValue.h"
#include "Exceptions.h"
#include "FilterSettings.h"
#include "FrameCodec.h"
#include "Message.h"
#include "TestServer.h"
#include "WorkerPool.h"

#include <QCborArray>
#include <limits>
#include <optional>
#include "Param.h"

#include <QCborMap>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>
#include <atomic>
#include <thread>
#include <zlib.h>

using namespace mv::net;

namespace {
FilterSettings filters(int compressMoreThan = 1024)
{
    FilterSettings f;
    f.transportKey = QStringLiteral("Tk7pQ2rXa9LmZ4cWv3Nf8Hs1Yd6Bg0Je");
    f.compressMoreThan = compressMoreThan;
    return f;
}

QByteArray text(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>('a' + (i * 7) % 26);
    return b;
}

QByteArray decode(const FrameCodec& codec, const QByteArray& frame)
{
    return codec.decodeBody(frame.mid(4, FrameCodec::bodyLength(frame)));
}
} // namespace

class TestFrames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripAndFlags_data();
    void roundTripAndFlags();
    void randomBytesSurvive();
    void unknownFlagsAreRefused();
    void limits();
    void bombsStopAtTheReadCap();
    void messageBudget();
    void brokenCompressedPayloads();
    void piecesAreZlibStreams();
    void startedTasksRunOnce();
    void requestBytesAreTheMessage();
    void filtersText();
    void filtersParsing();
    void valuesRoundTrip();
    void messagesMustBeOneMap();
    void viewsReadAsTheMap_data();
    void viewsReadAsTheMap();
};

void TestFrames::roundTripAndFlags_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("compressed");
    QTest::addRow("empty") << 0 << false;
    QTest::addRow("1024 stays uncompressed") << 1024 << false;
    QTest::addRow("1025 is compressed") << 1025 << true;
    QTest::addRow("1 MiB") << (1 << 20) << true;
    QTest::addRow("3 MiB + 1, pieces packed apart") << (3 << 20) + 1 << true;
}

void TestFrames::roundTripAndFlags()
{
    QFETCH(int, size);
    QFETCH(bool, compressed);
    const FrameCodec client(filters(), Direction::ClientToServer);
    const FrameCodec server(filters(), Direction::ServerToClient);
    const QByteArray message = text(size);
    const QByteArray frame = client.encode(message);
    QCOMPARE(bool(FrameCodec::flagsOf(frame) & FrameCodec::Compressed), compressed);
    QCOMPARE(decode(server, frame), message);
    if (compressed)
        QVERIFY(frame.size() < size / 2);
}

void TestFrames::randomBytesSurvive()
{
    // Incompressible content over the threshold still round-trips (compressed output may be larger).
    QByteArray noise(5000, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (char& c : noise)
        c = static_cast<char>(gen.bounded(256));
    const FrameCodec client(filters(), Direction::ClientToServer);
    const FrameCodec server(filters(), Direction::ServerToClient);
    QCOMPARE(decode(server, client.encode(noise)), noise);
}

void TestFrames::unknownFlagsAreRefused()
{
    const FrameCodec codec(filters(), Direction::ServerToClient);
    QByteArray f = codec.encode("x");
    // 2 was our own cipher's flag: TLS carries the frames now, a frame claiming it is refused.
    for (const char flags : {char(0x80), char(0x02)}) {
        f[4] = flags;
        QVERIFY_THROWS_EXCEPTION(mv::ESocketError, decode(codec, f));
    }
}

void TestFrames::bombsStopAtTheReadCap()
{
    // 40 MiB of zeros packed as tightly as zlib can: a login-sized frame, refused before inflating.
    const FrameCodec codec(filters(), Direction::ClientToServer);
    const QByteArray bomb = testsupport::zipBombFrame(40 << 20, '\0');
    QVERIFY(bomb.size() < int(FrameCodec::MaxLoginFrame));
    QElapsedTimer t;
    t.start();
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, codec.decodeBody(bomb.mid(4), FrameCodec::MaxLoginFrame));
    QVERIFY(t.elapsed() < 50);
    QCOMPARE(codec.decodeBody(bomb.mid(4)).size(), 40 << 20); // a logged-in peer's cap allows it
    // The sender checks the size before packing, against the same kind of limit.
    QVERIFY_THROWS_EXCEPTION(mv::ENetworkError, deflatePayload(text(2000), 1999));
}

void TestFrames::messageBudget()
{
    // A map of 300 small texts: within the general budget, over the login one.
    QCborMap wide;
    for (int i = 0; i < 300; ++i)
        wide.insert(QString::number(i), i);
    const QByteArray bytes = encodeMessage(wide);
    QCOMPARE(decodeMessage(bytes).size(), 300);
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, decodeMessage(bytes, MaxLoginMessageItems));
    // 48 million one-byte items (what a 65 KB frame inflated to): refused by the login budget
    // before anything is built.
    QByteArray nulls("\xa1\x61x\x9a\x02\xdc\x6c\x00", 8);
    nulls += QByteArray(48'000'000, char(0xf6));
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, decodeMessage(nulls, MaxLoginMessageItems));
    // Containers announcing more than the rest of the input can hold, whatever the budget.
    for (const QByteArray& liar : {QByteArray("\xa1\x61x\x9b\x00\x00\x00\x01\x00\x00\x00\x00", 12),
                                   QByteArray("\xa1\x61x\xba\x10\x00\x00\x00\xf6", 9),
                                   QByteArray("\xba\xff\xff\xff\xff", 5)})
        QVERIFY_THROWS_EXCEPTION(mv::ESocketError, decodeMessage(liar));
}

void TestFrames::limits()
{
    QByteArray header(4, Qt::Uninitialized);
    qToBigEndian<quint32>(FrameCodec::MaxFrame + 1, header.data());
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, FrameCodec::bodyLength(header));
    qToBigEndian<quint32>(0, header.data());
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, FrameCodec::bodyLength(header));
    qToBigEndian<quint32>(FrameCodec::MaxFrame, header.data());
    QCOMPARE(FrameCodec::bodyLength(header), FrameCodec::MaxFrame);
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, FrameCodec::bodyLength(QByteArray(3, '\0')));
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, FrameCodec(filters(), Direction::ServerToClient).decodeBody({}));
}

void TestFrames::brokenCompressedPayloads()
{
    const QByteArray packed = deflatePayload(text(4000));
    QCOMPARE(inflatePayload(packed, FrameCodec::MaxFrame), text(4000));
    // An announced size over the cap is refused before inflating (no allocation bomb).
    QByteArray huge = packed;
    qToBigEndian<quint32>(FrameCodec::MaxFrame + 1, huge.data());
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, inflatePayload(huge, FrameCodec::MaxFrame));
    // A size that does not match the stream.
    QByteArray wrong = packed;
    qToBigEndian<quint32>(3999, wrong.data());
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, inflatePayload(wrong, FrameCodec::MaxFrame));
    qToBigEndian<quint32>(4001, wrong.data());
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, inflatePayload(wrong, FrameCodec::MaxFrame));
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, inflatePayload(packed.left(packed.size() - 5), FrameCodec::MaxFrame));
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, inflatePayload("ab", FrameCodec::MaxFrame));
    // Large payloads travel in pieces: a damaged later piece or trailing bytes are refused too.
    const QByteArray large = deflatePayload(text(2 << 20));
    QCOMPARE(inflatePayload(large, FrameCodec::MaxFrame), text(2 << 20));
    QByteArray late = large;
    late[late.size() - 10] = char(late[late.size() - 10] ^ 0x55);
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, inflatePayload(late, FrameCodec::MaxFrame));
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, inflatePayload(large + "x", FrameCodec::MaxFrame));
}

void TestFrames::piecesAreZlibStreams()
{
    // Whatever deflater packs them, the pieces stay RFC 1950 streams that zlib itself reads, so
    // peers built on plain zlib keep working (the other direction: bombsStopAtTheReadCap).
    const QByteArray plain = text(150 * 1024);
    const QByteArray packed = deflatePayload(plain);
    QCOMPARE(qFromBigEndian<quint32>(packed.constData()), quint32(plain.size()));
    QByteArray back;
    qsizetype at = 4;
    while (at < packed.size()) {
        const quint32 n = qFromBigEndian<quint32>(packed.constData() + at);
        QByteArray piece(64 * 1024, Qt::Uninitialized);
        uLongf size = uLongf(piece.size());
        QCOMPARE(uncompress(reinterpret_cast<Bytef*>(piece.data()), &size,
                            reinterpret_cast<const Bytef*>(packed.constData() + at + 4), n),
                 Z_OK);
        back += piece.left(qsizetype(size));
        at += 4 + n;
    }
    QCOMPARE(back, plain);
}

void TestFrames::requestBytesAreTheMessage()
{
    // Written member by member, a request reads back as the map it stands for: "id" first, texts
    // and byte strings of every length class, integers of both signs.
    const QString longText = QString(300, QChar(0x00e7)) + QStringLiteral("fim");
    const QByteArray blob(70000, 'b');
    RequestBytes r;
    r.text(QLatin1String("op"), QStringLiteral("getRecords"));
    r.text(QLatin1String("commandText"), longText);
    r.bytes(QLatin1String("params"), blob);
    r.integer(QLatin1String("packetRecords"), -1);
    r.integer(QLatin1String("big"), qint64(1) << 40);
    r.boolean(QLatin1String("blocks"), true);
    const QByteArray withRoom = r.message(-7, FrameCodec::HeadRoom);
    const QCborMap m = decodeMessage(withRoom.mid(FrameCodec::HeadRoom));
    QCOMPARE(m.size(), 7);
    QCOMPARE(m.value(QLatin1String("id")).toInteger(), -7);
    QCOMPARE(m.value(QLatin1String("op")).toString(), QStringLiteral("getRecords"));
    QCOMPARE(m.value(QLatin1String("commandText")).toString(), longText);
    QCOMPARE(m.value(QLatin1String("params")).toByteArray(), blob);
    QCOMPARE(m.value(QLatin1String("packetRecords")).toInteger(), -1);
    QCOMPARE(m.value(QLatin1String("big")).toInteger(), qint64(1) << 40);
    QCOMPARE(m.value(QLatin1String("blocks")).toBool(), true);
    // And it becomes its frame in place, read back by the other end.
    const FrameCodec codec(filters(), Direction::ClientToServer);
    QCOMPARE(decodeMessage(decode(codec, codec.encodeInPlace(QByteArray(withRoom)))), m);
}

void TestFrames::filtersText()
{
    QCOMPARE(FilterSettings::filtersText(QStringLiteral("Tk7pQ2rXa9LmZ4cW")),
             QStringLiteral(R"({"PC1":{"Key":"Tk7pQ2rXa9LmZ4cW"},"ZLibCompression":{"CompressMoreThan":"1024"}})"));
    // A key with a quote stays valid JSON.
    const FilterSettings back = FilterSettings::fromFiltersText(FilterSettings::filtersText(QStringLiteral("a\"b\\c")));
    QCOMPARE(back.transportKey, QStringLiteral("a\"b\\c"));
    QCOMPARE(back.compressMoreThan, 1024);
}

void TestFrames::filtersParsing()
{
    const FilterSettings none = FilterSettings::fromFiltersText(QString());
    QVERIFY(!none.provesKey());
    QCOMPARE(none.compressMoreThan, -1);
    const FilterSettings zipOnly =
        FilterSettings::fromFiltersText(QStringLiteral(R"({"ZLibCompression":{"CompressMoreThan":"2048"}})"));
    QCOMPARE(zipOnly.compressMoreThan, 2048);
    QVERIFY(!zipOnly.provesKey());
    QVERIFY_THROWS_EXCEPTION(mv::Exception, FilterSettings::fromFiltersText(QStringLiteral("{nope")));
    QVERIFY_THROWS_EXCEPTION(mv::Exception, FilterSettings::fromFiltersText(QStringLiteral(R"({"PC1":{"Key":""}})")));
}

void TestFrames::valuesRoundTrip()
{
    const QDateTime when = mv::data::naiveDateTime(QDate(2026, 3, 9), QTime(14, 5, 6, 789));
    const QJsonValue json = QJsonObject{{"a", 1}, {"b", QJsonArray{"x", true}}};
    const QByteArray bytes("\x00\xff\x10", 3);
    const std::pair<ParamType, QVariant> cases[] = {
        {ParamType::Integer, QVariant(qint64(-7))},
        {ParamType::Int64, QVariant(qint64(1) << 60)},
        {ParamType::Double, QVariant(2.5)},
        {ParamType::Boolean, QVariant(true)},
        {ParamType::String, QVariant(QStringLiteral("ação ÇÃO"))},
        {ParamType::DateTime, QVariant(when)},
        {ParamType::Stream, QVariant(bytes)},
        {ParamType::Json, QVariant::fromValue(json)},
    };
    for (const auto& [type, value] : cases) {
        const QCborValue wire = encodeValue(type, value);
        const QVariant back = decodeValue(type, QCborValue::fromCbor(wire.toCbor()));
        if (type == ParamType::Json)
            QCOMPARE(back.value<QJsonValue>(), json);
        else
            QCOMPARE(back, value);
    }
    QCOMPARE(encodeValue(ParamType::DateTime, QVariant(when)).toString(), QStringLiteral("2026-03-09T14:05:06.789"));
    QVERIFY(!decodeValue(ParamType::Integer, QCborValue(QCborValue::Null)).isValid());
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, decodeValue(ParamType::Integer, QCborValue(QStringLiteral("1"))));
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, decodeValue(ParamType::DateTime, QCborValue(QStringLiteral("ontem"))));
}

void TestFrames::messagesMustBeOneMap()
{
    const QCborMap m{{QStringLiteral("op"), QStringLiteral("call")}};
    QCOMPARE(decodeMessage(encodeMessage(m)), m);
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, decodeMessage(QCborValue(5).toCbor()));
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, decodeMessage(encodeMessage(m) + "x"));
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, decodeMessage(QByteArray("\xbf", 1)));

    // Every kind a message carries, at the edges of the heads: the same bytes as Qt's codec
    // writes, read back to the same map, also when Qt writes them.
    QCborArray nested{qint64(0), qint64(23), qint64(24), qint64(255), qint64(256), qint64(65535), qint64(65536),
                      qint64(4294967296), std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
                      qint64(-1), qint64(-24), qint64(-25), 1.5, -0.0, QCborValue(QCborValue::Null),
                      QCborValue(QCborValue::Undefined), true, false};
    const QCborMap all{{QStringLiteral("id"), qint64(7)},
                       {QStringLiteral("texto"), QStringLiteral("ação ✓ %1").arg(QString(300, QLatin1Char('x')))},
                       {QStringLiteral("bytes"), QByteArray(70000, '\x01')},
                       {QStringLiteral("vazio"), QString()},
                       {QStringLiteral("lista"), nested},
                       {QStringLiteral("mapa"), QCborMap{{QStringLiteral("a"), QCborMap{{QStringLiteral("b"), 2}}}}}};
    QCOMPARE(encodeMessage(all), QCborValue(all).toCbor());
    QCOMPARE(decodeMessage(encodeMessage(all)), all);
    // What only Qt's reader takes still reads as before (a tag, a key that is a number).
    QCborMap tagged{{QStringLiteral("t"), QCborValue(QCborKnownTags::DateTimeString, QStringLiteral("2026-01-01"))}};
    tagged.insert(5, QStringLiteral("cinco"));
    QCOMPARE(decodeMessage(QCborValue(tagged).toCbor()), tagged);
    QCOMPARE(decodeMessage(encodeMessage(tagged)), tagged);
    // A half-read string or a map cut short is refused, not read in part.
    const QByteArray whole = encodeMessage(all);
    for (const qsizetype cut : {qsizetype(1), qsizetype(20), whole.size() / 2, whole.size() - 1})
        QVERIFY_THROWS_EXCEPTION(mv::ESocketError, decodeMessage(whole.left(cut)));
}

void TestFrames::viewsReadAsTheMap_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxItems");
    const auto cbor = [](std::initializer_list<int> b) {
        QByteArray out;
        for (const int c : b)
            out.append(char(c));
        return out;
    };
    const QCborMap answer{{QStringLiteral("id"), 7},
                          {QStringLiteral("result"), QCborMap{{QStringLiteral("packet"), QByteArray(300, '\x02')},
                                                              {QStringLiteral("sameHead"), true},
                                                              {QStringLiteral("parts"), 3}}}};
    const QCborMap error{{QStringLiteral("id"), -1},
                         {QStringLiteral("error"), QCborMap{{QStringLiteral("class"), QStringLiteral("EDatabaseError")},
                                                            {QStringLiteral("message"), QStringLiteral("ação ✓")}}}};
    QCborMap odd{{QStringLiteral("t"), QCborValue(QCborKnownTags::DateTimeString, QStringLiteral("2026-01-01"))},
                 {QStringLiteral("lista"), QCborArray{1, 2.5, QStringLiteral("x")}},
                 {QStringLiteral("f"), 7.9},
                 {QStringLiteral("n"), QCborValue(QCborValue::Null)},
                 {QStringLiteral("min"), std::numeric_limits<qint64>::min()},
                 {QStringLiteral("max"), std::numeric_limits<qint64>::max()},
                 {QStringLiteral("no"), false}};
    odd.insert(5, QStringLiteral("cinco"));
    QTest::newRow("answer") << encodeMessage(answer) << MaxMessageItems;
    QTest::newRow("error") << encodeMessage(error) << MaxMessageItems;
    QTest::newRow("tags, numbers as keys, doubles") << QCborValue(odd).toCbor() << MaxMessageItems;
    QTest::newRow("empty") << encodeMessage({}) << MaxMessageItems;
    // {"f": 2.5 as a half, "id": -3.75 as a single}
    QTest::newRow("short floats") << cbor({0xa2, 0x61, 'f', 0xf9, 0x41, 0x00, 0x62, 'i', 'd', 0xfa, 0xc0, 0x70, 0x00, 0x00})
                                  << MaxMessageItems;
    // {"id": 7} with its key in two pieces, then the same key twice.
    QTest::newRow("key in pieces") << cbor({0xa1, 0x7f, 0x61, 'i', 0x61, 'd', 0xff, 0x07}) << MaxMessageItems;
    QTest::newRow("key twice") << cbor({0xa2, 0x62, 'i', 'd', 0x01, 0x62, 'i', 'd', 0x02}) << MaxMessageItems;
    // {"packet": h'0102'} in two pieces, inside {"result": ...}.
    QTest::newRow("bytes in pieces") << cbor({0xa1, 0x66, 'r', 'e', 's', 'u', 'l', 't', 0xa1, 0x66, 'p', 'a', 'c', 'k',
                                              'e', 't', 0x5f, 0x41, 1, 0x41, 2, 0xff})
                                     << MaxMessageItems;
    // Refused alike:
    QTest::newRow("not a map") << QCborValue(5).toCbor() << MaxMessageItems;
    QTest::newRow("bytes after the map") << encodeMessage(answer) + "x" << MaxMessageItems;
    QTest::newRow("cut in the packet") << encodeMessage(answer).left(40) << MaxMessageItems;
    QTest::newRow("cut after a key") << encodeMessage(answer).left(4) << MaxMessageItems;
    QTest::newRow("text not UTF-8") << cbor({0xa1, 0x61, 'm', 0x62, 0xc3, 0x28}) << MaxMessageItems;
    QTest::newRow("key not UTF-8") << cbor({0xa1, 0x62, 0xc3, 0x28, 0x01}) << MaxMessageItems;
    QTest::newRow("array longer than the bytes") << cbor({0xa1, 0x61, 'l', 0x9a, 0x7f, 0xff, 0xff, 0xff})
                                                 << MaxMessageItems;
    QTest::newRow("over the item budget") << encodeMessage(answer) << qint64(6);
}

void TestFrames::viewsReadAsTheMap()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxItems);
    QCborMap map;
    QString mapError;
    try {
        map = decodeMessage(bytes, maxItems);
    } catch (const mv::ESocketError& e) {
        mapError = e.message();
    }
    std::optional<MessageView> view;
    try {
        view.emplace(bytes, maxItems);
    } catch (const mv::ESocketError& e) {
        QCOMPARE(e.message(), mapError);
        return;
    }
    QVERIFY2(mapError.isEmpty(), qPrintable(mapError));
    QCOMPARE(view->toMap(), map);
    // Member by member, in QCborValue's meanings, one level down too.
    const auto same = [](const MessageValue& v, const QCborValue& m) {
        QCOMPARE(v.isUndefined(), m.isUndefined());
        QCOMPARE(v.toInteger(-2), m.toInteger(-2));
        QCOMPARE(v.toBool(), m.toBool());
        QCOMPARE(v.toString(), m.toString());
        QCOMPARE(v.toByteArray(), m.toByteArray());
        QCOMPARE(v.toMap(), m.toMap());
        QCOMPARE(v.toView().toMap(), m.toMap());
    };
    for (const char* key : {"id", "result", "error", "t", "lista", "f", "n", "min", "max", "no", "cinco", "absent"}) {
        const QLatin1StringView k(key);
        same(view->value(k), map.value(k));
        if (QTest::currentTestFailed())
            QFAIL(key);
        const MessageView inner = view->value(k).toView();
        for (const char* sub : {"packet", "sameHead", "parts", "message", "class"})
            same(inner.value(QLatin1StringView(sub)), map.value(k).toMap().value(QLatin1StringView(sub)));
    }
    QCOMPARE(view->contains(QLatin1String("id")), map.contains(QLatin1String("id")));
}

void TestFrames::startedTasksRunOnce()
{
    // A frame packed ahead runs on a worker, or on its waiter when every worker is busy: with
    // all of them held, wait() must still return, having run the task exactly once.
    mv::WorkerPool& pool = mv::WorkerPool::shared();
    std::atomic<bool> release{false};
    std::atomic<int> held{0};
    std::thread occupier([&] {
        pool.forEach(std::size_t(pool.workers()) + 1, [&](std::size_t) {
            ++held;
            while (!release)
                std::this_thread::yield();
        });
    });
    while (held < pool.workers() + 1)
        std::this_thread::yield();
    std::atomic<int> runs{0};
    mv::WorkerPool::Task busy = pool.start([&] { ++runs; });
    busy.wait();
    QCOMPARE(runs.load(), 1);
    QVERIFY(!busy.pending());
    release = true;
    occupier.join();

    // Free workers take them; a handle that goes waits for its task.
    std::atomic<int> done{0};
    {
        std::vector<mv::WorkerPool::Task> tasks;
        for (int i = 0; i < 20; ++i)
            tasks.push_back(pool.start([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++done;
            }));
    }
    QCOMPARE(done.load(), 20);
    // A large frame packed from inside a task (pieces on the same pool) comes out whole.
    const FrameCodec codec(filters(), Direction::ServerToClient);
    QByteArray plain(3 * 65536 + 11, Qt::Uninitialized);
    for (qsizetype i = 0; i < plain.size(); ++i)
        plain[i] = char(i * 7 % 251);
    QByteArray frame;
    pool.start([&] { frame = codec.encode(plain); }).wait();
    QCOMPARE(FrameCodec::flagsOf(frame), quint8(FrameCodec::Compressed));
    QCOMPARE(codec.decodeBody(frame.mid(4)), plain);
}

QTEST_APPLESS_MAIN(TestFrames)
#include "tst_wire_frames.moc"

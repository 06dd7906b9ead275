// The wire through the whole stack, each figure against its floor measured in the same run:
//   1. opening 10,000 rows x 20 columns (client dataset <- TCP loopback with both filters <- server
//      <- SQLite) vs stepping the same SELECT with sqlite3 in one process;
//   2. a key navigation (one row by key, packet records 1) on a 100,000-row table vs one raw
//      loopback request/response of the same sizes plus the sqlite3 step of the same statement;
//   3. applying 1 master + 100 orders + 1,000 processes (inserts) in one call vs the same inserts
//      by sqlite3 in one transaction;
//   4. wire bytes of the 10,000-row answer vs gzip -6 of the same rows as CSV.
// Prints each time, its floor and the ratio. An argument (open, navigate, apply, bytes) runs only
// that figure, for profiling.

#include "Figures.h"
#include "WireTables.h"
#include "DataService.h"
#include "Deflate.h"
#include "DataServiceBackend.h"
#include "DataSet.h"
#include "HeapTuning.h"
#include "DateTimeValue.h"
#include "Exceptions.h"
#include "FrameCodec.h"
#include "Message.h"
#include "PacketCodec.h"
#include "ProviderConnection.h"
#include "ProviderRegistry.h"
#include "Server.h"
#include "Socket.h"
#include "SqlConnection.h"
#include "TcpTransport.h"
#include "Tls.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <arpa/inet.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using namespace wire;

namespace {


/// Milliseconds one call of fn takes.
double timeMs(const std::function<void()>& fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Times fn runs times and returns the median; with an odd count, that is one actual sample.
double medianMs(int runs, const std::function<void()>& fn)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i)
        t.push_back(timeMs(fn));
    return bench::figures(std::move(t)).median;
}

/// Medians of the stack and of its floor measured in turns (each going first every other run),
/// so that both meet the same machine: a drifting clock or load shifts both, not the ratio.
std::pair<double, double> pairedMedianMs(int runs, const std::function<void()>& stack,
                                         const std::function<void()>& floor)
{
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        // Even runs time the stack first and odd runs time the floor first; with 9 runs, the stack
        // goes first 5 times.
        if (i % 2 == 0) {
            a.push_back(timeMs(stack));
            b.push_back(timeMs(floor));
        } else {
            b.push_back(timeMs(floor));
            a.push_back(timeMs(stack));
        }
    }
    return {bench::figures(std::move(a)).median, bench::figures(std::move(b)).median};
}

/// One raw loopback request/response of the given sizes (no framing, no work).
/// A raw loopback exchange of fixed sizes: one request written, one answer read, against an
/// echo thread on a socket of the same kind the client uses.
class RawEcho {
public:
    RawEcho(int requestBytes, int answerBytes) : m_request(requestBytes, 'r'), m_answerBytes(answerBytes)
    {
        // sin_port is left at 0, so the kernel picks a free port; getsockname reads it back into a
        // for the client's connect.
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listener, 1);
        socklen_t len = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        // The thread accepts one connection, then reads one request and writes one answer per
        // round; it leaves only through an mv::Exception, and join in the destructor waits on
        // that.
        m_echo = std::thread([this, requestBytes, answerBytes] {
            mv::net::Socket s(::accept(m_listener, nullptr, nullptr));
            const QByteArray answer(answerBytes, 'a');
            try {
                for (;;) {
                    s.readExact(std::size_t(requestBytes), true);
                    s.writeAll(answer);
                }
            } catch (const mv::Exception&) {
            }
        });
        // Connecting after listen is enough even before accept runs, because the backlog of 1
        // holds the connection.
        m_client = mv::net::Socket::connectTo(QStringLiteral("127.0.0.1"), ntohs(a.sin_port), 5000);
        // 20 untimed exchanges come before any figure.
        for (int i = 0; i < 20; ++i) // warm-up
            exchange();
    }
    // The client is closed before join, so the echo thread's next read can end its loop.
    ~RawEcho()
    {
        m_client.close();
        m_echo.join();
        ::close(m_listener);
    }
    // Writes the whole request and then blocks for exactly m_answerBytes.
    void exchange()
    {
        m_client.writeAll(m_request);
        m_client.readExact(std::size_t(m_answerBytes));
    }

private:
    int m_listener = -1;
    QByteArray m_request;
    int m_answerBytes;
    std::thread m_echo;
    mv::net::Socket m_client;
};

// Read only at exit, to choose the return code.
bool g_over = false; // any figure over its target makes the run fail

// The ratio is value / floor, and the unit cancels out; !(ratio <= target) also counts a NaN ratio
// such as 0 / 0 as over.
void report(const char* what, double value, double floor, const char* unit, double target)
{
    const double ratio = value / floor;
    g_over = g_over || !(ratio <= target);
    std::printf("%-44s %10.3f %s   floor %10.3f %s   ratio %5.2f  (target <= %.1f) %s\n", what, value, unit, floor, unit,
                ratio, target, ratio <= target ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    mv::keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString dbFile = dir.filePath(QStringLiteral("bench.sqlite"));
    // Both the server's backend and this process's own handle open the same file, so floors and
    // stack read the same rows.
    createBenchDatabase(dbFile);
    sqlite3* db = nullptr;
    sqlite3_open(dbFile.toUtf8().constData(), &db);
    const QString digest = benchDigest();
    auto backend = benchBackend(dbFile);
    const srv::ServerSettings settings = benchSettings(dir.path(), dbFile);
    srv::Server server(settings, backend);
    server.start();
    // The client's trust holds the server's certificate fingerprint.
    const mv::net::TlsTrust trust{server.certificateFingerprint(), {}};

    mv::net::SqlConnection conn;
    conn.params() = mv::net::SqlConnection::buildParams(QStringLiteral("127.0.0.1"), QStringLiteral("tcp/ip"),
                                                        server.tcpPort(), kKey, kCustomer, QStringLiteral("BENCH"),
                                                        digest, 50);
    conn.setServerTrust(trust);
    conn.open();
    mv::net::ProviderConnection dsp;
    dsp.setServerClassName(QStringLiteral("TSMBench"));
    dsp.setConnection(&conn);

    std::printf("bench_wire: client -> TCP loopback (TLS 1.3 + zlib) -> stand-in server -> SQLite\n");
    // With no argument, every figure runs; otherwise only the one whose name matches exactly.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    mv::net::FilterSettings filters;
    filters.transportKey = kKey;
    filters.compressMoreThan = 1024;
    // Each figure's block calls wanted with its own name.
    auto wanted = [&only](const char* figure) { return only.isEmpty() || only == QLatin1String(figure); };

    // 1. whole-stack open of 10,000 x 20.
    if (wanted("open")) {
        std::shared_ptr<mv::data::Provider> wide = dsp.provider(QStringLiteral("dspTBENCH"));
        int opened = 0;
        auto openWide = [&] {
            mv::data::DataSet ds;
            ds.setProvider(wide);
            ds.setPacketRecords(-1);
            ds.open();
            opened = ds.recordCount();
        };
        // One untimed open first, to warm the connection and the caches.
        openWide();
        // The floor steps the same SELECT in this process, with no network and no encoding.
        const auto [openMs, stepMs] = pairedMedianMs(9, openWide, [&] { stepAll(db, "SELECT * FROM TBENCH"); });
        // opened holds the row count of the last open run.
        if (opened != WideRows)
            std::printf("  (opened %d rows, expected %d)\n", opened, WideRows);
        report("open 10,000 x 20 through the stack", openMs, stepMs, "ms", 3.0);
        {
            // Where the time of the open goes.
            srv::Session session;
            // A session built by hand lets the backend be called directly, without the wire.
            session.userName = QStringLiteral("BENCH");
            session.userCode = 50;
            session.administrator = true;
            mv::data::DataPacket packet;
            // Rows into a DataPacket, encoded separately just below; streamMs instead steps rows
            // straight into bytes.
            const double serverMs = medianMs(5, [&] {
                packet = backend->getRecords(session, QStringLiteral("TSMBench"), QStringLiteral("dspTBENCH"), {}, {}, -1);
            });
            QByteArray bytes;
            const double encMs = medianMs(5, [&] { bytes = mv::data::encodePacket(packet); });
            // What the server sends: the rows stepped straight into the packet's bytes.
            const double streamMs = medianMs(5, [&] {
                bytes = backend->getRecordsEncoded(session, QStringLiteral("TSMBench"), QStringLiteral("dspTBENCH"), {},
                                                   {}, -1);
            });
            const double decMs = medianMs(5, [&] { mv::data::decodePacket(bytes); });
            mv::net::FilterSettings f;
            f.transportKey = kKey;
            f.compressMoreThan = 1024;
            // One codec per direction: a frame encoded server-to-client is decoded by the
            // client-to-server codec, as the two ends would do.
            const mv::net::FrameCodec sc(f, mv::net::Direction::ServerToClient);
            const mv::net::FrameCodec cc(f, mv::net::Direction::ClientToServer);
            QByteArray frame;
            const QByteArray msg = mv::net::encodeMessage(QCborMap{{QStringLiteral("packet"), bytes}});
            const double fEncMs = medianMs(5, [&] { frame = sc.encode(msg); });
            // When ZM_BENCH_DUMP names a file, the unframed message is written there.
            if (qEnvironmentVariableIsSet("ZM_BENCH_DUMP")) {
                QFile dump(qEnvironmentVariable("ZM_BENCH_DUMP"));
                dump.open(QIODevice::WriteOnly);
                dump.write(msg);
            }
            // decodeBody is given the frame without its first four bytes.
            const double fDecMs = medianMs(5, [&] { cc.decodeBody(frame.mid(4)); });
            // The envelope around the packet: the answer message built and read back.
            const double envelopeMs = medianMs(5, [&] {
                const QByteArray answer = mv::net::encodeMessage(
                    QCborMap{{QStringLiteral("id"), 1},
                             {QStringLiteral("result"), QCborMap{{QStringLiteral("packet"), bytes}}}});
                const QCborMap back = mv::net::decodeMessage(answer);
                // The round trip must give back a packet of the same size.
                if (back.value(QLatin1String("result")).toMap().value(QLatin1String("packet")).toByteArray().size() != bytes.size())
                    std::printf("  (envelope lost bytes)\n");
            });
            std::printf("  answer envelope (message around the packet, both ends) %.1f ms\n", envelopeMs);
            const double loadMs = medianMs(5, [&] {
                mv::data::DataSet ds;
                ds.loadFromPacket(packet);
            });
            // The full round trip through the provider connection, without building a DataSet.
            const double callMs = medianMs(5, [&] { dsp.getRecords(QStringLiteral("dspTBENCH"), {}, {}, -1); });
            std::printf("  getRecords call alone %.1f ms\n", callMs);
            std::printf("  open breakdown: server query straight into packet bytes %.1f ms (as rows %.1f, then encode "
                        "%.1f), decode %.1f, frame out %.1f, frame in %.1f, dataset load %.1f\n",
                        streamMs, serverMs, encMs, decMs, fEncMs, fDecMs, loadMs);
        }

    }

    // 2. key navigation on 100,000 rows.
    if (wanted("navigate")) {
        const QString byKey = QStringLiteral("SELECT * FROM TBIG WHERE (TBIG.ID = :Incremento)");
        int key = 1;
        // Steps the key by 7919 each call and asks for row key % BigRows + 1; if BigRows is
        // 100,000, key 1 becomes 7920 and row 7921 is asked for.
        auto navigate = [&] {
            key = key % BigRows + 7919;
            dsp.getRecords(QStringLiteral("dspTBIG"), byKey,
                           {{QStringLiteral("Incremento"), mv::data::FieldType::Integer, key % BigRows + 1}}, 1);
        };
        // 50 untimed navigations come first.
        for (int i = 0; i < 50; ++i)
            navigate();
        // Sizes of that exchange on the wire, for the raw floor.
        const mv::net::FrameCodec codec(filters, mv::net::Direction::ClientToServer);
        // The exchange as the client holds the head: the request names it, the answer leaves it out.
        srv::Session benchUser;
        benchUser.userName = QStringLiteral("BENCH");
        benchUser.userCode = 50;
        benchUser.administrator = true;
        // A fixed key, used only to size the frames.
        const mv::data::Params prm{{QStringLiteral("Incremento"), mv::data::FieldType::Integer, 4242}};
        mv::data::PacketHead head;
        // The first call returns the full packet with its head; passing head.digest to the second
        // lets the server leave the head out, which omitted reports.
        const mv::data::DataPacket onePacket = mv::data::decodePacket(
            backend->getRecordsEncoded(benchUser, QStringLiteral("TSMBench"), QStringLiteral("dspTBIG"), byKey, prm, 1),
            head);
        bool omitted = false;
        const QByteArray headless = backend->getRecordsEncoded(benchUser, QStringLiteral("TSMBench"),
                                                               QStringLiteral("dspTBIG"), byKey, prm, 1, head.digest,
                                                               &omitted);
        if (!omitted)
            std::printf("  (the server sent the head again)\n");
        // The request as the client sends it, naming the head it already holds.
        const QByteArray reqFrame = codec.encode(mv::net::encodeMessage(QCborMap{
            {QStringLiteral("op"), QStringLiteral("getRecords")}, {QStringLiteral("id"), 1},
            {QStringLiteral("class"), QStringLiteral("TSMBench")}, {QStringLiteral("provider"), QStringLiteral("dspTBIG")},
            {QStringLiteral("commandText"), byKey}, {QStringLiteral("params"), mv::data::encodeParams(prm)},
            {QStringLiteral("packetRecords"), 1}, {QStringLiteral("knownHead"), head.digest}}));
        // The answer without the head, marked sameHead; these two sizes shape the raw exchange.
        const QByteArray ansFrame = codec.encode(mv::net::encodeMessage(
            QCborMap{{QStringLiteral("id"), 1},
                     {QStringLiteral("result"),
                      QCborMap{{QStringLiteral("packet"), headless}, {QStringLiteral("sameHead"), true}}}}));
        // The floor: a raw exchange of the same sizes, then the server's statement stepped, prepared
        // once as the server keeps it; taken in turns with the navigations.
        RawEcho raw(int(reqFrame.size()), int(ansFrame.size()));
        int k2 = 1;
        sqlite3_stmt* byId = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT * FROM TBIG WHERE (TBIG.ID = ?)", -1, &byId, nullptr), db);
        // The difference in the server log's getRecords count around the timed part gives the
        // round trips made.
        const int before = server.log().count(QStringLiteral("getRecords"));
        // 301 pairs, an odd count, so each median is a single sample.
        const auto [navMs, floorMs] = pairedMedianMs(301, navigate, [&] {
            raw.exchange();
            // The floor walks keys with the same stride of 7919 as navigate.
            k2 = (k2 + 7919) % BigRows + 1;
            sqlite3_bind_int(byId, 1, k2);
            readRows(byId);
            sqlite3_reset(byId);
        });
        const int trips = server.log().count(QStringLiteral("getRecords")) - before;
        sqlite3_finalize(byId);
        std::printf("  key navigation: %d round trips for %d navigations; request %lld B, answer %lld B\n", trips, 301,
                    qlonglong(reqFrame.size()), qlonglong(ansFrame.size()));
        report("key navigation (1 row of 100,000)", navMs, floorMs, "ms", 3.0);
        {
            // Server work alone, the packet decode after a known head, and the frame work of both
            // directions.
            const double serverMs = medianMs(301, [&] {
                backend->getRecordsEncoded(benchUser, QStringLiteral("TSMBench"), QStringLiteral("dspTBIG"), byKey, prm,
                                           1, head.digest, &omitted);
            });
            const double codecMs = medianMs(301, [&] { mv::data::decodePacketAfterHead(headless, head.def); });
            const mv::net::FrameCodec sc(filters, mv::net::Direction::ServerToClient);
            const double framesMs = medianMs(301, [&] {
                codec.decodeBody(sc.encode(reqFrame).mid(4));
                codec.encode(ansFrame);
            });
            std::printf("  navigation breakdown: server %.3f ms, packet decode %.3f, frames %.3f\n", serverMs, codecMs,
                        framesMs);
        }

    }

    // 3. apply 1 + 100 + 1,000 inserts.
    if (wanted("apply")) {
        // Asked with a count of 0; only the packet's def is used, to build deltas.
        const mv::data::DataPacket treeDef = dsp.getRecords(QStringLiteral("dspTree"), {}, {}, 0);
        const mv::data::PacketDef& mDef = treeDef.def;
        int master = 0;
        std::uint64_t ref = 0;
        // Each delta gets a new master id from master, so no applied tree clashes with an earlier
        // one.
        auto makeTree = [&](int id) { return treeDelta(mDef, id, ref); };
        const int applyBefore = server.log().count(QStringLiteral("applyUpdates"));
        constexpr int ApplyRuns = 15;
        std::vector<mv::data::Delta> deltas;
        // All 15 deltas are built before timing, so the timed apply only sends them; next picks
        // them in order.
        for (int i = 0; i < ApplyRuns; ++i)
            deltas.push_back(makeTree(++master));
        sqlite3* floorDb = nullptr;
        // A separate database file, so the floor's rows do not meet the server's.
        sqlite3_open(dir.filePath(QStringLiteral("floor.sqlite")).toUtf8().constData(), &floorDb);
        // The server's own journal settings, so that the floor pays the same commit.
        check(sqlite3_exec(floorDb, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), floorDb);
        check(sqlite3_exec(floorDb, kTreeTables, nullptr, nullptr, nullptr), floorDb);
        int floorMaster = 0;
        std::size_t next = 0;
        // The floor prepares its three statements inside each timed run, in one transaction.
        const auto [applyMs, insertMs] = pairedMedianMs(ApplyRuns, [&] {
            const mv::data::ApplyResult r = dsp.applyUpdates(QStringLiteral("dspTree"), deltas[next++], 0);
            if (!r.committed || r.errorCount)
                std::printf("  apply refused: %s\n", r.errors.empty() ? "" : qPrintable(r.errors[0].message));
        }, [&] {
            const int id = ++floorMaster;
            sqlite3_stmt *m = nullptr, *d = nullptr, *p = nullptr;
            sqlite3_exec(floorDb, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_prepare_v2(floorDb, "INSERT INTO TB_M (ID, NOME) VALUES (?, ?)", -1, &m, nullptr);
            sqlite3_prepare_v2(floorDb, "INSERT INTO TB_D (ID_M, ID, TITULO, QTDE) VALUES (?, ?, ?, ?)", -1, &d, nullptr);
            sqlite3_prepare_v2(floorDb, "INSERT INTO TB_DD (ID_M, ID_D, ID, TAREFA, HORAS, COD_MAQUINA) VALUES (?, ?, ?, ?, ?, ?)",
                               -1, &p, nullptr);
            sqlite3_bind_int(m, 1, id);
            sqlite3_bind_text(m, 2, "MESTRE", -1, SQLITE_STATIC);
            sqlite3_step(m);
            // 100 orders × 10 processes = 1,000 rows, plus 100 orders and 1 master: 1,101 rows.
            for (int o = 1; o <= 100; ++o) {
                const QByteArray title = "ORDEM " + QByteArray::number(o);
                sqlite3_bind_int(d, 1, id);
                sqlite3_bind_int(d, 2, o);
                sqlite3_bind_text(d, 3, title.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(d, 4, 2.5);
                sqlite3_step(d);
                sqlite3_reset(d);
                for (int q = 1; q <= 10; ++q) {
                    sqlite3_bind_int(p, 1, id);
                    sqlite3_bind_int(p, 2, o);
                    sqlite3_bind_int(p, 3, q);
                    sqlite3_bind_text(p, 4, "FRESAR", -1, SQLITE_STATIC);
                    sqlite3_bind_double(p, 5, 1.25);
                    sqlite3_bind_int(p, 6, q);
                    sqlite3_step(p);
                    sqlite3_reset(p);
                }
            }
            sqlite3_finalize(m);
            sqlite3_finalize(d);
            sqlite3_finalize(p);
            sqlite3_exec(floorDb, "COMMIT", nullptr, nullptr, nullptr);
        });
        // Round trips made during the 15 applies, counted from the server log.
        const int applyTrips = server.log().count(QStringLiteral("applyUpdates")) - applyBefore;
        std::printf("  apply: %d round trips for %d applies of 1,101 rows\n", applyTrips, ApplyRuns);
        report("apply 1 + 100 + 1,000 inserts", applyMs, insertMs, "ms", 3.0);
        {
            srv::Session session;
            session.userName = QStringLiteral("BENCH");
            session.userCode = 50;
            session.administrator = true;
            std::vector<mv::data::Delta> direct;
            // Master ids continue after the 15 applied ones (16 to 22), again avoiding clashes.
            for (int i = 0; i < 7; ++i)
                direct.push_back(makeTree(++master));
            std::size_t at = 0;
            const double serverMs = medianMs(7, [&] {
                backend->applyUpdates(session, QStringLiteral("TSMBench"), QStringLiteral("dspTree"), direct[at++], 0);
            });
            // The codec round trip of the first delta only.
            const double codecMs = medianMs(7, [&] { mv::data::decodeDelta(mv::data::encodeDelta(deltas[0])); });
            std::printf("  apply breakdown: server resolver %.1f ms, delta codec %.1f\n", serverMs, codecMs);
        }
        sqlite3_close(floorDb);

    }

    // 4. wire bytes of the 10,000-row answer.
    // The cost of a TLS connection (connect, handshake, proof of the transport key) next to a
    // plain TCP connect to the same port, with min, median and max of several runs.
    if (wanted("handshake")) {
        mv::net::Endpoint ep;
        ep.host = QStringLiteral("127.0.0.1");
        ep.port = server.tcpPort();
        ep.filters = filters;
        ep.trust = trust;
        std::vector<double> plain, full, resumed;
        int resumedCount = 0;
        // A login after each open brings the session ticket in (it follows the handshake); only
        // the open is timed.
        const QCborMap login{{QStringLiteral("op"), QStringLiteral("connect")},
                             {QStringLiteral("id"), 1},
                             {QStringLiteral("params"),
                              QCborMap{{QStringLiteral("UsuarioChave"), kCustomer},
                                       {QStringLiteral("UsuarioLogin"), QStringLiteral("BENCH")},
                                       {QStringLiteral("UsuarioSenha"), digest},
                                       {QStringLiteral("UsuarioVersao"), QStringLiteral("50")}}}};
        // Each round times a plain TCP connect, then clears cached sessions, so the first TLS open
        // is full and the second may resume with the ticket the login brought.
        for (int i = 0; i < 41; ++i) {
            plain.push_back(timeMs([&] { mv::net::Socket::connectTo(ep.host, ep.port, 5000).close(); }));
            mv::net::TlsClientContext::forgetSessions();
            for (const bool again : {false, true}) {
                mv::net::TcpTransport t(ep);
                (again ? resumed : full).push_back(timeMs([&] { t.open(); }));
                // Only opens that actually resumed are counted.
                resumedCount += again && t.resumed() ? 1 : 0;
                t.exchange(login, {});
                t.close();
            }
        }
        const bench::Figures p = bench::figures(plain), f = bench::figures(full), r = bench::figures(resumed);
        std::printf("  connect per connection (min / median / max of 41): plain TCP connect %.3f / %.3f / %.3f ms (floor); "
                    "TLS connect + handshake + proof, full %.3f / %.3f / %.3f ms, resumed %.3f / %.3f / %.3f ms "
                    "(%d of 41 resumed)\n",
                    p.min, p.median, p.max, f.min, f.median, f.max, r.min, r.median, r.max, resumedCount);
    }

    if (wanted("bytes")) {
        // The packet is fetched through the stack and re-framed as the server would send it, so
        // its compressed size is what crosses the wire.
        const mv::data::DataPacket widePacket = dsp.getRecords(QStringLiteral("dspTBENCH"), {}, {}, -1);
        const mv::net::FrameCodec serverCodec(filters, mv::net::Direction::ServerToClient);
        const QByteArray wideFrame = serverCodec.encode(mv::net::encodeMessage(
            QCborMap{{QStringLiteral("id"), 1},
                     {QStringLiteral("result"), QCborMap{{QStringLiteral("packet"), mv::data::encodePacket(widePacket)}}}}));
        // The same rows as CSV, read from this process's own handle.
        const QByteArray csv = csvOf(db, "SELECT * FROM TBENCH");
        const QByteArray gz = bench::deflateBytes(csv, true);
        std::printf("  CSV %lld B, gzip -6 %lld B\n", qlonglong(csv.size()), qlonglong(gz.size()));
        // Both sizes are in KiB, so the ratio is unchanged by the unit; the target is 1.2.
        report("wire bytes of the 10,000-row answer", double(wideFrame.size()) / 1024.0, double(gz.size()) / 1024.0, "KiB", 1.2);
    }

    // The client closes first, then the server stops, then the floor's handle closes.
    conn.close();
    server.stop();
    sqlite3_close(db);
    // Exits with status 1 when any figure went over its target.
    return g_over ? 1 : 0;
}

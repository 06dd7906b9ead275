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
#include "DataService.h"
#include "Deflate.h"
#include "DataServiceBackend.h"
#include "DataSet.h"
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

namespace {

constexpr int WideRows = 10000;
constexpr int BigRows = 100000;
const QString kKey = QStringLiteral("Bench0Key1234567-h8Tq2Lw9Zr4Xn6Vc");
const QString kCustomer = QStringLiteral("000.000.001");

/// Milliseconds one call of fn takes.
double timeMs(const std::function<void()>& fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e6;
}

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

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw mv::EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
}

const char* kColumns =
    "ID INTEGER NOT NULL PRIMARY KEY, COD_EMPRESA INTEGER, COD_OS INTEGER, QTDE INTEGER, COD_CLIENTE INTEGER, "
    "COD_MAQUINA INTEGER, COD_TP INTEGER, HORAS DOUBLE, VALOR DOUBLE, PESO DOUBLE, FATOR DOUBLE, "
    "TITULO VARCHAR(100), DESCRICAO VARCHAR(100), CLIENTE VARCHAR(60), MATERIAL VARCHAR(40), OBS VARCHAR(100), "
    "DT_ENTRADA DATETIME, DT_PREVISTA DATETIME, DT_ALTERACAO DATETIME, INATIVO INTEGER";

/// Fills `table` with `rows` rows of twenty mixed columns, some nulls, words that repeat.
void fill(sqlite3* db, const char* table, int rows)
{
    check(sqlite3_exec(db, QByteArray(QByteArray("CREATE TABLE ") + table + " (" + kColumns + ")").constData(), nullptr, nullptr,
                       nullptr),
          db);
    const char* words[] = {"MOLDE", "USINAGEM", "FRESA CNC", "ELETROEROSÃO", "RETÍFICA", "MONTAGEM", "AJUSTE",
                           "TRATAMENTO TÉRMICO", "INSPEÇÃO"};
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, QByteArray(QByteArray("INSERT INTO ") + table + " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)").constData(),
                             -1, &st, nullptr),
          db);
    QRandomGenerator random(42);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (int r = 1; r <= rows; ++r) {
        auto nullish = [&random] { return random.bounded(10) == 0; };
        sqlite3_bind_int(st, 1, r);
        sqlite3_bind_int(st, 2, 1);
        sqlite3_bind_int(st, 3, 1000 + r / 7);
        sqlite3_bind_int(st, 4, int(random.bounded(500)));
        nullish() ? sqlite3_bind_null(st, 5) : sqlite3_bind_int(st, 5, int(random.bounded(100000)));
        sqlite3_bind_int(st, 6, int(random.bounded(60)));
        sqlite3_bind_int(st, 7, int(random.bounded(12)));
        for (int c = 8; c <= 11; ++c)
            nullish() ? sqlite3_bind_null(st, c) : sqlite3_bind_double(st, c, double(random.bounded(100000)) / 100.0);
        for (int c = 12; c <= 16; ++c) {
            if (nullish()) {
                sqlite3_bind_null(st, c);
                continue;
            }
            const QByteArray text = QByteArray(words[random.bounded(9)]) + ' ' + QByteArray::number(random.bounded(1000));
            sqlite3_bind_text(st, c, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        for (int c = 17; c <= 19; ++c) {
            const QByteArray dt = mv::data::naiveDateTime(QDate(2024, 1, 1).addDays(random.bounded(700)), QTime(random.bounded(24), 0))
                                      .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                      .toLatin1();
            sqlite3_bind_text(st, c, dt.constData(), int(dt.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int(st, 20, random.bounded(2));
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

const char* kTreeTables = "CREATE TABLE TB_M (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40));"
                          "CREATE TABLE TB_D (ID_M INTEGER NOT NULL, ID INTEGER NOT NULL, TITULO VARCHAR(60), "
                          "QTDE DOUBLE, PRIMARY KEY (ID_M, ID));"
                          "CREATE TABLE TB_DD (ID_M INTEGER NOT NULL, ID_D INTEGER NOT NULL, ID INTEGER NOT NULL, "
                          "TAREFA VARCHAR(60), HORAS DOUBLE, COD_MAQUINA INTEGER, PRIMARY KEY (ID_M, ID_D, ID));";

/// Reads every column of every row of a prepared statement, as a client of sqlite3 would.
qint64 readRows(sqlite3_stmt* st)
{
    qint64 sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                sum += qint64(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                sum += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                         sqlite3_column_bytes(st, c)).size();
                break;
            default:
                break;
            }
        }
    }
    return sum;
}

qint64 stepAll(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    const qint64 sum = readRows(st);
    sqlite3_finalize(st);
    return sum;
}


QByteArray csvOf(sqlite3* db, const char* sql)
{
    QByteArray csv;
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
            if (c)
                csv += ',';
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                csv += '"' + QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) + '"';
            else if (sqlite3_column_type(st, c) != SQLITE_NULL)
                csv += reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        }
        csv += '\n';
    }
    sqlite3_finalize(st);
    return csv;
}

/// One raw loopback request/response of the given sizes (no framing, no work).
/// A raw loopback exchange of fixed sizes: one request written, one answer read, against an
/// echo thread on a socket of the same kind the client uses.
class RawEcho {
public:
    RawEcho(int requestBytes, int answerBytes) : m_request(requestBytes, 'r'), m_answerBytes(answerBytes)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listener, 1);
        socklen_t len = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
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
        m_client = mv::net::Socket::connectTo(QStringLiteral("127.0.0.1"), ntohs(a.sin_port), 5000);
        for (int i = 0; i < 20; ++i) // warm-up
            exchange();
    }
    ~RawEcho()
    {
        m_client.close();
        m_echo.join();
        ::close(m_listener);
    }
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

bool g_over = false; // any figure over its target makes the run fail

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
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString dbFile = dir.filePath(QStringLiteral("bench.sqlite"));
    { srv::DataService create(dbFile); }
    sqlite3* db = nullptr;
    sqlite3_open(dbFile.toUtf8().constData(), &db);
    fill(db, "TBENCH", WideRows);
    fill(db, "TBIG", BigRows);
    check(sqlite3_exec(db, kTreeTables, nullptr, nullptr, nullptr), db);
    const QString digest = QString::fromLatin1(QCryptographicHash::hash("BENCH", QCryptographicHash::Md5).toHex().toUpper());
    check(sqlite3_exec(db, QByteArray("INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, SENHA, SUPER_USUARIO, ACESSO_ZARVIK_MELVANE, "
                            "INATIVO) VALUES (1, 50, 'BENCH', '" + digest.toLatin1() + "', 1, 1, 0)").constData(),
                       nullptr, nullptr, nullptr),
          db);

    auto backend = std::make_shared<srv::DataServiceBackend>(dbFile);
    for (const char* t : {"TBENCH", "TBIG"}) {
        srv::ProviderDef p;
        p.serverClass = QStringLiteral("TSMBench");
        p.name = QStringLiteral("dsp") + QLatin1String(t);
        p.sql = QStringLiteral("SELECT * FROM ") + QLatin1String(t);
        p.table = QLatin1String(t);
        backend->service().providers().add(p);
    }
    srv::DetailDef dd{QStringLiteral("qryTB_DD"), QStringLiteral("TB_DD"),
                      {{QStringLiteral("ID_M"), QStringLiteral("ID_M")}, {QStringLiteral("ID_D"), QStringLiteral("ID")}},
                      {}, {}, {}, {}};
    srv::DetailDef d{QStringLiteral("qryTB_D"), QStringLiteral("TB_D"), {{QStringLiteral("ID_M"), QStringLiteral("ID")}},
                     {}, {}, {}, {dd}};
    srv::ProviderDef tree;
    tree.serverClass = QStringLiteral("TSMBench");
    tree.name = QStringLiteral("dspTree");
    tree.sql = QStringLiteral("SELECT * FROM TB_M");
    tree.table = QStringLiteral("TB_M");
    tree.details = {d};
    backend->service().providers().add(tree);

    srv::ServerSettings settings;
    settings.tcpPort = 0;
    settings.httpEnabled = false;
    settings.customerKey = kCustomer;
    settings.transportKey = kKey;
    settings.databaseFile = dbFile;
    settings.certificateFile = dir.filePath(QStringLiteral("server.crt"));
    settings.privateKeyFile = dir.filePath(QStringLiteral("server.key"));
    mv::net::makeSelfSignedCertificate(settings.certificateFile, settings.privateKeyFile, QStringLiteral("bench"));
    srv::Server server(settings, backend);
    server.start();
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
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    mv::net::FilterSettings filters;
    filters.transportKey = kKey;
    filters.compressMoreThan = 1024;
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
        openWide();
        const auto [openMs, stepMs] = pairedMedianMs(9, openWide, [&] { stepAll(db, "SELECT * FROM TBENCH"); });
        if (opened != WideRows)
            std::printf("  (opened %d rows, expected %d)\n", opened, WideRows);
        report("open 10,000 x 20 through the stack", openMs, stepMs, "ms", 3.0);
        {
            // Where the time of the open goes.
            srv::Session session;
            session.userName = QStringLiteral("BENCH");
            session.userCode = 50;
            session.administrator = true;
            mv::data::DataPacket packet;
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
            const mv::net::FrameCodec sc(f, mv::net::Direction::ServerToClient);
            const mv::net::FrameCodec cc(f, mv::net::Direction::ClientToServer);
            QByteArray frame;
            const QByteArray msg = mv::net::encodeMessage(QCborMap{{QStringLiteral("packet"), bytes}});
            const double fEncMs = medianMs(5, [&] { frame = sc.encode(msg); });
            if (qEnvironmentVariableIsSet("ZM_BENCH_DUMP")) {
                QFile dump(qEnvironmentVariable("ZM_BENCH_DUMP"));
                dump.open(QIODevice::WriteOnly);
                dump.write(msg);
            }
            const double fDecMs = medianMs(5, [&] { cc.decodeBody(frame.mid(4)); });
            // The envelope around the packet: the answer message built and read back.
            const double envelopeMs = medianMs(5, [&] {
                const QByteArray answer = mv::net::encodeMessage(
                    QCborMap{{QStringLiteral("id"), 1},
                             {QStringLiteral("result"), QCborMap{{QStringLiteral("packet"), bytes}}}});
                const QCborMap back = mv::net::decodeMessage(answer);
                if (back.value(QLatin1String("result")).toMap().value(QLatin1String("packet")).toByteArray().size() != bytes.size())
                    std::printf("  (envelope lost bytes)\n");
            });
            std::printf("  answer envelope (message around the packet, both ends) %.1f ms\n", envelopeMs);
            const double loadMs = medianMs(5, [&] {
                mv::data::DataSet ds;
                ds.loadFromPacket(packet);
            });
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
        auto navigate = [&] {
            key = key % BigRows + 7919;
            dsp.getRecords(QStringLiteral("dspTBIG"), byKey,
                           {{QStringLiteral("Incremento"), mv::data::FieldType::Integer, key % BigRows + 1}}, 1);
        };
        for (int i = 0; i < 50; ++i)
            navigate();
        // Sizes of that exchange on the wire, for the raw floor.
        const mv::net::FrameCodec codec(filters, mv::net::Direction::ClientToServer);
        // The exchange as the client holds the head: the request names it, the answer leaves it out.
        srv::Session benchUser;
        benchUser.userName = QStringLiteral("BENCH");
        benchUser.userCode = 50;
        benchUser.administrator = true;
        const mv::data::Params prm{{QStringLiteral("Incremento"), mv::data::FieldType::Integer, 4242}};
        mv::data::PacketHead head;
        const mv::data::DataPacket onePacket = mv::data::decodePacket(
            backend->getRecordsEncoded(benchUser, QStringLiteral("TSMBench"), QStringLiteral("dspTBIG"), byKey, prm, 1),
            head);
        bool omitted = false;
        const QByteArray headless = backend->getRecordsEncoded(benchUser, QStringLiteral("TSMBench"),
                                                               QStringLiteral("dspTBIG"), byKey, prm, 1, head.digest,
                                                               &omitted);
        if (!omitted)
            std::printf("  (the server sent the head again)\n");
        const QByteArray reqFrame = codec.encode(mv::net::encodeMessage(QCborMap{
            {QStringLiteral("op"), QStringLiteral("getRecords")}, {QStringLiteral("id"), 1},
            {QStringLiteral("class"), QStringLiteral("TSMBench")}, {QStringLiteral("provider"), QStringLiteral("dspTBIG")},
            {QStringLiteral("commandText"), byKey}, {QStringLiteral("params"), mv::data::encodeParams(prm)},
            {QStringLiteral("packetRecords"), 1}, {QStringLiteral("knownHead"), head.digest}}));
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
        const int before = server.log().count(QStringLiteral("getRecords"));
        const auto [navMs, floorMs] = pairedMedianMs(301, navigate, [&] {
            raw.exchange();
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
        const mv::data::DataPacket treeDef = dsp.getRecords(QStringLiteral("dspTree"), {}, {}, 0);
        const mv::data::PacketDef& mDef = treeDef.def;
        const mv::data::PacketDef& dDef = *mDef.fields[mDef.indexOf(u"qryTB_D")].nested;
        const mv::data::PacketDef& ddDef = *dDef.fields[dDef.indexOf(u"qryTB_DD")].nested;
        auto rowOf = [](const mv::data::PacketDef& def, const QVariantMap& v) {
            std::vector<QVariant> out(std::size_t(def.fields.size()));
            for (auto it = v.begin(); it != v.end(); ++it)
                out[std::size_t(def.indexOf(it.key()))] = it.value();
            return out;
        };
        int master = 0;
        std::uint64_t ref = 0;
        auto makeTree = [&](int id) {
            mv::data::Delta delta;
            delta.def = mDef;
            mv::data::DeltaRow m;
            m.ref = ++ref;
            m.op = mv::data::DeltaOp::Insert;
            m.values = rowOf(mDef, {{"ID", id}, {"NOME", "MESTRE"}});
            m.nested.resize(1);
            for (int o = 1; o <= 100; ++o) {
                mv::data::DeltaRow d;
                d.ref = ++ref;
                d.op = mv::data::DeltaOp::Insert;
                d.values = rowOf(dDef, {{"ID_M", id}, {"ID", o}, {"TITULO", QStringLiteral("ORDEM %1").arg(o)}, {"QTDE", 2.5}});
                d.nested.resize(1);
                for (int p = 1; p <= 10; ++p) {
                    mv::data::DeltaRow pp;
                    pp.ref = ++ref;
                    pp.op = mv::data::DeltaOp::Insert;
                    pp.values = rowOf(ddDef, {{"ID_M", id}, {"ID_D", o}, {"ID", p}, {"TAREFA", "FRESAR"}, {"HORAS", 1.25},
                                              {"COD_MAQUINA", p}});
                    d.nested[0].push_back(pp);
                }
                m.nested[0].push_back(d);
            }
            delta.rows.push_back(m);
            return delta;
        };
        const int applyBefore = server.log().count(QStringLiteral("applyUpdates"));
        constexpr int ApplyRuns = 15;
        std::vector<mv::data::Delta> deltas;
        for (int i = 0; i < ApplyRuns; ++i)
            deltas.push_back(makeTree(++master));
        sqlite3* floorDb = nullptr;
        sqlite3_open(dir.filePath(QStringLiteral("floor.sqlite")).toUtf8().constData(), &floorDb);
        // The server's own journal settings, so that the floor pays the same commit.
        check(sqlite3_exec(floorDb, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), floorDb);
        check(sqlite3_exec(floorDb, kTreeTables, nullptr, nullptr, nullptr), floorDb);
        int floorMaster = 0;
        std::size_t next = 0;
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
        const int applyTrips = server.log().count(QStringLiteral("applyUpdates")) - applyBefore;
        std::printf("  apply: %d round trips for %d applies of 1,101 rows\n", applyTrips, ApplyRuns);
        report("apply 1 + 100 + 1,000 inserts", applyMs, insertMs, "ms", 3.0);
        {
            srv::Session session;
            session.userName = QStringLiteral("BENCH");
            session.userCode = 50;
            session.administrator = true;
            std::vector<mv::data::Delta> direct;
            for (int i = 0; i < 7; ++i)
                direct.push_back(makeTree(++master));
            std::size_t at = 0;
            const double serverMs = medianMs(7, [&] {
                backend->applyUpdates(session, QStringLiteral("TSMBench"), QStringLiteral("dspTree"), direct[at++], 0);
            });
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
        for (int i = 0; i < 41; ++i) {
            plain.push_back(timeMs([&] { mv::net::Socket::connectTo(ep.host, ep.port, 5000).close(); }));
            mv::net::TlsClientContext::forgetSessions();
            for (const bool again : {false, true}) {
                mv::net::TcpTransport t(ep);
                (again ? resumed : full).push_back(timeMs([&] { t.open(); }));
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
        const mv::data::DataPacket widePacket = dsp.getRecords(QStringLiteral("dspTBENCH"), {}, {}, -1);
        const mv::net::FrameCodec serverCodec(filters, mv::net::Direction::ServerToClient);
        const QByteArray wideFrame = serverCodec.encode(mv::net::encodeMessage(
            QCborMap{{QStringLiteral("id"), 1},
                     {QStringLiteral("result"), QCborMap{{QStringLiteral("packet"), mv::data::encodePacket(widePacket)}}}}));
        const QByteArray csv = csvOf(db, "SELECT * FROM TBENCH");
        const QByteArray gz = bench::deflateBytes(csv, true);
        std::printf("  CSV %lld B, gzip -6 %lld B\n", qlonglong(csv.size()), qlonglong(gz.size()));
        report("wire bytes of the 10,000-row answer", double(wideFrame.size()) / 1024.0, double(gz.size()) / 1024.0, "KiB", 1.5);
    }

    conn.close();
    server.stop();
    sqlite3_close(db);
    return g_over ? 1 : 0;
}

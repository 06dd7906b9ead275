// Fair shares of the stand-in under pressure, over TLS on loopback: a flood of sockets from other
// addresses keeps no client out, one user never holds every logged-in place nor every database
// connection, and requests together stay within the server's memory budget.

#include "E2eServer.h"
#include "RawClient.h"

#include "PacketCodec.h"

#include <QCborArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>
#include <QThread>
#include <atomic>
#include <malloc.h>
#include <deque>
#include <thread>
#include <vector>

using testsupport::RawSession;

namespace {

const QString kRunaway = QStringLiteral("SELECT count(*) AS N FROM TZM_GRANDE a, TZM_GRANDE b, TZM_GRANDE c");

QCborMap getRecords(const QString& cls, const QString& provider, const QString& sql)
{
    return QCborMap{{QStringLiteral("op"), QStringLiteral("getRecords")},
                    {QStringLiteral("class"), cls},
                    {QStringLiteral("provider"), provider},
                    {QStringLiteral("commandText"), sql},
                    {QStringLiteral("packetRecords"), -1}};
}

QCborMap pesquisa(const QString& sql)
{
    return getRecords(QStringLiteral("TSMSistema"), QStringLiteral("dspPesquisa"), sql);
}

QCborMap keepAlive()
{
    return QCborMap{{QStringLiteral("op"), QStringLiteral("call")},
                    {QStringLiteral("method"), QStringLiteral("TSMSistema.KeepAlive")},
                    {QStringLiteral("params"), QCborArray()}};
}

void addUsers(e2e::E2eServer& server)
{
    server.exec(QStringLiteral("INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, SENHA, SUPER_USUARIO, "
                               "ACESSO_ZARVIK_MELVANE, INATIVO) VALUES (1, 20, 'ANA', '%1', 0, 1, 0), "
                               "(1, 21, 'CHEFE', '%2', 1, 1, 0)")
                    .arg(e2e::passwordDigest(QStringLiteral("ana")), e2e::passwordDigest(QStringLiteral("chefe"))));
}

void addLargeTable(e2e::E2eServer& server)
{
    server.exec(QStringLiteral("CREATE TABLE TZM_GRANDE (N INTEGER);"
                               "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3000) "
                               "INSERT INTO TZM_GRANDE SELECT n FROM c;"));
}

/// Sockets that connect and say nothing, each closed after 0.8 s, from several addresses of
/// 127.0.0.0/8 (the first the busiest), as fast as they go, until stopped.
class Flood {
public:
    Flood(quint16 tcp, quint16 http, int addresses) : m_tcp(tcp), m_http(http), m_addresses(addresses) {}
    ~Flood() { stop(); }
    void start()
    {
        m_thread = std::thread([this] { run(); });
    }
    int stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_opened;
    }

private:
    void run()
    {
        std::deque<std::pair<int, QElapsedTimer>> open;
        for (int i = 0; !m_stop; ++i) {
            // Half from 127.0.0.2, the rest spread over the others.
            const int a = i % 2 == 0 || m_addresses == 1 ? 2 : 3 + (i / 2) % (m_addresses - 1);
            const QByteArray from = "127.0.0." + QByteArray::number(a);
            const int fd = testsupport::rawConnectFrom(i % 3 == 0 ? m_http : m_tcp, from.constData());
            if (fd >= 0) {
                QElapsedTimer t;
                t.start();
                open.emplace_back(fd, t);
                ++m_opened;
            }
            while (!open.empty() && open.front().second.elapsed() >= 800) {
                ::close(open.front().first);
                open.pop_front();
            }
            QThread::usleep(1500);
        }
        for (auto& [fd, t] : open)
            ::close(fd);
    }

    quint16 m_tcp, m_http;
    int m_addresses;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opened{0};
    std::thread m_thread;
};

} // namespace

class TestServerShares : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("zm.*.debug=false\nzm.*.info=false")); }
    void floodKeepsNoClientOut_data();
    void floodKeepsNoClientOut();
    void oneUserHoldsHisShareOfPlaces();
    void oneHttpTokenHoldsItsUsersShare();
    void oneUserHoldsHisShareOfThePool();
    void requestsStayWithinTheMemoryBudget();
    void downloadsOfOneLargeFileHoldNoCopyEach();
};

void TestServerShares::floodKeepsNoClientOut_data()
{
    QTest::addColumn<int>("addresses");
    QTest::newRow("one address") << 1;
    QTest::newRow("eight addresses") << 8;
}

void TestServerShares::floodKeepsNoClientOut()
{
    // Hundreds of sockets a second that close before a second has passed, sending nothing;
    // every login from another address gets in, and quickly.
    QFETCH(int, addresses);
    e2e::E2eServer server;
    Flood flood(server.port(QStringLiteral("tcp/ip")), server.port(QStringLiteral("http")), addresses);
    flood.start();
    QThread::msleep(1000);
    QStringList failures;
    qint64 slowest = 0;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer t;
        t.start();
        try {
            RawSession s(server.port(QStringLiteral("tcp/ip")));
            const QCborMap answer = s.call(keepAlive());
            if (!answer.contains(QLatin1String("result")))
                failures << RawSession::errorOf(answer);
        } catch (const mv::Exception& e) {
            failures << e.message();
        }
        slowest = std::max(slowest, t.elapsed());
    }
    const int opened = flood.stop();
    qInfo("flood of %d sockets; slowest login %lld ms", opened, slowest);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    QVERIFY2(slowest < 2000, qPrintable(QString::number(slowest)));
    QVERIFY(opened > 100);
}

void TestServerShares::oneUserHoldsHisShareOfPlaces()
{
    e2e::E2eServer server([](srv::ServerSettings& s) {
        s.maxConnections = 6;
        s.adminConnections = 1;
        s.maxConnectionsPerUser = 3;
        s.maxRestrictedConnectionsPerUser = 2;
    });
    addUsers(server);
    const quint16 tcp = server.port(QStringLiteral("tcp/ip"));
    std::vector<std::unique_ptr<RawSession>> joao;
    for (int i = 0; i < 5; ++i) {
        joao.push_back(std::make_unique<RawSession>(tcp));
        QThread::msleep(20);
    }
    // His least recently used went for his newest.
    QTRY_COMPARE(server.server().sessionCount(), 3);
    QVERIFY(joao[4]->call(keepAlive()).contains(QLatin1String("result")));
    QVERIFY(joao[3]->call(keepAlive()).contains(QLatin1String("result")));
    // An inactive user's sessions: two at most.
    std::vector<std::unique_ptr<RawSession>> maria;
    for (int i = 0; i < 3; ++i)
        maria.push_back(std::make_unique<RawSession>(tcp, QStringLiteral("MARIA"), QStringLiteral("maria")));
    QTRY_COMPARE(server.server().sessionCount(), 5);
    // The places not kept for administrators are full: the user holding the most makes room.
    RawSession ana(tcp, QStringLiteral("ANA"), QStringLiteral("ana"));
    QVERIFY(ana.call(keepAlive()).contains(QLatin1String("result")));
    QTRY_COMPARE(server.server().sessionCount(), 5);
    // The administrator's place stays for him.
    RawSession chefe(tcp, QStringLiteral("CHEFE"), QStringLiteral("chefe"));
    QVERIFY(chefe.call(keepAlive()).contains(QLatin1String("result")));
    QTRY_COMPARE(server.server().sessionCount(), 6);
    // All full: still the one holding more than his share gives way.
    RawSession pedro(tcp, QStringLiteral("PEDRO"), QStringLiteral("pedro"));
    QVERIFY(pedro.call(keepAlive()).contains(QLatin1String("result")));
    QTRY_COMPARE(server.server().sessionCount(), 6);
}

void TestServerShares::oneHttpTokenHoldsItsUsersShare()
{
    // One session's token brought to many TLS connections: they are its user's, within his share.
    e2e::E2eServer server([](srv::ServerSettings& s) { s.maxConnectionsPerUser = 4; });
    const quint16 http = server.port(QStringLiteral("http"));
    testsupport::RawHttp login(http);
    const QCborMap answer = login.call(QCborMap{
        {QStringLiteral("op"), QStringLiteral("connect")},
        {QStringLiteral("params"),
         QCborMap{{QStringLiteral("UsuarioChave"), e2e::kCustomerKey},
                  {QStringLiteral("UsuarioLogin"), QStringLiteral("JOAO")},
                  {QStringLiteral("UsuarioSenha"), e2e::passwordDigest(QStringLiteral("segredo"))},
                  {QStringLiteral("UsuarioVersao"), QStringLiteral("50")}}}});
    const QString token = answer.value(QLatin1String("result")).toMap().value(QLatin1String("session")).toString();
    QVERIFY(!token.isEmpty());
    std::vector<std::unique_ptr<testsupport::RawHttp>> reused;
    for (int i = 0; i < 6; ++i) {
        reused.push_back(std::make_unique<testsupport::RawHttp>(http));
        QVERIFY(reused.back()->call(keepAlive(), token).contains(QLatin1String("result")));
        QThread::msleep(20);
    }
    // The login's connection and the first two reused ones were the least recently used: closed.
    int served = 0;
    for (auto& r : reused) {
        try {
            served += r->call(keepAlive(), token).contains(QLatin1String("result")) ? 1 : 0;
        } catch (const mv::Exception&) {
        }
    }
    QCOMPARE(served, 4);
}

void TestServerShares::oneUserHoldsHisShareOfThePool()
{
    // As many runaway reads of one user as the pool has connections: another user still logs in
    // and reads at once; the runaways' user runs only his share of them.
    e2e::E2eServer server;
    addUsers(server);
    addLargeTable(server);
    const quint16 tcp = server.port(QStringLiteral("tcp/ip"));
    std::vector<std::unique_ptr<RawSession>> runaways;
    for (int i = 0; i < 16; ++i)
        runaways.push_back(std::make_unique<RawSession>(tcp, QStringLiteral("JOAO"), QStringLiteral("segredo"), 4000));
    for (auto& r : runaways)
        r->send(pesquisa(kRunaway));
    QThread::msleep(300);
    QElapsedTimer t;
    t.start();
    try {
        RawSession ana(tcp, QStringLiteral("ANA"), QStringLiteral("ana"));
        const QCborMap answer = ana.call(pesquisa(QStringLiteral("SELECT 1 AS UM")));
        const qint64 took = t.elapsed();
        QVERIFY2(answer.contains(QLatin1String("result")), qPrintable(RawSession::errorOf(answer)));
        QVERIFY2(took < 2000, qPrintable(QString::number(took)));
        // Her second session has a share of its own beside the first.
        RawSession ana2(tcp, QStringLiteral("ANA"), QStringLiteral("ana"));
        QVERIFY(ana2.call(pesquisa(QStringLiteral("SELECT 2 AS DOIS"))).contains(QLatin1String("result")));
    } catch (const mv::Exception& e) {
        QFAIL(qPrintable(QStringLiteral("%1 after %2 ms").arg(e.message()).arg(t.elapsed())));
    }
    runaways.clear(); // their statements stop with their sockets
}

void TestServerShares::requestsStayWithinTheMemoryBudget()
{
    // Deltas of a million empty rows (some 220 MB each once decoded) and reads of 40 MB answers,
    // four of each at once, against a budget of 256 MiB: the server's peak stays within twice the
    // budget (the allocator keeps some of what was freed), and every request is answered.
    constexpr qint64 budget = 256ll * 1024 * 1024;
    e2e::E2eServer server([](srv::ServerSettings& s) { s.maxRequestMemoryBytes = budget; });
    server.exec(QStringLiteral("CREATE TABLE TZM_TEXTOS (N INTEGER, T VARCHAR(200));"
                               "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 200000) "
                               "INSERT INTO TZM_TEXTOS SELECT n, printf('%0200d', n) FROM c;"));
    QByteArray delta;
    {
        mv::data::Delta d;
        d.def.table = QStringLiteral("TTESTE_M");
        d.rows.resize(1000000);
        for (std::size_t i = 0; i < d.rows.size(); ++i)
            d.rows[i].ref = i + 1;
        delta = mv::data::encodeDelta(d);
    }
    const quint16 tcp = server.port(QStringLiteral("tcp/ip"));
    std::vector<std::unique_ptr<RawSession>> clients;
    for (int i = 0; i < 8; ++i)
        clients.push_back(std::make_unique<RawSession>(tcp));
    const qint64 idle = testsupport::currentMemoryKiB();
    testsupport::resetPeakMemory();
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            RawSession& c = *clients[std::size_t(i)];
            try {
            if (i % 2 == 0) {
                c.send(QCborMap{{QStringLiteral("op"), QStringLiteral("applyUpdates")},
                                {QStringLiteral("class"), QStringLiteral("TSMTeste")},
                                {QStringLiteral("provider"), QStringLiteral("dspArvore")},
                                {QStringLiteral("maxErrors"), -1},
                                {QStringLiteral("delta"), delta}});
            } else {
                c.send(pesquisa(QStringLiteral("SELECT * FROM TZM_TEXTOS")));
            }
                c.answerAsBytes(); // the answer, or that the server is busy
                ++answered;
            } catch (const mv::Exception& e) {
                qWarning("request %d: %s", i, qPrintable(e.message()));
            }
        });
    }
    for (auto& t : threads)
        t.join();
    const qint64 peak = testsupport::peakMemoryKiB();
    qInfo("idle %lld MiB, peak %lld MiB", idle / 1024, peak / 1024);
    QCOMPARE(answered.load(), 8);
    QVERIFY2((peak - idle) * 1024 < 2 * budget + 128ll * 1024 * 1024,
             qPrintable(QStringLiteral("%1 MiB over idle").arg((peak - idle) / 1024)));
}

namespace {
QCborMap callMethod(const QString& method, const QList<std::pair<QString, QCborValue>>& params)
{
    QCborArray list;
    for (const auto& [name, value] : params)
        list.append(QCborMap{{QStringLiteral("name"), name},
                             {QStringLiteral("type"), value.isByteArray() ? QStringLiteral("Stream") : QStringLiteral("String")},
                             {QStringLiteral("dir"), QStringLiteral("In")},
                             {QStringLiteral("value"), value}});
    return QCborMap{{QStringLiteral("op"), QStringLiteral("call")},
                    {QStringLiteral("method"), method},
                    {QStringLiteral("params"), list}};
}
} // namespace

void TestServerShares::downloadsOfOneLargeFileHoldNoCopyEach()
{
    // Two dozen clients download one 4 MiB attachment at once: each gets the file or "busy",
    // all within a bound, and the server never holds a copy of the file (let alone of its
    // array's text, some 18 MiB) for every one of them.
    constexpr int clientCount = 24;
    constexpr qint64 fileSize = 4ll * 1024 * 1024;
    // Large blocks go back to the system when freed: the peak then shows what was held at once,
    // not what each thread's heap kept of the blocks it freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    e2e::E2eServer server([](srv::ServerSettings& s) {
        s.maxRequestMemoryBytes = 4096ll * 1024 * 1024; // the download's own shares are what is tested
        s.poolWaitSeconds = 10;
        s.maxConnectionsPerUser = 0;
    });
    QByteArray file(fileSize, Qt::Uninitialized);
    QRandomGenerator random(25);
    random.fillRange(reinterpret_cast<quint32*>(file.data()), file.size() / 4);
    const QString table = QStringLiteral("TOS_AUX_ANEXOS");
    const QString guid = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    const quint16 tcp = server.port(QStringLiteral("tcp/ip"));
    const QCborMap download = callMethod(QStringLiteral("TSMSistema.DownloadAnexo"), {{QStringLiteral("pNomeTabela"), table},
                                                                                     {QStringLiteral("pGuidArquivo"), guid}});
    {
        RawSession uploader(tcp);
        const QCborMap up = uploader.call(callMethod(QStringLiteral("TSMSistema.UploadAnexoStream"),
                                                     {{QStringLiteral("pNomeTabela"), table},
                                                      {QStringLiteral("pGuidArquivo"), guid},
                                                      {QStringLiteral("pNomeArquivo"), QStringLiteral("grande.bin")},
                                                      {QStringLiteral("pArquivo"), file}}));
        QVERIFY2(up.contains(QLatin1String("result")), qPrintable(RawSession::errorOf(up)));
    }
    std::vector<std::unique_ptr<RawSession>> clients;
    for (int i = 0; i < clientCount; ++i)
        clients.push_back(std::make_unique<RawSession>(tcp));
    const qint64 idle = testsupport::currentMemoryKiB();
    testsupport::resetPeakMemory();
    // Each client reads its answer's frame in small pieces and keeps only a digest of it.
    std::vector<QByteArray> digests(clientCount);
    std::atomic<int> busy{0};
    std::atomic<int> failed{0};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (int i = 0; i < clientCount; ++i) {
        threads.emplace_back([&, i] {
            RawSession& c = *clients[std::size_t(i)];
            try {
                c.send(download);
                const QByteArray head = c.socket().readExact(4, true);
                qint64 left = mv::net::FrameCodec::bodyLength(head);
                if (left < 4096) {
                    const QCborMap m = mv::net::decodeMessage(
                        mv::net::FrameCodec(mv::net::FilterSettings{}, mv::net::Direction::ServerToClient)
                            .decodeBody(c.socket().readExact(std::size_t(left))));
                    if (RawSession::errorOf(m) == QStringLiteral("Servidor ocupado, tente novamente em instantes.")) {
                        ++busy;
                    } else {
                        qWarning("answer: %s", qPrintable(RawSession::errorOf(m)));
                        ++failed;
                    }
                    return;
                }
                QCryptographicHash hash(QCryptographicHash::Sha1);
                hash.addData(head);
                while (left > 0) {
                    const QByteArray piece = c.socket().readExact(std::size_t(std::min<qint64>(left, 256 * 1024)));
                    hash.addData(piece);
                    left -= piece.size();
                }
                digests[std::size_t(i)] = hash.result();
            } catch (const mv::Exception& e) {
                qWarning("download failed: %s", qPrintable(e.message()));
                ++failed;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    const qint64 elapsed = clock.elapsed();
    const qint64 peak = testsupport::peakMemoryKiB();
    qInfo("idle %lld MiB, peak %lld MiB, %d busy, %lld ms", idle / 1024, peak / 1024, busy.load(), elapsed);
    QCOMPARE(failed.load(), 0);
    QVERIFY(busy.load() < clientCount);
    QVERIFY2(elapsed < 30000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));

    // Every answer is the same frame, and that frame is the file, byte for byte.
    const QCborMap whole = clients.front()->call(download);
    QVERIFY2(whole.contains(QLatin1String("result")), qPrintable(RawSession::errorOf(whole)));
    const QCborArray array = whole.value(QLatin1String("result")).toMap().value(QLatin1String("params")).toArray()
                                 .at(0).toMap().value(QLatin1String("value")).toArray();
    QCOMPARE(array.size(), 3);
    QCOMPARE(array.at(1).toInteger(), fileSize);
    QCOMPARE(array.at(2).toString(), QStringLiteral("grande.bin"));
    const QByteArray text = array.at(0).toString().toLatin1();
    QByteArray got;
    got.reserve(fileSize);
    int value = -1;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (c == ',') {
            got.append(char(value));
            value = -1;
        }
    }
    if (value >= 0)
        got.append(char(value));
    QVERIFY(got == file);
    QByteArray frameDigest;
    {
        // The same answer's frame, as a client downloading alone gets it.
        RawSession c(tcp); // its download has the id the others' had
        c.send(download);
        const QByteArray head = c.socket().readExact(4, true);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(head);
        const QByteArray body = c.socket().readExact(mv::net::FrameCodec::bodyLength(head));
        hash.addData(body);
        frameDigest = hash.result();
    }
    for (const QByteArray& d : digests)
        QVERIFY(d.isEmpty() || d == frameDigest);
    QVERIFY2((peak - idle) * 1024 < clientCount * fileSize,
             qPrintable(QStringLiteral("%1 MiB over idle").arg((peak - idle) / 1024)));
}

QTEST_GUILESS_MAIN(TestServerShares)
#include "tst_server_shares.moc"

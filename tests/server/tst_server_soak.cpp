// Thirty seconds of the stand-in under every kind of pressure at once, over TLS on loopback: one
// address floods connections, one account holds more connections than its share, one user runs
// runaway reads and another sends large deltas. Meanwhile every legitimate client logs in, writes
// and reads back within 2 s, the server's peak memory stays within its documented budget (1 GiB
// over its idle size), and every acknowledged change is in the database. ZM_SOAK_SECONDS sets
// the run (30 s).

#include "E2eServer.h"
#include "RawClient.h"

#include "PacketCodec.h"

#include <QCborArray>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>
#include <QThread>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using testsupport::RawSession;

namespace {

// Builds the three keys every provider request shares; read and apply add their own keys on top of
// this map.
QCborMap request(const char* op, const QString& cls, const QString& provider)
{
    return QCborMap{{QStringLiteral("op"), QLatin1String(op)},
                    {QStringLiteral("class"), cls},
                    {QStringLiteral("provider"), provider}};
}

// records is sent as packetRecords unchanged (-1 by default); the structure read in legitimate
// passes 0 with an empty commandText and uses only the definition it decodes.
QCborMap read(const QString& cls, const QString& provider, const QString& sql, int records = -1)
{
    QCborMap m = request("getRecords", cls, provider);
    m.insert(QStringLiteral("commandText"), sql);
    m.insert(QStringLiteral("packetRecords"), records);
    return m;
}

// Every delta in the soak goes to the same class and provider, each with maxErrors set to 0.
QCborMap apply(const QByteArray& delta)
{
    QCborMap m = request("applyUpdates", QStringLiteral("TSMTeste"), QStringLiteral("dspArvore"));
    m.insert(QStringLiteral("maxErrors"), 0);
    m.insert(QStringLiteral("delta"), delta);
    return m;
}

// A call with an empty parameter array, used only to keep the held sessions busy.
QCborMap keepAlive()
{
    return QCborMap{{QStringLiteral("op"), QStringLiteral("call")},
                    {QStringLiteral("method"), QStringLiteral("TSMSistema.KeepAlive")},
                    {QStringLiteral("params"), QCborArray()}};
}

// A missing result or packet key yields an empty byte array through QCbor's default conversions,
// so the decode that follows sees empty input.
QByteArray packetOf(const QCborMap& answer)
{
    return answer.value(QLatin1String("result")).toMap().value(QLatin1String("packet")).toByteArray();
}

/// A master row inserted alone (its nested datasets empty).
QByteArray insertDelta(const mv::data::PacketDef& def, qint64 id, const QString& name)
{
    // ref 1 and Insert mark the single row as new; values gets one slot per field so the positions
    // from indexOf are valid, and only ID and NOME are filled.
    mv::data::DeltaRow row;
    row.ref = 1;
    row.op = mv::data::DeltaOp::Insert;
    row.values.resize(std::size_t(def.fields.size()));
    row.values[std::size_t(def.indexOf(u"ID"))] = id;
    row.values[std::size_t(def.indexOf(u"NOME"))] = name;
    // One empty nested entry per DataSet field, in field order, keeps nested in step with the
    // definition's detail datasets.
    for (const auto& f : def.fields)
        if (f.type == mv::data::FieldType::DataSet)
            row.nested.emplace_back();
    mv::data::Delta d;
    d.def = def;
    d.rows = {row};
    return mv::data::encodeDelta(d);
}

// The threads share the public results: failures, acknowledged, slowestMs and legitimateCalls are
// written under m_mutex, the three pressure counters are atomic, and the test reads them only
// after run has joined every thread.
class Soak {
public:
    explicit Soak(e2e::E2eServer& server) : m_server(server) {}

    // All eleven threads (1 flood, 1 holder, 3 runaways, 2 delta senders, 4 legitimate users)
    // share one deadline; the lambdas capture until and this by reference, which stay valid
    // because run joins every thread before returning.
    void run(int seconds)
    {
        const QDeadlineTimer until(std::chrono::seconds{seconds});
        std::vector<std::thread> threads;
        threads.emplace_back([&] { flood(until); });
        threads.emplace_back([&] { holdMoreThanAShare(until); });
        for (int i = 0; i < 3; ++i)
            threads.emplace_back([&] { runaways(until); });
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([&] { largeDeltas(until); });
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&, i] { legitimate(until, i); });
        for (auto& t : threads)
            t.join();
    }

    // Filled through fail (capped at 20) and by the timed calls; the test requires it to be empty.
    QStringList failures;
    // ID to name of each committed insert; std::map keeps IDs ascending, matching the ORDER BY ID
    // of the final query.
    std::map<qint64, QString> acknowledged;
    qint64 slowestMs = 0;
    int legitimateCalls = 0;
    // flooded and runaway only go into the summary line; deltas must be above zero.
    std::atomic<int> flooded{0}, deltas{0}, runaway{0};

private:
    quint16 tcp() const { return m_server.port(QStringLiteral("tcp/ip")); }
    // The cap of 20 keeps the failure message short when one fault repeats for the whole run.
    void fail(const QString& what)
    {
        std::lock_guard lock(m_mutex);
        if (failures.size() < 20)
            failures << what;
    }

    // Sockets from 127.0.0.2 that connect, say nothing and close at 0.8 s, as fast as they go.
    void flood(const QDeadlineTimer& until)
    {
        // Sockets still open, oldest first; each is pushed with a fresh timer, so the front is
        // always the first to reach 800 ms.
        std::deque<std::pair<int, QElapsedTimer>> open;
        for (int i = 0; !until.hasExpired(); ++i) {
            // Two of every three connections go to the tcp/ip port: i % 3 is 0 for i = 0, 3, 6 and
            // those go to http.
            const int fd = testsupport::rawConnectFrom(i % 3 ? tcp() : m_server.port(QStringLiteral("http")),
                                                       "127.0.0.2");
            // A failed connect (negative fd) is neither kept nor counted.
            if (fd >= 0) {
                QElapsedTimer t;
                t.start();
                open.emplace_back(fd, t);
                ++flooded;
            }
            while (!open.empty() && open.front().second.elapsed() >= 800) {
                ::close(open.front().first);
                open.pop_front();
            }
            // With a 2 ms pause and a 0.8 s life, at most about 800 / 2 = 400 of these sockets are
            // open at once.
            QThread::usleep(2000);
        }
        // Whatever is still open at the deadline is closed before the thread ends.
        for (auto& [fd, t] : open)
            ::close(fd);
    }

    // One account opening more connections than its share, and keeping them busy.
    void holdMoreThanAShare(const QDeadlineTimer& until)
    {
        // Grows by one session per pass up to 24; a failed login throws to the outer catch, ending
        // that pass, and the next pass tries again after 100 ms.
        std::vector<std::unique_ptr<RawSession>> held;
        while (!until.hasExpired()) {
            try {
                if (held.size() < 24)
                    held.push_back(std::make_unique<RawSession>(tcp(), QStringLiteral("JOAO"),
                                                                QStringLiteral("segredo"), 3000));
                // erase returns the next element, so a dropped session is removed without skipping
                // the one after it.
                for (auto it = held.begin(); it != held.end();) {
                    try {
                        (*it)->call(keepAlive());
                        ++it;
                    } catch (const mv::Exception&) {
                        it = held.erase(it); // dropped for another
                    }
                }
            } catch (const mv::Exception&) {
            }
            QThread::msleep(100);
        }
    }

    // Reads of billions of rows, given up on after two seconds.
    void runaways(const QDeadlineTimer& until)
    {
        // A fresh session each pass; only a thrown error is counted, so a read that answered would
        // loop on uncounted.
        while (!until.hasExpired()) {
            try {
                RawSession s(tcp(), QStringLiteral("BRUNO"), QStringLiteral("bruno"), 2000);
                // The test fills TZM_GRANDE with 3000 rows, so this cross join has 3000 * 3000 *
                // 3000 = 27 billion combinations to count.
                s.call(read(QStringLiteral("TSMSistema"), QStringLiteral("dspPesquisa"),
                            QStringLiteral("SELECT count(*) AS N FROM TZM_GRANDE a, TZM_GRANDE b, TZM_GRANDE c")));
            } catch (const mv::Exception&) {
                ++runaway;
            }
        }
    }

    // Deltas of half a million empty rows, again and again.
    void largeDeltas(const QDeadlineTimer& until)
    {
        // Encoded once per thread, before the loop, so every send reuses the same bytes.
        QByteArray bytes;
        {
            mv::data::Delta d;
            d.def.table = QStringLiteral("TTESTE_M");
            // 500000 default-constructed rows; only the table name is set in the definition.
            d.rows.resize(500000);
            bytes = mv::data::encodeDelta(d);
        }
        // Any error leaves the inner loop and the outer loop opens a new session, until the
        // deadline.
        while (!until.hasExpired()) {
            try {
                RawSession s(tcp(), QStringLiteral("CARLA"), QStringLiteral("carla"));
                while (!until.hasExpired()) {
                    // Each send waits for its raw answer before the next, so one delta per session
                    // is in flight; each answered delta counts, whatever the answer says.
                    s.send(apply(bytes));
                    s.answerAsBytes();
                    ++deltas;
                }
            } catch (const mv::Exception&) {
            }
        }
    }

    // A user of its own logging in again and again: a row written, read back, every call timed.
    void legitimate(const QDeadlineTimer& until, int index)
    {
        const QString user = QStringLiteral("LEGITIMO%1").arg(index);
        for (int round = 0; !until.hasExpired(); ++round) {
            // Thread 0 writes 1000000, 1000001, and so on, thread 3 starts at 4000000; every ID is
            // at least 1000000, which is what the final query selects.
            const qint64 id = 1000000 * (index + 1) + round;
            const QString name = QStringLiteral("L%1-%2").arg(index).arg(round);
            QElapsedTimer t;
            // Times one call, records the slowest time and the call count under m_mutex, and
            // reports any call of 2000 ms or more; t and user are captured by reference.
            auto timed = [&](const char* what, auto&& call) {
                t.start();
                const QCborMap answer = call();
                const qint64 ms = t.elapsed();
                std::lock_guard lock(m_mutex);
                slowestMs = std::max(slowestMs, ms);
                ++legitimateCalls;
                if (ms >= 2000)
                    failures << QStringLiteral("%1 %2: %3 ms").arg(user, QLatin1String(what)).arg(ms);
                return answer;
            };
            try {
                // t is started before the session's constructor so the login itself is timed.
                t.start();
                RawSession s(tcp(), user, QStringLiteral("legitimo"));
                if (t.elapsed() >= 2000)
                    fail(QStringLiteral("%1 login: %2 ms").arg(user).arg(t.elapsed()));
                const QCborMap head = timed("structure", [&] {
                    return s.call(read(QStringLiteral("TSMTeste"), QStringLiteral("dspArvore"), QString(), 0));
                });
                // The delta is built from the definition the server returned, so the field
                // positions match its layout.
                const mv::data::PacketDef def = mv::data::decodePacket(packetOf(head)).def;
                const QCborMap applied = timed("apply", [&] { return s.call(apply(insertDelta(def, id, name))); });
                const mv::data::ApplyResult r = mv::data::decodeApplyResult(
                    applied.value(QLatin1String("result")).toMap().value(QLatin1String("applyResult")).toByteArray());
                // A refused apply skips the read-back; continue also skips the 300 ms pause before
                // the next round.
                if (!r.committed) {
                    fail(QStringLiteral("%1: apply refused").arg(user));
                    continue;
                }
                {
                    std::lock_guard lock(m_mutex);
                    // Recorded before the read-back, so the final comparison expects this row even
                    // if the read-back then fails.
                    acknowledged[id] = name;
                }
                const QCborMap back = timed("read", [&] {
                    return s.call(read(QStringLiteral("TSMSistema"), QStringLiteral("dspPesquisa"),
                                       QStringLiteral("SELECT NOME FROM TTESTE_M WHERE ID = %1").arg(id)));
                });
                const mv::data::DataPacket p = mv::data::decodePacket(packetOf(back));
                // Exactly one row must come back, and its first value must be the name written in
                // this round.
                if (p.rows.size() != 1 || p.rows[0].values[0].toString() != name)
                    fail(QStringLiteral("%1: read back %2 rows").arg(user).arg(p.rows.size()));
            } catch (const mv::Exception& e) {
                // Any error in the round, login included, is a failure; a row already acknowledged
                // stays expected in the database.
                fail(QStringLiteral("%1: %2").arg(user, e.message()));
            }
            QThread::msleep(300);
        }
    }

    e2e::E2eServer& m_server;
    std::mutex m_mutex;
};

} // namespace

class TestServerSoak : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Turns off debug and info output from the zm categories, leaving the summary line readable.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("zm.*.debug=false\nzm.*.info=false")); }
    void everyLegitimateClientIsServedUnderPressure();
};

void TestServerSoak::everyLegitimateClientIsServedUnderPressure()
{
    e2e::E2eServer server;
    QStringList users;
    // Codes 30 and 31 come from 30 plus the list's size before each append; each password digest
    // is taken from the lowercased account name.
    for (const char* name : {"BRUNO", "CARLA"})
        users << QStringLiteral("(1, %1, '%2', '%3', 0, 1, 0)")
                     .arg(30 + users.size())
                     .arg(QLatin1String(name), e2e::passwordDigest(QString::fromLatin1(name).toLower()));
    // Codes 40 to 43, all four accounts with the same password.
    for (int i = 0; i < 4; ++i)
        users << QStringLiteral("(1, %1, 'LEGITIMO%2', '%3', 0, 1, 0)")
                     .arg(40 + i)
                     .arg(i)
                     .arg(e2e::passwordDigest(QStringLiteral("legitimo")));
    // One INSERT for all six accounts.
    server.exec(QStringLiteral("INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, SENHA, SUPER_USUARIO, "
                               "ACESSO_ZARVIK_MELVANE, INATIVO) VALUES ")
                + users.join(QLatin1Char(',')));
    // A recursive CTE inserts the values 1 to 3000, the table the runaway reads cross-join three
    // times.
    server.exec(QStringLiteral("CREATE TABLE TZM_GRANDE (N INTEGER);"
                               "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3000) "
                               "INSERT INTO TZM_GRANDE SELECT n FROM c;"));
    bool ok = false;
    // An unset, non-numeric or non-positive value falls back to 30 seconds at the run call.
    const int seconds = qEnvironmentVariableIntValue("ZM_SOAK_SECONDS", &ok);
    // Idle memory is sampled and the peak reset just before the threads start, so the peak covers
    // only the soak.
    const qint64 idle = testsupport::currentMemoryKiB();
    testsupport::resetPeakMemory();
    Soak soak(server);
    soak.run(ok && seconds > 0 ? seconds : 30);
    const qint64 peak = testsupport::peakMemoryKiB();
    qInfo("soak: %d legitimate calls, slowest %lld ms; %d flooding sockets, %d large deltas, %d runaways; "
          "memory idle %lld MiB, peak %lld MiB",
          soak.legitimateCalls, soak.slowestMs, soak.flooded.load(), soak.deltas.load(), soak.runaway.load(),
          idle / 1024, peak / 1024);
    QVERIFY2(soak.failures.isEmpty(), qPrintable(soak.failures.join(QLatin1Char('\n'))));
    // Over the whole run the four users together must have made more than 40 timed calls.
    QVERIFY(soak.legitimateCalls > 40);
    QVERIFY(soak.deltas > 0);
    // Both figures are in KiB, so 1024 * 1024 KiB is 1 GiB.
    QVERIFY2(peak - idle < 1024 * 1024, qPrintable(QStringLiteral("%1 MiB over idle").arg((peak - idle) / 1024)));
    QStringList expected;
    // ID=NAME pairs in ascending ID order, joined with ';' like the group_concat below.
    for (const auto& [id, name] : soak.acknowledged)
        expected << QStringLiteral("%1=%2").arg(id).arg(name);
    // The rows at or above 1000000 must be exactly the acknowledged ones: an extra row, a lost row
    // or a changed name makes the strings differ.
    const QString stored = server
                               .scalar(QStringLiteral("SELECT group_concat(ID || '=' || NOME, ';') FROM (SELECT ID, "
                                                      "NOME FROM TTESTE_M WHERE ID >= 1000000 ORDER BY ID)"))
                               .toString();
    QCOMPARE(stored, expected.join(QLatin1Char(';')));
}

QTEST_GUILESS_MAIN(TestServerSoak)
#include "tst_server_soak.moc"

// Many client connections at once against the stand-in on loopback, half over TCP and half over
// HTTP, each reserving keys, applying nested inserts, updates and deletes, and reading its rows
// back for a while. No call may fail, no row may be refused, and every acknowledged change must
// be in the database at the end. ZM_LOAD_SECONDS and ZM_LOAD_CONNECTIONS set the run (5 s and 50
// connections by default; docs/performance.md has the full run). The soak runs the same work while
// hostile clients hammer the server: sockets that idle or trickle, frames that bomb, runaway
// queries given up on, and login guesses; every legitimate request must still be answered.

#include "E2eServer.h"
#include "LoopbackSocket.h"
#include "Exceptions.h"
#include "ProviderConnection.h"
#include "ServerMethod.h"
#include "SqlConnection.h"
#include "TcpTransport.h"
#include "Tls.h"

#include <QElapsedTimer>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QLoggingCategory>
#include <QTest>
#include <algorithm>
#include <barrier>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <type_traits>

using mv::data::DataPacket;
using mv::data::Delta;
using mv::data::DeltaOp;
using mv::data::DeltaRow;
using mv::data::PacketDef;

using testsupport::rawConnect;

namespace {

// Reads an integer environment variable and clamps it into low..high; an unset or non-numeric
// variable gives the fallback unclamped. With ZM_LOAD_CONNECTIONS=200 and a range of 1..60 the
// result is 60, and with "abc" it is the fallback of 50.
int settingFromEnvironment(const char* name, int fallback, int low, int high)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? std::clamp(v, low, high) : fallback;
}

// Builds a row as wide as def's field list, in def's field order. Each map key is placed at its
// field's index, and fields not named stay as null QVariants. The keys must be field names of def.
std::vector<QVariant> row(const PacketDef& def, const QVariantMap& values)
{
    std::vector<QVariant> out(std::size_t(def.fields.size()));
    for (auto it = values.begin(); it != values.end(); ++it)
        out[std::size_t(def.indexOf(it.key()))] = it.value();
    return out;
}

// Gives one empty DeltaRows per DataSet field of def, so nested[0] belongs to the first DataSet
// field. insertTree and deleteOldestTree push their detail rows into that slot.
std::vector<mv::data::DeltaRows> noNested(const PacketDef& def)
{
    int n = 0;
    for (const auto& f : def.fields)
        n += f.type == mv::data::FieldType::DataSet ? 1 : 0;
    return std::vector<mv::data::DeltaRows>(std::size_t(n));
}

// Returns the nested definition of a DataSet field, as a reference into def, so it lives only as
// long as def does. The field named must be a DataSet field with a nested definition.
const PacketDef& nestedDef(const PacketDef& def, QStringView field)
{
    return *def.fields[def.indexOf(field)].nested;
}

// Masters 1..3 come with the test database; every master the load makes has an id above.
constexpr qint64 kFirstLoadId = 4;

// Tallies for one connection, which runLoad merges across all connections before it checks them.
struct Outcome {
    qint64 reads = 0;
    qint64 applies = 0;
    qint64 reservations = 0;
    // One entry in microseconds per call made through timed, so the vector's size is also the
    // number of calls behind the calls/s figure.
    std::vector<qint64> latenciesUs;
    std::map<qint64, QString> masters;   // the masters this connection left, id -> NOME
    // Every id GetIncremento returned, including -1 when there was no return parameter. runLoad
    // requires all of them to be distinct.
    std::vector<qint64> reserved;
    QStringList failures;
};

// One client connection's session of mixed work; every result is checked against what it wrote.
class Worker {
public:
    Worker(int index, QStringList params, QDeadlineTimer deadline)
        : m_index(index), m_params(std::move(params)), m_deadline(deadline)
    {
    }

    // All of the connection objects live on this thread's stack, and the member pointers point at
    // them only while the loop runs. Any mv or std exception ends the session as a single failure,
    // and the tallies gathered so far are still returned.
    Outcome run(std::barrier<>& start)
    {
        // The barrier is sized to the number of connections, so every worker connects at the same
        // moment. A thread that never arrived here would hold the others back.
        start.arrive_and_wait();
        try {
            mv::net::SqlConnection connection;
            connection.params() = m_params;
            connection.setReadTimeoutMs(60000);
            mv::net::ProviderConnection arvore;
            arvore.setServerClassName(QStringLiteral("TSMTeste"));
            arvore.setConnection(&connection);
            mv::net::ProviderConnection sistema;
            sistema.setServerClassName(QStringLiteral("TSMSistema"));
            sistema.setConnection(&connection);
            mv::net::ServerMethod incremento;
            incremento.setConnection(&connection);
            incremento.setMethodName(QStringLiteral("TSMSistema.GetIncremento"));
            m_arvore = &arvore;
            m_sistema = &sistema;
            m_incremento = &incremento;
            // A first fetch with no command yields dspArvore's packet definition. Every delta this
            // worker builds depends on it, and the fetch counts as one read.
            m_def = timed([&] { return arvore.getRecords(QStringLiteral("dspArvore"), {}, {}, 0); }).def;
            ++m_out.reads;

            // The counter tree is created before the loop and never deleted, so renameCounter and
            // readCounter always have a row to work on.
            m_counterId = insertTree(QStringLiteral("C%1-0").arg(m_index));
            // Stops at the deadline or after five failures. Out of each ten steps, steps 0–2
            // insert a tree, 3–4 rename the counter, 5 deletes the oldest tree, 6–8 read the
            // counter and 9 counts the trees. Three inserts per delete mean m_trees keeps growing.
            for (int step = 1; !m_deadline.hasExpired() && m_out.failures.size() < 5; ++step) {
                switch (step % 10) {
                case 0: case 1: case 2:
                    m_trees.push_back(insertTree(QStringLiteral("L%1-%2").arg(m_index).arg(step)));
                    break;
                case 3: case 4:
                    renameCounter(QStringLiteral("C%1-%2").arg(m_index).arg(step));
                    break;
                case 5:
                    deleteOldestTree();
                    break;
                case 9:
                    countOwnTrees();
                    break;
                default:
                    readCounter();
                }
            }
            m_arvore = nullptr;
            m_sistema = nullptr;
            m_incremento = nullptr;
        } catch (const mv::Exception& e) {
            fail(QStringLiteral("exceção %1").arg(e.message()));
        } catch (const std::exception& e) {
            fail(QStringLiteral("exceção %1").arg(QString::fromLocal8Bit(e.what())));
        }
        // Moves the tallies out, so a Worker gives one result and is not run again.
        return std::move(m_out);
    }

private:
    // Runs f, records its elapsed time in microseconds and passes its result through. When f
    // throws, no latency is recorded.
    template<typename F>
    std::invoke_result_t<F> timed(F&& f)
    {
        QElapsedTimer t;
        t.start();
        auto result = f();
        m_out.latenciesUs.push_back(t.nsecsElapsed() / 1000);
        return result;
    }

    // Only records the failure, tagged with the connection index, and never throws. The loop in
    // run carries on until it has five failures.
    void fail(const QString& what) { m_out.failures << QStringLiteral("conexão %1: %2").arg(m_index).arg(what); }

    // Sets both parameters before every call and then runs GetIncremento. The key comes from the
    // return parameter, or is -1 when there is none, and it is recorded whether or not it is
    // valid.
    qint64 reserveId()
    {
        incremento().paramByName(QStringLiteral("pNomeTabela")).setValue(QStringLiteral("TTESTE_M"));
        incremento().paramByName(QStringLiteral("pNomeCampoInc")).setValue(QStringLiteral("ID"));
        timed([&] {
            incremento().execute();
            return 0;
        });
        ++m_out.reservations;
        const qint64 id = incremento().returnParam() ? incremento().returnParam()->value().toLongLong() : -1;
        m_out.reserved.push_back(id);
        return id;
    }

    // Sends one master row, with its nested rows, as a one-row delta. The apply is counted before
    // its result is checked. An uncommitted result or any error count throws with the first error
    // message, and run's catch turns that into a failure that ends the session.
    void apply(const DeltaRow& master, const char* what)
    {
        Delta delta;
        delta.def = m_def;
        delta.rows = {master};
        const mv::data::ApplyResult r =
            timed([&] { return m_arvore->applyUpdates(QStringLiteral("dspArvore"), delta, 0); });
        ++m_out.applies;
        if (!r.committed || r.errorCount != 0)
            throw mv::Exception(QStringLiteral("%1 recusado: %2")
                                    .arg(QLatin1String(what), r.errors.empty() ? QString() : r.errors[0].message));
    }

    // A master with two details, each with one row below, in one apply.
    qint64 insertTree(const QString& name)
    {
        // Refs 1 for the master, 2–3 for the details and 11–12 for the rows below them. Each DD
        // row points at its detail through ID_D = d. Every tree thus adds two TTESTE_D rows and
        // two TTESTE_DD rows, which is what runLoad counts per master.
        const qint64 id = reserveId();
        const PacketDef& dDef = nestedDef(m_def, u"qryTTESTE_D");
        const PacketDef& ddDef = nestedDef(dDef, u"qryTTESTE_DD");
        DeltaRow master;
        master.ref = 1;
        master.op = DeltaOp::Insert;
        master.values = row(m_def, {{"ID", id}, {"NOME", name}});
        master.nested = noNested(m_def);
        for (int d = 1; d <= 2; ++d) {
            DeltaRow below;
            below.ref = quint64(10 + d);
            below.op = DeltaOp::Insert;
            below.values = row(ddDef, {{"ID_M", id}, {"ID_D", d}, {"ID", 1}, {"VAL", d * 10}});
            DeltaRow detail;
            detail.ref = quint64(1 + d);
            detail.op = DeltaOp::Insert;
            detail.values = row(dDef, {{"ID_M", id}, {"ID", d}, {"TXT", name}});
            // The detail gets one nested list, which holds its single row below.
            detail.nested = {{below}};
            master.nested[0].push_back(detail);
        }
        apply(master, "inclusão");
        // The name is recorded only after the apply committed, so the final comparison expects
        // exactly the trees the server acknowledged.
        m_out.masters[id] = name;
        return id;
    }

    void renameCounter(const QString& name)
    {
        DeltaRow master;
        master.ref = 1;
        master.op = DeltaOp::Update;
        // The old NOME is the one this connection last wrote to the counter, taken from masters.
        // Only NOME is flagged as changed.
        master.oldValues = row(m_def, {{"ID", m_counterId}, {"NOME", m_out.masters[m_counterId]}});
        master.values = row(m_def, {{"ID", m_counterId}, {"NOME", name}});
        master.changed = std::vector<bool>(std::size_t(m_def.fields.size()), false);
        master.changed[std::size_t(m_def.indexOf(u"NOME"))] = true;
        master.nested = noNested(m_def);
        apply(master, "alteração");
        // Updated only after success, so readCounter expects the latest acknowledged name.
        m_out.masters[m_counterId] = name;
    }

    // The client deletes the nested rows it loaded before their master, in the same apply.
    void deleteOldestTree()
    {
        // Returns at once when there is nothing to delete.
        if (m_trees.empty())
            return;
        // The oldest tree goes first. Its old values rebuild exactly what insertTree wrote: the
        // same ids, the same name and VAL = d * 10.
        const qint64 id = m_trees.front();
        const QString name = m_out.masters[id];
        const PacketDef& dDef = nestedDef(m_def, u"qryTTESTE_D");
        const PacketDef& ddDef = nestedDef(dDef, u"qryTTESTE_DD");
        DeltaRow master;
        master.ref = 1;
        master.op = DeltaOp::Delete;
        master.oldValues = row(m_def, {{"ID", id}, {"NOME", name}});
        master.nested = noNested(m_def);
        for (int d = 1; d <= 2; ++d) {
            DeltaRow below;
            below.ref = quint64(10 + d);
            below.op = DeltaOp::Delete;
            below.oldValues = row(ddDef, {{"ID_M", id}, {"ID_D", d}, {"ID", 1}, {"VAL", d * 10}});
            DeltaRow detail;
            detail.ref = quint64(1 + d);
            detail.op = DeltaOp::Delete;
            detail.oldValues = row(dDef, {{"ID_M", id}, {"ID", d}, {"TXT", name}});
            detail.nested = {{below}};
            master.nested[0].push_back(detail);
        }
        apply(master, "exclusão");
        // Dropped from both records only after the delete committed, which keeps countOwnTrees and
        // the final check in step with the server.
        m_trees.pop_front();
        m_out.masters.erase(id);
    }

    // Key navigation of the counter row with its nested rows: must show this connection's last write.
    void readCounter()
    {
        // Fetches the counter master by its id and checks three things: exactly one row, the NOME
        // this connection last wrote, and two rows in its first nested list.
        mv::data::Params params{{QStringLiteral("ID"), mv::data::FieldType::Integer, m_counterId}};
        const DataPacket p = timed([&] {
            return m_arvore->getRecords(QStringLiteral("dspArvore"),
                                        QStringLiteral("SELECT * FROM TTESTE_M WHERE ID = :ID"), params, 1);
        });
        ++m_out.reads;
        if (p.rows.size() != 1) {
            fail(QStringLiteral("leitura trouxe %1 linhas").arg(p.rows.size()));
            return;
        }
        const QString got = p.rows[0].values[std::size_t(p.def.indexOf(u"NOME"))].toString();
        if (got != m_out.masters[m_counterId])
            fail(QStringLiteral("leu %1 em vez de %2").arg(got, m_out.masters[m_counterId]));
        // When a row has no nested lists it counts as 0 details, and that fails the check.
        const std::size_t details = p.rows[0].nested.empty() ? 0 : p.rows[0].nested[0].size();
        if (details != 2)
            fail(QStringLiteral("leitura trouxe %1 detalhes").arg(details));
    }

    void countOwnTrees()
    {
        // With index 7 the pattern is "L7-%". The dash stops it from matching connection 70's
        // "L70-…" names, and the counter's "C…" names never match, so only this connection's live
        // trees are counted.
        mv::data::Params params{{QStringLiteral("P"), mv::data::FieldType::String, QStringLiteral("L%1-%").arg(m_index)}};
        const DataPacket p = timed([&] {
            return m_sistema->getRecords(QStringLiteral("dspPesquisa"),
                                         QStringLiteral("SELECT count(*) AS N FROM TTESTE_M WHERE NOME LIKE :P"), params,
                                         -1);
        });
        ++m_out.reads;
        // -1 stands for anything but a single result row. It can never equal a size, so such an
        // answer is recorded as a failure.
        const qint64 n = p.rows.size() == 1 ? p.rows[0].values[0].toLongLong() : -1;
        if (n != qint64(m_trees.size()))
            fail(QStringLiteral("contou %1 serviços em vez de %2").arg(n).arg(m_trees.size()));
    }

    // Valid only while run is inside its loop, where m_incremento points at run's local object.
    mv::net::ServerMethod& incremento() { return *m_incremento; }

    int m_index;
    QStringList m_params;
    QDeadlineTimer m_deadline;
    Outcome m_out;
    PacketDef m_def;
    qint64 m_counterId = 0;
    // Ids of the trees this connection inserted and has not deleted, oldest at the front.
    std::deque<qint64> m_trees;
    // Point at locals of run and are reset to null once its loop ends.
    mv::net::ProviderConnection* m_arvore = nullptr;
    mv::net::ProviderConnection* m_sistema = nullptr;
    mv::net::ServerMethod* m_incremento = nullptr;
};

// Picks the entry at floor(p·n), capped at the last one, from an ascending vector. With n = 200, p
// = 0.99 picks index 198 and p = 0.5 picks index 100. An empty vector gives 0.
qint64 percentile(std::vector<qint64>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size())))];
}

} // namespace

class TestServerLoad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The per-request debug lines of tens of thousands of calls would be most of the run.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("zm.*.debug=false")); }
    void concurrentConnectionsLoseNothing();
    void hostileClientsBesideLegitimateOnes();
};

/// Runs `connections` workers for `seconds` (and the hostile clients beside them, when given),
/// then checks every result and the database.
void runLoad(e2e::E2eServer& server, int connections, int seconds, const char* label,
             const std::function<void()>& hostileStart = {}, const std::function<QString()>& hostileStop = {})
{
    // The deadline starts before any thread does and includes an extra second. For 5 s the workers
    // start new steps for up to 6 s, less whatever connecting took.
    const QDeadlineTimer deadline(std::chrono::seconds(seconds) + std::chrono::seconds(1));
    // The barrier is sized to the thread count, since each worker arrives once.
    std::barrier<> start(connections);
    std::vector<Outcome> outcomes(static_cast<std::size_t>(connections));
    std::vector<std::thread> threads;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < connections; ++i) {
        // Even indices use TCP and odd ones HTTP, so 50 connections are split 25 and 25.
        const QString protocol = i % 2 == 0 ? QStringLiteral("tcp/ip") : QStringLiteral("http");
        // Parameters are captured by value for each thread. The outcomes vector is sized
        // beforehand, so each thread writes only its own slot and no locking is needed.
        threads.emplace_back([&, i, params = server.params(protocol)] {
            Worker worker(i, params, deadline);
            outcomes[std::size_t(i)] = worker.run(start);
        });
    }
    // The hostile clients start only after every worker thread exists.
    if (hostileStart)
        hostileStart();
    for (std::thread& t : threads)
        t.join();
    // Taken after the joins but before hostileStop, so waiting for the hostile threads is not
    // counted in the rate.
    const double elapsed = double(wall.elapsed()) / 1000.0;
    const QString hostile = hostileStop ? hostileStop() : QString();

    // Masters from different connections never share an id once the uniqueness check below passes,
    // so the map union loses nothing.
    Outcome all;
    for (Outcome& o : outcomes) {
        all.reads += o.reads;
        all.applies += o.applies;
        all.reservations += o.reservations;
        all.latenciesUs.insert(all.latenciesUs.end(), o.latenciesUs.begin(), o.latenciesUs.end());
        all.masters.insert(o.masters.begin(), o.masters.end());
        all.reserved.insert(all.reserved.end(), o.reserved.begin(), o.reserved.end());
        all.failures += o.failures;
    }
    // Sorted so that percentile can index into it and back() is the maximum latency.
    std::sort(all.latenciesUs.begin(), all.latenciesUs.end());
    const qint64 calls = qint64(all.latenciesUs.size());
    qInfo("%s: %d connections, %.1f s: %lld reads, %lld applies, %lld key reservations; %.0f calls/s; "
          "latency p50 %.1f ms, p99 %.1f ms, max %.1f ms%s",
          label, connections, elapsed, all.reads, all.applies, all.reservations, double(calls) / elapsed,
          double(percentile(all.latenciesUs, 0.50)) / 1000.0, double(percentile(all.latenciesUs, 0.99)) / 1000.0,
          all.latenciesUs.empty() ? 0.0 : double(all.latenciesUs.back()) / 1000.0, qPrintable(hostile));

    // Shows only the first ten failures.
    if (!all.failures.isEmpty())
        QFAIL(qPrintable(all.failures.mid(0, 10).join(QLatin1Char('\n'))));
    // Two applies per connection at the least: 50 connections need 100.
    QVERIFY2(all.applies >= connections * 2, "the load did almost nothing");

    // Every reservation unique, every acknowledged change present, nothing else left behind.
    const std::set<qint64> unique(all.reserved.begin(), all.reserved.end());
    // A repeated reservation would make the set smaller than the list.
    QCOMPARE(qint64(unique.size()), qint64(all.reserved.size()));
    // The set is not empty here, because applies happened and each worker's first apply comes
    // after a reservation.
    QVERIFY(*unique.begin() >= kFirstLoadId);
    // The map is ordered by id, so the expected string is ascending, like the query's ORDER BY,
    // for example "4=C0-3;5=L0-1". Deleted trees are missing from both sides.
    QStringList expected;
    for (const auto& [id, name] : all.masters)
        expected << QStringLiteral("%1=%2").arg(id).arg(name);
    const QString stored = server
                               .scalar(QStringLiteral("SELECT group_concat(ID || '=' || NOME, ';') FROM "
                                                      "(SELECT ID, NOME FROM TTESTE_M WHERE ID >= %1 ORDER BY ID)")
                                           .arg(kFirstLoadId))
                               .toString();
    QCOMPARE(stored, expected.join(QLatin1Char(';')));
    // Each surviving master must have exactly its two details and two rows below them.
    const qint64 masters = qint64(all.masters.size());
    QCOMPARE(server.scalar(QStringLiteral("SELECT count(*) FROM TTESTE_D WHERE ID_M >= %1").arg(kFirstLoadId)).toLongLong(),
             2 * masters);
    QCOMPARE(server.scalar(QStringLiteral("SELECT count(*) FROM TTESTE_DD WHERE ID_M >= %1").arg(kFirstLoadId)).toLongLong(),
             2 * masters);
    // Counts rows below that have no detail. Any such row would be left over from a delete that
    // removed a detail but not what hung under it.
    QCOMPARE(server.scalar(QStringLiteral("SELECT count(*) FROM TTESTE_DD AS dd WHERE NOT EXISTS (SELECT 1 FROM TTESTE_D "
                                          "AS d WHERE d.ID_M = dd.ID_M AND d.ID = dd.ID_D)"))
                 .toLongLong(),
             qint64(0));
}

namespace {
// Every worker here is the same user at one address, all starting at once: the shares per user
// and per address would turn most of them away, so they are this run's own.
void oneUserAtOneAddress(srv::ServerSettings& s)
{
    s.maxPendingPerPeer = 0;
    s.maxConnectsPerPeerPerSecond = 0;
    s.maxConnectionsPerUser = 0;
    s.maxStatementsPerSession = 0;
    s.maxStatementsPerUser = 0;
}
} // namespace

// The defaults are 50 connections for 5 s, and the environment can ask for 1–60 connections and
// 1–600 s.
void TestServerLoad::concurrentConnectionsLoseNothing()
{
    e2e::E2eServer server(oneUserAtOneAddress);
    runLoad(server, settingFromEnvironment("ZM_LOAD_CONNECTIONS", 50, 1, 60),
            settingFromEnvironment("ZM_LOAD_SECONDS", 5, 1, 600), "load");
}

namespace {

/// Hostile clients, each kind on its own thread until stopped; counts what they did.
class Hostiles {
public:
    // Holds only a reference to the server, so the server must outlive every thread started here.
    explicit Hostiles(e2e::E2eServer& server) : m_server(server) {}

    // Starts seven threads in all: one each for idle sockets, trickling and bombs, three for
    // runaway queries and one for login guesses. It is meant to be called once, before stop.
    void start()
    {
        m_threads.emplace_back([this] { idleSockets(); });
        m_threads.emplace_back([this] { trickle(); });
        m_threads.emplace_back([this] { bombs(); });
        for (int i = 0; i < 3; ++i)
            m_threads.emplace_back([this] { runaways(); });
        m_threads.emplace_back([this] { guesses(); });
    }
    // Each loop checks the flag only between attempts, so stop also waits for whatever attempt is
    // running, such as a 100 ms sleep or a read timeout of up to 5 s. The summary begins with "; "
    // so that it fits onto runLoad's log line.
    QString stop()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
        return QStringLiteral("; beside them: %1 idle sockets, %2 trickling, %3 bombs, %4 runaway queries given up, "
                              "%5 login guesses")
            .arg(m_idle.load())
            .arg(m_trickled.load())
            .arg(m_bombs.load())
            .arg(m_runaways.load())
            .arg(m_guesses.load());
    }

private:
    // Connects, finishes TLS within 5 s timeouts and sends the proof tag followed by the proof
    // derived from this TLS session and the test key. The hostile loops then behave badly on a
    // connection that got that far.
    mv::net::Socket tlsWithProof(quint16 port)
    {
        const mv::net::TlsTrust trust = mv::net::TlsTrust::fromEnvironment();
        mv::net::Socket s = mv::net::Socket::connectTo(QStringLiteral("127.0.0.1"), port, 5000);
        s.setReadTimeout(5000);
        s.startClientTls(mv::net::TlsClientContext::forTrust(trust), trust, QStringLiteral("127.0.0.1"), port, 5000);
        s.writeAll(QByteArray(mv::net::TcpTransport::ProofTag, 4) + mv::net::transportProof(s.tls(), e2e::kTransportKey));
        return s;
    }
    // Sockets that connect and say nothing, kept at 24 and replaced as the server drops them.
    void idleSockets()
    {
        // Keeps up to 24 raw sockets open. When rawConnect fails, topping up stops until the next
        // round. m_idle counts every connect, replacements included.
        std::deque<int> open;
        while (!m_stop) {
            while (open.size() < 24) {
                const int fd = rawConnect(m_server.port(QStringLiteral("tcp/ip")));
                if (fd < 0)
                    break;
                open.push_back(fd);
                ++m_idle;
            }
            QThread::msleep(200);
            char c;
            for (auto it = open.begin(); it != open.end();) {
                // The non-blocking read returns 0 only when the server has closed the socket. Data
                // or no data yet leaves the socket in place.
                if (::recv(*it, &c, 1, MSG_DONTWAIT) == 0) {
                    ::close(*it);
                    it = open.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (int fd : open)
            ::close(fd);
    }
    // A login frame one byte every 100 ms.
    void trickle()
    {
        // Each connection sends at most 200 bytes, 100 ms apart, which takes about 20 s. When the
        // server drops it, the exception is swallowed and a new connection begins. m_trickled
        // counts connections, not bytes.
        while (!m_stop) {
            try {
                mv::net::Socket s = tlsWithProof(m_server.port(QStringLiteral("tcp/ip")));
                ++m_trickled;
                for (int i = 0; i < 200 && !m_stop; ++i) {
                    s.writeAll(QByteArray(1, char(i == 3 ? 0x40 : 0)));
                    QThread::msleep(100);
                }
            } catch (const mv::Exception&) {
            }
        }
    }
    // 12 MiB of nulls packed into a login-sized frame, again and again.
    void bombs()
    {
        // A threshold of 0 makes the codec compress the payload. The 12 << 20 = 12,582,912 bytes
        // are encoded once, outside the loop, and resent on each connection.
        mv::net::FilterSettings f;
        f.compressMoreThan = 0;
        const QByteArray bomb =
            mv::net::FrameCodec(f, mv::net::Direction::ClientToServer).encode(QByteArray(12 << 20, char(0xf6)));
        while (!m_stop) {
            try {
                mv::net::Socket s = tlsWithProof(m_server.port(QStringLiteral("tcp/ip")));
                s.writeAll(bomb);
                ++m_bombs;
                // Blocks until the server answers or drops the connection, and either outcome ends
                // the attempt.
                s.readExact(1, true);
            } catch (const mv::Exception&) {
            }
        }
    }
    // A logged-in user's query of billions of rows, given up on after half a second.
    void runaways()
    {
        // The cross join over three copies of the 3000-row table is 3000³ = 27,000,000,000 rows.
        // Each exception, the 500 ms read timeout among them, counts as one abandoned query. A
        // call that returns normally is not counted.
        while (!m_stop) {
            try {
                mv::net::SqlConnection c;
                c.params() = m_server.params(QStringLiteral("tcp/ip"));
                c.setReadTimeoutMs(500);
                mv::net::ProviderConnection pesquisa;
                pesquisa.setServerClassName(QStringLiteral("TSMSistema"));
                pesquisa.setConnection(&c);
                pesquisa.getRecords(QStringLiteral("dspPesquisa"),
                                    QStringLiteral("SELECT count(*) AS N FROM TZM_GRANDE a, TZM_GRANDE b, TZM_GRANDE c"),
                                    {}, -1);
            } catch (const mv::Exception&) {
                ++m_runaways;
            }
        }
    }
    // Wrong passwords for a user name of its own, as fast as the server lets it.
    void guesses()
    {
        // Every attempt counts, whether or not open threw. The count also goes into the password,
        // so each guess is different.
        while (!m_stop) {
            mv::net::SqlConnection c;
            c.params() = m_server.params(QStringLiteral("tcp/ip"), QStringLiteral("INTRUSO"),
                                         QStringLiteral("tentativa%1").arg(m_guesses.load()));
            try {
                c.open();
            } catch (const mv::Exception&) {
            }
            ++m_guesses;
        }
    }

    e2e::E2eServer& m_server;
    // Read by every hostile thread between its attempts and set only by stop.
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
    // Atomic because the hostile threads increment them, and they are read in stop after the
    // joins.
    std::atomic<int> m_idle{0}, m_trickled{0}, m_bombs{0}, m_runaways{0}, m_guesses{0};
};

} // namespace

// Failed logins per address are also uncapped here, since the guessing thread shares the workers'
// address.
void TestServerLoad::hostileClientsBesideLegitimateOnes()
{
    // Every client here shares one address: the limits per address would turn the legitimate
    // ones away with the hostile ones, so they are off; the rest stand.
    e2e::E2eServer server([](srv::ServerSettings& s) {
        oneUserAtOneAddress(s);
        s.maxLoginFailuresPerPeer = 0;
    });
    // The recursive CTE fills TZM_GRANDE with n = 1..3000, the table the runaway queries join with
    // itself.
    server.exec(QStringLiteral("CREATE TABLE TZM_GRANDE (N INTEGER);"
                               "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3000) "
                               "INSERT INTO TZM_GRANDE SELECT n FROM c;"));
    Hostiles hostiles(server);
    // The defaults are 20 connections for 5 s. The hostiles start after the workers are launched
    // and stop after the workers are joined.
    runLoad(server, settingFromEnvironment("ZM_SOAK_CONNECTIONS", 20, 1, 60),
            settingFromEnvironment("ZM_SOAK_SECONDS", 5, 1, 600), "soak", [&] { hostiles.start(); },
            [&] { return hostiles.stop(); });
}

QTEST_GUILESS_MAIN(TestServerLoad)
#include "tst_server_load.moc"

/*
 * Hands SQLite connections to threads through leases, opening new ones lazily and keeping one slot
 * for the login check. Each waiter queues in m_waiters and waits until nextInLine picks it. The
 * order is logins first, then the user holding the fewest connections, then arrival, within
 * per-session and per-user shares counted from the thread's PoolClaim. A leased connection is
 * armed with a deadline and the thread's client watch; the progress handler polls both and
 * interrupts statements. giveBack rolls back any open transaction, uncounts the share and wakes
 * the waiters.
 */
#include "ConnectionPool.h"

#include "Exceptions.h"
#include "Sqlite.h"
#include "SqliteFunctions.h"

#include <QLoggingCategory>
#include <sqlite3.h>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPool, "zm.server.pool")

namespace srv {

namespace {
using Clock = std::chrono::steady_clock;

// The handler runs every this many virtual-machine steps: a few microseconds of work.
constexpr int kProgressSteps = 4000;
constexpr auto kClientCheckEvery = std::chrono::milliseconds(50);

// Records why the statement stopped and the message to report, then returns nonzero, which makes
// SQLite interrupt the statement.
int stopStatement(PooledConnection* c, PooledConnection::Stop why)
{
    c->stoppedBy = why;
    QString text;
    switch (why) {
    case PooledConnection::Stop::Deadline:
        text = QStringLiteral("Consulta cancelada: excedeu o tempo limite de %1 s.").arg(c->timeoutSeconds);
        qCWarning(lcPool) << "statement stopped at its deadline of" << c->timeoutSeconds << "s";
        break;
    case PooledConnection::Stop::ClientGone:
        text = QStringLiteral("Consulta cancelada: o cliente desconectou.");
        qCInfo(lcPool) << "statement stopped: its client has gone";
        break;
    default:
        text = QStringLiteral("Consulta cancelada: o servidor está sendo desligado.");
        break;
    }
    db::noteInterrupt(c->db, text);
    return 1;
}

int onProgress(void* context)
{
    auto* c = static_cast<PooledConnection*>(context);
    // Checked in this order: server stopping, then the deadline, then the client. The client check
    // runs at most every 50 ms, so a costly callback is not run on every handler call.
    if (c->stopping.load(std::memory_order_relaxed))
        return stopStatement(c, PooledConnection::Stop::ServerStopping);
    const Clock::time_point now = Clock::now();
    if (now >= c->deadline)
        return stopStatement(c, PooledConnection::Stop::Deadline);
    if (c->clientGone && now >= c->nextClientCheck) {
        c->nextClientCheck = now + kClientCheckEvery;
        if ((*c->clientGone)())
            return stopStatement(c, PooledConnection::Stop::ClientGone);
    }
    return 0;
}
} // namespace

ConnectionPool::ConnectionPool(const QString& path, PoolLimits limits) : m_path(path), m_limits(limits)
{
    // At least one connection, so the pool can always serve someone.
    m_limits.maxConnections = qMax(1, m_limits.maxConnections);
    // Memory statistics take a global mutex on every allocation SQLite makes; nothing reads
    // them. Only possible before SQLite's first use in the process, so a refusal is fine.
    static const int memoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(memoryStatistics)
    // Every connection to ":memory:" would be a database of its own.
    if (path.isEmpty() || path == QLatin1String(":memory:"))
        m_limits.maxConnections = 1;
    m_free.push_back(open());
}

ConnectionPool::~ConnectionPool()
{
    for (auto& c : m_all) {
        // Clears the connection's prepared reads before closing it. sqlite3_close_v2 keeps a
        // connection with unfinalized statements alive until they are finalized.
        c->reads.clear();
        sqlite3_close_v2(c->db);
    }
}

PooledConnection* ConnectionPool::open()
{
    auto c = std::make_unique<PooledConnection>();
    // NOMUTEX drops SQLite's per-connection locking, which relies on a connection serving one
    // thread at a time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(m_path.toUtf8().constData(), &c->db, flags, nullptr) != SQLITE_OK) {
        const QString message = c->db ? QString::fromUtf8(sqlite3_errmsg(c->db)) : QString();
        sqlite3_close_v2(c->db);
        throw mv::EDatabaseError(QStringLiteral("Não foi possível abrir o banco de dados %1: %2").arg(m_path, message));
    }
    try {
        sqlite3_busy_timeout(c->db, 10000);
        sqlite3_extended_result_codes(c->db, 1);
        // No text or blob beyond the cap: a nested REPLACE or a zeroblob cannot take the
        // server's memory; attachments stay well below it.
        sqlite3_limit(c->db, SQLITE_LIMIT_LENGTH, m_limits.maxValueBytes);
        // An acknowledged commit survives a power failure.
        db::exec(c->db, QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF"));
        sql::registerFunctions(c->db);
        c->guard.install(c->db);
        c->guard.setSecrets(m_secrets);
        // Takes the pool's current flag, so a connection opened while the server stops interrupts
        // its statements too.
        c->stopping = m_stopping.load();
        // The context is the PooledConnection, whose address stays fixed because m_all owns it
        // through a unique_ptr.
        sqlite3_progress_handler(c->db, kProgressSteps, onProgress, c.get());
    } catch (...) {
        sqlite3_close_v2(c->db);
        throw;
    }
    m_all.push_back(std::move(c));
    return m_all.back().get();
}

void ConnectionPool::arm(PooledConnection* c)
{
    const Clock::time_point now = Clock::now();
    // Rounds milliseconds up for the message: 1500 ms reads as 2 s. A timeout of 0 leaves the
    // deadline at max(), so no deadline applies.
    c->timeoutSeconds = int((m_limits.statementTimeout.count() + 999) / 1000);
    c->deadline = m_limits.statementTimeout.count() > 0 ? now + m_limits.statementTimeout : Clock::time_point::max();
    c->clientGone = ClientWatch::current();
    c->nextClientCheck = now + kClientCheckEvery;
    c->stoppedBy = PooledConnection::Stop::None;
}

namespace {
// The innermost PoolClaim of this thread. Claims nest and must be destroyed in reverse order,
// since each one restores the claim it replaced.
thread_local const PoolClaim* t_claim = nullptr;
// Leases this thread holds: a lease taken inside another is not counted again (it would wait
// for its own holder).
thread_local int t_held = 0;
} // namespace

PoolClaim::PoolClaim(QString session_, qint64 user_)
    : session(std::move(session_)), user(user_), m_previous(t_claim)
{
    t_claim = this;
}

PoolClaim::~PoolClaim()
{
    t_claim = m_previous;
}

const PoolClaim* PoolClaim::current()
{
    return t_claim;
}

struct ConnectionPool::Waiter {
    bool login = false;
    const PoolClaim* claim = nullptr; ///< null: no share to count
    quint64 arrival = 0;
};

void ConnectionPool::setShares(int perSession, int perUser)
{
    std::lock_guard lock(m_mutex);
    m_limits.perSession = perSession;
    m_limits.perUser = perUser;
    m_freed.notify_all();
}

bool ConnectionPool::mayTake(const Waiter& w) const
{
    // With maxConnections 16, requests may hold at most 15 and logins may take the 16th. With 1,
    // both share the single connection.
    const int inUse = int(m_all.size() - m_free.size());
    // One connection stays for the login check, so that logins and re-checks never queue
    // behind the requests.
    const int forRequests = m_limits.maxConnections > 1 ? m_limits.maxConnections - 1 : 1;
    if (inUse >= (w.login ? m_limits.maxConnections : forRequests))
        return false;
    // A waiter without a claim (login or nested lease) is not held to any share.
    if (!w.claim)
        return true;
    if (m_limits.perSession > 0) {
        const auto it = m_bySession.find(w.claim->session);
        if (it != m_bySession.end() && it->second >= m_limits.perSession)
            return false;
    }
    if (m_limits.perUser > 0) {
        const auto it = m_byUser.find(w.claim->user);
        if (it != m_byUser.end() && it->second >= m_limits.perUser)
            return false;
    }
    return true;
}

const ConnectionPool::Waiter* ConnectionPool::nextInLine() const
{
    // Logins first; then the user who holds the fewest connections, then the one who came first.
    const Waiter* best = nullptr;
    int bestHeld = 0;
    // Only waiters that could take a connection now compete. A waiter without a claim counts as
    // holding 0.
    for (const Waiter* w : m_waiters) {
        if (!mayTake(*w))
            continue;
        int held = 0;
        if (w->claim) {
            const auto it = m_byUser.find(w->claim->user);
            held = it == m_byUser.end() ? 0 : it->second;
        }
        if (!best || (w->login && !best->login)
            || (w->login == best->login && (held < bestHeld || (held == bestHeld && w->arrival < best->arrival)))) {
            best = w;
            bestHeld = held;
        }
    }
    return best;
}

ConnectionPool::Lease ConnectionPool::acquire()
{
    return take(false);
}

ConnectionPool::Lease ConnectionPool::acquireForLogin()
{
    return take(true);
}

ConnectionPool::Lease ConnectionPool::take(bool login)
{
    Waiter me;
    me.login = login;
    // A login or a nested lease is not counted against a share, since a nested one would otherwise
    // wait for the lease its own thread holds.
    me.claim = login || t_held > 0 ? nullptr : t_claim;
    const std::function<bool()>* clientGone = ClientWatch::current();
    std::unique_lock lock(m_mutex);
    me.arrival = ++m_arrivals;
    m_waiters.push_back(&me);
    // Removes this waiter from the queue on every exit, including the throws below, so no dangling
    // pointer stays in m_waiters.
    struct Leave {
        std::vector<const Waiter*>& list;
        const Waiter* me;
        ~Leave() { list.erase(std::find(list.begin(), list.end(), me)); }
    } leave{m_waiters, &me};
    const Clock::time_point until = Clock::now() + m_limits.acquireTimeout;
    while (nextInLine() != &me) {
        const Clock::time_point now = Clock::now();
        if (now >= until) {
            qCWarning(lcPool) << "request refused: no database connection free within"
                              << m_limits.acquireTimeout.count() << "ms";
            throw mv::EDatabaseError(QStringLiteral("Servidor ocupado, tente novamente em instantes."));
        }
        // A client that has gone stops waiting too.
        if (clientGone && (*clientGone)()) {
            qCInfo(lcPool) << "request dropped while waiting for a connection: its client has gone";
            throw mv::EDatabaseError(QStringLiteral("Consulta cancelada: o cliente desconectou."));
        }
        // Wakes at least every 50 ms to poll the client, even when no connection is given back.
        m_freed.wait_until(lock, std::min(until, now + kClientCheckEvery));
    }
    PooledConnection* c = nullptr;
    if (m_free.empty()) {
        // mayTake keeps leases below maxConnections, so m_all never grows past it.
        c = open();
    } else {
        c = m_free.back();
        m_free.pop_back();
    }
    c->counted = me.claim != nullptr;
    if (c->counted) {
        c->session = me.claim->session;
        c->user = me.claim->user;
        ++m_bySession[c->session];
        ++m_byUser[c->user];
    }
    ++t_held;
    arm(c);
    // Others may be next now (another user while this one reached his share).
    m_freed.notify_all();
    return Lease(*this, c);
}

void ConnectionPool::giveBack(PooledConnection* c)
{
    // t_held is thread-local, so the lease must be given back on the thread that took it.
    --t_held;
    c->clientGone = nullptr;
    // A transaction left open (its rollback stopped by the watch) would lock every writer out.
    if (!sqlite3_get_autocommit(c->db)) {
        // Clears the deadline and the stopping flag during the rollback, so the progress handler
        // cannot interrupt it. The flag is then restored, including a stop that arrived meanwhile.
        c->deadline = Clock::time_point::max();
        const bool stopping = c->stopping.exchange(false);
        sqlite3_exec(c->db, "ROLLBACK", nullptr, nullptr, nullptr);
        c->stopping = stopping || m_stopping.load();
        qCWarning(lcPool) << "a transaction left open was rolled back";
    }
    {
        std::lock_guard lock(m_mutex);
        if (c->counted) {
            // Counts are erased at zero, so the maps hold only sessions and users that hold a
            // connection.
            if (--m_bySession[c->session] <= 0)
                m_bySession.erase(c->session);
            if (--m_byUser[c->user] <= 0)
                m_byUser.erase(c->user);
            c->counted = false;
        }
        m_free.push_back(c);
    }
    // Notified after unlocking, so every waiter re-runs nextInLine against the freed connection.
    m_freed.notify_all();
}

void ConnectionPool::setStopping(bool stopping)
{
    std::lock_guard lock(m_mutex);
    // Connections opened later copy m_stopping in open. The running ones see the change through
    // their atomic flag on the next handler call.
    m_stopping = stopping;
    for (auto& c : m_all)
        c->stopping = stopping;
}

void ConnectionPool::setSecrets(const QStringList& columns)
{
    std::lock_guard lock(m_mutex);
    // Stored for connections opened later, which apply m_secrets in open.
    m_secrets = columns;
    for (auto& c : m_all)
        c->guard.setSecrets(columns);
}

} // namespace srv

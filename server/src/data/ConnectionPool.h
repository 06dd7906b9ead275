#pragma once
// A small pool of SQLite connections to one database file (WAL with synchronous=FULL, busy
// timeout, a cap on the length of any value, the SQL bridge's functions, the guard's authorizer
// and a watch on running statements on each). A connection serves one thread at a time.

#include "ClientWatch.h"
#include "PacketReader.h"
#include "QueryGuard.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;

namespace srv {

/// The pool's budgets (server settings; docs/protocol.md).
struct PoolLimits {
    int maxConnections = 16;
    /// How long a request waits for a free connection before "Servidor ocupado...".
    std::chrono::milliseconds acquireTimeout{15000};
    /// How long the statements of one request may run; 0: without limit.
    std::chrono::milliseconds statementTimeout{30000};
    /// SQLITE_LIMIT_LENGTH: the longest text or blob any statement may make, in bytes.
    int maxValueBytes = 40 * 1024 * 1024;
    /// Connections one session, and all sessions of one user, hold at once (0: no cap), so that
    /// one user's runaway reads never take the pool from the others.
    int perSession = 2;
    int perUser = 4;
};

/// Whom the requests on this thread run for (set by the transport around a request): the pool
/// shares its connections out by session and user.
class PoolClaim {
public:
    PoolClaim(QString session, qint64 user);
    ~PoolClaim();
    PoolClaim(const PoolClaim&) = delete;
    PoolClaim& operator=(const PoolClaim&) = delete;
    static const PoolClaim* current();

    const QString session;
    const qint64 user;

private:
    const PoolClaim* m_previous;
};

struct PooledConnection {
    sqlite3* db = nullptr;
    QueryGuard guard;
    ReadCache reads;       ///< prepared reads of this connection

    // The watch of the progress handler while a lease holds the connection.
    enum class Stop { None, Deadline, ClientGone, ServerStopping };
    std::chrono::steady_clock::time_point deadline{};   ///< max(): none
    const std::function<bool()>* clientGone = nullptr;
    std::chrono::steady_clock::time_point nextClientCheck{};
    std::atomic<bool> stopping{false};
    Stop stoppedBy = Stop::None;
    int timeoutSeconds = 0;
    // Whose share the lease counts against (none for the login check and nested leases).
    bool counted = false;
    QString session;
    qint64 user = 0;
};

class ConnectionPool {
public:
    /// Opens the first connection at once (creating the file); throws mv::EDatabaseError.
    explicit ConnectionPool(const QString& path, PoolLimits limits = {});
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    /// A connection borrowed for the lifetime of the lease.
    class Lease {
    public:
        Lease(ConnectionPool& pool, PooledConnection* c) : m_pool(pool), m_conn(c) {}
        ~Lease() { m_pool.giveBack(m_conn); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        sqlite3* db() const { return m_conn->db; }
        QueryGuard& guard() const { return m_conn->guard; }
        ReadCache& reads() const { return m_conn->reads; }

    private:
        ConnectionPool& m_pool;
        PooledConnection* m_conn;
    };

    /// Waits for a free connection when all are in use, up to the acquire timeout; then raises
    /// mv::EDatabaseError "Servidor ocupado, tente novamente em instantes.". The statements run
    /// under the lease stop at the statement deadline, when this thread's client has gone
    /// (ClientWatch) or while the pool is stopping.
    Lease acquire();
    /// The login check and the sessions' re-checks: they have a connection of their own, which
    /// requests never take, and go before the requests that wait.
    Lease acquireForLogin();
    /// The shares of PoolLimits, from now on.
    void setShares(int perSession, int perUser);

    /// On: stops every running statement and every one started from now on (the server
    /// stopping); off: statements run again.
    void setStopping(bool stopping);
    /// The schema's secret columns, for the guard of every connection.
    void setSecrets(const QStringList& columns);

private:
    struct Waiter;
    Lease take(bool login);
    bool mayTake(const Waiter& w) const;
    const Waiter* nextInLine() const;
    PooledConnection* open();
    void arm(PooledConnection* c);
    void giveBack(PooledConnection* c);

    QString m_path;
    PoolLimits m_limits;
    QStringList m_secrets;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::vector<std::unique_ptr<PooledConnection>> m_all;
    std::vector<PooledConnection*> m_free;
    std::vector<const Waiter*> m_waiters;
    std::map<QString, int> m_bySession; ///< connections held, of sessions holding any
    std::map<qint64, int> m_byUser;
    quint64 m_arrivals = 0;
};

} // namespace srv

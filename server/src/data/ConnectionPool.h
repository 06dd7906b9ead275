#pragma once
// A small pool of SQLite connections to one database file (WAL, busy timeout, the SQL bridge's
// functions and the guard's authorizer on each). A connection serves one thread at a time.

#include "PacketReader.h"
#include "QueryGuard.h"

#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;

namespace srv {

struct PooledConnection {
    sqlite3* db = nullptr;
    QueryGuard guard;
    ReadCache reads;       ///< prepared reads of this connection
};

class ConnectionPool {
public:
    /// Opens the first connection at once (creating the file); throws mv::EDatabaseError.
    explicit ConnectionPool(const QString& path, int maxConnections = 16);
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

    /// Waits for a free connection when all are in use.
    Lease acquire();

private:
    PooledConnection* open();
    void giveBack(PooledConnection* c);

    QString m_path;
    int m_max;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::vector<std::unique_ptr<PooledConnection>> m_all;
    std::vector<PooledConnection*> m_free;
};

} // namespace srv

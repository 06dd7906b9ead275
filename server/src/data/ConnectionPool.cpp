#include "ConnectionPool.h"

#include "Exceptions.h"
#include "Sqlite.h"
#include "SqliteFunctions.h"

#include <sqlite3.h>

namespace srv {

ConnectionPool::ConnectionPool(const QString& path, int maxConnections) : m_path(path), m_max(qMax(1, maxConnections))
{
    // Memory statistics take a global mutex on every allocation SQLite makes; nothing reads
    // them. Only possible before SQLite's first use in the process, so a refusal is fine.
    static const int memoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(memoryStatistics)
    // Every connection to ":memory:" would be a database of its own.
    if (path.isEmpty() || path == QLatin1String(":memory:"))
        m_max = 1;
    m_free.push_back(open());
}

ConnectionPool::~ConnectionPool()
{
    for (auto& c : m_all) {
        c->reads.clear();
        sqlite3_close_v2(c->db);
    }
}

PooledConnection* ConnectionPool::open()
{
    auto c = std::make_unique<PooledConnection>();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(m_path.toUtf8().constData(), &c->db, flags, nullptr) != SQLITE_OK) {
        const QString message = c->db ? QString::fromUtf8(sqlite3_errmsg(c->db)) : QString();
        sqlite3_close_v2(c->db);
        throw mv::EDatabaseError(QStringLiteral("Não foi possível abrir o banco de dados %1: %2").arg(m_path, message));
    }
    try {
        sqlite3_busy_timeout(c->db, 10000);
        sqlite3_extended_result_codes(c->db, 1);
        db::exec(c->db, QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF"));
        sql::registerFunctions(c->db);
        c->guard.install(c->db);
    } catch (...) {
        sqlite3_close_v2(c->db);
        throw;
    }
    m_all.push_back(std::move(c));
    return m_all.back().get();
}

ConnectionPool::Lease ConnectionPool::acquire()
{
    std::unique_lock lock(m_mutex);
    while (m_free.empty()) {
        if (int(m_all.size()) < m_max)
            return Lease(*this, open());
        m_freed.wait(lock);
    }
    PooledConnection* c = m_free.back();
    m_free.pop_back();
    return Lease(*this, c);
}

void ConnectionPool::giveBack(PooledConnection* c)
{
    {
        std::lock_guard lock(m_mutex);
        m_free.push_back(c);
    }
    m_freed.notify_one();
}

} // namespace srv

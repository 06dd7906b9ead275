#pragma once
// The open sessions by token, with their last use; thread-safe. HTTP sessions are capped per user
// and in total, and expire from an index ordered by last use, by a sweep outside the request path.

#include "Session.h"

#include <QHash>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace srv {

class SessionManager {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::chrono::seconds idle{300};
        int perUser = 16;  ///< beyond it the user's least recently used session ends
        int total = 4096;  ///< beyond it create() refuses
    };
    explicit SessionManager(Limits limits) : m_limits(limits) {}
    explicit SessionManager(std::chrono::seconds idleTimeout) : m_limits{idleTimeout} {}

    /// Registers a new session under a fresh random token (written into it); raises mv::Exception
    /// when the server holds as many sessions as it may.
    std::shared_ptr<Session> create(Session session);
    /// The session of that token, touched; nullptr when unknown or idle too long.
    std::shared_ptr<Session> find(const QString& token);
    void remove(const QString& token);
    int count() const;
    /// HTTP sessions of the user (by CSENHA.CODIGO).
    int countOfUser(qint64 userCode) const;
    /// Drops the sessions idle too long; returns how many.
    int expire(Clock::time_point now = Clock::now());

private:
    struct Slot {
        std::shared_ptr<Session> session;
        Clock::time_point lastUse;
    };
    using Index = std::set<std::pair<Clock::time_point, QString>>;
    void removeLocked(QHash<QString, Slot>::iterator it);

    mutable std::mutex m_mutex;
    Limits m_limits;
    QHash<QString, Slot> m_slots;
    Index m_byUse;
    std::map<qint64, Index> m_byUser; // HTTP sessions only
    int m_httpCount = 0;
};

} // namespace srv

#pragma once
// The open sessions by token, with their last use; thread-safe.

#include "Session.h"

#include <QHash>
#include <chrono>
#include <memory>
#include <mutex>

namespace srv {

class SessionManager {
public:
    explicit SessionManager(std::chrono::seconds idleTimeout) : m_idle(idleTimeout) {}

    /// Registers a new session under a fresh random token (written into it).
    std::shared_ptr<Session> create(Session session);
    /// The session of that token, touched; nullptr when unknown or idle too long (then dropped).
    std::shared_ptr<Session> find(const QString& token);
    void remove(const QString& token);
    int count() const;

private:
    struct Slot {
        std::shared_ptr<Session> session;
        std::chrono::steady_clock::time_point lastUse;
    };
    void expireLocked(std::chrono::steady_clock::time_point now);

    mutable std::mutex m_mutex;
    std::chrono::seconds m_idle;
    QHash<QString, Slot> m_slots;
};

} // namespace srv

#pragma once
// Repeated login failures lock the user name and the peer address for a while; every attempt is
// written to a log file that outlives the server (time, address, user name, outcome; never a key
// or a password). Thread-safe.

#include <QFile>
#include <QHash>
#include <QString>
#include <chrono>
#include <mutex>

namespace srv {

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        int perUser = 5;
        int perPeer = 20;
        std::chrono::seconds lock{300};
    };
    LoginThrottle(Limits limits, const QString& logFile);

    /// Whether a login of that user from that address may be tried now.
    bool allowed(const QString& userName, const QString& peer, Clock::time_point now = Clock::now());
    /// Records the outcome of a login that was tried.
    void record(const QString& userName, const QString& peer, bool ok, Clock::time_point now = Clock::now());
    /// Logs a login refused without trying it.
    void recordLocked(const QString& userName, const QString& peer);

private:
    struct Count {
        int failures = 0;
        Clock::time_point lastFailure{};
        Clock::time_point lockedUntil{};
    };
    bool lockedLocked(const QHash<QString, Count>& table, const QString& key, Clock::time_point now) const;
    void fail(QHash<QString, Count>& table, const QString& key, int limit, Clock::time_point now);
    void log(const QString& userName, const QString& peer, const char* outcome);

    std::mutex m_mutex;
    Limits m_limits;
    QHash<QString, Count> m_users;
    QHash<QString, Count> m_peers;
    QFile m_log;
};

} // namespace srv

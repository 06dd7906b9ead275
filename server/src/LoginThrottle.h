#pragma once
// Repeated login failures slow an account down and lock the address that made them; every
// attempt is written to a log file that outlives the server (time, address, user name,
// outcome; never a key or a password). Thread-safe.
//
// An account is the user a login name names (so every spelling that logs in as him counts
// together). Failures lock the pair (account, address) and, in greater number, the address.
// Across addresses an account is not locked but slowed: after each failure the next try from
// an address it has not logged in from lately waits longer, up to lock / perUser, which is the
// pace the lock of a pair allows. So nobody can keep a user out of the addresses he works from,
// and guessing is as slow in total as from one address.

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
        /// How long a successful login keeps its address out of the account's delays.
        std::chrono::seconds trust{std::chrono::hours(24 * 7)};
    };
    LoginThrottle(Limits limits, const QString& logFile);

    /// Whether a login to that account from that address may be tried now.
    bool allowed(const QString& account, const QString& peer, Clock::time_point now = Clock::now());
    /// Records the outcome of a login that was tried; `userName` is the name as sent (logged).
    void record(const QString& account, const QString& userName, const QString& peer, bool ok,
                Clock::time_point now = Clock::now());
    /// Logs a login refused without trying it.
    void recordLocked(const QString& userName, const QString& peer);

    /// The account of a name that names no user: the name as the login compares it.
    static QString accountOfName(const QString& userName);
    /// A name as it may stand in a log line: no control, format or separator characters.
    static QString loggable(const QString& userName);

private:
    struct Count {
        int failures = 0;
        Clock::time_point lastFailure{};
        Clock::time_point lockedUntil{};
    };
    bool lockedLocked(const QHash<QString, Count>& table, const QString& key, Clock::time_point now) const;
    void fail(QHash<QString, Count>& table, const QString& key, int limit, Clock::time_point now);
    /// The wait after the account's failures so far; zero when none.
    Clock::duration delayLocked(const Count& account) const;
    void log(const QString& userName, const QString& peer, const char* outcome);

    std::mutex m_mutex;
    Limits m_limits;
    QHash<QString, Count> m_pairs;   // account + '\n' + address
    QHash<QString, Count> m_peers;   // address
    QHash<QString, Count> m_accounts;
    QHash<QString, Clock::time_point> m_trusted; // account + '\n' + address: the last success
    QFile m_log;
};

} // namespace srv

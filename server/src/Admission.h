#pragma once
// Who gets a place among the server's connections: the sockets not logged in yet (per address,
// and per address per second), and the logged-in places (per user, with some kept for
// administrators). Room is made by dropping from whoever holds the most, never by turning away
// a client who holds little. Not thread-safe: the server calls it under its connection lock.

#include "ServerSettings.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <map>
#include <vector>

namespace srv {

/// What admission knows of one open connection.
struct AdmissionSlot {
    QString peer;
    std::chrono::steady_clock::time_point accepted;
    bool loggedIn = false;
    bool dropped = false;       ///< shut down to make room: counts no more
    qint64 userCode = -1;       ///< of a logged-in connection
    bool administrator = false; ///< of a logged-in connection
    std::atomic<qint64> lastUseMs{0}; ///< the start of its last request, for least recently used
};

class Admission {
public:
    using Clock = std::chrono::steady_clock;
    explicit Admission(const ServerSettings& settings) : m_settings(settings) {}

    struct Verdict {
        const char* refusal = nullptr; ///< why the new one is refused; null: admitted
        AdmissionSlot* drop = nullptr; ///< one to shut down for its room
    };
    /// A new socket from `peer`, beside the open ones (`open` lists the live slots).
    Verdict admitSocket(const std::vector<AdmissionSlot*>& open, const QString& peer, Clock::time_point now);
    /// `slot` (not counted in `open`, or counted as not logged in) logging in as that user. Drops
    /// go to `drops`; false: no place for him.
    bool admitLogin(const std::vector<AdmissionSlot*>& open, const AdmissionSlot& slot, qint64 userCode,
                    bool administrator, bool restricted, std::vector<AdmissionSlot*>& drops);

private:
    /// Whether the address may open one more connection now (and counts it when it may).
    bool takeConnectToken(const QString& peer, Clock::time_point now);

    const ServerSettings& m_settings;
    struct Bucket {
        double tokens = 0;
        Clock::time_point at;
    };
    std::map<QString, Bucket> m_rates;
};

} // namespace srv

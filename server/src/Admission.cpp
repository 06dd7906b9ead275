#include "Admission.h"

#include <algorithm>

namespace srv {

bool Admission::takeConnectToken(const QString& peer, Clock::time_point now)
{
    const double rate = m_settings.maxConnectsPerPeerPerSecond;
    if (rate <= 0)
        return true;
    const double burst = 2 * rate;
    auto refill = [&](Bucket& b) {
        const double seconds = std::chrono::duration<double>(now - b.at).count();
        b.tokens = std::min(burst, b.tokens + rate * seconds);
        b.at = now;
    };
    // Addresses that have been quiet long enough are full again: forgotten, so the table stays small.
    if (m_rates.size() > 4096) {
        for (auto it = m_rates.begin(); it != m_rates.end();) {
            refill(it->second);
            it = it->second.tokens >= burst ? m_rates.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = m_rates.try_emplace(peer, Bucket{burst, now});
    if (!fresh)
        refill(it->second);
    if (it->second.tokens < 1)
        return false;
    it->second.tokens -= 1;
    return true;
}

Admission::Verdict Admission::admitSocket(const std::vector<AdmissionSlot*>& open, const QString& peer,
                                          Clock::time_point now)
{
    // Every socket not logged in counts against its address from its first moment: sockets that
    // close before a second has passed hold places as well as those that linger.
    std::map<QString, int> pendingOf;
    int pending = 0;
    for (const AdmissionSlot* s : open) {
        if (s->loggedIn || s->dropped)
            continue;
        ++pending;
        ++pendingOf[s->peer];
    }
    Verdict v;
    if (m_settings.maxPendingPerPeer > 0 && pendingOf[peer] >= m_settings.maxPendingPerPeer) {
        v.refusal = "too many connections not logged in from that address";
        return v;
    }
    if (!takeConnectToken(peer, now)) {
        v.refusal = "too many new connections a second from that address";
        return v;
    }
    if (m_settings.maxPendingConnections > 0 && pending >= m_settings.maxPendingConnections) {
        // The address that holds the most gives its oldest: a flood from a few addresses makes
        // room for a client from any other.
        QString most;
        int mostCount = 0;
        for (const auto& [address, count] : pendingOf) {
            if (count > mostCount) {
                most = address;
                mostCount = count;
            }
        }
        for (AdmissionSlot* s : open) {
            if (!s->loggedIn && !s->dropped && s->peer == most && (!v.drop || s->accepted < v.drop->accepted))
                v.drop = s;
        }
    }
    return v;
}

bool Admission::admitLogin(const std::vector<AdmissionSlot*>& open, const AdmissionSlot& slot, qint64 userCode,
                           bool administrator, bool restricted, std::vector<AdmissionSlot*>& drops)
{
    std::map<qint64, std::vector<AdmissionSlot*>> byUser;
    int total = 0;
    int others = 0; // of users who are not administrators
    for (AdmissionSlot* s : open) {
        if (s == &slot || !s->loggedIn || s->dropped)
            continue;
        ++total;
        others += s->administrator ? 0 : 1;
        byUser[s->userCode].push_back(s);
    }
    auto dropLeastRecentlyUsed = [&](std::vector<AdmissionSlot*>& of) {
        const auto lru = std::min_element(of.begin(), of.end(), [](const AdmissionSlot* a, const AdmissionSlot* b) {
            return a->lastUseMs < b->lastUseMs;
        });
        (*lru)->dropped = true;
        --total;
        others -= (*lru)->administrator ? 0 : 1;
        drops.push_back(*lru);
        of.erase(lru);
    };
    // A user beyond his share gives up his own least recently used connection for the new one.
    std::vector<AdmissionSlot*>& mine = byUser[userCode];
    const int share = restricted ? m_settings.maxRestrictedConnectionsPerUser : m_settings.maxConnectionsPerUser;
    while (share > 0 && !mine.empty() && int(mine.size()) >= share)
        dropLeastRecentlyUsed(mine);

    const int places = m_settings.maxConnections;
    if (places <= 0)
        return true;
    // Some places only administrators take; the others everyone.
    const int kept = std::clamp(m_settings.adminConnections, 0, places - 1);
    auto full = [&] { return total >= places; };
    auto fullForOthers = [&] { return !administrator && others >= places - kept; };
    while (full() || fullForOthers()) {
        // The user who holds the most makes room, when he holds more than this one would; a
        // place only others may give is taken from another who is no administrator.
        const bool fromOthers = !full();
        qint64 most = -1;
        int mostCount = 0;
        for (const auto& [user, list] : byUser) {
            if (user == userCode || list.empty() || (fromOthers && list.front()->administrator))
                continue;
            if (int(list.size()) > mostCount) {
                most = user;
                mostCount = int(list.size());
            }
        }
        if (mostCount <= int(mine.size()) + 1)
            return false;
        dropLeastRecentlyUsed(byUser[most]);
    }
    return true;
}

} // namespace srv

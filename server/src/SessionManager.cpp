/*
 * Keeps open sessions under random tokens in three structures guarded by one mutex: the slot hash,
 * which holds each session and its last use; an index of (last use, token) over all sessions; and
 * a per-user index over HTTP sessions only. create registers a session and enforces the caps, find
 * touches a session or drops it once idle, and expire sweeps from the oldest use. Every removal
 * goes through removeLocked, which takes the entry out of the slots, both indexes and the HTTP
 * count together.
 */
#include "SessionManager.h"

#include "Exceptions.h"

#include <QRandomGenerator>

namespace srv {

std::shared_ptr<Session> SessionManager::create(Session session)
{
    // Four random 32-bit words give 128 bits, and their 16 bytes in hex make a 32-character token.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    session.id = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
    auto shared = std::make_shared<Session>(std::move(session));
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    // A TCP session lives as long as its connection, which has its own cap; HTTP sessions
    // outlive their requests and so are capped here. The user's oldest make room for the new one.
    if (shared->http) {
        // Each user index is ordered by last use, so begin() is that user's least recently used
        // session. It is evicted until fewer than perUser remain; a perUser of 0 or less means no
        // cap.
        for (;;) {
            const auto user = m_byUser.find(shared->userCode);
            if (m_limits.perUser <= 0 || user == m_byUser.end() || int(user->second.size()) < m_limits.perUser)
                break;
            removeLocked(m_slots.find(user->second.begin()->second));
        }
        // The total cap is checked after the user's evictions, so a user at their own cap may
        // still be refused when the server is full.
        if (m_limits.total > 0 && m_httpCount >= m_limits.total)
            throw mv::Exception(QStringLiteral("Servidor ocupado, tente novamente em instantes."));
        ++m_httpCount;
        m_byUser[shared->userCode].insert({now, shared->id});
    }
    m_slots.insert(shared->id, Slot{shared, now});
    m_byUse.insert({now, shared->id});
    return shared;
}

std::shared_ptr<Session> SessionManager::find(const QString& token)
{
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    auto it = m_slots.find(token);
    if (it == m_slots.end())
        return nullptr;
    // An idle session is removed here as well as by the sweep, so an expired token never comes
    // back even before expire runs.
    if (now - it->lastUse > m_limits.idle) {
        removeLocked(it);
        return nullptr;
    }
    // Entries are keyed by (lastUse, token), so the old key must be erased before lastUse changes,
    // or the indexes would keep an entry that removeLocked cannot find.
    if (now != it->lastUse) {
        m_byUse.erase({it->lastUse, token});
        m_byUse.insert({now, token});
        if (it->session->http) {
            Index& mine = m_byUser[it->session->userCode];
            mine.erase({it->lastUse, token});
            mine.insert({now, token});
        }
        it->lastUse = now;
    }
    return it->session;
}

void SessionManager::remove(const QString& token)
{
    std::lock_guard lock(m_mutex);
    removeLocked(m_slots.find(token));
}


int SessionManager::count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_slots.size());
}

int SessionManager::countOfUser(qint64 userCode) const
{
    std::lock_guard lock(m_mutex);
    const auto user = m_byUser.find(userCode);
    return user == m_byUser.end() ? 0 : int(user->second.size());
}

int SessionManager::expire(Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    // TCP sessions end with their connections, whose reads have their own idle timeout.
    for (auto at = m_byUse.begin(); at != m_byUse.end() && now - at->first > m_limits.idle;) {
        const auto it = m_slots.find(at->second);
        // The iterator moves on before removeLocked erases the entry it points at. Idle TCP
        // entries are skipped and stay in the index.
        ++at;
        if (it != m_slots.end() && it->session->http) {
            removeLocked(it);
            ++n;
        }
    }
    return n;
}

void SessionManager::removeLocked(QHash<QString, Slot>::iterator it)
{
    // An end iterator (an unknown token) does nothing, so removing a token twice is harmless.
    if (it == m_slots.end())
        return;
    const QString token = it.key();
    // This erase uses the stored lastUse, which matches the key that create or find inserted.
    m_byUse.erase({it->lastUse, token});
    if (it->session->http)
        --m_httpCount;
    const auto user = it->session->http ? m_byUser.find(it->session->userCode) : m_byUser.end();
    if (user != m_byUser.end()) {
        user->second.erase({it->lastUse, token});
        if (user->second.empty())
            m_byUser.erase(user);
    }
    m_slots.erase(it);
}

} // namespace srv

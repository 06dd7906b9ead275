#include "SessionManager.h"

#include <QRandomGenerator>

namespace srv {

std::shared_ptr<Session> SessionManager::create(Session session)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    session.id = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
    auto shared = std::make_shared<Session>(std::move(session));
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    expireLocked(now);
    m_slots.insert(shared->id, Slot{shared, now});
    return shared;
}

std::shared_ptr<Session> SessionManager::find(const QString& token)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    expireLocked(now);
    auto it = m_slots.find(token);
    if (it == m_slots.end())
        return nullptr;
    it->lastUse = now;
    return it->session;
}

void SessionManager::remove(const QString& token)
{
    std::lock_guard lock(m_mutex);
    m_slots.remove(token);
}

int SessionManager::count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_slots.size());
}

void SessionManager::expireLocked(std::chrono::steady_clock::time_point now)
{
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (now - it->lastUse > m_idle)
            it = m_slots.erase(it);
        else
            ++it;
    }
}

} // namespace srv

#include "LoginThrottle.h"

#include <QDateTime>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLogin, "zm.server.login")

namespace srv {
namespace {
// Tables grow with every name an attacker tries; beyond this, entries without a lock go.
constexpr qsizetype kMaxEntries = 100000;
} // namespace

LoginThrottle::LoginThrottle(Limits limits, const QString& logFile) : m_limits(limits), m_log(logFile)
{
    if (!logFile.isEmpty() && !m_log.open(QIODevice::Append | QIODevice::Text))
        qCWarning(lcLogin) << "login log not writable:" << logFile;
    if (m_log.isOpen())
        m_log.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool LoginThrottle::lockedLocked(const QHash<QString, Count>& table, const QString& key, Clock::time_point now) const
{
    const auto it = table.constFind(key);
    return it != table.constEnd() && it->lockedUntil > now;
}

bool LoginThrottle::allowed(const QString& userName, const QString& peer, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    return !lockedLocked(m_users, userName.trimmed().toUpper(), now) && !lockedLocked(m_peers, peer, now);
}

void LoginThrottle::fail(QHash<QString, Count>& table, const QString& key, int limit, Clock::time_point now)
{
    if (table.size() >= kMaxEntries) {
        for (auto it = table.begin(); it != table.end();)
            it = it->lockedUntil > now ? std::next(it) : table.erase(it);
    }
    Count& c = table[key];
    // A lock served, or failures long past, start the count again.
    if ((c.lockedUntil != Clock::time_point{} && c.lockedUntil <= now) || now - c.lastFailure > m_limits.lock)
        c = Count{};
    c.lastFailure = now;
    if (++c.failures >= limit && limit > 0) {
        c.lockedUntil = now + m_limits.lock;
        qCWarning(lcLogin).noquote() << "locked after repeated login failures:" << key;
    }
}

void LoginThrottle::record(const QString& userName, const QString& peer, bool ok, Clock::time_point now)
{
    const QString user = userName.trimmed().toUpper();
    {
        std::lock_guard lock(m_mutex);
        // A success clears the user's count only: one good account must not let its address
        // guess on at others.
        if (ok) {
            m_users.remove(user);
        } else {
            fail(m_users, user, m_limits.perUser, now);
            fail(m_peers, peer, m_limits.perPeer, now);
        }
    }
    log(user, peer, ok ? "ok" : "refused");
}

void LoginThrottle::recordLocked(const QString& userName, const QString& peer)
{
    log(userName.trimmed().toUpper(), peer, "locked");
}

void LoginThrottle::log(const QString& userName, const QString& peer, const char* outcome)
{
    std::lock_guard lock(m_mutex);
    if (!m_log.isOpen())
        return;
    // The name is the client's text: no line breaks or tabs may come through into the log.
    QString name = userName.left(64);
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + '\t' + peer.toUtf8()
                            + '\t' + name.toUtf8() + '\t' + outcome + '\n';
    m_log.write(line);
    m_log.flush();
}

} // namespace srv

#include "LoginThrottle.h"

#include <QDateTime>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLogin, "zm.server.login")

namespace srv {
namespace {
// Tables grow with every name an attacker tries; beyond this, entries that hold nothing back go.
constexpr qsizetype kMaxEntries = 100000;

QString pairKey(const QString& account, const QString& peer)
{
    return account + QLatin1Char('\n') + peer;
}
} // namespace

LoginThrottle::LoginThrottle(Limits limits, const QString& logFile) : m_limits(limits), m_log(logFile)
{
    if (!logFile.isEmpty() && !m_log.open(QIODevice::Append | QIODevice::Text))
        qCWarning(lcLogin) << "login log not writable:" << logFile;
    if (m_log.isOpen())
        m_log.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString LoginThrottle::accountOfName(const QString& userName)
{
    // Folded as the login compares names, so that no other spelling of a name is another account.
    return QLatin1Char('?') + userName.trimmed().toCaseFolded();
}

QString LoginThrottle::loggable(const QString& userName)
{
    // The name is the client's text: nothing in it may end a line or hide what follows.
    QString out;
    const QList<uint> points = userName.left(64).toUcs4();
    for (const uint c : points) {
        switch (QChar::category(char32_t(c))) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            out += QLatin1Char('?');
            break;
        default:
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        }
    }
    return out;
}

bool LoginThrottle::lockedLocked(const QHash<QString, Count>& table, const QString& key, Clock::time_point now) const
{
    const auto it = table.constFind(key);
    return it != table.constEnd() && it->lockedUntil > now;
}

LoginThrottle::Clock::duration LoginThrottle::delayLocked(const Count& account) const
{
    // The first failures cost nothing (a mistyped password); from the count that locks a pair
    // on, each doubles the wait, up to the pace of that lock.
    if (m_limits.perUser <= 0 || account.failures < m_limits.perUser)
        return {};
    const Clock::duration most = m_limits.lock / m_limits.perUser;
    const int doublings = account.failures - m_limits.perUser;
    if (doublings >= 30)
        return most;
    return std::min<Clock::duration>(std::chrono::seconds(1ll << doublings), most);
}

bool LoginThrottle::allowed(const QString& account, const QString& peer, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    const QString pair = pairKey(account, peer);
    if (lockedLocked(m_pairs, pair, now) || lockedLocked(m_peers, peer, now))
        return false;
    // Where the user logged in lately, failures from elsewhere do not hold him up.
    const auto trusted = m_trusted.constFind(pair);
    if (trusted != m_trusted.constEnd() && now - *trusted <= m_limits.trust)
        return true;
    const auto it = m_accounts.constFind(account);
    if (it == m_accounts.constEnd() || now - it->lastFailure > m_limits.lock)
        return true;
    return now >= it->lastFailure + delayLocked(*it);
}

void LoginThrottle::fail(QHash<QString, Count>& table, const QString& key, int limit, Clock::time_point now)
{
    if (table.size() >= kMaxEntries) {
        for (auto it = table.begin(); it != table.end();)
            it = it->lockedUntil > now || now - it->lastFailure <= m_limits.lock ? std::next(it) : table.erase(it);
    }
    Count& c = table[key];
    // A lock served, or failures long past, start the count again.
    if ((c.lockedUntil != Clock::time_point{} && c.lockedUntil <= now) || now - c.lastFailure > m_limits.lock)
        c = Count{};
    c.lastFailure = now;
    if (++c.failures >= limit && limit > 0) {
        c.lockedUntil = now + m_limits.lock;
        qCWarning(lcLogin).noquote() << "locked after repeated login failures:" << loggable(key);
    }
}

void LoginThrottle::record(const QString& account, const QString& userName, const QString& peer, bool ok,
                           Clock::time_point now)
{
    {
        std::lock_guard lock(m_mutex);
        const QString pair = pairKey(account, peer);
        // A success clears its own pair only: one good account must not let its address guess on
        // at others, nor may it reset what the account's failures from elsewhere cost.
        if (ok) {
            m_pairs.remove(pair);
            if (m_trusted.size() >= kMaxEntries) {
                for (auto it = m_trusted.begin(); it != m_trusted.end();)
                    it = now - *it <= m_limits.trust ? std::next(it) : m_trusted.erase(it);
            }
            if (m_trusted.size() < kMaxEntries)
                m_trusted.insert(pair, now);
        } else {
            fail(m_pairs, pair, m_limits.perUser, now);
            fail(m_peers, peer, m_limits.perPeer, now);
            fail(m_accounts, account, 0, now);
        }
    }
    log(userName.trimmed().toUpper(), peer, ok ? "ok" : "refused");
}

void LoginThrottle::recordLocked(const QString& userName, const QString& peer)
{
    log(userName.trimmed().toUpper(), peer, "locked");
}

void LoginThrottle::log(const QString& userName, const QString& peer, const char* outcome)
{
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + '\t' + peer.toUtf8()
                            + '\t' + loggable(userName).toUtf8() + '\t' + outcome + '\n';
    std::lock_guard lock(m_mutex);
    if (!m_log.isOpen())
        return;
    m_log.write(line);
    m_log.flush();
}

} // namespace srv

#include "RequestLog.h"

namespace srv {

void RequestLog::add(RequestLogEntry entry)
{
    std::lock_guard lock(m_mutex);
    if (m_entries.size() >= m_capacity)
        m_entries.remove(0, m_entries.size() - m_capacity + 1);
    m_entries.append(std::move(entry));
}

QVector<RequestLogEntry> RequestLog::entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

void RequestLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

int RequestLog::count(const QString& op, const QString& target) const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const RequestLogEntry& e : m_entries) {
        if (e.op == op && (target.isEmpty() || e.target.compare(target, Qt::CaseInsensitive) == 0))
            ++n;
    }
    return n;
}

} // namespace srv

/*
 * Keeps the newest requests in a bounded deque under one mutex: add drops from the front until
 * there is room, entries copies them out oldest first, and count scans them by op and a target
 * compared without case.
 */
#include "RequestLog.h"

namespace srv {

void RequestLog::add(RequestLogEntry entry)
{
    std::lock_guard lock(m_mutex);
    // A capacity of zero or less still keeps one entry, the one just added; with capacity 3 and
    // three held, the oldest goes before the fourth is appended.
    while (!m_entries.empty() && m_entries.size() >= std::size_t(qMax(1, m_capacity)))
        m_entries.pop_front();
    m_entries.push_back(std::move(entry));
}

QVector<RequestLogEntry> RequestLog::entries() const
{
    std::lock_guard lock(m_mutex);
    return QVector<RequestLogEntry>(m_entries.begin(), m_entries.end());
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

QVariant RequestLog::loggable(const QString& name, const QVariant& value)
{
    if (name.contains(QLatin1String("senha"), Qt::CaseInsensitive) || name.contains(QLatin1String("password"), Qt::CaseInsensitive))
        return {};
    if (value.typeId() == QMetaType::QByteArray)
        return {};
    return value;
}

} // namespace srv

#pragma once
// The requests the server handled, newest last, for tests and diagnostics. Thread-safe.

#include <QDateTime>
#include <QString>
#include <QVector>
#include <deque>
#include <mutex>

namespace srv {

struct RequestLogEntry {
    QDateTime time;
    QString transport; ///< "tcp" or "http"
    QString user;      ///< empty before login
    QString op;        ///< connect, call, getRecords, ...
    QString target;    ///< "Class.Method" or "Class.provider"
    bool ok = true;
    QString error;     ///< the error sent back
};

class RequestLog {
public:
    explicit RequestLog(int capacity = 10000) : m_capacity(capacity) {}
    void add(RequestLogEntry entry);
    QVector<RequestLogEntry> entries() const;
    void clear();
    /// Entries whose op and target match (target empty: any).
    int count(const QString& op, const QString& target = {}) const;

private:
    mutable std::mutex m_mutex;
    int m_capacity;
    std::deque<RequestLogEntry> m_entries; // the oldest dropped at the front, in constant time
};

} // namespace srv

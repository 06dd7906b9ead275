#pragma once
// The requests the server handled, newest last, for tests and diagnostics. Thread-safe.

#include <QDateTime>
#include <QPair>
#include <QString>
#include <QVariant>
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
    QString commandText; ///< the client's command text of a read or an execute
    /// A call's inputs or a command's parameters, by name in the order sent. A secret (a name
    /// with "senha" or "password") or a stream keeps its name only, never its value.
    QVector<QPair<QString, QVariant>> params;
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
    /// What a parameter may leave in the log: nothing of a secret or of a stream's bytes.
    static QVariant loggable(const QString& name, const QVariant& value);

private:
    mutable std::mutex m_mutex;
    int m_capacity;
    std::deque<RequestLogEntry> m_entries; // the oldest dropped at the front, in constant time
};

} // namespace srv

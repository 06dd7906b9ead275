#pragma once
// Writing through a temporary file beside the target, for libraries that write to a path:
// the target is replaced only when the writer finished, and the temporary is removed otherwise.

#include <QString>
#include <QTemporaryFile>

namespace mv::exporter {

class TempTarget {
public:
    /// Reserves a temporary file in the target's folder; EFCreateError when that fails.
    explicit TempTarget(const QString& target);
    ~TempTarget();
    TempTarget(const TempTarget&) = delete;
    TempTarget& operator=(const TempTarget&) = delete;

    /// The path the library writes to (local 8-bit for C libraries).
    QString path() const { return m_temp; }
    QByteArray localPath() const;
    /// Moves the written file onto the target; EFCreateError when that fails.
    void commit();

private:
    QString m_target;
    QString m_temp;
    bool m_done = false;
};

} // namespace mv::exporter

#pragma once
// Attachment contents kept in the database under (table name, 32-hex identifier), never as
// paths on the server's disk; and the three-element JSON file array they travel in.

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

struct sqlite3;

namespace srv {

class Schema;

/// Largest attachment the server stores; its file array must fit well inside one frame.
inline constexpr qint64 MaxAttachmentBytes = 32ll * 1024 * 1024;

struct StoredFile {
    QString name;
    QByteArray content;
};

/// Stores a new file in its own short transaction; the name keeps only its last path part. An
/// identifier already stored under that table is refused, never replaced. Throws
/// mv::EDatabaseError for an unknown table, a malformed or used identifier, an empty name or a
/// file over the limit.
void storeAttachment(sqlite3* db, const Schema& schema, const QString& table, const QString& guid,
                     const QString& fileName, const QByteArray& content);
/// Removes a stored file (an upload whose client failed before it heard the end).
void removeAttachment(sqlite3* db, const Schema& schema, const QString& table, const QString& guid);
/// The progress an upload reports once its file is stored: bytes so far, in at most ~20 steps.
QList<qint64> uploadProgressSteps(qint64 size);
/// The size of a stored file, read without its bytes.
qint64 attachmentSize(sqlite3* db, const Schema& schema, const QString& table, const QString& guid);
StoredFile loadAttachment(sqlite3* db, const Schema& schema, const QString& table, const QString& guid);
/// Copies a stored file under a new identifier, which it returns.
QString cloneAttachment(sqlite3* db, const Schema& schema, const QString& table, const QString& guid);

/// ["b0, b1, ...", n, "name.ext"]: each byte in decimal, ", " between them; "" for no bytes.
QJsonArray fileArray(const StoredFile& file);

/// The text of a file array ("b0, b1, ...") as UTF-8, written in pieces.
struct FileArrayText {
    /// Bytes of text a byte of the file takes at most: "255, ".
    static constexpr qint64 MaxPerByte = 5;
    static qint64 length(const QByteArray& content);
    /// Hands the text to `sink`, `piece` bytes of the file at a time.
    static void write(const QByteArray& content, qsizetype piece,
                      const std::function<void(const char*, qsizetype)>& sink);
};

/// A new identifier: 32 upper-case hexadecimal digits.
QString newAttachmentId();

/// Bytes that may be in use at once across threads (the file arrays that downloads build): a
/// taker waits while others hold too much, up to a timeout; one larger than the whole budget
/// goes when it is alone.
class ByteBudget {
public:
    explicit ByteBudget(qint64 bytes) : m_limit(bytes) {}
    /// Held bytes, given back by the destructor.
    class Hold {
    public:
        Hold(ByteBudget& budget, qint64 bytes) : m_budget(&budget), m_bytes(bytes) {}
        Hold(Hold&& other) noexcept : m_budget(other.m_budget), m_bytes(other.m_bytes) { other.m_budget = nullptr; }
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold& operator=(Hold&&) = delete;

    private:
        ByteBudget* m_budget;
        qint64 m_bytes;
    };
    /// Raises mv::EDatabaseError "Servidor ocupado, tente novamente em instantes." when the
    /// bytes are not free within `timeout`.
    Hold take(qint64 bytes, std::chrono::milliseconds timeout);
    qint64 inUse() const;

private:
    qint64 m_limit;
    qint64 m_used = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
};

} // namespace srv

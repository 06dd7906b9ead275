#pragma once
// Attachment contents kept in the database under (table name, 32-hex identifier), never as
// paths on the server's disk; and the three-element JSON file array they travel in.

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <functional>

struct sqlite3;

namespace srv {

class Schema;

/// Largest attachment the server stores; its file array must fit well inside one frame.
inline constexpr qint64 MaxAttachmentBytes = 32ll * 1024 * 1024;

struct StoredFile {
    QString name;
    QByteArray content;
};

/// Bytes written so far; raising from it abandons the upload.
using UploadProgress = std::function<void(qint64 bytesSoFar)>;

/// Stores (or replaces) a file; the name keeps only its last path part. Throws mv::EDatabaseError
/// for an unknown table, a malformed identifier, an empty name or a file over the limit.
void storeAttachment(sqlite3* db, const Schema& schema, const QString& table, const QString& guid,
                     const QString& fileName, const QByteArray& content, const UploadProgress& progress = {});
StoredFile loadAttachment(sqlite3* db, const Schema& schema, const QString& table, const QString& guid);
/// Copies a stored file under a new identifier, which it returns.
QString cloneAttachment(sqlite3* db, const Schema& schema, const QString& table, const QString& guid);

/// ["b0, b1, ...", n, "name.ext"]: each byte in decimal, ", " between them; "" for no bytes.
QJsonArray fileArray(const StoredFile& file);

/// A new identifier: 32 upper-case hexadecimal digits.
QString newAttachmentId();

} // namespace srv

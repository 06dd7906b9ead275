/*
 * Opens a SQLite file for a single call through a small owning wrapper, runs a script or reads one
 * value, and closes the file before returning. The wrapper installs the server's SQL functions and
 * a ten-second busy wait, so a call made while a running service holds the file waits instead of
 * failing at once.
 */
#include "DatabaseFile.h"

#include "Exceptions.h"
#include "SqliteFunctions.h"

#include <QCryptographicHash>
#include <sqlite3.h>

namespace testsupport {
namespace {

struct Database {
    sqlite3* handle = nullptr;
    explicit Database(const QString& file)
    {
        // A failed open can still leave a handle, and the destructor does not run when the
        // constructor throws, so the handle is closed here before throwing.
        if (sqlite3_open(file.toUtf8().constData(), &handle) != SQLITE_OK) {
            sqlite3_close(handle);
            throw mv::EDatabaseError(QStringLiteral("Não foi possível abrir %1.").arg(file));
        }
        srv::sql::registerFunctions(handle);
        sqlite3_busy_timeout(handle, 10000);
    }
    ~Database() { sqlite3_close(handle); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
};

} // namespace

// The password is upper-cased before hashing, so "senha2" and "SENHA2" give the same digest.
QString passwordDigest(const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUpper().toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

void execFile(const QString& path, const QString& sql)
{
    Database db(path);
    char* error = nullptr;
    const int rc = sqlite3_exec(db.handle, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases SQLite's buffer; with no message it is
    // empty.
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        throw mv::EDatabaseError(QStringLiteral("SQL de teste falhou: ") + message);
}

QVariant scalarFile(const QString& path, const QString& sql)
{
    Database db(path);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw mv::EDatabaseError(QStringLiteral("SQL de teste falhou: ") + QString::fromUtf8(sqlite3_errmsg(db.handle)));
    QVariant out;
    // Only the first step is taken; with no row, or a NULL in the first column, the result stays
    // an invalid QVariant.
    if (sqlite3_step(st) == SQLITE_ROW) {
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER: out = qlonglong(sqlite3_column_int64(st, 0)); break;
        case SQLITE_FLOAT: out = sqlite3_column_double(st, 0); break;
        case SQLITE_BLOB:
            out = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
            break;
        default: out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
    }
    sqlite3_finalize(st);
    return out;
}

} // namespace testsupport

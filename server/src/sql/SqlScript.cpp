/*
 * Runs a script of SQLite statements one after another inside a savepoint, so that any failure
 * undoes the earlier statements of the same script before the exception is rethrown.
 * executeScriptFile reads a UTF-8 file and hands its text to executeScript, and both report
 * failures as mv::EDatabaseError.
 */
#include "SqlScript.h"

#include "Exceptions.h"

#include <QFile>
#include <sqlite3.h>

namespace srv::sql {

namespace {

// Runs one fixed statement and turns a failure into mv::EDatabaseError, freeing SQLite's message
// buffer before throwing.
void exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        throw mv::EDatabaseError(msg);
    }
}

} // namespace

void executeScript(sqlite3* db, const QString& script)
{
    const QByteArray utf8 = script.toUtf8();
    // tail points into utf8, so the byte array must outlive the loop; sqlite3_prepare_v2 moves it
    // past each statement it compiles.
    const char* tail = utf8.constData();
    exec(db, "SAVEPOINT zm_script");
    try {
        while (tail && *tail) {
            sqlite3_stmt* st = nullptr;
            const char* start = tail;
            if (sqlite3_prepare_v2(db, start, -1, &st, &tail) != SQLITE_OK) {
                const QString where = QString::fromUtf8(start).trimmed().left(200);
                throw mv::EDatabaseError(QStringLiteral("Erro no script SQL: %1 em: %2")
                                             .arg(QString::fromUtf8(sqlite3_errmsg(db)), where.left(200)));
            }
            if (!st)
                continue; // blanks or comments only
            int rc;
            // Rows a statement returns are stepped through and dropped; only the final result code
            // is checked.
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            // The statement text is copied before finalizing, because the buffer from sqlite3_sql
            // belongs to the statement.
            const QString stmtText = QString::fromUtf8(sqlite3_sql(st)).trimmed().left(200);
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE)
                throw mv::EDatabaseError(QStringLiteral("Erro no script SQL: %1 em: %2")
                                             .arg(QString::fromUtf8(sqlite3_errmsg(db)), stmtText));
        }
    } catch (...) {
        // Errors from the rollback are ignored, so the exception that stopped the script is the
        // one that propagates.
        sqlite3_exec(db, "ROLLBACK TO zm_script; RELEASE zm_script", nullptr, nullptr, nullptr);
        throw;
    }
    exec(db, "RELEASE zm_script");
}

void executeScriptFile(sqlite3* db, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw mv::EDatabaseError(QStringLiteral("Não foi possível ler o script %1: %2").arg(path, f.errorString()));
    executeScript(db, QString::fromUtf8(f.readAll()));
}

} // namespace srv::sql

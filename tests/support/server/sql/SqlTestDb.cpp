/*
 * Builds an in-memory SQLite database from the schema scripts in the source tree, optionally
 * adding the demo data, and loads a column catalogue from the result. run prepares SQLite SQL,
 * binds named parameters from a hash and collects every row as QVariants; runClient first
 * translates client SQL against that catalogue. Nothing persists after the object is destroyed.
 */
#include "SqlTestDb.h"

#include "Exceptions.h"
#include "SqlScript.h"
#include "SqlTranslator.h"
#include "SqliteFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

QString SqlTestDb::schemaDir()
{
    // ZM_SOURCE_DIR is a string macro, joined to the suffix at compile time.
    return QStringLiteral(ZM_SOURCE_DIR "/server/schema");
}

SqlTestDb::SqlTestDb(bool withDemo)
{
    if (sqlite3_open(":memory:", &m_db) != SQLITE_OK)
        throw mv::EDatabaseError(QStringLiteral("sqlite3_open"));
    // Functions are registered before any script runs, so scripts and later queries can call them.
    srv::sql::registerFunctions(m_db);
    const QDir dir(schemaDir());
    srv::sql::executeScriptFile(m_db, dir.filePath(QStringLiteral("schema.sql")));
    srv::sql::executeScriptFile(m_db, dir.filePath(QStringLiteral("internal.sql")));
    srv::sql::executeScriptFile(m_db, dir.filePath(QStringLiteral("seed.sql")));
    if (withDemo)
        srv::sql::executeScriptFile(m_db, dir.filePath(QStringLiteral("demo.sql")));
    // The catalogue is read last so it reflects every script that ran, demo included when
    // requested.
    m_catalogue.loadFrom(m_db);
}

SqlTestDb::~SqlTestDb()
{
    sqlite3_close(m_db);
}

// An invalid QVariant binds NULL, integers and booleans bind as 64-bit integers (true is 1), dates
// and date-times as text in "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" form, and anything else as its
// string form. SQLITE_TRANSIENT makes SQLite copy the text, because the UTF-8 buffer is a
// temporary that is gone by the next statement.
static void bindValue(sqlite3_stmt* st, int index, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        sqlite3_bind_null(st, index);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        sqlite3_bind_int64(st, index, v.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(st, index, v.toDouble());
        break;
    case QMetaType::QDate:
        sqlite3_bind_text(st, index, v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8().constData(), -1,
                          SQLITE_TRANSIENT);
        break;
    case QMetaType::QDateTime:
        sqlite3_bind_text(st, index, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8().constData(),
                          -1, SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_text(st, index, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
}

SqlResult SqlTestDb::run(const QString& sql, const QVariantHash& params) const
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw mv::EDatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        // SQLite reports the name with its prefix, so ":COD_EMPRESA" becomes "COD_EMPRESA"; a
        // parameter that no key matches stays unbound and reads as NULL.
        const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(st, i)).mid(1);
        for (auto it = params.begin(); it != params.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                bindValue(st, i, it.value());
    }
    SqlResult r;
    for (int c = 0; c < sqlite3_column_count(st); ++c)
        r.columns << QString::fromUtf8(sqlite3_column_name(st, c));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < r.columns.size(); ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
                row << QVariant();
                break;
            case SQLITE_INTEGER:
                row << QVariant(qlonglong(sqlite3_column_int64(st, c)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(st, c));
                break;
            case SQLITE_BLOB:
                row << QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
                break;
            default:
                row << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
            }
        }
        r.rows << row;
    }
    // The message is read before finalizing. A step that ends in anything other than SQLITE_DONE
    // throws that message, and the rows gathered so far are dropped.
    const QString err = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw mv::EDatabaseError(err);
    return r;
}

SqlResult SqlTestDb::runClient(const QString& clientSql, const QVariantHash& params) const
{
    return run(srv::sql::translate(clientSql, &m_catalogue), params);
}

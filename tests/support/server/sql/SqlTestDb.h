#pragma once
// An in-memory database built from the schema, seed and demo scripts, with the bridge's
// functions installed, for the SQL tests.

#include "ColumnCatalogue.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>

struct sqlite3;

struct SqlResult {
    QStringList columns;
    QList<QVariantList> rows;
};

class SqlTestDb {
public:
    /// Schema + seed, and the demo data unless `withDemo` is false. Throws on failure.
    explicit SqlTestDb(bool withDemo = true);
    ~SqlTestDb();
    SqlTestDb(const SqlTestDb&) = delete;
    SqlTestDb& operator=(const SqlTestDb&) = delete;

    sqlite3* handle() const { return m_db; }
    const srv::sql::SchemaCatalogue& catalogue() const { return m_catalogue; }

    /// Runs SQLite SQL with named parameters (names matched without regard to case);
    /// throws mv::EDatabaseError with SQLite's message.
    SqlResult run(const QString& sqliteSql, const QVariantHash& params = {}) const;
    /// Translates client SQL with the schema's catalogue, then runs it.
    SqlResult runClient(const QString& clientSql, const QVariantHash& params = {}) const;

    static QString schemaDir();

private:
    sqlite3* m_db = nullptr;
    srv::sql::SchemaCatalogue m_catalogue;
};

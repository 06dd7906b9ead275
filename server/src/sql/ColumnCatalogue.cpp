/*
 * Derives a value kind from each column's declared type and keeps the kinds under "TABLE.COLUMN"
 * in upper case, filled by hand through addColumn or from a SQLite database whose tables and views
 * loadFrom reads; columnKind answers Unknown for any pair it has not seen.
 */
#include "ColumnCatalogue.h"

#include "Exceptions.h"

#include <sqlite3.h>

namespace srv::sql {

ValueKind kindOfDeclaredType(const QString& declaredType)
{
    const QString t = declaredType.trimmed().toUpper();
    // Only the part before any parenthesis counts: " varchar(40) " becomes "VARCHAR".
    const QString base = t.section(u'(', 0, 0).trimmed();
    if (base == u"DATE")
        return ValueKind::Date;
    if (base == u"TIME")
        return ValueKind::Time;
    // The exact date and time names are tested before the substring tests, so "DATETIME" never
    // reaches the Number test.
    if (base == u"DATETIME" || base == u"TIMESTAMP" || base == u"DATETIME2" || base == u"SMALLDATETIME")
        return ValueKind::DateTime;
    if (base == u"BLOB" || base == u"IMAGE" || base == u"VARBINARY" || base == u"BINARY")
        return ValueKind::Blob;
    // Text is tested before Number, so a name containing both CHAR and INT reads as Text; an empty
    // declared type ends as Unknown.
    if (base.contains(u"CHAR") || base.contains(u"TEXT") || base.contains(u"CLOB"))
        return ValueKind::Text;
    if (base.contains(u"INT") || base == u"DOUBLE" || base == u"FLOAT" || base == u"REAL" || base == u"DECIMAL" ||
        base == u"NUMERIC" || base == u"BOOLEAN" || base == u"MONEY")
        return ValueKind::Number;
    return ValueKind::Unknown;
}

void SchemaCatalogue::addColumn(const QString& table, const QString& column, const QString& declaredType)
{
    // Adding the same table and column again replaces the earlier kind.
    m_kinds.insert(table.toUpper() + u'.' + column.toUpper(), kindOfDeclaredType(declaredType));
}

ValueKind SchemaCatalogue::columnKind(const QString& table, const QString& column) const
{
    return m_kinds.value(table.toUpper() + u'.' + column.toUpper(), ValueKind::Unknown);
}

void SchemaCatalogue::loadFrom(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    // Views are read along with tables, so a query over a view also gets its column kinds.
    const char* sql = "SELECT m.name, p.name, p.type FROM sqlite_schema m JOIN pragma_table_info(m.name) p "
                      "WHERE m.type IN ('table', 'view')";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        throw mv::EDatabaseError(QStringLiteral("Não foi possível ler o esquema: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto text = [st](int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
        addColumn(text(0), text(1), text(2));
    }
    sqlite3_finalize(st);
    // Columns added before a failing step stay in the catalogue when this throws.
    if (rc != SQLITE_DONE)
        throw mv::EDatabaseError(QStringLiteral("Não foi possível ler o esquema: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

} // namespace srv::sql

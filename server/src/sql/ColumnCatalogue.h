#pragma once
// What the translator knows about the schema: the kind of value each column holds, derived
// from the declared column types (see docs/sql-bridge.md for the list of declared types).

#include <QHash>
#include <QString>

struct sqlite3;

namespace srv::sql {

/// The kinds of value the translator tells apart.
enum class ValueKind { Unknown, Text, Number, Date, Time, DateTime, Blob };

/// The kind a declared column type stands for ("VARCHAR(40)" → Text, "DATETIME" → DateTime, ...).
ValueKind kindOfDeclaredType(const QString& declaredType);

/// Column kinds by table and column; names are compared without regard to case.
class ColumnCatalogue {
public:
    virtual ~ColumnCatalogue() = default;
    /// Kind of `table`.`column`; Unknown when the catalogue has no such column.
    virtual ValueKind columnKind(const QString& table, const QString& column) const = 0;
};

/// A catalogue filled by hand or from a database's table info.
class SchemaCatalogue : public ColumnCatalogue {
public:
    void addColumn(const QString& table, const QString& column, const QString& declaredType);
    /// Reads every table of the database (PRAGMA table_info); throws mv::EDatabaseError on failure.
    void loadFrom(sqlite3* db);
    ValueKind columnKind(const QString& table, const QString& column) const override;

private:
    QHash<QString, ValueKind> m_kinds; // "TABLE.COLUMN" upper case
};

} // namespace srv::sql

#pragma once
// The database's tables and columns as declared, read once at start-up: identifiers from the
// client are checked against it, and field metadata is derived from the declared types.

#include "DataPacket.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

struct sqlite3;

namespace srv {

struct ColumnInfo {
    QString name;
    QString declaredType;   ///< as written in CREATE TABLE, e.g. "VARCHAR(40)"
    bool notNull = false;
    bool hasDefault = false;
    int primaryKeyIndex = 0; ///< 1-based position in the primary key; 0 when not in it
    bool secret = false;     ///< marked in TZM_COLUNA_SECRETA (a password, key or token)
};

struct TableInfo {
    QString name;
    QVector<ColumnInfo> columns;
    QStringList primaryKey;  ///< in key order

    const ColumnInfo* column(QStringView name) const; ///< case-insensitive; nullptr when absent
};

class Schema {
public:
    /// Reads every table of `db`; throws mv::EDatabaseError.
    void load(sqlite3* db);
    const TableInfo* table(QStringView name) const;   ///< case-insensitive; nullptr when absent
    /// The marked columns that exist, as "TABLE.COLUMN" upper case, sorted.
    QStringList secretColumns() const;

private:
    QHash<QString, TableInfo> m_tables; // upper-cased name
};

/// The field type and size a declared column type stands for: VARCHAR(n) → String n,
/// NVARCHAR(n) → WideString n, CHAR(n) → FixedChar n, TEXT/MEMO → Memo, NTEXT → WideMemo,
/// SMALLINT, INTEGER, BIGINT, REAL/DOUBLE/FLOAT → Float, DECIMAL/NUMERIC → Bcd, DATE, TIME,
/// DATETIME/TIMESTAMP, BIT/BOOLEAN → Boolean, BLOB/VARBINARY → Blob, IMAGE → Graphic.
/// Unknown when the text names none of these.
std::pair<mv::data::FieldType, int> fieldTypeOf(const QString& declaredType);

/// True for names the client may use as table or column: letters, digits and '_', not a digit first.
bool isPlainIdentifier(QStringView name);

} // namespace srv

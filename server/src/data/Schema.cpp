/*
 * Reads the database's own catalogue into a map of tables keyed by upper-cased name, each with its
 * columns in declared order, its primary key in key order and the columns that TZM_COLUNA_SECRETA
 * marks as secret. load must run before table or secretColumns answer anything, and each call
 * replaces what an earlier one read. The free functions stand apart from that state: fieldTypeOf
 * turns a declared column type into a field type and size, and isPlainIdentifier screens
 * client-supplied names.
 */
#include "Schema.h"

#include "Sqlite.h"

#include <sqlite3.h>

namespace srv {

using mv::data::FieldType;

// A linear scan that compares without case; if two columns differ only in case, the first in
// declared order is returned.
const ColumnInfo* TableInfo::column(QStringView name) const
{
    for (const ColumnInfo& c : columns) {
        if (name.compare(c.name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// Clearing first means a failed or repeated load never leaves tables from an earlier read mixed
// in.
void Schema::load(sqlite3* db)
{
    m_tables.clear();
    // Lists tables and views but not SQLite's internal ones; ESCAPE makes the underscore literal,
    // so a user table such as "sqliteX" is kept.
    db::Statement tables(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    QStringList names;
    // Every name is collected before any table's columns are read, so the listing statement has
    // finished before the per-table statements run.
    while (tables.step())
        names << tables.column(0).toString();
    for (const QString& name : names) {
        TableInfo info;
        info.name = name;
        db::Statement columns(db, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)"));
        columns.bind(1, name);
        QVector<QPair<int, QString>> key;
        while (columns.step()) {
            ColumnInfo c;
            c.name = columns.column(0).toString();
            c.declaredType = columns.column(1).toString();
            c.notNull = columns.column(2).toLongLong() != 0;
            // A NULL default comes back from Statement::column as an invalid variant, so
            // hasDefault is true only when a default is declared.
            c.hasDefault = columns.column(3).isValid();
            c.primaryKeyIndex = int(columns.column(4).toLongLong());
            if (c.primaryKeyIndex > 0)
                key.append({c.primaryKeyIndex, c.name});
            info.columns.append(c);
        }
        // Pairs sort by their 1-based key position, so a key declared as (B, A) with pk values B=2
        // and A=1 is stored as [A, B].
        std::sort(key.begin(), key.end());
        for (const auto& k : key)
            info.primaryKey << k.second;
        m_tables.insert(name.toUpper(), info);
    }
    // Without the marking table no column is secret, and load stops here.
    if (!m_tables.contains(QStringLiteral("TZM_COLUNA_SECRETA")))
        return;
    db::Statement marks(db, QStringLiteral("SELECT TABELA, COLUNA FROM TZM_COLUNA_SECRETA"));
    while (marks.step()) {
        // Marks naming a table that does not exist are skipped, and marks naming an absent column
        // match nothing.
        const auto it = m_tables.find(marks.column(0).toString().toUpper());
        if (it == m_tables.end())
            continue;
        for (ColumnInfo& c : it->columns) {
            if (c.name.compare(marks.column(1).toString(), Qt::CaseInsensitive) == 0)
                c.secret = true;
        }
    }
}

QStringList Schema::secretColumns() const
{
    QStringList out;
    for (const TableInfo& t : m_tables) {
        for (const ColumnInfo& c : t.columns) {
            if (c.secret)
                out << (t.name + QLatin1Char('.') + c.name).toUpper();
        }
    }
    // The hash has no fixed order, so sorting is the only thing that makes the list stable.
    out.sort();
    return out;
}

const TableInfo* Schema::table(QStringView name) const
{
    // The name is upper-cased the same way load built the keys, so lookups ignore case.
    const auto it = m_tables.constFind(name.toString().toUpper());
    return it == m_tables.constEnd() ? nullptr : &it.value();
}

// Traced: "varchar(40)" gives base VARCHAR and size 40, so String 40. "NVARCHAR(MAX)" keeps size 0
// and becomes WideMemo. "DECIMAL(10,2)" parses 10 but is not a sized type, so it returns Bcd 0. A
// type with no closing parenthesis takes the rest of the text as the size.
std::pair<FieldType, int> fieldTypeOf(const QString& declaredType)
{
    const QString t = declaredType.trimmed().toUpper();
    QString base = t;
    int size = 0;
    const qsizetype paren = t.indexOf(QLatin1Char('('));
    if (paren >= 0) {
        base = t.left(paren).trimmed();
        const qsizetype close = t.indexOf(QLatin1Char(')'), paren);
        const QString inner = t.mid(paren + 1, close < 0 ? -1 : close - paren - 1);
        if (inner.trimmed() != QLatin1String("MAX"))
            size = inner.section(QLatin1Char(','), 0, 0).trimmed().toInt();
    }
    static const QHash<QString, FieldType> types = {
        {QStringLiteral("VARCHAR"), FieldType::String},
        {QStringLiteral("VARCHAR2"), FieldType::String},
        {QStringLiteral("NVARCHAR"), FieldType::WideString},
        {QStringLiteral("CHAR"), FieldType::FixedChar},
        {QStringLiteral("NCHAR"), FieldType::FixedChar},
        {QStringLiteral("CHARACTER"), FieldType::FixedChar},
        {QStringLiteral("TEXT"), FieldType::Memo},
        {QStringLiteral("MEMO"), FieldType::Memo},
        {QStringLiteral("CLOB"), FieldType::Memo},
        {QStringLiteral("NTEXT"), FieldType::WideMemo},
        {QStringLiteral("NMEMO"), FieldType::WideMemo},
        {QStringLiteral("WIDEMEMO"), FieldType::WideMemo},
        {QStringLiteral("TINYINT"), FieldType::SmallInt},
        {QStringLiteral("SMALLINT"), FieldType::SmallInt},
        {QStringLiteral("INTEGER"), FieldType::Integer},
        {QStringLiteral("INT"), FieldType::Integer},
        {QStringLiteral("BIGINT"), FieldType::LargeInt},
        {QStringLiteral("REAL"), FieldType::Float},
        {QStringLiteral("DOUBLE"), FieldType::Float},
        {QStringLiteral("DOUBLE PRECISION"), FieldType::Float},
        {QStringLiteral("FLOAT"), FieldType::Float},
        {QStringLiteral("DECIMAL"), FieldType::Bcd},
        {QStringLiteral("NUMERIC"), FieldType::Bcd},
        {QStringLiteral("MONEY"), FieldType::Bcd},
        {QStringLiteral("DATE"), FieldType::Date},
        {QStringLiteral("TIME"), FieldType::Time},
        {QStringLiteral("DATETIME"), FieldType::DateTime},
        {QStringLiteral("TIMESTAMP"), FieldType::DateTime},
        {QStringLiteral("BIT"), FieldType::Boolean},
        {QStringLiteral("BOOLEAN"), FieldType::Boolean},
        {QStringLiteral("BLOB"), FieldType::Blob},
        {QStringLiteral("VARBINARY"), FieldType::Blob},
        {QStringLiteral("IMAGE"), FieldType::Graphic},
    };
    // The whole base text is the lookup key, so "DOUBLE PRECISION" matches but "UNSIGNED INT"
    // falls to Unknown.
    FieldType type = types.value(base, FieldType::Unknown);
    if (t.contains(QLatin1String("(MAX)"))) {
        if (type == FieldType::String)
            type = FieldType::Memo;
        else if (type == FieldType::WideString)
            type = FieldType::WideMemo;
    }
    const bool sized = type == FieldType::String || type == FieldType::WideString || type == FieldType::FixedChar;
    return {type, sized ? size : 0};
}

bool isPlainIdentifier(QStringView name)
{
    // Only ASCII letters, digits and '_' pass, and at most 128 characters: "_1" passes, while
    // "1a", "a-b" and "é" do not.
    if (name.isEmpty() || name.size() > 128 || name.front().isDigit())
        return false;
    for (const QChar c : name) {
        if (!(c == QLatin1Char('_') || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
              || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    }
    return true;
}

} // namespace srv

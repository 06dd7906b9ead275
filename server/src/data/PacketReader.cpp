#include "PacketReader.h"

#include "DateTimeValue.h"
#include "Exceptions.h"
#include "MemoryBudget.h"
#include "PacketCodec.h"
#include "ProviderRegistry.h"
#include "QueryGuard.h"
#include "Schema.h"
#include "Session.h"
#include "Sqlite.h"

#include <QDate>
#include <QDateTime>
#include <QLoggingCategory>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcPackets, "zm.server.packets")

namespace srv {

using mv::data::DataPacket;
using mv::data::FieldDef;
using mv::data::FieldType;
using mv::data::PacketDef;
using mv::data::PacketRow;
using mv::data::PacketRows;
using mv::data::Params;

namespace {

const QString kSessionUser = QStringLiteral("ZM_SESSION_USER");

// ---- dates stored as ISO text ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss[.zzz]", "HH:mm:ss") ----

int digits(const char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

bool parseIsoTime(const char* p, int len, QTime& out)
{
    if (len < 5 || p[2] != ':')
        return false;
    const int h = digits(p, 2), m = digits(p + 3, 2);
    int s = 0, ms = 0;
    if (len >= 8) {
        if (p[5] != ':')
            return false;
        s = digits(p + 6, 2);
        if (len > 9 && (p[8] == '.' || p[8] == ',')) {
            int scale = 100;
            for (int i = 9; i < len && i < 12 && p[i] >= '0' && p[i] <= '9'; ++i, scale /= 10)
                ms += (p[i] - '0') * scale;
        }
    }
    if (h < 0 || m < 0 || s < 0)
        return false;
    out = QTime(h, m, s, ms);
    return out.isValid();
}

bool parseIsoDate(const char* p, int len, QDate& out)
{
    if (len < 10 || p[4] != '-' || p[7] != '-')
        return false;
    const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2);
    if (y < 0 || mo < 0 || d < 0)
        return false;
    out = QDate(y, mo, d);
    return out.isValid();
}

QDateTime fromDayNumber(double days)
{
    static const QDateTime epoch = mv::data::naiveDateTime(QDate(1899, 12, 30));
    if (!std::isfinite(days) || days < -657434.0 || days > 2958465.0)
        return {};
    return epoch.addMSecs(qint64(std::llround(days * 86400000.0)));
}

/// A result row's cells as the statement holds them while it stands on the row.
struct StmtCells {
    sqlite3_stmt* stmt;
    int type(int c) const { return sqlite3_column_type(stmt, c); }
    sqlite3_int64 int64(int c) const { return sqlite3_column_int64(stmt, c); }
    double real(int c) const { return sqlite3_column_double(stmt, c); }
    const unsigned char* text(int c) const { return sqlite3_column_text(stmt, c); }
    const void* blob(int c) const { return sqlite3_column_blob(stmt, c); }
    int bytes(int c) const { return sqlite3_column_bytes(stmt, c); }
    const char* name(int c) const { return sqlite3_column_name(stmt, c); }
};

/// One cell of a row read ahead: a number or a text kept as it is (a text in its row's buffer,
/// ended by a NUL as SQLite gives it), or SQLite's own copy of the value where the cell's field
/// would read it through SQLite's conversions.
struct FetchedCell {
    int type = SQLITE_NULL;
    int bytes = 0;
    sqlite3_int64 integer = 0;
    double real = 0;
    size_t offset = 0;
    sqlite3_value* value = nullptr;
};

/// A detail row read ahead, with the rows of its own details.
struct Fetched {
    std::vector<FetchedCell> cells;
    std::vector<char> buffer;
    std::vector<std::vector<const Fetched*>> children;

    Fetched() = default;
    Fetched(const Fetched&) = delete;
    Fetched& operator=(const Fetched&) = delete;
    ~Fetched()
    {
        for (const FetchedCell& c : cells)
            if (c.value)
                sqlite3_value_free(c.value);
    }
};

/// A row read ahead, read as the statement's would be.
struct ValueCells {
    const Fetched* row;
    sqlite3_stmt* described; // the statement whose columns they are, for their names
    const FetchedCell& at(int c) const { return row->cells[size_t(c)]; }
    int type(int c) const { return at(c).value ? sqlite3_value_type(at(c).value) : at(c).type; }
    sqlite3_int64 int64(int c) const { return at(c).value ? sqlite3_value_int64(at(c).value) : at(c).integer; }
    double real(int c) const
    {
        const FetchedCell& x = at(c);
        if (x.value)
            return sqlite3_value_double(x.value);
        return x.type == SQLITE_INTEGER ? double(x.integer) : x.real;
    }
    const unsigned char* text(int c) const
    {
        const FetchedCell& x = at(c);
        return x.value ? sqlite3_value_text(x.value)
                       : reinterpret_cast<const unsigned char*>(row->buffer.data() + x.offset);
    }
    const void* blob(int c) const { return at(c).value ? sqlite3_value_blob(at(c).value) : row->buffer.data() + at(c).offset; }
    int bytes(int c) const { return at(c).value ? sqlite3_value_bytes(at(c).value) : at(c).bytes; }
    const char* name(int c) const { return sqlite3_column_name(described, c); }
};

/// Whether a cell stored as `storage` is read by a field of `type` only as it is stored (a
/// number as a number, a text as a text), so that it needs none of SQLite's conversions.
bool readsAsStored(int storage, FieldType type)
{
    const bool integer = type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::LargeInt;
    const bool real = type == FieldType::Float || type == FieldType::Bcd;
    const bool temporal = type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
    const bool text = type == FieldType::String || type == FieldType::WideString || type == FieldType::FixedChar
        || type == FieldType::Memo || type == FieldType::WideMemo;
    switch (storage) {
    case SQLITE_NULL: return true;
    case SQLITE_INTEGER: return integer || real || temporal || type == FieldType::Boolean;
    case SQLITE_FLOAT: return integer || real || temporal;
    case SQLITE_TEXT: return integer || real || temporal || text;
    default: return false;
    }
}

template <class Cells>
QVariant readTemporal(const Cells& stmt, int col, FieldType type)
{
    const int storage = stmt.type(col);
    if (storage == SQLITE_NULL)
        return {};
    if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
        const QDateTime dt = fromDayNumber(stmt.real(col));
        if (!dt.isValid())
            return {};
        if (type == FieldType::Date)
            return dt.date();
        if (type == FieldType::Time)
            return dt.time();
        return dt;
    }
    const char* p = reinterpret_cast<const char*>(stmt.text(col));
    const int len = stmt.bytes(col);
    QDate date;
    QTime time(0, 0);
    bool ok = false;
    if (type == FieldType::Time) {
        ok = parseIsoTime(p, len, time) || (parseIsoDate(p, len, date) && len > 11 && parseIsoTime(p + 11, len - 11, time));
        if (ok)
            return time;
    } else if (parseIsoDate(p, len, date)) {
        ok = len == 10 || (len > 11 && (p[10] == ' ' || p[10] == 'T') && parseIsoTime(p + 11, len - 11, time));
        if (ok)
            return type == FieldType::Date ? QVariant(date) : QVariant(mv::data::naiveDateTime(date, time));
    }
    if (len == 0)
        return {};
    qCWarning(lcPackets) << "unreadable date/time value in column" << stmt.name(col);
    return {};
}

template <class Cells>
QVariant readInteger(const Cells& stmt, int col, bool large)
{
    qint64 v = 0;
    switch (stmt.type(col)) {
    case SQLITE_INTEGER:
        v = stmt.int64(col);
        break;
    case SQLITE_FLOAT:
        v = std::llround(stmt.real(col));
        break;
    case SQLITE_TEXT: {
        bool ok = false;
        v = QByteArray(reinterpret_cast<const char*>(stmt.text(col)), stmt.bytes(col))
                .trimmed()
                .toLongLong(&ok);
        if (!ok)
            return {};
        break;
    }
    default:
        return {};
    }
    if (!large && v >= INT_MIN && v <= INT_MAX)
        return QVariant(int(v));
    return QVariant(qlonglong(v));
}

template <class Cells>
QVariant readValue(const Cells& stmt, int col, FieldType type)
{
    const int storage = stmt.type(col);
    if (storage == SQLITE_NULL)
        return {};
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return readInteger(stmt, col, false);
    case FieldType::LargeInt:
        return readInteger(stmt, col, true);
    case FieldType::Float:
    case FieldType::Bcd:
        if (storage == SQLITE_TEXT) {
            bool ok = false;
            const double d = QString::fromUtf8(reinterpret_cast<const char*>(stmt.text(col))).toDouble(&ok);
            return ok ? QVariant(d) : QVariant();
        }
        return QVariant(stmt.real(col));
    case FieldType::Boolean:
        return QVariant(stmt.int64(col) != 0);
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return readTemporal(stmt, col, type);
    case FieldType::Blob:
    case FieldType::Graphic:
        return QVariant(QByteArray(static_cast<const char*>(stmt.blob(col)), stmt.bytes(col)));
    case FieldType::Unknown:
        switch (storage) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(stmt.int64(col)));
        case SQLITE_FLOAT:
            return QVariant(stmt.real(col));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(stmt.blob(col)), stmt.bytes(col)));
        default:
            break;
        }
        [[fallthrough]];
    default: // the string and memo types
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(stmt.text(col)),
                                          stmt.bytes(col)));
    }
}

QVariant readValue(sqlite3_stmt* stmt, int col, FieldType type)
{
    return readValue(StmtCells{stmt}, col, type);
}

/// Fields whose type the declaration does not give (expressions) take it from their values.
/// The temporal type all of a text column's values have as ISO text (dates, or dates with a time);
/// Unknown when one is no such text.
FieldType temporalTextType(const PacketRows& rows, int c)
{
    FieldType type = FieldType::Unknown;
    for (const PacketRow& r : rows) {
        const QVariant& v = r.values[c];
        if (!v.isValid())
            continue;
        const QString s = v.toString();
        FieldType t = FieldType::Unknown;
        if (s.size() == 10 && QDate::fromString(s, Qt::ISODate).isValid())
            t = FieldType::Date;
        else if (s.size() >= 19 && s.size() <= 23 && QDate::fromString(s.left(10), Qt::ISODate).isValid()
                 && (s[10] == u' ' || s[10] == u'T') && QTime::fromString(s.mid(11), Qt::ISODateWithMs).isValid())
            t = FieldType::DateTime;
        if (t == FieldType::Unknown)
            return FieldType::Unknown;
        if (type == FieldType::Unknown || t == FieldType::DateTime)
            type = t;
    }
    return type;
}

/// `dialect`: text as a plain string, and texts that are all dates as dates, as the dialect types
/// a computed column.
void settleUnknownTypes(PacketDef& def, const std::vector<int>& columns, PacketRows& rows, const std::vector<int>& sampleTypes,
                        bool dialect)
{
    for (size_t k = 0; k < columns.size(); ++k) {
        const int c = columns[k];
        FieldDef& f = def.fields[c];
        int storage = sampleTypes[k];
        bool allInt = true;
        bool anyFloat = false;
        int longest = 0;
        for (const PacketRow& r : rows) {
            const QVariant& v = r.values[c];
            switch (v.typeId()) {
            case QMetaType::LongLong:
                if (storage == SQLITE_NULL)
                    storage = SQLITE_INTEGER;
                if (v.toLongLong() < INT_MIN || v.toLongLong() > INT_MAX)
                    allInt = false;
                break;
            case QMetaType::Double:
                if (storage == SQLITE_NULL || storage == SQLITE_INTEGER)
                    storage = SQLITE_FLOAT;
                anyFloat = true;
                break;
            case QMetaType::QString:
                if (storage == SQLITE_NULL)
                    storage = SQLITE_TEXT;
                longest = qMax(longest, int(v.toString().size()));
                break;
            case QMetaType::QByteArray:
                if (storage == SQLITE_NULL)
                    storage = SQLITE_BLOB;
                break;
            default:
                break;
            }
        }
        switch (storage) {
        case SQLITE_INTEGER:
            f.type = anyFloat ? FieldType::Float : (allInt ? FieldType::Integer : FieldType::LargeInt);
            break;
        case SQLITE_FLOAT:
            f.type = FieldType::Float;
            break;
        case SQLITE_BLOB:
            f.type = FieldType::Blob;
            break;
        default:
            f.type = FieldType::WideString;
            f.size = qMax(255, longest);
            if (dialect) {
                const FieldType temporal = storage == SQLITE_TEXT ? temporalTextType(rows, c) : FieldType::Unknown;
                f.type = temporal != FieldType::Unknown ? temporal : FieldType::String;
                if (temporal != FieldType::Unknown)
                    f.size = 0;
            }
        }
        for (PacketRow& r : rows) {
            QVariant& v = r.values[c];
            if (!v.isValid())
                continue;
            switch (f.type) {
            case FieldType::Integer:
                v = v.canConvert<int>() ? QVariant(v.toInt()) : QVariant();
                break;
            case FieldType::LargeInt:
                v = QVariant(v.toLongLong());
                break;
            case FieldType::Float:
                v = QVariant(v.toDouble());
                break;
            case FieldType::Blob:
                v = QVariant(v.toByteArray());
                break;
            case FieldType::Date:
                v = QVariant(QDate::fromString(v.toString(), Qt::ISODate));
                break;
            case FieldType::DateTime: {
                const QString t = v.toString();
                v = QVariant(mv::data::naiveDateTime(QDate::fromString(t.left(10), Qt::ISODate),
                                                     QTime::fromString(t.mid(11), Qt::ISODateWithMs)));
                break;
            }
            default:
                v = QVariant(v.toString());
            }
        }
    }
}

bool inList(const QStringList& list, const QString& name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

/// One level of the result: its statement, its fields and its details.
struct Level {
    db::Statement stmt;
    PacketDef def;
    std::vector<int> unknown;                  // field indexes typed from their values
    std::vector<int> sampleTypes;              // storage class seen for each unknown field
    std::vector<std::unique_ptr<Level>> details;
    std::vector<std::vector<int>> detailLinks; // per detail: master field index per link column (-1 absent)
    int dataColumns = 0;
    /// A detail level read for many masters at once: its table, link columns, condition and
    /// order, and the statement last prepared for `rows` masters.
    struct Batch {
        QString table;
        QStringList links;
        QString where;
        QString order;
        db::Statement stmt;
        int rows = 0;
    } batch;
    QByteArray encodedFields;                  // the definitions as a streamed packet carries them
    QByteArray headDigest;                     // and the digest of the head they make
    qsizetype blockBytes = 0;                  // the largest block of rows of the last answer
    /// A write-only secret in the result: its field reads the mark where the row's stored one
    /// is set, looked up by the row's key with the server's own statement.
    struct Mask {
        int field = -1;
        std::vector<int> keys;
        db::Statement isSet;
    };
    std::vector<Mask> masks;
};

/// A secret column the guard hides reads as null without a declared type. Its type is the one
/// its values would settle to (texts: the mark or null), given here so that the level stays
/// typed by declaration and its rows are streamed.
void typeHiddenSecrets(Level& level, const Schema& schema, bool dialect)
{
    const TableInfo* table = level.def.table.isEmpty() ? nullptr : schema.table(level.def.table);
    for (size_t k = 0; table && k < level.unknown.size();) {
        FieldDef& f = level.def.fields[level.unknown[k]];
        const ColumnInfo* column = f.origin.isEmpty() ? table->column(f.name) : nullptr;
        if (!column || !column->secret) {
            ++k;
            continue;
        }
        f.type = dialect ? FieldType::String : FieldType::WideString;
        f.size = 255;
        level.unknown.erase(level.unknown.begin() + qsizetype(k));
        level.sampleTypes.erase(level.sampleTypes.begin() + qsizetype(k));
    }
}

/// Finds the write-only secrets among the level's fields. The client's statement reads them as
/// null (the guard hides them), so they have neither origin nor type: by name they are known,
/// and given back their origin so that a new value is written.
void addMasks(Level& level, const Schema& schema, const QStringList& masked, sqlite3* conn, QueryGuard& guard)
{
    const TableInfo* table = level.def.table.isEmpty() ? nullptr : schema.table(level.def.table);
    if (!table || masked.isEmpty())
        return;
    std::vector<int> keys;
    QStringList where;
    for (int i = 0; i < level.dataColumns; ++i) {
        const FieldDef& f = level.def.fields[i];
        if (!(f.flags & mv::data::pfInKey))
            continue;
        keys.push_back(i);
        where << db::quoted(f.origin.mid(f.origin.lastIndexOf(QLatin1Char('.')) + 1)) + QStringLiteral(" IS ?")
                     + QString::number(keys.size());
    }
    for (const QString& secret : masked) {
        const qsizetype dot = secret.lastIndexOf(QLatin1Char('.'));
        if (secret.left(dot).compare(table->name, Qt::CaseInsensitive) != 0)
            continue;
        const ColumnInfo* column = table->column(secret.mid(dot + 1));
        if (!column)
            continue;
        for (int i = 0; i < level.dataColumns; ++i) {
            FieldDef& f = level.def.fields[i];
            if (!f.origin.isEmpty() || f.name.compare(column->name, Qt::CaseInsensitive) != 0)
                continue;
            f.origin = table->name + QLatin1Char('.') + column->name;
            f.readOnly = false;
            f.flags = mv::data::pfInUpdate | mv::data::pfInWhere;
            Level::Mask mask;
            mask.field = i;
            mask.keys = keys;
            if (!keys.empty()) {
                const QueryGuard::Scope trusted(guard, GuardPolicy{});
                mask.isSet = db::Statement(conn, QStringLiteral("SELECT 1 FROM ") + db::quoted(table->name)
                                                   + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))
                                                   + QStringLiteral(" AND coalesce(") + db::quoted(column->name)
                                                   + QStringLiteral(", '') <> ''"));
            }
            level.masks.push_back(std::move(mask));
        }
    }
}

/// The columns only the server computes go out read-only.
void markServerColumns(Level& level, const QStringList& serverColumns)
{
    for (int i = 0; i < level.dataColumns && !serverColumns.isEmpty(); ++i) {
        FieldDef& f = level.def.fields[i];
        if (!f.origin.isEmpty() && serverColumns.contains(f.origin, Qt::CaseInsensitive)) {
            f.readOnly = true;
            f.flags = 0;
        }
    }
}

void describeColumns(Level& level, const Schema& schema, const QString& updateTable, const QStringList& declaredKey)
{
    sqlite3_stmt* stmt = level.stmt.get();
    const TableInfo* table = updateTable.isEmpty() ? nullptr : schema.table(updateTable);
    const QStringList key = !declaredKey.isEmpty() ? declaredKey : (table ? table->primaryKey : QStringList());
    level.def.table = table ? table->name : QString();
    level.dataColumns = sqlite3_column_count(stmt);
    for (int i = 0; i < level.dataColumns; ++i) {
        FieldDef f;
        f.name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        // A name that repeats (a join's second CODIGO) gets a suffix, so fields stay addressable.
        for (int n = 1; level.def.indexOf(f.name) >= 0; ++n)
            f.name = QString::fromUtf8(sqlite3_column_name(stmt, i)) + QLatin1Char('_') + QString::number(n);
        const char* originTable = sqlite3_column_table_name(stmt, i);
        const char* originColumn = sqlite3_column_origin_name(stmt, i);
        const auto [type, size] = fieldTypeOf(QString::fromUtf8(sqlite3_column_decltype(stmt, i)));
        f.type = type;
        f.size = size;
        if (originTable && originColumn) {
            const TableInfo* t = schema.table(QString::fromUtf8(originTable));
            const ColumnInfo* c = t ? t->column(QString::fromUtf8(originColumn)) : nullptr;
            f.origin = (t ? t->name : QString::fromUtf8(originTable)) + QLatin1Char('.')
                       + (c ? c->name : QString::fromUtf8(originColumn));
            f.flags = mv::data::pfInUpdate | mv::data::pfInWhere;
            if (table && t == table) {
                const bool inKey = c && inList(key, c->name);
                if (inKey)
                    f.flags |= mv::data::pfInKey;
                f.required = c && (c->notNull || inKey);
            }
        } else {
            f.readOnly = true;
            f.flags = 0;
        }
        if (f.type == FieldType::Unknown) {
            level.unknown.push_back(i);
            level.sampleTypes.push_back(SQLITE_NULL);
        }
        level.def.fields.append(f);
    }
}

/// A detail's ORDER BY list: its own, else its update key, else the table's primary key.
QString detailOrder(const DetailDef& d, const TableInfo& table)
{
    const QStringList order = !d.orderBy.isEmpty() ? QStringList{d.orderBy}
                                                   : (!d.key.isEmpty() ? d.key : table.primaryKey);
    QStringList parts;
    for (const QString& o : order)
        parts << (d.orderBy.isEmpty() ? db::quoted(o) : o);
    return parts.join(QStringLiteral(", "));
}

QString detailSql(const DetailDef& d, const TableInfo& table)
{
    QString sql = QStringLiteral("SELECT * FROM ") + db::quoted(table.name) + QStringLiteral(" WHERE ");
    for (int i = 0; i < d.link.size(); ++i) {
        if (i)
            sql += QStringLiteral(" AND ");
        sql += db::quoted(d.link[i].first) + QStringLiteral(" = ?") + QString::number(i + 1);
    }
    if (d.link.isEmpty())
        sql += QStringLiteral("1");
    if (!d.where.isEmpty())
        sql += QStringLiteral(" AND (") + d.where + QLatin1Char(')');
    if (const QString order = detailOrder(d, table); !order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}

/// The detail rows of `masters` masters in one statement: the masters' link values as a table
/// of parameters (?1.. per master, in turn), each row with its master's place as a last column,
/// in master order and then the detail's own. The comparison is the one a bound parameter gets.
QString batchSql(const Level::Batch& b, int masters)
{
    const QString keys = QStringLiteral("ZM_MESTRES");
    QString sql = QStringLiteral("WITH ") + keys + QLatin1Char('(');
    for (int i = 0; i < b.links.size(); ++i)
        sql += QStringLiteral("ZM_K") + QString::number(i + 1) + QStringLiteral(", ");
    sql += QStringLiteral("ZM_MESTRE) AS (VALUES ");
    // Plain '?' numbers the keys in order, as they are bound; a numbered '?N' costs SQLite a
    // scan of every parameter before it when the statement is prepared.
    for (int m = 0; m < masters; ++m) {
        sql += m ? QStringLiteral(", (") : QStringLiteral("(");
        for (int i = 0; i < b.links.size(); ++i)
            sql += QStringLiteral("?, ");
        sql += QString::number(m) + QLatin1Char(')');
    }
    const QString table = db::quoted(b.table);
    sql += QStringLiteral(") SELECT ") + table + QStringLiteral(".*, ") + keys + QStringLiteral(".ZM_MESTRE FROM ") + keys
           + QStringLiteral(" JOIN ") + table + QStringLiteral(" ON ");
    for (int i = 0; i < b.links.size(); ++i)
        sql += (i ? QStringLiteral(" AND ") : QString()) + table + QLatin1Char('.') + db::quoted(b.links[i])
               + QStringLiteral(" = ") + keys + QStringLiteral(".ZM_K") + QString::number(i + 1);
    if (b.links.isEmpty())
        sql += QStringLiteral("1");
    if (!b.where.isEmpty())
        sql += QStringLiteral(" WHERE (") + b.where + QLatin1Char(')');
    sql += QStringLiteral(" ORDER BY ") + keys + QStringLiteral(".ZM_MESTRE");
    if (!b.order.isEmpty())
        sql += QStringLiteral(", ") + b.order;
    return sql;
}

/// A detail row read ahead of writing: its cells as SQLite copied them and, per detail of its
/// level, its own detail rows.

class Builder {
public:
    Builder(sqlite3* db, QueryGuard& guard, const Schema& schema, qint64 answerLimit)
        : m_db(db), m_guard(guard), m_schema(schema), m_answerLimit(answerLimit), m_answerLeft(answerLimit)
    {
    }

    /// Computed columns typed as the dialect would (ProviderDef::dialectTypes).
    bool dialectTypes = false;

    /// Counts a row's values against the answer's limit before they are taken: each value as
    /// its largest fixed-size encoding (a date as text), and texts and blobs by their length too.
    static qint64 rowCost(int columns) { return 9 + 32 * qint64(columns); }
    template <class Cells>
    void charge(const Cells& stmt, int columns)
    {
        qint64 bytes = rowCost(columns);
        for (int i = 0; i < columns; ++i) {
            const int storage = stmt.type(i);
            if (storage == SQLITE_TEXT || storage == SQLITE_BLOB)
                bytes += stmt.bytes(i);
        }
        charge(bytes);
    }
    void charge(qint64 bytes)
    {
        // What the answer holds counts against the server's budget too, as it grows.
        if (MemoryBudget::Request* r = MemoryBudget::Request::current())
            r->answerGrew(bytes);
        m_answerLeft -= bytes;
        if (m_answerLeft < 0) {
            qCWarning(lcPackets) << "read stopped: its answer passed" << m_answerLimit << "bytes";
            throw mv::EDatabaseError(QStringLiteral("O resultado da consulta excede o limite de %1 MB de uma resposta; "
                                                    "restrinja a consulta.")
                                         .arg(m_answerLimit >> 20));
        }
    }

    void addDetails(Level& level, const QVector<DetailDef>& details)
    {
        for (const DetailDef& d : details) {
            const TableInfo* table = m_schema.table(d.table);
            if (!table)
                throw mv::EDatabaseError(QStringLiteral("Tabela %1 do detalhe %2 não existe.").arg(d.table, d.field));
            auto child = std::make_unique<Level>();
            child->stmt = db::Statement(m_guard.prepare(m_db, detailSql(d, *table)));
            describeColumns(*child, m_schema, table->name, d.key);
            child->batch.table = table->name;
            for (const auto& l : d.link)
                child->batch.links << l.first;
            child->batch.where = d.where;
            child->batch.order = detailOrder(d, *table);
            addDetails(*child, d.details);

            std::vector<int> links;
            for (const auto& [childColumn, masterField] : d.link)
                links.push_back(level.def.indexOf(masterField));
            FieldDef f;
            f.name = d.field;
            f.type = FieldType::DataSet;
            f.readOnly = false;
            f.flags = 0;
            f.nested = std::make_shared<PacketDef>(child->def);
            f.link = d.link;
            level.def.fields.append(f);
            level.detailLinks.push_back(std::move(links));
            level.details.push_back(std::move(child));
        }
    }

    /// Each master row's details read with a statement of their own, as the plain form does.
    bool detailsPerMaster = false;

    /// Reads the current row of `level`'s statement, with its details.
    PacketRow readRow(Level& level)
    {
        PacketRow row;
        sqlite3_stmt* stmt = level.stmt.get();
        charge(StmtCells{stmt}, level.dataColumns);
        row.values.reserve(level.def.fields.size());
        for (int i = 0; i < level.dataColumns; ++i)
            row.values.push_back(readValue(stmt, i, level.def.fields[i].type));
        row.values.resize(level.def.fields.size());
        for (Level::Mask& m : level.masks) {
            bool set = false;
            if (m.isSet) {
                for (size_t k = 0; k < m.keys.size(); ++k)
                    m.isSet.bind(int(k) + 1, row.values[size_t(m.keys[k])]);
                set = m.isSet.step();
                m.isSet.reset();
            }
            row.values[size_t(m.field)] = set ? QVariant(SecretMark) : QVariant();
        }
        if (!level.details.empty()) {
            row.nested.resize(level.details.size());
            for (size_t d = 0; d < level.details.size(); ++d) {
                if (detailsPerMaster) {
                    row.nested[d] = readDetail(*level.details[d], level.detailLinks[d], row);
                    continue;
                }
                std::vector<QVariant> key;
                for (int l : level.detailLinks[d])
                    key.push_back(l >= 0 ? row.values[size_t(l)] : QVariant());
                const auto buckets = fetch(level, d, {std::move(key)});
                for (const Fetched* f : buckets[0])
                    row.nested[d].push_back(readFetched(*level.details[d], *f));
            }
            m_fetched.clear();
        }
        return row;
    }

    PacketRows readDetail(Level& child, const std::vector<int>& links, const PacketRow& master)
    {
        PacketRows rows;
        child.stmt.reset();
        for (size_t i = 0; i < links.size(); ++i) {
            if (links[i] < 0)
                return rows; // the master's query left the link field out: no way to find its details
            child.stmt.bind(int(i) + 1, master.values[size_t(links[i])]);
        }
        while (child.stmt.step())
            rows.push_back(readRow(child));
        child.stmt.reset();
        return rows;
    }

    /// A row read ahead, as readRow gives it (details carry no masked secrets).
    PacketRow readFetched(const Level& level, const Fetched& f)
    {
        PacketRow row;
        const ValueCells cells{&f, level.stmt.get()};
        charge(cells, level.dataColumns);
        row.values.reserve(level.def.fields.size());
        for (int i = 0; i < level.dataColumns; ++i)
            row.values.push_back(readValue(cells, i, level.def.fields[i].type));
        row.values.resize(level.def.fields.size());
        row.nested.resize(level.details.size());
        for (size_t d = 0; d < level.details.size(); ++d) {
            for (const Fetched* c : f.children[d])
                row.nested[d].push_back(readFetched(*level.details[d], *c));
        }
        return row;
    }

    /// The rows of detail `d` of `level` for every master whose link values `keys` holds (one
    /// list per master, the unlinkable left empty), and under them their own details at any
    /// depth: one statement per level for as many masters as SQLite binds at once, the rows
    /// given to their masters by place. They live until m_fetched is cleared.
    std::vector<std::vector<const Fetched*>> fetch(Level& level, size_t d, const std::vector<std::vector<QVariant>>& keys)
    {
        std::vector<std::vector<const Fetched*>> buckets(keys.size());
        for (int l : level.detailLinks[d]) {
            if (l < 0)
                return buckets; // the master's query left the link field out: no way to find its details
        }
        Level& child = *level.details[d];
        std::vector<Fetched*> rows;
        const int links = int(child.batch.links.size());
        const int bindable = sqlite3_limit(m_db, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
        constexpr int MaxMasters = 4096; // the statement's text grows with them
        const size_t chunk = size_t(links == 0 ? MaxMasters : qBound(1, bindable / links, MaxMasters));
        for (size_t first = 0; first < keys.size(); first += chunk) {
            const size_t count = qMin(chunk, keys.size() - first);
            // Statements for a power of two of masters, the rest bound null (a null links
            // nothing), so that a few kept statements serve every size of tree.
            size_t slots = 1;
            while (slots < count)
                slots *= 2;
            if (links == 0 || slots > chunk)
                slots = count;
            if (!child.batch.stmt || child.batch.rows != int(slots)) {
                child.batch.stmt = db::Statement(m_guard.prepare(m_db, batchSql(child.batch, int(slots))));
                child.batch.rows = int(slots);
            }
            db::Statement& stmt = child.batch.stmt;
            stmt.reset();
            int p = 1;
            for (size_t k = first; k < first + count; ++k) {
                for (const QVariant& v : keys[k])
                    stmt.bind(p++, v);
            }
            while (stmt.step()) {
                const size_t master = size_t(sqlite3_column_int64(stmt.get(), child.dataColumns));
                Fetched& f = m_fetched.emplace_back();
                readAhead(child, stmt.get(), f);
                f.children.resize(child.details.size());
                buckets[first + master].push_back(&f);
                rows.push_back(&f);
            }
            stmt.reset();
        }
        for (size_t dd = 0; dd < child.details.size() && !rows.empty(); ++dd) {
            std::vector<std::vector<QVariant>> childKeys;
            childKeys.reserve(rows.size());
            for (const Fetched* f : rows) {
                const ValueCells cells{f, child.stmt.get()};
                std::vector<QVariant> key;
                for (int l : child.detailLinks[dd])
                    key.push_back(l >= 0 && l < child.dataColumns ? readValue(cells, l, child.def.fields[l].type) : QVariant());
                childKeys.push_back(std::move(key));
            }
            auto under = fetch(child, dd, childKeys);
            for (size_t k = 0; k < rows.size(); ++k)
                rows[k]->children[dd] = std::move(under[k]);
        }
        return buckets;
    }

    /// Writes the current row of `level`'s statement, with its details, straight into the
    /// packet: the same values readRow gives, without holding them.
    void writeRow(Level& level, mv::data::PacketStreamWriter& out)
    {
        sqlite3_stmt* stmt = level.stmt.get();
        charge(rowCost(level.dataColumns));
        out.beginRow(level.def);
        for (int i = 0; i < level.dataColumns; ++i) {
            if (Level::Mask* m = maskOf(level, i))
                writeMask(level, *m, out);
            else
                writeValue(StmtCells{stmt}, i, level.def.fields[i], out);
        }
        for (size_t d = 0; d < level.details.size(); ++d) {
            Level& child = *level.details[d];
            const std::vector<int>& links = level.detailLinks[d];
            out.beginNested();
            if (!detailsPerMaster) {
                std::vector<QVariant> key;
                for (int l : links)
                    key.push_back(l >= 0 && l < level.dataColumns ? readValue(stmt, l, level.def.fields[l].type) : QVariant());
                const auto buckets = fetch(level, d, {std::move(key)});
                for (const Fetched* f : buckets[0])
                    writeFetched(child, *f, out);
                out.endNested();
                continue;
            }
            child.stmt.reset();
            bool linked = true;
            for (size_t i = 0; i < links.size() && linked; ++i) {
                linked = links[i] >= 0; // the master's query left the link field out
                if (linked)
                    child.stmt.bind(int(i) + 1, links[i] < level.dataColumns
                                                    ? readValue(stmt, links[i], level.def.fields[links[i]].type)
                                                    : QVariant());
            }
            while (linked && child.stmt.step())
                writeRow(child, out);
            child.stmt.reset();
            out.endNested();
        }
        m_fetched.clear();
        out.endRow();
    }

    /// The current row of `stmt` kept in `f`: its numbers and texts in place, one buffer for
    /// all its texts, and a copy of SQLite's value only where the field reads it converted.
    static void readAhead(const Level& level, sqlite3_stmt* stmt, Fetched& f)
    {
        const int columns = level.dataColumns;
        f.cells.resize(size_t(columns));
        size_t size = 0;
        for (int c = 0; c < columns; ++c) {
            FetchedCell& x = f.cells[size_t(c)];
            x.type = sqlite3_column_type(stmt, c);
            if (!readsAsStored(x.type, level.def.fields[c].type)) {
                x.value = sqlite3_value_dup(sqlite3_column_value(stmt, c));
                if (!x.value)
                    throw mv::EDatabaseError(QStringLiteral("Memória insuficiente para ler os detalhes."));
            } else if (x.type == SQLITE_INTEGER) {
                x.integer = sqlite3_column_int64(stmt, c);
            } else if (x.type == SQLITE_FLOAT) {
                x.real = sqlite3_column_double(stmt, c);
            } else if (x.type == SQLITE_TEXT) {
                sqlite3_column_text(stmt, c);
                x.bytes = sqlite3_column_bytes(stmt, c);
                x.offset = size;
                size += size_t(x.bytes) + 1;
            }
        }
        f.buffer.resize(size);
        for (int c = 0; c < columns; ++c) {
            const FetchedCell& x = f.cells[size_t(c)];
            if (!x.value && x.type == SQLITE_TEXT) {
                if (x.bytes > 0)
                    std::memcpy(f.buffer.data() + x.offset, sqlite3_column_text(stmt, c), size_t(x.bytes));
                f.buffer[x.offset + size_t(x.bytes)] = '\0';
            }
        }
    }

    /// A row read ahead, written as writeRow writes it (details carry no masked secrets).
    void writeFetched(const Level& level, const Fetched& f, mv::data::PacketStreamWriter& out)
    {
        const ValueCells cells{&f, level.stmt.get()};
        charge(rowCost(level.dataColumns));
        out.beginRow(level.def);
        for (int i = 0; i < level.dataColumns; ++i)
            writeValue(cells, i, level.def.fields[i], out);
        for (size_t d = 0; d < level.details.size(); ++d) {
            out.beginNested();
            for (const Fetched* c : f.children[d])
                writeFetched(*level.details[d], *c, out);
            out.endNested();
        }
        out.endRow();
    }

    static Level::Mask* maskOf(Level& level, int field)
    {
        for (Level::Mask& m : level.masks)
            if (m.field == field)
                return &m;
        return nullptr;
    }

    /// A masked field as readRow gives it: the mark where the row's stored secret is set.
    void writeMask(Level& level, Level::Mask& mask, mv::data::PacketStreamWriter& out)
    {
        bool set = false;
        if (mask.isSet) {
            for (size_t k = 0; k < mask.keys.size(); ++k)
                mask.isSet.bind(int(k) + 1, readValue(level.stmt.get(), mask.keys[k], level.def.fields[mask.keys[k]].type));
            set = mask.isSet.step();
            mask.isSet.reset();
        }
        if (set) {
            const QByteArray mark = SecretMark.toUtf8();
            out.text(mark.constData(), mark.size());
        } else {
            out.null();
        }
    }

    template <class Cells>
    void writeValue(const Cells& stmt, int col, const FieldDef& field, mv::data::PacketStreamWriter& out)
    {
        const int storage = stmt.type(col);
        if (storage == SQLITE_NULL) {
            out.null();
            return;
        }
        if (storage == SQLITE_TEXT || storage == SQLITE_BLOB)
            charge(stmt.bytes(col));
        switch (field.type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt:
            if (storage == SQLITE_INTEGER) {
                out.integer(field, stmt.int64(col));
                return;
            }
            if (const QVariant v = readInteger(stmt, col, field.type == FieldType::LargeInt); v.isValid())
                out.integer(field, v.toLongLong());
            else
                out.null();
            return;
        case FieldType::Float:
        case FieldType::Bcd:
            if (storage != SQLITE_TEXT) {
                out.floating(stmt.real(col));
                return;
            }
            if (const QVariant v = readValue(stmt, col, field.type); v.isValid())
                out.floating(v.toDouble());
            else
                out.null();
            return;
        case FieldType::Boolean:
            out.boolean(stmt.int64(col) != 0);
            return;
        case FieldType::String:
        case FieldType::WideString:
        case FieldType::FixedChar:
        case FieldType::Memo:
        case FieldType::WideMemo:
            out.text(reinterpret_cast<const char*>(stmt.text(col)), stmt.bytes(col));
            return;
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
            if (storage == SQLITE_TEXT && writeIsoText(stmt, col, field.type, out))
                return;
            break;
        default:
            break;
        }
        out.value(field, readValue(stmt, col, field.type));
    }

    /// A date or time stored as ISO text, written without building a value; false for anything
    /// else (day numbers, other texts), which the general path handles.
    template <class Cells>
    static bool writeIsoText(const Cells& stmt, int col, FieldType type, mv::data::PacketStreamWriter& out)
    {
        const char* p = reinterpret_cast<const char*>(stmt.text(col));
        const int len = stmt.bytes(col);
        // The layouts the server itself stores, checked by their digits alone: the packet's text
        // is then the stored one (a T between date and time, milliseconds always).
        char text[23];
        if (type == FieldType::Time) {
            if (canonicalClock(p, len)) {
                std::memcpy(text, p, 8);
                std::memcpy(text + 8, len == 12 ? p + 8 : ".000", 4);
                out.asciiText(text, 12);
                return true;
            }
        } else if (len >= 10 && canonicalDate(p)) {
            if (type == FieldType::Date && len == 10) {
                out.asciiText(p, 10);
                return true;
            }
            const bool clock = len > 10 && (p[10] == ' ' || p[10] == 'T') && canonicalClock(p + 11, len - 11);
            if (type == FieldType::DateTime && (len == 10 || clock)) {
                std::memcpy(text, p, 10);
                text[10] = 'T';
                std::memcpy(text + 11, len == 10 ? "00:00:00" : p + 11, 8);
                std::memcpy(text + 19, len == 23 ? p + 19 : ".000", 4);
                out.asciiText(text, 23);
                return true;
            }
        }
        QDate date;
        QTime time(0, 0);
        if (type == FieldType::Time) {
            if (!parseIsoTime(p, len, time))
                return false;
            out.time(time);
            return true;
        }
        // Four digits give a year up to 9999, and QDate has no year 0: the range holds.
        if (!parseIsoDate(p, len, date))
            return false;
        if (len != 10 && !(len > 11 && (p[10] == ' ' || p[10] == 'T') && parseIsoTime(p + 11, len - 11, time)))
            return false;
        if (type == FieldType::Date)
            out.date(date);
        else
            out.dateTime(date, time);
        return true;
    }

    /// "yyyy-MM-dd" of a real day (years 1 to 9999, as QDate takes them).
    static bool canonicalDate(const char* p)
    {
        if (p[4] != '-' || p[7] != '-')
            return false;
        const int y = digits(p, 4), m = digits(p + 5, 2), d = digits(p + 8, 2);
        if (y < 1 || m < 1 || m > 12 || d < 1)
            return false;
        static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
    }

    /// "HH:mm:ss" or "HH:mm:ss.zzz" of a real time of day.
    static bool canonicalClock(const char* p, int len)
    {
        return (len == 8 || (len == 12 && p[8] == '.' && digits(p + 9, 3) >= 0)) && canonicalTime(p);
    }

    /// "HH:mm:ss" of a real time of day.
    static bool canonicalTime(const char* p)
    {
        if (p[2] != ':' || p[5] != ':')
            return false;
        const int h = digits(p, 2), m = digits(p + 3, 2), s = digits(p + 6, 2);
        return h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60;
    }

    /// Collects the fields of unknown type of every level after the rows are read.
    void settle(Level& level, PacketRows& rows)
    {
        if (!level.unknown.empty())
            settleUnknownTypes(level.def, level.unknown, rows, level.sampleTypes, dialectTypes);
        int d = 0;
        for (int i = level.dataColumns; i < level.def.fields.size(); ++i, ++d) {
            PacketRows all;
            Level& child = *level.details[size_t(d)];
            // Settle over every master's child rows at once, so each gets the same type.
            std::vector<std::pair<size_t, size_t>> spans;
            for (PacketRow& r : rows) {
                spans.emplace_back(all.size(), r.nested[size_t(d)].size());
                for (PacketRow& c : r.nested[size_t(d)])
                    all.push_back(std::move(c));
            }
            settle(child, all);
            size_t k = 0;
            for (PacketRow& r : rows) {
                for (PacketRow& c : r.nested[size_t(d)])
                    c = std::move(all[k++]);
            }
            level.def.fields[i].nested = std::make_shared<PacketDef>(child.def);
        }
    }

private:
    sqlite3* m_db;
    QueryGuard& m_guard;
    const Schema& m_schema;
    qint64 m_answerLimit;
    qint64 m_answerLeft;
    std::deque<Fetched> m_fetched; // the detail rows of the master row being read
};

/// Every statement of the tree back to its start, so none holds a read open.
void resetTree(Level& level)
{
    level.stmt.reset();
    if (level.batch.stmt)
        level.batch.stmt.reset();
    for (const auto& child : level.details)
        resetTree(*child);
}

/// No field of the tree takes its type from the values read.
bool typedByDeclaration(const Level& level)
{
    if (!level.unknown.empty())
        return false;
    for (const auto& child : level.details) {
        if (!typedByDeclaration(*child))
            return false;
    }
    return true;
}

QVariant paramValue(const mv::data::Param& p)
{
    if (!p.value.isValid())
        return {};
    switch (p.type) {
    case FieldType::Date:
        if (p.value.typeId() == QMetaType::QDateTime)
            return p.value.toDateTime().date();
        break;
    case FieldType::Time:
        if (p.value.typeId() == QMetaType::QDateTime)
            return p.value.toDateTime().time();
        break;
    default:
        break;
    }
    return p.value;
}

const mv::data::Param* findParam(const Params& params, QStringView name)
{
    for (const mv::data::Param& p : params) {
        // Texts equal but for case are as long: most names are told apart without folding.
        if (p.name.size() == name.size() && name.compare(p.name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

} // namespace

void bindParams(sqlite3_stmt* stmt, const Params& client, const Params& declared, const Session& session, bool requireValues)
{
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        QVariant value;
        if (!raw || raw[0] == '?') {
            if (i - 1 < client.size())
                value = paramValue(client[i - 1]);
        } else {
            // Bound on every read: a short ASCII name is looked at on the stack, not made a text.
            constexpr std::size_t ShortName = 64;
            char16_t shortName[ShortName];
            const std::size_t size = std::strlen(raw + 1);
            QString longName;
            QStringView name;
            bool ascii = size <= ShortName;
            for (std::size_t k = 0; ascii && k < size; ++k) {
                ascii = uchar(raw[1 + k]) < 0x80;
                shortName[k] = char16_t(uchar(raw[1 + k]));
            }
            if (ascii) {
                name = QStringView(shortName, qsizetype(size));
            } else {
                longName = QString::fromUtf8(raw + 1);
                name = longName;
            }
            if (name.size() == kSessionUser.size() && name.compare(kSessionUser, Qt::CaseInsensitive) == 0) {
                value = QVariant(qlonglong(session.userCode));
            } else if (const mv::data::Param* p = findParam(client, name)) {
                value = paramValue(*p);
            } else if (const mv::data::Param* d = findParam(declared, name)) {
                value = paramValue(*d);
            }
            if (requireValues && !value.isValid())
                throw mv::EDatabaseError(QStringLiteral("O parâmetro ") + name.toString() + QStringLiteral(" não recebeu valor."));
        }
        db::bindValue(stmt, i, value);
    }
}

struct ReadCache::Entry {
    Level master;
};

ReadCache::ReadCache() = default;
ReadCache::~ReadCache() = default;

ReadCache::Entry* ReadCache::find(const QString& key) const
{
    const auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() ? nullptr : it->get();
}

ReadCache::Entry* ReadCache::put(const QString& key, std::unique_ptr<Entry> entry)
{
    // Client texts vary without bound; a full cache starts over rather than grow.
    constexpr qsizetype MaxEntries = 256;
    if (m_entries.size() >= MaxEntries)
        m_entries.clear();
    Entry* raw = entry.get();
    m_entries.insert(key, std::shared_ptr<Entry>(std::move(entry)));
    return raw;
}

PacketReader::PacketReader(sqlite3* db, QueryGuard& guard, const Schema& schema, const ProviderDef& provider,
                           const Session& session, ReadCache* cache)
    : m_db(db), m_guard(guard), m_schema(schema), m_provider(provider), m_session(session), m_cache(cache)
{
}

DataPacket PacketReader::read(const QString& clientSql, const Params& params, int packetRecords)
{
    return run(clientSql, params, packetRecords, nullptr);
}

QByteArray PacketReader::readEncoded(const QString& clientSql, const Params& params, int packetRecords,
                                     const QByteArray& knownHead, bool* headOmitted, int blockRows,
                                     const std::function<void(QByteArray&&)>& sendBlock)
{
    QByteArray bytes;
    if (headOmitted)
        *headOmitted = false;
    const DataPacket packet = run(clientSql, params, packetRecords, &bytes, knownHead, headOmitted, blockRows,
                                  blockRows > 0 && sendBlock ? &sendBlock : nullptr);
    if (bytes.isEmpty())
        bytes = mv::data::encodePacket(packet);
    return bytes;
}

DataPacket PacketReader::run(const QString& clientSql, const Params& params, int packetRecords, QByteArray* encoded,
                             const QByteArray& knownHead, bool* headOmitted, int blockRows,
                             const std::function<void(QByteArray&&)>* sendBlock)
{
    const QString sql = clientSql.trimmed().isEmpty() ? m_provider.sql : clientSql;
    if (sql.trimmed().isEmpty())
        throw mv::EDatabaseError(QStringLiteral("O provedor %1.%2 não tem consulta padrão; envie o comando SQL.")
                                     .arg(m_provider.serverClass, m_provider.name));

    GuardPolicy policy;
    policy.mode = GuardPolicy::Mode::Read;
    for (const QString& s : m_provider.revealedSecrets)
        policy.revealed << s.toUpper();
    QueryGuard::Scope scope(m_guard, policy);

    // The guard's policy is the provider's, so the provider and the text decide the statement.
    const QString key = m_provider.serverClass + QLatin1Char('.') + m_provider.name + QLatin1Char('\n') + sql;
    Builder builder(m_db, m_guard, m_schema, m_answerLimit);
    builder.dialectTypes = m_provider.dialectTypes;
    builder.detailsPerMaster = m_detailsPerMaster;
    ReadCache::Entry* cached = m_cache ? m_cache->find(key) : nullptr;
    std::unique_ptr<ReadCache::Entry> fresh;
    if (!cached) {
        fresh = std::make_unique<ReadCache::Entry>();
        fresh->master.stmt = db::Statement(m_guard.prepare(m_db, sql));
        describeColumns(fresh->master, m_schema, m_provider.table, m_provider.key);
        typeHiddenSecrets(fresh->master, m_schema, m_provider.dialectTypes);
        addMasks(fresh->master, m_schema, m_provider.maskedSecrets, m_db, m_guard);
        markServerColumns(fresh->master, m_provider.serverColumns);
        builder.addDetails(fresh->master, m_provider.details);
        // Fields typed from their values change their level's definition: such a tree is not kept.
        if (m_cache && typedByDeclaration(fresh->master))
            cached = m_cache->put(key, std::move(fresh));
    }
    Level& master = cached ? cached->master : fresh->master;
    // A kept statement must not hold its read open between requests, also when this one fails
    // in the middle of a detail.
    struct Rewind {
        Level& level;
        ~Rewind() { resetTree(level); }
    } rewind{master};
    bindParams(master.stmt.get(), params, m_provider.params, m_session, m_provider.requireParamValues);
    const qint64 limit = packetRecords < 0 ? -1 : packetRecords;

    if (encoded && typedByDeclaration(master)) {
        if (master.encodedFields.isEmpty()) {
            master.encodedFields = mv::data::PacketStreamWriter::encodeFields(master.def);
            master.headDigest = mv::data::PacketStreamWriter::headDigest(master.def, master.encodedFields);
        }
        // A client that holds this very head is sent the rows alone: a key navigation's answer
        // is then a fraction of its definitions' size.
        const bool withHead = !headOmitted || knownHead != master.headDigest;
        if (headOmitted)
            *headOmitted = !withHead;
        auto out = std::make_unique<mv::data::PacketStreamWriter>(*encoded);
        out->begin(master.def, master.encodedFields, withHead);
        // The last answer's blocks size this one's first, up to a bound that a key lookup's
        // answer of one row can afford; the writer sizes the rest from the blocks it wrote.
        constexpr qsizetype FirstBlockRoom = 64 * 1024;
        out->reserveBlock(std::min(master.blockBytes, FirstBlockRoom));
        qint64 inBlock = 0;
        for (qint64 count = 0; (limit < 0 || count < limit) && master.stmt.step(); ++count) {
            if (sendBlock && inBlock == blockRows) {
                // A full block leaves before the next row is written; the last is never empty.
                out->finish(true);
                const qsizetype blockBytes = out->largestBlock();
                out.reset();
                (*sendBlock)(std::move(*encoded));
                *encoded = QByteArray();
                if (MemoryBudget::Request* r = MemoryBudget::Request::current())
                    r->answerBlockSent();
                out = std::make_unique<mv::data::PacketStreamWriter>(*encoded);
                out->begin(master.def, master.encodedFields, false);
                out->reserveBlock(blockBytes);
                inBlock = 0;
            }
            builder.writeRow(master, out.operator*());
            ++inBlock;
        }
        out->finish(!(limit >= 0 && master.stmt.step()));
        master.blockBytes = out->largestBlock();
        return {};
    }

    DataPacket packet;
    packet.complete = true;
    while (limit < 0 || qint64(packet.rows.size()) < limit) {
        if (!master.stmt.step())
            break;
        packet.rows.push_back(builder.readRow(master));
    }
    if (limit >= 0 && master.stmt.step()) {
        packet.complete = false;
        // A structure-only answer still types its expression fields from the first row.
        for (size_t k = 0; k < master.unknown.size() && packet.rows.empty(); ++k)
            master.sampleTypes[k] = sqlite3_column_type(master.stmt.get(), master.unknown[k]);
    }
    if (!master.unknown.empty() || !master.details.empty())
        builder.settle(master, packet.rows);
    packet.def = master.def;
    return packet;
}

} // namespace srv

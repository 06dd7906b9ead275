/*
 * Wraps the sqlite3 C API so that each failure becomes an mv::EDatabaseError and each handle is
 * released by its owner's destructor. Statement prepares, binds, steps and reads one statement.
 * bindValue turns packet variants into the stored forms, with dates and times written as ISO text.
 * Transaction and Savepoint roll back on destruction unless they were committed or released, so an
 * exception unwinding through them undoes the work. A mutex-guarded map from connection to text
 * lets another thread record why it interrupts a connection, and fail, exec and step report that
 * text in place of SQLite's.
 */
#include "Sqlite.h"

#include "DateTimeValue.h"
#include "Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>
#include <mutex>
#include <sqlite3.h>

namespace srv::db {

namespace {
// Interruptions are rare: one lock on their path costs nothing on the others.
std::mutex g_interruptsMutex;
// One entry per connection; a later note for the same connection replaces the earlier one.
QHash<sqlite3*, QString> g_interrupts;
} // namespace

void noteInterrupt(sqlite3* db, const QString& text)
{
    std::lock_guard lock(g_interruptsMutex);
    g_interrupts.insert(db, text);
}

QString knownErrorText(sqlite3* db)
{
    // Masking with 0xff reduces an extended result code to its primary code, so each variant of an
    // interruption or length error is recognised.
    const int code = sqlite3_errcode(db) & 0xff;
    // Passing -1 only reads the limit. Shifting by 20 gives whole megabytes, so 1,000,000,000
    // bytes shows as 953.
    if (code == SQLITE_TOOBIG)
        return QStringLiteral("Comando recusado: um valor excede o tamanho máximo de %1 MB.")
            .arg(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1) >> 20);
    if (code != SQLITE_INTERRUPT)
        return {};
    std::lock_guard lock(g_interruptsMutex);
    // An interruption with no noted reason still gets a generic cancellation text.
    return g_interrupts.value(db, QStringLiteral("Consulta cancelada."));
}

void fail(sqlite3* db, const QString& what)
{
    const QString interrupted = knownErrorText(db);
    if (!interrupted.isEmpty())
        throw mv::EDatabaseError(interrupted);
    throw mv::EDatabaseError(what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
}

void exec(sqlite3* db, const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite's own message for this call is preferred; it is copied before sqlite3_free
        // releases it.
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        const QString interrupted = knownErrorText(db);
        throw mv::EDatabaseError(!interrupted.isEmpty() ? interrupted : QStringLiteral("Erro no banco de dados: ") + message);
    }
}

Statement::Statement(sqlite3* db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    // Only the first statement of the text is prepared, and any tail is ignored.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
        fail(db, QStringLiteral("Erro ao preparar o comando"));
    // Empty, whitespace-only or comment-only text prepares successfully but yields no statement.
    if (!m_stmt)
        throw mv::EDatabaseError(QStringLiteral("Comando vazio."));
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // The statement held before is finalized first, so assigning over a prepared statement
        // does not leak it.
        sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

void Statement::bind(int index, const QVariant& value)
{
    bindValue(m_stmt, index, value);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any result other than a row or done raises, using the connection the statement belongs to.
    fail(sqlite3_db_handle(m_stmt), QStringLiteral("Erro no banco de dados"));
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // Bindings are cleared as well, so every parameter must be bound again before the next step.
    sqlite3_clear_bindings(m_stmt);
}

QVariant Statement::column(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, index));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index)),
                                          sqlite3_column_bytes(m_stmt, index)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, index)),
                                   sqlite3_column_bytes(m_stmt, index)));
    default:
        return {};
    }
}

namespace {
void bindText(sqlite3_stmt* stmt, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because the UTF-8 buffer is destroyed on
    // return.
    sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void bindAscii(sqlite3_stmt* stmt, int index, const char* text, int length)
{
    // The text lives in the caller's stack buffer, so SQLite has to copy it.
    sqlite3_bind_text(stmt, index, text, length, SQLITE_TRANSIENT);
}
} // namespace

void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    // A null QString still binds as empty text; every other null or invalid variant binds SQL
    // NULL.
    if (!value.isValid() || value.isNull()) {
        // An empty QString is a value, not NULL.
        if (value.typeId() == QMetaType::QString)
            bindText(stmt, index, QString(QLatin1String("")));
        else
            sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    // The kinds packets carry, read straight from the variant.
    case QMetaType::Int:
        sqlite3_bind_int64(stmt, index, *static_cast<const int*>(value.constData()));
        break;
    case QMetaType::LongLong:
        sqlite3_bind_int64(stmt, index, *static_cast<const qlonglong*>(value.constData()));
        break;
    case QMetaType::Double:
        sqlite3_bind_double(stmt, index, *static_cast<const double*>(value.constData()));
        break;
    case QMetaType::QString:
        bindText(stmt, index, *static_cast<const QString*>(value.constData()));
        break;
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
        break;
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        break;
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        // A year outside 1..9999 binds NULL instead of text.
        if (date.year() < 1 || date.year() > 9999) {
            sqlite3_bind_null(stmt, index);
            break;
        }
        char text[10];
        bindAscii(stmt, index, text, mv::data::writeIsoDate(date, text));
        break;
    }
    case QMetaType::QTime: {
        char text[12];
        bindAscii(stmt, index, text, mv::data::writeIsoTime(value.toTime(), text, false));
        break;
    }
    case QMetaType::QDateTime: {
        // The wall clock as it stands, whatever the value's timeSpec: never a zone conversion.
        const QDateTime dt = value.toDateTime();
        if (dt.date().year() < 1 || dt.date().year() > 9999) {
            sqlite3_bind_null(stmt, index);
            break;
        }
        // The buffer holds ten date characters, one space and up to twelve time characters.
        char text[23];
        const int n = mv::data::writeIsoDate(dt.date(), text);
        text[n] = ' ';
        bindAscii(stmt, index, text, n + 1 + mv::data::writeIsoTime(dt.time(), text + n + 1, false));
        break;
    }
    default:
        // Any other type is stored as its QVariant text form.
        bindText(stmt, index, value.toString());
    }
}

void bindLastingValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    if (value.typeId() == QMetaType::QString && !value.isNull()) {
        // SQLite reads the UTF-16 in place and converts it as it stores the row.
        const QString& text = *static_cast<const QString*>(value.constData());
        // The length is in bytes, two per UTF-16 unit; a null QString goes through bindValue
        // instead and binds as empty text.
        sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
        return;
    }
    bindValue(stmt, index, value);
}

Transaction::Transaction(sqlite3* db) : m_db(db)
{
    // IMMEDIATE takes the write lock at the start, so a busy database fails here instead of at the
    // first write.
    exec(db, QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (m_open)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    // If COMMIT raises, m_open stays true and the destructor rolls back.
    exec(m_db, QStringLiteral("COMMIT"));
    m_open = false;
}

void Transaction::rollback()
{
    if (m_open)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_open = false;
}

Savepoint::Savepoint(sqlite3* db) : m_db(db)
{
    // Every savepoint shares one name; SQLite applies ROLLBACK TO and RELEASE to the most recent
    // savepoint with that name, so nested ones unwind innermost first.
    exec(db, QStringLiteral("SAVEPOINT zm_row"));
}

Savepoint::~Savepoint()
{
    if (m_open)
        rollback();
}

void Savepoint::release()
{
    exec(m_db, QStringLiteral("RELEASE zm_row"));
    m_open = false;
}

// Errors from both statements are ignored, and unlike Transaction::rollback it does not check
// m_open.
void Savepoint::rollback()
{
    // ROLLBACK TO keeps the savepoint on the stack; RELEASE drops it.
    sqlite3_exec(m_db, "ROLLBACK TO zm_row", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "RELEASE zm_row", nullptr, nullptr, nullptr);
    m_open = false;
}

QString quoted(const QString& identifier)
{
    QString out = identifier;
    // Embedded double quotes are doubled: a"b becomes "a""b".
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace srv::db

/*
 * Client text is checked twice: by SQLite's authorizer while it compiles, and by prepare() on the
 * compiled statement. install() hands the guard to SQLite as the callback's context, so every
 * prepare on that connection passes through authorize(), the server's own statements included.
 * Scope swaps the current policy in and puts the earlier one back, and setSecrets() fills the set
 * that reads consult. authorize() records what it refused last in m_denied, and prepare() turns
 * that into the message when compiling fails with SQLITE_AUTH.
 */
#include "QueryGuard.h"

#include "Exceptions.h"
#include "Sqlite.h"

#include <sqlite3.h>

namespace srv {

namespace {
int authorizer(void* self, int action, const char* a, const char* b, const char* database, const char* inner)
{
    // SQLite calls this while compiling; `self` is the guard given to sqlite3_set_authorizer in
    // install().
    return static_cast<QueryGuard*>(self)->authorize(action, a, b, database, inner);
}

QString upper(const char* text)
{
    // A null name becomes empty, so a missing database name compares as "".
    return QString::fromUtf8(text ? text : "").toUpper();
}

const char* actionName(int action)
{
    // Names the refused action for the message; codes not listed here, such as creating or
    // dropping schema objects, read as a structure change.
    switch (action) {
    case SQLITE_INSERT: return "INSERT";
    case SQLITE_UPDATE: return "UPDATE";
    case SQLITE_DELETE: return "DELETE";
    case SQLITE_PRAGMA: return "PRAGMA";
    case SQLITE_ATTACH: return "ATTACH";
    case SQLITE_DETACH: return "DETACH";
    case SQLITE_TRANSACTION: return "controle de transação";
    case SQLITE_SAVEPOINT: return "SAVEPOINT";
    case SQLITE_ALTER_TABLE: return "ALTER TABLE";
    case SQLITE_ANALYZE: return "ANALYZE";
    case SQLITE_REINDEX: return "REINDEX";
    case SQLITE_FUNCTION: return "função";
    case SQLITE_READ: return "leitura";
    default: return "alteração de estrutura";
    }
}
/// The statement's first keyword, upper case, past blanks and comments.
QByteArray leadingKeyword(const char* p, const char* end)
{
    while (p < end) {
        // Opening parentheses are skipped like blanks, so "((select 1))" still yields SELECT.
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '(') {
            ++p;
        } else if (p + 1 < end && p[0] == '-' && p[1] == '-') {
            while (p < end && *p != '\n')
                ++p;
        } else if (p + 1 < end && p[0] == '/' && p[1] == '*') {
            p += 2;
            while (p + 1 < end && !(p[0] == '*' && p[1] == '/'))
                ++p;
            p += 2;
        } else {
            break;
        }
    }
    QByteArray word;
    while (p < end && ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')))
        word.append(char(*p++ & ~0x20));
    return word;
}

bool keywordAllowed(const QByteArray& word, GuardPolicy::Mode mode)
{
    // Statements the authorizer never sees (VACUUM, REINDEX) are kept out by their keyword.
    if (word == "SELECT" || word == "WITH" || word == "VALUES")
        return true;
    // In Read mode only SELECT, WITH and VALUES pass.
    return mode == GuardPolicy::Mode::Execute
           && (word == "UPDATE" || word == "INSERT" || word == "DELETE" || word == "REPLACE");
}
} // namespace

void QueryGuard::install(sqlite3* db)
{
    sqlite3_set_authorizer(db, authorizer, this);
}

void QueryGuard::setSecrets(const QStringList& columns)
{
    m_secrets = QSet<QString>(columns.begin(), columns.end());
}

QueryGuard::Scope::Scope(QueryGuard& guard, GuardPolicy policy) : m_guard(guard), m_saved(std::move(guard.m_policy))
{
    // The policy in force is saved before the new one goes in, so nested scopes unwind back to it.
    m_guard.m_policy = std::move(policy);
}

QueryGuard::Scope::~Scope()
{
    // Restoring relies on scopes ending in reverse order of creation.
    m_guard.m_policy = std::move(m_saved);
}

int QueryGuard::authorize(int action, const char* a, const char* b, const char* database, const char* inner)
{
    using Mode = GuardPolicy::Mode;
    // The server's own statements skip every check here.
    if (m_policy.mode == Mode::Trusted)
        return SQLITE_OK;

    auto deny = [&](const QString& what) {
        m_denied = what;
        return SQLITE_DENY;
    };
    const QString db = upper(database);
    // Only main and temp may be touched; a null database name passes as empty.
    if (!db.isEmpty() && db != QLatin1String("MAIN") && db != QLatin1String("TEMP"))
        return deny(QStringLiteral("acesso ao banco ") + QString::fromUtf8(database));

    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    // `a` is the table and `b` the column.
    case SQLITE_READ: {
        const QString table = upper(a);
        const QString column = upper(b);
        if (table.startsWith(QLatin1String("SQLITE_")) || table.startsWith(QLatin1String("PRAGMA_")))
            return deny(QStringLiteral("leitura de ") + QString::fromUtf8(a));
        if (!m_secrets.isEmpty()) {
            const QString name = table + QLatin1Char('.') + column;
            if (m_secrets.contains(name) && !m_policy.revealed.contains(name))
                return SQLITE_IGNORE;
        }
        return SQLITE_OK;
    }
    case SQLITE_FUNCTION: {
        const QString name = upper(b);
        if (name == QLatin1String("LOAD_EXTENSION") || name == QLatin1String("FTS3_TOKENIZER")
            || name.startsWith(QLatin1String("SQLITE_")))
            return deny(QStringLiteral("função ") + QString::fromUtf8(b));
        return SQLITE_OK;
    }
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
        // Outside Execute mode, writes fall through to the general refusal below.
        if (m_policy.mode != Mode::Execute)
            break;
        // Statements of the schema's own triggers run as the schema wrote them.
        if (inner)
            return SQLITE_OK;
        const QString table = upper(a);
        QString wanted;
        if (action == SQLITE_UPDATE)
            wanted = QStringLiteral("UPDATE ") + table + QLatin1Char('.') + upper(b);
        else
            wanted = QLatin1String(action == SQLITE_INSERT ? "INSERT " : "DELETE ") + table;
        if (m_policy.commands.contains(wanted, Qt::CaseInsensitive))
            return SQLITE_OK;
        return deny(wanted);
    }
    default:
        break;
    }
    QString what = QString::fromLatin1(actionName(action));
    if (a && (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE))
        what += QLatin1Char(' ') + QString::fromUtf8(a);
    return deny(what);
}

sqlite3_stmt* QueryGuard::prepare(sqlite3* db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    const char* begin = text.constData();
    const char* end = begin + text.size();
    const char* tail = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // Cleared so the message names only a refusal from this call.
    m_denied.clear();

    auto refuse = [&](const QString& message) -> sqlite3_stmt* {
        sqlite3_finalize(stmt);
        throw mv::EDatabaseError(message);
    };
    auto prepareError = [&]() -> sqlite3_stmt* {
        // SQLITE_AUTH means the authorizer denied; m_denied tells what, when it was recorded.
        if (sqlite3_errcode(db) == SQLITE_AUTH)
            return refuse(QStringLiteral("Comando recusado: operação não permitida (%1).")
                              .arg(m_denied.isEmpty() ? QStringLiteral("acesso negado") : m_denied));
        if (const QString interrupted = db::knownErrorText(db); !interrupted.isEmpty())
            return refuse(interrupted);
        return refuse(QStringLiteral("Erro no comando SQL: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    };

    if (sqlite3_prepare_v2(db, begin, int(text.size()), &stmt, &tail) != SQLITE_OK)
        return prepareError();
    if (!stmt)
        return refuse(QStringLiteral("Comando recusado: o texto não contém nenhum comando SQL."));

    // Whatever follows must hold no statement (blanks, ';' and comments only). The rest is
    // prepared only to find out, never run; anything that compiles or fails to is refused.
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* after = nullptr;
        const int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &next, &after);
        if (rc != SQLITE_OK || next) {
            sqlite3_finalize(next);
            return refuse(QStringLiteral("Comando recusado: o texto contém mais de um comando SQL."));
        }
        // No progress means only blanks or comments remain.
        if (after == tail)
            break;
        tail = after;
    }

    // The keyword is checked only after compiling, so the single-statement and authorizer checks
    // have already run.
    if (m_policy.mode != GuardPolicy::Mode::Trusted && !keywordAllowed(leadingKeyword(begin, end), m_policy.mode))
        return refuse(m_policy.mode == GuardPolicy::Mode::Read
                          ? QStringLiteral("Comando recusado: somente consultas (SELECT) são permitidas.")
                          : QStringLiteral("Comando recusado: este tipo de comando não é permitido."));
    // A Read statement must also compile as read-only, whatever its leading keyword.
    if (m_policy.mode == GuardPolicy::Mode::Read && !sqlite3_stmt_readonly(stmt))
        return refuse(QStringLiteral("Comando recusado: somente consultas (SELECT) são permitidas."));
    // EXPLAIN is refused in Read and Execute modes alike.
    if (m_policy.mode != GuardPolicy::Mode::Trusted && sqlite3_stmt_isexplain(stmt))
        return refuse(QStringLiteral("Comando recusado: EXPLAIN não é permitido."));
    return stmt;
}

} // namespace srv

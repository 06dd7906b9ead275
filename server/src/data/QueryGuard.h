#pragma once
// The guard on statements that come from the client: one statement only, read-only unless the
// provider declares the commands it executes, no ATTACH, PRAGMA or schema change, and secret
// columns read as null. It works through SQLite's authorizer, installed once per connection;
// the server's own statements run under the trusted policy.

#include <QSet>
#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

namespace srv {

struct GuardPolicy {
    enum class Mode { Trusted, Read, Execute };
    Mode mode = Mode::Trusted;
    QStringList revealed;  ///< secret columns read normally, "TABLE.COLUMN" upper case
    QStringList commands;  ///< in Execute mode: "UPDATE TABLE.COLUMN", "INSERT TABLE", "DELETE TABLE"
};

/// The authorizer's state on one connection.
class QueryGuard {
public:
    /// Installs the authorizer on `db`; the guard must outlive the connection's use.
    void install(sqlite3* db);
    /// The schema's secret columns, "TABLE.COLUMN" upper case (Schema::secretColumns()).
    void setSecrets(const QStringList& columns);

    /// Sets a policy for the lifetime of the scope (statements are prepared and stepped inside it).
    class Scope {
    public:
        Scope(QueryGuard& guard, GuardPolicy policy);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        QueryGuard& m_guard;
        GuardPolicy m_saved;
    };

    /// Prepares the client's `sql` under the current policy as exactly one statement; raises
    /// mv::EDatabaseError with a Portuguese message saying why it was refused. The caller owns
    /// the statement.
    sqlite3_stmt* prepare(sqlite3* db, const QString& sql);

    int authorize(int action, const char* a, const char* b, const char* database, const char* inner);

private:
    GuardPolicy m_policy;
    QSet<QString> m_secrets;
    QString m_denied;      // what the authorizer refused last, for the message
};

} // namespace srv

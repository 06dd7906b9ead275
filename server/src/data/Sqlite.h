#pragma once
// Thin RAII over the sqlite3 C API for the data side: statements, transactions and savepoints,
// values bound and read as the packets carry them.

#include "DataPacket.h"

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace srv::db {

/// Raises mv::EDatabaseError with `what` and the connection's last error; a statement the
/// connection's watch interrupted raises the watch's own text instead.
[[noreturn]] void fail(sqlite3* db, const QString& what);

/// Records why the running statement of `db` is being interrupted (its error text).
void noteInterrupt(sqlite3* db, const QString& text);
/// The connection's last error in the server's words when it is one of its limits: an
/// interruption (the text noted for it) or a value over the length limit; else empty.
QString knownErrorText(sqlite3* db);

/// Runs one or more statements of the server's own (no parameters, no rows).
void exec(sqlite3* db, const QString& sql);

/// A prepared statement; finalized on destruction.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql);          ///< prepares one statement or raises
    explicit Statement(sqlite3_stmt* adopted) : m_stmt(adopted) {}
    ~Statement();
    Statement(Statement&& other) noexcept : m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

    /// Binds 1-based parameter `index`; a null or invalid variant binds NULL.
    void bind(int index, const QVariant& value);
    /// Steps once: true when a row is ready; raises on failure.
    bool step();
    void reset();
    QVariant column(int index) const;                    ///< by storage class

private:
    sqlite3_stmt* m_stmt = nullptr;
};

/// Binds a value in the form the database stores it: dates and times as ISO text.
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
/// The same without copying a text: `value` must outlive the statement's next step and reset.
void bindLastingValue(sqlite3_stmt* stmt, int index, const QVariant& value);

/// A write transaction (BEGIN IMMEDIATE); rolled back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    void commit();
    void rollback();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    sqlite3* m_db;
    bool m_open = true;
};

/// A savepoint inside a transaction; rolled back unless released.
class Savepoint {
public:
    explicit Savepoint(sqlite3* db);
    ~Savepoint();
    void release();
    void rollback();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

private:
    sqlite3* m_db;
    bool m_open = true;
};

/// Double-quotes an identifier for SQL text (only ever applied to names checked against the schema).
QString quoted(const QString& identifier);

} // namespace srv::db

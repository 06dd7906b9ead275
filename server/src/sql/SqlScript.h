#pragma once
// Runs a script of SQLite statements (the schema, seed and demo files) on a connection.

#include <QString>

struct sqlite3;

namespace srv::sql {

/// Executes every statement of `script` in order (SQLite SQL, not translated); throws
/// mv::EDatabaseError naming the failing statement. Runs inside one transaction.
void executeScript(sqlite3* db, const QString& script);

/// Reads a UTF-8 script file and executes it; throws mv::EDatabaseError when unreadable.
void executeScriptFile(sqlite3* db, const QString& path);

} // namespace srv::sql

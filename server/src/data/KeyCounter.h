#pragma once
// The next free integer key of a table's key column, reserved on every call: next =
// max(last reserved, MAX(column)) + 1, counted and stored in one transaction. "TABLE;scope"
// counts within one master row (order codes within their service: "TOS_AUX;57").

#include <QString>

struct sqlite3;

namespace srv {

class Schema;

/// Throws mv::EDatabaseError for a table, column or scope the schema does not have.
qint64 reserveKey(sqlite3* db, const Schema& schema, const QString& tableArg, const QString& column);

} // namespace srv

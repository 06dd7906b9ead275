#pragma once
// The next free integer key of a table's key column, reserved on every call: next =
// max(last reserved, MAX(column)) + 1, counted and stored in one transaction. "TABLE;scope"
// counts within one master row (order codes within their service: "TOS_AUX;57"). Only the key
// columns the client generates are counted: those of the business tables (a list here) and the
// integer key columns of the providers' update tables; never a secret column.

#include <QString>

struct sqlite3;

namespace srv {

class ProviderRegistry;
class QueryGuard;
class Schema;

/// Throws mv::EDatabaseError for a table, column or scope that is not one of those keys.
qint64 reserveKey(sqlite3* db, QueryGuard& guard, const Schema& schema, const ProviderRegistry& providers,
                  const QString& tableArg, const QString& column);

} // namespace srv

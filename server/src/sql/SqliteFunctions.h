#pragma once
// The collation and functions translated statements rely on, installed on each connection.

#include <QDateTime>

struct sqlite3;

namespace srv::sql {

/// Installs on `db` the text collation UNICASE (case-insensitive, accent-sensitive, trailing
/// blanks ignored), a Unicode-aware LIKE/upper/lower and the zm_* date and text functions;
/// also turns off double-quoted string literals. Throws mv::EDatabaseError on failure.
void registerFunctions(sqlite3* db);

/// Makes GETDATE() answer `now` (local time) on every connection; an invalid value restores
/// the real clock. For tests that must agree with the client's clock.
void setFixedNow(const QDateTime& now);

/// The time GETDATE() currently answers.
QDateTime currentNow();

} // namespace srv::sql

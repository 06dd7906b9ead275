#pragma once
// Parses one client statement (SELECT, UPDATE, DELETE or INSERT in the client's dialect)
// into a tree; anything outside the supported grammar raises ETranslateError naming it.

#include "SqlAst.h"

namespace srv::sql {

/// The tree of `sql`; a single trailing ';' is accepted.
Statement parseStatement(const QString& sql);

} // namespace srv::sql

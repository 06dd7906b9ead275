#pragma once
// The index of a cursor: a stable ascending order of rows on one or more columns, nulls first,
// texts by UTF-16 code units (case-sensitive).

#include "RowSet.h"

#include <vector>

namespace mv::data {

/// Sorts `rows` (ids of `set`) stably on `columns`.
void sortRows(std::vector<RowId>& rows, const RowSet& set, const std::vector<int>& columns);
/// Does row a come before row b on `columns`?
bool rowLess(const RowSet& set, const std::vector<int>& columns, RowId a, RowId b);

} // namespace mv::data

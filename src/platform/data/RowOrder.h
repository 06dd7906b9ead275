#pragma once
// The index of a cursor: a stable order of rows on one or more columns. Ascending puts nulls
// first, descending reverses it (nulls last); texts compare by UTF-16 code units, or
// case-insensitively.

#include "RowSet.h"

#include <vector>

namespace mv::data {

struct SortKey {
    int column = -1;
    bool descending = false;
    bool caseInsensitive = false;
};

/// Sorts `rows` (ids of `set`) stably on `keys`.
void sortRows(std::vector<RowId>& rows, const RowSet& set, const std::vector<SortKey>& keys);
/// Does row a come before row b on `keys`?
bool rowLess(const RowSet& set, const std::vector<SortKey>& keys, RowId a, RowId b);

/// Ascending on `columns`, texts case-sensitive.
void sortRows(std::vector<RowId>& rows, const RowSet& set, const std::vector<int>& columns);
bool rowLess(const RowSet& set, const std::vector<int>& columns, RowId a, RowId b);

} // namespace mv::data

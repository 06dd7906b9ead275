/*
 * Orders a cursor's row ids by one or more sort keys over a RowSet's typed columns. sortRows with
 * a single key first tries sortSingleTyped, which reads that column's storage directly and sorts
 * (value, row) pairs. With several keys, or a column kind that has no typed path, it falls back to
 * a stable sort driven by rowLess, which walks the keys through TypedColumn::compare. Both paths
 * keep ties in their incoming order and put nulls first ascending, last descending. The overloads
 * that take plain column numbers turn them into ascending, case-sensitive keys.
 */
#include "RowOrder.h"

#include <algorithm>
#include <utility>

namespace mv::data {

namespace {

// One column of one kind: sort (key, row) pairs read from the typed column, nulls first (last
// when descending).
template <typename Key, typename Extract, typename Less>
void sortByKey(std::vector<RowId>& rows, const TypedColumn& column, bool descending, Extract extract, Less less)
{
    // Nulls are set aside in input order, so the comparator only sees real values and the nulls
    // keep their relative order.
    std::vector<RowId> nulls;
    std::vector<std::pair<Key, RowId>> keyed;
    keyed.reserve(rows.size());
    for (RowId row : rows) {
        if (column.isNull(row))
            nulls.push_back(row);
        else
            keyed.emplace_back(extract(row), row);
    }
    // Descending swaps the arguments instead of negating the result, so equal keys still compare
    // false and stable_sort leaves them in input order.
    if (descending)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [&](const std::pair<Key, RowId>& a, const std::pair<Key, RowId>& b) { return less(b.first, a.first); });
    else
        std::stable_sort(keyed.begin(), keyed.end(),
                         [&](const std::pair<Key, RowId>& a, const std::pair<Key, RowId>& b) { return less(a.first, b.first); });
    // Writes back over the same vector. For rows [5, 7, 9] where 7 is null, 5 holds 3 and 9 holds
    // 1, ascending gives [7, 9, 5] and descending gives [5, 9, 7].
    auto out = rows.begin();
    if (!descending)
        out = std::copy(nulls.begin(), nulls.end(), out);
    out = std::transform(keyed.begin(), keyed.end(), out, [](const auto& p) { return p.second; });
    if (descending)
        std::copy(nulls.begin(), nulls.end(), out);
}

template <typename Key, typename Extract>
void sortByKey(std::vector<RowId>& rows, const TypedColumn& column, bool descending, Extract extract)
{
    sortByKey<Key>(rows, column, descending, extract, [](const Key& a, const Key& b) { return a < b; });
}

// Returns false and leaves rows untouched for Bytes, Variant and None columns, so sortRows falls
// back to rowLess.
bool sortSingleTyped(std::vector<RowId>& rows, const RowSet& set, const SortKey& key)
{
    const TypedColumn& col = set.column(key.column);
    const bool desc = key.descending;
    using Kind = TypedColumn::Kind;
    switch (col.kind()) {
    case Kind::Text: {
        const auto text = [&col](RowId r) { return col.text(r); };
        if (key.caseInsensitive)
            sortByKey<QStringView>(rows, col, desc, text, [](QStringView a, QStringView b) {
                return QtPrivate::compareStrings(a, b, Qt::CaseInsensitive) < 0;
            });
        else
            sortByKey<QStringView>(rows, col, desc, text,
                                   [](QStringView a, QStringView b) { return QtPrivate::compareStrings(a, b) < 0; });
        return true;
    }
    // Time shares the int32 storage with milliseconds since midnight as keys, with -1 for an
    // invalid time, so integer order is time order.
    case Kind::Int32:
    case Kind::Time: {
        const qint32* v = col.int32s().data();
        sortByKey<qint32>(rows, col, desc, [v](RowId r) { return v[r]; });
        return true;
    }
    // Dates are kept as Julian day numbers and date-times as millisecond keys, so plain integer
    // order matches calendar order.
    case Kind::Int64:
    case Kind::Date:
    case Kind::DateTime: {
        const qint64* v = col.int64s().data();
        sortByKey<qint64>(rows, col, desc, [v](RowId r) { return v[r]; });
        return true;
    }
    case Kind::Double: {
        const double* v = col.doubles().data();
        sortByKey<double>(rows, col, desc, [v](RowId r) { return v[r]; });
        return true;
    }
    case Kind::Bool: {
        const std::uint8_t* v = col.bools().data();
        // Bool bytes are widened to int so false sorts before true.
        sortByKey<int>(rows, col, desc, [v](RowId r) { return int(v[r]); });
        return true;
    }
    case Kind::Bytes:
    case Kind::Variant:
    case Kind::None: return false;
    }
    return false;
}

// Turns plain column numbers into ascending, case-sensitive keys for the int-vector overloads.
std::vector<SortKey> ascending(const std::vector<int>& columns)
{
    std::vector<SortKey> keys;
    keys.reserve(columns.size());
    for (int column : columns)
        keys.push_back(SortKey{column, false, false});
    return keys;
}

} // namespace

bool rowLess(const RowSet& set, const std::vector<SortKey>& keys, RowId a, RowId b)
{
    for (const SortKey& key : keys) {
        // The first key whose column tells the rows apart decides. TypedColumn::compare ranks null
        // below any value, so flipping for descending puts nulls last. Rows equal on every key
        // give false, which keeps ties stable.
        const int c = set.column(key.column).compare(a, b, key.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        if (c != 0)
            return key.descending ? c > 0 : c < 0;
    }
    return false;
}

void sortRows(std::vector<RowId>& rows, const RowSet& set, const std::vector<SortKey>& keys)
{
    // With no keys the incoming order is kept as it is.
    if (keys.empty())
        return;
    if (keys.size() == 1 && sortSingleTyped(rows, set, keys.front()))
        return;
    std::stable_sort(rows.begin(), rows.end(), [&](RowId a, RowId b) { return rowLess(set, keys, a, b); });
}

bool rowLess(const RowSet& set, const std::vector<int>& columns, RowId a, RowId b)
{
    return rowLess(set, ascending(columns), a, b);
}

void sortRows(std::vector<RowId>& rows, const RowSet& set, const std::vector<int>& columns)
{
    sortRows(rows, set, ascending(columns));
}

} // namespace mv::data

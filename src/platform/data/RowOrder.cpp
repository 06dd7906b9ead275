#include "RowOrder.h"

#include "FieldValue.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <utility>

namespace mv::data {

namespace {

template <typename T>
const T& stored(const QVariant& v)
{
    return *static_cast<const T*>(v.constData());
}

// One column of one type: sort (key, row) pairs, nulls first (last when descending), instead of
// comparing variants.
template <typename Key, typename Extract, typename Less>
void sortByKey(std::vector<RowId>& rows, const std::vector<QVariant>& column, bool descending, Extract extract,
               Less less)
{
    std::vector<RowId> nulls;
    std::vector<std::pair<Key, RowId>> keyed;
    keyed.reserve(rows.size());
    for (RowId row : rows) {
        const QVariant& v = column[row];
        if (v.isValid())
            keyed.emplace_back(extract(v), row);
        else
            nulls.push_back(row);
    }
    if (descending)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [&](const std::pair<Key, RowId>& a, const std::pair<Key, RowId>& b) { return less(b.first, a.first); });
    else
        std::stable_sort(keyed.begin(), keyed.end(),
                         [&](const std::pair<Key, RowId>& a, const std::pair<Key, RowId>& b) { return less(a.first, b.first); });
    auto out = rows.begin();
    if (!descending)
        out = std::copy(nulls.begin(), nulls.end(), out);
    out = std::transform(keyed.begin(), keyed.end(), out, [](const auto& p) { return p.second; });
    if (descending)
        std::copy(nulls.begin(), nulls.end(), out);
}

template <typename Key, typename Extract>
void sortByKey(std::vector<RowId>& rows, const std::vector<QVariant>& column, bool descending, Extract extract)
{
    sortByKey<Key>(rows, column, descending, extract, [](const Key& a, const Key& b) { return a < b; });
}

bool sortSingleTyped(std::vector<RowId>& rows, const RowSet& set, const SortKey& key)
{
    const int column = key.column;
    const bool desc = key.descending;
    const int type = fieldvalue::storageTypeId(set.def().fields[column].type);
    // Every value must hold the column's storage type for the typed path.
    for (RowId row : rows) {
        const QVariant& v = set.value(row, column);
        if (v.isValid() && v.metaType().id() != type)
            return false;
    }
    const std::vector<QVariant>& col = set.column(column);
    switch (type) {
    case QMetaType::QString: {
        const auto text = [](const QVariant& v) { return QStringView(stored<QString>(v)); };
        if (key.caseInsensitive)
            sortByKey<QStringView>(rows, col, desc, text, [](QStringView a, QStringView b) {
                return QtPrivate::compareStrings(a, b, Qt::CaseInsensitive) < 0;
            });
        else
            sortByKey<QStringView>(rows, col, desc, text,
                                   [](QStringView a, QStringView b) { return QtPrivate::compareStrings(a, b) < 0; });
        return true;
    }
    case QMetaType::Int: sortByKey<int>(rows, col, desc, [](const QVariant& v) { return stored<int>(v); }); return true;
    case QMetaType::LongLong:
        sortByKey<qlonglong>(rows, col, desc, [](const QVariant& v) { return stored<qlonglong>(v); });
        return true;
    case QMetaType::Double:
        sortByKey<double>(rows, col, desc, [](const QVariant& v) { return stored<double>(v); });
        return true;
    case QMetaType::QDate:
        sortByKey<qint64>(rows, col, desc, [](const QVariant& v) { return stored<QDate>(v).toJulianDay(); });
        return true;
    case QMetaType::QTime:
        sortByKey<int>(rows, col, desc, [](const QVariant& v) { return stored<QTime>(v).msecsSinceStartOfDay(); });
        return true;
    case QMetaType::QDateTime:
        sortByKey<qint64>(rows, col, desc, [](const QVariant& v) { return stored<QDateTime>(v).toMSecsSinceEpoch(); });
        return true;
    case QMetaType::Bool:
        sortByKey<int>(rows, col, desc, [](const QVariant& v) { return int(stored<bool>(v)); });
        return true;
    default: return false;
    }
}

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
        const int c = fieldvalue::compare(set.value(a, key.column), set.value(b, key.column),
                                          key.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        if (c != 0)
            return key.descending ? c > 0 : c < 0;
    }
    return false;
}

void sortRows(std::vector<RowId>& rows, const RowSet& set, const std::vector<SortKey>& keys)
{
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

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

// One column of one type: sort (key, row) pairs, nulls first, instead of comparing variants.
template <typename Key, typename Extract>
void sortByKey(std::vector<RowId>& rows, const std::vector<QVariant>& column, Extract extract)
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
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const std::pair<Key, RowId>& a, const std::pair<Key, RowId>& b) { return a.first < b.first; });
    std::copy(nulls.begin(), nulls.end(), rows.begin());
    std::transform(keyed.begin(), keyed.end(), rows.begin() + nulls.size(), [](const auto& p) { return p.second; });
}

struct TextKey {
    QStringView text;
    bool operator<(const TextKey& other) const { return QtPrivate::compareStrings(text, other.text) < 0; }
};

bool sortSingleTyped(std::vector<RowId>& rows, const RowSet& set, int column)
{
    const int type = fieldvalue::storageTypeId(set.def().fields[column].type);
    // Every value must hold the column's storage type for the typed path.
    for (RowId row : rows) {
        const QVariant& v = set.value(row, column);
        if (v.isValid() && v.metaType().id() != type)
            return false;
    }
    const std::vector<QVariant>& col = set.column(column);
    switch (type) {
    case QMetaType::QString:
        sortByKey<TextKey>(rows, col, [](const QVariant& v) { return TextKey{QStringView(stored<QString>(v))}; });
        return true;
    case QMetaType::Int: sortByKey<int>(rows, col, [](const QVariant& v) { return stored<int>(v); }); return true;
    case QMetaType::LongLong:
        sortByKey<qlonglong>(rows, col, [](const QVariant& v) { return stored<qlonglong>(v); });
        return true;
    case QMetaType::Double:
        sortByKey<double>(rows, col, [](const QVariant& v) { return stored<double>(v); });
        return true;
    case QMetaType::QDate:
        sortByKey<qint64>(rows, col, [](const QVariant& v) { return stored<QDate>(v).toJulianDay(); });
        return true;
    case QMetaType::QTime:
        sortByKey<int>(rows, col, [](const QVariant& v) { return stored<QTime>(v).msecsSinceStartOfDay(); });
        return true;
    case QMetaType::QDateTime:
        sortByKey<qint64>(rows, col, [](const QVariant& v) { return stored<QDateTime>(v).toMSecsSinceEpoch(); });
        return true;
    case QMetaType::Bool: sortByKey<int>(rows, col, [](const QVariant& v) { return int(stored<bool>(v)); }); return true;
    default: return false;
    }
}

} // namespace

bool rowLess(const RowSet& set, const std::vector<int>& columns, RowId a, RowId b)
{
    for (int column : columns) {
        const int c = fieldvalue::compare(set.value(a, column), set.value(b, column));
        if (c != 0)
            return c < 0;
    }
    return false;
}

void sortRows(std::vector<RowId>& rows, const RowSet& set, const std::vector<int>& columns)
{
    if (columns.empty())
        return;
    if (columns.size() == 1 && sortSingleTyped(rows, set, columns.front()))
        return;
    std::stable_sort(rows.begin(), rows.end(), [&](RowId a, RowId b) { return rowLess(set, columns, a, b); });
}

} // namespace mv::data

/*
 * Joins blocks of decoded column rows and turns them back into packet rows. append moves another
 * block's columns and nested entries onto these. toPacketRows reads each row's values column by
 * column and converts nested blocks recursively.
 */
#include "ColumnRows.h"

#include "PacketValues.h"

#include <algorithm>
#include <iterator>

namespace mv::data {

ColumnRows::ColumnRows(const PacketDef& def)
{
    columns.reserve(std::size_t(def.fields.size()));
    for (const FieldDef& field : def.fields)
        columns.emplace_back(field.type);
}

void ColumnRows::append(ColumnRows&& other)
{
    // A DataSet field's column is of kind None: their number is the nested entries per row.
    const std::size_t nestedCount = std::size_t(std::count_if(
        columns.begin(), columns.end(), [](const TypedColumn& c) { return c.kind() == TypedColumn::Kind::None; }));
    // Example: 3 DataSet fields, 2 rows here with no nested entries, and 4 rows there with 12.
    // These are padded to 6 null entries and the 12 follow, giving 18 entries for 6 rows.
    if (nestedCount && (!nested.empty() || !other.nested.empty())) {
        // Either side may have left its entries out when none of its rows has any.
        nested.resize(count * nestedCount);
        other.nested.resize(other.count * nestedCount);
        if (nested.empty())
            nested = std::move(other.nested);
        else
            std::move(other.nested.begin(), other.nested.end(), std::back_inserter(nested));
    }
    for (std::size_t f = 0; f < columns.size() && f < other.columns.size(); ++f)
        columns[f].append(std::move(other.columns[f]));
    count += other.count;
    // other is left as an empty block, holding no moved-from columns.
    other = ColumnRows();
}

PacketRows toPacketRows(const ColumnRows& rows, const PacketDef& def)
{
    const int nested = values::nestedCount(def);
    PacketRows out(rows.count);
    for (std::size_t r = 0; r < rows.count; ++r) {
        PacketRow& row = out[r];
        row.values.reserve(rows.columns.size());
        for (const TypedColumn& column : rows.columns)
            row.values.push_back(column.value(r));
        row.nested.resize(std::size_t(nested));
        // Nested rows are read only when the vector has one entry per row and DataSet field;
        // otherwise each row keeps empty child lists. k counts DataSet fields only.
        if (rows.nested.size() != rows.count * std::size_t(nested))
            continue;
        int k = 0;
        for (const FieldDef& field : def.fields) {
            if (field.type != FieldType::DataSet)
                continue;
            if (const auto& child = rows.nested[r * std::size_t(nested) + std::size_t(k)]; child && field.nested)
                row.nested[std::size_t(k)] = toPacketRows(*child, *field.nested);
            ++k;
        }
    }
    return out;
}

} // namespace mv::data

#include "ColumnRows.h"

#include "PacketValues.h"

namespace mv::data {

ColumnRows::ColumnRows(const PacketDef& def)
{
    columns.reserve(std::size_t(def.fields.size()));
    for (const FieldDef& field : def.fields)
        columns.emplace_back(field.type);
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

#pragma once
// Rows of one dataset level decoded straight into typed columns, the form a decoder hands the
// dataset in place of PacketRows (DataPacket::columns): no value per cell is made on the way.

#include "DataPacket.h"
#include "TypedColumn.h"

#include <memory>
#include <vector>

namespace mv::data {

/// How a decoder hands out a packet's rows: as packet rows, or straight into typed columns
/// (DataPacket::columns; `rows` stays empty), which a dataset loads (DataSet::loadFromPacket,
/// appendPacket) without a value per cell on the way.
enum class RowForm : std::uint8_t { Rows, Columns };

struct ColumnRows {
    /// One column per field of the level's definition (a DataSet field's column stays null).
    std::vector<TypedColumn> columns;
    std::size_t count = 0;
    /// The child rows of row r for the k-th DataSet field at r * nestedCount + k; empty when
    /// no row has any, a null entry when that row has none.
    std::vector<std::unique_ptr<ColumnRows>> nested;

    ColumnRows() = default;
    /// Empty columns of the definition's field types.
    explicit ColumnRows(const PacketDef& def);

    /// Moves `other`'s rows (of the same definition) to the end of these, nested rows with them.
    void append(ColumnRows&& other);
};

/// The same rows as packet rows (values as the codecs hand them out).
PacketRows toPacketRows(const ColumnRows& rows, const PacketDef& def);

} // namespace mv::data

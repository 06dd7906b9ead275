#pragma once
// The in-memory table storage text: a JSON document with the ordered column list (names, types)
// and positional rows, "format":"mv-memtable/1" (docs/formats.md). Server methods return result
// sets in it inside a string parameter; readers use columns by name and by position.

#include "CodecError.h"
#include "ColumnRows.h"
#include "DataPacket.h"

#include <QString>

namespace mv::data {

/// Drops what only updates need (update table, provider flags, origins).
QString encodeMemTable(const DataPacket& table);
/// Raises ECodecError on text that is not such a document.
DataPacket decodeMemTable(const QString& text);
DataPacket decodeMemTable(const QString& text, RowForm form);

} // namespace mv::data

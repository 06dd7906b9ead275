// In-memory table reader on arbitrary text: it either reads a table or raises the codec error.
// What it reads must be written again, and writing is stable from then on. Reading straight
// into typed columns accepts and refuses the same texts and gives the same rows.

#include "PacketCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    mv::data::DataPacket table, columns;
    bool rowsFailed = false, columnsFailed = false;
    try {
        table = mv::data::decodeMemTable(input);
    } catch (const mv::data::ECodecError&) {
        rowsFailed = true;
    }
    try {
        columns = mv::data::decodeMemTable(input, mv::data::RowForm::Columns);
    } catch (const mv::data::ECodecError&) {
        columnsFailed = true;
    }
    if (rowsFailed != columnsFailed)
        std::abort();
    if (rowsFailed)
        return 0;
    const QString once = mv::data::encodeMemTable(table);
    if (mv::data::encodeMemTable(mv::data::decodeMemTable(once)) != once)
        std::abort();
    if (mv::data::encodeMemTable(columns) != once)
        std::abort();
    return 0;
}

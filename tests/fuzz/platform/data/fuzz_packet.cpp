// Packet decoder on arbitrary bytes: it either decodes or raises the codec error. What it decodes
// must encode again, and encoding is stable from then on. Decoding straight into typed columns
// accepts and refuses the same inputs and gives the same rows.

#include "ColumnRows.h"
#include "PacketCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    mv::data::DataPacket packet, columns;
    bool rowsFailed = false, columnsFailed = false;
    try {
        packet = mv::data::decodePacket(input);
    } catch (const mv::data::ECodecError&) {
        rowsFailed = true;
    }
    try {
        mv::data::PacketHead head;
        columns = mv::data::decodePacket(input, head, mv::data::RowForm::Columns);
    } catch (const mv::data::ECodecError&) {
        columnsFailed = true;
    }
    if (rowsFailed != columnsFailed)
        std::abort();
    if (rowsFailed)
        return 0;
    const QByteArray once = mv::data::encodePacket(packet);
    if (mv::data::encodePacket(mv::data::decodePacket(once)) != once)
        std::abort();
    if (mv::data::encodePacket(columns) != once)
        std::abort();
    return 0;
}

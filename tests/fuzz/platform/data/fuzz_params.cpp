// Parameter decoder on arbitrary bytes: it either decodes or raises the codec error. What it
// decodes must encode again, and encoding is stable from then on.

#include "PacketCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    mv::data::Params params;
    try {
        params = mv::data::decodeParams(input);
    } catch (const mv::data::ECodecError&) {
        return 0;
    }
    const QByteArray once = mv::data::encodeParams(params);
    if (mv::data::encodeParams(mv::data::decodeParams(once)) != once)
        std::abort();
    return 0;
}

// Delta decoder on arbitrary bytes: it either decodes or raises the codec error. What it decodes
// must encode again, and encoding is stable from then on.

#include "PacketCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    mv::data::Delta delta;
    try {
        delta = mv::data::decodeDelta(input);
    } catch (const mv::data::ECodecError&) {
        return 0;
    }
    const QByteArray once = mv::data::encodeDelta(delta);
    if (mv::data::encodeDelta(mv::data::decodeDelta(once)) != once)
        std::abort();
    return 0;
}

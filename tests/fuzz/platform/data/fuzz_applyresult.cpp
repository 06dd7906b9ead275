// Apply-result decoder on arbitrary bytes: it either decodes or raises the codec error. What it
// decodes must encode again to the same result.

#include "PacketCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    mv::data::ApplyResult result;
    try {
        result = mv::data::decodeApplyResult(input);
    } catch (const mv::data::ECodecError&) {
        return 0;
    }
    const QByteArray once = mv::data::encodeApplyResult(result);
    if (mv::data::encodeApplyResult(mv::data::decodeApplyResult(once)) != once)
        std::abort();
    if (result.errorCount < 0)
        std::abort();
    return 0;
}

// Frame decoder on outside bytes: the first byte picks the read cap (a login's or the full one),
// the rest is a frame. Anything malformed must end in the network exception family, never a crash
// or a huge allocation.

#include "Exceptions.h"
#include "FrameCodec.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    mv::net::FilterSettings filters;
    filters.compressMoreThan = 1024;
    const quint32 cap = (data[0] & 1) ? mv::net::FrameCodec::MaxLoginFrame : mv::net::FrameCodec::MaxFrame;
    const mv::net::FrameCodec codec(filters, mv::net::Direction::ServerToClient);
    const QByteArray frame(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    try {
        const quint32 length = mv::net::FrameCodec::bodyLength(frame.left(4), cap);
        if (length <= static_cast<quint32>(frame.size() - 4))
            codec.decodeBody(frame.mid(4, length), cap);
    } catch (const mv::ENetworkError&) {
    }
    return 0;
}

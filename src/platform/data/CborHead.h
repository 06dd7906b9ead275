#pragma once
// The heads of CBOR items (RFC 8949: a major type and its argument, in the shortest form) and
// 64-bit floats, written straight into a buffer: what the codecs' own writers share.

#include <QtGlobal>
#include <cstring>

namespace mv::data {

/// Writes the head into `out`, which has room for 9 bytes; returns how many it took.
inline int writeCborHead(char* out, quint8 major, quint64 value)
{
    const char m = char(major << 5);
    if (value < 24) {
        out[0] = char(m | char(value));
        return 1;
    }
    int size = 8;
    char code = 27;
    if (value <= 0xff)
        size = 1, code = 24;
    else if (value <= 0xffff)
        size = 2, code = 25;
    else if (value <= 0xffffffffu)
        size = 4, code = 26;
    out[0] = char(m | code);
    for (int i = size; i >= 1; --i, value >>= 8)
        out[i] = char(value & 0xff);
    return size + 1;
}

/// Writes `value` as a 64-bit float item (9 bytes) into `out`.
inline void writeCborDouble(char* out, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    out[0] = char(0xfb);
    for (int i = 8; i >= 1; --i, bits >>= 8)
        out[i] = char(bits & 0xff);
}

} // namespace mv::data

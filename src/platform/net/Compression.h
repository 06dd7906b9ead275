#pragma once
// zlib compression of frame payloads: a big-endian u32 with the original size, then for every
// 64 KiB piece of the original a u32 with its packed length and its own zlib stream (packed and
// unpacked on the worker pool). Inflating refuses sizes over the cap before allocating and any
// piece that does not give exactly its share of the announced size.

#include <QByteArray>

namespace mv::net {

/// libdeflate writes the same zlib streams as zlib (any inflater reads them) in about 60 % of
/// the time and reads them in 40 %; at level 2 it packs a 10,000-row packet within 1.2x of
/// gzip -6 and is, of the levels within that, the quickest on loopback and on 100 Mbit/s
/// (bench_codec; docs/performance.md).
constexpr int DeflateLevel = 2;

/// Raises ENetworkError for a message over maxSize bytes, before packing anything. The packed
/// bytes follow headRoom bytes of undefined content (room for a frame head).
QByteArray deflatePayload(const char* plain, qsizetype size, quint64 maxSize = 256ull * 1024 * 1024,
                          qsizetype headRoom = 0);
inline QByteArray deflatePayload(const QByteArray& plain, quint64 maxSize = 256ull * 1024 * 1024)
{
    return deflatePayload(plain.constData(), plain.size(), maxSize);
}
/// Raises ESocketError for a broken stream or a size over maxSize.
QByteArray inflatePayload(const char* packed, qsizetype size, quint32 maxSize);
inline QByteArray inflatePayload(const QByteArray& packed, quint32 maxSize)
{
    return inflatePayload(packed.constData(), packed.size(), maxSize);
}

} // namespace mv::net

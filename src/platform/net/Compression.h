#pragma once
// zlib compression of frame payloads: a big-endian u32 with the original size, then for every
// 64 KiB piece of the original a u32 with its packed length and its own zlib stream (packed and
// unpacked on the worker pool). Inflating refuses sizes over the cap before allocating and any
// piece that does not give exactly its share of the announced size.

#include <QByteArray>

namespace mv::net {

/// Raises ENetworkError for a message over maxSize bytes, before packing anything.
QByteArray deflatePayload(const QByteArray& plain, quint64 maxSize = 256ull * 1024 * 1024);
/// Raises ESocketError for a broken stream or a size over maxSize.
QByteArray inflatePayload(const QByteArray& packed, quint32 maxSize);

} // namespace mv::net

#pragma once
// zlib compression of frame payloads: a big-endian u32 with the original size, then the zlib
// stream. Inflating refuses sizes over the frame cap and any stream that does not give exactly
// the announced size.

#include <QByteArray>

namespace mv::net {

QByteArray deflatePayload(const QByteArray& plain);
/// Raises ESocketError for a broken stream or a size over maxSize.
QByteArray inflatePayload(const QByteArray& packed, quint32 maxSize);

} // namespace mv::net

#pragma once
// Messages are CBOR maps (docs/protocol.md, section 3).

#include <QByteArray>
#include <QCborMap>

namespace mv::net {

/// With headRoom, that many bytes of undefined content come before the message: room for the
/// frame head (FrameCodec::encodeInPlace).
QByteArray encodeMessage(const QCborMap& message, qsizetype headRoom = 0);
/// Values a message may hold (every item counts: keys, values, tags) before a login and after.
constexpr qint64 MaxLoginMessageItems = 256;
constexpr qint64 MaxMessageItems = 16 * 1024 * 1024;

/// Raises ESocketError("Mensagem inválida.") for bytes that are not one CBOR map, or a
/// container announcing more items than the rest of the bytes can hold; and before building
/// anything, when the message holds more than maxItems values.
QCborMap decodeMessage(const QByteArray& bytes, qint64 maxItems = MaxMessageItems);

} // namespace mv::net

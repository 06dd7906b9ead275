#pragma once
// Messages are CBOR maps (docs/protocol.md, section 3).

#include <QByteArray>
#include <QCborMap>

namespace mv::net {

QByteArray encodeMessage(const QCborMap& message);
/// Raises ESocketError("Mensagem inválida.") for bytes that are not one CBOR map.
QCborMap decodeMessage(const QByteArray& bytes);

} // namespace mv::net

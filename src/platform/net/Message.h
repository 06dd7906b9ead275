#pragma once
// Messages are CBOR maps (docs/protocol.md, section 3).

#include <QByteArray>
#include <QCborMap>

namespace mv::net {

/// With headRoom, that many bytes of undefined content come before the message: room for the
/// frame head (FrameCodec::encodeInPlace).
QByteArray encodeMessage(const QCborMap& message, qsizetype headRoom = 0);
/// A request written straight into its CBOR bytes, member by member, for requests sent often
/// (a key navigation's): building a QCborMap and encoding it cost more than the rest of the
/// call. The call puts "id" first (message()).
class RequestBytes {
public:
    void text(QLatin1StringView key, const QString& value);
    void bytes(QLatin1StringView key, const QByteArray& value);
    void integer(QLatin1StringView key, qint64 value);
    void boolean(QLatin1StringView key, bool value);
    /// The whole message, {"id": id, members...}, after headRoom bytes of room.
    QByteArray message(qint64 id, qsizetype headRoom = 0) const;

private:
    void key(QLatin1StringView key);
    int m_members = 0;
    QByteArray m_body;
};

/// Values a message may hold (every item counts: keys, values, tags) before a login and after.
constexpr qint64 MaxLoginMessageItems = 256;
constexpr qint64 MaxMessageItems = 16 * 1024 * 1024;

/// Raises ESocketError("Mensagem inválida.") for bytes that are not one CBOR map, or a
/// container announcing more items than the rest of the bytes can hold; and before building
/// anything, when the message holds more than maxItems values.
QCborMap decodeMessage(const QByteArray& bytes, qint64 maxItems = MaxMessageItems);

} // namespace mv::net

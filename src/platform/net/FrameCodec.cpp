/*
 * Builds and parses wire frames: a four-byte big-endian length covering the rest, one flags byte,
 * then the payload, which is deflated when the message is larger than the threshold. encode copies
 * the message behind a new head. encodeInPlace fills the HeadRoom bytes the caller reserved, so an
 * unpacked message needs no copy. On the reading side, read takes the length from bodyLength and
 * hands exactly that many bytes to decodeBody, which checks the flags and unpacks.
 */
#include "FrameCodec.h"

#include "Compression.h"
#include "Exceptions.h"

#include <QtEndian>
#include <algorithm>

namespace mv::net {

// A negative threshold turns compression off. With 0, every non-empty message is packed, since
// packing needs size > threshold.
FrameCodec::FrameCodec(const FilterSettings& filters, Direction) : m_compressMoreThan(filters.compressMoreThan) {}

QByteArray FrameCodec::encodeInPlace(QByteArray&& roomAndMessage) const
{
    // A 5-byte buffer gives size 0, an empty message; anything shorter than HeadRoom is refused.
    const qsizetype size = roomAndMessage.size() - HeadRoom;
    if (size < 0)
        throw ENetworkError(QStringLiteral("Mensagem sem espaço para o cabeçalho."));
    if (quint64(size) > MaxFrame)
        throw ENetworkError(QStringLiteral("Mensagem acima do tamanho máximo de 256 MiB."));
    if (m_compressMoreThan >= 0 && size > m_compressMoreThan) {
        QByteArray frame = deflatePayload(roomAndMessage.constData() + HeadRoom, size, MaxFrame, HeadRoom);
        // The first HeadRoom bytes of deflatePayload's result are used as the head, and the length
        // counts everything after its own four bytes.
        const quint64 length = quint64(frame.size()) - 4;
        if (length > MaxFrame)
            throw ENetworkError(QStringLiteral("Mensagem acima do tamanho máximo de 256 MiB."));
        qToBigEndian<quint32>(static_cast<quint32>(length), frame.data());
        frame[4] = static_cast<char>(Compressed);
        return frame;
    }
    QByteArray frame = std::move(roomAndMessage);
    // The length includes the flags byte: a 10-byte message gives a length of 11 and a 15-byte
    // frame.
    qToBigEndian<quint32>(static_cast<quint32>(size + 1), frame.data());
    frame[4] = 0;
    return frame;
}

QByteArray FrameCodec::encode(const QByteArray& message) const
{
    if (quint64(message.size()) > MaxFrame)
        throw ENetworkError(QStringLiteral("Mensagem acima do tamanho máximo de 256 MiB."));
    quint8 flags = 0;
    QByteArray frame;
    if (m_compressMoreThan >= 0 && message.size() > m_compressMoreThan) {
        const QByteArray packed = deflatePayload(message, MaxFrame);
        frame.reserve(5 + packed.size());
        frame.resize(5);
        frame.append(packed);
        flags |= Compressed;
    } else {
        frame.reserve(5 + message.size());
        frame.resize(5);
        frame.append(message);
    }
    const quint64 length = quint64(frame.size()) - 4;
    if (length > MaxFrame)
        throw ENetworkError(QStringLiteral("Mensagem acima do tamanho máximo de 256 MiB."));
    qToBigEndian<quint32>(static_cast<quint32>(length), frame.data());
    frame[4] = static_cast<char>(flags);
    return frame;
}

quint32 FrameCodec::bodyLength(const QByteArray& header, quint32 maxLength)
{
    if (header.size() < 4)
        throw ESocketError(QStringLiteral("Cabeçalho de mensagem incompleto."));
    const quint32 len = qFromBigEndian<quint32>(header.constData());
    // Zero is refused because a body always holds at least the flags byte.
    if (len == 0 || len > std::min(maxLength, MaxFrame))
        throw ESocketError(QStringLiteral("Mensagem recusada: tamanho %1 fora do limite.").arg(len));
    return len;
}

QByteArray FrameCodec::decodeBody(QByteArray body, quint32 maxMessage) const
{
    if (body.isEmpty())
        throw ESocketError(QStringLiteral("Mensagem vazia."));
    const auto flags = static_cast<quint8>(body[0]);
    // Flags 0x03 are refused, while 0x01 and 0x00 pass.
    if (flags & ~Compressed)
        throw ESocketError(QStringLiteral("Mensagem recusada: indicadores desconhecidos."));
    if (flags & Compressed)
        return inflatePayload(body.constData() + 1, body.size() - 1, std::min(maxMessage, MaxFrame));
    body.remove(0, 1); // in place when the caller handed its buffer over
    return body;
}

QByteArray FrameCodec::read(ByteStream& in, quint32 maxLength) const
{
    // maxLength caps both the bytes read and, through decodeBody, the unpacked size.
    const quint32 len = bodyLength(in.readExact(4, true), maxLength);
    return decodeBody(in.readExact(len), maxLength);
}

} // namespace mv::net

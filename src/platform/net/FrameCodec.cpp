#include "FrameCodec.h"

#include "Compression.h"
#include "Exceptions.h"

#include <QtEndian>
#include <algorithm>

namespace mv::net {

FrameCodec::FrameCodec(const FilterSettings& filters, Direction outgoing)
    : m_compressMoreThan(filters.compressMoreThan),
      m_cipher(filters.encrypts() ? std::make_shared<const FrameCipher>(filters.transportKey) : nullptr),
      m_out(outgoing),
      m_in(outgoing == Direction::ClientToServer ? Direction::ServerToClient : Direction::ClientToServer)
{
}

std::array<char, 5> FrameCodec::aad(Direction dir, quint8 flags)
{
    return {'P', 'C', '1', static_cast<char>(dir), static_cast<char>(flags)};
}

QByteArray FrameCodec::encode(const QByteArray& message) const
{
    quint8 flags = 0;
    QByteArray packed;
    QByteArrayView payload = message;
    if (m_compressMoreThan >= 0 && message.size() > m_compressMoreThan) {
        packed = deflatePayload(message);
        payload = packed;
        flags |= Compressed;
    }
    // The header goes in front of the payload in one buffer: no copy of the payload after.
    QByteArray frame;
    if (m_cipher) {
        flags |= Encrypted;
        const auto a = aad(m_out, flags);
        frame = m_cipher->seal(payload, QByteArrayView(a.data(), qsizetype(a.size())), 5);
    } else {
        frame.reserve(5 + payload.size());
        frame.resize(5);
        frame.append(payload);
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
    if (len == 0 || len > std::min(maxLength, MaxFrame))
        throw ESocketError(QStringLiteral("Mensagem recusada: tamanho %1 fora do limite.").arg(len));
    return len;
}

QByteArray FrameCodec::decodeBody(const QByteArray& body) const
{
    if (body.isEmpty())
        throw ESocketError(QStringLiteral("Mensagem vazia."));
    const auto flags = static_cast<quint8>(body[0]);
    if (flags & ~(Compressed | Encrypted))
        throw ESocketError(QStringLiteral("Mensagem recusada: indicadores desconhecidos."));
    const bool encrypted = flags & Encrypted;
    if (encrypted != static_cast<bool>(m_cipher))
        throw ESocketError(QStringLiteral("Mensagem recusada: criptografia da conexão não confere."));
    const QByteArrayView rest(body.constData() + 1, body.size() - 1);
    QByteArray payload;
    if (encrypted) {
        const auto a = aad(m_in, flags);
        payload = m_cipher->open(rest, QByteArrayView(a.data(), qsizetype(a.size())));
    } else {
        payload = rest.toByteArray();
    }
    if (flags & Compressed)
        payload = inflatePayload(payload, MaxFrame);
    return payload;
}

QByteArray FrameCodec::read(ByteStream& in, quint32 maxLength) const
{
    const quint32 len = bodyLength(in.readExact(4, true), maxLength);
    return decodeBody(in.readExact(len));
}

} // namespace mv::net

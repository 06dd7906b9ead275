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

QByteArray FrameCodec::aad(Direction dir, quint8 flags) const
{
    QByteArray out("PC1");
    out.append(static_cast<char>(dir));
    out.append(static_cast<char>(flags));
    return out;
}

QByteArray FrameCodec::encode(const QByteArray& message) const
{
    quint8 flags = 0;
    QByteArray payload = message;
    if (m_compressMoreThan >= 0 && message.size() > m_compressMoreThan) {
        payload = deflatePayload(message);
        flags |= Compressed;
    }
    if (m_cipher) {
        flags |= Encrypted;
        payload = m_cipher->seal(payload, aad(m_out, flags));
    }
    if (static_cast<quint64>(payload.size()) + 1 > MaxFrame)
        throw ENetworkError(QStringLiteral("Mensagem acima do tamanho máximo de 256 MiB."));
    QByteArray frame(5, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(payload.size() + 1), frame.data());
    frame[4] = static_cast<char>(flags);
    frame.append(payload);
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
    QByteArray payload = body.mid(1);
    if (encrypted)
        payload = m_cipher->open(payload, aad(m_in, flags));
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

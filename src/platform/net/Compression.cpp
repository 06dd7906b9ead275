#include "Compression.h"

#include "Exceptions.h"

#include <QtEndian>
#include <zlib.h>

namespace mv::net {

namespace {
// Level 2 packs a 10,000-row packet within 1.2x of gzip -6 in a third of its time (bench_wire).
constexpr int kLevel = 2;
} // namespace

QByteArray deflatePayload(const QByteArray& plain)
{
    uLongf bound = compressBound(static_cast<uLong>(plain.size()));
    QByteArray out(static_cast<qsizetype>(4 + bound), Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(plain.size()), out.data());
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data() + 4), &bound,
                             reinterpret_cast<const Bytef*>(plain.constData()), static_cast<uLong>(plain.size()), kLevel);
    if (rc != Z_OK)
        throw ENetworkError(QStringLiteral("Falha ao compactar a mensagem."));
    out.resize(static_cast<qsizetype>(4 + bound));
    return out;
}

QByteArray inflatePayload(const QByteArray& packed, quint32 maxSize)
{
    if (packed.size() < 4)
        throw ESocketError(QStringLiteral("Mensagem compactada inválida."));
    const quint32 size = qFromBigEndian<quint32>(packed.constData());
    if (size > maxSize)
        throw ESocketError(QStringLiteral("Mensagem acima do tamanho máximo."));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    uLongf outLen = size;
    uLong inLen = static_cast<uLong>(packed.size() - 4);
    const int rc = uncompress2(reinterpret_cast<Bytef*>(out.data()), &outLen,
                               reinterpret_cast<const Bytef*>(packed.constData() + 4), &inLen);
    if (rc != Z_OK || outLen != size || inLen != static_cast<uLong>(packed.size() - 4))
        throw ESocketError(QStringLiteral("Mensagem compactada inválida."));
    return out;
}

} // namespace mv::net

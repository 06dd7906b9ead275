#include "Compression.h"

#include "Exceptions.h"

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>
#include <zlib.h>

namespace mv::net {

namespace {
// Level 2 packs a 10,000-row packet within 1.2x of gzip -6 in a third of its time (bench_wire).
constexpr int kLevel = 2;
// Large payloads are cut into pieces of this size, each its own zlib stream, packed and unpacked
// on several threads.
constexpr quint32 kChunk = 512u * 1024u;

bool deflateChunk(const char* data, quint32 size, QByteArray& out)
{
    uLongf bound = compressBound(size);
    out = QByteArray(static_cast<qsizetype>(4 + bound), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data() + 4), &bound, reinterpret_cast<const Bytef*>(data),
                             size, kLevel);
    if (rc != Z_OK)
        return false;
    qToBigEndian<quint32>(static_cast<quint32>(bound), out.data());
    out.resize(static_cast<qsizetype>(4 + bound));
    return true;
}

bool inflateChunk(const char* packed, quint32 packedSize, char* out, quint32 size)
{
    uLongf outLen = size;
    uLong inLen = packedSize;
    const int rc = uncompress2(reinterpret_cast<Bytef*>(out), &outLen, reinterpret_cast<const Bytef*>(packed), &inLen);
    return rc == Z_OK && outLen == size && inLen == packedSize;
}

/// Runs fn(0..count-1) on at most a few threads; fn must not throw.
template <typename Fn>
void forEachPiece(quint32 count, Fn fn)
{
    const quint32 workers = std::min<quint32>({count, std::max(1u, std::thread::hardware_concurrency()), 8u});
    std::atomic<quint32> next{0};
    auto run = [&] {
        for (quint32 i = next++; i < count; i = next++)
            fn(i);
    };
    std::vector<std::thread> threads;
    for (quint32 w = 1; w < workers; ++w)
        threads.emplace_back(run);
    run();
    for (std::thread& t : threads)
        t.join();
}

ESocketError broken()
{
    return ESocketError(QStringLiteral("Mensagem compactada inválida."));
}
} // namespace

QByteArray deflatePayload(const QByteArray& plain)
{
    const auto total = static_cast<quint32>(plain.size());
    const quint32 chunks = std::max<quint32>(1, (total + kChunk - 1) / kChunk);
    std::vector<QByteArray> packed(chunks);
    std::atomic<bool> failed{false};
    forEachPiece(chunks, [&](quint32 i) {
        const quint32 at = i * kChunk;
        if (!deflateChunk(plain.constData() + at, std::min(kChunk, total - at), packed[i]))
            failed = true;
    });
    if (failed)
        throw ENetworkError(QStringLiteral("Falha ao compactar a mensagem."));
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(total, out.data());
    for (const QByteArray& p : packed)
        out.append(p);
    return out;
}

QByteArray inflatePayload(const QByteArray& packed, quint32 maxSize)
{
    if (packed.size() < 4)
        throw broken();
    const quint32 size = qFromBigEndian<quint32>(packed.constData());
    if (size > maxSize)
        throw ESocketError(QStringLiteral("Mensagem acima do tamanho máximo."));
    // Locate every piece before allocating anything.
    struct Piece {
        qsizetype at;
        quint32 packedSize;
    };
    std::vector<Piece> pieces;
    qsizetype at = 4;
    const quint32 chunks = std::max<quint32>(1, (size + kChunk - 1) / kChunk);
    for (quint32 i = 0; i < chunks; ++i) {
        if (packed.size() - at < 4)
            throw broken();
        const quint32 n = qFromBigEndian<quint32>(packed.constData() + at);
        at += 4;
        if (n > static_cast<quint64>(packed.size() - at))
            throw broken();
        pieces.push_back({at, n});
        at += n;
    }
    if (at != packed.size())
        throw broken();
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    std::atomic<bool> failed{false};
    char* dest = out.data();
    forEachPiece(chunks, [&](quint32 i) {
        const quint32 start = i * kChunk;
        if (!inflateChunk(packed.constData() + pieces[i].at, pieces[i].packedSize, dest + start,
                          std::min(kChunk, size - start)))
            failed = true;
    });
    if (failed)
        throw broken();
    return out;
}

} // namespace mv::net

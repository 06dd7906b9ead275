#include "Compression.h"

#include "Exceptions.h"
#include "WorkerPool.h"

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>
#include <libdeflate.h>

namespace mv::net {

namespace {
constexpr int kLevel = DeflateLevel;
// Large payloads are cut into pieces of this size, each its own zlib stream, packed and unpacked
// on several threads.
constexpr quint32 kChunk = 64u * 1024u;

// One compressor and one decompressor per thread: allocating them costs more than packing a
// message of a few kilobytes.
struct Compressor {
    libdeflate_compressor* c = libdeflate_alloc_compressor(kLevel);
    ~Compressor() { libdeflate_free_compressor(c); }
};

struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(d); }
};

/// Packs one piece into `out` after `room` bytes, as its u32 packed length and its stream.
bool deflateChunk(const char* data, quint32 size, QByteArray& out, qsizetype room)
{
    thread_local Compressor z;
    if (!z.c)
        return false;
    const std::size_t bound = libdeflate_zlib_compress_bound(z.c, size);
    out = QByteArray(static_cast<qsizetype>(room + 4 + qsizetype(bound)), Qt::Uninitialized);
    const std::size_t n = libdeflate_zlib_compress(z.c, data, size, out.data() + room + 4, bound);
    if (n == 0)
        return false;
    qToBigEndian<quint32>(static_cast<quint32>(n), out.data() + room);
    out.resize(static_cast<qsizetype>(room + 4 + qsizetype(n)));
    return true;
}

bool inflateChunk(const char* packed, quint32 packedSize, char* out, quint32 size)
{
    thread_local Decompressor z;
    if (!z.d)
        return false;
    char none = 0;
    std::size_t in = 0, got = 0;
    // The piece must end exactly where its share of the output and its packed bytes end.
    return libdeflate_zlib_decompress_ex(z.d, packed, packedSize, size ? out : &none, size, &in, &got)
               == LIBDEFLATE_SUCCESS
           && got == size && in == packedSize;
}

/// Runs fn(0..count-1) on the worker pool; fn must not throw.
template <typename Fn>
void forEachPiece(quint32 count, Fn fn)
{
    mv::WorkerPool::shared().forEach(count, [&](std::size_t i) { fn(quint32(i)); });
}

ESocketError broken()
{
    return ESocketError(QStringLiteral("Mensagem compactada inválida."));
}
} // namespace

QByteArray deflatePayload(const char* plain, qsizetype size, quint64 maxSize, qsizetype headRoom)
{
    // Checked before any work, in 64 bits: the receiver refuses what is over the same limit.
    if (quint64(size) > maxSize || quint64(size) > std::numeric_limits<quint32>::max())
        throw ENetworkError(QStringLiteral("Mensagem acima do tamanho máximo de %1 MiB.").arg(maxSize / (1024 * 1024)));
    const auto total = static_cast<quint32>(size);
    const quint32 chunks = std::max<quint32>(1, (total + kChunk - 1) / kChunk);
    if (chunks == 1) {
        // One piece: packed straight behind the room, no gathering copy.
        QByteArray out;
        if (!deflateChunk(plain, total, out, headRoom + 4))
            throw ENetworkError(QStringLiteral("Falha ao compactar a mensagem."));
        qToBigEndian<quint32>(total, out.data() + headRoom);
        return out;
    }
    std::vector<QByteArray> packed(chunks);
    std::atomic<bool> failed{false};
    forEachPiece(chunks, [&](quint32 i) {
        const quint32 at = i * kChunk;
        if (!deflateChunk(plain + at, std::min(kChunk, total - at), packed[i], 0))
            failed = true;
    });
    if (failed)
        throw ENetworkError(QStringLiteral("Falha ao compactar a mensagem."));
    qsizetype length = headRoom + 4;
    for (const QByteArray& p : packed)
        length += p.size();
    QByteArray out(length, Qt::Uninitialized);
    qToBigEndian<quint32>(total, out.data() + headRoom);
    char* to = out.data() + headRoom + 4;
    for (const QByteArray& p : packed) {
        std::memcpy(to, p.constData(), std::size_t(p.size()));
        to += p.size();
    }
    return out;
}

QByteArray inflatePayload(const char* packed, qsizetype packedSize, quint32 maxSize)
{
    if (packedSize < 4)
        throw broken();
    const quint32 size = qFromBigEndian<quint32>(packed);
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
    pieces.reserve(std::min<quint32>(chunks, quint32(packedSize / 4)));
    for (quint32 i = 0; i < chunks; ++i) {
        if (packedSize - at < 4)
            throw broken();
        const quint32 n = qFromBigEndian<quint32>(packed + at);
        at += 4;
        if (n > static_cast<quint64>(packedSize - at))
            throw broken();
        pieces.push_back({at, n});
        at += n;
    }
    if (at != packedSize)
        throw broken();
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    std::atomic<bool> failed{false};
    char* dest = out.data();
    forEachPiece(chunks, [&](quint32 i) {
        const quint32 start = i * kChunk;
        if (!inflateChunk(packed + pieces[i].at, pieces[i].packedSize, dest + start, std::min(kChunk, size - start)))
            failed = true;
    });
    if (failed)
        throw broken();
    return out;
}

} // namespace mv::net

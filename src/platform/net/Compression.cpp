#include "Compression.h"

#include "Exceptions.h"
#include "WorkerPool.h"

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>
#include <zlib.h>

namespace mv::net {

namespace {
// Level 2 packs a 10,000-row packet within 1.2x of gzip -6 in a third of its time (bench_wire).
constexpr int kLevel = 2;
// Large payloads are cut into pieces of this size, each its own zlib stream, packed and unpacked
// on several threads.
constexpr quint32 kChunk = 64u * 1024u;

// One inflate and two deflate streams per thread, reset between pieces: setting a stream up costs
// more than packing a message of a few kilobytes. Small pieces use a 4 KiB window, a small hash
// (cheap to reset) and zlib's fixed codes (no code tables to send for a kilobyte); any inflater
// reads them all, the window size being in the zlib header.
constexpr quint32 kSmallPiece = 4096;

struct Deflater {
    explicit Deflater(bool small)
        : ready(deflateInit2(&z, kLevel, Z_DEFLATED, small ? 12 : 15, small ? 4 : 8,
                             small ? Z_FIXED : Z_DEFAULT_STRATEGY) == Z_OK)
    {
    }
    z_stream z{};
    bool ready;
    ~Deflater()
    {
        if (ready)
            deflateEnd(&z);
    }
};

struct Inflater {
    z_stream z{};
    bool ready = inflateInit(&z) == Z_OK;
    ~Inflater()
    {
        if (ready)
            inflateEnd(&z);
    }
};

bool deflateChunk(const char* data, quint32 size, QByteArray& out)
{
    thread_local Deflater small(true);
    thread_local Deflater large(false);
    Deflater& d = size <= kSmallPiece ? small : large;
    if (!d.ready || deflateReset(&d.z) != Z_OK)
        return false;
    const uLong bound = deflateBound(&d.z, size);
    out = QByteArray(static_cast<qsizetype>(4 + bound), Qt::Uninitialized);
    d.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    d.z.avail_in = size;
    d.z.next_out = reinterpret_cast<Bytef*>(out.data() + 4);
    d.z.avail_out = static_cast<uInt>(bound);
    if (deflate(&d.z, Z_FINISH) != Z_STREAM_END)
        return false;
    qToBigEndian<quint32>(static_cast<quint32>(d.z.total_out), out.data());
    out.resize(static_cast<qsizetype>(4 + d.z.total_out));
    return true;
}

bool inflateChunk(const char* packed, quint32 packedSize, char* out, quint32 size)
{
    thread_local Inflater i;
    if (!i.ready || inflateReset(&i.z) != Z_OK)
        return false;
    i.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed));
    i.z.avail_in = packedSize;
    char none = 0;
    i.z.next_out = reinterpret_cast<Bytef*>(size ? out : &none);
    i.z.avail_out = size;
    // The piece must end exactly where its share of the output and its packed bytes end.
    return inflate(&i.z, Z_FINISH) == Z_STREAM_END && i.z.total_out == size && i.z.total_in == packedSize;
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

QByteArray deflatePayload(const QByteArray& plain, quint64 maxSize)
{
    // Checked before any work, in 64 bits: the receiver refuses what is over the same limit.
    if (quint64(plain.size()) > maxSize || quint64(plain.size()) > std::numeric_limits<quint32>::max())
        throw ENetworkError(QStringLiteral("Mensagem acima do tamanho máximo de %1 MiB.").arg(maxSize / (1024 * 1024)));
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

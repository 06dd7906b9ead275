#pragma once
// zlib in one call, for the benchmarks' floors (gzip -6 of the same rows as CSV).

#include <QByteArray>
#include <zlib.h>

namespace bench {

/// zlib at `level`: `gzipWrapper` gives gzip's framing (as `gzip -6`), otherwise zlib's.
inline QByteArray deflateBytes(const QByteArray& in, bool gzipWrapper, int level = 6)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, gzipWrapper ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(in.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace bench

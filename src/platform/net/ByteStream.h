#pragma once
// A source of bytes that blocks until it has them: a socket, or the body of an HTTP answer.

#include <QByteArray>
#include <cstddef>

namespace mv::net {

class ByteStream {
public:
    virtual ~ByteStream() = default;
    /// Reads exactly n bytes. Raises EConnClosedGracefully when the stream ends before the first
    /// byte and `atMessageStart`, ESocketError when it ends later or times out.
    virtual QByteArray readExact(std::size_t n, bool atMessageStart = false) = 0;
};

} // namespace mv::net

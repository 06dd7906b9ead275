#pragma once
// The little HTTP/1.1 both ends need: a request or status line with its headers, and bodies
// with Content-Length or chunked transfer coding.

#include "ByteStream.h"
#include "Socket.h"

#include <QByteArray>
#include <QList>
#include <QPair>

namespace mv::net::http {

constexpr std::size_t MaxHeadBytes = 16 * 1024;
constexpr qsizetype MaxHeaders = 100;

struct Head {
    QByteArray startLine;
    QList<QPair<QByteArray, QByteArray>> headers;

    /// The value of a header by case-insensitive name; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool chunked() const;
    /// -1 when absent; ESocketError when malformed or when two of them differ.
    qint64 contentLength() const;
};

/// Reads the start line and the headers (a new message for the socket's deadline); ESocketError
/// over MaxHeadBytes or MaxHeaders, or when malformed.
/// EConnClosedGracefully when the peer closed before the first byte.
Head readHead(Socket& socket);

/// The body of a chunked message, read as one byte stream.
class ChunkedReader : public ByteStream {
public:
    explicit ChunkedReader(Socket& socket) : m_socket(socket) {}
    QByteArray readExact(std::size_t n, bool atMessageStart = false) override;
    /// Reads what is left up to the last chunk and the trailers.
    void drain();
    bool atEnd() const { return m_done; }

private:
    bool nextChunk();

    Socket& m_socket;
    std::size_t m_left = 0;
    bool m_done = false;
};

/// A body of a known length, read as one byte stream.
class FixedReader : public ByteStream {
public:
    FixedReader(Socket& socket, std::size_t length) : m_socket(socket), m_left(length) {}
    QByteArray readExact(std::size_t n, bool atMessageStart = false) override;
    void drain();
    std::size_t left() const { return m_left; }

private:
    Socket& m_socket;
    std::size_t m_left;
};

/// One chunk of a chunked body ("" gives the last chunk).
QByteArray chunk(const QByteArray& data);

} // namespace mv::net::http

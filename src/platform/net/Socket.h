#pragma once
// A blocking TCP socket (POSIX) with connect and read timeouts, usable from any thread and never
// running an event loop. Failures raise ESocketError, an orderly close by the peer
// EConnClosedGracefully.

#include "ByteStream.h"

#include <QByteArray>
#include <QString>
#include <atomic>

namespace mv::net {

class Socket : public ByteStream {
public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() override;
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    /// Connects to host:port within timeoutMs; raises ESocketError on failure.
    static Socket connectTo(const QString& host, quint16 port, int timeoutMs);

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    /// 0 or less: wait without limit.
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }

    void writeAll(const QByteArray& bytes);
    QByteArray readExact(std::size_t n, bool atMessageStart = false) override;
    /// A line ending in CR LF (without it); ESocketError beyond maxLength.
    QByteArray readLine(std::size_t maxLength);
    /// True when the peer has closed or reset the connection, or sent bytes nobody asked for;
    /// does not block.
    bool peerClosed();
    /// Stops both directions; another thread blocked on this socket wakes up with an error.
    void shutdown();
    void close();

private:
    void fill(bool atMessageStart);

    int m_fd = -1;
    int m_readTimeoutMs = 0;
    QByteArray m_buffer;
    std::size_t m_pos = 0;
};

} // namespace mv::net

#pragma once
// A blocking TCP socket (POSIX) with connect and read timeouts, usable from any thread and never
// running an event loop, plain or under TLS once a handshake has run. Failures raise
// ESocketError, an orderly close by the peer EConnClosedGracefully.

#include "ByteStream.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>

struct ssl_st;

namespace mv::net {

class TlsClientContext;
class TlsServerContext;
struct TlsTrust;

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

    /// How long a read looks for bytes before it sleeps, for every socket of the process: 0 (the
    /// default) sleeps at once; at most MaxSpinMicros.
    static constexpr int MaxSpinMicros = 200;
    static void setSpinMicros(int micros);
    static int spinMicros();

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    /// 0 or less: wait without limit. Also bounds a wait to send under TLS.
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    /// Once the first byte of a message is in, the whole message must arrive within ms (a
    /// frame, or an HTTP head and its body); 0 or less: no such limit.
    void setMessageDeadline(int ms) { m_messageDeadlineMs = ms; }
    /// Every wait ends by this instant (a connection that must log in in time); the default
    /// time_point: none.
    void setHardDeadline(std::chrono::steady_clock::time_point at) { m_hardDeadline = at; }

    /// Runs the client's TLS handshake within timeoutMs and checks the server against the
    /// trust before anything is sent; ESocketError when refused.
    void startClientTls(const TlsClientContext& context, const TlsTrust& trust, const QString& host, quint16 port,
                        int timeoutMs);
    /// Runs the server's TLS handshake within timeoutMs.
    void startServerTls(const TlsServerContext& context, int timeoutMs);
    /// The TLS connection, or nullptr on a plain socket.
    ssl_st* tls() const { return m_ssl; }
    /// The last handshake resumed an earlier session.
    bool tlsResumed() const;

    void writeAll(const QByteArray& bytes);
    /// A new message begins: its deadline starts with its first byte.
    void beginMessage();
    /// Whether a byte of the message begun last has arrived (so a failure cut it short rather
    /// than found the peer idle).
    bool messageStarted() const { return m_messageStarted; }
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
    static constexpr qsizetype ReadPiece = 64 * 1024;
    /// Reads what is there (at least one byte, at most room) into `into`, waiting as set.
    std::size_t receive(char* into, std::size_t room, bool atMessageStart);
    void fill(bool atMessageStart);
    /// Sets the socket's receive timeout to the read timeout, when not yet.
    void applyReceiveTimeout();
    /// How long a wait may last now: the read timeout, cut short by the message's deadline.
    int waitBudget() const;
    void handshake(bool client, int timeoutMs);
    void freeTls();

    int m_fd = -1;
    ssl_st* m_ssl = nullptr;
    bool m_tlsFailed = false; // no close_notify after a fatal error
    int m_readTimeoutMs = 0;
    int m_messageDeadlineMs = 0;
    std::chrono::steady_clock::time_point m_deadline{};
    bool m_deadlineArmed = false;
    bool m_messageStarted = false;
    std::chrono::steady_clock::time_point m_hardDeadline{};
    int m_receiveTimeoutMs = -1; // SO_RCVTIMEO as last set; -1: not set
    QByteArray m_buffer;
    std::size_t m_pos = 0;
};

} // namespace mv::net

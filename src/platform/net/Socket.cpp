/*
 * Implements a blocking byte stream over one POSIX TCP descriptor, optionally wrapped in an
 * OpenSSL connection once startClientTls or startServerTls has run its handshake. Reads go
 * readExact or readLine → fill → receive. Bytes land in m_buffer and are consumed from m_pos, and
 * receive reads from either the TLS object or the descriptor. A wait either happens inside the TLS
 * read, bounded by SO_RCVTIMEO, or in poll with the budget from waitBudget. That budget merges the
 * read timeout, the per-message deadline armed at a message's first byte, and the hard deadline.
 * close resets every field, and the destructor and move assignment both rely on it.
 */
#include "Socket.h"

#include "Exceptions.h"
#include "SystemErrorText.h"
#include "Tls.h"

#include <arpa/inet.h>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <utility>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace mv::net {
namespace {

// Off by default: a reader sleeps in poll() at once, as any client library does.
std::atomic<int> g_spinMicros{0};

QString errnoText(int err)
{
    return systemErrorText(err);
}

// Waits for the events on one descriptor and returns false only when the timeout passes with none.
// A timeout of 0 or less waits without limit. EINTR restarts poll with the full timeout again, and
// any other poll failure raises ESocketError.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs > 0 ? timeoutMs : -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            throw ESocketError(QStringLiteral("Falha de rede: %1").arg(errnoText(errno)));
        return r > 0;
    }
}

// Takes the earliest queued OpenSSL error and clears the rest of this thread's queue. With nothing
// queued the failure came from the system, so errno is reported, and a reset connection when errno
// is also zero.
QString tlsErrorText()
{
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (e == 0)
        return errnoText(errno ? errno : ECONNRESET);
    return mv::net::tlsErrorText(e);
}

ESocketError timedOut()
{
    return ESocketError(QStringLiteral("Tempo de espera esgotado aguardando o servidor."));
}

} // namespace

// The value is one process-wide atomic shared by every socket: for example 500 is stored as 200,
// and -5 as 0.
void Socket::setSpinMicros(int micros)
{
    g_spinMicros.store(std::clamp(micros, 0, MaxSpinMicros));
}

int Socket::spinMicros()
{
    return g_spinMicros.load();
}

Socket::~Socket()
{
    close();
}

// The default member initializers leave this object closed, so the close() inside the assignment
// releases nothing.
Socket::Socket(Socket&& other) noexcept
{
    *this = std::move(other);
}

// The descriptor, TLS object and buffer change owner, and other keeps fd -1 and a null TLS object
// so its destructor closes nothing. m_receiveTimeoutMs travels with the descriptor because it
// records an option set on that descriptor.
Socket& Socket::operator=(Socket&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_ssl = std::exchange(other.m_ssl, nullptr);
        m_tlsFailed = other.m_tlsFailed;
        m_readTimeoutMs = other.m_readTimeoutMs;
        m_messageDeadlineMs = other.m_messageDeadlineMs;
        m_deadline = other.m_deadline;
        m_deadlineArmed = other.m_deadlineArmed;
        m_messageStarted = other.m_messageStarted;
        m_hardDeadline = other.m_hardDeadline;
        m_receiveTimeoutMs = std::exchange(other.m_receiveTimeoutMs, -1);
        m_buffer = std::move(other.m_buffer);
        m_pos = std::exchange(other.m_pos, 0);
    }
    return *this;
}

// Starts from the read timeout, where 0 or less means no limit, and each active deadline lowers it
// to the time left. For example, a 5000 ms timeout with 1200 ms left on the message gives 1200. No
// timeout with a hard deadline 300 ms away gives 300. A deadline already passed throws instead of
// returning.
int Socket::waitBudget() const
{
    int budget = m_readTimeoutMs;
    const auto now = std::chrono::steady_clock::now();
    auto cut = [&](std::chrono::steady_clock::time_point until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        if (left <= 0)
            throw ESocketError(QStringLiteral("Tempo esgotado: a mensagem não chegou inteira a tempo."));
        // Caps the remainder at 2^30 ms so the cast to int cannot overflow.
        const int l = int(std::min<long long>(left, 1 << 30));
        budget = budget > 0 ? std::min(budget, l) : l;
    };
    // The message deadline counts only once armed, that is after the message's first byte.
    if (m_deadlineArmed && m_messageDeadlineMs > 0)
        cut(m_deadline);
    if (m_hardDeadline != std::chrono::steady_clock::time_point{})
        cut(m_hardDeadline);
    return budget;
}

void Socket::beginMessage()
{
    m_deadlineArmed = false;
    m_messageStarted = m_pos < static_cast<std::size_t>(m_buffer.size());
    // Bytes already buffered ahead are the message's first bytes, so its deadline starts now.
    // Otherwise receive arms it when the first byte arrives.
    if (m_pos < static_cast<std::size_t>(m_buffer.size()) && m_messageDeadlineMs > 0) {
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_messageDeadlineMs);
        m_deadlineArmed = true;
    }
}

void Socket::handshake(bool client, int timeoutMs)
{
    // The socket stays blocking: the TLS layer's reads and writes return at once anyway, and
    // the read that awaits a message may then wait in the kernel (receive()).
    if (!attachSocket(m_ssl, m_fd))
        throw ESocketError(QStringLiteral("Falha ao preparar o TLS."));
    // A timeout of 0 or less becomes 2^30 ms, which in practice means no limit.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 1 << 30);
    for (;;) {
        ERR_clear_error();
        const int r = client ? SSL_connect(m_ssl) : SSL_accept(m_ssl);
        if (r == 1)
            return;
        const int e = SSL_get_error(m_ssl, r);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        // The handshake asks for the descriptor to become readable or writable, and the remaining
        // time bounds that poll.
        if ((e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) && left > 0) {
            if (!waitFor(m_fd, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, int(std::max<long long>(1, left))))
                throw ESocketError(QStringLiteral("Tempo esgotado na negociação TLS."));
            continue;
        }
        // A failure that comes after the time has run out is reported as a timeout, not as a TLS
        // error.
        if (left <= 0)
            throw ESocketError(QStringLiteral("Tempo esgotado na negociação TLS."));
        const QString why = tlsErrorText();
        // The TLS object is freed before throwing, while the descriptor stays open.
        freeTls();
        throw ESocketError(QStringLiteral("Falha na negociação TLS: %1").arg(why));
    }
}

void Socket::startClientTls(const TlsClientContext& context, const TlsTrust& trust, const QString& host, quint16 port,
                            int timeoutMs)
{
    // A previous TLS object on this descriptor is dropped before the new one is made.
    freeTls();
    m_ssl = context.newConnection(host, port, trust);
    handshake(true, timeoutMs);
    try {
        // The server is checked right after the handshake and before any write. When the check
        // refuses, the whole socket is closed, so the caller cannot send on it.
        TlsClientContext::checkServer(m_ssl, trust);
    } catch (...) {
        close();
        throw;
    }
}

void Socket::startServerTls(const TlsServerContext& context, int timeoutMs)
{
    freeTls();
    m_ssl = context.newConnection();
    handshake(false, timeoutMs);
}

bool Socket::tlsResumed() const
{
    return m_ssl && SSL_session_reused(m_ssl) == 1;
}

void Socket::freeTls()
{
    // Clearing the failure flag lets the next TLS connection send its close_notify again.
    m_tlsFailed = false;
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
}

// AF_UNSPEC lets resolution return IPv4 and IPv6 addresses, and each one is tried in order with
// its own timeoutMs. The total wait can therefore reach timeoutMs times the number of addresses.
// Only the last address's error reaches the message.
Socket Socket::connectTo(const QString& host, quint16 port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray h = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    const int rc = ::getaddrinfo(h.constData(), service.constData(), &hints, &found);
    if (rc != 0)
        throw ESocketError(QStringLiteral("Servidor %1 não encontrado: %2").arg(host, resolverErrorText(rc)));

    QString lastError;
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
        // SOCK_CLOEXEC keeps the descriptor out of processes started by exec.
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = errnoText(errno);
            continue;
        }
        const int flags = ::fcntl(fd, F_GETFL, 0);
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        int r = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        int err = r == 0 ? 0 : errno;
        if (r != 0 && err == EINPROGRESS) {
            try {
                // Writability marks the end of the connect, and SO_ERROR then holds its outcome (0
                // on success).
                if (!waitFor(fd, POLLOUT, timeoutMs)) {
                    err = ETIMEDOUT;
                } else {
                    socklen_t len = sizeof err;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                }
            } catch (...) {
                ::close(fd);
                ::freeaddrinfo(found);
                // A poll failure aborts the whole attempt, but only after this descriptor and the
                // address list are released.
                throw;
            }
        }
        if (err == 0) {
            ::fcntl(fd, F_SETFL, flags);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::freeaddrinfo(found);
            return Socket(fd);
        }
        lastError = errnoText(err);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    throw ESocketError(QStringLiteral("Não foi possível conectar a %1:%2: %3").arg(host).arg(port).arg(lastError));
}

void Socket::writeAll(const QByteArray& bytes)
{
    if (m_fd < 0)
        throw ESocketError(QStringLiteral("Conexão fechada."));
    const char* p = bytes.constData();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    // Writes go out in pieces of at most 2^30 bytes so the length fits SSL_write's int. SSL_write
    // may need to read first, so WANT_READ is awaited as well.
    while (m_ssl && left > 0) {
        ERR_clear_error();
        const int n = SSL_write(m_ssl, p, int(std::min<std::size_t>(left, 1u << 30)));
        if (n > 0) {
            p += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        const int e = SSL_get_error(m_ssl, n);
        if (e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ) {
            // A peer that stops reading must not hold this thread forever.
            if (!waitFor(m_fd, e == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN, m_readTimeoutMs))
                throw ESocketError(QStringLiteral("Tempo de espera esgotado ao enviar."));
            continue;
        }
        // Marks the TLS state as broken, so close() skips its close_notify.
        m_tlsFailed = true;
        throw ESocketError(QStringLiteral("Falha ao enviar: %1").arg(tlsErrorText()));
    }
    // After the TLS loop nothing is left, so this loop runs only on a plain socket. MSG_NOSIGNAL
    // turns a closed peer into an EPIPE error instead of a SIGPIPE. This send has no timeout.
    while (left > 0) {
        const ssize_t n = ::send(m_fd, p, left, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ESocketError(QStringLiteral("Falha ao enviar: %1").arg(errnoText(errno)));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Exactly one of the two loops runs, the TLS one or the plain one. The result is always at least
// one byte, and an orderly end of stream becomes an exception. A successful read marks the message
// as started and arms its deadline at this first byte.
std::size_t Socket::receive(char* into, std::size_t room, bool atMessageStart)
{
    if (m_fd < 0)
        throw ESocketError(QStringLiteral("Conexão fechada."));
    // Caps the request at 2^30 so it fits the int that SSL_read takes.
    const int want = int(std::min<std::size_t>(room, 1u << 30));
    // With a spin set, a short answer is looked for a moment before sleeping: that spares a
    // wake-up, for the price of a core kept busy meanwhile.
    const int spinMicros = g_spinMicros.load(std::memory_order_relaxed);
    bool spinning = spinMicros > 0;
    const auto spinUntil = spinning ? std::chrono::steady_clock::now() + std::chrono::microseconds(spinMicros)
                                    : std::chrono::steady_clock::time_point{};
    ssize_t n = 0;
    // Awaiting a message, the read itself waits, bounded by the read timeout: one system call
    // where a read, a poll and a read again would be three. Within a message, and under a hard
    // deadline, it polls with what is left of the budget.
    bool waitInRead = m_ssl && atMessageStart && !spinning && !m_deadlineArmed
                      && m_hardDeadline == std::chrono::steady_clock::time_point{};
    std::chrono::steady_clock::time_point waitStarted;
    if (waitInRead) {
        // Sets SO_RCVTIMEO to the read timeout, so the blocking read below cannot outlast it.
        applyReceiveTimeout();
        waitStarted = std::chrono::steady_clock::now();
    }
    while (m_ssl) {
        ERR_clear_error();
        const int r = waitInRead ? readWaiting(m_ssl, into, want) : SSL_read(m_ssl, into, want);
        if (r > 0) {
            n = r;
            break;
        }
        const int e = SSL_get_error(m_ssl, r);
        // A close_notify from the peer counts as an orderly end of stream and is handled below
        // like a plain EOF.
        if (e == SSL_ERROR_ZERO_RETURN) {
            n = 0;
            break;
        }
        if (e == SSL_ERROR_WANT_WRITE) {
            if (!waitFor(m_fd, POLLOUT, waitBudget()))
                throw timedOut();
            continue;
        }
        if (e != SSL_ERROR_WANT_READ) {
            m_tlsFailed = true;
            throw ESocketError(QStringLiteral("Falha ao receber: %1").arg(tlsErrorText()));
        }
        if (waitInRead) {
            // The receive timeout ran out, or a signal broke the wait (then the rest is polled).
            waitInRead = false;
            const auto waited = std::chrono::steady_clock::now() - waitStarted;
            // One millisecond of slack keeps a wait cut off by clock rounding just before the
            // timeout counted as timed out. With no read timeout, SO_RCVTIMEO is 0 (no limit), so
            // only a signal gets here.
            if (m_readTimeoutMs > 0 && waited >= std::chrono::milliseconds(m_readTimeoutMs - 1))
                throw timedOut();
            continue;
        }
        if (spinning && std::chrono::steady_clock::now() < spinUntil) {
            sched_yield();
            continue;
        }
        spinning = false;
        if (!waitFor(m_fd, POLLIN, waitBudget()))
            throw timedOut();
    }
    for (; !m_ssl;) {
        // MSG_DONTWAIT keeps recv from blocking, so the plain path waits only in poll, bounded by
        // waitBudget.
        n = ::recv(m_fd, into, std::size_t(want), MSG_DONTWAIT);
        if (n >= 0)
            break;
        const int err = errno;
        if (err == EINTR)
            continue;
        if (err != EAGAIN && err != EWOULDBLOCK)
            throw ESocketError(QStringLiteral("Falha ao receber: %1").arg(errnoText(err)));
        if (spinning && std::chrono::steady_clock::now() < spinUntil) {
            sched_yield(); // the peer may be waiting for this very core
            continue;
        }
        spinning = false;
        if (!waitFor(m_fd, POLLIN, waitBudget()))
            throw timedOut();
    }
    // EConnClosedGracefully only when the close found the peer between messages.
    if (n == 0) {
        if (atMessageStart)
            throw EConnClosedGracefully(QStringLiteral("Conexão encerrada pelo servidor."));
        throw ESocketError(QStringLiteral("Conexão interrompida no meio de uma mensagem."));
    }
    m_messageStarted = true;
    if (!m_deadlineArmed && m_messageDeadlineMs > 0) {
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_messageDeadlineMs);
        m_deadlineArmed = true;
    }
    return std::size_t(n);
}

// The last value set is cached, so setsockopt runs only when the read timeout changed. A negative
// timeout becomes 0, which SO_RCVTIMEO treats as no limit. For example, 2500 ms is set as 2 s and
// 500000 µs.
void Socket::applyReceiveTimeout()
{
    const int ms = std::max(0, m_readTimeoutMs);
    if (ms == m_receiveTimeoutMs)
        return;
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
        throw ESocketError(QStringLiteral("Falha de rede: %1").arg(errnoText(errno)));
    m_receiveTimeoutMs = ms;
}

void Socket::fill(bool atMessageStart)
{
    if (m_fd < 0)
        throw ESocketError(QStringLiteral("Conexão fechada."));
    // Consumed bytes are dropped first, so the unread part starts at index 0 and the spare room
    // follows it.
    if (m_pos > 0) {
        m_buffer.remove(0, static_cast<qsizetype>(m_pos));
        m_pos = 0;
    }
    // Read into the buffer's own spare room: it keeps its capacity between messages.
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + ReadPiece);
    std::size_t n = 0;
    try {
        // The read counts as the start of a message only when nothing was buffered. Buffered bytes
        // mean the message has already begun.
        n = receive(m_buffer.data() + had, ReadPiece, atMessageStart && had == 0);
    } catch (...) {
        // Shrinks back on failure, so the uninitialised spare room never shows up as received
        // data.
        m_buffer.resize(had);
        throw;
    }
    m_buffer.resize(had + qsizetype(n));
}

QByteArray Socket::readExact(std::size_t n, bool atMessageStart)
{
    if (atMessageStart)
        beginMessage();
    const std::size_t have = static_cast<std::size_t>(m_buffer.size()) - m_pos;
    // For example, asking for 100 KiB with 10 KiB buffered copies those 10 KiB. The remaining 90
    // KiB are then received straight into the result.
    if (n > have && n >= std::size_t(ReadPiece)) {
        // A large body goes straight into its own buffer, without passing through this one.
        QByteArray out(static_cast<qsizetype>(n), Qt::Uninitialized);
        std::memcpy(out.data(), m_buffer.constData() + m_pos, have);
        m_buffer.resize(0); // keeps its capacity
        m_pos = 0;
        for (std::size_t got = have; got < n;)
            got += receive(out.data() + got, n - got, atMessageStart && got == 0);
        return out;
    }
    // Only the first fill may count as a message start, because later ones continue the same
    // message.
    bool first = true;
    while (static_cast<std::size_t>(m_buffer.size()) - m_pos < n) {
        fill(atMessageStart && first);
        first = false;
    }
    QByteArray out = m_buffer.mid(static_cast<qsizetype>(m_pos), static_cast<qsizetype>(n));
    m_pos += n;
    // Resetting a fully consumed buffer keeps m_pos at 0 so that fill has nothing to shift.
    if (m_pos == static_cast<std::size_t>(m_buffer.size())) {
        m_buffer.resize(0);
        m_pos = 0;
    }
    return out;
}

// Does not call beginMessage itself; only its first fill counts as a message start. The length
// limit is checked only while no CR LF has been found, so a longer line whose CR LF is already
// buffered is still returned. m_pos is left past the CR LF, and fill compacts the buffer later.
QByteArray Socket::readLine(std::size_t maxLength)
{
    bool first = true;
    for (;;) {
        const qsizetype at = m_buffer.indexOf("\r\n", static_cast<qsizetype>(m_pos));
        if (at >= 0) {
            QByteArray line = m_buffer.mid(static_cast<qsizetype>(m_pos), at - static_cast<qsizetype>(m_pos));
            m_pos = static_cast<std::size_t>(at + 2);
            return line;
        }
        if (static_cast<std::size_t>(m_buffer.size()) - m_pos > maxLength)
            throw ESocketError(QStringLiteral("Linha longa demais na resposta."));
        fill(first);
        first = false;
    }
}

bool Socket::peerClosed()
{
    // Unread buffered bytes count as unsolicited data, and a closed descriptor counts as closed.
    if (m_fd < 0 || m_pos < static_cast<std::size_t>(m_buffer.size()))
        return true;
    // Bytes the TLS layer read ahead are looked at as those still in the socket.
    if (!m_ssl || !SSL_has_pending(m_ssl)) {
        // A zero timeout makes this a non-blocking check, and POLLRDHUP reports a half-closed
        // peer.
        pollfd p{m_fd, POLLIN | POLLRDHUP, 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        if (p.revents & (POLLRDHUP | POLLHUP | POLLERR))
            return true;
    }
    char c;
    if (m_ssl) {
        // Records that carry no data (a session ticket) are taken in passing.
        ERR_clear_error();
        const int r = SSL_peek(m_ssl, &c, 1);
        // Any data byte, EOF or error means true. Only WANT_READ, where just records without data
        // were processed, leaves the connection idle and returns false.
        return r > 0 || SSL_get_error(m_ssl, r) != SSL_ERROR_WANT_READ;
    }
    const ssize_t n = ::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    // recv returns 0 at EOF and more on unsolicited data, and both count as closed.
    return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
}

void Socket::shutdown()
{
    // The descriptor stays open until close().
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

void Socket::close()
{
    if (m_ssl) {
        // A best-effort close_notify: the socket is non-blocking, nothing waits for it.
        if (!m_tlsFailed && SSL_is_init_finished(m_ssl) && !(SSL_get_shutdown(m_ssl) & SSL_SENT_SHUTDOWN))
            SSL_shutdown(m_ssl);
        ERR_clear_error();
        freeTls();
    }
    // The next descriptor starts without SO_RCVTIMEO, so the cache is reset with it. Calling close
    // twice does nothing more.
    m_deadlineArmed = false;
    m_receiveTimeoutMs = -1;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_buffer.clear();
    m_pos = 0;
}

} // namespace mv::net

#include "Socket.h"

#include "Exceptions.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mv::net {
namespace {

constexpr int SpinMicros = 100;

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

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

} // namespace

Socket::~Socket()
{
    close();
}

Socket::Socket(Socket&& other) noexcept
    : m_fd(other.m_fd), m_readTimeoutMs(other.m_readTimeoutMs), m_buffer(std::move(other.m_buffer)), m_pos(other.m_pos)
{
    other.m_fd = -1;
    other.m_pos = 0;
}

Socket& Socket::operator=(Socket&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_readTimeoutMs = other.m_readTimeoutMs;
        m_buffer = std::move(other.m_buffer);
        m_pos = other.m_pos;
        other.m_fd = -1;
        other.m_pos = 0;
    }
    return *this;
}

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
        throw ESocketError(QStringLiteral("Servidor %1 não encontrado: %2").arg(host, QString::fromLocal8Bit(gai_strerror(rc))));

    QString lastError;
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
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
                if (!waitFor(fd, POLLOUT, timeoutMs)) {
                    err = ETIMEDOUT;
                } else {
                    socklen_t len = sizeof err;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                }
            } catch (...) {
                ::close(fd);
                ::freeaddrinfo(found);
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

void Socket::fill(bool atMessageStart)
{
    if (m_fd < 0)
        throw ESocketError(QStringLiteral("Conexão fechada."));
    if (m_pos > 0) {
        m_buffer.remove(0, static_cast<qsizetype>(m_pos));
        m_pos = 0;
    }
    char chunk[65536];
    // A short answer usually comes within microseconds: looking for it a moment before sleeping
    // spares the thread a wake-up, which costs more than the answer on many machines.
    const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(SpinMicros);
    bool spinning = true;
    ssize_t n = 0;
    for (;;) {
        n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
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
        if (!waitFor(m_fd, POLLIN, m_readTimeoutMs))
            throw ESocketError(QStringLiteral("Tempo de espera esgotado aguardando o servidor."));
    }
    if (n == 0) {
        if (atMessageStart && m_buffer.isEmpty())
            throw EConnClosedGracefully(QStringLiteral("Conexão encerrada pelo servidor."));
        throw ESocketError(QStringLiteral("Conexão interrompida no meio de uma mensagem."));
    }
    m_buffer.append(chunk, n);
}

QByteArray Socket::readExact(std::size_t n, bool atMessageStart)
{
    bool first = true;
    while (static_cast<std::size_t>(m_buffer.size()) - m_pos < n) {
        fill(atMessageStart && first);
        first = false;
    }
    QByteArray out = m_buffer.mid(static_cast<qsizetype>(m_pos), static_cast<qsizetype>(n));
    m_pos += n;
    if (m_pos == static_cast<std::size_t>(m_buffer.size())) {
        m_buffer.clear();
        m_pos = 0;
    }
    return out;
}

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
    if (m_fd < 0 || m_pos < static_cast<std::size_t>(m_buffer.size()))
        return true;
    pollfd p{m_fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR))
        return true;
    char c;
    const ssize_t n = ::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
}

void Socket::shutdown()
{
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

void Socket::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_buffer.clear();
    m_pos = 0;
}

} // namespace mv::net

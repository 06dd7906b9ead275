#pragma once
// Clients below the client's transports for tests that press the server: sockets from a chosen
// loopback address (127.0.0.x stands for another machine), a TCP session that speaks the
// protocol's messages directly and can read an answer without unpacking it, and the process's
// peak memory.

#include "E2eServer.h"
#include "Exceptions.h"
#include "FrameCodec.h"
#include "Http.h"
#include "Message.h"
#include "Socket.h"
#include "TcpTransport.h"
#include "Tls.h"

#include <QCborMap>
#include <QFile>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

/// A plain TCP socket from `from` (an address of 127.0.0.0/8) to the loopback port; -1 when refused.
inline int rawConnectFrom(quint16 port, const char* from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// A size line of /proc/self/status ("VmHWM:", "VmRSS:") in KiB; -1 when it cannot be read.
inline qint64 statusKiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

/// The process's peak resident size in KiB since the last resetPeakMemory().
inline qint64 peakMemoryKiB() { return statusKiB("VmHWM:"); }

inline qint64 currentMemoryKiB() { return statusKiB("VmRSS:"); }

/// The peak starts again from the present size.
inline void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

/// One logged-in TCP session spoken in messages.
class RawSession {
public:
    RawSession(quint16 port, const QString& user = QStringLiteral("JOAO"),
               const QString& password = QStringLiteral("segredo"), int readTimeoutMs = 60000)
        : m_socket(mv::net::Socket::connectTo(QStringLiteral("127.0.0.1"), port, 5000))
    {
        const mv::net::TlsTrust trust = mv::net::TlsTrust::fromEnvironment();
        m_socket.setReadTimeout(readTimeoutMs);
        m_socket.startClientTls(mv::net::TlsClientContext::forTrust(trust), trust, QStringLiteral("127.0.0.1"), port,
                                5000);
        m_socket.writeAll(QByteArray(mv::net::TcpTransport::ProofTag, 4)
                          + mv::net::transportProof(m_socket.tls(), e2e::kTransportKey));
        const QCborMap answer = call(QCborMap{
            {QStringLiteral("op"), QStringLiteral("connect")},
            {QStringLiteral("params"),
             QCborMap{{QStringLiteral("UsuarioChave"), e2e::kCustomerKey},
                      {QStringLiteral("UsuarioLogin"), user},
                      {QStringLiteral("UsuarioSenha"), e2e::passwordDigest(password)},
                      {QStringLiteral("UsuarioVersao"), QStringLiteral("50")}}}});
        if (!answer.contains(QLatin1String("result")))
            throw mv::Exception(errorOf(answer));
    }

    /// Sends the request and gives its answer (parts ahead of it are read and dropped).
    QCborMap call(QCborMap request)
    {
        send(request);
        for (;;) {
            const QCborMap m = mv::net::decodeMessage(m_in.read(m_socket));
            if (!m.contains(QLatin1String("part")))
                return m;
        }
    }
    void send(QCborMap request)
    {
        request.insert(QStringLiteral("id"), ++m_id);
        m_socket.writeAll(m_out.encode(mv::net::encodeMessage(request)));
    }
    /// Reads the answer's frame without unpacking it: the test's own memory stays out of the
    /// server's figures. True when it is not an error (an error answer is small and unpacked).
    bool answerAsBytes()
    {
        const quint32 len = mv::net::FrameCodec::bodyLength(m_socket.readExact(4, true));
        const QByteArray body = m_socket.readExact(len);
        if (len > 4096)
            return true;
        const QCborMap m = mv::net::decodeMessage(m_in.decodeBody(body));
        return !m.contains(QLatin1String("error"));
    }
    static QString errorOf(const QCborMap& answer)
    {
        return answer.value(QLatin1String("error")).toMap().value(QLatin1String("message")).toString();
    }
    mv::net::Socket& socket() { return m_socket; }

private:
    static mv::net::FilterSettings filters()
    {
        mv::net::FilterSettings f;
        f.compressMoreThan = 1024;
        return f;
    }
    mv::net::Socket m_socket;
    mv::net::FrameCodec m_out{filters(), mv::net::Direction::ClientToServer};
    mv::net::FrameCodec m_in{filters(), mv::net::Direction::ServerToClient};
    qint64 m_id = 0;
};

/// One HTTP connection (TLS, the proof on its first request) sending requests with a session token.
class RawHttp {
public:
    explicit RawHttp(quint16 port) : m_socket(mv::net::Socket::connectTo(QStringLiteral("127.0.0.1"), port, 5000))
    {
        const mv::net::TlsTrust trust = mv::net::TlsTrust::fromEnvironment();
        m_socket.setReadTimeout(10000);
        m_socket.startClientTls(mv::net::TlsClientContext::forTrust(trust), trust, QStringLiteral("127.0.0.1"), port,
                                5000);
        m_proof = mv::net::transportProof(m_socket.tls(), e2e::kTransportKey).toHex();
    }
    /// The answer (callbacks and parts ahead of it dropped); raises mv::Exception for a status
    /// other than 200 or a closed connection.
    QCborMap call(QCborMap request, const QString& token = {})
    {
        request.insert(QStringLiteral("id"), ++m_id);
        const QByteArray frame = m_out.encode(mv::net::encodeMessage(request));
        QByteArray head = "POST /zm/rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Length: " + QByteArray::number(frame.size()) + "\r\n";
        if (!m_proof.isEmpty())
            head += "X-ZM-Proof: " + m_proof + "\r\n";
        m_proof.clear();
        if (!token.isEmpty())
            head += "X-ZM-Session: " + token.toLatin1() + "\r\n";
        m_socket.writeAll(head + "\r\n" + frame);
        const mv::net::http::Head answerHead = mv::net::http::readHead(m_socket);
        if (!answerHead.startLine.contains(" 200 "))
            throw mv::Exception(QString::fromLatin1(answerHead.startLine));
        mv::net::http::ChunkedReader body(m_socket);
        for (;;) {
            const QCborMap m = mv::net::decodeMessage(m_in.read(body));
            if (!m.contains(QLatin1String("cb")) && !m.contains(QLatin1String("part"))) {
                body.drain();
                return m;
            }
        }
    }

private:
    static mv::net::FilterSettings filters()
    {
        mv::net::FilterSettings f;
        f.compressMoreThan = 1024;
        return f;
    }
    mv::net::Socket m_socket;
    QByteArray m_proof;
    mv::net::FrameCodec m_out{filters(), mv::net::Direction::ClientToServer};
    mv::net::FrameCodec m_in{filters(), mv::net::Direction::ServerToClient};
    qint64 m_id = 0;
};

} // namespace testsupport

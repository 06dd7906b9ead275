#include "Server.h"

#include "ClientWatch.h"
#include "Dispatcher.h"
#include "Exceptions.h"
#include "FrameCodec.h"
#include "Http.h"
#include "Message.h"
#include "SessionManager.h"
#include "Socket.h"

#include <QCborValue>
#include <QLoggingCategory>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcServer, "zm.server")

namespace srv {

using mv::net::Direction;
using mv::net::FrameCodec;
using mv::net::Socket;

namespace {

int listenOn(const QHostAddress& address, quint16 port, quint16& bound)
{
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw mv::Exception(QStringLiteral("Não foi possível criar o socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        const Q_IPV6ADDR ip = address.toIPv6Address();
        std::memcpy(&a->sin6_addr, &ip, 16);
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        a->sin_addr.s_addr = htonl(address.toIPv4Address());
        len = sizeof *a;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(fd, 64) != 0) {
        const int err = errno;
        ::close(fd);
        throw mv::Exception(QStringLiteral("Não foi possível escutar em %1:%2: %3")
                                .arg(address.toString())
                                .arg(port)
                                .arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
    bound = v6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port) : ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    return fd;
}

} // namespace

struct Server::Private {
    ServerSettings settings;
    std::shared_ptr<Backend> backend;
    MethodRegistry methods;
    RequestLog log;
    SessionManager sessions;
    std::unique_ptr<Dispatcher> dispatcher;
    mv::net::FilterSettings filters;

    std::atomic<bool> running{false};
    int tcpFd = -1;
    int httpFd = -1;
    quint16 tcpPort = 0;
    quint16 httpPort = 0;
    int wakeFds[2] = {-1, -1};
    std::thread acceptThread;

    struct Conn {
        int fd;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    std::mutex connMutex;
    std::list<Conn> conns;

    Private(ServerSettings s, std::shared_ptr<Backend> b)
        : settings(std::move(s)), backend(std::move(b)),
          sessions(std::chrono::seconds(settings.idleTimeoutSeconds > 0 ? settings.idleTimeoutSeconds : 300))
    {
        filters.transportKey = settings.transportKey;
        filters.compressMoreThan = settings.compressMoreThan;
    }

    void acceptLoop();
    void reapLocked();
    void serveTcp(Socket socket);
    void serveHttp(Socket socket);
};

Server::Server(ServerSettings settings, std::shared_ptr<Backend> backend)
    : d(std::make_unique<Private>(std::move(settings), std::move(backend)))
{
    d->backend->registerMethods(d->methods);
    // Last, so that restricted sessions can always keep their connection alive.
    d->methods.add(QStringLiteral("TSMSistema.KeepAlive"), {}, [](CallContext&) {}, true);
    d->dispatcher = std::make_unique<Dispatcher>(d->settings, *d->backend, d->methods, d->sessions, d->log);
}

Server::~Server()
{
    stop();
}

MethodRegistry& Server::methods() { return d->methods; }
RequestLog& Server::log() { return d->log; }
Backend& Server::backend() { return *d->backend; }
const ServerSettings& Server::settings() const { return d->settings; }
bool Server::running() const { return d->running; }
quint16 Server::tcpPort() const { return d->tcpPort; }
quint16 Server::httpPort() const { return d->httpPort; }
int Server::sessionCount() const { return d->sessions.count(); }

void Server::start()
{
    if (d->running)
        return;
    if (d->settings.transportKey.isEmpty())
        throw mv::Exception(QStringLiteral("Chave de transporte não configurada."));
    if (d->settings.tcpEnabled)
        d->tcpFd = listenOn(d->settings.listenAddress, d->settings.tcpPort, d->tcpPort);
    try {
        if (d->settings.httpEnabled)
            d->httpFd = listenOn(d->settings.listenAddress, d->settings.httpPort, d->httpPort);
    } catch (...) {
        if (d->tcpFd >= 0)
            ::close(d->tcpFd);
        d->tcpFd = -1;
        throw;
    }
    if (::pipe2(d->wakeFds, O_CLOEXEC) != 0)
        throw mv::Exception(QStringLiteral("Não foi possível iniciar o servidor."));
    d->running = true;
    d->acceptThread = std::thread([p = d.get()] { p->acceptLoop(); });
    qCInfo(lcServer).noquote() << "listening on" << d->settings.listenAddress.toString() << "tcp" << d->tcpPort
                               << "http" << d->httpPort;
}

void Server::stop()
{
    if (!d->running.exchange(false))
        return;
    // Running statements stop now rather than at their deadline; the threads then end at once.
    d->backend->stopStatements(true);
    const char c = 'x';
    [[maybe_unused]] const auto w = ::write(d->wakeFds[1], &c, 1);
    if (d->acceptThread.joinable())
        d->acceptThread.join();
    for (int* fd : {&d->tcpFd, &d->httpFd, &d->wakeFds[0], &d->wakeFds[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    std::list<Private::Conn> conns;
    {
        std::lock_guard lock(d->connMutex);
        for (Private::Conn& c : d->conns) {
            if (!c.done)
                ::shutdown(c.fd, SHUT_RDWR);
        }
        conns.splice(conns.end(), d->conns);
    }
    for (Private::Conn& c : conns) {
        if (c.thread.joinable())
            c.thread.join();
    }
    d->backend->stopStatements(false);
    qCInfo(lcServer) << "stopped";
}

void Server::dropConnections()
{
    std::lock_guard lock(d->connMutex);
    for (Private::Conn& c : d->conns) {
        if (!c.done)
            ::shutdown(c.fd, SHUT_RDWR);
    }
}

void Server::Private::reapLocked()
{
    for (auto it = conns.begin(); it != conns.end();) {
        if (it->done) {
            it->thread.join();
            it = conns.erase(it);
        } else {
            ++it;
        }
    }
}

void Server::Private::acceptLoop()
{
    while (running) {
        pollfd fds[3] = {{wakeFds[0], POLLIN, 0}, {tcpFd, POLLIN, 0}, {httpFd, POLLIN, 0}};
        const int r = ::poll(fds, 3, 1000);
        if (r < 0 && errno != EINTR)
            break;
        if (!running || (fds[0].revents & POLLIN))
            break;
        for (int i = 1; i < 3; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            const int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::lock_guard lock(connMutex);
            reapLocked();
            if (static_cast<int>(conns.size()) >= settings.maxConnections) {
                qCWarning(lcServer) << "connection refused: too many connections";
                ::close(fd);
                continue;
            }
            Conn& c = conns.emplace_back();
            c.fd = fd;
            const bool http = i == 2;
            c.thread = std::thread([this, fd, http, &c] {
                Socket socket(fd);
                socket.setReadTimeout(settings.idleTimeoutSeconds > 0 ? settings.idleTimeoutSeconds * 1000 : 0);
                try {
                    if (http)
                        serveHttp(std::move(socket));
                    else
                        serveTcp(std::move(socket));
                } catch (const std::exception& e) {
                    qCWarning(lcServer) << "connection ended:" << e.what();
                }
                c.done = true;
            });
        }
    }
}

void Server::Private::serveTcp(Socket socket)
{
    // A statement of a client that has gone stops.
    const ClientWatch watch([&socket] { return socket.peerClosed(); });
    const FrameCodec codec(filters, Direction::ServerToClient);
    std::shared_ptr<Session> session;
    auto send = [&](const QCborMap& m) { socket.writeAll(codec.encode(mv::net::encodeMessage(m))); };
    auto sendCallback = [&](const QCborMap& cb) -> QJsonValue {
        send(QCborMap{{QStringLiteral("cb"), cb}});
        const QCborMap answer = mv::net::decodeMessage(codec.read(socket));
        const QCborMap r = answer.value(QLatin1String("cbResult")).toMap();
        if (r.contains(QLatin1String("error")))
            throw mv::Exception(r.value(QLatin1String("error")).toString());
        return r.value(QLatin1String("value")).toJsonValue();
    };
    try {
        for (;;) {
            QByteArray bytes;
            try {
                bytes = codec.read(socket, session ? FrameCodec::MaxFrame : FrameCodec::MaxLoginFrame);
            } catch (const mv::EConnClosedGracefully&) {
                break;
            }
            QCborMap request;
            try {
                request = mv::net::decodeMessage(bytes);
            } catch (const mv::ENetworkError& e) {
                send(Dispatcher::errorAnswer(-1, e.message()));
                continue;
            }
            const QCborMap answer = dispatcher->handle(request, session, sendCallback, QStringLiteral("tcp"));
            send(answer);
            Dispatcher::releaseRetired();
            if (request.value(QLatin1String("op")).toString() == QLatin1String("disconnect"))
                break;
        }
    } catch (const mv::ENetworkError& e) {
        // A refused frame (wrong key, tampering, over the cap) or a broken socket ends the connection.
        qCInfo(lcServer) << "tcp connection closed:" << e.message();
    }
    if (session)
        sessions.remove(session->id);
}

void Server::Private::serveHttp(Socket socket)
{
    const ClientWatch watch([&socket] { return socket.peerClosed(); });
    const FrameCodec codec(filters, Direction::ServerToClient);
    auto plainAnswer = [&](const char* status) {
        const QByteArray text(status);
        socket.writeAll("HTTP/1.1 " + text + "\r\nContent-Type: text/plain\r\nContent-Length: "
                        + QByteArray::number(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
    };
    try {
        for (;;) {
            mv::net::http::Head head;
            try {
                head = mv::net::http::readHead(socket);
            } catch (const mv::EConnClosedGracefully&) {
                return;
            } catch (const mv::ENetworkError&) {
                plainAnswer("400 Bad Request");
                return;
            }
            const QList<QByteArray> start = head.startLine.split(' ');
            if (start.size() != 3 || !start[2].startsWith("HTTP/1.")) {
                plainAnswer("400 Bad Request");
                return;
            }
            if (start[1] != "/zm/rpc") {
                plainAnswer("404 Not Found");
                return;
            }
            if (start[0] != "POST") {
                plainAnswer("405 Method Not Allowed");
                return;
            }
            qint64 length = -1;
            try {
                length = head.contentLength();
            } catch (const mv::ENetworkError&) {
            }
            // Until a session is known only a login-sized request is read.
            const QString token = QString::fromLatin1(head.header("X-ZM-Session"));
            const bool known = !token.isEmpty() && sessions.find(token);
            const qint64 cap = known ? qint64(FrameCodec::MaxFrame) : qint64(FrameCodec::MaxLoginFrame);
            if (length < 5 || length > cap + 4) {
                plainAnswer("400 Bad Request");
                return;
            }
            const QByteArray body = socket.readExact(static_cast<std::size_t>(length));
            if (FrameCodec::bodyLength(body.left(4)) != static_cast<quint32>(length - 4)) {
                plainAnswer("400 Bad Request");
                return;
            }
            // A frame that fails authentication closes the connection without an answer.
            const QByteArray message = codec.decodeBody(body.mid(4));

            bool headSent = false;
            auto sendFrame = [&](const QCborMap& m) {
                QByteArray out;
                if (!headSent) {
                    out = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
                    headSent = true;
                }
                out += mv::net::http::chunk(codec.encode(mv::net::encodeMessage(m)));
                socket.writeAll(out);
            };
            auto sendCallback = [&](const QCborMap& cb) -> QJsonValue {
                sendFrame(QCborMap{{QStringLiteral("cb"), cb}});
                return QJsonValue(true);
            };

            QCborMap answer;
            try {
                const QCborMap request = mv::net::decodeMessage(message);
                const qint64 id = request.value(QLatin1String("id")).toInteger(-1);
                const QString op = request.value(QLatin1String("op")).toString();
                std::shared_ptr<Session> session;
                if (op != QLatin1String("connect") && !token.isEmpty())
                    session = sessions.find(token);
                if (op != QLatin1String("connect") && !token.isEmpty() && !session)
                    answer = Dispatcher::errorAnswer(id, QStringLiteral("Sessão inválida ou expirada. Conecte novamente."));
                else
                    answer = dispatcher->handle(request, session, sendCallback, QStringLiteral("http"));
            } catch (const mv::ENetworkError& e) {
                answer = Dispatcher::errorAnswer(-1, e.message());
            }
            sendFrame(answer);
            socket.writeAll(mv::net::http::chunk({}));
            Dispatcher::releaseRetired();
            if (head.header("Connection").trimmed().toLower() == "close")
                return;
        }
    } catch (const mv::ENetworkError& e) {
        qCInfo(lcServer) << "http connection closed:" << e.message();
    }
}

} // namespace srv

/*
 * Runs the listening sockets and one thread per accepted connection. start opens the TCP and HTTP
 * listeners and a wake pipe; acceptLoop polls them, admits each peer through Admission under
 * connMutex and starts serve, which does the TLS handshake under the login deadline and hands the
 * socket to serveTcp or serveHttp. Both check the transport-key proof before anything else, read
 * each frame under a memory share, pass the request to the Dispatcher and, once a session exists,
 * take a logged-in place through becomeLoggedIn, which lifts the login deadlines. stop wakes the
 * accept thread through the pipe, shuts down every open connection and joins all threads; finished
 * ones are reaped on each accept.
 */
#include "Server.h"

#include "Admission.h"
#include "ClientWatch.h"
#include "Dispatcher.h"
#include "Exceptions.h"
#include "FrameCodec.h"
#include "Http.h"
#include "MemoryBudget.h"
#include "Message.h"
#include "SessionManager.h"
#include "Socket.h"
#include "TcpTransport.h"
#include "Tls.h"
#include "WorkerPool.h"

#include <QCborValue>
#include <QtEndian>
#include <QLoggingCategory>
#include <arpa/inet.h>
#include <condition_variable>
#include <map>
#include <memory>
#include <openssl/crypto.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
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

// Reports through bound the port actually bound, so a requested port of 0 yields the one the
// system chose; on a failed bind or listen the descriptor is closed before the exception.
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
        // Q_IPV6ADDR already holds the 16 bytes in network order, as sin6_addr wants them, while
        // toIPv4Address gives host order and needs htonl.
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
    // getsockname refilled ss with the bound address; with port 0 requested, this is where the
    // chosen port is learned.
    bound = v6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port) : ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    return fd;
}

// The peer's numeric address as text, the key by which admission and the logs know a connection;
// "?" when the socket has no peer any more.
QString peerOf(int fd)
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0)
        return QStringLiteral("?");
    char text[INET6_ADDRSTRLEN] = {};
    if (ss.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&ss)->sin6_addr, text, sizeof text);
    else
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&ss)->sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

// Bodies of 1 MiB or more are read under the memory budget in readBody; smaller ones are read at
// once.
constexpr quint32 kLargeFrame = 1024 * 1024;

// Steady-clock milliseconds for lastUseMs, unaffected by changes to the wall clock.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const QString kProofRefused = QStringLiteral("Conexão recusada: a chave de transporte não confere.");
const QString kBusy = QStringLiteral("Servidor ocupado, tente novamente em instantes.");

/// A whole frame was read and dropped for want of memory: the connection goes on, and the
/// request is answered as busy.
class EFrameBusy : public mv::ESocketError {
public:
    using ESocketError::ESocketError;
};

} // namespace

// All of the server's state in one place, shared by the accept thread and every connection thread
// through a pointer; conns and each Conn's admission fields are guarded by connMutex.
struct Server::Private {
    ServerSettings settings;
    std::shared_ptr<Backend> backend;
    MethodRegistry methods;
    RequestLog log;
    SessionManager sessions;
    std::unique_ptr<Dispatcher> dispatcher;
    mv::net::FilterSettings filters;
    std::unique_ptr<mv::net::TlsServerContext> tls;
    MemoryBudget memory;

    std::atomic<bool> running{false};
    int tcpFd = -1;
    int httpFd = -1;
    quint16 tcpPort = 0;
    quint16 httpPort = 0;
    // A pipe whose read end acceptLoop polls; stop writes one byte to it so the poll ends at once
    // rather than after its one-second timeout.
    int wakeFds[2] = {-1, -1};
    std::thread acceptThread;

    // loggedIn, dropped and userCode change under connMutex.
    struct Conn : AdmissionSlot {
        int fd = -1;
        std::thread thread;
        // Set by the connection's own thread as its last step; from then on stop and
        // dropConnections no longer shut its descriptor down, openLocked leaves it out, and
        // reapLocked joins and erases it.
        std::atomic<bool> done{false};
    };
    std::mutex connMutex;
    // A list, so that the reference each connection thread holds to its Conn stays valid while
    // other entries are added and erased.
    std::list<Conn> conns;
    Admission admission;

    // An idle timeout of 0 or less in the settings gives sessions 300 seconds.
    Private(ServerSettings s, std::shared_ptr<Backend> b)
        : settings(std::move(s)), backend(std::move(b)),
          sessions(SessionManager::Limits{
              std::chrono::seconds(settings.idleTimeoutSeconds > 0 ? settings.idleTimeoutSeconds : 300),
              settings.maxSessionsPerUser, settings.maxSessions}),
          memory(settings.maxRequestMemoryBytes), admission(settings)
    {
        filters.transportKey = settings.transportKey;
        filters.compressMoreThan = settings.compressMoreThan;
    }

    void acceptLoop();
    void reapLocked();
    std::vector<AdmissionSlot*> openLocked();
    /// Room for a new connection from that peer (Admission); false when it is refused.
    bool admitLocked(const QString& peer);
    void serve(Conn& c, bool http);
    void serveTcp(Socket& socket, Conn& conn);
    void serveHttp(Socket& socket, Conn& conn);
    /// Takes a logged-in place for the session's user (Admission); false when there is none.
    bool becomeLoggedIn(Socket& socket, Conn& conn, const Session& session);
    /// A frame read under the budget of large frames; maxLength caps it packed and unpacked.
    QByteArray readFrame(const FrameCodec& codec, Socket& socket, quint32 maxLength);
    QByteArray readBody(const FrameCodec& codec, Socket& socket, quint32 len, quint32 maxLength);
};

Server::Server(ServerSettings settings, std::shared_ptr<Backend> backend)
    : d(std::make_unique<Private>(std::move(settings), std::move(backend)))
{
    // Backend methods are registered before KeepAlive and before the Dispatcher is built on the
    // registry.
    d->backend->registerMethods(d->methods);
    d->backend->setStatementShares(d->settings.maxStatementsPerSession, d->settings.maxStatementsPerUser);
    // Last, so that restricted sessions can always keep their connection alive.
    d->methods.add(QStringLiteral("TSMSistema.KeepAlive"), {}, [](CallContext&) {}, true);
    d->dispatcher = std::make_unique<Dispatcher>(d->settings, *d->backend, d->methods, d->sessions, d->log);
}

Server::~Server()
{
    // Joins every thread before Private, which the threads use, is destroyed.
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

QString Server::certificateFingerprint() const
{
    return d->tls ? d->tls->fingerprint() : QString();
}

int Server::pendingConnections() const
{
    std::lock_guard lock(d->connMutex);
    int n = 0;
    // Counts connections still open that have neither logged in nor been chosen to be dropped.
    for (const Private::Conn& c : d->conns)
        n += !c.done && !c.loggedIn && !c.dropped ? 1 : 0;
    return n;
}

void Server::start()
{
    if (d->running)
        return;
    // Without a strong transport key nothing is opened: both checks throw before any socket
    // exists.
    if (d->settings.transportKey.isEmpty())
        throw mv::Exception(QStringLiteral("Chave de transporte não configurada."));
    mv::net::requireStrongTransportKey(d->settings.transportKey);
    // Made once: every handshake shares the certificate, the key and the ticket keys.
    if (!d->tls)
        d->tls = std::make_unique<mv::net::TlsServerContext>(d->settings.certificateFile, d->settings.privateKeyFile);
    mv::WorkerPool::shared(); // the workers exist before the load comes
    if (d->settings.tcpEnabled)
        d->tcpFd = listenOn(d->settings.listenAddress, d->settings.tcpPort, d->tcpPort);
    // When the HTTP listener fails, the TCP one already open is closed, so the failed start leaves
    // no port bound.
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
    // Set before the thread starts, since acceptLoop returns at once while running is false.
    d->running = true;
    // The thread gets a raw pointer to Private, which stays alive until stop has joined it.
    d->acceptThread = std::thread([p = d.get()] { p->acceptLoop(); });
    qCInfo(lcServer).noquote() << "listening on" << d->settings.listenAddress.toString() << "tcp" << d->tcpPort
                               << "http" << d->httpPort << "certificate" << d->tls->fingerprint();
}

void Server::stop()
{
    // exchange lets only the first of several stop calls do the work; later ones return at once.
    if (!d->running.exchange(false))
        return;
    // Running statements stop now rather than at their deadline; the threads then end at once.
    d->backend->stopStatements(true);
    // One byte on the wake pipe makes acceptLoop's poll return and its loop end.
    const char c = 'x';
    [[maybe_unused]] const auto w = ::write(d->wakeFds[1], &c, 1);
    if (d->acceptThread.joinable())
        d->acceptThread.join();
    // The listeners and the pipe are closed only after the accept thread is joined, so its poll
    // never uses a closed descriptor.
    for (int* fd : {&d->tcpFd, &d->httpFd, &d->wakeFds[0], &d->wakeFds[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    // Connections are moved out under the lock and joined outside it: a connection thread may
    // still need connMutex, in becomeLoggedIn for one, and a join held under the lock would wait
    // on it forever.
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

// Shuts down every open connection but keeps listening; each thread ends on its own and is reaped
// on a later accept.
void Server::dropConnections()
{
    std::lock_guard lock(d->connMutex);
    for (Private::Conn& c : d->conns) {
        if (!c.done)
            ::shutdown(c.fd, SHUT_RDWR);
    }
}

// Joins and erases finished connections; the join waits only for a thread that has already set
// done, its last step.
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

// The slots Admission weighs: every connection whose thread has not finished.
std::vector<AdmissionSlot*> Server::Private::openLocked()
{
    std::vector<AdmissionSlot*> open;
    for (Conn& c : conns) {
        if (!c.done)
            open.push_back(&c);
    }
    return open;
}

// Admission refuses the peer, admits it, or admits it by naming an existing connection to drop;
// that one is marked dropped and shut down, and its own thread then ends.
bool Server::Private::admitLocked(const QString& peer)
{
    const Admission::Verdict v = admission.admitSocket(openLocked(), peer, std::chrono::steady_clock::now());
    if (v.refusal) {
        qCWarning(lcServer).noquote() << "connection refused:" << v.refusal << peer;
        return false;
    }
    if (v.drop) {
        qCInfo(lcServer).noquote() << "dropping the oldest connection not logged in of" << v.drop->peer
                                   << "to make room";
        v.drop->dropped = true;
        ::shutdown(static_cast<Conn*>(v.drop)->fd, SHUT_RDWR);
    }
    return true;
}

void Server::Private::acceptLoop()
{
    while (running) {
        // Slot 0 is the wake pipe; a disabled listener has descriptor -1, which poll ignores.
        pollfd fds[3] = {{wakeFds[0], POLLIN, 0}, {tcpFd, POLLIN, 0}, {httpFd, POLLIN, 0}};
        // A one-second timeout lets sessions.expire run about every second even when nothing
        // arrives.
        const int r = ::poll(fds, 3, 1000);
        // An interrupted poll loops again; any other poll error ends the accept loop.
        if (r < 0 && errno != EINTR)
            break;
        if (!running || (fds[0].revents & POLLIN))
            break;
        // Idle HTTP sessions go here, not on a request's way.
        sessions.expire();
        for (int i = 1; i < 3; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            const int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // The peer is looked up before the lock is taken, so the system call does not hold up
            // other threads.
            const QString peer = peerOf(fd);
            std::lock_guard lock(connMutex);
            // Finished connections are joined and freed on each accept, so the list does not grow
            // with past ones.
            reapLocked();
            if (!admitLocked(peer)) {
                ::close(fd);
                continue;
            }
            Conn& c = conns.emplace_back();
            c.fd = fd;
            c.peer = peer;
            c.accepted = std::chrono::steady_clock::now();
            // Index 2 is the HTTP listener's slot in fds; index 1 is TCP.
            const bool http = i == 2;
            try {
                // The thread gets c by reference; the list keeps that entry in place until
                // reapLocked erases it after done.
                c.thread = std::thread([this, http, &c] { serve(c, http); });
            } catch (const std::exception& e) {
                // No thread to serve it (memory pressure): the socket is closed, the server goes on.
                qCWarning(lcServer) << "connection refused: cannot start its thread:" << e.what();
                ::close(fd);
                // The entry just added is still the last one, since connMutex has been held since
                // emplace_back.
                conns.pop_back();
            }
        }
    }
}

void Server::Private::serve(Conn& c, bool http)
{
    try {
        Socket socket(c.fd);
        // At least one second: a setting of 0 gives 1000 ms. The read timeout, the per-message
        // deadline and the hard deadline all cover the login, TLS handshake included, until
        // becomeLoggedIn lifts them.
        const int loginMs = std::max(1, settings.loginTimeoutSeconds) * 1000;
        socket.setReadTimeout(loginMs);
        socket.setMessageDeadline(loginMs);
        socket.setHardDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(loginMs));
        try {
            socket.startServerTls(*tls, loginMs);
            if (http)
                serveHttp(socket, c);
            else
                serveTcp(socket, c);
        } catch (const mv::ENetworkError& e) {
            qCInfo(lcServer).noquote() << (http ? "http" : "tcp") << "connection from" << c.peer
                                       << "closed:" << e.message();
        }
        // The descriptor is the socket's: closing it here keeps it from being reused while the
        // server still knows it as this connection's.
        socket.close();
    } catch (const std::exception& e) {
        qCWarning(lcServer) << "connection ended:" << e.what();
    }
    // Last, after the socket is closed: reapLocked joins and erases c only once this thread no
    // longer touches it.
    c.done = true;
}

bool Server::Private::becomeLoggedIn(Socket& socket, Conn& conn, const Session& session)
{
    {
        std::lock_guard lock(connMutex);
        // Already logged in as this user, as with later HTTP requests of one session on one
        // connection: no second place is taken.
        if (conn.loggedIn && conn.userCode == session.userCode)
            return true;
        std::vector<AdmissionSlot*> drops;
        // admitLogin may name connections of the user to drop; they are only shut down here, and
        // their own threads end them.
        if (!admission.admitLogin(openLocked(), conn, session.userCode, session.administrator, session.restricted,
                                  drops)) {
            qCWarning(lcServer).noquote() << "login refused: no logged-in place for user" << session.userName << "from"
                                          << conn.peer;
            return false;
        }
        for (AdmissionSlot* d : drops) {
            qCInfo(lcServer).noquote() << "dropping a least recently used connection of user" << d->userCode
                                       << "to make room for" << session.userName;
            ::shutdown(static_cast<Conn*>(d)->fd, SHUT_RDWR);
        }
        // These fields change under connMutex, as Private's comment on Conn requires.
        conn.loggedIn = true;
        conn.userCode = session.userCode;
        conn.administrator = session.administrator;
        conn.lastUseMs = nowMs();
    }
    // Outside the lock: the login's hard deadline goes, and the read and frame limits come from
    // the settings, a setting of 0 or less passing 0.
    socket.setHardDeadline({});
    socket.setReadTimeout(settings.idleTimeoutSeconds > 0 ? settings.idleTimeoutSeconds * 1000 : 0);
    socket.setMessageDeadline(settings.frameTimeoutSeconds > 0 ? settings.frameTimeoutSeconds * 1000 : 0);
    return true;
}

QByteArray Server::Private::readFrame(const FrameCodec& codec, Socket& socket, quint32 maxLength)
{
    // The 4-byte length field is checked against maxLength by bodyLength before any body byte is
    // read.
    return readBody(codec, socket, FrameCodec::bodyLength(socket.readExact(4, true), maxLength), maxLength);
}

QByteArray Server::Private::readBody(const FrameCodec& codec, Socket& socket, quint32 len, quint32 maxLength)
{
    // Below kLargeFrame the body is read without asking the budget for room.
    if (len < kLargeFrame)
        return codec.decodeBody(socket.readExact(len), maxLength);
    // Large frames wait for their share of the budget, and their messages hold it until the
    // request is answered: many of them at once must not take the server's memory.
    MemoryBudget::Request* share = MemoryBudget::Request::current();
    // The wait for room is the frame timeout, at least one second.
    const auto wait = std::chrono::seconds(std::max(1, settings.frameTimeoutSeconds));
    auto grow = [share, wait](qint64 bytes) {
        if (share)
            share->grow(bytes, wait);
    };
    try {
        grow(len);
    } catch (const mv::EDatabaseError&) {
        // The body is read past in small pieces, so that the client's next frame is where the
        // connection goes on and the client reads an answer rather than a reset.
        for (quint32 left = len; left > 0;) {
            const quint32 n = std::min<quint32>(left, 64 * 1024);
            socket.readExact(n);
            left -= n;
        }
        throw EFrameBusy(kBusy);
    }
    QByteArray body = socket.readExact(len);
    // A compressed body starts with a flag byte and a 4-byte big-endian unpacked size, hence at
    // least 5 bytes.
    if (body.size() >= 5 && (quint8(body[0]) & FrameCodec::Compressed)) {
        const qint64 unpacked = qFromBigEndian<quint32>(body.constData() + 1);
        // Only a size within the cap is reserved; a larger one is left to decodeBody, which gets
        // the same cap.
        if (unpacked <= qint64(maxLength)) {
            try {
                grow(unpacked);
            } catch (const mv::EDatabaseError&) {
                throw EFrameBusy(kBusy);
            }
        }
        QByteArray message = codec.decodeBody(std::move(body), maxLength);
        // A body of 2 MiB packed and 8 MiB unpacked grows the share by 2 and then 8 MiB; releasing
        // the packed bytes here leaves 8 MiB held.
        body = QByteArray();
        if (share)
            share->shrink(len); // the packed bytes are gone
        return message;
    }
    return codec.decodeBody(std::move(body), maxLength);
}

void Server::Private::serveTcp(Socket& socket, Conn& conn)
{
    // A statement of a client that has gone stops.
    const ClientWatch watch([&socket] { return socket.peerClosed(); });
    const FrameCodec codec(filters, Direction::ServerToClient);
    std::shared_ptr<Session> session;
    // A block of a large answer is packed on the pool while the next one is stepped; frames still
    // leave in order and from this thread, which alone touches the socket.
    struct PackedAhead {
        QByteArray frame;
        std::exception_ptr error;
        mv::WorkerPool::Task task;
    };
    std::unique_ptr<PackedAhead> ahead;
    auto flush = [&] {
        if (!ahead)
            return;
        // ahead is emptied before waiting, so a rethrown error does not leave the same block to be
        // flushed again.
        const std::unique_ptr<PackedAhead> done = std::move(ahead);
        done->task.wait();
        if (done->error)
            std::rethrow_exception(done->error);
        socket.writeAll(done->frame);
    };
    // Whatever was packed ahead is written first, so frames leave in the order they were made.
    auto send = [&](const QCborMap& m) {
        flush();
        socket.writeAll(codec.encodeInPlace(mv::net::encodeMessage(m, FrameCodec::HeadRoom)));
    };
    // The previous block is written before the next one starts packing, so at most one is
    // outstanding; the message is moved into the task and the codec, used by reference, lives
    // until serveTcp returns.
    auto sendPart = [&](const QCborMap& m) {
        flush();
        auto next = std::make_unique<PackedAhead>();
        next->task = mv::WorkerPool::shared().start(
            [&codec, p = next.get(), message = mv::net::encodeMessage(m, FrameCodec::HeadRoom)]() mutable {
                try {
                    p->frame = codec.encodeInPlace(std::move(message));
                } catch (...) {
                    p->error = std::current_exception();
                }
            });
        ahead = std::move(next);
    };

    // The proof of the transport key comes first; nothing else is read without it.
    {
        // 36 bytes: a 4-byte tag and a 32-byte proof derived from the TLS session and the
        // transport key.
        QByteArray got = socket.readExact(36, true);
        QByteArray want = mv::net::transportProof(socket.tls(), filters.transportKey);
        // CRYPTO_memcmp takes the same time whichever byte differs, so the timing tells nothing of
        // how much matched.
        const bool ok = got.startsWith(QByteArray(mv::net::TcpTransport::ProofTag, 4))
                        && CRYPTO_memcmp(got.constData() + 4, want.constData(), 32) == 0;
        got.fill('\0');
        want.fill('\0');
        if (!ok) {
            qCWarning(lcServer).noquote() << "tcp connection from" << conn.peer << "refused: no proof of the transport key";
            // A connection without the proof gets one answer and ends.
            send(Dispatcher::errorAnswer(-1, kProofRefused));
            return;
        }
    }
    // Sends a callback and blocks reading the client's reply frame on the same socket; an error in
    // the reply is thrown into the call that asked.
    auto sendCallback = [&](const QCborMap& cb) -> QJsonValue {
        send(QCborMap{{QStringLiteral("cb"), cb}});
        const QCborMap answer = mv::net::decodeMessage(readFrame(codec, socket, FrameCodec::MaxFrame));
        const QCborMap r = answer.value(QLatin1String("cbResult")).toMap();
        if (r.contains(QLatin1String("error")))
            throw mv::Exception(r.value(QLatin1String("error")).toString());
        return r.value(QLatin1String("value")).toJsonValue();
    };
    try {
        for (;;) {
            // A share of the memory budget for each request, made before the read so that readBody
            // can charge large frames to it, and released when the iteration ends.
            MemoryBudget::Request memoryShare(memory, std::chrono::seconds(std::max(1, settings.poolWaitSeconds)));
            QByteArray bytes;
            try {
                // Before a session exists only a login-sized frame is accepted.
                bytes = readFrame(codec, socket, session ? FrameCodec::MaxFrame : FrameCodec::MaxLoginFrame);
            } catch (const mv::EConnClosedGracefully&) {
                break;
            } catch (const EFrameBusy& e) {
                // A busy frame was read past, so the stream is still in step: a logged-in
                // connection goes on, a connection without a session ends.
                send(Dispatcher::errorAnswer(-1, e.message()));
                if (!session)
                    break;
                continue;
            }
            // Read in place: a provider's read is served from the request's bytes. They may hold a
            // login, so they are wiped once the request is done with (the view shares them).
            mv::net::MessageView request;
            struct Wipe {
                mv::net::MessageView& request;
                QByteArray& bytes;
                // Runs on every way out of the iteration, continue and exceptions included: the
                // view lets go of the bytes before they are zeroed.
                ~Wipe()
                {
                    request = {};
                    bytes.fill('\0');
                }
            } wipe{request, bytes};
            try {
                request = mv::net::MessageView(bytes, session ? mv::net::MaxMessageItems : mv::net::MaxLoginMessageItems);
            } catch (const mv::ENetworkError& e) {
                send(Dispatcher::errorAnswer(-1, e.message()));
                if (!session)
                    break; // a connection that cannot even log in gets one answer
                continue;
            }
            const QString op = request.value(QLatin1String("op")).toString();
            const bool connecting = op == QLatin1String("connect");
            // Marks when this connection was last used, the time by which a user's least recently
            // used connections are told apart.
            conn.lastUseMs = nowMs();
            QByteArray answer = dispatcher->answer(request, session, sendCallback, QStringLiteral("tcp"), conn.peer,
                                                   sendPart, FrameCodec::HeadRoom);
            flush(); // the last block packed ahead goes before the answer
            // A login takes its place once its user is known; without one it is refused as busy.
            if (session && !conn.loggedIn && !becomeLoggedIn(socket, conn, *session)) {
                sessions.remove(session->id);
                session.reset();
                answer = mv::net::encodeMessage(
                    Dispatcher::errorAnswer(request.value(QLatin1String("id")).toInteger(-1), kBusy),
                    FrameCodec::HeadRoom);
            }
            // A file array's text goes out while it is written, never whole in memory.
            const std::shared_ptr<StreamedText> text = Dispatcher::takeStreamed();
            // When there is no streamed text, or writeStreamed does not write it, the answer goes
            // out as one encoded frame.
            if (!text || !Dispatcher::writeStreamed(answer, *text, [&socket](const QByteArray& b) { socket.writeAll(b); }))
                socket.writeAll(codec.encodeInPlace(std::move(answer)));
            Dispatcher::releaseRetired();
            // The loop ends on a refused connect, on disconnect, or on any request that leaves no
            // session.
            if (!session && connecting)
                break; // a refused login ends the connection: one connect per connection
            if (op == QLatin1String("disconnect") || !session)
                break;
        }
    } catch (const mv::ENetworkError& e) {
        // A refused frame (over the cap, malformed, too slow) or a broken socket ends the connection.
        qCInfo(lcServer).noquote() << "tcp connection from" << conn.peer << "closed:" << e.message();
    }
    // The session ends with its connection, however the loop was left.
    if (session)
        sessions.remove(session->id);
}

void Server::Private::serveHttp(Socket& socket, Conn& conn)
{
    const ClientWatch watch([&socket] { return socket.peerClosed(); });
    const FrameCodec codec(filters, Direction::ServerToClient);
    // The proof is checked on the first request only; later requests on the connection rely on it.
    bool proven = false;
    bool connected = false; // one connect per connection
    // A refused request is always answered; the connection then closes, after the client had a
    // moment to read the answer instead of a reset.
    auto refuse = [&](const char* status, const QString& why) {
        const QByteArray text = why.toUtf8() + '\n';
        socket.writeAll("HTTP/1.1 " + QByteArray(status) + "\r\nContent-Type: text/plain; charset=utf-8\r\n"
                        "Content-Length: " + QByteArray::number(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
        qCInfo(lcServer).noquote() << "http request from" << conn.peer << "refused:" << status << why;
    };
    for (;;) {
        MemoryBudget::Request memoryShare(memory, std::chrono::seconds(std::max(1, settings.poolWaitSeconds)));
        mv::net::http::Head head;
        try {
            head = mv::net::http::readHead(socket);
        } catch (const mv::EConnClosedGracefully&) {
            return;
        } catch (const mv::ENetworkError& e) {
            // Nothing of a next request came: an answer now would be read as the answer to the
            // request the client may be sending this very moment. The connection just closes.
            if (!socket.messageStarted()) {
                qCInfo(lcServer).noquote() << "http connection from" << conn.peer << "closed while idle:" << e.message();
                return;
            }
            refuse("400 Bad Request", e.message());
            return;
        }
        const QList<QByteArray> start = head.startLine.split(' ');
        // The request line must have three parts, and only HTTP/1.1 is served.
        if (start.size() != 3 || start[2] != "HTTP/1.1" || start[0].isEmpty() || start[1].isEmpty()) {
            refuse("400 Bad Request", QStringLiteral("Requisição HTTP inválida."));
            return;
        }
        // Exactly one Host, as HTTP/1.1 asks.
        int hosts = 0;
        for (const auto& [name, value] : head.headers)
            hosts += name.compare("Host", Qt::CaseInsensitive) == 0 ? 1 : 0;
        if (hosts != 1) {
            refuse("400 Bad Request", QStringLiteral("Requisição HTTP inválida: informe um cabeçalho Host."));
            return;
        }
        if (start[1] != "/zm/rpc") {
            refuse("404 Not Found", QStringLiteral("Recurso não encontrado."));
            return;
        }
        if (start[0] != "POST") {
            refuse("405 Method Not Allowed", QStringLiteral("Use POST."));
            return;
        }
        if (!proven) {
            // The proof comes as 64 hex characters, 32 bytes once decoded; anything else fails the
            // size check.
            QByteArray got = QByteArray::fromHex(head.header("X-ZM-Proof").trimmed());
            QByteArray want = mv::net::transportProof(socket.tls(), filters.transportKey);
            proven = got.size() == 32 && CRYPTO_memcmp(got.constData(), want.constData(), 32) == 0;
            got.fill('\0');
            want.fill('\0');
            if (!proven) {
                refuse("403 Forbidden", kProofRefused);
                return;
            }
        }
        // Only Content-Length bodies are read, so the body's end is known before reading it.
        if (!head.header("Transfer-Encoding").isEmpty()) {
            refuse("400 Bad Request", QStringLiteral("Corpo em blocos não é aceito: informe Content-Length."));
            return;
        }
        qint64 length = -1;
        try {
            length = head.contentLength();
        } catch (const mv::ENetworkError& e) {
            refuse("400 Bad Request", e.message());
            return;
        }
        // Until a session is known only a login-sized request is read.
        const QString token = QString::fromLatin1(head.header("X-ZM-Session").left(64));
        std::shared_ptr<Session> known = token.isEmpty() ? nullptr : sessions.find(token);
        const qint64 cap = known ? qint64(FrameCodec::MaxFrame) : qint64(FrameCodec::MaxLoginFrame);
        if (length < 0) {
            refuse("400 Bad Request", QStringLiteral("Informe Content-Length."));
            return;
        }
        // Content-Length covers the 4-byte length field and the body, so with cap C the largest
        // accepted is C + 4.
        if (length < 6 || length > cap + 4) {
            refuse("400 Bad Request", QStringLiteral("Tamanho da requisição fora do limite."));
            return;
        }
        QByteArray message;
        try {
            const QByteArray lengthField = socket.readExact(4);
            // The frame's own length must equal Content-Length minus 4, so the frame ends exactly
            // where the HTTP body ends.
            if (FrameCodec::bodyLength(lengthField, quint32(cap)) != quint64(length - 4)) {
                refuse("400 Bad Request", QStringLiteral("O quadro não confere com Content-Length."));
                return;
            }
            message = readBody(codec, socket, quint32(length - 4), quint32(cap));
        } catch (const mv::EConnClosedGracefully&) {
            return;
        } catch (const EFrameBusy& e) {
            refuse("503 Service Unavailable", e.message());
            return;
        } catch (const mv::ENetworkError& e) {
            refuse("400 Bad Request", e.message());
            return;
        }

        bool headSent = false;
        // The first frame also sends the 200 status and the chunked head; every frame goes out as
        // one chunk.
        auto sendFrame = [&](const QCborMap& m) {
            QByteArray out;
            if (!headSent) {
                out = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
                headSent = true;
            }
            out += mv::net::http::chunk(codec.encodeInPlace(mv::net::encodeMessage(m, FrameCodec::HeadRoom)));
            socket.writeAll(out);
        };
        // A callback cannot be answered within one HTTP request, so it is sent and true returned
        // without waiting.
        auto sendCallback = [&](const QCborMap& cb) -> QJsonValue {
            sendFrame(QCborMap{{QStringLiteral("cb"), cb}});
            return QJsonValue(true);
        };

        QCborMap answer;
        bool noPlace = false;
        bool unauthenticated = false; // a request before any login: answered, then the connection closes
        try {
            const QCborMap request = mv::net::decodeMessage(message, known ? mv::net::MaxMessageItems
                                                                            : mv::net::MaxLoginMessageItems);
            message.fill('\0');
            const qint64 id = request.value(QLatin1String("id")).toInteger(-1);
            const QString op = request.value(QLatin1String("op")).toString();
            std::shared_ptr<Session> session;
            if (op == QLatin1String("connect")) {
                // A second connect on the same connection is refused and answered with an error.
                if (connected) {
                    answer = Dispatcher::errorAnswer(id, QStringLiteral("Conexão já autenticada: conecte novamente em outra conexão."));
                } else {
                    connected = true;
                    // The client's previous session ends with its new login.
                    if (known && known->http)
                        sessions.remove(known->id);
                    answer = dispatcher->handle(request, session, sendCallback, QStringLiteral("http"), conn.peer, sendFrame);
                    // The new session takes a place once its user is known, or ends at once.
                    if (session && !becomeLoggedIn(socket, conn, *session)) {
                        sessions.remove(session->id);
                        answer = Dispatcher::errorAnswer(id, kBusy);
                        noPlace = true;
                    }
                }
            } else if (!token.isEmpty() && !known) {
                answer = Dispatcher::errorAnswer(id, QStringLiteral("Sessão inválida ou expirada. Conecte novamente."));
            } else if (known && !becomeLoggedIn(socket, conn, *known)) {
                // A token brought to another connection takes a place of its user's there too.
                answer = Dispatcher::errorAnswer(id, kBusy);
                noPlace = true;
            } else {
                session = known;
                conn.lastUseMs = nowMs();
                // A request with no session on a connection not logged in is still handled, and
                // then the connection closes.
                unauthenticated = !known && !conn.loggedIn;
                answer = dispatcher->handle(request, session, sendCallback, QStringLiteral("http"), conn.peer, sendFrame);
            }
        } catch (const mv::ENetworkError& e) {
            answer = Dispatcher::errorAnswer(-1, e.message());
        }
        const std::shared_ptr<StreamedText> text = Dispatcher::takeStreamed();
        bool streamed = false;
        if (text) {
            // The streamed answer is one chunk whose hex size comes from streamedFrameSize before
            // any of its text is written; the chunk's closing CRLF follows only once the text has
            // all been written.
            const QByteArray message = mv::net::encodeMessage(answer, FrameCodec::HeadRoom);
            bool started = false;
            streamed = Dispatcher::writeStreamed(message, *text, [&](const QByteArray& b) {
                if (!started) {
                    // The frame is one chunk, as every other; its size is known before its text.
                    QByteArray head;
                    if (!headSent)
                        head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
                    headSent = true;
                    started = true;
                    socket.writeAll(head + QByteArray::number(Dispatcher::streamedFrameSize(message, *text), 16) + "\r\n");
                }
                socket.writeAll(b);
            });
            if (streamed)
                socket.writeAll("\r\n");
        }
        if (!streamed)
            sendFrame(answer);
        // The zero-length chunk ends this response's body, so the next request can follow on the
        // connection.
        socket.writeAll(mv::net::http::chunk({}));
        Dispatcher::releaseRetired();
        if (head.header("Connection").trimmed().toLower() == "close")
            return;
        // A refused login, a request with no place, or one made before any login ends the
        // connection after its answer.
        if ((!conn.loggedIn && connected) || noPlace || unauthenticated)
            return; // a refused login ends the connection, as does a request before any login or one without a place
    }
}

} // namespace srv

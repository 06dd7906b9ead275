/*
 * Runs requests as CBOR maps carrying op, id and params over a Transport, configured by Name=Value
 * parameter lines. Each open, close, call and describe takes m_mutex, and CallScope marks the
 * owning thread as busy for its duration. A call re-entered on that thread, such as from a
 * callback or a connect event, is refused with kBusyText. open and close re-entered there run
 * without taking the lock. run reopens a dropped connection before sending and numbers each
 * request. It answers server callbacks through onCallback, drops the transport on network errors,
 * and turns error answers into ERemoteError. Method signatures are cached until the connection is
 * reopened or closed.
 */
#include "SqlConnection.h"

#include "FrameCodec.h"

#include "Exceptions.h"
#include "FilterSettings.h"

#include <QCborArray>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcConnection, "mv.net.connection")

namespace mv::net {

namespace {
const QString kBusyText = QStringLiteral("Aguarde o término da operação em andamento.");
// The window after a result in which run skips asking the socket whether the peer closed.
constexpr auto kJustAnswered = std::chrono::milliseconds(25);

// Reads answer.error.message, which is empty when the answer has no such entry.
QString errorMessage(const QCborMap& answer)
{
    return answer.value(QLatin1String("error")).toMap().value(QLatin1String("message")).toString();
}

QString errorMessage(const MessageView& answer)
{
    return answer.value(QLatin1String("error")).toView().value(QLatin1String("message")).toString();
}

QCborMap resultOf(const QCborMap& answer)
{
    return answer.value(QLatin1String("result")).toMap();
}

MessageView resultOf(const MessageView& answer)
{
    return answer.value(QLatin1String("result")).toView();
}
} // namespace

/// Marks the connection as owned by this thread and busy for the scope of an open or a call.
class SqlConnection::CallScope {
public:
    // Owner and busy flag are set on entry and cleared on exit, including when an exception leaves
    // the scope.
    explicit CallScope(SqlConnection& c) : m_c(c)
    {
        m_c.m_owner.store(std::this_thread::get_id());
        m_c.m_busy.store(true);
    }
    ~CallScope()
    {
        m_c.m_busy.store(false);
        m_c.m_owner.store(std::thread::id());
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    SqlConnection& m_c;
};

SqlConnection::SqlConnection(QObject* parent) : QObject(parent) {}

// The lock waits for a call running on another thread to finish. No disconnect is sent and no
// event handler runs.
SqlConnection::~SqlConnection()
{
    // Only the wire is released here: the events belong to an owner that may be half destroyed.
    std::lock_guard lock(m_mutex);
    if (m_transport)
        m_transport->close();
}

// Produces the lines that paramValue reads back when the connection opens.
QStringList SqlConnection::buildParams(const QString& host, const QString& protocol, int port,
                                       const QString& transportKey, const QString& customerKey, const QString& user,
                                       const QString& passwordDigest, int clientVersion)
{
    return {QStringLiteral("DriverName=DataSnap"),
            QStringLiteral("HostName=") + host,
            QStringLiteral("CommunicationProtocol=") + protocol,
            QStringLiteral("Port=") + QString::number(port),
            QStringLiteral("Filters=") + FilterSettings::filtersText(transportKey, 1024),
            QStringLiteral("UsuarioChave=") + customerKey,
            QStringLiteral("UsuarioLogin=") + user,
            QStringLiteral("UsuarioSenha=") + passwordDigest,
            QStringLiteral("UsuarioVersao=") + QString::number(clientVersion)};
}

// Returns the value of the first line whose text before its first '=' matches name, ignoring case.
// The value is everything after that '=', so it may itself contain '='. Lines without a name
// before '=' are skipped, and an absent name gives an empty string.
QString SqlConnection::paramValue(const QString& name) const
{
    for (const QString& line : m_params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// A default thread id never matches a running thread, so this is true only inside a CallScope on
// this thread.
bool SqlConnection::ownedByThisThread() const
{
    return m_owner.load() == std::this_thread::get_id();
}

std::unique_ptr<Transport> SqlConnection::createTransport(const QString& protocol, const Endpoint& endpoint)
{
    return Transport::create(protocol, endpoint);
}

void SqlConnection::open()
{
    // This thread already holds the mutex and the scope, so the open proceeds without taking them
    // again.
    if (ownedByThisThread()) {
        openLocked();
        return;
    }
    std::lock_guard lock(m_mutex);
    CallScope scope(*this);
    openLocked();
}

void SqlConnection::openLocked()
{
    // Opening an open connection does nothing and fires no events.
    if (m_connected)
        return;
    if (m_beforeConnect)
        m_beforeConnect(*this);

    Endpoint endpoint;
    endpoint.host = paramValue(QStringLiteral("HostName")).trimmed();
    if (endpoint.host.isEmpty())
        endpoint.host = QStringLiteral("localhost");
    QString protocol = paramValue(QStringLiteral("CommunicationProtocol")).trimmed();
    if (protocol.isEmpty())
        protocol = QStringLiteral("tcp/ip");
    // Without a Port line the endpoint keeps its own default port. A value such as "70000" or
    // "abc" throws before any connection is made.
    const QString portText = paramValue(QStringLiteral("Port")).trimmed();
    if (!portText.isEmpty()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            throw Exception(QStringLiteral("Porta inválida: %1.").arg(portText));
        endpoint.port = static_cast<quint16>(port);
    }
    endpoint.filters = FilterSettings::fromFiltersText(paramValue(QStringLiteral("Filters")));
    endpoint.trust = m_trust;
    endpoint.connectTimeoutMs = m_connectTimeoutMs;
    endpoint.readTimeoutMs = m_readTimeoutMs;

    std::unique_ptr<Transport> transport = createTransport(protocol, endpoint);
    QCborMap login;
    // The four login values are copied from the parameter lines, and absent ones are sent as empty
    // strings.
    for (const char* key : {"UsuarioChave", "UsuarioLogin", "UsuarioSenha", "UsuarioVersao"})
        login.insert(QString::fromLatin1(key), paramValue(QString::fromLatin1(key)));
    const QCborMap request{{QStringLiteral("op"), QStringLiteral("connect")},
                           {QStringLiteral("id"), ++m_nextId},
                           {QStringLiteral("params"), login}};
    QCborMap answer;
    try {
        transport->open();
        // The previous session's token, if any, goes on the transport before the connect request.
        transport->setSessionToken(m_sessionToken);
        // Callbacks that arrive during connect are answered with true.
        answer = transport->exchange(request, [](const QCborMap& cb) {
            return QCborMap{{QStringLiteral("id"), cb.value(QLatin1String("id"))}, {QStringLiteral("value"), true}};
        });
    } catch (const ENetworkError& e) {
        transport->close();
        qCInfo(lcConnection) << "connect failed:" << e.message();
        throw;
    }
    if (answer.contains(QLatin1String("error"))) {
        transport->close();
        throw ERemoteError(errorMessage(answer));
    }
    const QCborMap result = answer.value(QLatin1String("result")).toMap();
    m_sessionToken = result.value(QLatin1String("session")).toString();
    transport->setSessionToken(m_sessionToken);
    m_restricted = result.value(QLatin1String("restricted")).toBool();
    // The connection is marked connected before afterConnect runs. Cached signatures are dropped
    // so this connection describes its methods anew.
    m_transport = std::move(transport);
    m_signatures.clear();
    m_connected = true;
    qCInfo(lcConnection) << "connected to" << endpoint.host << endpoint.port << "over" << protocol;
    if (m_afterConnect)
        m_afterConnect(*this);
}

void SqlConnection::close()
{
    // On the owning thread the close runs inside that thread's scope and sends no disconnect
    // request.
    if (ownedByThisThread()) {
        closeLocked(false);
        return;
    }
    std::lock_guard lock(m_mutex);
    CallScope scope(*this);
    closeLocked(true);
}

void SqlConnection::closeLocked(bool sendDisconnect)
{
    // Returns early when there is neither a connection nor a transport, so a repeated close does
    // nothing.
    if (!m_connected && !m_transport)
        return;
    if (sendDisconnect && m_transport && m_transport->isOpen()) {
        const QCborMap bye{{QStringLiteral("op"), QStringLiteral("disconnect")}, {QStringLiteral("id"), ++m_nextId}};
        try {
            m_transport->exchange(bye, [](const QCborMap& cb) {
                return QCborMap{{QStringLiteral("id"), cb.value(QLatin1String("id"))}, {QStringLiteral("value"), true}};
            });
        } catch (const Exception& e) {
            // The connection is going away either way; a server that cannot say goodbye only logs.
            qCInfo(lcConnection) << "disconnect not acknowledged:" << e.message();
        }
    }
    if (m_transport)
        m_transport->close();
    m_transport.reset();
    // Clearing m_resultAt makes the first call after a reopen check the peer.
    m_resultAt = {};
    m_signatures.clear();
    // exchange reads and clears the flag in one step, so afterDisconnect runs only for a
    // connection that was open.
    const bool was = m_connected.exchange(false);
    if (was && m_afterDisconnect)
        m_afterDisconnect(*this);
}

void SqlConnection::dropAfterFailure()
{
    qCInfo(lcConnection) << "connection closed after a network failure";
    // The wire has already failed, so no goodbye is attempted.
    closeLocked(false);
}

QCborMap SqlConnection::call(QCborMap request, const CallbackHandler& onCallback, const Transport::PartHandler& onPart)
{
    return run<QCborMap>(onCallback, [&](qint64 id, const Transport::CallbackHandler& handler) {
        // The request is a by-value copy, so the id goes into this call's copy only.
        request.insert(QLatin1String("id"), id);
        return m_transport->exchange(request, handler, onPart);
    });
}

MessageView SqlConnection::call(const RequestBytes& request, const CallbackHandler& onCallback,
                                const Transport::PartHandler& onPart)
{
    return run<MessageView>(onCallback, [&](qint64 id, const Transport::CallbackHandler& handler) {
        return m_transport->exchangeEncoded(request.message(id, FrameCodec::HeadRoom), id, handler, onPart);
    });
}

template <typename Answer>
Answer SqlConnection::run(const CallbackHandler& onCallback,
                          const std::function<Answer(qint64 id, const Transport::CallbackHandler& handler)>& send)
{
    // Re-entry from the owning thread, for example from inside a callback, is refused instead of
    // taking the mutex again.
    if (ownedByThisThread())
        throw Exception(kBusyText);
    std::lock_guard lock(m_mutex);
    CallScope scope(*this);
    // A server that went away while the connection was idle: reopen before sending, since
    // nothing of this request has left yet. Right after a result the socket is not asked (a
    // system call on every call of a burst): the server closes a connection after an error
    // answer, when idle or when stopping, and a stop now could as well come just after the check.
    const bool justAnswered = std::chrono::steady_clock::now() - m_resultAt < kJustAnswered;
    // For example, a call 10 ms after the last result skips the socket check, while a call 30 ms
    // after it asks the socket.
    if (m_connected && !justAnswered && m_transport->peerClosed())
        dropAfterFailure();
    // Cleared so that if this call fails, the next call checks the peer again.
    m_resultAt = {}; // until this call's result is in
    if (!m_connected)
        openLocked();

    const qint64 id = ++m_nextId;
    std::exception_ptr callbackFailure;
    // Once one callback has failed, later callbacks of the same request get a cancellation error
    // without reaching onCallback. Without onCallback, each callback is answered with true.
    auto handler = [&](const QCborMap& cb) {
        QCborMap reply{{QStringLiteral("id"), cb.value(QLatin1String("id"))}};
        if (callbackFailure) {
            reply.insert(QStringLiteral("error"), QStringLiteral("Operação cancelada."));
            return reply;
        }
        try {
            const QJsonValue value = onCallback ? onCallback(cb.value(QLatin1String("param")).toString(),
                                                             cb.value(QLatin1String("arg")).toJsonValue())
                                                : QJsonValue(true);
            reply.insert(QStringLiteral("value"), QCborValue::fromJsonValue(value));
        } catch (const Exception& e) {
            // The server must hear of it to end the method; the caller gets the original failure.
            callbackFailure = std::current_exception();
            reply.insert(QStringLiteral("error"), e.message());
        } catch (const std::exception& e) {
            callbackFailure = std::current_exception();
            reply.insert(QStringLiteral("error"), QString::fromLocal8Bit(e.what()));
        }
        return reply;
    };

    Answer answer;
    try {
        answer = send(id, handler);
    } catch (const ENetworkError&) {
        dropAfterFailure();
        throw;
    }
    // A failed callback outranks whatever the server answered.
    if (callbackFailure)
        std::rethrow_exception(callbackFailure);
    if (answer.contains(QLatin1String("error")))
        throw ERemoteError(errorMessage(answer));
    // The time is recorded only for a successful result, and it opens the kJustAnswered window.
    m_resultAt = std::chrono::steady_clock::now();
    return resultOf(answer);
}

// The cache key is the upper-cased name, so lookups ignore case, while sig.name keeps the caller's
// spelling. The lock is released before the call, which takes it again. Two threads may therefore
// both ask the server, and the later insert replaces the earlier one.
MethodSignature SqlConnection::describe(const QString& methodName)
{
    if (ownedByThisThread())
        throw Exception(kBusyText);
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_signatures.constFind(methodName.toUpper());
        if (it != m_signatures.constEnd())
            return *it;
    }
    const QCborMap result = call(QCborMap{{QStringLiteral("op"), QStringLiteral("describe")},
                                          {QStringLiteral("method"), methodName}});
    MethodSignature sig;
    sig.name = methodName;
    for (const QCborValue& v : result.value(QLatin1String("params")).toArray()) {
        const QCborMap p = v.toMap();
        ParamType type{};
        ParamDir dir{};
        // An unknown type or direction rejects the whole signature, and nothing is cached.
        if (!parseParamType(p.value(QLatin1String("type")).toString(), type)
            || !parseParamDir(p.value(QLatin1String("dir")).toString(), dir))
            throw ESocketError(QStringLiteral("Assinatura de método inválida."));
        sig.params.append(Param(p.value(QLatin1String("name")).toString(), type, dir));
    }
    std::lock_guard lock(m_mutex);
    m_signatures.insert(methodName.toUpper(), sig);
    return sig;
}

} // namespace mv::net

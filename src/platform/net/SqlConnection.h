#pragma once
// The one server connection of a logged-in user: connection parameters as "Name=Value" lines,
// connect events, open/close, and the serialised request/answer call that providers and server
// methods go through. A socket failure inside a call closes the connection (after-disconnect
// runs) and raises the network error; the next call reopens it. A request already sent is never
// sent again.

#include "Message.h"
#include "Param.h"
#include "Transport.h"

#include <QCborMap>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace mv::net {

/// A method's signature as the server describes it.
struct MethodSignature {
    QString name;
    QVector<Param> params;
};

class SqlConnection : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(SqlConnection&)>;
    /// Gets the callback's parameter name and argument, returns its answer.
    using CallbackHandler = std::function<QJsonValue(const QString& param, const QJsonValue& arg)>;

    explicit SqlConnection(QObject* parent = nullptr);
    ~SqlConnection() override;

    /// The nine lines the connection module writes, in its order (the Filters text included).
    static QStringList buildParams(const QString& host, const QString& protocol, int port, const QString& transportKey,
                                   const QString& customerKey, const QString& user, const QString& passwordDigest,
                                   int clientVersion);

    QString connectionName() const { return m_connectionName; }
    void setConnectionName(const QString& name) { m_connectionName = name; }
    QString driverName() const { return m_driverName; }
    void setDriverName(const QString& name) { m_driverName = name; }
    bool loginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool on) { m_loginPrompt = on; }
    bool keepConnection() const { return m_keepConnection; }
    void setKeepConnection(bool on) { m_keepConnection = on; }
    /// Ordered "Name=Value" lines; read when the connection opens.
    QStringList& params() { return m_params; }
    const QStringList& params() const { return m_params; }
    /// The value of a parameter line, by case-insensitive name.
    QString paramValue(const QString& name) const;

    /// Whom to trust as the server (read when the connection opens); empty: the installation's
    /// default from the environment.
    const TlsTrust& serverTrust() const { return m_trust; }
    void setServerTrust(const TlsTrust& trust) { m_trust = trust; }

    int connectTimeoutMs() const { return m_connectTimeoutMs; }
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
    int readTimeoutMs() const { return m_readTimeoutMs; }
    void setReadTimeoutMs(int ms) { m_readTimeoutMs = ms; }

    /// Run before every connect (a reconnect too); raising abandons the connect.
    void setBeforeConnect(Event e) { m_beforeConnect = std::move(e); }
    void setAfterConnect(Event e) { m_afterConnect = std::move(e); }
    void setAfterDisconnect(Event e) { m_afterDisconnect = std::move(e); }

    void open();
    void close();
    bool connected() const { return m_connected.load(); }
    /// A call is running (the keep-alive skips its tick then).
    bool busy() const { return m_busy.load(); }
    /// The session is restricted (user without access or inactive).
    bool restrictedSession() const { return m_restricted; }

    /// One request, opening the connection first when closed; returns the answer's "result".
    /// Server errors raise ERemoteError; callbacks run on this thread inside the call.
    /// Blocks the server sends ahead of the answer go to onPart (Transport::PartHandler).
    QCborMap call(QCborMap request, const CallbackHandler& onCallback = {}, const Transport::PartHandler& onPart = {});
    /// The same for a request written straight into its bytes (RequestBytes, without "id"); the
    /// "result" is read in place, without a map being built.
    MessageView call(const RequestBytes& request, const CallbackHandler& onCallback = {},
                     const Transport::PartHandler& onPart = {});

    /// The method's signature (cached per connection).
    MethodSignature describe(const QString& methodName);

protected:
    /// Creates the wire for the parsed parameters; tests replace it.
    virtual std::unique_ptr<Transport> createTransport(const QString& protocol, const Endpoint& endpoint);

private:
    class CallScope;
    /// One call: opens when needed, numbers it, runs the callbacks, maps the failures; `send`
    /// sends request `id` and returns its answer message (a QCborMap or a MessageView).
    template <typename Answer>
    Answer run(const CallbackHandler& onCallback,
               const std::function<Answer(qint64 id, const Transport::CallbackHandler& handler)>& send);
    void openLocked();
    void closeLocked(bool sendDisconnect);
    void dropAfterFailure();
    bool ownedByThisThread() const;

    QString m_connectionName;
    QString m_driverName;
    bool m_loginPrompt = false;
    bool m_keepConnection = true;
    QStringList m_params;
    TlsTrust m_trust;
    int m_connectTimeoutMs = 10000;
    int m_readTimeoutMs = 300000;
    Event m_beforeConnect;
    Event m_afterConnect;
    Event m_afterDisconnect;

    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_busy{false};
    std::unique_ptr<Transport> m_transport;
    qint64 m_nextId = 0;
    std::chrono::steady_clock::time_point m_resultAt{}; // the last call's result came then
    QString m_sessionToken; // the last connect's: a new connect ends it on the server
    bool m_restricted = false;
    QHash<QString, MethodSignature> m_signatures;
};

} // namespace mv::net

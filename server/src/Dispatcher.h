#pragma once
// Turns one request message into its answer: the login, method calls through the registry and
// provider requests through the backend. Every failure becomes an error answer; the access of
// restricted sessions is checked here.

#include "Backend.h"
#include "LoginThrottle.h"
#include "MethodRegistry.h"
#include "RequestLog.h"
#include "ServerSettings.h"
#include "SessionManager.h"

#include "Message.h"

#include <QCborMap>
#include <functional>
#include <memory>

namespace srv {

class Dispatcher {
public:
    /// Sends a callback message ({"id","param","arg"}) to the client; returns its answer, raises
    /// mv::Exception when the client's callback failed.
    using CallbackSender = std::function<QJsonValue(const QCborMap& cb)>;
    /// Sends a message ahead of the answer (a block of a large answer); one-way.
    using PartSender = std::function<void(const QCborMap& message)>;
    /// Master rows per block of a large answer sent in blocks (docs/protocol.md 4.5).
    static constexpr int BlockRows = 1000;

    Dispatcher(const ServerSettings& settings, Backend& backend, const MethodRegistry& methods,
               SessionManager& sessions, RequestLog& log);

    /// `session` is the connection's session; connect sets it, disconnect clears it. `peer` is
    /// the client's address (for the login throttle). A session whose user's row no longer lets
    /// it in (inactive, access, password) is ended.
    QCborMap handle(const QCborMap& request, std::shared_ptr<Session>& session, const CallbackSender& sendCallback,
                    const QString& transport, const QString& peer = QString(), const PartSender& sendPart = {});
    /// The same for a request read in place: a provider's read is served from its bytes, the
    /// other requests from its map.
    QCborMap handle(const mv::net::MessageView& request, std::shared_ptr<Session>& session,
                    const CallbackSender& sendCallback, const QString& transport, const QString& peer = QString(),
                    const PartSender& sendPart = {});

    /// The answer to an internal failure; the failure itself is only logged.
    static QString internalErrorText();

    /// An error answer for a request id.
    static QCborMap errorAnswer(qint64 id, const QString& message, const QString& errorClass = QStringLiteral("Exception"));
    /// Frees what the last request on this thread left to free once its answer is out.
    static void releaseRetired();

private:
    static std::shared_ptr<void>& retired();
    template <typename Request>
    QCborMap dispatch(const Request& request, std::shared_ptr<Session>& session, const CallbackSender& sendCallback,
                      const QString& transport, const QString& peer, const PartSender& sendPart);
    QCborMap connect(const QCborMap& request, std::shared_ptr<Session>& session, const QString& transport,
                     const QString& peer);
    /// Whether the session's user still logs in as the session did; checked again after any
    /// write through the server, and every few seconds for changes made outside it.
    bool stillValid(Session& session);
    QCborMap describe(const QCborMap& request);
    QCborMap call(const QCborMap& request, Session& session, const CallbackSender& sendCallback);
    template <typename Request>
    QCborMap getRecords(const Request& request, Session& session, const PartSender& sendPart);
    QCborMap applyUpdates(const QCborMap& request, Session& session);
    QCborMap execute(const QCborMap& request, Session& session);

    const ServerSettings& m_settings;
    Backend& m_backend;
    const MethodRegistry& m_methods;
    SessionManager& m_sessions;
    RequestLog& m_log;
    LoginThrottle m_throttle;
    std::atomic<quint64> m_writes{1};
};

} // namespace srv

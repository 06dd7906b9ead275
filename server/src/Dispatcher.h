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
    /// The same for a request read in place, answered with the bytes of the answer after
    /// headRoom bytes of room: a provider's read is served from the request's bytes and its
    /// answer written straight into them; the other requests go through their maps.
    QByteArray answer(const mv::net::MessageView& request, std::shared_ptr<Session>& session,
                      const CallbackSender& sendCallback, const QString& transport, const QString& peer = QString(),
                      const PartSender& sendPart = {}, qsizetype headRoom = 0);

    /// The answer to an internal failure; the failure itself is only logged.
    static QString internalErrorText();

    /// An error answer for a request id.
    static QCborMap errorAnswer(qint64 id, const QString& message, const QString& errorClass = QStringLiteral("Exception"));
    /// A provider read's answer, {"id", "result": {"packet", "sameHead" or "parts"}}, as the
    /// bytes encodeMessage would make of its map.
    static QByteArray recordsAnswer(qint64 id, const QByteArray& packet, bool sameHead, qint64 parts,
                                    qsizetype headRoom = 0);
    /// Frees what the last request on this thread left to free once its answer is out.
    static void releaseRetired();
    /// The text the last call on this thread left for its answer to stream (CallContext), or null.
    static std::shared_ptr<StreamedText> takeStreamed();
    /// Writes a frame of `roomAndMessage` (encodeMessage with HeadRoom) with `text` in place of
    /// its marker, unpacked, in pieces to `sink`; false when the marker is not in it (an error
    /// answer), and nothing is written then.
    static bool writeStreamed(const QByteArray& roomAndMessage, const StreamedText& text,
                              const std::function<void(const QByteArray&)>& sink);
    /// The bytes writeStreamed writes for that message.
    static qint64 streamedFrameSize(const QByteArray& roomAndMessage, const StreamedText& text);

private:
    /// A provider read's result, kept out of a map until its answer is written.
    struct Records {
        QByteArray packet;
        bool sameHead = false; ///< the client's head was left out
        qint64 parts = 0;      ///< blocks sent ahead of this last one
        QCborMap toMap() const;
    };

    static std::shared_ptr<void>& retired();
    static std::shared_ptr<StreamedText>& streamed();
    /// The whole answer; with `records`, a provider read that succeeds leaves its result there
    /// instead and the map returned is empty.
    template <typename Request>
    QCborMap dispatch(const Request& request, std::shared_ptr<Session>& session, const CallbackSender& sendCallback,
                      const QString& transport, const QString& peer, const PartSender& sendPart,
                      Records* records = nullptr);
    QCborMap connect(const QCborMap& request, std::shared_ptr<Session>& session, const QString& transport,
                     const QString& peer);
    /// Whether the session's user still logs in as the session did; checked again after any
    /// write through the server, and every few seconds for changes made outside it.
    bool stillValid(Session& session);
    QCborMap describe(const QCborMap& request);
    // The three below leave their inputs in the log entry (the command text, the parameters).
    QCborMap call(const QCborMap& request, Session& session, const CallbackSender& sendCallback, RequestLogEntry& entry);
    template <typename Request>
    Records getRecords(const Request& request, const QString& cls, const QString& provider, Session& session,
                       const PartSender& sendPart, RequestLogEntry& entry);
    QCborMap applyUpdates(const QCborMap& request, Session& session);
    QCborMap execute(const QCborMap& request, Session& session, RequestLogEntry& entry);

    const ServerSettings& m_settings;
    Backend& m_backend;
    const MethodRegistry& m_methods;
    SessionManager& m_sessions;
    RequestLog& m_log;
    LoginThrottle m_throttle;
    std::atomic<quint64> m_writes{1};
};

} // namespace srv

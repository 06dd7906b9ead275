#pragma once
// One client connection's wire: sends a request and returns its answer, handing the callback
// messages that arrive before it to the caller. Blocking, no event loop; failures raise the
// network family.

#include "FilterSettings.h"
#include "Message.h"
#include "Tls.h"

#include <QCborMap>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace mv::net {

struct Endpoint {
    QString host;
    quint16 port = 211;
    int connectTimeoutMs = 10000;
    int readTimeoutMs = 300000;
    FilterSettings filters;
    /// Whom to trust as the server; empty: the installation's default (TlsTrust::fromEnvironment).
    TlsTrust trust;
};

class Transport {
public:
    /// Gets the "cb" member of a callback message, returns the "cbResult" member to answer with.
    using CallbackHandler = std::function<QCborMap(const QCborMap& cb)>;
    /// Gets the "part" member of a part message: a block of the answer sent ahead of it
    /// (docs/protocol.md 4.5). Whatever it raises is raised once the answer is in, so that the
    /// connection stays in step.
    using PartHandler = std::function<void(const QCborMap& part)>;

    virtual ~Transport() = default;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    /// The server has closed the connection since the last answer (checked before a request, so
    /// that nothing is sent into a dead connection).
    virtual bool peerClosed() = 0;
    /// Sends the request once and returns the answer message (a result or an error). Part
    /// messages before it go to onPart; without one they are a protocol error.
    virtual QCborMap exchange(const QCborMap& request, const CallbackHandler& onCallback,
                              const PartHandler& onPart = {}) = 0;
    /// The same for a request already encoded (RequestBytes::message with the frame's room,
    /// FrameCodec::HeadRoom) whose id is `id`: sent and its answer read without a map being built.
    virtual MessageView exchangeEncoded(QByteArray&& roomAndMessage, qint64 id, const CallbackHandler& onCallback,
                                        const PartHandler& onPart = {}) = 0;
    /// Whether the server waits for the answers of callbacks (false over HTTP).
    virtual bool answersCallbacks() const = 0;
    /// The session token sent with every request after connect (HTTP only).
    virtual void setSessionToken(const QString& token) { Q_UNUSED(token); }

    /// "tcp/ip" or "http" (any case); raises mv::Exception for any other protocol.
    static std::unique_ptr<Transport> create(const QString& protocol, const Endpoint& endpoint);

protected:
    /// Hands a part message to onPart, keeping what it raises in `failure`; raises ESocketError
    /// for a part nobody asked for or one of another request.
    static void takePart(const MessageView& msg, qint64 id, const PartHandler& onPart, std::exception_ptr& failure);
};

} // namespace mv::net

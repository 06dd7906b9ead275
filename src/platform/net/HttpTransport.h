#pragma once
// One POST /zm/rpc per request on a persistent HTTP/1.1 connection; the answer's body streams
// the callback frames, then the answer frame. A failure of the exchange itself raises
// EHTTPProtocolPeer.

#include "FrameCodec.h"
#include "Socket.h"
#include "Transport.h"

namespace mv::net {

class HttpTransport : public Transport {
public:
    explicit HttpTransport(const Endpoint& endpoint);
    void open() override;
    void close() override;
    bool isOpen() const override { return m_socket.isOpen(); }
    bool peerClosed() override { return m_socket.peerClosed(); }
    QCborMap exchange(const QCborMap& request, const CallbackHandler& onCallback) override;
    bool answersCallbacks() const override { return false; }
    void setSessionToken(const QString& token) override { m_session = token; }

private:
    QCborMap readAnswer(const CallbackHandler& onCallback);

    Endpoint m_endpoint;
    FrameCodec m_codec;
    Socket m_socket;
    QString m_session;
};

} // namespace mv::net

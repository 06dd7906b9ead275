#pragma once
// One POST /zm/rpc per request on a persistent HTTP/1.1 connection; the answer's body streams
// the callback frames, then the answer frame. A failure of the exchange itself raises
// EHTTPProtocolPeer.

#include "SocketTransport.h"

namespace mv::net {

class HttpTransport : public SocketTransport {
public:
    using SocketTransport::SocketTransport;
    void close() override;
    QCborMap exchange(const QCborMap& request, const CallbackHandler& onCallback) override;
    bool answersCallbacks() const override { return false; }
    void setSessionToken(const QString& token) override { m_session = token; }

private:
    QCborMap readAnswer(const CallbackHandler& onCallback);

    QString m_session;
};

} // namespace mv::net

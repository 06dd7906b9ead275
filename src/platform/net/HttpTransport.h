#pragma once
// One POST /zm/rpc per request on a persistent HTTP/1.1 connection; the answer's body streams
// the callback frames, then the answer frame. A failure of the exchange itself raises
// EHTTPProtocolPeer. The first request of a connection carries the proof of the transport key
// (X-ZM-Proof, hex).

#include "SocketTransport.h"

namespace mv::net {

class HttpTransport : public SocketTransport {
public:
    using SocketTransport::SocketTransport;
    void open() override;
    void close() override;
    QCborMap exchange(const QCborMap& request, const CallbackHandler& onCallback,
                      const PartHandler& onPart = {}) override;
    MessageView exchangeEncoded(QByteArray&& roomAndMessage, qint64 id, const CallbackHandler& onCallback,
                                const PartHandler& onPart = {}) override;
    bool answersCallbacks() const override { return false; }
    void setSessionToken(const QString& token) override { m_session = token; }

private:
    MessageView readAnswer(const CallbackHandler& onCallback, const PartHandler& onPart, qint64 id);
    /// Posts one frame and reads the answer of request `id`; a login's bytes are wiped once sent.
    MessageView post(QByteArray& frame, qint64 id, bool login, const CallbackHandler& onCallback,
                  const PartHandler& onPart);

    QString m_session;
    bool m_proofSent = false;
};

} // namespace mv::net

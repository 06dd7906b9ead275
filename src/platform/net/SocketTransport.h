#pragma once
// What both transports share: one TLS connection to the endpoint, opened with its timeouts and
// checked against the endpoint's trust, the proof of the transport key, and the frame codec of
// the endpoint's filters.

#include "FrameCodec.h"
#include "Socket.h"
#include "Transport.h"

namespace mv::net {

class SocketTransport : public Transport {
public:
    explicit SocketTransport(const Endpoint& endpoint);
    /// Connects, runs the TLS handshake and checks the server; nothing is sent to a server that
    /// does not match the trust.
    void open() override;
    void close() override;
    bool isOpen() const override { return m_socket.isOpen(); }
    bool peerClosed() override { return m_socket.peerClosed(); }
    /// The last open resumed an earlier TLS session.
    bool resumed() const { return m_socket.tlsResumed(); }

protected:
    /// The proof of the transport key for this connection (empty without the PC1 filter).
    QByteArray proof() const;

    Endpoint m_endpoint;
    FrameCodec m_codec;
    Socket m_socket;
};

} // namespace mv::net

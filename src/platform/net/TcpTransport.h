#pragma once
// Frames both ways on one socket; callbacks are answered on the same socket.

#include "FrameCodec.h"
#include "Socket.h"
#include "Transport.h"

namespace mv::net {

class TcpTransport : public Transport {
public:
    explicit TcpTransport(const Endpoint& endpoint);
    void open() override;
    void close() override;
    bool isOpen() const override { return m_socket.isOpen(); }
    bool peerClosed() override { return m_socket.peerClosed(); }
    QCborMap exchange(const QCborMap& request, const CallbackHandler& onCallback) override;
    bool answersCallbacks() const override { return true; }

private:
    Endpoint m_endpoint;
    FrameCodec m_codec;
    Socket m_socket;
};

} // namespace mv::net

#pragma once
// What both transports share: one socket to the endpoint, opened with its timeouts, and the
// frame codec of the endpoint's filters.

#include "FrameCodec.h"
#include "Socket.h"
#include "Transport.h"

namespace mv::net {

class SocketTransport : public Transport {
public:
    explicit SocketTransport(const Endpoint& endpoint);
    void open() override;
    void close() override;
    bool isOpen() const override { return m_socket.isOpen(); }
    bool peerClosed() override { return m_socket.peerClosed(); }

protected:
    Endpoint m_endpoint;
    FrameCodec m_codec;
    Socket m_socket;
};

} // namespace mv::net

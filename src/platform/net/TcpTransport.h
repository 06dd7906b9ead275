#pragma once
// Frames both ways on one socket; callbacks are answered on the same socket.

#include "SocketTransport.h"

namespace mv::net {

class TcpTransport : public SocketTransport {
public:
    using SocketTransport::SocketTransport;
    QCborMap exchange(const QCborMap& request, const CallbackHandler& onCallback) override;
    bool answersCallbacks() const override { return true; }
};

} // namespace mv::net

#pragma once
// Frames both ways on one TLS connection, after the proof of the transport key; callbacks are
// answered on the same connection.

#include "SocketTransport.h"

namespace mv::net {

class TcpTransport : public SocketTransport {
public:
    using SocketTransport::SocketTransport;
    /// Also sends the proof of the transport key: "PC1", 1, then its 32 bytes.
    void open() override;
    QCborMap exchange(const QCborMap& request, const CallbackHandler& onCallback,
                      const PartHandler& onPart = {}) override;
    MessageView exchangeEncoded(QByteArray&& roomAndMessage, qint64 id, const CallbackHandler& onCallback,
                                const PartHandler& onPart = {}) override;
    bool answersCallbacks() const override { return true; }

    static constexpr char ProofTag[4] = {'P', 'C', '1', 1};

private:
    /// Reads the answer of request `id`, handing callbacks and parts on.
    MessageView receive(qint64 id, const CallbackHandler& onCallback, const PartHandler& onPart);
};

} // namespace mv::net

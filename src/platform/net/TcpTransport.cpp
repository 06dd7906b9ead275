/*
 * Client side of the frame protocol over one TLS socket. open() sends the transport-key proof
 * right after the TLS connection is up. Both exchange paths write one framed request, then read
 * frames until the answer with the same id arrives. Parts that arrive in between go to onPart.
 * Callbacks that arrive in between are answered on the same socket before reading goes on. The
 * codec's head room lets each message be framed in place without another copy.
 */
#include "TcpTransport.h"

#include "Exceptions.h"
#include "Message.h"

#include <QCborValue>

namespace mv::net {

void TcpTransport::open()
{
    SocketTransport::open();
    // The 4-byte tag and the proof go out in one write, and both buffers are wiped afterwards. An
    // empty proof sends nothing, and the first frame follows the handshake directly.
    QByteArray p = proof();
    if (!p.isEmpty()) {
        QByteArray out = QByteArray(ProofTag, 4) + p;
        m_socket.writeAll(out);
        out.fill('\0');
        p.fill('\0');
    }
}

QCborMap TcpTransport::exchange(const QCborMap& request, const CallbackHandler& onCallback, const PartHandler& onPart)
{
    // A request without "id" gets -1, the same value the server puts on errors that belong to no
    // request (see receive).
    const qint64 id = request.value(QLatin1String("id")).toInteger(-1);
    const bool login = request.value(QLatin1String("op")).toString() == QLatin1String("connect");
    QByteArray message = encodeMessage(request, FrameCodec::HeadRoom);
    // A login's bytes are wiped after sending, so its frame is a buffer of its own.
    QByteArray frame = m_codec.encodeInPlace(login ? QByteArray(message) : std::move(message));
    m_socket.writeAll(frame);
    if (login) {
        // The login's digest goes no further than the socket.
        message.fill('\0');
        frame.fill('\0');
    }
    return receive(id, onCallback, onPart).toMap();
}

MessageView TcpTransport::exchangeEncoded(QByteArray&& roomAndMessage, qint64 id, const CallbackHandler& onCallback,
                                          const PartHandler& onPart)
{
    m_socket.writeAll(m_codec.encodeInPlace(std::move(roomAndMessage)));
    return receive(id, onCallback, onPart);
}

MessageView TcpTransport::receive(qint64 id, const CallbackHandler& onCallback, const PartHandler& onPart)
{
    std::exception_ptr partFailure;
    for (;;) {
        MessageView msg(m_codec.read(m_socket));
        if (msg.contains(QLatin1String("part"))) {
            // A failing part is remembered instead of thrown, so the rest of the frames up to the
            // answer are still read off the socket.
            takePart(msg, id, onPart, partFailure);
            continue;
        }
        if (msg.contains(QLatin1String("cb"))) {
            // Each callback's reply goes back as a "cbResult" frame before the next frame is read.
            QCborMap reply = onCallback(msg.value(QLatin1String("cb")).toMap());
            m_socket.writeAll(m_codec.encodeInPlace(encodeMessage(QCborMap{{QStringLiteral("cbResult"), reply}}, FrameCodec::HeadRoom)));
            continue;
        }
        // The server refused the connection or the frame before reading a request: it says why.
        if (msg.contains(QLatin1String("error")) && msg.value(QLatin1String("id")).toInteger(-2) == -1)
            throw ESocketError(msg.value(QLatin1String("error")).toView().value(QLatin1String("message")).toString());
        // The default of -2 means an answer without "id" never matches a request id and is never
        // taken for the refusal above.
        if (msg.value(QLatin1String("id")).toInteger(-2) != id)
            throw ESocketError(QStringLiteral("Resposta do servidor fora de ordem."));
        // When the answer itself carries an error, it is returned and the part failure is dropped,
        // so the server's reason is what surfaces.
        if (partFailure && !msg.contains(QLatin1String("error")))
            std::rethrow_exception(partFailure);
        return msg;
    }
}

} // namespace mv::net

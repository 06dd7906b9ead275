/*
 * Sends each request as one POST on a persistent connection and reads the answer body as a stream
 * of frames. exchange and exchangeEncoded encode a frame, and post writes the HTTP head and the
 * frame and then calls readAnswer. readAnswer hands part frames to takePart and callback frames to
 * onCallback, and returns the first other frame as the answer. The session token and the
 * per-connection proof flag are the state shared across calls. open resets the proof flag and
 * close drops the session.
 */
#include "HttpTransport.h"

#include "Exceptions.h"
#include "Http.h"
#include "Message.h"

#include <QCborValue>

namespace mv::net {

void HttpTransport::open()
{
    SocketTransport::open();
    // A new connection sends the proof again on its first request.
    m_proofSent = false;
}

void HttpTransport::close()
{
    SocketTransport::close();
    m_session.clear();
}

QCborMap HttpTransport::exchange(const QCborMap& request, const CallbackHandler& onCallback, const PartHandler& onPart)
{
    // A request whose op is "connect" counts as a login, and its bytes are zeroed after sending.
    const bool login = request.value(QLatin1String("op")).toString() == QLatin1String("connect");
    QByteArray message = encodeMessage(request, FrameCodec::HeadRoom);
    // A login's frame is a buffer of its own, so that both can be wiped.
    QByteArray frame = m_codec.encodeInPlace(login ? QByteArray(message) : std::move(message));
    if (login)
        message.fill('\0');
    return post(frame, request.value(QLatin1String("id")).toInteger(-1), login, onCallback, onPart).toMap();
}

MessageView HttpTransport::exchangeEncoded(QByteArray&& roomAndMessage, qint64 id, const CallbackHandler& onCallback,
                                           const PartHandler& onPart)
{
    QByteArray frame = m_codec.encodeInPlace(std::move(roomAndMessage));
    return post(frame, id, false, onCallback, onPart);
}

MessageView HttpTransport::post(QByteArray& frame, qint64 id, bool login, const CallbackHandler& onCallback,
                             const PartHandler& onPart)
{
    // The connection is opened lazily, for example after a close caused by an error or by
    // "Connection: close".
    if (!m_socket.isOpen())
        open();
    QByteArray head = "POST /zm/rpc HTTP/1.1\r\nHost: " + m_endpoint.host.toUtf8() + ':'
                      + QByteArray::number(m_endpoint.port)
                      + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                      + QByteArray::number(frame.size()) + "\r\n";
    if (!m_session.isEmpty())
        head += "X-ZM-Session: " + m_session.toUtf8() + "\r\n";
    // The proof goes only on the first request after open. The flag is set even when proof() is
    // empty, so an empty proof is not retried.
    if (!m_proofSent) {
        const QByteArray p = proof();
        if (!p.isEmpty())
            head += "X-ZM-Proof: " + p.toHex() + "\r\n";
        m_proofSent = true;
    }
    head += "\r\n";
    // Head and frame go out in one buffer and one write.
    QByteArray out = head + frame;
    m_socket.writeAll(out);
    if (login) {
        // The login's digest goes no further than the socket.
        for (QByteArray* b : {&frame, &out})
            b->fill('\0');
    }
    try {
        MessageView answer = readAnswer(onCallback, onPart, id);
        // A missing id reads as -2, which no request id of -1 or above matches, so an answer
        // without an id is refused.
        if (answer.value(QLatin1String("id")).toInteger(-2) != id)
            throw EHTTPProtocolPeer(QStringLiteral("Resposta HTTP fora de ordem."));
        return answer;
    } catch (const EHTTPProtocolPeer&) {
        throw;
    } catch (const ENetworkError& e) {
        throw EHTTPProtocolPeer(QStringLiteral("Falha na resposta HTTP: %1").arg(e.message()));
    }
}

MessageView HttpTransport::readAnswer(const CallbackHandler& onCallback, const PartHandler& onPart, qint64 id)
{
    const http::Head head = http::readHead(m_socket);
    const QList<QByteArray> status = head.startLine.split(' ');
    // The code checks only the version prefix and that a status field exists. "HTTP/1.1 503
    // Service Unavailable" passes, with status[1] equal to "503".
    if (status.size() < 2 || !status[0].startsWith("HTTP/1."))
        throw EHTTPProtocolPeer(QStringLiteral("Resposta HTTP inválida."));
    const bool closeAfter = head.header("Connection").trimmed().toLower() == "close";
    if (status[1] != "200") {
        // The server's short text says why, in Portuguese.
        QString why;
        const qint64 length = head.contentLength();
        // A reason is read only for a short text/plain body of at most 4096 bytes. Other bodies
        // are left unread, and the socket is closed just below, so nothing stale is read later.
        if (length > 0 && length <= 4096 && head.header("Content-Type").startsWith("text/plain")) {
            http::FixedReader body(m_socket, static_cast<std::size_t>(length));
            why = QString::fromUtf8(body.readExact(std::size_t(length))).trimmed();
        }
        m_socket.close();
        // mid(9) skips "HTTP/1.x " so the example above becomes "HTTP 503 Service Unavailable".
        const QString status = QStringLiteral("HTTP %1").arg(QString::fromLatin1(head.startLine.mid(9)));
        throw EHTTPProtocolPeer(why.isEmpty() ? status : status + QStringLiteral(": ") + why);
    }

    std::exception_ptr partFailure;
    // Generic over both body readers. Part and callback frames may precede the answer, and the
    // first frame that is neither ends the loop.
    auto readFrom = [&](auto& body) {
        for (;;) {
            MessageView msg(m_codec.read(body));
            if (msg.contains(QLatin1String("part"))) {
                takePart(msg, id, onPart, partFailure);
                continue;
            }
            if (msg.contains(QLatin1String("cb"))) {
                onCallback(msg.value(QLatin1String("cb")).toMap());
                continue;
            }
            // The rest of the body is skipped, so the next response starts at the socket's current
            // position.
            body.drain();
            return msg;
        }
    };
    MessageView answer;
    if (head.chunked()) {
        http::ChunkedReader body(m_socket);
        answer = readFrom(body);
    } else {
        const qint64 length = head.contentLength();
        // A body must fit one largest frame: its four-byte length plus a body of up to MaxFrame.
        if (length < 0 || length > static_cast<qint64>(FrameCodec::MaxFrame) + 4)
            throw EHTTPProtocolPeer(QStringLiteral("Resposta HTTP sem tamanho válido."));
        http::FixedReader body(m_socket, static_cast<std::size_t>(length));
        answer = readFrom(body);
    }
    if (closeAfter)
        m_socket.close();
    // A part failure is rethrown only when the answer carries no error; the server's error
    // otherwise takes precedence.
    if (partFailure && !answer.contains(QLatin1String("error")))
        std::rethrow_exception(partFailure);
    return answer;
}

} // namespace mv::net

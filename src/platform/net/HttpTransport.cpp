#include "HttpTransport.h"

#include "Exceptions.h"
#include "Http.h"
#include "Message.h"

#include <QCborValue>

namespace mv::net {

void HttpTransport::close()
{
    SocketTransport::close();
    m_session.clear();
}

QCborMap HttpTransport::exchange(const QCborMap& request, const CallbackHandler& onCallback)
{
    if (!m_socket.isOpen())
        open();
    const QByteArray frame = m_codec.encode(encodeMessage(request));
    QByteArray head = "POST /zm/rpc HTTP/1.1\r\nHost: " + m_endpoint.host.toUtf8() + ':'
                      + QByteArray::number(m_endpoint.port)
                      + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                      + QByteArray::number(frame.size()) + "\r\n";
    if (!m_session.isEmpty())
        head += "X-ZM-Session: " + m_session.toUtf8() + "\r\n";
    head += "\r\n";
    m_socket.writeAll(head + frame);
    try {
        QCborMap answer = readAnswer(onCallback);
        if (answer.value(QLatin1String("id")).toInteger(-2) != request.value(QLatin1String("id")).toInteger(-1))
            throw EHTTPProtocolPeer(QStringLiteral("Resposta HTTP fora de ordem."));
        return answer;
    } catch (const EHTTPProtocolPeer&) {
        throw;
    } catch (const ENetworkError& e) {
        throw EHTTPProtocolPeer(QStringLiteral("Falha na resposta HTTP: %1").arg(e.message()));
    }
}

QCborMap HttpTransport::readAnswer(const CallbackHandler& onCallback)
{
    const http::Head head = http::readHead(m_socket);
    const QList<QByteArray> status = head.startLine.split(' ');
    if (status.size() < 2 || !status[0].startsWith("HTTP/1."))
        throw EHTTPProtocolPeer(QStringLiteral("Resposta HTTP inválida."));
    const bool closeAfter = head.header("Connection").trimmed().toLower() == "close";
    if (status[1] != "200")
        throw EHTTPProtocolPeer(QStringLiteral("HTTP %1").arg(QString::fromLatin1(head.startLine.mid(9))));

    auto readFrom = [&](auto& body) {
        for (;;) {
            QCborMap msg = decodeMessage(m_codec.read(body));
            if (msg.contains(QLatin1String("cb"))) {
                onCallback(msg.value(QLatin1String("cb")).toMap());
                continue;
            }
            body.drain();
            return msg;
        }
    };
    QCborMap answer;
    if (head.chunked()) {
        http::ChunkedReader body(m_socket);
        answer = readFrom(body);
    } else {
        const qint64 length = head.contentLength();
        if (length < 0 || length > static_cast<qint64>(FrameCodec::MaxFrame) + 4)
            throw EHTTPProtocolPeer(QStringLiteral("Resposta HTTP sem tamanho válido."));
        http::FixedReader body(m_socket, static_cast<std::size_t>(length));
        answer = readFrom(body);
    }
    if (closeAfter)
        m_socket.close();
    return answer;
}

} // namespace mv::net

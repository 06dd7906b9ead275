/*
 * Picks the transport for a protocol name, and hands part messages of an answer to the caller's
 * handler while holding back what that handler raises until the whole answer has been read.
 */
#include "Transport.h"

#include "Exceptions.h"
#include "HttpTransport.h"
#include "TcpTransport.h"

namespace mv::net {

std::unique_ptr<Transport> Transport::create(const QString& protocol, const Endpoint& endpoint)
{
    // Blanks and case are dropped, so " HTTP " and "Tcp/IP" both match.
    const QString p = protocol.trimmed().toLower();
    if (p == QLatin1String("tcp/ip"))
        return std::make_unique<TcpTransport>(endpoint);
    if (p == QLatin1String("http"))
        return std::make_unique<HttpTransport>(endpoint);
    throw Exception(QStringLiteral("Protocolo de comunicação inválido: %1.").arg(protocol));
}

void Transport::takePart(const MessageView& msg, qint64 id, const PartHandler& onPart, std::exception_ptr& failure)
{
    if (!onPart || msg.value(QLatin1String("id")).toInteger(-2) != id)
        throw ESocketError(QStringLiteral("Resposta do servidor fora de ordem."));
    // Only the first failure is kept; later parts of the same answer are still checked for order
    // above but are not handed on.
    if (failure)
        return; // the rest of the answer is only read to its end
    try {
        onPart(msg.value(QLatin1String("part")).toMap());
    } catch (...) {
        failure = std::current_exception();
    }
}

} // namespace mv::net

#include "Transport.h"

#include "Exceptions.h"
#include "HttpTransport.h"
#include "TcpTransport.h"

namespace mv::net {

std::unique_ptr<Transport> Transport::create(const QString& protocol, const Endpoint& endpoint)
{
    const QString p = protocol.trimmed().toLower();
    if (p == QLatin1String("tcp/ip"))
        return std::make_unique<TcpTransport>(endpoint);
    if (p == QLatin1String("http"))
        return std::make_unique<HttpTransport>(endpoint);
    throw Exception(QStringLiteral("Protocolo de comunicação inválido: %1.").arg(protocol));
}

} // namespace mv::net

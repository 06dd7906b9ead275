#include "TcpTransport.h"

#include "Exceptions.h"
#include "Message.h"

#include <QCborValue>

namespace mv::net {

QCborMap TcpTransport::exchange(const QCborMap& request, const CallbackHandler& onCallback)
{
    const qint64 id = request.value(QLatin1String("id")).toInteger(-1);
    m_socket.writeAll(m_codec.encode(encodeMessage(request)));
    for (;;) {
        QCborMap msg = decodeMessage(m_codec.read(m_socket));
        if (msg.contains(QLatin1String("cb"))) {
            QCborMap reply = onCallback(msg.value(QLatin1String("cb")).toMap());
            m_socket.writeAll(m_codec.encode(encodeMessage(QCborMap{{QStringLiteral("cbResult"), reply}})));
            continue;
        }
        if (msg.value(QLatin1String("id")).toInteger(-2) != id)
            throw ESocketError(QStringLiteral("Resposta do servidor fora de ordem."));
        return msg;
    }
}

} // namespace mv::net

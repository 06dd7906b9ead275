#include "Message.h"

#include "Exceptions.h"

#include <QCborValue>

namespace mv::net {

QByteArray encodeMessage(const QCborMap& message)
{
    return QCborValue(message).toCbor();
}

QCborMap decodeMessage(const QByteArray& bytes)
{
    QCborParserError err{};
    const QCborValue v = QCborValue::fromCbor(bytes, &err);
    if (err.error != QCborError::NoError || !v.isMap() || err.offset != bytes.size())
        throw ESocketError(QStringLiteral("Mensagem inválida."));
    return v.toMap();
}

} // namespace mv::net

#include "ProviderConnection.h"

#include "Exceptions.h"
#include "PacketCodec.h"

#include <QCborValue>

namespace mv::net {
namespace {

class RemoteProvider : public mv::data::Provider {
public:
    RemoteProvider(ProviderConnection& owner, QString name) : m_owner(owner), m_name(std::move(name)) {}

    mv::data::DataPacket getRecords(const QString& commandText, const mv::data::Params& params,
                                    int packetRecords) override
    {
        return m_owner.getRecords(m_name, commandText, params, packetRecords);
    }
    mv::data::ApplyResult applyUpdates(const mv::data::Delta& delta, int maxErrors) override
    {
        return m_owner.applyUpdates(m_name, delta, maxErrors);
    }
    void execute(const QString& commandText, const mv::data::Params& params) override
    {
        m_owner.execute(m_name, commandText, params);
    }

private:
    ProviderConnection& m_owner;
    QString m_name;
};

} // namespace

ProviderConnection::ProviderConnection(QObject* parent) : QObject(parent) {}

SqlConnection& ProviderConnection::requireConnection() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("%1: conexão com o servidor não definida.").arg(m_serverClassName));
    return *m_connection;
}

QCborMap ProviderConnection::request(const char* op, const QString& provider) const
{
    return QCborMap{{QStringLiteral("op"), QString::fromLatin1(op)},
                    {QStringLiteral("class"), m_serverClassName},
                    {QStringLiteral("provider"), provider}};
}

mv::data::DataPacket ProviderConnection::getRecords(const QString& provider, const QString& commandText,
                                                    const mv::data::Params& params, int packetRecords)
{
    SqlConnection& c = requireConnection();
    QCborMap req = request("getRecords", provider);
    req.insert(QStringLiteral("commandText"), commandText);
    if (!params.isEmpty())
        req.insert(QStringLiteral("params"), mv::data::encodeParams(params));
    req.insert(QStringLiteral("packetRecords"), packetRecords);
    mv::data::PacketHead known;
    {
        std::lock_guard lock(m_headsMutex);
        known = m_heads.value(provider);
    }
    if (!known.digest.isEmpty())
        req.insert(QStringLiteral("knownHead"), known.digest);
    const QCborMap result = c.call(req);
    const QByteArray bytes = result.value(QLatin1String("packet")).toByteArray();
    if (result.value(QLatin1String("sameHead")).toBool()) {
        if (known.digest.isEmpty())
            throw ESocketError(QStringLiteral("Resposta do servidor sem a definição dos campos."));
        return mv::data::decodePacketAfterHead(bytes, known.def);
    }
    mv::data::PacketHead head;
    mv::data::DataPacket packet = mv::data::decodePacket(bytes, head);
    std::lock_guard lock(m_headsMutex);
    if (head.digest.isEmpty())
        m_heads.remove(provider);
    else
        m_heads.insert(provider, std::move(head));
    return packet;
}

mv::data::ApplyResult ProviderConnection::applyUpdates(const QString& provider, const mv::data::Delta& delta,
                                                       int maxErrors)
{
    SqlConnection& c = requireConnection();
    QCborMap req = request("applyUpdates", provider);
    req.insert(QStringLiteral("maxErrors"), maxErrors);
    req.insert(QStringLiteral("delta"), mv::data::encodeDelta(delta));
    const QCborMap result = c.call(req);
    return mv::data::decodeApplyResult(result.value(QLatin1String("applyResult")).toByteArray());
}

qint64 ProviderConnection::execute(const QString& provider, const QString& commandText, const mv::data::Params& params)
{
    SqlConnection& c = requireConnection();
    QCborMap req = request("execute", provider);
    req.insert(QStringLiteral("commandText"), commandText);
    if (!params.isEmpty())
        req.insert(QStringLiteral("params"), mv::data::encodeParams(params));
    return c.call(req).value(QLatin1String("rowsAffected")).toInteger();
}

std::unique_ptr<mv::data::Provider> ProviderConnection::provider(const QString& provider)
{
    return std::make_unique<RemoteProvider>(*this, provider);
}

} // namespace mv::net

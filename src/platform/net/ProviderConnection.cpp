/*
 * Carries a server class's provider operations over the shared SqlConnection and decodes the
 * answers. records serves both getRecords and fetchRecords: it writes the request straight into
 * bytes, names the last packet head cached for that provider, and gathers an answer that may come
 * in several blocks into one DataPacket. applyUpdates and execute build QCborMap requests from
 * request(). m_heads is shared by every call and read or written only under m_headsMutex.
 * RemoteProvider forwards the dataset-facing Provider calls to its owner, adding its provider
 * name.
 */
#include "ProviderConnection.h"

#include "Exceptions.h"
#include "PacketCodec.h"

#include <QCborValue>

namespace mv::net {
namespace {

/// Holds its connection weakly: a dataset that outlives its window's connection object fails
/// instead of crashing.
class RemoteProvider final : public mv::data::Provider {
public:
    RemoteProvider(ProviderConnection& owner, QString name) : m_owner(&owner), m_name(std::move(name)) {}

    mv::data::DataPacket getRecords(const QString& commandText, const mv::data::Params& params,
                                    int packetRecords) override
    {
        return owner().getRecords(m_name, commandText, params, packetRecords);
    }
    mv::data::DataPacket fetchRecords(const QString& commandText, const mv::data::Params& params,
                                      int packetRecords) override
    {
        return owner().fetchRecords(m_name, commandText, params, packetRecords);
    }
    mv::data::ApplyResult applyUpdates(const mv::data::Delta& delta, int maxErrors) override
    {
        return owner().applyUpdates(m_name, delta, maxErrors);
    }
    void execute(const QString& commandText, const mv::data::Params& params) override
    {
        owner().execute(m_name, commandText, params);
    }

private:
    // Every forwarded call passes through here. The QPointer clears itself when the
    // ProviderConnection is destroyed, so a later call throws EDatabaseError naming the provider.
    ProviderConnection& owner() const
    {
        if (!m_owner)
            throw EDatabaseError(QStringLiteral("%1: a conexão do provedor não existe mais.").arg(m_name));
        return *m_owner;
    }

    QPointer<ProviderConnection> m_owner;
    QString m_name;
};

} // namespace

ProviderConnection::ProviderConnection(QObject* parent) : QObject(parent) {}

// m_connection is a QPointer as well, so a connection that was never set and one already destroyed
// both throw.
SqlConnection& ProviderConnection::requireConnection() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("%1: conexão com o servidor não definida.").arg(m_serverClassName));
    return *m_connection;
}

QCborMap ProviderConnection::request(const char* op, const QString& provider) const
{
    // Members added by Latin-1 key: finding a key among QString ones costs more than the
    // rest of a key navigation's request.
    QCborMap m;
    m.insert(QLatin1String("op"), QLatin1String(op));
    m.insert(QLatin1String("class"), m_serverClassName);
    m.insert(QLatin1String("provider"), provider);
    return m;
}

mv::data::DataPacket ProviderConnection::getRecords(const QString& provider, const QString& commandText,
                                                    const mv::data::Params& params, int packetRecords)
{
    return records(provider, commandText, params, packetRecords, mv::data::RowForm::Rows);
}

mv::data::DataPacket ProviderConnection::fetchRecords(const QString& provider, const QString& commandText,
                                                      const mv::data::Params& params, int packetRecords)
{
    return records(provider, commandText, params, packetRecords, mv::data::RowForm::Columns);
}

// form decides whether rows land in packet.rows or in the typed store behind packet.columns.
mv::data::DataPacket ProviderConnection::records(const QString& provider, const QString& commandText,
                                                 const mv::data::Params& params, int packetRecords,
                                                 mv::data::RowForm form)
{
    SqlConnection& c = requireConnection();
    // Written straight into its bytes: every list, search and navigation sends one.
    RequestBytes req;
    req.text(QLatin1String("op"), QStringLiteral("getRecords"));
    req.text(QLatin1String("class"), m_serverClassName);
    req.text(QLatin1String("provider"), provider);
    req.text(QLatin1String("commandText"), commandText);
    if (!params.isEmpty())
        req.bytes(QLatin1String("params"), mv::data::encodeParams(params));
    req.integer(QLatin1String("packetRecords"), packetRecords);
    // The cached head is copied and the lock released before the call, so the mutex is never held
    // across network traffic.
    mv::data::PacketHead known;
    {
        std::lock_guard lock(m_headsMutex);
        known = m_heads.value(provider);
    }
    // With no cached digest, nothing is named and the server has to send the full head.
    if (!known.digest.isEmpty())
        req.bytes(QLatin1String("knownHead"), known.digest);
    // A large answer comes in blocks: each is decoded as it arrives, while the server steps
    // the next one.
    req.boolean(QLatin1String("blocks"), true);
    mv::data::DataPacket packet;
    mv::data::PacketHead head;
    // blocks counts the blocks taken so far; cells keeps a running total of rows times fields
    // across all of them.
    qint64 blocks = 0;
    qint64 cells = 0;
    const bool columns = form == mv::data::RowForm::Columns;
    // In column form rows are counted in the column store, because further blocks append there
    // rather than to rows.
    auto rowCount = [columns](const mv::data::DataPacket& p) {
        return qint64(columns ? p.columns->count : p.rows.size());
    };
    // Parts come as maps, the answer as a view of its bytes: both are read alike.
    auto take = [&](const auto& block) {
        const QByteArray bytes = block.value(QLatin1String("packet")).toByteArray();
        // The post-increment makes the first call, and only it, take the head branch below.
        if (blocks++ > 0) {
            // A further block: rows alone, of the first block's head; in columns, read straight
            // after the rows before it.
            const qint64 before = rowCount(packet);
            mv::data::DataPacket more = columns ? mv::data::decodePacketAfterHead(bytes, packet.def, *packet.columns)
                                                : mv::data::decodePacketAfterHead(bytes, packet.def, form);
            // Each block is within the decoder's limit; so must be all of them together.
            const qint64 added = columns ? rowCount(packet) - before : rowCount(more);
            // A block adding 100 rows of 5 fields adds 500; a packet with no fields still counts 1
            // per row.
            cells += added * std::max<qint64>(1, packet.def.fields.size());
            if (cells > mv::data::decodedValueLimitNow())
                throw mv::data::ECodecError(QStringLiteral("Pacote de dados com valores demais."));
            if (!columns)
                packet.rows.insert(packet.rows.end(), std::make_move_iterator(more.rows.begin()),
                                   std::make_move_iterator(more.rows.end()));
            // The last block decoded decides whether the packet is complete.
            packet.complete = more.complete;
            return;
        }
        // sameHead means the server left the head out because it matches knownHead, so the cached
        // definition is used. Without a cached digest, no knownHead was sent and the answer cannot
        // be decoded.
        if (block.value(QLatin1String("sameHead")).toBool()) {
            if (known.digest.isEmpty())
                throw ESocketError(QStringLiteral("Resposta do servidor sem a definição dos campos."));
            packet = mv::data::decodePacketAfterHead(bytes, known.def, form);
            head = known;
        } else {
            packet = mv::data::decodePacket(bytes, head, form);
        }
        // The running total starts from the first block alone.
        cells = rowCount(packet) * std::max<qint64>(1, packet.def.fields.size());
    };
    // call runs take on each part as it arrives, then returns the final answer, which is itself
    // the last block.
    const MessageView result = c.call(req, {}, take);
    // parts is the number of parts before the final answer. With parts 2, take must already have
    // run twice, and the answer is the third block.
    if (result.value(QLatin1String("parts")).toInteger(0) != blocks)
        throw ESocketError(QStringLiteral("Resposta do servidor incompleta: faltam blocos de registros."));
    take(result);
    // Reached only after a full decode, so a failed call leaves the cache untouched. An answer
    // without a digest removes the entry, so the next request names no stale head.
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
    req.insert(QLatin1String("maxErrors"), maxErrors);
    req.insert(QLatin1String("delta"), mv::data::encodeDelta(delta));
    const QCborMap result = c.call(req);
    return mv::data::decodeApplyResult(result.value(QLatin1String("applyResult")).toByteArray());
}

qint64 ProviderConnection::execute(const QString& provider, const QString& commandText, const mv::data::Params& params)
{
    SqlConnection& c = requireConnection();
    QCborMap req = request("execute", provider);
    req.insert(QLatin1String("commandText"), commandText);
    if (!params.isEmpty())
        req.insert(QLatin1String("params"), mv::data::encodeParams(params));
    // An answer without rowsAffected gives 0.
    return c.call(req).value(QLatin1String("rowsAffected")).toInteger();
}

// Each call returns a new RemoteProvider owned by the caller; it does not keep this object alive.
std::unique_ptr<mv::data::Provider> ProviderConnection::provider(const QString& provider)
{
    return std::make_unique<RemoteProvider>(*this, provider);
}

} // namespace mv::net

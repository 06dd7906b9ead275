/*
 * Adapts the transport's Backend interface to one DataService, which it creates from the database
 * file and owns. Each call forwards to the matching DataService method; only the user rows are
 * turned into LoginUser values. Both login checks go through DataService::authenticate, and the
 * two encoded-record calls share its getRecordsEncoded.
 */
#include "DataServiceBackend.h"

#include "DataService.h"

namespace srv {

DataServiceBackend::DataServiceBackend(const QString& databaseFile)
    : m_service(std::make_unique<DataService>(databaseFile))
{
}

// The empty string list sits before the limits in DataService's constructor; only the limits
// differ from the other constructor.
DataServiceBackend::DataServiceBackend(const QString& databaseFile, const DataLimits& limits)
    : m_service(std::make_unique<DataService>(databaseFile, QStringList(), limits))
{
}

// Defined here, after DataService.h is included, so the unique_ptr destroys a complete type.
DataServiceBackend::~DataServiceBackend() = default;

std::optional<LoginUser> DataServiceBackend::authenticate(const QString& userName, const QString& passwordDigest)
{
    const std::optional<UserRow> row = m_service->authenticate(userName, passwordDigest);
    if (!row)
        return std::nullopt;
    // The restricted flag comes from the row's restricted(), not from a stored field, so LoginUser
    // gets whatever that method decides.
    return LoginUser{row->code, row->administrator, row->restricted()};
}

Backend::LoginCheck DataServiceBackend::checkLogin(const QString& userName, const QString& passwordDigest)
{
    LoginCheck check;
    // Same lookup as authenticate(), but the out-pointer lets the service fill check.named with
    // the code of the named user. The login throttle counts by that code, and check.user stays
    // nullopt when no user matches.
    const std::optional<UserRow> row = m_service->authenticate(userName, passwordDigest, &check.named);
    if (row)
        check.user = LoginUser{row->code, row->administrator, row->restricted()};
    return check;
}

mv::data::DataPacket DataServiceBackend::getRecords(const Session& session, const QString& serverClass,
                                                    const QString& provider, const QString& commandText,
                                                    const mv::data::Params& params, int packetRecords)
{
    return m_service->getRecords(session, serverClass, provider, commandText, params, packetRecords);
}

QByteArray DataServiceBackend::getRecordsEncoded(const Session& session, const QString& serverClass,
                                                const QString& provider, const QString& commandText,
                                                const mv::data::Params& params, int packetRecords,
                                                const QByteArray& knownHead, bool* headOmitted)
{
    return m_service->getRecordsEncoded(session, serverClass, provider, commandText, params, packetRecords,
                                        knownHead, headOmitted);
}

QByteArray DataServiceBackend::getRecordsInBlocks(const Session& session, const QString& serverClass,
                                                 const QString& provider, const QString& commandText,
                                                 const mv::data::Params& params, int packetRecords,
                                                 const QByteArray& knownHead, bool* headOmitted, const BlockSink& sink)
{
    // Blocks share the encoded path: sink.rows caps the master rows per block and sink.send
    // receives every block but the last, which is returned.
    return m_service->getRecordsEncoded(session, serverClass, provider, commandText, params, packetRecords, knownHead,
                                        headOmitted, sink.rows, sink.send);
}

mv::data::ApplyResult DataServiceBackend::applyUpdates(const Session& session, const QString& serverClass,
                                                       const QString& provider, const mv::data::Delta& delta,
                                                       int maxErrors)
{
    return m_service->applyUpdates(session, serverClass, provider, delta, maxErrors);
}

qint64 DataServiceBackend::execute(const Session& session, const QString& serverClass, const QString& provider,
                                   const QString& commandText, const mv::data::Params& params)
{
    return m_service->execute(session, serverClass, provider, commandText, params);
}

void DataServiceBackend::registerMethods(MethodRegistry& registry)
{
    m_service->registerMethods(registry);
}

} // namespace srv

namespace srv {

void DataServiceBackend::setStatementShares(int perSession, int perUser)
{
    m_service->setStatementShares(perSession, perUser);
}

void DataServiceBackend::stopStatements(bool on)
{
    // Takes effect for running statements too, while the server is stopping; passing false lets
    // them run again.
    m_service->stopStatements(on);
}

} // namespace srv

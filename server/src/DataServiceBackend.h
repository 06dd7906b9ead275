/*
 * Declares a Backend that owns one DataService through a unique_ptr and exposes it by reference
 * through service(). It can be opened on a database file with default limits or with given
 * DataLimits, and it overrides each Backend entry point: login checks, record reads (whole,
 * encoded, or in blocks), applying deltas, executing commands, registering methods, and statement
 * controls.
 */
#pragma once
// The server's backend over the data side's DataService.

#include "Backend.h"

#include <memory>

namespace srv {

// Only forward-declared here, so m_service holds an incomplete type in this header.
class DataService;
struct DataLimits;

class DataServiceBackend : public Backend {
public:
    /// Opens (and creates when new) the database file, with the default limits or these.
    explicit DataServiceBackend(const QString& databaseFile);
    DataServiceBackend(const QString& databaseFile, const DataLimits& limits);
    // Declared out of line because a unique_ptr to the forward-declared DataService can only be
    // destroyed where that type is complete.
    ~DataServiceBackend() override;

    // Dereferences m_service without a check; the reference stays valid only while this backend
    // lives.
    DataService& service() { return *m_service; }

    std::optional<LoginUser> authenticate(const QString& userName, const QString& passwordDigest) override;
    LoginCheck checkLogin(const QString& userName, const QString& passwordDigest) override;
    mv::data::DataPacket getRecords(const Session& session, const QString& serverClass, const QString& provider,
                                    const QString& commandText, const mv::data::Params& params,
                                    int packetRecords) override;
    QByteArray getRecordsEncoded(const Session& session, const QString& serverClass, const QString& provider,
                                 const QString& commandText, const mv::data::Params& params,
                                 int packetRecords, const QByteArray& knownHead = {},
                                 bool* headOmitted = nullptr) override;
    QByteArray getRecordsInBlocks(const Session& session, const QString& serverClass, const QString& provider,
                                  const QString& commandText, const mv::data::Params& params, int packetRecords,
                                  const QByteArray& knownHead, bool* headOmitted, const BlockSink& sink) override;
    mv::data::ApplyResult applyUpdates(const Session& session, const QString& serverClass, const QString& provider,
                                       const mv::data::Delta& delta, int maxErrors) override;
    qint64 execute(const Session& session, const QString& serverClass, const QString& provider,
                   const QString& commandText, const mv::data::Params& params) override;
    void registerMethods(MethodRegistry& registry) override;
    void stopStatements(bool on) override;
    void setStatementShares(int perSession, int perUser) override;

private:
    // Owned solely by this backend and destroyed with it.
    std::unique_ptr<DataService> m_service;
};

} // namespace srv

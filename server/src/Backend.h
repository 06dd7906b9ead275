#pragma once
// What the transport hands to the data side: the login check and the provider requests. The
// server runs on DataService (DataServiceBackend.h); transport tests run on a fake.

#include "DataPacket.h"
#include "PacketCodec.h"
#include "Session.h"

#include <QString>
#include <optional>

namespace srv {

class MethodRegistry;

/// The user found by the login check.
struct LoginUser {
    qint64 code = 0;
    bool administrator = false;
    bool restricted = false; ///< no access to this client or inactive
};

class Backend {
public:
    virtual ~Backend() = default;
    /// nullopt when no user has that name and password digest.
    virtual std::optional<LoginUser> authenticate(const QString& userName, const QString& passwordDigest) = 0;
    virtual mv::data::DataPacket getRecords(const Session& session, const QString& serverClass,
                                            const QString& provider, const QString& commandText,
                                            const mv::data::Params& params, int packetRecords) = 0;
    /// The packet of getRecords as its bytes; a backend that can write them while reading says so.
    /// One that can also leave out a head the client holds (its digest `knownHead`) sets
    /// `headOmitted` when it did.
    virtual QByteArray getRecordsEncoded(const Session& session, const QString& serverClass, const QString& provider,
                                         const QString& commandText, const mv::data::Params& params,
                                         int packetRecords, const QByteArray& knownHead = {},
                                         bool* headOmitted = nullptr)
    {
        Q_UNUSED(knownHead)
        if (headOmitted)
            *headOmitted = false;
        return mv::data::encodePacket(getRecords(session, serverClass, provider, commandText, params, packetRecords));
    }
    virtual mv::data::ApplyResult applyUpdates(const Session& session, const QString& serverClass,
                                               const QString& provider, const mv::data::Delta& delta,
                                               int maxErrors) = 0;
    virtual qint64 execute(const Session& session, const QString& serverClass, const QString& provider,
                           const QString& commandText, const mv::data::Params& params) = 0;
    /// Adds the backend's own methods.
    virtual void registerMethods(MethodRegistry& registry) = 0;
    /// On: running and later statements stop at once (the server stopping); off: they run again.
    virtual void stopStatements(bool on) { Q_UNUSED(on) }
};

} // namespace srv

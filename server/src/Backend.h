#pragma once
// What the transport hands to the data side: the login check and the provider requests. The
// server runs on DataService (DataServiceBackend.h); transport tests run on a fake.

#include "DataPacket.h"
#include "PacketCodec.h"
#include "Session.h"

#include <QByteArray>
#include <QString>
#include <functional>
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
    /// A login's check: the user it logs in as, and the code of the user the name names whatever
    /// the password (the login throttle counts by it); nullopt when unknown.
    struct LoginCheck {
        std::optional<LoginUser> user;
        std::optional<qint64> named;
    };
    virtual LoginCheck checkLogin(const QString& userName, const QString& passwordDigest)
    {
        return {authenticate(userName, passwordDigest), std::nullopt};
    }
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
    /// Where a large answer's blocks go before the answer itself: `send` gets each block but the
    /// last, a packet of at most `rows` master rows (the first with its head, unless omitted; the
    /// others without it, docs/formats.md).
    struct BlockSink {
        int rows = 0;
        std::function<void(QByteArray&& block)> send;
    };
    /// getRecordsEncoded in blocks: returns the last block. A backend that cannot cut its
    /// answer returns it whole.
    virtual QByteArray getRecordsInBlocks(const Session& session, const QString& serverClass, const QString& provider,
                                          const QString& commandText, const mv::data::Params& params,
                                          int packetRecords, const QByteArray& knownHead, bool* headOmitted,
                                          const BlockSink& sink)
    {
        Q_UNUSED(sink)
        return getRecordsEncoded(session, serverClass, provider, commandText, params, packetRecords, knownHead,
                                 headOmitted);
    }
    virtual mv::data::ApplyResult applyUpdates(const Session& session, const QString& serverClass,
                                               const QString& provider, const mv::data::Delta& delta,
                                               int maxErrors) = 0;
    virtual qint64 execute(const Session& session, const QString& serverClass, const QString& provider,
                           const QString& commandText, const mv::data::Params& params) = 0;
    /// Adds the backend's own methods.
    virtual void registerMethods(MethodRegistry& registry) = 0;
    /// Database connections one session and one user may hold at once (0: no cap).
    virtual void setStatementShares(int perSession, int perUser) { Q_UNUSED(perSession) Q_UNUSED(perUser) }
    /// On: running and later statements stop at once (the server stopping); off: they run again.
    virtual void stopStatements(bool on) { Q_UNUSED(on) }
};

} // namespace srv

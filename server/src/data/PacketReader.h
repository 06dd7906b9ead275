#pragma once
// Runs a provider's query (its default or the client's command text) and steps the result
// straight into a data packet: field metadata from the declared column types, packet records,
// and the nested detail rows inside each master row at any depth.

#include "DataPacket.h"

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace srv {

class QueryGuard;
class Schema;
struct ProviderDef;
struct Session;

class PacketReader {
public:
    PacketReader(sqlite3* db, QueryGuard& guard, const Schema& schema, const ProviderDef& provider,
                 const Session& session);

    /// `clientSql` empty runs the default query. packetRecords: 0 structure only, n > 0 at most n
    /// master rows, < 0 all. Throws mv::EDatabaseError.
    mv::data::DataPacket read(const QString& clientSql, const mv::data::Params& params, int packetRecords);

private:
    sqlite3* m_db;
    QueryGuard& m_guard;
    const Schema& m_schema;
    const ProviderDef& m_provider;
    const Session& m_session;
};

/// Binds the statement's named and positional parameters: the session's user for
/// :ZM_SESSION_USER, else the client's value (names compared without regard to case), else the
/// declared default, else null.
void bindParams(sqlite3_stmt* stmt, const mv::data::Params& client, const mv::data::Params& declared,
                const Session& session);

} // namespace srv

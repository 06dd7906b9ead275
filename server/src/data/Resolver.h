#pragma once
// Applies a delta (a master level and its nested details at any depth) to the provider's update
// tables in one transaction: masters before details on insert and update, details before
// masters on delete; detail link fields taken from the master; identifiers checked against the
// schema and every value bound. A refused row becomes an ApplyError with the server's message.

#include "DataPacket.h"

struct sqlite3;

namespace srv {

class Schema;
struct ProviderDef;

class Resolver {
public:
    Resolver(sqlite3* db, const Schema& schema, const ProviderDef& provider);

    /// maxErrors 0: the first refused row rolls everything back; n > 0: more than n refusals roll
    /// everything back; < 0: every refused row is reported and the rest commits. Throws
    /// mv::EDatabaseError only when the delta as a whole cannot be applied (no update table, a
    /// nested field the provider does not have, a failing transaction).
    mv::data::ApplyResult apply(const mv::data::Delta& delta, int maxErrors);

private:
    sqlite3* m_db;
    const Schema& m_schema;
    const ProviderDef& m_provider;
};

/// The text of a refused row: SQLite's constraint failures in Portuguese, a trigger's RAISE text
/// as it stands.
QString refusalMessage(sqlite3* db, int code);

} // namespace srv

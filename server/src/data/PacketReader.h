#pragma once
// Runs a provider's query (its default or the client's command text) and steps the result
// straight into a data packet: field metadata from the declared column types, packet records,
// and the nested detail rows inside each master row at any depth.

#include "DataPacket.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace srv {

class QueryGuard;
class Schema;
struct ProviderDef;
struct Session;

/// The reads prepared on one database connection, kept between requests: a provider's statement
/// tree (its query or a client's text, and its details) with the field metadata, reused by the
/// next read of the same provider and text. One connection's, so one thread at a time.
class ReadCache {
public:
    ReadCache();
    ~ReadCache();
    ReadCache(const ReadCache&) = delete;
    ReadCache& operator=(const ReadCache&) = delete;

    struct Entry;
    Entry* find(const QString& key) const;
    Entry* put(const QString& key, std::unique_ptr<Entry> entry);
    void clear() { m_entries.clear(); } ///< finalizes every kept statement

private:
    QHash<QString, std::shared_ptr<Entry>> m_entries;
};

/// The largest answer a read may make (its values as the packet carries them, estimated from
/// above): it stays inside the transport's frame limit with room for the message around it.
inline constexpr qint64 MaxAnswerBytes = 224ll * 1024 * 1024;

class PacketReader {
public:
    /// `cache` may be null: every read then prepares its statements afresh.
    PacketReader(sqlite3* db, QueryGuard& guard, const Schema& schema, const ProviderDef& provider,
                 const Session& session, ReadCache* cache = nullptr);

    /// `clientSql` empty runs the default query. packetRecords: 0 structure only, n > 0 at most n
    /// master rows, < 0 all. Throws mv::EDatabaseError.
    mv::data::DataPacket read(const QString& clientSql, const mv::data::Params& params, int packetRecords);
    /// The same as the bytes of encodePacket(read(...)), written while the rows are stepped
    /// when no field takes its type from the values. A packet whose head has the digest
    /// `knownHead` (PacketCodec.h) is written without it, and `headOmitted` says so.
    /// With blockRows > 0 and sendBlock, the packet is cut every blockRows master rows: each
    /// block but the last goes to sendBlock as it is written (the first with the head, unless
    /// omitted; the others without it), and the last is returned. A packet written from rows
    /// read first (fields typed from their values) is one block.
    QByteArray readEncoded(const QString& clientSql, const mv::data::Params& params, int packetRecords,
                           const QByteArray& knownHead = {}, bool* headOmitted = nullptr, int blockRows = 0,
                           const std::function<void(QByteArray&&)>& sendBlock = {});
    /// A read whose answer would pass `bytes` stops with mv::EDatabaseError.
    void setAnswerLimit(qint64 bytes) { m_answerLimit = bytes; }
    /// On: each master row's details are read with a statement of their own, the plain form
    /// the usual read (one statement per detail level and master row of the packet) must equal.
    void setDetailsPerMaster(bool on) { m_detailsPerMaster = on; }

private:
    mv::data::DataPacket run(const QString& clientSql, const mv::data::Params& params, int packetRecords,
                             QByteArray* encoded, const QByteArray& knownHead = {}, bool* headOmitted = nullptr,
                             int blockRows = 0, const std::function<void(QByteArray&&)>* sendBlock = nullptr);

    sqlite3* m_db;
    QueryGuard& m_guard;
    const Schema& m_schema;
    const ProviderDef& m_provider;
    const Session& m_session;
    ReadCache* m_cache;
    qint64 m_answerLimit = MaxAnswerBytes;
    bool m_detailsPerMaster = false;
};

/// Binds the statement's named and positional parameters: the session's user for
/// :ZM_SESSION_USER, else the client's value (names compared without regard to case), else the
/// declared default, else null; with `requireValues` a named parameter left without a value is
/// refused (mv::EDatabaseError) instead.
void bindParams(sqlite3_stmt* stmt, const mv::data::Params& client, const mv::data::Params& declared,
                const Session& session, bool requireValues = false);

} // namespace srv

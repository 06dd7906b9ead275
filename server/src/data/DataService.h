#pragma once
// The stand-in server's data side: the SQLite database, the providers (query, nested details,
// field metadata), the read-only guard on client command texts, the resolver of deltas and the
// system methods. Thread-safe: every connection thread calls it directly; each call borrows a
// database connection of its own from a small pool.

#include "ConnectionPool.h"
#include "DataPacket.h"
#include "PacketReader.h"
#include "Session.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace srv {

class MethodRegistry;
class ProviderRegistry;

/// The CSENHA row essentials the login check needs.
struct UserRow {
    qint64 code = 0;
    QString name;               ///< CSENHA.NOME as stored
    bool administrator = false; ///< SUPER_USUARIO = 1
    bool hasAccess = false;     ///< ACESSO_ZARVIK_MELVANE = 1
    bool inactive = false;      ///< INATIVO <> 0
    /// What the session may do: only KeepAlive and its own dspCSENHA_LOGADO row.
    bool restricted() const { return !hasAccess || inactive; }
};

/// The data side's budgets and deadlines (server settings with these defaults; docs/protocol.md).
struct DataLimits {
    PoolLimits pool;
    qint64 maxAnswerBytes = MaxAnswerBytes;  ///< the largest answer of a read
    /// Attachment bytes that downloads may turn into file arrays at once across the server (a
    /// file array's text takes about ten bytes of memory a byte of its file, and as much again
    /// while its answer is encoded); a single larger file still goes alone.
    qint64 downloadBytesAtOnce = 32ll * 1024 * 1024;
};

class DataService {
public:
    /// Opens `databasePath`, creating it when it holds no tables by running `scripts` (SQL files,
    /// in order); an empty list runs the built-in schema (business schema, internal tables, seed
    /// rows). Registers the built-in providers. Throws mv::EDatabaseError when it cannot.
    explicit DataService(const QString& databasePath, const QStringList& scripts = {}, DataLimits limits = {});
    ~DataService();
    DataService(const DataService&) = delete;
    DataService& operator=(const DataService&) = delete;

    const QString& databasePath() const;

    /// The user whose NOME matches (without regard to case) and whose SENHA equals the digest
    /// (32 hex digits, case ignored); nullopt for any mismatch.
    /// `named`, when given, gets the code of the first user of that name whatever the password
    /// (left alone when no user has it).
    std::optional<UserRow> authenticate(const QString& userName, const QString& passwordDigest,
                                        std::optional<qint64>* named = nullptr);

    /// Runs the provider's default query, or `commandText` in its place (one read-only statement).
    /// packetRecords: 0 structure only, n > 0 at most n rows, -1 all. Throws mv::EDatabaseError
    /// with a Portuguese message for an unknown provider, a refused or failing statement.
    mv::data::DataPacket getRecords(const Session& session, const QString& serverClass, const QString& provider,
                                    const QString& commandText, const mv::data::Params& params,
                                    int packetRecords);

    /// getRecords as the bytes of its packet (PacketCodec.h), written as the rows are read.
    /// With blockRows and sendBlock, every blockRows master rows go to sendBlock as a packet of
    /// their own and the last block is returned (PacketReader::readEncoded).
    QByteArray getRecordsEncoded(const Session& session, const QString& serverClass, const QString& provider,
                                 const QString& commandText, const mv::data::Params& params, int packetRecords,
                                 const QByteArray& knownHead = {}, bool* headOmitted = nullptr, int blockRows = 0,
                                 const std::function<void(QByteArray&&)>& sendBlock = {});

    /// Applies a whole nested delta in one transaction. maxErrors 0: the first refused row rolls
    /// everything back; otherwise every refused row is reported and the rest commits.
    mv::data::ApplyResult applyUpdates(const Session& session, const QString& serverClass, const QString& provider,
                                       const mv::data::Delta& delta, int maxErrors);

    /// Runs a command text through a provider that allows commands; returns the rows changed.
    qint64 execute(const Session& session, const QString& serverClass, const QString& provider,
                   const QString& commandText, const mv::data::Params& params);

    /// Registers the system methods (TSMSistema.*) that work on this service's database.
    void registerMethods(MethodRegistry& registry);

    /// The provider declarations; add to them before the server accepts connections.
    ProviderRegistry& providers();

    /// Database connections one session and one user hold at once (0: no cap).
    void setStatementShares(int perSession, int perUser);

    /// On: stops every running statement and every one started later (Server::stop); off:
    /// statements run again.
    void stopStatements(bool on);

private:
    void readRecords(const Session& session, const QString& serverClass, const QString& provider,
                     const QString& commandText, const std::function<void(PacketReader&, const QString&)>& read);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace srv

/*
 * Serves the server's data calls over one SQLite database. The constructor creates or opens the
 * database, loads the schema and column catalogue, and registers the providers. Each read, apply
 * or execute call first resolves its provider, refusing unknown ones and, for restricted sessions,
 * any provider not marked allowRestricted. It then borrows a pooled connection for that call
 * alone. Reads go through readRecords, which translates any client command text (cached), wraps it
 * in the provider's row condition and hands a PacketReader to a callback. Writes also refuse
 * restricted sessions and non-administrators on administrator-only providers.
 */
#include "DataService.h"

#include "ConnectionPool.h"
#include "Exceptions.h"
#include "PacketReader.h"
#include "ProviderRegistry.h"
#include "QueryGuard.h"
#include "Resolver.h"
#include "Schema.h"
#include "ServerClasses.h"
#include "SqlTranslator.h"
#include "Sqlite.h"
#include "SystemMethods.h"

#include <QFile>
#include <optional>
#include <QHash>
#include <QMutex>
#include <QLoggingCategory>
#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcData, "zm.server.data")

namespace srv {

namespace {
// Scripts compiled in from server/schema/, run in this order on a new database.
const QStringList kBuiltInScripts = {
    QStringLiteral(":/zm/schema/schema.sql"),
    QStringLiteral(":/zm/schema/internal.sql"),
    QStringLiteral(":/zm/schema/seed.sql"),
};
// Also run on every start after the creation step, so on a new database built from the built-in
// list it runs twice; its statements must succeed on a database that already holds their objects.
const QString kInternalScript = QStringLiteral(":/zm/schema/internal.sql");

QString readScript(const QString& path)
{
    QFile file(path);
    // Paths here are Qt resource or file paths; a missing or unreadable one throws rather than
    // running an empty script.
    if (!file.open(QIODevice::ReadOnly))
        throw mv::EDatabaseError(QStringLiteral("Não foi possível ler o script do banco %1.").arg(path));
    return QString::fromUtf8(file.readAll());
}

// The client hides the administrators' windows from other users; the server refuses their
// writes, whoever sends them.
void checkWriter(const Session& session, const ProviderDef& def)
{
    // Only providers flagged administratorWrites are checked, and only the write paths
    // (applyUpdates, execute) call this; reads never do.
    if (def.administratorWrites && !session.administrator)
        throw mv::EDatabaseError(QStringLiteral("Somente usuários administradores podem alterar os dados desta área."));
}

// Refuses, inside a savepoint, every insert, update or delete of `table` on a row that does not
// meet `condition` ("ROW." names the row's columns); rolled back unless committed.
class RowRule {
public:
    // The savepoint is opened before the triggers are created, so a rollback to it removes the
    // triggers as well as any rows changed. These internal statements run under their own default
    // GuardPolicy scope, apart from whatever policy the caller sets afterwards.
    RowRule(sqlite3* db, QueryGuard& guard, const QString& table, const QString& condition) : m_db(db), m_guard(guard)
    {
        QueryGuard::Scope trusted(m_guard, GuardPolicy{});
        const QString message = QStringLiteral("'Comando recusado: a linha não pertence a este provedor.'");
        // For table TOS and condition "ROW.COD = 5", the INSERT trigger reads "CREATE TEMP TRIGGER
        // zm_row_rule_i BEFORE INSERT ON main.TOS WHEN NOT (NEW.COD = 5) BEGIN SELECT RAISE(ABORT,
        // ...); END;".
        const auto trigger = [&](const char* name, const char* event, const QString& when) {
            return QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE %2 ON main.%3 WHEN NOT (%4) BEGIN SELECT RAISE(ABORT, %5); END;")
                .arg(QLatin1String(name), QLatin1String(event), table, when, message);
        };
        QString on = condition;
        // QString::replace edits `on` in place and returns it, so oldRow is copied out and `on` is
        // reset from condition before the second replace; without the reset, newRow would hold
        // OLD. names and no ROW. left to replace.
        const QString oldRow = on.replace(QLatin1String("ROW."), QLatin1String("OLD."), Qt::CaseInsensitive);
        on = condition;
        const QString newRow = on.replace(QLatin1String("ROW."), QLatin1String("NEW."), Qt::CaseInsensitive);
        db::exec(m_db, QStringLiteral("SAVEPOINT zm_row_rule;"));
        m_open = true;
        // The UPDATE trigger needs both the old and the new row to meet the condition, so an
        // update can neither take a row out of the provider's rows nor bring one in.
        db::exec(m_db, trigger("zm_row_rule_i", "INSERT", newRow) + trigger("zm_row_rule_d", "DELETE", oldRow)
                           + trigger("zm_row_rule_u", "UPDATE", QStringLiteral("(%1) AND (%2)").arg(oldRow, newRow)));
    }
    // Runs when commit was not reached, for example when the statement threw: it rolls back the
    // statement's changes and the triggers. It calls sqlite3_exec directly and ignores its result,
    // so the destructor itself never throws.
    ~RowRule()
    {
        if (!m_open)
            return;
        QueryGuard::Scope trusted(m_guard, GuardPolicy{});
        sqlite3_exec(m_db, "ROLLBACK TO zm_row_rule; RELEASE zm_row_rule;", nullptr, nullptr, nullptr);
    }
    RowRule(const RowRule&) = delete;
    RowRule& operator=(const RowRule&) = delete;

    // The temporary triggers are dropped explicitly because RELEASE keeps them, and a pooled
    // connection would otherwise carry them into its next, unrelated call.
    void commit()
    {
        QueryGuard::Scope trusted(m_guard, GuardPolicy{});
        db::exec(m_db, QStringLiteral("DROP TRIGGER temp.zm_row_rule_i; DROP TRIGGER temp.zm_row_rule_d; "
                                      "DROP TRIGGER temp.zm_row_rule_u; RELEASE zm_row_rule;"));
        m_open = false;
    }

private:
    sqlite3* m_db;
    QueryGuard& m_guard;
    // True from the savepoint until commit; decides whether the destructor rolls back.
    bool m_open = false;
};

bool sameDigest(const QString& stored, const QString& sent)
{
    // Trimming and upper-casing make hex digests differing only in case or surrounding spaces
    // compare equal.
    const QByteArray a = stored.trimmed().toUpper().toLatin1();
    const QByteArray b = sent.trimmed().toUpper().toLatin1();
    // An empty stored digest never matches, whatever is sent.
    if (a.isEmpty() || a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Every byte is XORed into diff instead of returning at the first difference, so the time does
    // not depend on where the digests differ; "AB12" against "AB13" leaves diff = 1 and fails.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Returned rather than thrown, so callers write `throw accessDenied(session)`.
mv::EDatabaseError accessDenied(const Session& session)
{
    return mv::EDatabaseError(QStringLiteral("Acesso negado para o usuário %1.").arg(session.userName));
}
} // namespace

struct DataService::Private {
    QString path;
    DataLimits limits;
    std::unique_ptr<ConnectionPool> pool;
    Schema schema;
    sql::SchemaCatalogue catalogue;   // column kinds for the translator
    ProviderRegistry providers;

    // Every client command text passes through the SQL bridge before SQLite sees it. The same
    // texts come again and again (key navigation), so each translation is kept, up to a bound.
    mutable QMutex translationsMutex;
    mutable QHash<QString, QString> translations;

    // The lookup and the insert take the lock separately, and sql::translate runs outside it so
    // threads do not queue behind one translation; two threads missing the same text may both
    // translate it, and the later insert overwrites the earlier.
    QString translate(const QString& clientSql) const
    {
        {
            QMutexLocker lock(&translationsMutex);
            const auto it = translations.constFind(clientSql);
            if (it != translations.constEnd())
                return *it;
        }
        QString sqlite = sql::translate(clientSql, &catalogue);
        QMutexLocker lock(&translationsMutex);
        // When the cache reaches 1024 entries it is emptied whole rather than evicting one, which
        // keeps it at or below that bound.
        if (translations.size() >= 1024)
            translations.clear();
        translations.insert(clientSql, sqlite);
        return sqlite;
    }

    const ProviderDef& provider(const Session& session, const QString& serverClass, const QString& name) const
    {
        const ProviderDef* def = providers.find(serverClass, name);
        if (!def)
            throw mv::EDatabaseError(QStringLiteral("Provedor %1.%2 não encontrado.").arg(serverClass, name));
        // Restricted sessions reach only providers marked allowRestricted; the write paths refuse
        // them even there.
        if (session.restricted && !def->allowRestricted)
            throw accessDenied(session);
        return *def;
    }
};

DataService::DataService(const QString& databasePath, const QStringList& scripts, DataLimits limits)
    : d(std::make_unique<Private>())
{
    d->path = databasePath;
    d->limits = limits;
    d->pool = std::make_unique<ConnectionPool>(databasePath, limits.pool);
    {
        // The lease is scoped to this block, so the connection returns to the pool before the
        // providers are registered.
        auto lease = d->pool->acquire();
        db::Statement count(lease.db(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"));
        // A database counts as new only when sqlite_master lists no tables.
        const bool fresh = count.step() && count.column(0).toLongLong() == 0;
        // Finalizes the count query before the transaction and the scripts run on the same
        // connection.
        count = db::Statement();
        if (fresh) {
            // All creation scripts run inside one transaction, committed only after the last
            // succeeds.
            db::Transaction transaction(lease.db());
            const QStringList list = scripts.isEmpty() ? kBuiltInScripts : scripts;
            for (const QString& script : list) {
                // With the built-in list a missing resource is skipped; a caller-given script that
                // is missing throws from readScript instead.
                if (scripts.isEmpty() && !QFile::exists(script))
                    continue;
                db::exec(lease.db(), readScript(script));
            }
            transaction.commit();
            qCInfo(lcData) << "created database" << databasePath;
        }
        if (QFile::exists(kInternalScript))
            db::exec(lease.db(), readScript(kInternalScript));
        // Loaded only after creation and the internal script, so the schema and catalogue see
        // every table those scripts made.
        d->schema.load(lease.db());
        d->catalogue.loadFrom(lease.db());
    }
    // The secret columns are known only once the schema is loaded, so they reach the pool here.
    d->pool->setSecrets(d->schema.secretColumns());
    registerSystemProviders(d->providers);
    registerServerClassProviders(d->providers);
}

DataService::~DataService() = default;

const QString& DataService::databasePath() const
{
    return d->path;
}

std::optional<UserRow> DataService::authenticate(const QString& userName, const QString& passwordDigest,
                                                 std::optional<qint64>* named)
{
    auto lease = d->pool->acquireForLogin();
    // Every CSENHA row is read, and names are matched here, trimmed and regardless of case, rather
    // than in SQL.
    db::Statement users(lease.db(), QStringLiteral("SELECT CODIGO, NOME, SENHA, SUPER_USUARIO, ACESSO_ZARVIK_MELVANE, "
                                                   "INATIVO FROM CSENHA"));
    const QString wanted = userName.trimmed();
    std::optional<UserRow> found;
    bool match = false;
    while (users.step()) {
        const QString name = users.column(1).toString();
        // An empty or blank user name matches no row.
        if (wanted.isEmpty() || name.trimmed().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // Set once, from the first row of that name, whether or not its password matches.
        if (named && !named->has_value())
            *named = users.column(0).toLongLong();
        // Every row of that name is compared, so the time taken does not tell which part failed.
        const bool same = sameDigest(users.column(2).toString(), passwordDigest);
        // The first row whose digest matches is returned; later rows of the same name are still
        // compared but not kept.
        if (same && !match) {
            match = true;
            UserRow row;
            row.code = users.column(0).toLongLong();
            row.name = name;
            // Administrator and access need the value 1 exactly; any nonzero INATIVO marks the
            // user inactive.
            row.administrator = users.column(3).toLongLong() == 1;
            row.hasAccess = users.column(4).toLongLong() == 1;
            row.inactive = users.column(5).toLongLong() != 0;
            found = row;
        }
    }
    return found;
}

mv::data::DataPacket DataService::getRecords(const Session& session, const QString& serverClass, const QString& provider,
                                             const QString& commandText, const mv::data::Params& params,
                                             int packetRecords)
{
    mv::data::DataPacket packet;
    // The callback runs inside readRecords while the connection is still leased, so the packet is
    // read before the lease returns.
    readRecords(session, serverClass, provider, commandText, [&](PacketReader& reader, const QString& sql) {
        packet = reader.read(sql, params, packetRecords);
    });
    return packet;
}

QByteArray DataService::getRecordsEncoded(const Session& session, const QString& serverClass, const QString& provider,
                                          const QString& commandText, const mv::data::Params& params,
                                          int packetRecords, const QByteArray& knownHead, bool* headOmitted,
                                          int blockRows, const std::function<void(QByteArray&&)>& sendBlock)
{
    QByteArray bytes;
    readRecords(session, serverClass, provider, commandText, [&](PacketReader& reader, const QString& sql) {
        bytes = reader.readEncoded(sql, params, packetRecords, knownHead, headOmitted, blockRows, sendBlock);
    });
    return bytes;
}

void DataService::readRecords(const Session& session, const QString& serverClass, const QString& provider,
                              const QString& commandText, const std::function<void(PacketReader&, const QString&)>& read)
{
    const ProviderDef& def = d->provider(session, serverClass, provider);
    QString sql;
    // Blank command text counts as none, and the provider's own query is used.
    if (!commandText.trimmed().isEmpty()) {
        if (!def.acceptsCommandText)
            throw mv::EDatabaseError(QStringLiteral("O provedor %1.%2 não aceita comando SQL do cliente.")
                                         .arg(def.serverClass, def.name));
        sql = d->translate(commandText);
    }
    // With def.sql "SELECT * FROM TOS" and condition "COD = 3", the text becomes "SELECT * FROM
    // (SELECT * FROM TOS) AS ZM_LINHAS WHERE COD = 3"; an empty condition leaves sql as it was,
    // possibly empty.
    if (def.rowCondition) {
        if (const QString condition = def.rowCondition(session); !condition.isEmpty())
            sql = QStringLiteral("SELECT * FROM (") + (sql.isEmpty() ? def.sql : sql) + QStringLiteral(") AS ZM_LINHAS WHERE ") + condition;
    }
    // The connection is taken only after the provider checks and translation, so a refused call
    // never holds one.
    auto lease = d->pool->acquire();
    PacketReader reader(lease.db(), lease.guard(), d->schema, def, session, &lease.reads());
    reader.setAnswerLimit(d->limits.maxAnswerBytes);
    read(reader, sql);
}

mv::data::ApplyResult DataService::applyUpdates(const Session& session, const QString& serverClass,
                                                const QString& provider, const mv::data::Delta& delta, int maxErrors)
{
    const ProviderDef& def = d->provider(session, serverClass, provider);
    if (session.restricted)
        throw accessDenied(session);
    checkWriter(session, def);
    auto lease = d->pool->acquire();
    // checkDelta runs on the same connection as the resolver, before any row is applied, and may
    // throw to refuse the whole delta.
    if (def.checkDelta)
        def.checkDelta(lease.db(), session, delta);
    Resolver resolver(lease.db(), d->schema, def);
    const mv::data::ApplyResult result = resolver.apply(delta, maxErrors);
    qCDebug(lcData) << "apply" << def.serverClass << def.name << "errors" << result.errorCount
                    << "committed" << result.committed;
    return result;
}

qint64 DataService::execute(const Session& session, const QString& serverClass, const QString& provider,
                            const QString& commandText, const mv::data::Params& params)
{
    const ProviderDef& def = d->provider(session, serverClass, provider);
    if (session.restricted)
        throw accessDenied(session);
    checkWriter(session, def);
    if (def.commands.isEmpty())
        throw mv::EDatabaseError(QStringLiteral("O provedor %1.%2 não executa comandos.").arg(def.serverClass, def.name));
    if (commandText.trimmed().isEmpty())
        throw mv::EDatabaseError(QStringLiteral("Comando vazio."));
    const QString sql = d->translate(commandText);

    auto lease = d->pool->acquire();
    // The row rule rides on temporary triggers of this connection, gone with the savepoint.
    std::optional<RowRule> rule;
    // The rule is declared before the guard scope and statement, so it is destroyed after them: a
    // statement that throws is finalized and the scope ended before the rule rolls back.
    if (!def.executeRows.isEmpty())
        rule.emplace(lease.db(), lease.guard(), def.table, def.executeRows);
    GuardPolicy policy;
    policy.mode = GuardPolicy::Mode::Execute;
    policy.commands = def.commands;
    QueryGuard::Scope scope(lease.guard(), policy);
    db::Statement stmt(lease.guard().prepare(lease.db(), sql));
    bindParams(stmt.get(), params, def.params, session);
    // The statement is stepped to completion and any rows it returns are discarded.
    while (stmt.step()) {
    }
    // A read-only statement reports 0 rather than the count left on this connection by an earlier
    // write.
    const qint64 changes = sqlite3_stmt_readonly(stmt.get()) ? 0 : sqlite3_changes64(lease.db());
    // Finalized before the triggers are dropped, as SQLite does not drop them while a statement on
    // the connection is still running.
    stmt = db::Statement();
    // Reached only when every step succeeded; otherwise the rule's destructor undoes the
    // statement's changes.
    if (rule)
        rule->commit();
    return changes;
}

void DataService::registerMethods(MethodRegistry& registry)
{
    registerSystemMethods(registry, *d->pool, d->schema, d->providers, d->limits);
    registerServerClassMethods(registry, *d->pool, d->schema);
}

ProviderRegistry& DataService::providers()
{
    return d->providers;
}

void DataService::setStatementShares(int perSession, int perUser)
{
    d->pool->setShares(perSession, perUser);
}

void DataService::stopStatements(bool on)
{
    d->pool->setStopping(on);
}

} // namespace srv

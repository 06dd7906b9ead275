/*
 * Turns each request into one answer by switching on its "op" field. "connect" and "disconnect"
 * run without a session; every other op needs a session that still passes stillValid and runs
 * under a PoolClaim. Every request, whether it succeeds or fails, adds one RequestLog entry, and
 * every exception becomes an error answer. The m_writes counter is bumped by writing ops so that
 * sessions re-authenticate their user afterwards. Thread-local holders carry objects past the
 * answer: trees freed later, and text streamed into the frame by writeStreamed in place of a
 * marker.
 */
#include "Dispatcher.h"

#include "ConnectionPool.h"
#include "FrameCodec.h"
#include "MemoryBudget.h"
#include "Exceptions.h"
#include "PacketCodec.h"
#include "Param.h"

#include <QCborArray>
#include <QtEndian>
#include <QLoggingCategory>
#include <cxxabi.h>
#include <openssl/crypto.h>
#include <cstdlib>
#include <typeinfo>

Q_LOGGING_CATEGORY(lcDispatch, "zm.server.dispatch")

namespace srv {
namespace {

// wireType casts between the two enums, so these checks pin the value of Callback and of Return to
// be equal in both.
static_assert(static_cast<int>(ValueType::Callback) == static_cast<int>(mv::net::ParamType::Callback));
static_assert(static_cast<int>(ParamDir::Return) == static_cast<int>(mv::net::ParamDir::Return));

// Relies on ValueType and mv::net::ParamType sharing their numbering.
mv::net::ParamType wireType(ValueType t)
{
    return static_cast<mv::net::ParamType>(static_cast<int>(t));
}

/// A malformed request: answered with an error, the connection stays.
class EBadRequest : public mv::Exception {
public:
    EBadRequest() : mv::Exception(QStringLiteral("Mensagem inválida.")) {}
};

// Throws EBadRequest when the key is missing (undefined) or holds anything but text.
template <typename Request>
QString requireText(const Request& m, const char* key)
{
    const auto v = m.value(QLatin1String(key));
    if (!v.isString())
        throw EBadRequest();
    return v.toString();
}

// An absent or null "params" means no parameters; a byte array is decoded; any other type is a bad
// request.
template <typename Request>
mv::data::Params paramsOf(const Request& request)
{
    const auto v = request.value(QLatin1String("params"));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isByteArray())
        throw EBadRequest();
    return mv::data::decodeParams(v.toByteArray());
}

// Each value is passed through RequestLog::loggable together with its name before it is stored.
void logParams(RequestLogEntry& entry, const mv::data::Params& params)
{
    for (const mv::data::Param& p : params)
        entry.params.append({p.name, RequestLog::loggable(p.name, p.value)});
}

// Demangles the dynamic type's name through the Itanium ABI; if that fails, falls back to the raw
// typeid name. std::free on a null pointer does nothing.
QString className(const std::exception& e)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    const QString out = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(e).name());
    std::free(name);
    return out;
}

QString accessDenied(const Session& s)
{
    return QStringLiteral("Acesso negado para o usuário %1.").arg(s.userName);
}

// An explicit loginLogFile wins. No database file, or an in-memory one, gives an empty path.
// Otherwise the log sits beside the database: "data.db" becomes "data.db.logins.log".
QString loginLogPath(const ServerSettings& s)
{
    if (!s.loginLogFile.isEmpty())
        return s.loginLogFile;
    if (s.databaseFile.isEmpty() || s.databaseFile == QLatin1String(":memory:"))
        return {};
    return s.databaseFile + QStringLiteral(".logins.log");
}

// Reads a monotonic clock, so the value is only meaningful as a difference, as in stillValid.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Compares trimmed, upper-cased texts, so " abc " equals "ABC". CRYPTO_memcmp compares
// equal-length bytes in constant time, but a length mismatch returns at once.
bool sameText(const QString& a, const QString& b)
{
    const QByteArray x = a.trimmed().toUpper().toUtf8();
    const QByteArray y = b.trimmed().toUpper().toUtf8();
    return x.size() == y.size() && CRYPTO_memcmp(x.constData(), y.constData(), std::size_t(x.size())) == 0;
}

// What a decoded delta holds: an empty row of no fields takes some 165 bytes (its 2 to 3 on the
// wire), a null value 32 (its one byte).
constexpr qint64 kDeltaBytesPerByte = 80;
// Caps the estimate in applyUpdates at 700 MiB, whatever the delta's wire size.
constexpr qint64 kMostDeltaBytes = 700ll * 1024 * 1024;
// Deltas of a few rows are not counted.
constexpr qint64 kSmallDelta = 16 * 1024;

// Only strings and byte arrays add bytes beyond the QVariant itself: a 24-byte header plus
// capacity, two bytes per QChar. A string with capacity 10 counts 44.
qint64 bytesHeldBy(const QVariant& v)
{
    qint64 n = 0;
    if (v.userType() == QMetaType::QString)
        n = 24 + 2 * qint64(v.toString().capacity());
    else if (v.userType() == QMetaType::QByteArray)
        n = 24 + qint64(v.toByteArray().capacity());
    return n;
}

// Counts the row vector, each row's value vectors, its changed bits at one bit each, and nested
// row vectors, recursing into nested rows. The final quarter is added on top: a measured 1000
// becomes 1250.
qint64 bytesHeldBy(const mv::data::DeltaRows& rows)
{
    qint64 n = qint64(rows.capacity() * sizeof(mv::data::DeltaRow));
    for (const mv::data::DeltaRow& r : rows) {
        n += qint64((r.values.capacity() + r.oldValues.capacity()) * sizeof(QVariant) + r.changed.capacity() / 8
                    + r.nested.capacity() * sizeof(mv::data::DeltaRows));
        for (const QVariant& v : r.values)
            n += bytesHeldBy(v);
        for (const QVariant& v : r.oldValues)
            n += bytesHeldBy(v);
        for (const mv::data::DeltaRows& nested : r.nested)
            n += bytesHeldBy(nested);
    }
    // The allocator's own bytes around each block.
    return n + n / 4;
}

} // namespace

// The throttle takes its per-user and per-peer failure limits and its lock time from the settings,
// and logs to loginLogPath.
Dispatcher::Dispatcher(const ServerSettings& settings, Backend& backend, const MethodRegistry& methods,
                       SessionManager& sessions, RequestLog& log)
    : m_settings(settings), m_backend(backend), m_methods(methods), m_sessions(sessions), m_log(log),
      m_throttle(LoginThrottle::Limits{settings.maxLoginFailuresPerUser, settings.maxLoginFailuresPerPeer,
                                       std::chrono::seconds(settings.loginLockSeconds)},
                 loginLogPath(settings))
{
}

QString Dispatcher::internalErrorText()
{
    return QStringLiteral("Erro interno do servidor: a operação não foi concluída. Se persistir, informe o administrador.");
}

// Fast path: the session was checked at the current write generation and less than
// sessionRecheckSeconds ago, so there is no backend call. With a 30 s recheck, a check 10 s ago
// and no writes since, it returns true at once. Otherwise it re-authenticates with the stored
// digest. The user must still exist with the same code, administrator and restricted flags; the
// session is then re-stamped.
bool Dispatcher::stillValid(Session& session)
{
    // Read before authenticating, so a write that lands during the check leaves the stamp behind
    // and forces another check.
    const quint64 writes = m_writes.load();
    const qint64 now = nowMs();
    if (session.check->generation.load() == writes
        && now - session.check->atMs.load() < qint64(m_settings.sessionRecheckSeconds) * 1000)
        return true;
    const std::optional<LoginUser> user = m_backend.authenticate(session.userName, QString::fromLatin1(session.passwordDigest()));
    if (!user || user->code != session.userCode || user->administrator != session.administrator
        || user->restricted != session.restricted)
        return false;
    session.check->generation = writes;
    session.check->atMs = now;
    return true;
}

// Shape: {"id", "error": {"class", "message"}}.
QCborMap Dispatcher::errorAnswer(qint64 id, const QString& message, const QString& errorClass)
{
    return QCborMap{{QStringLiteral("id"), id},
                    {QStringLiteral("error"),
                     QCborMap{{QStringLiteral("class"), errorClass}, {QStringLiteral("message"), message}}}};
}

namespace {
// These overloads let the dispatch template hand either request form to handlers that take a map;
// a message view is converted into a new map.
const QCborMap& asMap(const QCborMap& request)
{
    return request;
}

QCborMap asMap(const mv::net::MessageView& request)
{
    return request.toMap();
}
} // namespace

QCborMap Dispatcher::handle(const QCborMap& request, std::shared_ptr<Session>& session,
                            const CallbackSender& sendCallback, const QString& transport, const QString& peer,
                            const PartSender& sendPart)
{
    return dispatch(request, session, sendCallback, transport, peer, sendPart);
}

// The parts value of -1 marks that no provider read succeeded. getRecords moves in a Records whose
// parts start at 0, so any value of 0 or more means the read's result goes out through
// recordsAnswer and not the encoded map. Failed reads leave -1 and their error map is encoded.
QByteArray Dispatcher::answer(const mv::net::MessageView& request, std::shared_ptr<Session>& session,
                              const CallbackSender& sendCallback, const QString& transport, const QString& peer,
                              const PartSender& sendPart, qsizetype headRoom)
{
    Records records;
    records.parts = -1; // not a provider read's (yet)
    const QCborMap answer = dispatch(request, session, sendCallback, transport, peer, sendPart, &records);
    if (records.parts < 0)
        return mv::net::encodeMessage(answer, headRoom);
    return recordsAnswer(request.value(QLatin1String("id")).toInteger(-1), records.packet, records.sameHead,
                         records.parts, headRoom);
}

// A positive part count takes precedence over sameHead, and only one of the two is ever written.
QCborMap Dispatcher::Records::toMap() const
{
    QCborMap result{{QStringLiteral("packet"), packet}};
    if (parts > 0)
        result.insert(QStringLiteral("parts"), parts);
    else if (sameHead)
        result.insert(QStringLiteral("sameHead"), true);
    return result;
}

// Writes the same layout as toMap's answer directly into a writer sized for the packet plus 48
// bytes, without building a map. The result map has one member, or two when parts or sameHead is
// present.
QByteArray Dispatcher::recordsAnswer(qint64 id, const QByteArray& packet, bool sameHead, qint64 parts,
                                     qsizetype headRoom)
{
    // The members in the order the map's answer had them.
    mv::net::MessageWriter w(headRoom, packet.size() + 48);
    w.map(2);
    w.key(QLatin1String("id"));
    w.integer(id);
    w.key(QLatin1String("result"));
    const bool second = parts > 0 || sameHead;
    w.map(second ? 2 : 1);
    w.key(QLatin1String("packet"));
    w.bytes(packet);
    if (parts > 0) {
        w.key(QLatin1String("parts"));
        w.integer(parts);
    } else if (sameHead) {
        w.key(QLatin1String("sameHead"));
        w.boolean(true);
    }
    return w.take();
}

// Order matters: connect and disconnect are served before the session check, so they work without
// one. A session that fails stillValid is removed and cleared before the error is thrown, so the
// connection must log in again.
template <typename Request>
QCborMap Dispatcher::dispatch(const Request& request, std::shared_ptr<Session>& session,
                              const CallbackSender& sendCallback, const QString& transport, const QString& peer,
                              const PartSender& sendPart, Records* records)
{
    const qint64 id = request.value(QLatin1String("id")).toInteger(-1);
    RequestLogEntry entry;
    entry.time = QDateTime::currentDateTimeUtc(); // an instant; UTC needs no zone lookup
    entry.transport = transport;
    entry.op = request.value(QLatin1String("op")).toString();
    // A provider's names are read once, for the log and for the read.
    const QString cls = request.value(QLatin1String("class")).toString();
    const QString provider = request.value(QLatin1String("provider")).toString();
    // The log target is the method name for calls, and class.provider for provider requests.
    if (request.contains(QLatin1String("method")))
        entry.target = request.value(QLatin1String("method")).toString();
    else if (request.contains(QLatin1String("class")))
        entry.target = cls + QLatin1Char('.') + provider;

    QCborMap result;
    try {
        if (entry.op == QLatin1String("connect")) {
            result = connect(asMap(request), session, transport, peer);
        } else if (entry.op == QLatin1String("disconnect")) {
            if (session)
                m_sessions.remove(session->id);
            session.reset();
        } else if (!session) {
            throw mv::Exception(QStringLiteral("Conexão não autenticada."));
        } else if (!stillValid(*session)) {
            qCInfo(lcDispatch) << "session ended: the user's row changed" << session->userName;
            m_sessions.remove(session->id);
            session.reset();
            throw mv::Exception(QStringLiteral("Sessão encerrada: os dados de acesso do usuário mudaram. Conecte novamente."));
        } else {
            // The database connections this request takes count against its session and user.
            const PoolClaim claim(session->id, session->userCode);
            if (entry.op == QLatin1String("describe")) {
                result = describe(asMap(request));
            } else if (entry.op == QLatin1String("call")) {
                // A method may change users; a keep-alive changes nothing.
                if (!entry.target.endsWith(QLatin1String(".KeepAlive"), Qt::CaseInsensitive))
                    ++m_writes;
                result = call(asMap(request), *session, sendCallback, entry);
            } else if (entry.op == QLatin1String("getRecords")) {
                Records read = getRecords(request, cls, provider, *session, sendPart, entry);
                if (records)
                    *records = std::move(read);
                else
                    result = read.toMap();
            } else if (entry.op == QLatin1String("applyUpdates")) {
                ++m_writes;
                result = applyUpdates(asMap(request), *session);
            } else if (entry.op == QLatin1String("execute")) {
                ++m_writes;
                result = execute(asMap(request), *session, entry);
            } else {
                throw EBadRequest();
            }
        }
    } catch (const mv::Exception& e) {
        entry.user = session ? session->userName : QString();
        entry.ok = false;
        entry.error = e.message();
        m_log.add(std::move(entry));
        return errorAnswer(id, e.message(), className(e));
    } catch (const std::exception& e) {
        // The text may tell what only the server should know; the client hears that it failed.
        qCWarning(lcDispatch) << "request failed:" << entry.op << entry.target << className(e) << e.what();
        entry.user = session ? session->userName : QString();
        entry.ok = false;
        entry.error = QString::fromLocal8Bit(e.what());
        m_log.add(std::move(entry));
        return errorAnswer(id, internalErrorText());
    }
    entry.user = session ? session->userName : QString();
    m_log.add(std::move(entry));
    // An empty map tells answer() that the result waits in records.
    if (records && records->parts >= 0)
        return {};
    return QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("result"), result}};
}

// A connection that already has a session is refused. The user name and digest are cut to 256
// characters. checkLogin always runs first, so every refusal costs the same lookup. The throttle
// is consulted before the outcome is recorded, and the digest copy is zero-filled on every path
// that returns or throws after the lookup.
QCborMap Dispatcher::connect(const QCborMap& request, std::shared_ptr<Session>& session, const QString& transport,
                             const QString& peer)
{
    if (session)
        throw mv::Exception(QStringLiteral("Conexão já autenticada: conecte novamente em outra conexão."));
    const QCborMap params = request.value(QLatin1String("params")).toMap();
    const QString key = params.value(QLatin1String("UsuarioChave")).toString();
    const QString user = params.value(QLatin1String("UsuarioLogin")).toString().left(256);
    QString digest = params.value(QLatin1String("UsuarioSenha")).toString().left(256);
    // One text for every cause, so that a refusal does not tell which key was wrong; and the
    // same work for every one of them (the user's row is always looked up), so that neither
    // does its time.
    const QString refusal = QStringLiteral("Usuário %1: chave, usuário ou senha inválidos.").arg(user);
    const Backend::LoginCheck check = m_backend.checkLogin(user, digest);
    const std::optional<LoginUser>& found = check.user;
    // Counted by the user the name names: every spelling that logs in as him is the same account.
    const QString account = check.named ? QStringLiteral("#%1").arg(*check.named) : LoginThrottle::accountOfName(user);
    const bool allowed = m_throttle.allowed(account, peer);
    // A blank or missing key is never accepted, whatever customerKey holds.
    const bool keyOk = !key.trimmed().isEmpty() && sameText(key, m_settings.customerKey);
    const bool ok = found && keyOk && !user.trimmed().isEmpty() && !digest.isEmpty();
    // Attempts while locked go through recordLocked only and are not counted by record as
    // failures.
    if (!allowed) {
        m_throttle.recordLocked(user, peer);
        digest.fill(QLatin1Char('\0'));
        throw mv::Exception(QStringLiteral("Usuário %1: acesso bloqueado temporariamente depois de tentativas "
                                           "inválidas. Tente novamente mais tarde.")
                                .arg(user));
    }
    m_throttle.record(account, user, peer, ok);
    if (!ok) {
        digest.fill(QLatin1Char('\0'));
        throw mv::Exception(refusal);
    }
    // The new session's check is stamped with the current generation and time, so its first
    // requests skip re-authentication.
    Session s;
    s.http = transport == QLatin1String("http");
    s.setPasswordDigest(digest.toLatin1());
    digest.fill(QLatin1Char('\0'));
    s.userName = user;
    s.userCode = found->code;
    s.administrator = found->administrator;
    s.restricted = found->restricted;
    s.clientVersion = params.value(QLatin1String("UsuarioVersao")).toString();
    session = m_sessions.create(std::move(s));
    session->check->generation = m_writes.load();
    session->check->atMs = nowMs();
    qCInfo(lcDispatch) << "login" << user << (session->restricted ? "(restricted)" : "");
    return QCborMap{{QStringLiteral("session"), session->id}, {QStringLiteral("restricted"), session->restricted}};
}

// Lists each declared parameter's name, type and direction as text; unknown methods are an error.
QCborMap Dispatcher::describe(const QCborMap& request)
{
    const QString name = requireText(request, "method");
    const MethodRegistry::Entry* entry = m_methods.find(name);
    if (!entry)
        throw mv::Exception(QStringLiteral("Método %1 não encontrado.").arg(name));
    QCborArray params;
    for (const MethodParam& p : entry->info.params)
        params.append(QCborMap{{QStringLiteral("name"), p.name},
                               {QStringLiteral("type"), toString(p.type)},
                               {QStringLiteral("dir"), toString(p.dir)}});
    return QCborMap{{QStringLiteral("params"), params}};
}

// Restricted sessions may only call methods that allow them. Each input is matched to a
// declaration ignoring case; the loop does not stop, so the last match wins. Out and Return
// parameters cannot be sent as inputs, and a value that fails to decode becomes an EConvertError.
QCborMap Dispatcher::call(const QCborMap& request, Session& session, const CallbackSender& sendCallback,
                          RequestLogEntry& logged)
{
    const QString name = requireText(request, "method");
    const MethodRegistry::Entry* entry = m_methods.find(name);
    if (!entry)
        throw mv::Exception(QStringLiteral("Método %1 não encontrado.").arg(name));
    if (session.restricted && !entry->info.allowRestricted)
        throw mv::Exception(accessDenied(session));

    QVector<QPair<QString, MethodValue>> inputs;
    for (const QCborValue& v : request.value(QLatin1String("params")).toArray()) {
        if (!v.isMap())
            throw EBadRequest();
        const QCborMap p = v.toMap();
        const QString pname = requireText(p, "name");
        const MethodParam* decl = nullptr;
        for (const MethodParam& d : entry->info.params) {
            if (d.name.compare(pname, Qt::CaseInsensitive) == 0)
                decl = &d;
        }
        if (!decl || decl->dir == ParamDir::Out || decl->dir == ParamDir::Return)
            throw mv::Exception(QStringLiteral("Parâmetro %1 desconhecido em %2.").arg(pname, entry->info.name));
        try {
            inputs.append({decl->name, MethodValue{decl->type, mv::net::decodeValue(wireType(decl->type),
                                                                                    p.value(QLatin1String("value")))}});
            // Stream values are logged as null and never passed through loggable.
            logged.params.append({decl->name, decl->type == ValueType::Stream
                                                 ? QVariant() : RequestLog::loggable(decl->name, inputs.last().second.value)});
        } catch (const mv::ENetworkError&) {
            throw mv::EConvertError(QStringLiteral("Parâmetro %1: valor do tipo errado.").arg(pname));
        }
    }

    const qint64 id = request.value(QLatin1String("id")).toInteger(-1);
    // Each callback message carries the request's id, the parameter name and the argument
    // converted from JSON to CBOR; the lambda captures by reference and is only valid during the
    // handler.
    CallContext ctx(session, entry->info, inputs, [&](const QString& param, const QJsonValue& arg) {
        return sendCallback(QCborMap{{QStringLiteral("id"), id},
                                     {QStringLiteral("param"), param},
                                     {QStringLiteral("arg"), QCborValue::fromJsonValue(arg)}});
    });
    ctx.setCanStream(true);
    entry->handler(ctx);
    // Both go to thread-local slots; assigning replaces and releases whatever the previous request
    // on this thread left there.
    retired() = ctx.takeKept(); // freed once the answer is out
    streamed() = ctx.takeStreamed();

    QCborArray outs;
    for (const auto& [decl, value] : ctx.outputs())
        outs.append(QCborMap{{QStringLiteral("name"), decl.name},
                             {QStringLiteral("type"), toString(decl.type)},
                             {QStringLiteral("dir"), toString(decl.dir)},
                             {QStringLiteral("value"), mv::net::encodeValue(wireType(decl.type), value.value)}});
    return QCborMap{{QStringLiteral("params"), outs}};
}

// Class and provider must be text and packetRecords an integer; knownHead, when present, must be
// bytes, and blocks must be a bool. Blocks are sent only when the client asks and a PartSender
// exists; otherwise the sink stays empty.
template <typename Request>
Dispatcher::Records Dispatcher::getRecords(const Request& request, const QString& cls, const QString& provider,
                                           Session& session, const PartSender& sendPart, RequestLogEntry& entry)
{
    if (!request.value(QLatin1String("class")).isString() || !request.value(QLatin1String("provider")).isString())
        throw EBadRequest();
    // Which providers a restricted session may read is the provider's declaration, checked by
    // the backend; writes are refused here for every provider.
    const auto records = request.value(QLatin1String("packetRecords"));
    if (!records.isInteger())
        throw EBadRequest();
    const auto known = request.value(QLatin1String("knownHead"));
    if (!known.isUndefined() && !known.isByteArray())
        throw EBadRequest();
    const auto inBlocks = request.value(QLatin1String("blocks"));
    if (!inBlocks.isUndefined() && !inBlocks.isBool())
        throw EBadRequest();
    Records out;
    Backend::BlockSink sink;
    if (inBlocks.toBool() && sendPart) {
        sink.rows = BlockRows;
        sink.send = [&](QByteArray&& block) {
            // The first block says whether it carries the head; the others never do.
            QCborMap part{{QStringLiteral("packet"), std::move(block)}};
            // Only the first block can carry sameHead, read from out.sameHead as it stands at that
            // moment; parts counts the blocks sent ahead of the returned packet.
            if (out.parts++ == 0 && out.sameHead)
                part.insert(QStringLiteral("sameHead"), true);
            sendPart(QCborMap{{QStringLiteral("id"), request.value(QLatin1String("id")).toInteger(-1)},
                              {QStringLiteral("part"), part}});
        };
    }
    entry.commandText = request.value(QLatin1String("commandText")).toString();
    const mv::data::Params params = paramsOf(request);
    logParams(entry, params);
    out.packet = m_backend.getRecordsInBlocks(session, cls, provider, entry.commandText, params,
                                              static_cast<int>(records.toInteger()), known.toByteArray(), &out.sameHead, sink);
    return out;
}

// One slot per thread, so concurrent requests on different threads never share or free each
// other's objects.
std::shared_ptr<void>& Dispatcher::retired()
{
    thread_local std::shared_ptr<void> held;
    return held;
}

// Called once the answer is written; it drops both the retired objects and any streamed text not
// yet taken.
void Dispatcher::releaseRetired()
{
    retired().reset();
    streamed().reset();
}

std::shared_ptr<StreamedText>& Dispatcher::streamed()
{
    thread_local std::shared_ptr<StreamedText> text;
    return text;
}

// Moves the text out, leaving this thread's slot null, so each text is streamed at most once.
std::shared_ptr<StreamedText> Dispatcher::takeStreamed()
{
    return std::move(streamed());
}

namespace {
// The head of a CBOR text string of `length` bytes (RFC 8949, major type 3).
QByteArray textHead(qint64 length)
{
    QByteArray head;
    const auto add = [&head](quint64 v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            head += char((v >> (8 * i)) & 0xff);
    };
    const quint64 n = quint64(length);
    if (n < 24)
        head += char(0x60 | n);
    else if (n <= 0xff)
        head += char(0x78), add(n, 1);
    else if (n <= 0xffff)
        head += char(0x79), add(n, 2);
    else if (n <= 0xffffffffull)
        head += char(0x7a), add(n, 4);
    else
        head += char(0x7b), add(n, 8);
    return head;
}

// Where the marker's text item starts in the message, or -1.
qsizetype markerAt(const QByteArray& roomAndMessage, const StreamedText& text, QByteArray& item)
{
    const QByteArray marker = text.marker.toUtf8();
    item = textHead(marker.size()) + marker;
    return roomAndMessage.indexOf(item, mv::net::FrameCodec::HeadRoom);
}
} // namespace

// The message size minus the marker item, plus the real text's header and bytes. A 1000-byte
// buffer with an 8-byte marker (a 9-byte item) and a 100000-byte text, whose header is 5 bytes,
// gives 1000 - 9 + 5 + 100000 = 100996.
qint64 Dispatcher::streamedFrameSize(const QByteArray& roomAndMessage, const StreamedText& text)
{
    return roomAndMessage.size() - (textHead(text.marker.toUtf8().size()).size() + text.marker.toUtf8().size())
           + textHead(text.length).size() + text.length;
}

// Sends three pieces: the bytes before the marker with the frame head filled in, the text's header
// followed by its chunks as text.write yields them, then the bytes after the marker item. A wrong
// length throws after earlier pieces have already reached the sink.
bool Dispatcher::writeStreamed(const QByteArray& roomAndMessage, const StreamedText& text,
                               const std::function<void(const QByteArray&)>& sink)
{
    QByteArray item;
    const qsizetype at = markerAt(roomAndMessage, text, item);
    if (at < 0)
        return false;
    const qint64 size = streamedFrameSize(roomAndMessage, text) - mv::net::FrameCodec::HeadRoom;
    if (quint64(size) > mv::net::FrameCodec::MaxFrame)
        throw mv::ENetworkError(QStringLiteral("Mensagem acima do tamanho máximo de 256 MiB."));
    // Unpacked: the length must be known before the first byte, and packing would hold the frame.
    QByteArray head = roomAndMessage.left(at);
    // The first four bytes get the size plus one, big-endian, and byte 4 is set to zero.
    qToBigEndian<quint32>(static_cast<quint32>(size + 1), head.data());
    head[4] = 0;
    head += textHead(text.length);
    sink(head);
    qint64 written = 0;
    text.write([&](const char* data, qsizetype n) {
        written += n;
        if (written > text.length)
            throw mv::ENetworkError(QStringLiteral("Texto da resposta maior que o anunciado."));
        sink(QByteArray::fromRawData(data, n));
    });
    if (written != text.length)
        throw mv::ENetworkError(QStringLiteral("Texto da resposta menor que o anunciado."));
    sink(roomAndMessage.mid(at + item.size()));
    return true;
}

// Restricted sessions may not write. Deltas over 16 KiB first reserve 80 times their wire size,
// capped at 700 MiB, from the current request's memory share. After decoding, the share shrinks to
// 1.5 times the measured size. For example, a 100 KiB delta reserves 8,192,000; a 2,000,000
// measurement shrinks it by 5,192,000, keeping 3,000,000. A measurement above the estimate shrinks
// nothing.
QCborMap Dispatcher::applyUpdates(const QCborMap& request, Session& session)
{
    if (session.restricted)
        throw mv::Exception(accessDenied(session));
    const QString cls = requireText(request, "class");
    const QString provider = requireText(request, "provider");
    const QCborValue delta = request.value(QLatin1String("delta"));
    if (!delta.isByteArray())
        throw EBadRequest();
    // A decoded row takes tens of bytes for each byte it had on the wire: the delta takes its
    // share of the server's memory before it is built, and keeps what it really holds.
    const QByteArray bytes = delta.toByteArray();
    MemoryBudget::Request* share = bytes.size() > kSmallDelta ? MemoryBudget::Request::current() : nullptr;
    const qint64 estimate = std::min<qint64>(kDeltaBytesPerByte * bytes.size(), kMostDeltaBytes);
    if (share)
        share->grow(estimate);
    auto decoded = std::make_shared<mv::data::Delta>(mv::data::decodeDelta(bytes));
    if (share)
        share->shrink(estimate - std::min(estimate, bytesHeldBy(decoded->rows) * 3 / 2));
    const mv::data::ApplyResult result =
        m_backend.applyUpdates(session, cls, provider, *decoded,
                               static_cast<int>(request.value(QLatin1String("maxErrors")).toInteger(0)));
    // Freeing a large tree of rows takes a while; the client need not wait for it.
    retired() = std::move(decoded);
    return QCborMap{{QStringLiteral("applyResult"), mv::data::encodeApplyResult(result)}};
}

// Restricted sessions are refused. The command text and parameters are logged before the backend
// runs, so they appear in the log even when the execution fails.
QCborMap Dispatcher::execute(const QCborMap& request, Session& session, RequestLogEntry& entry)
{
    if (session.restricted)
        throw mv::Exception(accessDenied(session));
    const QString cls = requireText(request, "class");
    const QString provider = requireText(request, "provider");
    entry.commandText = request.value(QLatin1String("commandText")).toString();
    const mv::data::Params params = paramsOf(request);
    logParams(entry, params);
    const qint64 rows = m_backend.execute(session, cls, provider, entry.commandText, params);
    return QCborMap{{QStringLiteral("rowsAffected"), rows}};
}

} // namespace srv

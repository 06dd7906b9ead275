/*
 * Provides a network test server. Its fake backend knows a fixed list of users, serves one-field
 * text packets that echo the session and the command, streams blocks on request, refuses every
 * applied row, and registers a few methods. TestServer starts a server around it on free ports,
 * with an in-memory database and the test TLS identity; the caller may adjust the settings before
 * start. Raw-socket tests pair connectTls on the client side with acceptTls on the listening side;
 * both use the test certificate and the transport-key proof.
 */
#include "TestServer.h"
#include "../../server/TestTls.h"

#include "Exceptions.h"
#include "FrameCodec.h"
#include "Tls.h"
#include "MethodRegistry.h"
#include "PacketCodec.h"
#include "SqlConnection.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QtEndian>
#include <algorithm>
#include <thread>
#include <zlib.h>

namespace testsupport {

using srv::MethodParam;
using srv::ParamDir;
using srv::ValueType;

// Upper-cases the text before hashing, so a password and its lower-case form give the same digest;
// the hex output is upper case as well.
QString passwordDigest(const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUpper().toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

std::optional<srv::LoginUser> FakeBackend::authenticate(const QString& userName, const QString& digest)
{
    struct User {
        const char* name;
        const char* password;
        srv::LoginUser info;
    };
    static const User users[] = {{"JOAO", "SENHA1", {1, false, false}},
                                 {"ADMIN", "ADM", {2, true, false}},
                                 {"INATIVO", "X", {3, false, true}}};
    // A non-zero joaoChange overrides the table for JOAO. A value of 1 refuses every login. Any
    // other value accepts only the usual password and returns user 1 with the third flag set, as
    // INATIVO has.
    if (userName.compare(QLatin1String("JOAO"), Qt::CaseInsensitive) == 0 && joaoChange != 0) {
        if (joaoChange == 1 || digest.compare(passwordDigest(QStringLiteral("SENHA1")), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return srv::LoginUser{1, false, true};
    }
    // Both the name and the digest compare case-insensitively, so a lower-case hex digest matches
    // too.
    for (const User& u : users) {
        if (userName.compare(QLatin1String(u.name), Qt::CaseInsensitive) == 0
            && digest.compare(passwordDigest(QString::fromLatin1(u.password)), Qt::CaseInsensitive) == 0)
            return u.info;
    }
    return std::nullopt;
}

mv::data::DataPacket FakeBackend::getRecords(const srv::Session& session, const QString&, const QString& provider,
                                             const QString& commandText, const mv::data::Params& params, int packetRecords)
{
    // A restricted session may read only dspCSENHA_LOGADO; any other provider throws an error
    // naming the user.
    if (session.restricted && provider != QLatin1String("dspCSENHA_LOGADO"))
        throw mv::Exception(QStringLiteral("Acesso negado para o usuário %1.").arg(session.userName));
    mv::data::DataPacket p;
    p.def.table = provider;
    mv::data::FieldDef f;
    f.name = QStringLiteral("TEXTO");
    f.type = mv::data::FieldType::String;
    f.size = 200;
    p.def.fields.append(f);
    // packetRecords 0 yields the definition alone. Otherwise the first row is "user|command" and
    // each param adds a "name=value" row, so JOAO running SELECT with one param X=5 gets two rows.
    // No other limit is applied.
    if (packetRecords != 0) {
        p.rows.push_back({{QVariant(session.userName + QLatin1Char('|') + commandText)}, {}});
        for (const mv::data::Param& prm : params)
            p.rows.push_back({{QVariant(prm.name + QLatin1Char('=') + prm.value.toString())}, {}});
    }
    return p;
}

QByteArray FakeBackend::getRecordsInBlocks(const srv::Session& session, const QString& serverClass,
                                           const QString& provider, const QString& commandText,
                                           const mv::data::Params& params, int packetRecords,
                                           const QByteArray& knownHead, bool* headOmitted, const BlockSink& sink)
{
    // Only a command starting with BLOCOS and a sink with send set is streamed; anything else
    // falls back to one encoded packet.
    if (!commandText.startsWith(QLatin1String("BLOCOS")) || !sink.send)
        return getRecordsEncoded(session, serverClass, provider, commandText, params, packetRecords, knownHead,
                                 headOmitted);
    mv::data::PacketDef def;
    mv::data::FieldDef f;
    f.name = QStringLiteral("TEXTO");
    f.type = mv::data::FieldType::String;
    f.size = 20;
    def.fields.append(f);
    const QByteArray fields = mv::data::PacketStreamWriter::encodeFields(def);
    // Each block is a whole one-row packet, and only the first carries the head, so the reader
    // must keep that head to decode the later blocks.
    auto block = [&](const QString& text, bool withHead) {
        QByteArray out;
        mv::data::PacketStreamWriter w(out);
        w.begin(def, fields, withHead);
        w.beginRow(def);
        w.value(def.fields[0], text);
        w.endRow();
        return w.finish(true);
    };
    // The head always goes out in the first block here, so knownHead plays no part on this path.
    if (headOmitted)
        *headOmitted = false;
    sink.send(block(QStringLiteral("1"), true));
    // With QUEBRADO the second block is replaced by bytes that are not a packet, so the reader's
    // handling of a damaged block can be tested.
    sink.send(commandText.contains(QLatin1String("QUEBRADO")) ? QByteArray("\xff\x00 not a packet") : block(QStringLiteral("2"), false));
    // With FALHA the error is thrown after two blocks have already been sent, so the client sees
    // partial data followed by the error.
    if (commandText.contains(QLatin1String("FALHA")))
        throw mv::Exception(QStringLiteral("Falha no meio da leitura."));
    // The third block is returned rather than sent, as the call's final answer.
    return block(QStringLiteral("3"), false);
}

QByteArray FakeBackend::getRecordsEncoded(const srv::Session& session, const QString& serverClass,
                                          const QString& provider, const QString& commandText,
                                          const mv::data::Params& params, int packetRecords,
                                          const QByteArray& knownHead, bool* headOmitted)
{
    const mv::data::DataPacket p = getRecords(session, serverClass, provider, commandText, params, packetRecords);
    const QByteArray fields = mv::data::PacketStreamWriter::encodeFields(p.def);
    // The head is left out only when the client's digest equals this packet's head digest, so an
    // empty knownHead always gets it. headsOmitted counts these omissions for tests.
    const bool omit = !knownHead.isEmpty() && knownHead == mv::data::PacketStreamWriter::headDigest(p.def, fields);
    if (headOmitted)
        *headOmitted = omit;
    if (omit)
        ++headsOmitted;
    QByteArray out;
    mv::data::PacketStreamWriter w(out);
    w.begin(p.def, fields, !omit);
    // Only the first value of each row is written, which matches the single TEXTO field of these
    // packets.
    for (const mv::data::PacketRow& row : p.rows) {
        w.beginRow(p.def);
        w.value(p.def.fields[0], row.values[0]);
        w.endRow();
    }
    return w.finish(p.complete);
}

mv::data::ApplyResult FakeBackend::applyUpdates(const srv::Session&, const QString&, const QString&,
                                                const mv::data::Delta& delta, int)
{
    mv::data::ApplyResult r;
    r.committed = true;
    // Every top-level row is refused, yet committed stays true; rows nested inside them are not
    // reported.
    r.errorCount = static_cast<int>(delta.rows.size());
    for (const mv::data::DeltaRow& row : delta.rows)
        r.errors.push_back({row.ref, row.op, QStringLiteral("recusada"), 19});
    return r;
}

qint64 FakeBackend::execute(const srv::Session&, const QString&, const QString&, const QString& commandText,
                            const mv::data::Params&)
{
    // The command's length is the result, so a test can check that the text arrived intact: "ABC"
    // gives 3.
    return commandText.size();
}

void FakeBackend::registerMethods(srv::MethodRegistry& registry)
{
    QVector<MethodParam> echo;
    const std::pair<const char*, ValueType> types[] = {{"Int", ValueType::Integer},   {"Big", ValueType::Int64},
                                                       {"Dbl", ValueType::Double},    {"Bool", ValueType::Boolean},
                                                       {"Txt", ValueType::String},    {"Data", ValueType::DateTime},
                                                       {"Bytes", ValueType::Stream},  {"Json", ValueType::Json}};
    // Eco declares an input p<name> and an output A<name> for each of the eight types, followed by
    // an integer return value.
    for (const auto& [n, t] : types)
        echo.append(MethodParam{QStringLiteral("p") + QLatin1String(n), t, ParamDir::In});
    for (const auto& [n, t] : types)
        echo.append(MethodParam{QStringLiteral("A") + QLatin1String(n), t, ParamDir::Out});
    echo.append(MethodParam{QStringLiteral("ReturnParameter"), ValueType::Integer, ParamDir::Return});
    registry.add(QStringLiteral("TSMTeste.Eco"), echo, [](srv::CallContext& ctx) {
        // Each input is copied unchanged to its matching output, and the return is twice pInt:
        // pInt 21 returns 42.
        for (const char* n : {"Int", "Big", "Dbl", "Bool", "Txt", "Data", "Bytes", "Json"}) {
            const srv::MethodValue v = ctx.value(QStringLiteral("p") + QLatin1String(n));
            ctx.setOut(QStringLiteral("A") + QLatin1String(n), v.value);
        }
        ctx.setReturn(ctx.integer(QStringLiteral("pInt")) * 2);
    });

    registry.add(QStringLiteral("TSMTeste.Progresso"),
                 {{QStringLiteral("pTotal"), ValueType::Integer, ParamDir::In},
                  {QStringLiteral("pCallback"), ValueType::Callback, ParamDir::In},
                  {QStringLiteral("ReturnParameter"), ValueType::Integer, ParamDir::Return}},
                 [](srv::CallContext& ctx) {
                     int yes = 0;
                     // Each step calls back with recebidos equal to k times 10 and counts the true
                     // answers, so pTotal 3 sends 10, 20 and 30.
                     for (qint64 k = 1; k <= ctx.integer(QStringLiteral("pTotal")); ++k) {
                         const QJsonValue a = ctx.callback(QStringLiteral("pCallback"), QJsonObject{{"recebidos", k * 10}});
                         yes += a.toBool() ? 1 : 0;
                     }
                     ctx.setReturn(yes);
                 });

    registry.add(QStringLiteral("TSMTeste.Contar"),
                 {{QStringLiteral("pDormirMs"), ValueType::Integer, ParamDir::In},
                  {QStringLiteral("ReturnParameter"), ValueType::Integer, ParamDir::Return}},
                 [this](srv::CallContext& ctx) {
                     // counter and started are backend fields shared by every call. counter
                     // numbers the calls in order, and started shows that a call has begun before
                     // its sleep ends.
                     const int n = ++counter;
                     ++started;
                     std::this_thread::sleep_for(std::chrono::milliseconds(ctx.integer(QStringLiteral("pDormirMs"))));
                     ctx.setReturn(n);
                 });

    // Falhar always throws, so tests can check how a method's error reaches the client.
    registry.add(QStringLiteral("TSMTeste.Falhar"), {}, [](srv::CallContext&) {
        throw mv::Exception(QStringLiteral("Operação não permitida: ação recusada."));
    });
}

// Delegates to the adjusting constructor and changes only the idle timeout.
TestServer::TestServer(int idleTimeoutSeconds)
    : TestServer([idleTimeoutSeconds](srv::ServerSettings& s) { s.idleTimeoutSeconds = idleTimeoutSeconds; })
{
}

TestServer::TestServer(const std::function<void(srv::ServerSettings&)>& adjust) : m_backend(std::make_shared<FakeBackend>())
{
    srv::ServerSettings s;
    // Port 0 lets the system pick free ports; port() reads back the ones it chose.
    s.tcpPort = 0;
    s.httpPort = 0;
    s.customerKey = kCustomerKey;
    s.transportKey = kTransportKey;
    s.databaseFile = QStringLiteral(":memory:");
    testsupport::useTestTls(s);
    // adjust runs after every default is set, so it can override any of them, the TLS setup
    // included.
    adjust(s);
    m_server = std::make_unique<srv::Server>(s, m_backend);
    // The server starts in the constructor, so its ports are known as soon as the object exists.
    m_server->start();
}

TestServer::~TestServer() = default;

QByteArray zipBombFrame(quint32 size, char byte)
{
    // The payload starts with the declared size in big endian. Then, for each piece of at most 64
    // KiB, it holds a big-endian length followed by that piece's zlib data at level 9. For size
    // 150000 the pieces are 65536, 65536 and 18928 bytes.
    const QByteArray piece(64 * 1024, byte);
    QByteArray payload(4, Qt::Uninitialized);
    qToBigEndian<quint32>(size, payload.data());
    for (quint32 at = 0; at < size; at += quint32(piece.size())) {
        // The last piece is shortened to what remains of size.
        const quint32 n = std::min<quint32>(quint32(piece.size()), size - at);
        uLongf packedSize = compressBound(n);
        QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(piece.constData()),
                  n, 9);
        QByteArray length(4, Qt::Uninitialized);
        qToBigEndian<quint32>(quint32(packedSize), length.data());
        payload += length + packed.left(qsizetype(packedSize));
    }
    QByteArray frame(5, Qt::Uninitialized);
    // The frame length counts the one-byte kind plus the payload, and the kind marks the payload
    // as compressed.
    qToBigEndian<quint32>(quint32(payload.size() + 1), frame.data());
    frame[4] = char(mv::net::FrameCodec::Compressed);
    return frame + payload;
}

void acceptTls(mv::net::Socket& socket, bool tcp)
{
    // The context is static, so it is built once and reused by every call.
    static const mv::net::TlsServerContext context(testTls().certificate, testTls().privateKey);
    socket.startServerTls(context, 5000);
    if (tcp) {
        // Over TCP the client must first send 36 bytes: a 4-byte prefix, then the proof derived
        // from this TLS session and the transport key.
        const QByteArray got = socket.readExact(36, true);
        if (got.mid(4) != mv::net::transportProof(socket.tls(), kTransportKey))
            throw mv::ESocketError(QStringLiteral("sem prova da chave de transporte"));
    }
}

mv::net::Socket connectTls(quint16 port, bool tcp, const QString& transportKey, QByteArray* proof)
{
    // The client trusts only the test certificate's fingerprint.
    const mv::net::TlsTrust trust{testTls().fingerprint, {}};
    mv::net::Socket s = mv::net::Socket::connectTo(QStringLiteral("127.0.0.1"), port, 5000);
    s.setReadTimeout(10000);
    s.startClientTls(mv::net::TlsClientContext::forTrust(trust), trust, QStringLiteral("127.0.0.1"), port, 5000);
    // An empty transport key gives no proof. Over TCP a non-empty proof is written after a 4-byte
    // prefix, which makes up the 36 bytes acceptTls reads.
    const QByteArray p = transportKey.isEmpty() ? QByteArray() : mv::net::transportProof(s.tls(), transportKey);
    if (tcp && !p.isEmpty())
        s.writeAll(QByteArray("PC1\x01", 4) + p);
    // The proof is handed back even when it was not written, as happens over HTTP.
    if (proof)
        *proof = p;
    return s;
}

quint16 TestServer::port(const QString& protocol) const
{
    // Any protocol other than "http" gets the TCP port.
    return protocol == QLatin1String("http") ? m_server->httpPort() : m_server->tcpPort();
}

QStringList TestServer::params(const QString& protocol, const QString& user, const QString& password,
                               const QString& customerKey, const QString& transportKey) const
{
    // The user name is upper-cased and the password is sent as its digest, matching what
    // authenticate compares.
    return mv::net::SqlConnection::buildParams(QStringLiteral("127.0.0.1"), protocol, port(protocol), transportKey,
                                               customerKey, user.toUpper(), passwordDigest(password), 50);
}

} // namespace testsupport

// The connection layer against the stand-in server on loopback, over TCP and HTTP: login,
// server methods with every parameter type, callbacks, serialisation, and the failures (server
// gone mid-call, a peer that closes or garbles frames, a wrong transport key) that must close the
// connection, raise a network error and reopen on the next call without resending.

#include "DateTimeValue.h"
#include "CodecError.h"
#include "DataSet.h"
#include "Field.h"
#include "Exceptions.h"
#include "FrameCodec.h"
#include "Http.h"
#include "Message.h"
#include "PacketCodec.h"
#include "ProviderConnection.h"
#include "ServerMethod.h"
#include "Socket.h"
#include "SqlConnection.h"
#include "TestServer.h"
#include "Tls.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>
#include <QtEndian>
#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace mv::net;
using testsupport::TestServer;

namespace {

/// Counts the connection's events.
struct Events {
    int before = 0;
    int after = 0;
    int disconnected = 0;
    // The lambdas capture this, so this object has to outlive every event the connection fires.
    // Each test declares it next to the connection and reads the counters after the calls it
    // makes; for example, one reopen after a drop brings before and after to 2.
    void attach(SqlConnection& c)
    {
        c.setBeforeConnect([this](SqlConnection&) { ++before; });
        c.setAfterConnect([this](SqlConnection&) { ++after; });
        c.setAfterDisconnect([this](SqlConnection&) { ++disconnected; });
    }
};

// Records the integer value of every member of the object the server passes, in iteration order.
// Progresso sends one value per call, so total 5 gives 10, 20, 30, 40, 50. With failAt3 set, it
// throws EAbort once the third value is recorded. failingCallbackAbortsTheCall expects that
// exception to reach the caller.
class ProgressCallback : public Callback {
public:
    QList<int> seen;
    bool failAt3 = false;
    QJsonValue execute(const QJsonValue& arg) override
    {
        for (const QJsonValue& v : arg.toObject())
            seen << v.toInt();
        // The check runs after appending, so the third call records its value and then fails.
        // seen.size() then stays at 3.
        if (failAt3 && seen.size() == 3)
            throw mv::EAbort();
        return true;
    }
};

/// What a key lookup's answer may come to: rows, the server's error, or a protocol error that
/// closes the connection.
enum LookupOutcome { Rows, RemoteError, ProtocolError };

// Runs TSMTeste.Contar on the given connection and returns the method's return value, or -1 if the
// method has no return parameter. The tests read the value as the server's running count of Contar
// calls. One good call gives 1, and a call lost mid-flight still counts, as serverGoneMidCall
// shows.
qint64 callContar(SqlConnection& c, int sleepMs = 0)
{
    ServerMethod m;
    // The connection is set before the name because setting the name with a connection attached
    // opens it; methodTypesRoundTrip checks connected() right after setMethodName.
    m.setConnection(&c);
    m.setMethodName(QStringLiteral("TSMTeste.Contar"));
    // paramByName throws EDatabaseError for a name the method lacks, so this relies on Contar
    // declaring pDormirMs.
    m.paramByName(QStringLiteral("pDormirMs")).setAsInteger(sleepMs);
    m.execute();
    // returnParam() is null for a method without a return parameter, as
    // positionalAndMissingParameters shows with KeepAlive.
    return m.returnParam() ? m.returnParam()->asInteger() : -1;
}

/// A one-connection peer on loopback that speaks the protocol as scripted, for faults the real
/// server never makes.
class FakePeer {
public:
    /// `script` gets the accepted socket after the connect exchange has been answered.
    explicit FakePeer(std::function<void(Socket&, const FrameCodec&)> script)
    {
        // The socket is bound to loopback with a zeroed port, so the system picks a free port.
        // getsockname then reads that port back for the client's parameters.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // The thread accepts exactly one connection. The script is captured by value because the
        // constructor's argument is gone once the constructor returns.
        m_thread = std::thread([this, script] {
            Socket s(::accept(m_fd, nullptr, nullptr));
            // Five seconds bounds every read, so a client that never writes cannot hold the thread
            // forever.
            s.setReadTimeout(5000);
            FilterSettings f;
            // These settings match the Filters entry that buildParams writes (the same transport
            // key, compressing above 1024 bytes). Without them, the client's frames would not
            // decode.
            f.transportKey = testsupport::kTransportKey;
            f.compressMoreThan = 1024;
            const FrameCodec codec(f, Direction::ServerToClient);
            try {
                // TLS is negotiated before any frame is read. Every frame after this point travels
                // inside it.
                testsupport::acceptTls(s);
                // Answers the client's connect request by echoing its id with a session map, so
                // SqlConnection::open succeeds. The script only sees the calls after login.
                const QCborMap req = decodeMessage(codec.read(s));
                s.writeAll(codec.encode(encodeMessage(QCborMap{
                    {QStringLiteral("id"), req.value(QLatin1String("id"))},
                    {QStringLiteral("result"), QCborMap{{QStringLiteral("session"), QStringLiteral("t")}}}})));
                // mv exceptions from the script or the exchange end the thread quietly, which is
                // how a script finishes when the client closes first.
                script(s, codec);
            } catch (const mv::Exception&) {
            }
        });
    }
    ~FakePeer()
    {
        // join blocks until the thread ends, and the thread's accept blocks until a client
        // connects. So every FakePeer must be connected to, or its destructor hangs. The listening
        // socket closes only after the thread no longer uses it.
        m_thread.join();
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

} // namespace

// Each test gets a fresh server from init and loses it in cleanup. serverStopped and
// idleSessionExpires replace or destroy it themselves, and cleanup's reset handles an
// already-empty pointer.
class TestConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_server = std::make_unique<TestServer>(); }
    void cleanup() { m_server.reset(); }

    // Each *_data slot that calls protocols() makes its test run twice, once over TCP and once
    // over HTTP.
    void loginAccepted_data() { protocols(); }
    void loginAccepted();
    void loginRefused_data();
    void loginRefused();
    void invalidParameters();
    void socketFailuresSpeakPortuguese();
    void methodTypesRoundTrip_data() { protocols(); }
    void methodTypesRoundTrip();
    void positionalAndMissingParameters();
    void remoteErrorsKeepTheConnection_data() { protocols(); }
    void remoteErrorsKeepTheConnection();
    void progressCallbacks_data() { protocols(); }
    void progressCallbacks();
    void failingCallbackAbortsTheCall();
    void providerRequests_data() { protocols(); }
    void providerRequests();
    void answersInBlocks_data() { protocols(); }
    void answersInBlocks();
    void answersInColumns_data() { protocols(); }
    void answersInColumns();
    void restrictedSession();
    void busyAndNestedCalls();
    void callsFromThreadsAreSerialised();
    void serverGoneMidCall_data() { protocols(); }
    void serverGoneMidCall();
    void serverStopped();
    void wrongTransportKey_data() { protocols(); }
    void wrongTransportKey();
    void brokenFramesFromPeer_data();
    void brokenFramesFromPeer();
    void lookupAnswersFromPeer_data();
    void lookupAnswersFromPeer();
    void httpStatusIsAProtocolError();
    void closeRunsAfterDisconnect();
    void paramsAsTheModuleWritesThem();
    void unauthenticatedPeerIsLimited();
    void idleDropReopensBeforeSending_data() { protocols(); }
    void idleDropReopensBeforeSending();
    void idleSessionExpires_data() { protocols(); }
    void idleSessionExpires();

private:
    // The row names are short tags. The values are the CommunicationProtocol strings that the
    // server's params() puts into the connection parameters.
    static void protocols()
    {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("tcp") << QStringLiteral("tcp/ip");
        QTest::newRow("http") << QStringLiteral("http");
    }
    std::unique_ptr<TestServer> m_server;
};

void TestConnection::loginAccepted()
{
    QFETCH(QString, protocol);
    SqlConnection c;
    Events ev;
    ev.attach(c);
    c.params() = m_server->params(protocol);
    // open runs before-connect, logs in and runs after-connect once each, so both counters read 1.
    c.open();
    QVERIFY(c.connected());
    QVERIFY(!c.restrictedSession());
    QCOMPARE(ev.before, 1);
    QCOMPARE(ev.after, 1);
    QCOMPARE(m_server->server().sessionCount(), 1);
    // close ends the server session and runs after-disconnect once.
    c.close();
    QVERIFY(!c.connected());
    QCOMPARE(ev.disconnected, 1);
    // QTRY_COMPARE polls, because the server may drop the session after close has already
    // returned.
    QTRY_COMPARE(m_server->server().sessionCount(), 0);
}

void TestConnection::socketFailuresSpeakPortuguese()
{
    // a port nobody listens on: taken from the system, then let go
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const quint16 port = ntohs(a.sin_port);
    ::close(fd);
    QString texto;
    try {
        // Each connectTo is given 2000 ms. A refused port fails at once, well inside that limit.
        Socket::connectTo(QStringLiteral("127.0.0.1"), port, 2000);
    } catch (const mv::ESocketError& e) {
        texto = e.message();
    }
    QCOMPARE(texto, QStringLiteral("Não foi possível conectar a 127.0.0.1:%1: Conexão recusada").arg(port));
    try {
        // The .invalid domain is reserved and never resolves, so this takes the name-not-found
        // path.
        Socket::connectTo(QStringLiteral("nao-existe.invalid"), port, 2000);
    } catch (const mv::ESocketError& e) {
        texto = e.message();
    }
    QVERIFY2(texto.startsWith(QStringLiteral("Servidor nao-existe.invalid não encontrado: ")), qPrintable(texto));
    // The resolver's own text may follow the colon, but it must not be the system's English
    // wording.
    QVERIFY2(!texto.contains(QLatin1String("Name or service")) && !texto.contains(QLatin1String("not known")), qPrintable(texto));

    // TLS against a peer that answers in plain text, and an unreadable CA file: no OpenSSL English
    const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in la{};
    la.sin_family = AF_INET;
    la.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(lfd, reinterpret_cast<sockaddr*>(&la), sizeof la), 0);
    QCOMPARE(::listen(lfd, 1), 0);
    len = sizeof la;
    ::getsockname(lfd, reinterpret_cast<sockaddr*>(&la), &len);
    // This peer reads whatever the client sends first and answers with a plain HTTP error. The TLS
    // handshake therefore receives bytes that are not TLS.
    std::thread plain([lfd] {
        const int c = ::accept(lfd, nullptr, nullptr);
        if (c < 0)
            return;
        char buf[512];
        (void)::recv(c, buf, sizeof buf, 0);
        // sizeof counts the terminating NUL, hence the minus one when sending.
        const char answer[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
        (void)::send(c, answer, sizeof answer - 1, MSG_NOSIGNAL);
        ::close(c);
    });
    texto.clear();
    try {
        Socket s = Socket::connectTo(QStringLiteral("127.0.0.1"), ntohs(la.sin_port), 2000);
        mv::net::TlsTrust trust;
        trust.fingerprint = QString(64, QLatin1Char('0'));
        s.startClientTls(mv::net::TlsClientContext::forTrust(trust), trust, QStringLiteral("127.0.0.1"),
                         ntohs(la.sin_port), 2000);
    } catch (const mv::Exception& e) {
        texto = e.message();
    }
    // The thread is joined before the listening socket is closed, so its accept or send never
    // touches a closed descriptor.
    plain.join();
    ::close(lfd);
    QCOMPARE(texto, QStringLiteral("Falha na negociação TLS: o outro lado não fala TLS nesta porta"));
    texto.clear();
    try {
        mv::net::TlsTrust trust;
        trust.caFile = QStringLiteral("/nao/existe/ca.pem");
        // forTrust reads the CA file itself, so the failure comes before any socket is opened.
        mv::net::TlsClientContext::forTrust(trust);
    } catch (const mv::Exception& e) {
        texto = e.message();
    }
    QVERIFY2(texto.startsWith(QStringLiteral("Não foi possível ler o arquivo de CA /nao/existe/ca.pem: ")), qPrintable(texto));
    // The file error is reported in Portuguese, without the TLS library's error codes or the
    // system's English text.
    QVERIFY2(!texto.contains(QLatin1String("error:")) && !texto.contains(QLatin1String("No such")), qPrintable(texto));
}

void TestConnection::loginRefused_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("customerKey");
    for (const QString& p : {QStringLiteral("tcp/ip"), QStringLiteral("http")}) {
        QTest::addRow("%s wrong key", qPrintable(p)) << p << "JOAO" << "SENHA1" << "000.000.002";
        QTest::addRow("%s wrong user", qPrintable(p)) << p << "MARIA" << "SENHA1" << "000.000.001";
        QTest::addRow("%s wrong password", qPrintable(p)) << p << "JOAO" << "senha2" << "000.000.001";
        QTest::addRow("%s empty key", qPrintable(p)) << p << "JOAO" << "SENHA1" << "";
    }
}

void TestConnection::loginRefused()
{
    QFETCH(QString, protocol);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, customerKey);
    SqlConnection c;
    Events ev;
    ev.attach(c);
    // params() takes the user, password and customer key from the row. The server refuses at
    // login, not at connect.
    c.params() = m_server->params(protocol, user, password, customerKey);
    try {
        c.open();
        QFAIL("login accepted");
    } catch (const mv::ERemoteError& e) {
        // All four causes give the same message, which names only the user.
        QCOMPARE(e.message(), QStringLiteral("Remote error: Usuário %1: chave, usuário ou senha inválidos.").arg(user));
    }
    QVERIFY(!c.connected());
    // A refused login never counts as connected. That means no after-connect, no after-disconnect,
    // and no session left on the server.
    QCOMPARE(ev.after, 0);
    QCOMPARE(ev.disconnected, 0);
    QCOMPARE(m_server->server().sessionCount(), 0);
}

void TestConnection::invalidParameters()
{
    SqlConnection c;
    c.params() = m_server->params(QStringLiteral("tcp/ip"));
    // Index 2 is the CommunicationProtocol line and index 3 is Port, in the order
    // paramsAsTheModuleWritesThem checks. Both bad values make open throw.
    c.params()[2] = QStringLiteral("CommunicationProtocol=udp");
    QVERIFY_THROWS_EXCEPTION(mv::Exception, c.open());
    c.params() = m_server->params(QStringLiteral("tcp/ip"));
    c.params()[3] = QStringLiteral("Port=abc");
    QVERIFY_THROWS_EXCEPTION(mv::Exception, c.open());
    // before-connect raising abandons the connect before anything is sent.
    c.params() = m_server->params(QStringLiteral("tcp/ip"));
    c.setBeforeConnect([](SqlConnection&) { throw mv::Exception(QStringLiteral("Necessário informar sua senha!")); });
    QVERIFY_THROWS_EXCEPTION(mv::Exception, c.open());
    QVERIFY(!c.connected());
    // The server logs no connect, so the exception from before-connect stops open before anything
    // reaches the wire.
    QCOMPARE(m_server->server().log().count(QStringLiteral("connect")), 0);
}

void TestConnection::methodTypesRoundTrip()
{
    QFETCH(QString, protocol);
    SqlConnection c;
    c.params() = m_server->params(protocol);
    ServerMethod m;
    m.setConnection(&c);
    // Setting the name with a connection attached opens it and loads the method's parameter list,
    // which is why connected() is true without open().
    m.setMethodName(QStringLiteral("tsmteste.eco")); // names compare without regard to case
    QVERIFY(c.connected());
    // The milliseconds are set so the round trip shows the time keeps millisecond precision.
    const QDateTime when = mv::data::naiveDateTime(QDate(2026, 1, 31), QTime(23, 59, 58, 7));
    // 300000 bytes is far above the 1024-byte compression threshold. The pattern repeats every 251
    // bytes, so blob[300] is 49 and the data is not one repeated byte.
    QByteArray blob(300000, Qt::Uninitialized);
    for (int i = 0; i < blob.size(); ++i)
        blob[i] = char(i % 251);
    const QJsonValue json = QJsonArray{QJsonObject{{"k", "ã"}}, 3};
    m.paramByName(QStringLiteral("pInt")).setAsInteger(21);
    // 1 << 62 does not fit in 32 bits, so it checks that integers travel as 64 bits.
    m.paramByName(QStringLiteral("pBig")).setAsInteger(qint64(1) << 62);
    // -0.125 is exact in binary, so an exact compare is fair.
    m.paramByName(QStringLiteral("pDbl")).setAsDouble(-0.125);
    m.paramByName(QStringLiteral("pBool")).setAsBoolean(true);
    m.paramByName(QStringLiteral("pTxt")).setAsString(QStringLiteral("Peça Ação ½"));
    m.paramByName(QStringLiteral("pData")).setAsDateTime(when);
    m.paramByName(QStringLiteral("pBytes")).setAsStream(blob);
    m.paramByName(QStringLiteral("pJson")).setAsJson(json);
    m.execute();
    // Eco returns twice pInt: 21 gives 42 here, and 5 gives 10 in positionalAndMissingParameters.
    QCOMPARE(m.returnParam()->asInteger(), 42);
    QCOMPARE(m.paramByName(QStringLiteral("AInt")).asInteger(), 21);
    QCOMPARE(m.paramByName(QStringLiteral("ABig")).asInteger(), qint64(1) << 62);
    QCOMPARE(m.paramByName(QStringLiteral("ADbl")).asDouble(), -0.125);
    QCOMPARE(m.paramByName(QStringLiteral("ABool")).asBoolean(), true);
    QCOMPARE(m.paramByName(QStringLiteral("ATxt")).asString(), QStringLiteral("Peça Ação ½"));
    QCOMPARE(m.paramByName(QStringLiteral("AData")).asDateTime(), when);
    QCOMPARE(m.paramByName(QStringLiteral("ABytes")).asStream(), blob);
    QCOMPARE(m.paramByName(QStringLiteral("AJson")).asJson(), json);
    // The check happens on the client, from the parameter list loaded with the method name.
    QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, m.paramByName(QStringLiteral("pNada")));
}

void TestConnection::positionalAndMissingParameters()
{
    SqlConnection c;
    c.params() = m_server->params(QStringLiteral("tcp/ip"));
    ServerMethod m;
    m.setConnection(&c);
    m.setMethodName(QStringLiteral("TSMTeste.Eco"));
    // Seventeen is eight p parameters, their eight A counterparts, and the return parameter, which
    // is last at index 16.
    QCOMPARE(m.params().size(), 17);
    QCOMPARE(m.param(0).name(), QStringLiteral("pInt"));
    QVERIFY(m.param(16).dir() == ParamDir::Return);
    m.param(0).setAsInteger(5);
    m.execute();
    // Only pInt was set: 5 gives 10.
    QCOMPARE(m.returnParam()->asInteger(), 10);
    // A parameter the client did not set reaches the method as null and comes back null.
    QVERIFY(m.paramByName(QStringLiteral("ATxt")).isNull());
    // Index 17 is one past the last parameter and throws EListError rather than returning
    // anything.
    QVERIFY_THROWS_EXCEPTION(mv::EListError, m.param(17));
    // A method without ReturnParameter leaves none to read.
    ServerMethod k;
    k.setConnection(&c);
    k.setMethodName(QStringLiteral("TSMSistema.KeepAlive"));
    k.execute();
    QVERIFY(k.returnParam() == nullptr);
}

void TestConnection::remoteErrorsKeepTheConnection()
{
    QFETCH(QString, protocol);
    SqlConnection c;
    Events ev;
    ev.attach(c);
    c.params() = m_server->params(protocol);
    ServerMethod m;
    m.setConnection(&c);
    m.setMethodName(QStringLiteral("TSMTeste.Falhar"));
    // Falhar raises a server-side error. The client turns it into ERemoteError, whose message adds
    // the "Remote error: " prefix to the server's text.
    try {
        m.execute();
        QFAIL("no error");
    } catch (const mv::ERemoteError& e) {
        QCOMPARE(e.message(), QStringLiteral("Remote error: Operação não permitida: ação recusada."));
    }
    try {
        // Setting the name asks the server for the method's parameters. An unknown method fails
        // there, before any execute.
        m.setMethodName(QStringLiteral("TSMTeste.Inexistente"));
        QFAIL("no error");
    } catch (const mv::ERemoteError& e) {
        // serverMessage() is the server's text without the prefix.
        QCOMPARE(e.serverMessage(), QStringLiteral("Método TSMTeste.Inexistente não encontrado."));
    }
    QVERIFY(c.connected());
    QCOMPARE(ev.disconnected, 0);
    // The connection stayed open through both errors and Contar answers 1, so neither failure ran
    // Contar or left an answer unread.
    QCOMPARE(callContar(c), 1);
}

void TestConnection::progressCallbacks()
{
    QFETCH(QString, protocol);
    SqlConnection c;
    c.params() = m_server->params(protocol);
    ServerMethod m;
    m.setConnection(&c);
    m.setMethodName(QStringLiteral("TSMTeste.Progresso"));
    auto cb = std::make_shared<ProgressCallback>();
    m.paramByName(QStringLiteral("pTotal")).setAsInteger(5);
    m.paramByName(QStringLiteral("pCallback")).setCallback(cb);
    m.execute();
    // The server calls back once per step with ten times the step number, and returns pTotal.
    QCOMPARE(cb->seen, (QList<int>{10, 20, 30, 40, 50}));
    QCOMPARE(m.returnParam()->asInteger(), 5);
    // Without a callback the method still runs.
    m.paramByName(QStringLiteral("pCallback")).clear();
    m.execute();
    QCOMPARE(m.returnParam()->asInteger(), 5);
}

void TestConnection::failingCallbackAbortsTheCall()
{
    SqlConnection c;
    c.params() = m_server->params(QStringLiteral("tcp/ip"));
    ServerMethod m;
    m.setConnection(&c);
    m.setMethodName(QStringLiteral("TSMTeste.Progresso"));
    auto cb = std::make_shared<ProgressCallback>();
    cb->failAt3 = true;
    // pTotal is 10, but the callback throws on the third call, so the server must stop after
    // three.
    m.paramByName(QStringLiteral("pTotal")).setAsInteger(10);
    m.paramByName(QStringLiteral("pCallback")).setCallback(cb);
    // The caller gets its own failure back, not a remote error, and the server stopped calling.
    QVERIFY_THROWS_EXCEPTION(mv::EAbort, m.execute());
    QCOMPARE(cb->seen.size(), 3);
    QVERIFY(c.connected());
    // The connection is still in step after the abort: the next call gets its own answer, and
    // Contar's count starts at 1.
    QCOMPARE(callContar(c), 1);
}

void TestConnection::providerRequests()
{
    QFETCH(QString, protocol);
    SqlConnection c;
    Events ev;
    ev.attach(c);
    c.params() = m_server->params(protocol);
    // ProviderConnection reaches the providers of the named server class through c. It opens c
    // itself on first use.
    ProviderConnection dsp;
    dsp.setServerClassName(QStringLiteral("TSMSistema"));
    dsp.setConnection(&c);
    // The first provider call opens the connection.
    mv::data::Params params{{QStringLiteral("CODIGO"), mv::data::FieldType::Integer, QVariant(15)}};
    // The arguments are provider, command text, parameters and packet size, with -1 for all rows.
    // The server answers with one row of user|command and one row of name=value for each
    // parameter.
    const mv::data::DataPacket p = dsp.getRecords(QStringLiteral("dspPesquisa"), QStringLiteral("SELECT 1"), params, -1);
    QCOMPARE(ev.after, 1);
    QCOMPARE(p.def.table, QStringLiteral("dspPesquisa"));
    QCOMPARE(p.rows.size(), std::size_t(2));
    QCOMPARE(p.rows[0].values[0].toString(), QStringLiteral("JOAO|SELECT 1"));
    QCOMPARE(p.rows[1].values[0].toString(), QStringLiteral("CODIGO=15"));
    // A packet size of 0 returns the head with no rows.
    QCOMPARE(dsp.getRecords(QStringLiteral("dspPesquisa"), {}, {}, 0).rows.size(), std::size_t(0));
    // The second request named the head of the first, so the server left it out.
    QCOMPARE(m_server->backend().headsOmitted.load(), 1);
    // This request names the head the client already holds, so the server leaves it out. The
    // client must rebuild the same packet from what it kept, byte for byte when re-encoded.
    const mv::data::DataPacket again = dsp.getRecords(QStringLiteral("dspPesquisa"), QStringLiteral("SELECT 1"), params, -1);
    QCOMPARE(mv::data::encodePacket(again), mv::data::encodePacket(p));
    // Another provider's head differs: sent whole, and the first one's is still known.
    QCOMPARE(dsp.getRecords(QStringLiteral("dspOutro"), {}, {}, 1).def.table, QStringLiteral("dspOutro"));
    // Each request that names a head the client already holds adds one to headsOmitted.
    QCOMPARE(m_server->backend().headsOmitted.load(), 2);
    QCOMPARE(dsp.getRecords(QStringLiteral("dspPesquisa"), {}, {}, 1).def.table, QStringLiteral("dspPesquisa"));
    QCOMPARE(m_server->backend().headsOmitted.load(), 3);

    mv::data::Delta delta;
    delta.def = p.def;
    mv::data::DeltaRow row;
    // ref is the client's tag for the row. The server's error for that row comes back under the
    // same ref, 77 here.
    row.ref = 77;
    row.op = mv::data::DeltaOp::Insert;
    row.values = {QVariant(QStringLiteral("X"))};
    delta.rows.push_back(row);
    const mv::data::ApplyResult r = dsp.applyUpdates(QStringLiteral("dspPesquisa"), delta, 0);
    QCOMPARE(r.errorCount, 1);
    QCOMPARE(r.errors[0].ref, quint64(77));
    QCOMPARE(r.errors[0].message, QStringLiteral("recusada"));
    // The server's execute for this provider answers 6.
    QCOMPARE(dsp.execute(QStringLiteral("dspPesquisa"), QStringLiteral("UPDATE"), {}), qint64(6));
    // provider() gives a handle bound to one provider name, so its getRecords takes no provider
    // argument.
    QCOMPARE(dsp.provider(QStringLiteral("dspPesquisa"))->getRecords(QStringLiteral("Q"), {}, 1).rows.size(),
             std::size_t(1));

    ProviderConnection orphan;
    // A ProviderConnection with no SqlConnection set throws EDatabaseError instead of trying to
    // reach a server.
    QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, orphan.getRecords(QStringLiteral("dsp"), {}, {}, -1));
}

void TestConnection::answersInBlocks()
{
    QFETCH(QString, protocol);
    SqlConnection c;
    c.params() = m_server->params(protocol);
    ProviderConnection dsp;
    dsp.setServerClassName(QStringLiteral("TSMSistema"));
    dsp.setConnection(&c);
    // Collects the first value of each row as text, so a packet built from blocks can be compared
    // as a list.
    auto texts = [](const mv::data::DataPacket& p) {
        QStringList out;
        for (const mv::data::PacketRow& r : p.rows)
            out << r.values[0].toString();
        return out;
    };
    // Blocks sent ahead of the answer end up in one packet, in order.
    QCOMPARE(texts(dsp.getRecords(QStringLiteral("dspPesquisa"), QStringLiteral("BLOCOS"), {}, -1)),
             (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // A failure after some blocks is the server's error, and a block that cannot be read is the
    // client's; either way the rest of the answer was read and the connection stays in step.
    try {
        dsp.getRecords(QStringLiteral("dspPesquisa"), QStringLiteral("BLOCOS FALHA"), {}, -1);
        QFAIL("a failed read gave rows");
    } catch (const mv::ERemoteError& e) {
        QCOMPARE(e.serverMessage(), QStringLiteral("Falha no meio da leitura."));
    }
    // ECodecError is a client-side decode failure. The connection is left open and callContar
    // below still gets its own answer.
    QVERIFY_THROWS_EXCEPTION(mv::data::ECodecError,
                             dsp.getRecords(QStringLiteral("dspPesquisa"), QStringLiteral("BLOCOS QUEBRADO"), {}, -1));
    QVERIFY(c.connected());
    QCOMPARE(callContar(c), 1);
    QCOMPARE(texts(dsp.getRecords(QStringLiteral("dspPesquisa"), QStringLiteral("BLOCOS"), {}, -1)).size(), 3);
    // A client that does not ask for blocks gets the whole answer in one message, and a part
    // sent to a call that expects none breaks the exchange instead of being taken as the answer.
    const QCborMap whole = c.call(QCborMap{{QStringLiteral("op"), QStringLiteral("getRecords")},
                                           {QStringLiteral("class"), QStringLiteral("TSMSistema")},
                                           {QStringLiteral("provider"), QStringLiteral("dspPesquisa")},
                                           {QStringLiteral("commandText"), QStringLiteral("SELECT 1")},
                                           {QStringLiteral("packetRecords"), -1}});
    QVERIFY(!whole.contains(QLatin1String("parts")));
    QCOMPARE(mv::data::decodePacket(whole.value(QLatin1String("packet")).toByteArray()).rows.size(), std::size_t(1));
    // With blocks requested through the raw call, the server sends parts that c.call does not
    // expect. That breaks the exchange with ENetworkError rather than taking a part as the answer.
    QVERIFY_THROWS_EXCEPTION(mv::ENetworkError,
                             c.call(QCborMap{{QStringLiteral("op"), QStringLiteral("getRecords")},
                                             {QStringLiteral("class"), QStringLiteral("TSMSistema")},
                                             {QStringLiteral("provider"), QStringLiteral("dspPesquisa")},
                                             {QStringLiteral("commandText"), QStringLiteral("BLOCOS")},
                                             {QStringLiteral("packetRecords"), -1},
                                             {QStringLiteral("blocks"), true}}));
}

void TestConnection::answersInColumns()
{
    QFETCH(QString, protocol);
    SqlConnection c;
    c.params() = m_server->params(protocol);
    ProviderConnection dsp;
    dsp.setServerClassName(QStringLiteral("TSMSistema"));
    dsp.setConnection(&c);
    const QString pesquisa = QStringLiteral("dspPesquisa");
    // Returns the first column's cells when the packet is in column form. It returns a marker
    // string instead if the packet holds rows or has no columns, so a wrong form fails the
    // compare.
    auto texts = [](const mv::data::DataPacket& p) {
        QStringList out;
        if (!p.rows.empty() || !p.columns)
            return QStringList{QStringLiteral("<rows, not columns>")};
        for (std::size_t r = 0; r < p.columns->count; ++r)
            out << p.columns->columns[0].text(r).toString();
        return out;
    };
    // Every block lands in the one set of columns, in order.
    const mv::data::DataPacket blocks = dsp.fetchRecords(pesquisa, QStringLiteral("BLOCOS"), {}, -1);
    QCOMPARE(texts(blocks), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // complete is true only once all three blocks have arrived.
    QVERIFY(blocks.complete);
    QCOMPARE(blocks.def.fields.size(), 1);

    // The head a columns read keeps is named in the next request of either form, and a columns
    // read of a head left out has the same cells as a rows read.
    const int omitted = m_server->backend().headsOmitted.load();
    const mv::data::DataPacket whole = dsp.fetchRecords(pesquisa, QStringLiteral("SELECT 1"), {}, -1);
    const mv::data::DataPacket asRows = dsp.getRecords(pesquisa, QStringLiteral("SELECT 1"), {}, -1);
    const mv::data::DataPacket sameHead = dsp.fetchRecords(pesquisa, QStringLiteral("SELECT 1"), {}, -1);
    QCOMPARE(m_server->backend().headsOmitted.load(), omitted + 2);
    QCOMPARE(texts(sameHead), texts(whole));
    QCOMPARE(sameHead.def.table, pesquisa);
    QCOMPARE(asRows.rows.size(), std::size_t(1));
    QCOMPARE(texts(whole), QStringList{asRows.rows[0].values[0].toString()});

    // A block that cannot be read, or blocks over the value budget together though each is within
    // it, fail the whole read and leave the connection in step and the head kept.
    QVERIFY_THROWS_EXCEPTION(mv::data::ECodecError, dsp.fetchRecords(pesquisa, QStringLiteral("BLOCOS QUEBRADO"), {}, -1));
    {
        // setDecodedValueLimit returns the previous limit. The scope guard puts it back even if a
        // QVERIFY returns early. Each block carries one value, so three blocks total 3, which is
        // over the limit of 2, although each block alone is within it.
        const qint64 limit = mv::data::setDecodedValueLimit(2);
        const auto restore = qScopeGuard([limit] { mv::data::setDecodedValueLimit(limit); });
        QVERIFY_THROWS_EXCEPTION(mv::data::ECodecError, dsp.fetchRecords(pesquisa, QStringLiteral("BLOCOS"), {}, -1));
        // The rows form is held to the same limit as the column form.
        QVERIFY_THROWS_EXCEPTION(mv::data::ECodecError, dsp.getRecords(pesquisa, QStringLiteral("BLOCOS"), {}, -1));
    }
    QVERIFY(c.connected());
    QCOMPARE(callContar(c), 1);
    QCOMPARE(texts(dsp.fetchRecords(pesquisa, QStringLiteral("SELECT 1"), {}, -1)), texts(whole));
    // The failed reads kept the head, so this SELECT is the third one that leaves it out.
    QCOMPARE(m_server->backend().headsOmitted.load(), omitted + 3);

    // A dataset on the provider loads the columns; a failed read leaves it closed, without fields.
    mv::data::DataSet ds;
    // The dataset reads through the provider handle. open() loads the column answer, and
    // recordCount counts its rows.
    ds.setProvider(dsp.provider(pesquisa));
    ds.setCommandText(QStringLiteral("BLOCOS"));
    ds.open();
    QCOMPARE(ds.recordCount(), 3);
    ds.last();
    QCOMPARE(ds.fieldByName(u"TEXTO").asString(), QStringLiteral("3"));
    ds.close();
    ds.setCommandText(QStringLiteral("BLOCOS QUEBRADO"));
    // A failed read leaves the dataset closed with no fields. The next open with good text then
    // works as before.
    QVERIFY_THROWS_EXCEPTION(mv::data::ECodecError, ds.open());
    QVERIFY(!ds.active());
    QCOMPARE(ds.fieldCount(), 0);
    ds.setCommandText(QStringLiteral("BLOCOS"));
    ds.open();
    QCOMPARE(ds.recordCount(), 3);
}

void TestConnection::restrictedSession()
{
    SqlConnection c;
    // User INATIVO logs in, but only to a restricted session.
    c.params() = m_server->params(QStringLiteral("tcp/ip"), QStringLiteral("INATIVO"), QStringLiteral("X"));
    c.open();
    QVERIFY(c.restrictedSession());
    ServerMethod keep;
    keep.setConnection(&c);
    keep.setMethodName(QStringLiteral("TSMSistema.KeepAlive"));
    // KeepAlive and TSMUsuario's dspCSENHA_LOGADO are what the restricted session may still use.
    keep.execute();
    ProviderConnection dsp;
    dsp.setServerClassName(QStringLiteral("TSMUsuario"));
    dsp.setConnection(&c);
    QCOMPARE(dsp.getRecords(QStringLiteral("dspCSENHA_LOGADO"), {}, {}, -1).rows.size(), std::size_t(1));
    try {
        callContar(c);
        QFAIL("restricted session ran a method");
    } catch (const mv::ERemoteError& e) {
        QCOMPARE(e.serverMessage(), QStringLiteral("Acesso negado para o usuário INATIVO."));
    }
    dsp.setServerClassName(QStringLiteral("TSMSistema"));
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, dsp.getRecords(QStringLiteral("dspPesquisa"), {}, {}, -1));
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, dsp.execute(QStringLiteral("dspPesquisa"), QStringLiteral("x"), {}));
    // Every refused call stopped at the server's check, so Contar's counter never moved.
    QCOMPARE(m_server->backend().counter.load(), 0);
}

void TestConnection::busyAndNestedCalls()
{
    SqlConnection c;
    c.params() = m_server->params(QStringLiteral("tcp/ip"));
    ServerMethod m;
    m.setConnection(&c);
    m.setMethodName(QStringLiteral("TSMTeste.Progresso"));
    bool busyInside = false;
    QString nestedError;
    // Runs fn inside the server's callback, that is, while the outer call is still waiting for its
    // answer.
    class Nested : public Callback {
    public:
        std::function<void()> fn;
        QJsonValue execute(const QJsonValue&) override
        {
            fn();
            return true;
        }
    };
    auto cb = std::make_shared<Nested>();
    cb->fn = [&] {
        busyInside = c.busy();
        // The nested call on the same connection is refused on the client with a busy message,
        // because an answer is still pending.
        try {
            callContar(c);
        } catch (const mv::Exception& e) {
            nestedError = e.message();
        }
    };
    m.paramByName(QStringLiteral("pTotal")).setAsInteger(1);
    m.paramByName(QStringLiteral("pCallback")).setCallback(cb);
    QVERIFY(!c.busy());
    m.execute();
    QVERIFY(busyInside);
    QVERIFY(!c.busy());
    QCOMPARE(nestedError, QStringLiteral("Aguarde o término da operação em andamento."));
    // Counter 0 shows the nested Contar never reached the server.
    QCOMPARE(m_server->backend().counter.load(), 0);
}

void TestConnection::callsFromThreadsAreSerialised()
{
    SqlConnection c;
    c.params() = m_server->params(QStringLiteral("tcp/ip"));
    c.open();
    std::vector<std::future<qint64>> results;
    // Six threads share one connection, and each call sleeps 5 ms on the server.
    for (int i = 0; i < 6; ++i)
        results.push_back(std::async(std::launch::async, [&c] { return callContar(c, 5); }));
    QList<qint64> values;
    for (auto& f : results)
        values << f.get();
    // Threads finish in any order, so the values are sorted. Distinct values 1 to 6 on one session
    // show each call got its own answer.
    std::sort(values.begin(), values.end());
    QCOMPARE(values, (QList<qint64>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(m_server->server().sessionCount(), 1);
}

void TestConnection::serverGoneMidCall()
{
    QFETCH(QString, protocol);
    SqlConnection c;
    Events ev;
    ev.attach(c);
    c.params() = m_server->params(protocol);
    c.open();
    // A 300 ms sleep keeps the call running on the server while the test drops it.
    auto pending = std::async(std::launch::async, [&c] { return callContar(c, 300); });
    // The test waits until the server has begun the call, so the drop hits a call in flight and
    // not one still being sent.
    QTRY_COMPARE(m_server->backend().started.load(), 1);
    m_server->server().dropConnections();
    try {
        pending.get();
        QFAIL("the call survived");
    } catch (const mv::ENetworkError&) {
    }
    QVERIFY(!c.connected());
    QCOMPARE(ev.disconnected, 1);
    // The next call reopens (before- and after-connect again) and is sent once; the lost call
    // is not sent again.
    QCOMPARE(callContar(c), 2);
    QCOMPARE(ev.before, 2);
    QCOMPARE(ev.after, 2);
    QCOMPARE(m_server->backend().counter.load(), 2);
}

void TestConnection::serverStopped()
{
    SqlConnection c;
    Events ev;
    ev.attach(c);
    c.params() = m_server->params(QStringLiteral("tcp/ip"));
    c.open();
    const QStringList params = c.params();
    // Destroying the server closes its sockets while the client still thinks it is connected.
    m_server.reset();
    // The first call finds the connection dead and throws a network error. The connection is
    // closed with one after-disconnect.
    QVERIFY_THROWS_EXCEPTION(mv::ENetworkError, callContar(c));
    QVERIFY(!c.connected());
    QCOMPARE(ev.disconnected, 1);
    // Nobody listens: the reopen fails with a socket error and the connection stays closed.
    QVERIFY_THROWS_EXCEPTION(mv::ESocketError, callContar(c));
    QVERIFY(!c.connected());
    QCOMPARE(ev.disconnected, 1);
}

void TestConnection::wrongTransportKey()
{
    QFETCH(QString, protocol);
    SqlConnection c;
    Events ev;
    ev.attach(c);
    // The last argument is a transport key that differs from the server's. The frames cannot be
    // read by either side.
    c.params() = m_server->params(protocol, QStringLiteral("JOAO"), QStringLiteral("SENHA1"),
                                  testsupport::kCustomerKey, QStringLiteral("OutraChave123456-Yq8Rt2Lp5Wz9Kd3M"));
    try {
        c.open();
        QFAIL("opened");
    } catch (const mv::ENetworkError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("chave de transporte não confere")), qPrintable(e.message()));
    }
    // The key check fails before login, so the server never logs a connect.
    QCOMPARE(m_server->server().log().count(QStringLiteral("connect")), 0);
    QVERIFY(!c.connected());
    QCOMPARE(ev.after, 0);
    QCOMPARE(m_server->server().sessionCount(), 0);
}

void TestConnection::brokenFramesFromPeer_data()
{
    // Each fault value selects a branch of the peer script below.
    QTest::addColumn<int>("fault");
    QTest::newRow("closed before answering") << 0;
    QTest::newRow("truncated frame") << 1;
    QTest::newRow("tampered record") << 2;
    QTest::newRow("length over the cap") << 3;
    QTest::newRow("answer that is not a map") << 4;
    QTest::newRow("no answer within the read timeout") << 5;
}

void TestConnection::brokenFramesFromPeer()
{
    QFETCH(int, fault);
    // The script reads the client's Contar request and builds a correct answer in good. Each case
    // either damages it, replaces it, delays it, or writes something else entirely.
    FakePeer peer([fault](Socket& s, const FrameCodec& codec) {
        const QCborMap req = decodeMessage(codec.read(s));
        const QByteArray good = codec.encode(encodeMessage(QCborMap{
            {QStringLiteral("id"), req.value(QLatin1String("id"))}, {QStringLiteral("result"), QCborMap{}}}));
        QByteArray bad = good;
        switch (fault) {
        case 0:
            // Returning closes the socket when the thread ends, with no answer sent.
            return;
        case 1:
            // Five bytes short: the frame stops before its declared end, and the shutdown below
            // means the rest never comes.
            bad.chop(5);
            break;
        case 2: {
            // A record that is not the peer's: TLS refuses it.
            QByteArray record("\x17\x03\x03\x00\x30", 5);
            record += QByteArray(48, 'x');
            // The bytes go straight to the descriptor, past the TLS layer, so the client's TLS
            // sees a record it did not agree to.
            [[maybe_unused]] const auto sent = ::send(s.fd(), record.constData(), size_t(record.size()), MSG_NOSIGNAL);
            return;
        }
        case 3:
            bad = QByteArray("\x7f\xff\xff\xff\x02", 5);
            break;
        case 4:
            // This is a well-formed frame, but its message is a number rather than a map.
            bad = codec.encode(QCborValue(7).toCbor());
            break;
        case 5:
            // The sleep is longer than the client's 300 ms read timeout. The answer written after
            // it goes to a client that has already closed.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            break;
        }
        s.writeAll(bad);
        s.shutdown();
    });
    SqlConnection c;
    Events ev;
    ev.attach(c);
    // The arguments are host, protocol, port, transport key, customer key, user, password digest
    // and version 50. The peer accepts any login.
    c.params() = SqlConnection::buildParams(QStringLiteral("127.0.0.1"), QStringLiteral("tcp/ip"), peer.port(),
                                            testsupport::kTransportKey, testsupport::kCustomerKey,
                                            QStringLiteral("JOAO"), testsupport::passwordDigest(QStringLiteral("x")), 50);
    c.setReadTimeoutMs(fault == 5 ? 300 : 5000);
    c.open();
    QElapsedTimer timer;
    timer.start();
    QVERIFY_THROWS_EXCEPTION(mv::ENetworkError, callContar(c));
    if (fault == 5)
        QVERIFY(timer.elapsed() < 750);
    QVERIFY(!c.connected());
    // Every fault closes the connection and fires after-disconnect exactly once.
    QCOMPARE(ev.disconnected, 1);
}

void TestConnection::lookupAnswersFromPeer_data()
{
    // outcome is stored as int so it can be used as a data column, and it is cast back in the
    // switch below.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("outcome");
    QTest::newRow("one row") << QStringLiteral("row") << int(Rows);
    QTest::newRow("a callback first") << QStringLiteral("callback") << int(Rows);
    QTest::newRow("keys in pieces") << QStringLiteral("pieces") << int(Rows);
    QTest::newRow("server error") << QStringLiteral("error") << int(RemoteError);
    QTest::newRow("wrong id") << QStringLiteral("wrong id") << int(ProtocolError);
    QTest::newRow("message cut short") << QStringLiteral("cut") << int(ProtocolError);
    QTest::newRow("bytes after the map") << QStringLiteral("trailing") << int(ProtocolError);
    QTest::newRow("error text not UTF-8") << QStringLiteral("bad text") << int(ProtocolError);
}

void TestConnection::lookupAnswersFromPeer()
{
    QFETCH(QString, answer);
    QFETCH(int, outcome);
    mv::data::DataPacket row;
    row.def.table = QStringLiteral("TB");
    row.def.fields.append(mv::data::FieldDef{QStringLiteral("ID"), mv::data::FieldType::Integer});
    row.rows.push_back(mv::data::PacketRow{{QVariant(42)}, {}});
    const QByteArray packet = mv::data::encodePacket(row);
    // This carries the client's reply to the peer's callback from the peer thread back to the
    // test.
    std::promise<QCborMap> cbResult;
    FakePeer peer([&](Socket& s, const FrameCodec& codec) {
        const QCborMap req = decodeMessage(codec.read(s));
        const qint64 id = req.value(QLatin1String("id")).toInteger();
        const QCborMap result{{QStringLiteral("packet"), packet}};
        QCborMap reply{{QStringLiteral("id"), id}, {QStringLiteral("result"), result}};
        QByteArray bytes;
        // The peer sends a callback message with the call's id before answering. It waits for the
        // client's reply and only then sends the answer.
        if (answer == QLatin1String("callback")) {
            s.writeAll(codec.encode(encodeMessage(QCborMap{
                {QStringLiteral("cb"), QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("param"), QStringLiteral("p")}}}})));
            cbResult.set_value(decodeMessage(codec.read(s)));
        } else if (answer == QLatin1String("pieces")) {
            // {"id": id, "result": {...}}, "result" written in two pieces.
            bytes = QByteArray("\xa2\x62id", 4) + encodeMessage(QCborMap{{QStringLiteral("x"), id}}).mid(3)
                    + QByteArray("\x7f\x63res\x63ult\xff", 10) + QCborValue(result).toCbor();
        } else if (answer == QLatin1String("error")) {
            reply = QCborMap{{QStringLiteral("id"), id},
                             {QStringLiteral("error"), QCborMap{{QStringLiteral("message"), QStringLiteral("Tabela TB não existe.")}}}};
        } else if (answer == QLatin1String("wrong id")) {
            // This answer carries the id of another call, which the client treats as out of step.
            reply.insert(QStringLiteral("id"), id + 1);
        } else if (answer == QLatin1String("cut")) {
            // The frame around these bytes is whole, but the message inside it is cut.
            bytes = encodeMessage(reply).chopped(3);
        } else if (answer == QLatin1String("trailing")) {
            // One extra byte follows a complete map inside the frame.
            bytes = encodeMessage(reply) + '\0';
        } else if (answer == QLatin1String("bad text")) {
            bytes = encodeMessage(QCborMap{{QStringLiteral("id"), id},
                                           {QStringLiteral("error"), QCborMap{{QStringLiteral("message"), QStringLiteral("é")}}}});
            // The error text is changed into bytes that are not valid UTF-8.
            bytes.replace(QByteArray("\xc3\xa9"), QByteArray("\xc3\x28"));
        }
        // An empty bytes means the case only changed reply, or left it alone, so the reply itself
        // is sent.
        s.writeAll(codec.encode(bytes.isEmpty() ? encodeMessage(reply) : bytes));
        // The connection stays until the client has read the answer and judged it.
        try {
            // This waits for the client's next frame or its close. The exception on close is
            // expected and ignored.
            codec.read(s);
        } catch (const mv::Exception&) {
        }
    });
    SqlConnection c;
    Events ev;
    ev.attach(c);
    c.params() = SqlConnection::buildParams(QStringLiteral("127.0.0.1"), QStringLiteral("tcp/ip"), peer.port(),
                                            testsupport::kTransportKey, testsupport::kCustomerKey,
                                            QStringLiteral("JOAO"), testsupport::passwordDigest(QStringLiteral("x")), 50);
    c.setReadTimeoutMs(5000);
    c.open();
    ProviderConnection dsp;
    dsp.setServerClassName(QStringLiteral("TSMTeste"));
    dsp.setConnection(&c);
    const mv::data::Params key{{QStringLiteral("ID"), mv::data::FieldType::Integer, QVariant(42)}};
    // A packet size of 1 and an ID key make this a lookup of one row.
    const auto lookup = [&] { return dsp.getRecords(QStringLiteral("dspTB"), QStringLiteral("SELECT"), key, 1); };
    switch (outcome) {
    case Rows: {
        const mv::data::DataPacket p = lookup();
        QCOMPARE(p.rows.size(), std::size_t(1));
        QCOMPARE(p.rows[0].values[0].toInt(), 42);
        QVERIFY(c.connected());
        if (answer == QLatin1String("callback")) {
            // With no callback of its own, the client still replies, and the reply's value is
            // true.
            const QCborMap cb = cbResult.get_future().get().value(QLatin1String("cbResult")).toMap();
            QCOMPARE(cb.value(QLatin1String("value")).toBool(), true);
        }
        break;
    }
    case RemoteError:
        try {
            lookup();
            QFAIL("rows from an error");
        } catch (const mv::ERemoteError& e) {
            QCOMPARE(e.serverMessage(), QStringLiteral("Tabela TB não existe."));
        }
        QVERIFY(c.connected());
        break;
    default:
        // Every protocol error closes the connection and fires after-disconnect once.
        QVERIFY_THROWS_EXCEPTION(mv::ENetworkError, lookup());
        QVERIFY(!c.connected());
        QCOMPARE(ev.disconnected, 1);
    }
    c.close();
}

void TestConnection::httpStatusIsAProtocolError()
{
    // A server that answers HTTP with an error status.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 1);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // One-shot peer: TLS, then it reads one HTTP request head and answers 503 with no body.
    std::thread peer([fd] {
        Socket s(::accept(fd, nullptr, nullptr));
        s.setReadTimeout(5000);
        try {
            testsupport::acceptTls(s, false);
            mv::net::http::readHead(s);
            s.writeAll("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
        } catch (const mv::Exception&) {
        }
    });
    SqlConnection c;
    c.params() = SqlConnection::buildParams(QStringLiteral("127.0.0.1"), QStringLiteral("http"), ntohs(a.sin_port),
                                            testsupport::kTransportKey, testsupport::kCustomerKey,
                                            QStringLiteral("JOAO"), testsupport::passwordDigest(QStringLiteral("x")), 50);
    try {
        c.open();
        QFAIL("opened");
    } catch (const mv::EHTTPProtocolPeer& e) {
        QVERIFY(e.message().contains(QLatin1String("503")));
    }
    // Joined before the listening socket closes, as in socketFailuresSpeakPortuguese.
    peer.join();
    ::close(fd);
    QVERIFY(!c.connected());
}

void TestConnection::closeRunsAfterDisconnect()
{
    SqlConnection c;
    Events ev;
    ev.attach(c);
    c.params() = m_server->params(QStringLiteral("http"));
    // Closing a connection that was never opened fires no event.
    c.close(); // closing a closed connection runs nothing
    QCOMPARE(ev.disconnected, 0);
    c.open();
    // A second open on an open connection returns without running before-connect again.
    c.open(); // already open: no second connect
    QCOMPARE(ev.before, 1);
    c.close();
    QCOMPARE(ev.disconnected, 1);
    QTRY_COMPARE(m_server->server().sessionCount(), 0);
    // The HTTP session token of the closed connection is gone: a new call logs in again.
    QCOMPARE(callContar(c), 1);
    QCOMPARE(ev.before, 2);
}

void TestConnection::paramsAsTheModuleWritesThem()
{
    const QStringList lines = SqlConnection::buildParams(QStringLiteral("srv01"), QStringLiteral("tcp/ip"), 211,
                                                         QStringLiteral("Tk7pQ2rXa9LmZ4cW"), QStringLiteral("000.000.001"),
                                                         QStringLiteral("JOAO"), QStringLiteral("ABC"), 50);
    QCOMPARE(lines, (QStringList{
                        QStringLiteral("DriverName=DataSnap"),
                        QStringLiteral("HostName=srv01"),
                        QStringLiteral("CommunicationProtocol=tcp/ip"),
                        QStringLiteral("Port=211"),
                        QStringLiteral(R"(Filters={"PC1":{"Key":"Tk7pQ2rXa9LmZ4cW"},"ZLibCompression":{"CompressMoreThan":"1024"}})"),
                        QStringLiteral("UsuarioChave=000.000.001"),
                        QStringLiteral("UsuarioLogin=JOAO"),
                        QStringLiteral("UsuarioSenha=ABC"),
                        QStringLiteral("UsuarioVersao=50"),
                    }));
    SqlConnection c;
    c.params() = lines;
    // paramValue matches the key without regard to case, and returns a null QString for a key that
    // is absent.
    QCOMPARE(c.paramValue(QStringLiteral("usuariochave")), QStringLiteral("000.000.001"));
    QCOMPARE(c.paramValue(QStringLiteral("Nada")), QString());
}

void TestConnection::idleDropReopensBeforeSending()
{
    QFETCH(QString, protocol);
    SqlConnection c;
    Events ev;
    ev.attach(c);
    c.params() = m_server->params(protocol);
    c.open();
    // The drop happens while the client is idle, so nothing was in flight.
    m_server->server().dropConnections();
    // The wait gives the closed socket time to reach the client before the next call looks at it.
    QTest::qWait(100);
    // Nothing was sent into the dead connection: it is reopened first and the call runs once.
    QCOMPARE(callContar(c), 1);
    QCOMPARE(ev.disconnected, 1);
    QCOMPARE(ev.before, 2);
    QCOMPARE(ev.after, 2);
}

void TestConnection::idleSessionExpires()
{
    QFETCH(QString, protocol);
    // The server is replaced with one built with argument 1, and its connect log starts empty.
    m_server = std::make_unique<TestServer>(1);
    SqlConnection c;
    Events ev;
    ev.attach(c);
    c.params() = m_server->params(protocol);
    c.open();
    QTest::qWait(1600);
    QCOMPARE(callContar(c), 1);
    QCOMPARE(ev.before, 2);
    // Two connect entries: the first open and the login again after the idle wait.
    QCOMPARE(m_server->server().log().count(QStringLiteral("connect")), 2);
}

void TestConnection::unauthenticatedPeerIsLimited()
{
    // Over TCP: a 1 MiB frame before connect is refused by closing the socket.
    Socket tcp = testsupport::connectTls(m_server->server().tcpPort());
    // Five header bytes, with the first four set to the big-endian value 1 << 20 (1048576). Only
    // 1000 body bytes follow.
    QByteArray header(5, '\0');
    qToBigEndian<quint32>(1u << 20, header.data());
    tcp.writeAll(header + QByteArray(1000, 'x'));
    // The server closes instead of reading the body, so reading even one byte finds the connection
    // gone.
    QVERIFY_THROWS_EXCEPTION(mv::ENetworkError, tcp.readExact(1, true));
    // Over HTTP: the same body without a session is a bad request.
    QByteArray proof;
    // connectTls returns the proof through its last argument. It goes hex-encoded into the
    // X-ZM-Proof header.
    Socket web = testsupport::connectTls(m_server->server().httpPort(), false, testsupport::kTransportKey, &proof);
    web.writeAll("POST /zm/rpc HTTP/1.1\r\nHost: x\r\nX-ZM-Proof: " + proof.toHex()
                 + "\r\nContent-Length: 1048580\r\n\r\n");
    QCOMPARE(mv::net::http::readHead(web).startLine, QByteArray("HTTP/1.1 400 Bad Request"));
    Socket lost = testsupport::connectTls(m_server->server().httpPort(), false);
    // A path the server does not serve gets 404.
    lost.writeAll("GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n");
    QCOMPARE(mv::net::http::readHead(lost).startLine, QByteArray("HTTP/1.1 404 Not Found"));
    // None of these peers got a session.
    QCOMPARE(m_server->server().sessionCount(), 0);
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_sql_connection.moc"

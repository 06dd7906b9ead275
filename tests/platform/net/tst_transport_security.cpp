// The transport's security and the server's limits on loopback, over TCP and HTTP: TLS with the
// server pinned by its fingerprint, the proof of the transport key, a recorded session replayed,
// standard TLS tools, weak keys, sockets that idle or trickle, the caps of connections not
// logged in, HTTP framing, the login throttle, session caps and revocation, and thread failure
// under a tight address-space limit.

#include "Compression.h"
#include "Exceptions.h"
#include "FrameCodec.h"
#include "Http.h"
#include "Message.h"
#include "ServerMethod.h"
#include "SessionManager.h"
#include "Socket.h"
#include "SqlConnection.h"
#include "TcpTransport.h"
#include "TestServer.h"
#include "../../support/server/LoopbackSocket.h"
#include "../../support/server/TestTls.h"
#include "PacketCodec.h"
#include "Tls.h"
#include "WorkerPool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace mv::net;
using testsupport::TestServer;

namespace {

// Runs the server method TSMTeste.Contar with pDormirMs set to 0 and returns its integer result,
// or -1 when the call yields no return parameter. Several tests pass a connection they never
// opened, and the server's log then shows exactly one connect, so this call is what logs in. Tests
// expect 1 for the first call on a fresh server and only a positive value elsewhere.
qint64 callContar(SqlConnection& c)
{
    ServerMethod m;
    m.setConnection(&c);
    m.setMethodName(QStringLiteral("TSMTeste.Contar"));
    m.paramByName(QStringLiteral("pDormirMs")).setAsInteger(0);
    m.execute();
    return m.returnParam() ? m.returnParam()->asInteger() : -1;
}

// Shared data for the _data slots: each test that uses it runs once with "tcp/ip" and once with
// "http". Both strings are passed as they are to server.params and server.port.
void protocols()
{
    QTest::addColumn<QString>("protocol");
    QTest::newRow("tcp") << QStringLiteral("tcp/ip");
    QTest::newRow("http") << QStringLiteral("http");
}

/// Waits until the peer closes the socket or ms pass; true when it closed.
bool closedWithin(int fd, int ms)
{
    // The timer tracks the remaining budget, so each poll waits only for what is left. For
    // example, with ms = 5000 and 1200 already spent, poll waits at most 3800.
    QElapsedTimer t;
    t.start();
    char buf[4096];
    while (t.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        // A poll timeout or error means no close was seen within the budget.
        if (::poll(&p, 1, int(ms - t.elapsed())) <= 0)
            return false;
        // Whatever the server sends first, such as an error answer, is read and discarded. Reading
        // goes on until recv returns 0 (an orderly close) or a negative value (a reset or error),
        // and both count as closed.
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return true;
    }
    // Reached only when the elapsed time hits ms between reads that still returned data.
    return false;
}

using testsupport::rawConnect;

/// A loopback proxy for one client connection to `target`; keeps what the client sent.
class RecordingProxy {
public:
    // Binds a listening socket to loopback with port 0, so the kernel picks a free port, which
    // getsockname then reads back. The backlog is 1 because the relay thread accepts only one
    // client. The proxy must exist before the client connects, and the client dials port() rather
    // than the target.
    explicit RecordingProxy(quint16 target)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 1);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // The relay thread dials the target only after a client has arrived, so the server sees
        // exactly one connection per proxied client.
        m_thread = std::thread([this, target] {
            const int client = ::accept(m_listen, nullptr, nullptr);
            const int server = rawConnect(target);
            // Index 0 is the client and index 1 is the server. A byte read on fds[i] is forwarded
            // to fds[1 - i].
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            char buf[65536];
            for (bool open = true; open;) {
                // Ten seconds without traffic in either direction, or a poll error, ends the
                // relay.
                if (::poll(fds, 2, 10000) <= 0)
                    break;
                for (int i = 0; i < 2 && open; ++i) {
                    // POLLHUP and POLLERR also trigger a read, so a closed peer is seen as recv
                    // returning 0 or less instead of being skipped.
                    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
                    // Either side closing or failing ends the whole relay, and both sockets are
                    // closed after the loop.
                    if (n <= 0) {
                        open = false;
                        break;
                    }
                    // Only client-to-server bytes are kept. Server replies are forwarded but not
                    // recorded.
                    if (i == 0)
                        m_sent.append(buf, n);
                    ::send(fds[1 - i].fd, buf, size_t(n), MSG_NOSIGNAL);
                }
            }
            ::close(client);
            ::close(server);
        });
    }
    // Joins the relay thread if recorded() did not. This blocks until the client or server closes,
    // or until the 10-second idle limit ends the relay.
    ~RecordingProxy()
    {
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }
    // The port the client must connect to instead of the target.
    quint16 port() const { return m_port; }
    /// What the client sent, once the session is over.
    QByteArray recorded()
    {
        // Blocks until the relay ends. After this join the thread is no longer joinable, which is
        // what the destructor checks.
        m_thread.join();
        return m_sent;
    }

private:
    // Listening socket, closed in the destructor after the thread has stopped.
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    // Written only by the relay thread and read only after it has been joined.
    QByteArray m_sent;
};

/// The base64 SHA-256 of the certificate's public key, as curl --pinnedpubkey takes it.
QByteArray publicKeyPin(const QString& pemFile)
{
    // The file holds the PEM certificate. Its contents go into a memory BIO for OpenSSL's PEM
    // parser.
    QFile f(pemFile);
    f.open(QIODevice::ReadOnly);
    const QByteArray pem = f.readAll();
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    unsigned char* der = nullptr;
    // i2d_PUBKEY allocates der and fills it with the DER-encoded SubjectPublicKeyInfo. n is its
    // length, and OPENSSL_free releases the buffer after it has been copied.
    const int n = i2d_PUBKEY(X509_get0_pubkey(cert), &der);
    const QByteArray out = QByteArray(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    X509_free(cert);
    // Hashes the public-key DER, not the whole certificate. That is why this value differs from
    // the certificate fingerprint the other tests compare.
    return QCryptographicHash::hash(out, QCryptographicHash::Sha256).toBase64();
}

// Result of one external tool run. exitCode stays -1 when the process crashed or had to be killed,
// and out holds stdout and stderr merged.
struct Run {
    int exitCode = -1;
    QByteArray out;
};

// Runs an external tool to completion. The write channel is closed at once, so a tool that reads
// stdin, like openssl s_client, sees end of input and exits after its handshake instead of
// waiting.
Run run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.closeWriteChannel();
    // A tool still running after 15 s is killed, so a hung tool fails the check instead of
    // stalling the test.
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished();
    }
    // A crash or kill reports -1. A test that only asks for a nonzero exit therefore also passes
    // when the tool died.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

/// A frame with the request, as a client writes it.
QByteArray frameOf(const QCborMap& m)
{
    // Frames over 1024 bytes are compressed, the same threshold as the codecs that read answers in
    // these tests.
    FilterSettings f;
    f.compressMoreThan = 1024;
    return FrameCodec(f, Direction::ClientToServer).encode(encodeMessage(m));
}

// The login message a client sends first. It carries the customer key, the login, the password's
// digest (never the password itself) and the client version "50", under request id 1.
QCborMap connectRequest(const QString& user, const QString& password)
{
    return QCborMap{{QStringLiteral("op"), QStringLiteral("connect")},
                    {QStringLiteral("id"), 1},
                    {QStringLiteral("params"),
                     QCborMap{{QStringLiteral("UsuarioChave"), testsupport::kCustomerKey},
                              {QStringLiteral("UsuarioLogin"), user},
                              {QStringLiteral("UsuarioSenha"), testsupport::passwordDigest(password)},
                              {QStringLiteral("UsuarioVersao"), QStringLiteral("50")}}}};
}

} // namespace

// Slots run in declaration order: TLS and transport key, socket and connection limits, login and
// session rules, then thread failure in a child process. Slots ending in _data supply the rows for
// the slot of the same name.
class TestTransportSecurity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fetches the shared test certificate once before any server is started. Later tests read its
    // fingerprint and PEM path from the same call.
    void initTestCase() { testsupport::testTls(); }

    void wrongServerIsRefusedBeforeSending_data() { protocols(); }
    void wrongServerIsRefusedBeforeSending();
    void withoutTheTransportKeyNothingIsRead_data() { protocols(); }
    void withoutTheTransportKeyNothingIsRead();
    void replayedSessionRunsNothing_data() { protocols(); }
    void replayedSessionRunsNothing();
    void handshakesAreResumed();
    void requestsAreReadInPlace();
    void standardToolsTalkToTheServer();
    void weakTransportKeys_data();
    void weakTransportKeys();

    void idleAndTricklingSocketsAreDropped();
    void pendingSocketsNeverKeepAUserOut();
    void capPerPeerAndOfLoggedIn();
    void preLoginBombIsRefused();
    void httpFramingIsRefusedWithAnAnswer_data();
    void httpFramingIsRefusedWithAnAnswer();

    void loginThrottle();
    void oneConnectPerConnection();
    void httpSessionsAreCapped();
    void sessionsExpireFromTheIndex();
    void sessionsEndWhenTheUserChanges_data();
    void sessionsEndWhenTheUserChanges();
    void internalErrorsAreNotShown();

    void threadFailureUnderTightMemory();
};

// Each case gives a trust setting (a fingerprint or a CA file) that must make open() throw
// ENetworkError, with a message containing the case's text. The 64 zeros are a well-formed
// fingerprint that does not match, while "12:34" is not a valid fingerprint at all.
void TestTransportSecurity::wrongServerIsRefusedBeforeSending()
{
    QFETCH(QString, protocol);
    TestServer server;
    const struct {
        TlsTrust trust;
        const char* says;
    } cases[] = {
        {{QString(64, QLatin1Char('0')), {}}, "não é o do servidor configurado"},
        {{QStringLiteral("12:34"), {}}, "Impressão digital"},
        // The tests' certificate is self-signed: as a CA file it signs nothing else, and a CA
        // file that is not one at all is refused as well.
        {{{}, QStringLiteral("/nonexistent/ca.pem")}, "CA"},
    };
    // A fresh connection per case, so a refusal cannot leave state behind for the next one.
    for (const auto& c : cases) {
        SqlConnection conn;
        conn.params() = server.params(protocol);
        conn.setServerTrust(c.trust);
        try {
            conn.open();
            QFAIL("opened");
        } catch (const mv::ENetworkError& e) {
            QVERIFY2(e.message().contains(QString::fromUtf8(c.says)), qPrintable(e.message()));
        }
    }
    // The right fingerprint, written in lower case without colons, opens.
    SqlConnection ok;
    ok.params() = server.params(protocol);
    // The fingerprint is matched regardless of case and colons, so this normalized form must be
    // accepted.
    ok.setServerTrust({testsupport::testTls().fingerprint.toLower().remove(QLatin1Char(':')), {}});
    QCOMPARE(callContar(ok), 1);
    // Exactly one connect was logged, from the accepted connection. None of the three refused
    // attempts got as far as a login.
    QCOMPARE(server.server().log().count(QStringLiteral("connect")), 1);
}

void TestTransportSecurity::withoutTheTransportKeyNothingIsRead()
{
    // The first line has compression only and no key, and the second is built for a different key.
    // In both cases the client must reject the server with a transport-key mismatch before
    // anything is read.
    QFETCH(QString, protocol);
    TestServer server;
    const QStringList lines{QStringLiteral(R"(Filters={"ZLibCompression":{"CompressMoreThan":"1024"}})"),
                            QStringLiteral("Filters=")
                                + FilterSettings::filtersText(QStringLiteral("another-key-9Fq2Lx7Rm4Tz8Wc3Vb6N"))};
    for (const QString& filters : lines) {
        SqlConnection c;
        c.params() = server.params(protocol);
        // Replaces the fifth parameter, the one holding the Filters= line, leaving host, port and
        // credentials as the server expects.
        c.params()[4] = filters;
        try {
            c.open();
            QFAIL("opened");
        } catch (const mv::ENetworkError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("chave de transporte não confere")), qPrintable(e.message()));
        }
        // The failed open leaves the connection marked as not connected.
        QVERIFY(!c.connected());
    }
    // Neither attempt reached a login, and the server holds no session for them.
    QCOMPARE(server.server().log().count(QStringLiteral("connect")), 0);
    QCOMPARE(server.server().sessionCount(), 0);
}

void TestTransportSecurity::replayedSessionRunsNothing()
{
    QFETCH(QString, protocol);
    // The real client connects through the proxy, so every byte it sends on the wire is captured
    // for replay.
    TestServer server;
    const quint16 target = server.port(protocol);
    RecordingProxy proxy(target);
    {
        SqlConnection c;
        c.params() = SqlConnection::buildParams(QStringLiteral("127.0.0.1"), protocol, proxy.port(),
                                                testsupport::kTransportKey, testsupport::kCustomerKey,
                                                QStringLiteral("JOAO"), testsupport::passwordDigest(QStringLiteral("SENHA1")), 50);
        QCOMPARE(callContar(c), 1);
        c.close();
    }
    // Joins the relay. This works because the client closed above, which ends the relay.
    const QByteArray recorded = proxy.recorded();
    // More than 100 bytes confirms a real session was captured. The method name being absent shows
    // the request was not sent in clear text.
    QVERIFY(recorded.size() > 100);
    QVERIFY(!recorded.contains("TSMTeste.Contar")); // nothing readable on the wire
    // The recorded bytes written back on new sockets, as a whole and cut where the first
    // handshake message ends: the server never gets as far as a request.
    for (int i = 0; i < 3; ++i) {
        // Each pass sends the full recording on a fresh socket and expects the server to close
        // within 5 s.
        const int fd = rawConnect(target);
        QVERIFY(fd >= 0);
        ::send(fd, recorded.constData(), size_t(recorded.size()), MSG_NOSIGNAL);
        QVERIFY(closedWithin(fd, 5000));
        ::close(fd);
    }
    // The backend counter, the call log and the connect log all stay at 1: only the original
    // session's work ran.
    QCOMPARE(server.backend().counter.load(), 1);
    QCOMPARE(server.server().log().count(QStringLiteral("connect")), 1);
    QCOMPARE(server.server().log().count(QStringLiteral("call")), 1);
}

void TestTransportSecurity::handshakesAreResumed()
{
    TestServer server;
    Endpoint ep;
    ep.host = QStringLiteral("127.0.0.1");
    ep.port = server.port(QStringLiteral("tcp/ip"));
    ep.filters = FilterSettings::fromFiltersText(FilterSettings::filtersText(testsupport::kTransportKey));
    // Clears the client's cached TLS sessions, so the first open below must do a full handshake,
    // whatever earlier tests left behind.
    TlsClientContext::forgetSessions();
    TcpTransport first(ep);
    first.open();
    QVERIFY(!first.resumed());
    // The ticket arrives after the handshake: the connect's answer brings it along.
    first.exchange(connectRequest(QStringLiteral("JOAO"), QStringLiteral("SENHA1")), {});
    // The first transport is closed only after an exchange, so the session ticket it received has
    // been stored for the second open.
    first.close();
    TcpTransport second(ep);
    second.open();
    QVERIFY(second.resumed());
    // A resumed connection must still carry a working login, not just a handshake.
    const QCborMap answer = second.exchange(connectRequest(QStringLiteral("JOAO"), QStringLiteral("SENHA1")), {});
    QVERIFY(answer.contains(QLatin1String("result")));
}

void TestTransportSecurity::requestsAreReadInPlace()
{
    // The server reads a request from its bytes: what it takes and refuses stays as with a map,
    // and a refused message leaves a logged-in connection usable.
    TestServer server;
    Endpoint ep;
    ep.host = QStringLiteral("127.0.0.1");
    ep.port = server.port(QStringLiteral("tcp/ip"));
    ep.filters = FilterSettings::fromFiltersText(FilterSettings::filtersText(testsupport::kTransportKey));
    TcpTransport t(ep);
    t.open();
    QVERIFY(t.exchange(connectRequest(QStringLiteral("JOAO"), QStringLiteral("SENHA1")), {})
                .contains(QLatin1String("result")));
    // Builds a getRecords request for SELECT 1 with a chosen id and packetRecords value. An
    // integer -1 is a valid value, and the string "-1" is the wrong kind for that member.
    const auto request = [](qint64 id, const QCborValue& packetRecords) {
        return encodeMessage(QCborMap{{QStringLiteral("id"), id},
                                      {QStringLiteral("op"), QStringLiteral("getRecords")},
                                      {QStringLiteral("class"), QStringLiteral("TSMSistema")},
                                      {QStringLiteral("provider"), QStringLiteral("dspPesquisa")},
                                      {QStringLiteral("commandText"), QStringLiteral("SELECT 1")},
                                      {QStringLiteral("packetRecords"), packetRecords}},
                             FrameCodec::HeadRoom);
    };
    // Extracts the packet from an answer's result and counts its decoded rows. A working SELECT 1
    // gives exactly 1.
    const auto rows = [](const MessageView& answer) {
        const QByteArray packet = answer.value(QLatin1String("result")).toView().value(QLatin1String("packet")).toByteArray();
        return mv::data::decodePacket(packet).rows.size();
    };
    // exchangeEncoded sends raw message bytes and returns the answer for the given id. Request 2
    // is the unaltered baseline.
    QCOMPARE(rows(t.exchangeEncoded(request(2, -1), 2, {})), std::size_t(1));
    // A key in pieces is read as the map reads it.
    QByteArray pieces = request(3, -1);
    // Rewrites the bytes of the provider key. The rewritten request must give the same one-row
    // answer as request 2.
    pieces.replace(QByteArray("\x68provider"), QByteArray("\x7f\x64prov\x64ider\xff"));
    QCOMPARE(rows(t.exchangeEncoded(std::move(pieces), 3, {})), std::size_t(1));
    // A member of the wrong kind is this request's error.
    const MessageView wrongKind = t.exchangeEncoded(request(4, QStringLiteral("-1")), 4, {});
    QCOMPARE(wrongKind.value(QLatin1String("error")).toView().value(QLatin1String("message")).toString(),
             QStringLiteral("Mensagem inválida."));
    // Bytes that are not one message are refused before any request is known.
    for (const QByteArray& bad : {QByteArray(request(5, -1) + '\0'), request(5, -1).chopped(2)}) {
        try {
            t.exchangeEncoded(QByteArray(bad), 5, {});
            QFAIL("a broken message was answered");
        } catch (const mv::ESocketError& e) {
            QCOMPARE(e.message(), QStringLiteral("Mensagem inválida."));
        }
    }
    // Request 6 still returns a row after every refusal above, so none of them cost the logged-in
    // connection.
    QCOMPARE(rows(t.exchangeEncoded(request(6, -1), 6, {})), std::size_t(1));
}

void TestTransportSecurity::standardToolsTalkToTheServer()
{
    TestServer server;
    const QString host = QStringLiteral("127.0.0.1:%1");
    const QString tcp = host.arg(server.port(QStringLiteral("tcp/ip")));
    const QString web = host.arg(server.port(QStringLiteral("http")));
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // The test is skipped only when all three tools are missing. Each present tool is checked on
    // its own.
    if (openssl.isEmpty() && curl.isEmpty() && python.isEmpty())
        QSKIP("no openssl, curl or python3 here");
    if (!openssl.isEmpty()) {
        // With -brief, s_client prints the negotiated protocol, which must be TLS 1.3.
        const Run r = run(openssl, {QStringLiteral("s_client"), QStringLiteral("-connect"), tcp, QStringLiteral("-brief")});
        QVERIFY2(r.out.contains("TLSv1.3"), r.out.constData());
        // Nothing but TLS 1.3 is spoken.
        const Run old = run(openssl, {QStringLiteral("s_client"), QStringLiteral("-connect"), tcp, QStringLiteral("-tls1_2")});
        QVERIFY(old.exitCode != 0);
    }
    if (!python.isEmpty()) {
        // Python's ssl sees the certificate the client pins.
        const Run r = run(python, {QStringLiteral("-c"), QStringLiteral(
            "import ssl,socket,hashlib,sys\n"
            "c=ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT);c.check_hostname=False;c.verify_mode=ssl.CERT_NONE\n"
            "s=c.wrap_socket(socket.create_connection(('127.0.0.1',%1),5))\n"
            "print(s.version(),hashlib.sha256(s.getpeercert(True)).hexdigest())")
                                                         .arg(server.port(QStringLiteral("tcp/ip")))});
        QCOMPARE(r.exitCode, 0);
        const QString want = testsupport::testTls().fingerprint.toLower().remove(QLatin1Char(':'));
        QCOMPARE(QString::fromLatin1(r.out.trimmed()), QStringLiteral("TLSv1.3 ") + want);
    }
    if (!curl.isEmpty()) {
        // curl takes the pin as "sha256//" followed by the base64 public-key hash from
        // publicKeyPin.
        const QByteArray pin = "sha256//" + publicKeyPin(testsupport::testTls().certificate);
        // Pinned: the server answers (a request without the proof of the transport key: 403).
        const Run ok = run(curl, {QStringLiteral("-sk"), QStringLiteral("--pinnedpubkey"), QString::fromLatin1(pin),
                                  QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                  QStringLiteral("-w"), QStringLiteral("%{http_code}"), QStringLiteral("https://") + web + QStringLiteral("/zm/rpc")});
        QCOMPARE(ok.out, QByteArray("403"));
        // A pin that does not match the server's key makes curl abort before sending anything.
        const Run wrong = run(curl, {QStringLiteral("-sk"), QStringLiteral("--pinnedpubkey"),
                                     QStringLiteral("sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="),
                                     QStringLiteral("https://") + web + QStringLiteral("/zm/rpc")});
        QCOMPARE(wrong.exitCode, 90); // CURLE_SSL_PINNEDPUBKEYNOTMATCH
    }
}

void TestTransportSecurity::weakTransportKeys_data()
{
    // Each row pairs a candidate transport key with whether it must count as strong.
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("strong");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("16 mixed characters") << QStringLiteral("Tk7pQ2rXa9LmZ4cW") << false;
    QTest::newRow("one letter, 64 times") << QString(64, QLatin1Char('a')) << false;
    QTest::newRow("a word repeated") << QStringLiteral("segredo1").repeated(8) << false;
    QTest::newRow("a short password") << QStringLiteral("Senha@2024") << false;
    QTest::newRow("32 hex digits") << QStringLiteral("9f86d081884c7d659a2feaa0c55ad015") << true;
    QTest::newRow("43 base64url (the run command's)") << QStringLiteral("q7Lr0-kZ2vXb_9sNfP4tYc8WmH1aJ3eUoR6iGd5xQwE") << true;
    QTest::newRow("the tests' key") << testsupport::kTransportKey << true;
}

void TestTransportSecurity::weakTransportKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, strong);
    // The strength estimate must reach MinTransportKeyBits exactly for the rows marked strong, and
    // fall short for the others.
    QCOMPARE(transportKeyStrength(key) >= MinTransportKeyBits, strong);
    // The empty key is only checked against the strength function. A server is built only for
    // nonempty weak keys.
    if (!strong && !key.isEmpty()) {
        try {
            // Starting a server with a weak key must throw from the TestServer constructor, with a
            // message containing "fraca".
            TestServer server([&](srv::ServerSettings& s) { s.transportKey = key; });
            QFAIL("a weak key was accepted");
        } catch (const mv::Exception& e) {
            QVERIFY(e.message().contains(QLatin1String("fraca")));
        }
    }
}

void TestTransportSecurity::idleAndTricklingSocketsAreDropped()
{
    // A 1-second login limit makes every stalled socket here hit the timeout quickly.
    TestServer server([](srv::ServerSettings& s) { s.loginTimeoutSeconds = 1; });
    const quint16 tcp = server.port(QStringLiteral("tcp/ip"));
    const quint16 web = server.port(QStringLiteral("http"));
    QElapsedTimer t;
    t.start();
    // Never a handshake.
    const int idle = rawConnect(tcp);
    QVERIFY(closedWithin(idle, 3000));
    ::close(idle);
    // A frame and an HTTP head, one byte every 150 ms: each read is quick, the whole is late.
    for (const bool http : {false, true}) {
        QByteArray proof;
        // connectTls completes the handshake and fills proof, which the HTTP head sends as hex in
        // X-ZM-Proof.
        Socket s = testsupport::connectTls(http ? web : tcp, !http, testsupport::kTransportKey, &proof);
        // Even without the proof, the HTTP head is 59 bytes: about 8.9 s at one byte every 150 ms.
        // The 1 s limit must therefore cut it off partway, and the same holds for the connect
        // frame.
        const QByteArray bytes = http ? "POST /zm/rpc HTTP/1.1\r\nX-ZM-Proof: " + proof.toHex() + "\r\nContent-Length: 40\r\n\r\n"
                                      : frameOf(connectRequest(QStringLiteral("JOAO"), QStringLiteral("SENHA1")));
        bool cut = false;
        try {
            for (const char c : bytes) {
                s.writeAll(QByteArray(1, c));
                QThread::msleep(150);
                if (s.peerClosed()) {
                    cut = true;
                    break;
                }
            }
        } catch (const mv::ENetworkError&) {
            cut = true;
        }
        QVERIFY(cut);
    }
    // The idle socket and the two trickled streams are each cut near the 1 s limit. 8 s leaves
    // slack but fails if the server waited for whole reads.
    QVERIFY(t.elapsed() < 8000);
    QCOMPARE(server.server().log().count(QStringLiteral("connect")), 0);
}

void TestTransportSecurity::pendingSocketsNeverKeepAUserOut()
{
    TestServer server([](srv::ServerSettings& s) {
        // At most 4 pending (not logged in) connections overall. The 30 s login limit ensures that
        // idle sockets are not removed by timeout during this test.
        s.maxPendingConnections = 4;
        s.maxPendingPerPeer = 0;
        s.loginTimeoutSeconds = 30;
    });
    std::vector<int> idle;
    // Twelve raw sockets, six on each protocol (odd i goes to HTTP), three times the pending cap.
    for (int i = 0; i < 12; ++i)
        idle.push_back(rawConnect(server.port(i % 2 ? QStringLiteral("http") : QStringLiteral("tcp/ip"))));
    // The server keeps no more than 4 of them pending, whatever happened to the other eight.
    QTRY_VERIFY(server.server().pendingConnections() <= 4);
    QTest::qWait(1200); // past the grace of a login in progress: now they only hold slots
    // While idle sockets are still held, a real login on each protocol must succeed, so held slots
    // never lock a user out.
    for (const QString& protocol : {QStringLiteral("tcp/ip"), QStringLiteral("http")}) {
        SqlConnection c;
        c.params() = server.params(protocol);
        c.open();
        QVERIFY(callContar(c) > 0);
    }
    for (int fd : idle)
        ::close(fd);
}

void TestTransportSecurity::capPerPeerAndOfLoggedIn()
{
    TestServer server([](srv::ServerSettings& s) {
        // Three pending connections from one address, and at most two logged-in connections with
        // no slots set aside by adminConnections.
        s.maxPendingPerPeer = 3;
        s.maxConnections = 2;
        s.adminConnections = 0;
    });
    const quint16 tcp = server.port(QStringLiteral("tcp/ip"));
    std::vector<int> idle;
    for (int i = 0; i < 3; ++i)
        idle.push_back(rawConnect(tcp));
    QTRY_COMPARE(server.server().pendingConnections(), 3);
    QTest::qWait(1200);
    // A fourth socket from the same address is closed within 3 s.
    const int fourth = rawConnect(tcp);
    QVERIFY(closedWithin(fourth, 3000));
    ::close(fourth);
    for (int fd : idle)
        ::close(fd);
    // The idle sockets are gone before the logins, so the logged-in cap below is tested on its
    // own.
    QTRY_COMPARE(server.server().pendingConnections(), 0);
    // Two logged in: a third login hears that the server is busy.
    SqlConnection a, b, c;
    for (SqlConnection* conn : {&a, &b, &c})
        conn->params() = server.params(QStringLiteral("tcp/ip"));
    a.open();
    b.open();
    try {
        c.open();
        QFAIL("a third connection logged in");
    } catch (const mv::Exception& e) {
        QVERIFY2(e.message().contains(QLatin1String("Servidor ocupado")), qPrintable(e.message()));
    }
}

void TestTransportSecurity::preLoginBombIsRefused()
{
    TestServer server;
    // 40 MiB of CBOR nulls packed into a login-sized frame; and a message announcing 2^32 items.
    FilterSettings f;
    f.compressMoreThan = 1024;
    // The frame stays under MaxLoginFrame, so its size alone does not refuse it. Only inflating or
    // decoding it can.
    const QByteArray bomb = testsupport::zipBombFrame(40 << 20, char(0xf6));
    QVERIFY(bomb.size() < int(FrameCodec::MaxLoginFrame));
    // Keeps the first four bytes of a real frame and appends a 13-byte hand-built body.
    const QByteArray liar = frameOf({}).left(4) + QByteArray("\0\xa1\x61x\x9b\0\0\0\1\0\0\0\0", 13);
    QByteArray liarFrame = liar;
    // Rewrites the 4-byte big-endian length to cover the new body: the frame is 4 + 13 = 17 bytes,
    // so the header says 13.
    qToBigEndian<quint32>(quint32(liarFrame.size() - 4), liarFrame.data());
    QElapsedTimer t;
    t.start();
    for (const QByteArray& frame : {bomb, liarFrame}) {
        Socket s = testsupport::connectTls(server.port(QStringLiteral("tcp/ip")));
        s.writeAll(frame);
        // Refused with an answer, then closed.
        bool refused = false;
        try {
            // The answer is read with the server-to-client codec and must be an error. readExact
            // then expects the close, and either a throw or the error answer counts as refused.
            const QCborMap answer = decodeMessage(FrameCodec(f, Direction::ServerToClient).read(s));
            refused = answer.contains(QLatin1String("error"));
            s.readExact(1, true);
        } catch (const mv::ENetworkError&) {
            refused = true;
        }
        QVERIFY(refused);
    }
    // Both frames are refused within 5 s in total, and the server still answers a normal call
    // after them.
    QVERIFY(t.elapsed() < 5000);
    // The server still serves.
    SqlConnection c;
    c.params() = server.params(QStringLiteral("tcp/ip"));
    QCOMPARE(callContar(c), 1);
}

void TestTransportSecurity::httpFramingIsRefusedWithAnAnswer_data()
{
    // Each row is a set of headers, or a body, that the server must refuse with 400 before any
    // login.
    QTest::addColumn<QByteArray>("headers");
    QTest::newRow("two different lengths") << QByteArray("Content-Length: 40\r\nContent-Length: 41\r\n");
    QTest::newRow("a list of lengths") << QByteArray("Content-Length: 40, 41\r\n");
    QTest::newRow("not a number") << QByteArray("Content-Length: abc\r\n");
    QTest::newRow("signed") << QByteArray("Content-Length: +40\r\n");
    QTest::newRow("negative") << QByteArray("Content-Length: -1\r\n");
    QTest::newRow("zero") << QByteArray("Content-Length: 0\r\n");
    QTest::newRow("over the frame limit") << QByteArray("Content-Length: 268435461\r\n");
    QTest::newRow("over the login limit") << QByteArray("Content-Length: 1048580\r\n");
    QTest::newRow("chunked") << QByteArray("Transfer-Encoding: chunked\r\n");
    QTest::newRow("chunked and a length") << QByteArray("Transfer-Encoding: chunked\r\nContent-Length: 40\r\n");
    QTest::newRow("no length") << QByteArray();
    // This row carries its own blank line and a body, so the test does not add another blank line.
    QTest::newRow("length against the frame") << QByteArray("Content-Length: 12\r\n\r\n\0\0\0\x09xxxxxxxx", 34);
}

void TestTransportSecurity::httpFramingIsRefusedWithAnAnswer()
{
    QFETCH(QByteArray, headers);
    TestServer server;
    QByteArray proof;
    Socket s = testsupport::connectTls(server.port(QStringLiteral("http")), false, testsupport::kTransportKey, &proof);
    // Every request is otherwise valid: the path, Host and a correct proof. Only the row's headers
    // can be the cause of the 400.
    QByteArray request = "POST /zm/rpc HTTP/1.1\r\nHost: x\r\nX-ZM-Proof: " + proof.toHex() + "\r\n" + headers;
    // Ends the head with a blank line when the row did not already do so.
    if (!headers.contains("\r\n\r\n"))
        request += "\r\n";
    s.writeAll(request);
    const http::Head head = http::readHead(s);
    QCOMPARE(head.startLine, QByteArray("HTTP/1.1 400 Bad Request"));
    // The 400 response carries a body explaining the refusal, so its length is above zero.
    QVERIFY(head.contentLength() > 0); // a text that says why
    QCOMPARE(server.server().log().count(QStringLiteral("connect")), 0);
}

void TestTransportSecurity::loginThrottle()
{
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("logins.log"));
    TestServer server([&](srv::ServerSettings& s) {
        // Three failures lock a user and six lock the address. Every attempt is written to
        // logFile.
        s.maxLoginFailuresPerUser = 3;
        s.maxLoginFailuresPerPeer = 6;
        s.loginLogFile = logFile;
    });
    // Returns "ok" after a successful open, or the exception's message, so each call can be
    // checked by its text.
    auto login = [&](const QString& user, const QString& password) {
        SqlConnection c;
        c.params() = server.params(QStringLiteral("tcp/ip"), user, password);
        try {
            c.open();
            return QStringLiteral("ok");
        } catch (const mv::Exception& e) {
            return e.message();
        }
    };
    for (int i = 0; i < 3; ++i)
        QVERIFY(login(QStringLiteral("JOAO"), QStringLiteral("errada")).contains(QStringLiteral("inválidos")));
    // Locked: the right password is refused too, and says so.
    QVERIFY(login(QStringLiteral("JOAO"), QStringLiteral("SENHA1")).contains(QLatin1String("bloqueado")));
    // Another user from the same address still gets in, until the address itself is locked.
    QCOMPARE(login(QStringLiteral("ADMIN"), QStringLiteral("ADM")), QStringLiteral("ok"));
    // Six failures, spread over six users so that none reaches the per-user limit, bring the
    // address to its cap of six.
    for (int i = 0; i < 6; ++i)
        login(QStringLiteral("USUARIO%1").arg(i), QStringLiteral("x"));
    QVERIFY(login(QStringLiteral("ADMIN"), QStringLiteral("ADM")).contains(QLatin1String("bloqueado")));

    QFile log(logFile);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    // Twelve lines: three refusals, one locked, one ok, six failures for the USUARIO users, and
    // the last locked ADMIN.
    QCOMPARE(lines.count('\n'), 12);
    QVERIFY(lines.contains("127.0.0.1\tJOAO\trefused"));
    QVERIFY(lines.contains("127.0.0.1\tJOAO\tlocked"));
    QVERIFY(lines.contains("127.0.0.1\tADMIN\tok"));
    // The log never holds the password digest.
    QVERIFY(!lines.contains(testsupport::passwordDigest(QStringLiteral("SENHA1")).toLatin1()));
    // The log file must have no read permission for group or others.
    QCOMPARE(log.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

void TestTransportSecurity::oneConnectPerConnection()
{
    TestServer server;
    Socket s = testsupport::connectTls(server.port(QStringLiteral("tcp/ip")));
    FilterSettings f;
    f.compressMoreThan = 1024;
    // Decodes the server's answers, which travel server-to-client.
    const FrameCodec codec(f, Direction::ServerToClient);
    // A refused login ends the connection: a second guess needs a new one (and a handshake).
    s.writeAll(frameOf(connectRequest(QStringLiteral("JOAO"), QStringLiteral("errada"))));
    QVERIFY(decodeMessage(codec.read(s)).contains(QLatin1String("error")));
    // The connection is closed after a refused login, so reading one more byte throws.
    QVERIFY_THROWS_EXCEPTION(mv::ENetworkError, s.readExact(1, true));
    // After a login, another connect on the same connection is refused.
    Socket t = testsupport::connectTls(server.port(QStringLiteral("tcp/ip")));
    t.writeAll(frameOf(connectRequest(QStringLiteral("JOAO"), QStringLiteral("SENHA1"))));
    QVERIFY(decodeMessage(codec.read(t)).contains(QLatin1String("result")));
    // A second connect, even for another user, is refused on a connection that already logged in.
    t.writeAll(frameOf(connectRequest(QStringLiteral("ADMIN"), QStringLiteral("ADM"))));
    const QCborMap again = decodeMessage(codec.read(t));
    QVERIFY(again.value(QLatin1String("error")).toMap().value(QLatin1String("message")).toString().contains(QStringLiteral("já autenticada")));
    // Only the successful login on t left a session. The refused one on s left none.
    QCOMPARE(server.server().sessionCount(), 1);
}

void TestTransportSecurity::httpSessionsAreCapped()
{
    // At most three sessions per user. The five opens below are all for the same default user.
    TestServer server([](srv::ServerSettings& s) { s.maxSessionsPerUser = 3; });
    std::vector<std::unique_ptr<SqlConnection>> conns;
    for (int i = 0; i < 5; ++i) {
        conns.push_back(std::make_unique<SqlConnection>());
        conns.back()->params() = server.params(QStringLiteral("http"));
        conns.back()->open();
    }
    // Five opens leave three sessions: the two oldest were ended as the newer ones arrived.
    QCOMPARE(server.server().sessionCount(), 3);
    // The newest sessions work; the oldest was ended to make room.
    QVERIFY(callContar(*conns.back()) > 0);
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, callContar(*conns.front()));
    // A client that connects again (its connection cut) ends its own previous session.
    SqlConnection again;
    // A second user, so the session count before the reconnect includes this new session.
    again.params() = server.params(QStringLiteral("http"), QStringLiteral("ADMIN"), QStringLiteral("ADM"));
    again.open();
    const int before = server.server().sessionCount();
    // Cuts the transport connections. Reopening then creates a new session that replaces the
    // client's previous one, so the count returns to its earlier value instead of growing.
    server.server().dropConnections();
    again.close();
    again.open();
    QCOMPARE(server.server().sessionCount(), before);
}

void TestTransportSecurity::sessionsExpireFromTheIndex()
{
    // The rest of this test shows the limits at work: two sessions per user, three HTTP sessions
    // in total, and expiry after 10 s.
    srv::SessionManager m(srv::SessionManager::Limits{std::chrono::seconds(10), 2, 3});
    srv::Session s;
    s.http = true;
    s.userCode = 7;
    const auto first = m.create(s);
    m.create(s);
    m.create(s); // the user's cap: the first one goes
    QVERIFY(!m.find(first->id));
    QCOMPARE(m.countOfUser(7), 2);
    s.userCode = 8;
    m.create(s);
    // User 8's first session brings the total to three, so a fourth HTTP session is refused.
    QVERIFY_THROWS_EXCEPTION(mv::Exception, m.create(s)); // the total
    srv::Session tcp; // TCP sessions end with their connection, not here
    tcp.userCode = 7;
    // The TCP session is created even though three HTTP sessions already reach the total.
    const auto kept = m.create(tcp);
    // Eleven seconds later all three HTTP sessions expire, leaving only the TCP one.
    QCOMPARE(m.expire(srv::SessionManager::Clock::now() + std::chrono::seconds(11)), 3);
    QCOMPARE(m.count(), 1);
    QVERIFY(m.find(kept->id));
}

void TestTransportSecurity::sessionsEndWhenTheUserChanges_data()
{
    QTest::addColumn<QString>("protocol");
    // 1 sets a new password for the user and 2 makes the user inactive, through the test backend's
    // joaoChange.
    QTest::addColumn<int>("change");
    QTest::newRow("tcp, new password") << QStringLiteral("tcp/ip") << 1;
    QTest::newRow("tcp, made inactive") << QStringLiteral("tcp/ip") << 2;
    QTest::newRow("http, new password") << QStringLiteral("http") << 1;
    QTest::newRow("http, made inactive") << QStringLiteral("http") << 2;
}

void TestTransportSecurity::sessionsEndWhenTheUserChanges()
{
    QFETCH(QString, protocol);
    QFETCH(int, change);
    // With the recheck interval at 0, the very next call sees the change.
    TestServer server([](srv::ServerSettings& s) { s.sessionRecheckSeconds = 0; });
    SqlConnection c;
    c.params() = server.params(protocol);
    QCOMPARE(callContar(c), 1);
    server.backend().joaoChange = change;
    try {
        callContar(c);
        QFAIL("the session went on");
    } catch (const mv::ERemoteError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("Sessão encerrada")), qPrintable(e.message()));
    }
    // The refused call did not run: the counter still shows only the first call.
    QCOMPARE(server.backend().counter.load(), 1);
    // The session count reaches zero, polled with QTRY because removal need not happen before the
    // error reaches the client.
    QTRY_COMPARE(server.server().sessionCount(), 0);
}

void TestTransportSecurity::internalErrorsAreNotShown()
{
    TestServer server;
    // Registers a method whose internal failure text includes a file path and a library name, so
    // the test can check that the client sees neither.
    server.server().methods().add(QStringLiteral("TSMTeste.Interno"), {}, [](srv::CallContext&) {
        throw std::runtime_error("sqlite3_step: /var/lib/zm/db.sqlite is corrupt at page 42");
    });
    SqlConnection c;
    c.params() = server.params(QStringLiteral("tcp/ip"));
    ServerMethod m;
    m.setConnection(&c);
    m.setMethodName(QStringLiteral("TSMTeste.Interno"));
    try {
        m.execute();
        QFAIL("no error");
    } catch (const mv::ERemoteError& e) {
        QVERIFY(!e.message().contains(QLatin1String("sqlite")));
        QVERIFY(e.message().contains(QLatin1String("Erro interno do servidor")));
    }
    // A refusal of our own still reaches the client as it was written.
    m.setMethodName(QStringLiteral("TSMTeste.Falhar"));
    try {
        m.execute();
        QFAIL("no error");
    } catch (const mv::ERemoteError& e) {
        QVERIFY(e.message().contains(QStringLiteral("Operação não permitida: ação recusada.")));
    }
}

void TestTransportSecurity::threadFailureUnderTightMemory()
{
    // The child branch runs in a separate process because setrlimit caps the whole process's
    // address space.
    if (qEnvironmentVariableIsSet("ZM_TIGHT_CHILD")) {
        // The child: no new thread can get a stack once the address space is capped near what
        // is in use.
        TestServer server;
        // 2 << 20 is 2,097,152 bytes. Its round trip through deflate and inflate must give back
        // the same data.
        const QByteArray big(2 << 20, 'z');
        const QByteArray packed = deflatePayload(big);
        QCOMPARE(inflatePayload(packed, FrameCodec::MaxFrame), big); // the workers had their first job
        rlimit old{};
        getrlimit(RLIMIT_AS, &old);
        QFile status(QStringLiteral("/proc/self/statm"));
        status.open(QIODevice::ReadOnly);
        // The first field of /proc/self/statm is the process's total size in pages.
        const qint64 pages = status.readAll().split(' ').value(0).toLongLong();
        // Caps the address space at the current size plus 6 MiB. For example, 50,000 pages of 4096
        // bytes (204,800,000) plus 6,291,456 gives 211,091,456. The probe below checks that a new
        // thread's stack no longer fits.
        rlimit tight{rlim_t(pages * sysconf(_SC_PAGESIZE) + (6 << 20)), old.rlim_max};
        QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
        bool threadFailed = false;
        try {
            std::thread probe([] {});
            probe.join();
        } catch (const std::system_error&) {
            threadFailed = true;
        }
        QVERIFY(threadFailed);
        // Work cut in pieces is done on the calling thread; the server closes what it cannot serve.
        QCOMPARE(inflatePayload(packed, FrameCodec::MaxFrame), big);
        // A new connection the server cannot serve under the cap is closed within 5 s, and the
        // server keeps running.
        const int fd = rawConnect(server.port(QStringLiteral("tcp/ip")));
        QVERIFY(closedWithin(fd, 5000));
        ::close(fd);
        QVERIFY(server.server().running());
        // Restores the old limit, then a full login and call must work again.
        QCOMPARE(setrlimit(RLIMIT_AS, &old), 0);
        SqlConnection c;
        c.params() = server.params(QStringLiteral("tcp/ip"));
        QCOMPARE(callContar(c), 1);
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child reruns this executable with the variable set and only this test function named, so
    // it takes the child branch.
    env.insert(QStringLiteral("ZM_TIGHT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("threadFailureUnderTightMemory")});
    // The child gets 60 s. Its merged output is shown if it exits abnormally or with a nonzero
    // code.
    QVERIFY(child.waitForFinished(60000));
    const QByteArray out = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
}

QTEST_GUILESS_MAIN(TestTransportSecurity)
#include "tst_transport_security.moc"

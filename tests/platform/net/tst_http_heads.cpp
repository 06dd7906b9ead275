// The stand-in's HTTP side read strictly: heads that two readers could take apart differently
// are refused with a 400, an idle keep-alive connection closes without an answer nobody asked
// for, a request before any login is answered and ends its connection, and the proof of the
// transport key made from what a standard tool exports is the one the server takes.

#include "Exceptions.h"
#include "FrameCodec.h"
#include "Http.h"
#include "Message.h"
#include "Socket.h"
#include "TestServer.h"
#include "../../support/server/TestTls.h"

#include <QCborMap>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using mv::net::Direction;
using mv::net::FilterSettings;
using mv::net::FrameCodec;
using mv::net::Socket;
namespace http = mv::net::http;

namespace {

// Encodes a message map and frames it client-to-server; the 1024-byte compression threshold
// matches the one answerAfter reads with.
QByteArray frameOf(const QCborMap& m)
{
    FilterSettings f;
    f.compressMoreThan = 1024;
    return FrameCodec(f, Direction::ClientToServer).encode(mv::net::encodeMessage(m));
}

QByteArray loginFrame()
{
    // A connect call with id 1 carrying the test customer key and a password digest rather than
    // the password itself.
    return frameOf(QCborMap{{QStringLiteral("op"), QStringLiteral("connect")},
                            {QStringLiteral("id"), 1},
                            {QStringLiteral("params"),
                             QCborMap{{QStringLiteral("UsuarioChave"), testsupport::kCustomerKey},
                                      {QStringLiteral("UsuarioLogin"), QStringLiteral("JOAO")},
                                      {QStringLiteral("UsuarioSenha"), testsupport::passwordDigest(QStringLiteral("SENHA1"))},
                                      {QStringLiteral("UsuarioVersao"), QStringLiteral("50")}}}});
}

/// A request head from its lines: %P is the proof, %L the body's length.
QByteArray request(QByteArray head, const QByteArray& proof, const QByteArray& body)
{
    // The proof goes into the head as hex, and %L becomes the body's exact size, so the server
    // takes the whole frame as the body.
    head.replace("%P", proof.toHex());
    head.replace("%L", QByteArray::number(body.size()));
    // Each head line already ends in CRLF; this extra one is the blank line that ends the head.
    return head + "\r\n" + body;
}

/// The frame of the answer that follows a 200 head.
QCborMap answerAfter(Socket& s, const http::Head& head)
{
    // Anything but 200 gives an empty map, so a caller's check for result fails instead of reading
    // a body that is not there.
    if (!head.startLine.startsWith("HTTP/1.1 200"))
        return {};
    http::ChunkedReader body(s);
    FilterSettings f;
    f.compressMoreThan = 1024;
    const QCborMap answer = mv::net::decodeMessage(FrameCodec(f, Direction::ServerToClient).read(body));
    // Consumes the chunked body to its end so the next readHead starts at the following response.
    body.drain();
    return answer;
}

} // namespace

class TestHttpHeads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // TLS test material is set up once before any test runs.
    void initTestCase() { testsupport::testTls(); }

    void malformedHeadsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("head");
        // Shared proof and type lines; each row breaks the head in one place around them.
        const QByteArray rest = "X-ZM-Proof: %P\r\nContent-Type: application/octet-stream\r\n";
        QTest::newRow("blank before the colon")
            << "POST /zm/rpc HTTP/1.1\r\nHost: x\r\n" + rest + "Content-Length : %L\r\n";
        QTest::newRow("tab before the colon")
            << "POST /zm/rpc HTTP/1.1\r\nHost: x\r\n" + rest + "Content-Length\t: %L\r\n";
        QTest::newRow("folded line") << "POST /zm/rpc HTTP/1.1\r\nHost: x\r\n" + rest + "X-Nota: a\r\n b\r\nContent-Length: %L\r\n";
        QTest::newRow("no Host") << "POST /zm/rpc HTTP/1.1\r\n" + rest + "Content-Length: %L\r\n";
        QTest::newRow("two Hosts") << "POST /zm/rpc HTTP/1.1\r\nHost: x\r\nHost: y\r\n" + rest + "Content-Length: %L\r\n";
        QTest::newRow("NUL in a value")
            << "POST /zm/rpc HTTP/1.1\r\nHost: x\r\n" + rest + QByteArray("X-Nota: a\0b\r\n", 13) + "Content-Length: %L\r\n";
        QTest::newRow("blank in a field name") << "POST /zm/rpc HTTP/1.1\r\nHost: x\r\n" + rest + "X Nota: a\r\nContent-Length: %L\r\n";
        QTest::newRow("HTTP/1.9") << "POST /zm/rpc HTTP/1.9\r\nHost: x\r\n" + rest + "Content-Length: %L\r\n";
    }

    void malformedHeadsAreRefused()
    {
        QFETCH(QByteArray, head);
        testsupport::TestServer server;
        QByteArray proof;
        Socket s = testsupport::connectTls(server.port(QStringLiteral("http")), false, testsupport::kTransportKey, &proof);
        s.setReadTimeout(5000);
        // The body is a real login, so a head that slipped through would show up as a connect in
        // the server log.
        s.writeAll(request(head, proof, loginFrame()));
        const http::Head answer = http::readHead(s);
        QCOMPARE(answer.startLine, QByteArray("HTTP/1.1 400 Bad Request"));
        QVERIFY(answer.contentLength() > 0); // a text that says why
        QCOMPARE(server.server().log().count(QStringLiteral("connect")), 0);
    }

    void theSameRequestWellFormedLogsIn()
    {
        testsupport::TestServer server;
        QByteArray proof;
        Socket s = testsupport::connectTls(server.port(QStringLiteral("http")), false, testsupport::kTransportKey, &proof);
        s.setReadTimeout(5000);
        // Lower-case names, no blank after the colon and no Content-Type are all taken, so none of
        // these is what the refusals above are about.
        s.writeAll(request("POST /zm/rpc HTTP/1.1\r\nhost: x\r\nX-ZM-Proof: %P\r\ncontent-length:%L\r\n", proof, loginFrame()));
        const http::Head head = http::readHead(s);
        QVERIFY(answerAfter(s, head).contains(QLatin1String("result")));
    }

    void idleKeepAliveClosesWithoutAnAnswer()
    {
        testsupport::TestServer server(1);
        QByteArray proof;
        Socket s = testsupport::connectTls(server.port(QStringLiteral("http")), false, testsupport::kTransportKey, &proof);
        s.setReadTimeout(5000);
        const QByteArray login = request("POST /zm/rpc HTTP/1.1\r\nHost: x\r\nX-ZM-Proof: %P\r\nContent-Length: %L\r\n", proof,
                                         loginFrame());
        s.writeAll(login);
        // The first request is answered in full, leaving the connection idle.
        QVERIFY(answerAfter(s, http::readHead(s)).contains(QLatin1String("result")));
        // Nothing of a next request: the server closes after its idle time, and says nothing a
        // client sending its next request just then would take for the answer.
        QVERIFY_THROWS_EXCEPTION(mv::EConnClosedGracefully, http::readHead(s));
    }

    void requestCutShortStillGetsItsAnswer()
    {
        testsupport::TestServer server(1);
        QByteArray proof;
        Socket s = testsupport::connectTls(server.port(QStringLiteral("http")), false, testsupport::kTransportKey, &proof);
        s.setReadTimeout(5000);
        s.writeAll(request("POST /zm/rpc HTTP/1.1\r\nHost: x\r\nX-ZM-Proof: %P\r\nContent-Length: %L\r\n", proof, loginFrame()));
        QVERIFY(answerAfter(s, http::readHead(s)).contains(QLatin1String("result")));
        // A head broken off mid-field and never finished.
        s.writeAll("POST /zm/rpc HTTP/1.1\r\nHo");
        const http::Head head = http::readHead(s);
        // After waiting, the server answers the unfinished request with a 400 instead of closing
        // silently.
        QCOMPARE(head.startLine, QByteArray("HTTP/1.1 400 Bad Request"));
        // The explanation text is read by its declared length.
        http::FixedReader text(s, std::size_t(head.contentLength()));
        QVERIFY(text.readExact(text.left()).startsWith("Tempo"));
    }

    void proofFromOpensslsExportIsAccepted()
    {
        // The documented exporter (label "EXPORTER-zm-pc1", no context, 32 bytes) as openssl
        // exports it, keyed with the transport key as UTF-8 bytes, opens the door.
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        // Skipped, not failed, when no openssl executable is on the path.
        if (openssl.isEmpty())
            QSKIP("no openssl here");
        testsupport::TestServer server;
        QProcess p;
        // -ign_eof keeps s_client connected when its input ends; the keymat options make it print
        // 32 bytes of exported keying material.
        p.start(openssl, {QStringLiteral("s_client"), QStringLiteral("-connect"),
                          QStringLiteral("127.0.0.1:%1").arg(server.port(QStringLiteral("http"))), QStringLiteral("-ign_eof"),
                          QStringLiteral("-keymatexport"), QStringLiteral("EXPORTER-zm-pc1"), QStringLiteral("-keymatexportlen"),
                          QStringLiteral("32")});
        QVERIFY(p.waitForStarted());
        // Kills s_client on every way out of the test, including a failed check.
        auto stop = qScopeGuard([&] {
            p.kill();
            p.waitForFinished();
        });
        QByteArray out;
        QByteArray material;
        QElapsedTimer t;
        t.start();
        // Polls the output for up to 10 s until the keying-material line is complete.
        while (material.isEmpty() && t.elapsed() < 10000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            out += p.readAllStandardOutput();
            const qsizetype at = out.indexOf("Keying material: ");
            const qsizetype end = at < 0 ? -1 : out.indexOf('\n', at);
            // 17 is the length of "Keying material: "; the hex after it up to the line end is
            // decoded.
            if (end > 0)
                material = QByteArray::fromHex(out.mid(at + 17, end - at - 17).trimmed());
        }
        QCOMPARE(material.size(), 32);
        // HMAC-SHA256 over the exported material, keyed with the transport key's UTF-8 bytes.
        const QByteArray proof = QMessageAuthenticationCode::hash(material, testsupport::kTransportKey.toUtf8(),
                                                                  QCryptographicHash::Sha256);
        // Written to s_client's input, which sends it over its TLS connection.
        p.write(request("POST /zm/rpc HTTP/1.1\r\nHost: x\r\nX-ZM-Proof: %P\r\nContent-Length: %L\r\n", proof, loginFrame()));
        // Waits up to 10 s for one logged connect; the last log entry must then be a success.
        QTRY_COMPARE_WITH_TIMEOUT(server.server().log().count(QStringLiteral("connect")), 1, 10000);
        QVERIFY(server.server().log().entries().constLast().ok);
        // Reads until the 200 head shows or 20 s from the timer start pass; the read after the
        // loop catches output left when it stopped.
        while (!out.contains("HTTP/1.1 200 OK") && t.elapsed() < 20000 && p.waitForReadyRead(200))
            out += p.readAllStandardOutput();
        out += p.readAllStandardOutput();
        QVERIFY(out.contains("HTTP/1.1 200 OK"));
    }

    void requestBeforeLoginIsAnsweredThenClosed()
    {
        testsupport::TestServer server;
        QByteArray proof;
        Socket s = testsupport::connectTls(server.port(QStringLiteral("http")), false, testsupport::kTransportKey, &proof);
        s.setReadTimeout(3000);
        // A describe call sent before any connect on this connection.
        const QByteArray describe = frameOf(QCborMap{{QStringLiteral("op"), QStringLiteral("describe")},
                                                     {QStringLiteral("id"), 4},
                                                     {QStringLiteral("method"), QStringLiteral("TSMSistema.KeepAlive")}});
        s.writeAll(request("POST /zm/rpc HTTP/1.1\r\nHost: x\r\nX-ZM-Proof: %P\r\nContent-Length: %L\r\n", proof, describe));
        // The refusal comes inside a 200 answer frame, since answerAfter yields an empty map for
        // any other status.
        const QCborMap answer = answerAfter(s, http::readHead(s));
        QCOMPARE(answer.value(QLatin1String("error")).toMap().value(QLatin1String("message")).toString(),
                 QStringLiteral("Conexão não autenticada."));
        // After answering, the server ends the connection.
        QVERIFY_THROWS_EXCEPTION(mv::EConnClosedGracefully, http::readHead(s));
    }
};

QTEST_GUILESS_MAIN(TestHttpHeads)
#include "tst_http_heads.moc"

// The zm-server executable: settings from a file and options, a fresh database created on first
// start, a client login over both transports, and a log on stderr that never holds the transport
// key. Refuses to start without a transport key, with a weak one, or without its certificate.

#include "Exceptions.h"
#include "FreePort.h"
#include "ServerMethod.h"
#include "SqlConnection.h"
#include "Tls.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using e2e::freePort;

// The server binary is looked up beside the test executable's directory, under a sibling server
// directory; both tests skip when it is absent rather than fail.
QString serverBinary()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../server/zm-server");
}

// Transport key used in the key file, in the client's login parameters and in the check that
// stderr never contains it. The weak-key row in refusesToStart_data passes its first 16
// characters.
const QString kKey = QStringLiteral("Zx8cVb4nM1qW6eRt-Lp3Hs9Dk2Gf7Jq5Ua");

} // namespace

class TestServerProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsLogsAndServes();
    void refusesToStart_data();
    void refusesToStart();
};

// Writes a key file, a certificate pair and a settings file into a temporary directory, starts the
// binary, logs in over both transports, then stops it and inspects everything it wrote to stderr.
void TestServerProcess::startsLogsAndServes()
{
    if (!QFile::exists(serverBinary()))
        QSKIP("zm-server not built");
    QTemporaryDir dir;
    QFile keyFile(dir.filePath(QStringLiteral("transport.key")));
    QVERIFY(keyFile.open(QIODevice::WriteOnly));
    keyFile.write(kKey.toUtf8() + "\n");
    keyFile.close();
    const quint16 tcp = freePort();
    const quint16 http = freePort();
    // The settings file names the key, certificate and private key by bare file name, while the
    // process keeps the test's working directory.
    QFile ini(dir.filePath(QStringLiteral("server.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    mv::net::makeSelfSignedCertificate(dir.filePath(QStringLiteral("server.crt")), dir.filePath(QStringLiteral("server.key")),
                                       QStringLiteral("zm-test"));
    // The client trusts exactly this self-signed certificate through its fingerprint, so the
    // certificate must exist before the trust is built.
    const mv::net::TlsTrust trust{mv::net::certificateFingerprint(dir.filePath(QStringLiteral("server.crt"))), {}};
    ini.write("[server]\ncustomerKey=000.000.001\ntransportKeyFile=transport.key\ncertificateFile=server.crt\n"
              "privateKeyFile=server.key\ndatabase=" +
              dir.filePath(QStringLiteral("zm.sqlite")).toUtf8() + "\n");
    ini.close();

    QProcess server;
    // Separate channels keep stderr apart from stdout, so only the server's log is searched.
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // Ports come from options while every other setting comes from the file, so both sources are
    // exercised in one start.
    server.start(serverBinary(), {QStringLiteral("--settings"), ini.fileName(), QStringLiteral("--tcp-port"),
                                  QString::number(tcp), QStringLiteral("--http-port"), QString::number(http)});
    QVERIFY(server.waitForStarted());
    QByteArray err;
    // readAllStandardError drains the buffer, so output is appended to err on each retry. The same
    // buffer is searched again after exit. The wait gives up after 20 s.
    QTRY_VERIFY_WITH_TIMEOUT((err += server.readAllStandardError()).contains("zm-server: tcp"), 20000);
    // The database file must exist once startup has been announced, before any client has
    // connected.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("zm.sqlite"))));

    // ADMIN has no password in a new database: the login is refused and names the user.
    for (const QString& protocol : {QStringLiteral("tcp/ip"), QStringLiteral("http")}) {
        mv::net::SqlConnection c;
        // The port follows the protocol. The password is the uppercase hex MD5 digest of "X".
        c.params() = mv::net::SqlConnection::buildParams(
            QStringLiteral("127.0.0.1"), protocol, protocol == QLatin1String("http") ? http : tcp, kKey,
            QStringLiteral("000.000.001"), QStringLiteral("ADMIN"),
            QString::fromLatin1(QCryptographicHash::hash("X", QCryptographicHash::Md5).toHex().toUpper()), 50);
        c.setServerTrust(trust);
        try {
            c.open();
            // Reaching here means open() succeeded. Any exception other than ERemoteError escapes
            // the loop and also fails the test.
            QFAIL("login accepted");
        } catch (const mv::ERemoteError& e) {
            QCOMPARE(e.serverMessage(), QStringLiteral("Usuário ADMIN: chave, usuário ou senha inválidos."));
        }
    }

    // The server must end on terminate() with a normal exit and code 0 within 10 s.
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
    // Whatever was logged during shutdown is added, so the last check covers the whole run.
    err += server.readAllStandardError();
    QVERIFY(err.contains("listening"));
    QVERIFY(!err.contains(kKey.toUtf8()));
}

// An empty key means no ZM_TRANSPORT_KEY at all. "certificate" says whether a pair is generated,
// and "says" is a fragment the stderr output must contain.
void TestServerProcess::refusesToStart_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("certificate");
    QTest::addColumn<QByteArray>("says");
    QTest::newRow("no transport key") << QString() << true << QByteArray("Chave de transporte");
    QTest::newRow("a weak transport key") << QStringLiteral("Zx8cVb4nM1qW6eRt") << true << QByteArray("fraca demais");
    QTest::newRow("no certificate") << kKey << false << QByteArray("Certificado TLS do servidor");
}

void TestServerProcess::refusesToStart()
{
    QFETCH(QString, key);
    QFETCH(bool, certificate);
    QFETCH(QByteArray, says);
    if (!QFile::exists(serverBinary()))
        QSKIP("zm-server not built");
    QTemporaryDir dir;
    // Everything is given by options, with no settings file. The HTTP port is 0.
    QStringList args{QStringLiteral("--customer-key"), QStringLiteral("1"), QStringLiteral("--database"),
                     dir.filePath(QStringLiteral("x.sqlite")), QStringLiteral("--tcp-port"),
                     QString::number(freePort()), QStringLiteral("--http-port"), QStringLiteral("0")};
    if (certificate) {
        mv::net::makeSelfSignedCertificate(dir.filePath(QStringLiteral("c.crt")), dir.filePath(QStringLiteral("c.key")),
                                           QStringLiteral("zm-test"));
        args << QStringLiteral("--certificate") << dir.filePath(QStringLiteral("c.crt")) << QStringLiteral("--private-key")
             << dir.filePath(QStringLiteral("c.key"));
    }
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited ZM_TRANSPORT_KEY is removed first, so the host's environment cannot turn the
    // "no transport key" row into a start.
    env.remove(QStringLiteral("ZM_TRANSPORT_KEY"));
    if (!key.isEmpty())
        env.insert(QStringLiteral("ZM_TRANSPORT_KEY"), key);
    server.setProcessEnvironment(env);
    server.start(serverBinary(), args);
    // A refused start must exit by itself within 10 s with code 2.
    QVERIFY(server.waitForFinished(10000));
    QCOMPARE(server.exitCode(), 2);
    const QByteArray err = server.readAllStandardError();
    // On failure the whole stderr output is printed.
    QVERIFY2(err.contains(says), err.constData());
    // Refusal happens before the database file is created.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.sqlite"))));
}

QTEST_GUILESS_MAIN(TestServerProcess)
#include "tst_server_process.moc"

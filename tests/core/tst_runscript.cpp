// The run command without a display: scripts/run.sh --check in a fresh settings folder creates
// the installation (keys, demo database, login data shown once), starts the stand-in, writes the
// client's configuration, lets this program log in with it as the administrator, and stops the
// server. Run by the script with ZM_RUN_CONFIG and ZM_RUN_SETTINGS set, this program is that
// client (loginWithGeneratedSettings).

#include "Exceptions.h"
#include "FreePort.h"
#include "ProviderConnection.h"
#include "ServerMethod.h"
#include "Tls.h"
#include "SqlConnection.h"
#include "TestFiles.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.Tipos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using e2e::freePort;
using testing::readAll;

namespace {

using testing::repositoryFile;

// The parent of the test executable's folder; the script receives it as ZM_BUILD_DIR and the skip
// check below looks for the server binaries under it.
QString buildDir()
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
}

// True when a TCP connection to the local port succeeds within one second; used after each run to
// show the script stopped the server.
bool listening(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    return s.waitForConnected(1000);
}

// Read and write for the owner, plus execute for a folder, and nothing for anyone else.
QFileDevice::Permissions ownerOnly(bool folder)
{
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (folder)
        p |= QFileDevice::ExeOwner;
    return p;
}

// QFileInfo reports the owner's bits twice (owner and user); only the bits of others matter here.
QFileDevice::Permissions modeOf(const QString& path)
{
    return QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// exitCode stays -1 when the script did not end normally, including when it had to be killed.
struct ScriptRun {
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class TestRunScript : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loginWithGeneratedSettings();
    void checkCreatesTheInstallationOnceAndLogsIn();
    void configWriterMatchesTheProgram_data();
    void configWriterMatchesTheProgram();

private:
    ScriptRun runCheck(const QTemporaryDir& home, quint16 tcp, quint16 http);
};

void TestRunScript::loginWithGeneratedSettings()
{
    const QString configFile = qEnvironmentVariable("ZM_RUN_CONFIG");
    const QString settings = qEnvironmentVariable("ZM_RUN_SETTINGS");
    // Both variables are set only by the script, so in a plain test run this slot does nothing.
    if (configFile.isEmpty() || settings.isEmpty())
        QSKIP("run by scripts/run.sh --check");

    const TClientConfig config(configFile);
    QCOMPARE(config.Server(), QStringLiteral("127.0.0.1"));
    QVERIFY(!config.ChaveTransporte().isEmpty());
    // The plain password the script left in the settings folder, without its trailing newline.
    const QString password = QString::fromUtf8(readAll(QDir(settings).filePath(QStringLiteral("admin-password")))).trimmed();
    QVERIFY(!password.isEmpty());

    mv::net::SqlConnection connection;
    // The password goes to the server as the MD5 of its upper-cased text.
    connection.params() = mv::net::SqlConnection::buildParams(config.Server(), config.Protocol(), config.Port(),
                                                              config.ChaveTransporte(), config.Chave(),
                                                              config.UserName(), GerarMD5(password.toUpper()), 50);
    // Trusted by the fingerprint the run command wrote into the client's file, and nothing else.
    QCOMPARE(config.CertificadoServidor(),
             mv::net::certificateFingerprint(QDir(settings).filePath(QStringLiteral("server.crt"))));
    connection.setServerTrust({config.CertificadoServidor(), config.ArquivoCA()});
    try {
        // A failed login fails the test with the server's message instead of escaping as an
        // exception.
        connection.open();
    } catch (const mv::Exception& e) {
        QFAIL(qPrintable(e.message()));
    }
    // A full administrator session, not a restricted one.
    QVERIFY(!connection.restrictedSession());
    mv::net::ServerMethod keepAlive;
    keepAlive.setConnection(&connection);
    keepAlive.setMethodName(QStringLiteral("TSMSistema.KeepAlive"));
    // A server method call succeeding after login.
    keepAlive.execute();

    mv::net::ProviderConnection usuario;
    usuario.setServerClassName(QStringLiteral("TSMUsuario"));
    usuario.setConnection(&connection);
    // One row with SUPER_USUARIO 1 for the configured user shows the login is the administrator.
    const mv::data::DataPacket me = usuario.getRecords(
        QStringLiteral("dspCSENHA_LOGADO"), {}, {{QStringLiteral("NOME"), mv::data::FieldType::String, config.UserName()}}, -1);
    QCOMPARE(me.rows.size(), std::size_t(1));
    QCOMPARE(me.rows[0].values[std::size_t(me.def.indexOf(u"SUPER_USUARIO"))].toInt(), 1);

    // The demo data is there, not only the seed rows.
    mv::net::ProviderConnection sistema;
    sistema.setServerClassName(QStringLiteral("TSMSistema"));
    sistema.setConnection(&connection);
    const mv::data::DataPacket services =
        sistema.getRecords(QStringLiteral("dspPesquisa"), QStringLiteral("SELECT count(*) AS N FROM TOS"), {}, -1);
    QCOMPARE(services.rows.size(), std::size_t(1));
    QVERIFY(services.rows[0].values[0].toLongLong() > 0);
}

ScriptRun TestRunScript::runCheck(const QTemporaryDir& home, quint16 tcp, quint16 http)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("ZM_BUILD_DIR"), buildDir());
    env.insert(QStringLiteral("ZM_TCP_PORT"), QString::number(tcp));
    env.insert(QStringLiteral("ZM_HTTP_PORT"), QString::number(http));
    env.insert(QStringLiteral("ZM_CLIENT_CONFIG"), home.filePath(QStringLiteral("ZarvikMelvane.cfg")));
    // Inherited values are removed, so the outer environment cannot reach the script or the client
    // it starts.
    env.remove(QStringLiteral("ZM_RUN_CONFIG"));
    env.remove(QStringLiteral("ZM_TRANSPORT_KEY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), {repositoryFile(QStringLiteral("scripts/run.sh")), QStringLiteral("--check"),
                                     QStringLiteral("--no-build")});
    ScriptRun r;
    // After 120 s the script is killed and waited for, so its output can still be read; exitCode
    // then stays -1.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void TestRunScript::checkCreatesTheInstallationOnceAndLogsIn()
{
    // When the script runs this program as its client, this slot would start the script again.
    if (!qEnvironmentVariableIsEmpty("ZM_RUN_CONFIG"))
        QSKIP("this run is the script's client");
    if (!QFile::exists(buildDir() + QStringLiteral("/server/zm-server")) ||
        !QFile::exists(buildDir() + QStringLiteral("/server/tools/zm-demodb")))
        QSKIP("zm-server or zm-demodb not built");
    QTemporaryDir home;
    // All three runs reuse these ports, which works only because each run stops its server, as
    // listening checks.
    const quint16 tcp = freePort();
    const quint16 http = freePort();
    const QString local = home.filePath(QStringLiteral("data/zarvik-melvane"));

    const ScriptRun first = runCheck(home, tcp, http);
    QVERIFY2(first.exitCode == 0, qPrintable(first.out + first.err));
    const QString password = QString::fromUtf8(readAll(local + QStringLiteral("/admin-password"))).trimmed();
    QCOMPARE(password.size(), 12);
    // The login data is printed once, on standard output.
    QVERIFY2(first.out.contains(QStringLiteral("Senha:   ") + password), qPrintable(first.out));
    QVERIFY(first.out.contains(QStringLiteral("Usuário: ADMIN")));
    QVERIFY(first.err.contains(QStringLiteral("verificação concluída")));
    // The folder and every secret in it are owner-only, and so is the client's file.
    QCOMPARE(modeOf(local), ownerOnly(true));
    for (const char* secret : {"transport.key", "server.ini", "admin-password", "demo.sqlite", "server.key"})
        QCOMPARE(modeOf(local + QLatin1Char('/') + QLatin1String(secret)), ownerOnly(false));
    QCOMPARE(modeOf(home.filePath(QStringLiteral("ZarvikMelvane.cfg"))), ownerOnly(false));
    const QByteArray key = readAll(local + QStringLiteral("/transport.key")).trimmed();
    // The key is at least 32 bytes and appears neither in the server log nor in plain form in the
    // client's file.
    QVERIFY(key.size() >= 32);
    QVERIFY(!readAll(local + QStringLiteral("/server.log")).contains(key));
    QVERIFY(!readAll(home.filePath(QStringLiteral("ZarvikMelvane.cfg"))).contains(key));
    QVERIFY(!listening(tcp));

    // A second start keeps the installation and does not show the password again.
    const QByteArray ini = readAll(local + QStringLiteral("/server.ini"));
    const ScriptRun second = runCheck(home, tcp, http);
    QVERIFY2(second.exitCode == 0, qPrintable(second.out + second.err));
    QVERIFY(!second.out.contains(password));
    QCOMPARE(readAll(local + QStringLiteral("/server.ini")), ini);
    QCOMPARE(readAll(local + QStringLiteral("/transport.key")).trimmed(), key);
    QVERIFY(!listening(tcp));

    // The check is a real login: a password the database does not hold fails it.
    QFile stale(local + QStringLiteral("/admin-password"));
    QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write("OUTRASENHA\n");
    stale.close();
    const ScriptRun refused = runCheck(home, tcp, http);
    QVERIFY2(refused.exitCode != 0, qPrintable(refused.out + refused.err));
    QVERIFY(refused.err.contains(QStringLiteral("o acesso do administrador falhou")));
    QVERIFY(!listening(tcp));
}

void TestRunScript::configWriterMatchesTheProgram_data()
{
    QTest::addColumn<QString>("transportKey");
    QTest::addColumn<QString>("protocol");
    QTest::newRow("generated form") << "k3Y_-9AbcDefGhijKlmnOpqrStuvWxyz0123456789Ab" << "tcp/ip";
    QTest::newRow("beyond the scrambler's key length") << QString(200, QLatin1Char('x')) << "http";
    QTest::newRow("accents and symbols") << "chave ação/+=€ 日本" << "tcp/ip";
}

// The run command writes the client's file with its own writer; the program must read back
// exactly the same settings, the scrambled transport key included.
void TestRunScript::configWriterMatchesTheProgram()
{
    QFETCH(QString, transportKey);
    QFETCH(QString, protocol);
    QTemporaryDir dir;
    QFile keyFile(dir.filePath(QStringLiteral("transport.key")));
    QVERIFY(keyFile.open(QIODevice::WriteOnly));
    // Written with a trailing newline, which the writer must drop, since ChaveTransporte is
    // compared with the key alone.
    keyFile.write(transportKey.toUtf8() + '\n');
    keyFile.close();
    // sub does not exist yet, so the writer must create it.
    const QString cfg = dir.filePath(QStringLiteral("sub/ZarvikMelvane.cfg"));
    // A certificate whose fingerprint the writer puts into the file and the program must read
    // back.
    mv::net::makeSelfSignedCertificate(dir.filePath(QStringLiteral("server.crt")), dir.filePath(QStringLiteral("server.key")),
                                       QStringLiteral("zm-test"));

    QProcess p;
    p.start(QStringLiteral("python3"),
            {repositoryFile(QStringLiteral("scripts/localsetup.py")), QStringLiteral("client-config"),
             QStringLiteral("--file"), cfg, QStringLiteral("--protocol"), protocol, QStringLiteral("--port"),
             QStringLiteral("21100"), QStringLiteral("--customer-key"), QStringLiteral("123.456.789"),
             QStringLiteral("--user"), QStringLiteral("admin"), QStringLiteral("--transport-key-file"), keyFile.fileName(),
             QStringLiteral("--certificate"), dir.filePath(QStringLiteral("server.crt"))});
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

    // Cleared so an inherited value cannot take part in the comparison of the key read back.
    qunsetenv("ZM_TRANSPORT_KEY");
    const TClientConfig config(cfg);
    QCOMPARE(config.Server(), QStringLiteral("127.0.0.1"));
    QCOMPARE(config.Protocol(), protocol);
    QCOMPARE(config.Port(), 21100);
    QCOMPARE(config.Chave(), QStringLiteral("123.456.789"));
    // "admin" is read back upper-cased, and no password is stored.
    QCOMPARE(config.UserName(), QStringLiteral("ADMIN"));
    QCOMPARE(config.Password(), QString());
    QCOMPARE(config.ChaveTransporte(), transportKey);
    QCOMPARE(config.CertificadoServidor(), mv::net::certificateFingerprint(dir.filePath(QStringLiteral("server.crt"))));
    QCOMPARE(modeOf(cfg), ownerOnly(false));
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"

/*
 * Fills a ServerSettings from an INI file's [server] group and from command-line options, then
 * checks that the result is complete enough to start a server. applyArguments loads the --settings
 * file before the other options, so explicit options override the file's values. The environment's
 * transport key is used only when neither the file nor an option gave one. loadFile keeps each
 * field's current value for any key the file leaves out. validate runs last and throws
 * mv::Exception for the first missing or invalid setting.
 */
#include "ServerSettings.h"

#include "Exceptions.h"
#include "Tls.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace srv {
namespace {

// Surrounding whitespace is trimmed, so a key file that ends in a newline yields the key without
// it. An unreadable file throws instead of leaving the key empty.
QString readKeyFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw mv::Exception(QStringLiteral("Não foi possível ler o arquivo da chave de transporte: %1").arg(path));
    return QString::fromUtf8(f.readAll()).trimmed();
}

// Accepts 0 through 65535. Text such as "80a", "-1" or "70000" throws, and the message uses `what`
// to name the setting.
quint16 portValue(const QString& text, const char* what)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 0 || v > 65535)
        throw mv::Exception(QStringLiteral("Porta inválida para %1: %2").arg(QString::fromLatin1(what), text));
    return static_cast<quint16>(v);
}

} // namespace

void ServerSettings::loadFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        throw mv::Exception(QStringLiteral("Arquivo de configuração não encontrado: %1").arg(path));
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("server"));
    // An unparsable address is stored as a null QHostAddress here; validate rejects it later.
    if (s.contains(QStringLiteral("listen")))
        listenAddress = QHostAddress(s.value(QStringLiteral("listen")).toString());
    // A port of 0 from the file leaves tcpEnabled and httpEnabled as they were. Only the
    // command-line options turn a listener off.
    if (s.contains(QStringLiteral("tcpPort")))
        tcpPort = portValue(s.value(QStringLiteral("tcpPort")).toString(), "tcpPort");
    if (s.contains(QStringLiteral("httpPort")))
        httpPort = portValue(s.value(QStringLiteral("httpPort")).toString(), "httpPort");
    // value(key, default) returns the field's current value when the key is absent, so anything
    // the file omits keeps its default or earlier value.
    customerKey = s.value(QStringLiteral("customerKey"), customerKey).toString();
    transportKey = s.value(QStringLiteral("transportKey"), transportKey).toString();
    // This is read after transportKey, so when the file sets both, the key file wins. A relative
    // path is resolved against the settings file's directory, not the working directory: with
    // "keys/t.key" in /etc/srv/a.ini, it reads /etc/srv/keys/t.key.
    if (s.contains(QStringLiteral("transportKeyFile"))) {
        QString keyFile = s.value(QStringLiteral("transportKeyFile")).toString();
        if (QFileInfo(keyFile).isRelative())
            keyFile = QFileInfo(path).absoluteDir().filePath(keyFile);
        transportKey = readKeyFile(keyFile);
    }
    // Gives the certificate and private key the same resolution beside the settings file. An
    // absolute name passes through unchanged.
    const auto besideFile = [&](const QString& name) {
        return QFileInfo(name).isRelative() ? QFileInfo(path).absoluteDir().filePath(name) : name;
    };
    if (s.contains(QStringLiteral("certificateFile")))
        certificateFile = besideFile(s.value(QStringLiteral("certificateFile")).toString());
    if (s.contains(QStringLiteral("privateKeyFile")))
        privateKeyFile = besideFile(s.value(QStringLiteral("privateKeyFile")).toString());
    // The database path is not resolved against the settings file, so a relative one stays
    // relative to the working directory. Numeric keys below that hold text which is not a number
    // become 0, because QVariant::toInt returns 0 on failure.
    databaseFile = s.value(QStringLiteral("database"), databaseFile).toString();
    idleTimeoutSeconds = s.value(QStringLiteral("idleTimeout"), idleTimeoutSeconds).toInt();
    maxConnections = s.value(QStringLiteral("maxConnections"), maxConnections).toInt();
    maxPendingConnections = s.value(QStringLiteral("maxPendingConnections"), maxPendingConnections).toInt();
    maxPendingPerPeer = s.value(QStringLiteral("maxPendingPerPeer"), maxPendingPerPeer).toInt();
    loginTimeoutSeconds = s.value(QStringLiteral("loginTimeout"), loginTimeoutSeconds).toInt();
    frameTimeoutSeconds = s.value(QStringLiteral("frameTimeout"), frameTimeoutSeconds).toInt();
    maxLoginFailuresPerUser = s.value(QStringLiteral("maxLoginFailuresPerUser"), maxLoginFailuresPerUser).toInt();
    maxLoginFailuresPerPeer = s.value(QStringLiteral("maxLoginFailuresPerPeer"), maxLoginFailuresPerPeer).toInt();
    loginLockSeconds = s.value(QStringLiteral("loginLockSeconds"), loginLockSeconds).toInt();
    loginLogFile = s.value(QStringLiteral("loginLogFile"), loginLogFile).toString();
    maxSessionsPerUser = s.value(QStringLiteral("maxSessionsPerUser"), maxSessionsPerUser).toInt();
    maxSessions = s.value(QStringLiteral("maxSessions"), maxSessions).toInt();
    sessionRecheckSeconds = s.value(QStringLiteral("sessionRecheckSeconds"), sessionRecheckSeconds).toInt();
    // The older name is read first, and its result becomes the default for the newer one. The
    // newer name therefore wins when both are present, and the older one still works alone.
    maxRequestMemoryBytes = s.value(QStringLiteral("maxDecodingBytes"), maxRequestMemoryBytes).toLongLong();
    maxRequestMemoryBytes = s.value(QStringLiteral("maxRequestMemory"), maxRequestMemoryBytes).toLongLong();
    maxConnectsPerPeerPerSecond =
        s.value(QStringLiteral("maxConnectsPerPeerPerSecond"), maxConnectsPerPeerPerSecond).toInt();
    maxConnectionsPerUser = s.value(QStringLiteral("maxConnectionsPerUser"), maxConnectionsPerUser).toInt();
    maxRestrictedConnectionsPerUser =
        s.value(QStringLiteral("maxRestrictedConnectionsPerUser"), maxRestrictedConnectionsPerUser).toInt();
    adminConnections = s.value(QStringLiteral("adminConnections"), adminConnections).toInt();
    maxStatementsPerSession = s.value(QStringLiteral("maxStatementsPerSession"), maxStatementsPerSession).toInt();
    maxStatementsPerUser = s.value(QStringLiteral("maxStatementsPerUser"), maxStatementsPerUser).toInt();
    statementTimeoutSeconds = s.value(QStringLiteral("statementTimeout"), statementTimeoutSeconds).toInt();
    poolWaitSeconds = s.value(QStringLiteral("poolWait"), poolWaitSeconds).toInt();
}

// Only the options registered below are recognised. Any other option makes parse fail, and its
// error text is thrown.
void ServerSettings::applyArguments(const QStringList& arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Servidor de aplicação substituto"));
    p.addHelpOption();
    const QCommandLineOption settingsOpt(QStringLiteral("settings"), QStringLiteral("Arquivo INI de configuração."),
                                         QStringLiteral("file"));
    const QCommandLineOption listenOpt(QStringLiteral("listen"), QStringLiteral("Endereço de escuta."),
                                       QStringLiteral("address"));
    const QCommandLineOption tcpOpt(QStringLiteral("tcp-port"), QStringLiteral("Porta TCP (0 desliga)."),
                                    QStringLiteral("port"));
    const QCommandLineOption httpOpt(QStringLiteral("http-port"), QStringLiteral("Porta HTTP (0 desliga)."),
                                     QStringLiteral("port"));
    const QCommandLineOption keyOpt(QStringLiteral("customer-key"), QStringLiteral("Chave do cliente."),
                                    QStringLiteral("key"));
    const QCommandLineOption tkOpt(QStringLiteral("transport-key-file"),
                                   QStringLiteral("Arquivo com a chave de transporte."), QStringLiteral("file"));
    const QCommandLineOption certOpt(QStringLiteral("certificate"), QStringLiteral("Certificado TLS (PEM)."),
                                     QStringLiteral("file"));
    const QCommandLineOption pkOpt(QStringLiteral("private-key"), QStringLiteral("Chave privada do certificado (PEM)."),
                                   QStringLiteral("file"));
    const QCommandLineOption dbOpt(QStringLiteral("database"), QStringLiteral("Arquivo SQLite."), QStringLiteral("file"));
    const QCommandLineOption idleOpt(QStringLiteral("idle-timeout"), QStringLiteral("Segundos sem uso de uma sessão."),
                                     QStringLiteral("seconds"));
    p.addOptions({settingsOpt, listenOpt, tcpOpt, httpOpt, keyOpt, tkOpt, certOpt, pkOpt, dbOpt, idleOpt});
    if (!p.parse(arguments))
        throw mv::Exception(p.errorText());
    // Help is not printed here; it is thrown as an mv::Exception carrying the help text.
    if (p.isSet(QStringLiteral("help")))
        throw mv::Exception(p.helpText());
    // The file is applied before every other option, so any option given on the command line
    // overrides the same setting from the file.
    if (p.isSet(settingsOpt))
        loadFile(p.value(settingsOpt));
    if (p.isSet(listenOpt)) {
        listenAddress = QHostAddress(p.value(listenOpt));
        if (listenAddress.isNull())
            throw mv::Exception(QStringLiteral("Endereço de escuta inválido: %1").arg(p.value(listenOpt)));
    }
    // On the command line, 0 turns the listener off: --tcp-port 0 sets tcpEnabled false, and any
    // nonzero port turns it back on.
    if (p.isSet(tcpOpt)) {
        tcpPort = portValue(p.value(tcpOpt), "--tcp-port");
        tcpEnabled = tcpPort != 0;
    }
    if (p.isSet(httpOpt)) {
        httpPort = portValue(p.value(httpOpt), "--http-port");
        httpEnabled = httpPort != 0;
    }
    if (p.isSet(keyOpt))
        customerKey = p.value(keyOpt);
    if (p.isSet(tkOpt))
        transportKey = readKeyFile(p.value(tkOpt));
    // ZM_TRANSPORT_KEY applies only when neither the file nor --transport-key-file produced a key.
    if (transportKey.isEmpty())
        transportKey = qEnvironmentVariable("ZM_TRANSPORT_KEY");
    // Unlike the file's paths, these stay relative to the working directory. A non-numeric
    // --idle-timeout becomes 0.
    if (p.isSet(certOpt))
        certificateFile = p.value(certOpt);
    if (p.isSet(pkOpt))
        privateKeyFile = p.value(pkOpt);
    if (p.isSet(dbOpt))
        databaseFile = p.value(dbOpt);
    if (p.isSet(idleOpt))
        idleTimeoutSeconds = p.value(idleOpt).toInt();
}

// The checks run in this order, and the first failing one throws. Checking strength of the
// transport key is left to mv::net::requireStrongTransportKey.
void ServerSettings::validate() const
{
    if (transportKey.isEmpty())
        throw mv::Exception(QStringLiteral("Chave de transporte não configurada (transportKeyFile, "
                                           "--transport-key-file ou ZM_TRANSPORT_KEY)."));
    mv::net::requireStrongTransportKey(transportKey);
    if (certificateFile.isEmpty() || privateKeyFile.isEmpty())
        throw mv::Exception(QStringLiteral("Certificado TLS do servidor não configurado (certificateFile e "
                                           "privateKeyFile, ou --certificate e --private-key)."));
    if (customerKey.isEmpty())
        throw mv::Exception(QStringLiteral("Chave do cliente não configurada (customerKey ou --customer-key)."));
    if (databaseFile.isEmpty())
        throw mv::Exception(QStringLiteral("Arquivo do banco de dados não configurado (database ou --database)."));
    // Both listeners can only end up off through --tcp-port 0 and --http-port 0.
    if (!tcpEnabled && !httpEnabled)
        throw mv::Exception(QStringLiteral("Nenhuma porta de escuta ativa."));
    if (listenAddress.isNull())
        throw mv::Exception(QStringLiteral("Endereço de escuta inválido."));
    // A statementTimeout of 0 means no limit, so only negative values are refused. poolWait must
    // be at least 1 second.
    if (statementTimeoutSeconds < 0 || poolWaitSeconds < 1)
        throw mv::Exception(QStringLiteral("Tempos inválidos: statementTimeout deve ser 0 ou mais e poolWait 1 ou mais segundos."));
}

} // namespace srv

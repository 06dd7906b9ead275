#pragma once
// The stand-in server's installation settings: where it listens, the keys it checks and the
// database it serves. From a settings file (INI) and/or command-line options; the transport key
// is never logged.

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace srv {

struct ServerSettings {
    QHostAddress listenAddress = QHostAddress::LocalHost;
    quint16 tcpPort = 21100;     ///< 0: a free port (tests)
    quint16 httpPort = 21180;    ///< 0: a free port (tests)
    bool tcpEnabled = true;
    bool httpEnabled = true;
    QString customerKey;         ///< compared with UsuarioChave
    QString transportKey;        ///< the PC1 filter's key; required
    QString databaseFile;
    int compressMoreThan = 1024;
    int idleTimeoutSeconds = 300;
    int maxConnections = 64;
    int statementTimeoutSeconds = 30; ///< the statements of one request; 0: no limit
    int poolWaitSeconds = 15;         ///< wait for a free database connection, then "Servidor ocupado"

    /// Reads an INI file: [server] listen, tcpPort, httpPort, customerKey, transportKey,
    /// transportKeyFile, database, idleTimeout, maxConnections, statementTimeout, poolWait. Raises
    /// mv::Exception when unreadable.
    void loadFile(const QString& path);
    /// Applies options (--settings first, then --listen, --tcp-port, --http-port, --customer-key,
    /// --transport-key-file, --database, --idle-timeout); the environment variable
    /// ZM_TRANSPORT_KEY sets the transport key when no option or file did. Raises mv::Exception.
    void applyArguments(const QStringList& arguments);
    /// Raises mv::Exception naming the first missing or invalid setting.
    void validate() const;
};

} // namespace srv

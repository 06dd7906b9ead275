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
    QString transportKey;        ///< the PC1 filter's key; required, at least 128 bits of randomness
    QString certificateFile;     ///< PEM: the server's certificate (and its chain); required
    QString privateKeyFile;      ///< PEM: its private key; required
    QString databaseFile;
    int compressMoreThan = 1024;
    int idleTimeoutSeconds = 300;      ///< a logged-in connection or HTTP session unused this long ends
    int maxConnections = 64;           ///< logged-in connections at once
    int statementTimeoutSeconds = 30;  ///< the statements of one request; 0: no limit
    int poolWaitSeconds = 15;          ///< wait for a free database connection, then "Servidor ocupado"

    // Connections not logged in yet: few, short-lived, and few per peer address, each counted
    // from its first moment.
    int maxPendingConnections = 64;    ///< beyond it the address holding the most loses its oldest
    int maxPendingPerPeer = 16;        ///< beyond it a new connection from that address is refused
    int maxConnectsPerPeerPerSecond = 32; ///< new connections of one address; bursts of twice that

    // Shares of the logged-in places (maxConnections; 0: no cap).
    int maxConnectionsPerUser = 16;    ///< beyond it the user's least recently used one ends
    int maxRestrictedConnectionsPerUser = 2; ///< the same for a restricted session's user
    int adminConnections = 4;          ///< places of maxConnections only administrators take

    // Shares of the database connections.
    int maxStatementsPerSession = 2;   ///< requests of one session holding a database connection
    int maxStatementsPerUser = 4;      ///< the same for all sessions of one user

    /// Bytes that requests hold at once across the server: large frames being read and their
    /// messages until answered, decoded deltas, answers being built and sent, file arrays.
    qint64 maxRequestMemoryBytes = 448ll * 1024 * 1024;
    int loginTimeoutSeconds = 10;      ///< TLS handshake, proof and the login request, all within it
    int frameTimeoutSeconds = 120;     ///< a frame or HTTP request, once begun, arrives whole within it

    // Login throttle.
    int maxLoginFailuresPerUser = 5;   ///< failures in a row before the user name is locked
    int maxLoginFailuresPerPeer = 20;  ///< failures in a row before the address is locked
    int loginLockSeconds = 300;
    QString loginLogFile;              ///< one line per login attempt; empty: beside the database

    /// A session checks its user's row again after any write through the server, and at least
    /// this often for changes made outside it.
    int sessionRecheckSeconds = 5;

    // HTTP sessions.
    int maxSessionsPerUser = 64;       ///< beyond it the user's least recently used session ends
    int maxSessions = 4096;            ///< beyond it a new login is refused

    /// Reads an INI file: [server] listen, tcpPort, httpPort, customerKey, transportKey,
    /// transportKeyFile, certificateFile, privateKeyFile (relative to the file), database,
    /// idleTimeout, maxConnections, maxPendingConnections, maxPendingPerPeer, loginTimeout,
    /// frameTimeout, maxLoginFailuresPerUser, maxLoginFailuresPerPeer, loginLockSeconds,
    /// loginLogFile, maxSessionsPerUser, maxSessions, sessionRecheckSeconds, statementTimeout,
    /// poolWait, maxConnectsPerPeerPerSecond, maxConnectionsPerUser,
    /// maxRestrictedConnectionsPerUser, adminConnections, maxStatementsPerSession,
    /// maxStatementsPerUser, maxRequestMemory (maxDecodingBytes, its older name). Raises mv::Exception when unreadable.
    void loadFile(const QString& path);
    /// Applies options (--settings first, then --listen, --tcp-port, --http-port, --customer-key,
    /// --transport-key-file, --certificate, --private-key, --database, --idle-timeout); the environment variable
    /// ZM_TRANSPORT_KEY sets the transport key when no option or file did. Raises mv::Exception.
    void applyArguments(const QStringList& arguments);
    /// Raises mv::Exception naming the first missing or invalid setting.
    void validate() const;
};

} // namespace srv

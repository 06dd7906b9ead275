#pragma once
// The logged-in user of one client connection, as the server's checks see it.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>

namespace srv {

struct Session {
    QString id;              ///< token returned by connect (the HTTP session header)
    QString userName;        ///< CSENHA.NOME as the client sent it
    qint64 userCode = 0;     ///< CSENHA.CODIGO
    bool administrator = false; ///< SUPER_USUARIO = 1
    /// No access to this client or inactive: only KeepAlive and the user's own dspCSENHA_LOGADO row.
    bool restricted = false;
    QString clientVersion;   ///< UsuarioVersao
    bool http = false;       ///< an HTTP session, which outlives its connection
    /// The password digest the session logged in with, to check the user's row again later.
    QByteArray passwordDigest;
    /// When the user's row was last found unchanged (shared by the copies of the session).
    struct Check {
        std::atomic<qint64> atMs{0};
        std::atomic<quint64> generation{0};
    };
    std::shared_ptr<Check> check = std::make_shared<Check>();

    Session() = default;
    Session(const Session&) = default;
    Session& operator=(const Session&) = default;
    ~Session() { passwordDigest.fill('\0'); }
};

} // namespace srv

#pragma once
// The logged-in user of one client connection, as the server's checks see it.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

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
    /// When the user's row was last found unchanged, and the password digest that row is
    /// checked against (shared by the copies of the session).
    struct Check {
        std::atomic<qint64> atMs{0};
        std::atomic<quint64> generation{0};
        std::mutex digestLock; // an HTTP session may be served on several threads at once
        QByteArray digest;
        ~Check() { digest.fill('\0'); }
    };
    std::shared_ptr<Check> check = std::make_shared<Check>();

    /// The password digest the session logged in with, to check the user's row again later.
    QByteArray passwordDigest() const
    {
        std::lock_guard lock(check->digestLock);
        return check->digest;
    }
    /// The session's own user set a new password through it: the session goes on with the new
    /// one, while the user's other sessions, still on the old one, end at their next request.
    void setPasswordDigest(const QByteArray& digest) const
    {
        std::lock_guard lock(check->digestLock);
        check->digest.fill('\0');
        check->digest = digest;
    }
};

} // namespace srv

#pragma once
// The logged-in user of one client connection, as the server's checks see it.

#include <QString>

namespace srv {

struct Session {
    QString id;              ///< token returned by connect (the HTTP session header)
    QString userName;        ///< CSENHA.NOME as the client sent it
    qint64 userCode = 0;     ///< CSENHA.CODIGO
    bool administrator = false; ///< SUPER_USUARIO = 1
    /// No access to this client or inactive: only KeepAlive and the user's own dspCSENHA_LOGADO row.
    bool restricted = false;
    QString clientVersion;   ///< UsuarioVersao
};

} // namespace srv

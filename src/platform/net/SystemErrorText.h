#pragma once
// The user reads the system's network failures in Portuguese, whatever the machine's locale:
// texts for the socket and resolver error codes the connection meets.

#include <QString>

namespace mv::net {

/// The text of an errno value of a socket call ("Conexão recusada").
QString systemErrorText(int err);
/// The text of a getaddrinfo() result code.
QString resolverErrorText(int code);
/// The text of an OpenSSL error code (ERR_get_error()); the code itself ends an unknown one,
/// so support can still look it up.
QString tlsErrorText(unsigned long code);

} // namespace mv::net

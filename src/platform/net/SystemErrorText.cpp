/*
 * Turns three kinds of numeric failure codes into fixed Portuguese texts: errno values from socket
 * calls, getaddrinfo() results and packed OpenSSL error codes. The resolver and TLS functions fall
 * back on systemErrorText when their code only says that a system call failed, so one errno gets
 * the same text whichever layer reported it. Each switch ends in a default that still shows the
 * code: decimal for errno and resolver codes, hexadecimal for OpenSSL's.
 */
#include "SystemErrorText.h"

#include <cerrno>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

namespace mv::net {

// Several errno values share one text (ECONNABORTED and EPIPE, EACCES and EPERM, EMFILE and
// ENFILE, ENOBUFS and ENOMEM). An unlisted value such as 999 gives "Erro de rede (código 999)".
QString systemErrorText(int err)
{
    switch (err) {
    case ECONNREFUSED: return QStringLiteral("Conexão recusada");
    case ETIMEDOUT: return QStringLiteral("Tempo de conexão esgotado");
    case ECONNRESET: return QStringLiteral("Conexão encerrada pelo servidor");
    case ECONNABORTED: return QStringLiteral("Conexão interrompida");
    case EPIPE: return QStringLiteral("Conexão interrompida");
    case ENOTCONN: return QStringLiteral("Não conectado");
    case EHOSTUNREACH: return QStringLiteral("Servidor inacessível");
    case EHOSTDOWN: return QStringLiteral("Servidor fora do ar");
    case ENETUNREACH: return QStringLiteral("Rede inacessível");
    case ENETDOWN: return QStringLiteral("Rede fora do ar");
    case ENETRESET: return QStringLiteral("Conexão perdida pela rede");
    case EADDRNOTAVAIL: return QStringLiteral("Endereço indisponível");
    case EADDRINUSE: return QStringLiteral("Endereço já em uso");
    case EAFNOSUPPORT: return QStringLiteral("Tipo de endereço não suportado");
    case EACCES:
    case EPERM: return QStringLiteral("Permissão negada");
    case EMFILE:
    case ENFILE: return QStringLiteral("Conexões abertas demais");
    case ENOBUFS:
    case ENOMEM: return QStringLiteral("Memória insuficiente");
    case EINTR: return QStringLiteral("Operação interrompida");
    case EINVAL: return QStringLiteral("Argumento inválido");
    case EBADF: return QStringLiteral("Conexão fechada");
    case ENOENT: return QStringLiteral("Arquivo não encontrado");
    case EISDIR: return QStringLiteral("É uma pasta, não um arquivo");
    default: return QStringLiteral("Erro de rede (código %1)").arg(err);
    }
}

QString resolverErrorText(int code)
{
    switch (code) {
    case EAI_NONAME: return QStringLiteral("nome desconhecido");
#ifdef EAI_NODATA
    case EAI_NODATA: return QStringLiteral("nome sem endereço");
#endif
    case EAI_AGAIN: return QStringLiteral("falha temporária na resolução do nome");
    case EAI_FAIL: return QStringLiteral("falha na resolução do nome");
    case EAI_FAMILY: return QStringLiteral("tipo de endereço não suportado");
    case EAI_SERVICE: return QStringLiteral("porta inválida");
    case EAI_MEMORY: return QStringLiteral("memória insuficiente");
    // EAI_SYSTEM puts the real cause in errno, which is read here. The call must therefore come
    // before anything else overwrites errno after getaddrinfo() returned.
    case EAI_SYSTEM: return systemErrorText(errno);
    default: return QStringLiteral("erro de resolução (código %1)").arg(code);
    }
}

// Zero is what ERR_get_error() returns on an empty queue, hence the generic text. Otherwise the
// packed code is split into library and reason. System-library errors carry an errno as their
// reason. SSL-library reasons are grouped into a few causes a user can act on. PEM, X.509 and
// ASN.1 failures are judged by library alone.
QString tlsErrorText(unsigned long code)
{
    if (code == 0)
        return QStringLiteral("erro desconhecido do TLS");
    const int lib = ERR_GET_LIB(code);
    const int reason = ERR_GET_REASON(code);
    if (lib == ERR_LIB_SYS)
        return systemErrorText(reason);
    if (lib == ERR_LIB_SSL) {
        switch (reason) {
        case SSL_R_CERTIFICATE_VERIFY_FAILED:
            return QStringLiteral("o certificado do servidor não foi aceito");
        case SSL_R_WRONG_VERSION_NUMBER:
        case SSL_R_PACKET_LENGTH_TOO_LONG:
        case SSL_R_RECORD_LENGTH_MISMATCH:
        case SSL_R_HTTP_REQUEST:
        case SSL_R_HTTPS_PROXY_REQUEST:
            return QStringLiteral("o outro lado não fala TLS nesta porta");
        case SSL_R_UNEXPECTED_EOF_WHILE_READING:
            return QStringLiteral("a conexão foi encerrada pelo outro lado");
        case SSL_R_NO_SHARED_CIPHER:
        case SSL_R_UNSUPPORTED_PROTOCOL:
        case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
        case SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE:
            return QStringLiteral("o servidor e o programa não têm versão de TLS ou cifra em comum");
        case SSL_R_TLSV1_ALERT_UNKNOWN_CA:
        case SSL_R_SSLV3_ALERT_BAD_CERTIFICATE:
        case SSL_R_SSLV3_ALERT_CERTIFICATE_EXPIRED:
        case SSL_R_SSLV3_ALERT_CERTIFICATE_REVOKED:
        case SSL_R_SSLV3_ALERT_CERTIFICATE_UNKNOWN:
        case SSL_R_SSLV3_ALERT_UNSUPPORTED_CERTIFICATE:
            return QStringLiteral("o outro lado recusou o certificado");
        case SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC:
        case SSL_R_SSLV3_ALERT_BAD_RECORD_MAC:
        case SSL_R_TLSV1_ALERT_DECRYPT_ERROR:
            return QStringLiteral("dados corrompidos na conexão");
        case SSL_R_SSLV3_ALERT_UNEXPECTED_MESSAGE:
        case SSL_R_UNEXPECTED_MESSAGE:
        case SSL_R_UNEXPECTED_RECORD:
            return QStringLiteral("mensagem inesperada na negociação");
        case SSL_R_TLSV1_ALERT_INTERNAL_ERROR:
            return QStringLiteral("erro interno do outro lado");
        default:
            break;
        }
    }
    // This test comes after the SSL switch, so an SSL reason without its own case can still land
    // here. ERR_R_PEM_LIB is a common reason that any library may report when PEM decoding failed
    // beneath it.
    if (lib == ERR_LIB_PEM || reason == ERR_R_PEM_LIB)
        return QStringLiteral("arquivo de certificado ou chave ilegível");
    if (lib == ERR_LIB_X509 || lib == ERR_LIB_X509V3 || lib == ERR_LIB_ASN1)
        return QStringLiteral("certificado inválido");
    if (reason == ERR_R_MALLOC_FAILURE)
        return QStringLiteral("Memória insuficiente");
    // The whole packed code is printed in hexadecimal with no padding, so it can be looked up as
    // it stands.
    return QStringLiteral("erro do TLS (código %1)").arg(code, 0, 16);
}

} // namespace mv::net

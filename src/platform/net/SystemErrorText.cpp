#include "SystemErrorText.h"

#include <cerrno>
#include <netdb.h>

namespace mv::net {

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
    case EAI_SYSTEM: return systemErrorText(errno);
    default: return QStringLiteral("erro de resolução (código %1)").arg(code);
    }
}

} // namespace mv::net

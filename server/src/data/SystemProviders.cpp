#include "ProviderRegistry.h"

namespace srv {

void registerSystemProviders(ProviderRegistry& registry)
{
    using mv::data::FieldType;

    // The generic query provider: runs the client's SELECT over any table, and the few commands
    // the client executes through it (the time-log correction of processes).
    registry.add(ProviderDef{
        .serverClass = QStringLiteral("TSMSistema"),
        .name = QStringLiteral("dspPesquisa"),
        .commands = {QStringLiteral("UPDATE TPRO_PRO.HS_REALIZADAS")},
    });

    // The logged-in user's own row, whatever NOME the client sends: the session decides.
    registry.add(ProviderDef{
        .serverClass = QStringLiteral("TSMUsuario"),
        .name = QStringLiteral("dspCSENHA_LOGADO"),
        .sql = QStringLiteral("SELECT * FROM CSENHA WHERE CODIGO = :ZM_SESSION_USER"),
        .params = {mv::data::Param{QStringLiteral("NOME"), FieldType::String, {}}},
        .acceptsCommandText = false,
        .revealedSecrets = {QStringLiteral("CSENHA.SENHA")},
        .allowRestricted = true,
    });
}

} // namespace srv

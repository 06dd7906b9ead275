// TSMGrupoRecurso: the check of resource groups without a resource that the main window runs
// once after the login.

#include "ServerClasses.h"

#include "ConnectionPool.h"
#include "Sqlite.h"

namespace srv::classes {

void registerGrupoRecursoMethods(MethodRegistry& registry, ConnectionPool& pool)
{
    // The active resource groups of the company (not stop reasons, not the outsourced-service
    // group, which never has machines) without any active machine, by code, separated by "|".
    registry.add(QStringLiteral("TSMGrupoRecurso.VerificarMaquinaVinculada"), {result(ValueType::String)},
                 [&pool](CallContext& call) {
                     auto lease = pool.acquire();
                     db::Statement groups(lease.db(), QStringLiteral(
                         "SELECT G.TIPO FROM TTP_MAQU G WHERE G.COD_EMPRESA = ?1 AND coalesce(G.MOTIVO_PARADA, 0) = 0 "
                         "AND coalesce(G.INATIVO, 0) = 0 AND coalesce(G.SERVICO_TERCEIRO, 0) = 0 "
                         "AND NOT EXISTS (SELECT 1 FROM TMAQUINA M WHERE M.COD_EMPRESA = G.COD_EMPRESA "
                         "AND M.COD_TP_MAQUINA = G.CODIGO AND coalesce(M.INATIVO, 0) = 0) ORDER BY G.CODIGO"));
                     groups.bind(1, kCompany);
                     QStringList names;
                     while (groups.step())
                         names << groups.column(0).toString();
                     call.setReturn(names.join(QLatin1Char('|')));
                 });
}

} // namespace srv::classes

// The report generator: its library of stored reports (TQUERY_GRADE, a text key ID holding the
// number) and the run of a report's own query. The query is the user's, sent as written; it runs
// through the guarded read path (one read-only statement, secret columns null, the statement's
// deadline and the answer's budget) and every parameter it names must be given a value.

#include "ServerClasses.h"

namespace srv::classes {

void registerGeradorRelatorioProviders(ProviderRegistry& registry)
{
    registry.add(registerOf("TSMGeradorRelatorio", "dspCadastro", "TQUERY_GRADE"));

    ProviderDef sql = readOnly("TSMGeradorRelatorio", "dspSql", QString());
    sql.requireParamValues = true;
    sql.dialectTypes = true;
    registry.add(sql);
}

} // namespace srv::classes

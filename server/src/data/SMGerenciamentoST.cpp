// TSMGerenciamentoST: the outsourced-service requests and their processes, read for the send and
// receipt window and written by key; plus the dashboard's outsourced list and the tables its undos
// write. Flags stored as null read as 0, so no request drops out of a filter on them.

#include "ServerClasses.h"

namespace srv::classes {

namespace {

// The shared FROM and WHERE tail of both outsourced lists. The service is an inner join, so a
// request whose service row is missing drops out of both lists. The order, process and sub-group
// are left joins, so a request without them still appears, with those columns null. The process is
// matched on COD_SERV_TERCEIRO = AUT_, the request's number within its order. Only company 1 is
// read. The tail ends inside the WHERE, so callers append only ORDER BY after it.
const QString kFromTerceiros = QStringLiteral(
    " FROM TSERV_TE"
    " INNER JOIN TOS ON TOS.COD_EMPRESA = TSERV_TE.COD_EMPRESA AND TOS.CODIGO = TSERV_TE.COD_OS"
    " LEFT JOIN TOS_AUX ON TOS_AUX.COD_EMPRESA = TSERV_TE.COD_EMPRESA AND TOS_AUX.COD_OS = TSERV_TE.COD_OS"
    " AND TOS_AUX.CODIGO = TSERV_TE.COD_OS_AUX"
    " LEFT JOIN TPRO_PRO ON TPRO_PRO.COD_EMPRESA = TSERV_TE.COD_EMPRESA AND TPRO_PRO.COD_OS = TSERV_TE.COD_OS"
    " AND TPRO_PRO.COD_OS_AUX = TSERV_TE.COD_OS_AUX AND TPRO_PRO.COD_SERV_TERCEIRO = TSERV_TE.AUT_"
    " LEFT JOIN TSUB_GRUPO_SERV_TER ON TSUB_GRUPO_SERV_TER.CODIGO = TSERV_TE.COD_SUB_GRU_SERV_TER"
    " WHERE TSERV_TE.COD_EMPRESA = 1");

// Takes the definition by value and returns it with the key set, so it can wrap registerOf(...)
// directly inside registry.add.
ProviderDef keyedBy(ProviderDef def, QStringList key)
{
    def.key = std::move(key);
    return def;
}

} // namespace

// The dashboard's outsourced list: each request with its service, order, process and sub-group
// columns. N_SERVICO is the service code as text. The order by service, order and AUT_ keeps the
// requests of one order together.
QString sqlJoinTerceiros()
{
    return QStringLiteral(
               "SELECT CAST(TOS.CODIGO AS VARCHAR(11)) AS N_SERVICO, TSERV_TE.DESCRICAO, TSERV_TE.COD_OS_COMPLETO,"
               " TSERV_TE.DESCRICAO_OS, TPRO_PRO.CODIGO, TSUB_GRUPO_SERV_TER.DESCRICAO AS GRUPO_SERV_TER,"
               " TOS.TITULO AS TITULO_OS, TOS_AUX.SUBTITULO AS TITULO_OS_AUX, TSERV_TE.DT_PREVISTA_ENTREGA,"
               " TSERV_TE.DT_ENVIO, TSERV_TE.DT_PREVISTA_RECEBIMENTO, TSERV_TE.DT_RECEBIMENTO, TPRO_PRO.DT_TERMINO_PREVISTO,"
               " TSERV_TE.COD_SUB_GRU_SERV_TER, CAST(TSERV_TE.COD_PRODUTO AS VARCHAR(25)) AS CODIGO_PRODUTO,"
               " TPRO_PRO.DT_INCIO_PREVISTO, TSERV_TE.COD_OS, TSERV_TE.COD_OS_AUX, TSERV_TE.NF_ENVIO, TSERV_TE.NF_RECEBIMENTO,"
               " TSERV_TE.AUT_, coalesce(TSERV_TE.ENVIADO, 0) AS ENVIADO, coalesce(TSERV_TE.RECEBIDO, 0) AS RECEBIDO,"
               " TOS.STATUS_SERVICO")
           + kFromTerceiros + QStringLiteral(" ORDER BY TSERV_TE.COD_OS, TSERV_TE.COD_OS_AUX, TSERV_TE.AUT_");
}

// The same joins and order as sqlJoinTerceiros with a different column set. It adds the supplier,
// has the description cut to 30 characters and repeated whole as OBSERVACAO, and aliases the
// process code COD_SERV_TERCEIRO.
QString sqlPendentesTerceiros()
{
    return QStringLiteral(
               "SELECT CAST(TOS.CODIGO AS VARCHAR(11)) AS N_SERVICO, TSERV_TE.COD_OS_COMPLETO, TPRO_PRO.DT_INCIO_PREVISTO,"
               " TPRO_PRO.DT_TERMINO_PREVISTO, TSERV_TE.FORNECEDOR, coalesce(TSERV_TE.ENVIADO, 0) AS ENVIADO,"
               " coalesce(TSERV_TE.RECEBIDO, 0) AS RECEBIDO, CAST(TSERV_TE.DESCRICAO AS VARCHAR(30)) AS DESCRICAO,"
               " TSERV_TE.AUT_, TOS.TITULO AS TITULO_OS, TOS_AUX.SUBTITULO AS TITULO_OS_AUX, TSERV_TE.COD_SUB_GRU_SERV_TER,"
               " TSUB_GRUPO_SERV_TER.DESCRICAO AS GRUPO_SERV_TER, TSERV_TE.DESCRICAO_OS, TPRO_PRO.CODIGO AS COD_SERV_TERCEIRO,"
               " TSERV_TE.COD_OS, TSERV_TE.COD_OS_AUX, CAST(TSERV_TE.COD_PRODUTO AS VARCHAR(25)) AS CODIGO_PRODUTO,"
               " TSERV_TE.DESCRICAO AS OBSERVACAO")
           + kFromTerceiros + QStringLiteral(" ORDER BY TSERV_TE.COD_OS, TSERV_TE.COD_OS_AUX, TSERV_TE.AUT_");
}

void registerGerenciamentoSTProviders(ProviderRegistry& registry)
{
    // A request is identified by company, service, order and AUT_. Both TSERV_TE writers below use
    // this key, so an update from either class targets the same row.
    const QStringList chaveServico{QStringLiteral("COD_EMPRESA"), QStringLiteral("COD_OS"), QStringLiteral("COD_OS_AUX"),
                                   QStringLiteral("AUT_")};
    // One query text, shared by the group lists of both classes.
    const QString grupos = QStringLiteral("SELECT CODIGO, DESCRICAO FROM TSUB_GRUPO_SERV_TER ORDER BY DESCRICAO");

    registry.add(keyedBy(registerOf("TSMGerenciamentoST", "dspCadastro", "TSERV_TE"), chaveServico));
    registry.add(readOnly("TSMGerenciamentoST", "dspPendentes", sqlPendentesTerceiros()));
    registry.add(keyedBy(registerOf("TSMGerenciamentoST", "dspPro_Pro", "TPRO_PRO"), {QStringLiteral("CODIGO")}));
    registry.add(readOnly("TSMGerenciamentoST", "dspParceiroNegocio",
                          QStringLiteral("SELECT CODIGO, NOME, RAZAO_SOCIAL, RG_CGC, IE_CPF, INATIVO, PARCEIRO_FORNECEDOR, "
                                         "COD_EMPRESA FROM TCLIENTE")));
    registry.add(readOnly("TSMGerenciamentoST", "dspGrupoTerceiro", grupos));
    registry.add(readOnly("TSMGerenciamentoST", "dspOS", QStringLiteral("SELECT * FROM TOS")));
    registry.add(readOnly("TSMGerenciamentoST", "dspOSAUX", QStringLiteral("SELECT * FROM TOS_AUX")));

    // The dashboard's providers are registered under TSMDashboardProducao from this file. Its
    // TPRO_PRO writer is keyed by CODIGO alone, like TSMGerenciamentoST's.
    registry.add(readOnly("TSMDashboardProducao", "dspJoinTerceiros", sqlJoinTerceiros()));
    registry.add(readOnly("TSMDashboardProducao", "dspGrupoTerceiro", grupos));
    registry.add(keyedBy(registerOf("TSMDashboardProducao", "dspTSERV_TE", "TSERV_TE"), chaveServico));
    registry.add(keyedBy(registerOf("TSMDashboardProducao", "dspTPRO_PRO", "TPRO_PRO"), {QStringLiteral("CODIGO")}));
}

} // namespace srv::classes

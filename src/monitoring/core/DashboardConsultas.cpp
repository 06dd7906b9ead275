/*
 * Builds the SQL text behind the dashboard's lists and returns it as strings, without running
 * anything. The services, orders and processes lists share one join block from TPRO_PRO and one
 * WHERE block, differing in the process-finished rule and in which deadline filters they append.
 * The remaining queries are each self-contained: tasks, the 30 longest waits, machines, one
 * machine's queue, resource groups and configuration. Most of them fix the company to 1; the
 * machine-queue query filters only by machine.
 */
#include "DashboardConsultas.h"

#include <QStringList>

namespace dashboard {

namespace {

// The line separator for the queries that are built as a list of lines and joined at the end.
const QString kNl = QStringLiteral("\n");

// Produces "TOS.CAMPO_ADICIONAL1, …, TOS.CAMPO_ADICIONAL10" with no leading or trailing comma, so
// each caller writes its own separator around it.
QString camposAdicionais()
{
    QStringList campos;
    for (int i = 1; i <= 10; ++i)
        campos << QStringLiteral("TOS.CAMPO_ADICIONAL%1").arg(i);
    return campos.join(QStringLiteral(", "));
}

// the joins of the services, orders and processes lists
QString juncoesBase()
{
    // The inner joins drop any process whose order, sub-order or service type row is missing. The
    // left joins keep processes that have no machine or no KPI rows. The text ends in a newline,
    // so the caller can append a JOIN or WHERE directly.
    return QStringLiteral(
        "FROM TPRO_PRO\n"
        "INNER JOIN TOS ON TOS.COD_EMPRESA = TPRO_PRO.COD_EMPRESA AND TPRO_PRO.COD_OS = TOS.CODIGO\n"
        "INNER JOIN TOS_AUX ON TOS_AUX.COD_EMPRESA = TPRO_PRO.COD_EMPRESA AND TOS_AUX.COD_OS = TPRO_PRO.COD_OS AND TPRO_PRO.COD_OS_AUX = TOS_AUX.CODIGO\n"
        "INNER JOIN TTP_MAQU ON TTP_MAQU.COD_EMPRESA = TPRO_PRO.COD_EMPRESA AND TPRO_PRO.COD_TP_SERVICO = TTP_MAQU.CODIGO\n"
        "LEFT JOIN TMAQUINA ON TMAQUINA.COD_EMPRESA = TPRO_PRO.COD_EMPRESA AND TPRO_PRO.COD_MAQUINA = TMAQUINA.CODIGO\n"
        "LEFT JOIN TKPI_OS ON TKPI_OS.COD_EMPRESA = TOS.COD_EMPRESA AND TKPI_OS.COD_OS = TOS.CODIGO\n"
        "LEFT JOIN TKPI_OS_AUX ON TKPI_OS_AUX.COD_EMPRESA = TOS_AUX.COD_EMPRESA AND TKPI_OS_AUX.COD_OS = TOS_AUX.COD_OS AND TKPI_OS_AUX.COD_OS_AUX = TOS_AUX.CODIGO\n");
}

// the conditions of the three lists; `finalizado` is the process rule of the list
QString condicoesBase(const QString& finalizado, const TStatusServico& status)
{
    // `finalizado` is placed right after "AND " and before a newline, so it must be a complete
    // boolean expression. The WHERE is left open with no ORDER BY, so acrescentarPrazo can add
    // more ANDs. A process with any open pointing row for its code is excluded. COALESCE on
    // TMAQUINA.INATIVO keeps processes that have no machine, because the machine join is a left
    // join.
    return QStringLiteral("WHERE (TPRO_PRO.COD_EMPRESA = 1)\n"
                          "AND NOT EXISTS (SELECT 1 FROM TAPONTA_ABERTO WHERE TAPONTA_ABERTO.COD_BARR = TPRO_PRO.CODIGO)\n"
                          "AND (COALESCE(TMAQUINA.INATIVO, 0) = 0)\n"
                          "AND ")
        + finalizado + QStringLiteral("\nAND TOS.COD_STATUS IN (") + ListaStatusServico(status)
        + QStringLiteral(")\n"
                         "AND (COALESCE(TOS.NAO_ENVIAR_PARA_PREACTOR, 0) = 0)\n"
                         "AND (COALESCE(TOS_AUX.CONCLUIDO, 0) = 0)\n"
                         "AND (COALESCE(TTP_MAQU.INATIVO, 0) = 0)");
}

// Appends " AND <condition>" only when MontarFiltroPrazo returns text, so an item with no case
// leaves the SQL unchanged. Call it after condicoesBase and before ORDER BY is added.
void acrescentarPrazo(QString& sql, int item, const QString& d, const QString& f)
{
    const QString condicao = MontarFiltroPrazo(item, d, f);
    if (!condicao.isEmpty())
        sql += QStringLiteral(" AND ") + condicao;
}

// Each deadline column is paired with its KPI forecast: service deadline with service forecast,
// and sub-order deadline with sub-order forecast. acrescentarPrazo takes them in that (date,
// forecast) order.
const QString kDataServico = QStringLiteral("TOS.DT_PREVISTA");
const QString kPrevisaoServico = QStringLiteral("TKPI_OS.PCP_DT_PREVIS_ENTREGA_DDO");
const QString kDataOS = QStringLiteral("TOS_AUX.DT_PREVISTA");
const QString kPrevisaoOS = QStringLiteral("TKPI_OS_AUX.PCP_DT_PREVIS_ENTREGA_DDO");

// For example, arredondado("TKPI_OS.PCP_TEMPO_ESPERA", "PCP_TEMPO_ESPERA") gives
// "ROUND(TKPI_OS.PCP_TEMPO_ESPERA, 2) AS PCP_TEMPO_ESPERA".
QString arredondado(const QString& coluna, const QString& nome)
{
    return QStringLiteral("ROUND(%1, 2) AS %2").arg(coluna, nome);
}

// the service and order columns the orders and processes lists share; the processes list has
// its own COD_EMPRESA already
QString colunasServicoEOS(bool comEmpresa)
{
    // With comEmpresa false no COD_EMPRESA is emitted, which avoids a second column of that name
    // next to TPRO_PRO.COD_EMPRESA.
    QString s = comEmpresa ? QStringLiteral("TOS.COD_EMPRESA, ") : QString();
    s += QStringLiteral("TOS.CODIGO AS COD_OS, TOS.N_OS, TOS.TITULO, TOS.COD_CLIENTE, TOS.CLIENTE, "
                        "TOS.DT_PREVISTA AS DT_PREVISTA_SERV, TOS.PRIORIDADE, ")
        + camposAdicionais()
        + QStringLiteral(",\nTOS_AUX.CODIGO AS COD_OS_AUX, TOS_AUX.COD_OS_COMPLETO, TOS_AUX.SUBTITULO, "
                         "TOS_AUX.DT_PREVISTA AS DT_PREVISTA_OS, TOS_AUX.N_DESENHO, TOS_AUX.POSICAO_DESENHO, "
                         "TOS_AUX.REVISAO_DESENHO, TOS_AUX.COD_PECAS");
    return s;
}

} // namespace

// Codes are appended in the order 1, 4, 5, 3; for example, EmAberto plus Producao gives "1, 3".
// With no flag set, the fixed list "1, 2, 4, 5" is returned, so the IN clause is never empty.
QString ListaStatusServico(const TStatusServico& pStatus)
{
    QStringList codigos;
    if (pStatus.EmAberto)
        codigos << QStringLiteral("1");
    if (pStatus.Concluido)
        codigos << QStringLiteral("4");
    if (pStatus.Cancelado)
        codigos << QStringLiteral("5");
    if (pStatus.Producao)
        codigos << QStringLiteral("3");
    return codigos.isEmpty() ? QStringLiteral("1, 2, 4, 5") : codigos.join(QStringLiteral(", "));
}

// Both flags give "0,1". With neither flag set it falls back to "0", so only unfinished processes
// match rather than an empty IN.
QString ListaFinalizado(bool pEmAberto, bool pFinalizados)
{
    QStringList valores;
    if (pEmAberto)
        valores << QStringLiteral("0");
    if (pFinalizados)
        valores << QStringLiteral("1");
    return valores.isEmpty() ? QStringLiteral("0") : valores.join(QLatin1Char(','));
}

// Example for fpRiscoDeAtraso with the service pair: "(TOS.DT_PREVISTA <
// TKPI_OS.PCP_DT_PREVIS_ENTREGA_DDO) AND (TOS.DT_PREVISTA > GETDATE())". When the forecast is
// NULL, the comparison is unknown, and so is its NOT, so such rows fall out of both the risk and
// the on-time filters. The atrasados filter does not read the forecast.
QString MontarFiltroPrazo(int pItem, const QString& pData, const QString& pPrevisao)
{
    switch (pItem) {
    case fpAtrasados:
        return QStringLiteral("(") + pData + QStringLiteral(" < GETDATE())");
    case fpRiscoDeAtraso:
        return QStringLiteral("(") + pData + QStringLiteral(" < ") + pPrevisao + QStringLiteral(") AND (") + pData
            + QStringLiteral(" > GETDATE())");
    case fpNoPrazo:
        return QStringLiteral("(NOT ") + pData + QStringLiteral(" < ") + pPrevisao + QStringLiteral(") AND (") + pData
            + QStringLiteral(" > GETDATE())");
    default:
        return {};
    }
}

// Returns one row per service: DISTINCT folds the many process rows joined by juncoesBase.
// SERVICO_ATRASADO is 'Não' only when the deadline is after now, so a NULL deadline yields 'Sim'.
// Only unfinished processes (FINALIZADO 0 or NULL) bring a service into the list.
QString SqlListaProjetos(const TFiltroProjetos& pFiltro)
{
    const QString p = QStringLiteral("TKPI_OS.PCP_OS_DT_PRIMEIRO_APONT");
    const QString m = QStringLiteral("TKPI_OS.PCP_DT_INICIO_MINIMO");
    QString sql = QStringLiteral("SELECT DISTINCT TOS.COD_EMPRESA, TOS.CODIGO AS COD_OS, TOS.N_OS, TOS.TITULO, TOS.COD_CLIENTE, "
                                 "TOS.CLIENTE, TOS.DT_PREVISTA, TOS.PRIORIDADE, TOS.COD_STATUS, ")
        + camposAdicionais() + QStringLiteral(",\n")
        + QStringList{arredondado(QStringLiteral("TKPI_OS.PCP_SERV_PERCENTUAL"), QStringLiteral("PCP_SERV_PERCENTUAL")),
                      arredondado(QStringLiteral("TKPI_OS.PCP_SERV_HR_PREVISTA"), QStringLiteral("PCP_SERV_HR_PREVISTA")),
                      arredondado(QStringLiteral("TKPI_OS.PCP_SERV_HR_REALIZADA"), QStringLiteral("PCP_SERV_HR_REALIZADA")),
                      arredondado(QStringLiteral("TKPI_OS.PCP_SERV_HR_RESTANTES"), QStringLiteral("PCP_SERV_HR_RESTANTES")),
                      arredondado(QStringLiteral("TKPI_OS.PCP_TEMPO_ESPERA"), QStringLiteral("PCP_TEMPO_ESPERA"))}
              .join(QStringLiteral(", "))
        + QStringLiteral(",\nTKPI_OS.PCP_DT_PREVIS_ENTREGA_DDO, TKPI_OS.PCP_DT_PREVIS_ENT_PP_REST, TKPI_OS.PCP_OS_DT_ULTIMO_APONT, "
                         "TKPI_OS.PCP_OS_DT_PRIMEIRO_APONT, TKPI_OS.PCP_DT_INICIO_MINIMO,\n"
                         "case when (TOS.DT_PREVISTA > GETDATE()) then 'Não' else 'Sim' end AS SERVICO_ATRASADO,\n"
                         "DATEDIFF(DAY, TKPI_OS.PCP_DT_PREVIS_ENTREGA_DDO, TOS.DT_PREVISTA) AS QTDE_DIAS_ATRASO,\n")
        + QStringLiteral("CASE WHEN COALESCE(%1,0) > 1000 AND COALESCE(%2,0) > 1000 THEN 'Em produção' "
                         "WHEN COALESCE(%1,0) < 1000 AND COALESCE(%2,0) > 1000 AND %2 > GETDATE() THEN 'Pool' "
                         "WHEN COALESCE(%1,0) < 1000 AND (COALESCE(%2,0) < 1000 OR %2 < GETDATE()) THEN 'Pool atrasado' "
                         "ELSE '' END AS STATUS_SERVICO\n")
              .arg(p, m)
        + juncoesBase() + condicoesBase(QStringLiteral("(COALESCE(TPRO_PRO.FINALIZADO, 0) = 0)"), pFiltro.Status);
    // Only the service deadline filter applies to this list.
    acrescentarPrazo(sql, pFiltro.Prazo, kDataServico, kPrevisaoServico);
    return sql + QStringLiteral(" ORDER BY\tTOS.CODIGO");
}

// `r` rounds a TKPI_OS_AUX column to 2 places and keeps its own name as the alias. For example,
// r("PCP_OS_PERCENTUAL") gives "ROUND(TKPI_OS_AUX.PCP_OS_PERCENTUAL, 2) AS PCP_OS_PERCENTUAL".
// DISTINCT yields one row per service and sub-order pair.
QString SqlListaEtapas(const TFiltroEtapas& pFiltro)
{
    auto r = [](const char* coluna) {
        const QString nome = QString::fromLatin1(coluna);
        return arredondado(QStringLiteral("TKPI_OS_AUX.") + nome, nome);
    };
    QString sql = QStringLiteral("SELECT DISTINCT ") + colunasServicoEOS(true) + QStringLiteral(",\n")
        + QStringList{r("PCP_OS_HR_PREVISTA"), r("PCP_OS_HR_REALIZADA"), r("PCP_OS_PERCENTUAL")}.join(QStringLiteral(", "))
        + QStringLiteral(", TKPI_OS_AUX.PCP_OS_DT_PRIMEIRO_APONT, TKPI_OS_AUX.PCP_OS_DT_ULTIMO_APONT,\n")
        + QStringList{r("PCP_TEMPO_ESPERA"), r("PCP_TOTAL_HRS_SETUP"), r("PCP_TOTAL_HRS_PRODUCAO"), r("PCP_TOTAL_HRS_MP"),
                      r("PCP_PERC_VL_AGREGADO"), r("PCP_TEMPO_TOT_ACUMULADO")}
              .join(QStringLiteral(", "))
        + QStringLiteral(", TKPI_OS_AUX.PCP_DT_INICIO_MINIMO,\n"
                         "CONVERT(VARCHAR(MAX),CONVERT(VARBINARY(MAX), TKPI_OS_AUX.PCP_INFORMACOES_DDO)) as PCP_INFORMACOES_DDO,\n"
                         "TKPI_OS_AUX.PCP_DT_PREVIS_ENTREGA_DDO, ")
        + r("PCP_OS_HR_RESTANTES")
        + QStringLiteral(", TKPI_OS_AUX.PCP_DT_PREVIS_ENT_PP_REST, TKPI_OS_AUX.PCP_OS_COM_PROBLEMA, TKPI_OS_AUX.PCP_DT_INI_MINIMO_PP_REST\n")
        + juncoesBase() + condicoesBase(QStringLiteral("(COALESCE(TPRO_PRO.FINALIZADO, 0) = 0)"), pFiltro.Status);
    // Both filters are ANDed, sub-order pair first, so a row must pass both. Two items that cannot
    // both hold give an empty list.
    acrescentarPrazo(sql, pFiltro.PrazoOS, kDataOS, kPrevisaoOS);
    acrescentarPrazo(sql, pFiltro.PrazoServico, kDataServico, kPrevisaoServico);
    return sql + QStringLiteral("\nORDER BY TOS.CODIGO, TOS_AUX.CODIGO");
}

// Here the process rule is FINALIZADO IN (…) from ListaFinalizado, so finished processes can be
// listed on request. A process whose FINALIZADO is NULL matches neither 0 nor 1 and is left out,
// unlike the other two lists, which coalesce it to 0.
QString SqlListaProcesso(const TFiltroProcessos& pFiltro)
{
    QString sql =
        QStringLiteral(
            "SELECT DISTINCT TPRO_PRO.COD_EMPRESA, TPRO_PRO.CODIGO, TPRO_PRO.SEQ, "
            "coalesce(TPRO_PRO.TRAVAR_MAQUINA, 0) as TRAVAR_MAQUINA, coalesce(TPRO_PRO.MAQ_TRAVADA_PELO_DDO, 0) as MAQ_TRAVADA_PELO_DDO,\n"
            "TTP_MAQU.CODIGO AS COD_TP_SERVICO, TTP_MAQU.TIPO AS TP_SERVICO, TMAQUINA.CODIGO AS COD_MAQUINA, TMAQUINA.NOME AS NOME_MAQUINA,\n"
            "TFUNCION.CODIGO AS COD_FUNCIONARIO, TFUNCION.APELIDO AS APELIDO_FUNCIONARIO, TFUNCION.NOME AS NOME_FUNCIONARIO,\n"
            "CAST(TPRO_PRO.OBS AS VARCHAR(MAX)) AS OBS, TPRO_PRO.TEMPO_SETUP_TIME AS SETUP, TPRO_PRO.ESTIMATIVA_TIME_UNI AS TEMPO_UNITARIO, ")
        + arredondado(QStringLiteral("TPRO_PRO.HR_ESTIMADAS_UNI"), QStringLiteral("TEMPO_UNITARIO_DEC"))
        + QStringLiteral(", TPRO_PRO.ESTIMATIVA_TIME AS TOTAL, ")
        + arredondado(QStringLiteral("TPRO_PRO.HR_ESTIMADAS"), QStringLiteral("TOTAL_DEC"))
        + QStringLiteral(", TPRO_PRO.TOTAL_HRS_TIME AS TOTAL_OPERACAO, ")
        + arredondado(QStringLiteral("TPRO_PRO.TOTAL_HRS"), QStringLiteral("TOTAL_OPERACAO_DEC"))
        + QStringLiteral(",\nTPRO_PRO.DT_INCIO_PREVISTO AS DT_INICIO_PREVISTO, TPRO_PRO.DT_TERMINO_PREVISTO,\n"
                         "CONVERT(VARCHAR(MAX),CONVERT(VARBINARY(MAX), TKPI_PRO_PRO.PCP_INFORMACOES_DDO)) as PCP_INFORMACOES_DDO,\n"
                         "TKPI_PRO_PRO.PCP_DT_PRIMEIRO_APONT, TKPI_PRO_PRO.PCP_DT_ULTIMO_APONT, ")
        + arredondado(QStringLiteral("TKPI_PRO_PRO.PCP_TEMPO_ESPERA"), QStringLiteral("PCP_TEMPO_ESPERA")) + QStringLiteral(", ")
        + arredondado(QStringLiteral("TPRO_PRO.HS_REALIZADAS"), QStringLiteral("HS_REALIZADAS"))
        + QStringLiteral(", TPRO_PRO.HS_REALIZADAS_TIME,\n") + colunasServicoEOS(false) + kNl + juncoesBase()
        + QStringLiteral("LEFT JOIN TFUNCION ON TFUNCION.COD_EMPRESA = TPRO_PRO.COD_EMPRESA AND TPRO_PRO.COD_FUNCIONARIO = TFUNCION.CODIGO\n"
                         "LEFT JOIN TKPI_PRO_PRO ON TKPI_PRO_PRO.COD_EMPRESA = TPRO_PRO.COD_EMPRESA AND TKPI_PRO_PRO.COD_OS = TPRO_PRO.COD_OS "
                         "AND TKPI_PRO_PRO.COD_OS_AUX = TPRO_PRO.COD_OS_AUX AND TPRO_PRO.CODIGO = TKPI_PRO_PRO.COD_PROCESSO\n")
        + condicoesBase(QStringLiteral("TPRO_PRO.FINALIZADO IN (") + ListaFinalizado(pFiltro.EmAberto, pFiltro.Finalizados)
                            + QLatin1Char(')'),
                        pFiltro.Status);
    // Three filters are ANDed: service, sub-order, and the process combo. The process combo reuses
    // the service pair, so it narrows exactly as the service filter would.
    acrescentarPrazo(sql, pFiltro.PrazoServico, kDataServico, kPrevisaoServico);
    acrescentarPrazo(sql, pFiltro.PrazoOS, kDataOS, kPrevisaoOS);
    // no process dates are named for this combo: it filters as the service combo does
    acrescentarPrazo(sql, pFiltro.PrazoProcesso, kDataServico, kPrevisaoServico);
    return sql + QStringLiteral("\nORDER BY TOS.CODIGO, TOS_AUX.CODIGO, TPRO_PRO.CODIGO");
}

// Each column in the list is prefixed with TLISTA_TAREFA. HRS_RESTANTES is estimated unit hours
// minus realized hours, with NULL as 0. For example, 5.5 − 2.25 gives 3.25, and the result goes
// negative when realized hours exceed the estimate. Only tasks with SEQUENCIA above 0 are kept,
// ordered by resource type, machine and sequence.
QString SqlListaTarefas()
{
    QStringList colunas;
    for (const char* c : {"COD_EMPRESA", "CODIGO", "COD_OPERACAO", "SEQUENCIA", "SEQ_OPERACAO", "NOME_OPERACAO", "OBS_OPERACAO",
                          "COD_TP_SERVICO", "TIPO_SERVICO", "COD_MAQUINA", "NOME_MAQUINA", "COD_OS", "TITULO", "COD_OS_AUX",
                          "COD_OS_COMPLETO", "SUBTITULO", "COD_PECAS", "N_DESENHO", "QTDE_PECAS", "NIVEL_URGENCIA",
                          "POSICAO_DESENHO", "REVISAO_DESENHO"})
        colunas << QStringLiteral("TLISTA_TAREFA.") + QString::fromLatin1(c);
    return QStringLiteral("select ") + colunas.join(QStringLiteral(", "))
        + QStringLiteral(",\nTPRO_PRO.ESTIMATIVA_TIME_UNI, ")
        + arredondado(QStringLiteral("TPRO_PRO.HR_ESTIMADAS_UNI"), QStringLiteral("HR_ESTIMADAS_UNI"))
        + QStringLiteral(", TPRO_PRO.HS_REALIZADAS_TIME, ")
        + arredondado(QStringLiteral("TPRO_PRO.HS_REALIZADAS"), QStringLiteral("HS_REALIZADAS"))
        + QStringLiteral(",\nround(coalesce(TPRO_PRO.HR_ESTIMADAS_UNI,0) - coalesce(TPRO_PRO.HS_REALIZADAS,0), 2) AS HRS_RESTANTES\n"
                         "from TLISTA_TAREFA\n"
                         "inner join TPRO_PRO on TPRO_PRO.COD_EMPRESA = TLISTA_TAREFA.COD_EMPRESA and TPRO_PRO.COD_OS = TLISTA_TAREFA.COD_OS "
                         "and TPRO_PRO.COD_OS_AUX = TLISTA_TAREFA.COD_OS_AUX and TPRO_PRO.CODIGO = TLISTA_TAREFA.COD_OPERACAO\n"
                         "inner join TOS on TOS.COD_EMPRESA = TLISTA_TAREFA.COD_EMPRESA and TOS.CODIGO = TLISTA_TAREFA.COD_OS\n"
                         "where TLISTA_TAREFA.COD_EMPRESA = 1 and (coalesce(TLISTA_TAREFA.SEQUENCIA, 0) > 0)\n"
                         "order by TLISTA_TAREFA.COD_TP_SERVICO, TLISTA_TAREFA.COD_MAQUINA, TLISTA_TAREFA.SEQUENCIA");
}

// Lists at most 30 unfinished, approved, planned processes that have never been pointed (no open
// pointing and no TCTRL_PH row of their own). Their minimum start must be set and already past.
// They are ordered by days since the previous process finished, longest first. Both subquery
// templates contain a single %1 that receives the column to select. The "previous" process is the
// one with the nearest lower SEQ in the same order and sub-order.
QString SqlListaMaioresEsperas()
{
    // the previous process of X in its order, and the previous one that has a finish moment
    const QString anterior = QStringLiteral(
        "(select top 1 %1 from TPRO_PRO P where P.COD_EMPRESA = X.COD_EMPRESA and P.COD_OS = X.COD_OS "
        "and P.COD_OS_AUX = X.COD_OS_AUX and P.SEQ < X.SEQ and P.CODIGO <> X.CODIGO "
        "and coalesce(P.nao_enviar_planejamento, 0) = 0 order by P.SEQ desc)");
    const QString finalizado = QStringLiteral(
        "(select top 1 %1 from TPRO_PRO P where P.COD_EMPRESA = X.COD_EMPRESA and P.COD_OS = X.COD_OS "
        "and P.COD_OS_AUX = X.COD_OS_AUX and P.SEQ < X.SEQ and P.CODIGO <> X.CODIGO "
        "and coalesce(P.nao_enviar_planejamento, 0) = 0 and P.DT_FINALIZACAO is not null "
        "and P.HR_FINALIZACAO is not null order by P.SEQ desc)");
    // `momento` is the finish date of the nearest earlier process that has both a finish date and
    // a finish hour. `dias` counts days from then to now, for example 4 for a process finished
    // four days ago.
    const QString momento = finalizado.arg(QStringLiteral("P.DT_FINALIZACAO"));
    const QString dias = QStringLiteral("coalesce(DATEDIFF(DAY, ") + momento + QStringLiteral(", GETDATE()), 0)");
    // The machine of the latest TCTRL_PH row for the nearest earlier process, or '' when it has
    // none. This is taken from `anterior`, not `finalizado`, so it can describe a different
    // process than TEMPO_PARADO does.
    const QString maquina = QStringLiteral(
        "coalesce((select top 1 T.MAQUINA from TCTRL_PH T where T.COD_EMPRESA = X.COD_EMPRESA and T.COD_OS = X.COD_OS "
        "and T.COD_OS_AUX = X.COD_OS_AUX and T.COD_BARR = ")
        + anterior.arg(QStringLiteral("P.CODIGO")) + QStringLiteral(" order by T.DATA desc, T.INICIO desc), '')");

    QStringList linhas;
    linhas << QStringLiteral("select top 30 X.COD_EMPRESA, X.SEQ, X.CODIGO as Operacao, X.COD_TP_SERVICO, X.TIPOSERVICO,")
           << QStringLiteral("TOS_AUX.COD_OS, TOS_AUX.COD_OS_COMPLETO, TOS_AUX.SUBTITULO, TOS_AUX.N_DESENHO, TOS_AUX.POSICAO_DESENHO, TOS_AUX.REVISAO_DESENHO,")
           << QStringLiteral("CONVERT(VARCHAR, TOS_AUX.DT_PREV_CON_OS, 3) as DT_ENTREGA, CONVERT(VARCHAR, TOS.DT_APROVACAO, 3) as DT_APROVACAO, "
                             "CONVERT(VARCHAR, TOS_AUX.DT_PREVISTA, 3) as DT_PREVISTA,")
           << QStringLiteral("coalesce(CAST(") + anterior.arg(QStringLiteral("P.CODIGO")) + QStringLiteral(" AS VARCHAR(20)), '') + ' Tp.Serviço: ' + coalesce(")
                  + anterior.arg(QStringLiteral("P.TIPOSERVICO")) + QStringLiteral(", '') + ' Máq.: ' + ") + maquina
                  + QStringLiteral(" as INFO_PROCESSO_ANTERIOR,")
           << QStringLiteral("'Finalizado em: ' + CONVERT(VARCHAR, ") + momento + QStringLiteral(", 103) + ' ' + CONVERT(VARCHAR, ")
                  + finalizado.arg(QStringLiteral("P.HR_FINALIZACAO")) + QStringLiteral(", 108) + ' Parado há: ' + CAST(") + dias
                  + QStringLiteral(" AS VARCHAR(10)) + ' dias' as TEMPO_PARADO")
           << QStringLiteral("from TPRO_PRO X")
           << QStringLiteral("left join TKPI_OS on TKPI_OS.COD_EMPRESA = X.COD_EMPRESA and TKPI_OS.COD_OS = X.COD_OS")
           << QStringLiteral("left join TKPI_OS_AUX on TKPI_OS_AUX.COD_EMPRESA = X.COD_EMPRESA and TKPI_OS_AUX.COD_OS = X.COD_OS and TKPI_OS_AUX.COD_OS_AUX = X.COD_OS_AUX")
           << QStringLiteral("inner join TOS on TOS.COD_EMPRESA = X.COD_EMPRESA and TOS.CODIGO = X.COD_OS")
           << QStringLiteral("inner join TOS_AUX on TOS_AUX.COD_EMPRESA = X.COD_EMPRESA and TOS_AUX.COD_OS = X.COD_OS and TOS_AUX.CODIGO = X.COD_OS_AUX")
           << QStringLiteral("left join TKPI_PRO_PRO on TKPI_PRO_PRO.COD_EMPRESA = X.COD_EMPRESA and TKPI_PRO_PRO.COD_OS = X.COD_OS "
                             "and TKPI_PRO_PRO.COD_OS_AUX = X.COD_OS_AUX and TKPI_PRO_PRO.COD_PROCESSO = X.CODIGO")
           << QStringLiteral("where X.COD_EMPRESA = 1 and coalesce(X.FINALIZADO, 0) = 0 and coalesce(X.nao_enviar_planejamento, 0) = 0")
           << QStringLiteral("and TOS.aprovado = 1 and coalesce(TOS.CONCLUIDO, 0) = 0 and coalesce(TOS.CANCELADO, 0) = 0 "
                             "and coalesce(TOS.nao_enviar_para_preactor, 0) = 0 and coalesce(TOS_AUX.CONCLUIDO, 0) = 0")
           << QStringLiteral("and ((coalesce(TKPI_OS_AUX.PCP_DT_INICIO_MINIMO, 0) > 1000) and (TKPI_OS_AUX.PCP_DT_INICIO_MINIMO < GETDATE()))")
           << QStringLiteral("and not exists (select 1 from TAPONTA_ABERTO A where A.COD_EMPRESA = X.COD_EMPRESA and A.COD_OS = X.COD_OS "
                             "and A.COD_OS_AUX = X.COD_OS_AUX and A.COD_BARR = X.CODIGO)")
           << QStringLiteral("and not exists (select 1 from TCTRL_PH C where C.COD_EMPRESA = X.COD_EMPRESA and C.COD_OS = X.COD_OS "
                             "and C.COD_OS_AUX = X.COD_OS_AUX and C.COD_BARR = X.CODIGO)")
           << QStringLiteral("and ") + finalizado.arg(QStringLiteral("P.finalizado")) + QStringLiteral(" = 1")
           << QStringLiteral("order by ") + dias + QStringLiteral(" desc");
    return linhas.join(kNl);
}

// Lists active machines of company 1 whose type is not an outsourced service. The inner join with
// TCFG_SER repeats each machine once per configuration row, and drops every machine when the
// configuration row is missing.
QString SqlListaMaquinas()
{
    QStringList linhas;
    linhas << QStringLiteral("select TMAQUINA.COD_EMPRESA, TMAQUINA.CODIGO as COD_MAQUINA, TMAQUINA.NOME as NOME_MAQUINA,")
           << QStringLiteral("TMAQUINA.SENSORIZADA as MAQUINA_SENSORIZADA,")
           << QStringLiteral("CAST(TMAQUINA.CODIGO as VARCHAR(10)) + ' - ' + TMAQUINA.NOME as MAQUINA,")
           << QStringLiteral("coalesce(TSENSOR.ULTIMO_REG_OPERACAO, 'Não sensorizada') as STATUS_SENSOR,")
           << QStringLiteral("(select top 1 case when coalesce(A.COD_BARR, '') = '' then 'wsIdle'")
           << QStringLiteral("  when A.COD_TP_MAQUINA = TCFG_SER.COD_MOT_PAR_SETUP then 'wsSetup'")
           << QStringLiteral("  when A.MOTIVO_PARADA = 1 then 'wsMaintenance'")
           << QStringLiteral("  else 'wsWorking' end")
           << QStringLiteral("  from TAPONTA_ABERTO A")
           << QStringLiteral("  where A.COD_EMPRESA = TMAQUINA.COD_EMPRESA and A.COD_MAQUINA = TMAQUINA.CODIGO) as STATUS_PROCESSO")
           << QStringLiteral("from TMAQUINA")
           << QStringLiteral("inner join TCFG_SER on TCFG_SER.COD_EMPRESA = TMAQUINA.COD_EMPRESA")
           << QStringLiteral("inner join TTP_MAQU on TTP_MAQU.COD_EMPRESA = TMAQUINA.COD_EMPRESA and TMAQUINA.COD_TP_MAQUINA = TTP_MAQU.CODIGO")
           << QStringLiteral("left join TSENSOR on TSENSOR.IDZARVIK = TMAQUINA.IDZARVIK_SENSOR")
           << QStringLiteral("where TMAQUINA.COD_EMPRESA = 1 and coalesce(TMAQUINA.INATIVO, 0) = 0")
           << QStringLiteral("and coalesce(TMAQUINA.NAO_FECHAR_TODOS_APONTAME, 0) = 0 and coalesce(TTP_MAQU.SERVICO_TERCEIRO, 0) = 0");
    return linhas.join(kNl);
}

// pCodMaquina is written into the text as a number, so SqlFila(7) gives "where
// TLISTA_TAREFA.COD_MAQUINA = 7 …". TPRO_PRO is joined by company and operation code only.
// TAREFA_TRAVADA is 1 when a matching TLISTA_TAREFA_TRAVA row exists. DESCRITIVO is always NULL,
// typed VARCHAR(350).
QString SqlFila(int pCodMaquina)
{
    QStringList linhas;
    linhas << QStringLiteral("select TLISTA_TAREFA.COD_EMPRESA, TLISTA_TAREFA.CODIGO as TAREFA_CODIGO, TLISTA_TAREFA.SEQUENCIA as TAREFA_SEQUENCIA,")
           << QStringLiteral("case when coalesce(TLISTA_TAREFA_TRAVA.COD_EMPRESA, 0) <> 0 then 1 else 0 end as TAREFA_TRAVADA,")
           << QStringLiteral("TLISTA_TAREFA.COD_OPERACAO as CODIGO, TLISTA_TAREFA.SEQ_OPERACAO as OPERACAO_CODIGO,")
           << QStringLiteral("TLISTA_TAREFA.NOME_OPERACAO as OPERACAO_NOME, TLISTA_TAREFA.COD_MAQUINA, TLISTA_TAREFA.COD_OS,")
           << QStringLiteral("TLISTA_TAREFA.COD_OS_AUX, TLISTA_TAREFA.COD_OS_COMPLETO, TLISTA_TAREFA.SUBTITULO, TLISTA_TAREFA.QTDE_PECAS,")
           << QStringLiteral("TLISTA_TAREFA.TITULO, TLISTA_TAREFA.OBS_OPERACAO as OBS, TPRO_PRO.COD_TP_SERVICO, TPRO_PRO.TIPOSERVICO,")
           << QStringLiteral("TLISTA_TAREFA.COD_TP_SERVICO as TP_MAQUINA_ID, TLISTA_TAREFA.TIPO_SERVICO as TP_MAQUINA_NOME,")
           << QStringLiteral("TPRO_PRO.TRAVAR_MAQUINA as MAQUINA_TRAVADA, TPRO_PRO.COD_MAQUINA as MAQUINA_TRAVADA_CODIGO,")
           << QStringLiteral("TPRO_PRO.MAQUINA as MAQUINA_NOME, TLISTA_TAREFA.COD_MAQ_PP_ANTERIOR as COD_MAQUINA_PP_ANTERIOR,")
           << QStringLiteral("TLISTA_TAREFA.NOME_MAQ_PP_ANTERIOR as NOME_MAQUINA_PP_ANTERIOR,")
           << QStringLiteral("TLISTA_TAREFA.APONTAMENTO_DATA_INI as TAPONTAMENTO_INI_DATA,")
           << QStringLiteral("TLISTA_TAREFA.DT_CONCLU_PP_ANTERIOR as TAPONTAMENTO_FIM_DATA,")
           << QStringLiteral("TLISTA_TAREFA.N_DESENHO, TLISTA_TAREFA.POSICAO_DESENHO, TLISTA_TAREFA.REVISAO_DESENHO,")
           << QStringLiteral("TPRO_PRO.TEMPO_SETUP_TIME, TPRO_PRO.ESTIMATIVA_TIME_UNI, TPRO_PRO.TOTAL_HRS_TIME,")
           << QStringLiteral("CAST(NULL AS VARCHAR(350)) AS DESCRITIVO")
           << QStringLiteral("from TLISTA_TAREFA")
           << QStringLiteral("inner join TPRO_PRO on TPRO_PRO.COD_EMPRESA = TLISTA_TAREFA.COD_EMPRESA and TLISTA_TAREFA.COD_OPERACAO = TPRO_PRO.CODIGO")
           << QStringLiteral("left join TLISTA_TAREFA_TRAVA on TLISTA_TAREFA_TRAVA.COD_EMPRESA = TLISTA_TAREFA.COD_EMPRESA")
           << QStringLiteral("  and TLISTA_TAREFA_TRAVA.COD_OS = TLISTA_TAREFA.COD_OS and TLISTA_TAREFA_TRAVA.COD_OS_AUX = TLISTA_TAREFA.COD_OS_AUX")
           << QStringLiteral("  and TLISTA_TAREFA_TRAVA.COD_MAQUINA = TLISTA_TAREFA.COD_MAQUINA and TLISTA_TAREFA_TRAVA.COD_OPERACAO = TLISTA_TAREFA.COD_OPERACAO")
           << QStringLiteral("where TLISTA_TAREFA.COD_MAQUINA = %1 and coalesce(TPRO_PRO.FINALIZADO,0) = 0").arg(pCodMaquina)
           << QStringLiteral("  and not exists (select 1 from TAPONTA_ABERTO where TAPONTA_ABERTO.COD_EMPRESA = TLISTA_TAREFA.COD_EMPRESA")
           << QStringLiteral("  and TAPONTA_ABERTO.COD_BARR = TLISTA_TAREFA.COD_OPERACAO")
           << QStringLiteral("  and TAPONTA_ABERTO.COD_MAQUINA <> TLISTA_TAREFA.COD_MAQUINA)")
           << QStringLiteral("order by TLISTA_TAREFA.SEQUENCIA");
    return linhas.join(kNl);
}

// Returns resource types that are not stop reasons and not outsourced, ordered by name. A NULL
// SERVICO_TERCEIRO counts as not outsourced, because it is coalesced to 0.
QString SqlGruposRecursoPareto()
{
    return QStringLiteral("select CODIGO, TIPO from TTP_MAQU where TTP_MAQU.COD_EMPRESA = 1 AND "
                          "coalesce(TTP_MAQU.MOTIVO_PARADA, 0) = 0 AND coalesce(TTP_MAQU.SERVICO_TERCEIRO, 0) <> 1 order by tipo; ");
}

// The selected columns follow whatever TCFG_SER holds for company 1.
QString SqlCamposAdicionais()
{
    return QStringLiteral("select * from TCFG_SER where COD_EMPRESA=1");
}

} // namespace dashboard

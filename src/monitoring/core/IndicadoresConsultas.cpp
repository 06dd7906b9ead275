/*
 * Composes the SQL Server statements of the weekly indicator charts, the machine and service-type
 * combos, the stop Pareto, the relevant-facts list and the worked-hours report, as plain text. The
 * weekly queries are assembled from shared pieces: a select list of rounded columns, a where
 * clause on company 1 and indicator type, a nine-week filter from SemanasDoFiltro and an order by
 * year and week. Every date enters either as year and week integers or as a formatted date. Values
 * the caller supplies at run time, such as machine, dates and employee, are left as named
 * parameters for the caller to bind.
 */
#include "IndicadoresConsultas.h"

namespace dashboard {

namespace {

// The TIPO_INDICADOR value every weekly query filters on through condicoesIndicador; it is spliced
// into the text, so it is held as a string.
const QString kTipoIndicador = QStringLiteral("2");

// Builds a rounded select item; without a name the alias is the column itself, so ("TOEE", "OEE")
// gives "round(TOEE.OEE, 2) as OEE".
QString arredondado(const QString& tabela, const QString& coluna, const QString& nome = {})
{
    return QStringLiteral("round(%1.%2, 2) as %3").arg(tabela, coluna, nome.isEmpty() ? coluna : nome);
}

// Applies arredondado to each column in order, keeping the column names as aliases; callers join
// the result with ", ".
QStringList arredondados(const QString& tabela, const QStringList& colunas)
{
    QStringList r;
    for (const QString& c : colunas)
        r << arredondado(tabela, c);
    return r;
}

// Built once on first call and shared by the three OEE queries, so their result columns come in
// the same order.
const QStringList& valoresOEE()
{
    static const QStringList v{QStringLiteral("QUALIDADE"), QStringLiteral("DISPONIBILIDADE"), QStringLiteral("PERFORMANCE"),
                               QStringLiteral("OEE")};
    return v;
}

// company 1 and the indicator type of the weekly tables
QString condicoesIndicador(const QString& tabela)
{
    // The result begins with "where", so every later condition, such as semanas or
    // kGrupoProdutivo, is appended with "and".
    return QStringLiteral("where (%1.COD_EMPRESA = 1) and (%1.TIPO_INDICADOR = %2)").arg(tabela, kTipoIndicador);
}

// The leading "\n  and " means this must come after condicoesIndicador; the week filter itself is
// never empty, since it always holds nine weeks.
QString semanas(const QString& tabela, TSemanas s, const QDate& hoje)
{
    return QStringLiteral("\n  and ")
        + MontarFiltroSemanas(tabela + QStringLiteral(".ANO"), tabela + QStringLiteral(".SEMANA"), s, hoje);
}

// Names the zero-padded "year/week" label column; used as SEMANA in the charts and as ANO_SEMANA
// in the load queries.
QString rotulo(const QString& tabela, const QString& nome)
{
    return ExpressaoAnoSemana(tabela + QStringLiteral(".ANO"), tabela + QStringLiteral(".SEMANA")) + QStringLiteral(" as ") + nome;
}

// the groups the OEE and load charts show: not a stop reason, not outsourced, active
const QString kGrupoProdutivo = QStringLiteral(
    "\n  and (coalesce(TTP_MAQU.MOTIVO_PARADA, 0) = 0) and (coalesce(TTP_MAQU.SERVICO_TERCEIRO, 0) = 0)"
    " and (coalesce(TTP_MAQU.INATIVO, 0) = 0)");
// Refers to TKPI_TP_SERVICO, so it only fits queries over that table; kGrupoProdutivo tests
// TTP_MAQU columns and needs this join before it. The trailing newline separates it from the where
// clause that follows.
const QString kJuncaoGrupo = QStringLiteral(
    "\ninner join TTP_MAQU on (TTP_MAQU.COD_EMPRESA = TKPI_TP_SERVICO.COD_EMPRESA) and (TTP_MAQU.CODIGO = TKPI_TP_SERVICO.COD_TP_SERVICO)\n");

// The select and from part shared by both load charts: key, year, week, label and the four
// forecast-hours columns as MINIMO, MAXIMO, VALOR and SALDO. It ends at the table name, so the
// caller's join or where must start with a newline.
QString carga(const QString& tabela, const QString& chave)
{
    return QStringLiteral("select %1.%2, %1.ANO, %1.SEMANA, ").arg(tabela, chave) + rotulo(tabela, QStringLiteral("ANO_SEMANA"))
        + QStringLiteral(", ") + arredondado(tabela, QStringLiteral("HRS_PREV_MINIMO"), QStringLiteral("MINIMO")) + QStringLiteral(", ")
        + arredondado(tabela, QStringLiteral("HRS_PREV_MAXIMO"), QStringLiteral("MAXIMO")) + QStringLiteral(", ")
        + arredondado(tabela, QStringLiteral("HRS_PREV_TOTAL"), QStringLiteral("VALOR")) + QStringLiteral(", ")
        + arredondado(tabela, QStringLiteral("HRS_PREV_SALDO"), QStringLiteral("SALDO")) + QStringLiteral("\nfrom ") + tabela;
}

// With a key, rows are grouped per machine or service type before year and week, giving one
// ordered series per key; without one, only type, year and week order the rows.
QString ordem(const QString& tabela, const QString& chave = {})
{
    QString o = QStringLiteral("\norder by ");
    if (!chave.isEmpty())
        o += tabela + u'.' + chave + QStringLiteral(", ");
    return o + QStringLiteral("%1.TIPO_INDICADOR, %1.ANO, %1.SEMANA").arg(tabela);
}

} // namespace

// dayOfWeek runs from 1 on Monday to 7 on Sunday, so the offset is 0 on Monday, -2 on Wednesday
// and -6 on Sunday; the result is always that week's Monday.
QDate SegundaDaSemana(const QDate& pHoje)
{
    return pHoje.addDays(1 - pHoje.dayOfWeek());
}

// Callers pass a Monday, as SemanasDoFiltro does, so year and week both describe the start of the
// week.
TSemanaIndicador SemanaIndicador(const QDate& pInicio)
{
    // the tables' key: the calendar year of the Monday with the ISO week number
    return {pInicio, pInicio.year(), pInicio.weekNumber()};
}

// Always returns nine weeks, oldest first, each keyed from its Monday.
QList<TSemanaIndicador> SemanasDoFiltro(TSemanas pSemanas, const QDate& pHoje)
{
    const QDate m = SegundaDaSemana(pHoje);
    // Proximas starts at the current Monday, offsets 0 to 56 days: this week and the eight after
    // it. Anteriores starts 63 days back and ends at -7: the nine weeks before this one, excluding
    // the current week.
    const int primeira = pSemanas == TSemanas::Proximas ? 0 : -63;
    QList<TSemanaIndicador> r;
    for (int i = 0; i < 9; ++i)
        r << SemanaIndicador(m.addDays(primeira + 7 * i));
    return r;
}

// Each week becomes "((ANO = y) and (SEMANA = w))". The chained arg calls each fill the lowest
// remaining placeholder, so the column names go in first and the integers fill %2 and %4.
QString MontarFiltroSemanas(const QString& pColunaAno, const QString& pColunaSemana, TSemanas pSemanas, const QDate& pHoje)
{
    QStringList termos;
    for (const TSemanaIndicador& s : SemanasDoFiltro(pSemanas, pHoje))
        termos << QStringLiteral("((%1 = %2) and (%3 = %4))").arg(pColunaAno).arg(s.Ano).arg(pColunaSemana).arg(s.Semana);
    // The outer parentheses keep the "or" chain from binding with the "and" that semanas puts in
    // front of it.
    return u'(' + termos.join(QStringLiteral(" or ")) + u')';
}

// Pads the week to two digits with replicate, so week 5 shows as "05" after the slash and labels
// sort as text in week order.
QString ExpressaoAnoSemana(const QString& pColunaAno, const QString& pColunaSemana)
{
    return QStringLiteral("cast(%1 as varchar(4)) + '/' + replicate('0', 2 - len(%2)) + cast(%2 as varchar(2))")
        .arg(pColunaAno, pColunaSemana);
}

// Unlike the other charts, its label is week before year and unpadded, built inline rather than
// through rotulo; it covers the nine weeks before the current one.
QString SqlIndicadoresGeral(const QDate& pHoje)
{
    const QString t = QStringLiteral("TKPI");
    return QStringLiteral("select cast(TKPI.SEMANA as varchar(2)) + '/' + cast(TKPI.ANO as varchar(4)) as SEMANA, ")
        + arredondados(t, {QStringLiteral("PERC_SERV_CONC_DT_ENTREGA"), QStringLiteral("QTDE_SERVICOS_CONCLU"),
                           QStringLiteral("QTDE_ORDEM_SERVICO_CONCLU"), QStringLiteral("QTDE_OP_CONCLU"),
                           QStringLiteral("QTDE_SERVICOS_INICIA"), QStringLiteral("QTDE_ORDEM_SERVICO_INICIA"),
                           QStringLiteral("QTDE_OP_INICIA")})
              .join(QStringLiteral(", "))
        + QStringLiteral("\nfrom TKPI\n") + condicoesIndicador(t) + semanas(t, TSemanas::Anteriores, pHoje) + ordem(t);
}

// Only inactive groups are removed here; groups that are stop reasons or outsourced stay, unlike
// in the queries that use kGrupoProdutivo. Rows come ordered per service type.
QString SqlIndicadoresEvolucaoTempoTakt(const QDate& pHoje)
{
    const QString t = QStringLiteral("TKPI_TP_SERVICO");
    return QStringLiteral("select TKPI_TP_SERVICO.COD_TP_SERVICO, TKPI_TP_SERVICO.TP_SERVICO, ") + rotulo(t, QStringLiteral("SEMANA"))
        + QStringLiteral(", ")
        + arredondados(t, {QStringLiteral("TEMPO_TAKT"), QStringLiteral("DESVIO_PADRAO"), QStringLiteral("TEMPO_DESPERDICIO"),
                           QStringLiteral("DESVIO_PADRAO_DESPERDICIO")})
              .join(QStringLiteral(", "))
        + QStringLiteral("\nfrom TKPI_TP_SERVICO") + kJuncaoGrupo + condicoesIndicador(t)
        + QStringLiteral("\n  and (coalesce(TTP_MAQU.INATIVO, 0) = 0)") + semanas(t, TSemanas::Anteriores, pHoje)
        + ordem(t, QStringLiteral("COD_TP_SERVICO"));
}

// Only active machines flagged as sensorized are charted; the order has no machine key, so rows
// come by type, year and week only.
QString SqlIndicadoresOEEMaquina(const QDate& pHoje)
{
    const QString t = QStringLiteral("TOEE");
    return QStringLiteral("select TOEE.COD_MAQUINA, TMAQUINA.NOME as NOME_MAQUINA, ") + rotulo(t, QStringLiteral("SEMANA"))
        + QStringLiteral(", ") + arredondados(t, valoresOEE()).join(QStringLiteral(", "))
        + QStringLiteral("\nfrom TOEE\ninner join TMAQUINA on (TMAQUINA.COD_EMPRESA = TOEE.COD_EMPRESA) and (TMAQUINA.CODIGO = TOEE.COD_MAQUINA)\n")
        + condicoesIndicador(t)
        + QStringLiteral("\n  and (coalesce(TMAQUINA.INATIVO, 0) = 0) and (coalesce(TMAQUINA.SENSORIZADA, 0) = 1)")
        + semanas(t, TSemanas::Anteriores, pHoje) + ordem(t);
}

// Same OEE columns as the machine chart, restricted to productive groups through kGrupoProdutivo.
QString SqlIndicadoresOEETipoServico(const QDate& pHoje)
{
    const QString t = QStringLiteral("TKPI_TP_SERVICO");
    return QStringLiteral("select TKPI_TP_SERVICO.COD_TP_SERVICO, TKPI_TP_SERVICO.TP_SERVICO, ") + rotulo(t, QStringLiteral("SEMANA"))
        + QStringLiteral(", ") + arredondados(t, valoresOEE()).join(QStringLiteral(", ")) + QStringLiteral("\nfrom TKPI_TP_SERVICO")
        + kJuncaoGrupo + condicoesIndicador(t) + kGrupoProdutivo + semanas(t, TSemanas::Anteriores, pHoje) + ordem(t);
}

// The company-wide OEE series, one row per past week in the nine-week window.
QString SqlIndicadoresOEEEmpresa(const QDate& pHoje)
{
    const QString t = QStringLiteral("TKPI");
    return QStringLiteral("select ") + rotulo(t, QStringLiteral("SEMANA")) + QStringLiteral(", ")
        + arredondados(t, valoresOEE()).join(QStringLiteral(", ")) + QStringLiteral("\nfrom TKPI\n") + condicoesIndicador(t)
        + semanas(t, TSemanas::Anteriores, pHoje) + ordem(t);
}

// Load looks forward: Proximas gives the current week and the eight after it, per productive
// service type.
QString SqlIndicadoresCargaMaquina(const QDate& pHoje)
{
    const QString t = QStringLiteral("TKPI_TP_SERVICO");
    return carga(t, QStringLiteral("COD_TP_SERVICO")) + kJuncaoGrupo + condicoesIndicador(t) + kGrupoProdutivo
        + semanas(t, TSemanas::Proximas, pHoje) + ordem(t, QStringLiteral("COD_TP_SERVICO"));
}

// Per-machine load over the same forward weeks, dropping inactive machines through the TMAQUINA
// join.
QString SqlIndicadoresCargaRecurso(const QDate& pHoje)
{
    const QString t = QStringLiteral("TKPI_INFO_MAQUINA");
    return carga(t, QStringLiteral("COD_MAQUINA"))
        + QStringLiteral("\ninner join TMAQUINA on (TMAQUINA.COD_EMPRESA = TKPI_INFO_MAQUINA.COD_EMPRESA) and (TMAQUINA.CODIGO = TKPI_INFO_MAQUINA.COD_MAQUINA)\n")
        + condicoesIndicador(t) + QStringLiteral("\n  and (coalesce(TMAQUINA.INATIVO, 0) = 0)")
        + semanas(t, TSemanas::Proximas, pHoje) + ordem(t, QStringLiteral("COD_MAQUINA"));
}

// Lists, once each, the production barcodes still waiting to start: no open appointment, not
// finished, order approved and neither concluded nor cancelled. The TKPI_OS_AUX join is a left
// join, but the test on PCP_DT_INICIO_MINIMO is false on null, so barcodes without a KPI row are
// dropped. A missing machine still passes the inactive test through coalesce.
QString SqlInfoDDOQtdes()
{
    return QStringLiteral(
        "select distinct TPRO_PRO.COD_OS, TPRO_PRO.COD_OS_COMPLETO, TPRO_PRO.CODIGO\n"
        "from TPRO_PRO\n"
        "inner join TOS on TOS.COD_EMPRESA = TPRO_PRO.COD_EMPRESA and TPRO_PRO.COD_OS = TOS.CODIGO\n"
        "inner join TOS_AUX on TOS_AUX.COD_EMPRESA = TPRO_PRO.COD_EMPRESA and TOS_AUX.COD_OS = TPRO_PRO.COD_OS and TPRO_PRO.COD_OS_AUX = TOS_AUX.CODIGO\n"
        "inner join TTP_MAQU on TTP_MAQU.COD_EMPRESA = TPRO_PRO.COD_EMPRESA and TPRO_PRO.COD_TP_SERVICO = TTP_MAQU.CODIGO\n"
        "left join TMAQUINA on TMAQUINA.COD_EMPRESA = TPRO_PRO.COD_EMPRESA and TPRO_PRO.COD_MAQUINA = TMAQUINA.CODIGO\n"
        "left join TKPI_OS_AUX on TKPI_OS_AUX.COD_EMPRESA = TOS_AUX.COD_EMPRESA and TKPI_OS_AUX.COD_OS = TOS_AUX.COD_OS and TKPI_OS_AUX.COD_OS_AUX = TOS_AUX.CODIGO\n"
        "where (TPRO_PRO.COD_EMPRESA = 1)\n"
        "and not exists (select 1 from TAPONTA_ABERTO where TAPONTA_ABERTO.COD_BARR = TPRO_PRO.CODIGO)\n"
        "and (coalesce(TMAQUINA.INATIVO,0)=0)\n"
        "and (coalesce(TPRO_PRO.FINALIZADO,0)=0)\n"
        "and (TOS.APROVADO = 1)\n"
        "and (coalesce(TOS.CONCLUIDO,0)=0)\n"
        "and (coalesce(TOS.CANCELADO,0)=0)\n"
        "and (coalesce(TOS.NAO_ENVIAR_PARA_PREACTOR,0)=0)\n"
        "and (coalesce(TOS_AUX.CONCLUIDO,0)=0)\n"
        "and (TKPI_OS_AUX.PCP_DT_INICIO_MINIMO <= GETDATE())\n"
        "and (coalesce(TTP_MAQU.INATIVO,0)=0)\n"
        "order by TPRO_PRO.COD_OS, TPRO_PRO.COD_OS_COMPLETO, TPRO_PRO.CODIGO");
}

// Only active sensorized machines, matching the machines SqlIndicadoresOEEMaquina charts.
QString SqlComboMaquinasOEE()
{
    return QStringLiteral(
        "select\tTMAQUINA.CODIGO, TMAQUINA.NOME from\tTMAQUINA where\t(TMAQUINA.COD_EMPRESA = 1) and (coalesce(TMAQUINA.INATIVO, 0) = 0) "
        "and (coalesce(TMAQUINA.SENSORIZADA, 0) = 1) order by TMAQUINA.NOME");
}

// Every active machine of company 1, sensorized or not.
QString SqlComboMaquinas()
{
    return QStringLiteral(
        "select\tTMAQUINA.CODIGO, TMAQUINA.NOME from\tTMAQUINA where\t(TMAQUINA.COD_EMPRESA = 1) and (coalesce(TMAQUINA.INATIVO, 0) = 0) "
        "order by TMAQUINA.NOME");
}

// Offers the same groups that kGrupoProdutivo keeps: active, not a stop reason, not outsourced.
QString SqlComboTiposServico()
{
    return QStringLiteral(
        "select TTP_MAQU.CODIGO, TTP_MAQU.TIPO from TTP_MAQU where (TTP_MAQU.COD_EMPRESA = 1) and (coalesce(TTP_MAQU.INATIVO,0) = 0) "
        "and (coalesce(TTP_MAQU.MOTIVO_PARADA,0) = 0) and (coalesce(TTP_MAQU.SERVICO_TERCEIRO,0) = 0) order by TTP_MAQU.TIPO");
}

// :TCodTPMaquina is bound by the caller to the group chosen in the Pareto combo.
QString SqlMaquinasDoGrupoPareto()
{
    return QStringLiteral("select codigo, nome from TMAQUINA where COD_TP_MAQUINA = :TCodTPMaquina and coalesce(INATIVO, 0) = 0 ORDER BY NOME");
}

// Sums stop hours (MOTIVO_PARADA = 1) per TP_MAQUINA between :DateFrom and :DateTo, excluding the
// configured setup reason and inactive machines. The inner query totals per date, machine and
// service type; the outer one adds those up per stop type, largest first.
QString GetSQLParetoParadas(const QStringList& pFiltros)
{
    // an unset setup reason or activity flag must not empty the chart: both are compared through coalesce
    QString sql = QStringLiteral(
        "select TP_MAQUINA, sum(TOTAL_HS) as Horas from ( select TCTRL_PH.COD_EMPRESA, TCTRL_PH.DATA, TCTRL_PH.TP_MAQUINA, "
        "TCTRL_PH.COD_MAQUINA, tpro_pro.COD_TP_SERVICO, sum(TCTRL_PH.TOTAL_HS) TOTAL_HS from TCTRL_PH left join tpro_pro on "
        "TPRO_PRO.COD_EMPRESA = TCTRL_PH.COD_EMPRESA and TPRO_PRO.CODIGO = TCTRL_PH.COD_BARR inner join TMAQUINA on "
        "TMAQUINA.CODIGO = TCTRL_PH.COD_MAQUINA where coalesce(TCTRL_PH.MOTIVO_PARADA,0) = 1 and "
        "coalesce(TCTRL_PH.COD_TP_MAQUINA, -1) <> coalesce((select COD_MOT_PAR_SETUP from TCFG_SER where COD_EMPRESA = 1), -1) and "
        "coalesce(TMAQUINA.INATIVO, 0) = 0 and DATA >= :DateFrom and DATA <= :DateTo ");
    // Caller fragments are inserted verbatim before the inner group by, so they filter single rows
    // and may use TCTRL_PH, tpro_pro and TMAQUINA columns; an empty list adds nothing.
    if (!pFiltros.isEmpty())
        sql += QStringLiteral(" and ") + pFiltros.join(QStringLiteral(" and ")) + u' ';
    return sql
        + QStringLiteral("group by TCTRL_PH.COD_EMPRESA, TCTRL_PH.DATA, TCTRL_PH.COD_MAQUINA, TCTRL_PH.TP_MAQUINA, "
                         "tpro_pro.COD_TP_SERVICO ) as dados group by\tTP_MAQUINA order by sum(TOTAL_HS) desc");
}

// The date and machine conditions refer to :DATA and :NOME_MAQUINA, which the caller binds only
// when it asked for them. The machine is matched by name, not code.
QString SqlFatosRelevantes(int pFiltroData, bool pPorMaquina)
{
    QStringList l{QStringLiteral("SELECT "),
                  QStringLiteral("FATOS.AREA,FATOS.COD_MAQUINA,FATOS.NOME_MAQUINA,CAST(FATOS.DESCRICAO AS varchar(1000)) AS DESCRICAO,"),
                  QStringLiteral("FATOS.DATA_HORA,FATOS.GRAVIDADE,FATOS.CONTROLE1,FATOS.CONTROLE2,FATOS.CONTROLE3,FATOS.CONTROLE4,FATOS.CONTROLE5"),
                  QStringLiteral("FROM TFATOS_RELEVANTES AS FATOS "),
                  QStringLiteral("INNER JOIN TMAQUINA AS MAQUINA ON FATOS.COD_MAQUINA=MAQUINA.CODIGO"),
                  QStringLiteral("WHERE FATOS.COD_EMPRESA=1 AND coalesce(MAQUINA.INATIVO, 0)=0")};
    // Indexed by the date-filter item: slot 1 gives ">", 2 "<" and 3 "="; slot 0 is never read,
    // because the check below skips fdTodos.
    static const char* operadores[] = {nullptr, ">", "<", "="};
    if (pFiltroData > fdTodos && pFiltroData <= fdNoDia)
        l << QStringLiteral("AND cast(FATOS.DATA_HORA as date) %1 :DATA").arg(QLatin1String(operadores[pFiltroData]));
    if (pPorMaquina)
        l << QStringLiteral("AND FATOS.NOME_MAQUINA = :NOME_MAQUINA");
    l << QStringLiteral(" ORDER BY FATOS.CODIGO");
    return l.join(u'\n');
}

QString SqlMaquinasFatos()
{
    return QStringLiteral("SELECT NOME FROM TMAQUINA WHERE COD_EMPRESA=1 AND coalesce(INATIVO, 0)=0 ORDER BY NOME");
}

// Rows whose date falls between pInicio and pFim, both ends included, with start and end rebuilt
// as datetimes from separate date and time columns. Styles 112 and 108 give "yyyymmdd" and
// "hh:mi:ss", which CONVERT joins back into one DATETIME.
QString SqlHorasTrabalhadas(const QDate& pInicio, const QDate& pFim, bool pPorFuncionario, bool pPorServico)
{
    // Matches CONVERT style 103, which reads day/month/year, so the two range bounds parse the
    // same way the SQL expects.
    const QString formato = QStringLiteral("dd/MM/yyyy");
    QString sql = QStringLiteral(
        "SELECT TCTRL_PH.CODIGO, TCTRL_PH.COD_BARR, TCTRL_PH.COD_OS, TCTRL_PH.SUBTITULO, TCTRL_PH.COD_OS_COMPLETO, "
        "TCTRL_PH.N_DESENHO, TCTRL_PH.POSICAO_DESENHO, TCTRL_PH.TP_MAQUINA, TCTRL_PH.MAQUINA, TCTRL_PH.FUNCIONARIO,\n"
        "CONVERT(DATETIME, CONVERT(VARCHAR(8), TCTRL_PH.DATA, 112) + ' ' + CONVERT(VARCHAR(8), TCTRL_PH.INICIO, 108)) AS DATAINICIAL,\n"
        "CONVERT(DATETIME, CONVERT(VARCHAR(8), TCTRL_PH.DATA_FIM, 112) + ' ' + CONVERT(VARCHAR(8), TCTRL_PH.FIM, 108)) AS DATAFINAL,\n"
        "TCTRL_PH.TOTAL_HS, TCTRL_PH.TOTAL_HS AS TOTAL_HS_DECIMAL, TCTRL_PH.MOTIVO_PARADA, TOS.TITULO\n"
        "FROM TCTRL_PH INNER JOIN TOS ON TOS.COD_EMPRESA = TCTRL_PH.COD_EMPRESA AND TCTRL_PH.COD_OS = TOS.CODIGO\n"
        "WHERE CONVERT(DATE, TCTRL_PH.DATA, 103) >= CONVERT(DATE, '%1', 103)\n"
        "  AND CONVERT(DATE, TCTRL_PH.DATA, 103) <= CONVERT(DATE, '%2', 103)")
                      .arg(pInicio.toString(formato), pFim.toString(formato));
    if (pPorFuncionario)
        sql += QStringLiteral("\n  AND TCTRL_PH.FUNCIONARIO = :FUNCIONARIO");
    if (pPorServico)
        sql += QStringLiteral("\n  AND TCTRL_PH.COD_OS = :COD_OS");
    return sql;
}

} // namespace dashboard

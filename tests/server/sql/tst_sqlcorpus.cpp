// Every statement shape the client composes, translated and run against the schema with the
// demo data: it must prepare, run, and answer with the columns the client reads. A statement
// added to the client adds its case here.

#include "DashboardConsultas.h"
#include "IndicadoresConsultas.h"
#include "SqlTestDb.h"
#include "SqlTranslator.h"
#include "SqliteFunctions.h"

#include <QTest>

// Translates each SQL statement shape the client composes with srv::sql::translate and runs it on
// a SqlTestDb. Each run checks that the statement prepares, executes, returns the expected column
// names and reaches a minimum row count. statement_data builds the table of cases: hand-written
// statements, statements produced by the dashboard functions, every register table, and the stored
// reports read from TQUERY_GRADE. statement executes one case at a time against the m_db instance
// created once in initTestCase. The remaining slots pin specific behaviours: integer keys compared
// with quoted values, the realised-hours update skipping stop logs, the rows the seed must hold,
// and the variety of states in the demo data.
Q_DECLARE_METATYPE(QVariantHash)

namespace {

// Returns CAMPO_ADICIONAL1 through CAMPO_ADICIONAL10 in ascending order. The service and order
// column lists splice this in at the position those columns take in the SELECT, and QCOMPARE
// checks that order.
QStringList additionalNames()
{
    QStringList cols;
    for (int i = 1; i <= 10; ++i)
        cols << QStringLiteral("CAMPO_ADICIONAL%1").arg(i);
    return cols;
}

} // namespace

class TestSqlCorpus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this once before any test slot. Every row of statement, plus
    // navigationFindsTheNextKey and demoCoversEveryState, uses this one instance. An UPDATE or
    // DELETE run by an earlier row therefore acts on the same database the later rows read.
    void initTestCase() { m_db = std::make_unique<SqlTestDb>(); }
    // Each row added here makes QtTest call statement once, with that row's four values fetched by
    // name.
    void statement_data();
    void statement();
    void navigationFindsTheNextKey();
    void timeLogUpdateSumsOnlyWorkLogs();
    void seedHoldsTheRowsTheClientAssumes_data();
    void seedHoldsTheRowsTheClientAssumes();
    void demoCoversEveryState();

private:
    // Owned by the test object and created in initTestCase. Test slots that change data in ways
    // other cases should not see construct their own SqlTestDb instead.
    std::unique_ptr<SqlTestDb> m_db;
};

void TestSqlCorpus::statement_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantHash>("params");
    QTest::addColumn<QStringList>("columns"); // empty: SELECT *, not checked
    QTest::addColumn<int>("minRows");         // -1: a command

    // The values are streamed in addColumn order (sql, params, columns, minRows), while the
    // lambda's parameters run sql, columns, minRows, params so a command or a parameterless query
    // can omit the trailing ones. Called with only a name and SQL, a case checks just that the
    // statement prepares and runs: empty columns and zero rows.
    auto row = [](const char* name, const QString& sql, const QStringList& columns = {}, int minRows = 0,
                  const QVariantHash& params = {}) { QTest::newRow(name) << sql << params << columns << minRows; };

    // generic record-window shapes over the filters that reach the server
    row("open empty", "SELECT * FROM TOS");
    // Record-window navigation compares the integer key with a quoted literal and uses the
    // client's TOP 1 inside a subquery. minRows 1 requires the subquery to find a key after '2'
    // among the stop reasons.
    row("next, stop reasons", "SELECT * FROM TTP_MAQU WHERE TTP_MAQU.CODIGO = ( SELECT TOP 1 TTP_MAQU.CODIGO FROM TTP_MAQU WHERE (TTP_MAQU.CODIGO > '2') and (coalesce(MOTIVO_PARADA,0)=1) ORDER BY TTP_MAQU.CODIGO)", {}, 1);
    row("prior, groups", "SELECT * FROM TTP_MAQU WHERE TTP_MAQU.CODIGO = ( select top 1 CODIGO from TTP_MAQU where (CODIGO < '8') and (coalesce(MOTIVO_PARADA,0)=0) order by CODIGO desc)", {}, 1);
    row("last, groups of resources", "SELECT * from TTP_MAQU where TTP_MAQU.CODIGO = (select max(T1.CODIGO) from TTP_MAQU as T1 where (coalesce(T1.INATIVO,0) = 0) and (coalesce(T1.MOTIVO_PARADA,0) = 0) and (codigo != 1))", {}, 1);
    row("first, machine shifts", "SELECT * FROM TTURNOMQ WHERE TTURNOMQ.CODIGO = ( select min(T1.CODIGO) from TTURNOMQ as T1 where CONTROLETURNO = 1 )", {}, 1);
    row("first, employee shifts", "SELECT * FROM TTURNOMQ WHERE TTURNOMQ.CODIGO = ( select min(T1.CODIGO) from TTURNOMQ as T1 where controleturno = 2 )", {}, 1);
    row("next, product groups", "SELECT * FROM TFAMGRP WHERE TFAMGRP.CODIGO = ( SELECT TOP 1 TFAMGRP.CODIGO FROM TFAMGRP WHERE (TFAMGRP.CODIGO > '0') and (COD_FAMILIA = 1) ORDER BY TFAMGRP.CODIGO)", {}, 1);
    row("first, structure services", "SELECT * FROM TOS WHERE TOS.CODIGO = ( select min(T1.CODIGO) from TOS as T1 where QTDE = 1 and COD_STATUS in (1, 4) and (coalesce (COD_CONTROLE_ESTRUTURA, 0) = 0) )", {}, 1);
    row("next, suppliers", "SELECT * FROM TCLIENTE WHERE TCLIENTE.CODIGO = ( SELECT TOP 1 TCLIENTE.CODIGO FROM TCLIENTE WHERE (TCLIENTE.CODIGO > '5') and PARCEIRO_FORNECEDOR = 1 and INATIVO = 0 ORDER BY TCLIENTE.CODIGO)", {}, 1);
    row("prior, partners", "SELECT * FROM TCLIENTE WHERE TCLIENTE.CODIGO = ( select top 1 CODIGO from TCLIENTE where (CODIGO < '7') and PARCEIRO_FORNECEDOR=1 order by CODIGO desc)", {}, 1);
    row("last, active resources", "SELECT * from TMAQUINA where TMAQUINA.CODIGO = (select max(T1.CODIGO) from TMAQUINA as T1 where INATIVO = 0)", {}, 1);
    row("next, users", "SELECT * FROM CSENHA WHERE CSENHA.CODIGO = ( SELECT TOP 1 CSENHA.CODIGO FROM CSENHA WHERE (CSENHA.CODIGO > '0') and (CODIGO > 0) ORDER BY CSENHA.CODIGO)", {}, 1);
    row("next, text key of reports", "SELECT * FROM TQUERY_GRADE WHERE TQUERY_GRADE.ID = ( SELECT TOP 1 TQUERY_GRADE.ID FROM TQUERY_GRADE WHERE (TQUERY_GRADE.ID > '15') ORDER BY TQUERY_GRADE.ID)", {}, 1);
    row("single-record settings", "SELECT * FROM TCFG_SER WHERE TCFG_SER.COD_EMPRESA = ( SELECT TOP 1 TCFG_SER.COD_EMPRESA FROM TCFG_SER WHERE (TCFG_SER.COD_EMPRESA > '0') ORDER BY TCFG_SER.COD_EMPRESA)", {}, 1);
    row("single-record company", "SELECT * FROM TEMPRESA WHERE TEMPRESA.CODIGO = ( SELECT TOP 1 TEMPRESA.CODIGO FROM TEMPRESA WHERE (TEMPRESA.CODIGO > '0') ORDER BY TEMPRESA.CODIGO)", {}, 1);
    // No service has key -1, so this case expects zero rows. It only proves that the :Incremento
    // placeholder binds; the next case binds 103, which must exist.
    row("select by increment, none", "SELECT * from TOS where (TOS.CODIGO = :Incremento)", {}, 0, {{"Incremento", -1}});
    row("select by increment, key", "SELECT * from TOS where (TOS.CODIGO = :Incremento)", {}, 1, {{"Incremento", 103}});

    // search framework
    row("search services", "SELECT CODIGO,N_OS,TITULO,DT_ENTRADA,DT_PREVISTA,PRIORIDADE,COD_CLIENTE,CLIENTE,STATUS_SERVICO,QTDE,CAMPO_ADICIONAL1 FROM TOS WHERE TITULO like '%eixo%' and  CAST( DT_PREVISTA as date) > '16/01/2024'",
        {"CODIGO", "N_OS", "TITULO", "DT_ENTRADA", "DT_PREVISTA", "PRIORIDADE", "COD_CLIENTE", "CLIENTE", "STATUS_SERVICO", "QTDE", "CAMPO_ADICIONAL1"}, 2);
    // The literal is built at run time as dd/MM/yyyy three days before today. If today is day D,
    // the demo must hold a service whose DT_ENTRADA falls on D-3 for the equality on the cast date
    // to find one row.
    row("search services by date, equal", "SELECT CODIGO,N_OS,TITULO FROM TOS WHERE  CAST( DT_ENTRADA as date) = '" + QDate::currentDate().addDays(-3).toString("dd/MM/yyyy") + "'", {"CODIGO", "N_OS", "TITULO"}, 1);
    row("search service by code", "SELECT CODIGO,N_OS,TITULO FROM TOS WHERE TOS.CODIGO=103", {"CODIGO", "N_OS", "TITULO"}, 1);
    row("search orders", "SELECT CODIGO,COD_OS,SUBTITULO,N_DESENHO,POSICAO_DESENHO,REVISAO_DESENHO,QTDE_PECAS FROM TOS_AUX WHERE CODIGO=1 and (CODIGO like '%1%')",
        {"CODIGO", "COD_OS", "SUBTITULO", "N_DESENHO", "POSICAO_DESENHO", "REVISAO_DESENHO", "QTDE_PECAS"}, 1);
    row("search processes", "SELECT CODIGO,COD_OS, COD_OS_AUX, COD_OS_COMPLETO, DT_INCIO_PREVISTO, DT_TERMINO_PREVISTO, COD_TP_SERVICO FROM TPRO_PRO WHERE COD_TP_SERVICO = 1",
        {"CODIGO", "COD_OS", "COD_OS_AUX", "COD_OS_COMPLETO", "DT_INCIO_PREVISTO", "DT_TERMINO_PREVISTO", "COD_TP_SERVICO"}, 1);
    // The LIKE pattern carries non-ASCII text, so the one expected row checks that accented
    // characters survive translation and binding.
    row("search customers", "SELECT CODIGO,NOME,RAZAO_SOCIAL,RG_CGC,IE_CPF, INATIVO FROM TCLIENTE WHERE NOME like 'ação%' and INATIVO=0", {"CODIGO", "NOME", "RAZAO_SOCIAL", "RG_CGC", "IE_CPF", "INATIVO"}, 1);
    row("search suppliers", "SELECT CODIGO, NOME, INATIVO FROM TCLIENTE WHERE PARCEIRO_FORNECEDOR = 1 and INATIVO = 0", {"CODIGO", "NOME", "INATIVO"}, 3);
    row("search suppliers, exact", "SELECT CODIGO, NOME, RAZAO_SOCIAL, RG_CGC, IE_CPF FROM TCLIENTE WHERE NOME = 'galvanoplastia estrela' and PARCEIRO_FORNECEDOR=1", {"CODIGO", "NOME", "RAZAO_SOCIAL", "RG_CGC", "IE_CPF"}, 1);
    row("search machines", "SELECT CODIGO,NOME,COD_TP_MAQUINA,TIPO_MAQUINA FROM TMAQUINA WHERE (NOME like '%torno%') and INATIVO = 0", {"CODIGO", "NOME", "COD_TP_MAQUINA", "TIPO_MAQUINA"}, 2);
    row("search employees", "SELECT CODIGO,APELIDO,NOME,INDENTIFICACAO,CARGO,DESC_TURNO_FUNC FROM TFUNCION WHERE (NOME like '%a%') and INATIVO=1", {"CODIGO", "APELIDO", "NOME", "INDENTIFICACAO", "CARGO", "DESC_TURNO_FUNC"}, 1);
    row("search groups", "SELECT   CODIGO,  TIPO FROM TTP_MAQU WHERE (TIPO like '%SOLDA%') and (coalesce(MOTIVO_PARADA,0)=0)", {"CODIGO", "TIPO"}, 1);
    row("search shifts", "SELECT CODIGO,DESCRICAO FROM TTURNOMQ WHERE (DESCRICAO like '%turno%') and CONTROLETURNO = 1", {"CODIGO", "DESCRICAO"}, 2);
    row("search departments", "SELECT CODIGO, NOME FROM TDEPARTAMENTO WHERE (NOME like '%ção%')", {"CODIGO", "NOME"}, 1);
    row("search reference groups", "SELECT CODIGO, NOME FROM TGRUPO_REFERENCIA WHERE NOME like 'MAT%'", {"CODIGO", "NOME"}, 1);
    row("search product groups", "SELECT CODIGO,NOME FROM TFAMGRP WHERE (COD_FAMILIA = 1)", {"CODIGO", "NOME"}, 3);
    row("search structure", "SELECT CODIGO,TITULO FROM TOS WHERE QTDE = 1 AND COD_STATUS IN (1,4) AND (TITULO like '%estrutura%')", {"CODIGO", "TITULO"}, 1);
    row("search drawing", "SELECT CODIGO,COD_OS,SUBTITULO FROM TOS_AUX WHERE N_DESENHO='des-104'", {"CODIGO", "COD_OS", "SUBTITULO"}, 1);
    row("search products", "SELECT CODIGO,NOME,CODIGO_INTERNO FROM TPRODUTO WHERE (NOME like '%flange%')", {"CODIGO", "NOME", "CODIGO_INTERNO"}, 1);

    // service editor
    row("resource groups of the editor", "select COD_EMPRESA, CODIGO, TIPO, inativo from TTP_MAQU where coalesce(MOTIVO_PARADA,0) = 0", {"COD_EMPRESA", "CODIGO", "TIPO", "inativo"}, 6);
    // Binds both placeholders from the hash. At least two orders of service 103 must have a
    // completion row in TKPI_OS_AUX.
    row("completion", "SELECT COD_EMPRESA, COD_OS, COD_OS_AUX, PCP_OS_PERCENTUAL FROM TKPI_OS_AUX WHERE COD_EMPRESA = :COD_EMPRESA AND COD_OS = :COD_OS",
        {"COD_EMPRESA", "COD_OS", "COD_OS_AUX", "PCP_OS_PERCENTUAL"}, 2, {{"COD_EMPRESA", 1}, {"COD_OS", 103}});
    // :cod_empresa appears in both branches of the UNION ALL and one hash entry binds both. The
    // ten-row minimum counts the machines plus their alternative-group rows together.
    row("resources with alternative groups",
        "SELECT COD_EMPRESA, CODIGO, COD_TP_MAQUINA, NOME, TIPO_MAQUINA, INATIVO FROM TMAQUINA WHERE COD_EMPRESA = :cod_empresa\n"
        "UNION ALL\n"
        "SELECT ALT.COD_EMPRESA, ALT.COD_MAQUINA AS CODIGO, ALT.COD_TP_SERVICO AS COD_TP_MAQUINA, TMAQUINA.NOME, TMAQUINA.TIPO_MAQUINA, TMAQUINA.INATIVO FROM TMAQUINA_TS_ALTERNATIVO ALT JOIN TMAQUINA ON TMAQUINA.COD_EMPRESA = ALT.COD_EMPRESA AND TMAQUINA.CODIGO = ALT.COD_MAQUINA WHERE ALT.COD_EMPRESA = :cod_empresa",
        {"COD_EMPRESA", "CODIGO", "COD_TP_MAQUINA", "NOME", "TIPO_MAQUINA", "INATIVO"}, 10, {{"cod_empresa", 1}});
    row("customers", "select * from TCLIENTE");
    // The statement is kept with its trailing space so translation is exercised on input that does
    // not end at the table name.
    row("partners, trailing blank", "SELECT * FROM TCLIENTE ");
    // The LEFT JOIN keeps time logs that have no non-conformity; TNAO_CONFORMIDADE_NOME is then
    // null rather than the row being dropped. Three logs of process 10 in service 104 must match.
    row("time logs of a process",
        "SELECT TCTRL_PH.CODIGO, TCTRL_PH.COD_EMPRESA, TCTRL_PH.COD_BARR, TCTRL_PH.FUNCIONARIO, TCTRL_PH.DATA, TCTRL_PH.INICIO, TCTRL_PH.DATA_FIM, TCTRL_PH.FIM, TCTRL_PH.TOTAL_HS, TCTRL_PH.MAQUINA, TCTRL_PH.TP_MAQUINA, TCTRL_PH.COD_OS_COMPLETO, TCTRL_PH.COD_MAQUINA, TCTRL_PH.COD_TP_MAQUINA, TCTRL_PH.QTDE_PECA_CONFORME, TCTRL_PH.QTDE_PECA_NAO_CONFORME, TCTRL_PH.QTDETOTAL, TCTRL_PH.CAMPO_ADICIONAL_1, TCTRL_PH.CAMPO_ADICIONAL_2, TCTRL_PH.CAMPO_ADICIONAL_3, TCTRL_PH.CAMPO_ADICIONAL_4, TCTRL_PH.CAMPO_ADICIONAL_5, TNAO_CONFORMIDADE.NOME AS TNAO_CONFORMIDADE_NOME\n"
        "FROM TCTRL_PH LEFT JOIN TNAO_CONFORMIDADE ON TNAO_CONFORMIDADE.CODIGO = TCTRL_PH.COD_TP_NAO_CONFORMIDADE\n"
        "WHERE TCTRL_PH.COD_EMPRESA = :COD_EMPRESA AND TCTRL_PH.COD_OS = :COD_OS AND TCTRL_PH.COD_OS_AUX = :COD_OS_AUX AND TCTRL_PH.COD_BARR = :COD_BARR",
        {"CODIGO", "COD_EMPRESA", "COD_BARR", "FUNCIONARIO", "DATA", "INICIO", "DATA_FIM", "FIM", "TOTAL_HS", "MAQUINA", "TP_MAQUINA", "COD_OS_COMPLETO", "COD_MAQUINA", "COD_TP_MAQUINA", "QTDE_PECA_CONFORME", "QTDE_PECA_NAO_CONFORME", "QTDETOTAL", "CAMPO_ADICIONAL_1", "CAMPO_ADICIONAL_2", "CAMPO_ADICIONAL_3", "CAMPO_ADICIONAL_4", "CAMPO_ADICIONAL_5", "TNAO_CONFORMIDADE_NOME"},
        3, {{"COD_EMPRESA", 1}, {"COD_OS", 104}, {"COD_OS_AUX", 1}, {"COD_BARR", 10}});
    // COD_PROCESSO is compared with the quoted '10'.
    row("planning information", "select PCP_INFORMACOES_DDO from tkpi_pro_pro where COD_PROCESSO = '10'", {"PCP_INFORMACOES_DDO"}, 1);
    row("product of the structure", "select CODIGO, CODIGO_INTERNO, NOME, COD_GRUPO, GRUPO, N_OS_ESTRUTURA, REFERENCIA from TPRODUTO where N_OS_ESTRUTURA = :CODIGO",
        {"CODIGO", "CODIGO_INTERNO", "NOME", "COD_GRUPO", "GRUPO", "N_OS_ESTRUTURA", "REFERENCIA"}, 1, {{"CODIGO", 100}});
    // coalesce turns the sum over no matching setup logs into 0. This row therefore depends only
    // on the TPRO_PRO row with COD_OS 104 and CODIGO 10 existing, not on any setup log.
    row("realised setup",
        "SELECT coalesce((SELECT sum(TOTAL_HS)/24 FROM TCTRL_PH WHERE TCTRL_PH.COD_EMPRESA = TPRO_PRO.COD_EMPRESA AND TCTRL_PH.COD_BARR = TPRO_PRO.CODIGO AND TCTRL_PH.COD_TP_MAQUINA = (SELECT COD_MOT_PAR_SETUP FROM TCFG_SER WHERE COD_EMPRESA = 1)), 0) AS setup_realizado FROM TPRO_PRO WHERE COD_OS = 104 AND CODIGO = 10",
        {"setup_realizado"}, 1);
    row("source request", "SELECT COD_FORNECEDOR, FORNECEDOR, AUT_, COD_SUB_GRU_SERV_TER FROM TServ_TE WHERE COD_OS_COMPLETO = '104/001' AND AUT_ = 1",
        {"COD_FORNECEDOR", "FORNECEDOR", "AUT_", "COD_SUB_GRU_SERV_TER"}, 1);
    row("order copy", "SELECT COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS, N_DESENHO, POSICAO_DESENHO, REVISAO_DESENHO, DT_PREVISTA, PRJ_ID, PRJ_TASKINDEXFIELD, CROQUI, OBS FROM TOS_AUX WHERE COD_EMPRESA = 1 AND COD_OS = 103 AND CODIGO = 2",
        {"COD_EMPRESA", "COD_OS", "CODIGO", "COD_OS_COMPLETO", "SUBTITULO", "QTDE_UN", "QTDE_PECAS", "N_DESENHO", "POSICAO_DESENHO", "REVISAO_DESENHO", "DT_PREVISTA", "PRJ_ID", "PRJ_TASKINDEXFIELD", "CROQUI", "OBS"}, 1);
    row("process attachments of the copy", "  select   * from   TPRO_PRO_ANEXOS", {}, 1);
    row("machine look-up", "select COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, TIPO_MAQUINA from TMAQUINA where CODIGO = :MAQ",
        {"COD_EMPRESA", "CODIGO", "NOME", "COD_TP_MAQUINA", "TIPO_MAQUINA"}, 1, {{"MAQ", 3}});
    // COD_BARR is bound as the string "16". minRows -1 marks a command, so statement returns as
    // soon as it runs, without reading columns or rows.
    row("realised hours", "UPDATE TPRO_PRO SET HS_REALIZADAS = (SELECT SUM(TOTAL_HS) FROM TCTRL_PH WHERE COD_EMPRESA = :COD_EMPRESA AND COD_BARR = :COD_BARR AND MOTIVO_PARADA <> 1) WHERE COD_EMPRESA = :COD_EMPRESA AND CODIGO = :COD_BARR",
        {}, -1, {{"COD_EMPRESA", 1}, {"COD_BARR", QStringLiteral("16")}});

    // settings, users, saved views
    row("settings", "SELECT * FROM TCFG_SER");
        // The demo must hold at least three outsourced sub-groups.
        row("outsourced types", "SELECT * FROM TSUB_GRUPO_SERV_TER", {}, 3);
    // Seventeen collector settings rows are required. The saved-view-names case below expects the
    // same seventeen through a LIKE parameter with no wildcard.
    row("collector settings", "select * from TINI where (TINI.SESSAO = 'SERVIDOR_COLETOR')", {}, 17);
    row("display settings", "select * from TCFG_PALLIX", {}, 1);
    row("logged user", "select * from CSENHA where (CODIGO = 1)", {}, 1);
    row("user by name", "SELECT * FROM CSENHA WHERE NOME = :NOME", {}, 1, {{"NOME", QStringLiteral("admin")}});
    // No TINI row has key x, so zero rows are expected. This case checks only that a LIKE with a
    // bound pattern prepares.
    row("saved view", "SELECT * FROM TINI WHERE sessao LIKE :pSessao AND chave = :pchave", {}, 0, {{"pSessao", "LG_%"}, {"pchave", "x"}});
    row("saved view value", "SELECT valor FROM TINI WHERE sessao LIKE :pSessao AND chave = :pChave", {"valor"}, 1, {{"pSessao", "servidor%"}, {"pChave", "INTERVALO_DDO"}});
    row("saved view names", "SELECT chave, sessao FROM TINI WHERE sessao LIKE :pSessao ORDER BY chave", {"chave", "sessao"}, 17, {{"pSessao", "SERVIDOR_COLETOR"}});
    // This rename, the default marker and the delete run in order on the shared m_db. Each later
    // statement sees the rows left by the earlier ones.
    row("saved view rename", "UPDATE TINI SET sessao = 'LG_FMX_0;0' WHERE sessao LIKE 'LG_FMX%'", {}, -1);
    row("saved view default", "UPDATE TINI SET sessao = 'LG_FMX_0;0PESQPADRAO' WHERE sessao = 'LG_FMX_0;0' AND chave = 'V1'", {}, -1);
    row("saved view delete", "DELETE FROM TINI WHERE sessao LIKE 'LG_FMX%' AND chave = 'V1'", {}, -1);
    // count(*) always yields exactly one row, so this passes whether or not the default marker
    // survived the delete above.
    row("saved view count", "SELECT count(*) AS total FROM TINI WHERE sessao = 'LG_FMX_0;0PESQPADRAO'", {"total"}, 1);
    row("grid views", "SELECT * FROM TINI WHERE sessao LIKE '%;0'");
    row("grid view delete", "DELETE FROM TINI WHERE sessao LIKE '%;0' AND chave = 'TOS;PADRAO'", {}, -1);

    // imports
    row("import customer by prefix", "SELECT nome FROM TCLIENTE WHERE nome LIKE 'agrícola%'", {"nome"}, 1);
    // The OFFSET ... FETCH NEXT paging form must pass through translation and return the first
    // customer by code.
    row("import first customer", "SELECT nome FROM TCLIENTE ORDER BY codigo OFFSET 0 ROWS FETCH NEXT 1 ROWS ONLY", {"nome"}, 1);
    // The exact match on an accented name must find one customer.
    row("import customer code", "SELECT codigo FROM TCLIENTE WHERE nome='Máquinas Triângulo'", {"codigo"}, 1);
    row("import product by internal code", "select  N_OS_ESTRUTURA, NOME from tproduto where CODIGO_INTERNO = :CODIGO_INTERNO", {"N_OS_ESTRUTURA", "NOME"}, 1, {{"CODIGO_INTERNO", "ex-040"}});
    row("import product by name", "select  N_OS_ESTRUTURA,NOME from tproduto where NOME = :NOME", {"N_OS_ESTRUTURA", "NOME"}, 1, {{"NOME", QStringLiteral("Flange 6 furos")}});

    // dashboard: the statements exactly as the window builds them
    row("group combo", dashboard::SqlGruposRecursoPareto(), {"CODIGO", "TIPO"}, 5);
    row("additional field captions", dashboard::SqlCamposAdicionais(), {}, 1);
    row("machine board", dashboard::SqlListaMaquinas(),
        {"COD_EMPRESA", "COD_MAQUINA", "NOME_MAQUINA", "MAQUINA_SENSORIZADA", "MAQUINA", "STATUS_SENSOR", "STATUS_PROCESSO"}, 7);
    // SqlFila is given 1 here and must list at least two queued tasks with all 33 columns. The
    // next case gives 0 and only needs to prepare.
    row("task queue", dashboard::SqlFila(1),
        {"COD_EMPRESA", "TAREFA_CODIGO", "TAREFA_SEQUENCIA", "TAREFA_TRAVADA", "CODIGO", "OPERACAO_CODIGO", "OPERACAO_NOME", "COD_MAQUINA", "COD_OS", "COD_OS_AUX", "COD_OS_COMPLETO", "SUBTITULO", "QTDE_PECAS", "TITULO", "OBS", "COD_TP_SERVICO", "TIPOSERVICO", "TP_MAQUINA_ID", "TP_MAQUINA_NOME", "MAQUINA_TRAVADA", "MAQUINA_TRAVADA_CODIGO", "MAQUINA_NOME", "COD_MAQUINA_PP_ANTERIOR", "NOME_MAQUINA_PP_ANTERIOR", "TAPONTAMENTO_INI_DATA", "TAPONTAMENTO_FIM_DATA", "N_DESENHO", "POSICAO_DESENHO", "REVISAO_DESENHO", "TEMPO_SETUP_TIME", "ESTIMATIVA_TIME_UNI", "TOTAL_HRS_TIME", "DESCRITIVO"},
        2);
    row("empty board's queue", dashboard::SqlFila(0), {}, 0);
    // The statement binds TCodTPMaquina, and group 4 must have at least two machines.
    row("machines of a group", dashboard::SqlMaquinasDoGrupoPareto(), {"codigo", "nome"}, 2, {{"TCodTPMaquina", 4}});
    row("sensorized machines", dashboard::SqlComboMaquinasOEE(), {"CODIGO", "NOME"}, 2);
    row("active machines", dashboard::SqlComboMaquinas(), {"CODIGO", "NOME"}, 7);
    row("active groups", dashboard::SqlComboTiposServico(), {"CODIGO", "TIPO"}, 5);
    row("lock look-up", "select CODIGO from TMAQUINA where (COD_EMPRESA = 1) and (COD_TP_MAQUINA = 5)", {"CODIGO"}, 2);
    // the demo holds nine weeks before the current one and nine from it on
    const QDate hoje = QDate::currentDate();
    // The four OEE columns follow the leading key columns in every OEE case below.
    const QStringList oee{"QUALIDADE", "DISPONIBILIDADE", "PERFORMANCE", "OEE"};
    // The minimum counts follow from the nine weeks. 9 is one row per week. OEE per machine's 18
    // is 9 × 2, matching the two sensorized machines expected below. Per group 45 is 9 × 5 active
    // groups. Machine loads' 63 is 9 × 7 active machines.
    row("weekly performance", dashboard::SqlIndicadoresGeral(hoje),
        {"SEMANA", "PERC_SERV_CONC_DT_ENTREGA", "QTDE_SERVICOS_CONCLU", "QTDE_ORDEM_SERVICO_CONCLU", "QTDE_OP_CONCLU", "QTDE_SERVICOS_INICIA", "QTDE_ORDEM_SERVICO_INICIA", "QTDE_OP_INICIA"}, 9);
    row("company OEE", dashboard::SqlIndicadoresOEEEmpresa(hoje), QStringList{"SEMANA"} + oee, 9);
    row("OEE per machine", dashboard::SqlIndicadoresOEEMaquina(hoje), QStringList{"COD_MAQUINA", "NOME_MAQUINA", "SEMANA"} + oee, 18);
    row("OEE per group", dashboard::SqlIndicadoresOEETipoServico(hoje), QStringList{"COD_TP_SERVICO", "TP_SERVICO", "SEMANA"} + oee, 45);
    row("takt per group", dashboard::SqlIndicadoresEvolucaoTempoTakt(hoje),
        {"COD_TP_SERVICO", "TP_SERVICO", "SEMANA", "TEMPO_TAKT", "DESVIO_PADRAO", "TEMPO_DESPERDICIO", "DESVIO_PADRAO_DESPERDICIO"}, 45);
    const QStringList cargas{"ANO", "SEMANA", "ANO_SEMANA", "MINIMO", "MAXIMO", "VALOR", "SALDO"};
    row("loads per group", dashboard::SqlIndicadoresCargaMaquina(hoje), QStringList{"COD_TP_SERVICO"} + cargas, 45);
    row("loads per machine", dashboard::SqlIndicadoresCargaRecurso(hoje), QStringList{"COD_MAQUINA"} + cargas, 63);
    row("takt evolution", "select TEMPO_TAKT, DESVIO_PADRAO from TSUB_GRUPO_SERV_TER where COD_GRUPO_SERV_TER = 1 order by CODIGO", {"TEMPO_TAKT", "DESVIO_PADRAO"}, 3);
    row("shop counts", dashboard::SqlInfoDDOQtdes(), {"COD_OS", "COD_OS_COMPLETO", "CODIGO"}, 1);
    // A window from midnight thirty days back to 23:59 today, bound as DateFrom and DateTo.
    const QVariantHash periodo{{"DateFrom", QDateTime(hoje.addDays(-30), QTime(0, 0))}, {"DateTo", QDateTime(hoje, QTime(23, 59))}};
    row("pareto of stops", dashboard::GetSQLParetoParadas(), {"TP_MAQUINA", "Horas"}, 2, periodo);
    // Passing the two filter strings narrows the pareto to group 4 and machine 1. The expected
    // minimum drops from two rows to one.
    row("pareto of stops, group and machine", dashboard::GetSQLParetoParadas({"COD_TP_SERVICO=4", "TCTRL_PH.COD_MAQUINA=1"}),
        {"TP_MAQUINA", "Horas"}, 1, periodo);
    // Runs with fdMaiorQue and true, binding DATA ten days back and a machine name, and checks all
    // eleven event columns. The next case uses fdNoDia for yesterday and checks only the count.
    row("relevant events", dashboard::SqlFatosRelevantes(dashboard::fdMaiorQue, true),
        {"AREA", "COD_MAQUINA", "NOME_MAQUINA", "DESCRICAO", "DATA_HORA", "GRAVIDADE", "CONTROLE1", "CONTROLE2", "CONTROLE3", "CONTROLE4", "CONTROLE5"}, 2,
        {{"DATA", hoje.addDays(-10)}, {"NOME_MAQUINA", QStringLiteral("torno cnc 01")}});
    row("relevant events, on a day", dashboard::SqlFatosRelevantes(dashboard::fdNoDia, false), {}, 1, {{"DATA", hoje.addDays(-1)}});
    row("machine names", dashboard::SqlMaquinasFatos(), {"NOME"}, 7);
    // Restricted to one employee and service 104 through the bound FUNCIONARIO and COD_OS, at
    // least three logs must remain. Without those filters the same thirty days must yield eleven.
    row("hours worked", dashboard::SqlHorasTrabalhadas(hoje.addDays(-30), hoje, true, true),
        {"CODIGO", "COD_BARR", "COD_OS", "SUBTITULO", "COD_OS_COMPLETO", "N_DESENHO", "POSICAO_DESENHO", "TP_MAQUINA", "MAQUINA", "FUNCIONARIO", "DATAINICIAL", "DATAFINAL", "TOTAL_HS", "TOTAL_HS_DECIMAL", "MOTIVO_PARADA", "TITULO"},
        3, {{"FUNCIONARIO", QStringLiteral("Operador Alfa")}, {"COD_OS", 104}});
    row("hours worked, the period", dashboard::SqlHorasTrabalhadas(hoje.addDays(-30), hoje, false, false), {}, 11);

    // These are the leading columns shared by the services, orders and processes lists.
    const QStringList serviceNames{"COD_EMPRESA", "COD_OS", "N_OS", "TITULO", "COD_CLIENTE", "CLIENTE"};
    // Concatenation order must equal the SELECT order, since QCOMPARE compares the lists element
    // by element after upper-casing.
    const QStringList serviceListNames = serviceNames + QStringList{"DT_PREVISTA", "PRIORIDADE", "COD_STATUS"} + additionalNames() +
        QStringList{"PCP_SERV_PERCENTUAL", "PCP_SERV_HR_PREVISTA", "PCP_SERV_HR_REALIZADA", "PCP_SERV_HR_RESTANTES", "PCP_TEMPO_ESPERA", "PCP_DT_PREVIS_ENTREGA_DDO", "PCP_DT_PREVIS_ENT_PP_REST", "PCP_OS_DT_ULTIMO_APONT", "PCP_OS_DT_PRIMEIRO_APONT", "PCP_DT_INICIO_MINIMO", "SERVICO_ATRASADO", "QTDE_DIAS_ATRASO", "STATUS_SERVICO"};
    // All four status flags set, so the status filter lets every service through.
    dashboard::TStatusServico every;
    every.EmAberto = every.Concluido = every.Cancelado = every.Producao = true;
    // The loop uses prazo both as the due-date filter and as the index into prazos. The names line
    // up only while fpTodos through fpNoPrazo run 0 to 3 in this order; 0 is the unfiltered case,
    // which needs five services.
    const char* prazos[] = {"services list", "services list, late", "services list, at risk", "services list, on time"};
    for (int prazo = dashboard::fpTodos; prazo <= dashboard::fpNoPrazo; ++prazo)
        row(prazos[prazo], dashboard::SqlListaProjetos({every, prazo}), serviceListNames, prazo == 0 ? 5 : 1);
    // With no status box ticked the list must still return at least one service.
    row("services list, no box", dashboard::SqlListaProjetos({dashboard::TStatusServico{false, false, false, false}, 0}), serviceListNames, 1);

    const QStringList orderNames = serviceNames + QStringList{"DT_PREVISTA_SERV", "PRIORIDADE"} + additionalNames() +
        QStringList{"COD_OS_AUX", "COD_OS_COMPLETO", "SUBTITULO", "DT_PREVISTA_OS", "N_DESENHO", "POSICAO_DESENHO", "REVISAO_DESENHO", "COD_PECAS"};
    row("orders list", dashboard::SqlListaEtapas({every, 0, 0}),
        orderNames + QStringList{"PCP_OS_HR_PREVISTA", "PCP_OS_HR_REALIZADA", "PCP_OS_PERCENTUAL", "PCP_OS_DT_PRIMEIRO_APONT", "PCP_OS_DT_ULTIMO_APONT", "PCP_TEMPO_ESPERA", "PCP_TOTAL_HRS_SETUP", "PCP_TOTAL_HRS_PRODUCAO", "PCP_TOTAL_HRS_MP", "PCP_PERC_VL_AGREGADO", "PCP_TEMPO_TOT_ACUMULADO", "PCP_DT_INICIO_MINIMO", "PCP_INFORMACOES_DDO", "PCP_DT_PREVIS_ENTREGA_DDO", "PCP_OS_HR_RESTANTES", "PCP_DT_PREVIS_ENT_PP_REST", "PCP_OS_COM_PROBLEMA", "PCP_DT_INI_MINIMO_PP_REST"},
        5);
    // Asking for on time at the order level and late at the service level may match nothing, so
    // minRows is 0 and only preparation is checked.
    row("orders list, both due dates", dashboard::SqlListaEtapas({every, dashboard::fpNoPrazo, dashboard::fpAtrasados}), {}, 0);
    dashboard::TFiltroProcessos processos;
    processos.Status = every;
    processos.Finalizados = true;
    // orderNames.mid(1) drops the leading COD_EMPRESA because the process columns already begin
    // with it. Finalizados is set so finished processes are included and eight rows are reached.
    row("processes list", dashboard::SqlListaProcesso(processos),
        QStringList{"COD_EMPRESA", "CODIGO", "SEQ", "TRAVAR_MAQUINA", "MAQ_TRAVADA_PELO_DDO", "COD_TP_SERVICO", "TP_SERVICO", "COD_MAQUINA", "NOME_MAQUINA", "COD_FUNCIONARIO", "APELIDO_FUNCIONARIO", "NOME_FUNCIONARIO", "OBS", "SETUP", "TEMPO_UNITARIO", "TEMPO_UNITARIO_DEC", "TOTAL", "TOTAL_DEC", "TOTAL_OPERACAO", "TOTAL_OPERACAO_DEC", "DT_INICIO_PREVISTO", "DT_TERMINO_PREVISTO", "PCP_INFORMACOES_DDO", "PCP_DT_PRIMEIRO_APONT", "PCP_DT_ULTIMO_APONT", "PCP_TEMPO_ESPERA", "HS_REALIZADAS", "HS_REALIZADAS_TIME"} + orderNames.mid(1),
        8);
    // These due-date settings apply on top of the status flags and Finalizados set above. The
    // resulting statement only has to prepare.
    processos.PrazoServico = dashboard::fpRiscoDeAtraso;
    processos.PrazoOS = dashboard::fpAtrasados;
    processos.PrazoProcesso = dashboard::fpNoPrazo;
    row("processes list, every due date", dashboard::SqlListaProcesso(processos), {}, 0);
    row("task list", dashboard::SqlListaTarefas(),
        {"COD_EMPRESA", "CODIGO", "COD_OPERACAO", "SEQUENCIA", "SEQ_OPERACAO", "NOME_OPERACAO", "OBS_OPERACAO", "COD_TP_SERVICO", "TIPO_SERVICO", "COD_MAQUINA", "NOME_MAQUINA", "COD_OS", "TITULO", "COD_OS_AUX", "COD_OS_COMPLETO", "SUBTITULO", "COD_PECAS", "N_DESENHO", "QTDE_PECAS", "NIVEL_URGENCIA", "POSICAO_DESENHO", "REVISAO_DESENHO", "ESTIMATIVA_TIME_UNI", "HR_ESTIMADAS_UNI", "HS_REALIZADAS_TIME", "HS_REALIZADAS", "HRS_RESTANTES"},
        4);
    row("longest waits", dashboard::SqlListaMaioresEsperas(),
        {"COD_EMPRESA", "SEQ", "Operacao", "COD_TP_SERVICO", "TIPOSERVICO", "COD_OS", "COD_OS_COMPLETO", "SUBTITULO", "N_DESENHO", "POSICAO_DESENHO", "REVISAO_DESENHO", "DT_ENTREGA", "DT_APROVACAO", "DT_PREVISTA", "INFO_PROCESSO_ANTERIOR", "TEMPO_PARADO"},
        1);

    // registers and reports
    for (const char* sql : {"select * from TTP_MAQU", "SELECT * FROM TGRUPO_REFERENCIA", "SELECT * FROM TNAO_CONFORMIDADE",
                            "SELECT * FROM TFUNCION", "SELECT * FROM TFAMILIA", "select * from TTURNOMQ", "SELECT * FROM TMAQUINA",
                            "SELECT * FROM TDIAS_EXCECAO", "SELECT * FROM TCLIENTE", "select * from TESTADOS where CODIGO <> '99'",
                            "select * from TESTADOS where CODIGO = '99'", "SELECT * FROM TPRODUTO", "select * from TFAMGRP",
                            "select * from TOS", "select * from tos_aux", "select * from tpro_pro", "SELECT * FROM TDEPARTAMENTO",
                            "SELECT * FROM TGRUPO_SERV_TERCEIRO", "SELECT * FROM TSERV_TE", "SELECT * FROM TQUERY_GRADE",
                            "Select * from tquery_grade", "SELECT * FROM TTURNOMQDET", "SELECT * FROM TDIAS_EXCECAODET",
                            "SELECT * FROM TREFERENCIA", "SELECT * FROM TNAO_CONFORMIDADEDET", "SELECT * FROM TFUNCION_ANEXO",
                            "SELECT * FROM TOS_AUX_DESENHOS", "SELECT * FROM TOS_AUX_ANEXOS", "SELECT * FROM TCFG_FILA_DDO",
                            "SELECT * FROM TCFG_FATOS_RELEVANTES", "SELECT * FROM TCFG_PALLIX_MAQUINAS",
                            "SELECT * FROM TCFG_PALLIX_PALLIXS", "SELECT * FROM TPAISES", "SELECT * FROM TMUNICIPIOS WHERE UF = :SIGLA",
                            "SELECT * FROM TPALLIX", "SELECT * FROM TKPI_OS", "SELECT * FROM TEMPRESA"})
        QTest::newRow(sql) << QString::fromUtf8(sql) << QVariantHash{{"SIGLA", "SP"}} << QStringList() << 1;

    // The stored reports are read here, from a separate SqlTestDb, while the data table is built.
    // Each TQUERY_GRADE row becomes a case named "stored report <ID>" whose COMANDO_SQL goes
    // through the same translate-and-run path. The register loop above gives every table statement
    // the SIGLA hash and requires at least one row.
    const SqlResult reports = SqlTestDb().run("SELECT ID, COMANDO_SQL FROM TQUERY_GRADE ORDER BY ID");
    // Every stored report gets these values. The ft-prefixed names cover a thirty-day date range
    // and a float minimum of 0.25 for reports that declare them.
    const QVariantHash reportParams{{"ftDateInicio", QDateTime(QDate::currentDate().addDays(-30), QTime(0, 0))},
                                    {"ftDateFim", QDateTime(QDate::currentDate(), QTime(23, 59))},
                                    {"ftFloatMinimo", 0.25}};
    // r[0] is ID and r[1] is COMANDO_SQL, in the order of the SELECT above.
    for (const QVariantList& r : reports.rows)
        QTest::newRow(qPrintable("stored report " + r[0].toString())) << r[1].toString() << reportParams << QStringList() << 1;
}

// Fetches one row's values, translates the SQL against m_db's catalogue, and runs the result with
// the bound parameters.
void TestSqlCorpus::statement()
{
    QFETCH(QString, sql);
    QFETCH(QVariantHash, params);
    QFETCH(QStringList, columns);
    QFETCH(int, minRows);
    SqlResult r;
    QString translated;
    try {
        translated = srv::sql::translate(sql, &m_db->catalogue());
        r = m_db->run(translated, params);
    } catch (const mv::Exception& e) {
        // The failure message appends the translated SQL. If translate itself threw, translated is
        // still empty and only the exception message shows.
        QFAIL(qPrintable(e.message() + QStringLiteral("\n") + translated));
    }
    // A command (minRows -1) passes once it has run; its result is not inspected.
    if (minRows < 0)
        return;
    // Names are compared upper-cased, so "inativo" matches INATIVO. The count and order of the
    // columns must still be identical.
    if (!columns.isEmpty()) {
        QStringList got = r.columns;
        for (QString& c : got)
            c = c.toUpper();
        QStringList want = columns;
        for (QString& c : want)
            c = c.toUpper();
        QCOMPARE(got, want);
    }
    // On failure the message reads, for example, "0 rows" followed by the translated statement.
    QVERIFY2(r.rows.size() >= minRows, qPrintable(QStringLiteral("%1 rows\n%2").arg(r.rows.size()).arg(translated)));
}

// the key navigation the record windows use, over integer keys with quoted values
void TestSqlCorpus::navigationFindsTheNextKey()
{
    // With the quoted '99', 100 comes next only if the comparison is numeric. As text, '100' sorts
    // before '99' because '1' is less than '9'.
    const SqlResult next = m_db->runClient(
        "SELECT CODIGO FROM TOS WHERE TOS.CODIGO = ( SELECT TOP 1 TOS.CODIGO FROM TOS WHERE (TOS.CODIGO > '99') ORDER BY TOS.CODIGO)");
    QCOMPARE(next.rows.value(0).value(0).toInt(), 100);
    // Likewise, the quoted '105' must give the integer key just below it, 104.
    const SqlResult prior = m_db->runClient(
        "SELECT CODIGO FROM TOS WHERE TOS.CODIGO = ( select top 1 CODIGO from TOS where (CODIGO < '105') order by CODIGO desc)");
    QCOMPARE(prior.rows.value(0).value(0).toInt(), 104);
    // a text key orders as text
    const SqlResult text = m_db->runClient(
        "SELECT ID FROM TQUERY_GRADE WHERE TQUERY_GRADE.ID = ( SELECT TOP 1 TQUERY_GRADE.ID FROM TQUERY_GRADE WHERE (TQUERY_GRADE.ID > '15') ORDER BY TQUERY_GRADE.ID)");
    // ID compares as text, so '2' follows '15' because its first character '2' is greater than
    // '1'.
    QCOMPARE(text.rows.value(0).value(0).toString(), QStringLiteral("2"));
}

// rows whose MOTIVO_PARADA is 1 or null do not count, and the text COD_BARR finds the integer key
void TestSqlCorpus::timeLogUpdateSumsOnlyWorkLogs()
{
    // Uses its own SqlTestDb because it rewrites TCTRL_PH and TPRO_PRO.
    SqlTestDb db;
    // the demo's production logs hold 0; one without a stop reason is not counted
    db.run("UPDATE TCTRL_PH SET MOTIVO_PARADA = NULL WHERE CODIGO = 4");
    // This first run binds COD_BARR as the text "10". With log 4 excluded, the sum over no
    // qualifying logs is null, which the next line expects.
    db.runClient("UPDATE TPRO_PRO SET HS_REALIZADAS = (SELECT SUM(TOTAL_HS) FROM TCTRL_PH WHERE COD_EMPRESA = :e AND COD_BARR = :b AND MOTIVO_PARADA <> 1) WHERE COD_EMPRESA = :e AND CODIGO = :b",
                 {{"e", 1}, {"b", QStringLiteral("10")}});
    QCOMPARE(db.run("SELECT HS_REALIZADAS FROM TPRO_PRO WHERE CODIGO = 10").rows.value(0).value(0), QVariant());
    db.run("UPDATE TCTRL_PH SET MOTIVO_PARADA = 0 WHERE CODIGO = 4");
    // The second run restores log 4 to 0 and binds the integer 10. The sum of the qualifying logs
    // must then be 5.5.
    db.runClient("UPDATE TPRO_PRO SET HS_REALIZADAS = (SELECT SUM(TOTAL_HS) FROM TCTRL_PH WHERE COD_EMPRESA = :e AND COD_BARR = :b AND MOTIVO_PARADA <> 1) WHERE COD_EMPRESA = :e AND CODIGO = :b",
                 {{"e", 1}, {"b", 10}});
    QCOMPARE(db.run("SELECT HS_REALIZADAS FROM TPRO_PRO WHERE CODIGO = 10").rows.value(0).value(0).toDouble(), 5.5);
}

void TestSqlCorpus::seedHoldsTheRowsTheClientAssumes_data()
{
    // Each query must return exactly one row from a database built from the seed.
    QTest::addColumn<QString>("query");
    QTest::newRow("company 1") << "SELECT 1 FROM TEMPRESA WHERE CODIGO = 1";
    QTest::newRow("settings row pointing at a stop reason")
        << "SELECT 1 FROM TCFG_SER S JOIN TTP_MAQU M ON M.COD_EMPRESA = S.COD_EMPRESA AND M.CODIGO = S.COD_MOT_PAR_SETUP AND M.MOTIVO_PARADA = 1 WHERE S.COD_EMPRESA = 1";
    QTest::newRow("outsourced group 1") << "SELECT 1 FROM TTP_MAQU WHERE CODIGO = 1 AND TIPO = 'SERVIÇO DE TERCEIROS' AND SERVICO_TERCEIRO = 1";
    QTest::newRow("partner 1") << "SELECT 1 FROM TCLIENTE WHERE CODIGO = 1";
    QTest::newRow("outsourced-service group 1") << "SELECT 1 FROM TGRUPO_SERV_TERCEIRO WHERE CODIGO = 1";
    QTest::newRow("family 1") << "SELECT 1 FROM TFAMILIA WHERE CODIGO = 1";
    // The cross join returns exactly one row only if each side matches exactly one row: state 99
    // and the country BRASIL.
    QTest::newRow("abroad and Brazil") << "SELECT 1 FROM TESTADOS, TPAISES WHERE TESTADOS.CODIGO = 99 AND TPAISES.NOME = 'BRASIL'";
    // The administrator must be active and a super user with that access flag, and have a null
    // SENHA.
    QTest::newRow("administrator without a password yet")
        << "SELECT 1 FROM CSENHA WHERE SUPER_USUARIO = 1 AND ACESSO_ZARVIK_MELVANE = 1 AND coalesce(INATIVO, 0) = 0 AND SENHA IS NULL";
}

void TestSqlCorpus::seedHoldsTheRowsTheClientAssumes()
{
    QFETCH(QString, query);
    // Built with the constructor argument false, unlike m_db. QCOMPARE requires exactly one row,
    // so a duplicate seed row fails just as a missing one does.
    SqlTestDb seedOnly(false);
    QCOMPARE(seedOnly.run(query).rows.size(), 1);
}

// the demo is worth opening: every service status, finished and open processes, outsourced
// requests pending, sent and received, work, setup and stop logs, running logs
void TestSqlCorpus::demoCoversEveryState()
{
    // Returns only the number of rows the query yields against m_db.
    auto count = [this](const QString& sql) { return m_db->run(sql).rows.size(); };
    // Exactly five distinct service statuses must appear in TOS.
    QCOMPARE(count("SELECT DISTINCT COD_STATUS FROM TOS"), 5);
    // coalesce folds null into 0, so the two values are unfinished (null or 0) and finished.
    QCOMPARE(count("SELECT DISTINCT coalesce(FINALIZADO, 0) FROM TPRO_PRO"), 2);
    // Three distinct ENVIADO and RECEBIDO pairs must occur after nulls become 0.
    QCOMPARE(count("SELECT DISTINCT coalesce(ENVIADO, 0), coalesce(RECEBIDO, 0) FROM TSERV_TE"), 3);
    // Counts distinct pairs of stop reason (null as 0) and whether the log's COD_TP_MAQUINA is 2;
    // exactly three pairs must occur.
    QCOMPARE(count("SELECT DISTINCT coalesce(MOTIVO_PARADA, 0), COD_TP_MAQUINA = 2 FROM TCTRL_PH"), 3);
    // At least two open time logs must exist in TAPONTA_ABERTO.
    QVERIFY(count("SELECT 1 FROM TAPONTA_ABERTO") >= 2);
    QVERIFY(count("SELECT 1 FROM TQUERY_GRADE") >= 3);
    QVERIFY(count("SELECT 1 FROM TDIAS_EXCECAODET") >= 2);
    QVERIFY(count("SELECT 1 FROM TTURNOMQDET") >= 10);
}

// Supplies main with a QCoreApplication and no GUI, then runs every private slot of TestSqlCorpus
// in declaration order.
QTEST_GUILESS_MAIN(TestSqlCorpus)
#include "tst_sqlcorpus.moc"

// The settings class end to end: the configuration row saved with its queues and event settings in
// one apply by an administrator, the data-processing section of TINI kept to itself, the three
// settings methods, the service commands, and what the server refuses to other users.

#include "Exceptions.h"
#include "Field.h"
#include "ScriptedPresenter.h"
#include "ServerCalls.h"
#include "StandInServer.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include <QTest>

namespace {

// MARIA is inserted by init as a super-user; her CODIGO 11 is what serviceCommands later finds in
// the service log.
const QString kAdmin = QStringLiteral("MARIA");
const QString kSenhaAdmin = QStringLiteral("chave-de-teste");
const QString kSomenteAdministradores = QStringLiteral("Somente usuários administradores podem acessar esta área.");

/// What the server answered to `fn`: the refusal's text, or empty when it went through.
template <class F>
QString recusa(F fn)
{
    // The presenter is created inside the helper, so it counts only the messages shown while fn
    // runs.
    ScriptedPresenter presenter;
    try {
        fn();
    } catch (const mv::ERemoteError& e) {
        return e.serverMessage();
    } catch (const mv::Exception& e) {
        return e.message();
    }
    // An empty result means the call went through without an exception or a shown message; every
    // success check in this file compares against it.
    return presenter.count() > 0 ? presenter.last().text : QString();
}

} // namespace

class TestSMConfiguracao : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void settingsRowWithQueuesAndEventsInOneApply();
    void servicesSectionOnly();
    void settingsMethods();
    void serviceCommands();
    void outsourcedLeadTimesOnly();
    void refusalsToUsers_data();
    void refusalsToUsers();

private:
    void bind(TMvClientDataSet& cds, mv::net::ProviderConnection& classe, const QString& provider, const QString& table,
              const QString& sql, const QString& key);

    std::unique_ptr<StandInServer> m_stand;
    std::unique_ptr<mv::net::SqlConnection> m_admin;
    std::unique_ptr<mv::net::ProviderConnection> m_config;     // the administrator's
    std::unique_ptr<mv::net::ProviderConnection> m_configUser; // JOAO's
};

void TestSMConfiguracao::init()
{
    m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMSistema"), QString(), StandInServer::Setup());
    m_stand->exec(QStringLiteral("INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, SENHA, SUPER_USUARIO, ACESSO_ZARVIK_MELVANE, INATIVO) "
                                 "VALUES (1, 11, '%1', '%2', 1, 1, 0)")
                      .arg(kAdmin, StandInServer::passwordDigest(kSenhaAdmin)));
    // The password is stored as StandInServer's digest and sent in plain text here.
    m_admin = testsupport::connectAs(*m_stand, kAdmin, kSenhaAdmin);
    m_config = testsupport::serverClass(*m_admin, QStringLiteral("TSMConfiguracao"));
    m_configUser = testsupport::serverClass(m_stand->connection(), QStringLiteral("TSMConfiguracao"));
}

void TestSMConfiguracao::cleanup()
{
    // Released in reverse order of creation, so each provider connection goes before the
    // connection it was built on, and the server goes last.
    m_configUser.reset();
    m_config.reset();
    m_admin.reset();
    m_stand.reset();
}

// An empty key is used for TINI, whose rows are matched by their stored section and key rather
// than a code.
void TestSMConfiguracao::bind(TMvClientDataSet& cds, mv::net::ProviderConnection& classe, const QString& provider,
                              const QString& table, const QString& sql, const QString& key)
{
    cds.setRemoteServer(&classe);
    cds.setProviderName(provider);
    cds.setNomeTabela(table);
    cds.setNomeCampoInc(key);
    cds.setCommandText(sql);
}

void TestSMConfiguracao::settingsRowWithQueuesAndEventsInOneApply()
{
    // Two queues of company 1 and one of company 2. The nested queue dataset must show only
    // company 1's two, ordered by SEQUENCIA, so its first row is 'A' (CODIGO 2, sequence 1).
    m_stand->exec(QStringLiteral("INSERT INTO TCFG_FILA_DDO (COD_EMPRESA, CODIGO, SEQUENCIA, COD_TP_MAQU, NOME_TP_MAQU) VALUES "
                                 "(1, 1, 2, 4, 'B'), (1, 2, 1, 5, 'A'), (2, 3, 1, 6, 'OUTRA EMPRESA')"));
    TMvClientDataSet cds, filas, fatos;
    cds.setObjectName(QStringLiteral("cdsCadastro"));
    bind(cds, *m_config, QStringLiteral("dspCadastro"), QStringLiteral("TCFG_SER"), QStringLiteral("SELECT * FROM TCFG_SER"),
         QStringLiteral("COD_EMPRESA"));
    StandInServer::bindNested(filas, QStringLiteral("cdsFilasDDO"), cds, QStringLiteral("qryTCFG_FILA_DDO"), QStringLiteral("TCFG_FILA_DDO"));
    StandInServer::bindNested(fatos, QStringLiteral("cdsFatosRelevantes"), cds, QStringLiteral("qryTCFG_FATOS_RELEVANTES"),
                              QStringLiteral("TCFG_FATOS_RELEVANTES"));
    cds.open();
    QCOMPARE(cds.recordCount(), 1);
    QCOMPARE(filas.recordCount(), 2); // the company's, in queue order
    QCOMPARE(filas.fieldByName(u"NOME_TP_MAQU").asString(), QStringLiteral("A"));
    // The untouched column is captured so the test can show the apply wrote only the changed
    // columns.
    const QString linhaAntes = m_stand->scalar(QStringLiteral("SELECT coalesce(CAMPO_ADICIONAL2, '') FROM TCFG_SER")).toString();

    cds.edit();
    // The trailing space is part of the expected stored text, so the value must not be trimmed on
    // the way.
    cds.fieldByName(u"LUMBRA_TAREFA_LINHA4").setAsString(QStringLiteral("OS [OS_CODIGO] "));
    filas.edit();
    // The edit lands on the current queue row, 'A' with CODIGO 2, which is the row checked for
    // 12.5 afterwards.
    filas.fieldByName(u"TEMPO_TAKT").setAsFloat(12.5);
    filas.post();
    fatos.append();
    fatos.fieldByName(u"DESCRICAO").setAsString(QStringLiteral("NOVO FATO"));
    // A time-only value is carried on the date 1899-12-30; it is stored as "1899-12-30 01:30:00".
    fatos.fieldByName(u"TEMPO").setAsDateTime(QDateTime(QDate(1899, 12, 30), QTime(1, 30)));
    fatos.post();
    cds.post();
    // The master edit, the queue edit and the new event all go in this single apply, with no
    // refusal text.
    QCOMPARE(recusa([&] { QCOMPARE(cds.applyUpdates(0), 0); }), QString());

    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT LUMBRA_TAREFA_LINHA4 FROM TCFG_SER WHERE COD_EMPRESA = 1")).toString(),
             QStringLiteral("OS [OS_CODIGO] "));
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT coalesce(CAMPO_ADICIONAL2, '') FROM TCFG_SER")).toString(), linhaAntes);
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT TEMPO_TAKT FROM TCFG_FILA_DDO WHERE CODIGO = 2")).toDouble(), 12.5);
    // COD_EMPRESA was never set on the new event, yet it must be stored as 1, taken from the
    // company of the row it belongs to.
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT COD_EMPRESA || '|' || TEMPO FROM TCFG_FATOS_RELEVANTES WHERE DESCRICAO = 'NOVO FATO'"))
                 .toString(),
             QStringLiteral("1|1899-12-30 01:30:00"));
}

void TestSMConfiguracao::servicesSectionOnly()
{
    // One row of another section and one lower-case key of the service section; only the latter
    // may ever be read or written through dspTIni.
    m_stand->exec(QStringLiteral("INSERT INTO TINI (SESSAO, CHAVE, VALOR) VALUES ('LG_TFMX_0;0', 'A', '{}'), "
                                 "('SERVIDOR_COLETOR', 'intervalo_teste', '03:00:00')"));
    TMvClientDataSet tini;
    bind(tini, *m_config, QStringLiteral("dspTIni"), QStringLiteral("TINI"), QStringLiteral("select * from TINI"), QString());
    tini.open();
    // the views' row is not read, whatever the statement asks
    for (tini.first(); !tini.eof(); tini.next())
        QCOMPARE(tini.fieldByName(u"SESSAO").asString(), QStringLiteral("SERVIDOR_COLETOR"));

    // the key of a change is the row's stored one: the lower-case key is rewritten, not doubled
    QVERIFY(tini.locate(QStringLiteral("CHAVE"), QStringLiteral("INTERVALO_TESTE"), mv::data::LocateOptions{true, false}));
    tini.edit();
    tini.fieldByName(u"CHAVE").setAsString(QStringLiteral("INTERVALO_TESTE"));
    tini.fieldByName(u"VALOR").setAsString(QStringLiteral("04:00:00"));
    tini.post();
    // The apply must update the existing row under its stored key. Counting rows with the
    // upper-case key must give exactly one, holding the new value, rather than an added second
    // row.
    QCOMPARE(recusa([&] { QCOMPARE(tini.applyUpdates(0), 0); }), QString());
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT count(*) || '|' || max(CHAVE) || '|' || max(VALOR) FROM TINI "
                                            "WHERE CHAVE = 'INTERVALO_TESTE'"))
                 .toString(),
             QStringLiteral("1|INTERVALO_TESTE|04:00:00"));

    // a row of another section is refused, the whole apply with it
    tini.append();
    tini.fieldByName(u"SESSAO").setAsString(QStringLiteral("LG_TFMX_0;0"));
    tini.fieldByName(u"CHAVE").setAsString(QStringLiteral("B"));
    tini.post();
    // The whole apply is refused; the refusal names the one section this provider accepts, and the
    // count of 'LG' rows stays at 1.
    QVERIFY(recusa([&] { tini.applyUpdates(0); }).contains(QStringLiteral("SERVIDOR_COLETOR")));
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT count(*) FROM TINI WHERE SESSAO LIKE 'LG%'")).toInt(), 1);
}

void TestSMConfiguracao::settingsMethods()
{
    // the seed has group 1 (outsourced services) and the stop reasons 2 and 3
    m_stand->exec(QStringLiteral("INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, MOTIVO_PARADA, INATIVO) VALUES "
                                 "(1, 4, 'TORNEAMENTO', 0, 0), (1, 5, 'PARADA LONGA', 1, 0), (1, 6, 'FRESAMENTO', NULL, 0), "
                                 "(1, 7, 'ANTIGO', 0, 1), (1, 8, 'SOLDA', 0, 0)"));
    m_stand->exec(QStringLiteral("INSERT INTO TCFG_FILA_DDO (COD_EMPRESA, CODIGO, SEQUENCIA, COD_TP_MAQU, NOME_TP_MAQU) "
                                 "VALUES (1, 1, 7, 8, 'SOLDA')"));
    testsupport::call(*m_admin, QStringLiteral("TSMConfiguracao.FilasDDO_ImportarTiposServico"), {});
    const QString filas = QStringLiteral("SELECT group_concat(SEQUENCIA || ':' || COD_TP_MAQU || ':' || NOME_TP_MAQU, ' ') "
                                         "FROM (SELECT * FROM TCFG_FILA_DDO ORDER BY SEQUENCIA)");
    // The import kept SOLDA at 7 and appended types 1, 4 and 6 in code order at 8, 9 and 10. It
    // skipped the stop reasons 2, 3 and 5, the inactive 7 and the already queued 8.
    QCOMPARE(m_stand->scalar(filas).toString(), QStringLiteral("7:8:SOLDA 8:1:SERVIÇO DE TERCEIROS 9:4:TORNEAMENTO 10:6:FRESAMENTO"));
    // A second import finds nothing new to add, so the count stays at 4.
    testsupport::call(*m_admin, QStringLiteral("TSMConfiguracao.FilasDDO_ImportarTiposServico"), {});
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT count(*) FROM TCFG_FILA_DDO")).toInt(), 4);

    testsupport::call(*m_admin, QStringLiteral("TSMConfiguracao.FilasDDO_ApagarConfiguracoesAtuais"), {});
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT count(*) FROM TCFG_FILA_DDO")).toInt(), 0);

    m_stand->exec(QStringLiteral("INSERT INTO TCFG_FATOS_RELEVANTES (COD_EMPRESA, CODIGO, DESCRICAO) VALUES (1, 40, 'MEU')"));
    testsupport::call(*m_admin, QStringLiteral("TSMConfiguracao.FatosRelevantes_InserirPadroes"), {});
    // Inserting the defaults removed the company's own event 'MEU', and three rows for company 1
    // carry time-only values on the 1899-12-30 date.
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT count(*) FROM TCFG_FATOS_RELEVANTES WHERE DESCRICAO = 'MEU'")).toInt(), 0);
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT count(*) FROM TCFG_FATOS_RELEVANTES WHERE COD_EMPRESA = 1 "
                                            "AND TEMPO LIKE '1899-12-30 __:__:__'"))
                 .toInt(),
             3);
}

void TestSMConfiguracao::serviceCommands()
{
    // Every type|action pair an administrator may run. The log must hold them in the same order,
    // one row per call.
    const QStringList pares = {"fatos.relevantes|executar", "ddo|executar", "estatisticas|executar.diario",
                               "estatisticas|executar.semanal", "estatisticas|executar.mensal", "estatisticas|resetar",
                               "oee|executar.diario", "oee|executar.semanal", "oee|executar.mensal", "oee|resetar",
                               "indicadores|executar", "indicadores|resetar", "estatisticas.historicas|executar",
                               "estatisticas.historicas|resetar", "consolidacao|executar", "consolidacao|resetar"};
    for (const QString& par : pares)
        testsupport::call(*m_admin, QStringLiteral("TSMConfiguracao.ExecutarServico"),
                          {{"pTipo", par.section(u'|', 0, 0)}, {"pAcao", par.section(u'|', 1)}});
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT group_concat(TIPO || '|' || ACAO, ',') FROM "
                                            "(SELECT * FROM TZM_SERVICO_EXECUTADO ORDER BY CODIGO)"))
                 .toString(),
             pares.join(u','));
    // All sixteen rows are logged under MARIA's code 11, the user who ran them.
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT count(*) FROM TZM_SERVICO_EXECUTADO WHERE COD_USUARIO = 11")).toInt(), 16);
    // the planner's recompute stays anyone's
    testsupport::call(m_stand->connection(), QStringLiteral("TSMConfiguracao.ExecutarServico"),
                      {{"pTipo", QStringLiteral("supervisor.servicos")}, {"pAcao", QStringLiteral("ddo.recalcular")}});
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT count(*) FROM TZM_SERVICO_EXECUTADO")).toInt(), 17);
}

void TestSMConfiguracao::outsourcedLeadTimesOnly()
{
    m_stand->exec(QStringLiteral("INSERT INTO TSUB_GRUPO_SERV_TER (COD_EMPRESA, CODIGO, DESCRICAO, COD_GRUPO_SERV_TER, TEMPO_TAKT) "
                                 "VALUES (1, 1, 'ZINCAGEM', 1, 2)"));
    TMvClientDataSet cds;
    bind(cds, *m_config, QStringLiteral("dspServTer"), QStringLiteral("TSUB_GRUPO_SERV_TER"),
         QStringLiteral("SELECT * FROM TSUB_GRUPO_SERV_TER"), QStringLiteral("CODIGO"));
    cds.open();
    cds.edit();
    cds.fieldByName(u"TEMPO_TAKT").setAsFloat(4.5);
    cds.fieldByName(u"DESVIO_PADRAO").setAsFloat(0.5);
    cds.post();
    // Changing only the lead-time columns goes through; the stored text shows them as 4.5 and 0.5.
    QCOMPARE(recusa([&] { QCOMPARE(cds.applyUpdates(0), 0); }), QString());
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT TEMPO_TAKT || '|' || DESVIO_PADRAO FROM TSUB_GRUPO_SERV_TER")).toString(),
             QStringLiteral("4.5|0.5"));
    // the sub-group itself is its register's, even for an administrator
    cds.edit();
    cds.fieldByName(u"DESCRICAO").setAsString(QStringLiteral("OUTRA"));
    cds.post();
    // Changing the sub-group's description is refused even for the administrator, with a message
    // about times only.
    QVERIFY(recusa([&] { cds.applyUpdates(0); }).contains(QStringLiteral("Somente os tempos")));
    // The refused change is discarded before the delete so the next apply carries only the
    // removal, which is refused in the same way.
    cds.cancelUpdates();
    cds.remove();
    QVERIFY(recusa([&] { cds.applyUpdates(0); }).contains(QStringLiteral("Somente os tempos")));
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT DESCRICAO FROM TSUB_GRUPO_SERV_TER")).toString(), QStringLiteral("ZINCAGEM"));
}

// "caso" chooses the path taken: a provider name starting with "dsp" edits a row, a "type|action"
// pair calls ExecutarServico, and any other text is a method name of TSMConfiguracao. "inalterado"
// is a count that must read the same before and after.
void TestSMConfiguracao::refusalsToUsers_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("inalterado"); // a count that must not move

    const QString log = QStringLiteral("SELECT count(*) FROM TZM_SERVICO_EXECUTADO");
    QTest::newRow("settings row") << "dspCadastro" << kSomenteAdministradores << "SELECT count(*) FROM TCFG_SER WHERE DDO_ATIVO = 3";
    QTest::newRow("outsourced rows") << "dspServTer" << kSomenteAdministradores
                                     << "SELECT count(*) FROM TSUB_GRUPO_SERV_TER WHERE TEMPO_TAKT = 99";
    QTest::newRow("services section") << "dspTIni" << kSomenteAdministradores << "SELECT count(*) FROM TINI WHERE CHAVE = 'X'";
    QTest::newRow("defaults") << "FatosRelevantes_InserirPadroes" << kSomenteAdministradores
                              << "SELECT count(*) FROM TCFG_FATOS_RELEVANTES WHERE DESCRICAO = 'MEU'";
    QTest::newRow("delete queues") << "FilasDDO_ApagarConfiguracoesAtuais" << kSomenteAdministradores
                                   << "SELECT count(*) FROM TCFG_FILA_DDO";
    QTest::newRow("import queues") << "FilasDDO_ImportarTiposServico" << kSomenteAdministradores
                                   << "SELECT count(*) FROM TCFG_FILA_DDO";
    QTest::newRow("dialog pair") << "oee|resetar" << kSomenteAdministradores << log;
    // An unknown pair is refused with its own message naming the pair, rather than the
    // administrators-only one.
    QTest::newRow("unknown pair") << "oee|apagar" << "Serviço desconhecido: oee|apagar" << log;
}

void TestSMConfiguracao::refusalsToUsers()
{
    QFETCH(QString, caso);
    QFETCH(QString, mensagem);
    QFETCH(QString, inalterado);
    // These rows give each path something to edit, delete or replace, so an accepted call would
    // change the watched count.
    m_stand->exec(QStringLiteral("INSERT INTO TCFG_FILA_DDO (COD_EMPRESA, CODIGO, SEQUENCIA, COD_TP_MAQU) VALUES (1, 1, 1, 4)"));
    m_stand->exec(QStringLiteral("INSERT INTO TCFG_FATOS_RELEVANTES (COD_EMPRESA, CODIGO, DESCRICAO) VALUES (1, 40, 'MEU')"));
    m_stand->exec(QStringLiteral("INSERT INTO TSUB_GRUPO_SERV_TER (COD_EMPRESA, CODIGO, DESCRICAO, COD_GRUPO_SERV_TER) "
                                 "VALUES (1, 1, 'ZINCAGEM', 1)"));
    // The watched count is read before the call and compared after it.
    const QVariant antes = m_stand->scalar(inalterado);

    QString resposta;
    if (caso.startsWith(u"dsp")) {
        const QString tabela = caso == u"dspCadastro" ? QStringLiteral("TCFG_SER")
                               : caso == u"dspServTer" ? QStringLiteral("TSUB_GRUPO_SERV_TER")
                                                       : QStringLiteral("TINI");
        TMvClientDataSet cds;
        // Every "dsp" case goes through JOAO's provider connection, so the administrator's session
        // plays no part in these refusals.
        bind(cds, *m_configUser, caso, tabela, QStringLiteral("select * from ") + tabela,
             tabela == u"TCFG_SER" ? QStringLiteral("COD_EMPRESA") : tabela == u"TINI" ? QString() : QStringLiteral("CODIGO"));
        cds.open(); // reads stay open
        // TINI gets a new row in the one section dspTIni accepts, so the refusal can only come
        // from the user not being an administrator.
        if (tabela == u"TINI") {
            cds.append();
            cds.fieldByName(u"SESSAO").setAsString(QStringLiteral("SERVIDOR_COLETOR"));
            cds.fieldByName(u"CHAVE").setAsString(QStringLiteral("X"));
        } else {
            cds.edit();
            // The written values, DDO_ATIVO 3 or TEMPO_TAKT 99, are the ones the watched counts
            // look for, so a write that got through would raise the count.
            cds.fieldByName(tabela == u"TCFG_SER" ? u"DDO_ATIVO" : u"TEMPO_TAKT").setAsInteger(tabela == u"TCFG_SER" ? 3 : 99);
        }
        cds.post();
        resposta = recusa([&] { cds.applyUpdates(0); });
    } else if (caso.contains(u'|')) {
        resposta = recusa([&] {
            testsupport::call(m_stand->connection(), QStringLiteral("TSMConfiguracao.ExecutarServico"),
                              {{"pTipo", caso.section(u'|', 0, 0)}, {"pAcao", caso.section(u'|', 1)}});
        });
    } else {
        resposta = recusa([&] { testsupport::call(m_stand->connection(), QStringLiteral("TSMConfiguracao.") + caso, {}); });
    }
    // The refusal text is checked with contains, so it may carry more around the expected message.
    QVERIFY2(resposta.contains(mensagem), qPrintable(resposta));
    QCOMPARE(m_stand->scalar(inalterado), antes);
}

QTEST_GUILESS_MAIN(TestSMConfiguracao)
#include "tst_smconfiguracao.moc"

// The service editor's server class end to end: the nested record tree read and applied in one
// piece, the completion row that is never written, the time logs applied back, and the methods
// that the save road, the deletions and the burndown call.

#include "Exceptions.h"
#include "Field.h"
#include "MemTableCodec.h"
#include "ScriptedPresenter.h"
#include "ServerCalls.h"
#include "StandInServer.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include <QTest>

using testsupport::call;

namespace {

// Service 57 (two orders) and 58 (one order). Order 57/001 has processes 8811 (with an instruction
// file) and 8812 (outsourced, request 1); request 2 of that order belongs to no process. Time
// logs: two of 8811 and a stop of that order, one of 8821 and one running on 8821.
const char* const kFixture = R"(
    INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, QTDE, DT_PREVISTA, DT_ENTRADA, COD_STATUS)
    VALUES (1, 57, '57', 'MOLDE', 1, 2, datetime('now', 'localtime', 'start of day', '+10 days'),
            datetime('now', 'localtime', 'start of day', '-10 days', '+8 hours'), 1),
           (1, 58, '58', 'GABARITO', 1, 1, datetime('now', 'localtime', '+5 days'), NULL, 1);
    INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS) VALUES
      (1, 57, 1, '57/001', 'BASE', 1, 2), (1, 57, 2, '57/002', 'TAMPA', 1, 2), (1, 58, 1, '58/001', 'CORPO', 1, 1);
    INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, CODIGO, SEQ, TAREFA_TITULO, COD_TP_SERVICO,
                          HR_ESTIMADAS, COD_SERV_TERCEIRO, FINALIZADO) VALUES
      (1, 57, 1, 8812, 8812, 20, 'TEMPERA', 1, 10, 1, 0), (1, 57, 1, 8811, 8811, 10, 'FRESAR', 4, 10, NULL, 0),
      (1, 57, 2, 8821, 8821, 10, 'TORNEAR', 4, 20, NULL, 0), (1, 58, 1, 8831, 8831, 10, 'SOLDAR', 5, 4, NULL, 0);
    INSERT INTO TPRO_PRO_ANEXOS (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_PROCESSO, CODIGO, NOME_ARQUIVO) VALUES
      (1, 57, 1, 8811, 1, 'FRESA.PDF');
    INSERT INTO TOS_AUX_DESENHOS (COD_EMPRESA, COD_OS, COD_OS_AUX, CODIGO, NOME_ARQUIVO) VALUES (1, 57, 2, 1, 'TAMPA.DWG');
    INSERT INTO TSERV_TE (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, N_SERVICO, ENVIADO) VALUES
      (1, 57, 1, 1, '57', 0), (1, 57, 1, 2, '57', 0);
    INSERT INTO TKPI_OS (COD_EMPRESA, COD_OS, PCP_SERV_PERCENTUAL) VALUES (1, 57, 40);
    INSERT INTO TNAO_CONFORMIDADE (COD_EMPRESA, CODIGO, NOME) VALUES (1, 1, 'RISCO');
    INSERT INTO TCTRL_PH (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_BARR, DATA, TOTAL_HS, MOTIVO_PARADA,
                          COD_TP_NAO_CONFORMIDADE) VALUES
      (1, 1, 57, 1, '8811', date('now', 'localtime', '-5 days') || ' 00:00:00', 3, NULL, 1),
      (2, 1, 57, 1, '8811', date('now', 'localtime', '-3 days') || ' 00:00:00', 2, 0, NULL),
      (3, 1, 57, 1, '8811', date('now', 'localtime', '-3 days') || ' 00:00:00', 4, 2, NULL),
      (4, 1, 57, 2, '8821', date('now', 'localtime', '-1 days') || ' 00:00:00', 5, NULL, NULL);
    INSERT INTO TAPONTA_ABERTO (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_BARR) VALUES (1, 1, 57, 2, '8821');
    INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA) VALUES
      (1, 4, 'FRESAMENTO', 0, 0), (1, 5, 'SOLDA', 0, NULL);
    INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, TIPO_MAQUINA, INATIVO) VALUES
      (1, 7, 'CENTRO 01', 4, 'FRESAMENTO', 0), (1, 8, 'SOLDA 01', 5, 'SOLDA', 0);
    INSERT INTO TMAQUINA_TS_ALTERNATIVO (COD_EMPRESA, COD_MAQUINA, COD_TP_SERVICO) VALUES (1, 7, 5);
)";

/// The editor's record tree on TSMProjeto.dspCadastro.
struct Tree {
    // Master os holds TOS. etapa hangs under os. processo, desenhos, anexos, servTe and
    // percProjeto hang under etapa. instrucao hangs under processo.
    TMvClientDataSet os, etapa, processo, instrucao, desenhos, anexos, servTe, percProjeto;

    explicit Tree(StandInServer& stand)
    {
        // The master goes through provider dspCadastro with a command text of its own. Each nested
        // dataset is tied to its parent through a detail field name and the provider query that
        // feeds it.
        stand.bind(os, QStringLiteral("dspCadastro"), QStringLiteral("TOS"));
        os.setCommandText(QStringLiteral("SELECT * FROM TOS"));
        StandInServer::bindNested(etapa, QStringLiteral("cdsEtapa"), os, QStringLiteral("qryTOS_AUX"), QStringLiteral("TOS_AUX"));
        StandInServer::bindNested(processo, QStringLiteral("cdsProcesso"), etapa, QStringLiteral("qryTPRO_PRO"),
                                  QStringLiteral("TPRO_PRO"));
        // New process rows take their number from AUT_. servTe and percProjeto have no increment
        // field, so callers set their keys by hand, as newServiceInOneApply does with AUT_ = 1.
        processo.setNomeCampoInc(QStringLiteral("AUT_"));
        StandInServer::bindNested(instrucao, QStringLiteral("cdsInstrucao"), processo, QStringLiteral("qryTPRO_PRO_ANEXOS"),
                                  QStringLiteral("TPRO_PRO_ANEXOS"));
        StandInServer::bindNested(desenhos, QStringLiteral("cdsDesenhos"), etapa, QStringLiteral("qryTOS_AUX_DESENHOS"),
                                  QStringLiteral("TOS_AUX_DESENHOS"));
        StandInServer::bindNested(anexos, QStringLiteral("cdsAnexos"), etapa, QStringLiteral("qryTOS_AUX_ANEXOS"),
                                  QStringLiteral("TOS_AUX_ANEXOS"));
        StandInServer::bindNested(servTe, QStringLiteral("cdsServ_te"), etapa, QStringLiteral("qryServ_te"),
                                  QStringLiteral("TSERV_TE"));
        servTe.setNomeCampoInc(QString());
        StandInServer::bindNested(percProjeto, QStringLiteral("cdsPercProjeto"), etapa, QStringLiteral("qryProj_Percentual"),
                                  QStringLiteral("TKPI_OS"));
        percProjeto.setNomeCampoInc(QString());
        percProjeto.setHabilitarClonagem(false);
    }
};

/// Orders take their code per service, as the editor asks for it.
void numberOrdersPerService(Tree& tree, mv::net::SqlConnection& connection)
{
    // Every new order asks GetIncremento for the next code under the key "TOS_AUX;<service code>",
    // so orders count separately per service. For service 57, with orders 1 and 2, the first call
    // gives 3. Setting handled makes the dataset use value. The lambda holds tree and connection
    // by reference, so both must outlive any append on etapa.
    tree.etapa.OnGetIncrement = [&tree, &connection](bool& handled, int& value) {
        const auto m = call(connection, QStringLiteral("TSMSistema.GetIncremento"),
                            {{"pNomeTabela", QStringLiteral("TOS_AUX;%1").arg(tree.os.fieldByName(u"CODIGO").asInteger())},
                             {"pNomeCampoInc", QStringLiteral("CODIGO")}});
        value = int(m->GetReturnParamAsInteger());
        handled = true;
    };
}

} // namespace

class TestSMProjeto : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new StandInServer per test function and data row keeps each test on the rows of
        // kFixture.
        m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMProjeto"), QString::fromUtf8(kFixture), StandInServer::Setup());
    }
    void cleanup() { m_stand.reset(); }

    void treeReadsWithItsOwnDetailQueries();
    void newServiceInOneApply();
    void completionRowIsNeverWritten();
    void timeLogCounts_data();
    void timeLogCounts();
    void timeLogsApplyBackToTheirTableOnly();
    void lookupProviders_data();
    void lookupProviders();
    void saveMarksTheStatistics();
    void forcedDeletionsRemoveOnlyOrphans();
    void deletedOrderThenDeletedService();
    void requestOfADeletedProcess();
    void finishProcess();
    void burndown();

private:
    QVariant scalar(const QString& sql) const { return m_stand->scalar(sql); }
    mv::net::SqlConnection& connection() { return m_stand->connection(); }
    std::unique_ptr<StandInServer> m_stand;
};

// SelectByInc(57) loads the service with its whole nested tree. Locating an order makes its
// children current. Order 1 shows 2 processes, 1 instruction, 2 requests and no drawing, because
// the drawing belongs to order 2.
void TestSMProjeto::treeReadsWithItsOwnDetailQueries()
{
    Tree tree(*m_stand);
    QVERIFY(tree.os.SelectByInc(57)); // the client's own statement for the master
    QCOMPARE(tree.os.recordCount(), 1);
    QCOMPARE(tree.etapa.recordCount(), 2);
    QVERIFY(tree.etapa.locate(QStringLiteral("CODIGO"), 1));
    QCOMPARE(tree.processo.recordCount(), 2);
    tree.processo.first();
    // 8812 was inserted first, but 8811 has SEQ 10 against 20, so it comes first.
    QCOMPARE(tree.processo.fieldByName(u"CODIGO").asInteger(), 8811); // by sequence
    QCOMPARE(tree.instrucao.recordCount(), 1);
    QCOMPARE(tree.servTe.recordCount(), 2);
    QCOMPARE(tree.desenhos.recordCount(), 0);
    QCOMPARE(tree.percProjeto.recordCount(), 1);
    QCOMPARE(tree.percProjeto.fieldByName(u"PCP_SERV_PERCENTUAL").asFloat(), 40.0);
    QVERIFY(tree.etapa.locate(QStringLiteral("CODIGO"), 2));
    QCOMPARE(tree.processo.recordCount(), 1);
    QCOMPARE(tree.desenhos.recordCount(), 1);
    // TKPI_OS is keyed only by service, so the same completion row appears under each order.
    QCOMPARE(tree.percProjeto.recordCount(), 1); // the service's row under every order
}

void TestSMProjeto::newServiceInOneApply()
{
    // ScriptedPresenter counts the messages shown to the user, so a count of 0 after applyUpdates
    // means no error was reported.
    ScriptedPresenter presenter;
    Tree tree(*m_stand);
    numberOrdersPerService(tree, connection());
    tree.os.OpenEmpty();
    tree.os.append();
    // The service code comes from append's own numbering of the master and feeds N_OS and
    // COD_OS_COMPLETO below.
    const int service = tree.os.fieldByName(u"CODIGO").asInteger();
    tree.os.fieldByName(u"N_OS").setAsString(QString::number(service));
    tree.os.fieldByName(u"TITULO").setAsString(QStringLiteral("matriz"));
    tree.os.fieldByName(u"COD_CLIENTE").setAsInteger(1);
    tree.os.fieldByName(u"DT_PREVISTA").setAsDateTime(QDateTime(QDate(2030, 5, 2), QTime(0, 0), Qt::UTC));
    for (const char* title : {"corpo", "tampa"}) {
        tree.etapa.append();
        tree.etapa.fieldByName(u"SUBTITULO").setAsString(QString::fromLatin1(title));
        // The full code pads the order to three digits. Order 1 of service S becomes "S/001". The
        // order code itself came from the numberOrdersPerService hook.
        tree.etapa.fieldByName(u"COD_OS_COMPLETO")
            .setAsString(QStringLiteral("%1/%2").arg(service).arg(tree.etapa.fieldByName(u"CODIGO").asInteger(), 3, 10, QLatin1Char('0')));
        tree.etapa.post();
        tree.processo.append();
        // The process code is copied from the AUT_ that the increment field just assigned.
        tree.processo.fieldByName(u"CODIGO").setAsInteger(tree.processo.fieldByName(u"AUT_").asInteger());
        tree.processo.fieldByName(u"SEQ").setAsFloat(10);
        tree.processo.post();
        tree.instrucao.append();
        tree.instrucao.fieldByName(u"NOME_ARQUIVO").setAsString(QStringLiteral("OPERACAO.PDF"));
        tree.instrucao.post();
        tree.servTe.append();
        // Both orders use request AUT_ 1. The rows differ by order, so both are written, as the
        // count of 2 below shows.
        tree.servTe.fieldByName(u"AUT_").setAsInteger(1);
        tree.servTe.post();
    }
    // One applyUpdates on the master writes all of it: two orders, two processes, two instructions
    // and two requests, with 0 errors.
    QCOMPARE(tree.os.applyUpdates(0), 0);
    QCOMPARE(presenter.count(), 0);

    const QString where = QStringLiteral(" WHERE COD_EMPRESA = 1 AND COD_OS = %1").arg(service);
    QCOMPARE(scalar(QStringLiteral("SELECT group_concat(COD_OS_COMPLETO, ',') FROM TOS_AUX") + where).toString(),
             QStringLiteral("%1/001,%1/002").arg(service));
    QCOMPARE(scalar(QStringLiteral("SELECT group_concat(COD_OS_AUX, ',') FROM TPRO_PRO") + where).toString(), u"1,2"_qs);
    // The same filter is reused with the P. prefix added to COD_. The join counts instructions
    // tied to the new service's processes by process code and order: one per order.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM TPRO_PRO P JOIN TPRO_PRO_ANEXOS A ON A.COD_PROCESSO = P.CODIGO "
                                   "AND A.COD_OS_AUX = P.COD_OS_AUX") + QString(where).replace(QStringLiteral("COD_"), QStringLiteral("P.COD_")))
                 .toInt(),
             2);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM TSERV_TE") + where).toInt(), 2);

    // Codes count per service: 57 goes on after its own orders, 58 after its one.
    for (const auto& [table, expected] : {std::pair{"TOS_AUX;57", 3}, std::pair{"TOS_AUX;58", 2}, std::pair{"TOS_AUX;57", 4}}) {
        const auto m = call(connection(), QStringLiteral("TSMSistema.GetIncremento"),
                            {{"pNomeTabela", QString::fromLatin1(table)}, {"pNomeCampoInc", QStringLiteral("CODIGO")}});
        QCOMPARE(m->GetReturnParamAsInteger(), expected);
    }
}

// The completion row in TKPI_OS is read-only through the tree. An edited percentage never reaches
// the table. An insert or a delete each fails the apply with one error shown, and the table keeps
// its one row.
void TestSMProjeto::completionRowIsNeverWritten()
{
    ScriptedPresenter presenter;
    Tree tree(*m_stand);
    QVERIFY(tree.os.SelectByInc(57));
    tree.percProjeto.edit();
    tree.percProjeto.fieldByName(u"PCP_SERV_PERCENTUAL").setAsFloat(99);
    tree.percProjeto.post();
    tree.os.applyUpdates(0);
    QCOMPARE(scalar(QStringLiteral("SELECT PCP_SERV_PERCENTUAL FROM TKPI_OS WHERE COD_OS = 57")).toDouble(), 40.0);

    for (bool insert : {true, false}) {
        // cancelUpdates drops the pending change of the previous round before reloading, so each
        // round applies only its own insert or delete.
        tree.os.cancelUpdates();
        QVERIFY(tree.os.SelectByInc(57));
        if (insert) {
            tree.percProjeto.append();
            tree.percProjeto.fieldByName(u"PCP_SERV_PERCENTUAL").setAsFloat(10);
            tree.percProjeto.post();
        } else {
            tree.percProjeto.remove();
        }
        const int before = presenter.count();
        QCOMPARE(tree.os.applyUpdates(0), 1);
        QCOMPARE(presenter.count(), before + 1);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM TKPI_OS")).toInt(), 1);
    }
}

// Zero widens the scope: order 0 counts the whole service, and process 0 the whole order. Service
// 57 has four logs plus one running log, making 5. Order 1 has two logs of 8811 and its stop,
// making 3. Order 2 has one log and one running, making 2.
void TestSMProjeto::timeLogCounts_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("process");
    QTest::addColumn<int>("expected");
    QTest::newRow("service, running log included") << 57 << 0 << 0 << 5;
    QTest::newRow("order, stops included") << 57 << 1 << 0 << 3;
    QTest::newRow("order with a running log") << 57 << 2 << 0 << 2;
    // All three of order 1's rows carry code 8811, including the stop, so the process count equals
    // the order's.
    QTest::newRow("process") << 57 << 1 << 8811 << 3;
    QTest::newRow("process without logs") << 57 << 1 << 8812 << 0;
    QTest::newRow("service without logs") << 58 << 0 << 0 << 0;
}

void TestSMProjeto::timeLogCounts()
{
    QFETCH(int, service);
    QFETCH(int, order);
    QFETCH(int, process);
    QFETCH(int, expected);
    const auto m = call(connection(), QStringLiteral("TSMProjeto.RetornarQuantidadeApontamentos"),
                        {{"pCodos", service}, {"pCodOSAux", order}, {"pCodProPro", process}});
    QCOMPARE(m->GetReturnParamAsInteger(), expected);
}

void TestSMProjeto::timeLogsApplyBackToTheirTableOnly()
{
    // Time logs are read through dspPesquisa with a command that joins the nonconformity name.
    // Only TCTRL_PH is the dataset's table, so applying must leave the joined table alone.
    TMvClientDataSet andamento;
    m_stand->bind(andamento, QStringLiteral("dspPesquisa"), QStringLiteral("TCTRL_PH"));
    andamento.setCommandText(QStringLiteral(
        "SELECT P.CODIGO, P.COD_EMPRESA, P.COD_BARR, P.TOTAL_HS, N.NOME AS TNAO_CONFORMIDADE_NOME FROM TCTRL_PH P "
        "LEFT JOIN TNAO_CONFORMIDADE N ON N.CODIGO = P.COD_TP_NAO_CONFORMIDADE "
        "WHERE P.COD_EMPRESA = :COD_EMPRESA AND P.COD_OS = :COD_OS AND P.COD_OS_AUX = :COD_OS_AUX AND P.COD_BARR = :COD_BARR"));
    andamento.params() = {{QStringLiteral("COD_EMPRESA"), mv::data::FieldType::Integer, 1},
                          {QStringLiteral("COD_OS"), mv::data::FieldType::Integer, 57},
                          {QStringLiteral("COD_OS_AUX"), mv::data::FieldType::Integer, 1},
                          {QStringLiteral("COD_BARR"), mv::data::FieldType::String, QStringLiteral("8811")}};
    andamento.open();
    // Rows 1, 2 and 3 of TCTRL_PH are the logs of 8811 in order 57/001.
    QCOMPARE(andamento.recordCount(), 3);
    QVERIFY(andamento.locate(QStringLiteral("CODIGO"), 1));
    QCOMPARE(andamento.fieldByName(u"TNAO_CONFORMIDADE_NOME").asString(), u"RISCO"_qs);
    andamento.edit();
    andamento.fieldByName(u"TOTAL_HS").setAsFloat(2.5);
    andamento.fieldByName(u"TNAO_CONFORMIDADE_NOME").setAsString(QStringLiteral("AMASSADO"));
    andamento.post();
    // Both fields were changed, but only TOTAL_HS is written back. The nonconformity keeps the
    // name "RISCO".
    QCOMPARE(andamento.applyUpdates(0), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT TOTAL_HS FROM TCTRL_PH WHERE CODIGO = 1")).toDouble(), 2.5);
    QCOMPARE(scalar(QStringLiteral("SELECT NOME FROM TNAO_CONFORMIDADE WHERE CODIGO = 1")).toString(), u"RISCO"_qs);
}

void TestSMProjeto::lookupProviders_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("commandText"); // empty: the provider's own query
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("expected");

    // The expected group list starts with an entry that is not among the TTP_MAQU rows, then both
    // groups, whose MOTIVO_PARADA values are 0 and NULL.
    QTest::newRow("resource groups, no stop reasons")
        << "dspGrupoRecurso" << "" << "TIPO" << QStringList{"SERVIÇO DE TERCEIROS", "FRESAMENTO", "SOLDA"};
    // The union lists each machine under its own group and again under each alternative one.
    // Machine 7 (group 4), machine 8 (group 5) and machine 7 via the alternative group 5 give "4",
    // "5", "5".
    QTest::newRow("resources under their alternative groups too")
        << "dspRecurso"
        << "SELECT COD_EMPRESA, CODIGO, COD_TP_MAQUINA, NOME, TIPO_MAQUINA, INATIVO FROM TMAQUINA WHERE COD_EMPRESA = :cod_empresa "
           "UNION ALL SELECT A.COD_EMPRESA, A.COD_MAQUINA AS CODIGO, A.COD_TP_SERVICO AS COD_TP_MAQUINA, M.NOME, M.TIPO_MAQUINA, "
           "M.INATIVO FROM TMAQUINA_TS_ALTERNATIVO A JOIN TMAQUINA M ON M.COD_EMPRESA = A.COD_EMPRESA AND M.CODIGO = A.COD_MAQUINA "
           "WHERE A.COD_EMPRESA = :cod_empresa"
        << "COD_TP_MAQUINA" << QStringList{"4", "5", "5"};
    // kFixture has no TKPI_PRO_PRO and no outsourced-service type rows, so both providers open
    // with no rows.
    QTest::newRow("planning text of a process")
        << "dscTKPI_PRO_PRO" << "select PCP_INFORMACOES_DDO from tkpi_pro_pro where COD_PROCESSO = '8811'"
        << "PCP_INFORMACOES_DDO" << QStringList{};
    QTest::newRow("outsourced-service types") << "dspGrupoTerceiro" << "" << "DESCRICAO" << QStringList{};
}

void TestSMProjeto::lookupProviders()
{
    QFETCH(QString, provider);
    QFETCH(QString, commandText);
    QFETCH(QString, column);
    QFETCH(QStringList, expected);
    // The provider is attached directly, with no nested tree. An empty command text leaves the
    // provider's own query in place.
    mv::data::DataSet cds; // plain datasets, as the editor's look-ups are
    cds.setProvider(m_stand->serverClass().provider(provider));
    cds.setCommandText(commandText);
    cds.open();
    QStringList got;
    for (cds.first(); !cds.eof(); cds.next())
        got << cds.fieldByName(column).asString();
    QCOMPARE(got, expected);
}

void TestSMProjeto::saveMarksTheStatistics()
{
    // The mark sets RECALC_INDICADORES_DDO to 1 on the named service only. Service 58 stays NULL,
    // and an unknown service is refused.
    call(connection(), QStringLiteral("TSMProjeto.ResetarDtUltimaEstatisticaDDO"), {{"pCodOS", 57}});
    QCOMPARE(scalar(QStringLiteral("SELECT RECALC_INDICADORES_DDO FROM TOS WHERE CODIGO = 57")).toInt(), 1);
    QVERIFY(scalar(QStringLiteral("SELECT RECALC_INDICADORES_DDO FROM TOS WHERE CODIGO = 58")).isNull());
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, call(connection(), QStringLiteral("TSMProjeto.ResetarDtUltimaEstatisticaDDO"),
                                                    {{"pCodOS", 999}}));
}

// Each forced deletion removes rows whose parent is already gone. While the parent service or
// order still exists, the call is refused, and order 0 stands for every order of the service.
void TestSMProjeto::forcedDeletionsRemoveOnlyOrphans()
{
    const QString tpro = QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTPRO_PRO");
    const QString tserv = QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTServ_Te");
    const QString tosAux = QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTOS_AUX");
    auto count = [this](const char* table) {
        return scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE COD_OS = 57").arg(QString::fromLatin1(table))).toInt();
    };

    // Live rows are never forced out: an existing order, an existing service, a negative order.
    for (const auto& [method, service, order] : {std::tuple{tpro, 57, 1}, std::tuple{tpro, 57, 0}, std::tuple{tserv, 57, 1},
                                                 std::tuple{tserv, 57, -1}, std::tuple{tosAux, 57, 0}}) {
        QVERIFY_THROWS_EXCEPTION(mv::ERemoteError,
                                 call(connection(), method, method == tosAux ? std::initializer_list<std::pair<const char*, QVariant>>{{"ACod_OS", service}}
                                                                             : std::initializer_list<std::pair<const char*, QVariant>>{{"ACod_OS", service}, {"ACod_OS_AUX", order}}));
    }
    // After all five refusals, the 3 processes and 2 requests of service 57 are still there.
    QCOMPARE(count("TPRO_PRO"), 3);
    QCOMPARE(count("TSERV_TE"), 2);

    // Order 1 deleted by an apply that never loaded its processes and requests.
    m_stand->exec(QStringLiteral("DELETE FROM TOS_AUX WHERE COD_OS = 57 AND CODIGO = 1"));
    call(connection(), tpro, {{"ACod_OS", 57}, {"ACod_OS_AUX", 1}});
    call(connection(), tserv, {{"ACod_OS", 57}, {"ACod_OS_AUX", 1}});
    // Removing order 1's processes takes 8811's instruction file with them. Process 8821 belongs
    // to order 2 and stays.
    QCOMPARE(count("TPRO_PRO"), 1); // 8821 of order 2 stays
    QCOMPARE(count("TPRO_PRO_ANEXOS"), 0);
    QCOMPARE(count("TSERV_TE"), 0);

    // The whole service deleted: every order, process and request of it, nothing of service 58.
    m_stand->exec(QStringLiteral("DELETE FROM TOS WHERE CODIGO = 57"));
    call(connection(), tosAux, {{"ACod_OS", 57}});
    call(connection(), tserv, {{"ACod_OS", 57}, {"ACod_OS_AUX", 0}});
    call(connection(), tpro, {{"ACod_OS", 57}, {"ACod_OS_AUX", 0}});
    // Order 2's drawing goes along with the forced deletion of the service's orders.
    QCOMPARE(count("TOS_AUX") + count("TPRO_PRO") + count("TOS_AUX_DESENHOS"), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM TPRO_PRO WHERE COD_OS = 58")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM TOS_AUX WHERE COD_OS = 58")).toInt(), 1);
}

void TestSMProjeto::deletedOrderThenDeletedService()
{
    ScriptedPresenter presenter;
    Tree tree(*m_stand);
    QVERIFY(tree.os.SelectByInc(57));
    QVERIFY(tree.etapa.locate(QStringLiteral("CODIGO"), 1));
    tree.etapa.remove();
    // The completion row was loaded under the order, so the delete carried it into the delta. The
    // apply reports one error, and order 1 is not deleted.
    QCOMPARE(tree.os.applyUpdates(0), 1); // the delete cascade took the completion row along: refused
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM TOS_AUX WHERE COD_OS = 57")).toInt(), 2);
    tree.os.cancelUpdates();

    // The editor keeps the completion row out of the cascade; then the order goes, and the rows it
    // never loaded follow through the forced deletions.
    QVERIFY(tree.etapa.locate(QStringLiteral("CODIGO"), 1));
    // Closing percProjeto before the remove keeps the completion row out of the delta, so this
    // apply succeeds. The presenter's one message is still the refusal above.
    tree.percProjeto.close();
    tree.etapa.remove();
    QCOMPARE(tree.os.applyUpdates(0), 0);
    QCOMPARE(presenter.count(), 1);
    call(connection(), QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTPRO_PRO"), {{"ACod_OS", 57}, {"ACod_OS_AUX", 1}});
    call(connection(), QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTServ_Te"), {{"ACod_OS", 57}, {"ACod_OS_AUX", 1}});
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM TPRO_PRO WHERE COD_OS = 57")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM TSERV_TE WHERE COD_OS = 57")).toInt(), 0);
    // The completion row survives the order's deletion, because TKPI_OS is keyed by service.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM TKPI_OS WHERE COD_OS = 57")).toInt(), 1);

    QVERIFY(tree.os.SelectByInc(57));
    tree.percProjeto.close();
    tree.os.remove();
    QCOMPARE(tree.os.applyUpdates(0), 0);
    // The service's remaining orders go first, then its requests and processes, using order 0 for
    // all of them.
    call(connection(), QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTOS_AUX"), {{"ACod_OS", 57}});
    call(connection(), QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTServ_Te"), {{"ACod_OS", 57}, {"ACod_OS_AUX", 0}});
    call(connection(), QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTPRO_PRO"), {{"ACod_OS", 57}, {"ACod_OS_AUX", 0}});
    QCOMPARE(scalar(QStringLiteral("SELECT (SELECT count(*) FROM TOS WHERE CODIGO = 57) + (SELECT count(*) FROM TOS_AUX "
                                   "WHERE COD_OS = 57) + (SELECT count(*) FROM TPRO_PRO WHERE COD_OS = 57)")).toInt(), 0);
}

// A request is deleted only if no process points at it. Request 2 is unused and goes. Request 1 is
// used by 8812 through COD_SERV_TERCEIRO, so the call succeeds but the row stays. Order 0 is
// refused.
void TestSMProjeto::requestOfADeletedProcess()
{
    const QString method = QStringLiteral("TSMProjeto.ApagarRegistroExcluidoTServ_Te");
    auto requests = [this] { return scalar(QStringLiteral("SELECT group_concat(AUT_, ',') FROM TSERV_TE WHERE COD_OS = 57")).toString(); };
    call(connection(), method, {{"ACod_OS", 57}, {"ACod_OS_Aux", 1}, {"AAUT_", 2}});
    QCOMPARE(requests(), u"1"_qs);
    call(connection(), method, {{"ACod_OS", 57}, {"ACod_OS_Aux", 1}, {"AAUT_", 1}}); // process 8812 still uses it
    QCOMPARE(requests(), u"1"_qs);
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, call(connection(), method, {{"ACod_OS", 57}, {"ACod_OS_Aux", 0}, {"AAUT_", 1}}));
    QCOMPARE(requests(), u"1"_qs);
}

// Finishing stamps the current date. Finishing an already finished process keeps its stamp.
// Unfinishing clears the date. Any flag other than 0 or 1 is refused, as is an unknown process,
// and both leave the state unchanged.
void TestSMProjeto::finishProcess()
{
    const QString method = QStringLiteral("TSMProjeto.FinalizarProcesso");
    auto state = [this] {
        return scalar(QStringLiteral("SELECT FINALIZADO || '|' || coalesce(DT_FINALIZACAO, '') FROM TPRO_PRO WHERE CODIGO = 8811")).toString();
    };
    call(connection(), method, {{"pProcesso", 8811}, {"pFinalizado", 1}});
    const QString finished = state();
    // Only the date prefix is compared, because the stamp also carries the current time.
    QVERIFY2(finished.startsWith(QStringLiteral("1|") + QDate::currentDate().toString(Qt::ISODate)), qPrintable(finished));
    m_stand->exec(QStringLiteral("UPDATE TPRO_PRO SET DT_FINALIZACAO = '2020-01-02 03:04:05' WHERE CODIGO = 8811"));
    call(connection(), method, {{"pProcesso", 8811}, {"pFinalizado", 1}});
    QCOMPARE(state(), u"1|2020-01-02 03:04:05"_qs); // finishing again keeps the moment
    call(connection(), method, {{"pProcesso", 8811}, {"pFinalizado", 0}});
    QCOMPARE(state(), u"0|"_qs);

    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, call(connection(), method, {{"pProcesso", 8811}, {"pFinalizado", 2}}));
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, call(connection(), method, {{"pProcesso", 9999}, {"pFinalizado", 1}}));
    QCOMPARE(state(), u"0|"_qs);
}

void TestSMProjeto::burndown()
{
    const auto m = call(connection(), QStringLiteral("TSMProjeto.GetOSBurndown"), {{"pCodEmpresa", 1}, {"pCodOS", 57}});
    // The result comes back as an encoded memory table in pDados, which decodeMemTable turns into
    // field definitions and rows.
    const mv::data::DataPacket table = mv::data::decodeMemTable(m->paramByName(QStringLiteral("pDados")).asString());
    QCOMPARE(table.def.fields.size(), 3);
    QCOMPARE(table.def.fields[0].name, u"Data"_qs);
    QCOMPARE(table.def.fields[1].name, u"PorcentagemIdeal"_qs);
    QCOMPARE(table.def.fields[2].name, u"PorcentagemReal"_qs);
    // Entry is 10 days ago and delivery 10 days ahead. Both ends are included, giving 21 rows, and
    // row i is day i − 10.
    QCOMPARE(int(table.rows.size()), 21); // one point a day from the entry to the delivery

    // 40 planned hours; 3 h five days ago, 2 h three days ago (the stop does not count), 5 h yesterday.
    const QDate today = QDate::currentDate();
    // real is a null QVariant where the day is still ahead and the column must be null.
    struct Point {
        int day;
        double ideal;
        QVariant real;
    };
    // The ideal line falls 5 points a day, from 100 at entry to 0 at delivery. The real line is
    // the share of the 40 planned hours still open. At day −5, 3 h logged gives 37/40 = 92.5. At
    // day −3, 2 h more gives 87.5; the 4 h stop does not count. Yesterday's 5 h leaves 30/40 = 75
    // today.
    for (const Point& p : {Point{-10, 100, 100.0}, Point{-5, 75, 92.5}, Point{-3, 65, 87.5}, Point{0, 50, 75.0},
                           Point{10, 0, QVariant()}}) {
        const mv::data::PacketRow& row = table.rows[size_t(p.day + 10)];
        QCOMPARE(row.values[0].toString(), today.addDays(p.day).toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(row.values[1].toDouble(), p.ideal);
        QCOMPARE(row.values[2].isNull(), p.real.isNull());
        if (!p.real.isNull())
            QCOMPARE(row.values[2].toDouble(), p.real.toDouble());
    }

    // A late service: entered six days ago, due four days ago, half its hours logged yesterday.
    m_stand->exec(QStringLiteral(
        "UPDATE TOS SET DT_ENTRADA = date('now', 'localtime', '-6 days'), DT_PREVISTA = date('now', 'localtime', '-4 days') "
        "WHERE CODIGO = 58; INSERT INTO TCTRL_PH (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_BARR, DATA, TOTAL_HS) "
        "VALUES (9, 1, 58, 1, '8831', date('now', 'localtime', '-1 days'), 2)"));
    const auto late = call(connection(), QStringLiteral("TSMProjeto.GetOSBurndown"), {{"pCodEmpresa", 1}, {"pCodOS", 58}});
    const mv::data::DataPacket lateTable = mv::data::decodeMemTable(late->paramByName(QStringLiteral("pDados")).asString());
    // For the late service, the six points run from entry, six days ago, to yesterday. The ideal
    // line reaches 0 at the due date (row 2) and stays there. The 2 logged hours of 8831's 4 leave
    // 50 open.
    QCOMPARE(int(lateTable.rows.size()), 6);
    QCOMPARE(lateTable.rows[2].values[1].toDouble(), 0.0); // due date
    QCOMPARE(lateTable.rows[5].values[0].toString(), today.addDays(-1).toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(lateTable.rows[5].values[1].toDouble(), 0.0);
    QCOMPARE(lateTable.rows[5].values[2].toDouble(), 50.0);

    // An unknown service is refused rather than answered with an empty table.
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError,
                             call(connection(), QStringLiteral("TSMProjeto.GetOSBurndown"), {{"pCodEmpresa", 1}, {"pCodOS", 999}}));
}

QTEST_GUILESS_MAIN(TestSMProjeto)
#include "tst_smprojeto.moc"

// The rules of a service's orders and processes against the stand-in: quantities and hours, the
// process checks, resources, outsourced requests, the process order, the delete guard, the time logs and planning-queue text of a process, and the two panels over them.

#include "DataSetModel.h"
#include "DataSource.h"
#include "DateTimeValue.h"
#include "Exceptions.h"
#include "FailureOf.h"
#include "Field.h"
#include "ProjetoAndamento.h"
#include "ProjetoColunaLookup.h"
#include "ProjetoEtapas.h"
#include "ProjetoFixture.h"
#include "ProjetoPainelTerceiros.h"
#include "ProviderConnection.h"
#include "ScriptedPresenter.h"
#include "StandInServer.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridColumn.h"
#include "uInterceptorMemtable.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using mv::data::FieldType;
using testing::failureOf;

namespace {

// Service 57: order 1 with processes 8811 (SEQ 10, two logs), 8812 (SEQ 20, outsourced with request
// 1) and 8813 (SEQ 30); request 2 of that order belongs to no process. Order 2 with process 8821.
const char* const kFixture = R"(
    INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, QTDE, DT_PREVISTA, COD_STATUS)
    VALUES (1, 57, '57', 'MOLDE', 1, 1, '2030-05-02 00:00:00', 1);
    INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS) VALUES
      (1, 57, 1, '57/001', 'BASE', 1, 1), (1, 57, 2, '57/002', 'TAMPA', 1, 1);
    INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, CODIGO, SEQ, TAREFA_TITULO, COD_TP_SERVICO, COD_MAQUINA,
                          MAQUINA, HR_ESTIMADAS_UNI, HR_ESTIMADAS, TEMPO_SETUP, COD_SERV_TERCEIRO, TRAVAR_HR_TOTAL, FINALIZADO) VALUES
      (1, 57, 1, 8811, 8811, 10, 'FRESAR', 4, 7, 'CENTRO 01', 1, 1, '1899-12-30 00:00:00', NULL, 0, 0),
      (1, 57, 1, 8812, 8812, 20, 'TEMPERA', 1, NULL, NULL, 3, 3, NULL, 1, 1, 0),
      (1, 57, 1, 8813, 8813, 30, 'RETIFICAR', 4, 7, 'CENTRO 01', 2, 2, NULL, NULL, 0, 0),
      (1, 57, 2, 8821, 8821, 10, 'TORNEAR', 5, 8, 'SOLDA 01', 1, 1, NULL, NULL, 0, 0);
    INSERT INTO TSERV_TE (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, N_SERVICO, ENVIADO) VALUES
      (1, 57, 1, 1, '57', 0), (1, 57, 1, 2, '57', 0);
    INSERT INTO TNAO_CONFORMIDADE (COD_EMPRESA, CODIGO, NOME) VALUES (1, 1, 'RISCO');
    INSERT INTO TCTRL_PH (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_BARR, FUNCIONARIO, DATA, INICIO, TOTAL_HS,
                          COD_TP_NAO_CONFORMIDADE, CAMPO_ADICIONAL_2) VALUES
      (1, 1, 57, 1, '8811', 'ANA', '2030-01-03 00:00:00', '08:00:00', 2.25, 1, 'L7'),
      (2, 1, 57, 1, '8811', 'RUI', '2030-01-02 00:00:00', '08:00:00', 1.5, NULL, NULL),
      (3, 1, 57, 2, '8821', 'ANA', '2030-01-02 00:00:00', '08:00:00', 4, NULL, NULL);
    INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA) VALUES
      (1, 4, 'FRESAMENTO', 0, 0), (1, 5, 'SOLDA', 0, NULL);
    INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, TIPO_MAQUINA, INATIVO) VALUES
      (1, 7, 'CENTRO 01', 4, 'FRESAMENTO', 0), (1, 8, 'SOLDA 01', 5, 'SOLDA', 0), (1, 9, 'SOLDA VELHA', 5, 'SOLDA', 1);
    INSERT INTO TMAQUINA_TS_ALTERNATIVO (COD_EMPRESA, COD_MAQUINA, COD_TP_SERVICO) VALUES (1, 7, 5);
    INSERT INTO TSUB_GRUPO_SERV_TER (COD_EMPRESA, CODIGO, DESCRICAO, COD_GRUPO_SERV_TER, FORNECEDOR_PADRAO, COD_FORNECEDOR_PADRAO)
      VALUES (1, 3, 'TEMPERA A VACUO', 1, 'TERMOTEC', 12);
    INSERT INTO TKPI_PRO_PRO (COD_EMPRESA, COD_PROCESSO, PCP_INFORMACOES_DDO) VALUES (1, 8813, 'FILA 2'), (1, 8811, '  ');
    UPDATE TCFG_SER SET CAMPO_ADC_REFERENCIA1 = NULL, CAMPO_ADC_REFERENCIA2 = 'LOTE', CAMPO_ADC_REFERENCIA3 = '' WHERE COD_EMPRESA = 1;
)";

/// The editor's datasets as the window declares the fields these rules hook into.
struct Editor {
    // The service set carries the order set nested in it, and the order set carries the process
    // and request sets, so one applyUpdates on os sends orders, processes and requests together,
    // as the quantity and outsourced checks rely on.
    TMvClientDataSet os, etapa, processo, servTe, recurso, andamento, kpi;
    mv::data::DataSet grupos, tipos, camposAdicionais, hsRealizadas;
    TMvClientDataSet parceiros;
    // Memory table with only the full order code and the description, created empty; the time-log
    // checks append a row to it so that the missing description blocks the expansion.
    TFDMemTable mirror;
    // Built last in the constructor, once every dataset pointer and callback is in place, and then
    // installed before any dataset is opened.
    std::unique_ptr<TProjetoEtapas> rules;
    // Each entry is {service, order, request AUT_}, as handed to the ServTerceiroExcluido callback
    // when a process is deleted with its outsourced request.
    QList<QList<int>> deletedRequests;
    // Travar appends its text and Destravar appends "-", so one balanced lock and unlock shows as
    // the lock text followed by "-".
    QStringList locks;
    // Keeps the arguments of DialogoOkCancelCheck that the planning-queue checks compare; the two
    // unnamed string arguments are dropped.
    struct Check {
        QString message, caption, title;
        bool checkBox, ok, cancel;
    };
    QList<Check> checks;
    // A second connection, to the TSMConfiguracao server class over the stand's own connection,
    // feeds the additional-field captions from TCFG_SER.
    std::unique_ptr<mv::net::ProviderConnection> config;

    explicit Editor(StandInServer& stand)
    {
        // open() later picks service 57 out of this full SELECT with SelectByInc.
        stand.bind(os, QStringLiteral("dspCadastro"), QStringLiteral("TOS"));
        os.setCommandText(QStringLiteral("SELECT * FROM TOS"));
        // Fields are declared here with the types the rules read; QTDE as Float lets a fractional
        // service quantity such as 2.5 reach the rules.
        os.addField(QStringLiteral("QTDE"), FieldType::Float);
        StandInServer::bindNested(etapa, QStringLiteral("cdsEtapa"), os, QStringLiteral("qryTOS_AUX"), QStringLiteral("TOS_AUX"));
        etapa.addField(QStringLiteral("QTDE_UN"), FieldType::Float);
        etapa.addField(QStringLiteral("SUBTITULO"), FieldType::String, 100);
        StandInServer::bindNested(processo, QStringLiteral("cdsProcesso"), etapa, QStringLiteral("qryTPRO_PRO"),
                                  QStringLiteral("TPRO_PRO"));
        // AUT_ is the generated key: the new-record handler below copies it into CODIGO and starts
        // SEQ at 40, after the fixture's 10, 20 and 30.
        processo.setNomeCampoInc(QStringLiteral("AUT_"));
        // Navigation follows SEQ, so a swap of SEQ values also changes which process sits above or
        // below.
        processo.setIndexFieldNames(QStringLiteral("SEQ"));
        processo.addField(QStringLiteral("TEMPO_SETUP"), FieldType::DateTime);
        processo.addField(QStringLiteral("HR_ESTIMADAS_UNI"), FieldType::Float);
        processo.addField(QStringLiteral("HR_ESTIMADAS"), FieldType::Float);
        processo.addField(QStringLiteral("HS_REALIZADAS"), FieldType::Float);
        processo.addField(QStringLiteral("COD_MAQUINA"), FieldType::Integer);
        processo.addField(QStringLiteral("TRAVAR_HR_TOTAL"), FieldType::Integer);
        processo.addField(QStringLiteral("COD_TP_SERVICO"), FieldType::Integer);
        processo.events.onNewRecord = [this](mv::data::DataSet&) {
            processo.fieldByName(u"CODIGO").setValue(processo.fieldByName(u"AUT_").value());
            processo.fieldByName(u"SEQ").setAsFloat(40);
        };
        StandInServer::bindNested(servTe, QStringLiteral("cdsServ_te"), etapa, QStringLiteral("qryServ_te"),
                                  QStringLiteral("TSERV_TE"));
        servTe.setNomeCampoInc(QString());

        // These sets are top-level, not nested, so they are not part of the service's apply; the
        // time logs are applied on their own.
        stand.bind(recurso, QStringLiteral("dspRecurso"), QStringLiteral("TMAQUINA"));
        stand.bind(andamento, QStringLiteral("dspPesquisa"), QStringLiteral("TCTRL_PH"));
        stand.bind(kpi, QStringLiteral("dscTKPI_PRO_PRO"), QStringLiteral("TKPI_PRO_PRO"));
        stand.bind(parceiros, QStringLiteral("dspParceiroNegocio"), QStringLiteral("TCLIENTE"));
        // Plain datasets take their provider straight from the stand's server class through
        // bindPlain.
        bindPlain(stand, grupos, QStringLiteral("dspGrupoRecurso"));
        bindPlain(stand, tipos, QStringLiteral("dspGrupoTerceiro"));
        config = std::make_unique<mv::net::ProviderConnection>();
        config->setServerClassName(QStringLiteral("TSMConfiguracao"));
        config->setConnection(&stand.connection());
        // This dspCadastro belongs to the configuration server class and reads TCFG_SER, not the
        // service table bound above under the same provider name.
        camposAdicionais.setProvider(providerOf(*config, QStringLiteral("dspCadastro")));
        camposAdicionais.setCommandText(QStringLiteral("SELECT * FROM TCFG_SER"));

        mirror.addField(QStringLiteral("COD_OS_COMPLETO"), FieldType::String, 13);
        mirror.addField(QStringLiteral("SUBTITULO"), FieldType::String, 100);
        mirror.createDataSet();

        // hsRealizadas is handed over but never opened in these checks.
        TProjetoEtapasDataSets sets;
        sets.cdsCadastro = &os;
        sets.cdsEtapa = &etapa;
        sets.cdsProcesso = &processo;
        sets.cdsServ_te = &servTe;
        sets.cdsGrupoRecurso = &grupos;
        sets.cdsRecurso = &recurso;
        sets.cdsGrupoTerceiros = &tipos;
        sets.cdsParceiroNegocio = &parceiros;
        sets.cdsAndamento = &andamento;
        sets.cdsHsRealizadas = &hsRealizadas;
        sets.cdsTKPIPRO_PRO = &kpi;
        sets.cdsCamposAdicionais = &camposAdicionais;
        sets.MemTbEtapas = &mirror;
        // Only four callbacks are set here; PesquisarFornecedor and AlterarAndamento are assigned
        // later, per check, through rules->UI().
        TProjetoEtapasUI ui;
        ui.Travar = [this](const QString& text) { locks << text; };
        ui.Destravar = [this] { locks << QStringLiteral("-"); };
        ui.ServTerceiroExcluido = [this](int os, int osAux, int aut) { deletedRequests.append({os, osAux, aut}); };
        ui.DialogoOkCancelCheck = [this](const QString& message, const QString& caption, const QString&, const QString& title,
                                         const QString&, bool checkBox, bool ok, bool cancel) {
            checks.append({message, caption, title, checkBox, ok, cancel});
        };
        rules = std::make_unique<TProjetoEtapas>(sets, ui);
        // Must run before open(): the checks expect field changes made afterwards to trigger the
        // rules' recalculations and checks.
        rules->Instalar();
    }

    // Returns the provider the connection holds under that name.
    static std::shared_ptr<mv::data::Provider> providerOf(mv::net::ProviderConnection& connection, const QString& name)
    {
        return connection.provider(name);
    }
    static void bindPlain(StandInServer& stand, mv::data::DataSet& ds, const QString& provider)
    {
        ds.setProvider(providerOf(stand.serverClass(), provider));
    }

    /// Service 57 open in edit, on order `order`, with the look-up lists loaded.
    void open(int order = 1)
    {
        // The group list stays filtered to active groups for the whole check.
        grupos.open();
        grupos.setFilter(QStringLiteral("INATIVO = 0"));
        grupos.setFiltered(true);
        tipos.open();
        camposAdicionais.open();
        // A failing QVERIFY returns from this helper only; the calling check is marked failed but
        // carries on.
        QVERIFY(os.SelectByInc(57));
        // Builds the resource list with alternative groups; for this fixture it yields 7@4, 7@5
        // and 8@5, because machine 7 also serves group 5 and inactive machine 9 is left out.
        rules->listaDeRecursosUnion();
        // Orders are 1 (processes 8811 to 8813) and 2 (process 8821); the nested process set then
        // holds only that order's processes.
        QVERIFY(etapa.locate(QStringLiteral("CODIGO"), order));
        // The service is left in edit, so field changes land in the nested tree until
        // applyUpdates.
        os.edit();
    }
    // Searches only the processes of the current order, since the process set is nested on it.
    void goToProcess(int codigo) { QVERIFY(processo.locate(QStringLiteral("CODIGO"), codigo)); }
    // f and s read the current process row, so call goToProcess first.
    double f(const char* name) { return processo.fieldByName(QString::fromLatin1(name)).asFloat(); }
    QString s(const char* name) { return processo.fieldByName(QString::fromLatin1(name)).asString(); }
};

} // namespace

class TestProjetoEtapas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMProjeto"), QString::fromUtf8(kFixture), StandInServer::Setup());
    }
    void cleanup() { m_stand.reset(); }

    void hoursTexts_data();
    void hoursTexts();
    void setupTexts_data();
    void setupTexts();
    void quantitiesFlowToOrdersAndTimes_data();
    void quantitiesFlowToOrdersAndTimes();
    void lotBoxTogglesOutsideGroupOne();
    void checksBeforePost();
    void resourceNamesFollowTheirCodes();
    void resourceListWithAlternativeGroups();
    void outsourcedRequestFollowsTheGroup();
    void outsourcedPanelFields();
    void deleteGuard();
    void moveProcessSwapsAllOrNothing();
    void timeLogs();
    void planningQueueText_data();
    void planningQueueText();
    void panelsShowWhatTheRulesHold();
    void outsourcedChangesReachTheServerWithTheSave();

private:
    // Reads the stand's stored rows directly, so it shows what an apply actually wrote, not the
    // client cache.
    QVariant scalar(const QString& sql) const { return m_stand->scalar(sql); }
    std::unique_ptr<StandInServer> m_stand;
};

// Decimal hours become H:MM:SS after rounding to whole seconds: 0.9999999 h is 3599.99964 s, which
// rounds to 3600 s and gives 01:00:00, never 00:59:60; 59.6 s rounds to 60 s and gives 00:01:00;
// 100.25 h keeps all three hour digits; a negative value gets a leading sign.
void TestProjetoEtapas::hoursTexts_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "00:00:00";
    QTest::newRow("half past six") << 6.5 << "06:30:00";
    QTest::newRow("a hair under an hour rounds up, never 00:59:60") << 0.9999999 << "01:00:00";
    QTest::newRow("59.6 seconds round up") << (59.6 / 3600.0) << "00:01:00";
    QTest::newRow("past 99 hours") << 100.25 << "100:15:00";
    QTest::newRow("negative") << -1.5 << "-01:30:00";
}

void TestProjetoEtapas::hoursTexts()
{
    QFETCH(double, hours);
    QFETCH(QString, text);
    QCOMPARE(FormatarHorasTexto(hours), text);
}

// Setup times are stored as a date-time offset from DataZeroSetup; 23:59:59 is 86399 seconds after
// it.
void TestProjetoEtapas::setupTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("seconds"); // -1: null; -2: refused
    QTest::addColumn<QString>("shown");
    QTest::newRow("half an hour") << "00:30:00" << 1800 << "00:30:00";
    QTest::newRow("mask blanks") << "  :  :  " << -1 << "";
    QTest::newRow("just under a day") << "23:59:59" << 86399 << "23:59:59";
    QTest::newRow("a day is refused") << "24:00:00" << -2 << "";
    QTest::newRow("26 hours are refused") << "26:00:00" << -2 << "";
}

void TestProjetoEtapas::setupTexts()
{
    QFETCH(QString, typed);
    QFETCH(int, seconds);
    QFETCH(QString, shown);
    // A refused text must throw with the 24-hour message, and nothing is left to round-trip.
    if (seconds == -2) {
        QCOMPARE(failureOf([&] { TextoParaTempoSetup(typed); }), u"O tempo de setup deve ser menor que 24 horas!"_qs);
        return;
    }
    // Mask blanks store null, which shows back as an empty text.
    const QVariant stored = TextoParaTempoSetup(typed);
    QCOMPARE(stored.isNull(), seconds == -1);
    if (seconds >= 0)
        QCOMPARE(DataZeroSetup().secsTo(stored.toDateTime()), seconds);
    QCOMPARE(TempoSetupParaTexto(stored), shown);
    // A stored value of a day or more (written elsewhere) shows its whole hours.
    QCOMPARE(TempoSetupParaTexto(DataZeroSetup().addSecs(26 * 3600 + 61)), u"26:01:01"_qs);
}

void TestProjetoEtapas::quantitiesFlowToOrdersAndTimes_data()
{
    QTest::addColumn<double>("service");
    QTest::addColumn<double>("perUnit");
    QTest::addColumn<bool>("lot");
    QTest::addColumn<double>("pieces");
    QTest::addColumn<double>("hours");
    QTest::addColumn<QString>("hoursText");
    QTest::newRow("3 x 2 pieces, 30 min setup + 6 x 1 h") << 3.0 << 2.0 << false << 6.0 << 6.5 << "06:30:00";
    QTest::newRow("per lot: setup + one unit time") << 3.0 << 2.0 << true << 6.0 << 1.5 << "01:30:00";
    QTest::newRow("service quantity 2.5 reads as 3") << 2.5 << 2.0 << false << 6.0 << 6.5 << "06:30:00";
    QTest::newRow("1.5 pieces count as 2 in the times") << 3.0 << 0.5 << false << 1.5 << 2.5 << "02:30:00";
}

void TestProjetoEtapas::quantitiesFlowToOrdersAndTimes()
{
    QFETCH(double, service);
    QFETCH(double, perUnit);
    QFETCH(bool, lot);
    QFETCH(double, pieces);
    QFETCH(double, hours);
    QFETCH(QString, hoursText);
    Editor e(*m_stand);
    e.open();
    // Units per order are set before the service quantity, so the recalculation picks them up.
    e.etapa.edit();
    e.etapa.fieldByName(u"QTDE_UN").setAsFloat(perUnit);
    e.etapa.post();
    e.goToProcess(8811);
    e.processo.edit();
    // Text input goes through the setup-time parsing, giving half an hour.
    e.processo.fieldByName(u"TEMPO_SETUP").setText(QStringLiteral("00:30:00"));
    e.processo.fieldByName(u"TRAVAR_HR_TOTAL").setAsInteger(lot ? 1 : 0);
    e.processo.fieldByName(u"HR_ESTIMADAS_UNI").setText(QStringLiteral("01:00:00"));
    e.processo.post();

    // This single field change recalculates every order and process of the service.
    e.os.fieldByName(u"QTDE").setAsFloat(service);
    // The recalculation locks the form with its message and unlocks it once.
    QCOMPARE(e.locks, QStringList({QStringLiteral("Calculando quantidades..."), QStringLiteral("-")}));
    QVERIFY(!e.rules->FormLock());
    // The order cursor is put back on the first order after walking all of them.
    QCOMPARE(e.etapa.recNo(), 1);
    QCOMPARE(e.etapa.fieldByName(u"QTDE_PECAS").asFloat(), pieces);
    e.goToProcess(8811);
    QCOMPARE(e.f("HR_ESTIMADAS"), hours);
    QCOMPARE(e.f("TOTAL_HRS"), hours);
    QCOMPARE(e.s("TOTAL_HRS_TIME"), hoursText);
    QCOMPARE(e.s("ESTIMATIVA_TIME_UNI"), u"01:00:00"_qs);
    QCOMPARE(e.processo.fieldByName(u"HR_ESTIMADAS").text(), hoursText);
    // Every order follows, and so does the other order's process.
    QVERIFY(e.etapa.locate(QStringLiteral("CODIGO"), 2));
    QCOMPARE(e.etapa.fieldByName(u"QTDE_PECAS").asFloat(), QuantidadeInteira(service));
    QCOMPARE(e.processo.fieldByName(u"HR_ESTIMADAS").asFloat(), QuantidadeInteira(service));

    // The whole tree goes to the server in one apply.
    QCOMPARE(e.os.applyUpdates(0), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT TOTAL_HRS_TIME FROM TPRO_PRO WHERE CODIGO = 8811")).toString(), hoursText);
    QCOMPARE(scalar(QStringLiteral("SELECT QTDE_PECAS FROM TOS_AUX WHERE COD_OS = 57 AND CODIGO = 1")).toDouble(), pieces);
}

void TestProjetoEtapas::lotBoxTogglesOutsideGroupOne()
{
    Editor e(*m_stand);
    e.open();
    // Order 1 has one unit per order, so 3 pieces; 2 h each with no setup gives 6 h.
    e.os.fieldByName(u"QTDE").setAsFloat(3); // 3 pieces
    e.goToProcess(8813);                     // 2 h per piece, no setup
    QCOMPARE(e.f("HR_ESTIMADAS"), 6.0);
    // Clicking the lot box sets the flag and leaves a single unit time, 2 h.
    e.rules->TempoPorLoteClicado();
    QCOMPARE(e.processo.fieldByName(u"TRAVAR_HR_TOTAL").asInteger(), 1);
    QCOMPARE(e.f("HR_ESTIMADAS"), 2.0);
    // Changing the service quantity again: 4 pieces, the lot keeps its one unit time.
    e.processo.post();
    // With the flag still set, 4 pieces keep 2 h; clicking again clears the flag and gives 4 × 2 =
    // 8 h.
    e.os.fieldByName(u"QTDE").setAsFloat(4);
    e.goToProcess(8813);
    QCOMPARE(e.f("HR_ESTIMADAS"), 2.0);
    e.rules->TempoPorLoteClicado();
    QCOMPARE(e.f("HR_ESTIMADAS"), 8.0);
    // The grid's box writes the flag itself: the times follow.
    e.processo.fieldByName(u"TRAVAR_HR_TOTAL").setAsInteger(1);
    QCOMPARE(e.f("HR_ESTIMADAS"), 2.0);
    e.processo.post();

    // Outsourced: the box is read-only and the flag stays 1 with hours text in TOTAL_HRS_TIME.
    e.goToProcess(8812);
    QVERIFY(e.rules->TempoPorLoteSomenteLeitura());
    e.rules->TempoPorLoteClicado();
    QCOMPARE(e.processo.fieldByName(u"TRAVAR_HR_TOTAL").asInteger(), 1);
    e.processo.edit();
    QVERIFY_THROWS_EXCEPTION(mv::EAbort, e.processo.fieldByName(u"TRAVAR_HR_TOTAL").setAsInteger(0));
    QCOMPARE(e.processo.fieldByName(u"TRAVAR_HR_TOTAL").asInteger(), 1);
    e.processo.cancel();
    // Its HR_ESTIMADAS of 3 shows as 03:00:00.
    QCOMPARE(e.s("TOTAL_HRS_TIME"), u"03:00:00"_qs);
}

void TestProjetoEtapas::checksBeforePost()
{
    Editor e(*m_stand);
    e.open();
    e.goToProcess(8813);
    e.processo.edit();
    e.processo.fieldByName(u"HR_ESTIMADAS_UNI").setAsFloat(0);
    // The post is refused and the row stays in edit, so the user can correct it in place.
    QCOMPARE(failureOf([&] { e.processo.post(); }), u"O processo deve ter um tempo de operação maior que zero!"_qs);
    QCOMPARE(e.processo.state(), mv::data::DataSetState::Edit);
    e.processo.fieldByName(u"HR_ESTIMADAS_UNI").setText(QStringLiteral("00:45:00"));
    e.processo.fieldByName(u"TEMPO_SETUP").setText(QStringLiteral("00:10:00"));
    // A code of 0 leaves the resource lock at 0, unlike a real resource code, which sets it to 1.
    e.processo.fieldByName(u"COD_MAQUINA").setValue(0);
    QCOMPARE(e.processo.fieldByName(u"TRAVAR_MAQUINA").asInteger(), 0);
    e.processo.post();
    QCOMPARE(e.s("ESTIMATIVA_TIME_UNI"), u"00:45:00"_qs);
    // The 10-minute setup is kept as 600 seconds after the zero date.
    QCOMPARE(e.processo.fieldByName(u"TEMPO_SETUP_TIME").asDateTime(), DataZeroSetup().addSecs(600));
    QCOMPARE(e.processo.fieldByName(u"TRAVAR_MAQUINA").asInteger(), 0);
    e.processo.edit();
    // Clearing the resource code clears its name on post.
    e.processo.fieldByName(u"COD_MAQUINA").clear();
    e.processo.post();
    QVERIFY(e.processo.fieldByName(u"MAQUINA").isNull());
}

void TestProjetoEtapas::resourceNamesFollowTheirCodes()
{
    Editor e(*m_stand);
    e.open();
    // The user picks SOLDA 01 for one process in the grid...
    e.goToProcess(8813);
    e.processo.edit();
    // Moving from group 4 to group 5 drops the resource chosen for the old group.
    e.processo.fieldByName(u"COD_TP_SERVICO").setAsInteger(5);
    QVERIFY(e.processo.fieldByName(u"COD_MAQUINA").isNull()); // a group change clears the resource
    QVERIFY(e.processo.fieldByName(u"MAQUINA").isNull());
    // The name is chosen first and its code then written; a real code sets the resource lock to 1.
    e.rules->RecursoEscolhido(QStringLiteral("SOLDA 01"));
    e.processo.fieldByName(u"COD_MAQUINA").setAsInteger(8);
    QCOMPARE(e.processo.fieldByName(u"TRAVAR_MAQUINA").asInteger(), 1);
    e.processo.post();
    QCOMPARE(e.s("MAQUINA"), u"SOLDA 01"_qs);
    QCOMPARE(e.s("TIPOSERVICO"), u"SOLDA"_qs);
    // ...then edits another one: it keeps its own resource's name.
    e.goToProcess(8811);
    e.processo.edit();
    e.processo.fieldByName(u"TAREFA_TITULO").setAsString(QStringLiteral("FRESAR TOPO"));
    e.processo.post();
    QCOMPARE(e.s("MAQUINA"), u"CENTRO 01"_qs);
    QCOMPARE(e.s("TIPOSERVICO"), u"FRESAMENTO"_qs);
}

void TestProjetoEtapas::resourceListWithAlternativeGroups()
{
    Editor e(*m_stand);
    // Order 2, whose process 8821 is in group 5.
    e.open(2);
    QStringList all;
    for (e.recurso.first(); !e.recurso.eof(); e.recurso.next())
        all << QStringLiteral("%1@%2").arg(e.recurso.fieldByName(u"CODIGO").asInteger()).arg(e.recurso.fieldByName(u"COD_TP_MAQUINA").asInteger());
    all.sort();
    QCOMPARE(all, QStringList({"7@4", "7@5", "8@5"})); // the inactive one left out

    // The filter offers group 5's resources: 8 itself and 7 through its alternative group, with
    // one row each.
    e.goToProcess(8821); // group 5
    QVERIFY(e.rules->PodeEditarRecurso());
    e.rules->FiltrarRecursosDoProcesso();
    QStringList offered;
    for (e.recurso.first(); !e.recurso.eof(); e.recurso.next())
        offered << e.recurso.fieldByName(u"NOME").asString();
    QCOMPARE(offered.size(), 2);
    QVERIFY(offered.contains(u"CENTRO 01"_qs));
    // Restoring brings back all three rows of the union list.
    e.rules->RestaurarFiltroRecursos();
    QCOMPARE(e.recurso.recordCount(), 3);
    e.processo.edit();
    // Without a group there is nothing to filter by, so the resource cannot be edited; cancel
    // discards the change.
    e.processo.fieldByName(u"COD_TP_SERVICO").clear();
    QVERIFY(!e.rules->PodeEditarRecurso());
    e.processo.cancel();
}

void TestProjetoEtapas::outsourcedRequestFollowsTheGroup()
{
    Editor e(*m_stand);
    e.open();
    e.goToProcess(8813);
    e.processo.edit();
    // Group 1 makes the process outsourced: a request is appended to the order and linked to the
    // process.
    e.processo.fieldByName(u"COD_TP_SERVICO").setAsInteger(1);
    QVERIFY(e.rules->PainelTerceirosVisivel());
    QCOMPARE(e.servTe.recordCount(), 3);
    // The new request takes AUT_ 3, after the fixture's 1 and 2, the service number and the full
    // order code, is marked as not sent, and is dated now; the date is compared as naive local
    // time with a one-minute tolerance.
    QCOMPARE(e.servTe.fieldByName(u"AUT_").asInteger(), 3);
    QCOMPARE(e.servTe.fieldByName(u"N_SERVICO").asString(), u"57"_qs);
    QCOMPARE(e.servTe.fieldByName(u"COD_OS_COMPLETO").asString(), u"57/001"_qs);
    QCOMPARE(e.servTe.fieldByName(u"ENVIADO").asInteger(), 0);
    QVERIFY(qAbs(e.servTe.fieldByName(u"DATA").asDateTime().secsTo(mv::data::asNaive(QDateTime::currentDateTime()))) < 60);
    // The process is linked to request 3, set as per lot with one unit (a day, as the panel shows
    // it), and flagged as outsourced and as not logged at the collector.
    QCOMPARE(e.processo.fieldByName(u"COD_SERV_TERCEIRO").asInteger(), 3);
    QCOMPARE(e.processo.fieldByName(u"TRAVAR_HR_TOTAL").asInteger(), 1);
    QCOMPARE(e.f("HR_ESTIMADAS_UNI"), 1.0);
    QCOMPARE(e.processo.fieldByName(u"TP_SERVICO_COMO_SER_TER").asInteger(), 1);
    QCOMPARE(e.processo.fieldByName(u"NAO_APONTAR_COLETOR").asInteger(), 1);
    e.processo.post();
    QCOMPARE(e.os.applyUpdates(0), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COD_OS_COMPLETO FROM TSERV_TE WHERE COD_OS = 57 AND COD_OS_AUX = 1 AND AUT_ = 3")).toString(),
             u"57/001"_qs);

    // Back to an ordinary group: the request goes after the post, and the panel with it.
    e.os.edit();
    e.goToProcess(8813);
    e.processo.edit();
    // Returning to group 4 hides the panel and clears both outsourced flags at once, but the link
    // and the request stay until the post.
    e.processo.fieldByName(u"COD_TP_SERVICO").setAsInteger(4);
    QVERIFY(!e.rules->PainelTerceirosVisivel());
    QCOMPARE(e.processo.fieldByName(u"TP_SERVICO_COMO_SER_TER").asInteger(), 0);
    QCOMPARE(e.processo.fieldByName(u"NAO_APONTAR_COLETOR").asInteger(), 0);
    e.processo.post();
    // After the post the link is null and request 3 is gone from the client, and after the apply
    // from the server as well.
    QVERIFY(e.processo.fieldByName(u"COD_SERV_TERCEIRO").isNull());
    QCOMPARE(e.servTe.recordCount(), 2);
    QVERIFY(!e.servTe.locate(QStringLiteral("AUT_"), 3));
    QCOMPARE(e.os.applyUpdates(0), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM TSERV_TE WHERE COD_OS = 57 AND COD_OS_AUX = 1")).toInt(), 2);
}

void TestProjetoEtapas::outsourcedPanelFields()
{
    Editor e(*m_stand);
    e.open();
    e.goToProcess(8811);
    // Process 8811 has no request, so no days are shown.
    QVERIFY(e.rules->DiasTerceiroExibido().isNull());
    // The request cursor is moved off request 1 so the next step can show it following the
    // process.
    QVERIFY(e.servTe.locate(QStringLiteral("AUT_"), 2));
    e.goToProcess(8812);
    QVERIFY(e.rules->PainelTerceirosVisivel());
    QCOMPARE(e.servTe.fieldByName(u"AUT_").asInteger(), 1); // the request follows its process
    // The days shown are the process's unit time, 3.
    QCOMPARE(e.rules->DiasTerceiroExibido().toDouble(), 3.0);

    // Choosing a subgroup fills its default supplier code and name and the subgroup code 3 from
    // TSUB_GRUPO_SERV_TER.
    e.rules->TipoServTerceiroEscolhido(QStringLiteral("TEMPERA A VACUO"));
    QCOMPARE(e.servTe.fieldByName(u"COD_FORNECEDOR").asInteger(), 12);
    QCOMPARE(e.servTe.fieldByName(u"FORNECEDOR").asString(), u"TERMOTEC"_qs);
    QCOMPARE(e.servTe.fieldByName(u"COD_SUB_GRU_SERV_TER").asInteger(), 3);
    // The scripted search returns code 21 and a name and accepts by returning true; the request
    // takes that supplier.
    e.rules->UI().PesquisarFornecedor = [](TMvClientDataSet&, int& codigo, QString& nome) {
        codigo = 21;
        nome = QStringLiteral("TRATAMENTOS SUL");
        return true;
    };
    e.rules->PesquisarFornecedor();
    QCOMPARE(e.servTe.fieldByName(u"FORNECEDOR").asString(), u"TRATAMENTOS SUL"_qs);
    e.servTe.post();

    // Days typed for this process stay with it; another process never gets them.
    e.rules->DiasTerceiroEntrou();
    e.rules->DiasTerceiroSaiu(5.0);
    QCOMPARE(e.f("HR_ESTIMADAS_UNI"), 5.0);
    QCOMPARE(e.f("HR_ESTIMADAS"), 5.0);
    e.processo.post();
    QCOMPARE(e.f("HR_ESTIMADAS_UNI"), 5.0);
    e.goToProcess(8813);
    e.processo.edit();
    // A new request starts at one day, not the 5 typed for 8812.
    e.processo.fieldByName(u"COD_TP_SERVICO").setAsInteger(1); // a new request sets one day
    e.processo.post();
    QCOMPARE(e.f("HR_ESTIMADAS_UNI"), 1.0);
    QCOMPARE(e.rules->DiasTerceiroExibido().toDouble(), 1.0);
    // Zero days are refused before they are stored.
    e.rules->DiasTerceiroEntrou();
    e.rules->DiasTerceiroSaiu(0.0);
    QCOMPARE(failureOf([&] { e.processo.post(); }), u"O processo deve ter um tempo de operação maior que zero!"_qs);
}

void TestProjetoEtapas::deleteGuard()
{
    Editor e(*m_stand);
    e.open();
    // The fixture has two time logs for 8811 in order 1, so it is refused and the row stays.
    e.goToProcess(8811); // has time logs
    QCOMPARE(failureOf([&] { e.rules->ExcluirProcesso(); }), u"Não é possivel excluir processo que possuem apontamentos"_qs);
    QVERIFY(e.processo.locate(QStringLiteral("CODIGO"), 8811));
    e.goToProcess(8812); // outsourced, no logs: deleted without a question
    // The presenter counts any dialog shown; none may appear for this delete.
    ScriptedPresenter presenter;
    e.rules->ExcluirProcesso();
    QCOMPARE(presenter.count(), 0);
    QVERIFY(!e.processo.locate(QStringLiteral("CODIGO"), 8812));
    // The deleted process's request is recorded as service 57, order 1, request 1.
    QCOMPARE(e.deletedRequests, QList<QList<int>>({{57, 1, 1}}));
    // An ordinary process adds nothing to the cache.
    e.goToProcess(8813);
    e.rules->ExcluirProcesso();
    QCOMPARE(e.deletedRequests.size(), 1);
    // Only 8811 remains in order 1.
    QCOMPARE(e.processo.recordCount(), 1);
}

void TestProjetoEtapas::moveProcessSwapsAllOrNothing()
{
    Editor e(*m_stand);
    e.open();
    // Locating each process moves the cursor, so the cursor ends on 8813 after every call.
    auto seqs = [&e] {
        QStringList out;
        for (int codigo : {8811, 8812, 8813}) {
            e.processo.locate(QStringLiteral("CODIGO"), codigo);
            out << e.processo.fieldByName(u"SEQ").asString();
        }
        return out;
    };
    e.goToProcess(8811);
    bool done = false;
    // The button name selects the move; done reports that the button was handled.
    e.rules->BotaoProcessoClicado(QStringLiteral("MoverBaixo"), done);
    QVERIFY(done);
    // The cursor stays on the moved process, and the SEQ values of 8811 and 8812 are swapped.
    QCOMPARE(e.processo.fieldByName(u"CODIGO").asInteger(), 8811);
    QCOMPARE(seqs(), QStringList({"20", "10", "30"}));

    // A neighbour that its check refuses: both keep their numbers, none is left negative.
    m_stand->exec(QStringLiteral("UPDATE TPRO_PRO SET HR_ESTIMADAS_UNI = 0 WHERE CODIGO = 8813"));
    e.os.cancelUpdates();
    QVERIFY(e.os.SelectByInc(57));
    e.os.edit();
    e.goToProcess(8812); // the neighbour below is refused at its first post
    // Moving 8812 down needs 8813 posted with a new SEQ; the failure propagates, the process set
    // is left browsing on 8812, and no SEQ changes.
    QVERIFY(!failureOf([&] { e.rules->MoverProcesso(true); }).isEmpty());
    QCOMPARE(e.processo.state(), mv::data::DataSetState::Browse);
    QCOMPARE(e.processo.fieldByName(u"CODIGO").asInteger(), 8812);
    QCOMPARE(seqs(), QStringList({"10", "20", "30"}));
    // Moving 8813 up posts 8812 first and then fails on 8813; 8812's new number must be undone
    // too.
    e.goToProcess(8813); // refused after its neighbour was posted
    QVERIFY(!failureOf([&] { e.rules->MoverProcesso(false); }).isEmpty());
    QCOMPARE(seqs(), QStringList({"10", "20", "30"}));
}

void TestProjetoEtapas::timeLogs()
{
    Editor e(*m_stand);
    e.open();
    // The mirror row being edited needs its description first.
    e.mirror.append();
    QCOMPARE(failureOf([&] { e.rules->ExpandirAndamento(); }), u"Necessário informar um valor válido para o campo \"Descrição\"."_qs);
    e.mirror.fieldByName(u"SUBTITULO").setAsString(QStringLiteral("BASE"));

    e.goToProcess(8811);
    e.processo.edit();
    e.processo.fieldByName(u"TAREFA_TITULO").setAsString(QStringLiteral("FRESAR 2"));
    // The expansion posts the pending process edit and the mirror row before loading the logs.
    e.rules->ExpandirAndamento();
    QCOMPARE(e.processo.state(), mv::data::DataSetState::Browse);
    QCOMPARE(e.mirror.state(), mv::data::DataSetState::Browse);
    QCOMPARE(e.andamento.recordCount(), 2);
    // The two logs of 8811 are listed by date, so the earlier one comes first.
    QCOMPARE(e.andamento.fieldByName(u"FUNCIONARIO").asString(), u"RUI"_qs); // by date
    // 2.25 + 1.5 = 3.75 h, shown as 03:45:00.
    QCOMPARE(e.rules->TotalHorasAndamento(), u"03:45:00"_qs);
    QVERIFY(e.andamento.locate(QStringLiteral("CODIGO"), 1));
    // Log 1's non-conformity code 1 is shown by its name.
    QCOMPARE(e.andamento.fieldByName(u"TNAO_CONFORMIDADE_NOME").asString(), u"RISCO"_qs);
    // Five reference columns follow the TCFG_SER captions: only the second one has a caption, and
    // it becomes visible and labels CAMPO_ADICIONAL_2.
    const auto colunas = e.rules->AtualizarColunasReferencia();
    QCOMPARE(colunas.size(), 5);
    QCOMPARE(colunas[1].Caption, u"LOTE"_qs);
    QVERIFY(colunas[1].Visible);
    QVERIFY(!colunas[0].Visible && !colunas[2].Visible && !colunas[4].Visible);
    QCOMPARE(e.andamento.fieldByName(u"CAMPO_ADICIONAL_2").displayLabel(), u"LOTE"_qs);
    QVERIFY(!e.andamento.fieldByName(u"CAMPO_ADICIONAL_1").visible());

    // Another process of the views: its own logs.
    QSignalSpy loaded(e.rules.get(), &TProjetoEtapas::andamentoCarregado);
    e.goToProcess(8813);
    // While the logs are expanded, moving to another process reloads them once; 8813 has none.
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(e.andamento.recordCount(), 0);
    QCOMPARE(e.rules->TotalHorasAndamento(), u"00:00:00"_qs);

    // A correction is applied back at once.
    e.goToProcess(8811);
    // The scripted correction changes log 2 to 1.75 h; the rules apply it at once, so no changes
    // are left pending.
    e.rules->UI().AlterarAndamento = [](TMvClientDataSet& andamento, mv::data::DataSet&, TMvClientDataSet&) {
        andamento.locate(QStringLiteral("CODIGO"), 2);
        andamento.edit();
        andamento.fieldByName(u"TOTAL_HS").setAsFloat(1.75);
        andamento.post();
    };
    e.rules->AlterarAndamento();
    QCOMPARE(e.andamento.changeCount(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT TOTAL_HS FROM TCTRL_PH WHERE CODIGO = 2")).toDouble(), 1.75);
    // 2.25 + 1.75 = 4 h.
    QCOMPARE(e.rules->TotalHorasAndamento(), u"04:00:00"_qs);
}

void TestProjetoEtapas::planningQueueText_data()
{
    QTest::addColumn<int>("process");
    QTest::addColumn<QString>("message");
    // Only a non-blank queue text is shown after the heading; a whitespace-only text and a missing
    // row both give the not-allocated message.
    QTest::newRow("queued") << 8813 << "Informações sobre as filas do DDO:\r\rFILA 2";
    QTest::newRow("blank text") << 8811 << "Operação não alocada em nenhuma fila.";
    QTest::newRow("no row") << 8812 << "Operação não alocada em nenhuma fila.";
}

void TestProjetoEtapas::planningQueueText()
{
    QFETCH(int, process);
    QFETCH(QString, message);
    Editor e(*m_stand);
    e.open();
    e.goToProcess(process);
    bool done = false;
    e.rules->BotaoProcessoClicado(QStringLiteral("InfoDDO"), done);
    // Exactly one dialog, with no check box and only an OK button.
    QCOMPARE(e.checks.size(), 1);
    QCOMPARE(e.checks[0].message, message);
    QCOMPARE(e.checks[0].caption, u"Informação DDO"_qs);
    QCOMPARE(e.checks[0].title, u"Fila DDO"_qs);
    QVERIFY(!e.checks[0].checkBox && e.checks[0].ok && !e.checks[0].cancel);
}

void TestProjetoEtapas::panelsShowWhatTheRulesHold()
{
    Editor e(*m_stand);
    e.open();
    // The panels read through data sources over the editor's datasets and call the same rules
    // object.
    mv::data::DataSource andamento(&e.andamento), servTe(&e.servTe), processo(&e.processo);
    TPainelAndamento painel(*e.rules, andamento);
    TPainelServTerceiro terceiros(*e.rules, servTe, processo, e.tipos);

    // A refused expansion leaves the group closed.
    e.mirror.append();
    ScriptedPresenter presenter;
    // The refused expansion puts the group box back to unchecked.
    painel.setChecked(true);
    QVERIFY(!painel.isChecked());
    QVERIFY(!e.rules->AndamentoExpandido());
    e.mirror.cancel();

    e.goToProcess(8811);
    painel.setChecked(true);
    QVERIFY(e.rules->AndamentoExpandido());
    // The label and grid columns show the same total and reference captions as the rules.
    QCOMPARE(painel.lblTotalHoras->text(), u"03:45:00"_qs);
    QCOMPARE(painel.grdAndamentoView->findColumnByFieldName(QStringLiteral("CAMPO_ADICIONAL_2"))->caption(), u"LOTE"_qs);
    QVERIFY(painel.grdAndamentoView->findColumnByFieldName(QStringLiteral("CAMPO_ADICIONAL_2"))->visible());
    QVERIFY(!painel.grdAndamentoView->findColumnByFieldName(QStringLiteral("CAMPO_ADICIONAL_1"))->visible());
    QCOMPARE(painel.grdAndamentoView->findColumnByFieldName(QStringLiteral("TOTAL_HS"))->caption(), u"Total de horas"_qs);

    e.goToProcess(8812);
    // Request 1 has no subgroup yet, so the combo box starts with nothing selected.
    QCOMPARE(terceiros.cbTipoST->currentIndex(), -1);
    terceiros.cbTipoST->setCurrentIndex(terceiros.cbTipoST->findText(QStringLiteral("TEMPERA A VACUO")));
    // setCurrentIndex does not emit activated, so the signal is sent by hand to run the choice as
    // a user pick would.
    Q_EMIT terceiros.cbTipoST->activated(terceiros.cbTipoST->currentIndex());
    QCOMPARE(terceiros.edtFornecedor->text(), u"TERMOTEC"_qs);
    QCOMPARE(e.servTe.fieldByName(u"COD_FORNECEDOR").asInteger(), 12);
}

void TestProjetoEtapas::outsourcedChangesReachTheServerWithTheSave()
{
    // The fixture below starts its own server from the same data, so the per-check stand is
    // dropped first.
    m_stand.reset();
    ProjetoFixture f(QString::fromUtf8(kFixture));
    // Opens service 57 on order 001 with process 8813 current.
    f.abrir(QStringLiteral("57|001|8813"));
    TProjetoController& c = f.c();
    c.Editar();
    // 8813 becomes outsourced (a new request), 8812 goes with its request.
    c.cdsProcesso->edit();
    c.cdsProcesso->fieldByName(u"COD_TP_SERVICO").setValue(1);
    c.cdsProcesso->post();
    QVERIFY(c.cdsProcesso->locate(QStringLiteral("CODIGO"), 8812));
    c.Etapas->ExcluirProcesso();
    // The call log is cleared so that only the calls made by the save are compared.
    f.limparRegistros();
    QVERIFY(c.acnGravarExecute());
    QCOMPARE(f.ui().mensagens, QStringList());
    // The save resets the statistics date for the service and then deletes the cached request 1 of
    // order 1, in that order and with no other TSMProjeto calls.
    QCOMPARE(f.log().chamadas(QStringLiteral("TSMProjeto.")),
             QStringList({QStringLiteral("TSMProjeto.ResetarDtUltimaEstatisticaDDO(57)"),
                          QStringLiteral("TSMProjeto.ApagarRegistroExcluidoTServ_Te(57,1,1)")}));
    // The server keeps request 2 and the new request 3 of order 1.
    QCOMPARE(f.scalar(QStringLiteral("SELECT group_concat(AUT_) FROM (SELECT AUT_ FROM TSERV_TE WHERE COD_OS = 57 AND COD_OS_AUX = 1 "
                                     "ORDER BY AUT_)")),
             QVariant(QStringLiteral("2,3")));
    // 8813 is stored linked to request 3, with its service type name and the collector flag set.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COD_SERV_TERCEIRO || '/' || TIPOSERVICO || '/' || NAO_APONTAR_COLETOR FROM TPRO_PRO "
                                     "WHERE CODIGO = 8813")),
             QVariant(QStringLiteral("3/SERVIÇO DE TERCEIROS/1")));
    // The deleted-request cache is empty after a successful save.
    QVERIFY(!c.CacheServTerExcluidos);
}

QTEST_MAIN(TestProjetoEtapas)
#include "tst_projetoetapas.moc"

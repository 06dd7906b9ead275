// The dashboard's statements: their filter pieces as text, and the rows each list gives on a
// small shop with the server's clock fixed at 2024-01-16 10:00.

#include "DashboardConsultas.h"
#include "SqlTestDb.h"
#include "SqliteFunctions.h"

#include <QSet>
#include <QTest>

using namespace dashboard;

namespace {

// Groups 4 and 5; machine 12 is inactive. Services (status 3 unless said): 50 late, started;
// 51 at risk, pool; 52 on time, pool already late; 53 open (1); 54 status 2; 55 not for planning;
// 56 concluded (4); 58 with an open time log; 59 on the inactive machine; 60 its order concluded;
// 61 without a machine. Service 50 also has a finished process and one stored with a null flag;
// 51 one created without the flag. Orders 70.. are for the longest waits (status 4).
const char* const kLoja = R"(
INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA, SERVICO_TERCEIRO) VALUES
  (1, 4, 'TORNEAMENTO', 0, 0, 0), (1, 5, 'FRESAMENTO', 0, NULL, NULL);
INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, INATIVO) VALUES
  (1, 10, 'TORNO 1', 4, 0), (1, 11, 'FRESA 1', 5, 0), (1, 12, 'TORNO VELHO', 4, 1);
INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, COD_STATUS, DT_PREVISTA, NAO_ENVIAR_PARA_PREACTOR, APROVADO, CONCLUIDO, CANCELADO) VALUES
  (1, 50, '50', 'EIXO', 1, 3, '2024-01-10 00:00:00', 0, 1, 0, 0),
  (1, 51, '51', 'FLANGE', 1, 3, '2024-01-25 00:00:00', 0, 1, 0, 0),
  (1, 52, '52', 'BUCHA', 1, 3, '2024-02-10 00:00:00', 0, 1, 0, 0),
  (1, 53, '53', 'PINO', 1, 1, '2024-02-01 00:00:00', 0, 0, 0, 0),
  (1, 54, '54', 'GUIA', 1, 2, '2024-02-01 00:00:00', 0, 1, 0, 0),
  (1, 55, '55', 'MOLDE', 1, 3, '2024-02-01 00:00:00', 1, 1, 0, 0),
  (1, 56, '56', 'CAPA', 1, 4, '2024-02-01 00:00:00', 0, 1, 0, 0),
  (1, 58, '58', 'TAMPA', 1, 3, '2024-02-01 00:00:00', 0, 1, 0, 0),
  (1, 59, '59', 'ROSCA', 1, 3, '2024-02-01 00:00:00', 0, 1, 0, 0),
  (1, 60, '60', 'ANEL', 1, 3, '2024-02-01 00:00:00', 0, 1, 0, 0),
  (1, 61, '61', 'MOLA', 1, 3, '2024-03-01 00:00:00', NULL, 1, 0, 0);
INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, DT_PREVISTA, CONCLUIDO)
  SELECT 1, CODIGO, 1, CODIGO || '/001', TITULO, DT_PREVISTA, CASE WHEN CODIGO = 60 THEN 1 ELSE 0 END FROM TOS;
UPDATE TOS_AUX SET DT_PREVISTA = '2024-01-14 00:00:00' WHERE COD_OS = 50;
UPDATE TOS_AUX SET DT_PREVISTA = '2024-01-22 00:00:00' WHERE COD_OS = 51;
UPDATE TOS_AUX SET DT_PREVISTA = '2024-02-05 00:00:00' WHERE COD_OS = 52;
INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, COD_TP_SERVICO, TIPOSERVICO, COD_MAQUINA, FINALIZADO, HR_ESTIMADAS_UNI, HS_REALIZADAS)
  SELECT 1, CODIGO, 1, CODIGO || '/001', CODIGO * 10 + 1, CODIGO * 10 + 1, 10, 4, 'TORNEAMENTO',
         CASE CODIGO WHEN 59 THEN 12 WHEN 61 THEN NULL ELSE 10 END, 0, 2.5, NULL FROM TOS;
INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, COD_TP_SERVICO, COD_MAQUINA, FINALIZADO) VALUES
  (1, 50, 1, '50/001', 502, 502, 20, 4, 10, 1), (1, 50, 1, '50/001', 503, 503, 30, 4, 10, NULL);
INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, COD_TP_SERVICO, COD_MAQUINA, HR_ESTIMADAS_UNI, HS_REALIZADAS) VALUES
  (1, 51, 1, '51/001', 512, 512, 20, 5, 11, 3, 1.25);
INSERT INTO TAPONTA_ABERTO (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_MAQUINA, COD_BARR) VALUES (1, 1, 58, 1, 10, '581');
INSERT INTO TKPI_OS (COD_EMPRESA, COD_OS, PCP_DT_PREVIS_ENTREGA_DDO, PCP_OS_DT_PRIMEIRO_APONT, PCP_DT_INICIO_MINIMO) VALUES
  (1, 50, '2024-01-20 00:00:00', '2024-01-05 08:00:00', '2024-01-20 00:00:00'),
  (1, 51, '2024-01-30 00:00:00', NULL, '2024-01-20 00:00:00'),
  (1, 52, '2024-02-01 00:00:00', NULL, '2024-01-12 00:00:00');
INSERT INTO TKPI_OS_AUX (COD_EMPRESA, COD_OS, COD_OS_AUX, PCP_DT_PREVIS_ENTREGA_DDO) VALUES
  (1, 50, 1, '2024-01-18 00:00:00'), (1, 51, 1, '2024-01-28 00:00:00'), (1, 52, 1, '2024-02-01 00:00:00');
INSERT INTO TLISTA_TAREFA (COD_EMPRESA, CODIGO, SEQUENCIA, COD_OPERACAO, COD_TP_SERVICO, COD_MAQUINA, COD_OS, COD_OS_AUX) VALUES
  (1, 1, 0, 501, 4, 10, 50, 1), (1, 2, 1, 511, 4, 10, 51, 1), (1, 3, 2, 512, 5, 11, 51, 1);

-- the longest waits: 70 waits 6 days, 73 waits 14, 71 has no previous process, 72 has a log,
-- 100..134 wait 4 days each
INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, DT_PREVISTA, COD_STATUS, APROVADO, CONCLUIDO, CANCELADO, NAO_ENVIAR_PARA_PREACTOR, DT_APROVACAO)
  WITH RECURSIVE n(x) AS (SELECT 70 UNION ALL SELECT x + 1 FROM n WHERE x < 73)
  SELECT 1, x, x, 'ESPERA', 1, '2024-03-01 00:00:00', 4, 1, 0, 0, 0, '2024-01-02 00:00:00' FROM n;
INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, DT_PREVISTA, COD_STATUS, APROVADO, CONCLUIDO, CANCELADO, NAO_ENVIAR_PARA_PREACTOR)
  WITH RECURSIVE n(x) AS (SELECT 100 UNION ALL SELECT x + 1 FROM n WHERE x < 134)
  SELECT 1, x, x, 'LOTE', 1, '2024-03-01 00:00:00', 4, 1, 0, 0, 0 FROM n;
INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, DT_PREVISTA, DT_PREV_CON_OS, CONCLUIDO)
  SELECT 1, CODIGO, 1, CODIGO || '/001', 'ETAPA', '2024-02-20 00:00:00', '2024-02-18 00:00:00', 0 FROM TOS WHERE CODIGO >= 70;
INSERT INTO TKPI_OS_AUX (COD_EMPRESA, COD_OS, COD_OS_AUX, PCP_DT_INICIO_MINIMO)
  SELECT 1, CODIGO, 1, '2024-01-11 00:00:00' FROM TOS WHERE CODIGO >= 70;
INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, COD_TP_SERVICO, TIPOSERVICO, COD_MAQUINA, FINALIZADO, DT_FINALIZACAO, HR_FINALIZACAO)
  SELECT 1, CODIGO, 1, CODIGO || '/001', CODIGO * 10 + 1, CODIGO * 10 + 1, 10, 4, 'TORNEAMENTO', 10, 1,
         CASE CODIGO WHEN 73 THEN '2024-01-02 08:00:00' WHEN 70 THEN '2024-01-10 08:00:00' ELSE '2024-01-12 07:30:00' END,
         CASE CODIGO WHEN 73 THEN '08:00:00' WHEN 70 THEN '08:00:00' ELSE '07:30:00' END
  FROM TOS WHERE CODIGO >= 70 AND CODIGO <> 71;
INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, COD_TP_SERVICO, TIPOSERVICO, COD_MAQUINA, FINALIZADO)
  SELECT 1, CODIGO, 1, CODIGO || '/001', CODIGO * 10 + 2, CODIGO * 10 + 2, 20, 5, 'FRESAMENTO', 11, 0 FROM TOS WHERE CODIGO >= 70;
INSERT INTO TCTRL_PH (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_BARR, DATA, INICIO, MAQUINA, TOTAL_HS) VALUES
  (1, 1, 70, 1, '701', '2024-01-10 00:00:00', '06:00:00', 'TORNO 1', 2),
  (2, 1, 72, 1, '722', '2024-01-15 00:00:00', '09:00:00', 'FRESA 1', 1);
)";

// Collects one named column's values from every row as ints into a set, so row order and
// duplicates drop out of the comparisons. An empty result gives an empty set. A column name absent
// from the result makes indexOf give -1 and value(-1) an invalid QVariant, so a nonempty result
// then yields {0} rather than failing.
QSet<int> inteiros(const SqlResult& r, const QString& coluna)
{
    const int c = int(r.columns.indexOf(coluna));
    QSet<int> s;
    for (const QVariantList& row : r.rows)
        s.insert(row.value(c).toInt());
    return s;
}

// Keeps only values below the limit. The tests pass 70 to drop orders 70 and up, which the
// longest-waits fixture adds with status 4 and which the no-box and all-four lists would otherwise
// include.
QSet<int> ate(const QSet<int>& s, int limite)
{
    QSet<int> r;
    for (int v : s)
        if (v < limite)
            r.insert(v);
    return r;
}

} // namespace

// Registers the box set with the meta-type system so statusBoxes_data can use it as a QTest data
// column.
Q_DECLARE_METATYPE(dashboard::TStatusServico)

class TestDashboardConsultas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Hands setFixedNow a default QDateTime once every test has run, the counterpart of the clock
    // fixed in initTestCase.
    void cleanupTestCase() { srv::sql::setFixedNow({}); }
    void pieces_data();
    void pieces();
    void statusBoxes_data();
    void statusBoxes();
    void dueDates_data();
    void dueDates();
    void baseRulesAndComputedColumns();
    void processesByFinished_data();
    void processesByFinished();
    void taskList();
    void longestWaits();
    void queueQualifiesSharedColumns();

private:
    // The statements under test go through runClient, while the fixture and the date updates in
    // dueDates go through run.
    SqlResult run(const QString& sql) { return m_db->runClient(sql); }
    std::unique_ptr<SqlTestDb> m_db;
};

void TestDashboardConsultas::initTestCase()
{
    // Set before the fixture and any query, so every GETDATE comparison below is against
    // 2024-01-16 10:00. Service 50, due 2024-01-10, is late, while 51, due 2024-01-25, is not.
    srv::sql::setFixedNow(QDateTime(QDate(2024, 1, 16), QTime(10, 0)));
    m_db = std::make_unique<SqlTestDb>(false);
    // The fixture is cut at every semicolon, so none of its string literals may contain one. The
    // piece after the last statement holds only whitespace, which SkipEmptyParts keeps and the
    // trimmed check drops.
    for (const QString& s : QString::fromUtf8(kLoja).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!s.trimmed().isEmpty())
            m_db->run(s);
}

void TestDashboardConsultas::pieces_data()
{
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("want");
    // Builds the status list from the four boxes in the order the rows pass them; the rows below
    // show the first box adds status 1, the second 3, the third 4 and the fourth 5.
    auto st = [](bool a, bool p, bool c, bool x) { return ListaStatusServico(TStatusServico{a, p, c, x}); };
    // No box lists every status but 3, and it alone includes 2, which no box gives.
    QTest::newRow("no box") << st(false, false, false, false) << "1, 2, 4, 5";
    QTest::newRow("default") << st(false, true, false, false) << "3";
    // With every box set, 3 comes last, after 1, 4 and 5, and 2 is absent.
    QTest::newRow("all four") << st(true, true, true, true) << "1, 4, 5, 3";
    QTest::newRow("open and cancelled") << st(true, false, false, true) << "1, 5";
    QTest::newRow("finished: none") << ListaFinalizado(false, false) << "0";
    // Open alone gives the same "0" as no choice.
    QTest::newRow("finished: open") << ListaFinalizado(true, false) << "0";
    QTest::newRow("finished: finished") << ListaFinalizado(false, true) << "1";
    // Both are joined with a comma and no space, unlike the status lists.
    QTest::newRow("finished: both") << ListaFinalizado(true, true) << "0,1";
    const QString d = QStringLiteral("TOS_AUX.DT_PREVISTA"), f = QStringLiteral("TKPI_OS_AUX.PCP_DT_PREVIS_ENTREGA_DDO");
    // The all item gives no text at all, so no date condition is added.
    QTest::newRow("Todos") << MontarFiltroPrazo(fpTodos, d, f) << "";
    QTest::newRow("Atrasados") << MontarFiltroPrazo(fpAtrasados, d, f) << "(TOS_AUX.DT_PREVISTA < GETDATE())";
    // Risk and on time differ only in the NOT, and both need a due date after now. At service
    // level 51 (due 2024-01-25, forecast 2024-01-30) is at risk and 52 (2024-02-10 against
    // 2024-02-01) is on time. Service 61 has no forecast row, compares with NULL and falls in
    // neither.
    QTest::newRow("Risco de atraso") << MontarFiltroPrazo(fpRiscoDeAtraso, d, f)
                                     << "(TOS_AUX.DT_PREVISTA < TKPI_OS_AUX.PCP_DT_PREVIS_ENTREGA_DDO) AND (TOS_AUX.DT_PREVISTA > GETDATE())";
    QTest::newRow("No prazo") << MontarFiltroPrazo(fpNoPrazo, d, f)
                              << "(NOT TOS_AUX.DT_PREVISTA < TKPI_OS_AUX.PCP_DT_PREVIS_ENTREGA_DDO) AND (TOS_AUX.DT_PREVISTA > GETDATE())";
    // coalesce counts a null stop reason or third-party flag as 0, so group 5, stored with both
    // null, is still listed; the expected text ends in "; ".
    QTest::newRow("Pareto groups keep null flags")
        << SqlGruposRecursoPareto()
        << "select CODIGO, TIPO from TTP_MAQU where TTP_MAQU.COD_EMPRESA = 1 AND coalesce(TTP_MAQU.MOTIVO_PARADA, 0) = 0 AND "
           "coalesce(TTP_MAQU.SERVICO_TERCEIRO, 0) <> 1 order by tipo; ";
    // Only the last 20 characters are checked, the tab between BY and the column included.
    QTest::newRow("services order") << SqlListaProjetos({}).right(20) << " ORDER BY\tTOS.CODIGO";
}

void TestDashboardConsultas::pieces()
{
    QFETCH(QString, got);
    QFETCH(QString, want);
    QCOMPARE(got, want);
}

void TestDashboardConsultas::statusBoxes_data()
{
    QTest::addColumn<TStatusServico>("boxes");
    QTest::addColumn<QList<int>>("services");
    // The default boxes give status 3 only. Of the status-3 services, 55, 58, 59 and 60 are
    // dropped by the base rules checked in baseRulesAndComputedColumns, and those rules hold for
    // every box set.
    QTest::newRow("default: in production only") << TStatusServico{} << QList<int>{50, 51, 52, 61};
    // as the Part has it: no box hides the services in production
    QTest::newRow("no box") << TStatusServico{false, false, false, false} << QList<int>{53, 54, 56};
    // 54 (status 2) is missing since the all-four list has no 2; 55 never shows because of its
    // planning flag.
    QTest::newRow("all four") << TStatusServico{true, true, true, true} << QList<int>{50, 51, 52, 53, 56, 61};
    QTest::newRow("open") << TStatusServico{true, false, false, false} << QList<int>{53};
}

void TestDashboardConsultas::statusBoxes()
{
    QFETCH(TStatusServico, boxes);
    QFETCH(QList<int>, services);
    const QSet<int> want(services.begin(), services.end());
    // The services, orders and processes lists must give the same services for one box set. All
    // three carry COD_OS, so one expected set serves for each.
    QCOMPARE(ate(inteiros(run(SqlListaProjetos({boxes, fpTodos})), QStringLiteral("COD_OS")), 70), want);
    // The order list takes two due-date items, the service's then the order's; both are left at
    // all here.
    QCOMPARE(ate(inteiros(run(SqlListaEtapas({boxes, fpTodos, fpTodos})), QStringLiteral("COD_OS")), 70), want);
    TFiltroProcessos p;
    p.Status = boxes;
    QCOMPARE(ate(inteiros(run(SqlListaProcesso(p)), QStringLiteral("COD_OS")), 70), want);
}

void TestDashboardConsultas::dueDates_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QList<int>>("services");
    // These sets hold for every list and both combos because the fixture's order dates class 50 to
    // 52 as their service dates do. Order 50, due 2024-01-14, is before now. Order 51, due
    // 2024-01-22, is before its forecast of 2024-01-28. Order 52, due 2024-02-05, is not before
    // 2024-02-01.
    QTest::newRow("Todos") << int(fpTodos) << QList<int>{50, 51, 52, 61};
    QTest::newRow("Atrasados") << int(fpAtrasados) << QList<int>{50};
    QTest::newRow("Risco de atraso") << int(fpRiscoDeAtraso) << QList<int>{51};
    QTest::newRow("No prazo") << int(fpNoPrazo) << QList<int>{52};
}

// each combo filters by its own pair of columns: the service's on the service combos, the
// order's on the order combos (the order dates differ from the service dates in the fixture)
void TestDashboardConsultas::dueDates()
{
    // The item is carried as int, so the enum values are cast in the data rows.
    QFETCH(int, item);
    QFETCH(QList<int>, services);
    const QSet<int> want(services.begin(), services.end());
    const QString os = QStringLiteral("COD_OS");
    QCOMPARE(inteiros(run(SqlListaProjetos({TStatusServico{}, item})), os), want);
    QCOMPARE(inteiros(run(SqlListaEtapas({TStatusServico{}, item, fpTodos})), os), want);
    QCOMPARE(inteiros(run(SqlListaEtapas({TStatusServico{}, fpTodos, item})), os), want);
    TFiltroProcessos servico;
    servico.PrazoServico = item;
    QCOMPARE(inteiros(run(SqlListaProcesso(servico)), os), want);
    TFiltroProcessos ordem;
    ordem.PrazoOS = item;
    QCOMPARE(inteiros(run(SqlListaProcesso(ordem)), os), want);
    // The order combo of the process list must filter on the order's due date, except for the all
    // item, whose filter is empty.
    QVERIFY(SqlListaProcesso(ordem).contains(QLatin1String("TOS_AUX.DT_PREVISTA")) || item == fpTodos);
    // The services list never compares the order's due date, whichever item is chosen.
    QVERIFY(!SqlListaProjetos({TStatusServico{}, item}).contains(QLatin1String("TOS_AUX.DT_PREVISTA <")));

    // the dates that tell the two pairs apart: service 50 is late by both; move its order's
    // due date past now and the order combo no longer finds it as late
    if (item == fpAtrasados) {
        // 2024-01-17 is after the fixed now, so the order combo's late filter finds nothing, while
        // the service's 2024-01-10 still makes 50 late by the service combo.
        m_db->run("UPDATE TOS_AUX SET DT_PREVISTA = '2024-01-17 00:00:00' WHERE COD_OS = 50");
        QCOMPARE(inteiros(run(SqlListaEtapas({TStatusServico{}, fpTodos, item})), os), QSet<int>());
        QCOMPARE(inteiros(run(SqlListaEtapas({TStatusServico{}, item, fpTodos})), os), want);
        // Puts back the fixture's date so the rows after this one, and the later tests, see the
        // order late again.
        m_db->run("UPDATE TOS_AUX SET DT_PREVISTA = '2024-01-14 00:00:00' WHERE COD_OS = 50");
    }
}

void TestDashboardConsultas::baseRulesAndComputedColumns()
{
    // An empty filter gives the default boxes, production only, with every due date.
    const SqlResult r = run(SqlListaProjetos({}));
    const int os = int(r.columns.indexOf(QStringLiteral("COD_OS")));
    // Keyed by service, so a later row for the same service replaces an earlier one. Behind the
    // exclusions below, 55 has the not-for-planning flag, 58 a row in TAPONTA_ABERTO, 59 its
    // process on inactive machine 12, and 60 its order concluded. Service 61's process has a null
    // machine and a null planning flag and still stays.
    QHash<int, QVariantList> porServico;
    for (const QVariantList& row : r.rows)
        porServico.insert(row.value(os).toInt(), row);
    // an open time log, an inactive machine, a concluded order and "not for planning" exclude
    for (int fora : {55, 58, 59, 60})
        QVERIFY2(!porServico.contains(fora), qPrintable(QString::number(fora)));
    // a process without a machine stays
    QVERIFY(porServico.contains(61));
    // Reads a column by name for one service; a service missing from the hash gives an empty row
    // and so an invalid value.
    auto valor = [&](int servico, const char* coluna) {
        return porServico.value(servico).value(int(r.columns.indexOf(QString::fromLatin1(coluna))));
    };
    // The fixture figures behind each label are these. Service 50 has a first time log and an
    // earliest start of 2024-01-20. Service 51 has no first log and an earliest start of
    // 2024-01-20, ahead of now. Service 52's earliest start, 2024-01-12, is already past. Service
    // 61 has no row in TKPI_OS.
    QCOMPARE(valor(50, "STATUS_SERVICO").toString(), QStringLiteral("Em produção")); // started, earliest start ahead
    QCOMPARE(valor(51, "STATUS_SERVICO").toString(), QStringLiteral("Pool"));
    QCOMPARE(valor(52, "STATUS_SERVICO").toString(), QStringLiteral("Pool atrasado"));
    QCOMPARE(valor(61, "STATUS_SERVICO").toString(), QStringLiteral("Pool atrasado")); // no figures at all
    // Service 50 is due 2024-01-10, before the fixed now; 51 is due 2024-01-25, after it.
    QCOMPARE(valor(50, "SERVICO_ATRASADO").toString(), QStringLiteral("Sim"));
    QCOMPARE(valor(51, "SERVICO_ATRASADO").toString(), QStringLiteral("Não"));
    // as written: due minus forecast
    QCOMPARE(valor(50, "QTDE_DIAS_ATRASO").toInt(), -10);
    // Service 52 is due 2024-02-10 with forecast 2024-02-01, giving 9 days; 50's 2024-01-10
    // against 2024-01-20 gives the -10 above.
    QCOMPARE(valor(52, "QTDE_DIAS_ATRASO").toInt(), 9);
}

void TestDashboardConsultas::processesByFinished_data()
{
    QTest::addColumn<bool>("emAberto");
    QTest::addColumn<bool>("finalizados");
    // Each service's first process is coded as the service code times ten plus one. The default
    // boxes limit the list to services 50, 51, 52 and 61, so 531 and the others never appear.
    QTest::addColumn<QList<int>>("processes");
    // 503 is stored with a null flag and is never listed; 512 was created without it
    QTest::newRow("open") << true << false << QList<int>{501, 511, 512, 521, 611};
    // No choice reads as open, as the ListaFinalizado pieces show with "0".
    QTest::newRow("none: as open") << false << false << QList<int>{501, 511, 512, 521, 611};
    // 502 is the only process among the listed services stored with the flag set.
    QTest::newRow("finished") << false << true << QList<int>{502};
    // Both adds 502 to the open ones and still leaves out 503, since "0,1" does not match a null
    // flag.
    QTest::newRow("both") << true << true << QList<int>{501, 502, 511, 512, 521, 611};
}

void TestDashboardConsultas::processesByFinished()
{
    QFETCH(bool, emAberto);
    QFETCH(bool, finalizados);
    QFETCH(QList<int>, processes);
    TFiltroProcessos f;
    f.EmAberto = emAberto;
    f.Finalizados = finalizados;
    QCOMPARE(inteiros(run(SqlListaProcesso(f)), QStringLiteral("CODIGO")), QSet<int>(processes.begin(), processes.end()));
}

void TestDashboardConsultas::taskList()
{
    const SqlResult r = run(SqlListaTarefas());
    // Task 1 has SEQUENCIA 0 and is the one left out.
    QCOMPARE(inteiros(r, QStringLiteral("SEQUENCIA")), (QSet<int>{1, 2})); // never the current task
    const int cod = int(r.columns.indexOf(QStringLiteral("COD_OPERACAO")));
    const int rest = int(r.columns.indexOf(QStringLiteral("HRS_RESTANTES")));
    // Remaining hours are keyed by operation code; only operations 511 and 512 are checked.
    QHash<int, double> restantes;
    for (const QVariantList& row : r.rows)
        restantes.insert(row.value(cod).toInt(), row.value(rest).toDouble());
    QCOMPARE(restantes.value(511), 2.5); // no hours done counts as 0
    // Operation 512 has 3 estimated hours and 1.25 done: 3 - 1.25 = 1.75.
    QCOMPARE(restantes.value(512), 1.75);
}

void TestDashboardConsultas::longestWaits()
{
    // The fixture gives 37 waiting processes: 702, 732 and the second process of each of the 35
    // orders 100 to 134. Thirty rows come back, longest wait first.
    const SqlResult r = run(SqlListaMaioresEsperas());
    QCOMPARE(r.rows.size(), 30);
    const int op = int(r.columns.indexOf(QStringLiteral("Operacao")));
    const int tempo = int(r.columns.indexOf(QStringLiteral("TEMPO_PARADO")));
    const int info = int(r.columns.indexOf(QStringLiteral("INFO_PROCESSO_ANTERIOR")));
    const int entrega = int(r.columns.indexOf(QStringLiteral("DT_ENTREGA")));
    QCOMPARE(r.rows.at(0).value(op).toInt(), 732);
    // 731 finished 2024-01-02 08:00, 14 days before the fixed 2024-01-16 10:00; 701 finished
    // 2024-01-10 08:00, 6 days before.
    QCOMPARE(r.rows.at(0).value(tempo).toString(), QStringLiteral("Finalizado em: 02/01/2024 08:00:00 Parado há: 14 dias"));
    QCOMPARE(r.rows.at(1).value(op).toInt(), 702);
    QCOMPARE(r.rows.at(1).value(tempo).toString(), QStringLiteral("Finalizado em: 10/01/2024 08:00:00 Parado há: 6 dias"));
    // The machine name comes from the time log of 701 in TCTRL_PH, barcode '701' on 'TORNO 1'.
    QCOMPARE(r.rows.at(1).value(info).toString(), QStringLiteral("701 Tp.Serviço: TORNEAMENTO Máq.: TORNO 1"));
    // The delivery date is the order's DT_PREV_CON_OS, 2024-02-18, shown as day/month/two-digit
    // year.
    QCOMPARE(r.rows.at(1).value(entrega).toString(), QStringLiteral("18/02/24"));
    // the machine of a previous process without logs is empty, never null
    const int anterior = r.rows.at(2).value(op).toInt() - 1;
    // The fixture numbers each order's processes x*10+1 and x*10+2, so the previous operation is
    // one less.
    QCOMPARE(r.rows.at(2).value(info).toString(), QString::number(anterior) + QStringLiteral(" Tp.Serviço: TORNEAMENTO Máq.: "));
    const QSet<int> ops = inteiros(r, QStringLiteral("Operacao"));
    QVERIFY(!ops.contains(711)); // the first process of its order
    QVERIFY(!ops.contains(722)); // has a time log
    QVERIFY(!ops.contains(701)); // finished
    // From the third row on, every wait is one of the 100 to 134 orders, whose first process
    // finished 2024-01-12 07:30, 4 days before now.
    for (const QVariantList& row : r.rows.mid(2))
        QVERIFY2(row.value(tempo).toString().endsWith(QStringLiteral("Parado há: 4 dias")), qPrintable(row.value(tempo).toString()));
}

// the columns TLISTA_TAREFA and TPRO_PRO share are read from the queue's table
void TestDashboardConsultas::queueQualifiesSharedColumns()
{
    const SqlResult r = run(SqlFila(10));
    // Tasks 1 and 2, on machine 10, have sequences 0 and 1. Task 3, sequence 2, is on machine 11
    // and does not come back for 10.
    QCOMPARE(inteiros(r, QStringLiteral("TAREFA_SEQUENCIA")), (QSet<int>{0, 1}));
    for (const char* c : {"COD_MAQUINA", "COD_OS", "COD_OS_AUX", "COD_OS_COMPLETO", "SUBTITULO", "QTDE_PECAS", "TITULO"})
        QVERIFY2(SqlFila(10).contains(QStringLiteral("TLISTA_TAREFA.") + QString::fromLatin1(c)), c);
    // With 0, no task row matches and the queue is empty.
    QCOMPARE(run(SqlFila(0)).rows.size(), 0);
}

// Runs the slots in declared order under a QCoreApplication; dueDates changes service 50's order
// date and puts it back before baseRulesAndComputedColumns reads the list.
QTEST_GUILESS_MAIN(TestDashboardConsultas)
#include "tst_dashboardconsultas.moc"

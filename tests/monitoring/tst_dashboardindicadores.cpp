// The dashboard's indicators, stop Pareto, relevant events and hours worked as the planner meets
// them, against the stand-in with the clock fixed on Tuesday 2024-01-16: the nine weeks of each
// chart in the query's order, the load copy's flat references, a combo filtering its chart, the
// Pareto's rows, filters and period message, the chart menus (PDF footnote, JPEG), the hours
// table with its footer and an employee with an apostrophe, and the events filters.
// ZM_SCREENSHOT_DIR names a folder for pictures of the Pareto and of the OEE tab.

#include "ApplicationEvents.h"
#include "DBButtonEdit.h"
#include "DashboardHorasFatos.h"
#include "DashboardIndicadores.h"
#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "FullScreenHost.h"
#include "ProviderRegistry.h"
#include "FieldValue.h"
#include "LayoutControl.h"
#include "ModalAnswer.h"
#include "ProgramLook.h"
#include "RelogioDashboard.h"
#include "ScriptedPresenter.h"
#include "SqliteFunctions.h"
#include "StandInServer.h"
#include "TestMainFrame.h"
#include "UDMClient.h"
#include "UFMDashboardProducao.h"
#include "UFMPesquisaBasica.h"
#include "UFMPesquisaProjeto.h"
#include "Zarvik.Melvane.Chart.Helper.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Grid.Exportacao.h"
#include "Zarvik.Melvane.Grid.h"
#include "chart/GridDBChartView.h"
#include "chart/ParetoChart.h"
#include "grid/GridNavigator.h"
#include "grid/GridFooter.h"

#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>
#include <QComboBox>
#include <QDateEdit>
#include <QImageReader>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The one "now" of the whole test: initTestCase hands it to the dashboard's clock and init to the
// server's SQL, so both sides agree that today is Tuesday 2024-01-16 and every expected week,
// period and date below is reckoned from it.
const QDateTime kAgora(QDate(2024, 1, 16), QTime(10, 0));

// (year, week) of the nine past weeks at 2024-01-16 and the current one, which they leave out
const QList<QPair<int, int>> kPassadas{{2023, 46}, {2023, 47}, {2023, 48}, {2023, 49}, {2023, 50},
                                       {2023, 51}, {2023, 52}, {2024, 1},  {2024, 2},  {2024, 3}};

// Builds the script that StandInServer runs for each test: a fixed block of shop data followed by
// generated indicator rows, so every test starts from the same rows whatever an earlier test
// changed.
QString fixture()
{
    // Quotes inside the SQL are doubled, as in 'D''ÁVILA', so the employee's stored name carries a
    // single apostrophe, which hoursTableWithItsFooter searches for literally.
    QString sql = QStringLiteral(R"(
DELETE FROM TCFG_SER;
INSERT INTO TCFG_SER (COD_EMPRESA, COD_MOT_PAR_SETUP) VALUES (1, 2);
INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA, SERVICO_TERCEIRO) VALUES
  (1, 4, 'TORNEAMENTO', 0, 0, 0), (1, 5, 'FRESAMENTO', 0, NULL, NULL),
  (1, 9, 'MANUTENÇÃO', 0, 1, 0), (1, 10, 'FALTA DE MATERIAL', 0, 1, 0), (1, 11, 'AJUSTE', 0, 1, 0);
INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, INATIVO, SENSORIZADA) VALUES
  (1, 7, 'TORNO 2', 4, 0, 1), (1, 8, 'TORNO 1', 4, NULL, 1), (1, 9, 'FRESA', 5, 0, 0), (1, 13, 'TORNO VELHO', 4, 1, 1);
INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, COD_STATUS, DT_PREVISTA) VALUES
  (1, 57, '57', 'MOLDE', 1, 3, '2024-02-01 00:00:00'), (1, 58, '58', 'GABARITO', 1, 3, '2024-02-01 00:00:00');
INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, COD_TP_SERVICO) VALUES
  (1, 57, 2, '57/002', 701, 701, 10, 4), (1, 57, 2, '57/002', 801, 801, 20, 4), (1, 57, 2, '57/002', 901, 901, 30, 5);
INSERT INTO TFUNCION (CODIGO, NOME, INDENTIFICACAO) VALUES (1, 'OPERADOR ALFA', 'F1'), (2, 'D''ÁVILA', 'F2');
-- stop logs: 4.5 h of MANUTENÇÃO, 2.25 of FALTA DE MATERIAL (a machine whose INATIVO is null), 0.75 of
-- AJUSTE; left out: a setup, a work log, one before the period, one of an inactive machine
INSERT INTO TCTRL_PH (CODIGO, COD_EMPRESA, COD_OS, COD_BARR, DATA, TOTAL_HS, COD_MAQUINA, MAQUINA, TP_MAQUINA, COD_TP_MAQUINA, MOTIVO_PARADA) VALUES
  (1, 1, NULL, '701', '2024-01-10 00:00:00', 3, 7, 'TORNO 2', 'MANUTENÇÃO', 9, 1),
  (2, 1, NULL, '701', '2024-01-11 00:00:00', 1.5, 7, 'TORNO 2', 'MANUTENÇÃO', 9, 1),
  (3, 1, NULL, '801', '2024-01-12 00:00:00', 2.25, 8, 'TORNO 1', 'FALTA DE MATERIAL', 10, 1),
  (4, 1, NULL, '901', '2024-01-15 00:00:00', 0.75, 9, 'FRESA', 'AJUSTE', 11, 1),
  (5, 1, NULL, '701', '2024-01-10 00:00:00', 4, 7, 'TORNO 2', 'SETUP', 2, 1),
  (6, 1, NULL, '701', '2024-01-10 00:00:00', 8, 7, 'TORNO 2', 'TORNEAMENTO', 3, 0),
  (7, 1, NULL, '901', '2023-11-01 00:00:00', 20, 9, 'FRESA', 'AJUSTE', 11, 1),
  (8, 1, NULL, '701', '2024-01-12 00:00:00', 7, 13, 'TORNO VELHO', 'MANUTENÇÃO', 9, 1);
-- time logs of services 57 and 58: the period (30 days back to today) takes both ends, not the day before
INSERT INTO TCTRL_PH (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_BARR, COD_OS_COMPLETO, FUNCIONARIO, DATA, INICIO, DATA_FIM, FIM, TOTAL_HS, MAQUINA, TP_MAQUINA, MOTIVO_PARADA) VALUES
  (21, 1, 57, 2, '701', '57/002', 'OPERADOR ALFA', '2023-12-17 00:00:00', '08:00:00', '2023-12-17 00:00:00', '09:30:00', 1.5, 'TORNO 2', 'TORNEAMENTO', 0),
  (22, 1, 57, 2, '701', '57/002', 'D''ÁVILA', '2024-01-16 00:00:00', '08:00:00', '2024-01-16 00:00:00', '08:59:59', 0.9999, 'TORNO 2', 'TORNEAMENTO', 0),
  (23, 1, 57, 2, '701', '57/002', 'D''ÁVILA', '2024-01-05 00:00:00', '00:00:00', '2024-01-10 00:00:00', '05:30:00', 125.5, 'TORNO 2', 'TORNEAMENTO', 0),
  (24, 1, 57, 2, '801', '57/002', 'OPERADOR ALFA', '2024-01-02 00:00:00', '10:00:00', '2024-01-02 00:00:00', '12:03:00', 2.05, 'TORNO 1', 'TORNEAMENTO', 0),
  (25, 1, 57, 2, '801', '57/002', 'OPERADOR ALFA', '2023-12-16 00:00:00', '10:00:00', '2023-12-16 00:00:00', '14:00:00', 4, 'TORNO 1', 'TORNEAMENTO', 0),
  (26, 1, 58, 1, '901', '58/001', 'OPERADOR ALFA', '2024-01-03 00:00:00', '07:00:00', '2024-01-03 00:00:00', '10:00:00', 3, 'FRESA', 'FRESAMENTO', 0),
  (27, 1, 58, 1, '901', '58/001', 'OPERADOR ALFA', '2024-01-04 00:00:00', '07:00:00', NULL, NULL, NULL, 'FRESA', 'FRESAMENTO', 0);
INSERT INTO TFATOS_RELEVANTES (CODIGO, COD_EMPRESA, AREA, COD_MAQUINA, NOME_MAQUINA, DESCRICAO, GRAVIDADE, DATA_HORA) VALUES
  (1, 1, 'PRODUÇÃO', 7, 'TORNO 2', 'Parada longa.', 2, '2024-01-12 09:00:00'),
  (2, 1, 'PRODUÇÃO', 8, 'TORNO 1', 'Falta de material.', 1, '2024-01-09 14:00:00'),
  (3, 1, 'PRODUÇÃO', 13, 'TORNO VELHO', 'Desativada.', 1, '2024-01-14 08:00:00'),
  (4, 1, 'PLANEJAMENTO', 7, 'TORNO 2', 'Entrega vencida.', 3, '2024-01-10 15:00:00');
)");
    // All ten entries are written, the current week 2024/3 included; the charts show only the
    // first nine, so the week that is left out is the query's choice and not the data's.
    for (const auto& [ano, semana] : kPassadas) {
        // The week number fills both SEMANA and QTDE_OP_INICIA, so week 46 carries 46 and the
        // performance chart's values read as the week list itself; the company OEE 50.456 is
        // expected on screen as 50.46.
        sql += QStringLiteral("INSERT INTO TKPI (COD_EMPRESA, TIPO_INDICADOR, ANO, SEMANA, QTDE_OP_INICIA, QUALIDADE, DISPONIBILIDADE, PERFORMANCE, OEE) "
                              "VALUES (1, 2, %1, %2, %2, 90, 80, 70, 50.456);\n").arg(ano).arg(semana);
        // Each machine's OEE is ten times its code: TORNO 2 (7) gets 70 in every week, which
        // comboShowsOneMachineAtATime expects once the combo filters to machine 7; machine 13 is
        // inactive and should never reach the combo.
        for (int maquina : {7, 8, 13})
            sql += QStringLiteral("INSERT INTO TOEE (COD_EMPRESA, COD_MAQUINA, TIPO_INDICADOR, ANO, SEMANA, QUALIDADE, DISPONIBILIDADE, PERFORMANCE, OEE) "
                                  "VALUES (1, %3, 2, %1, %2, 1, 2, 3, %4);\n").arg(ano).arg(semana).arg(maquina).arg(maquina * 10);
    }
    // another indicator type is never read
    sql += QStringLiteral("INSERT INTO TKPI (COD_EMPRESA, TIPO_INDICADOR, ANO, SEMANA, QTDE_OP_INICIA) VALUES (1, 1, 2024, 2, 99);\n");
    // loads of the current week and the eight after it; the first week of group 4 sets its references
    for (int i = 0; i < 10; ++i) {
        // Mondays from 2024-01-15 onward: i = 0 gives the current week and i = 9 gives 2024-03-18,
        // so all ten fall in 2024 and the literal year 2024 in the insert holds.
        const QDate segunda = QDate(2024, 1, 15).addDays(7 * i);
        // QDate::weekNumber gives the ISO week, so 2024-01-15 is week 3, matching the "2024/03"
        // the load chart is expected to start on.
        const int semana = segunda.weekNumber();
        // Only the first week of TORNEAMENTO gets minimum 10.4 and maximum 31.6; later weeks get 5
        // and 50. The test expects 10 and 32 in all nine weeks, so the first week's references are
        // carried flat. (10.4 + 31.6) / 2 = 21 matches the expected MEDIA, and the totals 10.5 and
        // balance 2.4 appear as 11 and 2.
        sql += QStringLiteral("INSERT INTO TKPI_TP_SERVICO (COD_EMPRESA, COD_TP_SERVICO, TP_SERVICO, TIPO_INDICADOR, ANO, SEMANA, "
                              "HRS_PREV_MINIMO, HRS_PREV_MAXIMO, HRS_PREV_TOTAL, HRS_PREV_SALDO) VALUES "
                              "(1, 4, 'TORNEAMENTO', 2, 2024, %1, %2, %3, 10.5, 2.4), (1, 5, 'FRESAMENTO', 2, 2024, %1, 20, 40, 30, -1.5);\n")
                   .arg(semana).arg(i == 0 ? QStringLiteral("10.4") : QStringLiteral("5")).arg(i == 0 ? QStringLiteral("31.6") : QStringLiteral("50"));
    }
    // The result is one script string: the static block, then the KPI and OEE rows, then the
    // loads, each generated statement ending in ";\n".
    return sql;
}

/// The window that stands in for the service editor: it keeps what the opener handed it.
class EditorGravador : public QWidget {
public:
    // The parameter is read in the constructor, so it is captured while the opener still holds it;
    // the new window also records itself as the last one built, which the editor test then
    // inspects.
    EditorGravador()
    {
        texto = ParametroAbertura().Texto;
        inteiro = ParametroAbertura().Inteiro;
        ultimo = this;
    }
    // The text the opener passed, expected as "57|002|" for the first row of service 57/002.
    QString texto;
    // The integer the opener passed; -1 until one is read, and expected to equal the hours tab
    // index.
    int inteiro = -1;
    // A QPointer, so it becomes null if the window is destroyed; cleanup deletes whatever it still
    // points to.
    inline static QPointer<EditorGravador> ultimo;
};

// Returns the chart's category labels in the order the chart holds them, which is how the tests
// check the query's week order.
QStringList categorias(const mv::GridDBChartView* v)
{
    QStringList r;
    for (int i = 0; i < v->categoryCount(); ++i)
        r << v->categoryValue(i);
    return r;
}

// Looks up the series by its field name on each category and returns one value per category, so
// the list length equals the category count (nine for the weekly charts).
QList<double> valores(const mv::GridDBChartView* v, const QString& campo)
{
    QList<double> r;
    for (int i = 0; i < v->categoryCount(); ++i)
        r << v->seriesValue(v->indexOfSeries(campo), i);
    return r;
}

// Finds the column whose field name matches case-insensitively, the last match winning. If none
// matches, c stays -1, every index is invalid and the list holds one empty string per row.
QStringList coluna(TMvGridDBTableView* v, const QString& campo, int papel = Qt::DisplayRole)
{
    QStringList out;
    const QAbstractItemModel* m = v->tableView()->model();
    int c = -1;
    for (int i = 0; i < m->columnCount(); ++i)
        if (m->headerData(i, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString().compare(campo, Qt::CaseInsensitive) == 0)
            c = i;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, c).data(papel).toString();
    return out;
}

/// Picks the combo's item by its text from the keyboard, as a user does with the list closed.
void escolher(QComboBox* c, const QString& texto)
{
    // A missing item fails the test with the text as message; QVERIFY2 returns from this helper
    // only, so the caller goes on.
    const int alvo = c->findText(texto);
    QVERIFY2(alvo >= 0, qPrintable(texto));
    // Focus first, so the arrow keys reach the closed combo and each step changes the current
    // index the way a user's keypress does.
    c->setFocus();
    // Each press moves one item toward the target, Down when below it and Up when above, so every
    // intermediate item is passed through on the way.
    while (c->currentIndex() != alvo)
        QTest::keyClick(c, c->currentIndex() < alvo ? Qt::Key_Down : Qt::Key_Up);
}

// Pictures are taken only when ZM_SCREENSHOT_DIR is set; otherwise the call does nothing and
// asserts nothing.
void fotografar(QWidget& w, const char* nome)
{
    // The file is written under that folder with the given name, and a failed save fails the test.
    if (const QString dir = qEnvironmentVariable("ZM_SCREENSHOT_DIR"); !dir.isEmpty())
        QVERIFY(w.grab().save(dir + QLatin1Char('/') + QString::fromLatin1(nome)));
}

// Opens a chart's context menu by sending a mouse context-menu event to the centre of the chart
// view's viewport, as a right-click would.
QMenu* menuDoGrafico(TMvGrid* grade)
{
    QWidget* v = TDashboardIndicadores::Grafico(*grade)->chartView()->viewport();
    const QPoint p = v->rect().center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, v->mapToGlobal(p));
    QApplication::sendEvent(v, &e);
    // The popup is polled up to 50 times every 20 ms, about one second, and the result is null if
    // none appeared; callers check it with QVERIFY.
    for (int i = 0; i < 50 && !QApplication::activePopupWidget(); ++i)
        QTest::qWait(20);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Clicks the action at the centre of its geometry, so the menu reacts as it would to the mouse
// rather than to a direct trigger.
void clicarItem(QMenu* menu, const QString& texto)
{
    for (QAction* a : menu->actions())
        if (a->text() == texto) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return;
        }
    // Reached only when no action has that text; the test fails, naming the missing item.
    QFAIL(qPrintable(texto));
}

} // namespace

class TestDashboardIndicadores : public QObject {
    Q_OBJECT
    std::unique_ptr<StandInServer> m_stand;
    // The program's look lives for the whole run: created in initTestCase, released in
    // cleanupTestCase.
    std::unique_ptr<ProgramLook> m_look;
    std::unique_ptr<TestMainFrame> m_frame;
    // Collects the messages the window shows; made anew in every init, so texts() starts empty in
    // each test.
    std::unique_ptr<ScriptedPresenter> m_mensagens;
    // A QPointer, so cleanup can delete it even if the window has already gone.
    QPointer<TFMDashboardProducao> m_w;
    // The owner handed to subscribe in initTestCase for the global error handler.
    QObject m_donoErros;
    QStringList m_erros; // what the global handler would show

    // Shortcuts to the form's two parts: the indicators page and the hours and events page.
    TDashboardIndicadores& ind() { return *m_w->Indicadores; }
    TDashboardHorasFatos& hf() { return *m_w->HorasFatos; }

private Q_SLOTS:
    // Registers the dashboard form, installs grid export and maps "TFMProjeto" to EditorGravador,
    // so "Ir para Serviços" opens the recording window instead of the real editor.
    void initTestCase()
    {
        m_look = std::make_unique<ProgramLook>();
        InstalarExportacaoDaGrade();
        // Every exception that reaches the global handler is described into m_erros; cleanup
        // requires it to be empty, so a test that expects errors must clear it.
        mv::ApplicationEvents::instance().subscribe(&m_donoErros, [this](const std::exception_ptr& e) {
            m_erros << mv::ApplicationEvents::describe(e);
        });
        mv::registerFormClass<TFMDashboardProducao>();
        mv::registerFormClass(QStringLiteral("TFMProjeto"), [] { return static_cast<QWidget*>(new EditorGravador); });
        // The dashboard's clock returns kAgora for the whole run; cleanupTestCase resets it with
        // an empty function.
        dashboard::DefinirRelogio([] { return kAgora; });
    }
    // Undoes initTestCase in reverse order: clock, editor registration, then the look.
    void cleanupTestCase()
    {
        dashboard::DefinirRelogio({});
        mv::unregisterFormClass(QStringLiteral("TFMProjeto"));
        m_look.reset();
    }
    void init()
    {
        // The server's SQL "now" is fixed per test and cleared in cleanup, alongside the
        // dashboard's clock.
        srv::sql::setFixedNow(kAgora);
        m_erros.clear();
        m_mensagens = std::make_unique<ScriptedPresenter>();
        // the prefixes' test: the stand-in refuses the client's statements of two loaders
        StandInServer::Setup recusar;
        // Only tests whose name starts with "loaderErrors" get this setup. It replaces two
        // providers with definitions that refuse command text, so the client's statements for the
        // OEE-per-machine and machine-load loaders fail.
        if (QByteArray(QTest::currentTestFunction()).startsWith("loaderErrors"))
            recusar = [](srv::ProviderRegistry& providers, srv::MethodRegistry&) {
                for (const char* nome : {"dspOEEMaquina", "dspCargaMaquina"}) {
                    srv::ProviderDef d;
                    d.serverClass = QStringLiteral("TSMDashboardProducao");
                    d.name = QString::fromLatin1(nome);
                    d.sql = QStringLiteral("SELECT 1 AS X");
                    d.acceptsCommandText = false;
                    providers.add(d);
                }
            };
        // The server must exist and the client be logged in before the form opens, because the
        // form loads its data while it is being created; errors from that creation land in
        // m_erros.
        m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMDashboardProducao"), fixture(), recusar);
        m_stand->logInClient();
        m_frame = std::make_unique<TestMainFrame>();
        m_frame->resize(1400, 900);
        m_frame->show();
        // The form is opened by its registered name, as the program would open it, and cast back
        // to reach its parts.
        m_w = qobject_cast<TFMDashboardProducao*>(AbrirFormularioPorNome(QStringLiteral("TFMDashboardProducao")));
        QVERIFY(m_w);
        // Waiting for exposure lets the charts and grids get real geometry before any click or
        // context menu.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    // Order matters: the error check comes first, then both windows are deleted while the client
    // is still logged in, then the frame, then the logout, and the server last.
    void cleanup()
    {
        // nothing reached the global handler unasked
        QCOMPARE(m_erros, QStringList());
        delete m_w.data();
        delete EditorGravador::ultimo.data();
        m_frame.reset();
        StandInServer::logOutClient();
        m_stand.reset();
        m_mensagens.reset();
        srv::sql::setFixedNow({});
    }

    // The performance chart labels weeks as week/year without zero padding, while the company OEE
    // chart uses year/zero-padded week.
    void weeklyChartsShowNineWeeksInTheQueryOrder()
    {
        const mv::GridDBChartView* performance = TDashboardIndicadores::Grafico(*ind().grdPerformance);
        // week/year without padding, and still in order: 52/2023 before 1/2024, never a text sort
        QCOMPARE(categorias(performance), (QStringList{"46/2023", "47/2023", "48/2023", "49/2023", "50/2023", "51/2023", "52/2023", "1/2024", "2/2024"}));
        // These values equal the week numbers because fixture() writes each week's number into
        // QTDE_OP_INICIA.
        QCOMPARE(valores(performance, QStringLiteral("QTDE_OP_INICIA")), (QList<double>{46, 47, 48, 49, 50, 51, 52, 1, 2}));
        QCOMPARE(performance->seriesDisplayText(0), QStringLiteral("Qtde. de processos iniciados"));
        const mv::GridDBChartView* empresa = TDashboardIndicadores::Grafico(*ind().grdOEEEmpresa);
        QCOMPARE(categorias(empresa).first(), QStringLiteral("2023/46"));
        QCOMPARE(categorias(empresa).last(), QStringLiteral("2024/02"));
        // 50.456 in the data is compared as 50.46, the value rounded to two places.
        QCOMPARE(valores(empresa, QStringLiteral("OEE")).first(), 50.46);
        QCOMPARE(empresa->chart()->title(), QStringLiteral("OEE DA EMPRESA"));
        // the shop counts are read (none open in this shop)
        QCOMPARE(ind().lblQtdeProcessoProdutivo->text(), QStringLiteral("0"));
    }

    // The service-type combo starts on its first item, FRESAMENTO (5), and the copy of the load
    // data is filtered to that type.
    void loadCopyKeepsTheFirstWeeksReferences()
    {
        QCOMPARE(ind().cmbCargaMaquinaTipoServico->itemText(0), QStringLiteral("FRESAMENTO (5)"));
        const mv::GridDBChartView* carga = TDashboardIndicadores::Grafico(*ind().grdCargaMaquinaGrupo);
        QCOMPARE(ind().cdsCargaMaquinaAux->filter(), QStringLiteral("(COD_TP_SERVICO = 5)"));
        // Group 5 has minimum 20 and maximum 40 in every week, so its mean is 30 in all nine.
        QTRY_COMPARE(valores(carga, QStringLiteral("MEDIA")), QList<double>(9, 30));
        QCOMPARE(valores(carga, QStringLiteral("SALDO")).first(), -2.0); // half away from zero

        // Switching the combo refilters the copy to group 4 and redraws the chart from the current
        // week 2024/03 to 2024/11, nine of the ten weeks written.
        escolher(ind().cmbCargaMaquinaTipoServico, QStringLiteral("TORNEAMENTO (4)"));
        QCOMPARE(ind().cdsCargaMaquinaAux->filter(), QStringLiteral("(COD_TP_SERVICO = 4)"));
        QTRY_COMPARE(categorias(carga).first(), QStringLiteral("2024/03"));
        QCOMPARE(categorias(carga).last(), QStringLiteral("2024/11"));
        // Although weeks after the first carry 5 and 50, every week shows 10 and 32, the first
        // week's 10.4 and 31.6 rounded.
        QTRY_COMPARE(valores(carga, QStringLiteral("MINIMO")), QList<double>(9, 10));
        QTRY_COMPARE(valores(carga, QStringLiteral("MAXIMO")), QList<double>(9, 32));
        QTRY_COMPARE(valores(carga, QStringLiteral("MEDIA")), QList<double>(9, 21));
        QTRY_COMPARE(valores(carga, QStringLiteral("VALOR")), QList<double>(9, 11));
        QTRY_COMPARE(valores(carga, QStringLiteral("SALDO")), QList<double>(9, 2));
    }

    // Machine 7 and machine 8, whose INATIVO is null, are sensorized and active; the unsensorized
    // FRESA and the inactive TORNO VELHO are left out, which gives two items.
    void comboShowsOneMachineAtATime()
    {
        QComboBox* c = ind().cmbOEEMaquina;
        QCOMPARE(c->count(), 2); // sensorized and active (a null INATIVO is active)
        QCOMPARE(c->itemText(0), QStringLiteral("TORNO 1 (8)"));
        escolher(c, QStringLiteral("TORNO 2 (7)"));
        QCOMPARE(ind().cdsOEEMaquina->filter(), QStringLiteral("(COD_MAQUINA = 7)"));
        const mv::GridDBChartView* oee = TDashboardIndicadores::Grafico(*ind().grdOEEMaquina);
        // 70 is machine 7's OEE in fixture(), ten times its code, in every week.
        QTRY_COMPARE(valores(oee, QStringLiteral("OEE")), QList<double>(9, 70));
        QCOMPARE(oee->chart()->title(), QStringLiteral("OEE DE RECURSOS"));
        m_w->grpDashboard->setItemIndex(1);
        m_w->grpIndicadores->setItemIndex(2);
        fotografar(*m_w, "dashboard-oee.png");
    }

    // Counted stops: 4.5 h MANUTENÇÃO, 2.25 h FALTA DE MATERIAL and 0.75 h AJUSTE, 7.5 h in all,
    // so the cumulative share is 4.5 / 7.5 = 60%, 6.75 / 7.5 = 90%, then 100%.
    void paretoOfTheStopsAndItsFilters()
    {
        m_w->grpDashboard->setItemIndex(1);
        m_w->grpIndicadores->setItemIndex(TFMDashboardProducao::tabParadas);
        const mv::ParetoModel& p = ind().chartParadas->pareto();
        QTRY_COMPARE(p.count(), 3);
        QCOMPARE(p.entry(0).label, QStringLiteral("MANUTENÇÃO"));
        QCOMPARE(p.entry(1).label, QStringLiteral("FALTA DE MATERIAL"));
        QCOMPARE(p.entry(2).label, QStringLiteral("AJUSTE"));
        QCOMPARE((QList<double>{p.entry(0).value, p.entry(1).value, p.entry(2).value}), (QList<double>{4.5, 2.25, 0.75}));
        QCOMPARE((QList<double>{p.entry(0).cumulativePercent, p.entry(1).cumulativePercent, p.entry(2).cumulativePercent}),
                 (QList<double>{60, 90, 100}));
        // The machine combo stays disabled until a machine group is chosen.
        QVERIFY(!ind().cbRecursos->isEnabled());
        QCOMPARE(ind().cbGrupoRecursos->itemText(0), QStringLiteral("TODOS"));
        // as the chart is drawn: its texts, the line on the right axis and out of the legend
        mv::ParetoChart* c = ind().chartParadas;
        QCOMPARE(c->barTitle(), QStringLiteral("Colunas"));
        QCOMPARE(c->lineTitle(), QStringLiteral("Frequência Cumulativa"));
        QCOMPARE(c->valueAxis()->titleText(), QStringLiteral("Frequência (Horas)"));
        QCOMPARE(c->percentAxis()->titleText(), QStringLiteral("Frequência cumulativa (%)"));
        QCOMPARE(c->percentAxis()->max(), 100.0);
        QVERIFY(!c->categoryAxis()->labelsVisible());
        QCOMPARE(c->chart()->legend()->alignment(), Qt::AlignBottom);
        QCOMPARE(c->chart()->legend()->markers(c->lineSeries()).value(0)->isVisible(), false);
        QCOMPARE(c->chartView()->rubberBand(), QChartView::NoRubberBand);
        QCOMPARE(c->chart()->title(), QString());
        QCOMPARE(c->valueAxis()->labelsBrush().color(), c->palette().color(QPalette::Text));
        fotografar(*m_w, "dashboard-paradas.png");

        // Choosing TORNEAMENTO keeps the stops of machines 7 and 8, type 4, and drops FRESA's
        // AJUSTE, so two entries remain after refreshing.
        escolher(ind().cbGrupoRecursos, QStringLiteral("TORNEAMENTO"));
        QVERIFY(ind().cbRecursos->isEnabled());
        QCOMPARE(ind().cbRecursos->count(), 3); // TODOS, TORNO 1, TORNO 2: not the inactive one
        QTest::mouseClick(ind().btAtualizar, Qt::LeftButton);
        QTRY_COMPARE(p.count(), 2);
        QCOMPARE(p.entry(1).label, QStringLiteral("FALTA DE MATERIAL"));
        // Narrowed to TORNO 2 and refreshed with F5 instead of the button, only its 3 + 1.5 h of
        // MANUTENÇÃO remains.
        escolher(ind().cbRecursos, QStringLiteral("TORNO 2"));
        m_w->setFocus();
        QTest::keyClick(m_w, Qt::Key_F5);
        QTRY_COMPARE(p.count(), 1);
        QCOMPARE(p.entry(0).value, 4.5);
        QVERIFY(m_mensagens->texts().isEmpty());

        // no setup reason set: nothing vanishes, the setup log counts
        m_stand->exec(QStringLiteral("UPDATE TCFG_SER SET COD_MOT_PAR_SETUP = NULL"));
        escolher(ind().cbGrupoRecursos, QStringLiteral("TODOS"));
        QTest::mouseClick(ind().btAtualizar, Qt::LeftButton);
        QTRY_COMPARE(p.count(), 4);
        QCOMPARE(p.entry(0).label, QStringLiteral("MANUTENÇÃO"));
        QCOMPARE(p.entry(1).label, QStringLiteral("SETUP"));
    }

    // Equal start and end dates show the message and move the final date to kAgora's day, and the
    // refresh still runs.
    void equalDatesShowTheMessageAndMoveTheFinalDate()
    {
        m_w->grpDashboard->setItemIndex(1);
        m_w->grpIndicadores->setItemIndex(TFMDashboardProducao::tabParadas);
        ind().edtDataInicio->setDateTime(QDateTime(QDate(2024, 1, 12), QTime(0, 0)));
        ind().edtDataFinal->setDateTime(QDateTime(QDate(2024, 1, 12), QTime(0, 0)));
        QTest::mouseClick(ind().btAtualizar, Qt::LeftButton);
        QCOMPARE(m_mensagens->texts(), QStringList{QStringLiteral("Data final não pode ser menor que a data inicial!")});
        QCOMPARE(ind().edtDataFinal->dateTime().date(), kAgora.date());
        // the query ran over the new period: 01-12 to 01-16
        QTRY_COMPARE(ind().chartParadas->pareto().count(), 2);
    }

    // Both OEE charts offer the same three actions under different menu names. The PDF is read
    // back with the external pdftotext tool to find the chosen machine's footnote.
    void chartMenusWithTheirFootnote()
    {
        escolher(ind().cmbOEEMaquina, QStringLiteral("TORNO 2 (7)"));
        m_w->grpDashboard->setItemIndex(1);
        m_w->grpIndicadores->setItemIndex(2);
        QTRY_VERIFY(ind().grdOEEMaquina->isVisible());
        QMenu* menu = menuDoGrafico(ind().grdOEEMaquina);
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), QStringLiteral("PopupMenuOEEServicos"));
        QStringList itens;
        for (QAction* a : menu->actions())
            itens << a->text();
        QCOMPARE(itens, (QStringList{"Abrir em tela cheia", "Exportar para PDF", "Salvar imagem"}));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("oee.pdf"));
        // The file dialog is answered with the temporary path, so the export writes where the test
        // then looks.
        testing::answerFileDialog([&](QFileDialog&) { return pdf; });
        clicarItem(menu, QStringLiteral("Exportar para PDF"));
        QTRY_VERIFY(QFile::exists(pdf));
        QProcess texto;
        texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(texto.waitForFinished(20000));
        QVERIFY(QString::fromUtf8(texto.readAllStandardOutput()).contains(QStringLiteral("Recurso: TORNO 2 (7)")));

        const QString jpg = dir.filePath(QStringLiteral("grupo.jpg"));
        // The service-type OEE chart has its own menu object; "Salvar imagem" with a .jpg name is
        // expected to write JPEG data.
        menu = menuDoGrafico(ind().grdOEETipoServico);
        QCOMPARE(menu->objectName(), QStringLiteral("PopupMenuOEEGrpRecursos"));
        testing::answerFileDialog([&](QFileDialog&) { return jpg; });
        clicarItem(menu, QStringLiteral("Salvar imagem"));
        QTRY_VERIFY(QFile::exists(jpg));
        QCOMPARE(QImageReader(jpg).format(), QByteArray("jpeg"));

        // the Pareto has the chart helper's menu
        QVERIFY(ObterMenuGrafico(ind().chartParadas));
    }

    // The exec hook runs while the full-screen dialog is open, so the checks inside it see the
    // combo and chart moved into the dialog and the menu item disabled; the scope guard clears the
    // hook even if the test fails.
    void fullScreenTakesTheComboAlong()
    {
        m_w->grpDashboard->setItemIndex(1);
        m_w->grpIndicadores->setItemIndex(2);
        QTRY_VERIFY(ind().grdOEETipoServico->isVisible());
        QMenu* menu = menuDoGrafico(ind().grdOEETipoServico);
        QVERIFY(menu);
        QAction* item = menu->actions().value(0);
        bool comCombo = false, desabilitado = false;
        mv::FullScreenHost::setExecHook([&](QDialog& d) {
            comCombo = d.isAncestorOf(ind().cmbOEETipoServico) && d.isAncestorOf(ind().grdOEETipoServico);
            desabilitado = !item->isEnabled();
        });
        const auto semGancho = qScopeGuard([] { mv::FullScreenHost::setExecHook({}); });
        clicarItem(menu, QStringLiteral("Abrir em tela cheia"));
        // After the dialog closes, both widgets must be back under the form and the item enabled
        // again.
        QTRY_VERIFY(comCombo);
        QVERIFY(desabilitado);
        // both back on their page, the item enabled again
        QVERIFY(m_w->isAncestorOf(ind().cmbOEETipoServico));
        QVERIFY(m_w->isAncestorOf(ind().grdOEETipoServico));
        QVERIFY(item->isEnabled());
    }

    // The refused providers make creation raise one error, for the OEE-per-machine loader.
    // Clearing m_erros keeps cleanup's check from failing on it, and the direct call shows the
    // machine-load loader failing with its own prefix.
    void loaderErrorsNameTheirData()
    {
        // the creation stops at the first loader that fails; the window opens all the same
        QCOMPARE(m_erros.size(), 1);
        QVERIFY2(m_erros.first().startsWith(QStringLiteral("Erro carregar dados de OEE Máquina.\r")), qPrintable(m_erros.first()));
        m_erros.clear();
        bool falhou = false;
        try {
            ind().CarregarIndicadores_CargaMaquina();
        } catch (const mv::Exception& e) {
            falhou = e.message().startsWith(QStringLiteral("Erro carregar dados de carga máquina.\r"));
        }
        QVERIFY(falhou);
    }

    // Six rows: log 25 on 2023-12-16 falls just before the period, which starts 2023-12-17. 0.9999
    // h is 3599.64 s and shows as 00:59:59; 2.05 h is exactly 7380 s and shows as 02:03:00.
    void hoursTableWithItsFooter()
    {
        m_w->grpListagens->setItemIndex(TFMDashboardProducao::tabHorasTrabalhadas);
        TMvGridDBTableView* v = hf().gridHorasTrabalhadasDBTableView;
        QTRY_COMPARE(v->tableView()->model()->rowCount(), 6);
        QCOMPARE(coluna(v, QStringLiteral("CODIGO")), (QStringList{"21", "22", "23", "24", "26", "27"}));
        // cut after rounding to the millisecond (2.05 h is not 02:02:59); an open log shows nothing
        QCOMPARE(coluna(v, QStringLiteral("TOTAL_HS")), (QStringList{"01:30:00", "00:59:59", "125:30:00", "02:03:00", "03:00:00", ""}));
        QCOMPARE(coluna(v, QStringLiteral("MOTIVO_PARADA")), QStringList(6, QStringLiteral("Não")));
        // The footer sums the decimal hours, 133.0499, and its text shows 133,05 with a decimal
        // comma.
        QCOMPARE(hf().gridHorasTrabalhadasFooter->sum(QStringLiteral("TOTAL_HS_DECIMAL")), 1.5 + 0.9999 + 125.5 + 2.05 + 3);
        QCOMPARE(hf().gridHorasTrabalhadasFooter->text(QStringLiteral("TOTAL_HS_DECIMAL")), QStringLiteral("133,05"));

        // an employee chosen: only theirs, the apostrophe matched literally
        testing::answerModal<TFMPesquisaBasica>([](TFMPesquisaBasica& d) {
            d.edtPesquisa->setText(QStringLiteral("D'ÁV"));
            d.acnPesquisar->trigger();
            d.acnOk->trigger();
            return true;
        });
        QTest::mouseClick(hf().edtFuncionario->button(), Qt::LeftButton);
        QCOMPARE(hf().edtFuncionario->text(), QStringLiteral("D'ÁVILA"));
        // The refresh button is found by object name; after it only logs 22 and 23 remain, 0.9999
        // + 125.5 = 126.4999, shown as 126,5.
        QTest::mouseClick(m_w->findChild<QPushButton*>(QStringLiteral("btAtualizarHoras")), Qt::LeftButton);
        QTRY_COMPARE(coluna(v, QStringLiteral("CODIGO")), (QStringList{"22", "23"}));
        QCOMPARE(hf().gridHorasTrabalhadasFooter->text(QStringLiteral("TOTAL_HS_DECIMAL")), QStringLiteral("126,5"));
    }

    // Searching "57" in the project lookup picks service 57 (MOLDE), which keeps logs 21 to 24 and
    // drops 26 and 27 of service 58.
    void hoursOfTheServiceChosenThenToTheEditor()
    {
        m_w->grpListagens->setItemIndex(TFMDashboardProducao::tabHorasTrabalhadas);
        TMvGridDBTableView* v = hf().gridHorasTrabalhadasDBTableView;
        QTRY_COMPARE(v->tableView()->model()->rowCount(), 6);
        QString nome;
        testing::answerModal<TFMPesquisaProjeto>([&](TFMPesquisaProjeto& d) {
            nome = d.objectName();
            d.edtPesquisa->setText(QStringLiteral("57"));
            d.acnPesquisar->trigger();
            d.acnOk->trigger();
            return true;
        });
        QStringList erros;
        QObject dono;
        // A local subscriber records anything the lookup raises during the click, so an error
        // there fails this comparison, not only cleanup's.
        mv::ApplicationEvents::instance().subscribe(&dono, [&](const std::exception_ptr& e) { erros << mv::ApplicationEvents::describe(e); });
        QTest::mouseClick(hf().edtServico->button(), Qt::LeftButton);
        QCOMPARE(erros, QStringList());
        QCOMPARE(hf().edtServico->text(), QStringLiteral("MOLDE"));
        QTest::mouseClick(m_w->findChild<QPushButton*>(QStringLiteral("btAtualizarHoras")), Qt::LeftButton);
        QTRY_COMPARE(coluna(v, QStringLiteral("CODIGO")), (QStringList{"21", "22", "23", "24"}));

        // "Ir para Serviços" on the first row: the editor on its service and order
        QTableView* t = v->tableView();
        // Clicking a cell of row 0 makes it current; the navigator button is then found by its
        // hint rather than by its position.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(0, 1)).center());
        for (int i = 0; i < v->navigator()->customButtonCount(); ++i)
            if (v->navigator()->customButton(i)->hint() == QStringLiteral("Ir para Serviços"))
                QTest::mouseClick(v->navigator()->customButton(i)->toolButton(), Qt::LeftButton);
        QTRY_VERIFY(EditorGravador::ultimo);
        // The editor received the first row's service and order, 57 and 002, and the tab it was
        // opened from.
        QCOMPARE(EditorGravador::ultimo->texto, QStringLiteral("57|002|"));
        QCOMPARE(EditorGravador::ultimo->inteiro, int(TFMDashboardProducao::tabHorasTrabalhadas));
    }

    void eventsByDateAndMachine()
    {
        TMvGridDBTableView* v = hf().grdFatosRelevantesDBTableView;
        // created with "Todos": no date condition, the inactive machine's event left out
        QCOMPARE(coluna(v, QStringLiteral("DESCRICAO")), (QStringList{"Parada longa.", "Falta de material.", "Entrega vencida."}));
        QVERIFY(!hf().dtEdtFatosRelevantes->isEnabled());
        QVERIFY(TDashboardHorasFatos::DataVazia(*hf().dtEdtFatosRelevantes));

        m_w->grpListagens->setItemIndex(TFMDashboardProducao::tabFatosRelevantes);
        QCOMPARE(hf().cbMaquinasFatos->count(), 4); // Todos and the three active machines
        // The item text is matched exactly, trailing space included.
        escolher(hf().cbFiltroData, QStringLiteral("Maior que "));
        QVERIFY(hf().dtEdtFatosRelevantes->isEnabled());
        // After 01-10 only event 1 (01-12) remains: event 4 on 01-10 at 15:00 is left out, so the
        // filter compares days.
        hf().dtEdtFatosRelevantes->setDate(QDate(2024, 1, 10));
        m_w->setFocus();
        QTest::keyClick(m_w, Qt::Key_F5);
        QTRY_COMPARE(coluna(v, QStringLiteral("DESCRICAO")), QStringList{"Parada longa."});

        escolher(hf().cbFiltroData, QStringLiteral("Todos"));
        QVERIFY(!hf().dtEdtFatosRelevantes->isEnabled());
        // TORNO 2 keeps events 1 and 4, from both the production and the planning areas.
        escolher(hf().cbMaquinasFatos, QStringLiteral("TORNO 2"));
        m_w->setFocus();
        QTest::keyClick(m_w, Qt::Key_F5);
        QTRY_COMPARE(coluna(v, QStringLiteral("DESCRICAO")), (QStringList{"Parada longa.", "Entrega vencida."}));
        QVERIFY(m_mensagens->texts().isEmpty());
    }
};

// QTEST_MAIN builds the application object, so the widgets, charts and menus above run in a real
// GUI event loop.
QTEST_MAIN(TestDashboardIndicadores)
#include "tst_dashboardindicadores.moc"

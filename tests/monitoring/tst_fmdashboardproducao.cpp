// The production dashboard as the planner meets it: the machine board and the queue with its
// commands (clicks at the rows and buttons, a drag of a row onto another), the refresh key by
// tab as the stand-in's request log shows it, the jump to the service editor, the additional
// field captions, a failing loader and the grouping kept across a reload.
// ZM_SCREENSHOT_DIR names a folder for pictures of "Status da fábrica" and of the grouped list.

#include "ApplicationEvents.h"
#include "ReportedErrors.h"
#include "ViewColumns.h"
#include "CallContext.h"
#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "FullScreenHost.h"
#include "ImageList.h"
#include "ModalAnswer.h"
#include "Zarvik.Melvane.Grid.Exportacao.h"
#include "export/ExportTable.h"
#include "LayoutControl.h"
#include "MethodRegistry.h"
#include "ProgramLook.h"
#include "RequestLog.h"
#include "ScriptedPresenter.h"
#include "SqliteFunctions.h"
#include "StandInServer.h"
#include "TestMainFrame.h"
#include "UDMClient.h"
#include "UFMDashboardProducao.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridColumn.h"
#include "grid/GridFindPanel.h"
#include "grid/GridNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTableView>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Exactly 40 characters long; it is put into the fixture through %1 and expected on the board as
// "16 - " followed by this name.
const QString kNome40 = QStringLiteral("CENTRO DE USINAGEM VERTICAL 5 EIXOS NOVO");

// Machines: 11 TORNO 1 (sensor working, a working log), 12 TORNO 2 (not sensorized, a setup
// log), 16 with a name of 40 characters (a maintenance log on process 8816); 13 inactive, 14 of
// the outsourced group, 15 not closing its logs. The queue of 12: 30 current, 31..34 at 1..4,
// 35 open on machine 16, 36 finished. 8813 is pinned.
QString fixture()
{
    // arg replaces the single %1 in the TMAQUINA insert with kNome40. TLISTA_TAREFA_TRAVA pins
    // process 8813 on machine 12 at SEQ 2, task 31 carries a previous machine and date, and task
    // 33 carries a 1999 date.
    return QStringLiteral(R"(
INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA, SERVICO_TERCEIRO) VALUES
  (1, 4, 'TORNEAMENTO', 0, 0, 0), (1, 5, 'USINAGEM', 0, NULL, NULL);
INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, INATIVO, SENSORIZADA, IDZARVIK_SENSOR, NAO_FECHAR_TODOS_APONTAME) VALUES
  (1, 11, 'TORNO 1', 4, 0, 1, 'S11', 0), (1, 12, 'TORNO 2', 4, 0, 0, NULL, 0), (1, 16, '%1', 5, 0, 0, NULL, NULL),
  (1, 13, 'TORNO VELHO', 4, 1, 0, NULL, 0), (1, 14, 'PINTURA', 1, 0, 0, NULL, 0), (1, 15, 'BANCADA', 4, 0, 0, NULL, 1);
INSERT INTO TSENSOR (CODIGO, COD_EMPRESA, IDZARVIK, ULTIMO_REG_OPERACAO) VALUES (1, 1, 'S11', 'mstWorking');
INSERT INTO TAPONTA_ABERTO (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_MAQUINA, COD_BARR, COD_TP_MAQUINA, MOTIVO_PARADA) VALUES
  (1, 1, 57, 2, 11, '9001', 4, 0), (2, 1, 57, 2, 12, '9002', 2, 1), (3, 1, 57, 2, 16, '8816', 5, 1);
INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, COD_STATUS, DT_PREVISTA) VALUES
  (1, 57, '57', 'MOLDE', 1, 3, '2024-02-01 00:00:00'), (1, 58, '58', 'GABARITO', 1, 3, '2024-02-01 00:00:00');
INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_PECAS, N_DESENHO, REVISAO_DESENHO, POSICAO_DESENHO) VALUES
  (1, 57, 2, '57/002', 'TAMPA', 2, 'DES-57', 'A', '1'), (1, 58, 1, '58/001', 'CORPO', 1, NULL, NULL, NULL);
INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, COD_TP_SERVICO, TIPOSERVICO, COD_MAQUINA, FINALIZADO,
                      TEMPO_SETUP_TIME, ESTIMATIVA_TIME_UNI, TOTAL_HRS_TIME) VALUES
  (1, 57, 2, '57/002', 8811, 8811, 10, 4, 'TORNEAMENTO', 12, 0, '1899-12-30 00:30:00', '00:15:00', '00:45:00'),
  (1, 57, 2, '57/002', 8812, 8812, 20, 4, 'TORNEAMENTO', 12, 0, '1899-12-30 00:30:00', '00:15:00', '00:45:00'),
  (1, 57, 2, '57/002', 8813, 8813, 30, 4, 'TORNEAMENTO', 12, 0, '1899-12-30 00:10:00', '00:05:00', '00:20:00'),
  (1, 57, 2, '57/002', 8814, 8814, 40, 4, 'TORNEAMENTO', 12, 0, '1899-12-30 00:10:00', '00:05:00', '00:20:00'),
  (1, 57, 2, '57/002', 8815, 8815, 50, 4, 'TORNEAMENTO', 12, 0, '1899-12-30 00:10:00', '00:05:00', '00:20:00'),
  (1, 57, 2, '57/002', 8816, 8816, 60, 4, 'TORNEAMENTO', 12, 0, '1899-12-30 00:10:00', '00:05:00', '00:20:00'),
  (1, 57, 2, '57/002', 8817, 8817, 70, 4, 'TORNEAMENTO', 12, 1, '1899-12-30 00:10:00', '00:05:00', '00:20:00'),
  (1, 58, 1, '58/001', 5811, 5811, 10, 4, 'TORNEAMENTO', 11, 0, NULL, NULL, NULL),
  (1, 58, 1, '58/001', 5812, 5812, 20, 4, 'TORNEAMENTO', 11, 0, NULL, NULL, NULL);
INSERT INTO TLISTA_TAREFA (COD_EMPRESA, CODIGO, SEQUENCIA, COD_OPERACAO, SEQ_OPERACAO, COD_TP_SERVICO, COD_MAQUINA, COD_OS, COD_OS_AUX,
                           COD_OS_COMPLETO, SUBTITULO, QTDE_PECAS, N_DESENHO, REVISAO_DESENHO, POSICAO_DESENHO,
                           NOME_MAQ_PP_ANTERIOR, DT_CONCLU_PP_ANTERIOR) VALUES
  (1, 30, 0, 8811, 10, 4, 12, 57, 2, '57/002', 'TAMPA', 2, 'DES-57', 'A', '1', NULL, NULL),
  (1, 31, 1, 8812, 20, 4, 12, 57, 2, '57/002', 'TAMPA', 2, 'DES-57', 'A', '1', 'TORNO 2', '2024-03-14 09:05:00'),
  (1, 32, 2, 8813, 30, 4, 12, 57, 2, '57/002', 'TAMPA', 2, 'DES-57', 'A', '1', NULL, NULL),
  (1, 33, 3, 8814, 40, 4, 12, 57, 2, '57/002', 'TAMPA', 2, 'DES-57', 'A', '1', NULL, '1999-05-01 00:00:00'),
  (1, 34, 4, 8815, 50, 4, 12, 57, 2, '57/002', 'TAMPA', 2, 'DES-57', 'A', '1', NULL, NULL),
  (1, 35, 5, 8816, 60, 4, 12, 57, 2, '57/002', 'TAMPA', 2, 'DES-57', 'A', '1', NULL, NULL),
  (1, 36, 6, 8817, 70, 4, 12, 57, 2, '57/002', 'TAMPA', 2, 'DES-57', 'A', '1', NULL, NULL);
INSERT INTO TLISTA_TAREFA_TRAVA (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_MAQUINA, COD_OPERACAO, SEQ) VALUES (1, 57, 2, 12, 8813, 2);
INSERT INTO TKPI_OS (COD_EMPRESA, COD_OS) VALUES (1, 57), (1, 58);
)").arg(kNome40);
}

/// The window that stands in for the service editor: it keeps what the opener handed it.
class EditorGravador : public QWidget {
public:
    // Reads ParametroAbertura while it is being built, so it keeps what the opener set just before
    // creating the window; ultimo then points at the newest one.
    EditorGravador()
    {
        texto = ParametroAbertura().Texto;
        inteiro = ParametroAbertura().Inteiro;
        ultimo = this;
    }
    QString texto;
    // Stays -1 when the opener set no integer parameter.
    int inteiro = -1;
    // A QPointer shared by all instances; it becomes null when the window it points to is deleted,
    // and cleanup deletes it through this pointer.
    inline static QPointer<EditorGravador> ultimo;
};

/// What the view shows in a field's column, row by row.
QStringList coluna(TMvGridDBTableView* v, const QString& campo, int role = Qt::DisplayRole)
{
    // Returns one string per row for the field's column, in the order the view shows them; role
    // defaults to DisplayRole, and other roles can be passed.
    QStringList out;
    const QAbstractItemModel* m = v->tableView()->model();
    const int c = testing::fieldColumn(m, campo);
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, c).data(role).toString();
    return out;
}

// -1 when no row shows that value; the first matching row wins.
int linhaCom(TMvGridDBTableView* v, const QString& campo, const QString& valor)
{
    return int(coluna(v, campo).indexOf(valor));
}

// Clicks the centre of the row's cell in the view's last column.
void clicarLinha(TMvGridDBTableView* v, int linha)
{
    QTableView* t = v->tableView();
    const int c = testing::fieldColumn(t->model(), v->columns().last()->fieldName());
    const QRect r = t->visualRect(t->model()->index(linha, c));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
}

// Does nothing unless ZM_SCREENSHOT_DIR is set; a failed save fails the test.
void fotografar(QWidget& w, const char* nome)
{
    if (const QString dir = qEnvironmentVariable("ZM_SCREENSHOT_DIR"); !dir.isEmpty())
        QVERIFY(w.grab().save(dir + QLatin1Char('/') + QString::fromLatin1(nome)));
}

// Buttons are matched by hint; the result is null when no button has it, and some callers
// dereference it without checking.
mv::NavigatorButton* botaoNavegador(TMvGridDBTableView* v, const QString& dica)
{
    for (int i = 0; i < v->navigator()->customButtonCount(); ++i)
        if (v->navigator()->customButton(i)->hint() == dica)
            return v->navigator()->customButton(i);
    return nullptr;
}

using Erros = testing::ReportedErrors;

// Found by object name anywhere under w; null when no QToolButton has that name.
QToolButton* botao(QWidget& w, const char* nome)
{
    return w.findChild<QToolButton*>(QString::fromLatin1(nome));
}

/// A right click on a row of the list, as the window system sends it; the popup it opens.
QMenu* menuDaLinha(TMvGridDBTableView* v, int linha)
{
    // Aims at the cell under x = 10 in that row, sends the context-menu event straight to the
    // viewport, and returns the popup that became active; the result is null when none opened.
    QTableView* t = v->tableView();
    const QPoint p = t->visualRect(t->model()->index(linha, t->columnAt(10))).center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, t->viewport()->mapToGlobal(p));
    QApplication::sendEvent(t->viewport(), &e);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

/// Clicks the popup's item of that text; false when the popup has none.
bool escolher(QMenu* menu, const QString& texto)
{
    // Hidden actions are skipped, so a hidden item of the same text reports false instead of being
    // clicked.
    for (QAction* a : menu->actions())
        if (a->text() == texto && a->isVisible()) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return true;
        }
    return false;
}

// Only visible, non-separator items, in menu order.
QStringList textos(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator())
            out << a->text();
    return out;
}

} // namespace

class TestFMDashboardProducao : public QObject {
    Q_OBJECT
    std::unique_ptr<StandInServer> m_stand;
    std::unique_ptr<ProgramLook> m_look;
    std::unique_ptr<TestMainFrame> m_frame;
    QPointer<TFMDashboardProducao> m_w;

private Q_SLOTS:
    // TFMProjeto is registered as EditorGravador, so the dashboard's "Ir para Serviços" opens the
    // recorder, and the test can read the parameters the dashboard handed over.
    void initTestCase()
    {
        m_look = std::make_unique<ProgramLook>();
        InstalarExportacaoDaGrade();
        mv::registerFormClass<TFMDashboardProducao>();
        mv::registerFormClass(QStringLiteral("TFMProjeto"), [] { return static_cast<QWidget*>(new EditorGravador); });
    }
    void cleanupTestCase()
    {
        // Removes the recorder's registration so that TFMProjeto stays free once the run ends.
        mv::unregisterFormClass(QStringLiteral("TFMProjeto"));
        m_look.reset();
    }
    void init() { iniciar(); }
    // Also deletes any recorder window a jump opened, before the frame and the server go.
    void cleanup()
    {
        delete m_w.data();
        delete EditorGravador::ultimo.data();
        m_frame.reset();
        StandInServer::logOutClient();
        m_stand.reset();
        srv::sql::setFixedNow({});
    }

    void boardShowsEveryActiveMachine();
    void queueAndCurrentTask();
    void upAndDownWithTheirGuards();
    void dropSendsTheBoardMachine();
    void finishThenRecompute();
    void refusedLockReloadsNothing();
    void refreshReadsOnlyTheCurrentTab_data();
    void refreshReadsOnlyTheCurrentTab();
    void jumpToTheEditor_data();
    void jumpToTheEditor();
    void additionalFieldCaptions();
    void failingLoaderStillOpens();
    void groupingKeptAcrossAReload();
    void listPopupActsOnTheListUnderThePointer_data();
    void listPopupActsOnTheListUnderThePointer();
    void servicesPopupShowsTheGroupByBox();
    void listsShowCaptionsNotFieldNames();
    void fitsANarrowWindow_data();
    void fitsANarrowWindow();

private:
    // Called by init and again by tests that need extra SQL or a server setup; a second call first
    // drops the current window and server. extra runs after the fixture, so it can UPDATE fixture
    // rows, and the frame is kept and reused.
    void iniciar(const QString& extra = {}, const StandInServer::Setup& setup = {})
    {
        if (m_stand) {
            delete m_w.data();
            StandInServer::logOutClient();
            m_stand.reset();
        }
        // The clock is fixed at 2024-01-16 10:00 for the server's SQL.
        srv::sql::setFixedNow(QDateTime(QDate(2024, 1, 16), QTime(10, 0)));
        m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMDashboardProducao"), fixture() + extra, setup);
        m_stand->logInClient();
        if (!m_frame)
            m_frame = std::make_unique<TestMainFrame>();
        m_frame->resize(1400, 900);
        m_frame->show();
        m_w = qobject_cast<TFMDashboardProducao*>(AbrirFormularioPorNome(QStringLiteral("TFMDashboardProducao")));
        QVERIFY(m_w);
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    srv::RequestLog& log() { return m_stand->server().log(); }
    // Counts the "call" entries in the request log whose target is that method.
    int chamadas(const char* metodo) { return log().count(QStringLiteral("call"), QString::fromLatin1(metodo)); }
    /// What the last call of the method was sent, as "name=value" in the order sent.
    QStringList enviado(const char* metodo)
    {
        QStringList out;
        const QVector<srv::RequestLogEntry> entradas = log().entries();
        for (auto e = entradas.crbegin(); e != entradas.crend(); ++e)
            if (e->op == QLatin1String("call") && e->target == QLatin1String(metodo)) {
                for (const auto& [nome, valor] : e->params)
                    out << nome + QLatin1Char('=') + valor.toString();
                break;
            }
        return out;
    }
    TMvGridDBTableView* quadro() { return m_w->grdFabrica_ListaMaquinasDBTableView; }
    TMvGridDBTableView* fila() { return m_w->grdFabrica_ListaTarefasDBTableView; }
    /// The "Status da fábrica" tab in front, on the board's machine 12.
    void naFilaDoTorno2()
    {
        m_w->grpListagens->setItemIndex(TFMDashboardProducao::tabStatusFabrica);
        QTRY_VERIFY(quadro()->tableView()->isVisible());
        clicarLinha(quadro(), linhaCom(quadro(), QStringLiteral("MAQUINA"), QStringLiteral("12 - TORNO 2")));
        QCOMPARE(coluna(fila(), QStringLiteral("SEQ")), QStringList({"1", "2", "3", "4"}));
    }
    QString filaNoServidor()
    {
        // Lists every task of machine 12 on the server as "CODIGO:SEQUENCIA" in sequence order,
        // for example "30:0 31:1 32:2 33:3 34:4 35:5 36:6" before any move.
        return m_stand->scalar(QStringLiteral("SELECT group_concat(CODIGO || ':' || SEQUENCIA, ' ') FROM (SELECT CODIGO, SEQUENCIA "
                                              "FROM TLISTA_TAREFA WHERE COD_MAQUINA = 12 ORDER BY SEQUENCIA)"))
            .toString();
    }
    // The SEQ of the queue dataset's current record, which is where the cursor ends up after a
    // command.
    int seqFocada() { return m_w->cdsStatusFabrica_ListaTarefas->fieldByName(u"SEQ").asInteger(); }
};

// The board shows machines 11, 12 and 16 only: 13, 14 and 15 from the fixture are absent.
void TestFMDashboardProducao::boardShowsEveryActiveMachine()
{
    m_w->grpListagens->setItemIndex(TFMDashboardProducao::tabStatusFabrica);
    QCOMPARE(coluna(quadro(), QStringLiteral("MAQUINA")),
             QStringList({QStringLiteral("11 - TORNO 1"), QStringLiteral("12 - TORNO 2"), QStringLiteral("16 - ") + kNome40}));
    // the pictures the cells show: working sensor and log 8, no sensor and setup 2, maintenance 1
    const QAbstractItemModel* m = quadro()->tableView()->model();
    const int c = testing::fieldColumn(m, QStringLiteral("STATUS_IMAGE_INDEX"));
    // Image-list indices expected for the rows 11, 12 and 16 in turn.
    const int esperado[] = {8, 2, 1};
    for (int r = 0; r < 3; ++r) {
        const QPixmap figura = qvariant_cast<QPixmap>(m->index(r, c).data(Qt::DecorationRole));
        QVERIFY2(!figura.isNull(), qPrintable(QString::number(r)));
        // The cell's picture must be the very pixmap of the image list, compared pixel by pixel.
        QCOMPARE(figura.toImage(), m_w->imlStatusFabrica_ListaMaquinas->pixmap(esperado[r]).toImage());
    }
    QVERIFY(quadro()->isFindPanelVisible());
    QVERIFY(fila()->isFindPanelVisible());
}

// Before a machine is chosen, the board's first machine (11) has an empty queue, so the label says
// there is no current task.
void TestFMDashboardProducao::queueAndCurrentTask()
{
    // the first machine has no queue
    QCOMPARE(m_w->lblTarefaAtual->text(), QStringLiteral("Sem tarefa atual"));
    naFilaDoTorno2();
    // Built from task 30: OS, subtitle, quantity with a decimal comma, operation, drawing with
    // revision and position, process, then the times from process 8811.
    QCOMPARE(m_w->lblTarefaAtual->text(),
             QStringLiteral("1 - OS: 57/002 - TAMPA - Qtde.: 2,00\nOP:10 - [DES-57(A)(1)] - TORNEAMENTO - Nº Proc.:8811\n"
                            "Sem Apontamento\nSetup : 00:30:00 Unit.: 00:15:00 Total Op.: 00:45:00"));
    const QStringList descritivos = coluna(fila(), QStringLiteral("DESCRITIVO"));
    // the lines show as lines; the field keeps the carriage returns
    QCOMPARE(descritivos.value(0).split(QLatin1Char('\n')).value(2), QStringLiteral("Ultimo Apontamento: 14/03/24 09:05 Maquina: TORNO 2"));
    QCOMPARE(descritivos.value(2).split(QLatin1Char('\n')).value(2), QStringLiteral("Sem Apontamento")); // a date of 1999
    // The field keeps three carriage returns between its four lines, while the view shows them
    // split at '\n'.
    QCOMPARE(m_w->cdsStatusFabrica_ListaTarefas->fieldByName(u"DESCRITIVO").asString().count(QLatin1Char('\r')), 3);
    // the pin shows on 8813 only
    const QAbstractItemModel* m = fila()->tableView()->model();
    const int c = testing::fieldColumn(m, QStringLiteral("TAREFA_TRAVADA"));
    // Only row 1 (SEQ 2, task 32, process 8813) shows the pin picture.
    for (int r = 0; r < 4; ++r)
        QCOMPARE(qvariant_cast<QPixmap>(m->index(r, c).data(Qt::DecorationRole)).isNull(), r != 1);
    fotografar(*m_frame, "dashboard-status-fabrica.png");
}

void TestFMDashboardProducao::upAndDownWithTheirGuards()
{
    // an empty queue sends nothing
    m_w->grpListagens->setItemIndex(TFMDashboardProducao::tabStatusFabrica);
    // With no queue shown, none of the five buttons may send a call.
    log().clear();
    for (const char* b : {"btnSubirTarefa", "btnDescerTarefa", "btnFixarTarefa", "btnFinalizarTarefa", "btnTravarMaquina"})
        QTest::mouseClick(botao(*m_w, b), Qt::LeftButton);
    QCOMPARE(log().count(QStringLiteral("call")), 0);

    naFilaDoTorno2();
    // Row 2 is SEQ 3, task 33; moving it up sends target SEQ 2, and the server swaps it with 32,
    // giving "33:2 32:3".
    clicarLinha(fila(), 2);
    QCOMPARE(seqFocada(), 3);
    QTest::mouseClick(botao(*m_w, "btnSubirTarefa"), Qt::LeftButton);
    QCOMPARE(enviado("TSMDashboardProducao.ListaTarefa_AlterarSequencia"),
             QStringList({"pCodEmpresa=1", "pCodMaquina=12", "pCodTarefaOrigem=33", "pSeqTarefaDestino=2"}));
    QCOMPARE(filaNoServidor(), QStringLiteral("30:0 31:1 33:2 32:3 34:4 35:5 36:6"));
    QCOMPARE(seqFocada(), 2);
    QCOMPARE(m_w->cdsStatusFabrica_ListaTarefas->fieldByName(u"COD_TAREFA").asInteger(), 33);
    // The cursor follows the moved task to its new row 1.
    QCOMPARE(fila()->tableView()->currentIndex().row(), 1);
    // the reloaded queue still shows each task's four lines
    QVERIFY(fila()->tableView()->rowHeight(1) >= fila()->tableView()->fontMetrics().lineSpacing() * 4);

    log().clear();
    clicarLinha(fila(), 0);
    // The guards stop both commands before any call, so the call count stays 0.
    QTest::mouseClick(botao(*m_w, "btnSubirTarefa"), Qt::LeftButton); // the first goes no higher
    clicarLinha(fila(), 3);
    QTest::mouseClick(botao(*m_w, "btnDescerTarefa"), Qt::LeftButton); // nor the last lower
    QCOMPARE(chamadas("TSMDashboardProducao.ListaTarefa_AlterarSequencia"), 0);
    // Row 0 is now task 31 (SEQ 1); moving it down gives "33:1 31:2" and leaves the cursor on SEQ
    // 2, without starting the recompute service.
    clicarLinha(fila(), 0);
    QTest::mouseClick(botao(*m_w, "btnDescerTarefa"), Qt::LeftButton);
    QCOMPARE(filaNoServidor(), QStringLiteral("30:0 33:1 31:2 32:3 34:4 35:5 36:6"));
    QCOMPARE(seqFocada(), 2);
    QCOMPARE(chamadas("TSMConfiguracao.ExecutarServico"), 0);
}

void TestFMDashboardProducao::dropSendsTheBoardMachine()
{
    naFilaDoTorno2();
    QTableView* t = fila()->tableView();
    const int c = testing::fieldColumn(t->model(), QStringLiteral("DESCRITIVO"));
    // near the left of the description, which may run past the window's edge
    auto ponto = [&](int linha) { return t->visualRect(t->model()->index(linha, c)).topLeft() + QPoint(20, 10); };
    // A press and a move start the grid's drag; this platform ends a drag at once, so the drag's
    // own data is carried over the row aimed at as the window system would. True when accepted.
    auto arrastar = [&](int de, int para) {
        QTest::mousePress(t->viewport(), Qt::LeftButton, {}, ponto(de));
        const QPointF longe = ponto(de) + QPoint(0, 30);
        QMouseEvent mover(QEvent::MouseMove, longe, t->viewport()->mapToGlobal(longe), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(t->viewport(), &mover);
        QTest::mouseRelease(t->viewport(), Qt::LeftButton, {}, longe.toPoint());
        const QList<QDrag*> arrastos = t->findChildren<QDrag*>();
        if (arrastos.isEmpty())
            return false;
        // Owning the drag deletes it when the lambda returns, so the next drag's
        // findChildren().last() is the new drag and not the old one.
        std::unique_ptr<QDrag> arrasto(arrastos.last());
        const QMimeData* dados = arrasto->mimeData();
        QDragEnterEvent entra(ponto(para), Qt::MoveAction, dados, Qt::LeftButton, {});
        QApplication::sendEvent(t->viewport(), &entra);
        QDragMoveEvent move(ponto(para), Qt::MoveAction, dados, Qt::LeftButton, {});
        QApplication::sendEvent(t->viewport(), &move);
        const bool aceito = move.isAccepted() && move.dropAction() == Qt::MoveAction;
        QDropEvent solta(QPointF(ponto(para)), Qt::MoveAction, dados, Qt::LeftButton, {});
        QApplication::sendEvent(t->viewport(), &solta);
        return aceito;
    };

    // task 34 (SEQ 4) onto the row of SEQ 2: (1, the board's machine 12, 34, 2)
    log().clear();
    // Row 3 is task 34 (SEQ 4), and row 1 is SEQ 2: one call with target 2, after which the server
    // holds "34:2 32:3 33:4".
    QVERIFY(arrastar(3, 1));
    QCOMPARE(enviado("TSMDashboardProducao.ListaTarefa_AlterarSequencia"),
             QStringList({"pCodEmpresa=1", "pCodMaquina=12", "pCodTarefaOrigem=34", "pSeqTarefaDestino=2"}));
    QCOMPARE(filaNoServidor(), QStringLiteral("30:0 31:1 34:2 32:3 33:4 35:5 36:6"));
    QCOMPARE(chamadas("TSMDashboardProducao.ListaTarefa_AlterarSequencia"), 1);
    QCOMPARE(coluna(fila(), QStringLiteral("SEQ")), QStringList({"1", "2", "3", "4"}));
    // not refocused: the reload leaves the cursor on the first row
    QCOMPARE(seqFocada(), 1);

    // a row dropped on itself is refused, and so is the empty area below the rows
    log().clear();
    // A drop on the row it came from is refused, and no call or change reaches the server.
    QVERIFY(!arrastar(0, 0));
    QCOMPARE(chamadas("TSMDashboardProducao.ListaTarefa_AlterarSequencia"), 0);
    QCOMPARE(filaNoServidor(), QStringLiteral("30:0 31:1 34:2 32:3 33:4 35:5 36:6"));
}

void TestFMDashboardProducao::finishThenRecompute()
{
    naFilaDoTorno2();
    clicarLinha(fila(), 1);
    // Row 1 is process 8813, which is already pinned, so pinning again starts no recompute.
    QTest::mouseClick(botao(*m_w, "btnFixarTarefa"), Qt::LeftButton); // already pinned: nothing changes
    QCOMPARE(chamadas("TSMConfiguracao.ExecutarServico"), 0);
    QCOMPARE(seqFocada(), 2);
    log().clear();
    // Finishing process 8813 sends the user's code and name, writes one history row, starts one
    // recompute, and removes SEQ 2 from the queue.
    QTest::mouseClick(botao(*m_w, "btnFinalizarTarefa"), Qt::LeftButton);
    QCOMPARE(chamadas("TSMDashboardProducao.ListaTarefa_FinalizarExecute"), 1);
    QCOMPARE(enviado("TSMDashboardProducao.ListaTarefa_FinalizarExecute"),
             QStringList({"pCodEmpresa=1", "pCodUsuario=" + QString::number(DMClient->CodUsuario()), "pCodMaquina=12",
                          "pUsuario=JOAO", "pCodProcesso=8813", "pOrigemHistorico=Dashboard da produção"}));
    QCOMPARE(chamadas("TSMConfiguracao.ExecutarServico"), 1);
    QCOMPARE(enviado("TSMConfiguracao.ExecutarServico"), QStringList({"pTipo=supervisor.servicos", "pAcao=ddo.recalcular"}));
    QCOMPARE(coluna(fila(), QStringLiteral("SEQ")), QStringList({"1", "3", "4"}));
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT USUARIO || '|' || COD_MAQUINA || '|' || COD_PROCESSO || '|' || ORIGEM "
                                            "FROM TZM_HISTORICO_DASHBOARD")).toString(),
             QStringLiteral("JOAO|12|8813|Dashboard da produção"));
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT TIPO || '|' || ACAO FROM TZM_SERVICO_EXECUTADO")).toString(),
             QStringLiteral("supervisor.servicos|ddo.recalcular"));

    // lock: the queue's machine, then the fourth line
    clicarLinha(fila(), 0);
    QTest::mouseClick(botao(*m_w, "btnTravarMaquina"), Qt::LeftButton);
    QCOMPARE(enviado("TSMDashboardProducao.ListaTarefa_TravarMaquina"),
             QStringList({"pCodEmpresa=1", "pCodProcesso=8812", "pCodMaquina=12"}));
    QCOMPARE(seqFocada(), 1);
    QCOMPARE(coluna(fila(), QStringLiteral("DESCRITIVO")).value(0).split(QLatin1Char('\n')).value(3),
             QStringLiteral("Travada na Máquina: TORNO 2 Setup : 00:30:00 Unit.: 00:15:00 Total Op.: 00:45:00"));
    QTest::mouseClick(botao(*m_w, "btnDestravarMaquina"), Qt::LeftButton);
    QCOMPARE(coluna(fila(), QStringLiteral("DESCRITIVO")).value(0).split(QLatin1Char('\n')).value(3),
             QStringLiteral("Setup : 00:30:00 Unit.: 00:15:00 Total Op.: 00:45:00"));
    // Three recomputes since the log was cleared: one each for finish, lock and unlock.
    QCOMPARE(chamadas("TSMConfiguracao.ExecutarServico"), 3);
}

void TestFMDashboardProducao::refusedLockReloadsNothing()
{
    // The setup replaces the lock method with one that throws a database error, so the click
    // reaches the server and fails there.
    iniciar({}, [](srv::ProviderRegistry&, srv::MethodRegistry& methods) {
        methods.add(QStringLiteral("TSMDashboardProducao.ListaTarefa_TravarMaquina"),
                    {srv::MethodParam{QStringLiteral("pCodEmpresa"), srv::ValueType::Integer, srv::ParamDir::In},
                     srv::MethodParam{QStringLiteral("pCodProcesso"), srv::ValueType::String, srv::ParamDir::In},
                     srv::MethodParam{QStringLiteral("pCodMaquina"), srv::ValueType::Integer, srv::ParamDir::In}},
                    [](srv::CallContext&) { throw mv::EDatabaseError(QStringLiteral("falhou")); });
    });
    Erros erros;
    naFilaDoTorno2();
    clicarLinha(fila(), 2);
    log().clear();
    QTest::mouseClick(botao(*m_w, "btnTravarMaquina"), Qt::LeftButton);
    QCOMPARE(erros.texts, QStringList{QStringLiteral("falhou")});
    // After the failure, no list is read again and no recompute starts, so the cursor stays on SEQ
    // 3.
    QCOMPARE(log().count(QStringLiteral("getRecords")), 0);
    QCOMPARE(chamadas("TSMConfiguracao.ExecutarServico"), 0);
    QCOMPARE(seqFocada(), 3);
}

void TestFMDashboardProducao::refreshReadsOnlyTheCurrentTab_data()
{
    // pagina 0 is grpListagens and 1 is grpIndicadores; aba is the tab inside that page; an empty
    // provider means F5 must read nothing.
    QTest::addColumn<int>("pagina");
    QTest::addColumn<int>("aba");
    QTest::addColumn<QString>("provider"); // empty: no list read
    QTest::newRow("services") << 0 << 0 << "TSMDashboardProducao.dspListaDDOProjetos";
    QTest::newRow("orders") << 0 << 1 << "TSMDashboardProducao.dspListaDDOEtapas";
    QTest::newRow("processes") << 0 << 2 << "TSMDashboardProducao.dspListaDDOProcesso";
    QTest::newRow("tasks") << 0 << 3 << "TSMDashboardProducao.dspListaDDOTarefas";
    QTest::newRow("longest waits") << 0 << 4 << "TSMDashboardProducao.dspListaDDOMaioresEsperas";
    QTest::newRow("factory status") << 0 << 5 << "";
    QTest::newRow("outsourced") << 0 << 8 << "";
    // the Pareto's refresh reads it twice: its last statement, then the filters' one
    QTest::newRow("stops in front") << 1 << 5 << "TSMDashboardProducao.dspParetoParadas";
    QTest::newRow("indicators in front, not stops") << 1 << 0 << "TSMDashboardProducao.dspListaDDOProjetos";
}

// Sets the tab, then the page, turns grouping on, clears the log and presses F5 on the focused
// widget; it then counts the list reads.
void TestFMDashboardProducao::refreshReadsOnlyTheCurrentTab()
{
    QFETCH(int, pagina);
    QFETCH(int, aba);
    QFETCH(QString, provider);
    if (pagina == 1)
        m_w->grpIndicadores->setItemIndex(aba);
    else
        m_w->grpListagens->setItemIndex(aba);
    m_w->grpDashboard->setItemIndex(pagina);
    m_w->cbAgruparProcessoProdutivo->setChecked(true);
    log().clear();
    m_w->activateWindow();
    // F5 goes to the focused widget; when focus landed nowhere, the key is sent to the page
    // itself.
    QWidget* foco = pagina == 1 ? static_cast<QWidget*>(m_w->grpIndicadores) : m_w->grpListagens->tabWidget()->currentWidget();
    foco->setFocus();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : foco, Qt::Key_F5);
    const int lidos = log().count(QStringLiteral("getRecords"));
    if (provider.isEmpty()) {
        QCOMPARE(lidos, 0);
    } else {
        // The Pareto provider is read twice, as the data row's comment says; every other provider
        // is read once.
        const int vezes = provider.endsWith(QLatin1String("dspParetoParadas")) ? 2 : 1;
        QCOMPARE(lidos, vezes);
        QCOMPARE(log().count(QStringLiteral("getRecords"), provider), vezes);
    }
    // the grouping options are applied whatever the list tab; with "Paradas" in front only the
    // Pareto is refreshed
    QCOMPARE(m_w->grdListaDDOProcessoGridDBTableView->isGrouped(), !(pagina == 1 && aba == TFMDashboardProducao::tabParadas));
}

void TestFMDashboardProducao::jumpToTheEditor_data()
{
    QTest::addColumn<int>("aba");
    QTest::addColumn<QString>("extra"); // run on the database before the window opens
    QTest::addColumn<QString>("campo"); // the row clicked: its value in that column
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("texto");
    QTest::newRow("service") << 0 << QString() << "COD_OS" << "57" << "57||";
    QTest::newRow("order") << 1 << QString() << "COD_OS" << "57" << "57|002|";
    QTest::newRow("process") << 2 << QString() << "CODIGO" << "8811" << "57|002|8811";
    // the service part is the row's service code; the order's suffix follows the last "/"
    const QString duasBarras = QStringLiteral("UPDATE TOS_AUX SET COD_OS_COMPLETO = '1/2/003' WHERE COD_OS = 58;");
    QTest::newRow("order 1/2/003") << 1 << duasBarras << "COD_OS" << "58" << "58|003|";
    QTest::newRow("process of 1/2/003") << 2 << duasBarras << "CODIGO" << "5811" << "58|003|5811";
}

// The window is reopened only when a data row brings extra SQL; the recorder must then have
// received the text and the tab index as its integer.
void TestFMDashboardProducao::jumpToTheEditor()
{
    QFETCH(int, aba);
    QFETCH(QString, extra);
    QFETCH(QString, campo);
    QFETCH(QString, valor);
    QFETCH(QString, texto);
    if (!extra.isEmpty())
        iniciar(extra);
    m_w->grpListagens->setItemIndex(aba);
    TMvGridDBTableView* v = aba == 0 ? m_w->grdListaDDOProjetosGridDBTableView
        : aba == 1 ? m_w->grdListaDDOEtapasGridTableView : m_w->grdListaDDOProcessoGridDBTableView;
    QTRY_VERIFY(v->tableView()->isVisible());
    const int linha = linhaCom(v, campo, valor);
    QVERIFY(linha >= 0);
    if (!extra.isEmpty())
        QCOMPARE(coluna(v, QStringLiteral("COD_OS_COMPLETO")).value(linha), QStringLiteral("1/2/003"));
    clicarLinha(v, linha);
    mv::NavigatorButton* ir = botaoNavegador(v, QStringLiteral("Ir para Serviços"));
    QVERIFY(ir);
    QTest::mouseClick(ir->toolButton(), Qt::LeftButton);
    QVERIFY(EditorGravador::ultimo);
    QCOMPARE(EditorGravador::ultimo->texto, texto);
    QCOMPARE(EditorGravador::ultimo->inteiro, aba);
}

void TestFMDashboardProducao::additionalFieldCaptions()
{
    // CAMPO_ADICIONAL3 gets the caption LOTE; the other nine are left without one.
    iniciar(QStringLiteral("UPDATE TCFG_SER SET CAMPO_ADICIONAL3 = 'LOTE';"));
    for (TMvGridDBTableView* v : {m_w->grdListaDDOProjetosGridDBTableView, m_w->grdListaDDOEtapasGridTableView,
                                  m_w->grdListaDDOProcessoGridDBTableView}) {
        for (int i = 1; i <= 10; ++i) {
            // Columns are looked up by the view's object name followed by the field name; all ten
            // must exist in each of the three views, and only the third is visible.
            mv::GridColumn* c = v->findChild<mv::GridColumn*>(v->objectName() + QStringLiteral("CAMPO_ADICIONAL%1").arg(i));
            QVERIFY2(c, qPrintable(v->objectName()));
            QCOMPARE(c->visible(), i == 3);
        }
        const int c = testing::fieldColumn(v->tableView()->model(), QStringLiteral("CAMPO_ADICIONAL3"));
        QCOMPARE(v->tableView()->model()->headerData(c, Qt::Horizontal).toString(), QStringLiteral("LOTE"));
        QVERIFY(!v->tableView()->isColumnHidden(c));
    }
}

void TestFMDashboardProducao::failingLoaderStillOpens()
{
    Erros erros;
    // The services provider is copied with a rowCondition that throws, so the services list fails
    // on load.
    iniciar({}, [](srv::ProviderRegistry& providers, srv::MethodRegistry&) {
        // the services provider as it is, but refusing every read
        srv::ProviderDef falha = *providers.find(QStringLiteral("TSMDashboardProducao"), QStringLiteral("dspListaDDOProjetos"));
        falha.rowCondition = [](const srv::Session&) -> QString { throw mv::EDatabaseError(QStringLiteral("falha X")); };
        providers.add(falha);
    });
    QVERIFY(m_w->isVisible());
    // A single error: the loader's prefix, a carriage return, then the server's text, with nothing
    // the transport adds.
    QCOMPARE(erros.texts.size(), 1);
    // the server's words after the loader's prefix, without what the transport adds
    QCOMPARE(erros.texts.value(0), QStringLiteral("Erro carregar dados da listagem de projetos.\rfalha X"));
    // the lists after it stay empty
    QVERIFY(!m_w->cdsListaDDOEtapas->active());
    QVERIFY(!m_w->cdsStatusFabrica_ListaMaquinas->active() || m_w->cdsStatusFabrica_ListaMaquinas->isEmpty());
}

void TestFMDashboardProducao::groupingKeptAcrossAReload()
{
    m_w->grpListagens->setItemIndex(TFMDashboardProducao::tabProcessos);
    // Grouping is turned on by clicking the box, and actAtualizar then applies it to the process
    // list, grouped by CODIGO.
    QTest::mouseClick(m_w->cbAgruparProcessoProdutivo, Qt::LeftButton);
    QVERIFY(m_w->cbAgruparProcessoProdutivo->isChecked());
    m_w->actAtualizar->trigger();
    TMvGridDBTableView* v = m_w->grdListaDDOProcessoGridDBTableView;
    QVERIFY(v->isGrouped());
    QCOMPARE(v->groupedColumn()->fieldName(), QStringLiteral("CODIGO"));
    QTreeView* arvore = v->treeView();
    const int grupos = arvore->model()->rowCount();
    QVERIFY(grupos >= 5);
    // the list's own refresh button keeps the groups
    QTest::mouseClick(botaoNavegador(v, QStringLiteral("Atualizar"))->toolButton(), Qt::LeftButton);
    QVERIFY(v->isGrouped());
    QCOMPARE(arvore->model()->rowCount(), grupos);
    QVERIFY(arvore->isExpanded(arvore->model()->index(0, 0)));
    fotografar(*m_frame, "dashboard-processos-agrupados.png");
    // the export writes the groups with their rows below them
    const mv::ExportTable exportada = mv::ExportTable::fromView(*arvore);
    int linhasDeGrupo = 0;
    for (const mv::ExportTable::Row& r : exportada.rows())
        linhasDeGrupo += r.hasChildren ? 1 : 0;
    QCOMPARE(linhasDeGrupo, grupos);
    // Each group holds one process, so the export has one group row and one child row per group,
    // that is twice the number of groups.
    QCOMPARE(int(exportada.rows().size()), 2 * grupos); // one process per group
    QVERIFY(exportada.text(exportada.rows().front(), 0).startsWith(QStringLiteral("Nº Processo: ")));
    // Unchecking the box and refreshing ungroups the list again.
    QTest::mouseClick(m_w->cbAgruparProcessoProdutivo, Qt::LeftButton);
    m_w->actAtualizar->trigger();
    QVERIFY(!v->isGrouped());
}

void TestFMDashboardProducao::listPopupActsOnTheListUnderThePointer_data()
{
    QTest::addColumn<int>("aba");
    QTest::newRow("orders") << int(TFMDashboardProducao::tabOS);
    QTest::newRow("processes") << int(TFMDashboardProducao::tabProcessos);
}

void TestFMDashboardProducao::listPopupActsOnTheListUnderThePointer()
{
    QFETCH(int, aba);
    m_w->grpListagens->setItemIndex(aba);
    TMvGridDBTableView* v = aba == TFMDashboardProducao::tabOS ? m_w->grdListaDDOEtapasGridTableView
                                                               : m_w->grdListaDDOProcessoGridDBTableView;
    QTRY_VERIFY(v->tableView()->isVisible());
    // linha > 0 ensures the clicked row is not the first, so the change of current row can be
    // seen.
    const int linha = linhaCom(v, QStringLiteral("COD_OS"), QStringLiteral("58"));
    QVERIFY(linha > 0);

    // the right click focuses its row; the items stand in the window's order
    QMenu* menu = menuDaLinha(v, linha);
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("ppMServicos"));
    QCOMPARE(textos(menu), QStringList({"Atualizar(F5)", "Exportar", "Ir para Serviços", "Localizar", "Exibir em tela cheia"}));
    QCOMPARE(v->tableView()->currentIndex().row(), linha);

    // "Exportar": the file chooser, then the list as it shows, with its captions
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("lista.csv"));
    // The file dialog is answered in advance with the temporary path, so Exportar writes there
    // without waiting for input.
    testing::answerFileDialog(arquivo);
    QVERIFY(escolher(menu, QStringLiteral("Exportar")));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One line per row plus the caption line; the lines are split at CRLF with empty pieces
    // skipped.
    QCOMPARE(linhas.size(), v->tableView()->model()->rowCount() + 1);
    QVERIFY2(linhas.value(0).contains(QStringLiteral("Título do serviço")), qPrintable(linhas.value(0)));
    QVERIFY(linhas.join(QLatin1Char('\n')).contains(QStringLiteral("GABARITO")));

    // "Localizar": the find panel shows with the focus in it; what is typed finds the rows
    // the file chooser gave the window back
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    menu = menuDaLinha(v, 0);
    QVERIFY(escolher(menu, QStringLiteral("Localizar")));
    QVERIFY(v->isFindPanelVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(v->findPanel()->editor()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("gabarito"));
    auto soGabarito = [&] {
        QStringList t = coluna(v, QStringLiteral("TITULO"));
        t.removeDuplicates();
        return t == QStringList{QStringLiteral("GABARITO")};
    };
    // QTRY, because the find panel's filter may apply after the typing returns.
    QTRY_VERIFY(soGabarito());

    // full screen: this list's grid in the full-screen window, then back in its page
    TMvGrid* grade = aba == TFMDashboardProducao::tabOS ? m_w->grdListaDDOEtapas : m_w->grdListaDDOProcesso;
    QWidget* pai = grade->parentWidget();
    bool emTelaCheia = false;
    // The hook runs in place of the full-screen dialog's exec and records whether the dialog holds
    // this list's table; the scope guard clears it whatever way the test leaves.
    mv::FullScreenHost::setExecHook([&](QDialog& d) { emTelaCheia = d.isAncestorOf(v->tableView()); });
    const auto semGancho = qScopeGuard([] { mv::FullScreenHost::setExecHook({}); });
    QVERIFY(escolher(menuDaLinha(v, 0), QStringLiteral("Exibir em tela cheia")));
    QVERIFY(emTelaCheia);
    // After full screen, the grid is back under its old parent and visible.
    QCOMPARE(grade->parentWidget(), pai);
    QVERIFY(v->tableView()->isVisible());
}

void TestFMDashboardProducao::servicesPopupShowsTheGroupByBox()
{
    TMvGridDBTableView* v = m_w->grdListaDDOProjetosGridDBTableView;
    QTRY_VERIFY(v->tableView()->isVisible());
    // The group-by bar starts hidden; each Agrupar, from the popup or from the navigator, toggles
    // it and triggers AcnAgrupar once, for counts of 1, 2 and 3.
    QVERIFY(!v->groupByBoxBar()->isVisible());
    // the list's "Agrupar", in its popup and on its navigator, runs the window's action
    QSignalSpy acao(m_w->AcnAgrupar, &QAction::triggered);
    QMenu* menu = menuDaLinha(v, 0);
    QVERIFY(menu);
    QVERIFY(textos(menu).contains(QStringLiteral("Ir para Serviços")));
    QVERIFY(escolher(menu, QStringLiteral("Agrupar")));
    QVERIFY(v->groupByBoxBar()->isVisible());
    QCOMPARE(acao.count(), 1);
    QVERIFY(escolher(menuDaLinha(v, 0), QStringLiteral("Agrupar")));
    QVERIFY(!v->groupByBoxBar()->isVisible());
    QCOMPARE(acao.count(), 2);
    mv::NavigatorButton* agrupar = botaoNavegador(v, QStringLiteral("Agrupar"));
    QVERIFY(agrupar && agrupar->toolButton()->isVisible());
    QTest::mouseClick(agrupar->toolButton(), Qt::LeftButton);
    QVERIFY(v->groupByBoxBar()->isVisible());
    QCOMPARE(acao.count(), 3);
}

void TestFMDashboardProducao::listsShowCaptionsNotFieldNames()
{
    // In each of these lists, every visible column shows a caption that is not empty and differs
    // from its field name, and COD_EMPRESA is hidden.
    for (TMvGridDBTableView* v : {m_w->grdListaDDOProjetosGridDBTableView, m_w->grdListaDDOEtapasGridTableView,
                                  m_w->grdListaDDOProcessoGridDBTableView, m_w->grdListaDDOTarefasDBTableView,
                                  m_w->grdListaDDOMaioresEsperasDBTableView}) {
        const QAbstractItemModel* m = v->tableView()->model();
        QVERIFY2(m->columnCount() > 5, qPrintable(v->objectName()));
        for (int c = 0; c < m->columnCount(); ++c) {
            if (v->tableView()->isColumnHidden(c))
                continue;
            const QString campo = m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString();
            const QString legenda = m->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(!legenda.isEmpty() && legenda != campo,
                     qPrintable(v->objectName() + QLatin1Char(' ') + campo));
        }
        QVERIFY(v->tableView()->isColumnHidden(testing::fieldColumn(m, QStringLiteral("COD_EMPRESA"))));
    }
    // the task list's code is the task's
    const QAbstractItemModel* m = m_w->grdListaDDOTarefasDBTableView->tableView()->model();
    QCOMPARE(m->headerData(testing::fieldColumn(m, QStringLiteral("CODIGO")), Qt::Horizontal).toString(), QStringLiteral("Cód. da tarefa"));
}

void TestFMDashboardProducao::fitsANarrowWindow_data()
{
    QTest::addColumn<int>("aba");
    QTest::newRow("services") << int(TFMDashboardProducao::tabServicos);
    QTest::newRow("orders") << int(TFMDashboardProducao::tabOS);
    QTest::newRow("processes") << int(TFMDashboardProducao::tabProcessos);
    QTest::newRow("factory status") << int(TFMDashboardProducao::tabStatusFabrica);
}

void TestFMDashboardProducao::fitsANarrowWindow()
{
    QFETCH(int, aba);
    // the program's window as it first opens
    m_frame->resize(1000, 600);
    m_w->grpListagens->setItemIndex(aba);
    const bool fabrica = aba == TFMDashboardProducao::tabStatusFabrica;
    TMvGridDBTableView* v = fabrica ? fila()
        : aba == TFMDashboardProducao::tabServicos ? m_w->grdListaDDOProjetosGridDBTableView
        : aba == TFMDashboardProducao::tabOS ? m_w->grdListaDDOEtapasGridTableView : m_w->grdListaDDOProcessoGridDBTableView;
    QTRY_VERIFY(v->tableView()->isVisible());
    QTRY_VERIFY(m_w->width() <= 1000);
    // the list with its navigator ends inside the window
    QWidget* grade = v->tableView()->parentWidget();
    // Walks up from the table to the TMvGrid that holds it with its navigator; its right edge must
    // lie inside the window.
    while (grade && !qobject_cast<TMvGrid*>(grade))
        grade = grade->parentWidget();
    QVERIFY(grade);
    QVERIFY2(grade->mapTo(m_w, QPoint(grade->width(), 0)).x() <= m_w->width(),
             qPrintable(QString::number(grade->mapTo(m_w, QPoint(grade->width(), 0)).x())));
    // the filters' last control, the refresh button (the queue's last command), is reached by
    // scrolling their strip
    auto* faixa = m_w->findChild<QScrollArea*>(fabrica ? QStringLiteral("sclComandosFila")
                                                       : m_w->grpListagens->tabWidget()->widget(aba)->objectName() + QStringLiteral("_Pesquisa"));
    QVERIFY(faixa);
    QToolButton* ultimo = fabrica ? botao(*m_w, "btnDestravarMaquina") : nullptr;
    // Its last control is the button whose default action is actAtualizar; the last match found
    // wins. On the factory tab it is btnDestravarMaquina.
    for (QToolButton* b : faixa->widget()->findChildren<QToolButton*>())
        if (!fabrica && b->defaultAction() == m_w->actAtualizar)
            ultimo = b;
    QVERIFY(ultimo && faixa->isAncestorOf(ultimo));
    QVERIFY(faixa->mapTo(m_w, QPoint(faixa->width(), 0)).x() <= m_w->width());
    // Scrolled fully right, the strip's viewport must hold the whole last control.
    faixa->horizontalScrollBar()->setValue(faixa->horizontalScrollBar()->maximum());
    const QRect visivel = faixa->viewport()->rect();
    QVERIFY(visivel.contains(QRect(ultimo->mapTo(faixa->viewport(), QPoint(0, 0)), ultimo->size())));
}

QTEST_MAIN(TestFMDashboardProducao)
#include "tst_fmdashboardproducao.moc"

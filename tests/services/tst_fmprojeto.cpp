// The service editor window over the demo data: opened by class name with the dashboard's
// parameter, its pages bound to the controller, and an order added, saved and found again; the
// Gantt as it shows at opening and after a search, the burndown's axis, the save road's server
// steps after a failure, the sequence setting and the duplicated drawings.
// ZM_SCREENSHOT_DIR names a folder for the pictures of the pages and the Gantt's scales.

#include "DBEdit.h"
#include "CallContext.h"
#include "Exceptions.h"
#include "Field.h"
#include "GanttChartView.h"
#include "GanttNavigator.h"
#include "GanttRangeControl.h"
#include "GanttScale.h"
#include "GanttRowController.h"
#include "GanttTreeView.h"
#include "MethodRegistry.h"
#include "ProjetoBurndown.h"
#include "ProjetoCabecalho.h"
#include "ProjetoGantt.h"
#include "Skin.h"
#include "SkinController.h"
#include "UFMPesquisaBasica.h"
#include "UPesquisa.h"
#include "grid/GridColumn.h"
#include "LayoutControl.h"
#include "ModalAnswer.h"
#include "RegistroServicos.h"
#include "ProgramLook.h"
#include "ProjetoJanelas.h"
#include "ScriptedPresenter.h"
#include "StandInServer.h"
#include "UDMClient.h"
#include "UFMDialogoRevisaoDesenhos.h"
#include "UFMDividirEtapa.h"
#include "UFMPesquisaProjeto.h"
#include "DataSource.h"
#include "LayoutControl.h"
#include "UFMProjeto.h"
#include "Zarvik.Melvane.Gantt.h"
#include "Zarvik.Melvane.Grid.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QInputDialog>
#include <QTableView>
#include <QSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QToolButton>
#include <QTabBar>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTableView>
#include <QListWidget>
#include <QtTest>
#include <atomic>

namespace {

// Opens the editor through AbrirJanelaProjeto at 1280x800. The parameters below take the forms
// "service", "service|order" and "service|order|process", e.g. "109|003|104".
TFMProjeto* abrir(const QString& parametro)
{
    return AbrirJanelaProjeto(parametro, {1280, 800});
}

/// The texts the Gantt's tree shows in its first column.
QStringList linhasArvore(TFMProjeto& w)
{
    QStringList out;
    QAbstractItemModel* m = w.ganttEtapas->GetTreeList()->model();
    // Checking `m` makes a tree without a model give an empty list.
    for (int r = 0; m && r < m->rowCount(); ++r)
        out << m->index(r, 0).data(Qt::DisplayRole).toString();
    return out;
}

} // namespace

// init starts the demo server before every test and cleanup stops it. reiniciar swaps in a server
// with extra SQL or replaced methods. Windows are opened from the registry filled once in
// initTestCase.
class TestFMProjeto : public QObject {
    Q_OBJECT
    std::unique_ptr<StandInServer> m_stand;
    std::unique_ptr<ProgramLook> m_look;

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once, before any test opens a form by class name through AbrirFormularioPorNome.
        RegistrarJanelasServicos();
        m_look = std::make_unique<ProgramLook>();
    }
    void cleanupTestCase() { m_look.reset(); }
    void init()
    {
        m_stand = IniciarDemoProjeto();
        // If no server could be started, the failed QVERIFY in init skips the test function.
        QVERIFY(m_stand);
    }
    void cleanup() { EncerrarDemoProjeto(m_stand); }

    void abertaPeloNomeComParametro();
    void novaEtapaGravadaEReaberta();
    void ganttMostraAsEtapasDaPesquisa();
    void abertaNaEtapa_data();
    void abertaNaEtapa();
    void rangeControlSegueOBotao();
    void atualizacaoSuspendeOGantt();
    void burndownLegivelENaSkin();
    void finalizarProcessoAposFalha();
    void sequenciaSegueAConfiguracao_data();
    void sequenciaSegueAConfiguracao();
    void duplicarCopiaOsArquivos();
    void botoesDeEscalaDoGantt();
    void dividirEtapaPeloGantt();
    void composicaoDoDesenhoPeloGantt();

private:
    /// A fresh stand-in with the demo rows, then `sql`, and `setup` over its methods.
    void reiniciar(const QString& sql, const StandInServer::Setup& setup = {})
    {
        // The client logs out before the old server is dropped and logs in to the new one after,
        // so the editor talks to the server just built.
        StandInServer::logOutClient();
        m_stand.reset();
        // The extra SQL runs after the demo rows, so its UPDATEs act on them.
        m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMProjeto"), StandInServer::demoRows() + sql, setup);
        m_stand->logInClient();
    }
};

// "109|003|104" opens service 109 on Composição (page index 1), with order 109/003 and process 104
// current. All six orders are in both cdsEtapa and MemTbEtapas, no message is raised, and Editar
// is enabled.
void TestFMProjeto::abertaPeloNomeComParametro()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109|003|104"));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Serviços"));
    QTabWidget* abas = w->PageControl1->tabWidget();
    QCOMPARE(abas->count(), 4);
    QCOMPARE(QStringList({abas->tabText(0), abas->tabText(1), abas->tabText(2), abas->tabText(3)}),
             QStringList({QStringLiteral("Os's"), QStringLiteral("Composição"), QStringLiteral("Detalhes"),
                          QStringLiteral("BurnDown")}));
    QCOMPARE(w->PageControl1->itemIndex(), 1);
    QCOMPARE(w->Cabecalho->edtTitulo->text(), QStringLiteral("MOLDE DE INJEÇÃO DA TAMPA"));
    QCOMPARE(w->edtQuantidade->text(), QStringLiteral("1"));
    TProjetoController& c = *w->Controller();
    QCOMPARE(c.cdsEtapa->recordCount(), 6);
    QCOMPARE(c.cdsEtapa->fieldByName(u"COD_OS_COMPLETO").asString(), QStringLiteral("109/003"));
    QCOMPARE(c.cdsProcesso->fieldByName(u"CODIGO").asInteger(), 104);
    QCOMPARE(c.MemTbEtapas->recordCount(), 6);
    QCOMPARE(presenter.count(), 0);
    QVERIFY(w->acnEditar->isEnabled());

    // Pictures are taken only when the variable is set. Each wait lets the views repaint before
    // the grab.
    if (const QString dir = qEnvironmentVariable("ZM_SCREENSHOT_DIR"); !dir.isEmpty()) {
        c.cdsEtapa->first();
        QTest::qWait(200);
        QVERIFY(w->grab().save(dir + QStringLiteral("/projeto-composicao.png")));
        // The "Os's" page: the Gantt of the same orders, at the week scale, then the hour and
        // month presets, and the burndown.
        w->PageControl1->setItemIndex(0);
        QTest::qWait(300);
        QVERIFY(w->grab().save(dir + QStringLiteral("/projeto-gantt.png")));
        // Each action is triggered and the chart moved to xMinDate, so every picture starts from
        // the same date.
        for (const auto& [acao, arquivo] : {std::pair{"Action1", "projeto-gantt-hora.png"}, std::pair{"Action3", "projeto-gantt-mes.png"}}) {
            auto* a = w->findChild<QAction*>(QString::fromLatin1(acao));
            QVERIFY(a);
            a->trigger();
            w->ganttEtapas->GoToDate(c.xMinDate);
            QTest::qWait(300);
            QVERIFY(w->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(arquivo)));
        }
        w->PageControl1->setItemIndex(w->PaginaBurndown());
        // QTRY_VERIFY polls until the burndown has at least one category before that page is
        // grabbed.
        QTRY_VERIFY(w->frmBurndown->chartView()->categoryCount() > 0);
        QTest::qWait(300);
        QVERIFY(w->grab().save(dir + QStringLiteral("/projeto-burndown.png")));
    }
}

// In edit mode, adds order ELETRODOS and process ERODIR with COD_TP_SERVICO 5, sets the quantity
// to 2 and saves. The database must then hold QTDE 2 and the process under 109/007 with
// TIPOSERVICO FRESAMENTO. Reopening at "109|007" must land on that order with its one process.
void TestFMProjeto::novaEtapaGravadaEReaberta()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    TProjetoController& c = *w->Controller();
    // Editar puts the header dataset in Edit, which the appends below rely on.
    w->acnEditar->trigger();
    QCOMPARE(c.cdsCadastro->state(), mv::data::DataSetState::Edit);
    c.cdsEtapa->append();
    c.cdsEtapa->fieldByName(u"SUBTITULO").setValue(QStringLiteral("ELETRODOS"));
    c.cdsEtapa->post();
    // On "Composição" the save gives the focused process its order's keys and its group's name.
    w->PageControl1->setItemIndex(1);
    c.cdsProcesso->append();
    c.cdsProcesso->fieldByName(u"TAREFA_TITULO").setValue(QStringLiteral("ERODIR"));
    c.cdsProcesso->fieldByName(u"COD_TP_SERVICO").setValue(5);
    c.cdsProcesso->fieldByName(u"HR_ESTIMADAS_UNI").setValue(2.0);
    c.cdsProcesso->post();
    w->edtQuantidade->setText(QStringLiteral("2"));
    w->acnGravar->trigger();
    // A clean save raises no message, reports no failure and leaves the window unlocked.
    QCOMPARE(presenter.texts(), QStringList());
    QVERIFY(!w->GravacaoFalhou());
    QVERIFY(!w->Locked());
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT QTDE FROM TOS WHERE CODIGO = 109")).toDouble(), 2.0);
    // The join reads the process under the seventh order, with TIPOSERVICO filled in by the save
    // from type 5.
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT P.TAREFA_TITULO || '/' || P.TIPOSERVICO FROM TOS_AUX A JOIN TPRO_PRO P "
                                            "ON P.COD_OS = A.COD_OS AND P.COD_OS_AUX = A.CODIGO "
                                            "WHERE A.COD_OS_COMPLETO = '109/007'")),
             QVariant(QStringLiteral("ERODIR/FRESAMENTO")));
    // Fechar must succeed with nothing pending before the window is deleted.
    QVERIFY(w->Fechar());
    delete w.data();

    // A new window reads from the server, so what follows checks what was stored.
    QPointer<TFMProjeto> outra = abrir(QStringLiteral("109|007"));
    QVERIFY(outra);
    TProjetoController& d = *outra->Controller();
    QCOMPARE(d.cdsEtapa->recordCount(), 7);
    QCOMPARE(d.cdsEtapa->fieldByName(u"SUBTITULO").asString(), QStringLiteral("ELETRODOS"));
    QCOMPARE(d.cdsProcesso->recordCount(), 1);
    QCOMPARE(d.cdsProcesso->fieldByName(u"TAREFA_TITULO").asString(), QStringLiteral("ERODIR"));
}

// Opens an empty editor by class name and presses F5. In the search it finds service 109 through
// an order description. After Ok, the Gantt tree, chart events and navigator must all show the six
// orders, with no message.
void TestFMProjeto::ganttMostraAsEtapasDaPesquisa()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = qobject_cast<TFMProjeto*>(AbrirFormularioPorNome(QStringLiteral("TFMProjeto")));
    QVERIFY(w);
    w->resize(1280, 800);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // F5 opens the search over services, orders and processes; the order tab finds the service.
    QString titulo;
    bool escolheu = false;
    // The handler is registered before F5, so it is ready for the search window F5 opens. It
    // records the title and whether service 109 was located.
    NaProximaJanela<TFMPesquisaProjeto>([&](TFMPesquisaProjeto& d) {
        titulo = d.windowTitle();
        QTabBar* abas = d.grpTab->tabWidget()->tabBar();
        QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(TFMPesquisaProjeto::abaOS).center());
        // the orders' description, the field a planner remembers
        for (QListWidgetItem* item : d.lbxOS->findItems(QStringLiteral("Descrição"), Qt::MatchExactly))
            QTest::mouseClick(d.lbxOS->viewport(), Qt::LeftButton, {}, d.lbxOS->visualItemRect(item).center());
        d.edtPesquisa->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("EXTRATORES"));
        QTest::mouseClick(d.btnPesquisar, Qt::LeftButton, {}, d.btnPesquisar->rect().center());
        mv::data::DataSet* oss = d.dscOS->dataSet();
        // locate moves the orders dataset to a row of service 109. escolheu stays false if the
        // dataset is missing or no row matches.
        escolheu = oss && oss->locate(QStringLiteral("COD_OS"), 109);
        QTest::mouseClick(d.btnOk, Qt::LeftButton, {}, d.btnOk->rect().center());
    });
    QTest::keyClick(w, Qt::Key_F5);
    // QTRY_VERIFY keeps processing events until the handler has run.
    QTRY_VERIFY(escolheu);
    QCOMPARE(titulo, QStringLiteral("Serviços"));
    QTRY_COMPARE(w->Controller()->cdsCadastro->fieldByName(u"CODIGO").asInteger(), 109);
    // The tree and the chart have the six orders as soon as the search is over.
    const QStringList linhas = linhasArvore(*w);
    QCOMPARE(linhas.size(), 6);
    // The first row names 109/001; the whole list is printed on failure.
    QVERIFY2(linhas.first().contains(QStringLiteral("109/001")), qPrintable(linhas.join(QLatin1Char('|'))));
    QCOMPARE(w->Gantt()->dbsEtapas().eventCount(), 6);
    // The navigator text ends with " de 6", the number of orders.
    QCOMPARE(w->ganttEtapas->ListBrowserNavigator()->infoText().endsWith(QStringLiteral(" de 6")), true);
    QCOMPARE(presenter.texts(), QStringList());
}

// Each row is a parameter and the 0-based tree row it should select: 109|003 gives row 2, 109|006
// gives row 5.
void TestFMProjeto::abertaNaEtapa_data()
{
    QTest::addColumn<QString>("parametro");
    QTest::addColumn<int>("linha");
    QTest::newRow("third order") << QStringLiteral("109|003") << 2;
    QTest::newRow("last order") << QStringLiteral("109|006") << 5;
}

// With "service|order" the window opens on page 0, with that order current in the Gantt tree and
// the navigator reading row+1 "de 6", e.g. "3 de 6". The row must be in view in both the tree and
// the chart.
void TestFMProjeto::abertaNaEtapa()
{
    QFETCH(QString, parametro);
    QFETCH(int, linha);
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(parametro);
    QVERIFY(w);
    QCOMPARE(w->PageControl1->itemIndex(), 0);
    mv::gantt::GanttTreeView* arvore = w->ganttEtapas->GetTreeList();
    QCOMPARE(arvore->currentIndex().row(), linha);
    // section(…, 1) takes the order part, "003" or "006", which the row text must contain.
    QVERIFY(arvore->currentIndex().data().toString().contains(parametro.section(QLatin1Char('|'), 1)));
    QCOMPARE(w->ganttEtapas->ListBrowserNavigator()->infoText(), QStringLiteral("%1 de 6").arg(linha + 1));
    // In view in the tree and, row for row, in the chart.
    QTest::qWait(20);
    const QRect celula = arvore->visualRect(arvore->currentIndex());
    QVERIFY(arvore->viewport()->rect().contains(celula.center()));
    mv::gantt::GanttChartView* grafico = w->ganttEtapas->ganttView()->chart();
    // The row's top in the chart must fall inside the chart viewport, so the chart scrolled in
    // step with the tree.
    const int topo = grafico->rowController()->rowTop(linha);
    QVERIFY2(topo >= 0 && topo < grafico->viewport()->height(), qPrintable(QString::number(topo)));
}

// actDisableRangeCtrl toggles the range control and its caption: shown with "Ocultar", hidden with
// "Exibir", then back.
void TestFMProjeto::rangeControlSegueOBotao()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    auto* acao = w->findChild<QAction*>(QStringLiteral("actDisableRangeCtrl"));
    QVERIFY(acao);
    QWidget* range = w->ganttEtapas->rangeControl();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(acao->iconText(), QStringLiteral("Ocultar"));
    QVERIFY(range->isVisible());
    acao->trigger();
    QCOMPARE(acao->iconText(), QStringLiteral("Exibir"));
    // isVisibleTo(ganttEtapas) checks visibility relative to the Gantt widget, so it reflects the
    // toggle itself.
    QVERIFY(!range->isVisibleTo(w->ganttEtapas));
    acao->trigger();
    QCOMPARE(acao->iconText(), QStringLiteral("Ocultar"));
    QVERIFY(range->isVisibleTo(w->ganttEtapas));
}

// IniciarAtualizacaoTela stops painting of the Gantt and the orders grid, and
// FinalizarAtualizacaoTela starts it again. A navigation through acnAnterior must also leave the
// Gantt painting.
void TestFMProjeto::atualizacaoSuspendeOGantt()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    TProjetoController& c = *w->Controller();
    c.IniciarAtualizacaoTela();
    QVERIFY(!w->ganttEtapas->updatesEnabled());
    QVERIFY(!w->grdEtapas->updatesEnabled());
    c.FinalizarAtualizacaoTela();
    QVERIFY(w->ganttEtapas->updatesEnabled());
    // A navigation runs inside the bracket and leaves the Gantt painting again.
    w->acnAnterior->trigger();
    QVERIFY(w->ganttEtapas->updatesEnabled());
}

// Under the Office2016Dark skin, the burndown axis must show only the labels RotulosMantidos
// keeps, at most half of them, while every day keeps its slot. The background and legend must take
// the skin's Base and Text colours. The drawn day labels must use Text and not overlap.
void TestFMProjeto::burndownLegivelENaSkin()
{
    mv::SkinRegistry& skins = mv::SkinRegistry::instance();
    // The standard skins are registered only when the dark one is missing, so a second
    // registration is avoided.
    if (!skins.contains(QStringLiteral("Office2016Dark")))
        skins.registerStandardSkins();
    mv::SkinController controle;
    controle.setSkinName(QStringLiteral("Office2016Dark"));
    mv::SkinController* antes = mv::SkinController::application();
    mv::SkinController::setApplication(&controle);
    // The scope guard restores the previous controller on every exit, failed checks included, so
    // later tests do not run under the dark skin.
    auto volta = qScopeGuard([antes] { mv::SkinController::setApplication(antes); });
    const mv::Skin& escuro = skins.skin(QStringLiteral("Office2016Dark"));

    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    w->PageControl1->setItemIndex(w->PaginaBurndown());
    TcxGridDBChartView* vista = w->frmBurndown->chartView();
    QTRY_VERIFY(vista->categoryCount() > 20);
    const int n = vista->categoryCount();
    // The axis shows the thinned labels; every day keeps its slot.
    QList<int> mostrados;
    auto* eixo = qobject_cast<QBarCategoryAxis*>(vista->chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(eixo);
    const QStringList rotulos = eixo->categories();
    QCOMPARE(rotulos.size(), n);
    // A slot whose text is only zero-width spaces (U+200B) counts as hidden; any other text counts
    // as shown.
    for (int i = 0; i < n; ++i)
        if (!QString(rotulos[i]).remove(QChar(0x200B)).isEmpty())
            mostrados << i;
    QCOMPARE(mostrados, TcxExtensionGridDBChartView::RotulosMantidos(n));
    // For example, 30 days allow at most 15 shown labels.
    QVERIFY(mostrados.size() <= n / 2);
    // Day 1's category value is non-empty even when its axis label is blank.
    QVERIFY(!vista->categoryValue(1).isEmpty());
    // The chart's colours are the skin's.
    QChart* grafico = vista->chart();
    QCOMPARE(grafico->backgroundBrush().color(), escuro.palette.color(QPalette::Base));
    QCOMPARE(grafico->legend()->labelColor(), escuro.palette.color(QPalette::Text));
    // The day labels as drawn: in the skin's text colour, none over another, the axis's own unpainted.
    QCOMPARE(eixo->labelsBrush().color().alpha(), 0);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QList<QRectF> dias;
    // Each poll rescans the scene. A visible text with two slashes is taken as a day label; one in
    // another colour makes the poll retry, and at least two are required.
    QTRY_VERIFY([&] {
        dias.clear();
        for (QGraphicsItem* i : grafico->scene()->items())
            if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(i); t && t->isVisible() && t->text().count(u'/') == 2) {
                if (t->brush().color() != escuro.palette.color(QPalette::Text))
                    return false;
                dias << t->sceneBoundingRect();
            }
        return dias.size() >= 2;
    }());
    // Every pair of day labels is compared, so any overlap is reported.
    for (qsizetype a = 0; a < dias.size(); ++a)
        for (qsizetype b = a + 1; b < dias.size(); ++b)
            QVERIFY2(!dias[a].intersects(dias[b]), "day labels drawn over each other");
}

// For falhas 0 and 1, the server's statistics reset always throws, and FinalizarProcesso throws on
// its first falhas calls. Marking process 104 finished and saving must not fail the save, must
// show the statistics message, and must leave "1/1" or "1/0". An unchanged second save then sends
// the pending finish: "1/1" and falhas+1 calls.
void TestFMProjeto::finalizarProcessoAposFalha()
{
    // The statistics reset always fails; FinalizarProcesso fails the first `falhas` times.
    for (const int falhas : {0, 1}) {
        // The shared_ptr copy held by the handler keeps the counter alive wherever the handler is
        // stored, and this loop reads the same count.
        auto chamadas = std::make_shared<std::atomic<int>>(0);
        reiniciar(QString(), [falhas, chamadas](srv::ProviderRegistry&, srv::MethodRegistry& methods) {
            // The original entry is copied before add replaces it, so the wrapper can still call
            // its handler.
            const srv::MethodRegistry::Entry reset = *methods.find(QStringLiteral("TSMProjeto.ResetarDtUltimaEstatisticaDDO"));
            methods.add(reset.info, [](srv::CallContext&) {
                throw mv::EDatabaseError(QStringLiteral("Estatísticas indisponíveis."));
            });
            const srv::MethodRegistry::Entry fin = *methods.find(QStringLiteral("TSMProjeto.FinalizarProcesso"));
            methods.add(fin.info, [fin, falhas, chamadas](srv::CallContext& call) {
                // fetch_add returns the count before the increment. With falhas 1, call 0 throws
                // and call 1 runs the real handler.
                if (chamadas->fetch_add(1) < falhas)
                    throw mv::EDatabaseError(QStringLiteral("Servidor ocupado."));
                fin.handler(call);
            });
        });
        // The query joins FINALIZADO with whether DT_FINALIZACAO is set; the demo data starts at
        // "0/0".
        const QString finalizado = QStringLiteral("SELECT FINALIZADO || '/' || (DT_FINALIZACAO IS NOT NULL) FROM TPRO_PRO "
                                                  "WHERE COD_EMPRESA = 1 AND CODIGO = 104");
        QCOMPARE(m_stand->scalar(finalizado).toString(), QStringLiteral("0/0"));
        ScriptedPresenter presenter;
        QPointer<TFMProjeto> w = abrir(QStringLiteral("109|003|104"));
        QVERIFY(w);
        TProjetoController& c = *w->Controller();
        QCOMPARE(c.cdsProcesso->fieldByName(u"CODIGO").asInteger(), 104);
        w->acnEditar->trigger();
        c.cdsProcesso->edit();
        c.cdsProcesso->fieldByName(u"FINALIZADO").setValue(1);
        c.cdsProcesso->post();
        w->acnGravar->trigger();
        QVERIFY(!w->GravacaoFalhou());
        QVERIFY2(presenter.texts().join(QLatin1Char('|')).contains(QStringLiteral("Estatísticas indisponíveis.")),
                 qPrintable(presenter.texts().join(QLatin1Char('|'))));
        // With falhas 0 the finish goes through at once (1/1). With 1, the flag is saved but the
        // date is not (1/0).
        QCOMPARE(m_stand->scalar(finalizado).toString(), falhas == 0 ? QStringLiteral("1/1") : QStringLiteral("1/0"));
        // A save with nothing new still sends what the last one could not.
        w->acnEditar->trigger();
        w->acnGravar->trigger();
        QCOMPARE(m_stand->scalar(finalizado).toString(), QStringLiteral("1/1"));
        // falhas 0 gives one call and falhas 1 gives two, the second coming from the unchanged
        // save.
        QCOMPARE(chamadas->load(), falhas + 1);
        delete w.data();
    }
}

void TestFMProjeto::sequenciaSegueAConfiguracao_data()
{
    QTest::addColumn<bool>("permitido");
    QTest::newRow("typed") << true;
    QTest::newRow("read-only") << false;
}

// EDITAR_SEQ_PROCESSO decides PermiteEditarSeqProcesso, whether the SEQ column is read-only, and
// whether the focus leaves SEQ on a new process row.
void TestFMProjeto::sequenciaSegueAConfiguracao()
{
    QFETCH(bool, permitido);
    // The flag, 1 or 0, is written over the demo configuration when the server restarts.
    reiniciar(QStringLiteral("\nUPDATE TCFG_SER SET EDITAR_SEQ_PROCESSO = %1;\n").arg(permitido ? 1 : 0));
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109|003|104"));
    QVERIFY(w);
    TProjetoController& c = *w->Controller();
    QCOMPARE(c.PermiteEditarSeqProcesso, permitido);
    TMvGridDBTableView* view = w->grdProcessos->activeTableView();
    mv::GridColumn* seq = view->findColumnByFieldName(QStringLiteral("SEQ"));
    QVERIFY(seq);
    QCOMPARE(seq->readOnly(), !permitido);
    w->acnEditar->trigger();
    QTableView* tabela = view->tableView();
    const int colunaSeq = seq->index();
    tabela->setFocus();
    // The focus is put on SEQ in row 0 before the append, then on SEQ again in whichever row is
    // current after it.
    tabela->setCurrentIndex(tabela->model()->index(0, colunaSeq));
    c.cdsProcesso->append();
    // The new row's sequence is given: where it may be typed, the focus moves on from it.
    tabela->setCurrentIndex(tabela->model()->index(tabela->currentIndex().row(), colunaSeq));
    // processEvents lets the focus move happen before the column is checked.
    QCoreApplication::processEvents();
    QCOMPARE(tabela->currentIndex().column() != colunaSeq, permitido);
    // cancel drops the appended row.
    c.cdsProcesso->cancel();
}

// Duplicar asks for a quantity in a QInputDialog whose title, label and default 1 are checked, and
// 2 is typed. The window then shows a saved new service with the highest CODIGO and QTDE 2. Its
// drawing and attachment rows point at new stored-file keys, each found once in TANEXO_ARQUIVO.
void TestFMProjeto::duplicarCopiaOsArquivos()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("104"));
    QVERIFY(w);
    TProjetoController& c = *w->Controller();
    // The quantity typed into the input box.
    QString caixa;
    // The handler records title|label|initial text, types 2 over the selection and returns true.
    testing::answerModal<QInputDialog>([&caixa](QInputDialog& d) {
        caixa = d.windowTitle() + QLatin1Char('|') + d.labelText() + QLatin1Char('|') + d.textValue();
        auto* e = d.findChild<QLineEdit*>();
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("2"));
        return true;
    });
    w->acnDuplicar->trigger();
    // QTRY_VERIFY waits until the window is unlocked after the duplication.
    QTRY_VERIFY(!w->Locked());
    QCOMPARE(presenter.texts().size(), 1); // the question only
    QCOMPARE(caixa, QStringLiteral("Duplicar Serviço|Digite a quantidade do novo serviço|1"));
    // The server made the copy: the window shows it, saved.
    QVERIFY(!mv::data::isEditing(c.cdsCadastro->state()));
    const int novo = c.cdsCadastro->fieldByName(u"CODIGO").asInteger();
    QVERIFY(novo != 104);
    // The copy's code is the highest in TOS.
    QCOMPARE(novo, m_stand->scalar(QStringLiteral("SELECT max(CODIGO) FROM TOS")).toInt());
    QCOMPARE(c.cdsCadastro->fieldByName(u"QTDE").asFloat(), 2.0);
    c.cdsEtapa->first();
    // Each file row of the copy points at a copy of the stored file, not at the original's.
    const struct {
        TMvClientDataSet* ds;
        const char* original;
    } arquivos[] = {{c.cdsDesenhos, "B0000000000000000000000000000002"}, {c.cdsAnexos, "B0000000000000000000000000000003"}};
    for (const auto& a : arquivos) {
        QCOMPARE(a.ds->recordCount(), 1);
        const QString anexo = a.ds->fieldByName(u"ANEXO").asString();
        QVERIFY(!anexo.isEmpty());
        QVERIFY2(anexo != QLatin1String(a.original), a.original);
        // The new key is present exactly once among the stored files.
        QCOMPARE(m_stand->scalar(QStringLiteral("SELECT count(*) FROM TANEXO_ARQUIVO WHERE GUID_ARQUIVO = '%1'").arg(anexo)).toInt(), 1);
    }
    c.cdsProcesso->first();
    // With the first process current, the instruction dataset is open.
    QVERIFY(c.cdsInstrucao->active());
}

// Checks the Gantt scale buttons. The Dados bar's visible buttons run from Hora in the listed
// order, the first four with tooltips equal to their captions. Hora sets an hour minor unit, and
// Semana sets week over day. After each preset and zoom step, the centre date stays within 1 px,
// and header labels are non-empty and do not overlap within a band.
void TestFMProjeto::botoesDeEscalaDoGantt()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* dados = w->RibbonWidget->findChild<QFrame*>(QStringLiteral("barDados"));
    QVERIFY(dados);
    QStringList captions, hints;
    for (QToolButton* b : dados->findChildren<QToolButton*>())
        if (b->isVisible()) {
            captions << b->text();
            hints << b->toolTip();
        }
    const QStringList esperado = {QStringLiteral("Hora"),          QStringLiteral("Dia"),        QStringLiteral("Semana"),
                                  QStringLiteral("Mês"),           QStringLiteral("Reduzir"),    QStringLiteral("Ampliar"),
                                  QStringLiteral("Visão inicial"), QStringLiteral("Data atual"), QStringLiteral("Ocultar")};
    // The nine captions are compared starting at Hora's index, so buttons before it are ignored.
    QCOMPARE(captions.mid(captions.indexOf(QStringLiteral("Hora")), esperado.size()), esperado);
    QCOMPARE(hints.mid(captions.indexOf(QStringLiteral("Hora")), 4), esperado.mid(0, 4));
    // The week button sets the week scale.
    const auto clicar = [&](const QString& caption) {
        for (QToolButton* b : dados->findChildren<QToolButton*>())
            if (b->text() == caption)
                QTest::mouseClick(b, Qt::LeftButton);
    };
    const mv::gantt::GanttScale& escala = *w->findChild<TMvGantt*>()->scale();
    clicar(QStringLiteral("Hora"));
    QCOMPARE(escala.minorUnit(), mv::gantt::ScaleUnit::Hour);
    clicar(QStringLiteral("Semana"));
    QCOMPARE(escala.majorUnit(), mv::gantt::ScaleUnit::Week);
    QCOMPARE(escala.minorUnit(), mv::gantt::ScaleUnit::Day);

    // Each preset, then a zoom step each way: both bands of the header carry labels, apart from
    // one another, and the date at the centre of the chart stays where it was.
    mv::gantt::GanttChartView* grafico = w->ganttEtapas->ganttView()->chart();
    const int centro = grafico->viewport()->width() / 2;
    for (const QString& preset : {QStringLiteral("Hora"), QStringLiteral("Dia"), QStringLiteral("Semana"), QStringLiteral("Mês")}) {
        clicar(preset);
        // The empty first step checks the preset itself, followed by one zoom in and two zoom out.
        for (const QString& passo : {QString(), QStringLiteral("Ampliar"), QStringLiteral("Reduzir"), QStringLiteral("Reduzir")}) {
            // The visible centre date is read before the step; after it, its x must be within 1 px
            // of the viewport's middle.
            const QDateTime antes = grafico->visibleCentre();
            if (!passo.isEmpty())
                clicar(passo);
            QCoreApplication::processEvents();
            const QString onde = preset + QLatin1Char('/') + passo;
            QVERIFY2(std::abs(grafico->xOf(antes) - centro) <= 1, qPrintable(onde));
            const std::vector<mv::gantt::HeaderLabel> rotulos = grafico->headerLabels();
            int porFaixa[2] = {0, 0};
            for (std::size_t i = 0; i < rotulos.size(); ++i) {
                QVERIFY2(!rotulos[i].text.trimmed().isEmpty(), qPrintable(onde));
                for (std::size_t j = 0; j < i; ++j)
                    QVERIFY2(rotulos[j].band != rotulos[i].band || !rotulos[j].rect.intersects(rotulos[i].rect),
                             qPrintable(onde + QLatin1Char(' ') + rotulos[i].text));
                ++porFaixa[rotulos[i].band];
            }
            // Band 0 needs at least one label and band 1 at least two.
            QVERIFY2(porFaixa[0] >= 1 && porFaixa[1] >= 2, qPrintable(onde));
        }
    }
}

// Picks the third order in the Gantt tree, triggers "Dividir Etapa" from the tree's actions and
// types 3 in the dialog. The tree gains a row, and the orders dataset shows 109/003 with 5 pieces
// and the new order with 3.
void TestFMProjeto::dividirEtapaPeloGantt()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    TProjetoController& c = *w->Controller();
    w->acnEditar->trigger();
    mv::gantt::GanttTreeView* arvore = w->ganttEtapas->GetTreeList();
    const int linhas = arvore->model()->rowCount();
    // The third order picked in the Gantt's tree, "Dividir Etapa" from its popup, 3 typed in the dialog.
    QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {}, arvore->visualRect(arvore->model()->index(2, 0)).center());
    QString ordem;
    // The handler records the order code the dialog shows, then types 3 over the quantity.
    testing::answerModal<TFMDividirEtapa>([&ordem](TFMDividirEtapa& d) {
        ordem = d.edtCodOsCompleto->text();
        d.spnNovaQtde->selectAll();
        QTest::keyClicks(d.spnNovaQtde, QStringLiteral("3"));
        return true;
    });
    QAction* dividir = nullptr;
    for (QAction* a : arvore->actions())
        if (a->text() == QLatin1String("Dividir Etapa"))
            dividir = a;
    QVERIFY(dividir);
    dividir->trigger();
    QCOMPARE(ordem, QStringLiteral("109/003"));
    QCOMPARE(presenter.texts(), QStringList());
    QCOMPARE(arvore->model()->rowCount(), linhas + 1);
    QStringList pecas;
    for (int r = 0; r < c.cdsEtapa->displayRowCount(); ++r) {
        const QString os = c.cdsEtapa->valueAt(r, c.cdsEtapa->fieldByName(u"COD_OS_COMPLETO")).toString();
        // The new order's code is the row count before the split plus one, padded to three digits:
        // six rows give 109/007.
        if (os == QLatin1String("109/003") || os == QStringLiteral("109/%1").arg(linhas + 1, 3, 10, QLatin1Char('0')))
            pecas << os + QLatin1Char(':') + c.cdsEtapa->valueAt(r, c.cdsEtapa->fieldByName(u"QTDE_PECAS")).toString();
    }
    QCOMPARE(pecas, (QStringList{QStringLiteral("109/003:5"), QStringLiteral("109/%1:3").arg(linhas + 1, 3, 10, QLatin1Char('0'))}));
}

// Service 102's first order shares a drawing with service 110. "Importar Composicao Desenho" must
// offer 110/001 and 110/002, Enter takes the first, and the message names one process for drawing
// DES-FL revision A. That process, TORNEAR DISCO, is appended, the order's revision becomes A and
// page 1 is shown.
void TestFMProjeto::composicaoDoDesenhoPeloGantt()
{
    ScriptedPresenter presenter;
    // The flange order made the template's drawing too: its orders are offered.
    QPointer<TFMProjeto> w = abrir(QStringLiteral("102"));
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    TProjetoController& c = *w->Controller();
    w->acnEditar->trigger();
    const int antes = c.cdsProcesso->recordCount();
    mv::gantt::GanttTreeView* arvore = w->ganttEtapas->GetTreeList();
    QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {}, arvore->visualRect(arvore->model()->index(0, 0)).center());
    QStringList ofertas;
    // The handler lists column 0 of every offered row, then clicks row 0 and presses Return.
    testing::answerModal<TFMDialogoRevisaoDesenhos>([&ofertas](TFMDialogoRevisaoDesenhos& d) {
        QTableView* t = d.grdRevisoes->activeTableView()->tableView();
        for (int r = 0; r < t->model()->rowCount(); ++r)
            ofertas << t->model()->index(r, 0).data().toString();
        // The first row clicked, Enter chooses it.
        const QRect linha = t->visualRect(t->model()->index(0, 0));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, linha.center());
        QTest::keyClick(t, Qt::Key_Return);
        return true;
    });
    QAction* importar = nullptr;
    for (QAction* a : arvore->actions())
        if (a->text() == QLatin1String("Importar Composicao Desenho"))
            importar = a;
    QVERIFY(importar);
    importar->trigger();
    QCOMPARE(ofertas, (QStringList{QStringLiteral("110/001"), QStringLiteral("110/002")}));
    // The expected message separates its sentences with "\r\r".
    QCOMPARE(presenter.texts(),
             QStringList{QStringLiteral("Foram encontrados 1 processos cadastrados com Nº de desenho DES-FL e revisão A, da OS "
                                        "110/001.\r\rDeseja importá-los para essa OS?")});
    QCOMPARE(c.cdsProcesso->recordCount(), antes + 1);
    c.cdsProcesso->last();
    QCOMPARE(c.cdsProcesso->fieldByName(u"TAREFA_TITULO").asString(), QStringLiteral("TORNEAR DISCO"));
    QCOMPARE(c.cdsEtapa->fieldByName(u"REVISAO_DESENHO").asString(), QStringLiteral("A"));
    QCOMPARE(w->PageControl1->itemIndex(), 1);
}

// QTEST_MAIN creates the application and runs the slots. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestFMProjeto)
#include "tst_fmprojeto.moc"

// The panels of the "Composição" page as a planner uses them, over the demo service 109: the
// sketch loaded from a JPEG file, asked about and cleared, and saved; the attachments' "Mostrar
// Lumbra" box turned and saved; the order summary saved as JPEG; the panels following the
// orders and processes; the summary's marks shown by a click on a series and hidden by one on
// the background; the "Composição" group collapsed and expanded; a predecessor typed in the order
// grid reaching the Gantt's links; and the order grid's own actions following the editing state.

#include "ApplicationEvents.h"
#include "DBImage.h"
#include "DataSet.h"
#include "Field.h"
#include "LayoutControl.h"
#include "ModalAnswer.h"
#include "ProgramLook.h"
#include "ProjetoAcoes.h"
#include "ProjetoAndamento.h"
#include "ProjetoPainelTerceiros.h"
#include "UFMPesquisaBasica.h"
#include "UPesquisa.h"
#include "UFMPesquisaProjeto.h"
#include "ProjetoGantt.h"
#include "ProjetoJanelas.h"
#include "ProjetoPaineisComposicao.h"
#include "RegistroServicos.h"
#include "ScriptedPresenter.h"
#include "StandInServer.h"
#include "UFMProjeto.h"
#include "Zarvik.Melvane.Anexo.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridCellDelegate.h"
#include "grid/GridNavigator.h"
#include "grid/GridTableView.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Clicks the tab of `aba` inside the tabbed group `grupo` with the mouse, as a planner would, and
// then checks that the tab widget actually switched to that page. A click on a tab that is not a
// page of the group lands on an empty rectangle, because indexOf gives -1, and the final
// comparison then fails.
void clicarAba(mv::LayoutGroup* grupo, mv::LayoutGroup* aba)
{
    QTabBar* barra = grupo->tabWidget()->tabBar();
    // The tab bar can appear only after its page is shown. QTRY_VERIFY retries until the bar is
    // visible and the group is enabled, so the click is not sent to a widget that would ignore it.
    QTRY_VERIFY(barra->isVisible() && grupo->isEnabled());
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(grupo->tabWidget()->indexOf(aba)).center());
    QCOMPARE(grupo->tabWidget()->currentIndex(), grupo->tabWidget()->indexOf(aba));
}

// Clicks the centre of a widget, but first records a failure naming the widget's object name, or
// "none" for a null pointer, when it is missing, hidden or disabled. A button the editing state
// should have turned on is then reported instead of being clicked in vain. QVERIFY2 returns only
// from this helper, so the calling test keeps running after the failure is recorded.
void clicar(QWidget* b)
{
    QVERIFY2(b && b->isVisible() && b->isEnabled(), b ? qPrintable(b->objectName()) : "none");
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Writes a 40 by 30 solid red image to `caminho` as JPEG and returns the bytes now on disk. A test
// can then compare what the program read from the file, byte for byte, with the file itself. The
// result is an empty array when the file cannot be opened afterwards.
QByteArray jpeg(const QString& caminho)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.save(caminho, "JPG");
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Drives TFMProjeto windows through Qt Test against a demo server. init starts a fresh server for
// each test function and cleanup stops it, so rows one test inserts or saves are not seen by the
// next.
class TestFMProjetoPaineis : public QObject {
    Q_OBJECT
    std::unique_ptr<StandInServer> m_stand;
    // Created once in initTestCase and dropped in cleanupTestCase, so unlike m_stand it lives
    // across all test functions.
    std::unique_ptr<ProgramLook> m_look;

private Q_SLOTS:
    // Window registration and the program look are set up once, before the first
    // AbrirJanelaProjeto call of any test.
    void initTestCase()
    {
        RegistrarJanelasServicos();
        m_look = std::make_unique<ProgramLook>();
    }
    void cleanupTestCase() { m_look.reset(); }
    // QVERIFY here fails the coming test before it runs when the demo server could not be started.
    void init()
    {
        m_stand = IniciarDemoProjeto();
        QVERIFY(m_stand);
    }
    void cleanup() { EncerrarDemoProjeto(m_stand); }

    void croquiCarregadoPerguntadoELimpo();
    void visivelLumbraMarcadoEGravado();
    void resumoSalvoEmJPG();
    void marcasDoResumoPeloClique();
    void grupoComposicaoRecolhidoSemTitulo();
    void paineisSeguemEtapasEProcessos();
    void predecessoraDigitadaNaGradeChegaAoGantt();
    void acoesDaGradeDeEtapasSeguemAEdicao();
    void apontamentosRecarregadosAoTrocarDePagina();
    void desenhoPesquisadoComAspas();
    void fornecedorPeloBotaoDoPainelDeTerceiros();
};

// Loads a sketch from a JPEG file, answers the clear question No and then Yes, loads the sketch
// again and saves. The field, the image widget and the server's row are each checked along the
// way.
void TestFMProjetoPaineis::croquiCarregadoPerguntadoELimpo()
{
    ScriptedPresenter presenter;
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("croqui.jpg"));
    const QByteArray bytes = jpeg(arquivo);
    QVERIFY(bytes.startsWith("\xFF\xD8"));
    QPointer<TFMProjeto> w = AbrirJanelaProjeto(QStringLiteral("109|001"), {1600, 900}, true);
    QVERIFY(w);
    TPaineisComposicao& p = *w->Paineis;
    // The panels' tab group is on the second page of PageControl1, so that page is selected before
    // any of its tabs is clicked.
    w->PageControl1->setItemIndex(1);
    clicarAba(p.pgcDetalhesEtapa, p.tabCroqui);
    auto* carregar = p.tabCroqui->findChild<QPushButton*>(QStringLiteral("btnCroquiCarregar"));
    auto* limpar = p.tabCroqui->findChild<QPushButton*>(QStringLiteral("btnCroquiLimpar"));
    QVERIFY(carregar && limpar);
    // Browsing: neither.
    QVERIFY(!carregar->isEnabled());
    QVERIFY(!limpar->isEnabled());

    w->acnEditar->trigger();
    QTRY_VERIFY(carregar->isEnabled());
    // The file dialog's answer is arranged before the click that opens the dialog; the second load
    // below keeps the same order.
    testing::answerFileDialog(arquivo);
    clicar(carregar);
    TProjetoController& c = *w->Controller();
    // QTRY_COMPARE allows for the field being written after the click returns. The bytes must
    // equal the file exactly, not a re-encoded image.
    QTRY_COMPARE(c.cdsEtapa->fieldByName(u"CROQUI").asBytes(), bytes);
    QVERIFY(p.imgCroqui->hasImage());
    QVERIFY(!p.imgCroqui->pixmap().isNull());

    // Two scripted answers for the two confirmations below. The first click meets No and keeps the
    // sketch; the second meets Yes and clears it. The presenter records each question's text.
    presenter.enqueue({mrNo, mrYes});
    clicar(limpar);
    QCOMPARE(presenter.texts().value(0), QStringLiteral("Deseja realmente excluir este croqui?"));
    // After No, the field still holds the same bytes as the file.
    QCOMPARE(c.cdsEtapa->fieldByName(u"CROQUI").asBytes(), bytes);
    clicar(limpar);
    QVERIFY(c.cdsEtapa->fieldByName(u"CROQUI").isNull());
    QVERIFY(!p.imgCroqui->hasImage());

    testing::answerFileDialog(arquivo);
    clicar(carregar);
    QTRY_VERIFY(p.imgCroqui->hasImage());
    w->acnGravar->trigger();
    QVERIFY(!w->GravacaoFalhou());
    // The server's length(CROQUI) must equal the file size, so the whole blob loaded from the file
    // is what was saved.
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT length(CROQUI) FROM TOS_AUX WHERE COD_OS = 109 AND CODIGO = 1")).toInt(),
             bytes.size());
    // Exactly the two clear confirmations were shown; loading and saving asked nothing more.
    QCOMPARE(presenter.count(), 2);
}

void TestFMProjetoPaineis::visivelLumbraMarcadoEGravado()
{
    // Attachment 9001 is inserted before the window opens, so the attachments grid loads it. Its
    // VISIVEL_LUMBRA is NULL, which is the case checked to render unticked with the text "Não".
    m_stand->exec(QStringLiteral("INSERT INTO TOS_AUX_ANEXOS (COD_EMPRESA, COD_OS, COD_OS_AUX, CODIGO, NOME_ARQUIVO, DESCRICAO, "
                                 "VISIVEL_LUMBRA) VALUES (1, 109, 1, 9001, 'laudo.pdf', 'LAUDO', NULL)"));
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = AbrirJanelaProjeto(QStringLiteral("109|001"), {1600, 900}, true);
    QVERIFY(w);
    TPaineisComposicao& p = *w->Paineis;
    w->PageControl1->setItemIndex(1);
    clicarAba(p.pgcDetalhesEtapa, p.tabAnexos);
    w->acnEditar->trigger();
    QTableView* t = p.pnlAnexos->GridView()->tableView();
    QTRY_COMPARE(t->model()->rowCount(), 1);
    // Stays -1 when no header caption matches, and the check below then fails before any index is
    // built from it.
    int coluna = -1;
    for (int col = 0; col < t->model()->columnCount(); ++col)
        if (t->model()->headerData(col, Qt::Horizontal).toString() == QStringLiteral("Mostrar Lumbra"))
            coluna = col;
    QVERIFY(coluna >= 0);
    const QModelIndex i = t->model()->index(0, coluna);
    // Null shows unticked, with its text.
    QCOMPARE(i.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(i.data().toString(), QStringLiteral("Não"));
    // The check-box rectangle is computed by the grid's delegate from a style option built for
    // this cell. The click then lands on the box itself, which is right-aligned, so the cell's
    // centre would miss it.
    QStyleOptionViewItem opcao;
    opcao.initFrom(t);
    opcao.rect = t->visualRect(i);
    opcao.widget = t;
    const QRect caixa = mv::GridCellDelegate::checkBoxRect(opcao, i);
    QVERIFY(caixa.center().x() > opcao.rect.center().x()); // right-aligned
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, caixa.center());
    TProjetoController& c = *w->Controller();
    // A single click turns NULL into 1 and posts at once, so the dataset is back in Browse rather
    // than left in Edit.
    QCOMPARE(c.cdsAnexos->fieldByName(u"VISIVEL_LUMBRA").value(), QVariant(1));
    QCOMPARE(c.cdsAnexos->state(), mv::data::DataSetState::Browse);
    QCOMPARE(t->model()->index(0, coluna).data().toString(), QStringLiteral("Sim"));
    w->acnGravar->trigger();
    QVERIFY(!w->GravacaoFalhou());
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT VISIVEL_LUMBRA FROM TOS_AUX_ANEXOS WHERE CODIGO = 9001")).toInt(), 1);
    // The panel's popup exports its grid to PDF.
    QAction* pdf = nullptr;
    // The export action is looked up by its text among the panel's actions; pdf stays null if none
    // matches.
    for (QAction* a : p.pnlAnexos->actions())
        if (a->text() == QStringLiteral("Exportar para PDF"))
            pdf = a;
    QVERIFY(pdf);
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("anexos.pdf"));
    testing::answerFileDialog(arquivo);
    pdf->trigger();
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Every PDF file begins with "%PDF", so a real PDF was written rather than an empty or other
    // file.
    QVERIFY(f.read(4) == "%PDF");
    QCOMPARE(presenter.texts(), QStringList());
}

void TestFMProjetoPaineis::resumoSalvoEmJPG()
{
    ScriptedPresenter presenter;
    QTemporaryDir dir;
    QPointer<TFMProjeto> w = AbrirJanelaProjeto(QStringLiteral("109|001"), {1600, 900}, true);
    QVERIFY(w);
    TPaineisComposicao& p = *w->Paineis;
    w->PageControl1->setItemIndex(1);
    clicarAba(p.pgcDetalhesEtapa, p.tabResumoEtapa);
    QVERIFY(p.chtResumoEtapa->actions().contains(p.acnSalvarJPG));
    QCOMPARE(p.acnSalvarJPG->text(), QStringLiteral("Salvar em JPG"));
    // The dialog answers a name without an extension, and the file checked below is that name with
    // ".jpg" added by the program.
    const QString nome = dir.filePath(QStringLiteral("resumo"));
    testing::answerFileDialog(nome);
    p.acnSalvarJPG->trigger();
    QFile f(nome + QStringLiteral(".jpg"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("\xFF\xD8"));
    QCOMPARE(presenter.texts(), QStringList());
}

// Gives the chart three bars, then clicks a bar, another bar and the background twice. The labels
// must appear on the first click on the series and vanish only on a click on the background.
void TestFMProjetoPaineis::marcasDoResumoPeloClique()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = AbrirJanelaProjeto(QStringLiteral("109|001"), {1600, 900}, true);
    QVERIFY(w);
    TPaineisComposicao& p = *w->Paineis;
    w->PageControl1->setItemIndex(1);
    clicarAba(p.pgcDetalhesEtapa, p.tabResumoEtapa);
    QChart* chart = p.chtResumoEtapa->chart();
    auto* serie = qobject_cast<QBarSeries*>(chart->series().value(0));
    QVERIFY(serie);
    QVERIFY(!serie->isLabelsVisible());
    // The program fills nothing: the test gives the series three bars on a scale of 0 to 6.
    auto* barras = new QBarSet(QStringLiteral("Horas"));
    *barras << 2 << 5 << 3;
    serie->append(barras);
    chart->createDefaultAxes();
    QVERIFY(!chart->axes(Qt::Vertical).isEmpty());
    chart->axes(Qt::Vertical).value(0)->setRange(0, 6);
    QTest::qWait(100);
    // Maps a chart value (category, height) through chart, scene and view coordinates to a
    // viewport pixel. For example, {1, 2.5} is halfway up the second bar, of height 5, while {0,
    // 4.5} is above the first bar, of height 2, and so on the background.
    auto naTela = [&](QPointF valor) {
        return p.chtResumoEtapa->mapFromScene(chart->mapToScene(chart->mapToPosition(valor, serie)));
    };
    QWidget* area = p.chtResumoEtapa->viewport();
    // Until the chart is laid out, the mapped points can fall outside the viewport, so the test
    // waits for both to be inside it.
    QTRY_VERIFY(area->rect().contains(naTela({1, 2.5})) && area->rect().contains(naTela({0, 4.5})));
    const QPoint barra = naTela({1, 2.5});
    const QPoint fundo = naTela({0, 4.5});
    QVERIFY(area->rect().contains(barra) && area->rect().contains(fundo));

    QTest::mouseClick(area, Qt::LeftButton, {}, barra);
    QTRY_VERIFY(serie->isLabelsVisible());
    // Another click on the series keeps them, the background hides them.
    QTest::mouseClick(area, Qt::LeftButton, {}, naTela({2, 1.0}));
    // {2, 1.0} is inside the third bar, of height 3, so this is a second click on the series and
    // the labels stay.
    QVERIFY(serie->isLabelsVisible());
    QTest::mouseClick(area, Qt::LeftButton, {}, fundo);
    QVERIFY(!serie->isLabelsVisible());
    // A second background click must not toggle the labels back on.
    QTest::mouseClick(area, Qt::LeftButton, {}, fundo);
    QVERIFY(!serie->isLabelsVisible());
    QCOMPARE(presenter.texts(), QStringList());
}

// Collapses the "Composição" group with its button and expands it again. While collapsed, the
// caption is empty, both grids are hidden and the group is under half its height. The button stays
// visible, so the group can be reopened.
void TestFMProjetoPaineis::grupoComposicaoRecolhidoSemTitulo()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = AbrirJanelaProjeto(QStringLiteral("109|001"), {1600, 900}, true);
    QVERIFY(w);
    w->PageControl1->setItemIndex(1);
    QToolButton* botao = w->btnExpandirComposicao;
    QTRY_VERIFY(botao->isVisible());
    QCOMPARE(w->grpComposicao->caption(), QStringLiteral("Composição"));
    QVERIFY(w->grdEtapas->isVisible());
    // Height while expanded, the reference for the collapsed check below.
    const int altura = w->grpComposicao->height();

    clicar(botao);
    QCOMPARE(w->grpComposicao->caption(), QString());
    QVERIFY(!w->grdEtapas->isVisible());
    QVERIFY(!w->grdProcessos->isVisible());
    QTRY_VERIFY(w->grpComposicao->height() < altura / 2);
    QVERIFY(botao->isVisible());

    clicar(botao);
    QCOMPARE(w->grpComposicao->caption(), QStringLiteral("Composição"));
    QVERIFY(w->grdEtapas->isVisible());
    QVERIFY(w->grdProcessos->isVisible());
    QCOMPARE(presenter.texts(), QStringList());
}

void TestFMProjetoPaineis::paineisSeguemEtapasEProcessos()
{
    // Removing the processes of order 6 before opening the window makes order 6 an order without
    // processes.
    m_stand->exec(QStringLiteral("DELETE FROM TPRO_PRO WHERE COD_OS = 109 AND COD_OS_AUX = 6"));
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = AbrirJanelaProjeto(QStringLiteral("109|001"), {1600, 900}, true);
    QVERIFY(w);
    TPaineisComposicao& p = *w->Paineis;
    w->PageControl1->setItemIndex(1);
    QTRY_VERIFY(p.pgcDetalhesEtapa->isEnabled());
    QVERIFY(p.grpInstrucao->isEnabled());
    // An order without processes: its details, not the instructions.
    QVERIFY(w->Controller()->cdsEtapa->locate(QStringLiteral("CODIGO"), 6));
    // Locating order 6 moves the orders' cursor; the panels follow after that, hence the retrying
    // check.
    QTRY_VERIFY(!p.grpInstrucao->isEnabled());
    QVERIFY(p.pgcDetalhesEtapa->isEnabled());
    QVERIFY(w->grpProcessos->isEnabled());
    // A new service has no orders: none of them.
    w->acnNovo->trigger();
    // A new service has no orders, so the details, the instructions and the process group are all
    // disabled; cancelling below enables the details again.
    QTRY_VERIFY(!p.pgcDetalhesEtapa->isEnabled());
    QVERIFY(!p.grpInstrucao->isEnabled());
    QVERIFY(!w->grpProcessos->isEnabled());
    w->acnCancelar->trigger();
    QTRY_VERIFY(p.pgcDetalhesEtapa->isEnabled());
}

// Types "0" into the "Predecessoras" cell of order 2 and checks the Gantt's second event gains
// exactly one link owner, the first event. The orders' cursor stays on order 2 throughout.
void TestFMProjetoPaineis::predecessoraDigitadaNaGradeChegaAoGantt()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = AbrirJanelaProjeto(QStringLiteral("109|002"), {1600, 900}, true);
    QVERIFY(w);
    TProjetoController& c = *w->Controller();
    mv::gantt::GanttStorage& eventos = w->Gantt()->dbsEtapas();
    // At least two events are needed, and the second starts with no link owners, so any link found
    // afterwards comes from the edit.
    QVERIFY(eventos.eventCount() >= 2);
    QVERIFY(eventos.event(1)->linkOwners().empty());
    w->acnEditar->trigger();
    w->PageControl1->setItemIndex(1);
    QTableView* t = w->grdEtapas->activeTableView()->tableView();
    int coluna = -1;
    for (int col = 0; col < t->model()->columnCount(); ++col)
        if (t->model()->headerData(col, Qt::Horizontal).toString() == QStringLiteral("Predecessoras"))
            coluna = col;
    QVERIFY(coluna >= 0);
    QCOMPARE(c.cdsEtapa->fieldByName(u"CODIGO").asInteger(), 2);
    // One is subtracted from recNo to reach the model row of the focused order.
    const QModelIndex i = t->model()->index(c.cdsEtapa->recNo() - 1, coluna);
    t->scrollTo(i);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(i).center());
    QTest::keyClick(t, Qt::Key_F2);
    // The editor is taken from the focus widget, since F2 opens it in place and focuses it.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("0"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The first order now comes before the second in the Gantt, and the user stays on the second.
    QTRY_COMPARE(eventos.event(1)->linkOwners().size(), size_t(1));
    QCOMPARE(eventos.event(1)->linkOwners().front(), eventos.event(0));
    QCOMPARE(c.cdsEtapa->fieldByName(u"CODIGO").asInteger(), 2);
    QCOMPARE(c.cdsEtapa->fieldByName(u"PREDECESSORAS").asString(), QStringLiteral("0"));
    QCOMPARE(presenter.texts(), QStringList());
}

// The order grid's add and delete actions and both grids' add buttons are off while browsing and
// on while editing. Find and export stay enabled throughout, and cancelling turns adding off
// again.
void TestFMProjetoPaineis::acoesDaGradeDeEtapasSeguemAEdicao()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = AbrirJanelaProjeto(QStringLiteral("109|001"), {1600, 900}, true);
    QVERIFY(w);
    TProjetoAcoes& a = *w->Acoes();
    TMvGridDBTableView* view = w->grdEtapas->activeTableView();
    w->PageControl1->setItemIndex(1);
    QTRY_VERIFY(!a.actGridEtapaAdd->isEnabled());
    QVERIFY(!a.actGridEtapaDel->isEnabled());
    QVERIFY(!view->BotaoAdicionar()->enabled());
    TMvGridDBTableView* processos = w->grdProcessos->activeTableView();
    QVERIFY(!processos->BotaoAdicionar()->enabled());
    QVERIFY(a.actGridEtapaLocalizar->isEnabled());
    QVERIFY(a.actGridEtapaExportar->isEnabled());
    w->acnEditar->trigger();
    QTRY_VERIFY(a.actGridEtapaAdd->isEnabled());
    QVERIFY(a.actGridEtapaDel->isEnabled());
    QVERIFY(view->BotaoAdicionar()->enabled());
    // The processes too, while the service is being edited.
    QVERIFY(processos->BotaoAdicionar()->enabled());
    QVERIFY(processos->BotaoExcluir()->enabled());
    // "Localizar" shows the grid's find panel, as its own button does.
    const auto antes = view->findPanelDisplayMode();
    a.actGridEtapaLocalizar->trigger();
    QVERIFY(view->findPanelDisplayMode() != antes);
    w->acnCancelar->trigger();
    QTRY_VERIFY(!a.actGridEtapaAdd->isEnabled());
}

// A log inserted on the server while the window is open appears only after the planner leaves the
// second page and returns. Moving to the first page leaves the count unchanged; coming back adds
// one row.
void TestFMProjetoPaineis::apontamentosRecarregadosAoTrocarDePagina()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = AbrirJanelaProjeto(QStringLiteral("109|001"), {1600, 900}, true);
    QVERIFY(w);
    TProjetoController& c = *w->Controller();
    QCOMPARE(c.cdsProcesso->fieldByName(u"CODIGO").asInteger(), 101);
    w->PageControl1->setItemIndex(1);
    QAbstractItemModel* logs = w->pnlAndamento->grdAndamentoView->tableView()->model();
    QTRY_VERIFY(logs->rowCount() > 0);
    const int antes = logs->rowCount();
    // A log made on the shop floor meanwhile shows when the planner comes back to the page.
    m_stand->exec(QStringLiteral(
        "INSERT INTO TCTRL_PH (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_BARR, COD_OS_COMPLETO, FUNCIONARIO, DATA, INICIO, "
        "DATA_FIM, FIM, TOTAL_HS, MOTIVO_PARADA) VALUES (9001, 1, 109, 1, '101', '109/001', 'OPERADOR ALFA', "
        "'2026-12-16 00:00:00', '13:00:00', '2026-12-16 00:00:00', '14:00:00', 1, 0)"));
    // Pages are switched with mouse clicks on the tab bar, as a planner does, rather than by
    // setting the index.
    QTabBar* paginas = w->PageControl1->tabWidget()->tabBar();
    QTest::mouseClick(paginas, Qt::LeftButton, {}, paginas->tabRect(0).center());
    // Leaving the page must not change the row count yet.
    QCOMPARE(logs->rowCount(), antes);
    QTest::mouseClick(paginas, Qt::LeftButton, {}, paginas->tabRect(1).center());
    QTRY_COMPARE(w->pnlAndamento->grdAndamentoView->tableView()->model()->rowCount(), antes + 1);
    QCOMPARE(presenter.texts(), QStringList());
}

// Gives drawing D'AVILA-1 to order 1 of services 108 and 109, with the apostrophe doubled in the
// SQL to store one. The order grid's drawing search then opens the project search, which is read
// and rejected.
void TestFMProjetoPaineis::desenhoPesquisadoComAspas()
{
    // Two services made the drawing D'AVILA-1: the search asks which.
    m_stand->exec(QStringLiteral("UPDATE TOS_AUX SET N_DESENHO = 'D''AVILA-1' WHERE COD_OS IN (108, 109) AND CODIGO = 1"));
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = AbrirJanelaProjeto(QStringLiteral("109|001"), {1600, 900}, true);
    QVERIFY(w);
    // Filled by the callback while the dialog is open, because the checks run only after
    // d.reject().
    struct {
        int aba = -1;
        QString termo, campo;
        int metodo = -1;
        QStringList servicos;
    } visto;
    // The callback is registered before the action that opens the search dialog is triggered.
    NaProximaJanela<TFMPesquisaProjeto>([&](TFMPesquisaProjeto& d) {
        visto.aba = d.grpTab->itemIndex();
        visto.termo = d.edtPesquisa->text();
        visto.campo = d.lbxOS->currentItem() ? d.lbxOS->currentItem()->text() : QString();
        visto.metodo = d.MetodosOS->checkedId();
        // When the dialog has no dataset, no services are collected and the comparison below
        // fails.
        if (mv::data::DataSet* oss = d.dscOS->dataSet())
            for (int r = 0; r < oss->displayRowCount(); ++r)
                visto.servicos << oss->valueAt(r, oss->fieldByName(u"COD_OS")).toString();
        d.reject();
    });
    // From the order grid's popup, on the focused order.
    w->PageControl1->setItemIndex(1);
    TMvGridDBTableView* view = w->grdEtapas->activeTableView();
    QMenu* popup = view->PopupMenu() ? view->PopupMenu() : view->InternalPopup();
    QVERIFY(popup && popup->actions().contains(w->Acoes()->actGridEtapaPesqDesenho));
    w->Acoes()->actGridEtapaPesqDesenho->trigger();
    // The retrying compare allows the dialog to open after the trigger returns.
    QTRY_COMPARE(visto.aba, int(TFMPesquisaProjeto::abaOS));
    QCOMPARE(visto.termo, QStringLiteral("D'AVILA-1"));
    QCOMPARE(visto.campo, QStringLiteral("Nº do desenho"));
    QCOMPARE(visto.metodo, int(TMetodoPesquisa::Exato));
    // Sorted, since the order of the dataset's rows is not what is checked.
    visto.servicos.sort();
    QCOMPARE(visto.servicos, (QStringList{QStringLiteral("108"), QStringLiteral("109")}));
    QCOMPARE(presenter.texts(), QStringList());
}

void TestFMProjetoPaineis::fornecedorPeloBotaoDoPainelDeTerceiros()
{
    ScriptedPresenter presenter;
    // Opens service 109, order 4, process 105, whose outsourced-service panel holds the supplier
    // button used below.
    QPointer<TFMProjeto> w = AbrirJanelaProjeto(QStringLiteral("109|004|105"), {1600, 900}, true);
    QVERIFY(w);
    TProjetoController& c = *w->Controller();
    w->PageControl1->setItemIndex(1);
    TPainelServTerceiro& painel = *w->pnlServTerceiro;
    QTRY_VERIFY(painel.isVisible());
    QCOMPARE(painel.btnFornecedor->defaultAction(), painel.acnPesquisaParceiroNegocio);
    w->acnEditar->trigger();
    bool achou = false;
    // Drives the partner search: runs it, moves its dataset's cursor to supplier 6 and confirms,
    // so OK returns that row.
    NaProximaJanela<TFMPesquisaBasica>([&](TFMPesquisaBasica& d) {
        d.acnPesquisar->trigger();
        achou = static_cast<TPesquisa&>(d.Pesquisa()).CdsPesquisa().locate(QStringLiteral("CODIGO"), 6);
        d.acnOk->trigger();
    });
    QStringList erros;
    // dono is passed as the subscription's context object. Exceptions raised while the dialog runs
    // are collected as text, so a failed search explains itself in the QTRY_VERIFY2 message.
    QObject dono;
    mv::ApplicationEvents::instance().subscribe(&dono, [&erros](const std::exception_ptr& e) {
        erros << mv::ApplicationEvents::describe(e);
    });
    QTest::mouseClick(painel.btnFornecedor, Qt::LeftButton, {}, painel.btnFornecedor->rect().center());
    QTRY_VERIFY2(achou, qPrintable(erros.join(u'|')));
    QTRY_COMPARE(painel.edtFornecedor->text(), QStringLiteral("GALVANOPLASTIA ESTRELA"));
    QCOMPARE(c.cdsServ_te->fieldByName(u"COD_FORNECEDOR").asInteger(), 6);
    QCOMPARE(erros, QStringList());
    QCOMPARE(presenter.texts(), QStringList());
}

// QTEST_MAIN creates the application and runs every private slot in turn. The moc include is
// needed because this Q_OBJECT class is defined in the .cpp itself.
QTEST_MAIN(TestFMProjetoPaineis)
#include "tst_fmprojetopaineis.moc"


// The program end to end with the service editor, on the demo data: log in, open "Serviços" from
// the menu tree, go to the last service (the demo's planning example), add an order on the Gantt
// with the down arrow, give it a process, save, close the window, open it again from the menu and
// find both. A second run opens the editor on a 1600x900 screen, finds the service with
// "Pesquisar-F5" on the order tab, imports two orders from a spreadsheet file with "Importar ordens
// de arquivos...", splits an order with "Dividir Etapa", loads a sketch with
// "Carregar", saves the order summary with "Salvar em JPG", corrects a time log with "Alterar
// Andamento" and saves; with ZM_SCREENSHOT_DIR set (under Xvfb) it pictures its pages there.

#include "DBComboBox.h"
#include "DBImage.h"
#include "DBTimeEdit.h"
#include "DataSource.h"
#include "Field.h"
#include "LayoutControl.h"
#include "ModalAnswer.h"
#include "ProjetoCabecalho.h"
#include "ProjetoPaineisComposicao.h"
#include "UFMPesquisaProjeto.h"
#include "UFMDividirEtapa.h"
#include "UFMAlterarAndamento.h"
#include "ProjetoAndamento.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridNavigator.h"
#include "ProjetoAcoes.h"
#include "MdiArea.h"
#include "RegistroServicos.h"
#include "ScriptedPresenter.h"
#include "../shell/ShellStandIn.h"
#include "UFMLogin.h"
#include "UFMMainMenu.h"
#include "UFMProjeto.h"
#include "UpperCaseLineEdit.h"
#include "Zarvik.Melvane.Gantt.h"
#include "GanttTreeView.h"
#include "ZarvikMelvane.h"
#include "Ribbon.h"
#include "SheetFiles.h"
#include "SpreadsheetWidget.h"
#include "UFMImportacaoDados.h"
#include "Workbook.h"

#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QtTest>

namespace {

/// Opens "Serviços" from the menu and goes to the last service; the window or null.
TFMProjeto* abrirUltimoServico(TFMMainMenu& principal)
{
    // linha starts at -1, and the loop condition stops at the first row whose Caption is
    // "Serviços", so a repeated caption opens the earliest row of the menu data set.
    int linha = -1;
    const mv::data::Field& caption = principal.cdsMainMenu->fieldByName(u"Caption");
    for (int r = 0; r < principal.cdsMainMenu->displayRowCount() && linha < 0; ++r)
        if (principal.cdsMainMenu->valueAt(r, caption).toString() == QStringLiteral("Serviços"))
            linha = r;
    principal.AbrirItemMenu(linha);
    // The opened window is read back as the MDI area's active form; qobject_cast yields null when
    // that form is not a TFMProjeto, and every caller treats null as nothing opened.
    auto* janela = qobject_cast<TFMProjeto*>(principal.MDIManager->activeForm());
    if (janela) {
        // the demo's last services are product templates: step back to the last customer job, 109
        janela->acnUltimo->trigger();
        // Each acnAnterior moves one record back while CODIGO is above 109; the cap of five steps
        // keeps the loop finite, so with more than five records above 109 it stops wherever the
        // fifth step lands and the later compares against 109 fail.
        for (int passos = 0; passos < 5 && janela->Controller()->cdsCadastro->fieldByName(u"CODIGO").asInteger() > 109; ++passos)
            janela->acnAnterior->trigger();
    }
    return janela;
}

// Clicks the widget's centre only when it exists, is shown and is enabled; otherwise nothing
// happens, so a button not found by name is passed over and only the later checks notice.
void clicar(QWidget* w)
{
    if (w && w->isVisible() && w->isEnabled())
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Switches pages with a real mouse click on the tab that holds aba, found with indexOf, rather
// than by setting the index, then lets 50 ms of events run so the switch is handled before the
// next step.
void clicarAba(mv::LayoutGroup* grupo, mv::LayoutGroup* aba)
{
    QTabBar* barra = grupo->tabWidget()->tabBar();
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(grupo->tabWidget()->indexOf(aba)).center());
    QTest::qWait(50);
}

/// The import window's file question, answered with the fixture's name.
class Arquivos : public mv::sheet::FileNameAsker {
public:
    // Every open question gets the path held in abrir, whatever its parent, caption or filter;
    // every save question gets an empty string.
    QString openFileName(QWidget*, const QString&, const QString&) override { return abrir; }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString abrir;
};

// findChild searches all descendants by object name and returns the first match or null, which
// clicar then skips.
QToolButton* botaoRibbon(QWidget* ribbon, const char* nome)
{
    return ribbon->findChild<QToolButton*>(QString::fromLatin1(nome));
}

/// Shows the ribbon tab `aba` of the import window and clicks its button `botao`.
void clicarNaImportacao(TFMImportacaoDados& d, const QString& aba, const char* botao)
{
    // Every tab whose text equals aba is clicked, then the named button; a missing or hidden
    // button is a silent no-op through clicar.
    QTabBar* abas = d.RibbonWidget->tabBar();
    for (int i = 0; i < abas->count(); ++i)
        if (abas->tabText(i) == aba)
            QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(i).center());
    clicar(botaoRibbon(d.RibbonWidget, botao));
}

/// Two orders as a planner types them into the import layout's columns.
void gravarPlanilhaOrdens(const QString& nome)
{
    mv::sheet::Workbook livro;
    livro.clear(QStringLiteral("OS"));
    mv::sheet::Sheet& folha = livro.activeSheet();
    // Row 0 holds the import layout's headers; the two data rows are shorter than it, so the two
    // date columns stay unwritten.
    const QList<QStringList> linhas = {{"Sequência", "Descrição", "Quantidade Unitária", "Predecessora", "Nº do desenho", "Revisão",
                                        "Posição", "Data início mais cedo", "Data entrega"},
                                       {"1", "EIXO IMPORTADO", "2", "", "DES-IMP-1", "A", "1"},
                                       {"2", "BUCHA IMPORTADA", "1", "", "DES-IMP-2", "B", "2"}};
    // Empty texts, such as the Predecessora cells, are skipped rather than written as blank cells.
    for (int r = 0; r < linhas.size(); ++r)
        for (int col = 0; col < linhas[r].size(); ++col)
            if (!linhas[r][col].isEmpty())
                folha.setText(r, col, linhas[r][col]);
    mv::sheet::writeWorkbook(livro, nome);
}

// Without ZM_SCREENSHOT_DIR it returns at once, costing the run no wait; otherwise it waits 300 ms
// for pending paints, creates the folder if needed and saves a grab of the whole widget in the
// format the name's suffix picks.
void foto(QWidget& janela, const QString& nome)
{
    const QString pasta = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
    if (pasta.isEmpty())
        return;
    QTest::qWait(300);
    QDir().mkpath(pasta);
    janela.grab().save(QDir(pasta).filePath(nome));
}

} // namespace

class TestProgramaProjeto : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The registrations run once before any test function, since both runs open service windows
    // through the menu.
    void initTestCase()
    {
        RegistrarUnidades();
        RegistrarJanelasServicos();
    }

    void servicoGravadoEReaberto()
    {
        // The demo rows must not be empty; stand serves them for this whole function and is
        // queried directly after the program has exited.
        const QString sql = StandInServer::demoRows();
        QVERIFY(!sql.isEmpty());
        shelltest::ShellStandIn stand(sql);
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("JOAO"));
        // presenter collects every message the program shows; this run must show none, as the
        // compare after ExecutarInicio requires.
        ScriptedPresenter presenter;
        // The login answer is set up before ExecutarInicio, because the program's start passes
        // through the login.
        shelltest::logInAtTheLogin(QStringLiteral("segredo"));

        // Results are only recorded inside the callback and compared after ExecutarInicio returns,
        // since a QtTest compare inside the lambda would only leave the lambda.
        struct Visto {
            int servico = 0;
            int etapasAntes = 0;
            int linhasGantt = 0;
            bool gravou = false;
            int etapasDepois = 0;
            QString subtitulo;
            QString processo;
        } visto;
        // The callback runs inside ExecutarInicio's event loop; every path through it ends by
        // closing principal, which lets ExecutarInicio return.
        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(300);
            if (TFMProjeto* janela = abrirUltimoServico(*principal)) {
                TProjetoController& c = *janela->Controller();
                visto.servico = c.cdsCadastro->fieldByName(u"CODIGO").asInteger();
                // The service has 6 orders here; the appended one makes 7, checked both in the
                // Gantt tree and after reopening.
                visto.etapasAntes = c.MemTbEtapas->recordCount();
                janela->acnEditar->trigger();
                // The down arrow on the Gantt tree's last row appends an order; the tree's
                // description column writes the mirror, which copies it into the order.
                if (auto* gantt = janela->findChild<TMvGantt*>()) {
                    mv::gantt::GanttTreeView* tree = gantt->GetTreeList();
                    tree->setFocus();
                    tree->focusRow(tree->model()->rowCount() - 1);
                    QTest::keyClick(tree, Qt::Key_Down);
                    // Read straight after the key press, so it counts the tree's rows including
                    // the appended order: 7 against the 6 before.
                    visto.linhasGantt = tree->model()->rowCount();
                    c.MemTbEtapas->edit();
                    // Typed in lower case; the compare after reopening expects ELETRODOS, so the
                    // stored subtitle comes back upper case.
                    c.MemTbEtapas->fieldByName(u"SUBTITULO").setValue(QStringLiteral("eletrodos"));
                    c.MemTbEtapas->post();
                }
                // Page 1 holds the detail data sets; locating 109/007, the order just appended as
                // the seventh, makes the new process belong to it.
                janela->PageControl1->setItemIndex(1);
                c.cdsEtapa->locate(QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("109/007"));
                c.cdsProcesso->append();
                c.cdsProcesso->fieldByName(u"TAREFA_TITULO").setValue(QStringLiteral("erodir cavidade"));
                c.cdsProcesso->fieldByName(u"COD_TP_SERVICO").setValue(5);
                c.cdsProcesso->fieldByName(u"HR_ESTIMADAS_UNI").setValue(3.0);
                c.cdsProcesso->post();
                janela->acnGravar->trigger();
                // GravacaoFalhou reports whether the save failed; it is read at once, before
                // Fechar closes the editor.
                visto.gravou = !janela->GravacaoFalhou();
                // The editor is closed and events run for 100 ms so the close is done before the
                // menu opens the editor again.
                janela->Fechar();
                QTest::qWait(100);
            }
            // A second abrirUltimoServico loads the service anew, so the counts and texts below
            // come from what the save stored.
            if (TFMProjeto* outra = abrirUltimoServico(*principal)) {
                TProjetoController& c = *outra->Controller();
                visto.etapasDepois = c.MemTbEtapas->recordCount();
                if (c.cdsEtapa->locate(QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("109/007"))) {
                    visto.subtitulo = c.cdsEtapa->fieldByName(u"SUBTITULO").asString();
                    // If the located order has no process, processo stays empty and the compare
                    // against ERODIR CAVIDADE fails.
                    visto.processo = c.cdsProcesso->isEmpty() ? QString()
                                                              : c.cdsProcesso->fieldByName(u"TAREFA_TITULO").asString();
                }
            }
            principal->close();
        });

        // 0 is the exit code once the callback has closed principal.
        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QCOMPARE(presenter.texts(), QStringList());
        QCOMPARE(visto.servico, 109);
        QCOMPARE(visto.etapasAntes, 6);
        QCOMPARE(visto.linhasGantt, 7);
        QVERIFY(visto.gravou);
        QCOMPARE(visto.etapasDepois, 7);
        QCOMPARE(visto.subtitulo, QStringLiteral("ELETRODOS"));
        QCOMPARE(visto.processo, QStringLiteral("ERODIR CAVIDADE"));
        QCOMPARE(stand.scalar(QStringLiteral("SELECT count(*) FROM TPRO_PRO WHERE COD_OS = 109 AND COD_OS_AUX = 7")), QVariant(1));
    }

    void editorNaTelaDe1600x900()
    {
        const QString sql = StandInServer::demoRows();
        QVERIFY(!sql.isEmpty());
        shelltest::ShellStandIn stand(sql);
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("JOAO"));
        ScriptedPresenter presenter;
        shelltest::logInAtTheLogin(QStringLiteral("segredo"));
        // The temporary folder holds the sketch, the saved summary and the order spreadsheet, and
        // is removed when the function ends.
        QTemporaryDir dir;
        const QString croqui = dir.filePath(QStringLiteral("croqui.jpg"));
        // A 160x120 white picture with a dark blue line across row 60, from x 20 to 139, so the
        // loaded sketch is a real JPEG; its save must succeed before the run starts.
        QImage desenho(160, 120, QImage::Format_RGB32);
        desenho.fill(Qt::white);
        for (int x = 20; x < 140; ++x)
            desenho.setPixel(x, 60, qRgb(0, 0, 160));
        QVERIFY(desenho.save(croqui, "JPG"));
        const QString resumo = dir.filePath(QStringLiteral("resumo.jpg"));

        struct Visto {
            int larguraMinima = 0;
            int larguraStatus = 0, larguraStatusPedida = 0;
            QString status;
            int pesquisado = 0;
            bool croqui = false;
            bool gravou = false;
            QString dividida;
            int apontamento = 0;
            bool importarMostrado = false;
            int etapasAntesImportar = 0, etapasImportadas = 0;
        } visto;
        // ordens answers the import window's file question with the spreadsheet's path; the file
        // is written before the run so it exists when asked for.
        Arquivos ordens;
        ordens.abrir = dir.filePath(QStringLiteral("ordens.xlsx"));
        gravarPlanilhaOrdens(ordens.abrir);
        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(300);
            // without a window manager nothing maximises the window: give it the screen
            if (principal->screen() && !qEnvironmentVariableIsEmpty("ZM_SCREENSHOT_DIR"))
                principal->setGeometry(principal->screen()->availableGeometry());
            else
                principal->resize(1600, 900);
            QTest::qWait(300);
            TFMProjeto* janela = abrirUltimoServico(*principal);
            if (!janela) {
                principal->close();
                return;
            }
            TProjetoController& c = *janela->Controller();
            QTest::qWait(300);
            // Read after the window has settled; the final check requires the program's minimum
            // width to be at most 1600.
            visto.larguraMinima = principal->minimumSizeHint().width();
            QComboBox* status = janela->Cabecalho->cbxStatus;
            visto.status = status->currentText();
            // The status combo's actual width must reach its size hint, so its text, EM PRODUÇÃO
            // here, shows whole.
            visto.larguraStatus = status->width();
            visto.larguraStatusPedida = status->sizeHint().width();
            foto(*principal, QStringLiteral("projeto-editor-oss.png"));

            // "Pesquisar-F5" on the order tab: the order's description finds its service.
            janela->acnAnterior->trigger();
            // The answer is set up before F5 opens the search window; the callback drives it as a
            // user would and returns true.
            testing::answerModal<TFMPesquisaProjeto>([&](TFMPesquisaProjeto& d) {
                QTabBar* abas = d.grpTab->tabWidget()->tabBar();
                QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(TFMPesquisaProjeto::abaOS).center());
                // the orders' description, the field a planner remembers
                for (QListWidgetItem* item : d.lbxOS->findItems(QStringLiteral("Descrição"), Qt::MatchExactly))
                    QTest::mouseClick(d.lbxOS->viewport(), Qt::LeftButton, {}, d.lbxOS->visualItemRect(item).center());
                QTest::keyClicks(d.edtPesquisa, QStringLiteral("EXTRATORES"));
                QTest::mouseClick(d.btnPesquisar, Qt::LeftButton, {}, d.btnPesquisar->rect().center());
                // The results may hold several services; locating COD_OS 109 picks the one OK then
                // returns, and a missing data set leaves the current row as it is.
                if (mv::data::DataSet* oss = d.dscOS->dataSet())
                    oss->locate(QStringLiteral("COD_OS"), 109);
                foto(d, QStringLiteral("projeto-pesquisa-f5.png"));
                QTest::mouseClick(d.btnOk, Qt::LeftButton, {}, d.btnOk->rect().center());
                return true;
            });
            // F5 opens the search window, which the answer registered above handles.
            QTest::keyClick(janela, Qt::Key_F5);
            QTest::qWait(200);
            visto.pesquisado = c.cdsCadastro->fieldByName(u"CODIGO").asInteger();

            // The third order split on the Gantt: 3 of its 8 pieces go to a new order.
            janela->acnEditar->trigger();
            QTest::qWait(200);

            // Two orders from the spreadsheet file, through the "Importar" sub-menu of the ribbon.
            visto.etapasAntesImportar = c.cdsEtapa->recordCount();
            testing::answerModal<TFMImportacaoDados>([&](TFMImportacaoDados& d) {
                // The file asker goes in before Abrir, so the open question receives the
                // spreadsheet's path; Validar and Executar follow on the Importação tab, with the
                // picture taken between them.
                d.Planilha->setFileNameAsker(&ordens);
                clicarNaImportacao(d, QStringLiteral("Geral"), "btnAbrir");
                clicarNaImportacao(d, QStringLiteral("Importação"), "btnValidar");
                foto(d, QStringLiteral("projeto-importacao-ordens.png"));
                clicarNaImportacao(d, QStringLiteral("Importação"), "btnExecutar");
                return true;
            });
            // Armed before the button is clicked, the timer fires while the button's popup menu is
            // open and clicks "Importar OS de arquivos..."; without a popup it does nothing, and a
            // menu without that entry is closed so the run does not stay in it.
            QTimer::singleShot(50, [] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                for (QAction* a : menu->actions())
                    if (a->text() == QStringLiteral("Importar OS de arquivos...")) {
                        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                        return;
                    }
                menu->close();
            });
            // Inside the program the main ribbon shows the editor's tabs: the one with the button.
            QTabBar* abasPrincipais = principal->RibbonWidget->tabBar();
            QToolButton* importar = nullptr;
            for (int i = 0; i < abasPrincipais->count() && !(importar && importar->isVisible()); ++i) {
                QTest::mouseClick(abasPrincipais, Qt::LeftButton, {}, abasPrincipais->tabRect(i).center());
                for (QToolButton* b : principal->RibbonWidget->findChildren<QToolButton*>(QStringLiteral("btnImportar")))
                    if (b->isVisible())
                        importar = b;
            }
            visto.importarMostrado = importar != nullptr;
            // If no visible button was found, importar is null, clicar does nothing and
            // importarMostrado stays false.
            clicar(importar);
            QTest::qWait(200);
            // With the spreadsheet's two rows this difference is 2; the database check afterwards
            // finds them as 109/007 and 109/008, sorted by drawing number.
            visto.etapasImportadas = c.cdsEtapa->recordCount() - visto.etapasAntesImportar;

            janela->PageControl1->setItemIndex(0);
            mv::gantt::GanttTreeView* arvore = janela->ganttEtapas->GetTreeList();
            // Clicking the third row of the Gantt tree makes it the current order for the split.
            QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {}, arvore->visualRect(arvore->model()->index(2, 0)).center());
            // The split window is answered before acnDividirEtapa opens it: it must show 109/003,
            // and 3 replaces the whole new-quantity text because it is selected first.
            testing::answerModal<TFMDividirEtapa>([&](TFMDividirEtapa& d) {
                visto.dividida = d.edtCodOsCompleto->text();
                d.spnNovaQtde->selectAll();
                QTest::keyClicks(d.spnNovaQtde, QStringLiteral("3"));
                return true;
            });
            // Of the order's 8 pieces, 3 go to a new order, numbered 109/009 after the imported
            // 007 and 008; the database check expects 109/003:5 and 109/009:3, as 8 - 3 = 5.
            janela->Acoes()->acnDividirEtapa->trigger();
            QTest::qWait(200);

            // The sketch of the first order, loaded with "Carregar"; the summary saved as JPEG.
            TPaineisComposicao& p = *janela->Paineis;
            janela->PageControl1->setItemIndex(1);
            // The first order is made current so the sketch is loaded into it; the database later
            // checks CROQUI on the order with CODIGO 1.
            c.cdsEtapa->first();
            clicarAba(p.pgcDetalhesEtapa, p.tabCroqui);
            // The file dialog's answer is queued before the click on Carregar that opens it.
            testing::answerFileDialog(croqui);
            clicar(p.tabCroqui->findChild<QPushButton*>(QStringLiteral("btnCroquiCarregar")));
            QTest::qWait(200);
            visto.croqui = p.imgCroqui->hasImage();
            foto(*principal, QStringLiteral("projeto-editor-composicao.png"));
            clicarAba(p.pgcDetalhesEtapa, p.tabResumoEtapa);
            // The summary goes to resumo, whose first two bytes are later checked for FF D8, the
            // JPEG start-of-image marker.
            testing::answerFileDialog(resumo);
            p.acnSalvarJPG->trigger();

            // The first process's time log corrected with "Alterar Andamento": it ends an hour later.
            TPainelAndamento* painel = janela->pnlAndamento;
            // The click targets the check box in the group box's title: its rectangle comes from
            // the style, with the option a group box is drawn with, so it lands right whatever the
            // style.
            QStyleOptionGroupBox opcao;
            opcao.initFrom(painel);
            opcao.text = painel->title();
            opcao.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect caixa = painel->style()->subControlRect(QStyle::CC_GroupBox, &opcao, QStyle::SC_GroupBoxCheckBox, painel);
            QTest::mouseClick(painel, Qt::LeftButton, {}, caixa.center());
            QTest::qWait(200);
            QTableView* logs = painel->grdAndamentoView->tableView();
            // With no logs, apontamento stays 0 and the compare against 101 fails; otherwise the
            // click on row 0, column 1 makes the first log the current record of cdsAndamento.
            if (logs->model()->rowCount() > 0) {
                const QModelIndex primeiro = logs->model()->index(0, 1);
                logs->scrollTo(primeiro);
                QTest::mouseClick(logs->viewport(), Qt::LeftButton, {}, logs->visualRect(primeiro).center());
                visto.apontamento = c.cdsAndamento->fieldByName(u"CODIGO").asInteger();
            }
            // Answered before the navigator button opens it: the hour section of the end time is
            // selected and 13 typed in, so only the hour changes; TOTAL_HS must then read 6.5.
            testing::answerModal<TFMAlterarAndamento>([](TFMAlterarAndamento& d) {
                d.edtHoraFim->setFocus();
                d.edtHoraFim->setSelectedSection(QDateTimeEdit::HourSection);
                QTest::keyClicks(d.edtHoraFim, QStringLiteral("13"));
                return true;
            });
            mv::GridNavigator* nav = painel->grdAndamentoView->navigator();
            // The navigator's custom buttons are walked until customButton returns null; the one
            // with the hint "Alterar Andamento" is clicked only when enabled.
            for (int b = 0; nav->customButton(b); ++b)
                if (nav->customButton(b)->hint() == QStringLiteral("Alterar Andamento") && nav->customButton(b)->enabled())
                    QTest::mouseClick(nav->customButton(b)->toolButton(), Qt::LeftButton);
            QTest::qWait(200);
            janela->acnGravar->trigger();
            // gravou comes from this one save, made after every change of the run.
            visto.gravou = !janela->GravacaoFalhou();
            // The details tab is found by its widget rather than a fixed index before the last
            // picture.
            janela->PageControl1->setItemIndex(janela->PageControl1->tabWidget()->indexOf(janela->tabDetalhes));
            foto(*principal, QStringLiteral("projeto-editor-detalhes.png"));
            principal->close();
        });

        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QVERIFY(visto.importarMostrado);
        // The import window's last question is the one message of the run.
        QVERIFY2(presenter.texts() == QStringList{QStringLiteral("Importação concluída!\rDeseja sair?")},
                 qPrintable(presenter.texts().join(QLatin1Char('|'))));
        QCOMPARE(visto.etapasImportadas, 2);
        // The imported orders are read back by drawing number: 109/007 EIXO IMPORTADO and 109/008
        // BUCHA IMPORTADA, the spreadsheet's rows in order.
        QCOMPARE(stand.scalar(QStringLiteral("SELECT group_concat(COD_OS_COMPLETO || ':' || SUBTITULO || ':' || N_DESENHO, ' ') FROM (SELECT * FROM TOS_AUX "
                                             "WHERE COD_OS = 109 AND N_DESENHO LIKE 'DES-IMP-%' ORDER BY N_DESENHO)"))
                     .toString(),
                 QStringLiteral("109/007:EIXO IMPORTADO:DES-IMP-1 109/008:BUCHA IMPORTADA:DES-IMP-2"));
        // The editor and the program's window fit the screen, the status shows whole.
        QVERIFY2(visto.larguraMinima <= 1600, qPrintable(QString::number(visto.larguraMinima)));
        QCOMPARE(visto.status, QStringLiteral("EM PRODUÇÃO"));
        QVERIFY2(visto.larguraStatus >= visto.larguraStatusPedida,
                 qPrintable(QStringLiteral("%1 < %2").arg(visto.larguraStatus).arg(visto.larguraStatusPedida)));
        QCOMPARE(visto.pesquisado, 109);
        QVERIFY(visto.croqui);
        QVERIFY(visto.gravou);
        // the split comes after the two imported orders, 109/007 and 109/008
        QCOMPARE(visto.dividida, QStringLiteral("109/003"));
        QCOMPARE(visto.apontamento, 101);
        // The corrected log 101 must total 6.5 hours once its end has moved.
        QCOMPARE(stand.scalar(QStringLiteral("SELECT TOTAL_HS FROM TCTRL_PH WHERE CODIGO = 101")).toDouble(), 6.5);
        QCOMPARE(stand.scalar(QStringLiteral("SELECT group_concat(COD_OS_COMPLETO || ':' || CAST(QTDE_PECAS AS INTEGER), ' ') FROM "
                                             "(SELECT * FROM TOS_AUX WHERE COD_OS = 109 AND CODIGO IN (3, 9) ORDER BY CODIGO)"))
                     .toString(),
                 QStringLiteral("109/003:5 109/009:3"));
        // A non-empty CROQUI on the first order shows the loaded sketch was saved.
        QVERIFY(stand.scalar(QStringLiteral("SELECT length(CROQUI) FROM TOS_AUX WHERE COD_OS = 109 AND CODIGO = 1")).toInt() > 0);
        QFile jpg(resumo);
        QVERIFY(jpg.open(QIODevice::ReadOnly));
        QVERIFY(jpg.read(2) == QByteArray("\xFF\xD8"));
    }
};

QTEST_MAIN(TestProgramaProjeto)
#include "tst_programaprojeto.moc"

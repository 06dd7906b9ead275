// The service editor's own actions as a planner meets them over the demo service 109: the ribbon's
// "Importar" sub-menu and "Dados" group, clicked at their places; the states that follow the
// service's data, with no server call; an order import from a spreadsheet file through the
// import window, read back from the order grid and the Gantt; and the allocation's two calls.

#include "DataSet.h"
#include "Field.h"
#include "GanttNavigator.h"
#include "GanttTreeView.h"
#include "ModalAnswer.h"
#include "ProgramLook.h"
#include "ProjetoAcoes.h"
#include "ProjetoGantt.h"
#include "ProjetoJanelas.h"
#include "RegistroServicos.h"
#include "Ribbon.h"
#include "ScriptedPresenter.h"
#include "SheetFiles.h"
#include "SpreadsheetWidget.h"
#include "StandInServer.h"
#include "UDMClient.h"
#include "UFMImportacaoDados.h"
#include "UFMProjeto.h"
#include "Workbook.h"
#include "Zarvik.Melvane.Gantt.h"
#include "Zarvik.Melvane.Grid.h"

#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Each test opens the demo service through here, so the window always has the same 1400 by 860
// size before any button is clicked at its centre.
TFMProjeto* abrir(const QString& parametro)
{
    return AbrirJanelaProjeto(parametro, {1400, 860});
}

// Searches every descendant of the ribbon by object name and returns null when no button has that
// name, which `clicar` then reports.
QToolButton* botaoRibbon(QWidget* ribbon, const char* nome)
{
    return ribbon->findChild<QToolButton*>(QString::fromLatin1(nome));
}

// A missing or hidden button fails the check with its object name, or "no button" for null, and
// the click is not sent; QVERIFY2 returns only from this helper.
void clicar(QWidget* b)
{
    QVERIFY2(b && b->isVisible(), b ? qPrintable(b->objectName()) : "no button");
    // The click lands at the centre of the widget's own rectangle, in its local coordinates.
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

/// Opens the "Importar" sub-menu by its button; `escolha` looks at the menu and names the item
/// to click (empty: the menu is closed with Esc).
void noMenuImportar(TFMProjeto& w, std::function<QString(QMenu&)> escolha)
{
    // The timer is armed before the button is clicked so that it fires 50 ms later, while the
    // sub-menu is the active popup.
    QTimer::singleShot(50, [escolha] {
        // If no popup is open when the timer fires, nothing is chosen or closed.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Items are matched by exact text, so an empty answer never matches; for example "Importar
        // OS de arquivos..." is clicked at the centre of that item's geometry.
        const QString texto = escolha(*menu);
        for (QAction* a : menu->actions())
            if (!texto.isEmpty() && a->text() == texto) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        // Reached when `escolha` returned empty or named no item of the menu, so the menu does not
        // stay open over the rest of the test.
        menu->close();
    });
    clicar(botaoRibbon(w.RibbonWidget, "btnImportar"));
}

/// The visible items of a menu with their enabled state, "text:1" or "text:0".
QStringList itens(const QMenu& menu)
{
    // Hidden actions are skipped; an enabled "Importar OS..." becomes "Importar OS...:1".
    QStringList out;
    for (QAction* a : menu.actions())
        if (a->isVisible())
            out << a->text() + (a->isEnabled() ? QStringLiteral(":1") : QStringLiteral(":0"));
    return out;
}

// Answers every open-file request with the path held in `abrir` and every save request with an
// empty name, so no file dialog is shown.
class Arquivos : public mv::sheet::FileNameAsker {
public:
    QString openFileName(QWidget*, const QString&, const QString&) override { return abrir; }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString abrir;
};

// Clicks the tab whose label equals `aba`, then the button; if no tab matches, the current tab
// stays and `clicar` fails when the button is not visible there.
void clicarNaTela(TFMImportacaoDados& d, const QString& aba, const char* botao)
{
    QTabBar* abas = d.RibbonWidget->tabBar();
    for (int i = 0; i < abas->count(); ++i)
        if (abas->tabText(i) == aba)
            QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(i).center());
    clicar(botaoRibbon(d.RibbonWidget, botao));
}

/// What a view shows in its visible columns, row by row.
QStringList mostrado(QAbstractItemView* v)
{
    // Cells are read row by row, left to right, as display text; a view without a model gives an
    // empty list.
    QStringList out;
    QAbstractItemModel* m = v->model();
    auto* tabela = qobject_cast<QTableView*>(v);
    auto* arvore = qobject_cast<QTreeView*>(v);
    for (int r = 0; m && r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (!(tabela && tabela->isColumnHidden(c)) && !(arvore && arvore->isColumnHidden(c)))
                out << m->index(r, c).data(Qt::DisplayRole).toString();
    return out;
}

// The count of logged requests serves as a mark taken before an action.
int pedidos(StandInServer& s)
{
    return int(s.server().log().entries().size());
}

// Keeps the targets of the entries logged from index `desde` on, dropping "describe" operations so
// that only the method calls are compared.
QStringList metodosDesde(StandInServer& s, int desde)
{
    QStringList out;
    const auto log = s.server().log().entries();
    for (int i = desde; i < log.size(); ++i)
        if (log[i].op != QLatin1String("describe"))
            out << log[i].target;
    return out;
}

} // namespace

class TestFMProjetoAcoes : public QObject {
    Q_OBJECT
    std::unique_ptr<StandInServer> m_stand;
    std::unique_ptr<ProgramLook> m_look;
    // Holds the spreadsheet written by the import test; it is removed with the test object.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // The service windows are registered once, before the first test opens one.
        RegistrarJanelasServicos();
        m_look = std::make_unique<ProgramLook>();
    }
    void cleanupTestCase() { m_look.reset(); }
    void init()
    {
        m_stand = IniciarDemoProjeto();
        QVERIFY(m_stand);
    }
    void cleanup() { EncerrarDemoProjeto(m_stand); }

    void gruposDoRibbon();
    void estadosPelaDataPrevista_data();
    void estadosPelaDataPrevista();
    void importarOrdensDeArquivo();
    void alocarProjeto();
};

// Reads the visible captions of the "Dados" group with line breaks turned into spaces, checks that
// each named action exists, then compares the import sub-menu's items in browsing and in editing.
void TestFMProjetoAcoes::gruposDoRibbon()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* dados = w->RibbonWidget->findChild<QFrame*>(QStringLiteral("barDados"));
    QVERIFY(dados);
    QStringList captions;
    for (QToolButton* b : dados->findChildren<QToolButton*>())
        if (b->isVisible())
            captions << b->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
    QCOMPARE(captions, (QStringList{"Alocar projeto", "Hora", "Dia", "Semana", "Mês", "Reduzir", "Ampliar", "Visão inicial",
                                    "Data atual", "Ocultar"}));
    for (const char* nome : {"Action1", "Action2", "Action3", "Action4", "acnZoomIn", "acnZoomOut", "actDisableRangeCtrl",
                             "acnAlocarProjeto", "acnImportarProjeto", "acnImportarOrdensArquivo", "acnImportarServicoArquivo",
                             "acnImportarComposicaoDesenho", "acnDividirEtapa", "acnAddEtapa", "acnDelEtapa",
                             "actGridEtapaPesqDesenho"})
        QVERIFY2(w->findChild<QAction*>(QString::fromLatin1(nome)), nome);

    // Browsing: only the service import; editing: the two order imports.
    QStringList mostrados;
    noMenuImportar(*w, [&](QMenu& m) {
        mostrados = itens(m);
        return QString();
    });
    QCOMPARE(mostrados, (QStringList{"Importar OS...:0", "Importar OS de arquivos...:0", "Importar serviços de arquivos...:1"}));
    clicar(botaoRibbon(w->RibbonWidget, "btnEditar"));
    noMenuImportar(*w, [&](QMenu& m) {
        mostrados = itens(m);
        return QString();
    });
    QCOMPARE(mostrados, (QStringList{"Importar OS...:1", "Importar OS de arquivos...:1", "Importar serviços de arquivos...:0"}));
    // While editing, the allocation action is off.
    QVERIFY(!w->Acoes()->acnAlocarProjeto->isEnabled());
}

// One day decides the state: with 01/01/1980 as the expected date, dividing and removing are off;
// with 02/01/1980 they are on.
void TestFMProjetoAcoes::estadosPelaDataPrevista_data()
{
    QTest::addColumn<QDate>("previsto");
    QTest::addColumn<bool>("habilitado");
    QTest::newRow("01/01/1980") << QDate(1980, 1, 1) << false;
    QTest::newRow("02/01/1980") << QDate(1980, 1, 2) << true;
}

void TestFMProjetoAcoes::estadosPelaDataPrevista()
{
    QFETCH(QDate, previsto);
    QFETCH(bool, habilitado);
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    TProjetoAcoes& acoes = *w->Acoes();
    TProjetoController& c = *w->Controller();
    QVERIFY(!acoes.acnDividirEtapa->isEnabled());
    clicar(botaoRibbon(w->RibbonWidget, "btnEditar"));
    // The expected date is set at midnight straight into the record, with no dialog in between.
    c.cdsCadastro->fieldByName(u"DT_PREVISTA").setAsDateTime(QDateTime(previsto, QTime(0, 0)));

    // The updates run from the idle handler: they read memory only, the stand-in hears nothing.
    const int antes = pedidos(*m_stand);
    // The 400 ms wait lets the idle handler run before the states are read.
    QTest::qWait(400);
    QCOMPARE(metodosDesde(*m_stand, antes), QStringList());
    mv::gantt::GanttNavigator* navegador = w->ganttEtapas->ListBrowserNavigator();
    QVERIFY(navegador);
    QCOMPARE(acoes.acnDividirEtapa->isEnabled(), habilitado);
    QCOMPARE(acoes.acnDelEtapa->isEnabled(), habilitado);
    QCOMPARE(navegador->button(ProjetoGantt::BotaoDividirEtapa)->isEnabled(), habilitado);
    QCOMPARE(navegador->button(ProjetoGantt::RemoverEtapa)->isEnabled(), habilitado);
    QCOMPARE(navegador->button(ProjetoGantt::BotaoImportarComposicao)->isEnabled(), habilitado);
    // Adding a stage does not follow the date: it is on in both rows.
    QVERIFY(navegador->button(ProjetoGantt::AdicionarEtapa)->isEnabled());
    QVERIFY(acoes.acnAddEtapa->isEnabled());

    // The tree's popup offers "Dividir Etapa" as the action allows it.
    mv::gantt::GanttTreeView* arvore = w->ganttEtapas->GetTreeList();
    bool noPopup = false;
    // If the tree has no "Dividir Etapa" action, `noPopup` stays false and only the disabled row
    // passes.
    for (QAction* a : arvore->actions())
        if (a->text() == QLatin1String("Dividir Etapa"))
            noPopup = a->isEnabled();
    QCOMPARE(noPopup, habilitado);

    // Back to browsing: nothing of the orders is offered.
    clicar(botaoRibbon(w->RibbonWidget, "btnCancelar"));
    // Polled with QTRY, since the states change only when the idle handler runs after the cancel.
    QTRY_VERIFY(!acoes.acnAddEtapa->isEnabled());
    QVERIFY(!acoes.acnDividirEtapa->isEnabled());
    QVERIFY(acoes.acnAlocarProjeto->isEnabled());
}

void TestFMProjetoAcoes::importarOrdensDeArquivo()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    TProjetoController& c = *w->Controller();
    // The stage count is taken in browsing, before the import, so exactly two new records are
    // expected.
    const int antes = c.cdsEtapa->recordCount();
    clicar(botaoRibbon(w->RibbonWidget, "btnEditar"));

    mv::sheet::Workbook livro;
    livro.clear(QStringLiteral("OS"));
    mv::sheet::Sheet& folha = livro.activeSheet();
    // The header has nine columns but the data rows have seven, so both date columns and the empty
    // predecessor cells are left unwritten.
    const QList<QStringList> linhas = {{"Sequência", "Descrição", "Quantidade Unitária", "Predecessora", "Nº do desenho", "Revisão",
                                        "Posição", "Data início mais cedo", "Data entrega"},
                                       {"1", "EIXO IMPORTADO", "2", "", "DES-IMP-1", "A", "1"},
                                       {"2", "BUCHA IMPORTADA", "1", "", "DES-IMP-2", "B", "2"}};
    for (int r = 0; r < linhas.size(); ++r)
        for (int col = 0; col < linhas[r].size(); ++col)
            if (!linhas[r][col].isEmpty())
                folha.setText(r, col, linhas[r][col]);
    Arquivos arquivos;
    arquivos.abrir = m_dir.filePath(QStringLiteral("ordens.xlsx"));
    // The workbook goes to a real .xlsx file in the temporary directory, which `Arquivos` then
    // hands to the import window's open request.
    mv::sheet::writeWorkbook(livro, arquivos.abrir);

    // The answer is registered before the menu click that opens the import window; it opens the
    // file, then validates and executes from the "Importação" tab.
    testing::answerModal<TFMImportacaoDados>([&](TFMImportacaoDados& d) {
        d.Planilha->setFileNameAsker(&arquivos);
        clicarNaTela(d, QStringLiteral("Geral"), "btnAbrir");
        clicarNaTela(d, QStringLiteral("Importação"), "btnValidar");
        clicarNaTela(d, QStringLiteral("Importação"), "btnExecutar");
        return true;
    });
    noMenuImportar(*w, [](QMenu&) { return QStringLiteral("Importar OS de arquivos..."); });
    // Waits until the import window and any message it raised have closed.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // On failure, every text the presenter received is shown, joined by '|'.
    QVERIFY2(presenter.texts().contains(QStringLiteral("Importação concluída!\rDeseja sair?")),
             qPrintable(presenter.texts().join(QLatin1Char('|'))));
    QVERIFY(!w->Locked());

    // The orders show in the order grid and in the Gantt's tree.
    QCOMPARE(c.cdsEtapa->recordCount(), antes + 2);
    // The grid is read through its active table view, and only its visible columns count.
    QTableView* grade = w->grdEtapas->activeTableView()->tableView();
    const QStringList naGrade = mostrado(grade);
    QVERIFY2(naGrade.contains(QStringLiteral("EIXO IMPORTADO")) && naGrade.contains(QStringLiteral("BUCHA IMPORTADA")),
             qPrintable(naGrade.join(QLatin1Char('|'))));
    const QStringList noGantt = mostrado(w->ganttEtapas->GetTreeList());
    QVERIFY2(noGantt.contains(QStringLiteral("EIXO IMPORTADO")) && noGantt.contains(QStringLiteral("BUCHA IMPORTADA")),
             qPrintable(noGantt.join(QLatin1Char('|'))));
}

void TestFMProjetoAcoes::alocarProjeto()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The allocation action is awaited with QTRY before the request count is marked, so no click
    // lands on a disabled button.
    QTRY_VERIFY(w->Acoes()->acnAlocarProjeto->isEnabled());
    const int antes = pedidos(*m_stand);
    clicar(botaoRibbon(w->RibbonWidget, "btnAlocarProjeto"));
    // Exactly two server calls are expected, in this order: the indicator recalculation, then the
    // allocation.
    QCOMPARE(metodosDesde(*m_stand, antes),
             (QStringList{"TSMProjeto.RecalcularIndicadoresDDO", "TSMProjeto.AlocarProjeto"}));
    // The allocation shows the user no message.
    QCOMPARE(presenter.texts(), QStringList());
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFMProjetoAcoes)
#include "tst_fmprojetoacoes.moc"

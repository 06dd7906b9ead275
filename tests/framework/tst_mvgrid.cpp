// The program's grid: standard actions, navigator buttons and popup items by switch, the click
// dispatch with its done flag, button states by dataset state, find-panel cycling, automatic
// columns, read-only lists, shortcuts per view, and every text of its menus and dialogs taken
// from the translation resource.

#include "DataSet.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "FormatSettings.h"
#include "ImageList.h"
#include "Localizer.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridColumn.h"
#include "grid/GridFilterDialog.h"
#include "grid/GridFindPanel.h"
#include "grid/GridNavigator.h"
#include "grid/GridViewRegistry.h"

#include <QDate>
#include <QImage>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using mv::GridNavigator;
using mv::data::DataSet;
using mv::data::DataSource;
using mv::data::FieldType;

namespace {

// Builds a two-field packet for table TLISTA in which row i holds CODIGO = i and NOME = "Item i".
// For example, packet(3) gives codes 1, 2 and 3, and packet(0) gives the fields with no rows.
mv::data::DataPacket packet(int rows)
{
    mv::data::DataPacket p;
    p.def.table = QStringLiteral("TLISTA");
    mv::data::FieldDef codigo;
    codigo.name = QStringLiteral("CODIGO");
    codigo.type = FieldType::Integer;
    mv::data::FieldDef nome;
    nome.name = QStringLiteral("NOME");
    nome.type = FieldType::String;
    nome.size = 30;
    p.def.fields = {codigo, nome};
    // Counting from 1 makes the codes match the record numbers, which is why record 2 of packet(3)
    // shows "2 de 3" and why deleting record 2 leaves the cursor on CODIGO 3.
    for (int i = 1; i <= rows; ++i) {
        mv::data::PacketRow r;
        r.values = {i, QStringLiteral("Item %1").arg(i)};
        p.rows.push_back(r);
    }
    return p;
}

// A window's grid: switches and own buttons set before Loaded, as a window does.
struct Lista {
    // Members are built in declaration order, so ds exists before source is constructed with its
    // address, and they are destroyed in reverse, with grid going first and ds last.
    DataSet ds;
    DataSource source{&ds};
    TMvGrid grid;
    // Set once in the constructor from grid.addTableView and used by every helper below.
    TMvGridDBTableView* view;

    // Loads the data and attaches the source before configurar runs, then calls loaded, so
    // switches and own buttons set in configurar are in place before Loaded, as a window sets
    // them; rows defaults to 3.
    explicit Lista(const std::function<void(TMvGridDBTableView&)>& configurar = {}, int rows = 3)
    {
        ds.loadFromPacket(packet(rows));
        view = grid.addTableView();
        view->setDataSource(&source);
        // An empty std::function means no configuration, and calling it would throw, so it is
        // skipped.
        if (configurar)
            configurar(*view);
        // Most checks below depend on this coming after configurar: buttons, popup items and
        // read-only options are settled here.
        grid.loaded();
        grid.resize(700, 300);
    }
    GridNavigator* nav() const { return view->navigator(); }
    // Turns a button hint into the index clickButton expects, by adding the button's position
    // among the custom buttons to FirstCustomIndex, and returns -1 when no custom button has that
    // hint.
    int customIndexOf(const QString& hint) const
    {
        for (int i = 0; i < nav()->customButtonCount(); ++i)
            if (nav()->customButton(i)->hint() == hint)
                return GridNavigator::FirstCustomIndex + i;
        return -1;
    }
    // Captions of the internal popup's actions in menu order, compared against kOrdemPopup.
    QStringList popupTexts() const
    {
        QStringList t;
        for (QAction* a : view->InternalPopup()->actions())
            t << a->text();
        return t;
    }
};

// Turns off every THabilitarBotoes switch and applies it to the view; it is meant to run before
// Loaded through Lista's configurar.
void todosDesligados(TMvGridDBTableView& v)
{
    THabilitarBotoes h;
    h.AdicionarExcluir = h.Localizar = h.Exportar = h.Agrupar = h.Gravar = h.Cancelar = h.Imprimir =
        h.ExibirEmTelaCheia = false;
    v.SetHabilitarBotoes(h);
}

// Captions the internal popup is expected to hold, in this order, when no switch is off.
// everyTextIsTranslated also treats them as the grid's own texts, which need no translation entry.
const QStringList kOrdemPopup = {"Adicionar", "Excluir", "Localizar", "Exportar", "Agrupar",
                                 "Gravar", "Cancelar", "Imprimir", "Exibir em tela cheia"};

} // namespace

class TestMvGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before any test. It installs Brazilian formats and the translation resource as the
    // application localizer, with language index 1 active, because later tests compare Portuguese
    // texts such as "Salvar Linha" and "2 de 3".
    void initTestCase()
    {
        mv::data::FormatSettings::setCurrent(mv::data::FormatSettings::brazilian());
        QFile f(QStringLiteral(":/ZarvikLocalizerPTBR"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        m_localizer.load(f);
        m_localizer.setLanguageIndex(1);
        m_localizer.setActive(true);
        mv::Localizer::setApplication(&m_localizer);
    }
    // Detaches the localizer before m_localizer is destroyed along with the test object.
    void cleanupTestCase() { mv::Localizer::setApplication(nullptr); }

    // With every switch off, only the save-row action (Ctrl+S) is left in the action list, the
    // popup is empty and every custom button is hidden.
    void allSwitchesOffLeavesOnlySalvarLinha()
    {
        Lista l(todosDesligados);
        QCOMPARE(l.view->ListaAcoes(), QList<QAction*>{l.view->AcoesPadrao()->FActionSalvarLinha});
        QCOMPARE(l.view->AcoesPadrao()->FActionSalvarLinha->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(l.view->AcoesPadrao()->FActionSalvarLinha->text(), QStringLiteral("Salvar Linha"));
        QVERIFY(l.view->InternalPopup()->actions().isEmpty());
        for (int i = 0; i < l.nav()->customButtonCount(); ++i)
            QVERIFY(!l.nav()->customButton(i)->visible());
        // Off stays off: no caption, never dispatched.
        QVERIFY(l.view->AcoesPadrao()->FActionAdicionar->text().isEmpty());
    }

    // The two own buttons take custom positions 0 and 1, which are indexes 16 and 17, since
    // clickButton(16) reaches "Própria 1". The standard ones follow: full screen at 18, Adicionar
    // at 19 and Imprimir at 26. The handler leaves done untouched, so clicking 19 reports
    // "Adicionar" and still inserts.
    void ownButtonsComeFirstAndClicksCarryTheHint()
    {
        QStringList ouvidos;
        Lista l([&](TMvGridDBTableView& v) {
            v.navigator()->addCustomButton(QStringLiteral("Própria 1"), 1);
            v.navigator()->addCustomButton(QStringLiteral("Própria 2"), 2);
            v.OnClickButtonsEvent = [&](QObject*, const QString& c, bool&) { ouvidos << c; };
        });
        QCOMPARE(l.customIndexOf("Exibir em tela cheia"), 18);
        QCOMPARE(l.customIndexOf("Adicionar"), 19);
        QCOMPARE(l.customIndexOf("Imprimir"), 26);
        l.nav()->clickButton(19);
        QCOMPARE(ouvidos, QStringList{"Adicionar"});
        QCOMPARE(l.ds.state(), mv::data::DataSetState::Insert);
        // Adicionar is custom button 3, so its index is 16 + 3 = 19.
        QCOMPARE(l.view->BotaoAdicionar(), l.nav()->customButton(3));
        QCOMPARE(l.view->BotaoAdicionar()->imageIndex(), 37);
        l.nav()->clickButton(16);
        QCOMPARE(ouvidos.last(), QStringLiteral("Própria 1"));
    }

    // Without own buttons, full screen sits at 16 and Adicionar at 17. Each case sets done from
    // the row: true must suppress the standard insert and false must let it run, for both a custom
    // button and the navigator's own Insert, which reports the text "Insert".
    void doneFlagDecidesTheStandardHandling_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("inserido");
        QTest::newRow("Adicionar, done") << 17 << "Adicionar" << true << false;
        QTest::newRow("Adicionar, not done") << 17 << "Adicionar" << false << true;
        QTest::newRow("navigator Insert, done") << int(GridNavigator::Insert) << "Insert" << true << false;
        QTest::newRow("navigator Insert, not done") << int(GridNavigator::Insert) << "Insert" << false << true;
    }

    // The handler records the text it was given and answers with this row's done value, and
    // afterInsert counts the inserts that actually happened.
    void doneFlagDecidesTheStandardHandling()
    {
        QFETCH(int, index);
        QFETCH(QString, texto);
        QFETCH(bool, done);
        QFETCH(bool, inserido);
        QStringList ouvidos;
        Lista l([&](TMvGridDBTableView& v) {
            v.OnClickButtonsEvent = [&](QObject*, const QString& c, bool& d) {
                ouvidos << c;
                d = done;
            };
        });
        // After Loaded the edit buttons, Insert among them, are hidden (see
        // navigatorButtonsAfterLoad), so they are shown here before the Insert rows click.
        l.view->ShowButtonsEdit(true);
        int inserts = 0;
        l.ds.events.afterInsert = [&](DataSet&) { ++inserts; };
        l.nav()->clickButton(index);
        QCOMPARE(ouvidos, QStringList{texto});
        QCOMPARE(inserts, inserido ? 1 : 0);
    }

    // An own button with an empty hint sits at 16 and one named "Adicionar" at 17 while add/delete
    // is off. Neither click, nor dispatching an empty text or "Excluir" directly, may change the
    // state or the count of three records.
    void emptyOrSwitchedOffTextsDispatchNothing()
    {
        Lista l([](TMvGridDBTableView& v) {
            v.navigator()->addCustomButton(QString(), -1);
            v.navigator()->addCustomButton(QStringLiteral("Adicionar"), -1);
            THabilitarBotoes h;
            h.AdicionarExcluir = false;
            v.SetHabilitarBotoes(h);
        });
        l.nav()->clickButton(16);
        l.nav()->clickButton(17);
        bool d = false;
        l.view->DespacharBotao(nullptr, QString(), d);
        l.view->DespacharBotao(nullptr, QStringLiteral("Excluir"), d);
        QCOMPARE(l.ds.state(), mv::data::DataSetState::Browse);
        QCOMPARE(l.ds.recordCount(), 3);
        // A switched-on action still answers to its caption.
        l.view->DespacharBotao(nullptr, QStringLiteral("Agrupar"), d);
        QVERIFY(l.view->optionsView().groupByBox);
    }

    // Every standard button is set visible before Loaded. Loaded then hides the edit buttons 6, 8,
    // 9, 10 and 11 and leaves the rest, and ShowButtonsEdit(true) brings them back. A plain Lista
    // shows only 0, 2, 3, 5 and 15.
    void navigatorButtonsAfterLoad()
    {
        Lista l([](TMvGridDBTableView& v) {
            for (int i = 0; i < GridNavigator::StandardButtonCount; ++i)
                v.navigator()->setButtonVisible(i, true); // as a form resource might store them
        });
        const QList<int> edicao = {6, 8, 9, 10, 11};
        for (int i = 0; i < GridNavigator::StandardButtonCount; ++i)
            QVERIFY2(l.nav()->isButtonVisible(i) != edicao.contains(i), qPrintable(QString::number(i)));
        l.view->ShowButtonsEdit(true);
        for (int i : edicao)
            QVERIFY(l.nav()->isButtonVisible(i));

        Lista padrao;
        for (int i = 0; i < GridNavigator::StandardButtonCount; ++i)
            QVERIFY2(padrao.nav()->isButtonVisible(i) == QList<int>({0, 2, 3, 5, 15}).contains(i),
                     qPrintable(QString::number(i)));
        // The info text is record number, " de ", record count: record 2 of 3 gives "2 de 3" in
        // both infoText and the info panel label.
        padrao.ds.setRecNo(2);
        QCOMPARE(padrao.nav()->infoText(), QStringLiteral("2 de 3"));
        QCOMPARE(padrao.nav()->infoPanel()->text(), QStringLiteral("2 de 3"));
    }

    // Each trigger of Localizar flips the find panel between Always and Never. From the default
    // mode the sequence is Always, Never, Always, and a grid set to Always before Loaded goes to
    // Never on its first click, hiding the panel.
    void localizarCyclesTheFindPanel()
    {
        using M = TMvGridDBTableView::FindPanelDisplayMode;
        Lista manual;
        QList<M> modos;
        for (int i = 0; i < 3; ++i) {
            manual.view->AcoesPadrao()->FActionLocalizar->trigger();
            modos << manual.view->findPanelDisplayMode();
        }
        QCOMPARE(modos, (QList<M>{M::Always, M::Never, M::Always}));
        QVERIFY(manual.view->isFindPanelVisible());

        Lista sempre([](TMvGridDBTableView& v) { v.setFindPanelDisplayMode(M::Always); });
        sempre.nav()->clickButton(sempre.customIndexOf("Localizar"));
        QCOMPARE(sempre.view->findPanelDisplayMode(), M::Never);
        QVERIFY(!sempre.view->isFindPanelVisible());
    }

    // F2 and F7 are nested DataSet fields, so the "on" row expects the other eight fields as
    // columns, in field order. The "off" row expects none.
    void automaticColumnsOnActivation_data()
    {
        QTest::addColumn<bool>("automaticas");
        QTest::addColumn<QStringList>("colunas");
        QTest::newRow("on") << true << QStringList{"F0", "F1", "F3", "F4", "F5", "F6", "F8", "F9"};
        QTest::newRow("off") << false << QStringList{};
    }

    // The view is attached while the dataset is still closed, so columns can only appear when it
    // opens. In both rows the notice fires once per opening, with the data controller as sender,
    // whether or not columns are created.
    void automaticColumnsOnActivation()
    {
        QFETCH(bool, automaticas);
        QFETCH(QStringList, colunas);
        mv::data::DataPacket p;
        for (int i = 0; i < 10; ++i) {
            mv::data::FieldDef f;
            f.name = QStringLiteral("F%1").arg(i);
            f.type = FieldType::String;
            f.size = 10;
            if (i == 2 || i == 7) {
                f.type = FieldType::DataSet;
                f.size = 0;
                f.nested = std::make_shared<mv::data::PacketDef>();
                mv::data::FieldDef x;
                x.name = QStringLiteral("X");
                x.type = FieldType::Integer;
                f.nested->fields = {x};
            }
            p.def.fields << f;
        }
        DataSet ds;
        DataSource source(&ds);
        TMvGrid grid;
        TMvGridDBTableView* v = grid.addTableView();
        int avisos = 0;
        v->DataController()->AutoCreateColumns = automaticas;
        v->DataController()->OnAfterAutoCreateColumns = [&](QObject* s) {
            QCOMPARE(s, v->DataController());
            ++avisos;
        };
        v->setDataSource(&source);
        grid.loaded();
        // loaded alone sends no notice because the dataset is not open yet.
        QCOMPARE(avisos, 0);
        ds.loadFromPacket(p);
        QCOMPARE(avisos, 1);
        QStringList criadas;
        for (mv::GridColumn* c : v->columns())
            criadas << c->fieldName();
        QCOMPARE(criadas, colunas);
        // Reopening adds no second column per field.
        ds.close();
        // The second opening fires the notice again but leaves the column count at the first
        // opening's value.
        ds.loadFromPacket(p);
        QCOMPARE(avisos, 2);
        QCOMPARE(v->columnCount(), colunas.size());
    }

    // Gravar and Cancelar, as actions and as buttons, are enabled only while the dataset is
    // editing or inserting. edit turns all four on, Cancelar returns to Browse and turns them off,
    // Adicionar turns them on, and Gravar posts the fifth... fourth record and turns them off
    // again.
    void gravarCancelarFollowEditingAndRefreshActionsState()
    {
        Lista l;
        TAcoesPadrao* a = l.view->AcoesPadrao();
        auto estados = [&] {
            return QList<bool>{a->FActionGravar->isEnabled(), a->FActionCancelar->isEnabled(),
                               l.view->BotaoGravar()->enabled(), l.view->BotaoCancelar()->enabled()};
        };
        QCOMPARE(estados(), QList<bool>(4, false));
        l.ds.edit();
        QCOMPARE(estados(), QList<bool>(4, true));
        a->FActionCancelar->trigger();
        QCOMPARE(l.ds.state(), mv::data::DataSetState::Browse);
        QCOMPARE(estados(), QList<bool>(4, false));
        a->FActionAdicionar->trigger();
        QCOMPARE(estados(), QList<bool>(4, true));
        // A code is set before posting, so the post gives four records.
        l.ds.fieldByName(u"CODIGO").setValue(9);
        a->FActionGravar->trigger();
        QCOMPARE(l.ds.recordCount(), 4);
        QCOMPARE(estados(), QList<bool>(4, false));

        // Add/delete follow the given dataset's editing state.
        DataSet mestre;
        mestre.loadFromPacket(packet(1));
        // A master in Browse disables Adicionar and the delete button, and once it is in Edit they
        // are enabled again.
        l.view->RefreshActionsState(&mestre);
        QVERIFY(!a->FActionAdicionar->isEnabled() && !l.view->BotaoExcluir()->enabled());
        mestre.edit();
        l.view->RefreshActionsState(&mestre);
        QVERIFY(a->FActionAdicionar->isEnabled() && l.view->BotaoExcluir()->enabled());

        // No dataset, or add/delete switched off: nothing changes.
        TMvGrid semDados;
        TMvGridDBTableView* v = semDados.addTableView();
        semDados.loaded();
        // Enabled by hand first, so the check shows that RefreshActionsState left it alone.
        v->AcoesPadrao()->FActionAdicionar->setEnabled(true);
        v->RefreshActionsState(nullptr);
        QVERIFY(v->AcoesPadrao()->FActionAdicionar->isEnabled());
        Lista desligado([](TMvGridDBTableView& w) {
            THabilitarBotoes h;
            h.AdicionarExcluir = false;
            w.SetHabilitarBotoes(h);
        });
        desligado.view->AcoesPadrao()->FActionAdicionar->setEnabled(true);
        desligado.view->RefreshActionsState(nullptr);
        QVERIFY(desligado.view->AcoesPadrao()->FActionAdicionar->isEnabled());
    }

    // Excluir deletes the current record with no confirmation: deleting record 2 of 3 leaves 2
    // records with the cursor on CODIGO 3. Agrupar turns on the group-by box and shows its bar.
    void excluirAgruparAndPopupOrder()
    {
        Lista l;
        l.ds.setRecNo(2);
        l.view->AcoesPadrao()->FActionExcluir->trigger(); // no question asked
        QCOMPARE(l.ds.recordCount(), 2);
        QCOMPARE(l.ds.fieldByName(u"CODIGO").asInteger(), 3);
        QVERIFY(!l.view->optionsView().groupByBox);
        l.view->AcoesPadrao()->FActionAgrupar->trigger();
        QVERIFY(l.view->optionsView().groupByBox);
        QVERIFY(!l.view->groupByBoxBar()->isHidden());
        QCOMPARE(l.popupTexts(), kOrdemPopup);
        QCOMPARE(l.view->cellPopupMenu(), l.view->InternalPopup());
        // A window's own menu is shown instead; the internal one is still filled.
        QMenu proprio;
        l.view->SetPopupMenu(&proprio);
        QCOMPARE(l.view->cellPopupMenu(), &proprio);
        QCOMPARE(l.popupTexts(), kOrdemPopup);
        l.view->SetPopupMenu(nullptr);
        QCOMPARE(l.view->cellPopupMenu(), l.view->InternalPopup());
    }

    // SetReadOnly before Loaded turns off appending, inserting, editing and deleting, and the
    // model reports cells as not editable. An editable list keeps deleting off when the window
    // switched it off, while editing stays on.
    void readOnlyListsStayReadOnly()
    {
        Lista l([](TMvGridDBTableView& v) { v.SetReadOnly(true); });
        const auto d = l.view->optionsData();
        QVERIFY(!d.appending && !d.inserting && !d.editing && !d.deleting);
        QAbstractItemModel* m = l.view->tableView()->model();
        QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
        // An editable list keeps options the window switched off itself.
        Lista propria([](TMvGridDBTableView& v) {
            auto o = v.optionsData();
            o.deleting = false;
            v.setOptionsData(o);
        });
        QVERIFY(!propria.view->optionsData().deleting);
        QVERIFY(propria.view->optionsData().editing);
    }

    // The hook checks that the action is disabled while it runs, then throws EAbort. The next
    // lines still run, so the abort does not leave trigger, and afterwards both the action and the
    // button are enabled again.
    void fullScreenActionIsEnabledAgainAfterAFailure()
    {
        Lista l;
        int chamadas = 0;
        TMvGridExtensions::instance().ExibirEmTelaCheia = [&](TMvGrid& g, QWidget* outro) {
            QCOMPARE(&g, &l.grid);
            QCOMPARE(outro, nullptr);
            QVERIFY(!l.view->AcoesPadrao()->FActionExibirEmTelacheia->isEnabled());
            ++chamadas;
            throw mv::EAbort(QString());
        };
        l.view->AcoesPadrao()->FActionExibirEmTelacheia->trigger();
        // Cleared right away because the hook captures locals of this test by reference.
        TMvGridExtensions::instance().ExibirEmTelaCheia = nullptr;
        QCOMPARE(chamadas, 1);
        QVERIFY(l.view->AcoesPadrao()->FActionExibirEmTelacheia->isEnabled());
        QVERIFY(l.view->BotaoExibirEmTelaCheia()->enabled());
    }

    // Exportar receives the view and a name, which is empty here, so it records "exportar:".
    // Imprimir is reached through its navigator button rather than the action.
    void exportAndPrintCallTheirHooks()
    {
        Lista l;
        QStringList chamadas;
        TMvGridExtensions::instance().Exportar = [&](TMvGridDBTableView& v, const QString& nome) {
            QCOMPARE(&v, l.view);
            chamadas << "exportar:" + nome;
        };
        TMvGridExtensions::instance().Imprimir = [&](TMvGridDBTableView&) { chamadas << "imprimir"; };
        l.view->AcoesPadrao()->FActionExportar->trigger();
        l.nav()->clickButton(l.customIndexOf("Imprimir"));
        // Resets every hook to its default, so no later test calls lambdas whose captured locals
        // no longer exist.
        TMvGridExtensions::instance() = {};
        QCOMPARE(chamadas, (QStringList{"exportar:", "imprimir"}));
    }

    // Two grids in one window each have a dataset in Edit. Ctrl+S sent to the focused widget must
    // post only the dataset of the grid holding focus, leaving the other in Edit.
    void ctrlSSavesOnlyTheFocusedGrid()
    {
        QWidget janela;
        auto* box = new QVBoxLayout(&janela);
        DataSet a, b;
        a.loadFromPacket(packet(2));
        b.loadFromPacket(packet(2));
        DataSource sa(&a), sb(&b);
        QList<TMvGrid*> grids;
        for (DataSource* s : {&sa, &sb}) {
            auto* g = new TMvGrid(&janela);
            g->addTableView()->setDataSource(s);
            g->loaded();
            box->addWidget(g);
            grids << g;
        }
        janela.show();
        // Focus and key delivery need the window to be active first.
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        a.edit();
        b.edit();
        a.fieldByName(u"NOME").setValue("A");
        b.fieldByName(u"NOME").setValue("B");
        grids[1]->activeTableView()->tableView()->setFocus();
        // Focus can change after setFocus returns, so the check retries until it holds.
        QTRY_VERIFY(grids[1]->activeTableView()->tableView()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(b.state(), mv::data::DataSetState::Browse);
        QCOMPARE(a.state(), mv::data::DataSetState::Edit);
    }

    // The view class is registered under this name, createView with the name returns a
    // TMvGridDBTableView, cdsVisoes is not null and there is no chart view.
    void registeredUnderItsName()
    {
        QVERIFY(mv::GridViewRegistry::isRegistered(QStringLiteral("ZarvikMelvane DB Table")));
        TMvGrid g;
        QVERIFY(qobject_cast<TMvGridDBTableView*>(g.createView(QStringLiteral("ZarvikMelvane DB Table"))));
        QVERIFY(g.cdsVisoes());
        QCOMPARE(g.firstDBChartView(), nullptr);
    }

    // Collects every quoted value from the translation resource, then walks the view, the find
    // panel, the header and cell menus and the filter dialog. The test fails, listing place and
    // text, on any non-empty text that is neither a translated value nor one of the grid's own
    // texts.
    void everyTextIsTranslated()
    {
        QFile f(QStringLiteral(":/ZarvikLocalizerPTBR"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QSet<QString> traduzidos;
        // Matches lines of the form key="value" whose key holds no "=" or "[", so section header
        // lines are skipped. A line a="b" yields b.
        static const QRegularExpression linha(QStringLiteral("^[^=\\[]+=\"(.*)\"\\s*$"));
        for (const QString& l : mv::Localizer::decodeWindows1252(bytes).split(QRegularExpression("[\r\n]+")))
            if (const auto m = linha.match(l); m.hasMatch())
                traduzidos << m.captured(1);
        // More than 500 values shows the resource was decoded and parsed, not matched against
        // nothing.
        QVERIFY(traduzidos.size() > 500);

        Lista l;
        l.view->show();
        // Texts the grid shows as given: popup captions, the save-row caption, the field names
        // used as column captions and the info text of the first record.
        QSet<QString> proprios(kOrdemPopup.begin(), kOrdemPopup.end());
        proprios << QStringLiteral("Salvar Linha") << QStringLiteral("CODIGO") << QStringLiteral("NOME")
                 << QStringLiteral("1 de 3");
        QStringList faltam;
        auto confere = [&](const QString& texto, const QString& onde) {
            if (!texto.isEmpty() && !traduzidos.contains(texto) && !proprios.contains(texto))
                faltam << onde + ": " + texto;
        };
        auto confereWidget = [&](QWidget* w, const QString& onde) {
            confere(w->toolTip(), onde);
            confere(w->windowTitle(), onde);
            for (auto* x : w->findChildren<QLabel*>())
                confere(x->text(), onde);
            for (auto* x : w->findChildren<QAbstractButton*>())
                confere(x->text(), onde), confere(x->toolTip(), onde);
            for (auto* x : w->findChildren<QLineEdit*>())
                confere(x->placeholderText(), onde);
            // Items of the combo named cbField are not checked.
            for (auto* x : w->findChildren<QComboBox*>())
                if (x->objectName() != QLatin1String("cbField"))
                    for (int i = 0; i < x->count(); ++i)
                        confere(x->itemText(i), onde);
        };
        // A lambda cannot name itself, so it receives itself as self to descend into submenus.
        auto confereMenu = [&](QMenu* m, const QString& onde, auto&& self) -> void {
            for (QAction* a : m->actions()) {
                confere(a->text(), onde);
                if (a->menu())
                    self(a->menu(), onde, self);
            }
        };
        // Shown first so the find panel's widgets are among the children checked.
        l.view->showFindPanel();
        confereWidget(l.view, QStringLiteral("view"));
        // Guards against the navigator's tooltips being left in their untranslated English form.
        QVERIFY(l.nav()->standardButton(0)->toolTip() != QLatin1String("First"));
        QMenu cabecalho;
        l.view->fillHeaderMenu(cabecalho);
        QVERIFY(cabecalho.actions().size() >= 3);
        confereMenu(&cabecalho, QStringLiteral("header menu"), confereMenu);
        confereMenu(l.view->InternalPopup(), QStringLiteral("cell menu"), confereMenu);
        bool aberto = false;
        // The filter dialog is modal, so clickButton does not return until it closes. This
        // zero-delay timer runs inside the dialog's event loop, checks the dialog's texts and
        // closes it so the click can return.
        QTimer::singleShot(0, [&] {
            QWidget* d = QApplication::activeModalWidget();
            QVERIFY(d);
            aberto = true;
            confereWidget(d, QStringLiteral("filter dialog"));
            d->close();
        });
        l.nav()->clickButton(GridNavigator::Filter);
        // aberto shows the timer found a modal dialog, so its texts were actually checked.
        QVERIFY(aberto);
        QVERIFY2(faltam.isEmpty(), qPrintable(faltam.join('\n')));
    }

    // Fills 300 rows across six fields with display labels and column widths, turns on the find
    // panel and moves to record 4. It then checks that the viewport, sampled every third pixel,
    // holds more than ten distinct colours.
    void paintsRowsNavigatorAndFindPanel()
    {
        // A list of services as a window shows it; ZM_SCREENSHOT names a PNG file to keep.
        mv::data::DataPacket p;
        auto def = [](const char* name, FieldType type, int size = 0) {
            mv::data::FieldDef f;
            f.name = QString::fromLatin1(name);
            f.type = type;
            f.size = size;
            return f;
        };
        p.def.fields = {def("CODIGO", FieldType::Integer), def("CLIENTE", FieldType::String, 40),
                        def("DESCRICAO", FieldType::String, 60), def("DT_ENTREGA", FieldType::Date),
                        def("HORAS", FieldType::Float), def("SITUACAO", FieldType::String, 20)};
        const QStringList clientes = {"Metalúrgica Aravale", "Usinagem Corvel", "Ferramentaria Pinhoá", "Tornearia Quessa",
                                      "Caldeiraria Ibitu", "Moldes Varanda"};
        const QStringList pecas = {"Eixo de transmissão", "Flange cega 4\"", "Bucha de bronze", "Molde de injeção",
                                   "Engrenagem helicoidal", "Suporte soldado", "Matriz de corte"};
        const QStringList situacoes = {"Em produção", "Aguardando material", "Liberado", "Concluído"};
        // For i = 1: CODIGO is 1001, the part is pecas[5 % 7 = 5], the lot is 1 % 17 + 1 = 2,
        // HORAS is 2.5 + (37 % 90) / 4.0 = 11.75 and the status is situacoes[3 % 4 = 3]. Delivery
        // days repeat every 45 rows.
        for (int i = 1; i <= 300; ++i) {
            mv::data::PacketRow r;
            r.values = {1000 + i, clientes[i % clientes.size()],
                        QStringLiteral("%1 - lote %2").arg(pecas[(i * 5) % pecas.size()]).arg(i % 17 + 1),
                        QDate(2026, 12, 1).addDays(i % 45), 2.5 + (i * 37 % 90) / 4.0, situacoes[(i * 3) % situacoes.size()]};
            p.rows.push_back(r);
        }
        // The icon theme is ensured before the image list is built from its table resource.
        mv::ensureIconTheme();
        mv::ImageList images(QSize(16, 16), mv::ImageList::readTable(QStringLiteral(":/images/imagelist16.txt")));
        DataSet ds;
        ds.loadFromPacket(p);
        for (auto [name, label] : {std::pair{"CODIGO", "Código"}, {"CLIENTE", "Cliente"}, {"DESCRICAO", "Descrição"},
                                   {"DT_ENTREGA", "Entrega"}, {"HORAS", "Horas"}, {"SITUACAO", "Situação"}})
            ds.fieldByName(QString::fromLatin1(name)).setDisplayLabel(QString::fromUtf8(label));
        DataSource source(&ds);
        TMvGrid grid;
        TMvGridDBTableView* v = grid.addTableView();
        v->setDataSource(&source);
        v->SetImages(&images);
        grid.loaded();
        for (auto [field, width] : {std::pair{"CODIGO", 70}, {"CLIENTE", 170}, {"DESCRICAO", 250}, {"DT_ENTREGA", 90},
                                    {"HORAS", 60}, {"SITUACAO", 150}})
            v->findColumnByFieldName(QString::fromLatin1(field))->setWidth(width);
        // The first trigger from the default mode gives Always (see localizarCyclesTheFindPanel),
        // so the panel is visible once shown.
        v->AcoesPadrao()->FActionLocalizar->trigger();
        ds.setRecNo(4);
        grid.resize(900, 520);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QVERIFY(v->isFindPanelVisible());
        QCOMPARE(v->navigator()->infoText(), QStringLiteral("4 de 300"));
        // The whole grid is grabbed for the optional file, and only the viewport is sampled for
        // colours.
        const QImage shot = grid.grab().toImage();
        // Rows are painted: the table area is not one flat colour.
        const QImage table = v->tableView()->viewport()->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < table.height(); y += 3)
            for (int x = 0; x < table.width(); x += 3)
                colours << table.pixel(x, y);
        QVERIFY(colours.size() > 10);
        if (const QString file = qEnvironmentVariable("ZM_SCREENSHOT"); !file.isEmpty())
            QVERIFY(shot.save(file));
    }

private:
    // Installed as the application localizer in initTestCase and detached in cleanupTestCase, so
    // it lives as long as every test.
    mv::Localizer m_localizer;
};

// Creates the application and runs the private slots in declaration order, each _data slot feeding
// the test of the same name.
QTEST_MAIN(TestMvGrid)
#include "tst_mvgrid.moc"

/*
 * Builds a data-aware grid table view with a fixed set of standard actions (add, delete, find,
 * export, group, save row, save, cancel, print, full screen), places them in a cell popup menu and
 * in navigator custom buttons, and runs them by matching caption text. The constructor sets
 * default options, captions and image indices. doLoaded then creates the actions, the menu and the
 * navigator buttons, and hooks the data controller's change callback, so the FHabilitarBotoes
 * switches are read at load time. A click from the navigator or from an action goes first to
 * OnClickButtonsEvent; if that handler does not set done, DespacharBotao finds the switched-on
 * action whose text equals the caption and applies it to the dataset. Export, print, full screen
 * and chart export forward to optional hooks in the TMvGridExtensions singleton, and each does
 * nothing while its hook is unset.
 */
#include "Zarvik.Melvane.Grid.h"

#include "DataSet.h"
#include "Field.h"
#include "Guard.h"
#include "ImageList.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "grid/GridColumn.h"
#include "grid/GridNavigator.h"
#include "grid/GridViewRegistry.h"

#include <QAction>
#include <QScopeGuard>

namespace {

// Navigator index -> the text a click is dispatched by; 7 (Append) has none.
const char* const kTextoBotaoNavegador[mv::GridNavigator::StandardButtonCount] = {
    "First", "PriorPage", "Prior", "Next", "NextPage", "Last", "Insert", "", "Delete",
    "Edit", "Post", "Cancel", "Refresh", "SaveBookmark", "GotoBookmark", "Filter",
};

// A null dataset counts as not editing, so callers can pass dataSet() without checking it first.
bool emEdicao(const mv::data::DataSet* ds)
{
    return ds && mv::data::isEditing(ds->state());
}

// Unit initialisation: the table view is known to the grid-view registry by its name.
struct Registro {
    // This static object in the anonymous namespace registers, during static initialisation, a
    // factory that builds a TMvGridDBTableView under the given parent; its destructor removes the
    // registration during static destruction.
    Registro()
    {
        mv::GridViewRegistry::registerView(QString::fromLatin1(kNomeVisaoTabela),
                                           [](QWidget* parent) { return new TMvGridDBTableView(parent); });
    }
    ~Registro() { mv::GridViewRegistry::unregisterView(QString::fromLatin1(kNomeVisaoTabela)); }
} registro;

} // namespace

// The function-local static is created on first use and shared by every caller; each forwarding
// method below tests whether its hook is set before calling it.
TMvGridExtensions& TMvGridExtensions::instance()
{
    static TMvGridExtensions e;
    return e;
}

// ---- TAcoesPadrao

TAcoesPadrao::TAcoesPadrao(QObject* parent) : QObject(parent)
{
    // All ten actions are children of this object and are deleted with it; each stays without text
    // or icon until CriarAcoes handles it, and switched-off ones never get either.
    for (QAction** a : {&FActionAdicionar, &FActionExcluir, &FActionLocalizar, &FActionExportar, &FActionAgrupar,
                        &FActionSalvarLinha, &FActionGravar, &FActionCancelar, &FActionImprimir,
                        &FActionExibirEmTelacheia})
        *a = new QAction(this);
}

// ---- TMvGridPopupMenu

QObject* TMvGridPopupMenu::GetParentComponent() const
{
    return FParent;
}

// ---- TMvGridDBDataController

void TMvGridDBDataController::doActiveChanged(bool active)
{
    // The base handling runs first; columns are added only on activation, and only when both a
    // view and a dataset exist.
    mv::GridDataController::doActiveChanged(active);
    mv::GridTableView* v = view();
    mv::data::DataSet* ds = dataSet();
    if (!active || !v || !ds)
        return;
    beginUpdate();
    {
        // The guard calls endUpdate on every way out of the block, a throw included, so
        // beginUpdate and endUpdate stay paired.
        auto fim = qScopeGuard([this] { endUpdate(); });
        if (AutoCreateColumns)
            for (mv::data::Field* f : ds->fields()) {
                // Nested dataset fields get no column, and a field that already has a column under
                // its name is skipped, so a second activation creates no duplicates; a new column
                // takes the field's index as its position.
                if (f->dataType() == mv::data::FieldType::DataSet || v->findColumnByFieldName(f->fieldName()))
                    continue;
                mv::GridColumn* c = v->createColumn(f->fieldName());
                c->setVisible(true);
                c->setIndex(f->index());
            }
    }
    // This fires after every activation that has a view and a dataset, even when AutoCreateColumns
    // is false.
    if (OnAfterAutoCreateColumns)
        OnAfterAutoCreateColumns(this);
}

// ---- TMvGridDBTableView

TMvGridDBTableView::TMvGridDBTableView(QWidget* parent) : mv::GridTableView(parent, new TMvGridDBDataController)
{
    FAcoesPadrao = new TAcoesPadrao(this);
    FReadOnly = false;

    OptionsBehavior b = optionsBehavior();
    b.cellHints = true;
    b.focusCellOnTab = true;
    b.focusFirstCellOnNewRecord = true;
    b.incSearch = true;
    b.navigatorHints = true;
    setOptionsBehavior(b);
    OptionsView v = optionsView();
    v.groupByBox = false;
    v.indicator = true;
    v.cellAutoHeight = false;
    v.showEditButtons = ShowEditButtons::ForFocusedRecord;
    v.groupFooterMultiSummaries = true;
    setOptionsView(v);
    OptionsCustomize c = optionsCustomize();
    c.columnsQuickCustomization = true;
    setOptionsCustomize(c);
    OptionsData d = optionsData();
    d.cancelOnExit = false;
    d.appending = true;
    d.deletingConfirmation = false;
    setOptionsData(d);
    // Append stays hidden, which matches its empty entry in kTextoBotaoNavegador.
    for (int i : {mv::GridNavigator::PriorPage, mv::GridNavigator::NextPage, mv::GridNavigator::Append,
                  mv::GridNavigator::Refresh, mv::GridNavigator::SaveBookmark, mv::GridNavigator::GotoBookmark})
        navigator()->setButtonVisible(i, false);
    navigator()->setInfoPanelVisible(true);
    setNavigatorVisible(true);
    setFindPanelDisplayMode(FindPanelDisplayMode::Manual);
    // The header menu exists from Loaded on.
    setHeaderPopupEnabled(false);

    // Each entry pairs an index into the image list with a caption; DespacharBotao compares these
    // captions with the clicked text. SalvarLinha is never given a navigator button, and
    // CriarAcoes always gives it this caption.
    FDefaultButtons.Adicionar = {37, QStringLiteral("Adicionar")};
    FDefaultButtons.Excluir = {38, QStringLiteral("Excluir")};
    FDefaultButtons.Localizar = {24, QStringLiteral("Localizar")};
    FDefaultButtons.Exportar = {48, QStringLiteral("Exportar")};
    FDefaultButtons.Agrupar = {35, QStringLiteral("Agrupar")};
    FDefaultButtons.SalvarLinha = {-1, QStringLiteral("Salvar Linha")};
    FDefaultButtons.Gravar = {27, QStringLiteral("Gravar")};
    FDefaultButtons.Cancelar = {55, QStringLiteral("Cancelar")};
    FDefaultButtons.Imprimir = {56, QStringLiteral("Imprimir")};
    FDefaultButtons.ExibirEmTelaCheia = {46, QStringLiteral("Exibir em tela cheia")};
}

TMvGridDBTableView::~TMvGridDBTableView() = default;

QString TMvGridDBTableView::viewClassName() const
{
    return QString::fromLatin1(kNomeVisaoTabela);
}

TMvGridDBDataController* TMvGridDBTableView::DataController() const
{
    return static_cast<TMvGridDBDataController*>(dataController());
}

TMvGrid* TMvGridDBTableView::Grid() const
{
    return qobject_cast<TMvGrid*>(gridControl());
}

QMenu* TMvGridDBTableView::PopupMenu() const
{
    return FPopupMenuSet.data();
}

mv::ImageList* TMvGridDBTableView::Images() const
{
    return FImageList.data();
}

// The menu is always stored, but it reaches the cells only after load; before that, CriarMenuPopup
// picks it up. Passing null returns the cells to the internal menu.
void TMvGridDBTableView::SetPopupMenu(QMenu* menu)
{
    FPopupMenuSet = menu;
    if (isLoaded())
        setCellPopupMenu(menu ? menu : FPopupMenu);
}

// Before load only the stored pointer and the view's own image list change; CriarAcoes reads
// FImageList at load to set the action icons.
void TMvGridDBTableView::SetImages(mv::ImageList* images)
{
    FImageList = images;
    setImages(images);
    if (!isLoaded())
        return;
    // The internal menu's items are the actions themselves: they take the pictures.
    const std::pair<QAction*, const TDefaultCustomButtonsItem*> comImagem[] = {
        {FAcoesPadrao->FActionAdicionar, &FDefaultButtons.Adicionar},
        {FAcoesPadrao->FActionExcluir, &FDefaultButtons.Excluir},
        {FAcoesPadrao->FActionLocalizar, &FDefaultButtons.Localizar},
        {FAcoesPadrao->FActionExportar, &FDefaultButtons.Exportar},
        {FAcoesPadrao->FActionAgrupar, &FDefaultButtons.Agrupar},
        {FAcoesPadrao->FActionGravar, &FDefaultButtons.Gravar},
        {FAcoesPadrao->FActionCancelar, &FDefaultButtons.Cancelar},
        {FAcoesPadrao->FActionImprimir, &FDefaultButtons.Imprimir},
        {FAcoesPadrao->FActionExibirEmTelacheia, &FDefaultButtons.ExibirEmTelaCheia},
    };
    // Only actions created at load, the ones in FActionList, are updated, and a null image list
    // clears their icons. SalvarLinha is absent from this table, so its icon is left unchanged.
    for (const auto& [acao, item] : comImagem)
        if (FActionList.contains(acao))
            acao->setIcon(images ? images->icon(item->ImageIndex) : QIcon());
}

// One flag drives all four edit options: SetReadOnly(false) turns appending, inserting, editing
// and deleting all on, replacing whatever was set before.
void TMvGridDBTableView::SetReadOnly(bool value)
{
    FReadOnly = value;
    OptionsData d = optionsData();
    d.appending = d.inserting = d.editing = d.deleting = !value;
    setOptionsData(d);
}

// The actions have to exist before the menu and the navigator buttons are built from them;
// FHabilitarBotoes is read during these steps, so switching it after load does not change which
// items exist.
void TMvGridDBTableView::doLoaded()
{
    mv::GridTableView::doLoaded();
    CriarAcoes();
    setHeaderPopupEnabled(true);
    CriarMenuPopup();
    navigator()->onButtonClick = [this](int index, bool& done) { NavigatorButtonClick(index, done); };
    CriarBotoesNavegador();
    FOnClickButtonsEventInternal = [this](QObject* s, const QString& t, bool& d) { DespacharBotao(s, t, d); };
    // An existing callback is kept and chained, because the assignment on the next line replaces
    // it and DataControllerDataChanged calls it first.
    if (DataController()->onDataChanged)
        FControllerDataChanged = DataController()->onDataChanged;
    DataController()->onDataChanged = [this] { DataControllerDataChanged(); };
    // A read-only list stays read-only; an editable one keeps the options the window chose.
    if (FReadOnly)
        SetReadOnly(true);
    // The standard Insert, Delete, Edit, Post and Cancel buttons are hidden, leaving the custom
    // Adicionar, Excluir, Gravar and Cancelar buttons in their place.
    ShowButtonsEdit(false);
    // Brings the Gravar and Cancelar enabled state in line with the dataset's current state before
    // any change event arrives.
    DataControllerDataChanged();
    // The grid is given whichever menu the cells use: the external one when set, otherwise the
    // internal one.
    if (TMvGrid* g = Grid())
        g->RegistrarVisao(this, FPopupMenuSet ? FPopupMenuSet.data() : FPopupMenu);
}

void TMvGridDBTableView::CriarAcoes()
{
    struct Item {
        QAction* acao;
        const TDefaultCustomButtonsItem& botao;
        bool ligado;
    };
    const Item itens[] = {
        {FAcoesPadrao->FActionExibirEmTelacheia, FDefaultButtons.ExibirEmTelaCheia, FHabilitarBotoes.ExibirEmTelaCheia},
        {FAcoesPadrao->FActionAdicionar, FDefaultButtons.Adicionar, FHabilitarBotoes.AdicionarExcluir},
        {FAcoesPadrao->FActionExcluir, FDefaultButtons.Excluir, FHabilitarBotoes.AdicionarExcluir},
        {FAcoesPadrao->FActionLocalizar, FDefaultButtons.Localizar, FHabilitarBotoes.Localizar},
        {FAcoesPadrao->FActionExportar, FDefaultButtons.Exportar, FHabilitarBotoes.Exportar},
        {FAcoesPadrao->FActionAgrupar, FDefaultButtons.Agrupar, FHabilitarBotoes.Agrupar},
        {FAcoesPadrao->FActionGravar, FDefaultButtons.Gravar, FHabilitarBotoes.Gravar},
        {FAcoesPadrao->FActionCancelar, FDefaultButtons.Cancelar, FHabilitarBotoes.Cancelar},
        {FAcoesPadrao->FActionImprimir, FDefaultButtons.Imprimir, FHabilitarBotoes.Imprimir},
        {FAcoesPadrao->FActionSalvarLinha, FDefaultButtons.SalvarLinha, true},
    };
    // A switched-off item is skipped completely, so it keeps empty text and cannot be matched by
    // DespacharBotao. SalvarLinha is always created.
    for (const Item& i : itens) {
        if (!i.ligado)
            continue;
        i.acao->setText(i.botao.Caption);
        if (FImageList)
            i.acao->setIcon(FImageList->icon(i.botao.ImageIndex));
        QAction* acao = i.acao;
        mv::connectGuarded(acao, &QAction::triggered, this, [this, acao] { ExecutarAcaoPadrao(acao); });
        FActionList << acao;
        addViewAction(acao);
    }
    // SalvarLinha is added to neither the popup menu nor the navigator; as a view action it is
    // reached through this Ctrl+S shortcut.
    FAcoesPadrao->FActionSalvarLinha->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
}

void TMvGridDBTableView::CriarMenuPopup()
{
    FPopupMenu = new TMvGridPopupMenu(this);
    FPopupMenu->setObjectName(QStringLiteral("internalGridCellPopup"));
    // The internal menu is built even when an external one is set, because doLoaded still uses it
    // as the fallback it hands to the grid.
    setCellPopupMenu(FPopupMenuSet ? FPopupMenuSet.data() : FPopupMenu);
    const std::pair<QAction*, bool> itens[] = {
        {FAcoesPadrao->FActionAdicionar, FHabilitarBotoes.AdicionarExcluir},
        {FAcoesPadrao->FActionExcluir, FHabilitarBotoes.AdicionarExcluir},
        {FAcoesPadrao->FActionLocalizar, FHabilitarBotoes.Localizar},
        {FAcoesPadrao->FActionExportar, FHabilitarBotoes.Exportar},
        {FAcoesPadrao->FActionAgrupar, FHabilitarBotoes.Agrupar},
        {FAcoesPadrao->FActionGravar, FHabilitarBotoes.Gravar},
        {FAcoesPadrao->FActionCancelar, FHabilitarBotoes.Cancelar},
        {FAcoesPadrao->FActionImprimir, FHabilitarBotoes.Imprimir},
        {FAcoesPadrao->FActionExibirEmTelacheia, FHabilitarBotoes.ExibirEmTelaCheia},
    };
    for (const auto& [acao, ligado] : itens)
        if (ligado)
            FPopupMenu->addAction(acao);
}

void TMvGridDBTableView::CriarBotoesNavegador()
{
    struct Item {
        mv::NavigatorButton** botao;
        QAction* acao;
        const TDefaultCustomButtonsItem& padrao;
        bool ligado;
    };
    const Item itens[] = {
        {&FBtnExibirEmTelaCheia, FAcoesPadrao->FActionExibirEmTelacheia, FDefaultButtons.ExibirEmTelaCheia,
         FHabilitarBotoes.ExibirEmTelaCheia},
        {&FBtnAdicionar, FAcoesPadrao->FActionAdicionar, FDefaultButtons.Adicionar, FHabilitarBotoes.AdicionarExcluir},
        {&FBtnExcluir, FAcoesPadrao->FActionExcluir, FDefaultButtons.Excluir, FHabilitarBotoes.AdicionarExcluir},
        {&FBtnLocalizar, FAcoesPadrao->FActionLocalizar, FDefaultButtons.Localizar, FHabilitarBotoes.Localizar},
        {&FBtnExportar, FAcoesPadrao->FActionExportar, FDefaultButtons.Exportar, FHabilitarBotoes.Exportar},
        {&FBtnAgrupar, FAcoesPadrao->FActionAgrupar, FDefaultButtons.Agrupar, FHabilitarBotoes.Agrupar},
        {&FBtnGravar, FAcoesPadrao->FActionGravar, FDefaultButtons.Gravar, FHabilitarBotoes.Gravar},
        {&FBtnCancelar, FAcoesPadrao->FActionCancelar, FDefaultButtons.Cancelar, FHabilitarBotoes.Cancelar},
        {&FBtnImprimir, FAcoesPadrao->FActionImprimir, FDefaultButtons.Imprimir, FHabilitarBotoes.Imprimir},
    };
    // Every one of the nine buttons is created whatever its switch says, and its pointer is kept
    // so that DataControllerDataChanged, RefreshActionsState and AlternarTelaCheia can change its
    // enabled state later.
    for (const Item& i : itens) {
        mv::NavigatorButton* b = navigator()->addCustomButton(i.padrao.Caption, i.padrao.ImageIndex);
        b->setEnabled(i.ligado);
        // Visible exactly when enabled now; enabling it later does not show it.
        b->setVisible(b->enabled());
        *i.botao = b;
    }
}

void TMvGridDBTableView::NavigatorButtonClick(int index, bool& ADone)
{
    // Standard indices map to the fixed table, for example 6 gives "Insert" and 7 gives an empty
    // text. Other indices are shifted by FirstCustomIndex to find a custom button, whose hint
    // becomes the text; an index with no button leaves the text empty.
    QString texto;
    if (index >= 0 && index < mv::GridNavigator::StandardButtonCount)
        texto = QString::fromLatin1(kTextoBotaoNavegador[index]);
    else if (mv::NavigatorButton* b = navigator()->customButton(index - mv::GridNavigator::FirstCustomIndex))
        texto = b->hint();
    // The external handler runs first and, by setting ADone, can suppress the internal dispatch.
    if (OnClickButtonsEvent)
        OnClickButtonsEvent(navigator(), texto, ADone);
    if (!ADone && FOnClickButtonsEventInternal) {
        // The standard handling never sets ADone: the navigator's own action follows.
        bool interno = false;
        FOnClickButtonsEventInternal(navigator(), texto, interno);
    }
}

void TMvGridDBTableView::ExecutarAcaoPadrao(QAction* action)
{
    // The text is the caption CriarAcoes gave the action, for example "Gravar", so DespacharBotao
    // finds this same action again by its text.
    bool ADone = false;
    const QString texto = action->text();
    if (OnClickButtonsEvent)
        OnClickButtonsEvent(action, texto, ADone);
    if (!ADone)
        DespacharBotao(action, texto, ADone);
}

QList<QAction*> TMvGridDBTableView::acoesLigadas() const
{
    QList<QAction*> a;
    const TAcoesPadrao& p = *FAcoesPadrao;
    const THabilitarBotoes& h = FHabilitarBotoes;
    // The order matters because DespacharBotao takes the first action whose text matches; the
    // FActionList check leaves out actions that were never created.
    const std::pair<QAction*, bool> ordem[] = {
        {p.FActionAdicionar, h.AdicionarExcluir}, {p.FActionExcluir, h.AdicionarExcluir},
        {p.FActionLocalizar, h.Localizar},        {p.FActionExportar, h.Exportar},
        {p.FActionAgrupar, h.Agrupar},            {p.FActionImprimir, h.Imprimir},
        {p.FActionSalvarLinha, true},             {p.FActionGravar, h.Gravar},
        {p.FActionCancelar, h.Cancelar},          {p.FActionExibirEmTelacheia, h.ExibirEmTelaCheia},
    };
    for (const auto& [acao, ligado] : ordem)
        if (ligado && FActionList.contains(acao))
            a << acao;
    return a;
}

// Only the caption is used; the sender and the done flag are ignored.
void TMvGridDBTableView::DespacharBotao(QObject*, const QString& ACaption, bool&)
{
    // An empty text matches nothing; a switched-off action has no caption and is never matched.
    if (ACaption.isEmpty())
        return;
    QAction* acao = nullptr;
    for (QAction* a : acoesLigadas())
        if (a->text() == ACaption) {
            acao = a;
            break;
        }
    if (!acao)
        return;
    const TAcoesPadrao& p = *FAcoesPadrao;
    mv::data::DataSet* ds = dataSet();
    if (acao == p.FActionAdicionar) {
        AdicionarLinha();
    } else if (acao == p.FActionExcluir) {
        ExcluirLinha();
    } else if (acao == p.FActionLocalizar) {
        // Toggles between Always and Never; from the initial Manual mode, the first click switches
        // to Always.
        setFindPanelDisplayMode(findPanelDisplayMode() == FindPanelDisplayMode::Always ? FindPanelDisplayMode::Never
                                                                                        : FindPanelDisplayMode::Always);
    } else if (acao == p.FActionExportar) {
        // Passes an empty file name, leaving the export hook to decide where the output goes.
        Exportar(QString());
    } else if (acao == p.FActionAgrupar) {
        OptionsView v = optionsView();
        v.groupByBox = !v.groupByBox;
        setOptionsView(v);
    } else if (acao == p.FActionImprimir) {
        Imprimir();
    } else if (acao == p.FActionSalvarLinha || acao == p.FActionGravar) {
        // Post and cancel act only while the dataset is editing; in any other state the click does
        // nothing.
        if (emEdicao(ds))
            ds->post();
    } else if (acao == p.FActionCancelar) {
        if (emEdicao(ds))
            ds->cancel();
    } else if (acao == p.FActionExibirEmTelacheia) {
        AlternarTelaCheia();
    }
}

void TMvGridDBTableView::AdicionarLinha()
{
    if (mv::data::DataSet* ds = dataSet())
        ds->insert();
}

void TMvGridDBTableView::ExcluirLinha()
{
    mv::data::DataSet* ds = dataSet();
    // Delete is skipped on an empty dataset.
    if (ds && ds->recordCount() > 0)
        ds->remove();
}

void TMvGridDBTableView::AlternarTelaCheia()
{
    // Both the action and its button are disabled while the full-screen call runs, so a second
    // click cannot start it again before it returns.
    QAction* acao = FAcoesPadrao->FActionExibirEmTelacheia;
    acao->setEnabled(false);
    if (FBtnExibirEmTelaCheia)
        FBtnExibirEmTelaCheia->setEnabled(false);
    // Enabled again on every way out, a failed full screen included.
    auto reabilitar = qScopeGuard([this, acao] {
        acao->setEnabled(true);
        if (FBtnExibirEmTelaCheia)
            FBtnExibirEmTelaCheia->setEnabled(true);
    });
    if (TMvGrid* g = Grid())
        g->ExibirEmTelaCheia(nullptr);
}

void TMvGridDBTableView::Exportar(const QString& fileName)
{
    if (const auto& f = TMvGridExtensions::instance().Exportar)
        f(*this, fileName);
}

void TMvGridDBTableView::Imprimir()
{
    if (const auto& f = TMvGridExtensions::instance().Imprimir)
        f(*this);
}

void TMvGridDBTableView::DataControllerDataChanged()
{
    // The chained callback runs first, and then the save and cancel controls follow the editing
    // state; without a dataset their state is left as it was.
    if (FControllerDataChanged)
        FControllerDataChanged();
    const mv::data::DataSet* ds = dataSet();
    if (!ds)
        return;
    const bool editando = emEdicao(ds);
    FAcoesPadrao->FActionGravar->setEnabled(editando);
    FAcoesPadrao->FActionCancelar->setEnabled(editando);
    if (FBtnGravar)
        FBtnGravar->setEnabled(editando);
    if (FBtnCancelar)
        FBtnCancelar->setEnabled(editando);
}

// An explicit dataset takes precedence over the view's own. Nothing happens when adding and
// deleting are switched off; otherwise both actions and buttons are enabled only while the dataset
// is active and editing.
void TMvGridDBTableView::RefreshActionsState(mv::data::DataSet* ADataSet)
{
    const mv::data::DataSet* ds = ADataSet ? ADataSet : dataSet();
    if (!ds || !FHabilitarBotoes.AdicionarExcluir)
        return;
    const bool valor = ds->active() && emEdicao(ds);
    FAcoesPadrao->FActionAdicionar->setEnabled(valor);
    FAcoesPadrao->FActionExcluir->setEnabled(valor);
    if (FBtnAdicionar)
        FBtnAdicionar->setEnabled(valor);
    if (FBtnExcluir)
        FBtnExcluir->setEnabled(valor);
}

void TMvGridDBTableView::ShowButtonsEdit(bool AVisible)
{
    for (int i : {mv::GridNavigator::Insert, mv::GridNavigator::Delete, mv::GridNavigator::Edit,
                  mv::GridNavigator::Post, mv::GridNavigator::Cancel})
        navigator()->setButtonVisible(i, AVisible);
}

// ---- TMvGrid

TMvGrid::TMvGrid(QWidget* parent) : mv::GridControl(parent)
{
    // The client dataset is a child of the grid and is deleted with it.
    FcdsVisoes = new TMvClientDataSet(this);
    FcdsVisoes->setObjectName(QStringLiteral("cdsVisoes"));
}

TMvGridDBTableView* TMvGrid::addTableView(const QString& levelCaption)
{
    // The view is created without a parent and handed to addView together with the level caption.
    auto* v = new TMvGridDBTableView;
    addView(v, levelCaption);
    return v;
}

TMvGridDBTableView* TMvGrid::activeTableView() const
{
    return qobject_cast<TMvGridDBTableView*>(activeView());
}

// Returns the first chart view in the grid's view order, or null when the grid has none.
mv::GridView* TMvGrid::firstDBChartView() const
{
    for (mv::GridView* v : views())
        if (v->isChartView())
            return v;
    return nullptr;
}

// AlternarTelaCheia calls this with a null control; the hook receives the grid and the control
// unchanged.
void TMvGrid::ExibirEmTelaCheia(QWidget* pOtherControl)
{
    if (const auto& f = TMvGridExtensions::instance().ExibirEmTelaCheia)
        f(*this, pOtherControl);
}

void TMvGrid::ExportarChartParaImagem()
{
    if (const auto& f = TMvGridExtensions::instance().ExportarChartParaImagem)
        f(*this);
}

void TMvGrid::ExportarChartParaPDF(const QString& pTitulo, const QString& pRodape)
{
    if (const auto& f = TMvGridExtensions::instance().ExportarChartParaPDF)
        f(*this, pTitulo, pRodape);
}

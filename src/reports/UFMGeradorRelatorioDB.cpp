/*
 * Implements a report window that keeps a list of saved SQL reports and runs the selected one.
 * Double-clicking a report reads its command, asks for any parameters, and shows the result in one
 * of four modes chosen by the TIPO field: pivot grid with chart, plain data grid, chart view, or
 * Pareto chart. A stacked widget holds the pages. The blank Fundo page stands for "nothing shown",
 * and DadosGrafico is the edit page. FIdExecutado names the report whose result is on screen;
 * layout changes the user makes there are written back to that report's LAYOUT columns.
 * FCarregando, carregandoPivot and FRelocando keep that write-back and the selection handler from
 * reacting to the window's own cursor moves and layout restores.
 */
#include "UFMGeradorRelatorioDB.h"

#include "DBEdit.h"
#include "DBMemo.h"
#include "DataSetModel.h"
#include "Field.h"
#include "FormatSettings.h"
#include "Guard.h"
#include "ImageList.h"
#include "UFMGeradorRelatorioParams.h"
#include "Zarvik.Melvane.Cadastro.h"
#include "Zarvik.Melvane.Chart.Helper.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.Helper.h"
#include "Zarvik.Melvane.Grid.h"
#include "Zarvik.Melvane.Recursos.h"
#include "PivotChartLink.h"
#include "PivotGrid.h"
#include "PivotModel.h"
#include "chart/GridDBChartView.h"
#include "chart/ParetoChart.h"
#include "export/ExportTable.h"
#include "export/GridPrinter.h"
#include "export/TableWriters.h"
#include "grid/GridColumn.h"
#include "grid/GridNavigator.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

using mv::data::FieldType;

namespace {

// Indexed by the stored TIPO value: 0 pivot, 1 data grid, 2 chart, 3 Pareto. IconeDoModo,
// TextoModo and Gerar all rely on this numbering.
const char* const kNomesModo[] = {"Pivot", "Dados", "Grafico", "Pareto"};
// The mode selector's order: Pareto, Pivot, Dados, Grafico.
const int kOrdemModos[] = {3, 0, 1, 2};

/// The icon of a report's mode in the list.
QIcon IconeDoModo(const QVariant& pTipo)
{
    // A null TIPO and any value outside 0..3 both fall back to the data-grid icon. For example,
    // TIPO 7 gets imagens[1].
    static const int imagens[] = {56, 43, 45, 57}; // pivot, grid, chart, Pareto in the shared images
    mv::ImageList* imagens16 = RecursosJanelas().ImageList16;
    const int modo = pTipo.isValid() ? pTipo.toInt() : 1;
    const int indice = modo >= 0 && modo <= 3 ? imagens[modo] : imagens[1];
    return imagens16 ? imagens16->icon(indice) : QIcon();
}

/// The list's mode column: the mode's icon beside its name.
class DelegadoModo : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Keeps the base text, which the field's onGetText turns into the mode name, and adds the icon
    // taken from the raw stored value.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->icon = IconeDoModo(index.data(mv::data::DataSetModel::ValueRole));
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
};

// Unlike IconeDoModo, a null or out-of-range value gives an empty text rather than the data-grid
// name.
QString TextoModo(const QVariant& pTipo)
{
    const int modo = pTipo.isValid() ? pTipo.toInt() : -1;
    return modo >= 0 && modo <= 3 ? QString::fromLatin1(kNomesModo[modo]) : QString();
}

// Builds one of the popup menus. pControle gives the widget to show full screen or draw. When
// pGrade returns a grid, the PDF and image exports use the grid routines; when it returns null,
// they use the chart routines instead.
QMenu* MenuPopup(QWidget* pDono, std::function<QWidget*()> pControle, std::function<mv::GridControl*()> pGrade)
{
    auto* menu = new QMenu(pDono);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    menu->addAction(QStringLiteral("Exibir em tela cheia"), pDono, [pControle] { mv::runGuarded([&] { ExibirEmTelaCheia(pControle()); }); });
    menu->addAction(QStringLiteral("Exportar para PDF"), pDono, [pGrade, pControle] {
        mv::runGuarded([&] {
            if (mv::GridControl* g = pGrade())
                ExportarParaPDF(g, QString(), QString());
            else
                ExportarGraficoParaPDF(pControle(), QString());
        });
    });
    menu->addAction(QStringLiteral("Salvar imagem"), pDono, [pGrade, pControle] {
        mv::runGuarded([&] {
            if (mv::GridControl* g = pGrade())
                SalvarImagem(g);
            else
                SalvarGraficoComoImagem(pControle(), QString());
        });
    });
    return menu;
}

// DialogoSalvar lets the program supply its own save dialog. Without it a plain QFileDialog is
// used, and an empty result means the user cancelled.
QString SalvarComo(QWidget* pDono, const QString& pFiltro)
{
    if (TFMGeradorRelatorioDB::DialogoSalvar)
        return TFMGeradorRelatorioDB::DialogoSalvar(pDono, pFiltro);
    return QFileDialog::getSaveFileName(pDono, QString(), QString(), pFiltro);
}

} // namespace

// The pivot, chart link and Pareto members start null and are created further down. Everything
// here uses cdsCadastro and dscCadastro, which DeclararCadastro sets up first.
TFMGeradorRelatorioDB::TFMGeradorRelatorioDB(QWidget* AOwner)
    : TFMDBMdiChild(AOwner), CdsSql(new TMvClientDataSet(this)), dsSql(new mv::data::DataSource(CdsSql, this)),
      mdlSql(new mv::data::DataSetModel(dsSql, this)), cxDBPivotGrid1(nullptr), cxGrid3ChartView1(nullptr), lnkPivotGrafico(nullptr),
      DBChart1(nullptr)
{
    setObjectName(QStringLiteral("FMGeradorRelatorioDB"));
    setWindowTitle(QStringLiteral("Gerador de Relatorios"));
    DeclararCadastro(*this, QStringLiteral("TSMGeradorRelatorio"), QStringLiteral("TQUERY_GRADE"), QStringLiteral("SELECT * FROM TQUERY_GRADE"));
    // ID is named as the incrementing field, so a new report gets its key from the dataset rather
    // than from the user.
    cdsCadastro->setNomeCampoInc(QStringLiteral("ID"));
    cdsCadastro->setHabilitarClonagem(false);
    setMenssagemExcluir(MensagemExcluirPadrao);
    DeclararCampo(*cdsCadastro, QStringLiteral("ID"), FieldType::String, QStringLiteral("Código"), 50, true);
    DeclararCampo(*cdsCadastro, QStringLiteral("DESCRICAO"), FieldType::String, QStringLiteral("Nome do Gráfico"), 100);
    DeclararCampo(*cdsCadastro, QStringLiteral("DESCRICAO_DETALHADA"), FieldType::String, QStringLiteral("Descrição"), 500);
    mv::data::Field& tipo = DeclararCampo(*cdsCadastro, QStringLiteral("TIPO"), FieldType::Integer, QStringLiteral("Tipo"));
    // The list shows the mode name instead of the number stored in TIPO. For example, 3 displays
    // as "Pareto".
    tipo.onGetText = [](mv::data::Field& f, QString& texto, bool) { texto = TextoModo(f.value()); };

    // CdsSql holds the result of whichever report was last run or executed. Every result page and
    // the edit page's result grid read from it through dsSql or mdlSql.
    CdsSql->setObjectName(QStringLiteral("CdsSql"));
    CdsSql->setRemoteServer(dspPrincipal);
    CdsSql->setProviderName(QStringLiteral("dspSql"));
    // the dataset's open check wants a table; the result is never posted
    CdsSql->setNomeTabela(QStringLiteral("TQUERY_GRADE"));
    // Uses the same packet setting as the list in CarregarLista.
    CdsSql->setPacketRecords(-1);
    dsSql->setObjectName(QStringLiteral("dsSql"));

    splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("cxSplitter1"));

    // The report list.
    auto* esquerda = new QWidget;
    esquerda->setObjectName(QStringLiteral("pnlLista"));
    auto* colunaLista = new QVBoxLayout(esquerda);
    colunaLista->setContentsMargins(0, 0, 0, 0);
    edtPesquisar = new QLineEdit;
    edtPesquisar->setObjectName(QStringLiteral("edtPesquisar"));
    edtPesquisar->setPlaceholderText(QStringLiteral("Pesquisar"));
    colunaLista->addWidget(edtPesquisar);
    cxGrid1 = new TMvGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1DBTableView1 = cxGrid1->addTableView();
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->DataController()->AutoCreateColumns = false;
    cxGrid1DBTableView1->SetReadOnly(true);
    // One all-false button set, reused for the list, the data grid and the result grid.
    THabilitarBotoes nenhum;
    nenhum.AdicionarExcluir = nenhum.Localizar = nenhum.Exportar = nenhum.Agrupar = nenhum.Gravar = nenhum.Cancelar = nenhum.Imprimir =
        nenhum.ExibirEmTelaCheia = false;
    cxGrid1DBTableView1->SetHabilitarBotoes(nenhum);
    mv::GridColumn* colTipo = cxGrid1DBTableView1->createColumn(QStringLiteral("TIPO"));
    colTipo->setObjectName(QStringLiteral("cxGrid1DBTableView1TIPO"));
    colTipo->setCaption(QStringLiteral("Tipo"));
    colTipo->setWidth(80);
    mv::GridColumn* colDescricao = cxGrid1DBTableView1->createColumn(QStringLiteral("DESCRICAO"));
    colDescricao->setObjectName(QStringLiteral("cxGrid1DBTableView1DESCRICAO"));
    colDescricao->setCaption(QStringLiteral("Descrição"));
    colDescricao->setWidth(260);
    cxGrid1DBTableView1->setNavigatorVisible(true);
    cxGrid1DBTableView1->setDataSource(dscCadastro);
    if (mv::GridNavigator* nav = cxGrid1DBTableView1->navigator()) {
        nav->setInfoPanelVisible(true);
        // The list is read-only and editing goes through the window's own actions, so the
        // navigator keeps only its moving buttons.
        for (int b : {mv::GridNavigator::Insert, mv::GridNavigator::Append, mv::GridNavigator::Delete, mv::GridNavigator::Edit,
                      mv::GridNavigator::Post, mv::GridNavigator::Cancel, mv::GridNavigator::SaveBookmark, mv::GridNavigator::GotoBookmark})
            nav->setButtonVisible(b, false);
    }
    colunaLista->addWidget(cxGrid1, 1);
    splitter->addWidget(esquerda);

    // The pages.
    tcxgr = new QStackedWidget;
    tcxgr->setObjectName(QStringLiteral("tcxgr"));
    // Page order in tcxgr follows the calls below. Fundo is added first and is the blank page
    // shown while nothing is loaded.
    auto pagina = [this](const char* nome) {
        auto* p = new QWidget;
        p->setObjectName(QString::fromLatin1(nome));
        tcxgr->addWidget(p);
        return p;
    };
    Fundo = pagina("Fundo");
    Pivot = pagina("Pivot");
    Dados = pagina("Dados");
    Grafico = pagina("Grafico");
    Pareto = pagina("Pareto");
    DadosGrafico = pagina("DadosGrafico");

    // "Pivot": the pivot grid over its chart, the two buttons below.
    {
        auto* coluna = new QVBoxLayout(Pivot);
        coluna->setContentsMargins(0, 0, 0, 0);
        auto* divisor = new QSplitter(Qt::Vertical);
        divisor->setObjectName(QStringLiteral("cxSplitterPivot"));
        cxDBPivotGrid1 = new mv::PivotGrid;
        cxDBPivotGrid1->setObjectName(QStringLiteral("cxDBPivotGrid1"));
        cxDBPivotGrid1->model()->setDataSet(CdsSql);
        cxDBPivotGrid1->setColumnFieldHeadersVisible(false);
        cxDBPivotGrid1->setGrandTotalWidth(200);
        // with the column headers hidden, the hidden fields are moved from the chooser
        cxDBPivotGrid1->setFieldChooserVisible(true);
        cxGrid3ChartView1 = new mv::GridDBChartView;
        cxGrid3ChartView1->setObjectName(QStringLiteral("cxGrid3ChartView1"));
        cxGrid3ChartView1->setToolBoxVisible(true);
        lnkPivotGrafico = new mv::PivotChartLink(this);
        lnkPivotGrafico->setObjectName(QStringLiteral("lnkPivotGrafico"));
        lnkPivotGrafico->setPivot(cxDBPivotGrid1->model());
        lnkPivotGrafico->setChartView(cxGrid3ChartView1);
        divisor->addWidget(cxDBPivotGrid1);
        divisor->addWidget(cxGrid3ChartView1);
        divisor->setSizes({159, 400});
        coluna->addWidget(divisor, 1);
        auto* barra = new QHBoxLayout;
        btnImprimirGrafico = new QPushButton(QStringLiteral("Imprimir Gráfico"));
        btnImprimirGrafico->setObjectName(QStringLiteral("btnImprimirGrafico"));
        btnImprimirGrafico->setToolTip(QStringLiteral("Imprimir Gráfico"));
        btnExportImage = new QPushButton(QStringLiteral("Export Image"));
        btnExportImage->setObjectName(QStringLiteral("btnExportImage"));
        btnExportImage->setToolTip(QStringLiteral("Export Image"));
        mv::connectGuarded(btnExportImage, &QPushButton::clicked, this, [this] { ExportarImagemPivot(); });
        barra->addStretch();
        barra->addWidget(btnImprimirGrafico);
        barra->addWidget(btnExportImage);
        coluna->addLayout(barra);
        // Both handlers save only once GerarPivot has finished restoring. Before that,
        // carregandoPivot is false, so restoring a stored layout does not write it straight back.
        mv::connectGuarded(cxDBPivotGrid1, &mv::PivotGrid::fieldPosChanged, this, [this] {
            if (carregandoPivot)
                SavePivotChartStream();
        });
        mv::connectGuarded(cxGrid3ChartView1, &mv::GridDBChartView::activeDiagramChanged, this, [this] {
            if (carregandoPivot)
                SavePivotChartStream();
        });
    }

    // "Dados": the data grid, with its filter box, footer and the two extra buttons.
    {
        auto* coluna = new QVBoxLayout(Dados);
        coluna->setContentsMargins(0, 0, 0, 0);
        cxDados = new TMvGrid;
        cxDados->setObjectName(QStringLiteral("cxDados"));
        cxDadosDBTableView1 = cxDados->addTableView();
        cxDadosDBTableView1->setObjectName(QStringLiteral("cxDadosDBTableView1"));
        cxDadosDBTableView1->DataController()->AutoCreateColumns = false;
        cxDadosDBTableView1->SetReadOnly(true);
        cxDadosDBTableView1->SetHabilitarBotoes(nenhum);
        // The find panel is always on, and columns are quick-customizable, so the user can hide
        // columns before printing or exporting from this view.
        cxDadosDBTableView1->setFindPanelDisplayMode(mv::GridTableView::FindPanelDisplayMode::Always);
        mv::GridTableView::OptionsCustomize personalizar;
        personalizar.columnsQuickCustomization = true;
        cxDadosDBTableView1->setOptionsCustomize(personalizar);
        cxDadosDBTableView1->setNavigatorVisible(true);
        cxDadosDBTableView1->setDataSource(dsSql);
        coluna->addWidget(cxDados);
    }

    // "Grafico": the chart view of the result.
    {
        auto* coluna = new QVBoxLayout(Grafico);
        coluna->setContentsMargins(0, 0, 0, 0);
        cxGrid2DBChartView1 = new mv::GridDBChartView;
        cxGrid2DBChartView1->setObjectName(QStringLiteral("cxGrid2DBChartView1"));
        cxGrid2DBChartView1->setModel(mdlSql);
        cxGrid2DBChartView1->setValueRole(mv::data::DataSetModel::ValueRole);
        cxGrid2DBChartView1->setToolBoxVisible(true);
        coluna->addWidget(cxGrid2DBChartView1);
        // SaveDBChatStream itself skips the call unless this page is showing and no report is
        // loading.
        mv::connectGuarded(cxGrid2DBChartView1, &mv::GridDBChartView::activeDiagramChanged, this, [this] { SaveDBChatStream(); });
    }

    // "Pareto": the bars of the result sorted descending and their cumulative line.
    {
        auto* coluna = new QVBoxLayout(Pareto);
        coluna->setContentsMargins(0, 0, 0, 0);
        DBChart1 = new mv::ParetoChart;
        DBChart1->setObjectName(QStringLiteral("DBChart1"));
        DBChart1->setModel(mdlSql);
        coluna->addWidget(DBChart1);
    }

    // "DadosGrafico": the edit page.
    {
        auto* coluna = new QVBoxLayout(DadosGrafico);
        coluna->setContentsMargins(0, 0, 0, 0);
        auto* layout = new mv::LayoutControl;
        layout->setObjectName(QStringLiteral("lcEdicao"));
        mv::LayoutGroup* raiz = layout->root();
        edtDescricao = AdicionarEditor<mv::DBEdit>(raiz, dscCadastro, QStringLiteral("DESCRICAO"), QStringLiteral("Nome do Gráfico"),
                                                   QStringLiteral("edtDescricao"));
        cbxTipo = new QComboBox;
        cbxTipo->setObjectName(QStringLiteral("cbxTipo"));
        // Items are added in kOrdemModos order, but each item's data is the stored mode number.
        // For example, item 0 is "Pareto" with data 3.
        for (int modo : kOrdemModos)
            cbxTipo->addItem(QString::fromLatin1(kNomesModo[modo]), modo);
        raiz->addItem(QStringLiteral("Modo de Apresentação"), cbxTipo, QStringLiteral("lyiTIPO"));
        // Writes TIPO only while the record is in edit. The call is skipped while SincronizarTipo
        // moves the combo, and when the index is -1 because the combo was cleared.
        mv::connectGuarded(cbxTipo, &QComboBox::currentIndexChanged, this, [this](int i) {
            if (FSincronizandoTipo || i < 0 || !EmEdicao(cdsCadastro->state()))
                return;
            cdsCadastro->fieldByName(u"TIPO").setAsInteger(cbxTipo->itemData(i).toInt());
        });
        mmoDescricaoDetalhada = AdicionarEditor<mv::DBMemo>(raiz, dscCadastro, QStringLiteral("DESCRICAO_DETALHADA"),
                                                            QStringLiteral("Descrição"), QStringLiteral("mmoDescricaoDetalhada"));
        mmoDescricaoDetalhada->setMaximumHeight(60);

        grpSql = raiz->addGroup(mv::LayoutGroup::Direction::Horizontal, QStringLiteral("Sql"), QStringLiteral("grpSql"));
        lblLegenda = new QLabel(QStringLiteral("Tipo Numerico\n:ftFloat+<Nome>\n\nTipo Inteiro\n:ftInteger+<Nome>\n\n"
                                               "Tipo String\n:ftString+<Nome>\n\nTipo Data\n:ftDate+<Nome>"));
        lblLegenda->setObjectName(QStringLiteral("lblLegenda"));
        lblLegenda->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        grpSql->addWidget(lblLegenda);
        mmoSql = new mv::DBMemo;
        mmoSql->setObjectName(QStringLiteral("mmoSql"));
        mmoSql->setDataSource(dscCadastro);
        // COMANDO_SQL is bound only through this memo and is never declared above.
        // btnExecutarClick and Gerar read it by name.
        mmoSql->setDataField(QStringLiteral("COMANDO_SQL"));
        grpSql->addWidget(mmoSql, 1);
        auto* botoes = new QWidget;
        auto* colunaBotoes = new QVBoxLayout(botoes);
        colunaBotoes->setContentsMargins(0, 0, 0, 0);
        btnOcultar = new QPushButton(QStringLiteral("Ocultar"));
        btnOcultar->setObjectName(QStringLiteral("btnOcultar"));
        btnExecutar = new QPushButton(QStringLiteral("Executar"));
        btnExecutar->setObjectName(QStringLiteral("btnExecutar"));
        colunaBotoes->addWidget(btnOcultar);
        colunaBotoes->addWidget(btnExecutar);
        colunaBotoes->addStretch();
        grpSql->addWidget(botoes);
        mv::connectGuarded(btnExecutar, &QPushButton::clicked, this, [this] { btnExecutarClick(); });
        // Hiding the result group also hides this button, so it is only visible while a result is
        // shown.
        mv::connectGuarded(btnOcultar, &QPushButton::clicked, this, [this] { btnOcultarGRPResultadoClick(); });

        grpResultado = raiz->addGroup(mv::LayoutGroup::Direction::Vertical, QStringLiteral("Resultado"), QStringLiteral("grpResultado"));
        grdResultado = new TMvGrid;
        grdResultado->setObjectName(QStringLiteral("grdResultado"));
        grdResultadoDBTableView1 = grdResultado->addTableView();
        grdResultadoDBTableView1->setObjectName(QStringLiteral("grdResultadoDBTableView1"));
        grdResultadoDBTableView1->DataController()->AutoCreateColumns = false;
        grdResultadoDBTableView1->SetReadOnly(true);
        grdResultadoDBTableView1->SetHabilitarBotoes(nenhum);
        // Shares dsSql with the data page, so running SQL here replaces whatever result the data
        // page was showing.
        grdResultadoDBTableView1->setDataSource(dsSql);
        grpResultado->addWidget(grdResultado, 1);
        coluna->addWidget(layout);
    }

    splitter->addWidget(tcxgr);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 700});
    LayoutControlGroup_Root->addWidget(splitter, 1);

    // The popup of the list, the data grid, the chart view and the result grid.
    cxGrid1DBTableView1->SetPopupMenu(MenuPopup(this, [this] { return cxGrid1; }, [this] { return cxGrid1; }));
    cxDadosDBTableView1->SetPopupMenu(MenuPopup(this, [this] { return cxDados; }, [this] { return cxDados; }));
    grdResultadoDBTableView1->SetPopupMenu(MenuPopup(this, [this] { return grdResultado; }, [this] { return grdResultado; }));
    // The chart menu's grid lambda returns null, which sends the PDF and image actions to the
    // chart routines.
    DefinirMenuGrafico(cxGrid2DBChartView1, MenuPopup(this, [this] { return cxGrid2DBChartView1; }, [] { return nullptr; }));

    mv::connectGuarded(cxGrid1DBTableView1->tableView(), &QTableView::clicked, this, [this] { cxGrid1DBTableView1CellClick(); });
    // Double-click runs the report; Gerar itself ignores it while the list is empty or a record is
    // being edited.
    mv::connectGuarded(cxGrid1DBTableView1->tableView(), &QTableView::doubleClicked, this, [this] { Gerar(); });
    // A scroll both refreshes the combo and may drop the shown result when the list leaves the
    // executed report. State and record changes only refresh the combo.
    connect(dscCadastro, &mv::data::DataSource::scrolled, this, [this] {
        mv::runGuarded([this] {
            SincronizarTipo();
            SelecaoMudou();
        });
    });
    connect(dscCadastro, &mv::data::DataSource::stateChanged, this, [this] { mv::runGuarded([this] { SincronizarTipo(); }); });
    connect(dscCadastro, &mv::data::DataSource::recordChanged, this, [this] { mv::runGuarded([this] { SincronizarTipo(); }); });
}

TFMGeradorRelatorioDB::~TFMGeradorRelatorioDB() = default;

void TFMGeradorRelatorioDB::FormCreate()
{
    // The base handler runs first, and then the flags it uses are overridden for this window.
    TFMDBMdiChild::FormCreate();
    ExibirCampoCodigoPesquisa = false;
    // Starts outside edit mode; Editar sets the flag and Gravar, Cancelar and the list click clear
    // it.
    ModoEditarAtivado = false;
    // the data grid's two extra buttons: print and the Excel export
    if (mv::GridNavigator* nav = cxDadosDBTableView1->navigator()) {
        mv::NavigatorButton* imprimir = nav->addCustomButton(QStringLiteral("Print"), 41);
        mv::NavigatorButton* excel = nav->addCustomButton(QStringLiteral("Export Excel"), 42);
        mv::connectGuarded(imprimir->toolButton(), &QToolButton::clicked, this, [this] { ImprimirDados(); });
        mv::connectGuarded(excel->toolButton(), &QToolButton::clicked, this, [this] { ExportExcel(); });
    }
    // The edit page starts with the SQL group taking the full height and the result group hidden.
    MostrarGrupoResultado(false);
    // The Pareto chart gets its own menu, built from the prepared chart menu with full-screen and
    // PDF entries added.
    AdicionarMenuExportarPDF(AdicionarMenuTelaCheia(PrepararMenuGrafico(DBChart1)));
}

void TFMGeradorRelatorioDB::FormShow()
{
    TFMDBMdiChild::FormShow();
    // Applied before the first load, so dates in the results use the standard formats.
    mv::data::FormatSettings::forceStandardDateTimeFormats();
    // The window opens on the blank page, with the list positioned on its first report.
    MostrarPagina(Fundo);
    CarregarLista(QString());
}

// Reopens the report list and moves to pId, or to the first report when pId is empty. Controls
// stay disabled while the dataset reopens. On failure they are enabled again and the action states
// refreshed before the exception goes on.
void TFMGeradorRelatorioDB::CarregarLista(const QString& pId)
{
    HabilitarControles(false);
    try {
        cdsCadastro->close();
        cdsCadastro->setCommandText(QStringLiteral("Select * from tquery_grade"));
        cdsCadastro->setPacketRecords(-1);
        cdsCadastro->open();
    } catch (...) {
        HabilitarControles(true);
        AtualizarEstadoAcoes();
        throw;
    }
    if (!pId.isEmpty())
        cdsCadastro->locate(QStringLiteral("ID"), pId);
    else
        cdsCadastro->first();
    HabilitarControles(true);
    // the mode's icon, in the column the view gives the field once open
    QTableView* lista = cxGrid1DBTableView1->tableView();
    // The view's column position for TIPO is only known once the dataset is open, so the delegate
    // is found by field name. The dynamic_cast check stops a second delegate being installed on
    // each reload.
    for (int c = 0; lista->model() && c < lista->model()->columnCount(); ++c) {
        if (lista->model()->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == QLatin1String("TIPO")
            && !dynamic_cast<DelegadoModo*>(lista->itemDelegateForColumn(c)))
            lista->setItemDelegateForColumn(c, new DelegadoModo(lista));
    }
    AtualizarEstadoAcoes();
}

// An empty string stands for "no report". Gerar, GravarLayouts and the list click compare against
// it.
QString TFMGeradorRelatorioDB::IdAtual() const
{
    if (!cdsCadastro->active() || cdsCadastro->isEmpty())
        return QString();
    return cdsCadastro->fieldByName(u"ID").asString();
}

void TFMGeradorRelatorioDB::AtualizarEstadoAcoes()
{
    // Hides these four after the base has set action states, because the base call could otherwise
    // make them visible again.
    TFMDBMdiChild::AtualizarEstadoAcoes();
    for (QAction* a : {acnDuplicar, acnAnterior, acnPosterior, acnUltimo})
        a->setVisible(false);
}

// Reloads the list and returns to the report it stood on. If that report is gone, locate does not
// find it.
void TFMGeradorRelatorioDB::Atualizar()
{
    CarregarLista(IdAtual());
}

void TFMGeradorRelatorioDB::MostrarPagina(QWidget* pPagina)
{
    tcxgr->setCurrentWidget(pPagina);
}

// When shown, the SQL group is pinned at 180 pixels and the result grid takes the rest. When
// hidden, the minimum and maximum set by setFixedHeight are reset, so the SQL group can grow
// again.
void TFMGeradorRelatorioDB::MostrarGrupoResultado(bool pMostrar)
{
    grpResultado->setVisible(pMostrar);
    btnOcultar->setVisible(pMostrar);
    if (pMostrar) {
        grpSql->setMaximumHeight(180);
        grpSql->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        grpSql->setFixedHeight(180);
    } else {
        grpSql->setMinimumHeight(0);
        grpSql->setMaximumHeight(QWIDGETSIZE_MAX);
        grpSql->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
}

// Moves the combo to the current record's TIPO. The flag is set so this move is not written back
// into the record. A closed or empty list, or a null TIPO, leaves index -1 and a blank combo, and
// the combo is enabled only in edit.
void TFMGeradorRelatorioDB::SincronizarTipo()
{
    FSincronizandoTipo = true;
    int indice = -1;
    if (cdsCadastro->active() && !cdsCadastro->isEmpty()) {
        const QVariant tipo = cdsCadastro->fieldByName(u"TIPO").value();
        if (tipo.isValid())
            indice = cbxTipo->findData(tipo.toInt());
    }
    cbxTipo->setCurrentIndex(indice);
    cbxTipo->setEnabled(EmEdicao(cdsCadastro->state()));
    FSincronizandoTipo = false;
}

int TFMGeradorRelatorioDB::GetParam() const
{
    // The number of parameters found when the command text was set; zero means the query can open
    // without asking.
    return int(CdsSql->params().size());
}

// The report's name is passed to the parameter prompt. When PerguntarParametros returns false,
// CdsSql stays closed and false is returned.
bool TFMGeradorRelatorioDB::VarreParametrosQuery()
{
    const QString descricao = cdsCadastro->active() && !cdsCadastro->isEmpty() ? cdsCadastro->fieldByName(u"DESCRICAO").asString() : QString();
    if (!PerguntarParametros(*CdsSql, descricao))
        return false;
    CdsSql->open();
    return true;
}

// Rebuilds pView's columns from CdsSql's current fields, one read-only column each captioned with
// the field name. If CdsSql is closed, the view is left with no columns.
void TFMGeradorRelatorioDB::ReconstruirColunas(TMvGridDBTableView* pView)
{
    // the columns are laid out once, not at every column and setting over a large result
    mv::GridDataController* controlador = pView->DataController();
    controlador->beginUpdate();
    // endUpdate runs on every exit, including the early return and a thrown exception, so the
    // controller is never left inside beginUpdate.
    struct Fim {
        mv::GridDataController* c;
        ~Fim() { c->endUpdate(); }
    } fim{controlador};
    pView->clearColumns();
    if (!CdsSql->active())
        return;
    for (mv::data::Field* f : CdsSql->fields()) {
        mv::GridColumn* c = pView->createColumn(f->fieldName());
        c->setCaption(f->fieldName());
        c->setReadOnly(true);
    }
}

// Runs the current report and shows its result page. Nothing happens while the list is empty or a
// report is being edited, so unsaved SQL is never run from here.
void TFMGeradorRelatorioDB::Gerar()
{
    if (!cdsCadastro->active() || cdsCadastro->isEmpty() || EmEdicao(cdsCadastro->state()))
        return;
    // The blank page shows during the run, so a failure does not leave the previous report's
    // result on screen.
    MostrarPagina(Fundo);
    // Clearing carregandoPivot, and holding FCarregando until return, stops the pivot and chart
    // handlers from saving layouts while the new result is built.
    carregandoPivot = false;
    FCarregando = true;
    struct Fim {
        bool& carregando;
        ~Fim() { carregando = false; }
    } fim{FCarregando};
    // Records which report the result belongs to. SelecaoMudou and GravarLayouts use this id after
    // the list moves.
    FIdExecutado = IdAtual();
    const QVariant tipo = cdsCadastro->fieldByName(u"TIPO").value();
    // A null TIPO counts as 1. Together with the switch, any value other than 0, 2 or 3 opens the
    // data page; for example, TIPO 5 shows the grid.
    const int modo = tipo.isValid() ? tipo.toInt() : 1;
    // The Pareto chart reads mdlSql, so it is unbound before CdsSql is reopened unless this run is
    // a Pareto.
    if (modo != 3)
        DBChart1->unbind();

    CdsSql->close();
    CdsSql->setCommandTextAndParams(cdsCadastro->fieldByName(u"COMANDO_SQL").asString());
    if (GetParam() <= 0)
        CdsSql->open();
    else
        VarreParametrosQuery();
    // The data grid gets fresh columns whatever the mode, so the data page matches the last run.
    ReconstruirColunas(cxDadosDBTableView1);

    switch (modo) {
    case 0:
        GerarPivot();
        break;
    case 2:
        GerarGrafico();
        break;
    case 3:
        GerarPareto();
        break;
    default:
        MostrarPagina(Dados);
        break;
    }
}

void TFMGeradorRelatorioDB::GerarPivot()
{
    mv::PivotModel* pivot = cxDBPivotGrid1->model();
    pivot->beginUpdate();
    pivot->clearFields();
    // The unbound "Vazio" field is created and put first in the column area before the result's
    // fields are added.
    const int vazio = pivot->addUnboundField(QStringLiteral("Vazio"));
    pivot->moveField(vazio, mv::PivotArea::Column, 0);
    if (CdsSql->active()) {
        for (mv::data::Field* f : CdsSql->fields())
            pivot->addField(f->fieldName(), f->fieldName());
    }
    // The update closes before the stored layout is restored, so the layout is applied to the
    // fields just added.
    pivot->endUpdate();
    RestorePivot();
    lnkPivotGrafico->update();
    // Only from here on do user changes to the pivot or its chart get saved to the report.
    carregandoPivot = true;
    MostrarPagina(Pivot);
}

void TFMGeradorRelatorioDB::GerarGrafico()
{
    mv::GridDBChartView* grafico = cxGrid2DBChartView1;
    grafico->beginUpdate();
    grafico->clearSeries();
    grafico->setCategoriesField(QString());
    grafico->setDiagramType(mv::GridDBChartView::DiagramType::Column);
    // With fewer than two fields there is nothing to plot. The update is still closed before the
    // message is shown.
    if (!CdsSql->active() || CdsSql->fieldCount() < 2) {
        grafico->endUpdate();
        ExibirInformacao(QStringLiteral("Necessário dois ou mais campos no retorno."));
        return;
    }
    QString categorias;
    // The last String field becomes the categories, and each Integer or Float field becomes a
    // series. For example, NOME, QTD and VALOR give NOME as categories and two series; other types
    // are skipped.
    for (mv::data::Field* f : CdsSql->fields()) {
        switch (f->dataType()) {
        case FieldType::String:
            categorias = f->fieldName();
            break;
        case FieldType::Integer:
        case FieldType::Float:
            grafico->addSeries(f->fieldName(), f->fieldName());
            break;
        default:
            break;
        }
    }
    grafico->setCategoriesField(categorias);
    RestoreGrafico();
    grafico->endUpdate();
    MostrarPagina(Grafico);
}

void TFMGeradorRelatorioDB::GerarPareto()
{
    DBChart1->setTitle(QString());
    // Exactly two fields are needed: one String for the bar labels and one number for the values.
    // A result with both numeric sets only the value field, from the second column.
    if (!CdsSql->active() || CdsSql->fieldCount() != 2) {
        DBChart1->unbind();
        ExibirInformacao(QStringLiteral("Necessário dois campos no retorno."));
        return;
    }
    for (mv::data::Field* f : CdsSql->fields()) {
        switch (f->dataType()) {
        case FieldType::String:
            DBChart1->setLabelField(f->fieldName());
            DBChart1->setBarTitle(f->fieldName());
            break;
        case FieldType::Integer:
        case FieldType::Float:
            DBChart1->setValueField(f->fieldName());
            DBChart1->setLineTitle(f->fieldName());
            break;
        default:
            break;
        }
    }
    DBChart1->refresh();
    MostrarPagina(Pareto);
}

namespace {
/// The stored layout of the report the list stands on; empty when none.
QByteArray LayoutGuardado(TMvClientDataSet& pCadastro, const char* pCampo)
{
    // findField returns null rather than failing when the column is absent, so a missing or null
    // layout gives an empty array.
    mv::data::Field* f = pCadastro.findField(QString::fromLatin1(pCampo));
    return f && !f->isNull() ? f->asBytes() : QByteArray();
}
} // namespace

void TFMGeradorRelatorioDB::RestorePivot()
{
    // Each of the two layouts is restored on its own. A report may have stored one without the
    // other.
    const QByteArray pivot = LayoutGuardado(*cdsCadastro, "LAYOUT_PIVOT");
    // a layout that is not ours leaves the default arrangement
    if (!pivot.isEmpty())
        cxDBPivotGrid1->restoreLayout(pivot);
    const QByteArray grafico = LayoutGuardado(*cdsCadastro, "LAYOUT_CHART");
    if (!grafico.isEmpty())
        cxGrid3ChartView1->restoreLayout(grafico);
}

void TFMGeradorRelatorioDB::RestoreGrafico()
{
    const QByteArray grafico = LayoutGuardado(*cdsCadastro, "LAYOUT");
    if (!grafico.isEmpty())
        cxGrid2DBChartView1->restoreLayout(grafico);
}

void TFMGeradorRelatorioDB::SavePivotChartStream()
{
    // Skipped while a report is loading, and before GerarPivot has finished. Both layouts are
    // written together, because the chart's shape follows the pivot.
    if (FCarregando || !carregandoPivot)
        return;
    GravarLayouts({{QStringLiteral("LAYOUT_PIVOT"), cxDBPivotGrid1->storeLayout()},
                   {QStringLiteral("LAYOUT_CHART"), cxGrid3ChartView1->storeLayout()}});
}

void TFMGeradorRelatorioDB::SaveDBChatStream()
{
    if (FCarregando || tcxgr->currentWidget() != Grafico)
        return;
    GravarLayouts({{QStringLiteral("LAYOUT"), cxGrid2DBChartView1->storeLayout()}});
}

// Once the list stands on a report other than the one run, the result no longer matches. Clearing
// FIdExecutado stops later layout changes being saved, and the result page gives way to the blank
// page unless the user is on the edit page.
void TFMGeradorRelatorioDB::SelecaoMudou()
{
    if (FRelocando || FCarregando || FIdExecutado.isEmpty() || IdAtual() == FIdExecutado)
        return;
    carregandoPivot = false;
    FIdExecutado.clear();
    if (tcxgr->currentWidget() != DadosGrafico)
        MostrarPagina(Fundo);
}

// Writes layout bytes into the report that was run, even if the list has since moved. Skipped when
// nothing was run or a record is in edit, so a user's pending edit is never posted by a layout
// change.
void TFMGeradorRelatorioDB::GravarLayouts(const QList<QPair<QString, QByteArray>>& pValores)
{
    if (FIdExecutado.isEmpty() || !cdsCadastro->active() || EmEdicao(cdsCadastro->state()))
        return;
    const QString atual = IdAtual();
    HabilitarControles(false);
    // While this is set, the locates below move the cursor without SelecaoMudou treating them as
    // the user leaving the report.
    FRelocando = true;
    struct Fim {
        bool& relocando;
        ~Fim() { relocando = false; }
    } fim{FRelocando};
    try {
        // If the executed report no longer exists, nothing is written; the cursor still goes back
        // to the current report.
        if (cdsCadastro->locate(QStringLiteral("ID"), FIdExecutado)) {
            cdsCadastro->edit();
            for (const auto& [campo, bytes] : pValores)
                cdsCadastro->fieldByName(campo).setValue(bytes);
            cdsCadastro->post();
            // a refused layout is not sent again with the next change
            if (cdsCadastro->applyUpdates(0) != 0)
                cdsCadastro->cancelUpdates();
        }
        if (!atual.isEmpty())
            cdsCadastro->locate(QStringLiteral("ID"), atual);
    } catch (...) {
        // On failure, the edit and any unsent change are dropped and the cursor goes back before
        // the exception goes on. A failed layout save therefore never leaves the list in edit.
        if (cdsCadastro->active() && EmEdicao(cdsCadastro->state()))
            cdsCadastro->cancel();
        cdsCadastro->cancelUpdates();
        if (!atual.isEmpty())
            cdsCadastro->locate(QStringLiteral("ID"), atual);
        HabilitarControles(true);
        throw;
    }
    HabilitarControles(true);
}

void TFMGeradorRelatorioDB::ExportExcel()
{
    const QString arquivo = SalvarComo(this, QStringLiteral("*.xls"));
    if (arquivo.isEmpty())
        return;
    QString destino = arquivo;
    // Adds the extension when the user omitted it. For example, "vendas" becomes "vendas.xls",
    // while "VENDAS.XLS" is kept as is.
    if (!destino.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        destino += QStringLiteral(".xls");
    // Exports what the data grid's view shows, not CdsSql directly.
    mv::exporter::writeXls(mv::ExportTable::fromView(*cxDadosDBTableView1->tableView()), destino);
}

void TFMGeradorRelatorioDB::ImprimirDados()
{
    // Like the Excel export, prints the rows and columns the data grid currently shows.
    const mv::ExportTable tabela = mv::ExportTable::fromView(*cxDadosDBTableView1->tableView());
    mv::GridPrinter relatorio(tabela);
    mv::GridPrinter::Options& o = relatorio.options();
    o.orientation = QPageLayout::Landscape;
    o.margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
    o.headerHeight = 6.35;
    o.footerHeight = 6.35;
    o.headerShading = true;
    o.autoWidth = true;
    o.documentName = QStringLiteral("DadosReport");
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setDocName(o.documentName);
    impressora.setPageLayout(relatorio.pageLayout());
    // DialogoImpressao lets the program supply its own print dialog. Either way, nothing is
    // printed unless the dialog is accepted.
    const bool imprimir = DialogoImpressao ? DialogoImpressao(impressora, this)
                                           : QPrintDialog(&impressora, this).exec() == QDialog::Accepted;
    if (imprimir)
        relatorio.paint(impressora);
}

void TFMGeradorRelatorioDB::ExportarImagemPivot()
{
    const QString arquivo = SalvarComo(this, QStringLiteral("*.jpg"));
    // An empty name, meaning the dialog was cancelled, or a missing chart view exits without
    // writing.
    if (arquivo.isEmpty() || !cxGrid3ChartView1)
        return;
    SalvarGraficoComoImagem(cxGrid3ChartView1, arquivo);
}

void TFMGeradorRelatorioDB::btnExecutarClick()
{
    // Confirms the edit through ConfirmarEdicaoAtiva before the SQL is read.
    ConfirmarEdicaoAtiva();
    // Pushes the memo's text into COMANDO_SQL first, so the SQL just typed is run even though the
    // record is not posted.
    mmoSql->updateRecord();
    try {
        CdsSql->close();
        CdsSql->setCommandTextAndParams(cdsCadastro->fieldByName(u"COMANDO_SQL").asString());
        if (GetParam() <= 0)
            CdsSql->open();
        else
            VarreParametrosQuery();
        ReconstruirColunas(grdResultadoDBTableView1);
        MostrarGrupoResultado(true);
    } catch (const std::exception& e) {
        MessageRequest pedido;
        pedido.kind = mtError;
        pedido.caption = QStringLiteral("Atenção");
        pedido.text = QStringLiteral("Erro ao executar o SQL.\rErro:") + QString::fromUtf8(e.what());
        pedido.buttons = {MessageButton{QStringLiteral("&Ok"), mrOk}};
        messagePresenter()->show(pedido);
    }
}

void TFMGeradorRelatorioDB::btnOcultarGRPResultadoClick()
{
    MostrarGrupoResultado(false);
}

void TFMGeradorRelatorioDB::Novo()
{
    TFMDBMdiChild::Novo();
    // Remembers which record is being edited, so that clicking another report in the list can
    // offer to save or drop this one.
    FIdEditado = IdAtual();
    MostrarPagina(DadosGrafico);
    MostrarGrupoResultado(false);
    edtDescricao->setFocus();
}

void TFMGeradorRelatorioDB::Editar()
{
    TFMDBMdiChild::Editar();
    FIdEditado = IdAtual();
    MostrarPagina(DadosGrafico);
    MostrarGrupoResultado(false);
    // Only Editar sets this. A new report is recognised in the list click by FIdEditado together
    // with pending changes.
    ModoEditarAtivado = true;
}

// Returns true only when every pending change reached the server. Controls are enabled again on
// both paths, and an exception is passed on.
bool TFMGeradorRelatorioDB::AplicarEdicao()
{
    HabilitarControles(false);
    bool aplicado = false;
    try {
        if (EmEdicao(cdsCadastro->state()))
            cdsCadastro->post();
        aplicado = cdsCadastro->applyUpdates(0) == 0; // the reconcile handler shows a refusal
    } catch (...) {
        HabilitarControles(true);
        throw;
    }
    HabilitarControles(true);
    return aplicado;
}

void TFMGeradorRelatorioDB::Gravar()
{
    ConfirmarEdicaoAtiva();
    // Starts as failed so that an exception thrown below leaves it true.
    FGravacaoFalhou = true;
    const QString id = IdAtual();
    try {
        if (EmEdicao(cdsCadastro->state())) {
            // The stored layouts are cleared, so the next run of the saved SQL starts from the
            // default arrangement. LayoutGuardado returns an empty array for these, and the
            // Restore methods skip it.
            for (const char* campo : {"LAYOUT", "LAYOUT_PIVOT", "LAYOUT_CHART"})
                cdsCadastro->fieldByName(QString::fromLatin1(campo)).setValue(QByteArray(""));
        }
        FGravacaoFalhou = !AplicarEdicao();
    } catch (...) {
        // the report stays in edit with what was typed
        if (cdsCadastro->active() && !EmEdicao(cdsCadastro->state()) && cdsCadastro->changeCount() > 0)
            mv::runGuarded([this, &id] {
                cdsCadastro->locate(QStringLiteral("ID"), id);
                cdsCadastro->edit();
            });
        throw;
    }
    // A refused save puts the same report back into edit and returns to the edit page, so what was
    // typed is not lost.
    if (FGravacaoFalhou) {
        if (cdsCadastro->active() && !EmEdicao(cdsCadastro->state())) {
            cdsCadastro->locate(QStringLiteral("ID"), id);
            cdsCadastro->edit();
        }
        MostrarPagina(DadosGrafico);
        return;
    }
    MostrarPagina(Fundo);
    ModoEditarAtivado = false;
    FIdEditado.clear();
}

void TFMGeradorRelatorioDB::Cancelar()
{
    // The base call cancels the edit; then the page and the edit markers are reset as after a
    // successful save.
    TFMDBMdiChild::Cancelar();
    MostrarPagina(Fundo);
    ModoEditarAtivado = false;
    FIdEditado.clear();
}

// Clicking another report while one is in edit or unsaved asks whether to save it. Saying no
// cancels and discards every pending change, and the list is then reloaded on the clicked report.
void TFMGeradorRelatorioDB::cxGrid1DBTableView1CellClick()
{
    MostrarGrupoResultado(false);
    // Covers a new report left unposted after Novo, where ModoEditarAtivado is false but the
    // dataset still holds changes.
    const bool novoPendente = !FIdEditado.isEmpty() && !ModoEditarAtivado && cdsCadastro->changeCount() > 0;
    if (!ModoEditarAtivado && !novoPendente)
        return;
    const QString clicado = IdAtual();
    // Clicking the report already being edited, while it is still in edit, changes nothing.
    if (clicado == FIdEditado && EmEdicao(cdsCadastro->state()))
        return;
    MostrarPagina(Fundo);
    if (Confirmar(QStringLiteral("Deseja realmente salvar as modificaçoes realizadas no item editado?"))) {
        if (!AplicarEdicao()) {
            // the report stays in edit, on the edit page, and the list keeps its change
            if (cdsCadastro->locate(QStringLiteral("ID"), FIdEditado) && !EmEdicao(cdsCadastro->state()))
                cdsCadastro->edit();
            MostrarPagina(DadosGrafico);
            return;
        }
    } else {
        HabilitarControles(false);
        if (EmEdicao(cdsCadastro->state()))
            cdsCadastro->cancel();
        cdsCadastro->cancelUpdates();
        HabilitarControles(true);
    }
    ModoEditarAtivado = false;
    FIdEditado.clear();
    // clicado was read before any save or cancel, so the reload lands on the report the user
    // clicked.
    CarregarLista(clicado);
}

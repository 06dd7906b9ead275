#pragma once
// The grid of every list: TMvGrid with its table view TMvGridDBTableView, which adds the standard
// actions (add, delete, find, export, group, save row, save, cancel, print, full screen) three
// times over: in the view's action list, as navigator custom buttons and as items of the internal
// cell popup menu. A window picks them with HabilitarBotoes and can intercept any click by its
// caption in OnClickButtonsEvent before the standard handling runs.
//
// Construction has two steps: the constructor sets defaults, the window sets properties, then
// Loaded() (TMvGrid::loaded() runs it for every view) builds actions, menus and buttons.
//
// Export, print preview, full screen and the chart exports live in their own units: they fill
// TMvGridExtensions at start-up, and the actions here call those hooks (an empty hook does nothing).

#include "grid/GridControl.h"
#include "grid/GridDataController.h"
#include "grid/GridTableView.h"

#include <QMenu>
#include <QPointer>
#include <functional>

class QAction;

namespace mv {
class ImageList;
class NavigatorButton;
} // namespace mv

class TMvClientDataSet;
class TMvGrid;
class TMvGridDBTableView;

using TNotifyEvent = std::function<void(QObject* Sender)>;
/// A handler that sets ADone stops the standard handling of the click.
using TOnClickButtonsEvent = std::function<void(QObject* Sender, const QString& ACaption, bool& ADone)>;
using TDepoisCarregarVisao = std::function<void(QObject* Sender, const QString& pNomeVisao)>;

/// The hooks the grid's export, print and full-screen actions call.
struct TMvGridExtensions {
    std::function<void(TMvGridDBTableView& view, const QString& fileName)> Exportar; ///< empty name: ask for it
    std::function<void(TMvGridDBTableView& view)> Imprimir;                          ///< print preview
    std::function<void(TMvGrid& grid, QWidget* pOtherControl)> ExibirEmTelaCheia;
    std::function<void(TMvGrid& grid)> ExportarChartParaImagem;
    std::function<void(TMvGrid& grid, const QString& pTitulo, const QString& pRodape)> ExportarChartParaPDF;

    static TMvGridExtensions& instance();
};

struct TDefaultCustomButtonsItem {
    int ImageIndex = -1;
    QString Caption;
};

struct TDefaultCustomButtons {
    TDefaultCustomButtonsItem Adicionar, Excluir, Localizar, Exportar, Agrupar, SalvarLinha, Gravar, Cancelar,
        Imprimir, ExibirEmTelaCheia;
};

/// Which standard buttons a view has; read once, in Loaded.
class THabilitarBotoes {
public:
    bool AdicionarExcluir = true;
    bool Localizar = true;
    bool Exportar = true;
    bool Agrupar = true;
    bool Gravar = true;
    bool Cancelar = true;
    bool Imprimir = true;
    bool ExibirEmTelaCheia = true;

    void Assign(const THabilitarBotoes& source) { *this = source; }
};

/// The ten standard actions, owned here.
class TAcoesPadrao : public QObject {
    Q_OBJECT
public:
    explicit TAcoesPadrao(QObject* parent = nullptr);

    QAction* FActionAdicionar;
    QAction* FActionExcluir;
    QAction* FActionLocalizar;
    QAction* FActionExportar;
    QAction* FActionAgrupar;
    QAction* FActionSalvarLinha;
    QAction* FActionGravar;
    QAction* FActionCancelar;
    QAction* FActionImprimir;
    QAction* FActionExibirEmTelacheia;
};

/// The class of the view's internal cell popup menu.
class TMvGridPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TMvGridPopupMenu(QWidget* parent = nullptr) : QMenu(parent) {}
    ~TMvGridPopupMenu() override { FParent = nullptr; }

    QObject* GetParentComponent() const;
    bool HasParent() const { return FParent != nullptr; }

    TMvGridDBTableView* FParent = nullptr;
};

/// Creates a column for every dataset field the view does not show yet, when the dataset opens.
class TMvGridDBDataController : public mv::GridDataController {
    Q_OBJECT
public:
    explicit TMvGridDBDataController(QObject* parent = nullptr) : mv::GridDataController(parent) {}

    bool AutoCreateColumns = true;
    /// Raised after every activation, with or without new columns (Sender = the controller).
    TNotifyEvent OnAfterAutoCreateColumns;

protected:
    void doActiveChanged(bool active) override;
};

class TMvGridDBTableView : public mv::GridTableView {
    Q_OBJECT
public:
    explicit TMvGridDBTableView(QWidget* parent = nullptr);
    ~TMvGridDBTableView() override;

    QString viewClassName() const override;
    TMvGridDBDataController* DataController() const;
    TMvGrid* Grid() const;

    /// The window's cell menu; null shows the internal one.
    QMenu* PopupMenu() const;
    void SetPopupMenu(QMenu* menu);
    mv::ImageList* Images() const;
    void SetImages(mv::ImageList* images);
    bool ReadOnly() const { return FReadOnly; }
    /// Applies at once: the appending, inserting, editing and deleting options become !value.
    void SetReadOnly(bool value);
    const THabilitarBotoes& HabilitarBotoes() const { return FHabilitarBotoes; }
    THabilitarBotoes& HabilitarBotoes() { return FHabilitarBotoes; }
    void SetHabilitarBotoes(const THabilitarBotoes& value) { FHabilitarBotoes.Assign(value); }
    TAcoesPadrao* AcoesPadrao() const { return FAcoesPadrao; }
    QList<QAction*> ListaAcoes() const { return FActionList; }
    TMvGridPopupMenu* InternalPopup() const { return FPopupMenu; }
    const TDefaultCustomButtons& DefaultButtons() const { return FDefaultButtons; }

    mv::NavigatorButton* BotaoAdicionar() const { return FBtnAdicionar; }
    mv::NavigatorButton* BotaoExcluir() const { return FBtnExcluir; }
    mv::NavigatorButton* BotaoLocalizar() const { return FBtnLocalizar; }
    mv::NavigatorButton* BotaoExportar() const { return FBtnExportar; }
    mv::NavigatorButton* BotaoAgrupar() const { return FBtnAgrupar; }
    mv::NavigatorButton* BotaoGravar() const { return FBtnGravar; }
    mv::NavigatorButton* BotaoCancelar() const { return FBtnCancelar; }
    mv::NavigatorButton* BotaoImprimir() const { return FBtnImprimir; }
    mv::NavigatorButton* BotaoExibirEmTelaCheia() const { return FBtnExibirEmTelaCheia; }

    TOnClickButtonsEvent OnClickButtonsEvent;

    /// Enables add and delete from the state of `ADataSet` (null: the view's own dataset).
    void RefreshActionsState(mv::data::DataSet* ADataSet);
    /// Shows or hides the navigator's Insert, Delete, Edit, Post and Cancel buttons.
    void ShowButtonsEdit(bool AVisible);

    /// The standard handling of a click by its caption (also the window's way to run one).
    void DespacharBotao(QObject* Sender, const QString& ACaption, bool& ADone);
    /// File export of the whole view; an empty name asks for it.
    void Exportar(const QString& fileName = QString());
    void Imprimir();

    void Loaded() { loaded(); }

protected:
    void doLoaded() override;

private:
    void CriarAcoes();
    void CriarMenuPopup();
    void CriarBotoesNavegador();
    void NavigatorButtonClick(int index, bool& ADone);
    void ExecutarAcaoPadrao(QAction* action);
    void DataControllerDataChanged();
    void AdicionarLinha();
    void ExcluirLinha();
    void AlternarTelaCheia();
    /// The actions whose switch is on, in dispatch order.
    QList<QAction*> acoesLigadas() const;

    bool FReadOnly = false;
    mv::NavigatorButton* FBtnAdicionar = nullptr;
    mv::NavigatorButton* FBtnExcluir = nullptr;
    mv::NavigatorButton* FBtnLocalizar = nullptr;
    mv::NavigatorButton* FBtnExportar = nullptr;
    mv::NavigatorButton* FBtnAgrupar = nullptr;
    mv::NavigatorButton* FBtnGravar = nullptr;
    mv::NavigatorButton* FBtnCancelar = nullptr;
    TOnClickButtonsEvent FOnClickButtonsEventInternal;
    THabilitarBotoes FHabilitarBotoes;
    TAcoesPadrao* FAcoesPadrao = nullptr;
    TDefaultCustomButtons FDefaultButtons;
    mv::NavigatorButton* FBtnImprimir = nullptr;
    mv::NavigatorButton* FBtnExibirEmTelaCheia = nullptr;
    QList<QAction*> FActionList;
    TMvGridPopupMenu* FPopupMenu = nullptr;
    QPointer<QMenu> FPopupMenuSet;
    QPointer<mv::ImageList> FImageList;
    std::function<void()> FControllerDataChanged;
};

class TMvGrid : public mv::GridControl {
    Q_OBJECT
public:
    explicit TMvGrid(QWidget* parent = nullptr);

    /// A new table view as a level of its own (the grid's default view class).
    TMvGridDBTableView* addTableView(const QString& levelCaption = QString());
    /// The active view when it is a table view, else null.
    TMvGridDBTableView* activeTableView() const;
    mv::GridView* firstDBChartView() const;

    void ExibirEmTelaCheia(QWidget* pOtherControl = nullptr);
    void ExportarChartParaImagem();
    void ExportarChartParaPDF(const QString& pTitulo, const QString& pRodape);

    // Saved views: named layouts of each view in TINI (SESSAO the view's key, CHAVE the name,
    // VALOR the layout text), through TSMSistema.dspVisoes. Every write is applied at once and
    // its failure raised to the caller. No window calls them; both switches are read by none.
    bool _CarregarMenuVisoesLayout = true;
    bool _SalvarAutomaticamenteUltimoLayout = true;
    QString _NomeFormINI;
    TDepoisCarregarVisao OnAntesCarregarVisao;
    TDepoisCarregarVisao OnDepoisCarregarVisao;
    TMvClientDataSet* cdsVisoes() const { return FcdsVisoes; }

    void VisaoViewSalvar(mv::GridTableView* View, const QString& pNomeVisao);
    /// "&" is removed from the name (menu captions carry it); a name without a row changes nothing.
    void VisaoViewCarregar(mv::GridTableView* View, const QString& pNomeVisao);
    /// Fills pVisoes (when given) with the names in order, "LG_ULTIMA_VISAO" left out; loads the
    /// default one when pCarregarLayoutPadrao.
    void VisaoViewListar(mv::GridTableView* View, QStringList* pVisoes, bool pCarregarLayoutPadrao);
    void VisaoViewDefinirPadrao(mv::GridTableView* View, const QString& pNomeVisao);
    /// Whether a row was deleted.
    bool VisaoViewExcluir(mv::GridTableView* View, const QString& pNomeVisao);
    bool VisaoViewExitePadrao(mv::GridTableView* View);
    /// (Re)builds the "Visões" submenu, "Formatação Condicional" and the navigator's items in the
    /// view's popup menu among xPopupMenuViews.
    void VisaoCriaMenuPopup(mv::GridTableView* pView, bool pCarregarLayoutPadrao);

    // The same per main table, on the first view (SESSAO "GRID;" + FSessaoGrid, CHAVE table;name).
    void SetTabelaPrincipal(TMvClientDataSet* Value);
    TMvClientDataSet* TabelaPrincipal() const;
    TMvClientDataSet* ListaVisoes();
    void SalvaVisao(const QString& pNomeVisao);
    bool CarregaVisao(const QString& pNomeVisao);
    void ExcluirVisao(const QString& pNomeVisao);

    /// The view's layout as built with its window, put back ("Padrão do Sistema").
    void CarregarVisaoPadraoSistema(mv::GridTableView* View);
    /// The view's layout to and from an INI file.
    void ExportarVisaoIni(mv::GridTableView* View, const QString& pArquivo);
    void ImportarVisaoIni(mv::GridTableView* View, const QString& pArquivo);

    /// The popup menus that carry a views submenu, each tied to its view.
    QList<QPointer<QMenu>> xPopupMenuViews;
    /// The view a menu of xPopupMenuViews is tied to.
    static mv::GridTableView* ViewDoMenu(const QMenu* menu);

    /// Called by a view as it loads: keeps its layout as built and its popup menu.
    void RegistrarVisao(mv::GridTableView* View, QMenu* pMenu);

private:
    QString NomeSessao(const mv::GridTableView* View);
    void LimparCamposInexistentes(mv::GridTableView* View);
    /// False (with "Erro:" shown) when the text is no layout the view can take.
    bool AplicarLayout(mv::GridTableView* View, const QByteArray& pLayout);
    /// The views dataset closed and pointed at the server's views provider, as every operation needs it.
    void PrepararVisoes();
    void AbrirVisoes(const QString& pComando, const QList<std::pair<QString, QString>>& pParametros);
    qint64 ExecutarVisoes(const QString& pComando, const QList<std::pair<QString, QString>>& pParametros);
    void GravarVisoes();
    void CarregarVisaoDoMenu(QAction* item);
    void SalvarVisaoDoMenu(mv::GridTableView* View);
    void ExportarVisaoIniDoMenu(mv::GridTableView* View);
    void ImportarVisaoIniDoMenu(mv::GridTableView* View);
    void AbrirFormatacaoCondicional(mv::GridTableView* View);
    void BotaoDoMenu(QAction* item);
    void AtualizarItensMenu(QMenu* menu);

    TMvClientDataSet* FcdsVisoes;
    QPointer<QObject> FTabelaPrincipal; // the window's TMvClientDataSet
    QString FSessaoGrid;
    QString xNomeSessao;
    QList<QByteArray> xVisoesPadroesDoSitema;
};

/// The name the table view is registered under in the grid-view registry.
inline constexpr const char* kNomeVisaoTabela = "ZarvikMelvane DB Table";

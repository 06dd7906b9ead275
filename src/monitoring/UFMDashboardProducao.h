#pragma once
// The production dashboard: the planner's view of the open work (services, orders, processes,
// the machines' task lists and the longest waits), the machine board with each machine's queue
// and its commands, and the indicator pages. Every list is a statement of DashboardConsultas sent
// to TSMDashboardProducao; the only changes the window makes are the queue commands.
//
// The indicator charts, the relevant events, the hours worked and the outsourced services fill
// the hooks below (CarregarIndicadores ... AbrirTerceiros); the base does nothing in them.

#include "DashboardConsultas.h"
#include "DataPacket.h"
#include "UFMMdiChild.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class TDashboardHorasFatos;
class TDashboardIndicadores;
class TMvGrid;
class TMvGridDBTableView;

namespace mv {
class ImageList;
class LayoutGroup;
} // namespace mv
namespace mv::data {
class DataSet;
class DataSource;
} // namespace mv::data
namespace mv::net {
class ProviderConnection;
class SqlConnection;
} // namespace mv::net

/// The object of a Pareto combo item.
class TIDAux : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int ID = 0;
};

class TFMDashboardProducao : public TFMMdiChild {
    Q_OBJECT
public:
    /// Tabs of grpListagens and grpIndicadores used by the code.
    enum { tabServicos = 0, tabOS = 1, tabProcessos = 2, tabTarefas = 3, tabMaioresEsperas = 4, tabStatusFabrica = 5,
           tabFatosRelevantes = 6, tabHorasTrabalhadas = 7, tabTerceiros = 8 };
    enum { tabGeral = 0, tabParadas = 5 };
    inline static const QString OrigemHistorico = QStringLiteral("Dashboard da produção");

    /// On the connection module's server connection.
    explicit TFMDashboardProducao(QWidget* AOwner = nullptr);
    /// On another server connection (benchmarks); it must outlive the window.
    explicit TFMDashboardProducao(mv::net::SqlConnection* pConexao, QWidget* AOwner = nullptr);
    ~TFMDashboardProducao() override;

    // window fields
    QString xRecordId;
    int xSource = 0;
    int controle = 0;
    bool FCarregandoMaquinas = false;

    mv::net::ProviderConnection* dspDashboardProducao;
    mv::net::ProviderConnection* dspPesquisa;
    mv::net::ProviderConnection* dspConfiguracao;

    mv::data::DataSet* cdsListaDDOProjetos;
    mv::data::DataSet* cdsListaDDOEtapas;
    mv::data::DataSet* cdsListaDDOProcesso;
    mv::data::DataSet* cdsListaDDOTarefas;
    mv::data::DataSet* cdsListaDDOMaioresEsperas;
    mv::data::DataSet* cdsListaMaquinas;
    mv::data::DataSet* cdsQuery;
    mv::data::DataSet* cdsCamposAdc;
    mv::data::DataSet* cdsParetoParadasNew;
    mv::data::DataSet* cdsStatusFabrica_ListaMaquinas;
    mv::data::DataSet* cdsStatusFabrica_ListaTarefas;
    /// The hours-worked list (of HorasFatos).
    mv::data::DataSet* cdsHorasTrabalhadas = nullptr;
    /// The "Indicadores" page, and the events and hours tabs.
    TDashboardIndicadores* Indicadores = nullptr;
    TDashboardHorasFatos* HorasFatos = nullptr;

    mv::LayoutGroup* grpDashboard;
    mv::LayoutGroup* grpListagens;
    mv::LayoutGroup* grpIndicadores;

    TMvGrid* grdListaDDOProjetos;
    TMvGrid* grdListaDDOEtapas;
    TMvGrid* grdListaDDOProcesso;
    TMvGrid* grdListaDDOTarefas;
    TMvGrid* grdListaDDOMaioresEsperas;
    TMvGrid* grdFabrica_ListaMaquinas;
    TMvGrid* grdFabrica_ListaTarefas;
    TMvGridDBTableView* grdListaDDOProjetosGridDBTableView;
    TMvGridDBTableView* grdListaDDOEtapasGridTableView;
    TMvGridDBTableView* grdListaDDOProcessoGridDBTableView;
    TMvGridDBTableView* grdListaDDOTarefasDBTableView;
    TMvGridDBTableView* grdListaDDOMaioresEsperasDBTableView;
    TMvGridDBTableView* grdFabrica_ListaMaquinasDBTableView;
    TMvGridDBTableView* grdFabrica_ListaTarefasDBTableView;
    QLabel* lblTarefaAtual;
    mv::ImageList* imlStatusFabrica_ListaMaquinas;
    mv::ImageList* imlTarefaFixada;

    // filter panels
    QCheckBox *cbEmAbertoServicos, *cbProducaoServicos, *cbConcluidoServicos, *cbCanceladoServicos;
    QComboBox* cbxFiltroTempoServico;
    QCheckBox *cbEmAbertoOrdemServicos, *cbAprovadoOrdemServicos, *cbConcluidoOrdemServicos, *cbCancelarOrdemServicos;
    QComboBox *cbxFiltroTempoServicoOS, *cbxFiltroTempoOS;
    QCheckBox* cbAgruparServicosServicos;
    QCheckBox *cbEmAbertoProcessos, *cbAprovadoProcessos, *cbConcluidoProcessos, *cbCanceladoProcessos;
    QComboBox *cbxFiltroTempoPorServicoProcesso, *cbxFiltroTempoOSProcessos, *cbxFiltroTempoProcessos;
    QCheckBox* cbAgruparProcessoProdutivo;
    QCheckBox *cbEmAbertoApontamentoProcessos, *cbFinalizadosProcessos;

    QAction* actAtualizar;
    QAction* acnServicos;
    QAction* acnExibirEmTelaCheia;
    QAction* AcnAgrupar;
    QAction* acnPesquisar;
    QAction* acnExportar;
    QAction* acnSubirTarefa;
    QAction* acnDescerTarefa;
    QAction* acnFinalizarTarefa;
    QAction* acnFixarTarefa;
    QAction* acnLiberarTarefa;
    QAction* acnTravarMaquina;
    QAction* acnDestravarMaquina;
    QAction* acnAtualizarFila;
    QAction* acnIrParaServicoFila;
    QMenu* ppMServicos;

    /// F5: the Pareto when "Paradas" is in front, else the current list tab; then the grouping options.
    void actAtualizarExecute();
    /// Closes the dataset, sets its command text and opens it, with its controls disabled meanwhile.
    void AbrirConsulta(mv::data::DataSet& pDataSet, const QString& pSql);
    /// Runs a loader; its error reaches the caller with the prefix before the server's text.
    void ExecutarLoader(const QString& pPrefixo, const std::function<void()>& pLoader);
    void ConfigurarCamposAdicionais();

    void CarregarLista_Projetos();
    void CarregarLista_Etapas();
    void CarregarLista_Processo();
    void CarregarLista_Tarefas();
    void CarregarLista_MaioresEsperas();
    void CarregarLista_Maquinas();
    void CarregarLista_StatusTarefas();

    void acnSubirTarefaExecute();
    void acnDescerTarefaExecute();
    void acnFinalizarTarefaExecute();
    void acnFixarTarefaExecute();
    void acnLiberarTarefaExecute();
    void acnTravarMaquinaExecute();
    void acnDestravarMaquinaExecute();
    /// Drag over the queue: only over a data row that is not the dragged (focused) one.
    void grdFabrica_ListaTarefasDBTableViewDragOver(int pDataRow, bool& pAccept);
    void grdFabrica_ListaTarefasDBTableViewDragDrop(int pDataRow);
    /// Moves the queue's cursor to the task of that sequence; stays when there is none.
    void LocalizarTarefa(int pSeq);

    void IrParaServico_Projeto();
    void IrParaServico_Etapa();
    void IrParaServico_Processo();
    void IrParaServico_HorasTrabalhadas();
    void AbrirServicos();

    dashboard::TFiltroProjetos FiltroProjetos() const;
    dashboard::TFiltroEtapas FiltroEtapas() const;
    dashboard::TFiltroProcessos FiltroProcessos() const;

protected:
    void FormCreate() override;
    bool FormCloseQuery() override;

    // Hooks of the indicator, events, hours and outsourced pages.
    /// Creation steps 2 and 3: the date editors, then the Pareto's resource-group combo.
    virtual void CarregarCombo_GruposRecurso();
    /// Creation step 5: relevant events (after the lists).
    virtual void CarregarFatosRelevantes();
    /// Creation step 5: the counts and the charts, then the chart combos.
    virtual void CarregarIndicadores();
    /// Creation step 6: the first item of each chart combo.
    virtual void SelecionarPrimeirosItens();
    /// Creation step 7: the events date editor disabled, the Pareto title cleared.
    virtual void PrepararEventosEPareto();
    /// Creation step 9.
    virtual void CarregarHorasTrabalhadas();
    /// Creation step 10: the Pareto chart's popup.
    virtual void ConfigurarMenuGraficoPareto();
    /// The Pareto's refresh (its button, F5 on "Paradas", entering "Paradas").
    virtual void CarregarParetoParadas();
    /// Entering tab 6: the events machine combo.
    virtual void CarregarComboMaquinasFatos();
    /// Entering tab 8: the outsourced-service datasets and the list filter.
    virtual void AbrirTerceiros() {}

private:
    void CriarConexoesEDataSets(mv::net::SqlConnection* conexao);
    void CriarPaginas();
    void CriarListas();
    void CriarStatusFabrica();
    void CriarAcoes();
    TMvGrid* CriarLista(mv::LayoutGroup* pagina, const QString& nome, const QString& nomeVista, mv::data::DataSet* ds,
                        bool botoesServicos, TMvGridDBTableView*& vista);
    void AplicarAgrupamentos();
    void grpListagensTabChanged(int pIndex);
    void grpIndicadoresTabChanged(int pIndex);
    void ChamarFila(const QString& pMetodo, std::initializer_list<std::pair<const char*, QVariant>> pParametros);
    void ExecutarServicoRecalculo();
    void RecarregarEFocar(int pSeq);
    bool FilaVazia() const;
    TMvGridDBTableView* VistaDoPopup() const;
    void AjustarColunas(TMvGridDBTableView& vista);
    QString ParteOS(const mv::data::DataSet& ds) const;

    QHash<int, QString> m_camposAdicionais;
    mv::data::PacketDef m_estruturaFila; // the queue's fields, for its loads
};

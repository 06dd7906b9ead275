#pragma once
// The dashboard's "Indicadores" page: the shop counts, the seven weekly charts (levels of the
// program's grid on our chart view) with their combos filtering locally, the load copies with
// their flat references, the stop Pareto with its filters, and the chart menus. The statements
// come from IndicadoresConsultas with the day of the dashboard's clock; the window calls in from its hooks.

#include <QObject>
#include <QPointer>
#include <QString>
#include <initializer_list>
#include <utility>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QMenu;
class QPushButton;
class TFMDashboardProducao;
class TMvGrid;

namespace mv {
class GridDBChartView;
class LayoutGroup;
class ParetoChart;
} // namespace mv
namespace mv::data {
class DataSet;
}

class TDashboardIndicadores : public QObject {
    Q_OBJECT
public:
    /// Builds the page's controls into the window's indicator tabs.
    explicit TDashboardIndicadores(TFMDashboardProducao& pJanela);

    mv::data::DataSet *cdsPerformance, *cdsInfoDDO_Qtdes, *cdsEvolucaoTempoTakt, *cdsOEEMaquina, *cdsOEETipoServico,
        *cdsOEEEmpresa, *cdsCargaMaquina, *cdsCargaRecurso, *cdsCargaMaquinaAux, *cdsCargaRecursoAux, *cdsParetoParadas;
    QLabel *lblQtdeServico, *lblQtdeOrdemServico, *lblQtdeProcessoProdutivo;
    TMvGrid *grdPerformance, *grdEvolucaoTempoTakt, *grdOEEMaquina, *grdOEETipoServico, *grdOEEEmpresa,
        *grdCargaMaquinaGrupo, *grdCargaMaquinaRecurso;
    QComboBox *cmbEvolucaoTempoTaktTipoServico, *cmbOEEMaquina, *cmbOEETipoServico, *cmbCargaMaquinaTipoServico,
        *cmbCargaMaquinaPorMaquina;
    mv::ParetoChart* chartParadas;
    QPushButton* btAtualizar;
    QDateTimeEdit *edtDataInicio, *edtDataFinal;
    QComboBox *cbGrupoRecursos, *cbRecursos;
    QMenu *PopupMenuChart, *PopupMenuOEEServicos, *PopupMenuOEEGrpRecursos;

    /// The chart view of a grid.
    static mv::GridDBChartView* Grafico(const TMvGrid& pGrade);

    // creation (the window's steps 2, 3, 5, 6, 7, 10)
    void PrepararDatas();
    void CarregarCombo_GruposRecurso();
    void CarregarIndicadores();
    void SelecionarPrimeirosItens();
    void PrepararPareto();
    void ConfigurarMenuGraficoPareto();

    void CarregarInfoDDO_StatusFabrica();
    void CarregarIndicadores_Geral();
    void CarregarIndicadores_EvolucaoTempoTakt();
    void CarregarIndicadores_OEEMaquina();
    void CarregarIndicadores_OEETipoServico();
    void CarregarIndicadores_OEEEmpresa();
    void CarregarIndicadores_CargaMaquina();
    void CarregarIndicadores_CargaRecurso();
    void CarregarCombo_MaquinasOEE();
    void CarregarCombo_Maquinas();
    void CarregarCombo_TiposServico();

    void cbGrupoRecursosPropertiesCloseUp();
    /// Entering "Paradas": the Pareto with its current statement.
    void CarregarParetoParadas();
    /// "Atualizar(F5)" of the tab: the Pareto of the period and filters chosen.
    void btAtualizarClick();

    /// Copies a load result into its in-memory dataset: values rounded to whole numbers, every
    /// week of a key with its first week's minimum, maximum and middle.
    static void CopiarCarga(mv::data::DataSet& pOrigem, mv::data::DataSet& pDestino, const QString& pChave);

private:
    mv::data::DataSet* Consulta(const char* pNome, const char* pProvedor, bool pSistema = false);
    mv::data::DataSet* DataSetCarga(const char* pNome, const QString& pChave, const char* pLegendaChave);
    TMvGrid* CriarGrafico(mv::LayoutGroup* pPagina, const char* pNome, mv::data::DataSet* pDataSet, bool pColunas,
                          const QString& pCategoria, const QString& pLegendaCategoria,
                          std::initializer_list<std::pair<const char*, const char*>> pSeries, const QString& pTitulo,
                          QMenu* pMenu);
    QComboBox* CriarCombo(mv::LayoutGroup* pPagina, const char* pNome, const QString& pLegenda, mv::data::DataSet* pDataSet,
                          const QString& pCampo);
    QMenu* CriarMenu(const char* pNome, QComboBox* pCombo, const QString& pRodape);
    void PreencherCombo(QComboBox& pCombo, const QString& pSql);
    void CriarPaginas();
    void CriarParadas(mv::LayoutGroup* pPagina);

    TFMDashboardProducao& w;
    QPointer<TMvGrid> m_gradeDoMenu; // the grid the open chart menu was called over
};

#pragma once
// The dashboard's "Fatos Relevantes" and "Horas trabalhadas" tabs: the events of the period and
// machine chosen, and the time logs of a period (optionally of one employee and one service)
// with their total in the grid's footer. The window calls in from its hooks; statements come
// from IndicadoresConsultas, the chosen texts go as parameters.

#include <QObject>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class TFMDashboardProducao;
class TMvClientDataSet;
class TMvGrid;
class TMvGridDBTableView;
struct TCfgPesquisa;

namespace mv {
class DBButtonEdit;
class GridFooter;
class LayoutGroup;
} // namespace mv
namespace mv::data {
class DataSet;
}

class TDashboardHorasFatos : public QObject {
    Q_OBJECT
public:
    explicit TDashboardHorasFatos(TFMDashboardProducao& pJanela);

    // "Fatos Relevantes"
    mv::data::DataSet *cdsFatosRelevantes, *cdsMaquinasPesquisa;
    TMvGrid* grdFatosRelevantes;
    TMvGridDBTableView* grdFatosRelevantesDBTableView;
    QComboBox *cbFiltroData, *cbMaquinasFatos;
    QDateEdit* dtEdtFatosRelevantes;

    // "Horas trabalhadas"
    TMvClientDataSet *cdsHorasTrabalhadas, *cdsFuncionarioPesquisa;
    /// The service search's datasets: the service chosen is the current row of cdsPesquisaServico.
    TMvClientDataSet *cdsPesquisaServico, *cdsPesquisaServicoEtapa, *cdsPesquisaServicoProcesso;
    TMvGrid* gridHorasTrabalhadas;
    TMvGridDBTableView* gridHorasTrabalhadasDBTableView;
    mv::GridFooter* gridHorasTrabalhadasFooter;
    QDateEdit *edtDataInicialHorasTrabalhadas, *edtDataFinalHorasTrabalhadas;
    mv::DBButtonEdit *edtFuncionario, *edtServico;

    /// The editor's empty state: its lowest date, shown blank.
    static bool DataVazia(const QDateEdit& pEditor);

    void PrepararDatas();
    void PrepararEventos();
    void cbFiltroDataClick();
    void CarregarComboMaquinasFatos();
    void CarregarLista_FatosRelevantes();
    void CarregaHorasTrabalhadas();
    void PesquisarFuncionario();
    /// The service search ("Dashboard") with its three tabs, under a configuration.
    void PesquisarServicoCfg(const TCfgPesquisa& pCfg);
    void PesquisarServico();
    inline static const QString CamposPesquisaServico =
        QStringLiteral("N_OS,TITULO,DT_ENTRADA,DT_PREVISTA,PRIORIDADE,COD_CLIENTE,CLIENTE,STATUS_SERVICO,QTDE");

private:
    void CriarFatos(mv::LayoutGroup* pPagina);
    void CriarHoras(mv::LayoutGroup* pPagina);
    void FormatarHoras(mv::data::DataSet& pDataSet);

    TFMDashboardProducao& w;
};

#pragma once
// The dashboard's "Serviço de terceiros" tab: the outsourced-service requests with their dispatch
// and return state, filtered locally by rdPendentes and the service number, and the two undos
// ("Remover envio", "Remover recebimento"). Each undo reads the request and its process from the
// server by key just before editing them, so it acts on what the server holds now.

#include <QObject>

class QAction;
class QButtonGroup;
class QLineEdit;
class QMenu;
class TFMDashboardProducao;
class TMvClientDataSet;
class TMvGrid;
class TMvGridDBTableView;

namespace mv::data {
class DataSet;
}

class TDashboardTerceiros : public QObject {
    Q_OBJECT
public:
    /// Builds the tab in the dashboard's group "grpServicoTerceiros" and follows its tab changes.
    explicit TDashboardTerceiros(TFMDashboardProducao* pJanela);

    inline static const QString MensagemNaoEncontrado = QStringLiteral("O serviço de terceiro selecionado não foi encontrado.");

    mv::data::DataSet* cdsTerceiros;
    TMvClientDataSet* cdsTSERV_TE;
    TMvClientDataSet* cdsTPRO_PRO;
    mv::data::DataSet* cdsGrupoTerceiro;
    TMvGrid* grdServicoTerceiros;
    TMvGridDBTableView* grdServicoTerceirosDBTableView;
    QLineEdit* edtNServico;
    QButtonGroup* rdPendentes;
    QMenu* popupTerceiros;
    QAction* acnremoverEnvio;
    QAction* acnRemoverRecebimento;
    QAction* acnPesquisarTerceiros;

    /// Entering the tab: the lists opened, the filter applied.
    void AbrirTerceiros();
    void CarregarLista_Terceiros();
    void RemoverEnvio();
    void RemoverRecebimento();

private:
    /// The request and process of the focused row, read from the server; false (after telling
    /// the user and refreshing the list) when the request is gone.
    bool LerPedidoEProcesso();
    /// Applies the request, then the process; a refusal is shown with the server's text.
    void Aplicar();
    void AtualizarLista();

    TFMDashboardProducao* FJanela;
};

#pragma once
// The dashboard's "Serviço de terceiros" tab: the outsourced-service requests with their dispatch
// and return state, filtered locally by rdPendentes and the service number, and the two undos
// ("Remover envio", "Remover recebimento"). Each undo reads the request and its process from the
// server by key just before editing them, so it acts on what the server holds now.

#include <QObject>
#include <QString>
#include <functional>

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
    /// The ellipsis of edtNServico.
    QAction* acnPesquisarServicoTerceiros;

    /// The dashboard's service search (its PesquisarServico): runs the search dialog and gives the
    /// CODIGO of the service search's current row as text, a null text when it has none. Until the
    /// dashboard sets it the ellipsis does nothing.
    std::function<QString()> PesquisarServico;

    /// Entering the tab: the lists opened, the filter applied.
    void AbrirTerceiros();
    void CarregarLista_Terceiros();
    void RemoverEnvio();
    void RemoverRecebimento();
    /// The ellipsis of edtNServico: runs PesquisarServico and shows the service chosen.
    void edtNServicoPropertiesButtonClick();

private:
    /// The request and process of the focused row, read from the server; false (after telling
    /// the user and refreshing the list) when the request is gone.
    bool LerPedidoEProcesso();
    /// Applies the request, then the process; a refusal is shown with the server's text.
    void Aplicar();
    void AtualizarLista();

    TFMDashboardProducao* FJanela;
};

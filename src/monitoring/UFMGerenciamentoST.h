#pragma once
// "Gerenciamento de ST": the planner picks outsourced-service requests from the pending list of
// a tab ("Pendentes para envio", "Pendentes para recebimento") into the selected list, then sends
// them to a supplier or confirms their receipt. Moved rows are hidden by a local mark that is
// never applied; the requests and their processes are read from the server by key just before a
// send or receipt, and a refused apply leaves nothing pending.

#include "TerceirosFiltros.h"
#include "UFMDBMdiChild.h"

#include <QString>
#include <QVariant>

class QComboBox;
class QLineEdit;
class QPushButton;
class TMvGrid;
class TMvGridDBTableView;

namespace mv {
class GridRowChecks;
class LayoutGroup;
} // namespace mv
namespace mv::data {
class DataSet;
class DataSource;
} // namespace mv::data

class TFMGerenciamentoST : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMGerenciamentoST(QWidget* AOwner = nullptr);

    inline static const QString MensagemFornecedorNaoIdentificado =
        QStringLiteral("Parceiro de negócio não identificado: escolha o fornecedor pela pesquisa!");

    int fTab = terceiros::abEnvio;

    mv::data::DataSet* cdsPendentes;
    mv::data::DataSet* cdsSelecionados;
    TMvClientDataSet* cdsProPro;
    TMvClientDataSet* cdsParceiroNegocio;
    mv::data::DataSet* cdsParceiros; ///< the supplier combos' own list
    mv::data::DataSet* cdsGrupoTerceiro;
    mv::data::DataSet* cdsTServe_TeEnviar;
    TMvClientDataSet* cdsOs;
    TMvClientDataSet* cdsOsAux;
    mv::net::ProviderConnection* dspSistema;
    mv::data::DataSource* dscPendentes;
    mv::data::DataSource* dscSelecionados;
    mv::data::DataSource* dscTServe_TeEnviar;

    QAction* acnEnviar;
    QAction* acnReceber;
    QAction* acnCancela;
    QAction* acnSelecionar;
    QAction* acnVoltar;
    QAction* acnPesquisa;
    QAction* acnClientePesquisa;
    QAction* acnPesquisarServico; ///< the ellipsis of both "Pesquisa por serviço" fields

    mv::LayoutGroup* dxLayoutGroup2;
    TMvGrid* gridPendEnvio;
    TMvGrid* gridSelEnvio;
    TMvGrid* gridRecPendentes;
    TMvGrid* gridRecSelecionado;
    QComboBox* cbParceiros;
    QComboBox* cbGrupos;
    QComboBox* cbPNegocio;
    QComboBox* cbGrupoTerceiro;
    QLineEdit* edtBtnPesquisarEnv;
    QLineEdit* edtBtnPesquisarRec;

    /// The row check boxes of a grid's view.
    mv::GridRowChecks* Marcas(TMvGrid* pGrade) const;

    void MoverParaSelecionados(TMvGrid* pGrade);
    void DevolverAosPendentes(TMvGrid* pGrade);
    void CancelarSelecao();
    void acnPesquisaExecute();
    void acnEnviarExecute();
    void acnReceberExecute();
    /// The service search; the visible tab's service field gets the service last chosen (empty: none).
    void PesquisarServico();
    /// The supplier search; true when a partner was chosen.
    bool PesquisarParceiro(const QString& APredicado);
    void CamposPesquisa(QString& pCampos) override;
    void AtualizarEstadoAcoes() override;

protected:
    void FormCreate() override;

private:
    TMvGrid* CriarGrade(mv::LayoutGroup* pGrupo, const QString& pNome, mv::data::DataSource* pFonte,
                        const QList<QPair<QString, QString>>& pColunas);
    void CriarAba(int pAba);
    void dxLayoutGroup2TabChanged(int pIndex);
    void AplicarFiltroPendentes(const QString& pFiltro);
    void LimparSelecionados();
    /// The local mark of the pending list's display row (its filter off).
    void MarcarPendente(int pLinha, int pValor);
    /// Marks the pending rows of these keys (in any filter) with pValor.
    void MarcarPendentes(const QList<QVariantList>& pChaves, int pValor);
    void RemarcarSelecionados();
    QList<terceiros::TChaveServico> ChavesSelecionadas() const;
    void LerPorChave(const QList<terceiros::TChaveServico>& pChaves);
    void ResolverFornecedor();
    /// Both applies; a refusal cancels what is pending and is shown with the server's text.
    bool AplicarServicosEProcessos();
    void DescartarPendencias();
    TMvGrid* GradePendentes() const { return fTab == terceiros::abEnvio ? gridPendEnvio : gridRecPendentes; }
    TMvGrid* GradeSelecionados() const { return fTab == terceiros::abEnvio ? gridSelEnvio : gridRecSelecionado; }

    // the supplier last chosen in the search, so that its code goes with its name
    qint64 FCodFornecedorPesquisa = -1;
    QString FFornecedorPesquisa;
};

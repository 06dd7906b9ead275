#pragma once
// The service editor window ("Serviços"): the record window over TSMProjeto with the service's
// header, the pages "Os's" (the Gantt of the orders), "Composição" (orders and their processes)
// and "BurnDown". Its rules live in TProjetoController; the window binds its views to the
// controller's datasets and answers the controller's questions to the screen.

#include "ProjetoController.h"
#include "UFMDBMdiChild.h"

#include <memory>

class QLineEdit;
class ProjetoGantt;
class TFrameBurndown;
class TMvGantt;
class QToolButton;
class QVBoxLayout;
class TMvGrid;
class TPainelAndamento;
class TPainelProcesso;
class TPainelServTerceiro;
class TProjetoAcoes;
class TProjetoCabecalho;
class TProjetoDetalhes;
class TPaineisComposicao;

namespace mv {
class DBEdit;
class LayoutGroup;
} // namespace mv

class TFMProjeto : public TFMDBMdiChild {
    Q_OBJECT
public:
    explicit TFMProjeto(QWidget* AOwner = nullptr);
    ~TFMProjeto() override;

    TProjetoController* Controller() const { return m_controller.get(); }

    /// The header: number, title, delivery date, partner, status, completion.
    TProjetoCabecalho* Cabecalho;
    /// The page "Detalhes" with the additional fields.
    TProjetoDetalhes* Detalhes;
    /// The quantity editor: its text goes into QTDE before every post of the service.
    QLineEdit* edtQuantidade;

    mv::LayoutGroup* PageControl1;
    mv::LayoutGroup* tabOss;
    mv::LayoutGroup* tabComposicao;
    mv::LayoutGroup* tabDetalhes;
    /// "Resumo Serviço": built, never shown.
    mv::LayoutGroup* tabResumoServico;
    mv::LayoutGroup* tabBurndown;
    /// Holds the Gantt of the orders.
    QVBoxLayout* lytGantt;
    TMvGantt* ganttEtapas;
    /// The Gantt page's rules over the controller's orders and mirror.
    ProjetoGantt* Gantt() const { return m_gantt.get(); }
    /// The editor's own actions ("Importar", "Dados", the order actions).
    TProjetoAcoes* Acoes() const { return m_acoes; }
    TFrameBurndown* frmBurndown;
    /// Captioned "Composição" while expanded, without caption while collapsed.
    mv::LayoutGroup* grpComposicao;
    /// Its button: checked while expanded.
    QToolButton* btnExpandirComposicao;
    /// What the group holds: the order and process rows and the panels under them.
    mv::LayoutGroup* grpComposicaoItens;
    void ExpandirComposicao(bool pExpandido);
    /// The rows of the order grid and of the process grid, with the panels beside them.
    mv::LayoutGroup* grpEtapas;
    mv::LayoutGroup* grpProcessos;
    /// The sketch, drawings, attachments, notes, summaries and instructions.
    TPaineisComposicao* Paineis = nullptr;
    mv::LayoutGroup* grpAndamento;
    TMvGrid* grdEtapas;
    TMvGrid* grdProcessos;
    mv::data::DataSource* dsEtapa;
    mv::data::DataSource* dsProcesso;
    mv::data::DataSource* dsEtapasMem;
    /// The time logs of the focused process, and the outsourced panel of a process of group 1.
    TPainelAndamento* pnlAndamento = nullptr;
    TPainelServTerceiro* pnlServTerceiro = nullptr;
    /// The "Processo" group beside the process grid, for a process outside group 1.
    mv::LayoutGroup* grpProcesso = nullptr;
    TPainelProcesso* pnlProcesso = nullptr;

    void Novo() override;
    /// The server copies the service ("TSMProjeto.Duplicar"); the window then shows the copy.
    void Duplicar() override;
    void Editar() override;
    void Excluir(const QString& pMensagem) override;
    void Gravar() override;
    void Cancelar() override;
    void Anterior() override;
    void Posterior() override;
    void Ultimo() override;
    void Atualizar() override;
    void Pesquisar() override;
    void CamposPesquisa(QString& pCampos) override;
    /// Shows the additional fields the settings configure and collects their search fields.
    void ConfigurarCamposAdicionais();
    int PaginaBurndown() const;
    void TituloPesquisa(QString& pTitulo) override;
    /// After the base's rules: the editor's own actions.
    void AtualizarEstadoAcoes() override;

protected:
    void FormCreate() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dscCadastroDataChange() override;

private:
    /// The Gantt's ribbon group "Dados", its tree's popup, the order grid's delete.
    void CriarAcoesGantt();
    class Tela;
    friend class Tela;
    std::unique_ptr<Tela> m_tela;
    std::unique_ptr<TProjetoController> m_controller;
    std::unique_ptr<ProjetoGantt> m_gantt;
    TProjetoAcoes* m_acoes = nullptr;
    bool m_mostrado = false;
    /// The focused order's predecessor text as the Gantt last had it.
    QString m_predecessorasMostradas;
    bool m_aplicandoPredecessoras = false;
};

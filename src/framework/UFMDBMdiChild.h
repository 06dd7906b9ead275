#pragma once
// The data-bound record window every register stands on: one client dataset of the server
// (cdsCadastro) with the eleven record actions, their state following the dataset's, and the
// record operations as virtual steps descendants extend. A descendant declares in its
// constructor the provider, table, key, nested details, fields and layout.

#include "DataSource.h"
#include "Exceptions.h"
#include "ProviderConnection.h"
#include "UFMMdiChild.h"
#include "Zarvik.Melvane.ClientDataSet.h"

namespace mv {
/// An operation a window was expected to provide and did not.
class EAbstractError : public Exception {
public:
    EAbstractError() : Exception(QStringLiteral("Abstract Error")) {}
};
} // namespace mv

/// The controls of a record's dataset and of its whole nested tree off (false) or on (true).
void HabilitarControlesArvore(TMvClientDataSet& pCadastro, bool pHabilitar);

class TFMDBMdiChild : public TFMMdiChild {
    Q_OBJECT
public:
    explicit TFMDBMdiChild(QWidget* AOwner = nullptr);

    inline static const QString MensagemExcluirPadrao = QStringLiteral("Deseja realmente excluir o registro selecionado?");

    TMvClientDataSet* cdsCadastro;
    mv::data::DataSource* dscCadastro;
    mv::net::ProviderConnection* dspPrincipal;

    QAction* acnNovo;
    QAction* acnEditar;
    QAction* acnExcluir;
    QAction* acnDuplicar;
    QAction* acnGravar;
    QAction* acnCancelar;
    QAction* acnAnterior;
    QAction* acnPosterior;
    QAction* acnUltimo;
    QAction* acnAtualizar;
    QAction* acnPesquisar;
    mv::RibbonBar* barEdicao;
    mv::RibbonBar* barNavegacao;

    /// The delete question; empty: MensagemExcluirPadrao.
    QString MenssagemExcluir() const { return Fmensagem; }
    void setMenssagemExcluir(const QString& pTexto) { Fmensagem = pTexto; }
    bool ExibirCampoCodigoPesquisa = true;

    virtual void Novo();
    virtual void Editar();
    virtual void Excluir(const QString& pMensagem);
    virtual void Duplicar();
    virtual void Gravar();
    virtual void Cancelar();
    virtual void Anterior();
    virtual void Posterior();
    virtual void Ultimo();
    virtual void Atualizar();
    virtual void Pesquisar();
    virtual void ConfirmarEdicaoAtiva();
    virtual void AtualizarEstadoAcoes();
    virtual void HabilitarControles(bool pHabilitar);
    /// The searchable fields, comma-separated; the base raises EAbstractError.
    virtual void CamposPesquisa(QString& pCampos);
    virtual void TituloPesquisa(QString& pTitulo);
    virtual void DescricaoPesquisa(QString& pDescricao);

    /// Whether the last Gravar failed (the record is then editing again with its values).
    bool GravacaoFalhou() const { return FGravacaoFalhou; }

    void acnAtualizarExecute();

protected:
    /// A descendant's reaction to a change of the current record; the base does nothing.
    virtual void dscCadastroDataChange() {}
    void dscCadastroStateChange();

    void afterConstruction() override;
    bool FormCloseQuery() override;
    void showEvent(QShowEvent* event) override;

    bool FCdsAtivoENavegando = false;
    bool FCdsAtivoEEditando = false;
    QString Fmensagem;
    bool FGravacaoFalhou = false;

private:
    /// Opens the server connection when it is closed.
    void Conectar();
    mv::net::SqlConnection* Conexao() const;
    /// Runs `fn` with the data-aware controls disabled, enabling them again in every case.
    template <class F>
    void ComControlesDesabilitados(F fn);
};

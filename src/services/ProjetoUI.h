#pragma once
// What the service editor's rules ask of the screen: the dialogs, the lock overlay, pumping
// events, the few editors whose text the rules read, and the views they suspend. The window
// implements it over its widgets; headless, the defaults keep the editor texts in members, show
// dialogs through the program's message dialogs (scripted in tests) and do nothing else.

#include <QString>
#include <optional>

class QDialog;
class TMvClientDataSet;

enum class TPaginaProjeto { Oss, Composicao, Burndown };

/// What the drawing-revision dialog hands back on Ok.
struct TEscolhaRevisao {
    QString Revision;
    /// Take the realised hours of the source processes as the planned hours.
    bool HorasRealizadasAsPrevistas = false;
    QString CodigoOSCompleto;
    int QtdePecas = 0;
};
/// The revision dialog's outcome: nothing to choose (its ShowRevisions refused the list), Cancel, or Ok.
enum class TResultadoRevisao { NadaAEscolher, Cancelada, Escolhida };

class TProjetoUI {
public:
    virtual ~TProjetoUI();

    // Dialogs.
    virtual bool Confirmar(const QString& pMensagem);
    virtual void Informar(const QString& pMensagem);
    virtual void Avisar(const QString& pMensagem);
    virtual void Erro(const QString& pMensagem);
    /// A one-line text typed by the user; false when cancelled (headless: always false).
    virtual bool InputBox(const QString& pTitulo, const QString& pTexto, QString& pValor);
    /// The file chosen to open or to save; empty when cancelled (headless: always empty).
    virtual QString AbrirArquivo(const QString& pTitulo, const QString& pFiltro);
    virtual QString SalvarArquivo(const QString& pTitulo, const QString& pFiltro, const QString& pNome);
    /// Runs a sub-dialog modally and returns its result (headless: QDialog::Rejected, not shown).
    virtual int ExecutarModal(QDialog& pDialogo);
    /// The drawing-revision dialog over the server's revisions text (headless: nothing to choose).
    virtual TResultadoRevisao EscolherRevisaoDesenho(const QString& pRevisoes, const QString& pDesenho, TEscolhaRevisao& pEscolha);
    /// The split dialog over the current order: the new order's pieces; nullopt on Cancel (headless: Cancel).
    virtual std::optional<int> QuantidadeNovaEtapa(TMvClientDataSet& pEtapa);

    // The window's lock overlay and the event pump it allows.
    virtual void Bloquear(const QString& pMensagem);
    virtual void Desbloquear();
    virtual void ProcessarEventos() {}

    /// The focused editor writes its value into its field.
    virtual void ConfirmarEdicaoAtiva() {}
    /// The text of the service quantity editor, which the save reads into QTDE.
    virtual QString TextoQuantidade() const { return m_textoQuantidade; }
    virtual void DefinirTextoQuantidade(const QString& pTexto) { m_textoQuantidade = pTexto; }
    virtual bool QuantidadeComFoco() const { return false; }
    virtual void FocarTitulo() {}

    virtual void SelecionarPagina(TPaginaProjeto) {}
    /// Collapses the time-log group ("Andamento") and, with pInstrucoes, the instruction group.
    virtual void RecolherGrupos(bool pInstrucoes = false) { (void)pInstrucoes; }
    /// Whether the "Composição" group is expanded (its process is synchronised before a save).
    virtual bool ComposicaoExpandida() const { return true; }
    virtual void HabilitarImportar(bool) {}

    /// Begin and end an update of the Gantt, the order and process grids and their views.
    virtual void IniciarAtualizacao() {}
    virtual void FinalizarAtualizacao() {}
    /// The focused rows of the order and process grids, kept across a save.
    virtual void LembrarLinhasFocadas() {}
    virtual void RestaurarLinhasFocadas() {}
    /// Focus the Gantt tree on the row of that number (0-based), scrolling when it is far down.
    virtual void FocarLinhaGantt(int) {}
    /// The process grid's sequence column is typed in (true) or read-only and skipped (false).
    virtual void PermitirEditarSequencia(bool) {}
    /// A new process got its sequence: the process grid's focus moves one column right.
    virtual void AvancarColunaSequencia() {}

private:
    QString m_textoQuantidade;
};

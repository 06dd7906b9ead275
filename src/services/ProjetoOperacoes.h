#pragma once
// The service editor's operations on a whole service or order: duplicating the service on the
// server, splitting an order in two, the imports (orders of another service, orders or services
// from a spreadsheet), the service search by number, and the allocation to the planning queues.
// Each leaves the window unlocked, the controls on and the mirror in its normal mode on every way
// out. Dialogs go through the editor's screen port; the Gantt through the hooks below.

#include <QString>
#include <QVariant>
#include <functional>

class TProjetoController;

class TProjetoOperacoes {
public:
    explicit TProjetoOperacoes(TProjetoController& pController);

    static inline const QString MsgEtapaInvalida = QStringLiteral("Necessário selecionar uma etapa válida!");
    static inline const QString MsgQuantidadeDivisao =
        QStringLiteral("Para dividir uma etapa é necessário que a mesma possua quantidade maior que 1!");

    /// The Gantt's selected task located in the mirror (its LocateSelectedTaskIndex); false when none.
    std::function<bool()> OnLocalizarTarefaSelecionada;
    /// Rebuilds the Gantt's links from the mirror's predecessor texts.
    std::function<void()> OnAplicarPredecessoras;

    /// "Duplicar-Ctrl+D": asks, reads the quantity, has the server copy the service and shows the copy.
    void Duplicar();
    /// "Dividir Etapa": the selected order keeps its pieces less N; a copy of it gets N.
    void DividirEtapaSelecionada();
    /// The times of every process of the order with that PRJ_ID for that quantity.
    void RecalcularProcessosEtapa(const QVariant& pPrjId, double pQuantidade);
    /// "Importar de projetos...": orders of another service appended to this one.
    void ImportarProjeto();
    /// "Importar ordens de arquivos...": orders from a spreadsheet.
    void ImportarOrdensArquivo();
    /// "Importar serviços de arquivos...": services from a spreadsheet, the imported one then saved.
    void ImportarServicoArquivo();
    /// Selects the service whose CODIGO is the number in pTexto; true when one was selected.
    bool PesquisarProjeto(const QString& pTexto);
    /// "Alocar projeto": the completion figures (when the service has a title), then the queues.
    void AlocarProjeto();

private:
    void AplicarPredecessoras();
    TProjetoController& m_c;
};

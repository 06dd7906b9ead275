#pragma once
// The panels of the "Composição" page beside the grids: the order's details (sketch, drawings,
// attachments, notes and the order summary chart) and the instruction files of the process; the
// summary chart of the service for the hidden "Resumo Serviço" page; and their enabling, which
// follows the orders and processes the service has.

#include <QObject>

class QAction;
class QChartView;
class QWidget;
class TFMProjeto;
class TMvAnexo;
class TProjetoController;

namespace mv {
class DBImage;
class DBMemo;
class LayoutGroup;
namespace data {
class DataSource;
}
} // namespace mv

/// "Carregar": the chosen JPEG into the order's CROQUI (the order edited when it is not);
/// false when no file was chosen.
bool CarregarCroqui(TProjetoController& pController, mv::DBImage& pImagem);
/// "Limpar": asks "Deseja realmente excluir este croqui?" when there is a sketch; Yes clears it.
void LimparCroqui(TProjetoController& pController, mv::DBImage& pImagem);
/// Writes the chart's picture as JPEG data to a name asked through the controller's screen;
/// false when no name was given.
bool SalvarGraficoJPG(TProjetoController& pController, QWidget& pGrafico);

class TPaineisComposicao : public QObject {
    Q_OBJECT
public:
    /// Builds the order's details into `pEtapas` (the row of the order grid), the instructions
    /// into `pProcessos` (the row of the process grid) and the service summary into the window's
    /// "Resumo Serviço" page.
    TPaineisComposicao(TFMProjeto& pJanela, mv::LayoutGroup& pEtapas, mv::LayoutGroup& pProcessos);

    mv::LayoutGroup* pgcDetalhesEtapa;
    mv::LayoutGroup* tabCroqui;
    mv::LayoutGroup* tabDesenhos;
    mv::LayoutGroup* tabAnexos;
    mv::LayoutGroup* tabObservacao;
    mv::LayoutGroup* tabResumoEtapa;
    mv::LayoutGroup* grpInstrucao;
    mv::DBImage* imgCroqui;
    QAction* acnCroquiCarregar;
    QAction* acnCroquiLimpar;
    TMvAnexo* pnlDesenhos;
    TMvAnexo* pnlAnexos;
    TMvAnexo* pnlInstrucao;
    mv::DBMemo* memObservacao;
    QChartView* chtResumoEtapa;
    QChartView* chtResumoServico;
    QAction* acnSalvarJPG;

    /// While the service is being edited only: "Carregar" and "Limpar".
    void AtualizarEstadoAcoes(bool pEditando);
    /// The idle rule: the order's panels with orders, the instructions with processes.
    void AtualizarPaineis(bool pTemEtapas, bool pTemProcessos);

private:
    TMvAnexo* anexo(const char* pNome, const QString& pFiltro, bool pVisivelLumbra);
    /// The popup of the drawings and attachments: "Exibir em tela cheia", "Exportar para PDF".
    void menuArquivos(TMvAnexo& pPainel);
    QChartView* grafico(const char* pNome);
    TFMProjeto& m_janela;
    TProjetoController& m_controller;
};

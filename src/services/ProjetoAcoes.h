#pragma once
// The service editor's own actions: the "Importar" sub-menu of the edit group, the "Dados" group
// ("Alocar projeto", the Gantt's scales, zoom and range), the order actions of the Gantt's popup
// and the order grid's "Pesquisar desenho"; and their enabled states. The states are read from
// the window's datasets in memory only: no update makes a server call.

#include <QObject>

class QAction;
class QMenu;
class QTimer;
class TFMProjeto;
struct TCfgPesquisa;

class TProjetoAcoes : public QObject {
    Q_OBJECT
public:
    /// Builds the actions and their buttons; call in the window's constructor.
    explicit TProjetoAcoes(TFMProjeto& pJanela);

    QAction* acnImportar;
    QMenu* mnuImportar;
    QAction* acnImportarProjeto;
    QAction* acnImportarOrdensArquivo;
    QAction* acnImportarProdutoArquivo;
    QAction* acnImportarServicoArquivo;
    QAction* acnImportarComposicaoDesenho;
    QAction* acnAlocarProjeto;
    QAction* acnDividirEtapa;
    QAction* acnAddEtapa;
    QAction* acnDelEtapa;
    QAction* acnFiltroAvancado;
    QAction* Action1;
    QAction* Action2;
    QAction* Action3;
    QAction* Action4;
    QAction* acnZoomIn;
    QAction* acnZoomOut;
    QAction* acnVisaoInicial;
    QAction* acnDataAtual;
    QAction* actDisableRangeCtrl;
    QAction* actGridEtapaPesqDesenho;
    /// The order grid's own "Adicionar", "Excluir", "Localizar" and "Exportar".
    QAction* actGridEtapaAdd;
    QAction* actGridEtapaDel;
    QAction* actGridEtapaLocalizar;
    QAction* actGridEtapaExportar;

    /// Once the grids are loaded: "Pesquisar desenho" in the order grid's popup.
    void FormCreate();
    /// After the base's rules, on every state change of the service.
    void AtualizarEstadoAcoes();
    /// The action list's update and the idle handler (E, G, H, N, A); nothing while the order
    /// dataset is closed.
    void AtualizarAcoes();

    /// "Pesquisar-F5": the search over services, orders and processes with `pCfg`; on Ok the
    /// Gantt shows the service chosen. True when one was chosen.
    bool AbrirPesquisaProjeto(const TCfgPesquisa& pCfg);
    /// The drawing search over the orders, on the focused order's drawing number.
    void PesquisarDesenho();

private:
    /// Runs the order grid's standard action of that caption, as its own button does.
    void AcaoGradeEtapa(const QString& pCaption);
    QAction* criar(const char* nome, const char* caption, int imagem, const QString& categoria);
    TFMProjeto& m_janela;
    QTimer* m_ocioso;
};

#pragma once
// The service editor without its widgets: the nested dataset tree of a service (orders,
// processes, instruction files, drawings, attachments, outsourced requests, the completion row),
// the side datasets, the mirror of the orders that feeds the Gantt, the window's state, and the
// record operations with their rules (open with a parameter, navigation, refresh, new, edit,
// save, cancel, delete). Dialogs, the lock overlay and the views go through TProjetoUI, so every
// rule runs against the server without a window; TFMProjeto binds its views to this object.
//
// The units of the orders and processes and of the Gantt binding add their handlers to the
// datasets' events with AdicionarEvento (after the controller's own) and fill the hooks below.

#include "DataSet.h"
#include "ProjetoUI.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "uInterceptorMemtable.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mv::net {
class ProviderConnection;
class SqlConnection;
} // namespace mv::net

/// Runs `pHandler` after whatever the event already runs.
void AdicionarEvento(mv::data::DataSetEvents::Handler& pEvento, mv::data::DataSetEvents::Handler pHandler);

/// The 28 columns of the orders' mirror (MemTbEtapas), SUBTITULO last, with the calculated
/// TASK_CAPTION and OS_PERCENTUAL whose values the table's owner fills.
void DeclararColunasEspelhoEtapas(TFDMemTable& pTabela);

class TProjetoEtapas;
class TProjetoOperacoes;
class TProjetoComposicaoDesenho;

class TProjetoController : public QObject {
    Q_OBJECT
public:
    /// Stands on the record window's service dataset and its provider connection (server class
    /// TSMProjeto); the other provider connections share its server connection.
    TProjetoController(TMvClientDataSet& pCadastro, mv::net::ProviderConnection& pPrincipal, TProjetoUI& pUI,
                       QObject* parent = nullptr);
    ~TProjetoController() override;

    TProjetoUI& UI() const { return m_ui; }
    mv::net::SqlConnection* Conexao() const;

    // The record tree.
    TMvClientDataSet* const cdsCadastro;
    TMvClientDataSet* cdsEtapa;
    TMvClientDataSet* cdsProcesso;
    TMvClientDataSet* cdsInstrucao;
    TMvClientDataSet* cdsDesenhos;
    TMvClientDataSet* cdsAnexos;
    TMvClientDataSet* cdsServ_te;
    /// Read-only: never cloned, left out of the delete cascade, never in a delta.
    TMvClientDataSet* cdsPercProjeto;

    // Provider connections: TSMProjeto (the window's), TSMConfiguracao, TSMSistema.
    mv::net::ProviderConnection* const dspPrincipal;
    mv::net::ProviderConnection* dspConfiguracao;
    mv::net::ProviderConnection* dspSistema;

    // Look-up and side datasets.
    mv::data::DataSet* cdsGrupoRecurso;
    TMvClientDataSet* cdsRecurso;
    mv::data::DataSet* cdsPercConclusao;
    TMvClientDataSet* cdsCliente;
    TMvClientDataSet* cdsParceiroNegocio;
    mv::data::DataSet* cdsGrupoTerceiros;
    mv::data::DataSet* cdsReferencia;
    mv::data::DataSet* cdsCamposAdicionais;
    TMvClientDataSet* cdsAndamento;
    mv::data::DataSet* cdsHsRealizadas;
    TMvClientDataSet* cdsTKPIPRO_PRO;
    TMvClientDataSet* cdsProduto;
    TMvClientDataSet* cdsSetupRealizado;
    mv::data::DataSet* mtbBurndownSerieIdeal;
    /// The mirror of cdsEtapa (its 28 columns, SUBTITULO last), source of the Gantt.
    TFDMemTable* MemTbEtapas;

    /// The rules of the orders and processes (ProjetoEtapas).
    TProjetoEtapas* Etapas = nullptr;
    /// Duplication, split, imports and allocation (ProjetoOperacoes).
    std::unique_ptr<TProjetoOperacoes> Operacoes;
    /// The drawing composition import (ProjetoComposicaoDesenho).
    std::unique_ptr<TProjetoComposicaoDesenho> ComposicaoDesenho;

    // Window state (the lock of the quantity walk, the outsourced days, the resource picked and
    // the request lock are the rules' own: Etapas).
    struct TEtapaExcluida {
        int COD_OS;
        int COD_OS_AUX;
    };
    struct TServTerExcluido {
        int COD_OS;
        int COD_OS_AUX;
        int COD_SERV_TERCEIRO;
    };
    QString XCamposAdd;
    /// Orders and outsourced processes deleted since the last save; empty optional: none yet.
    std::optional<std::vector<TEtapaExcluida>> CacheEtapasExcluidas;
    std::optional<std::vector<TServTerExcluido>> CacheServTerExcluidos;
    bool PermiteEditarSeqProcesso = false;
    /// True inside the screen update bracket (long walks over the rows run inside it).
    bool xbeginUpdateTela = false;
    QDateTime xMinDate;
    bool FDeleted = false;

    // Hooks filled by the Gantt binding and by the orders and processes unit.
    /// Moves the Gantt to the earliest start of the orders.
    std::function<void()> OnPosicionarGanttInicio;
    /// The predecessor text the Gantt holds for that task index (read by the save after a deletion).
    std::function<QString(int pTaskIndex)> OnTextoPredecessorasGantt;
    /// After the mirror was refilled from the orders (the Gantt rebuilds its links).
    std::function<void()> OnEspelhoRecarregado;
    /// Loads the resource list with the alternative resources.
    std::function<void()> OnCarregarRecursos;

    // Life cycle.
    void FormCreate();
    /// The show: with a pending parameter ("57|002|8812") opens that service, order and process.
    void FormShow(const std::optional<QString>& pParametro = std::nullopt);
    void FormClose();

    // Record operations.
    void Novo();
    void Editar();
    /// The whole save road; false when nothing was saved (the tree then keeps every edit).
    bool acnGravarExecute();
    void Cancelar();
    void acnExcluirExecute();
    void Anterior();
    void Posterior();
    void Ultimo();
    void Atualizar();
    /// The service search (`pPesquisa` runs the dialog): the mirror reloaded from the service chosen.
    void PesquisarServico(const std::function<void()>& pPesquisa);
    bool Gravando() const { return m_gravando; }

    // Rules the other units call.
    void HabilitarControles(bool pHabilitar);
    void IniciarAtualizacaoTela();
    void FinalizarAtualizacaoTela();
    void SalvarPosicoes();
    void RestaurarPosicoes();
    /// The COD_OS_COMPLETO of every order without description.
    QStringList EtapasSemDescricao();
    void SincronizarProcessoEtapa();
    void AbrirPercentuaisConclusao();
    void CarregarPermissaoSeqProcesso();
    void PosicionarGanttInicio();
    /// Reloads the mirror from the orders and sets the normal mode.
    void RecarregarEspelho();
    /// Copies into the mirror only the orders that changed; false (nothing done) when the orders
    /// themselves differ from the mirror's.
    bool AtualizarEspelhoAlterado();
    static QString DescricaoStatusServico(int pCodStatus);
    /// "57/001": the service number, "/" and the order code with at least three digits.
    static QString CodigoOSCompleto(const QString& pNOS, int pCodigo);
    /// Notes a deleted order for the save (once per order).
    void AdicionarEtapaExcluida(int pCodOS, int pCodOSAux);
    /// A server method of the window's connection with its parameters by name; its integer result.
    qint64 ChamarMetodo(const QString& pMetodo, std::initializer_list<std::pair<const char*, QVariant>> pParametros);
    /// RetornarQuantidadeApontamentos of a service (s,0,0), an order (s,o,0) or a process (s,o,p).
    int QuantidadeApontamentos(int pCodOS, int pCodOSAux, int pCodProPro);

private:
    void CriarDataSets();
    void DeclararCampos();
    void LigarEventos();

    void cdsCadastroNewRecord();
    void cdsCadastroAfterInsert();
    void cdsCadastroBeforePost();
    void cdsCadastroBeforeDelete();
    void cdsCadastroAfterOpen();
    void cdsCadastroAfterScroll();
    void cdsEtapaGetIncrement(bool& Handled, int& Value);
    void cdsEtapaNewRecord();
    void cdsEtapaCalcFields();
    void cdsEtapaBeforeDelete();
    void cdsEtapaAfterDelete();
    void cdsProcessoNewRecord();
    void cdsServ_teNewRecord();
    void MemTbEtapasCalcFields();
    double PercentualEtapa(const mv::data::DataSet& pEtapa) const;
    void PropagarDataEntrega();

    void Conectar();
    /// Posts the service and applies the tree; false when refused or failed (message shown, the
    /// tree back in edit state with its changes). The saved key is stored for the reload.
    bool GravarBase();
    /// The walk over the orders before the apply: quantities, predecessor texts after a
    /// deletion, the processes whose FINALIZADO changed.
    void PrepararEtapasParaGravar();
    void ProcessarCaches();
    /// Notes a process (its latest FINALIZADO) for FinalizarProcesso.
    void AdicionarFinalizacaoPendente(int pProcesso, int pFinalizado);
    /// Sends every noted process, first to last; those refused stay noted (the first error is raised).
    void EnviarFinalizacoesPendentes();
    void LiberarCaches();
    /// Selects a service by its code (a number only); false when it is not there.
    bool SelecionarServico(int pCodigo);
    /// The refresh; after a save it keeps the completion figures and the mirror's unchanged rows.
    void Recarregar(bool pDepoisDeGravar);
    /// The resource list: read the first time, afterwards only its filter reset.
    void CarregarRecursos();

    TProjetoUI& m_ui;
    bool m_gravando = false;
    int m_chaveGravada = 0;
    int m_atualizacoes = 0;
    bool m_manterPercentuais = false;
    struct Posicoes {
        QVariant etapa, processo, instrucao, desenho, anexo;
    } m_posicoes;
    std::vector<std::pair<int, int>> m_finalizados;
    /// Processes finished in an applied save whose FinalizarProcesso has not gone yet.
    std::vector<std::pair<int, int>> m_finalizacoesPendentes;
};

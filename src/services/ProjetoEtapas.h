#pragma once
// The service editor's rules for orders and processes: quantities that flow from the service to
// its orders and to the process times, the hours texts, the checks before and after a process is
// posted, resource groups and resources, the outsourced request of a process of group 1, the
// process order, the process delete guard, and the time logs and planning-queue text of the
// focused process. It works on the editor's datasets and installs the handlers of these rules on
// them (Instalar); it needs no widget: what it asks of the window goes through TProjetoEtapasUI.
//
// Handlers it adds (after the editor's own): on cdsProcesso beforePost, afterPost, beforeDelete and the
// field changes of TEMPO_SETUP, HR_ESTIMADAS_UNI, TRAVAR_HR_TOTAL, COD_MAQUINA and COD_TP_SERVICO, with the text
// hooks of the hours fields; on cdsEtapa the changes of QTDE_UN and SUBTITULO; on cdsCadastro the
// change of QTDE. The other events of those datasets stay free for the rest of the editor.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace mv::data {
class DataSet;
class DataSource;
class Field;
} // namespace mv::data
class TMvClientDataSet;
class TFDMemTable;
class TProjetoController;

/// Hours as "hh:mm:ss" rounded to the whole second (so 0.9999999 h is "01:00:00"); the hours
/// have at least two digits and run past 99. Raises mv::EConvertError for a value that is no number.
QString FormatarHorasTexto(double horas);
/// The zero date from which setup durations count.
QDateTime DataZeroSetup();
/// A stored setup as hours text: the whole hours since the zero date (days included), minutes and
/// seconds; empty for null.
QString TempoSetupParaTexto(const QVariant& setup);
/// Typed setup text as the stored date-time; null for a blank text. A setup of 24 hours or more
/// raises EInformationException "O tempo de setup deve ser menor que 24 horas!", since only the time
/// of day counts in the process hours.
QVariant TextoParaTempoSetup(const QString& texto);
/// The input mask of the setup and operation editors of the "Processo" panel.
QString MascaraTempoSetup();
/// A quantity read as a whole number: rounded half away from zero.
double QuantidadeInteira(double valor);

/// The datasets the rules work on (the editor owns them).
struct TProjetoEtapasDataSets {
    TMvClientDataSet* cdsCadastro = nullptr;
    TMvClientDataSet* cdsEtapa = nullptr;
    TMvClientDataSet* cdsProcesso = nullptr;
    TMvClientDataSet* cdsServ_te = nullptr;
    mv::data::DataSet* cdsGrupoRecurso = nullptr;
    TMvClientDataSet* cdsRecurso = nullptr;
    mv::data::DataSet* cdsGrupoTerceiros = nullptr;
    TMvClientDataSet* cdsParceiroNegocio = nullptr;
    TMvClientDataSet* cdsAndamento = nullptr;
    mv::data::DataSet* cdsHsRealizadas = nullptr;
    TMvClientDataSet* cdsTKPIPRO_PRO = nullptr;
    mv::data::DataSet* cdsCamposAdicionais = nullptr;
    TFDMemTable* MemTbEtapas = nullptr;
};

/// What the rules ask of the window. Every member may stay empty (nothing is shown or done).
struct TProjetoEtapasUI {
    std::function<void(const QString& texto)> Travar; ///< lock the window with that text
    std::function<void()> Destravar;
    /// A screen update is under way (the editor's update bracket).
    std::function<bool()> AtualizandoTela;
    /// Begin (true) or end (false) an update of the order grid and of the process grid.
    std::function<void(bool iniciar)> AtualizacaoGradeEtapas;
    std::function<void(bool iniciar)> AtualizacaoGradeProcessos;
    /// A process of group 1 was deleted: its request is removed on the server after the next save.
    std::function<void(int codOs, int codOsAux, int codServTerceiro)> ServTerceiroExcluido;
    /// The supplier search; true when a partner was chosen (its CODIGO and NOME).
    std::function<bool(TMvClientDataSet& parceiros, int& codigo, QString& nome)> PesquisarFornecedor;
    /// The time-log correction dialog, shown modally with these datasets in this order.
    std::function<void(TMvClientDataSet& andamento, mv::data::DataSet& hsRealizadas, TMvClientDataSet& recurso)>
        AlterarAndamento;
    /// The message dialog with check box.
    std::function<void(const QString& mensagem, const QString& captionForm, const QString& checkCaption,
                       const QString& captionTitle, const QString& captionDescription, bool checkBox, bool buttonOk,
                       bool buttonCancel)>
        DialogoOkCancelCheck;
};

/// Caption and visibility of one reference column of the time-log grid.
struct TColunaReferencia {
    QString FieldName;
    QString Caption;
    bool Visible = false;
};

class TProjetoEtapas : public QObject {
    Q_OBJECT
public:
    TProjetoEtapas(const TProjetoEtapasDataSets& dataSets, TProjetoEtapasUI ui, QObject* parent = nullptr);
    ~TProjetoEtapas() override;

    /// Installs the handlers (see the header comment); the fields named there must be declared.
    void Instalar();
    TProjetoEtapasUI& UI() { return m_ui; }

    // Quantities and times.
    void RecalcularQuantidadesEtapas();
    void RecalcularQuantidadeEtapa();
    /// On the current process, in edit state: toggles the lot flag when asked; quantity 0 means
    /// the order's QTDE_PECAS.
    void RecalcularTemposProcesso(bool alternarTravamento, double quantidade);
    /// The "Tempo por lote" box was clicked: toggles and recomputes, except for group 1.
    void TempoPorLoteClicado();
    /// The box is read-only for a process of group 1 (its flag stays 1).
    bool TempoPorLoteSomenteLeitura() const;
    bool FormLock() const { return FFormLock; }

    // Resources.
    /// Loads the resources with one more row per alternative group of each.
    void listaDeRecursosUnion();
    /// The resource column may be edited (the row has a group).
    bool PodeEditarRecurso() const;
    /// The resource list while the resource editor of the current row is open, and after.
    void FiltrarRecursosDoProcesso();
    void RestaurarFiltroRecursos();
    /// The resource list closed on `nome` (empty when none).
    void RecursoEscolhido(const QString& nome) { xRecursoLookUp = nome; }

    // Outsourced requests.
    bool PainelTerceirosVisivel() const { return m_painelTerceiros; }
    void AlternarPainelProcesso();
    void VincularServTerceiro();
    void LocalizarServTerceiroProcesso();
    /// The largest AUT_ of the current order's requests (one being inserted too); 0 when none.
    /// The cursor does not move.
    int MaiorAutServTerceiro() const;
    void setTravaEditarTServ_Te(bool value) { TravaEditarTServ_Te = value; }
    /// The type box's list closed on the type with that description: its default supplier.
    void TipoServTerceiroEscolhido(const QString& descricao);
    /// The supplier box's button.
    void PesquisarFornecedor();
    /// The days editor: what it shows (the current process's own unit time; null when none).
    QVariant DiasTerceiroExibido() const;
    void DiasTerceiroEntrou();
    void DiasTerceiroSaiu(const QVariant& dias);

    // Process order, add and delete.
    /// Swaps SEQ with the previous or next process; when a post fails both rows get their SEQ back.
    void MoverProcesso(bool paraBaixo);
    void AdicionarProcesso();
    void ExcluirProcesso();
    /// The process grid's own buttons ("MoverCima", "MoverBaixo", "InfoDDO").
    void BotaoProcessoClicado(const QString& caption, bool& done);

    // Time logs ("Andamento") and planning queue.
    bool AndamentoExpandido() const { return m_andamentoExpandido; }
    void ExpandirAndamento();
    void RecolherAndamento() { m_andamentoExpandido = false; }
    void CarregarAndamento();
    QList<TColunaReferencia> AtualizarColunasReferencia();
    /// The footer: the sum of TOTAL_HS as hours text.
    QString TotalHorasAndamento() const;
    void AlterarAndamento();
    void ExibirInformacaoDDO();

Q_SIGNALS:
    void painelProcessoAlternado(bool terceiros);
    void andamentoCarregado();
    void diasTerceiroAlterado(const QVariant& dias);

private:
    void instalarCampos();
    void instalarEventos();
    void cdsProcessoBeforePost();
    void cdsProcessoAfterPost();
    void cdsProcessoBeforeDelete();
    void grupoRecursoAlterado();
    void processoMudou();
    bool atualizandoTela() const;
    int grupoDoProcesso() const;
    QVariant codigoProcesso() const;
    void lembrarDias(double dias);
    QVariant nomeDe(mv::data::DataSet* lista, const QVariant& codigo, const QString& campoNome) const;
    void swapSeq(bool paraBaixo);

    TProjetoEtapasDataSets d;
    /// The datasets may outlive these rules (the record window owns the service's).
    QPointer<TMvClientDataSet> m_cadastro, m_etapa, m_processo;
    TProjetoEtapasUI m_ui;
    mv::data::DataSource* m_processoSource = nullptr;
    mv::data::DataSource* m_servTeSource = nullptr;
    bool FFormLock = false; ///< inside the walk over the orders' quantities
    bool m_painelTerceiros = false;
    bool TravaEditarTServ_Te = false; ///< while set, no request is linked or located
    bool m_andamentoExpandido = false;
    bool m_suspenderChecagens = false;
    bool m_recalculando = false;
    bool m_localizando = false;
    QString xRecursoLookUp; ///< the name the resource list last closed on
    /// The days last typed or shown for a process of group 1, with the CODIGO of that process.
    std::optional<std::pair<QVariant, double>> DiasTerceiros;
    QVariant m_processoAndamento; ///< CODIGO of the process whose logs are loaded
    QVariant m_processoAtual;     ///< CODIGO of the process the panel shows
};

/// The rules on the editor's datasets, with the screen and the deleted-requests cache of the
/// controller; they also load its resource list. Owned by the controller.
TProjetoEtapas* CriarRegrasEtapas(TProjetoController& pController);

#pragma once
// The service editor's "Os's" page without its widgets' layout: the Gantt bound to the mirror of
// the orders, and the protocol that keeps the order dataset (cdsEtapa, what is saved) and the
// mirror (MemTbEtapas, what the Gantt shows) equal whichever side a change starts on. Each side's
// handlers act only from tpNormalMode or their own modes, so a copied row never travels back,
// and every handler that sets a mode restores tpNormalMode on every way out.
//
// Also here: the Gantt's events and navigator buttons, the order grid's delete, the predecessor
// texts, the positioning and the scales (the burndown page is ProjetoBurndown).

#include "GanttStorage.h"
#include "uInterceptorMemtable.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <functional>

class TMvClientDataSet;
class TMvGantt;
class TProjetoController;

namespace mv::data {
class DataSet;
class DataSource;
} // namespace mv::data

class ProjetoGantt : public QObject {
    Q_OBJECT
public:
    static inline const QString MsgOSComApontamentos = QStringLiteral("Não é possivel excluir OS que possuem apontamentos");
    static inline const QString MsgSelecionarOS = QStringLiteral("Para excluir é necessario selecionar uma OS");
    /// Asked by the Gantt's delete; the order grid asks the same with a trailing blank.
    static inline const QString PerguntaExcluirOS = QStringLiteral("Deseja realmente excluir essa OS?");
    static inline const QString NovaEtapa = QStringLiteral("NOVA ETAPA");
    enum BotaoNavegador { AdicionarEtapa = 16, RemoverEtapa = 17, BotaoDividirEtapa = 18, BotaoImportarComposicao = 19 };
    enum Escala { EscalaHora = 0, EscalaDia = 1, EscalaMes = 2, EscalaSemana = 3 };

    /// The editor and the Gantt must outlive this object. Binds the Gantt's storage to the
    /// editor's mirror, adds its handlers after the editor's and fills the editor's Gantt hooks.
    ProjetoGantt(TProjetoController& controller, TMvGantt& gantt, QObject* parent = nullptr);
    ~ProjetoGantt() override;

    static mv::gantt::GanttFieldMap MapaCamposGantt();
    static QStringList CamposPersonalizadosGantt();

    mv::gantt::GanttStorage& dbsEtapas() { return m_storage; }
    TMvGantt& gantt() const { return m_gantt; }

    /// "Dividir Etapa" and "Importar Composicao Desenho" of the navigator; the time logs reloaded
    /// when the page changes while the process grid shows.
    std::function<void()> OnDividirEtapa;
    std::function<void()> OnImportarComposicaoDesenho;
    std::function<void()> OnRecarregarAndamento;

    // Order grid.
    /// Grid button "Excluir": refused with time logs, asks, deletes and renumbers the tasks.
    void ExcluirEtapa();

    // Gantt.
    /// Navigator custom buttons 16 to 19; true when the click was one of them.
    bool NavegadorGanttClick(int indiceBotao);
    void NovaEtapaGantt();
    void RemoverEtapaGantt();
    /// Every mirror row's non-blank predecessor text applied to its bar's links, then the first row.
    void AplicarPredecessoras();
    /// The Gantt at the earliest start of the orders (today when none has one); the first order current.
    void PosicionarGanttInicio();
    /// The scale actions' shared handler, by the action's tag.
    void AlterarEscala(int tag);
    void Ampliar();
    void Reduzir();
    void VisaoInicial();
    void DataAtual();
    /// Hides or shows the range control; returns the button's new caption and image.
    struct EstadoBotaoRange {
        QString caption;
        int imageIndex;
    };
    EstadoBotaoRange AlternarRangeControl();
    bool RangeControlVisivel() const { return m_rangeVisivel; }
    /// The editor's page changed to `pagina` (0 is "Os's").
    void PageControl1Change(int pagina, bool gradeProcessosVisivel);

    // Handlers of the order dataset (installed by the constructor, after any the editor had).
    void cdsEtapaBeforeInsert(mv::data::DataSet& ds);
    void cdsEtapaAfterInsert(mv::data::DataSet& ds);
    void cdsEtapaAfterEdit(mv::data::DataSet& ds);
    void cdsEtapaAfterCancel(mv::data::DataSet& ds);
    void cdsEtapaAfterPost(mv::data::DataSet& ds);
    void cdsEtapaBeforeDelete(mv::data::DataSet& ds);
    void cdsEtapaAfterDelete(mv::data::DataSet& ds);

    // Handlers of the mirror.
    void MemTbEtapasBeforeInsert(mv::data::DataSet& ds);
    void MemTbEtapasNewRecord(mv::data::DataSet& ds);
    void MemTbEtapasBeforeEdit(mv::data::DataSet& ds);
    void MemTbEtapasBeforePost(mv::data::DataSet& ds);
    void MemTbEtapasAfterPost(mv::data::DataSet& ds);
    void MemTbEtapasBeforeDelete(mv::data::DataSet& ds);
    void MemTbEtapasAfterDelete(mv::data::DataSet& ds);

    // Gantt events.
    void GanttChangeColumnValue(mv::gantt::GanttEvent& event, const QString& fieldName, const QVariant& value);
    void GanttInsertEvent(mv::data::DataSet& ds);
    void GanttDeleteEvent(mv::data::DataSet& ds, bool& canDelete);

private:
    void ligarEventos();
    bool orderHasBlankSubtitulo() const;
    /// The service's QTDE as a whole number, rounded half away from zero.
    qint64 quantidadeServico() const;
    int proximoCodigoEtapa();
    /// Runs `copy` with the mode restored to normal afterwards, whatever happens.
    template <typename F>
    void copiar(F&& copy);

    TProjetoController& m_c;
    TMvClientDataSet& cdsCadastro;
    TMvClientDataSet& cdsEtapa;
    TFDMemTable& MemTbEtapas;
    TMvGantt& m_gantt;
    mv::data::DataSource* m_source = nullptr;
    mv::gantt::GanttStorage m_storage;
    bool m_rangeVisivel = true;
};

#pragma once
// The service editor's "Os's" page without its widgets' layout: the Gantt bound to the mirror of
// the orders, and the protocol that keeps the order dataset (cdsEtapa, what is saved) and the
// mirror (MemTbEtapas, what the Gantt shows) equal whichever side a change starts on. Each side's
// handlers act only from tpNormalMode or their own modes, so a copied row never travels back,
// and every handler that sets a mode restores tpNormalMode on every way out.
//
// Also here: the Gantt's events and navigator buttons, the order grid's delete, the predecessor
// texts, the positioning, the scales and the burndown's data.

#include "GanttStorage.h"
#include "uInterceptorMemtable.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <functional>

class TMvClientDataSet;
class TMvGantt;

namespace mv::data {
class DataSet;
class DataSource;
} // namespace mv::data

/// What the editor gives the Gantt page: its dialogs, its deleted-orders cache and the figures
/// and operations of other pages.
class ProjetoGanttHost {
public:
    virtual ~ProjetoGanttHost() = default;
    /// Yes/No question; the default asks through the program's dialogs.
    virtual bool Confirmar(const QString& pergunta);
    /// A deleted order goes into the deleted-orders cache (the save completes it on the server).
    virtual void AdicionarEtapaExcluida(int codOs, int codOsAux) = 0;
    /// The completion percentage of an order of the current service (0 without one).
    virtual double PercentualConclusaoEtapa(int codOsAux);
    /// The time logs are shown again (the page changed while the process grid is visible).
    virtual void RecarregarAndamento() {}
    virtual void DividirEtapa() {}
    virtual void ImportarComposicaoDesenho() {}
    /// Datasets kept quiet while an order is deleted from the grid (time logs, processes).
    virtual QList<mv::data::DataSet*> DataSetsSilenciadosNaExclusao() { return {}; }
};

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

    /// The service, its orders, the mirror and the Gantt must outlive this object. Declares the
    /// mirror's columns when it has none, links it to the orders and binds the Gantt's storage.
    ProjetoGantt(TMvClientDataSet& cdsCadastro, TMvClientDataSet& cdsEtapa, TFDMemTable& MemTbEtapas, TMvGantt& gantt,
                 ProjetoGanttHost& host, QObject* parent = nullptr);
    ~ProjetoGantt() override;

    /// The 28 columns of the mirror in their order (SUBTITULO last), with its calculated fields.
    static void DeclararColunasMemTbEtapas(TFDMemTable& table);
    static mv::gantt::GanttFieldMap MapaCamposGantt();
    static QStringList CamposPersonalizadosGantt();

    mv::gantt::GanttStorage& dbsEtapas() { return m_storage; }
    TMvGantt& gantt() const { return m_gantt; }

    /// An order was deleted since the last save (the save reads the predecessor texts back).
    bool FDeleted = false;
    /// The earliest start of the orders, where the Gantt starts.
    QDateTime xMinDate;

    /// The mirror refilled from the orders (after an open, a navigation, a refresh or a save).
    void RecarregarMirror();
    /// The mirror's predecessor texts written into the orders (the save, after a delete).
    void CopiarPredecessorasDoGantt();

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
    void MemTbEtapasCalcFields(mv::data::DataSet& ds);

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
    int apontamentos(int codOs, int codOsAux);
    /// Runs `copy` with the mode `modo` restored to normal afterwards, whatever happens.
    template <typename F>
    void copiar(F&& copy);

    TMvClientDataSet& cdsCadastro;
    TMvClientDataSet& cdsEtapa;
    TFDMemTable& MemTbEtapas;
    TMvGantt& m_gantt;
    ProjetoGanttHost& m_host;
    mv::data::DataSource* m_source = nullptr;
    mv::gantt::GanttStorage m_storage;
    bool m_rangeVisivel = true;
};

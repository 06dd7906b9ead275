// The service editor's Gantt page against the stand-in: the two-sided mirror protocol (grid to
// Gantt and back, deletes both ways with their questions, reload), the Gantt's new orders and
// their codes, the guards, the predecessor texts after a delete, the positioning and the scales,
// and the burndown from the server's figures.

#include "DataSource.h"
#include "Exceptions.h"
#include "FailureOf.h"
#include "Field.h"
#include "GanttNavigator.h"
#include "GanttScale.h"
#include "GanttTreeModel.h"
#include "GanttTreeView.h"
#include "ProjetoBurndown.h"
#include "ProjetoGantt.h"
#include "ScriptedPresenter.h"
#include "ProjetoFixture.h"
#include "ServerCalls.h"
#include "ServerClasses.h"
#include "StandInServer.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.Gantt.h"

#include <QtTest>

using mv::data::DataSet;
using testing::failureOf;
using testsupport::call;

namespace {

// Service 57 (QTDE 2) with orders 57/001 (time logs) and 57/002; service 58 without orders.
const char* const kFixture = R"(
    INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, CLIENTE, QTDE, DT_PREVISTA, DT_ENTRADA, COD_STATUS)
    VALUES (1, 57, '57', 'MOLDE', 1, 'ACME', 2, '2026-03-20 00:00:00', NULL, 1),
           (1, 58, '58', 'GABARITO', 1, 'ACME', 1, '2026-04-10 00:00:00', NULL, 1);
    INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS, PRJ_ID,
                         PRJ_TASKINDEXFIELD, PRJ_LABELCOLOR, DT_INICIO_PRESVISTO, DT_PREV_CON_OS, DT_PREVISTA) VALUES
      (1, 57, 1, '57/001', 'BASE', 1, 2, 'A1', 0, 255, '2026-03-10 08:00:00', '2026-03-12 17:00:00', '2026-03-20 00:00:00'),
      (1, 57, 2, '57/002', 'TAMPA', 1, 2, 'A2', 1, 255, '2026-03-05 08:00:00', '2026-03-09 17:00:00', '2026-03-20 00:00:00');
    INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, CODIGO, SEQ, TAREFA_TITULO, COD_TP_SERVICO,
                          HR_ESTIMADAS_UNI, HR_ESTIMADAS, TOTAL_HRS)
    VALUES (1, 57, 1, 8811, 8811, 10, 'FRESAR', 4, 5, 10, 10);
    INSERT INTO TKPI_OS_AUX (COD_EMPRESA, COD_OS, COD_OS_AUX, PCP_OS_PERCENTUAL) VALUES (1, 57, 2, 40);
    INSERT INTO TCTRL_PH (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_BARR, DATA, TOTAL_HS) VALUES
      (1, 1, 57, 1, '8811', date('now', 'localtime', '-5 days') || ' 00:00:00', 3);
)";

/// The editor's controller on a service, with the Gantt and its page bound to it as the window
/// binds them; counts of inserts on each side.
struct Editor {
    explicit Editor(const QString& servico = QStringLiteral("57"), const StandInServer::Setup& setup = {})
        : fx(QString::fromUtf8(kFixture), setup), os(*fx.c().cdsCadastro), etapa(*fx.c().cdsEtapa),
          memTb(*fx.c().MemTbEtapas)
    {
        gantt.resize(1200, 500);
        page = std::make_unique<ProjetoGantt>(fx.c(), gantt);
        AdicionarEvento(etapa.events.afterInsert, [this](DataSet&) { ++etapaInserts; });
        AdicionarEvento(memTb.events.afterInsert, [this](DataSet&) { ++memInserts; });
        fx.abrir(servico);
        memInserts = etapaInserts = 0;
        fx.limparRegistros();
    }
    ~Editor() { page.reset(); }

    TProjetoController& c() { return fx.c(); }
    QStringList cache()
    {
        QStringList out;
        if (c().CacheEtapasExcluidas)
            for (const auto& e : *c().CacheEtapasExcluidas)
                out << QStringLiteral("%1,%2").arg(e.COD_OS).arg(e.COD_OS_AUX);
        return out;
    }
    void responder(bool sim) { fx.ui().respostas << sim; }
    QString ultimaPergunta() { return fx.ui().perguntas.value(fx.ui().perguntas.size() - 1); }

    /// The orders of one side as "code=caption/task index" in row order.
    static QString rows(DataSet& ds)
    {
        QStringList out;
        for (int r = 0; r < ds.displayRowCount(); ++r)
            out << ds.valueAt(r, ds.fieldByName(u"COD_OS_COMPLETO")).toString() + QLatin1Char('=')
                       + ds.valueAt(r, ds.fieldByName(u"SUBTITULO")).toString() + QLatin1Char('/')
                       + ds.valueAt(r, ds.fieldByName(u"PRJ_TASKINDEXFIELD")).toString();
        return out.join(QLatin1Char('|'));
    }
    bool quiet()
    {
        return memTb.ModoAtual() == tpNormalMode && !memTb.controlsDisabled() && !etapa.controlsDisabled()
               && !c().cdsProcesso->controlsDisabled();
    }
    void focus(int taskIndex)
    {
        GanttEvent* ev = gantt.GetEventByTaskIndex(taskIndex);
        QVERIFY(ev);
        gantt.GetTreeList()->setCurrentIndex(gantt.ganttView()->model()->index(page->dbsEtapas().orderedRow(ev), 1));
    }
    /// Writes a tree column as the user's editor does; a field without a column as a column would.
    void type(int taskIndex, const QString& field, const QVariant& value)
    {
        GanttEvent& ev = *gantt.GetEventByTaskIndex(taskIndex);
        for (TMvSchedulerDataProviderFieldCustom* p : gantt.providers())
            if (p->FieldName() == field) {
                p->setValue(ev, value);
                return;
            }
        gantt.OnChangeColumnValue(ev, field, value);
        ev.setCustomValue(field, value);
    }

    ProjetoFixture fx;
    TMvClientDataSet& os;
    TMvClientDataSet& etapa;
    TFDMemTable& memTb;
    TMvGantt gantt;
    std::unique_ptr<ProjetoGantt> page;
    int memInserts = 0, etapaInserts = 0;
};

} // namespace

class TstProjetoGantt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mirrorColumnsAndReload();
    void gridToGantt();
    void ganttToGrid();
    void ganttAppendGuards();
    void failedIncrementRefusesTheRow();
    void deleteGuards();
    void predecessorsAfterADelete();
    void unitQuantityColumn();
    void positioningAndScales();
    void burndown();
};

void TstProjetoGantt::mirrorColumnsAndReload()
{
    Editor e;
    // The copy pairs each mirror column with the order's column of the same name, so every data
    // column must exist on the order side; the two calculated ones are the mirror's own.
    QStringList dados, calculados;
    for (mv::data::Field* f : e.memTb.fields()) {
        if (f->fieldKind() == mv::data::FieldKind::Calculated) {
            calculados << f->fieldName();
            continue;
        }
        dados << f->fieldName();
        QVERIFY2(e.etapa.findField(f->fieldName()), qPrintable(f->fieldName()));
    }
    QCOMPARE(dados, (QStringList{u"COD_EMPRESA"_qs, u"COD_OS"_qs, u"CODIGO"_qs, u"COD_OS_COMPLETO"_qs, u"N_DESENHO"_qs,
                                 u"POSICAO_DESENHO"_qs, u"REVISAO_DESENHO"_qs, u"QTDE_PECAS"_qs, u"PREDECESSORAS"_qs,
                                 u"DURACAO"_qs, u"DT_INICIO_MAIS_CEDO"_qs, u"DT_INICIO_PRESVISTO"_qs, u"DT_PREV_CON_OS"_qs,
                                 u"DT_PREVISTA"_qs, u"QTDE_UN"_qs, u"TAREFA_ID"_qs, u"PRJ_ID"_qs, u"PRJ_LABELCOLOR"_qs,
                                 u"PRJ_MESSAGE"_qs, u"PRJ_TASKINDEXFIELD"_qs, u"PRJ_TASKLINKSFIELD"_qs, u"PRJ_EVENTTYPE"_qs,
                                 u"PRJ_OPTIONS"_qs, u"PRJ_GROUPID"_qs, u"PRJ_PARENTID"_qs, u"SUBTITULO"_qs}));
    calculados.sort();
    QCOMPARE(calculados, (QStringList{u"OS_PERCENTUAL"_qs, u"TASK_CAPTION"_qs}));
    QCOMPARE(Editor::rows(e.memTb), Editor::rows(e.etapa));
    QCOMPARE(e.memTb.fieldByName(u"QTDE_PECAS").asString(), u"2"_qs);
    QVERIFY(e.quiet());
    // The bars carry the mirror's calculated caption and the order's completion.
    GanttEvent* second = e.gantt.GetEventByTaskIndex(1);
    QCOMPARE(second->caption(), u"57/002 - TAMPA"_qs);
    QCOMPARE(second->complete(), 40.0);
}

void TstProjetoGantt::gridToGantt()
{
    Editor e;
    e.etapa.append();
    e.etapa.fieldByName(u"SUBTITULO").setValue(QStringLiteral("FRESAR BASE"));
    e.etapa.post();
    QCOMPARE(Editor::rows(e.memTb), u"57/001=BASE/0|57/002=TAMPA/1|57/003=FRESAR BASE/2"_qs);
    QCOMPARE(e.memInserts, 1);
    QCOMPARE(e.etapaInserts, 1);
    QVERIFY(e.quiet());

    e.etapa.edit();
    e.etapa.fieldByName(u"SUBTITULO").setValue(QStringLiteral("NOVO TEXTO"));
    e.etapa.post();
    QCOMPARE(e.gantt.GetEventByTaskIndex(2)->caption(), u"57/003 - NOVO TEXTO"_qs);
    QCOMPARE(e.memInserts, 1);
    QCOMPARE(e.etapaInserts, 1);
    QVERIFY(e.quiet());

    // The grid's delete asks with its trailing blank; No keeps the order. Yes removes it from both
    // sides, caches it and renumbers the tasks after it.
    QVERIFY(e.etapa.locate(QStringLiteral("CODIGO"), 2));
    e.responder(false);
    e.page->ExcluirEtapa();
    QCOMPARE(e.ultimaPergunta(), u"Deseja realmente excluir essa OS? "_qs);
    QCOMPARE(e.etapa.recordCount(), 3);
    QVERIFY(!e.c().FDeleted);
    e.responder(true);
    e.page->ExcluirEtapa();
    QCOMPARE(Editor::rows(e.etapa), u"57/001=BASE/0|57/003=NOVO TEXTO/1"_qs);
    QCOMPARE(Editor::rows(e.memTb), Editor::rows(e.etapa));
    QVERIFY(e.c().FDeleted);
    QCOMPARE(e.cache(), QStringList{u"57,2"_qs});
    QVERIFY(e.quiet());

    QVERIFY(e.etapa.locate(QStringLiteral("CODIGO"), 3));
    e.responder(true);
    e.page->ExcluirEtapa();
    QCOMPARE(Editor::rows(e.etapa), u"57/001=BASE/0"_qs);
    QCOMPARE(Editor::rows(e.memTb), Editor::rows(e.etapa));
    QCOMPARE(e.memInserts, 1);
    QCOMPARE(e.etapaInserts, 1);
    QVERIFY(e.quiet());
}

void TstProjetoGantt::ganttToGrid()
{
    Editor e;
    e.gantt.ListBrowserNavigator()->click(ProjetoGantt::AdicionarEtapa);
    QCOMPARE(e.etapa.recordCount(), 3);
    QCOMPARE(e.memInserts, 1);
    QCOMPARE(e.etapaInserts, 1);
    // One code asked, by the Gantt: the order dataset asks for none of its own.
    QCOMPARE(e.fx.log().chamadas(u"TSMSistema.GetIncremento"_qs), QStringList{u"TSMSistema.GetIncremento(TOS_AUX;57,CODIGO)"_qs});
    QVERIFY(e.quiet());
    QVERIFY(e.etapa.locate(QStringLiteral("CODIGO"), 3));
    QCOMPARE(e.etapa.fieldByName(u"COD_OS_COMPLETO").asString(), u"57/003"_qs);
    QCOMPARE(e.etapa.fieldByName(u"PRJ_TASKINDEXFIELD").asInteger(), 2);
    QCOMPARE(e.etapa.fieldByName(u"PRJ_LABELCOLOR").asInteger(), 65280);
    QCOMPARE(e.etapa.fieldByName(u"QTDE_PECAS").asFloat(), 1.0);
    QCOMPARE(e.etapa.fieldByName(u"PRJ_ID").asString().size(), 32);
    const QDateTime entrega(QDate(2026, 3, 20), QTime(0, 0), Qt::UTC);
    QCOMPARE(e.etapa.fieldByName(u"DT_PREVISTA").asDateTime(), entrega);
    QCOMPARE(e.etapa.fieldByName(u"DT_PREV_CON_OS").asDateTime(), entrega);
    QCOMPARE(e.etapa.fieldByName(u"DT_INICIO_PRESVISTO").asDateTime(), entrega.addDays(-1));
    // One code was taken from the service's own numbering.
    const auto next = call(e.fx.stand().connection(), QStringLiteral("TSMSistema.GetIncremento"),
                           {{"pNomeTabela", u"TOS_AUX;57"_qs}, {"pNomeCampoInc", u"CODIGO"_qs}});
    QCOMPARE(next->GetReturnParamAsInteger(), 4);

    // Typing in the tree reaches the order; a blank description stays blank (only a blank bar
    // caption would be named), and the save refuses it until the order is described.
    e.type(2, QStringLiteral("SUBTITULO"), QStringLiteral("SOLDAR"));
    QVERIFY(e.etapa.locate(QStringLiteral("CODIGO"), 3));
    QCOMPARE(e.etapa.fieldByName(u"SUBTITULO").asString(), u"SOLDAR"_qs);
    QCOMPARE(e.etapa.fieldByName(u"QTDE_UN").asFloat(), 1.0); // a described order counts one unit
    QCOMPARE(e.etapa.fieldByName(u"QTDE_PECAS").asFloat(), 2.0);
    e.type(2, QStringLiteral("SUBTITULO"), QStringLiteral("  "));
    QVERIFY(e.etapa.locate(QStringLiteral("CODIGO"), 3));
    QCOMPARE(e.etapa.fieldByName(u"SUBTITULO").asString().trimmed(), QString());
    QCOMPARE(e.gantt.GetEventByTaskIndex(2)->caption().trimmed(), u"57/003 -"_qs);
    QVERIFY(!e.c().acnGravarExecute());
    QCOMPARE(e.fx.stand().scalar(u"SELECT COUNT(*) FROM TOS_AUX WHERE COD_OS = 57 AND CODIGO = 3"_qs).toInt(), 0);
    e.fx.ui().mensagens.clear();
    e.type(2, QStringLiteral("SUBTITULO"), QStringLiteral("SOLDAR"));
    QCOMPARE(e.etapaInserts, 1);
    QVERIFY(e.quiet());

    // The save road takes the Gantt's order in its one apply.
    QVERIFY(e.c().acnGravarExecute());
    QCOMPARE(e.fx.stand().scalar(u"SELECT SUBTITULO FROM TOS_AUX WHERE COD_OS = 57 AND CODIGO = 3"_qs).toString(),
             u"SOLDAR"_qs);

    // The Gantt's delete asks without the blank; No changes nothing, Yes removes it from both.
    e.focus(2);
    e.responder(false);
    e.gantt.ListBrowserNavigator()->click(ProjetoGantt::RemoverEtapa);
    QCOMPARE(e.ultimaPergunta(), u"Deseja realmente excluir essa OS?"_qs);
    QCOMPARE(e.etapa.recordCount(), 3);
    QCOMPARE(e.memTb.recordCount(), 3);
    e.focus(1);
    e.responder(true);
    e.gantt.ListBrowserNavigator()->click(ProjetoGantt::RemoverEtapa);
    QCOMPARE(Editor::rows(e.memTb), u"57/001=BASE/0|57/003=SOLDAR/1"_qs);
    QCOMPARE(Editor::rows(e.etapa), Editor::rows(e.memTb));
    QCOMPARE(e.cache(), QStringList{u"57,2"_qs});
    QVERIFY(e.c().FDeleted);
    QVERIFY(e.quiet());

    // Deleting the last order left in the Gantt deletes it in the orders too.
    e.focus(1);
    e.responder(true);
    e.gantt.ListBrowserNavigator()->click(ProjetoGantt::RemoverEtapa);
    QVERIFY(e.quiet());
    QCOMPARE(Editor::rows(e.etapa), u"57/001=BASE/0"_qs);
}

void TstProjetoGantt::ganttAppendGuards()
{
    {
        Editor e;
            // A Gantt row still without a description stops the next append; so does the grid's insert.
        const QString silent = mv::EAbort().message();
        e.page->NovaEtapaGantt();
        QCOMPARE(e.memTb.recordCount(), 3);
        QCOMPARE(failureOf([&] { e.page->NovaEtapaGantt(); }), silent);
        QCOMPARE(e.memTb.recordCount(), 3);
        QCOMPARE(failureOf([&] { e.etapa.append(); }), silent);
        QCOMPARE(e.etapa.state(), mv::data::DataSetState::Browse);
        QCOMPARE(e.etapa.recordCount(), 3);
        QVERIFY(e.quiet());
        QVERIFY(e.fx.ui().perguntas.isEmpty());
    }
    {
        // A new service without title: the message names it and the row goes.
        Editor e(QStringLiteral("58"));
        e.os.edit();
        e.os.fieldByName(u"TITULO").clear();
        QString failure = failureOf([&] { e.page->NovaEtapaGantt(); });
        QCOMPARE(failure, u"Preencha os campo(s) obrigatório(s) abaixo para prosseguir:\r\n\r\nTítulo\r\n"_qs);
        QCOMPARE(e.memTb.recordCount(), 0);
        QCOMPARE(e.etapa.recordCount(), 0);
        QVERIFY(e.quiet());
        e.os.fieldByName(u"TITULO").setValue(QStringLiteral("GABARITO"));
        e.page->NovaEtapaGantt();
        QCOMPARE(e.etapa.recordCount(), 1);
        // The refused row's code stays reserved on the server: the next one is new.
        QCOMPARE(e.etapa.fieldByName(u"COD_OS_COMPLETO").asString(), u"58/002"_qs);
    }
}

void TstProjetoGantt::failedIncrementRefusesTheRow()
{
    Editor e(QStringLiteral("57"), [](srv::ProviderRegistry&, srv::MethodRegistry& methods) {
        methods.add(QStringLiteral("TSMSistema.GetIncremento"),
                    {srv::classes::in("pNomeTabela"), srv::classes::in("pNomeCampoInc"),
                     srv::classes::result(srv::ValueType::Integer)},
                    [](srv::CallContext&) { throw mv::EDatabaseError(QStringLiteral("Numeração indisponível.")); });
    });
    QVERIFY(failureOf([&] { e.page->NovaEtapaGantt(); }).contains(u"Numeração indisponível."_qs));
    QCOMPARE(e.memTb.recordCount(), 2);
    QCOMPARE(e.etapa.recordCount(), 2);
    QVERIFY(e.quiet());
}

void TstProjetoGantt::deleteGuards()
{
    Editor e;
    // Order 57/001 has time logs: refused in the Gantt and in the grid, nothing asked.
    e.focus(0);
    QCOMPARE(failureOf([&] { e.page->RemoverEtapaGantt(); }), ProjetoGantt::MsgOSComApontamentos);
    QVERIFY(e.etapa.locate(QStringLiteral("CODIGO"), 1));
    QCOMPARE(failureOf([&] { e.page->ExcluirEtapa(); }), ProjetoGantt::MsgOSComApontamentos);
    QVERIFY(e.fx.ui().perguntas.isEmpty());
    QCOMPARE(e.memTb.recordCount(), 2);
    QCOMPARE(e.etapa.recordCount(), 2);
    QVERIFY(e.cache().isEmpty());
    QVERIFY(e.quiet());
    // Nothing selected in the tree.
    e.gantt.GetTreeList()->setCurrentIndex(QModelIndex());
    QCOMPARE(failureOf([&] { e.page->RemoverEtapaGantt(); }), ProjetoGantt::MsgSelecionarOS);
}

void TstProjetoGantt::predecessorsAfterADelete()
{
    Editor e;
    e.etapa.append();
    e.etapa.fieldByName(u"SUBTITULO").setValue(QStringLiteral("MONTAR"));
    e.etapa.fieldByName(u"PREDECESSORAS").setValue(QStringLiteral("1"));
    e.etapa.post();
    e.page->AplicarPredecessoras();
    QCOMPARE(e.gantt.DataProviderPredecessor()->value(*e.gantt.GetEventByTaskIndex(2)).toString(), u"1"_qs);
    // Order 0 goes (its time log is removed first): the third's predecessor is now task 0.
    e.fx.stand().exec(QStringLiteral("DELETE FROM TCTRL_PH"));
    e.focus(0);
    e.responder(true);
    e.page->RemoverEtapaGantt();
    QVERIFY(e.quiet());
    // The save writes the Gantt's text of the remaining rows (its task indexes moved up).
    QVERIFY(e.c().acnGravarExecute());
    QCOMPARE(e.fx.scalar(u"SELECT PREDECESSORAS FROM TOS_AUX WHERE COD_OS = 57 AND CODIGO = 3"_qs).toString(), u"0"_qs);
    QCOMPARE(e.fx.scalar(u"SELECT PRJ_TASKINDEXFIELD FROM TOS_AUX WHERE COD_OS = 57 AND CODIGO = 3"_qs).toInt(), 1);
    QCOMPARE(Editor::rows(e.memTb), Editor::rows(e.etapa));
    QVERIFY(e.quiet());
}

void TstProjetoGantt::unitQuantityColumn()
{
    Editor e;
    // The total is the unit quantity times the service's quantity read as a whole number.
    struct Case {
        double qtde;
        QVariant typed;
        double total;
    };
    for (const Case& c : {Case{2, 3, 6}, Case{2.5, 2, 6}, Case{1.4, QStringLiteral("3"), 3}, Case{2, 1.5, 3}}) {
        e.os.edit();
        e.os.fieldByName(u"QTDE").setValue(c.qtde);
        e.type(1, QStringLiteral("QTDE_UN"), c.typed);
        QVERIFY(e.etapa.locate(QStringLiteral("CODIGO"), 2));
        QCOMPARE(e.etapa.fieldByName(u"QTDE_PECAS").asFloat(), c.total);
        QVERIFY(e.quiet());
    }
}

void TstProjetoGantt::positioningAndScales()
{
    {
        Editor e;
        e.etapa.append();
        e.etapa.fieldByName(u"SUBTITULO").setValue(QStringLiteral("SEM DATA"));
        e.etapa.post(); // no start date: it does not pull the chart to the zero date
        e.page->PosicionarGanttInicio();
        QCOMPARE(e.c().xMinDate, QDateTime(QDate(2026, 3, 5), QTime(8, 0), Qt::UTC));
        QCOMPARE(e.etapa.recNo(), 1);
        QCOMPARE(e.memTb.recNo(), 1);
        QVERIFY(e.quiet());
        // Back on the Gantt's page, the mirror stands on the order the grid had, its edit posted.
        bool andamento = false;
        e.page->OnRecarregarAndamento = [&andamento] { andamento = true; };
        e.etapa.setRecNo(2);
        e.etapa.edit();
        e.etapa.fieldByName(u"SUBTITULO").setValue(QStringLiteral("TAMPA NOVA"));
        e.page->PageControl1Change(0, false);
        QCOMPARE(e.etapa.state(), mv::data::DataSetState::Browse);
        QCOMPARE(e.memTb.recNo(), 2);
        QCOMPARE(e.memTb.fieldByName(u"SUBTITULO").asString(), u"TAMPA NOVA"_qs);
        QVERIFY(!andamento);
        e.page->PageControl1Change(1, true);
        QVERIFY(andamento);
        QVERIFY(e.quiet());

        const struct {
            int tag;
            mv::gantt::ScaleUnit major, minor;
        } scales[] = {{0, mv::gantt::ScaleUnit::Day, mv::gantt::ScaleUnit::Hour},
                      {1, mv::gantt::ScaleUnit::Month, mv::gantt::ScaleUnit::Day},
                      {2, mv::gantt::ScaleUnit::Year, mv::gantt::ScaleUnit::Month},
                      {3, mv::gantt::ScaleUnit::Week, mv::gantt::ScaleUnit::Day}};
        for (const auto& s : scales) {
            e.page->AlterarEscala(s.tag);
            QCOMPARE(e.gantt.scale()->majorUnit(), s.major);
            QCOMPARE(e.gantt.scale()->minorUnit(), s.minor);
        }
        auto hidden = e.page->AlternarRangeControl();
        QCOMPARE(hidden.caption, u"Exibir"_qs);
        QCOMPARE(hidden.imageIndex, 52);
        QVERIFY(!e.page->RangeControlVisivel());
        auto shown = e.page->AlternarRangeControl();
        QCOMPARE(shown.caption, u"Ocultar"_qs);
        QCOMPARE(shown.imageIndex, 51);
    }
    {
        Editor e(QStringLiteral("58"));
        e.page->PosicionarGanttInicio();
        QCOMPARE(e.c().xMinDate.date(), QDate::currentDate());
    }
}

void TstProjetoGantt::burndown()
{
    Editor e;
    e.fx.stand().exec(QStringLiteral("UPDATE TOS SET DT_ENTRADA = datetime('now', 'localtime', 'start of day', '-10 days'), "
                                 "DT_PREVISTA = datetime('now', 'localtime', 'start of day', '+10 days') WHERE CODIGO = 57"));
    mv::data::DataSet table;
    TFrameBurndown frame(table);
    CarregarBurndown(table, e.os, false);
    QVERIFY(!table.active());
    CarregarBurndown(table, e.os, true);
    QVERIFY(table.active());
    QCOMPARE(table.recordCount(), 21);
    frame.atualizar();
    QCOMPARE(frame.chartView()->seriesCount(), 2);
    QCOMPARE(frame.chartView()->seriesDisplayText(0), u"Real"_qs);
    QCOMPARE(frame.chartView()->seriesDisplayText(1), u"Ideal"_qs);
    // Ideal falls from 100 to 0; each label shows what is left, 100 minus the point.
    const QStringList ideal = frame.rotulos(1);
    QCOMPARE(ideal.size(), 21);
    QCOMPARE(ideal.first(), u"0%"_qs);
    QCOMPARE(ideal[10], u"50%"_qs);
    QCOMPARE(ideal.last(), u"100%"_qs);
    // Real: 10 planned hours, 3 logged five days ago; days after today have no point.
    const QStringList real = frame.rotulos(0);
    QCOMPARE(real.size(), 11);
    QCOMPARE(real.first(), u"0%"_qs);
    QCOMPARE(real.last(), u"30%"_qs);

    const struct {
        QVariant value;
        QString text;
    } labels[] = {{100.0, u"0%"_qs}, {62.5, u"37,5%"_qs}, {92.53, u"7,47%"_qs}, {0.0, u"100%"_qs}, {QVariant(), QString()}};
    for (const auto& l : labels)
        QCOMPARE(RotuloPontoBurndown(l.value), l.text);
}

QTEST_MAIN(TstProjetoGantt)
#include "tst_projetogantt.moc"

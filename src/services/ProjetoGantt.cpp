/*
 * Keeps the order dataset (cdsEtapa, what is saved) and its mirror (MemTbEtapas, what the Gantt
 * shows) equal, and binds the mirror to the Gantt through a data source and a storage. The
 * constructor sets up the storage's field map and extra columns, adds four navigator buttons and
 * wires both datasets' handlers and the Gantt's events. A change that starts on one side sets a
 * mode on the mirror (ModoAtual), and the other side's handlers skip any mode that is not theirs.
 * The copy then runs inside copiar, which puts tpNormalMode back, so a copied row never travels
 * back. The rest serves the Gantt: column edits, insert and delete, predecessor texts,
 * positioning, scales and the page change.
 */
#include "ProjetoGantt.h"

#include "DataSet.h"
#include "DataSource.h"
#include "DateTimeValue.h"
#include "Exceptions.h"
#include "Field.h"
#include "FieldValue.h"
#include "GanttNavigator.h"
#include "GanttTreeModel.h"
#include "GanttTreeView.h"
#include "Guard.h"
#include "ProjetoController.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Funcoes.h"
#include "Zarvik.Melvane.Gantt.h"
#include "Zarvik.Melvane.ServerMethod.h"

#include <QLocale>
#include <QScopeGuard>
#include <cmath>
#include <limits>

using mv::data::DataSet;
using mv::data::FieldKind;
using mv::data::FieldType;
using mv::data::isEditing;

namespace {
// Column names used by several handlers below; each one must match a column of both the mirror and
// the order dataset.
const QString cSubtitulo = QStringLiteral("SUBTITULO");
const QString cCodOsCompleto = QStringLiteral("COD_OS_COMPLETO");
const QString cQtdePecas = QStringLiteral("QTDE_PECAS");
const QString cQtdeUn = QStringLiteral("QTDE_UN");
const QString cPredecessoras = QStringLiteral("PREDECESSORAS");
const QString cTaskIndex = QStringLiteral("PRJ_TASKINDEXFIELD");
const QString cInicio = QStringLiteral("DT_INICIO_PRESVISTO");

// True for the three modes the mirror's own handlers set when a change starts in the Gantt.
bool modoGantt(TTypeModoAtual m)
{
    return m == tpInsertModeDataSet || m == tpEditModeDataset || m == tpDeleteModeDataSet;
}

// True for the three modes the order dataset's handlers set when a change starts in the order
// grid.
bool modoGrade(TTypeModoAtual m)
{
    return m == tpInsertModeMemTable || m == tpEditModeMemTable || m == tpDeleteModeMemTable;
}

/// A quantity as the mirror's text column keeps it (the mirror's own fixed convention).
QString textoQuantidade(double value)
{
    // Shortest text that reads back to the same double: 2.5 gives "2.5", 3.0 gives "3".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// ---------------------------------------------------------------- the storage's map

mv::gantt::GanttFieldMap ProjetoGantt::MapaCamposGantt()
{
    // Tells the storage which mirror column holds each Gantt role. The bar runs from the predicted
    // start to the predicted conclusion, and the percentage column fills it.
    mv::gantt::GanttFieldMap m;
    m.caption = QStringLiteral("TASK_CAPTION");
    m.id = QStringLiteral("PRJ_ID");
    m.parentId = QStringLiteral("PRJ_PARENTID");
    m.groupId = QStringLiteral("PRJ_GROUPID");
    m.eventType = QStringLiteral("PRJ_EVENTTYPE");
    m.start = cInicio;
    m.finish = QStringLiteral("DT_PREV_CON_OS");
    m.labelColor = QStringLiteral("PRJ_LABELCOLOR");
    m.message = QStringLiteral("PRJ_MESSAGE");
    m.options = QStringLiteral("PRJ_OPTIONS");
    m.taskComplete = QStringLiteral("OS_PERCENTUAL");
    m.taskIndex = cTaskIndex;
    m.taskLinks = QStringLiteral("PRJ_TASKLINKSFIELD");
    return m;
}

// Extra columns that the storage carries for each event, beyond those in the map.
QStringList ProjetoGantt::CamposPersonalizadosGantt()
{
    return {cPredecessoras,        QStringLiteral("CODIGO"),     cCodOsCompleto,   cInicio,
            QStringLiteral("DT_PREV_CON_OS"), QStringLiteral("N_DESENHO"), QStringLiteral("POSICAO_DESENHO"),
            cQtdeUn,               cQtdePecas,                   QStringLiteral("REVISAO_DESENHO"),
            cSubtitulo,            QStringLiteral("OS_PERCENTUAL"), QStringLiteral("PRJ_LABELCOLOR"),
            QStringLiteral("DT_PREVISTA"), QStringLiteral("DT_INICIO_MAIS_CEDO")};
}

// ---------------------------------------------------------------- binding

ProjetoGantt::ProjetoGantt(TProjetoController& controller, TMvGantt& gantt, QObject* parent)
    : QObject(parent), m_c(controller), cdsCadastro(*controller.cdsCadastro), cdsEtapa(*controller.cdsEtapa),
      MemTbEtapas(*controller.MemTbEtapas), m_gantt(gantt)
{
    // The mirror learns its partner before anything reads it; the copies and the Mirror* calls
    // below act on cdsEtapa.
    MemTbEtapas.SetMirrorTable(&cdsEtapa);
    // Created only when not already open, so rows the editor already loaded stay.
    if (!MemTbEtapas.active())
        MemTbEtapas.createDataSet();
    // The source is a child of this object; the storage reads the mirror only through it.
    m_source = new mv::data::DataSource(&MemTbEtapas, this);
    m_source->setObjectName(QStringLiteral("dtsEtapas"));
    m_storage.setObjectName(QStringLiteral("dbsEtapas"));
    m_storage.setFieldMap(MapaCamposGantt());
    m_storage.setCustomFields(CamposPersonalizadosGantt());
    m_storage.setSmartRefresh(true);
    m_storage.setDataSource(m_source);
    // The destructor sets this back to null, so the Gantt never keeps a pointer to m_storage.
    m_gantt.setStorage(&m_storage);
    m_gantt.ganttView()->setTreeBrowserWidth(516);
    // Shown from the start, as the button's first caption ("Ocultar") says.
    m_gantt.setRangeControlVisible(m_rangeVisivel);

    // The order matters: NavegadorGanttClick treats indices 16 to 19 (BotaoNavegador) as add,
    // remove, split and import.
    mv::gantt::GanttNavigator* nav = m_gantt.ListBrowserNavigator();
    for (const char* hint : {"Adicionar Etapa", "Remover Etapa", "Dividir Etapa", "Importar composição de desenho"})
        nav->addCustomButton(QString::fromUtf8(hint));
    ligarEventos();
    // The controller calls these hooks; the destructor clears them so it never calls into a
    // destroyed object.
    m_c.OnPosicionarGanttInicio = [this] { PosicionarGanttInicio(); };
    m_c.OnTextoPredecessorasGantt = [this](int taskIndex) { return BuildPredecessorText(m_storage, taskIndex); };
}

ProjetoGantt::~ProjetoGantt()
{
    m_c.OnPosicionarGanttInicio = nullptr;
    m_c.OnTextoPredecessorasGantt = nullptr;
    m_gantt.setStorage(nullptr);
}

void ProjetoGantt::ligarEventos()
{
    // AdicionarEvento adds to what is already there, so the editor's handlers on these events
    // still run.
    auto& e = cdsEtapa.events;
    AdicionarEvento(e.beforeInsert, [this](DataSet& ds) { cdsEtapaBeforeInsert(ds); });
    AdicionarEvento(e.afterInsert, [this](DataSet& ds) { cdsEtapaAfterInsert(ds); });
    AdicionarEvento(e.afterEdit, [this](DataSet& ds) { cdsEtapaAfterEdit(ds); });
    AdicionarEvento(e.afterCancel, [this](DataSet& ds) { cdsEtapaAfterCancel(ds); });
    AdicionarEvento(e.afterPost, [this](DataSet& ds) { cdsEtapaAfterPost(ds); });
    AdicionarEvento(e.beforeDelete, [this](DataSet& ds) { cdsEtapaBeforeDelete(ds); });
    AdicionarEvento(e.afterDelete, [this](DataSet& ds) { cdsEtapaAfterDelete(ds); });

    // An order copied from the Gantt already has its code and defaults: the order dataset asks
    // for no second code and its own new-record defaults stay out.
    auto previousIncrement = std::move(cdsEtapa.OnGetIncrement);
    // While the mirror inserts (tpInsertModeDataSet), the order being appended is the copy of the
    // mirror's new row. It takes the code MemTbEtapasNewRecord already got from the server. Every
    // other insert falls through to the previous handler, if there is one.
    cdsEtapa.OnGetIncrement = [this, previousIncrement](bool& handled, int& value) {
        if (MemTbEtapas.ModoAtual() == tpInsertModeDataSet) {
            handled = true;
            value = MemTbEtapas.fieldByName(u"CODIGO").asInteger();
            return;
        }
        if (previousIncrement)
            previousIncrement(handled, value);
    };
    // Wrapped only when a previous handler exists. That handler is skipped while a mirror insert
    // or edit is copied in.
    if (auto previousNew = std::move(e.onNewRecord))
        e.onNewRecord = [this, previousNew](DataSet& ds) {
            const TTypeModoAtual m = MemTbEtapas.ModoAtual();
            if (m != tpInsertModeDataSet && m != tpEditModeDataset)
                previousNew(ds);
        };

    auto& m = MemTbEtapas.events;
    AdicionarEvento(m.beforeInsert, [this](DataSet& ds) { MemTbEtapasBeforeInsert(ds); });
    AdicionarEvento(m.onNewRecord, [this](DataSet& ds) { MemTbEtapasNewRecord(ds); });
    AdicionarEvento(m.beforeEdit, [this](DataSet& ds) { MemTbEtapasBeforeEdit(ds); });
    AdicionarEvento(m.beforePost, [this](DataSet& ds) { MemTbEtapasBeforePost(ds); });
    AdicionarEvento(m.afterPost, [this](DataSet& ds) { MemTbEtapasAfterPost(ds); });
    // A cancel during a Gantt-side change returns to normal; otherwise every later change would be
    // ignored.
    AdicionarEvento(m.afterCancel, [this](DataSet&) {
        if (modoGantt(MemTbEtapas.ModoAtual()))
            MemTbEtapas.setModoAtual(tpNormalMode);
    });
    AdicionarEvento(m.beforeDelete, [this](DataSet& ds) { MemTbEtapasBeforeDelete(ds); });
    AdicionarEvento(m.afterDelete, [this](DataSet& ds) { MemTbEtapasAfterDelete(ds); });
    // A subtitle typed on a row without quantity fills it. Example: service QTDE 4 gives QTDE_UN 1
    // and QTDE_PECAS "4".
    MemTbEtapas.fieldByName(cSubtitulo).onChange = [this](mv::data::Field& f) {
        // Typed in the Gantt (never while a copy from the orders or a reload writes it).
        const TTypeModoAtual mode = MemTbEtapas.ModoAtual();
        if (mode != tpNormalMode && mode != tpInsertModeDataSet && mode != tpEditModeDataset)
            return;
        mv::data::Field& qtdeUn = f.dataSet().fieldByName(cQtdeUn);
        // A quantity already set is kept.
        if (qtdeUn.asFloat() != 0)
            return;
        qtdeUn.setValue(1.0);
        f.dataSet().fieldByName(cQtdePecas).setValue(textoQuantidade(double(quantidadeServico())));
    };

    m_gantt.OnChangeColumnValue = [this](mv::gantt::GanttEvent& ev, const QString& name, const QVariant& value) {
        GanttChangeColumnValue(ev, name, value);
    };
    m_gantt.OnInsertEvent = [this](DataSet& ds) { GanttInsertEvent(ds); };
    m_gantt.OnDeleteEvent = [this](DataSet& ds, bool& canDelete) { GanttDeleteEvent(ds, canDelete); };
    // `done` tells the navigator whether the click was one of the custom buttons.
    m_gantt.setOnListBrowserNavigatorButtonClick([this](int index, bool& done) { done = NavegadorGanttClick(index); });
}

template <typename F>
void ProjetoGantt::copiar(F&& copy)
{
    // The guard also runs when `copy` throws, so a failed copy never leaves the mirror in a mode
    // every handler skips.
    auto normal = qScopeGuard([this] { MemTbEtapas.setModoAtual(tpNormalMode); });
    copy();
}

// ---------------------------------------------------------------- helpers

bool ProjetoGantt::orderHasBlankSubtitulo() const
{
    // Without an open order dataset nothing blocks an insert.
    if (!cdsEtapa.active())
        return false;
    const mv::data::Field& sub = cdsEtapa.fieldByName(cSubtitulo);
    // Every displayed row is checked, not only the current one; a subtitle of blanks counts as
    // empty.
    for (int r = 0; r < cdsEtapa.displayRowCount(); ++r)
        if (cdsEtapa.valueAt(r, sub).toString().trimmed().isEmpty())
            return true;
    return false;
}

qint64 ProjetoGantt::quantidadeServico() const
{
    const double q = cdsCadastro.fieldByName(u"QTDE").asFloat();
    // NaN or infinity gives 0; 2.5 gives 3, 2.4 gives 2.
    return std::isfinite(q) ? qint64(std::round(q)) : 0; // std::round: half away from zero
}

int ProjetoGantt::proximoCodigoEtapa()
{
    // The next code is counted per service: the table name carries the service's code after the
    // semicolon, e.g. "TOS_AUX;57".
    const qint64 code = m_c.ChamarMetodo(QStringLiteral("TSMSistema.GetIncremento"),
                                         {{"pNomeTabela", QStringLiteral("TOS_AUX;%1").arg(cdsCadastro.fieldByName(u"CODIGO").asLargeInt())},
                                          {"pNomeCampoInc", QStringLiteral("CODIGO")}});
    // 0, a negative value or one past int's range becomes an error, never an order code.
    if (code <= 0 || code > std::numeric_limits<int>::max())
        throw mv::EDatabaseError(QStringLiteral("O servidor não forneceu o código da nova OS."));
    return int(code);
}

// ---------------------------------------------------------------- order dataset

void ProjetoGantt::cdsEtapaBeforeInsert(DataSet&)
{
    // A copy from the Gantt is the Gantt's own row: only the grid's insert is refused.
    if (MemTbEtapas.ModoAtual() == tpNormalMode && orderHasBlankSubtitulo())
        throw mv::EAbort();
}

// A grid insert begun from normal takes the grid's insert mode; cdsEtapaAfterPost copies on that
// mode, and the mirror's handlers skip it.
void ProjetoGantt::cdsEtapaAfterInsert(DataSet&)
{
    if (MemTbEtapas.ModoAtual() == tpNormalMode)
        MemTbEtapas.setModoAtual(tpInsertModeMemTable);
}

// Same for an edit begun in the grid.
void ProjetoGantt::cdsEtapaAfterEdit(DataSet&)
{
    if (MemTbEtapas.ModoAtual() == tpNormalMode)
        MemTbEtapas.setModoAtual(tpEditModeMemTable);
}

void ProjetoGantt::cdsEtapaAfterCancel(DataSet&)
{
    // Only a change the grid began; a reload or the save keep their own mode.
    const TTypeModoAtual m = MemTbEtapas.ModoAtual();
    if (m == tpInsertModeMemTable || m == tpEditModeMemTable)
        MemTbEtapas.setModoAtual(tpNormalMode);
}

// Posts made while a mirror change is copied in, or in normal mode, are not copied back.
void ProjetoGantt::cdsEtapaAfterPost(DataSet&)
{
    if (!modoGrade(MemTbEtapas.ModoAtual()))
        return;
    // The copying is off for the copy only: a post that its checks refuse never gets here and
    // must not leave the order's controls disabled.
    MemTbEtapas.MirrorTableSetEnableControls(false);
    auto on = qScopeGuard([this] { MemTbEtapas.MirrorTableSetEnableControls(true); });
    // The posted order goes into the mirror; copiar resets the mode to normal even if the copy
    // fails.
    copiar([this] { MemTbEtapas.AtualizarDadosMemTable(&cdsEtapa, tpNone); });
}

// Only a delete begun in the grid, in normal or grid edit mode, keeps the full code for finding
// the mirror row. A delete copied from the mirror records nothing.
void ProjetoGantt::cdsEtapaBeforeDelete(DataSet& ds)
{
    const TTypeModoAtual m = MemTbEtapas.ModoAtual();
    if (m == tpNormalMode || m == tpEditModeMemTable) {
        MemTbEtapas.setModoAtual(tpDeleteModeMemTable);
        MemTbEtapas.setCodigoEtapaParaDeletar(ds.fieldByName(cCodOsCompleto).asString());
    }
    // The deleted-orders cache is the editor's own handler.
}

// Only the grid's own delete is copied, as a delete, into the mirror.
void ProjetoGantt::cdsEtapaAfterDelete(DataSet&)
{
    if (MemTbEtapas.ModoAtual() == tpDeleteModeMemTable)
        copiar([this] { MemTbEtapas.AtualizarDadosMemTable(&cdsEtapa, tpDelete); });
}

// Deletes the current order from the order grid; an empty or closed dataset does nothing.
void ProjetoGantt::ExcluirEtapa()
{
    if (!cdsEtapa.active() || cdsEtapa.isEmpty())
        return;
    QList<DataSet*> quiet;
    // Either dataset may be absent; only those present are silenced, and the guard enables them
    // again on every way out, the throw below included.
    for (DataSet* ds : {static_cast<DataSet*>(m_c.cdsAndamento), static_cast<DataSet*>(m_c.cdsProcesso)})
        if (ds)
            quiet << ds;
    for (DataSet* ds : quiet)
        ds->disableControls();
    auto loud = qScopeGuard([&quiet] {
        for (DataSet* ds : quiet)
            ds->enableControls();
    });
    // An order with any time logs is refused before the question is asked.
    if (m_c.QuantidadeApontamentos(cdsEtapa.fieldByName(u"COD_OS").asInteger(), cdsEtapa.fieldByName(u"CODIGO").asInteger(), 0) > 0)
        throw EInformationException(MsgOSComApontamentos);
    if (!m_c.UI().Confirmar(PerguntaExcluirOS + QLatin1Char(' ')))
        return;
    // Read while the row still exists, so the Gantt can renumber from this index after it is gone.
    const int index = cdsEtapa.fieldByName(cTaskIndex).asInteger();
    MemTbEtapas.MemTableEnableControls(false);
    MemTbEtapas.MirrorDataSetEnableControls(false);
    auto enable = qScopeGuard([this] {
        MemTbEtapas.MirrorDataSetEnableControls(true);
        // The mirror's delete may have undone this level already (so the Gantt saw it).
        if (MemTbEtapas.controlsDisabled())
            MemTbEtapas.MemTableEnableControls(true);
    });
    try {
        cdsEtapa.remove();
    } catch (...) {
        // cdsEtapaBeforeDelete may already have set delete mode; a failed delete returns to normal
        // before the error goes on.
        if (MemTbEtapas.ModoAtual() == tpDeleteModeMemTable)
            MemTbEtapas.setModoAtual(tpNormalMode);
        throw;
    }
    // Task indexes from the deleted one onwards are renumbered, e.g. deleting index 2 of 5 shifts
    // 3 and 4 down.
    m_gantt.RecalculateTaskIndexes(index);
}

// ---------------------------------------------------------------- mirror

void ProjetoGantt::MemTbEtapasBeforeInsert(DataSet& ds)
{
    // Only a Gantt insert begun from normal is checked; copies from the grid keep their own mode.
    if (MemTbEtapas.ModoAtual() != tpNormalMode)
        return;
    // Moves to the last row, whose blank subtitle refuses a second new row, so one unnamed bar
    // blocks the next.
    if (!ds.isEmpty()) {
        ds.last();
        if (ds.fieldByName(cSubtitulo).asString().trimmed().isEmpty())
            throw mv::EAbort();
    }
    MemTbEtapas.setModoAtual(tpInsertModeDataSet);
}

// Defaults run for a Gantt insert or a normal one; rows copied from the grid keep the values they
// bring.
void ProjetoGantt::MemTbEtapasNewRecord(DataSet& ds)
{
    const TTypeModoAtual mode = MemTbEtapas.ModoAtual();
    if (mode != tpNormalMode && mode != tpInsertModeDataSet)
        return;
    int codigo = 0;
    try {
        // A code the server did not give refuses the row: never 0, never a table-wide number.
        codigo = proximoCodigoEtapa();
    } catch (...) {
        // A failed code request clears the insert mode before the error goes on, so the next
        // insert is not skipped.
        MemTbEtapas.setModoAtual(tpNormalMode);
        throw;
    }
    // The row count becomes the new row's task index.
    const int rows = ds.recordCount();
    ds.disableControls();
    auto enable = qScopeGuard([&ds] { ds.enableControls(); });
    const QVariant entrega = cdsCadastro.fieldByName(u"DT_PREVISTA").value();
    ds.fieldByName(u"COD_EMPRESA").setValue(cdsCadastro.fieldByName(u"COD_EMPRESA").value());
    ds.fieldByName(u"CODIGO").setValue(codigo);
    ds.fieldByName(u"PRJ_ID").setValue(GerarGUIDSemFormatacao());
    ds.fieldByName(cTaskIndex).setValue(rows);
    ds.fieldByName(u"PRJ_LABELCOLOR").setValue(65280);
    ds.fieldByName(cQtdePecas).setValue(QStringLiteral("1"));
    // Dates only when the service has a delivery date. The start is one day before it; the
    // predicted and conclusion dates are the delivery date, e.g. delivery on the 10th gives a
    // start on the 9th.
    if (entrega.isValid()) {
        const QDateTime data = mv::data::asNaive(entrega.toDateTime());
        ds.fieldByName(cInicio).setValue(data.addDays(-1));
        ds.fieldByName(u"DT_PREVISTA").setValue(data);
        ds.fieldByName(u"DT_PREV_CON_OS").setValue(data);
    }
    // The full code is N_OS, a slash and the code padded to three digits: N_OS 1200 with code 7
    // gives "1200/007". A code of four digits is not cut: 1234 gives "1200/1234".
    ds.fieldByName(cCodOsCompleto)
        .setValue(QString(cdsCadastro.fieldByName(u"N_OS").asString() + QLatin1Char('/')
                          + QStringLiteral("%1").arg(codigo, 3, 10, QLatin1Char('0'))));
    ds.fieldByName(u"COD_OS").setValue(cdsCadastro.fieldByName(u"CODIGO").value());
}

void ProjetoGantt::MemTbEtapasBeforeEdit(DataSet&)
{
    // An edit begun in the Gantt takes the Gantt's edit mode, so its post is copied into the
    // orders.
    if (MemTbEtapas.ModoAtual() == tpNormalMode)
        MemTbEtapas.setModoAtual(tpEditModeDataset);
}

void ProjetoGantt::MemTbEtapasBeforePost(DataSet& ds)
{
    const TTypeModoAtual mode = MemTbEtapas.ModoAtual();
    if (mode != tpNormalMode && mode != tpInsertModeDataSet && mode != tpEditModeDataset)
        return;
    QString missing;
    // The service's title, client and delivery date are required before any order row is posted;
    // each blank one adds its caption on its own line.
    for (const char* name : {"TITULO", "CLIENTE", "DT_PREVISTA"}) {
        const mv::data::Field& f = cdsCadastro.fieldByName(QString::fromLatin1(name));
        if (f.asString().trimmed().isEmpty())
            missing += f.displayName() + QStringLiteral("\r\n");
    }
    if (missing.isEmpty())
        return;
    // The mode is reset and the pending row dropped before the error, so the mirror is neither
    // left editing nor in a mode the handlers skip.
    MemTbEtapas.setModoAtual(tpNormalMode);
    ds.cancel();
    throw EInformationException(QStringLiteral("Preencha os campo(s) obrigatório(s) abaixo para prosseguir:\r\n\r\n")
                                + missing);
}

void ProjetoGantt::MemTbEtapasAfterPost(DataSet&)
{
    // Only posts begun in the Gantt are copied into the orders.
    if (!modoGantt(MemTbEtapas.ModoAtual()))
        return;
    // Both sides' controls stay off during the copy; the guard turns them back on even if it
    // fails, in reverse order.
    MemTbEtapas.MirrorTableSetEnableControls(false);
    MemTbEtapas.MemTableEnableControls(false);
    auto on = qScopeGuard([this] {
        MemTbEtapas.MemTableEnableControls(true);
        MemTbEtapas.MirrorTableSetEnableControls(true);
    });
    copiar([this] { MemTbEtapas.AtualizarDadosDataSet(tpNone); });
}

void ProjetoGantt::MemTbEtapasBeforeDelete(DataSet& ds)
{
    // A delete copied from the grid; the order is already gone.
    if (MemTbEtapas.ModoAtual() == tpDeleteModeMemTable)
        return;
    // The code is kept before the row disappears; MemTbEtapasAfterDelete finds the order by it.
    MemTbEtapas.setModoAtual(tpDeleteModeDataSet);
    MemTbEtapas.setCodigoEtapaParaDeletar(ds.fieldByName(cCodOsCompleto).asString());
}

void ProjetoGantt::MemTbEtapasAfterDelete(DataSet&)
{
    if (MemTbEtapas.ModoAtual() != tpDeleteModeDataSet)
        return;
    // Not through the table's copy: it reads the quantity of the row now current, and after the
    // last row went there is none, so the order would stay and be saved.
    const QString code = MemTbEtapas.CodigoEtapaParaDeletar();
    try {
        copiar([&] {
            // A row without a code has no order to remove; copiar still resets the mode.
            if (code.trimmed().isEmpty())
                return;
            MemTbEtapas.MirrorDataSetEnableControls(false);
            auto on = qScopeGuard([this] { MemTbEtapas.MirrorDataSetEnableControls(true); });
            // When no order carries the code, nothing is removed.
            if (cdsEtapa.locate(cCodOsCompleto, code, mv::data::LocateOptions{false, false}))
                cdsEtapa.remove();
        });
    } catch (...) {
        // The order stayed: the Gantt shows it again.
        m_c.RecarregarEspelho();
        // The reload undoes the Gantt's delete in the mirror before the error reaches the caller.
        throw;
    }
}

// ---------------------------------------------------------------- Gantt

void ProjetoGantt::GanttChangeColumnValue(mv::gantt::GanttEvent& event, const QString& fieldName, const QVariant& value)
{
    // A value edited in the Gantt with the mirror not yet editing first moves to the event's row
    // by PRJ_ID, or stays on the current row when the event has no id.
    DataSet& ds = MemTbEtapas;
    if (!isEditing(ds.state())) {
        if (event.id().isValid())
            ds.locate(QStringLiteral("PRJ_ID"), event.id());
        ds.edit();
    }
    // A quantity per service sets the pieces: 2 with service QTDE 3 gives "6". Text that is not a
    // plain number is read as Brazilian Portuguese, so "1,5" with QTDE 4 gives "6". A value that
    // is unreadable either way leaves the pieces alone.
    if (fieldName.compare(cQtdeUn, Qt::CaseInsensitive) == 0) {
        bool ok = false;
        double un = value.toDouble(&ok);
        if (!ok)
            un = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(value.toString().trimmed(), &ok);
        if (ok)
            ds.fieldByName(cQtdePecas).setValue(textoQuantidade(un * double(quantidadeServico())));
    } else if (fieldName.compare(cPredecessoras, Qt::CaseInsensitive) == 0) {
        // A blanked predecessor cell clears the column.
        if (!value.isValid() || value.isNull() || value.toString().isEmpty())
            ds.fieldByName(cPredecessoras).setValue(QString());
    } else if (fieldName.compare(cSubtitulo, Qt::CaseInsensitive) == 0) {
        // Only the bar's text: the description stays as typed, and a blank one is refused at the save.
        if (event.caption().trimmed().isEmpty())
            event.setCaption(NovaEtapa);
    }
}

void ProjetoGantt::GanttInsertEvent(DataSet&)
{
    // After a Gantt insert the cursor moves to column 1 of the current row.
    mv::gantt::GanttTreeView* tree = m_gantt.GetTreeList();
    const QModelIndex current = tree->currentIndex();
    if (current.isValid())
        tree->setCurrentIndex(current.sibling(current.row(), 1));
}

void ProjetoGantt::GanttDeleteEvent(DataSet& ds, bool& canDelete)
{
    // Same refusal as ExcluirEtapa; the answer to the question decides whether the Gantt deletes.
    if (m_c.QuantidadeApontamentos(ds.fieldByName(u"COD_OS").asInteger(), ds.fieldByName(u"CODIGO").asInteger(), 0) > 0)
        throw EInformationException(MsgOSComApontamentos);
    canDelete = m_c.UI().Confirmar(PerguntaExcluirOS);
}

void ProjetoGantt::NovaEtapaGantt()
{
    m_gantt.InsertNewEvent();
    mv::gantt::GanttTreeView* tree = m_gantt.GetTreeList();
    // Goes to column 1 of the last row; an empty tree selects nothing.
    if (tree->model()->rowCount() > 0)
        tree->setCurrentIndex(tree->model()->index(tree->model()->rowCount() - 1, 1));
}

void ProjetoGantt::RemoverEtapaGantt()
{
    // Refused when no task is located or the located row has no full code.
    if (!m_gantt.LocateSelectedTaskIndex() || MemTbEtapas.fieldByName(cCodOsCompleto).asString().trimmed().isEmpty())
        throw EInformationException(MsgSelecionarOS);
    m_gantt.DeleteSelectedEvent();
}

bool ProjetoGantt::NavegadorGanttClick(int indiceBotao)
{
    switch (indiceBotao) {
    // Both custom buttons return true even without a hook, so the navigator does not handle them
    // itself. Any other index goes back to the navigator as not done.
    case AdicionarEtapa: NovaEtapaGantt(); return true;
    case RemoverEtapa: RemoverEtapaGantt(); return true;
    case BotaoDividirEtapa:
        if (OnDividirEtapa)
            OnDividirEtapa();
        return true;
    case BotaoImportarComposicao:
        if (OnImportarComposicaoDesenho)
            OnImportarComposicaoDesenho();
        return true;
    default: return false;
    }
}

// All texts are read first, then applied by position: mirror row r goes to storage event r, up to
// the shorter count. Blank texts are skipped, so those bars keep their links.
void ProjetoGantt::AplicarPredecessoras()
{
    const mv::data::Field& field = MemTbEtapas.fieldByName(cPredecessoras);
    QStringList texts;
    for (int r = 0; r < MemTbEtapas.displayRowCount(); ++r)
        texts << MemTbEtapas.valueAt(r, field).toString();
    for (int r = 0; r < texts.size() && r < m_storage.eventCount(); ++r)
        if (!texts[r].trimmed().isEmpty())
            m_gantt.DataProviderPredecessor()->setValue(*m_storage.event(r), texts[r]);
    if (MemTbEtapas.active())
        MemTbEtapas.first();
}

void ProjetoGantt::PosicionarGanttInicio()
{
    QDateTime min;
    // The guard ends the batch and puts both datasets on their first row even if a date read
    // throws.
    MemTbEtapas.BeginBatch();
    {
        auto final = qScopeGuard([this] {
            if (cdsEtapa.active()) {
                // The order dataset's controls are turned off for the move only when they were on,
                // so a caller that already turned them off keeps it so.
                const bool enabled = !cdsEtapa.controlsDisabled();
                if (enabled)
                    cdsEtapa.disableControls();
                cdsEtapa.first();
                if (enabled)
                    cdsEtapa.enableControls();
            }
            if (MemTbEtapas.active())
                MemTbEtapas.first();
            MemTbEtapas.EndBatch();
        });
        if (MemTbEtapas.active()) {
            const mv::data::Field& start = MemTbEtapas.fieldByName(cInicio);
            for (int r = 0; r < MemTbEtapas.displayRowCount(); ++r) {
                const QVariant v = MemTbEtapas.valueAt(r, start);
                if (!v.isValid() || v.isNull())
                    continue; // an order without a start would pull the chart to the zero date
                const QDateTime d = v.toDateTime();
                if (!min.isValid() || d < min)
                    min = d;
            }
        }
    }
    // The controller keeps this date; VisaoInicial returns to it.
    m_c.xMinDate = min.isValid() ? min : mv::data::naiveDateTime(QDate::currentDate());
    m_gantt.GoToDate(m_c.xMinDate);
}

void ProjetoGantt::AlterarEscala(int tag)
{
    switch (tag) {
    case EscalaHora: m_gantt.SetHourScale(); break;
    case EscalaDia: m_gantt.SetDayScale(); break;
    case EscalaMes: m_gantt.SetMonthScale(); break;
    case EscalaSemana: m_gantt.SetWeekScale(); break;
    default: break;
    }
}

void ProjetoGantt::Ampliar()
{
    m_gantt.ZoomIn();
}

void ProjetoGantt::Reduzir()
{
    m_gantt.ZoomOut();
}

void ProjetoGantt::VisaoInicial()
{
    m_gantt.SetWeekScale();
    m_gantt.GoToDate(m_c.xMinDate.isValid() ? m_c.xMinDate : mv::data::naiveDateTime(QDate::currentDate()));
}

void ProjetoGantt::DataAtual()
{
    m_gantt.GoToDate(mv::data::asNaive(QDateTime::currentDateTime()));
}

ProjetoGantt::EstadoBotaoRange ProjetoGantt::AlternarRangeControl()
{
    m_rangeVisivel = !m_rangeVisivel;
    m_gantt.setRangeControlVisible(m_rangeVisivel);
    // The caption and image index the range button shows after the toggle.
    return m_rangeVisivel ? EstadoBotaoRange{QStringLiteral("Ocultar"), 51} : EstadoBotaoRange{QStringLiteral("Exibir"), 52};
}

void ProjetoGantt::PageControl1Change(int pagina, bool gradeProcessosVisivel)
{
    // Pending Gantt edits go into the mirror before anything else reads it.
    m_storage.postEvents();
    if (pagina == 0) {
        MemTbEtapas.MirrorTableSetEnableControls(false);
        MemTbEtapas.MemTableEnableControls(false);
        bool memDisabled = true;
        auto on = qScopeGuard([&] {
            if (memDisabled)
                MemTbEtapas.MemTableEnableControls(true);
            MemTbEtapas.MirrorTableSetEnableControls(true);
        });
        // On the "Os's" page an order being edited is posted first. The mirror then moves to the
        // same record number, so the Gantt opens on the order the grid had.
        if (cdsEtapa.active() && !cdsEtapa.isEmpty()) {
            if (isEditing(cdsEtapa.state()))
                cdsEtapa.post();
            const int recNo = cdsEtapa.recNo();
            // The move is skipped when the mirror has fewer rows, e.g. record 5 with 4 mirror
            // rows.
            if (MemTbEtapas.active() && recNo > 0 && MemTbEtapas.recordCount() >= recNo) {
                // The mirror's controls come back before the move so the Gantt follows it;
                // memDisabled keeps the guard from enabling them a second time.
                MemTbEtapas.MemTableEnableControls(true);
                memDisabled = false;
                MemTbEtapas.setRecNo(recNo);
            }
        }
    }
    if (pagina == 0)
        m_gantt.setFocus();
    // The time logs are reloaded after any page change while the process grid shows, when the hook
    // is set.
    if (gradeProcessosVisivel && OnRecarregarAndamento)
        OnRecarregarAndamento();
}

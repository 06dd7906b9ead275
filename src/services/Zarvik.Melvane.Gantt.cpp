/*
 * Binds a Gantt scheduler to a dataset: tree columns are providers that read and write each
 * event's custom fields, and the predecessor column turns its text into links and writes back the
 * text of the links actually made. Append, delete and move go through the dataset by locating a
 * row by task index or id, then editing and posting it. Deletes and moves renumber task indexes
 * and rewrite every stored predecessor text. StorageUpdate wraps batches of storage changes so the
 * update is ended on any exit. m_appended holds bookmarks of rows the tree appended until the
 * dataset reopens or MarkAppendedTasksStored clears them, and m_resetting keeps a model reset from
 * moving the dataset cursor.
 */
#include "Zarvik.Melvane.Gantt.h"

#include "DataSet.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "FieldValue.h"
#include "GanttNavigator.h"
#include "GanttScale.h"
#include "GanttTreeModel.h"
#include "GanttTreeView.h"
#include "GanttChartView.h"
#include "Guard.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Funcoes.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QSet>
#include <limits>
#include <optional>

using mv::data::DataSet;
using mv::data::isEditing;
using mv::gantt::GanttStorage;

namespace {
// Same field as the description column; an appended row is only dropped by the Up key while this
// field is blank.
const QString FieldSubtitulo = QStringLiteral("SUBTITULO");

/// Ends the storage update on every way out.
struct StorageUpdate {
    explicit StorageUpdate(GanttStorage& s) : storage(s) { storage.beginUpdate(); }
    // noexcept(false) lets an endUpdate failure leave the destructor on a normal exit.
    ~StorageUpdate() noexcept(false)
    {
        // During unwinding a second exception would call std::terminate, so an endUpdate failure
        // is swallowed there and the first exception keeps propagating.
        if (std::uncaught_exceptions() > 0) {
            try {
                storage.endUpdate();
            } catch (...) {
            }
        } else {
            storage.endUpdate();
        }
    }
    GanttStorage& storage;
};

/// The indexes of a text of ASCII characters without quotes, each trimmed piece read as
/// QString::toInt reads it (junk pieces skipped, repeats once); nothing for any other text.
std::optional<QList<int>> parsePlainIndexList(const QString& text)
{
    // First pass: any non-ASCII character or quote sends the text to the slower readers in
    // ParseTaskIndexList.
    const qsizetype size = text.size();
    const QChar* const chars = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = chars[i].unicode();
        if (u > 0x7f || u == u'"' || u == u'\'')
            return std::nullopt;
    }
    QList<int> list;
    qsizetype start = 0;
    // Using `<=` reads the piece after the last ';' too, even when empty, so "1;" gives the pieces
    // "1" and "", and an empty text gives one empty piece and an empty list.
    while (start <= size) {
        qsizetype stop = start;
        while (stop < size && chars[stop] != QLatin1Char(';'))
            ++stop;
        qsizetype a = start, b = stop;
        while (a < b && chars[a].isSpace())
            ++a;
        while (b > a && chars[b - 1].isSpace())
            --b;
        bool negative = false;
        // At most one sign is taken; a lone "+" or "-" leaves a == b, and the piece fails at the
        // next line.
        if (a < b && (chars[a] == QLatin1Char('+') || chars[a] == QLatin1Char('-')))
            negative = chars[a++] == QLatin1Char('-');
        bool ok = a < b;
        long long value = 0;
        for (qsizetype d = a; ok && d < b; ++d) {
            const char16_t u = chars[d].unicode();
            ok = u >= u'0' && u <= u'9';
            value = value * 10 + (u - u'0');
            // The cap stops the accumulator before it can overflow and still admits 2147483648, so
            // "-2147483648" fits after negation while "2147483648" fails the range check below.
            // For example, " 2; -0;2;x" gives [2, 0]: -0 reads as 0, the second 2 is a repeat and
            // x is junk.
            if (value > 2147483648LL)
                ok = false;
        }
        if (negative)
            value = -value;
        if (ok && value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()
            && !list.contains(int(value)))
            list.append(int(value));
        start = stop + 1;
    }
    return list;
}

// Scans from the end, so the last event with an equal id wins; nullptr when none matches.
GanttEvent* findById(const GanttStorage& storage, const QVariant& id)
{
    for (int i = storage.eventCount() - 1; i >= 0; --i)
        if (mv::data::fieldvalue::equal(storage.event(i)->id(), id))
            return storage.event(i);
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------- predecessor routines

GanttEvent* FindEventByTaskIndex(const GanttStorage& storage, int taskIndex)
{
    // taskIndexRange is used as a half-open [first, last) span of ordered rows; an empty span
    // gives nullptr.
    const auto [first, last] = storage.taskIndexRange(taskIndex);
    return first < last ? storage.ordered(last - 1) : nullptr;
}

// Joins the task index of each link owner (the predecessor side, as addLink(predecessor, &event)
// shows) of every ordered row holding the index, e.g. owners 0 and 2 give "0;2".
QString BuildPredecessorText(const GanttStorage& storage, int taskIndex)
{
    QString text;
    const auto [first, last] = storage.taskIndexRange(taskIndex);
    for (int row = first; row < last; ++row)
        for (const GanttEvent* owner : storage.ordered(row)->linkOwners()) {
            // The separator goes in only after a number, so the text never starts with ';'.
            if (!text.trimmed().isEmpty())
                text += QLatin1Char(';');
            text += QString::number(owner->taskIndex());
        }
    return text;
}

// Three readers, chosen by the text: the in-place ASCII reader, the quote-aware utility for quoted
// text, and a plain split for other non-ASCII text. Each trims, reads integers and drops junk and
// repeats.
QList<int> ParseTaskIndexList(const QString& text)
{
    QList<int> list;
    const auto take = [&list](QStringView piece) {
        bool ok = false;
        const int value = piece.trimmed().toInt(&ok);
        if (ok && !list.contains(value)) // lists are short: a scan beats a set
            list.append(value);
    };
    // The common text (digits, signs, blanks and separators) is read in place, without pieces.
    if (const auto plain = parsePlainIndexList(text)) {
        list = *plain;
        return list;
    }
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\''))) {
        // Quoted pieces are read as the utility routine reads them.
        for (const QString& piece : QuebrarTexto(QLatin1Char(';'), text))
            take(piece);
        return list;
    }
    // Non-ASCII text without quotes: plain split on ';', each piece trimmed and read by toInt.
    for (QStringView piece : QStringView(text).split(QLatin1Char(';')))
        take(piece);
    return list;
}

// Removes every link that ends at this task, i.e. all of its predecessors; it does nothing when no
// event holds the index.
void RemoveLinksToTask(GanttStorage& storage, int taskIndex)
{
    GanttEvent* event = FindEventByTaskIndex(storage, taskIndex);
    if (!event)
        return;
    // Held by reference, so each pass of the loop sees the owner list as the last deleteLink left
    // it.
    const std::vector<mv::gantt::GanttLinks::Node>& owners = storage.constraints().owners(event->node());
    while (!owners.empty())
        storage.deleteLink(storage.eventOfNode(owners.back()), event);
}

// Replaces the event's predecessors: the old links go first, then one link per index. Self,
// out-of-range (0..eventCount-1) and unmatched indexes are skipped silently.
bool ApplyPredecessorLinks(GanttStorage& storage, GanttEvent& event, const QList<int>& indexes)
{
    StorageUpdate update(storage);
    RemoveLinksToTask(storage, event.taskIndex());
    bool ok = true;
    const int count = storage.eventCount();
    for (int index : indexes) {
        if (index == event.taskIndex() || index < 0 || index >= count)
            continue;
        GanttEvent* predecessor = FindEventByTaskIndex(storage, index);
        if (!predecessor)
            continue;
        // A refused link is seen only as the predecessor's link count not growing; the loop goes
        // on, so the other links are still made and the result is false.
        const int before = predecessor->linkCount();
        storage.addLink(predecessor, &event);
        if (predecessor->linkCount() == before)
            ok = false;
    }
    return ok;
}

// ---------------------------------------------------------------- column providers

TMvSchedulerDataProviderFieldCustom::TMvSchedulerDataProviderFieldCustom(TMvGantt& owner) : m_owner(owner) {}

void TMvSchedulerDataProviderFieldCustom::setFieldCaption(const QString& caption)
{
    m_caption = caption;
    captionChanged();
}

// The stored custom field, which OnGetValue may replace before display.
QVariant TMvSchedulerDataProviderFieldCustom::value(GanttEvent& event)
{
    QVariant value = event.customValue(m_fieldName);
    if (OnGetValue)
        OnGetValue(event, value);
    return value;
}

// OnSetValue may alter the copy, and OnChangeColumnValue sees that altered value before it is
// written to the event.
void TMvSchedulerDataProviderFieldCustom::setValue(GanttEvent& event, const QVariant& value)
{
    QVariant copy = value;
    if (OnSetValue)
        OnSetValue(event, copy);
    if (m_owner.OnChangeColumnValue)
        m_owner.OnChangeColumnValue(event, m_fieldName, copy);
    event.setCustomValue(m_fieldName, copy);
}

void TMvSchedulerDataProviderFieldCustom::InitializeProperties()
{
    settings().multiLineCaption = true;
}

// The base call comes first so date and colour columns keep the multi-line caption.
void TMvSchedulerDataProviderFieldDate::InitializeProperties()
{
    TMvSchedulerDataProviderFieldCustom::InitializeProperties();
    settings().dateOnly = true;
    settings().weekNumbers = true;
}

void TMvSchedulerDataProviderFieldColorComboBox::InitializeProperties()
{
    TMvSchedulerDataProviderFieldCustom::InitializeProperties();
    settings().listOnly = true;
}

// Built from the links, not read from the stored field, so the cell always shows the links that
// exist.
QVariant TMvSchedulerDataProviderFieldPredecessor::value(GanttEvent& event)
{
    return BuildPredecessorText(event.storage(), event.taskIndex());
}

// The typed text is written first through the text column, so OnSetValue and OnChangeColumnValue
// run. The links are then rebuilt, and on success the stored text is replaced by the text of the
// links made, e.g. "0;x;0" ends up as "0".
void TMvSchedulerDataProviderFieldPredecessor::setValue(GanttEvent& event, const QVariant& value)
{
    GanttStorage& storage = event.storage();
    const QVariant id = event.id();
    bool ok = true;
    {
        // One update: the row and its predecessors are written once, the chart repaints once.
        StorageUpdate update(storage);
        TMvSchedulerDataProviderFieldText::setValue(event, value);
        // A null or invalid value counts as empty text, and the empty list removes every
        // predecessor.
        const QString text = value.isValid() && !value.isNull() ? value.toString() : QString();
        ok = ApplyPredecessorLinks(storage, event, text.isEmpty() ? QList<int>() : ParseTaskIndexList(text));
        if (ok)
            event.setCustomValue(FieldName(), BuildPredecessorText(storage, event.taskIndex()));
    }
    // After a refusal the row is set again with empty text. An empty list cannot be refused, so
    // that recursion ends after one level and the warning shows once.
    if (ok)
        return;
    // The write may have made the storage read its rows again: find the row by its id.
    if (GanttEvent* again = id.isValid() ? findById(storage, id) : &event)
        setValue(*again, QString());
    ExibirAviso(TMvGantt::MsgCircular);
}

// ---------------------------------------------------------------- view

TMvSchedulerGanttView::TMvSchedulerGanttView(TMvGantt& scheduler) : mv::gantt::GanttView(scheduler) {}

// The cast holds because the only constructor takes a TMvGantt, and createGanttView builds this
// view with *this.
TMvGantt& TMvSchedulerGanttView::Scheduler() const
{
    return static_cast<TMvGantt&>(scheduler());
}

// ---------------------------------------------------------------- control

TMvGantt::TMvGantt(QWidget* parent) : mv::gantt::GanttScheduler(parent)
{
    mv::gantt::GanttView* view = ganttView();
    scale()->set(mv::gantt::ScaleUnit::Week, mv::gantt::ScaleUnit::Day, 20, 60);
    view->setTreeBrowserVisible(true);
    CreateColumns();
    view->tree()->setTabKeyNavigation(true);
    // Key presses on the tree pass through eventFilter to TreeListKeyDown.
    view->tree()->installEventFilter(this);
    // Moving the tree's current node moves the dataset cursor through SyncCursorToFocus.
    connect(view->tree()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { mv::runGuarded([this] { SyncCursorToFocus(); }); });
    // A reset comes from the dataset itself (inside a delete, an append...): the focus the tree
    // restores then must not move the dataset's cursor. The tree restores it before this runs.
    connect(view->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_resetting = true; });
    connect(view->model(), &QAbstractItemModel::modelReset, this, [this] { m_resetting = false; });
}

TMvGantt::~TMvGantt() = default;

// Lets the scheduler build the subclass view that Scheduler() casts back to TMvGantt.
mv::gantt::GanttView* TMvGantt::createGanttView()
{
    return new TMvSchedulerGanttView(*this);
}

void TMvGantt::setStorage(GanttStorage* storage)
{
    // The old storage's reopen connection is dropped first, so a replaced storage can no longer
    // clear m_appended.
    disconnect(m_reopened);
    mv::gantt::GanttScheduler::setStorage(storage);
    if (storage)
        m_reopened = connect(storage, &GanttStorage::dataSetReopened, this, [this] { m_appended.clear(); });
}

// Caption, field name and properties are set before the model takes ownership. Width and
// visibility are set after, through the kept raw pointer. m_providers holds only non-owning
// pointers.
template <typename P>
P* TMvGantt::addProvider(const QString& caption, const QString& fieldName, int width)
{
    auto provider = std::make_unique<P>(*this);
    provider->setFieldCaption(caption);
    provider->setFieldName(fieldName);
    provider->InitializeProperties();
    P* raw = provider.get();
    ganttView()->model()->addColumn(std::move(provider));
    raw->setWidth(width);
    raw->setVisible(true);
    m_providers.append(raw);
    return raw;
}

void TMvGantt::CreateColumns()
{
    // Model columns and m_providers are cleared together so the list keeps matching the model's
    // columns in order.
    ganttView()->model()->clearColumns();
    m_providers.clear();
    using Text = TMvSchedulerDataProviderFieldText;
    using Date = TMvSchedulerDataProviderFieldDate;
    addProvider<Text>(QStringLiteral("Código"), QStringLiteral("COD_OS_COMPLETO"), 85)->settings().readOnly = true;
    addProvider<Text>(QStringLiteral("Descrição"), QStringLiteral("SUBTITULO"), 150)->settings().upperCase = true;
    m_predecessor = addProvider<TMvSchedulerDataProviderFieldPredecessor>(QStringLiteral("Predecessoras"),
                                                                           QStringLiteral("PREDECESSORAS"), 60);
    auto* qtde = addProvider<Text>(QStringLiteral("Qtde. Total"), QStringLiteral("QTDE_PECAS"), 70);
    qtde->settings().centred = true;
    qtde->settings().readOnly = true;
    qtde->settings().displayFormat = QStringLiteral("0.####");
    addProvider<Date>(QStringLiteral("Dt. início mínimo"), QStringLiteral("DT_INICIO_MAIS_CEDO"), 80);
    addProvider<Date>(QStringLiteral("Dt. de entrega"), QStringLiteral("DT_PREVISTA"), 80);
    addProvider<Text>(QStringLiteral("Nº do desenho"), QStringLiteral("N_DESENHO"), 100)->settings().upperCase = true;
    addProvider<Text>(QStringLiteral("Pos. do desenho"), QStringLiteral("POSICAO_DESENHO"), 100)->settings().upperCase =
        true;
    addProvider<Text>(QStringLiteral("Rev. do desenho"), QStringLiteral("REVISAO_DESENHO"), 75)->settings().upperCase =
        true;
    auto* color = addProvider<TMvSchedulerDataProviderFieldColorComboBox>(QStringLiteral("Cor"),
                                                                          QStringLiteral("PRJ_LABELCOLOR"), 50);
    color->settings().buttonAlwaysShown = true;
    addProvider<Text>(QStringLiteral("% de Conclusão"), QStringLiteral("OS_PERCENTUAL"), 35)->settings().readOnly = true;
    addProvider<Date>(QStringLiteral("Dt. de início previsto"), QStringLiteral("DT_INICIO_PRESVISTO"), 80)
        ->settings()
        .readOnly = true;
    addProvider<Date>(QStringLiteral("Dt. de término previsto"), QStringLiteral("DT_PREV_CON_OS"), 80)
        ->settings()
        .readOnly = true;
    ganttView()->tree()->header()->setDefaultAlignment(Qt::AlignCenter);
}

void TMvGantt::setOnListBrowserNavigatorButtonClick(TNavigatorButtonClickEvent handler)
{
    ListBrowserNavigator()->onButtonClick = std::move(handler);
}

mv::gantt::GanttNavigator* TMvGantt::ListBrowserNavigator() const
{
    // ganttView() is non-const, hence the const_cast; the same holds in GetTreeList and
    // GetSelectedTaskIndex.
    return const_cast<TMvGantt*>(this)->ganttView()->navigator();
}

mv::gantt::GanttTreeView* TMvGantt::GetTreeList() const
{
    return const_cast<TMvGantt*>(this)->ganttView()->tree();
}

GanttStorage& TMvGantt::GetDBStorage() const
{
    // The accessors chain storage, data source and dataset, and each throws mv::Exception when its
    // link is missing instead of returning null.
    if (!storage())
        throw mv::Exception(QStringLiteral("Storage not defined or incompatible class type!"));
    return *storage();
}

mv::data::DataSource& TMvGantt::GetDataSource() const
{
    mv::data::DataSource* source = GetDBStorage().dataSource();
    if (!source)
        throw mv::Exception(QStringLiteral("DataSource not defined!"));
    return *source;
}

DataSet& TMvGantt::GetDataSet() const
{
    DataSet* ds = GetDataSource().dataSet();
    if (!ds)
        throw mv::Exception(QStringLiteral("DataSet not defined!"));
    return *ds;
}

// -1 when the tree has no current row or no event sits under it.
int TMvGantt::GetSelectedTaskIndex() const
{
    const QModelIndex current = GetTreeList()->currentIndex();
    GanttEvent* event = current.isValid() ? const_cast<TMvGantt*>(this)->ganttView()->model()->eventAt(current) : nullptr;
    return event ? event->taskIndex() : -1;
}

GanttEvent* TMvGantt::GetEventByTaskIndex(int ATaskIndex) const
{
    return FindEventByTaskIndex(GetDBStorage(), ATaskIndex);
}

// Compares ids as strings and skips invalid ones; the last match wins.
GanttEvent* TMvGantt::GetEventByID(const QString& AID) const
{
    const GanttStorage& s = GetDBStorage();
    for (int i = s.eventCount() - 1; i >= 0; --i) {
        const QVariant& id = s.event(i)->id();
        if (id.isValid() && id.toString() == AID)
            return s.event(i);
    }
    return nullptr;
}

// Moves the dataset cursor to the row whose task-index field (named by the field map) equals
// taskIndex.
bool TMvGantt::LocateTaskIndex(DataSet& ds, int taskIndex)
{
    return ds.locate(GetDBStorage().fieldMap().taskIndex, taskIndex);
}

bool TMvGantt::LocateSelectedTaskIndex()
{
    return LocateTaskIndex(GetDataSet(), GetSelectedTaskIndex());
}

void TMvGantt::SyncCursorToFocus()
{
    // The dataset's current row follows the focused node, so the host's handlers act on it.
    if (m_resetting || !storage() || !storage()->dataSet())
        return;
    DataSet& ds = *storage()->dataSet();
    GanttEvent* event = ganttView()->model()->eventAt(GetTreeList()->currentIndex());
    // The cursor is left alone while a record is being edited or controls are disabled.
    if (!event || !ds.active() || isEditing(ds.state()) || ds.controlsDisabled())
        return;
    // event->index() is 0-based and setRecNo is 1-based, so index 4 moves to record 5, and only
    // when the row differs and lies within recordCount.
    if (ds.currentDisplayRow() != event->index() && event->index() < ds.recordCount())
        ds.setRecNo(event->index() + 1);
}

void TMvGantt::FocusEventWithId(const QVariant& id)
{
    GanttStorage& s = GetDBStorage();
    GanttEvent* event = id.isValid() ? findById(s, id) : nullptr;
    if (event)
        GetTreeList()->focusRow(s.orderedRow(event));
}

void TMvGantt::InsertNewEvent()
{
    AppendTask(GetDataSet());
}

// Order: the tree's open editor is posted, then any pending edit, then OnBeforeInsertEvent, the
// append, OnInsertEvent to fill the row, and a post with controls disabled.
void TMvGantt::AppendTask(DataSet& ds)
{
    GetTreeList()->postEditor();
    if (isEditing(ds.state()))
        ds.post();
    if (OnBeforeInsertEvent)
        OnBeforeInsertEvent(ds);
    ds.append();
    try {
        if (!isEditing(ds.state()))
            ds.edit();
        if (OnInsertEvent)
            OnInsertEvent(ds);
        ds.disableControls();
        // The guard is declared inside the try, so it re-enables controls before the catch cancels
        // a failed post.
        auto enable = qScopeGuard([&ds] { ds.enableControls(); });
        ds.post();
        // Taken before the controls come back: the tree's refresh may move the cursor.
        m_appended.insert(ds.bookmark());
    } catch (...) {
        if (isEditing(ds.state()))
            ds.cancel();
        throw;
    }
    // The new row is focused as the tree's last row.
    GetTreeList()->focusRow(GetTreeList()->model()->rowCount() - 1);
}

void TMvGantt::DeleteSelectedEvent()
{
    DeleteTask(GetDataSet());
}

void TMvGantt::DeleteTask(DataSet& ds)
{
    const int index = GetSelectedTaskIndex();
    // Finds the row through the selected task index.
    DeleteLocatedTask(ds, index, [&] { return LocateTaskIndex(ds, index); });
}

void TMvGantt::DeleteEventAndRecalculateIndexes(GanttEvent* AEvent)
{
    if (!AEvent)
        return;
    DataSet& ds = GetDataSet();
    // Finds the row through the event's own id, so this does not depend on the tree's selection.
    DeleteLocatedTask(ds, AEvent->taskIndex(), [&] { return ds.locate(GetDBStorage().fieldMap().id, AEvent->id()); });
}

void TMvGantt::DeleteLocatedTask(DataSet& ds, int index, const std::function<bool()>& locate)
{
    // The current row is taken before the delete; the guard refocuses it on every exit, clamped to
    // the new last row, e.g. row 5 of 6 deleted leaves 5 rows and focuses row 4.
    const int row = GetTreeList()->currentIndex().row();
    auto refresh = qScopeGuard([this, row] {
        ganttView()->chart()->viewport()->update();
        GetTreeList()->focusRow(std::min(row, GetTreeList()->model()->rowCount() - 1));
    });
    if (!locate())
        throw mv::Exception(QStringLiteral("Error trying to delete event! Task index %1 not found!").arg(index));
    bool canDelete = true;
    if (OnDeleteEvent)
        OnDeleteEvent(ds, canDelete);
    if (!canDelete)
        return;
    // The bookmark is dropped while the cursor still sits on the row.
    m_appended.remove(ds.bookmark());
    ds.remove();
    // Close the gap left by the deleted index.
    RecalculateTaskIndexes(index);
}

void TMvGantt::RewritePredecessorTexts()
{
    GanttStorage& s = GetDBStorage();
    const QString field = m_predecessor->FieldName();
    // Nothing to keep in step when the storage has no predecessor field.
    if (s.customFieldIndex(field) < 0)
        return;
    StorageUpdate update(s);
    for (int i = 0; i < s.eventCount(); ++i) {
        GanttEvent* e = s.event(i);
        const QString text = BuildPredecessorText(s, e->taskIndex());
        const QVariant stored = e->customValue(field);
        // Only rows whose stored text differs are written, all within one update.
        if (stored.toString() != text || (!stored.isValid() && !text.isEmpty()))
            e->setCustomValue(field, text);
    }
}

// Shifts every index above the deleted one down by one, e.g. deleting 2 of 0..4 turns 3 and 4 into
// 2 and 3. The stored predecessor texts are then rewritten to the new numbers.
void TMvGantt::RecalculateTaskIndexes(int pIndexDeleted)
{
    GanttStorage& s = GetDBStorage();
    // A storage that could not hear the rows change (controls disabled) reads them first.
    if (GetDataSet().controlsDisabled())
        s.fullRefresh();
    StorageUpdate update(s);
    for (int i = 0; i < s.eventCount(); ++i) {
        GanttEvent* e = s.event(i);
        if (e->taskIndex() > pIndexDeleted)
            e->setTaskIndex(e->taskIndex() - 1);
    }
    RewritePredecessorTexts();
}

void TMvGantt::MoveEventUp()
{
    const int index = GetSelectedTaskIndex();
    // No selection gives -1, and the target -2 is rejected by MoveTaskToIndex.
    MoveTaskToIndex(index, index - 1);
}

void TMvGantt::MoveEventDown()
{
    const int index = GetSelectedTaskIndex();
    MoveTaskToIndex(index, index + 1);
}

void TMvGantt::MoveTaskToIndex(int AFromIndex, int ATargetIndex)
{
    // The target must name an existing tree row.
    if (ATargetIndex < 0 || ATargetIndex >= GetTreeList()->model()->rowCount())
        return;
    DataSet& ds = GetDataSet();
    const mv::gantt::GanttFieldMap& map = GetDBStorage().fieldMap();
    GanttEvent* focused = ganttView()->model()->eventAt(GetTreeList()->currentIndex());
    const QVariant focusedId = focused ? focused->id() : QVariant();
    ds.disableControls();
    {
        // On every exit, including the early return when the source row is missing, a pending edit
        // is cancelled and controls come back.
        auto enable = qScopeGuard([&ds] {
            if (isEditing(ds.state()))
                ds.cancel();
            ds.enableControls();
        });
        if (!LocateTaskIndex(ds, AFromIndex))
            return;
        mv::data::Field& taskField = ds.fieldByName(map.taskIndex);
        const int oldIndex = taskField.asInteger();
        if (ATargetIndex >= oldIndex) {
            const int row = ATargetIndex;
            if (ganttView()->model()->nodeHasChildren(row)) {
                // Grouped rows would move below the target's last child; the tree is flat.
            }
        }
        const auto setIndex = [&](int value) {
            ds.edit();
            taskField.setValue(value);
            ds.post();
        };
        // -1 parks the moved row so no two rows share an index mid-move. Moving 1 to 3: 1 becomes
        // -1, 2 becomes 1, 3 becomes 2, then -1 becomes 3.
        setIndex(-1);
        if (ATargetIndex < oldIndex) {
            // Moving up walks downwards so each row steps into an index already freed; the parked
            // row no longer matches oldIndex.
            for (int i = oldIndex; i >= ATargetIndex; --i)
                if (LocateTaskIndex(ds, i))
                    setIndex(i + 1);
        } else {
            for (int i = oldIndex; i <= ATargetIndex; ++i)
                if (LocateTaskIndex(ds, i))
                    setIndex(i - 1);
        }
        if (LocateTaskIndex(ds, -1))
            setIndex(ATargetIndex);
    }
    // With controls back, the texts follow the new numbers, and the focus returns to the same
    // event by id rather than by row.
    RewritePredecessorTexts();
    FocusEventWithId(focusedId);
}

void TMvGantt::ZoomIn()
{
    scale()->zoomIn();
}

void TMvGantt::ZoomOut()
{
    scale()->zoomOut();
}

void TMvGantt::SetYearScale()
{
    scale()->setYearScale();
}

void TMvGantt::SetMonthScale()
{
    scale()->setMonthScale();
}

void TMvGantt::SetWeekScale()
{
    scale()->setWeekScale();
}

void TMvGantt::SetDayScale()
{
    scale()->setDayScale();
}

void TMvGantt::SetHourScale()
{
    scale()->setHourScale();
}

void TMvGantt::GoToDate(const QDateTime& ADate)
{
    ganttView()->chart()->goToDate(ADate);
}

bool TMvGantt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GetTreeList() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        int code = key->key();
        mv::runGuarded([&] { TreeListKeyDown(watched, code, key->modifiers()); });
        // The handler sets the code to 0 when it acted; returning true then swallows the key.
        if (code == 0)
            return true;
    }
    return mv::gantt::GanttScheduler::eventFilter(watched, event);
}

void TMvGantt::TreeListKeyDown(QObject*, int& Key, Qt::KeyboardModifiers Shift)
{
    if (!CanExecTreeListBrowserKeyDown)
        return;
    mv::gantt::GanttTreeView* tree = GetTreeList();
    const int rows = tree->model()->rowCount();
    const QModelIndex current = tree->currentIndex();
    // At the end means no current node, or the last row.
    const bool atEnd = !current.isValid() || current.row() >= rows - 1;
    if (Key == Qt::Key_Up && atEnd) {
        tree->postEditor();
        DataSet& ds = GetDataSet();
        if (isEditing(ds.state()))
            ds.post();
        // Only a row this tree appended and nobody stored yet, focused as the last node, goes.
        if (current.isValid() && rows > 0 && current.row() == rows - 1 && LocateSelectedTaskIndex()
            && m_appended.contains(ds.bookmark()) && ds.fieldByName(FieldSubtitulo).asString().trimmed().isEmpty()) {
            m_appended.remove(ds.bookmark());
            ds.remove();
            tree->focusRow(tree->model()->rowCount() - 1);
            Key = 0;
        }
        return;
    }
    // Down on the last row appends a task instead of moving.
    if (Key == Qt::Key_Down && atEnd) {
        AppendTask(GetDataSet());
        Key = 0;
        return;
    }
    // Shift+Delete deletes the selected task, and only when the tree has rows.
    if (Key == Qt::Key_Delete && (Shift & Qt::ShiftModifier) && rows > 0) {
        DeleteTask(GetDataSet());
        Key = 0;
    }
}

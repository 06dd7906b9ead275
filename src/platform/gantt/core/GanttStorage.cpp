/*
 * Keeps one GanttEvent per dataset row, reading its values through Field pointers resolved from
 * the field map and the custom names. fullRefresh rebuilds everything (events, the node-to-event
 * table and the link graph), while the row handlers patch single events when the storage's row
 * count agrees with the dataset and fall back to fullRefresh when it does not. Setters mark an
 * event dirty and call changed(), which either defers (inside beginUpdate) or runs postEvents and
 * emits eventsChanged. postEvents raises m_writing so that the dataset's notifications caused by
 * its own edit/post are ignored or folded into one refresh. The task order is a mutable cache that
 * sortIfNeeded rebuilds lazily.
 */
#include "GanttStorage.h"

#include "DataSet.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "FieldValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace mv::gantt {

using data::DataSet;
using data::Field;

// ---------------------------------------------------------------- event

void GanttEvent::setTaskIndex(int taskIndex)
{
    // An unchanged index returns early, so no write is queued.
    if (taskIndex == m_taskIndex)
        return;
    m_taskIndex = taskIndex;
    m_indexDirty = true;
    // The order cache sorts by task index, so it must be rebuilt before the next ordered(),
    // orderedRow() or orderVersion().
    m_storage->m_orderDirty = true;
    m_storage->markDirty(*this);
}

void GanttEvent::setCaption(const QString& caption)
{
    // The event is not marked dirty, so postEvents never writes the caption; changed() still posts
    // other pending events and notifies the views unless an update is open.
    m_caption = caption;
    m_storage->changed();
}

QVariant GanttEvent::customValue(QStringView name) const
{
    const int i = m_storage->customFieldIndex(name);
    // m_custom has one slot per declared name, because readRow sizes it from the resolved custom
    // list.
    return i < 0 ? QVariant() : m_custom[std::size_t(i)];
}

void GanttEvent::setCustomValue(QStringView name, const QVariant& value)
{
    const int i = m_storage->customFieldIndex(name);
    // Unlike customValue, which returns null for an unknown name, writing to one throws.
    if (i < 0)
        throw EFieldNotFound(QStringLiteral("Campo personalizado '%1' não encontrado").arg(name.toString()));
    m_custom[std::size_t(i)] = value;
    // The per-field flag lets writeEvent set only the custom fields that were changed.
    m_customDirty[std::size_t(i)] = true;
    m_storage->markDirty(*this);
}

std::vector<GanttEvent*> GanttEvent::links() const
{
    std::vector<GanttEvent*> out;
    // Graph nodes are mapped back to events through m_byNode.
    for (GanttLinks::Node n : m_storage->m_links.successors(m_node))
        out.push_back(m_storage->m_byNode[std::size_t(n)]);
    return out;
}

std::vector<GanttEvent*> GanttEvent::linkOwners() const
{
    std::vector<GanttEvent*> out;
    for (GanttLinks::Node n : m_storage->m_links.owners(m_node))
        out.push_back(m_storage->m_byNode[std::size_t(n)]);
    return out;
}

int GanttEvent::linkCount() const
{
    // Only outgoing links are counted, not the predecessors.
    return int(m_storage->m_links.successors(m_node).size());
}

// ---------------------------------------------------------------- storage

struct GanttStorage::Fields {
    // Each pointer stays null when its mapped name is empty, not found, or the dataset is
    // inactive; every read and write checks for that.
    Field *id = nullptr, *caption = nullptr, *start = nullptr, *finish = nullptr, *taskIndex = nullptr,
          *taskLinks = nullptr, *complete = nullptr, *labelColor = nullptr, *message = nullptr;
    std::vector<Field*> custom;
};

GanttStorage::GanttStorage(QObject* parent) : QObject(parent), m_fields(std::make_unique<Fields>()) {}

GanttStorage::~GanttStorage() = default;

DataSet* GanttStorage::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void GanttStorage::setDataSource(data::DataSource* source)
{
    // The old connections are dropped first, so a previous source no longer drives this storage.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        using S = data::DataSource;
        m_connections = {
            connect(source, &S::rowsInserted, this, &GanttStorage::onRowsInserted),
            connect(source, &S::rowsRemoved, this, &GanttStorage::onRowsRemoved),
            connect(source, &S::rowChanged, this, &GanttStorage::onRowChanged),
            connect(source, &S::recordChanged, this, [this](Field*) { onRecordChanged(); }),
            connect(source, &S::dataSetChanged, this, &GanttStorage::onDataSetChanged),
            connect(source, &S::activeChanged, this,
                    [this] {
                        // Emitted before the rebuild, so listeners can drop state tied to the old
                        // rows before eventsReset arrives.
                        Q_EMIT dataSetReopened();
                        onDataSetChanged();
                    }),
        };
    }
    // This also runs for a null source, which leaves the storage empty.
    fullRefresh();
}

void GanttStorage::setFieldMap(const GanttFieldMap& map)
{
    m_map = map;
    fullRefresh();
}

void GanttStorage::setCustomFields(const QStringList& names)
{
    m_customNames = names;
    fullRefresh();
}

int GanttStorage::customFieldIndex(QStringView name) const
{
    for (int i = 0; i < m_customNames.size(); ++i)
        if (m_customNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void GanttStorage::resolveFields()
{
    Fields& f = *m_fields;
    // Reset first, so that an inactive dataset leaves every field null and no custom slots.
    f = Fields{};
    DataSet* ds = dataSet();
    if (!ds || !ds->active())
        return;
    const auto find = [ds](const QString& name) { return name.isEmpty() ? nullptr : ds->findField(name); };
    f.id = find(m_map.id);
    f.caption = find(m_map.caption);
    f.start = find(m_map.start);
    f.finish = find(m_map.finish);
    f.taskIndex = find(m_map.taskIndex);
    f.taskLinks = find(m_map.taskLinks);
    f.complete = find(m_map.taskComplete);
    f.labelColor = find(m_map.labelColor);
    f.message = find(m_map.message);
    // One slot per declared name (null when the field is missing), so slot i matches
    // customFieldIndex.
    for (const QString& name : m_customNames)
        f.custom.push_back(find(name));
}

void GanttStorage::readRow(int row, GanttEvent& e, bool withLinks)
{
    // Assumes a dataset is set.
    DataSet& ds = *dataSet();
    const Fields& f = *m_fields;
    const auto value = [&](Field* field) { return field ? ds.valueAt(row, *field) : QVariant(); };
    e.m_id = value(f.id);
    const QVariant index = value(f.taskIndex);
    // An invalid value, such as from an unmapped field, gives -1, which sorts ahead of every
    // non-negative index.
    const int taskIndex = index.isValid() ? index.toInt() : -1;
    if (taskIndex != e.m_taskIndex)
        m_orderDirty = true;
    e.m_taskIndex = taskIndex;
    e.m_start = value(f.start).toDateTime();
    e.m_finish = value(f.finish).toDateTime();
    e.m_caption = value(f.caption).toString();
    const QVariant color = value(f.labelColor);
    e.m_labelColor = color.isValid() ? color.toInt() : -1;
    e.m_complete = value(f.complete).toDouble();
    e.m_message = value(f.message).toString();
    e.m_custom.resize(f.custom.size());
    // Reading the row discards any custom edits that were not written, and the next line does the
    // same for every other dirty flag.
    e.m_customDirty.assign(f.custom.size(), false);
    for (std::size_t i = 0; i < f.custom.size(); ++i)
        e.m_custom[i] = value(f.custom[i]);
    e.m_indexDirty = e.m_linksDirty = e.m_dirty = false;
    // Links are reloaded only when the stored text differs, so an unchanged row keeps its links in
    // the graph.
    if (withLinks) {
        const QByteArray blob = value(f.taskLinks).toByteArray();
        if (blob != e.m_linksBlob) {
            e.m_linksBlob = blob;
            // All current successors are removed first, so loadLinksOf replaces the whole outgoing
            // set.
            for (GanttEvent* s : e.links())
                m_links.removeLink(e.m_node, s->m_node);
            loadLinksOf(e);
        }
    }
}

void GanttStorage::loadLinksOf(GanttEvent& e)
{
    // Ids with no matching event are skipped, and so are links that GanttLinks refuses (its result
    // is not checked).
    for (const QString& id : decodeLinks(e.m_linksBlob)) {
        // The last event with that id, as the look-ups by id find it.
        for (auto it = m_events.rbegin(); it != m_events.rend(); ++it)
            if ((*it)->m_id.isValid() && (*it)->m_id.toString() == id) {
                m_links.addLink(e.m_node, (*it)->m_node);
                break;
            }
    }
}

void GanttStorage::fullRefresh()
{
    // The order cache is cleared and its version raised unconditionally, so views treat the order
    // as new after every reload.
    m_orderDirty = true;
    m_ordered.clear();
    ++m_orderVersion;
    m_events.clear();
    m_byNode.clear();
    m_links.clear();
    resolveFields();
    DataSet* ds = dataSet();
    if (ds && ds->active()) {
        const int rows = ds->displayRowCount();
        m_events.reserve(std::size_t(rows));
        QHash<QString, GanttEvent*> byId;
        byId.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            auto e = std::make_unique<GanttEvent>();
            e->m_storage = this;
            e->m_index = r;
            e->m_node = m_links.addNode();
            // The table is grown to cover whatever node id addNode returned.
            m_byNode.resize(std::max(m_byNode.size(), std::size_t(e->m_node) + 1));
            m_byNode[std::size_t(e->m_node)] = e.get();
            // Links are not read here, because successors in later rows do not exist yet; the
            // second pass below resolves them.
            readRow(r, *e, false);
            // QHash::insert overwrites, so a duplicated id maps to its last row, matching
            // loadLinksOf's reverse scan.
            if (e->m_id.isValid())
                byId.insert(e->m_id.toString(), e.get());
            m_events.push_back(std::move(e));
        }
        if (m_fields->taskLinks) {
            for (auto& e : m_events) {
                e->m_linksBlob = ds->valueAt(e->m_index, *m_fields->taskLinks).toByteArray();
                if (e->m_linksBlob.isEmpty())
                    continue;
                // Here too, unknown ids and refused links are dropped silently.
                for (const QString& id : decodeLinks(e->m_linksBlob))
                    if (GanttEvent* s = byId.value(id))
                        m_links.addLink(e->m_node, s->m_node);
            }
        }
    }
    Q_EMIT eventsReset();
}

void GanttStorage::sortIfNeeded() const
{
    // The cache is also rebuilt when its size no longer matches the event count.
    if (!m_orderDirty && m_ordered.size() == m_events.size())
        return;
    std::vector<GanttEvent*> order;
    order.reserve(m_events.size());
    for (const auto& e : m_events)
        order.push_back(e.get());
    // stable_sort keeps dataset row order among equal task indexes. For example, indexes 1,0,1 in
    // rows 0..2 order as row 1, row 0, row 2.
    std::stable_sort(order.begin(), order.end(),
                     [](const GanttEvent* a, const GanttEvent* b) { return a->m_taskIndex < b->m_taskIndex; });
    // The version rises only when the sequence really differs, so a re-sort that yields the same
    // order keeps the views' caches valid.
    if (order != m_ordered)
        ++m_orderVersion;
    m_ordered = std::move(order);
    for (std::size_t i = 0; i < m_ordered.size(); ++i)
        m_ordered[i]->m_orderRow = int(i);
    m_orderDirty = false;
}

GanttEvent* GanttStorage::ordered(int row) const
{
    sortIfNeeded();
    // Out-of-range rows give null.
    return row >= 0 && std::size_t(row) < m_ordered.size() ? m_ordered[std::size_t(row)] : nullptr;
}

quint64 GanttStorage::orderVersion() const
{
    sortIfNeeded();
    return m_orderVersion;
}

int GanttStorage::orderedRow(const GanttEvent* event) const
{
    sortIfNeeded();
    return event ? event->m_orderRow : -1;
}

std::pair<int, int> GanttStorage::taskIndexRange(int taskIndex) const
{
    sortIfNeeded();
    // Task indexes are kept gapless, so the index is nearly always its own place in the order.
    const int size = int(m_ordered.size());
    // Fast path. With indexes 0,1,1,2, taskIndexRange(1) finds index 1 at ordered row 1 and widens
    // to the range {1,3}.
    if (taskIndex >= 0 && taskIndex < size && m_ordered[std::size_t(taskIndex)]->m_taskIndex == taskIndex) {
        int lo = taskIndex, hi = taskIndex + 1;
        while (lo > 0 && m_ordered[std::size_t(lo - 1)]->m_taskIndex == taskIndex)
            --lo;
        while (hi < size && m_ordered[std::size_t(hi)]->m_taskIndex == taskIndex)
            ++hi;
        return {lo, hi};
    }
    // Otherwise a binary search is used. With indexes 0,2,2,5, taskIndexRange(5) returns {3,4},
    // and an absent index returns an empty range with lo == hi.
    const auto lo = std::lower_bound(m_ordered.begin(), m_ordered.end(), taskIndex,
                                     [](const GanttEvent* e, int v) { return e->m_taskIndex < v; });
    const auto hi = std::upper_bound(lo, m_ordered.end(), taskIndex,
                                     [](int v, const GanttEvent* e) { return v < e->m_taskIndex; });
    return {int(lo - m_ordered.begin()), int(hi - m_ordered.begin())};
}

void GanttStorage::renumberFrom(int first)
{
    // Rows before first keep their numbers; the order is flagged because ties are broken by row.
    m_orderDirty = true;
    for (std::size_t i = std::size_t(std::max(first, 0)); i < m_events.size(); ++i)
        m_events[i]->m_index = int(i);
}

void GanttStorage::onRowsInserted(int first, int count)
{
    // During the storage's own writes, structural changes are not applied one by one; postEvents
    // reloads once afterwards.
    if (m_writing) {
        m_refreshAfterWrite = true;
        return;
    }
    // The fast path needs the storage to have matched the dataset before the insert; otherwise it
    // is out of step and reloads.
    if (!m_smart || m_events.size() != std::size_t(dataSet()->displayRowCount() - count)) {
        fullRefresh();
        return;
    }
    for (int i = 0; i < count; ++i) {
        auto e = std::make_unique<GanttEvent>();
        e->m_storage = this;
        e->m_node = m_links.addNode();
        m_byNode.resize(std::max(m_byNode.size(), std::size_t(e->m_node) + 1));
        m_byNode[std::size_t(e->m_node)] = e.get();
        GanttEvent& ref = *e;
        m_events.insert(m_events.begin() + first + i, std::move(e));
        renumberFrom(first + i);
        // Renumbering comes before reading, so the new event's index equals its dataset row, and
        // its links resolve against the existing events.
        readRow(first + i, ref, true);
    }
    Q_EMIT eventsInserted(first, count);
}

void GanttStorage::onRowsRemoved(int first, int count)
{
    if (m_writing) {
        m_refreshAfterWrite = true;
        return;
    }
    if (!m_smart || first < 0 || std::size_t(first + count) > m_events.size()) {
        fullRefresh();
        return;
    }
    // Dropped now, inside the delete: whatever runs next (a renumbering) sees the rows as they are.
    for (int i = 0; i < count; ++i) {
        // The index is always first, because each erase shifts the next removed row into that
        // place.
        GanttEvent& e = *m_events[std::size_t(first)];
        // The predecessors' stored links still name this event. Flagging them makes a later
        // postEvents rewrite their link field without it. No write is started here.
        for (GanttEvent* p : e.linkOwners()) {
            p->m_linksDirty = true;
            p->m_dirty = true;
        }
        m_links.removeNode(e.m_node);
        m_byNode[std::size_t(e.m_node)] = nullptr;
        m_events.erase(m_events.begin() + first);
    }
    renumberFrom(first);
    Q_EMIT eventsRemoved(first, count);
}

void GanttStorage::onRowChanged(int row)
{
    // The storage's own writes are ignored here; postEvents re-reads the written rows afterwards.
    if (m_writing)
        return;
    DataSet* ds = dataSet();
    if (!m_smart || row < 0 || std::size_t(row) >= m_events.size()
        || std::size_t(ds->displayRowCount()) != m_events.size()) {
        fullRefresh();
        return;
    }
    GanttEvent& e = *m_events[std::size_t(row)];
    const QVariant id = m_fields->id ? ds->valueAt(row, *m_fields->id) : QVariant();
    // A different id means the row now holds another record, so the storage reloads instead of
    // overwriting the wrong event.
    if (!data::fieldvalue::equal(id, e.m_id)) {
        fullRefresh();
        return;
    }
    readRow(row, e, true);
    Q_EMIT eventsChanged();
}

void GanttStorage::onRecordChanged()
{
    if (m_writing)
        return;
    DataSet* ds = dataSet();
    const int row = ds ? ds->currentDisplayRow() : -1;
    if (row < 0 || std::size_t(row) >= m_events.size())
        return;
    // Only values are read for the current record; its links in the graph stay as they are.
    readRow(row, *m_events[std::size_t(row)], false);
    Q_EMIT eventsChanged();
}

void GanttStorage::onDataSetChanged()
{
    // Deferred: postEvents does a single fullRefresh after its writes.
    if (m_writing) {
        m_refreshAfterWrite = true;
        return;
    }
    fullRefresh();
}

bool GanttStorage::addLink(GanttEvent* predecessor, GanttEvent* successor)
{
    if (!predecessor || !successor)
        return false;
    // On refusal the graph is unchanged and nothing is marked dirty.
    if (m_links.addLink(predecessor->m_node, successor->m_node) != GanttLinks::Refusal::None)
        return false;
    // Only the predecessor is dirty, because the link is stored in its row.
    predecessor->m_linksDirty = true;
    markDirty(*predecessor);
    return true;
}

bool GanttStorage::deleteLink(GanttEvent* predecessor, GanttEvent* successor)
{
    if (!predecessor || !successor || !m_links.removeLink(predecessor->m_node, successor->m_node))
        return false;
    predecessor->m_linksDirty = true;
    markDirty(*predecessor);
    return true;
}

void GanttStorage::markDirty(GanttEvent& event)
{
    event.m_dirty = true;
    changed();
}

void GanttStorage::changed()
{
    // Inside an update the change is only remembered; the outermost endUpdate writes it.
    if (m_updating > 0) {
        m_pendingChange = true;
        return;
    }
    postEvents();
    Q_EMIT eventsChanged();
}

void GanttStorage::beginUpdate()
{
    ++m_updating;
}

void GanttStorage::endUpdate()
{
    // An unmatched endUpdate is ignored. For example, begin, begin, set, end, end posts only at
    // the second end.
    if (m_updating == 0 || --m_updating > 0)
        return;
    if (!m_pendingChange)
        return;
    m_pendingChange = false;
    postEvents();
    Q_EMIT eventsChanged();
}

int GanttStorage::findRowById(const QVariant& id) const
{
    // The dataset is dereferenced before the id checks.
    DataSet& ds = *dataSet();
    if (!m_fields->id || !id.isValid())
        return -1;
    const int rows = ds.displayRowCount();
    // Linear scan that returns the first matching row.
    for (int r = 0; r < rows; ++r)
        if (data::fieldvalue::equal(ds.valueAt(r, *m_fields->id), id))
            return r;
    return -1;
}

void GanttStorage::writeEvent(GanttEvent& e)
{
    DataSet& ds = *dataSet();
    const Fields& f = *m_fields;
    int row = e.m_index;
    // Without an id field the row cannot be verified, so m_index is trusted.
    const bool sameRow = [&] {
        if (!f.id)
            return true;
        return row < ds.displayRowCount() && data::fieldvalue::equal(ds.valueAt(row, *f.id), e.m_id);
    }();
    if (!sameRow)
        row = findRowById(e.m_id); // the rows moved while the storage could not hear it
    if (row < 0)
        return;
    // A different record still in edit is posted first, so that only this row is being edited.
    if (data::isEditing(ds.state()) && ds.currentDisplayRow() != row)
        ds.post();
    if (!data::isEditing(ds.state())) {
        // setRecNo is 1-based: row 3 becomes record number 4.
        ds.setRecNo(row + 1);
        ds.edit();
    }
    try {
        // Only the parts flagged dirty are written; start, finish and caption never are.
        if (e.m_indexDirty && f.taskIndex)
            f.taskIndex->setValue(e.m_taskIndex);
        if (e.m_linksDirty && f.taskLinks) {
            QStringList ids;
            // Successors without a usable id are left out of the stored list.
            for (GanttEvent* s : e.links())
                if (s->m_id.isValid() && !s->m_id.toString().isEmpty())
                    ids << s->m_id.toString();
            e.m_linksBlob = encodeLinks(ids);
            // An empty list is stored as null, not as empty bytes.
            f.taskLinks->setValue(e.m_linksBlob.isEmpty() ? QVariant() : QVariant(e.m_linksBlob));
        }
        for (std::size_t i = 0; i < f.custom.size(); ++i) {
            Field* field = f.custom[i];
            // Unmapped, non-data and read-only fields are skipped even when they are dirty.
            if (!e.m_customDirty[i] || !field || field->fieldKind() != data::FieldKind::Data || field->readOnly())
                continue;
            field->setValue(e.m_custom[i]);
        }
        ds.post();
    } catch (...) {
        // The pending edit is cancelled so the dataset does not stay in edit mode, then the error
        // is passed on.
        if (data::isEditing(ds.state()))
            ds.cancel();
        throw;
    }
}

void GanttStorage::postEvents()
{
    DataSet* ds = dataSet();
    if (!ds || !ds->active())
        return;
    std::vector<GanttEvent*> dirty;
    for (auto& e : m_events)
        if (e->m_dirty)
            dirty.push_back(e.get());
    if (dirty.empty())
        return;
    // The cursor position is saved only when nothing is being edited; an empty mark turns off the
    // restore below.
    const QByteArray mark = data::isEditing(ds->state()) ? QByteArray() : ds->bookmark();
    ++m_writing;
    bool failed = false;
    try {
        for (GanttEvent* e : dirty) {
            writeEvent(*e);
            // Flags are cleared per event right after its write; if a later write throws,
            // fullRefresh re-reads every row anyway.
            e->m_indexDirty = e->m_linksDirty = e->m_dirty = false;
            std::fill(e->m_customDirty.begin(), e->m_customDirty.end(), false);
        }
    } catch (...) {
        failed = true;
        --m_writing;
        fullRefresh(); // what could not be written is read back from the rows
        throw;
    }
    --m_writing;
    // The cursor returns to its saved row if that bookmark still exists and the writes moved it.
    if (!failed && !mark.isEmpty() && ds->bookmarkValid(mark) && ds->bookmark() != mark)
        ds->gotoBookmark(mark);
    // If structural notifications arrived during the writes, the storage reloads. Otherwise only
    // the written rows are re-read, without links, to pick up values the dataset set on post.
    if (m_refreshAfterWrite) {
        m_refreshAfterWrite = false;
        fullRefresh();
    } else {
        for (GanttEvent* e : dirty)
            if (e->m_index >= 0 && e->m_index < ds->displayRowCount())
                readRow(e->m_index, *e, false);
    }
}

QByteArray GanttStorage::encodeLinks(const QStringList& successorIds)
{
    if (successorIds.isEmpty())
        return {};
    QJsonArray list;
    for (const QString& id : successorIds)
        list.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("type"), QStringLiteral("FS")}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

QStringList GanttStorage::decodeLinks(const QByteArray& bytes)
{
    QStringList ids;
    if (bytes.isEmpty())
        return ids;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Malformed text or a non-array gives no ids, so that row's links are ignored.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return ids;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QJsonValue type = o.value(QLatin1String("type"));
        // Entries without a string id are skipped, and so are types other than FS; a missing type
        // counts as FS. For example, [{"id":"7"},{"id":"8","type":"SS"},{"id":9}] gives ["7"].
        if (!o.value(QLatin1String("id")).isString() || (!type.isUndefined() && type.toString() != QLatin1String("FS")))
            continue;
        ids << o.value(QLatin1String("id")).toString();
    }
    return ids;
}

} // namespace mv::gantt

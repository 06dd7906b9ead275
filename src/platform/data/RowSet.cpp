/*
 * Holds one dataset level as parallel per-slot vectors: a TypedColumn per field, plus status, slot
 * state, change record and nested child pointers, all indexed by row id and grown together.
 * m_order lists the placed rows in natural order. Loads append slots and roll back to a Mark when
 * anything throws. Edits go allocate then place, or update and remove; update keeps originals in a
 * Change that merge drops and revert writes back. While applying, the mutators throw and Change
 * buffers can be lent to a delta and returned. Each mutation calls touch so cursors can see that
 * the version moved.
 */
#include "RowSet.h"

#include "Exceptions.h"
#include "ColumnRows.h"
#include "FieldValue.h"

#include <QDate>

#include <algorithm>
#include <type_traits>

namespace mv::data {

namespace {
// Slot life: Free after release, Allocated by allocate (not yet in m_order), Placed once loaded or
// placed.
enum : std::uint8_t { SlotFree = 0, SlotAllocated = 1, SlotPlaced = 2 };
// A lasting empty pointer, so child() can return a reference for an invalid row or ordinal.
const std::shared_ptr<RowSet> noChild;
} // namespace

// Nested (DataSet) field indices are collected in field order, so ordinal k maps to field
// m_nestedFields[k], and each row owns nestedCount child slots.
RowSet::RowSet(std::shared_ptr<const PacketDef> def) : m_def(std::move(def))
{
    const auto& fields = m_def->fields;
    m_columns.reserve(fields.size());
    m_fieldTypes.reserve(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        m_columns.emplace_back(fields[i].type);
        m_fieldTypes.push_back(int(fields[i].type));
        if (fields[i].type == FieldType::DataSet)
            m_nestedFields.push_back(i);
    }
}

RowSet::~RowSet() = default;

// The new id is m_status.size(), so ids only grow; a released slot keeps its number and is never
// handed out again here. m_children grows by nestedCount so index slot * nestedCount + k stays in
// range.
RowId RowSet::newSlot()
{
    const RowId row = RowId(m_status.size());
    for (auto& column : m_columns)
        column.pushNull();
    m_status.push_back(UpdateStatus::Unmodified);
    m_slotState.push_back(SlotAllocated);
    m_changes.emplace_back();
    m_children.resize(m_children.size() + m_nestedFields.size());
    return row;
}

namespace {

// Reads the payload without conversion; callers only use it after checking that the variant's type
// id matches T.
template <typename T>
const T& stored(const QVariant& v)
{
    return *static_cast<const T*>(v.constData());
}

// One value into its column: values of the field's storage type (what a decoder hands out) go
// straight in, others through coerce.
void pushValue(TypedColumn& column, const QVariant& v, int want, FieldType type, const QString& name)
{
    // When the type id differs from the field's storage type, an invalid value becomes null and
    // any other goes through fieldvalue::coerce, which may throw; load catches that and truncates.
    const int have = v.metaType().id();
    if (have != want) {
        if (!v.isValid())
            column.pushNull();
        else
            column.push(fieldvalue::coerce(v, type, name));
        return;
    }
    switch (have) {
    case QMetaType::Int: column.pushInt(stored<int>(v)); return;
    case QMetaType::LongLong: column.pushInt(stored<qlonglong>(v)); return;
    case QMetaType::Double: column.pushDouble(stored<double>(v)); return;
    case QMetaType::QString: column.pushText(stored<QString>(v)); return;
    // Dates go in as Julian day numbers, the same key TypedColumn stores on its own set path.
    case QMetaType::QDate: column.pushInt(stored<QDate>(v).toJulianDay()); return;
    case QMetaType::Bool: column.pushBool(stored<bool>(v)); return;
    case QMetaType::QByteArray: column.pushBytes(stored<QByteArray>(v)); return;
    default: column.push(v); return;
    }
}

} // namespace

template <typename Rows>
void RowSet::loadAll(Rows&& rows)
{
    // True only for a non-const PacketRows passed as an rvalue, so nested rows are moved into the
    // children instead of copied.
    constexpr bool movable = !std::is_const_v<std::remove_reference_t<Rows>> && std::is_rvalue_reference_v<Rows&&>;
    const std::size_t base = m_status.size();
    const std::size_t total = base + rows.size();
    const std::size_t fieldCount = m_columns.size();
    const auto& fields = m_def->fields;
    std::vector<int> want(fieldCount);
    for (std::size_t f = 0; f < fieldCount; ++f) {
        want[f] = fieldvalue::storageTypeId(FieldType(m_fieldTypes[f]));
        // want -1 matches no value's type id, so these fields always take the coerce branch in
        // pushValue.
        if (want[f] == QMetaType::QDateTime || want[f] == 0)
            want[f] = -1; // always through coerce
        m_columns[f].reserve(total);
    }
    for (auto& source : rows) {
        const auto& values = source.values;
        // Short rows are padded with nulls; values beyond the field count are ignored.
        const std::size_t n = std::min(values.size(), fieldCount);
        for (std::size_t f = 0; f < n; ++f)
            pushValue(m_columns[f], values[f], want[f], FieldType(m_fieldTypes[f]), fields[int(f)].name);
        for (std::size_t f = n; f < fieldCount; ++f)
            m_columns[f].pushNull();
    }
    // The per-slot vectors are grown only after every column took its values. New rows are Placed
    // and Unmodified, and their ids follow base in load order.
    m_status.resize(total, UpdateStatus::Unmodified);
    m_slotState.resize(total, SlotPlaced);
    m_changes.resize(total);
    m_children.resize(total * m_nestedFields.size());
    m_order.reserve(m_order.size() + rows.size());
    for (std::size_t r = base; r < total; ++r)
        m_order.push_back(RowId(r));
    // A second pass builds children only for non-empty nested lists that have a child definition.
    // A child load that throws propagates to load's catch, and truncate drops the slots holding
    // the children made so far.
    if (!m_nestedFields.empty()) {
        std::size_t r = base;
        for (auto& source : rows) {
            for (std::size_t k = 0; k < m_nestedFields.size() && k < source.nested.size(); ++k) {
                if (source.nested[k].empty())
                    continue;
                const auto& childDef = fields[m_nestedFields[k]].nested;
                if (!childDef)
                    continue;
                auto child = std::make_shared<RowSet>(childDef);
                if constexpr (movable)
                    child->load(std::move(source.nested[k]));
                else
                    child->load(source.nested[k]);
                // With 2 nested fields, row 5's child for ordinal 1 sits at 5 * 2 + 1 = 11.
                m_children[r * m_nestedFields.size() + k] = std::move(child);
            }
            ++r;
        }
    }
    touch();
}

// Shrinks every per-slot vector back to the sizes recorded by mark(); TypedColumn::resize counts
// the dropped text as garbage.
void RowSet::truncate(const Mark& mark)
{
    for (auto& column : m_columns)
        column.resize(mark.slots);
    m_status.resize(mark.slots);
    m_slotState.resize(mark.slots);
    m_changes.resize(mark.slots);
    m_children.resize(mark.slots * m_nestedFields.size());
    m_order.resize(mark.order);
    touch();
}

void RowSet::load(const PacketRows& rows)
{
    // The mark is taken before anything is appended, so a throw restores the row counts of the
    // call's start.
    const Mark mark = this->mark();
    try {
        loadAll(rows);
    } catch (...) {
        truncate(mark);
        throw;
    }
}

void RowSet::load(PacketRows&& rows)
{
    const Mark mark = this->mark();
    try {
        loadAll(std::move(rows));
    } catch (...) {
        truncate(mark);
        throw;
    }
    // Swapping with an empty PacketRows frees what is left of the moved-from rows.
    PacketRows().swap(rows);
}

void RowSet::load(ColumnRows&& rows)
{
    const Mark mark = this->mark();
    try {
        loadColumns(std::move(rows));
    } catch (...) {
        truncate(mark);
        throw;
    }
    rows = ColumnRows();
}

void RowSet::loadColumns(ColumnRows&& rows)
{
    // Column count, kind and length are all checked before anything is appended, so a mismatch
    // throws with the row set untouched.
    if (rows.columns.size() != m_columns.size())
        throw EDatabaseError(QStringLiteral("As colunas recebidas não correspondem aos campos do conjunto de dados"));
    for (std::size_t f = 0; f < m_columns.size(); ++f)
        if (rows.columns[f].kind() != m_columns[f].kind() || rows.columns[f].size() != rows.count)
            throw EDatabaseError(QStringLiteral("As colunas recebidas não correspondem aos campos do conjunto de dados"));
    const std::size_t base = m_status.size();
    const std::size_t total = base + rows.count;
    // If a text append throws part way, load's catch truncates every column back to the mark.
    for (std::size_t f = 0; f < m_columns.size(); ++f)
        m_columns[f].append(std::move(rows.columns[f]));
    m_status.resize(total, UpdateStatus::Unmodified);
    m_slotState.resize(total, SlotPlaced);
    m_changes.resize(total);
    m_children.resize(total * m_nestedFields.size());
    m_order.reserve(m_order.size() + rows.count);
    for (std::size_t r = base; r < total; ++r)
        m_order.push_back(RowId(r));
    const std::size_t nested = m_nestedFields.size();
    // Nested child packets are used only when there is exactly one entry per row and nested field;
    // otherwise the children are left to be created empty on demand.
    if (nested && rows.nested.size() == rows.count * nested) {
        for (std::size_t r = 0; r < rows.count; ++r)
            for (std::size_t k = 0; k < nested; ++k) {
                auto& source = rows.nested[r * nested + k];
                const auto& childDef = m_def->fields[m_nestedFields[k]].nested;
                if (!source || source->count == 0 || !childDef)
                    continue;
                auto child = std::make_shared<RowSet>(childDef);
                child->load(std::move(*source));
                m_children[(base + r) * nested + k] = std::move(child);
            }
    }
    touch();
}

// Only rows in m_order are visited, so allocated but unplaced rows are left out; Deleted rows are
// skipped. A nested field with no child yields an empty list.
PacketRows RowSet::toPacketRows() const
{
    PacketRows rows;
    rows.reserve(m_order.size());
    for (RowId row : m_order) {
        if (m_status[row] == UpdateStatus::Deleted)
            continue;
        PacketRow out;
        out.values = values(row);
        out.nested.resize(m_nestedFields.size());
        for (std::size_t k = 0; k < m_nestedFields.size(); ++k)
            if (RowSet* child = existingChild(row, int(k)))
                out.nested[k] = child->toPacketRows();
        rows.push_back(std::move(out));
    }
    return rows;
}

int RowSet::liveCount() const
{
    return int(std::count_if(m_order.begin(), m_order.end(),
                             [this](RowId r) { return m_status[r] != UpdateStatus::Deleted; }));
}

std::vector<QVariant> RowSet::values(RowId row) const
{
    // A full current buffer kept by update is returned without reading the columns; otherwise each
    // column is read.
    if (const Change* change = m_changes[row].get(); change && change->current.size() == m_columns.size())
        return change->current;
    std::vector<QVariant> out;
    out.reserve(m_columns.size());
    for (const auto& column : m_columns)
        out.push_back(column.value(row));
    return out;
}

bool RowSet::isValidRow(RowId row) const
{
    // Allocated and placed slots count as valid; free ones and ids past the end do not.
    return row < m_slotState.size() && m_slotState[row] != SlotFree;
}

bool RowSet::isLive(RowId row) const
{
    return row < m_slotState.size() && m_slotState[row] == SlotPlaced && m_status[row] != UpdateStatus::Deleted;
}

RowId RowSet::allocate()
{
    const RowId row = newSlot();
    return row;
}

// Precondition: row came from allocate. Values beyond the field count are ignored, and fields
// beyond the values keep the nulls set by newSlot. A before that is not in the order makes find
// return end, so the row is appended.
void RowSet::place(RowId row, RowId before, std::vector<QVariant>&& values)
{
    checkNotApplying();
    for (std::size_t f = 0; f < m_columns.size() && f < values.size(); ++f)
        m_columns[f].set(row, values[f]);
    m_status[row] = UpdateStatus::Inserted;
    m_slotState[row] = SlotPlaced;
    auto at = before == NoRow ? m_order.end() : std::find(m_order.begin(), m_order.end(), before);
    m_order.insert(at, row);
    touch();
}

void RowSet::eraseFromOrder(RowId row)
{
    auto it = std::find(m_order.begin(), m_order.end(), row);
    if (it != m_order.end())
        m_order.erase(it);
}

// Does nothing for a free or unknown slot. The slot is cleared in place but keeps its index, and
// its status returns to Unmodified so change counts skip it.
void RowSet::release(RowId row)
{
    if (!isValidRow(row))
        return;
    if (m_slotState[row] == SlotPlaced)
        eraseFromOrder(row);
    for (auto& column : m_columns)
        column.setNull(row);
    m_changes[row].reset();
    for (std::size_t k = 0; k < m_nestedFields.size(); ++k)
        m_children[row * m_nestedFields.size() + k].reset();
    m_slotState[row] = SlotFree;
    m_status[row] = UpdateStatus::Unmodified;
    touch();
}

void RowSet::update(RowId row, std::vector<QVariant>&& values)
{
    checkNotApplying();
    // first becomes the index of the first posted field whose value differs from the column.
    const std::size_t n = std::min(m_columns.size(), values.size());
    std::size_t first = 0;
    while (first < n && m_columns[first].holds(row, values[first]))
        ++first;
    Change* change = m_changes[row].get();
    if (m_status[row] == UpdateStatus::Unmodified) {
        // An unmodified row posted with no difference is left alone and the version is not bumped.
        if (first == n)
            return;
        // The buffer holds what the columns hold but for the fields that differ, which are
        // read before they are written: no text is made again for the originals.
        auto made = std::make_unique<Change>();
        made->original.reserve(m_columns.size());
        for (std::size_t f = 0; f < m_columns.size(); ++f)
            made->original.push_back(f < n && (f < first || m_columns[f].holds(row, values[f])) ? values[f]
                                                                                              : m_columns[f].value(row));
        made->changed.assign(m_columns.size(), false);
        change = made.get();
        m_changes[row] = std::move(made);
        m_status[row] = UpdateStatus::Modified;
    }
    for (std::size_t f = first; f < n; ++f) {
        // Past first, fields that already hold the posted value are skipped, so their changed
        // flags stay as they were.
        if (f > first && m_columns[f].holds(row, values[f]))
            continue;
        m_columns[f].set(row, values[f]);
        if (change) {
            // The flag is relative to the loaded value, so editing a field back clears it while
            // the row stays Modified. Inserted rows have no Change and record no flags.
            change->changed[f] = !fieldvalue::equal(change->original[f], values[f]);
            // As the column gives it back, so the kept values never differ from a read.
            values[f] = m_columns[f].value(row);
        }
    }
    if (change) {
        // Only a buffer with one value per field is kept; a shorter one is cleared so values()
        // reads the columns.
        if (values.size() == m_columns.size())
            change->current = std::move(values);
        else
            change->current.clear();
    }
    touch();
}

void RowSet::remove(RowId row)
{
    checkNotApplying();
    // An inserted or still-allocated row has nothing to send, so it is dropped outright.
    if (m_status[row] == UpdateStatus::Inserted || m_slotState[row] == SlotAllocated) {
        release(row);
        return;
    }
    // Any other row keeps its values and is kept as Deleted, so the delta can still describe it.
    m_status[row] = UpdateStatus::Deleted;
    touch();
}

const QVariant* RowSet::originalValues(RowId row) const
{
    const Change* change = m_changes[row].get();
    if (!change)
        return nullptr;
    // While the Change is lent, original is empty and lent points to the delta's buffer.
    return change->lent ? change->lent : change->original.data();
}

void RowSet::checkNotApplying() const
{
    if (m_applying)
        throw EDatabaseError(QStringLiteral("As alterações estão sendo gravadas; aguarde o fim da gravação"));
}

// Refuses when there is no Change, when it is already lent, or when the originals are not
// complete.
bool RowSet::lendChange(RowId row, std::vector<QVariant>& original, std::vector<bool>& changed,
                        std::vector<QVariant>& current)
{
    Change* change = m_changes[row].get();
    if (!change || change->lent || change->original.size() != m_columns.size())
        return false;
    original = std::move(change->original);
    changed = std::move(change->changed);
    current = std::move(change->current);
    // Moving a std::vector keeps its heap buffer, so this pointer stays valid until the delta's
    // vector is destroyed or reallocated.
    change->lent = original.data(); // the buffer moves with the vector, wherever the delta row goes
    change->original.clear();
    change->changed.clear();
    change->current.clear();
    return true;
}

void RowSet::returnChange(RowId row, std::vector<QVariant>&& original, std::vector<bool>&& changed,
                          std::vector<QVariant>&& current)
{
    // If the row lost its Change meanwhile, the returned vectors are simply discarded.
    if (Change* change = m_changes[row].get()) {
        change->original = std::move(original);
        change->changed = std::move(changed);
        change->current = current.size() == m_columns.size() ? std::move(current) : std::vector<QVariant>();
        change->lent = nullptr;
    }
}

const std::vector<bool>* RowSet::changedFields(RowId row) const
{
    const Change* change = m_changes[row].get();
    return change ? &change->changed : nullptr;
}

bool RowSet::fieldChanged(RowId row, int field) const
{
    const Change* change = m_changes[row].get();
    // Without a Change, only an Inserted row counts every field as changed.
    if (change)
        return change->changed[field];
    return m_status[row] == UpdateStatus::Inserted;
}

const std::shared_ptr<RowSet>& RowSet::child(RowId row, int nestedOrdinal)
{
    // An invalid row or ordinal yields the empty noChild pointer instead of creating anything.
    if (!isValidRow(row) || nestedOrdinal < 0 || nestedOrdinal >= int(m_nestedFields.size()))
        return noChild;
    auto& slot = m_children[row * m_nestedFields.size() + nestedOrdinal];
    if (!slot) {
        auto def = m_def->fields[m_nestedFields[nestedOrdinal]].nested;
        // A nested field without a child definition still gets a child, over an empty definition.
        if (!def)
            def = std::make_shared<PacketDef>();
        slot = std::make_shared<RowSet>(std::move(def));
    }
    return slot;
}

RowSet* RowSet::existingChild(RowId row, int nestedOrdinal) const
{
    if (!isValidRow(row) || nestedOrdinal < 0 || nestedOrdinal >= int(m_nestedFields.size()))
        return nullptr;
    return m_children[row * m_nestedFields.size() + nestedOrdinal].get();
}

int RowSet::nestedOrdinal(int fieldIndex) const
{
    auto it = std::find(m_nestedFields.begin(), m_nestedFields.end(), fieldIndex);
    return it == m_nestedFields.end() ? -1 : int(it - m_nestedFields.begin());
}

// Counts placed rows that are not Unmodified at every level; allocated rows are outside m_order
// and are not counted.
int RowSet::changeCount() const
{
    int count = 0;
    for (RowId row : m_order) {
        if (m_status[row] != UpdateStatus::Unmodified)
            ++count;
        for (std::size_t k = 0; k < m_nestedFields.size(); ++k)
            if (const RowSet* c = existingChild(row, int(k)))
                count += c->changeCount();
    }
    return count;
}

bool RowSet::anyChange() const
{
    for (RowId row : m_order) {
        if (m_status[row] != UpdateStatus::Unmodified)
            return true;
        for (std::size_t k = 0; k < m_nestedFields.size(); ++k)
            if (const RowSet* c = existingChild(row, int(k)); c && c->anyChange())
                return true;
    }
    return false;
}

bool RowSet::hasChanges(RowId row) const
{
    if (!isValidRow(row))
        return false;
    if (m_status[row] != UpdateStatus::Unmodified)
        return true;
    for (std::size_t k = 0; k < m_nestedFields.size(); ++k)
        if (const RowSet* c = existingChild(row, int(k)); c && c->anyChange())
            return true;
    return false;
}

// A Deleted row is released, and a Modified or Inserted row keeps its current values while its
// originals are dropped.
void RowSet::mergeRow(RowId row)
{
    checkNotApplying();
    if (!isValidRow(row))
        return;
    switch (m_status[row]) {
    case UpdateStatus::Deleted: release(row); return;
    case UpdateStatus::Modified:
    case UpdateStatus::Inserted:
        m_changes[row].reset();
        m_status[row] = UpdateStatus::Unmodified;
        touch();
        return;
    case UpdateStatus::Unmodified: return;
    }
}

void RowSet::mergeAll()
{
    checkNotApplying();
    // Iterates over a copy because mergeRow releases Deleted rows, which erases them from m_order.
    const std::vector<RowId> rows = m_order;
    for (RowId row : rows) {
        // Children are merged before their row; a released parent drops its children anyway.
        for (std::size_t k = 0; k < m_nestedFields.size(); ++k)
            if (RowSet* c = existingChild(row, int(k)))
                c->mergeAll();
        mergeRow(row);
    }
    touch();
}

void RowSet::revertRow(RowId row)
{
    checkNotApplying();
    if (!isValidRow(row))
        return;
    switch (m_status[row]) {
    case UpdateStatus::Inserted: release(row); return;
    case UpdateStatus::Modified:
    case UpdateStatus::Deleted:
        // The originals are written back. A row deleted without an earlier edit has no Change; its
        // columns were never touched and only its status returns.
        if (Change* change = m_changes[row].get())
            for (std::size_t f = 0; f < m_columns.size(); ++f)
                m_columns[f].set(row, change->original[f]);
        m_changes[row].reset();
        m_status[row] = UpdateStatus::Unmodified;
        touch();
        return;
    case UpdateStatus::Unmodified: return;
    }
}

void RowSet::cancelAll()
{
    checkNotApplying();
    // A copy again, since releasing inserted rows edits m_order.
    const std::vector<RowId> rows = m_order;
    for (RowId row : rows) {
        // Inserted rows are released without visiting their children, because release drops them.
        if (m_status[row] == UpdateStatus::Inserted) {
            release(row);
            continue;
        }
        for (std::size_t k = 0; k < m_nestedFields.size(); ++k)
            if (RowSet* c = existingChild(row, int(k)))
                c->cancelAll();
        revertRow(row);
    }
    touch();
}

void RowSet::attach(DataSet* cursor)
{
    // A cursor is listed once, however often it attaches.
    if (std::find(m_cursors.begin(), m_cursors.end(), cursor) == m_cursors.end())
        m_cursors.push_back(cursor);
}

void RowSet::detach(DataSet* cursor)
{
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), cursor), m_cursors.end());
}

} // namespace mv::data

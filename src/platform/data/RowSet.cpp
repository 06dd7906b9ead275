#include "RowSet.h"

#include "Exceptions.h"
#include "FieldValue.h"

#include <algorithm>
#include <type_traits>

namespace mv::data {

namespace {
enum : std::uint8_t { SlotFree = 0, SlotAllocated = 1, SlotPlaced = 2 };
const std::shared_ptr<RowSet> noChild;
} // namespace

RowSet::RowSet(std::shared_ptr<const PacketDef> def) : m_def(std::move(def))
{
    const auto& fields = m_def->fields;
    m_columns.resize(fields.size());
    m_fieldTypes.reserve(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        m_fieldTypes.push_back(int(fields[i].type));
        if (fields[i].type == FieldType::DataSet)
            m_nestedFields.push_back(i);
    }
}

RowSet::~RowSet() = default;

RowId RowSet::newSlot()
{
    const RowId row = RowId(m_status.size());
    for (auto& column : m_columns)
        column.emplace_back();
    m_status.push_back(UpdateStatus::Unmodified);
    m_slotState.push_back(SlotAllocated);
    m_changes.emplace_back();
    m_children.resize(m_children.size() + m_nestedFields.size());
    return row;
}

template <typename Rows>
void RowSet::loadAll(Rows&& rows)
{
    // Column by column storage filled row by row; values already of the field's storage type
    // (what a decoder hands out) are taken as they are.
    constexpr bool movable = !std::is_const_v<std::remove_reference_t<Rows>> && std::is_rvalue_reference_v<Rows&&>;
    const std::size_t base = m_status.size();
    const std::size_t total = base + rows.size();
    const std::size_t fieldCount = m_columns.size();
    const auto& fields = m_def->fields;
    std::vector<int> want(fieldCount);
    for (std::size_t f = 0; f < fieldCount; ++f) {
        want[f] = fieldvalue::storageTypeId(FieldType(m_fieldTypes[f]));
        if (want[f] == QMetaType::QDateTime || want[f] == 0)
            want[f] = -1; // always through coerce
        m_columns[f].reserve(total);
    }
    for (auto& source : rows) {
        auto& values = source.values;
        const std::size_t n = std::min(values.size(), fieldCount);
        for (std::size_t f = 0; f < n; ++f) {
            auto& v = values[f];
            if (v.metaType().id() == want[f]) {
                if constexpr (movable)
                    m_columns[f].push_back(std::move(v));
                else
                    m_columns[f].push_back(v);
            } else {
                m_columns[f].push_back(fieldvalue::coerce(v, FieldType(m_fieldTypes[f]), fields[int(f)].name));
            }
        }
        for (std::size_t f = n; f < fieldCount; ++f)
            m_columns[f].emplace_back();
        if constexpr (movable)
            std::vector<QVariant>().swap(values);
    }
    m_status.resize(total, UpdateStatus::Unmodified);
    m_slotState.resize(total, SlotPlaced);
    m_changes.resize(total);
    m_children.resize(total * m_nestedFields.size());
    m_order.reserve(m_order.size() + rows.size());
    for (std::size_t r = base; r < total; ++r)
        m_order.push_back(RowId(r));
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
                m_children[r * m_nestedFields.size() + k] = std::move(child);
            }
            ++r;
        }
    }
    touch();
}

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
    PacketRows().swap(rows);
}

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
    std::vector<QVariant> out;
    out.reserve(m_columns.size());
    for (const auto& column : m_columns)
        out.push_back(column[row]);
    return out;
}

bool RowSet::isValidRow(RowId row) const
{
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

void RowSet::place(RowId row, RowId before, std::vector<QVariant>&& values)
{
    checkNotApplying();
    for (std::size_t f = 0; f < m_columns.size() && f < values.size(); ++f)
        m_columns[f][row] = std::move(values[f]);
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

void RowSet::release(RowId row)
{
    if (!isValidRow(row))
        return;
    if (m_slotState[row] == SlotPlaced)
        eraseFromOrder(row);
    for (auto& column : m_columns)
        column[row] = QVariant();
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
    if (m_status[row] == UpdateStatus::Unmodified) {
        bool any = false;
        for (std::size_t f = 0; f < m_columns.size() && !any; ++f)
            any = !fieldvalue::equal(m_columns[f][row], values[f]);
        if (!any)
            return;
        auto change = std::make_unique<Change>();
        change->original = this->values(row);
        change->changed.assign(m_columns.size(), false);
        m_changes[row] = std::move(change);
        m_status[row] = UpdateStatus::Modified;
    }
    Change* change = m_changes[row].get();
    for (std::size_t f = 0; f < m_columns.size() && f < values.size(); ++f) {
        if (change)
            change->changed[f] = !fieldvalue::equal(change->original[f], values[f]);
        m_columns[f][row] = std::move(values[f]);
    }
    touch();
}

void RowSet::remove(RowId row)
{
    checkNotApplying();
    if (m_status[row] == UpdateStatus::Inserted || m_slotState[row] == SlotAllocated) {
        release(row);
        return;
    }
    m_status[row] = UpdateStatus::Deleted;
    touch();
}

const std::vector<QVariant>* RowSet::originalValues(RowId row) const
{
    const Change* change = m_changes[row].get();
    return change ? &change->original : nullptr;
}

void RowSet::checkNotApplying() const
{
    if (m_applying)
        throw EDatabaseError(QStringLiteral("As alterações estão sendo gravadas; aguarde o fim da gravação"));
}

bool RowSet::lendChange(RowId row, std::vector<QVariant>& original, std::vector<bool>& changed)
{
    Change* change = m_changes[row].get();
    if (!change || change->original.size() != m_columns.size())
        return false;
    original = std::move(change->original);
    changed = std::move(change->changed);
    change->original.clear();
    change->changed.clear();
    return true;
}

void RowSet::returnChange(RowId row, std::vector<QVariant>&& original, std::vector<bool>&& changed)
{
    if (Change* change = m_changes[row].get()) {
        change->original = std::move(original);
        change->changed = std::move(changed);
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
    if (change)
        return change->changed[field];
    return m_status[row] == UpdateStatus::Inserted;
}

const std::shared_ptr<RowSet>& RowSet::child(RowId row, int nestedOrdinal)
{
    if (!isValidRow(row) || nestedOrdinal < 0 || nestedOrdinal >= int(m_nestedFields.size()))
        return noChild;
    auto& slot = m_children[row * m_nestedFields.size() + nestedOrdinal];
    if (!slot) {
        auto def = m_def->fields[m_nestedFields[nestedOrdinal]].nested;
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

bool RowSet::hasChanges(RowId row) const
{
    if (!isValidRow(row))
        return false;
    if (m_status[row] != UpdateStatus::Unmodified)
        return true;
    for (std::size_t k = 0; k < m_nestedFields.size(); ++k)
        if (const RowSet* c = existingChild(row, int(k)); c && c->changeCount() > 0)
            return true;
    return false;
}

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
    const std::vector<RowId> rows = m_order;
    for (RowId row : rows) {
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
        if (Change* change = m_changes[row].get())
            for (std::size_t f = 0; f < m_columns.size(); ++f)
                m_columns[f][row] = change->original[f];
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
    const std::vector<RowId> rows = m_order;
    for (RowId row : rows) {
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
    if (std::find(m_cursors.begin(), m_cursors.end(), cursor) == m_cursors.end())
        m_cursors.push_back(cursor);
}

void RowSet::detach(DataSet* cursor)
{
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), cursor), m_cursors.end());
}

} // namespace mv::data

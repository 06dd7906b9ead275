#pragma once
// The rows of one dataset level, shared by every cursor over them: one typed column per field
// (TypedColumn.h), one status and change record per row, and one child row set per row and nested field. Row ids
// are slot numbers that stay with their row for the row set's life (bookmarks are made of them).
// Views (filter, index, position) belong to the cursors, not to the row set.

#include "DataPacket.h"
#include "TypedColumn.h"

#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

namespace mv::data {

class DataSet;

using RowId = std::uint32_t;
inline constexpr RowId NoRow = UINT32_MAX;

enum class UpdateStatus : std::uint8_t { Unmodified, Modified, Inserted, Deleted };

class RowSet {
public:
    explicit RowSet(std::shared_ptr<const PacketDef> def);
    ~RowSet();
    RowSet(const RowSet&) = delete;
    RowSet& operator=(const RowSet&) = delete;

    const PacketDef& def() const { return *m_def; }
    const std::shared_ptr<const PacketDef>& defPtr() const { return m_def; }
    int fieldCount() const { return int(m_columns.size()); }

    /// Adds packet rows at the end as unmodified rows, values converted to the field types. A
    /// value that cannot be converted raises and leaves the rows as they were.
    void load(const PacketRows& rows);
    void load(PacketRows&& rows);
    /// The same for rows decoded straight into columns (ColumnRows.h).
    void load(ColumnRows&& rows);
    /// The live rows (natural order, current values, nested rows) as packet rows.
    PacketRows toPacketRows() const;

    /// Natural order of the rows: live and deleted ones (deleted rows are skipped by views).
    const std::vector<RowId>& order() const { return m_order; }
    int liveCount() const;

    QVariant value(RowId row, int field) const { return m_columns[field].value(row); }
    /// Every slot's value of one field, indexed by row id (free slots are null).
    const TypedColumn& column(int field) const { return m_columns[field]; }
    std::vector<QVariant> values(RowId row) const;
    UpdateStatus status(RowId row) const { return m_status[row]; }
    bool isLive(RowId row) const;
    bool isValidRow(RowId row) const;

    /// A new row outside the natural order, for an insert in progress.
    RowId allocate();
    /// Puts an allocated row into the natural order before `before` (NoRow: at the end) as Inserted.
    void place(RowId row, RowId before, std::vector<QVariant>&& values);
    /// Drops an allocated or inserted row with its nested rows.
    void release(RowId row);

    /// Writes a posted edit, only the fields that differ: the originals are kept on the first
    /// change of an unmodified row, and a changed row keeps the posted values for its delta.
    void update(RowId row, std::vector<QVariant>&& values);
    /// Deletes a row: an inserted row is released, any other is kept as Deleted for the delta.
    void remove(RowId row);

    /// The values as loaded, for a Modified or Deleted row that was changed; null otherwise.
    /// While they are lent to a delta, the delta's copy.
    const QVariant* originalValues(RowId row) const;
    /// Per field: does the current value differ from the original? Null for an unchanged row.
    const std::vector<bool>* changedFields(RowId row) const;
    /// Does the current value of `field` differ from its original?
    bool fieldChanged(RowId row, int field) const;

    /// The child rows of `row` for the nested field with this ordinal (among the DataSet fields),
    /// created empty on first use.
    const std::shared_ptr<RowSet>& child(RowId row, int nestedOrdinal);
    RowSet* existingChild(RowId row, int nestedOrdinal) const;
    int nestedCount() const { return int(m_nestedFields.size()); }
    int nestedFieldIndex(int nestedOrdinal) const { return m_nestedFields[nestedOrdinal]; }
    int nestedOrdinal(int fieldIndex) const;

    /// Rows with a change, at every level below as well.
    int changeCount() const;
    /// changeCount() > 0, stopping at the first change.
    bool anyChange() const;
    bool hasChanges(RowId row) const; ///< the row or any row below it
    /// Accepts the change of one row (its originals dropped; a deleted row released).
    void mergeRow(RowId row);
    void mergeAll();
    /// Undoes the change of one row: originals back, inserted row released, deleted row back.
    void revertRow(RowId row);
    void cancelAll();

    /// While a delta of these rows is with the provider, the rows may not change (a change made
    /// then would be merged unsent) and the originals of the delta's rows are lent to it.
    bool applying() const { return m_applying; }
    void setApplying(bool applying) { m_applying = applying; }
    /// Moves the originals, the changed flags and the current values of a Modified row out, for
    /// a delta (`current` is left empty when the row keeps none; read them from the columns).
    bool lendChange(RowId row, std::vector<QVariant>& original, std::vector<bool>& changed,
                    std::vector<QVariant>& current);
    void returnChange(RowId row, std::vector<QVariant>&& original, std::vector<bool>&& changed,
                      std::vector<QVariant>&& current);

    /// Increases on every change of rows or values; cursors rebuild their views when it moved.
    std::uint64_t version() const { return m_version; }
    void touch() { ++m_version; }

    /// The cursors over these rows, told when another cursor changed them.
    void attach(DataSet* cursor);
    void detach(DataSet* cursor);
    void notifyCursors(const DataSet* origin);

private:
    struct Mark {
        std::size_t slots = 0, order = 0;
    };
    Mark mark() const { return {m_status.size(), m_order.size()}; }
    /// Drops the slots made after `mark` (a load that failed half-way).
    void truncate(const Mark& mark);
    RowId newSlot();
    template <typename Rows>
    void loadAll(Rows&& rows);
    void loadColumns(ColumnRows&& rows);
    void eraseFromOrder(RowId row);
    void checkNotApplying() const;

    struct Change {
        std::vector<QVariant> original;
        std::vector<bool> changed;
        // The row's current values as the columns give them (the posted buffer, kept rather than
        // dropped): the delta and the next edit take them instead of reading every column again.
        std::vector<QVariant> current;
        const QVariant* lent = nullptr; // the originals while a delta holds them
    };

    std::shared_ptr<const PacketDef> m_def;
    std::vector<int> m_fieldTypes;
    std::vector<int> m_nestedFields;
    std::vector<TypedColumn> m_columns;
    std::vector<UpdateStatus> m_status;
    std::vector<std::uint8_t> m_slotState; // 0 free, 1 allocated, 2 placed
    std::vector<std::unique_ptr<Change>> m_changes;
    std::vector<std::shared_ptr<RowSet>> m_children; // slot * nestedCount + ordinal
    std::vector<RowId> m_order;
    std::vector<DataSet*> m_cursors;
    std::uint64_t m_version = 0;
    bool m_applying = false;
};

} // namespace mv::data

/*
 * Walks a row set depth first and turns each changed row, and each unchanged master of changed
 * nested rows, into a DeltaRow. Every emitted row gets the next one-based ref in visit order.
 * BuiltDelta records that row's set and row, its master's ref and whether its values were lent.
 * returnLent repeats the same order to give the lent values back.
 */
#include "DeltaBuilder.h"

#include <functional>

namespace mv::data {

namespace {

// Nested levels go into their master's DeltaRow, while refs, parents and lent all grow in the one
// BuiltDelta, so refs are unique across levels.
void buildLevel(RowSet& rows, const PacketDef& def, std::uint64_t parent, DeltaRows& out, BuiltDelta& built,
                bool lend)
{
    const int nestedCount = rows.nestedCount();
    std::size_t changed = 0;
    for (RowId row : rows.order())
        changed += rows.status(row) != UpdateStatus::Unmodified;
    out.reserve(out.size() + changed);
    built.refs.reserve(built.refs.size() + changed);
    built.parents.reserve(built.parents.size() + changed);
    built.lent.reserve(built.lent.size() + changed);
    for (RowId row : rows.order()) {
        const UpdateStatus status = rows.status(row);
        bool nestedChanges = false;
        for (int k = 0; k < nestedCount && !nestedChanges; ++k)
            if (const RowSet* child = rows.existingChild(row, k))
                nestedChanges = child->anyChange();
        if (status == UpdateStatus::Unmodified && !nestedChanges)
            continue;

        built.refs.emplace_back(&rows, row);
        built.parents.push_back(parent);
        built.lent.push_back(0);
        // `out` was reserved for every changed row; carriers of nested changes may grow it.
        DeltaRow& d = out.emplace_back();
        // E.g. a master A with one changed nested row B, then a row C: A is ref 1, B is ref 2 with
        // parent 1, C is ref 3; refs[ref - 1] finds each row.
        d.ref = built.refs.size();
        const std::size_t fieldCount = std::size_t(rows.fieldCount());
        switch (status) {
        case UpdateStatus::Inserted:
            d.op = DeltaOp::Insert;
            d.values = rows.values(row);
            break;
        case UpdateStatus::Modified: {
            d.op = DeltaOp::Update;
            // A lent change moves the three vectors out of the row, and lent is marked so
            // returnLent puts them back; empty current values get a copy.
            if (lend && rows.lendChange(row, d.oldValues, d.changed, d.values)) {
                built.lent.back() = 1;
                if (d.values.empty())
                    d.values = rows.values(row);
            } else if (const QVariant* original = rows.originalValues(row); original && rows.changedFields(row)) {
                d.oldValues.assign(original, original + fieldCount);
                d.changed = *rows.changedFields(row);
                d.values = rows.values(row);
            } else {
                d.values = rows.values(row);
                d.changed.assign(fieldCount, false);
                d.oldValues = d.values;
            }
            break;
        }
        case UpdateStatus::Deleted:
            d.op = DeltaOp::Delete;
            if (const QVariant* original = rows.originalValues(row))
                d.oldValues.assign(original, original + fieldCount);
            else
                d.oldValues = rows.values(row);
            break;
        // Reached only for a master kept for its nested changes.
        case UpdateStatus::Unmodified:
            d.op = DeltaOp::None;
            d.oldValues = rows.values(row);
            break;
        }
        if (nestedChanges) {
            d.nested.resize(nestedCount);
            for (int k = 0; k < nestedCount; ++k) {
                RowSet* child = rows.existingChild(row, k);
                const auto& childDef = def.fields[rows.nestedFieldIndex(k)].nested;
                if (child && childDef && child->anyChange())
                    buildLevel(*child, *childDef, d.ref, d.nested[k], built, lend);
            }
        }
    }
}

} // namespace

BuiltDelta buildDelta(RowSet& rows, PacketDef def, bool lend)
{
    BuiltDelta built;
    built.delta.def = std::move(def);
    buildLevel(rows, built.delta.def, 0, built.delta.rows, built, lend);
    return built;
}

void returnLent(BuiltDelta& built)
{
    // Refs were given depth first, masters before their nested rows: walk in the same order.
    std::uint64_t ref = 0;
    std::function<void(DeltaRows&)> walk = [&](DeltaRows& rows) {
        for (DeltaRow& d : rows) {
            // i is ref - 1, because the counter advances in the same master-before-nested order in
            // which buildLevel handed refs out.
            const std::size_t i = ref++;
            if (i < built.lent.size() && built.lent[i]) {
                built.refs[i].first->returnChange(built.refs[i].second, std::move(d.oldValues), std::move(d.changed),
                                                  std::move(d.values));
                built.lent[i] = 0;
            }
            for (DeltaRows& nested : d.nested)
                walk(nested);
        }
    };
    walk(built.delta.rows);
}

} // namespace mv::data

#pragma once
// Builds the delta of a row set and every nested row set below it, for one apply call, and
// keeps the map from each delta row's reference back to its row for the reconcile.

#include "DataPacket.h"
#include "RowSet.h"

#include <utility>
#include <vector>

namespace mv::data {

struct BuiltDelta {
    Delta delta;
    /// refs[ref - 1]: the row set and row behind delta row `ref`; parents[ref - 1]: its master row's ref (0 at the top).
    std::vector<std::pair<RowSet*, RowId>> refs;
    std::vector<std::uint64_t> parents;
    /// lent[ref - 1]: the row's originals, changed flags and current values were moved into the delta.
    std::vector<std::uint8_t> lent;
};

/// `def` is the top level's definition as the client sees it now (flags set by the window);
/// nested levels take theirs from its DataSet fields. Unchanged rows without changes below them
/// are left out; an unchanged master of changed nested rows goes as op None.
/// With `lend`, the originals and current values of updated rows are moved into the delta instead
/// of copied: the caller must keep the rows unchanged (RowSet::setApplying) and call returnLent
/// before touching them again.
BuiltDelta buildDelta(RowSet& rows, PacketDef def, bool lend = false);
/// Gives the lent values back to their rows.
void returnLent(BuiltDelta& built);

} // namespace mv::data

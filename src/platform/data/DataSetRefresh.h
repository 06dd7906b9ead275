#pragma once
// Refreshing a provider's dataset: the rows fetched again with the command text and parameters
// it holds now, the cursor back on the row it stood on. Pending changes would be lost, so a
// dataset with any is refused (apply or cancel them first).

#include <QString>

namespace mv::data {

class DataSet;

/// Re-opens `ds` from its provider and locates the row it stood on by `keyFields` ("A;B"; empty:
/// the fields the provider keys on). Without key fields, or when that row is gone, the cursor
/// keeps its record number (within the rows there are). Throws mv::EDatabaseError while an edit or
/// a change log is pending, or when `ds` has no provider; a closed dataset is simply opened.
void refreshDataSet(DataSet& ds, const QString& keyFields = QString());

} // namespace mv::data

#pragma once
// The applies of the outsourced-service windows: no refusal allowed, and a refused or failed
// apply cancels what the dataset had pending, so nothing is sent again by a later apply.

#include <QString>

namespace mv::data {
class DataSet;
}

/// Applies `ds` allowing no error; false with the server's text in `pErro` when refused or failed
/// (the pending changes of `ds` are then cancelled).
bool AplicarSemErros(mv::data::DataSet& ds, QString& pErro);

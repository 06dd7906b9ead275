#pragma once
// The applies of the outsourced-service windows: no refusal allowed, and a refused or failed
// apply cancels what the dataset had pending, so nothing is sent again by a later apply.
// Also the picture of their search boxes' ellipsis.

#include <QIcon>
#include <QString>

namespace mv::data {
class DataSet;
}

/// Applies `ds` allowing no error; false with the server's text in `pErro` when refused or failed
/// (the pending changes of `ds` are then cancelled).
bool AplicarSemErros(mv::data::DataSet& ds, QString& pErro);

/// Three dots, for the ellipsis action inside a search box.
QIcon IconeReticencias();

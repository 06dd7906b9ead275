#pragma once
// Small fixtures shared by the dataset tests.

#include "DataPacket.h"

#include <QStringList>

namespace mv::data {
class DataSet;
}

namespace mv::data::testing {

/// Masters CODIGO (key), NOME, ITENS (nested: COD_PAI linked to CODIGO, ITEM, DESCR, and
/// SUB nested again: COD_ITEM linked to ITEM, TXT). Rows 1 "A" {1 x {s1}, 2 y}, 2 "B" {1 z}, 3 "C" {}.
DataPacket treePacket();
/// CODIGO Integer, NOME String, VALOR Float, DATA Date; `rows` rows: i, "N<i>", i * 1.5, 2026-01-01 + i.
DataPacket flatPacket(int rows);

/// Records every event of a dataset as "<prefix>name".
void logEvents(DataSet& ds, QStringList& log, const QString& prefix = QString());

/// The values of one field over all rows, in view order (moves the cursor).
QVariantList column(DataSet& ds, const QString& field);

} // namespace mv::data::testing

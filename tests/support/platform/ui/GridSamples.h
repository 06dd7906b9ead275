#pragma once
// Fixtures of the grid tests: a flat packet and an open dataset over it.

#include "DataPacket.h"

namespace mv::data {
class DataSet;
}

namespace mv::testing {

/// CODIGO Integer (key), NOME String, VALOR Float, then `extra` String columns C1..Cn; row i
/// holds i, "Nome <i>" (every third "NOME <i>"), i * 1.5 and "c<col>-<i>".
data::DataPacket gridPacket(int rows, int extra = 0);

} // namespace mv::testing

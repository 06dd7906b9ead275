#pragma once
// The three levels of treePacket() as datasets: a master served by a FakeProvider, its ITENS
// nested in `items` and their SUB in `sub`. Bound, not opened.

#include "DataSet.h"
#include "FakeProvider.h"

#include <memory>

namespace mv::data::testing {

struct TreeDataSets {
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
    DataSet master;
    DataSet items;
    DataSet sub;

    TreeDataSets();
};

} // namespace mv::data::testing

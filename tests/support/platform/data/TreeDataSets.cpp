/*
 * Wires the fixture: the provider serves treePacket(), items reads the master's ITENS and sub
 * reads items' SUB.
 */
#include "TreeDataSets.h"

#include "Samples.h"

namespace mv::data::testing {

TreeDataSets::TreeDataSets()
{
    provider->table = treePacket();
    master.setProvider(provider);
    items.setDataSetField(&master, QStringLiteral("ITENS"));
    sub.setDataSetField(&items, QStringLiteral("SUB"));
}

} // namespace mv::data::testing

/*
 * Field lookup for a packet definition: a linear, case-insensitive scan in which the first match
 * wins.
 */
#include "DataPacket.h"

namespace mv::data {

int PacketDef::indexOf(QStringView fieldName) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace mv::data

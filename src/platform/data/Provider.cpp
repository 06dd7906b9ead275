/*
 * Provider's destructor, and fetchRecords, which passes its arguments to getRecords unchanged.
 */
#include "Provider.h"

namespace mv::data {

Provider::~Provider() = default;

DataPacket Provider::fetchRecords(const QString& commandText, const Params& params, int packetRecords)
{
    return getRecords(commandText, params, packetRecords);
}

} // namespace mv::data

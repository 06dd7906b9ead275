#pragma once
// Where a dataset's rows come from and its changes go: the remote provider of the connection
// layer, or an in-process one in tests. Implementations throw the program's exceptions.

#include "DataPacket.h"

namespace mv::data {

class Provider {
public:
    virtual ~Provider();

    /// Rows of `commandText` (empty: the provider's own query) with `:name` parameters.
    /// packetRecords: -1 all rows, 0 the structure only, n at most n rows (complete = false when cut).
    virtual DataPacket getRecords(const QString& commandText, const Params& params, int packetRecords) = 0;
    /// getRecords for a dataset that loads the answer itself: the rows may come as typed columns
    /// (DataPacket::columns) instead of `rows`. By default getRecords.
    virtual DataPacket fetchRecords(const QString& commandText, const Params& params, int packetRecords);
    /// Applies the delta of a whole nested tree in one transaction. maxErrors 0: the first error
    /// rolls everything back; -1: every row is tried. Refused rows come back in the result.
    virtual ApplyResult applyUpdates(const Delta& delta, int maxErrors) = 0;
    /// Runs a command that returns no rows.
    virtual void execute(const QString& commandText, const Params& params) = 0;
};

} // namespace mv::data

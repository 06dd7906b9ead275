#pragma once
// An in-process provider for tests: serves a packet (cut to packet records), records every
// call, and answers applies with a scripted result (by default: everything committed).

#include "DataPacket.h"
#include "Provider.h"

#include <QString>
#include <functional>
#include <vector>

namespace mv::data::testing {

class FakeProvider : public Provider {
public:
    struct Fetch {
        QString commandText;
        Params params;
        int packetRecords = -1;
    };

    /// The rows served by getRecords when onGetRecords is not set.
    DataPacket table;
    std::function<DataPacket(const QString&, const Params&, int)> onGetRecords;
    /// The server's answer to an apply; unset: committed, no errors.
    std::function<ApplyResult(const Delta&, int maxErrors)> onApply;
    std::function<void(const QString&, const Params&)> onExecute;

    std::vector<Fetch> fetches;
    std::vector<Delta> applied;
    std::vector<int> appliedMaxErrors;
    std::vector<std::pair<QString, Params>> executed;

    DataPacket getRecords(const QString& commandText, const Params& params, int packetRecords) override;
    ApplyResult applyUpdates(const Delta& delta, int maxErrors) override;
    void execute(const QString& commandText, const Params& params) override;

    /// A result refusing the delta rows with these refs (committed as the server would with
    /// maxErrors -1, rolled back with 0).
    static ApplyResult refusing(const Delta& delta, int maxErrors, const std::vector<std::uint64_t>& refs,
                                const QString& message = QStringLiteral("recusado"));
};

/// Field definition shorthand.
FieldDef fieldDef(const QString& name, FieldType type, int size = 0, ProviderFlags flags = pfInUpdate | pfInWhere,
                  bool required = false);
/// A DataSet field whose rows are of `nested`, linked (child field, master field).
FieldDef nestedDef(const QString& name, const PacketDef& nested, QVector<QPair<QString, QString>> link = {});
PacketRow row(std::vector<QVariant> values, std::vector<PacketRows> nested = {});

/// Every delta row, depth first, with its nesting depth.
std::vector<std::pair<const DeltaRow*, int>> flatten(const Delta& delta);

} // namespace mv::data::testing

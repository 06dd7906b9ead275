/*
 * Implements a provider fake that logs each call before answering. Fetches, applied deltas with
 * their error limits, and executed commands are appended in call order. The test's hook answers if
 * one is set, and a default answers otherwise. Also supplies builders for field definitions and
 * rows, and flatten(), which lists nested delta rows depth first so that refusing() can match refs
 * at any level.
 */
#include "FakeProvider.h"

#include <functional>

namespace mv::data::testing {

DataPacket FakeProvider::getRecords(const QString& commandText, const Params& params, int packetRecords)
{
    // The call is recorded before the hook runs, so a hook that throws still leaves its fetch in
    // the log.
    fetches.push_back({commandText, params, packetRecords});
    if (onGetRecords)
        return onGetRecords(commandText, params, packetRecords);
    DataPacket packet = table;
    // The table is cut only when a limit is given and is smaller than the table. With 5 rows and
    // packetRecords 2, two rows are served and complete is false; -1 or 5 serve all five
    // unchanged.
    if (packetRecords >= 0 && std::size_t(packetRecords) < packet.rows.size()) {
        packet.rows.resize(std::size_t(packetRecords));
        packet.complete = false;
    }
    return packet;
}

ApplyResult FakeProvider::applyUpdates(const Delta& delta, int maxErrors)
{
    applied.push_back(delta);
    appliedMaxErrors.push_back(maxErrors);
    if (onApply)
        return onApply(delta, maxErrors);
    ApplyResult result;
    result.committed = true;
    return result;
}

void FakeProvider::execute(const QString& commandText, const Params& params)
{
    executed.emplace_back(commandText, params);
    if (onExecute)
        onExecute(commandText, params);
}

ApplyResult FakeProvider::refusing(const Delta& delta, int maxErrors, const std::vector<std::uint64_t>& refs,
                                   const QString& message)
{
    ApplyResult result;
    for (const auto& [row, depth] : flatten(delta)) {
        (void)depth;
        if (std::find(refs.begin(), refs.end(), row->ref) != refs.end())
            result.errors.push_back(ApplyError{row->ref, row->op, message, 19});
    }
    result.errorCount = int(result.errors.size());
    // Commits unless maxErrors is 0 and at least one row was refused: maxErrors 0 with no matching
    // ref still commits, and -1 with refusals commits.
    result.committed = maxErrors != 0 || result.errors.empty();
    return result;
}

FieldDef fieldDef(const QString& name, FieldType type, int size, ProviderFlags flags, bool required)
{
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.flags = flags;
    d.required = required;
    return d;
}

FieldDef nestedDef(const QString& name, const PacketDef& nested, QVector<QPair<QString, QString>> link)
{
    FieldDef d;
    d.name = name;
    d.type = FieldType::DataSet;
    d.nested = std::make_shared<PacketDef>(nested);
    d.link = std::move(link);
    return d;
}

PacketRow row(std::vector<QVariant> values, std::vector<PacketRows> nested)
{
    PacketRow r;
    r.values = std::move(values);
    r.nested = std::move(nested);
    return r;
}

std::vector<std::pair<const DeltaRow*, int>> flatten(const Delta& delta)
{
    std::vector<std::pair<const DeltaRow*, int>> out;
    // A std::function is needed because the lambda calls itself. The pointers point into delta, so
    // they stay valid only while delta lives.
    std::function<void(const DeltaRows&, int)> walk = [&](const DeltaRows& rows, int depth) {
        for (const DeltaRow& r : rows) {
            out.emplace_back(&r, depth);
            for (const DeltaRows& n : r.nested)
                walk(n, depth + 1);
        }
    };
    walk(delta.rows, 0);
    return out;
}

} // namespace mv::data::testing

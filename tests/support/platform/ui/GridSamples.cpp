/*
 * Builds an in-memory packet for the grid tests: table TGRID with three fixed fields and `extra`
 * text columns, filled with values derived from each row's number.
 */
#include "GridSamples.h"

namespace mv::testing {

data::DataPacket gridPacket(int rows, int extra)
{
    using data::FieldType;
    data::DataPacket p;
    p.def.table = QStringLiteral("TGRID");
    // A field of the given name, type and size; 0 when no size is given.
    auto def = [](const QString& name, FieldType type, int size = 0) {
        data::FieldDef f;
        f.name = name;
        f.type = type;
        f.size = size;
        return f;
    };
    p.def.fields = {def(QStringLiteral("CODIGO"), FieldType::Integer), def(QStringLiteral("NOME"), FieldType::String, 40),
                    def(QStringLiteral("VALOR"), FieldType::Float)};
    // CODIGO is the only key field.
    p.def.fields[0].flags |= data::pfInKey;
    for (int c = 1; c <= extra; ++c)
        p.def.fields.push_back(def(QStringLiteral("C%1").arg(c), FieldType::String, 20));
    p.rows.reserve(rows);
    for (int i = 1; i <= rows; ++i) {
        data::PacketRow r;
        r.values.reserve(3 + extra);
        r.values.emplace_back(i);
        // Every third row is upper-case, e.g. row 3 "NOME 3" and row 4 "Nome 4".
        r.values.emplace_back(i % 3 == 0 ? QStringLiteral("NOME %1").arg(i) : QStringLiteral("Nome %1").arg(i));
        // Row 2 holds 3.0 and row 3 holds 4.5.
        r.values.emplace_back(i * 1.5);
        for (int c = 1; c <= extra; ++c)
            r.values.emplace_back(QStringLiteral("c%1-%2").arg(c).arg(i));
        p.rows.push_back(std::move(r));
    }
    return p;
}

} // namespace mv::testing

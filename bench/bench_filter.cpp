// Local filter over 100,000 rows against its floor: the same predicate written by hand over the
// same QVariant rows. Prints both times and the ratio.

#include "BestOf.h"
#include "FilterExpression.h"

#include <QRandomGenerator>
#include <cstdio>
#include <vector>

using namespace mv::data;

using bench::bestOf;

namespace {

// Column indexes into each Row; Cols is the column count and sizes every row.
enum { NOME, MOTIVO, DT, VALOR, Cols };
using Row = std::vector<QVariant>;

// Hands the filter one row at a time: value(i) returns column i of the row that row points at, so
// row must be set before each matches call.
class Accessor : public RowAccessor {
public:
    const Row* row = nullptr;
    QVariant value(int i) const override { return (*row)[size_t(i)]; }
};

} // namespace

int main()
{
    // A fixed seed gives the same 100,000 rows on every run, so both counts can be compared across
    // runs.
    QRandomGenerator rng(42);
    std::vector<Row> rows(100000);
    const QDate base(2026, 1, 1);
    for (auto& r : rows) {
        r.resize(Cols);
        QString name;
        for (int i = 0; i < 12; ++i)
            name += QChar(u'a' + rng.bounded(26));
        r[NOME] = name;
        // In about one row in four MOTIVO stays a null QVariant, which is the case coalesce turns
        // into 0.
        if (rng.bounded(4) != 0)
            r[MOTIVO] = int(rng.bounded(2));
        r[DT] = makeDateTime(base.addDays(rng.bounded(365)), QTime(rng.bounded(24), 0));
        r[VALOR] = rng.bounded(1000.0);
    }
    // Maps field names, case-insensitively, to a column index and type; any other name resolves to
    // nullopt.
    const auto resolver = [](QStringView n) -> std::optional<FilterExpression::BoundField> {
        if (n.compare(QLatin1String("NOME"), Qt::CaseInsensitive) == 0) return FilterExpression::BoundField{NOME, FieldType::String};
        if (n.compare(QLatin1String("MOTIVO_PARADA"), Qt::CaseInsensitive) == 0) return FilterExpression::BoundField{MOTIVO, FieldType::SmallInt};
        if (n.compare(QLatin1String("DT"), Qt::CaseInsensitive) == 0) return FilterExpression::BoundField{DT, FieldType::DateTime};
        if (n.compare(QLatin1String("VALOR"), Qt::CaseInsensitive) == 0) return FilterExpression::BoundField{VALOR, FieldType::Float};
        return std::nullopt;
    };
    // With brazilian() settings the date reads day first, the same 1 June 2026 that the
    // hand-written loop compares against.
    const QString text = QStringLiteral("(coalesce(MOTIVO_PARADA,0)=1) and VALOR > 100.5 and DT >= '01/06/2026' and NOME like '%ab%'");

    int filtered = 0;
    const double filterMs = bestOf(5, [&] {
        // Parsing happens inside the timed lambda, so its cost counts against the filter on every
        // run.
        const auto f = FilterExpression::parse(text, resolver, {}, FormatSettings::brazilian());
        Accessor a;
        filtered = 0;
        for (const auto& r : rows) {
            a.row = &r;
            filtered += f.matches(a);
        }
    });

    int manual = 0;
    const QDateTime from = makeDateTime(QDate(2026, 6, 1));
    const double floorMs = bestOf(5, [&] {
        manual = 0;
        for (const auto& r : rows) {
            const QVariant m = r[MOTIVO];
            // A null MOTIVO counts as 0, as coalesce does in the expression.
            if ((m.isNull() ? 0 : m.toInt()) != 1)
                continue;
            if (!(r[VALOR].toDouble() > 100.5))
                continue;
            if (r[DT].toDateTime() < from)
                continue;
            // contains("ab") stands for like '%ab%'.
            manual += r[NOME].toString().contains(QLatin1String("ab"));
        }
    });

    std::printf("filter over %zu rows: %.2f ms (%d rows)\n", rows.size(), filterMs, filtered);
    std::printf("hand-written floor:  %.2f ms (%d rows)\n", floorMs, manual);
    std::printf("ratio: %.2f\n", filterMs / floorMs);
    // Differing counts exit with 1, so the run also checks that the filter agrees with the
    // hand-written predicate.
    return filtered == manual ? 0 : 1;
}

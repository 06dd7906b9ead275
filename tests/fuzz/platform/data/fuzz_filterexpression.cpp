// The local filter parser and evaluator on arbitrary text: a malformed filter must raise
// mv::EDatabaseError; nothing else may escape, crash or hang.

#include "Exceptions.h"
#include "FilterExpression.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

using namespace mv::data;

namespace {

// Searchable columns with their types; a column's position here is also its index in each row and
// in BoundField.
const std::pair<const char*, FieldType> Fields[] = {
    {"NOME", FieldType::String},     {"CODIGO", FieldType::Integer}, {"VALOR", FieldType::Float},
    {"DT", FieldType::DateTime},     {"DATA", FieldType::Date},      {"HORA", FieldType::Time},
    {"ATIVO", FieldType::Boolean},   {"FOTO", FieldType::Blob},      {"VARIO", FieldType::Unknown},
    {"GRANDE", FieldType::LargeInt},
};
// 10 columns, the length every row must have.
constexpr int FieldCount = int(sizeof(Fields) / sizeof(Fields[0]));

// Row reader over whichever row is set; value indexes it directly, with indexes coming only from
// resolve, so they are below FieldCount.
class Rows : public RowAccessor {
public:
    const std::vector<QVariant>* row = nullptr;
    QVariant value(int i) const override { return (*row)[size_t(i)]; }
};

const std::vector<std::vector<QVariant>>& rows()
{
    // Three rows of FieldCount values each: ordinary values, all nulls, and edge values (empty
    // string, negative numbers, -0.0, the first and last dates, the last millisecond of the day, a
    // double in VARIO).
    static const std::vector<std::vector<QVariant>> r = {
        {QStringLiteral("Ana"), 1, 1.5, makeDateTime(QDate(2026, 12, 16), QTime(10, 30)), QDate(2026, 12, 16),
         QTime(8, 0), true, QByteArray("x"), QStringLiteral("15"), qlonglong(1) << 62},
        std::vector<QVariant>(FieldCount),
        {QString(), -7, -0.0, makeDateTime(QDate(1, 1, 1)), QDate(9999, 12, 31), QTime(23, 59, 59, 999), false,
         QByteArray(), 3.25, qlonglong(-1)},
    };
    return r;
}

// Matches names without regard to case; any name not in Fields gives nullopt.
std::optional<FilterExpression::BoundField> resolve(QStringView name)
{
    for (int i = 0; i < FieldCount; ++i)
        if (name.compare(QLatin1String(Fields[i].first), Qt::CaseInsensitive) == 0)
            return FilterExpression::BoundField{i, Fields[i].second};
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Each input is parsed twice, once with each case option.
    for (bool caseInsensitive : {false, true}) {
        try {
            const auto filter = FilterExpression::parse(text, resolve, FilterOptions{caseInsensitive},
                                                        FormatSettings::brazilian());
            Rows accessor;
            // Every row is evaluated, so each value type and null is tried against the parsed
            // filter.
            for (const auto& row : rows()) {
                accessor.row = &row;
                (void)filter.matches(accessor);
            }
        } catch (const mv::EDatabaseError&) {
            // the expected answer to a malformed filter
        }
    }
    return 0;
}

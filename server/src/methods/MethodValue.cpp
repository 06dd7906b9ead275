/*
 * Maps value types and parameter directions to and from their wire names by index into two tables,
 * so each table's order must match its enumerators' order.
 */
#include "MethodValue.h"

#include <array>

namespace srv {
namespace {
constexpr std::array<const char*, 9> kTypeNames{"Integer", "Int64",  "Double", "Boolean", "String",
                                                "DateTime", "Stream", "Json",   "Callback"};
constexpr std::array<const char*, 4> kDirNames{"In", "Out", "InOut", "Return"};
} // namespace

QString toString(ValueType type)
{
    return QString::fromLatin1(kTypeNames[static_cast<std::size_t>(type)]);
}

QString toString(ParamDir dir)
{
    return QString::fromLatin1(kDirNames[static_cast<std::size_t>(dir)]);
}

bool parseValueType(const QString& text, ValueType& out)
{
    for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
        // The comparison is exact and case-sensitive; "integer" is not found.
        if (text == QLatin1String(kTypeNames[i])) {
            out = static_cast<ValueType>(i);
            return true;
        }
    }
    // On no match `out` is left unchanged and the caller gets false.
    return false;
}

bool parseParamDir(const QString& text, ParamDir& out)
{
    for (std::size_t i = 0; i < kDirNames.size(); ++i) {
        if (text == QLatin1String(kDirNames[i])) {
            out = static_cast<ParamDir>(i);
            return true;
        }
    }
    return false;
}

} // namespace srv

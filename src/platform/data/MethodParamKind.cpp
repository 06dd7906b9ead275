/*
 * Converts parameter types and directions to their wire names and back through two name tables
 * indexed by enum value, so each table must list its names in the order its enum declares them.
 * toString indexes the table directly, while parsing scans it for an exact, case-sensitive match.
 */
#include "MethodParamKind.h"

#include <array>

namespace mv::data {
namespace {
constexpr std::array<const char*, 9> kTypeNames{"Integer", "Int64",  "Double", "Boolean", "String",
                                                "DateTime", "Stream", "Json",   "Callback"};
constexpr std::array<const char*, 4> kDirNames{"In", "Out", "InOut", "Return"};

// On a match, out receives the matching position cast to E; when no name matches, out is left
// untouched and the result is false.
template <typename E, std::size_t N>
bool parseName(const QString& text, const std::array<const char*, N>& names, E& out)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (text == QLatin1String(names[i])) {
            out = static_cast<E>(i);
            return true;
        }
    }
    return false;
}
} // namespace

QString toString(MethodParamType type)
{
    return QString::fromLatin1(kTypeNames[static_cast<std::size_t>(type)]);
}

QString toString(MethodParamDir dir)
{
    return QString::fromLatin1(kDirNames[static_cast<std::size_t>(dir)]);
}

bool parseMethodParamType(const QString& text, MethodParamType& out)
{
    return parseName(text, kTypeNames, out);
}

bool parseMethodParamDir(const QString& text, MethodParamDir& out)
{
    return parseName(text, kDirNames, out);
}

} // namespace mv::data

/*
 * Maps each pivot area to the fixed name stored layouts use, and back.
 */
#include "PivotField.h"

namespace mv {

namespace {
struct AreaName {
    PivotArea area;
    const char* name;
};
constexpr AreaName areaNames[] = {
    {PivotArea::Row, "Row"}, {PivotArea::Column, "Column"}, {PivotArea::Data, "Data"}, {PivotArea::Filter, "Filter"}};
} // namespace

QString pivotAreaName(PivotArea area)
{
    for (const auto& a : areaNames)
        if (a.area == area)
            return QString::fromLatin1(a.name);
    return QString();
}

// Exact, case-sensitive match; on an unknown name `area` is left as it was and false is returned.
bool pivotAreaFromName(const QString& name, PivotArea& area)
{
    for (const auto& a : areaNames)
        if (name == QLatin1String(a.name)) {
            area = a.area;
            return true;
        }
    return false;
}

} // namespace mv

#pragma once
// A field of a pivot: the dataset column it reads (none for an unbound field, whose records
// all fall into one bucket), where it stands (area and place in the area) and how it is shown.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace mv {

enum class PivotArea : std::uint8_t { Row, Column, Data, Filter };
enum class PivotSortOrder : std::uint8_t { Ascending, Descending };
/// Sum adds numbers; Count counts the records with a value (every record for an unbound field).
enum class PivotSummary : std::uint8_t { Sum, Count };

struct PivotField {
    /// The dataset column; empty for an unbound field.
    QString name;
    QString caption;
    PivotArea area = PivotArea::Filter;
    /// Place among the area's visible fields, 0 first.
    int areaIndex = 0;
    bool visible = false;
    PivotSortOrder sortOrder = PivotSortOrder::Ascending;
    PivotSummary summary = PivotSummary::Count;
    /// Width of the field's header level (row fields) or of its cells (data fields), in pixels.
    int width = 100;
    /// The value texts (as the headers show them) whose records are left out while the field
    /// stands in an area; empty: every value.
    QStringList filterExcluded;

    bool isUnbound() const { return name.isEmpty(); }
};

/// Stable names, as the stored layouts write them.
QString pivotAreaName(PivotArea area);
bool pivotAreaFromName(const QString& name, PivotArea& area);

} // namespace mv

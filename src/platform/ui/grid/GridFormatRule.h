#pragma once
// A conditional-formatting rule of a table view: the cells of one column whose value meets a
// comparison with a fixed value take the rule's colours. The view paints them through its
// model's background and foreground roles; the first rule a cell meets wins.

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

namespace mv {

struct GridFormatRule {
    enum class Comparison { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, Contains };

    QString fieldName;
    Comparison comparison = Comparison::Equal;
    QString value;      ///< compared as a number when both sides read as numbers, else as text (no case)
    QColor background;  ///< invalid: leaves the cell's
    QColor foreground;

    /// Whether a cell's value meets the rule (a null value meets only NotEqual of a non-empty text).
    bool matches(const QVariant& cellValue) const;

    /// The comparison's stable name ("=", "<>", "<", "<=", ">", ">=", "contém") and back; an
    /// unknown name gives false.
    static QString comparisonName(Comparison c);
    static bool comparisonFromName(const QString& name, Comparison& c);

    bool operator==(const GridFormatRule&) const = default;
};

using GridFormatRules = QList<GridFormatRule>;

} // namespace mv

/*
 * Decides whether a cell value meets a formatting rule, and maps each comparison to its stable
 * name and back. matches turns the cell into text, tries reading both sides as numbers and
 * otherwise orders them as text without case. Both name lookups use one table, so a name written
 * by comparisonName is read back by comparisonFromName.
 */
#include "GridFormatRule.h"

#include <QDateTime>

namespace mv {

namespace {

// Dates and times compare by their ISO text, which orders as they do.
QString textOf(const QVariant& v)
{
    // Each ISO form has fixed-width fields, so comparing the texts orders values the way the dates
    // or times themselves order.
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(Qt::ISODate);
    default:
        return v.toString();
    }
}

} // namespace

bool GridFormatRule::matches(const QVariant& cellValue) const
{
    // A null or invalid cell has nothing to order. Only NotEqual with a non-empty value counts it
    // as a match; every other comparison, and an empty value, gives false.
    if (cellValue.isNull() || !cellValue.isValid())
        return comparison == Comparison::NotEqual && !value.isEmpty();
    const QString text = textOf(cellValue);
    // An empty value never matches here, although every text contains the empty text.
    if (comparison == Comparison::Contains)
        return !value.isEmpty() && text.contains(value, Qt::CaseInsensitive);
    bool leftNumber = false;
    bool rightNumber = false;
    const double left = text.toDouble(&leftNumber);
    // Only the rule's value has commas turned into dots and is trimmed. The cell text is parsed as
    // it stands. So a value "1,5" reads as 1.5, and a cell "2" then meets Greater.
    const double right = QString(value).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&rightNumber);
    int order = 0;
    // Unless both sides read as numbers, the cell text is compared with the raw value, ignoring
    // case. For a cell "10" and a value "9x", '1' sorts before '9', so the cell is Less.
    if (leftNumber && rightNumber)
        order = left < right ? -1 : (left > right ? 1 : 0);
    else
        order = text.compare(value, Qt::CaseInsensitive);
    switch (comparison) {
    case Comparison::Equal:
        return order == 0;
    case Comparison::NotEqual:
        return order != 0;
    case Comparison::Less:
        return order < 0;
    case Comparison::LessOrEqual:
        return order <= 0;
    case Comparison::Greater:
        return order > 0;
    case Comparison::GreaterOrEqual:
        return order >= 0;
    case Comparison::Contains:
        break;
    }
    return false;
}

namespace {
const std::pair<GridFormatRule::Comparison, const char*> kNames[] = {
    {GridFormatRule::Comparison::Equal, "="},          {GridFormatRule::Comparison::NotEqual, "<>"},
    {GridFormatRule::Comparison::Less, "<"},           {GridFormatRule::Comparison::LessOrEqual, "<="},
    {GridFormatRule::Comparison::Greater, ">"},        {GridFormatRule::Comparison::GreaterOrEqual, ">="},
    {GridFormatRule::Comparison::Contains, "contém"},
};
} // namespace

QString GridFormatRule::comparisonName(Comparison c)
{
    for (const auto& [k, n] : kNames)
        if (k == c)
            return QString::fromUtf8(n);
    return QString();
}

bool GridFormatRule::comparisonFromName(const QString& name, Comparison& c)
{
    for (const auto& [k, n] : kNames)
        if (name.trimmed() == QString::fromUtf8(n)) {
            c = k;
            return true;
        }
    return false;
}

} // namespace mv

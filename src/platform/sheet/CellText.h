#pragma once
// The text a cell shows for its value, and so the text that readers of a sheet parse:
// whole numbers without decimals ("12"), other numbers and date-times through FormatSettings
// ("12,5", "10/06/2025", "10/06/2025 08:30:00").

#include <QString>
#include <QVariant>

namespace mv::data { struct FormatSettings; }

namespace mv::sheet {

QString cellText(const QVariant& value, const data::FormatSettings& settings);
/// With the program-wide settings.
QString cellText(const QVariant& value);

/// Spreadsheet serial days as a date-time: epoch 1899-12-30 with the 1900 leap-year bug below
/// serial 61, or 1904-01-01 for the 1904 system. A value within [0, 1) in the 1900 system is a
/// time of day (QTime); anything else a QDateTime (naive, Qt::UTC). Invalid when out of range.
QVariant fromSerial(double serial, bool system1904);

} // namespace mv::sheet

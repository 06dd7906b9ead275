#pragma once
// A date-time in data (fields, packets, parameters, the database) is a naive wall-clock value:
// its date and its time, no zone. It is held in a QDateTime with timeSpec Qt::UTC, so that no zone
// rule ever moves it (and no zone file is read to build it). A value that comes in with another
// timeSpec (a local time from the clock or an editor) keeps its date and time as they stand.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace mv::data {

/// The naive value of that wall clock.
inline QDateTime naiveDateTime(QDate date, QTime time = QTime(0, 0))
{
    return QDateTime(date, time, Qt::UTC);
}

/// The same wall clock as a naive value, whatever the timeSpec of `value` (never a zone conversion).
inline QDateTime asNaive(const QDateTime& value)
{
    if (!value.isValid() || value.timeSpec() == Qt::UTC)
        return value;
    return naiveDateTime(value.date(), value.time());
}

/// An ISO text ("yyyy-MM-dd", "yyyy-MM-ddTHH:mm[:ss[.zzz]]", a space for the T) as a naive
/// value; a zone suffix ("Z", "+03:00") is accepted and its clock kept as written. Invalid
/// QDateTime when the text is not one of these.
QDateTime naiveFromIsoText(QStringView text);

/// ISO texts written into `out` (room for 12 characters); each returns its length. Years are
/// those of 1 to 9999. The time has its milliseconds always, or only when they are not zero.
int writeIsoDate(QDate date, char* out);
int writeIsoTime(QTime time, char* out, bool alwaysMillis = true);

} // namespace mv::data

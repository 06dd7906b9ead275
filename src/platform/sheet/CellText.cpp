/*
 * Turns cell values into display text, and spreadsheet serial numbers into dates and times. Whole
 * numbers print as plain integers, other formatted values go through FormatSettings, and booleans
 * print as fixed words.
 */
#include "CellText.h"

#include "FormatSettings.h"

#include <QDateTime>
#include <QTime>

#include <cmath>

namespace mv::sheet {

QString cellText(const QVariant& value, const data::FormatSettings& settings)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return QString();
    case QMetaType::QString: return value.toString();
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("VERDADEIRO") : QStringLiteral("FALSO");
    case QMetaType::QDateTime: return settings.dateTimeToText(value.toDateTime());
    case QMetaType::QDate: return settings.dateToText(value.toDate());
    case QMetaType::QTime: return settings.timeToText(value.toTime());
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const double d = value.toDouble();
        // whole numbers within the exact range of a double read as integers ("12", not "12,0")
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return settings.floatToText(d);
    }
    default: return value.toString();
    }
}

QString cellText(const QVariant& value)
{
    return cellText(value, data::FormatSettings::current());
}

QVariant fromSerial(double serial, bool system1904)
{
    // beyond 9999-12-31 no spreadsheet has a date
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466.0)
        return {};
    // Splits the serial into whole days and the fraction as milliseconds; a fraction that rounds
    // up to a full day moves to the next day, e.g. 1.9999999999 gives day 2 at 00:00.
    double whole = std::floor(serial);
    qint64 msecs = std::llround((serial - whole) * 86400000.0);
    if (msecs >= 86400000) {
        whole += 1;
        msecs -= 86400000;
    }
    // In the 1900 system a serial below 1 has no date, so 0.5 returns the QTime 12:00.
    if (!system1904 && whole == 0)
        return QTime::fromMSecsSinceStartOfDay(int(msecs));
    QDate day;
    // E.g. serial 1 becomes 1900-01-01 in the 1900 system (epoch plus two days), serial 61 becomes
    // 1900-03-01, and serial 0 in the 1904 system is 1904-01-01.
    if (system1904) {
        day = QDate(1904, 1, 1).addDays(qint64(whole));
    } else {
        // serials 1..60 count the 1900-02-29 that never was
        day = QDate(1899, 12, 30).addDays(qint64(whole) + (whole < 61 ? 1 : 0));
    }
    return data::makeDateTime(day, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

} // namespace mv::sheet

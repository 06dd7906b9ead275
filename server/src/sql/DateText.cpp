/*
 * Parses date texts in ISO and in the dialect's styles into naive date-time values, formats them
 * back as ISO or styled text, and converts to and from day numbers counted from 1899-12-30.
 * Parsing tries ISO first whatever the style, then a time alone, then the day-first and compact
 * forms the style allows. Each match is checked by make, so a field out of range gives nullopt
 * rather than a rolled-over date.
 */
#include "DateText.h"

#include <QRegularExpression>
#include <cmath>

namespace srv::sql {

namespace {

const QDate BaseDate(1899, 12, 30);

std::optional<DateTimeValue> make(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0, int ms = 0)
{
    // QDate and QTime do the range checks: "31/02/2024" or an hour of 25 yields nullopt.
    const QDate date(y, m, d);
    const QTime time(hh, mi, ss, ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return DateTimeValue{date, time};
}

int num(const QRegularExpressionMatch& m, int group)
{
    // An optional group that did not match reads as 0.
    return m.captured(group).isEmpty() ? 0 : m.captured(group).toInt();
}

int millis(const QRegularExpressionMatch& m, int group)
{
    QString f = m.captured(group);
    if (f.isEmpty())
        return 0;
    // Pads, then cuts to three digits: "5" becomes "500", so 500 ms, and "123456" becomes "123",
    // dropping digits below the millisecond.
    f = QString(f + QStringLiteral("00")).left(3);
    return f.toInt();
}

} // namespace

std::optional<DateTimeValue> parseDateText(const QString& raw, int style)
{
    // one copy per thread: connections of the pool call these concurrently
    static thread_local const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?Z?$"));
    static thread_local const QRegularExpression timeOnly(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?$"));
    static thread_local const QRegularExpression dmy(QStringLiteral(
        "^(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
    static thread_local const QRegularExpression ymd(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));

    const QString text = raw.trimmed();
    if (auto m = iso.match(text); m.hasMatch())
        return make(num(m, 1), num(m, 2), num(m, 3), num(m, 4), num(m, 5), num(m, 6), millis(m, 7));
    // A time alone is taken only for style -1 or 108; for other styles the text falls through to
    // the later tests.
    if (auto m = timeOnly.match(text); m.hasMatch() && (style == -1 || style == 108)) {
        auto v = make(BaseDate.year(), BaseDate.month(), BaseDate.day(), num(m, 1), num(m, 2), num(m, 3), millis(m, 4));
        return v;
    }
    if (style == -1 || style == 103 || style == 3) {
        if (auto m = dmy.match(text); m.hasMatch()) {
            int year = num(m, 3);
            const bool shortYear = m.captured(3).size() == 2;
            // Style 3 needs a two-digit year and 103 a four-digit one, while -1 takes either:
            // "01/02/24" under style 103 gives nullopt.
            if (shortYear != (style == 3) && style != -1)
                return std::nullopt;
            if (shortYear)
                year += year < 50 ? 2000 : 1900; // the dialect's two-digit year cut-off
            return make(year, num(m, 2), num(m, 1), num(m, 4), num(m, 5), num(m, 6), millis(m, 7));
        }
    }
    if (style == -1 || style == 112) {
        // The compact form carries no fraction, so its milliseconds stay 0.
        if (auto m = ymd.match(text); m.hasMatch())
            return make(num(m, 1), num(m, 2), num(m, 3), num(m, 4), num(m, 5), num(m, 6));
    }
    return std::nullopt;
}

bool looksLikeDateLiteral(const QString& text)
{
    static thread_local const QRegularExpression shape(QStringLiteral("^\\s*(\\d{1,2}/\\d{1,2}/\\d{4}|\\d{4}-\\d{2}-\\d{2})"));
    // The shape needs a four-digit year or ISO text at the start, so "1/2/24" and "20240102" are
    // refused even though parseDateText alone accepts them.
    return shape.match(text).hasMatch() && parseDateText(text).has_value();
}

QString isoDate(const DateTimeValue& v) { return v.date.toString(QStringLiteral("yyyy-MM-dd")); }

QString isoDateTime(const DateTimeValue& v)
{
    return isoDate(v) + u' ' + v.time.toString(QStringLiteral("HH:mm:ss"));
}

QString isoTime(const DateTimeValue& v) { return v.time.toString(QStringLiteral("HH:mm:ss")); }

std::optional<QString> formatStyled(const DateTimeValue& v, int style)
{
    switch (style) {
    case 3:
        return v.date.toString(QStringLiteral("dd/MM/yy"));
    case 103:
        return v.date.toString(QStringLiteral("dd/MM/yyyy"));
    case 108:
        return v.time.toString(QStringLiteral("HH:mm:ss"));
    case 112:
        return v.date.toString(QStringLiteral("yyyyMMdd"));
    case 23:
        return isoDate(v);
    case 20:
    case 120:
        return isoDateTime(v);
    case 21:
    case 121:
        return isoDate(v) + u' ' + v.time.toString(QStringLiteral("HH:mm:ss.zzz"));
    case 126:
        return isoDate(v) + u'T' + v.time.toString(QStringLiteral("HH:mm:ss.zzz"));
    default:
        return std::nullopt;
    }
}

double dayNumber(const DateTimeValue& v)
{
    // 1900-01-01 at 12:00 gives 2 + 0.5 = 2.5; a date before the base date gives a negative
    // number.
    return double(BaseDate.daysTo(v.date)) + double(v.time.msecsSinceStartOfDay()) / 86400000.0;
}

std::optional<DateTimeValue> fromDayNumber(double days)
{
    // The bounds are the day numbers of the years 1 and 9999; NaN and infinities are refused too.
    if (!std::isfinite(days) || days < -693593.0 || days > 2958465.0)
        return std::nullopt;
    // Flooring keeps the fraction non-negative: -1.25 gives whole -2 and fraction 0.75, which is
    // 1899-12-28 at 18:00.
    const double whole = std::floor(days);
    const qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    DateTimeValue v{BaseDate.addDays(qint64(whole)), QTime(0, 0)};
    // Rounding can reach a full day, e.g. a fraction of 0.9999999999 gives 86400000 ms, which
    // QTime cannot hold, so it becomes midnight of the next day.
    if (ms >= 86400000)
        v.date = v.date.addDays(1);
    else
        v.time = QTime::fromMSecsSinceStartOfDay(int(ms));
    return v;
}

} // namespace srv::sql

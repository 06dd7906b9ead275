/*
 * Writes dates and times as fixed-width ISO text into caller buffers and reads ISO text back into
 * naive date-times. The writers fill digits right to left, add no terminator and return the count
 * written. The reader checks the date part first, then the optional T or space and the clock, and
 * drops any zone suffix before parsing the clock.
 */
#include "DateTimeValue.h"

namespace mv::data {
namespace {

// Writes exactly `width` digits right to left, padding with leading zeros; e.g. 7 with width 2
// gives "07".
void putDigits(char* out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
}

} // namespace

int writeIsoDate(QDate date, char* out)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    putDigits(out, y, 4);
    out[4] = '-';
    putDigits(out + 5, m, 2);
    out[7] = '-';
    putDigits(out + 8, d, 2);
    return 10;
}

int writeIsoTime(QTime time, char* out, bool alwaysMillis)
{
    putDigits(out, time.hour(), 2);
    out[2] = ':';
    putDigits(out + 3, time.minute(), 2);
    out[5] = ':';
    putDigits(out + 6, time.second(), 2);
    if (!alwaysMillis && !time.msec())
        return 8;
    out[8] = '.';
    putDigits(out + 9, time.msec(), 3);
    return 12;
}

QDateTime naiveFromIsoText(QStringView text)
{
    text = text.trimmed();
    if (text.size() < 10)
        return {};
    const QDate date = QDate::fromString(text.left(10).toString(), Qt::ISODate);
    if (!date.isValid())
        return {};
    if (text.size() == 10)
        return naiveDateTime(date);
    if (text[10] != u'T' && text[10] != u' ')
        return {};
    // Everything after the T or space; e.g. "10:30+03:00" has '+' at size - 6, so six characters
    // are chopped and "10:30" is parsed.
    QStringView clock = text.mid(11);
    // A zone suffix says where the clock was read; the clock itself is the value.
    if (clock.endsWith(u'Z'))
        clock.chop(1);
    else if (clock.size() > 6 && (clock[clock.size() - 6] == u'+' || clock[clock.size() - 6] == u'-'))
        clock.chop(6);
    const QTime time = QTime::fromString(clock.toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    return naiveDateTime(date, time);
}

} // namespace mv::data

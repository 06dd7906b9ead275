#include "DateTimeValue.h"

namespace mv::data {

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

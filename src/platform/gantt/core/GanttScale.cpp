/*
 * Converts date-times to horizontal positions on a time scale and back, and supplies header labels
 * for its units. All arithmetic uses naive date-times tagged UTC, so wall-clock values never shift
 * with a time zone or daylight change. The origin is snapped to the start of the major unit;
 * positions count minor units from it times the minor width, fixed-length units by milliseconds
 * and months, quarters and years as a whole count plus a fraction of the current unit.
 */
#include "GanttScale.h"

#include <QLocale>
#include <cmath>

namespace mv::gantt {

namespace {
constexpr qint64 MsHour = 3600LL * 1000;
constexpr qint64 MsDay = 24 * MsHour;

// UTC only marks the value as zone-free; asNaive relabels a local value's date and time this way
// without converting them.
QDateTime naive(QDate d, QTime t = QTime(0, 0)) { return QDateTime(d, t, Qt::UTC); }
QDateTime asNaive(const QDateTime& v)
{
    return !v.isValid() || v.timeSpec() == Qt::UTC ? v : naive(v.date(), v.time());
}
int monthsOf(ScaleUnit unit) { return unit == ScaleUnit::Month ? 1 : unit == ScaleUnit::Quarter ? 3 : 12; }
// March 2024 gives 24290, so subtracting two indexes counts months across year boundaries.
long long monthIndex(QDate d) { return (long long)d.year() * 12 + (d.month() - 1); }
} // namespace

GanttScale::GanttScale(QObject* parent) : QObject(parent)
{
    setOrigin(naive(QDate::currentDate()));
}

void GanttScale::set(ScaleUnit major, ScaleUnit minor, int minorWidth, int timeStep)
{
    Q_EMIT aboutToChange();
    m_major = major;
    m_minor = minor;
    m_minorWidth = std::max(5, minorWidth);
    m_timeStep = timeStep;
    // The origin is resnapped because the new major unit may begin elsewhere; a week major moves a
    // mid-week origin back to its Monday.
    m_origin = unitStart(m_origin, m_major);
    Q_EMIT changed();
}

void GanttScale::setMinorWidth(int width)
{
    width = std::max(5, width);
    if (width == m_minorWidth)
        return;
    Q_EMIT aboutToChange();
    m_minorWidth = width;
    Q_EMIT changed();
}

void GanttScale::setOrigin(const QDateTime& origin)
{
    // An invalid origin falls back to a fixed date before the snap; no signal is sent when the
    // snapped value is unchanged.
    const QDateTime o = unitStart(asNaive(origin.isValid() ? origin : naive(QDate(1899, 12, 30))), m_major);
    if (o == m_origin)
        return;
    m_origin = o;
    Q_EMIT changed();
}

QDateTime GanttScale::unitStart(const QDateTime& at, ScaleUnit unit)
{
    const QDateTime v = asNaive(at);
    const QDate d = v.date();
    switch (unit) {
    case ScaleUnit::Hour: return naive(d, QTime(v.time().hour(), 0));
    case ScaleUnit::Day: return naive(d);
    case ScaleUnit::Week: return naive(d.addDays(1 - d.dayOfWeek())); // ISO weeks begin on Monday
    case ScaleUnit::Month: return naive(QDate(d.year(), d.month(), 1));
    // Month 8 gives (7 / 3) * 3 + 1 = 7, the first month of the third quarter.
    case ScaleUnit::Quarter: return naive(QDate(d.year(), ((d.month() - 1) / 3) * 3 + 1, 1));
    case ScaleUnit::Year: return naive(QDate(d.year(), 1, 1));
    }
    return v;
}

QDateTime GanttScale::addUnits(const QDateTime& at, ScaleUnit unit, long long count)
{
    switch (unit) {
    case ScaleUnit::Hour: return at.addMSecs(count * MsHour);
    case ScaleUnit::Day: return at.addDays(count);
    case ScaleUnit::Week: return at.addDays(count * 7);
    // Month-based units step by calendar months, so a day past the target month's end falls to its
    // last day.
    default: return at.addMonths(int(count * monthsOf(unit)));
    }
}

long long GanttScale::unitsBetween(const QDateTime& from, const QDateTime& to, ScaleUnit unit)
{
    const QDateTime a = unitStart(from, unit);
    const QDateTime b = unitStart(to, unit);
    switch (unit) {
    case ScaleUnit::Hour: return a.msecsTo(b) / MsHour;
    case ScaleUnit::Day: return a.date().daysTo(b.date());
    case ScaleUnit::Week: return a.date().daysTo(b.date()) / 7;
    default: {
        // Both ends are unit starts, so the division leaves no remainder: from January to an
        // August date in quarters gives 6 / 3 = 2.
        const long long m = monthIndex(b.date()) - monthIndex(a.date());
        return m / monthsOf(unit);
    }
    }
}

double GanttScale::xOf(const QDateTime& at) const
{
    const QDateTime v = asNaive(at);
    if (!v.isValid())
        return 0;
    double units;
    if (m_minor == ScaleUnit::Hour || m_minor == ScaleUnit::Day || m_minor == ScaleUnit::Week) {
        const double unitMs = m_minor == ScaleUnit::Hour ? MsHour : m_minor == ScaleUnit::Day ? MsDay : 7 * MsDay;
        // Naive values see no daylight changes, so every day is exactly MsDay long and position is
        // linear in milliseconds.
        units = double(m_origin.msecsTo(v)) / unitMs;
    } else {
        const QDateTime start = unitStart(v, m_minor);
        const QDateTime next = addUnits(start, m_minor, 1);
        // With minor Month, width 30, origin 1 Jan 2024 and value 15 Feb 2024 12:00: one whole
        // month to 1 Feb, plus 14.5 of February's 29 days, gives 1.5 units and x = 45.
        units = double(unitsBetween(m_origin, start, m_minor))
                + double(start.msecsTo(v)) / double(start.msecsTo(next));
    }
    return units * m_minorWidth;
}

QDateTime GanttScale::dateAt(double x) const
{
    const double units = x / m_minorWidth;
    if (m_minor == ScaleUnit::Hour || m_minor == ScaleUnit::Day || m_minor == ScaleUnit::Week) {
        const double unitMs = m_minor == ScaleUnit::Hour ? MsHour : m_minor == ScaleUnit::Day ? MsDay : 7 * MsDay;
        return m_origin.addMSecs(qint64(std::llround(units * unitMs)));
    }
    // Flooring keeps a negative x in the unit before the origin; x = 45 from the example gives
    // whole 1, then half of February's 29 days, back to 15 Feb 12:00.
    const long long whole = (long long)std::floor(units);
    const QDateTime start = addUnits(unitStart(m_origin, m_minor), m_minor, whole);
    const QDateTime next = addUnits(start, m_minor, 1);
    return start.addMSecs(qint64(std::llround((units - double(whole)) * double(start.msecsTo(next)))));
}

QStringList GanttScale::unitLabels(const QDateTime& start, ScaleUnit unit, bool major)
{
    static const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
    const QDate d = start.date();
    // Each case gives alternative texts from longest to shortest, with day and month names from
    // the Brazilian Portuguese locale.
    switch (unit) {
    case ScaleUnit::Hour: return {start.toString(QStringLiteral("HH:mm")), start.toString(QStringLiteral("HH"))};
    case ScaleUnit::Day:
        if (major)
            return {pt.toString(d, QStringLiteral("ddd dd/MM/yyyy")), d.toString(QStringLiteral("dd/MM/yyyy")),
                    d.toString(QStringLiteral("dd/MM"))};
        return {QString::number(d.day())};
    case ScaleUnit::Week:
        return {QStringLiteral("Semana %1 - %2").arg(d.weekNumber()).arg(d.toString(QStringLiteral("dd/MM/yyyy"))),
                QStringLiteral("S%1 %2").arg(d.weekNumber()).arg(d.toString(QStringLiteral("dd/MM"))),
                QStringLiteral("S%1").arg(d.weekNumber())};
    case ScaleUnit::Month:
        if (major)
            return {pt.toString(d, QStringLiteral("MMMM yyyy")), pt.toString(d, QStringLiteral("MMM yyyy")),
                    d.toString(QStringLiteral("MM/yy"))};
        return {pt.toString(d, QStringLiteral("MMM")), d.toString(QStringLiteral("MM"))};
    case ScaleUnit::Quarter: {
        const int q = (d.month() - 1) / 3 + 1;
        if (major)
            return {QStringLiteral("%1º tri %2").arg(q).arg(d.year()), QStringLiteral("T%1/%2").arg(q).arg(d.year() % 100, 2, 10, QLatin1Char('0'))};
        return {QStringLiteral("%1º tri").arg(q), QStringLiteral("T%1").arg(q)};
    }
    case ScaleUnit::Year: return {QString::number(d.year())};
    }
    return {};
}

QList<int> GanttScale::labelSteps(ScaleUnit unit)
{
    switch (unit) {
    case ScaleUnit::Hour: return {1, 2, 3, 4, 6, 12};
    case ScaleUnit::Day: return {1, 2, 5, 10, 15};
    case ScaleUnit::Week: return {1, 2, 4, 8, 16};
    case ScaleUnit::Month: return {1, 2, 3, 6, 12};
    case ScaleUnit::Quarter: return {1, 2, 4, 8};
    case ScaleUnit::Year: return {1, 2, 5, 10, 20, 50, 100};
    }
    return {1};
}

bool GanttScale::labelled(const QDateTime& start, ScaleUnit unit, int step)
{
    if (step <= 1)
        return true;
    const QDate d = start.date();
    switch (unit) {
    case ScaleUnit::Hour: return start.time().hour() % step == 0;
    // With step 10 in a 31-day month, days 1, 11 and 21 are labelled but not the 31st, since 30 +
    // 10 exceeds 31.
    case ScaleUnit::Day:
        // Runs start on the 1st; a run the month would cut short is left out, so the 31st and
        // the next 1st never crowd each other.
        return (d.day() - 1) % step == 0 && d.day() - 1 + step <= d.daysInMonth();
    case ScaleUnit::Week: {
        static const QDate monday(2001, 1, 1);
        // Counting weeks from a fixed Monday keeps runs unbroken across years; the double modulo
        // keeps the remainder non-negative before that Monday, so with step 4, -3 weeks gives 1.
        const long long weeks = monday.daysTo(d) / 7;
        return ((weeks % step) + step) % step == 0;
    }
    case ScaleUnit::Month: return (d.month() - 1) % step == 0;
    case ScaleUnit::Quarter: return (d.year() * 4 + (d.month() - 1) / 3) % step == 0;
    case ScaleUnit::Year: return d.year() % step == 0;
    }
    return true;
}

} // namespace mv::gantt

/*
 * Converts dates, times, date-times and numbers to and from text under one set of formats shared
 * by the whole process. PatternWriter turns the platform's format notation into Qt patterns for
 * writing, and fromQtPattern turns a locale's Qt patterns back into that notation. Parsing is done
 * by hand with NumberScan, which refuses text rather than guessing. The shared settings sit behind
 * a mutex: setCurrent replaces them, bumps a generation counter and then emits a change signal,
 * and currentOfThread keeps a per-thread copy that it refreshes only when the generation has
 * moved. Day numbers count days from 1899-12-30, with the time of day as the fraction.
 */
#include "FormatSettings.h"

#include "Exceptions.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <limits>
#include <cmath>

namespace mv::data {

namespace {

// Milliseconds in one day; the time of day is divided by this to get the fraction part of a day
// number.
constexpr qint64 MsPerDay = 86400000;
// This date is day number 0. tryTextToDateTime also gives it to a time read with no date, so such
// a value's day number is just its fraction.
const QDate DayNumberEpoch(1899, 12, 30);

/// `digits` (n of them, the first before the point) times ten to `exponent`, as 'g' writes them.
QString composeDigits(double value, const char* digits, int n, int exponent);

/// The text QString::number(value, 'g', 15) gives for a finite value other than zero: 15
/// significant digits, the decimal form unless the exponent is below -4 or 15 and over, exact
/// ties rounded away from zero. Made with to_chars: Qt's precision mode takes a bignum path that
/// costs more than the rest of a grid cell's read.
QString fifteenDigits(double value)
{
    // The digits come from the magnitude; composeDigits puts the sign back from value's sign bit.
    const double a = std::fabs(value);
    char sci[40];
    char digits[16];
    int n = 0;
    int exponent = 0;
    // The shortest form that reads back is far cheaper; when it has at most 15 digits they are
    // the 15-digit rounding too (a normal value lies within half an ulp of them, well inside half
    // a unit of the 15th digit, so no tie either). Subnormals hold fewer digits.
    const char* end = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific).ptr;
    // sci reads "d.ddde±xx", or "de±xx" for a single digit. at skips the first digit and, when
    // present, the point, so mark - at counts the digits after the first. For example, 0.1 gives
    // "1e-01": at lands on 'e', the count is 0, and there is one digit.
    const char* at = sci + 1;
    if (*at == '.')
        ++at;
    const char* const mark = std::find(at, end, 'e');
    // The digit count is the digits after the point plus the leading one. The min() test sends
    // subnormals down the rounding path; zero never arrives here because floatToText handles it
    // first.
    if ((mark - at) + 1 <= 15 && a >= std::numeric_limits<double>::min()) {
        digits[n++] = sci[0];
        while (at < mark)
            digits[n++] = *at++;
        // from_chars does not take a leading '+', so it is skipped: "1.5e+20" reads exponent 20.
        std::from_chars(mark + 1 + (mark[1] == '+'), end, exponent);
        return composeDigits(value, digits, n, exponent);
    }
    // Precision 14 after the point gives 15 significant digits, which to_chars rounds half to
    // even.
    end = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, 14).ptr;
    digits[n++] = sci[0];
    // sci + 2 skips the first digit and the point, which the precision-14 form always has.
    at = sci + 2;
    while (*at != 'e')
        digits[n++] = *at++;
    std::from_chars(at + 1 + (at[1] == '+'), end, exponent);
    // to_chars breaks an exact tie to even; it is one only when the digits past the 15th are 5 and
    // nothing else, which the 17-digit form shows as "50" first.
    char wide[40];
    // With 16 digits after the point, wide[16] and wide[17] hold the 16th and 17th significant
    // digits, because wide[1] is the point.
    std::to_chars(wide, wide + sizeof wide, a, std::chars_format::scientific, 16);
    // "50" here only marks a possible tie, since the 17-digit form is itself rounded; the exact
    // expansion below decides.
    if (wide[16] == '5' && wide[17] == '0') {
        // 780 digits hold any double exactly
        thread_local char exact[800];
        const char* xend = std::to_chars(exact, exact + sizeof exact, a, std::chars_format::scientific, 780).ptr;
        // exact[16] is the 16th significant digit (the '5'), so the scan starts at the 17th. The
        // value is a tie only if nothing but zeros remain before the 'e'.
        const char* rest = exact + 17;
        while (rest < xend && *rest == '0')
            ++rest;
        if (rest == xend || *rest == 'e') {
            n = 0;
            // The tie rebuilds the 15 digits truncated from the exact form, because to_chars may
            // have rounded down to even. It then adds one unit in the 15th place so the tie rounds
            // away from zero.
            digits[n++] = exact[0];
            for (int i = 2; i < 16; ++i)
                digits[n++] = exact[i];
            // The carry turns trailing 9s into 0 and bumps the first digit that is not a 9.
            int i = n - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                // All 15 digits were 9. For example, 999999999999999.5 becomes 1 with exponent 15,
                // and composeDigits then writes "1e+15".
                digits[0] = '1';
                ++exponent;
            }
        }
    }
    return composeDigits(value, digits, n, exponent);
}

QString composeDigits(double value, const char* digits, int n, int exponent)
{
    // Trailing zeros are dropped as 'g' drops them, keeping at least one digit.
    while (n > 1 && digits[n - 1] == '0')
        --n;
    char out[40];
    int o = 0;
    if (std::signbit(value))
        out[o++] = '-';
    // This is the same choice 'g' makes at precision 15: the value is written in scientific form
    // when its exponent is below -4 or at least 15.
    if (exponent < -4 || exponent >= 15) {
        out[o++] = digits[0];
        if (n > 1) {
            out[o++] = '.';
            for (int i = 1; i < n; ++i)
                out[o++] = digits[i];
        }
        out[o++] = 'e';
        out[o++] = exponent < 0 ? '-' : '+';
        // The exponent is written with at least two digits, as 'g' writes it, for example "1e-05".
        if (std::abs(exponent) < 10)
            out[o++] = '0';
        // to_chars returns the end of what it wrote, which becomes the new length.
        o = int(std::to_chars(out + o, out + sizeof out, std::abs(exponent)).ptr - out);
    } else if (exponent < 0) {
        // Digits "123" with exponent -3 give "0." followed by two zeros, then the digits:
        // "0.00123".
        out[o++] = '0';
        out[o++] = '.';
        for (int i = -1; i > exponent; --i)
            out[o++] = '0';
        for (int i = 0; i < n; ++i)
            out[o++] = digits[i];
    } else {
        // The first exponent + 1 digits form the integer part, padded with zeros when the digits
        // run out: digits "12" with exponent 3 give "1200".
        for (int i = 0; i <= exponent; ++i)
            out[o++] = i < n ? digits[i] : '0';
        // A point is written only when digits remain: digits "12345" with exponent 1 give
        // "12.345".
        if (n > exponent + 1) {
            out[o++] = '.';
            for (int i = exponent + 1; i < n; ++i)
                out[o++] = digits[i];
        }
    }
    return QString::fromLatin1(out, o);
}

// The mutex guards globalSettings. Both are function-local statics, so each is built on first use.
QMutex& globalMutex()
{
    static QMutex mutex;
    return mutex;
}

FormatSettings& globalSettings()
{
    // Holds a default-constructed FormatSettings until setCurrent first replaces it.
    static FormatSettings settings;
    return settings;
}

// Names of months and weekdays follow the user interface language, whatever the regional settings.
const QLocale& nameLocale()
{
    // Dates and times are always written through this one fixed locale, whatever FormatSettings
    // holds.
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// Literal text of a Qt pattern: quoted when it holds a letter or a quote, where a quote is doubled.
void appendQtLiteral(QString& out, QStringView literal)
{
    bool needsQuotes = false;
    for (QChar c : literal)
        needsQuotes = needsQuotes || c.isLetter() || c == QLatin1Char('\'');
    if (!needsQuotes) {
        out += literal;
        return;
    }
    out += QLatin1Char('\'');
    for (QChar c : literal)
        out += c == QLatin1Char('\'') ? QStringView(u"''") : QStringView(&c, 1);
    out += QLatin1Char('\'');
}

// Counts consecutive characters that match `lower` case-insensitively, starting at `at`, so "dD"
// counts 2.
int runLength(QStringView s, qsizetype at, QChar lower)
{
    int n = 0;
    while (at + n < s.size() && s[at + n].toLower() == lower)
        ++n;
    return n;
}

bool startsWithCi(QStringView s, qsizetype at, QLatin1String word)
{
    return s.mid(at).startsWith(word, Qt::CaseInsensitive);
}

// An am/pm marker anywhere in the format makes every h a 12-hour hour.
bool hasAmPm(QStringView format)
{
    return format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
        || format.contains(QLatin1String("a/p"), Qt::CaseInsensitive)
        || format.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
}

// Writes a Qt pattern for a format in the platform's notation. depth stops a nested expansion of
// ddddd, t or tt from expanding again.
struct PatternWriter {
    const FormatSettings& fs;
    int depth = 0;

    QString convert(QStringView f) const
    {
        QString out;
        QString literal; // pending literal text, written in one quoted run
        // Literal text from quoted runs, separators and unknown characters is held until a field
        // comes, then quoted as one run. Two quoted runs written side by side, such as 'a''b',
        // would read as one literal holding a quote.
        const auto flush = [&] {
            appendQtLiteral(out, literal);
            literal.clear();
        };
        const auto put = [&](QStringView pattern) {
            flush();
            out += pattern;
        };
        const bool twelveHour = hasAmPm(f);
        bool afterHour = false; // m right after an hour specifier is minutes
        qsizetype i = 0;
        while (i < f.size()) {
            const QChar c = f[i];
            const QChar lc = c.toLower();
            // A run quoted with either quote character is copied up to its closing quote. An
            // unterminated run takes the rest of the format, because i then lands past the end.
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                qsizetype j = i + 1;
                while (j < f.size() && f[j] != c)
                    literal += f[j++];
                i = j + 1;
                continue;
            }
            // The am/pm markers are matched before the single-letter fields, so their letters are
            // not read as month or minute fields.
            if (startsWithCi(f, i, QLatin1String("am/pm"))) {
                put(u"AP");
                i += 5;
                continue;
            }
            if (startsWithCi(f, i, QLatin1String("ampm"))) {
                put(u"AP");
                i += 4;
                continue;
            }
            if (startsWithCi(f, i, QLatin1String("a/p"))) {
                put(u"AP");
                i += 3;
                continue;
            }
            // '/' and ':' stand for the configured separators and go out as literal text.
            if (c == QLatin1Char('/')) {
                literal += fs.dateSeparator;
                ++i;
                continue;
            }
            if (c == QLatin1Char(':')) {
                literal += fs.timeSeparator;
                ++i;
                continue;
            }
            // Every field branch below advances by the whole run n, counted case-insensitively.
            const int n = runLength(f, i, lc);
            if (lc == QLatin1Char('d')) {
                // Five or more d's expand to the whole short date format, but only at the top
                // level, so a short date format that holds ddddd cannot recurse without end.
                if (n >= 5 && depth == 0)
                    put(PatternWriter{fs, depth + 1}.convert(fs.shortDateFormat));
                else
                    put(QString(qMin(n, 4), QLatin1Char('d')));
                afterHour = false;
            } else if (lc == QLatin1Char('m')) {
                // m means minutes right after an hour and month otherwise. The ':' branch leaves
                // afterHour set, so "hh:mm" gives "HH:mm", while "dd/mm" gives "dd/MM".
                put(afterHour ? QString(qMin(n, 2), QLatin1Char('m')) : QString(qMin(n, 4), QLatin1Char('M')));
                afterHour = false;
            } else if (lc == QLatin1Char('n')) {
                put(QString(qMin(n, 2), QLatin1Char('m')));
                afterHour = false;
            } else if (lc == QLatin1Char('y')) {
                // One or two y's give "yy"; three or more give "yyyy".
                put(n <= 2 ? u"yy" : u"yyyy");
                afterHour = false;
            } else if (lc == QLatin1Char('h')) {
                // The hour is written as H (24-hour) unless the format holds an am/pm marker.
                put(QString(qMin(n, 2), twelveHour ? QLatin1Char('h') : QLatin1Char('H')));
                afterHour = true;
            } else if (lc == QLatin1Char('s')) {
                put(QString(qMin(n, 2), QLatin1Char('s')));
                afterHour = false;
            } else if (lc == QLatin1Char('z')) {
                put(n >= 3 ? u"zzz" : u"z");
                afterHour = false;
            } else if (lc == QLatin1Char('t')) {
                // t expands to "hh:nn" and tt to the long time format, both only at the top level.
                // Nested inside another expansion they write nothing.
                if (depth == 0)
                    put(n >= 2 ? PatternWriter{fs, depth + 1}.convert(fs.longTimeFormat)
                                : PatternWriter{fs, depth + 1}.convert(u"hh:nn"));
                afterHour = false;
            } else {
                // Any other character is literal and leaves afterHour as it was, so "hh mm" still
                // reads mm as minutes.
                for (int k = 0; k < n; ++k)
                    literal += c;
            }
            i += n;
        }
        flush();
        return out;
    }
};

// A Qt pattern in the platform's notation; the first separator found becomes "/" or ":".
QString fromQtPattern(QStringView q, QChar* dateSep, QChar* timeSep)
{
    QString out;
    bool afterHour = false;
    // inDate decides whether punctuation may become the date or the time separator. It starts
    // true, so punctuation before any field counts as date.
    bool inDate = true;
    qsizetype i = 0;
    while (i < q.size()) {
        const QChar c = q[i];
        // A Qt literal, where '' inside it stands for a quote, is rewritten as a double-quoted
        // literal in the platform notation. An empty literal writes nothing.
        if (c == QLatin1Char('\'')) {
            QString lit;
            qsizetype j = i + 1;
            while (j < q.size()) {
                if (q[j] == QLatin1Char('\'')) {
                    if (j + 1 < q.size() && q[j + 1] == QLatin1Char('\'')) {
                        lit += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                lit += q[j++];
            }
            if (!lit.isEmpty())
                out += QLatin1Char('"') % lit % QLatin1Char('"');
            i = j + 1;
            continue;
        }
        // Runs are counted case-sensitively because Qt gives M and m different meanings.
        qsizetype n = 1;
        while (i + n < q.size() && q[i + n] == c)
            ++n;
        switch (c.unicode()) {
        case 'd': out += QString(qMin<qsizetype>(n, 4), QLatin1Char('d')); afterHour = false; inDate = true; break;
        case 'M': out += QString(qMin<qsizetype>(n, 4), QLatin1Char('m')); afterHour = false; inDate = true; break;
        case 'y': out += n <= 2 ? QLatin1String("yy") : QLatin1String("yyyy"); afterHour = false; inDate = true; break;
        case 'H':
        // h and H both become h. The platform notation picks 12- or 24-hour from an am/pm marker,
        // which the 'a'/'A' case writes.
        case 'h': out += QString(qMin<qsizetype>(n, 2), QLatin1Char('h')); afterHour = true; inDate = false; break;
        // Qt's m is always minutes. It becomes m right after an hour, where the platform reads m
        // as minutes, and n otherwise, the platform's letter that always means minutes.
        case 'm': out += QString(qMin<qsizetype>(n, 2), afterHour ? QLatin1Char('m') : QLatin1Char('n')); afterHour = false; inDate = false; break;
        case 's': out += QString(qMin<qsizetype>(n, 2), QLatin1Char('s')); afterHour = false; break;
        case 'z': out += n >= 3 ? QLatin1String("zzz") : QLatin1String("z"); afterHour = false; break;
        case 'A':
        case 'a':
            out += QLatin1String("am/pm");
            // "AP" or "ap" is consumed as one marker.
            if (i + n < q.size() && (q[i + n] == QLatin1Char('P') || q[i + n] == QLatin1Char('p')))
                ++n;
            break;
        case 't': break; // time zone: the platform's formats have none
        default:
            for (qsizetype k = 0; k < n; ++k) {
                // The first punctuation met in a date part is captured as dateSep and written as
                // '/'; later copies of it are written as '/' too. For example, "dd.MM.yyyy" gives
                // dateSep '.' and "dd/mm/yyyy". A null pointer turns off the capture.
                if (!c.isLetterOrNumber() && !c.isSpace() && inDate && dateSep && dateSep->isNull()) {
                    *dateSep = c;
                    out += QLatin1Char('/');
                } else if (!c.isLetterOrNumber() && !c.isSpace() && !inDate && timeSep && timeSep->isNull()) {
                    *timeSep = c;
                    out += QLatin1Char(':');
                } else if (dateSep && c == *dateSep && inDate) {
                    out += QLatin1Char('/');
                } else if (timeSep && c == *timeSep && !inDate) {
                    out += QLatin1Char(':');
                } else {
                    out += c;
                }
            }
        }
        i += n;
    }
    // Trimming drops spaces left behind by skipped zone fields and at the edges.
    return out.trimmed();
}

// A cursor over the text; the parsers read scan.s and pos directly as well as through these
// helpers.
struct NumberScan {
    QStringView s;
    qsizetype pos = 0;

    void skipSpaces()
    {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
    }
    bool atEnd() const { return pos >= s.size(); }
    // A run of 1..maxDigits ASCII digits.
    std::optional<int> number(int maxDigits, int* digits = nullptr)
    {
        int value = 0;
        int n = 0;
        // Reads ASCII digits only and stops after maxDigits.
        while (pos < s.size() && s[pos] >= QLatin1Char('0') && s[pos] <= QLatin1Char('9') && n < maxDigits) {
            value = value * 10 + (s[pos].unicode() - '0');
            ++pos;
            ++n;
        }
        // The read fails when another digit follows, so "12345" with a limit of 4 is refused
        // rather than split into two numbers.
        if (n == 0 || (pos < s.size() && s[pos].isDigit()))
            return std::nullopt;
        if (digits)
            *digits = n;
        return value;
    }
    bool accept(QChar c)
    {
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
};

enum class DateOrder { DMY, MDY, YMD };

// The order follows the first of d, m or y in the format; with none of them, it is day-month-year.
DateOrder dateOrder(QStringView format)
{
    for (QChar c : format) {
        switch (c.toLower().unicode()) {
        case 'd': return DateOrder::DMY;
        case 'm': return DateOrder::MDY;
        case 'y': return DateOrder::YMD;
        default: break;
        }
    }
    return DateOrder::DMY;
}

// A two-digit year is placed in the century of the pivot, which is the current year minus window,
// and moved a century on if it falls before the pivot. With pivot 1980, 75 gives 1975 and then
// 2075, while 85 stays 1985. A window of zero or less never shifts the year.
int expandYear(int year, int digits, int window)
{
    if (digits > 2)
        return year;
    const int now = QDate::currentDate().year();
    const int pivot = now - window;
    int full = (pivot / 100) * 100 + year;
    if (window > 0 && full < pivot)
        full += 100;
    return full;
}

bool isDateSeparator(QChar c, QChar configured)
{
    // Besides the configured separator, '/', '-' and '.' are always accepted.
    return c == configured || c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

} // namespace

FormatSettings FormatSettings::fromLocale(const QLocale& locale)
{
    FormatSettings fs;
    QChar dateSep;
    QChar timeSep;
    // The date separator comes only from the short date pattern and the time separator only from
    // the long time pattern. The short time pattern captures neither, so its punctuation stays
    // literal.
    fs.shortDateFormat = fromQtPattern(locale.dateFormat(QLocale::ShortFormat), &dateSep, nullptr);
    fs.longTimeFormat = fromQtPattern(locale.timeFormat(QLocale::LongFormat), nullptr, &timeSep);
    fs.shortTimeFormat = fromQtPattern(locale.timeFormat(QLocale::ShortFormat), nullptr, nullptr);
    // The long date format is the short date followed by the long time.
    fs.longDateFormat = fs.shortDateFormat + QLatin1Char(' ') + fs.longTimeFormat;
    // A pattern with no punctuation leaves the separator at its default.
    if (!dateSep.isNull())
        fs.dateSeparator = dateSep;
    if (!timeSep.isNull())
        fs.timeSeparator = timeSep;
    const QString dec = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // Only the first character of the locale's decimal and group strings is kept.
    if (!dec.isEmpty())
        fs.decimalSeparator = dec.front();
    if (!group.isEmpty())
        fs.thousandSeparator = group.front();
    return fs;
}

FormatSettings FormatSettings::current()
{
    // Returns a copy taken under the lock.
    QMutexLocker lock(&globalMutex());
    return globalSettings();
}

namespace {
std::atomic<quint64>& settingsGeneration()
{
    // Starts at 1, so a thread's seen value of 0 forces its first copy.
    static std::atomic<quint64> generation{1};
    return generation;
}
} // namespace

const FormatSettings& FormatSettings::currentOfThread()
{
    // A grid formats thousands of cells a page: not a lock and a copy for each of them.
    thread_local FormatSettings snapshot;
    thread_local quint64 seen = 0;
    // The acquire load pairs with the release in setCurrent. Re-reading the generation under the
    // lock means seen matches the copy even if setCurrent ran between the check and the lock.
    if (settingsGeneration().load(std::memory_order_acquire) != seen) {
        QMutexLocker lock(&globalMutex());
        snapshot = globalSettings();
        seen = settingsGeneration().load(std::memory_order_relaxed);
    }
    // The reference stays valid for the thread's life, but its contents change on the next call
    // after a setCurrent.
    return snapshot;
}

void FormatSettings::setCurrent(const FormatSettings& settings)
{
    {
        QMutexLocker lock(&globalMutex());
        globalSettings() = settings;
        // The settings and the generation change together under the lock.
        settingsGeneration().fetch_add(1, std::memory_order_release);
    }
    // The signal is emitted after the lock is released, so a slot that calls current() does not
    // block on the mutex.
    Q_EMIT FormatSettingsNotifier::instance()->changed();
}

void FormatSettings::resetToSystem()
{
    setCurrent(fromLocale(QLocale::system()));
}

void FormatSettings::forceStandardDateTimeFormats()
{
    FormatSettings fs = fromLocale(QLocale::system());
    // Only the date and time fields are forced; the number separators still come from the system
    // locale.
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.longDateFormat = QStringLiteral("dd/mm/yyyy hh:mm:ss");
    fs.dateSeparator = QLatin1Char('/');
    fs.longTimeFormat = QStringLiteral("hh:mm:ss");
    fs.timeSeparator = QLatin1Char(':');
    setCurrent(fs);
}

QString FormatSettings::qtPattern(QStringView platformFormat) const
{
    return PatternWriter{*this}.convert(platformFormat);
}

QString FormatSettings::dateToText(QDate date) const
{
    // An invalid date gives an empty string, and the same holds for timeToText and shortTimeToText
    // below.
    return date.isValid() ? nameLocale().toString(date, shortDatePattern()) : QString();
}

QString FormatSettings::timeToText(QTime time) const
{
    return time.isValid() ? nameLocale().toString(time, longTimePattern()) : QString();
}

QString FormatSettings::shortTimeToText(QTime time) const
{
    return time.isValid() ? nameLocale().toString(time, shortTimePattern()) : QString();
}

QString FormatSettings::dateTimeToText(const QDateTime& value) const
{
    if (!value.isValid())
        return QString();
    const QTime t = value.time();
    // A date-time at exactly midnight is written as the date alone.
    if (t.msecsSinceStartOfDay() == 0)
        return dateToText(value.date());
    return dateToText(value.date()) % QLatin1Char(' ') % timeToText(t);
}

std::optional<QDate> FormatSettings::tryTextToDate(QStringView text) const
{
    // Reads two or three numbers of up to four digits each, joined by date separators.
    NumberScan scan{text.trimmed()};
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    while (count < 3) {
        const auto n = scan.number(4, &digits[count]);
        if (!n)
            return std::nullopt;
        parts[count++] = *n;
        if (scan.atEnd())
            break;
        if (!isDateSeparator(scan.s[scan.pos], dateSeparator))
            return std::nullopt;
        ++scan.pos;
        // A separator must be followed by another number, and a fourth part is refused.
        if (count == 3 || scan.atEnd())
            return std::nullopt; // a trailing separator or a fourth part
    }
    // A single number is not taken as a date.
    if (!scan.atEnd() || count < 2)
        return std::nullopt;

    // With only two parts, the year is the current one and counts as four digits, so it is not
    // expanded.
    int y = QDate::currentDate().year();
    int m = 0;
    int d = 0;
    int yearDigits = 4;
    // The part order follows the short date format. With year first, a two-part text reads as
    // month and day. For example, DMY "5.3.24" gives day 5, month 3 and the two-digit year 24,
    // which is then expanded.
    switch (dateOrder(shortDateFormat)) {
    case DateOrder::DMY:
        d = parts[0];
        m = parts[1];
        if (count == 3) {
            y = parts[2];
            yearDigits = digits[2];
        }
        break;
    case DateOrder::MDY:
        m = parts[0];
        d = parts[1];
        if (count == 3) {
            y = parts[2];
            yearDigits = digits[2];
        }
        break;
    case DateOrder::YMD:
        if (count == 3) {
            y = parts[0];
            yearDigits = digits[0];
            m = parts[1];
            d = parts[2];
        } else {
            m = parts[0];
            d = parts[1];
        }
        break;
    }
    y = expandYear(y, yearDigits, twoDigitYearCenturyWindow);
    // QDate rejects impossible dates such as day 31 of month 2.
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> FormatSettings::tryTextToTime(QStringView text) const
{
    QStringView s = text.trimmed();
    int ampm = 0; // 1: AM, 2: PM
    for (const auto& [suffix, kind] : {std::pair{QLatin1String("am"), 1}, std::pair{QLatin1String("pm"), 2},
                                       std::pair{QLatin1String("a"), 1}, std::pair{QLatin1String("p"), 2}}) {
        // The suffix is matched case-insensitively and stripped: "3 PM" leaves "3" with ampm 2.
        if (s.endsWith(suffix, Qt::CaseInsensitive)) {
            ampm = kind;
            s = s.chopped(suffix.size()).trimmed();
            break;
        }
    }
    NumberScan scan{s};
    int v[3] = {0, 0, 0};
    int count = 0;
    int ms = 0;
    // Reads up to three numbers of up to two digits, joined by the configured time separator or
    // ':'.
    while (count < 3) {
        const auto n = scan.number(2);
        if (!n)
            return std::nullopt;
        v[count++] = *n;
        if (scan.atEnd())
            break;
        const QChar c = scan.s[scan.pos];
        // Any other character stops the loop and is left for the fraction check or the end test.
        if (count == 3 || (c != timeSeparator && c != QLatin1Char(':')))
            break;
        ++scan.pos;
    }
    // Milliseconds follow only seconds, after '.', ',' or the decimal separator, and are scaled by
    // their digit count: ".5" gives 500 and ".05" gives 50.
    if (count == 3 && !scan.atEnd() && (scan.accept(QLatin1Char('.')) || scan.accept(QLatin1Char(',')) || scan.accept(decimalSeparator))) {
        int msDigits = 0;
        const auto n = scan.number(3, &msDigits);
        if (!n)
            return std::nullopt;
        ms = *n * (msDigits == 1 ? 100 : msDigits == 2 ? 10 : 1);
    }
    // A bare hour is accepted only with a suffix: "3 pm" gives 15:00, while "15" alone is refused.
    if (!scan.atEnd() || (count < 2 && ampm == 0))
        return std::nullopt;
    int h = v[0];
    if (ampm != 0) {
        if (h < 1 || h > 12)
            return std::nullopt;
        // 12 AM gives 0, 12 PM gives 12, and 1 PM gives 13.
        h = (h % 12) + (ampm == 2 ? 12 : 0);
    }
    if (!QTime::isValid(h, v[1], v[2], ms))
        return std::nullopt;
    return QTime(h, v[1], v[2], ms);
}

std::optional<QDateTime> FormatSettings::tryTextToDateTime(QStringView text) const
{
    // The date runs up to the first blank; anything after it must parse as a time, or the whole
    // text is refused.
    const QStringView s = text.trimmed();
    qsizetype blank = 0;
    while (blank < s.size() && !s[blank].isSpace())
        ++blank;
    if (const auto d = tryTextToDate(s.left(blank))) {
        if (blank == s.size())
            return makeDateTime(*d);
        if (const auto t = tryTextToTime(s.mid(blank)))
            return makeDateTime(*d, *t);
        return std::nullopt;
    }
    if (const auto t = tryTextToTime(s))
        return makeDateTime(DayNumberEpoch, *t);
    return std::nullopt;
}

std::optional<QDateTime> FormatSettings::tryTextToDateTimeOrIso(QStringView text) const
{
    if (auto v = tryTextToDateTime(text))
        return v;
    QString iso = text.trimmed().toString();
    // A space at position 10, as in "yyyy-MM-dd HH:mm", becomes 'T' for Qt's ISO reader.
    if (iso.size() > 10 && iso[10] == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    const QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // The date and time as read are kept and rebuilt as UTC by makeDateTime.
    if (dt.isValid())
        return makeDateTime(dt.date(), dt.time());
    const QDate d = QDate::fromString(iso, Qt::ISODate);
    if (d.isValid())
        return makeDateTime(d);
    return std::nullopt;
}

std::optional<QTime> FormatSettings::tryTextToTimeOrIso(QStringView text) const
{
    if (auto t = tryTextToTime(text))
        return t;
    const QTime t = QTime::fromString(text.trimmed().toString(), Qt::ISODateWithMs);
    if (t.isValid())
        return t;
    return std::nullopt;
}

QDate FormatSettings::textToDate(QStringView text) const
{
    if (const auto d = tryTextToDate(text))
        return *d;
    throw EConvertError(QStringLiteral("'%1' não é uma data válida.").arg(text));
}

QTime FormatSettings::textToTime(QStringView text) const
{
    if (const auto t = tryTextToTime(text))
        return *t;
    throw EConvertError(QStringLiteral("'%1' não é uma hora válida.").arg(text));
}

QDateTime FormatSettings::textToDateTime(QStringView text) const
{
    if (const auto v = tryTextToDateTime(text))
        return *v;
    throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida.").arg(text));
}

QString FormatSettings::floatToText(double value) const
{
    // NaN, the infinities and zero are handled here because fifteenDigits needs a finite nonzero
    // value.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    QString s = fifteenDigits(value);
    // The exponent loses its '+' and leading zeros: "1.5e+20" gives "1.5E20" and "1e-05" gives
    // "1E-5".
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // 1e+20 -> 1E20, 1e-05 -> 1E-5
        QString exp = s.mid(e + 1);
        const bool negative = exp.startsWith(QLatin1Char('-'));
        exp.remove(0, exp.startsWith(QLatin1Char('-')) || exp.startsWith(QLatin1Char('+')) ? 1 : 0);
        while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        s = s.left(e) % QLatin1Char('E') % (negative ? QStringLiteral("-") : QString()) % exp;
    }
    // Only the point is localized; no thousand separators are written.
    if (decimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), decimalSeparator);
    return s;
}

std::optional<double> FormatSettings::tryTextToFloat(QStringView text) const
{
    const QStringView s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    QString c;
    c.reserve(s.size());
    qsizetype i = 0;
    // c is rebuilt in C-locale form for the final QLocale::c() read.
    if (s[0] == QLatin1Char('+') || s[0] == QLatin1Char('-'))
        c += s[i++];
    // Integer part: plain digits, or groups of three after a first group of one to three.
    int groupDigits = 0;  // digits since the last separator (or the start)
    bool grouped = false; // a thousand separator was seen
    int intDigits = 0;
    // When both separators are the same or no thousand separator is set, grouping is never
    // accepted, and that character is read only as the decimal separator.
    const bool sameSeparators = thousandSeparator == decimalSeparator || thousandSeparator.isNull();
    for (; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch.isDigit() && ch.unicode() < 128) {
            c += ch;
            ++groupDigits;
            ++intDigits;
        } else if (!sameSeparators && ch == thousandSeparator) {
            // The first group has one to three digits and each later group exactly three. With '.'
            // for thousands, "1.234.567" passes, while "1234.567" is refused.
            if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3))
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
    }
    // The last group must also have three digits: "1.23" is refused when '.' is the thousand
    // separator.
    if (grouped && groupDigits != 3)
        return std::nullopt;
    bool fractionDigits = false;
    if (i < s.size() && s[i] == decimalSeparator) {
        c += QLatin1Char('.');
        for (++i; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i) {
            c += s[i];
            fractionDigits = true;
        }
    }
    // ",5" and "5," pass, but a separator alone is refused.
    if (intDigits == 0 && !fractionDigits)
        return std::nullopt;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        c += QLatin1Char('e');
        ++i;
        if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            c += s[i++];
        bool expDigits = false;
        for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i) {
            c += s[i];
            expDigits = true;
        }
        // An 'e' with no digits after it is refused.
        if (!expDigits)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt; // anything else is refused, never guessed
    bool ok = false;
    // A value that overflows to infinity is refused along with text QLocale rejects.
    const double v = QLocale::c().toDouble(c, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double FormatSettings::textToFloat(QStringView text) const
{
    if (const auto v = tryTextToFloat(text))
        return *v;
    throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido.").arg(text));
}

QString FormatSettings::numberToInternalText(double value)
{
    // The shortest form that reads back exactly, independent of the user's separators.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> FormatSettings::tryInternalTextToNumber(QStringView text)
{
    const QStringView s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    // This is the C locale with group separators refused, so "1,000" does not read as 1000.
    static const QLocale strictC = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    bool ok = false;
    const double v = strictC.toDouble(s, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

FormatSettingsNotifier* FormatSettingsNotifier::instance()
{
    // Lives for the whole run, on the main thread whichever thread asks first.
    static FormatSettingsNotifier* notifier = [] {
        // The notifier is given the application's thread when an application exists; otherwise it
        // stays on the thread that asked first.
        auto* n = new FormatSettingsNotifier;
        if (QCoreApplication* app = QCoreApplication::instance())
            n->moveToThread(app->thread());
        return n;
    }();
    return notifier;
}

double toDayNumber(const QDateTime& value)
{
    if (!value.isValid())
        return 0;
    const qint64 days = DayNumberEpoch.daysTo(value.date());
    const double fraction = double(value.time().msecsSinceStartOfDay()) / double(MsPerDay);
    // Before the epoch, the fraction is subtracted, so the sign covers both the day and the time:
    // 1899-12-29 06:00 gives -1.25.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

double toDayNumber(QDate date)
{
    return date.isValid() ? double(DayNumberEpoch.daysTo(date)) : 0;
}

QDateTime fromDayNumber(double dayNumber)
{
    // The platform's range: 0001-01-01 to 9999-12-31.
    if (!std::isfinite(dayNumber) || dayNumber < -693594.0 || dayNumber >= 2958466.0)
        return QDateTime();
    double whole = 0;
    // modf keeps the sign: -1.25 gives whole -1 and fraction -0.25. The fabs then gives 06:00 on
    // day -1, matching toDayNumber.
    const double fraction = std::modf(dayNumber, &whole);
    qint64 ms = std::llround(std::fabs(fraction) * double(MsPerDay));
    QDate date = DayNumberEpoch.addDays(qint64(whole));
    // Rounding to whole milliseconds can reach a full day; the value then becomes midnight of the
    // next date.
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        date = date.addDays(1);
    }
    return makeDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDateTime makeDateTime(QDate date, QTime time)
{
    // An invalid time becomes midnight, and the value is always UTC, so no time-zone shift touches
    // it.
    return QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::UTC);
}

} // namespace mv::data

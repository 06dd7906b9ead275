/*
 * Registers the SQLite functions, collation and settings that translated statements rely on to
 * behave like the client dialect. Dates travel either as ISO text or as fractional day numbers,
 * and the zm_ functions convert, format, add, diff and split them. Further functions cover
 * REPLICATE, RIGHT and a `+` resolved at run time, and like, upper and lower are replaced by
 * Unicode case-insensitive versions. The only shared state is a settable clock, guarded by a
 * mutex, which zm_getdate reads through currentNow. registerFunctions must run on a connection
 * before any translated statement that names these functions is prepared there.
 */
#include "SqliteFunctions.h"

#include "DateText.h"
#include "Exceptions.h"

#include <QMutex>
#include <cmath>
#include <limits>
#include <sqlite3.h>
#include <vector>

namespace srv::sql {

namespace {

// Guards fixedNow, which setFixedNow writes and currentNow reads, possibly from different
// connection threads.
QMutex clockMutex;
// Default-constructed and so invalid until setFixedNow is called; while invalid, the real clock is
// used.
QDateTime fixedNow;

// Cap on REPLICATE and RIGHT results, counted in QString (UTF-16) units: 10 * 1024 * 1024 =
// 10485760.
constexpr qsizetype MaxTextResult = 10 * 1024 * 1024;

// Uses SQLite's own conversion, so numbers and blobs come back as text too; the explicit byte
// length keeps the whole value. A NULL reads as an empty string.
QString argText(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is required because u is destroyed when
    // this returns.
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& message)
{
    // Setting an error makes the calling statement fail with this message; callers return right
    // after it.
    const QByteArray u = message.toUtf8();
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

// Only the storage class counts, so digit text such as '12' is not numeric here.
bool isNumeric(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// The value as a date-time: ISO or styled text, or a day number. nullopt with an error set.
std::optional<DateTimeValue> argDate(sqlite3_context* ctx, sqlite3_value* v, int style)
{
    // A number is read as a day number; fromDayNumber refuses values outside the supported date
    // range.
    if (isNumeric(v)) {
        if (auto d = fromDayNumber(sqlite3_value_double(v)))
            return d;
        resultError(ctx, QStringLiteral("Número fora do intervalo de datas: %1").arg(sqlite3_value_double(v)));
        return std::nullopt;
    }
    const QString s = argText(v);
    if (auto d = parseDateText(s, style))
        return d;
    resultError(ctx, QStringLiteral("Falha ao converter '%1' em data/hora").arg(s.left(100)));
    return std::nullopt;
}

// Style argument at index: absent, NULL or 0 give -1 (default parsing), and a listed style is
// returned as is. Anything else sets an error and clears ok. Example: 103 gives 103, 0 gives -1,
// 999 gives an error.
int argStyle(sqlite3_context* ctx, int argc, sqlite3_value** argv, int index, bool& ok)
{
    ok = true;
    if (argc <= index || sqlite3_value_type(argv[index]) == SQLITE_NULL)
        return -1;
    const int style = sqlite3_value_int(argv[index]);
    if (style == 0 || style == 3 || style == 103 || style == 108 || style == 112 || style == 20 || style == 120 ||
        style == 21 || style == 121 || style == 23 || style == 126)
        return style == 0 ? -1 : style;
    resultError(ctx, QStringLiteral("Estilo de data não suportado: %1").arg(style));
    ok = false;
    return -1;
}

// zm_date / zm_datetime / zm_time (value [, style])
template <QString (*Format)(const DateTimeValue&)>
void toDateFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // A NULL value gives NULL before the style is checked, so NULL with a bad style is still NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    bool ok;
    const int style = argStyle(ctx, argc, argv, 1, ok);
    if (!ok)
        return;
    // On failure argDate has already set the error, so nothing more is done.
    if (auto d = argDate(ctx, argv[0], style))
        resultText(ctx, Format(*d));
}

// zm_format(value, style): CONVERT(VARCHAR, value, style)
void formatFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    bool ok;
    const int style = argStyle(ctx, argc, argv, 1, ok);
    if (!ok)
        return;
    // Text that parses as a date is re-rendered in the style; style -1 keeps it exactly as given.
    if (type == SQLITE_TEXT) {
        // a text that is not a date converts to itself, whatever the style
        const QString s = argText(argv[0]);
        const auto d = parseDateText(s);
        if (!d || style == -1)
            return resultText(ctx, s);
        return resultText(ctx, *formatStyled(*d, style));
    }
    // A blob's bytes are returned read as UTF-8 text, ignoring the style.
    if (type == SQLITE_BLOB)
        return resultText(ctx, argText(argv[0]));
    // Numbers come back in SQLite's own text form (2.5 gives '2.5'), whatever the style.
    const QByteArray text(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// Numbers are already day numbers and pass through unchanged. Text is parsed with the default
// rules and returned as a double day number.
void dayNumFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_result_value(ctx, argv[0]);
    if (auto d = argDate(ctx, argv[0], -1))
        sqlite3_result_double(ctx, dayNumber(*d));
}

// Goes through currentNow, so a fixed clock makes the result repeatable; the value is local time
// rendered as ISO date-time text.
void getDateFunc(sqlite3_context* ctx, int, sqlite3_value**)
{
    const QDateTime now = currentNow();
    resultText(ctx, isoDateTime({now.date(), now.time()}));
}

// Maps the dialect's part abbreviations to canonical names, ignoring case. Any other text comes
// back lowercased, so 'Month' becomes 'month' and a full name still matches later. A NULL unit
// becomes empty and is refused by the caller's last branch.
QString unitName(sqlite3_value* v)
{
    const QString u = argText(v).toLower();
    if (u == u"yy" || u == u"yyyy")
        return QStringLiteral("year");
    if (u == u"qq" || u == u"q")
        return QStringLiteral("quarter");
    if (u == u"mm" || u == u"m")
        return QStringLiteral("month");
    if (u == u"dy" || u == u"y")
        return QStringLiteral("dayofyear");
    if (u == u"dd" || u == u"d")
        return QStringLiteral("day");
    if (u == u"wk" || u == u"ww")
        return QStringLiteral("week");
    if (u == u"isowk" || u == u"isoww")
        return QStringLiteral("iso_week");
    if (u == u"dw")
        return QStringLiteral("weekday");
    if (u == u"hh")
        return QStringLiteral("hour");
    if (u == u"mi" || u == u"n")
        return QStringLiteral("minute");
    if (u == u"ss" || u == u"s")
        return QStringLiteral("second");
    return u;
}

// Milliseconds since the 1899-12-30 base; DATEDIFF compares these in whole hours, minutes or
// seconds.
qint64 msecsOf(const DateTimeValue& v)
{
    return QDate(1899, 12, 30).daysTo(v.date) * 86400000LL + v.time.msecsSinceStartOfDay();
}

// Sunday-based week start, the dialect's default first day of the week
qint64 weekStartDay(const QDate& d)
{
    // dayOfWeek runs Monday=1 to Sunday=7, and % 7 turns Sunday into 0. The result is the day
    // number of the Sunday on or before d; for a Wednesday, 3 days are subtracted.
    return QDate(1899, 12, 30).daysTo(d) - (d.dayOfWeek() % 7);
}

// Counts boundaries crossed rather than elapsed time. From 2023-12-31 to 2024-01-01 the result is
// 1 for year, quarter and month, and it is negative when the second date is earlier. The unit is
// argv[0]; the dates are argv[1] and argv[2].
void dateDiffFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto a = argDate(ctx, argv[1], -1);
    if (!a)
        return;
    const auto b = argDate(ctx, argv[2], -1);
    if (!b)
        return;
    const QString unit = unitName(argv[0]);
    qint64 r = 0;
    if (unit == u"year")
        r = b->date.year() - a->date.year();
    else if (unit == u"quarter")
        r = (b->date.year() * 4 + (b->date.month() - 1) / 3) - (a->date.year() * 4 + (a->date.month() - 1) / 3);
    else if (unit == u"month")
        r = (b->date.year() * 12 + b->date.month()) - (a->date.year() * 12 + a->date.month());
    else if (unit == u"day" || unit == u"dayofyear" || unit == u"weekday")
        r = a->date.daysTo(b->date);
    else if (unit == u"week")
        r = (weekStartDay(b->date) - weekStartDay(a->date)) / 7;
    else if (unit == u"hour")
        r = msecsOf(*b) / 3600000 - msecsOf(*a) / 3600000;
    else if (unit == u"minute")
        r = msecsOf(*b) / 60000 - msecsOf(*a) / 60000;
    else if (unit == u"second")
        r = msecsOf(*b) / 1000 - msecsOf(*a) / 1000;
    else
        return resultError(ctx, QStringLiteral("DATEDIFF não suporta a parte '%1'").arg(unit));
    sqlite3_result_int64(ctx, r);
}

// Arguments are unit, amount and date. The amount is truncated toward zero (1.9 adds 1), and the
// 1e9 bound keeps products such as n * 3600 well inside qint64.
void dateAddFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    auto d = argDate(ctx, argv[2], -1);
    if (!d)
        return;
    const double amount = sqlite3_value_double(argv[1]);
    if (!std::isfinite(amount) || std::fabs(amount) > 1e9)
        return resultError(ctx, QStringLiteral("DATEADD: quantidade fora do intervalo"));
    const qint64 n = qint64(amount);
    const QString unit = unitName(argv[0]);
    // Working in UTC avoids daylight-saving gaps and shifts when hours or minutes are added. Qt's
    // addMonths and addYears clamp to month end, so Jan 31 plus one month is the last day of
    // February.
    QDateTime t(d->date, d->time, Qt::UTC);
    if (unit == u"year")
        t = t.addYears(int(n));
    else if (unit == u"quarter")
        t = t.addMonths(int(n * 3));
    else if (unit == u"month")
        t = t.addMonths(int(n));
    else if (unit == u"day" || unit == u"dayofyear" || unit == u"weekday")
        t = t.addDays(n);
    else if (unit == u"week")
        t = t.addDays(n * 7);
    else if (unit == u"hour")
        t = t.addSecs(n * 3600);
    else if (unit == u"minute")
        t = t.addSecs(n * 60);
    else if (unit == u"second")
        t = t.addSecs(n);
    else
        return resultError(ctx, QStringLiteral("DATEADD não suporta a parte '%1'").arg(unit));
    // A result outside years 1 to 9999 fails rather than producing text that cannot be parsed
    // back.
    if (!t.isValid() || t.date().year() < 1 || t.date().year() > 9999)
        return resultError(ctx, QStringLiteral("DATEADD: data fora do intervalo"));
    resultText(ctx, isoDateTime({t.date(), t.time()}));
}

// Weeks are Sunday-based and counted from the week holding 1 January, which is week 1. Weekday
// runs from Sunday=1 to Saturday=7, while iso_week uses ISO 8601 numbering.
void datePartFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto d = argDate(ctx, argv[1], -1);
    if (!d)
        return;
    const QString unit = unitName(argv[0]);
    int r = 0;
    if (unit == u"year")
        r = d->date.year();
    else if (unit == u"quarter")
        r = (d->date.month() - 1) / 3 + 1;
    else if (unit == u"month")
        r = d->date.month();
    else if (unit == u"dayofyear")
        r = d->date.dayOfYear();
    else if (unit == u"day")
        r = d->date.day();
    else if (unit == u"week")
        r = int((weekStartDay(d->date) - weekStartDay(QDate(d->date.year(), 1, 1))) / 7) + 1;
    else if (unit == u"iso_week")
        r = d->date.weekNumber();
    else if (unit == u"weekday")
        r = d->date.dayOfWeek() % 7 + 1;
    else if (unit == u"hour")
        r = d->time.hour();
    else if (unit == u"minute")
        r = d->time.minute();
    else if (unit == u"second")
        r = d->time.second();
    else
        return resultError(ctx, QStringLiteral("DATEPART não suporta a parte '%1'").arg(unit));
    sqlite3_result_int(ctx, r);
}

// A negative count gives NULL and zero gives an empty text. Dividing the cap instead of
// multiplying the size cannot overflow: 'ab' with n=6000000 fails because 2 > 10485760/6000000 =
// 1.
void replicateFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString s = argText(argv[0]);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return sqlite3_result_null(ctx);
    if (n > 0 && s.size() > MaxTextResult / n)
        return resultError(ctx, QStringLiteral("REPLICATE: texto resultante grande demais"));
    resultText(ctx, s.repeated(qsizetype(n)));
}

// A length beyond the text returns the whole text; clamping to the cap bounds the conversion to
// qsizetype.
void rightFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return resultError(ctx, QStringLiteral("RIGHT: tamanho negativo"));
    resultText(ctx, argText(argv[0]).right(qsizetype(std::min<qint64>(n, MaxTextResult))));
}

std::optional<double> numberOfText(const QString& s)
{
    bool ok = false;
    const double d = s.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// `+` whose operand types were not known when translating: texts concatenate, numbers add, a
// date-time plus a number adds days, a numeric text plus a number adds; anything else fails.
void addFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Both texts concatenate ('1' + '2' gives '12'). Two integers add in 64 bits, and on overflow
    // the sum is computed as a double instead.
    sqlite3_value* a = argv[0];
    sqlite3_value* b = argv[1];
    if (sqlite3_value_type(a) == SQLITE_NULL || sqlite3_value_type(b) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const bool na = isNumeric(a);
    const bool nb = isNumeric(b);
    if (!na && !nb)
        return resultText(ctx, argText(a) + argText(b));
    if (na && nb) {
        if (sqlite3_value_type(a) == SQLITE_INTEGER && sqlite3_value_type(b) == SQLITE_INTEGER) {
            qint64 r;
            if (!__builtin_add_overflow(sqlite3_value_int64(a), sqlite3_value_int64(b), &r))
                return sqlite3_result_int64(ctx, r);
        }
        return sqlite3_result_double(ctx, sqlite3_value_double(a) + sqlite3_value_double(b));
    }
    // Exactly one side is numeric here; the other side is tried first as a number and then as a
    // date.
    sqlite3_value* textValue = na ? b : a;
    sqlite3_value* numberValue = na ? a : b;
    const QString text = argText(textValue);
    // Numeric text is tried before dates, so '20240101' + 1 gives 20240102. '10' + 5 gives the
    // integer 15, and '2.5' + 1 gives 3.5.
    if (auto n = numberOfText(text)) {
        const double r = *n + sqlite3_value_double(numberValue);
        // An integer is returned only when the number side was an integer and the sum is whole.
        // The sum must also be below 9e15, within the range where doubles hold integers exactly.
        if (sqlite3_value_type(numberValue) == SQLITE_INTEGER && r == std::floor(r) && std::fabs(r) < 9e15)
            return sqlite3_result_int64(ctx, qint64(r));
        return sqlite3_result_double(ctx, r);
    }
    if (auto d = parseDateText(text)) {
        // The number is added in days, fractions included, so '2024-01-31' + 1 gives 2024-02-01 at
        // the same time of day.
        if (auto sum = fromDayNumber(dayNumber(*d) + sqlite3_value_double(numberValue)))
            return resultText(ctx, isoDateTime(*sum));
        return resultError(ctx, QStringLiteral("Data fora do intervalo"));
    }
    resultError(ctx, QStringLiteral("Falha ao converter o texto '%1' em número").arg(text.left(100)));
}

// --- text comparison -------------------------------------------------------------------------

// One code point of UTF-8 text; a malformed byte reads as U+FFFD.
char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end)
{
    // Advances p past the whole sequence on success. On a bad lead or continuation byte only the
    // lead byte is consumed, so the next byte is read afresh.
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0xFFFD;
    }
    // A sequence cut off at the end of the text is malformed.
    if (end - p < extra)
        return 0xFFFD;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

// ASCII takes a fast path, and everything else uses Qt's simple case folding.
char32_t foldCodePoint(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// Case-insensitive (Unicode simple case folding), accent-sensitive, trailing blanks ignored;
// compares code point by code point without building strings.
int unicaseCompare(void*, int na, const void* pa, int nb, const void* pb)
{
    // Trailing spaces are stripped on bytes first, so 'abc ' equals 'ABC'. Once one side runs out,
    // the longer text is greater: 'ab' against 'abc' gives -1.
    const auto* a = static_cast<const unsigned char*>(pa);
    const auto* b = static_cast<const unsigned char*>(pb);
    while (na > 0 && a[na - 1] == ' ')
        --na;
    while (nb > 0 && b[nb - 1] == ' ')
        --nb;
    const unsigned char* ea = a + na;
    const unsigned char* eb = b + nb;
    while (a < ea && b < eb) {
        const char32_t ca = foldCodePoint(nextCodePoint(a, ea));
        const char32_t cb = foldCodePoint(nextCodePoint(b, eb));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a < ea)
        return 1;
    return b < eb ? -1 : 0;
}

// Folds a single UTF-16 unit; LIKE patterns and texts are compared unit by unit.
char16_t fold(QChar c) { return c.toCaseFolded().unicode(); }

// Any is '_', Many is '%', Char is one folded unit, and Class is a bracket set of inclusive folded
// ranges, possibly negated.
struct LikeAtom {
    enum Kind { Any, Many, Char, Class } kind;
    char16_t ch = 0;
    std::vector<std::pair<char16_t, char16_t>> ranges;
    bool negated = false;
};

// An escape makes the next character literal, and runs of '%' collapse into one Many. A '['
// without a later ']', or '[]', is literal; '[^]' holds a literal '^', and in '[a-]' both 'a' and
// '-' are single members.
std::vector<LikeAtom> compileLike(QStringView pattern, std::optional<QChar> escape)
{
    std::vector<LikeAtom> atoms;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (escape && c == *escape && i + 1 < pattern.size()) {
            atoms.push_back({LikeAtom::Char, fold(pattern[++i])});
        } else if (c == u'%') {
            if (atoms.empty() || atoms.back().kind != LikeAtom::Many)
                atoms.push_back({LikeAtom::Many});
        } else if (c == u'_') {
            atoms.push_back({LikeAtom::Any});
        } else if (c == u'[' && pattern.indexOf(u']', i + 1) > i + 1) {
            const qsizetype end = pattern.indexOf(u']', i + 1);
            LikeAtom a{LikeAtom::Class};
            qsizetype j = i + 1;
            if (pattern[j] == u'^' && j + 1 < end) {
                a.negated = true;
                ++j;
            }
            for (; j < end; ++j) {
                const char16_t lo = fold(pattern[j]);
                if (j + 2 < end && pattern[j + 1] == u'-') {
                    a.ranges.emplace_back(lo, fold(pattern[j + 2]));
                    j += 2;
                } else {
                    a.ranges.emplace_back(lo, lo);
                }
            }
            atoms.push_back(std::move(a));
            i = end;
        } else {
            atoms.push_back({LikeAtom::Char, fold(c)});
        }
    }
    return atoms;
}

// Many is never matched here; likeMatch handles it by backtracking.
bool atomMatches(const LikeAtom& a, char16_t c)
{
    switch (a.kind) {
    case LikeAtom::Any:
        return true;
    case LikeAtom::Char:
        return a.ch == c;
    case LikeAtom::Class: {
        bool in = false;
        for (const auto& [lo, hi] : a.ranges)
            in = in || (c >= lo && c <= hi);
        return in != a.negated;
    }
    case LikeAtom::Many:
        break;
    }
    return false;
}

// Greedy match with backtracking to the last '%': linear in practice, never exponential.
bool likeMatch(const std::vector<LikeAtom>& atoms, QStringView text)
{
    size_t p = 0;
    qsizetype t = 0;
    size_t starP = size_t(-1);
    qsizetype starT = 0;
    while (t < text.size()) {
        if (p < atoms.size() && atoms[p].kind == LikeAtom::Many) {
            starP = p++;
            starT = t;
        } else if (p < atoms.size() && atomMatches(atoms[p], fold(text[t]))) {
            ++p;
            ++t;
        } else if (starP != size_t(-1)) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Trailing '%' atoms match the empty rest.
    while (p < atoms.size() && atoms[p].kind == LikeAtom::Many)
        ++p;
    return p == atoms.size();
}

// SQLite calls like(Y, X) for X LIKE Y, so argv[0] is the pattern. Registering it replaces the
// built-in LIKE operator, and the pattern is recompiled on every call.
void likeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::optional<QChar> escape;
    if (argc == 3) {
        if (sqlite3_value_type(argv[2]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
        const QString e = argText(argv[2]);
        // Multi-character, empty and non-BMP escapes are refused, since QString size counts UTF-16
        // units.
        if (e.size() != 1)
            return resultError(ctx, QStringLiteral("ESCAPE deve ser um único caractere"));
        escape = e[0];
    }
    const QString pattern = argText(argv[0]);
    const QString text = argText(argv[1]);
    sqlite3_result_int(ctx, likeMatch(compileLike(pattern, escape), text) ? 1 : 0);
}

// Uses Qt's Unicode case mapping, so accented letters change case too, unlike SQLite's ASCII-only
// built-ins.
void upperFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toUpper());
}

void lowerFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).toLower());
}

} // namespace

// Registers each name and argument count separately, since SQLite tells overloads apart by count.
// The deterministic flag lets SQLite reuse results and allow the function in indexes; zm_getdate
// lacks it because its value changes. Any failure throws EDatabaseError carrying SQLite's message.
void registerFunctions(sqlite3* db)
{
    struct Fn {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        bool deterministic;
    };
    static const Fn functions[] = {
        {"like", 2, likeFunc, true},
        {"like", 3, likeFunc, true},
        {"upper", 1, upperFunc, true},
        {"lower", 1, lowerFunc, true},
        {"zm_getdate", 0, getDateFunc, false},
        {"zm_date", 1, toDateFunc<isoDate>, true},
        {"zm_date", 2, toDateFunc<isoDate>, true},
        {"zm_datetime", 1, toDateFunc<isoDateTime>, true},
        {"zm_datetime", 2, toDateFunc<isoDateTime>, true},
        {"zm_time", 1, toDateFunc<isoTime>, true},
        {"zm_time", 2, toDateFunc<isoTime>, true},
        {"zm_format", 2, formatFunc, true},
        {"zm_daynum", 1, dayNumFunc, true},
        {"zm_datediff", 3, dateDiffFunc, true},
        {"zm_dateadd", 3, dateAddFunc, true},
        {"zm_datepart", 2, datePartFunc, true},
        {"zm_replicate", 2, replicateFunc, true},
        {"zm_right", 2, rightFunc, true},
        {"zm_add", 2, addFunc, true},
    };
    auto check = [db](int rc, const char* what) {
        if (rc != SQLITE_OK)
            throw mv::EDatabaseError(QStringLiteral("Não foi possível registrar %1: %2")
                                         .arg(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(db))));
    };
    for (const Fn& f : functions) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        check(sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr), f.name);
    }
    check(sqlite3_create_collation_v2(db, "UNICASE", SQLITE_UTF8, nullptr, unicaseCompare, nullptr), "UNICASE");
    // a misspelt column in double quotes must fail, not read as a text
    check(sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr), "DQS_DML");
    // The same rule for schema statements such as CREATE INDEX and triggers.
    check(sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr), "DQS_DDL");
}

// Passing an invalid QDateTime returns to the real clock.
void setFixedNow(const QDateTime& now)
{
    QMutexLocker lock(&clockMutex);
    fixedNow = now;
}

// Returns a copy taken under the lock, local time when no fixed clock is set.
QDateTime currentNow()
{
    QMutexLocker lock(&clockMutex);
    return fixedNow.isValid() ? fixedNow : QDateTime::currentDateTime();
}

} // namespace srv::sql

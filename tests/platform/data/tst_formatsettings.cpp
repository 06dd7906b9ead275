/*
 * Tests FormatSettings, a value type that keeps date, time and number formats in its own notation
 * (lowercase m and n, double-quoted literals) together with their separators. It turns those
 * formats into Qt date-time patterns and converts dates, times, date-times and floats to text and
 * back, in throwing and optional-returning variants. A process-wide current instance is read
 * through current() and currentOfThread() and replaced through setCurrent(),
 * forceStandardDateTimeFormats() and resetToSystem(), each emitting
 * FormatSettingsNotifier::changed. The free functions toDayNumber and fromDayNumber map date-times
 * to a count of days with the time as a fraction. Most checks are data-driven: a _data slot fills
 * named rows and the slot of the same name fetches them.
 */
#include "Exceptions.h"
#include "FormatSettings.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

using namespace mv::data;

class tst_FormatSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs cleanup after every test function and every data row, so a test that replaces
    // the current settings cannot pass its changes on to the next one; each test after the first
    // starts from brazilian().
    void cleanup() { FormatSettings::setCurrent(FormatSettings::brazilian()); }

    void startsWithBrazilianDefaults();
    void qtPattern_data();
    void qtPattern();
    void dateTimeToText();
    void textToDate_data();
    void textToDate();
    void textToTime_data();
    void textToTime();
    void textToDateTimeFallsBackToIso_data();
    void textToDateTimeFallsBackToIso();
    void conversionErrorsNameTheText();
    void floatText_data();
    void floatText();
    void floatTextAsQt();
    void threadSnapshotFollowsChanges();
    void textToFloat_data();
    void textToFloat();
    void dayNumbers_data();
    void dayNumbers();
    void dayNumberEdges();
    void fromLocale_data();
    void fromLocale();
    void forcingKeepsTheNumbersAndNotifies();
};

// Reads the current settings before any test has changed them. The stored formats keep the
// settings' own notation, lowercase mm for the month and nn for minutes, while shortDatePattern
// and longTimePattern give the Qt forms, where the month becomes MM and hh becomes HH.
void tst_FormatSettings::startsWithBrazilianDefaults()
{
    const FormatSettings fs = FormatSettings::current();
    QCOMPARE(fs.shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    QCOMPARE(fs.longTimeFormat, QStringLiteral("hh:mm:ss"));
    QCOMPARE(fs.dateSeparator, QLatin1Char('/'));
    QCOMPARE(fs.timeSeparator, QLatin1Char(':'));
    QCOMPARE(fs.decimalSeparator, QLatin1Char(','));
    QCOMPARE(fs.thousandSeparator, QLatin1Char('.'));
    QCOMPARE(fs.shortDatePattern(), QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(fs.longTimePattern(), QStringLiteral("HH:mm:ss"));
    QCOMPARE(fs.shortTimeFormat, QStringLiteral("hh:nn"));
    // shortTimeFormat has no seconds, so 08:05:30 is written as "08:05": the 30 seconds are
    // dropped, not rounded into the next minute.
    QCOMPARE(fs.shortTimeToText(QTime(8, 5, 30)), QStringLiteral("08:05"));
}

// The rows record the translation that qtPattern performs. '/' becomes the dateSeparator. An m
// right after an hour is minutes, otherwise it is the month, and n is minutes. Upper-case letters
// are folded, and h becomes H unless an am/pm marker makes the clock 12-hour. ddddd expands to the
// short date. Text in double quotes becomes Qt's single-quoted literal.
void tst_FormatSettings::qtPattern_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("dateSeparator");
    QTest::addColumn<QString>("pattern");

    QTest::newRow("short date") << "dd/mm/yyyy" << "/" << "dd/MM/yyyy";
    QTest::newRow("separator substituted") << "dd/mm/yyyy" << "-" << "dd-MM-yyyy";
    QTest::newRow("m after h is minutes") << "hh:mm:ss" << "/" << "HH:mm:ss";
    QTest::newRow("n is minutes") << "hh:nn" << "/" << "HH:mm";
    QTest::newRow("date and time") << "dd/mm/yyyy hh:mm:ss.zzz" << "/" << "dd/MM/yyyy HH:mm:ss.zzz";
    QTest::newRow("short forms") << "d/m/yy" << "/" << "d/M/yy";
    QTest::newRow("upper case") << "DD/MM/YYYY" << "/" << "dd/MM/yyyy";
    QTest::newRow("month names") << "d \"de\" mmmm \"de\" yyyy" << "/" << "d' de 'MMMM' de 'yyyy";
    QTest::newRow("twelve hours") << "h:mm am/pm" << "/" << "h:mm AP";
    QTest::newRow("ddddd is the short date") << "ddddd" << "/" << "dd/MM/yyyy";
    // The literal 'h' carries its own single quotes, and Qt needs each one written twice inside a
    // quoted run. That gives three quotes on either side of the h.
    QTest::newRow("quote in literal") << "hh\"'h'\"" << "/" << "HH'''h'''";
    // Letters that Qt would read as pattern characters, like the T here, stay quoted. The '-'
    // separator replaces each '/' but leaves the ':' of the time alone.
    QTest::newRow("letters quoted") << "yyyy/mm/dd\"T\"hh:nn" << "-" << "yyyy-MM-dd'T'HH:mm";
}

void tst_FormatSettings::qtPattern()
{
    QFETCH(QString, format);
    QFETCH(QString, dateSeparator);
    QFETCH(QString, pattern);
    // Only dateSeparator changes on a default-constructed value; every other field keeps the
    // day-first defaults used throughout this file.
    FormatSettings fs;
    fs.dateSeparator = dateSeparator.front();
    QCOMPARE(fs.qtPattern(format), pattern);
}

// A date-time whose time is midnight is written as the date alone, and an invalid QDate is written
// as an empty string. With mmm in the format, the abbreviated month name comes out in Portuguese.
void tst_FormatSettings::dateTimeToText()
{
    const FormatSettings fs;
    QCOMPARE(fs.dateToText(QDate(2026, 1, 5)), QStringLiteral("05/01/2026"));
    QCOMPARE(fs.timeToText(QTime(9, 5, 7)), QStringLiteral("09:05:07"));
    QCOMPARE(fs.dateTimeToText(makeDateTime(QDate(2026, 12, 16), QTime(10, 30, 5))), QStringLiteral("16/12/2026 10:30:05"));
    QCOMPARE(fs.dateTimeToText(makeDateTime(QDate(2026, 12, 16))), QStringLiteral("16/12/2026"));
    QCOMPARE(fs.dateToText(QDate()), QString());
    FormatSettings names;
    names.shortDateFormat = QStringLiteral("dd mmm yyyy");
    QCOMPARE(names.dateToText(QDate(2026, 2, 1)), QStringLiteral("01 fev. 2026"));
}

// tryTextToDate takes the order of day, month and year from shortDateFormat. It accepts '/', '-'
// or '.' between the parts whatever dateSeparator holds, trims blanks, expands 26 to 2026 and uses
// the current year when the year is left out. Anything else is refused: a day the calendar lacks,
// too many or too few parts, letters, a trailing time and the empty string.
void tst_FormatSettings::textToDate_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: no date

    const QString dmy = QStringLiteral("dd/mm/yyyy");
    QTest::newRow("full") << dmy << "16/12/2026" << QDate(2026, 12, 16);
    QTest::newRow("single digits") << dmy << "1/2/2026" << QDate(2026, 2, 1);
    QTest::newRow("blanks around") << dmy << " 16/12/2026 " << QDate(2026, 12, 16);
    QTest::newRow("dashes") << dmy << "16-12-2026" << QDate(2026, 12, 16);
    QTest::newRow("dots") << dmy << "16.12.2026" << QDate(2026, 12, 16);
    QTest::newRow("two-digit year") << dmy << "16/12/26" << QDate(2026, 12, 16);
    QTest::newRow("no year") << dmy << "16/12" << QDate(QDate::currentDate().year(), 12, 16);
    QTest::newRow("leap day") << dmy << "29/02/2024" << QDate(2024, 2, 29);
    QTest::newRow("no leap day") << dmy << "29/02/2026" << QDate();
    QTest::newRow("month 13") << dmy << "01/13/2026" << QDate();
    QTest::newRow("ISO is not day first") << dmy << "2026-12-16" << QDate();
    QTest::newRow("four parts") << dmy << "16/12/2026/1" << QDate();
    QTest::newRow("trailing separator") << dmy << "16/12/" << QDate();
    QTest::newRow("one number") << dmy << "16" << QDate();
    QTest::newRow("letters") << dmy << "16/dez/2026" << QDate();
    QTest::newRow("empty") << dmy << "" << QDate();
    QTest::newRow("with a time") << dmy << "16/12/2026 10:00" << QDate();
    QTest::newRow("month first") << "mm/dd/yyyy" << "12/16/2026" << QDate(2026, 12, 16);
    QTest::newRow("year first") << "yyyy/mm/dd" << "2026/12/16" << QDate(2026, 12, 16);
}

// tryTextToDate returns an optional; value_or(QDate()) folds an empty result into the invalid date
// that the rows use for "no date".
void tst_FormatSettings::textToDate()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    FormatSettings fs;
    fs.shortDateFormat = format;
    const auto got = fs.tryTextToDate(text);
    QCOMPARE(got.value_or(QDate()), date);
}

// A time needs at least hours and minutes; seconds, and milliseconds after a '.', are optional,
// and single digits are allowed. An am/pm marker in either case, with or without a blank before
// it, maps to the 24-hour clock: 12 am is hour 0, 12 pm stays 12 and 10 PM is 22. Hour 24, minute
// 61 and pm after hour 13 are refused.
void tst_FormatSettings::textToTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("time");

    QTest::newRow("h:m") << "10:30" << QTime(10, 30);
    QTest::newRow("h:m:s") << "10:30:05" << QTime(10, 30, 5);
    QTest::newRow("milliseconds") << "10:30:05.250" << QTime(10, 30, 5, 250);
    QTest::newRow("single digits") << "9:5:7" << QTime(9, 5, 7);
    QTest::newRow("pm") << "10 PM" << QTime(22, 0);
    QTest::newRow("midnight am") << "12:15 am" << QTime(0, 15);
    QTest::newRow("noon pm") << "12:15pm" << QTime(12, 15);
    QTest::newRow("hour 24") << "24:00" << QTime();
    QTest::newRow("minute 61") << "10:61" << QTime();
    QTest::newRow("hour alone") << "10" << QTime();
    QTest::newRow("13 pm") << "13:00 pm" << QTime();
    QTest::newRow("garbage") << "10:3x" << QTime();
}

void tst_FormatSettings::textToTime()
{
    QFETCH(QString, text);
    QFETCH(QTime, time);
    QCOMPARE(FormatSettings().tryTextToTime(text).value_or(QTime()), time);
}

// tryTextToDateTimeOrIso accepts the settings' own forms, meaning a date, a date and time, or a
// time alone. When those fail it reads ISO 8601 with 'T' or a blank between the date and the time.
// A time alone lands on the day whose day number is zero, and ".5" after the seconds means 500 ms.
// A valid date followed by a bad time is refused as a whole, not read as the date alone.
void tst_FormatSettings::textToDateTimeFallsBackToIso_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("value");

    QTest::newRow("date") << "16/12/2026" << makeDateTime(QDate(2026, 12, 16));
    QTest::newRow("date time") << "16/12/2026 10:30:05" << makeDateTime(QDate(2026, 12, 16), QTime(10, 30, 5));
    QTest::newRow("time only") << "10:30" << makeDateTime(QDate(1899, 12, 30), QTime(10, 30));
    QTest::newRow("ISO date") << "2026-12-16" << makeDateTime(QDate(2026, 12, 16));
    QTest::newRow("ISO T") << "2026-12-16T10:30:00" << makeDateTime(QDate(2026, 12, 16), QTime(10, 30));
    QTest::newRow("ISO blank") << "2026-12-16 10:30:00.5" << makeDateTime(QDate(2026, 12, 16), QTime(10, 30, 0, 500));
    QTest::newRow("bad time") << "16/12/2026 25:00" << QDateTime();
    QTest::newRow("nothing") << "amanhã" << QDateTime();
}

void tst_FormatSettings::textToDateTimeFallsBackToIso()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, value);
    const auto got = FormatSettings().tryTextToDateTimeOrIso(text);
    QCOMPARE(got.value_or(QDateTime()), value);
    // QDateTime equality compares instants, so a result in another time spec that names the same
    // instant would pass the first check. This line pins every parsed value to UTC.
    if (got)
        QCOMPARE(got->timeSpec(), Qt::UTC);
}

// The throwing conversions raise mv::EConvertError wherever the try forms return nothing.
// textToDateTime does not fall back to ISO. "1.23,5" fails because a thousands group needs three
// digits, and the message quotes the rejected text.
void tst_FormatSettings::conversionErrorsNameTheText()
{
    const FormatSettings fs;
    QVERIFY_THROWS_EXCEPTION(mv::EConvertError, fs.textToDate(u"31/02/2026"));
    QVERIFY_THROWS_EXCEPTION(mv::EConvertError, fs.textToTime(u"25:00"));
    QVERIFY_THROWS_EXCEPTION(mv::EConvertError, fs.textToDateTime(u"2026-12-16"));
    try {
        fs.textToFloat(u"1.23,5");
        QFAIL("no error");
    } catch (const mv::EConvertError& e) {
        QCOMPARE(e.message(), QStringLiteral("'1.23,5' não é um valor numérico válido."));
    }
    // The same const object still converts valid text after the failures above.
    QCOMPARE(fs.textToDate(u"01/02/2026"), QDate(2026, 2, 1));
}

// floatToText writes at most 15 significant digits with the settings' decimal separator, no
// trailing zeros and no sign on zero. It switches to an 'E' exponent without '+' or leading zeros
// from 1E15 up and below 0,0001. Rounding at the 15th digit can carry into a new digit, so
// 9.9999999999999995 gives "10".
void tst_FormatSettings::floatText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("decimal comma") << 1234.5 << "1234,5";
    QTest::newRow("fraction") << 0.1 << "0,1";
    QTest::newRow("integer") << 42.0 << "42";
    QTest::newRow("negative") << -3.25 << "-3,25";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("15 digits") << 1.0 / 3.0 << "0,333333333333333";
    QTest::newRow("large") << 1e20 << "1E20";
    QTest::newRow("small") << 1.5e-7 << "1,5E-7";
    // an exact tie past the 15th digit goes away from zero, not to the even digit
    QTest::newRow("tie up") << 10150.26806640625 << "10150,2680664063";
    QTest::newRow("tie negative") << -478.1563720703125 << "-478,156372070313";
    QTest::newRow("carry into a new digit") << 9.9999999999999995 << "10";
    QTest::newRow("last decimal exponent") << 123456789012345.0 << "123456789012345";
    QTest::newRow("first exponent") << 1e15 << "1E15";
    QTest::newRow("last decimal fraction") << 0.0001234 << "0,0001234";
    QTest::newRow("first negative exponent") << 0.00001234 << "1,234E-5";
    QTest::newRow("large exponent") << 1.25e300 << "1,25E300";
    QTest::newRow("subnormal") << 5e-324 << "4,94065645841247E-324";
}

// Compares floatToText with a reference over 200000 values drawn from a fixed seed, so a failure
// reproduces. The reference swaps '.' for ',' and rewrites Qt's exponent through toInt, which
// drops the '+' and the leading zeros: Qt's "1.5e-07" becomes "1,5E-7".
void tst_FormatSettings::floatTextAsQt()
{
    // The digits are Qt's 'g' with 15 significant digits, only the exponent written our way.
    const auto reference = [](double v) {
        QString s = QString::number(v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
        const qsizetype e = s.indexOf(QLatin1Char('e'));
        if (e >= 0) {
            const int exponent = s.mid(e + 1).toInt();
            s = s.left(e) + QLatin1Char('E') + QString::number(exponent);
        }
        return s;
    };
    const FormatSettings fs;
    std::mt19937_64 random(33);
    for (int i = 0; i < 200000; ++i) {
        double v = 0;
        // The four classes of value cycle with i. Raw 64-bit patterns reach subnormals and
        // extremes. Integers below a million divided by 2^0 to 2^19 have short binary fractions
        // that can land exactly on a decimal tie. Cents below a million model money. A 53-bit
        // integer scaled by 2^-100 to 2^99 spreads full-precision mantissas over many exponents.
        switch (i % 4) {
        case 0: { // any bit pattern
            const quint64 bits = random();
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        case 1: v = double(qint64(random() % 2000000) - 1000000) / double(1 << (random() % 20)); break; // ties
        case 2: v = double(random() % 100000000) / 100.0; break; // money
        default: v = std::ldexp(double(random() >> 11), int(random() % 200) - 100); break;
        }
        // NaN, the infinities and both zeros are left out, so only finite non-zero values reach
        // the comparison.
        if (!std::isfinite(v) || v == 0)
            continue;
        // On a mismatch the value is printed with 17 significant digits, enough to pin down the
        // double, next to both texts.
        if (fs.floatToText(v) != reference(v))
            QFAIL(qPrintable(QStringLiteral("%1: %2, Qt %3").arg(v, 0, 'g', 17).arg(fs.floatToText(v), reference(v))));
    }
}

// The per-thread view must follow setCurrent: the calling thread sees the new separator on its
// next read, and so does a thread started afterwards. join() runs before the comparison, so the
// other thread's write to seen is complete when it is read.
void tst_FormatSettings::threadSnapshotFollowsChanges()
{
    const FormatSettings saved = FormatSettings::current();
    QCOMPARE(FormatSettings::currentOfThread().decimalSeparator, saved.decimalSeparator);
    FormatSettings changed = saved;
    changed.decimalSeparator = QLatin1Char('#');
    FormatSettings::setCurrent(changed);
    QCOMPARE(FormatSettings::currentOfThread().decimalSeparator, QLatin1Char('#'));
    QChar seen;
    std::thread other([&seen] { seen = FormatSettings::currentOfThread().decimalSeparator; });
    other.join();
    QCOMPARE(seen, QLatin1Char('#'));
    FormatSettings::setCurrent(saved);
    // After the restore, 1.5 is written with the saved separator, so the thread's view has
    // followed the second change as well.
    QCOMPARE(FormatSettings::currentOfThread().floatToText(1.5), QString(QStringLiteral("1") + saved.decimalSeparator + QStringLiteral("5")));
}

void tst_FormatSettings::floatText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    const FormatSettings fs;
    QCOMPARE(fs.floatToText(value), text);
    // QCOMPARE on doubles is a fuzzy comparison, so reading a 15-digit text back only has to land
    // near the value. value_or(-1) turns a refused text into a failure, since no row expects -1.
    QCOMPARE(fs.tryTextToFloat(text).value_or(-1), value);
}

// Each row fixes the decimal separator, and the thousands separator is the other of '.' and ','.
// Groups after a thousands separator must have exactly three digits, and the separator may neither
// start the number nor follow the decimals. The exponent uses E, and blanks and a sign are
// accepted. A value that overflows to infinity, such as 1E999, is refused.
void tst_FormatSettings::textToFloat_data()
{
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");

    QTest::newRow("comma") << "," << "1234,5" << true << 1234.5;
    QTest::newRow("blanks and sign") << "," << " -0,25 " << true << -0.25;
    QTest::newRow("exponent") << "," << "1,5E3" << true << 1500.0;
    QTest::newRow("thousands") << "," << "1.234,5" << true << 1234.5;
    QTest::newRow("thousand groups, no decimals") << "," << "1.234" << true << 1234.0;
    QTest::newRow("two groups, sign") << "," << "-12.345.678" << true << -12345678.0;
    QTest::newRow("group of two refused") << "," << "12.34" << false << 0.0;
    QTest::newRow("group of four refused") << "," << "1.2345,6" << false << 0.0;
    QTest::newRow("leading separator refused") << "," << ".234" << false << 0.0;
    QTest::newRow("separator after decimals refused") << "," << "1,234.5" << false << 0.0;
    QTest::newRow("fraction only") << "," << ",5" << true << 0.5;
    QTest::newRow("dot is no decimal here") << "," << "1.5" << false << 0.0;
    QTest::newRow("letters") << "," << "12a" << false << 0.0;
    QTest::newRow("empty") << "," << "" << false << 0.0;
    QTest::newRow("infinity") << "," << "1E999" << false << 0.0;
    QTest::newRow("dot settings") << "." << "1.5" << true << 1.5;
    QTest::newRow("comma refused with dot") << "." << "1,5" << false << 0.0;
    QTest::newRow("comma thousands with dot") << "." << "1,234.5" << true << 1234.5;
}

void tst_FormatSettings::textToFloat()
{
    QFETCH(QString, decimal);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    FormatSettings fs;
    fs.decimalSeparator = decimal.front();
    // Deriving the thousands separator from the decimal one keeps each row to a single column and
    // the two separators always distinct.
    fs.thousandSeparator = decimal == QLatin1String(",") ? QLatin1Char('.') : QLatin1Char(',');
    const auto got = fs.tryTextToFloat(text);
    QCOMPARE(got.has_value(), valid);
    if (valid)
        QCOMPARE(*got, value);
}

// A day number counts whole days from the epoch row and adds the time as a fraction, so 06:00 is
// 0.25. Before the epoch the fraction is added away from zero: the previous day at 06:00 is -1 -
// 0.25 = -1.25, not -0.75. The 2000 row gives 36526.
void tst_FormatSettings::dayNumbers_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<double>("number");

    QTest::newRow("epoch") << makeDateTime(QDate(1899, 12, 30)) << 0.0;
    QTest::newRow("epoch morning") << makeDateTime(QDate(1899, 12, 30), QTime(6, 0)) << 0.25;
    QTest::newRow("before epoch") << makeDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    QTest::newRow("1900") << makeDateTime(QDate(1900, 1, 1)) << 2.0;
    QTest::newRow("2000") << makeDateTime(QDate(2000, 1, 1)) << 36526.0;
    QTest::newRow("today noon") << makeDateTime(QDate(2026, 12, 16), QTime(12, 0)) << 46372.5;
}

void tst_FormatSettings::dayNumbers()
{
    QFETCH(QDateTime, value);
    QFETCH(double, number);
    // Both directions are checked on every row, so each row is a round trip.
    QCOMPARE(toDayNumber(value), number);
    QCOMPARE(fromDayNumber(number), value);
}

// 1.9999999999 falls 1e-10 of a day short of the next midnight, which is 1e-10 × 86,400,000 ms =
// about 0.0086 ms, and that gap is rounded away. A time with 999 ms survives the round trip, and a
// bare QDate counts as midnight. NaN and values far outside the span give an invalid QDateTime,
// while 2958465 lands on the last day of year 9999.
void tst_FormatSettings::dayNumberEdges()
{
    // a fraction that rounds to a whole day belongs to the next day
    QCOMPARE(fromDayNumber(1.9999999999), makeDateTime(QDate(1900, 1, 1)));
    const QDateTime withMs = makeDateTime(QDate(2026, 12, 16), QTime(23, 59, 59, 999));
    QCOMPARE(fromDayNumber(toDayNumber(withMs)), withMs);
    QCOMPARE(toDayNumber(QDate(2000, 1, 1)), 36526.0);
    QVERIFY(!fromDayNumber(std::nan("")).isValid());
    QVERIFY(!fromDayNumber(1e300).isValid());
    QVERIFY(!fromDayNumber(-1e7).isValid());
    QCOMPARE(fromDayNumber(2958465.0).date(), QDate(9999, 12, 31));
}

// fromLocale turns a QLocale's formats into the settings' notation: single letters stay single and
// a 12-hour clock becomes am/pm. The locale's date separator goes into dateSeparator while the
// format keeps '/' in its place, as the de_DE row shows.
void tst_FormatSettings::fromLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("dateSeparator");
    QTest::addColumn<QString>("longTime");
    QTest::addColumn<QString>("decimal");

    QTest::newRow("pt_BR") << "pt_BR" << "dd/mm/yyyy" << "/" << "hh:mm:ss" << ",";
    QTest::newRow("en_US") << "en_US" << "m/d/yy" << "/" << "h:mm:ss am/pm" << ".";
    QTest::newRow("de_DE") << "de_DE" << "dd/mm/yy" << "." << "hh:mm:ss" << ",";
}

// The converted format, the separator and QLocale must agree, so writing a date through the
// converted settings gives exactly what QLocale writes with its own short format.
void tst_FormatSettings::fromLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, shortDate);
    QFETCH(QString, dateSeparator);
    QFETCH(QString, longTime);
    QFETCH(QString, decimal);
    const FormatSettings fs = FormatSettings::fromLocale(QLocale(locale));
    QCOMPARE(fs.shortDateFormat, shortDate);
    QCOMPARE(QString(fs.dateSeparator), dateSeparator);
    QCOMPARE(fs.longTimeFormat, longTime);
    QCOMPARE(QString(fs.decimalSeparator), decimal);
    // the round trip through the platform's notation gives the locale's own text
    const QDate d(2026, 1, 5);
    QCOMPARE(fs.dateToText(d), QLocale(locale).toString(d, QLocale(locale).dateFormat(QLocale::ShortFormat)));
}

// The spy is created before any change, so it counts every emission. setCurrent,
// forceStandardDateTimeFormats and resetToSystem add one each, giving 3, and cleanup's setCurrent
// runs only after the count. Forcing installs the fixed day-first date and time formats and
// separators, while the decimal separator matches fromLocale(QLocale::system()).
void tst_FormatSettings::forcingKeepsTheNumbersAndNotifies()
{
    QSignalSpy spy(FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed);
    FormatSettings odd;
    odd.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    odd.dateSeparator = QLatin1Char('-');
    odd.longTimeFormat = QStringLiteral("hh.nn");
    odd.timeSeparator = QLatin1Char('.');
    FormatSettings::setCurrent(odd);
    QCOMPARE(FormatSettings::current().dateToText(QDate(2026, 1, 5)), QStringLiteral("2026-01-05"));

    FormatSettings::forceStandardDateTimeFormats();
    const FormatSettings forced = FormatSettings::current();
    const FormatSettings system = FormatSettings::fromLocale(QLocale::system());
    QCOMPARE(forced.shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    QCOMPARE(forced.longDateFormat, QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    QCOMPARE(forced.dateSeparator, QLatin1Char('/'));
    QCOMPARE(forced.longTimeFormat, QStringLiteral("hh:mm:ss"));
    QCOMPARE(forced.timeSeparator, QLatin1Char(':'));
    QCOMPARE(forced.decimalSeparator, system.decimalSeparator);
    QCOMPARE(forced.dateTimeToText(makeDateTime(QDate(2026, 1, 5), QTime(7, 8, 9))), QStringLiteral("05/01/2026 07:08:09"));
    // longDatePattern is valid input for QLocale::toString: with it, the C locale writes the same
    // day-first text.
    QCOMPARE(QLocale::c().toString(makeDateTime(QDate(2025, 3, 7), QTime(14, 5, 9)), forced.longDatePattern()),
             QStringLiteral("07/03/2025 14:05:09"));

    FormatSettings::resetToSystem();
    QCOMPARE(FormatSettings::current().shortDateFormat, system.shortDateFormat);
    QCOMPARE(spy.count(), 3);
}

QTEST_GUILESS_MAIN(tst_FormatSettings)
#include "tst_formatsettings.moc"

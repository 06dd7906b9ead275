#pragma once
// The program-wide format settings (dates, times, numbers as text) and the conversions that
// fields, filters and parameters make with them. Formats are written in the platform's notation
// ("dd/mm/yyyy", "hh:mm:ss": m after h is minutes, n is minutes too, "/" and ":" stand for the
// separators); qtPattern() translates them for QDate/QTime.
//
// Date-times are naive wall-clock values. Every QDateTime made here has timeSpec Qt::UTC, so that no
// daylight-saving gap (Brazil used to switch at midnight) can move or invalidate a value.

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>
#include <optional>

class QLocale;

namespace mv::data {

struct FormatSettings {
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    /// A date with its time, for the date-time editors' mask.
    QString longDateFormat = QStringLiteral("dd/mm/yyyy hh:mm:ss");
    QChar dateSeparator = QLatin1Char('/');
    QString longTimeFormat = QStringLiteral("hh:mm:ss");
    /// Hours and minutes, for displays that leave the seconds out.
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QChar timeSeparator = QLatin1Char(':');
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    /// Two-digit years fall within this many years before now (or after it).
    int twoDigitYearCenturyWindow = 50;

    /// The pt-BR defaults above.
    static FormatSettings brazilian() { return {}; }
    /// The settings of a locale (the user's regional settings for QLocale::system()).
    static FormatSettings fromLocale(const QLocale& locale);

    /// A snapshot of the program-wide settings; safe from any thread. Take one per batch of
    /// conversions rather than one per value.
    static FormatSettings current();
    /// The program-wide settings as this thread last saw them, refreshed when they change; valid
    /// until the thread's next call. For loops over many values.
    static const FormatSettings& currentOfThread();
    /// Replaces the program-wide settings and notifies FormatSettingsNotifier::changed.
    static void setCurrent(const FormatSettings& settings);
    /// The program-wide settings := the user's regional settings.
    static void resetToSystem();
    /// Reset to the user's regional settings, then force "dd/mm/yyyy", "dd/mm/yyyy hh:mm:ss",
    /// "/", "hh:mm:ss", ":" for the rest of the run (the report generator does this when shown).
    static void forceStandardDateTimeFormats();

    // The program's own convention between text and number values (copies between fields,
    // keys, parameters): locale-free, "." decimals, no grouping, round-trip exact.
    static QString numberToInternalText(double value);
    static std::optional<double> tryInternalTextToNumber(QStringView text);

    /// A platform-notation format as a Qt date/time pattern, with this object's separators.
    QString qtPattern(QStringView platformFormat) const;
    QString shortDatePattern() const { return qtPattern(shortDateFormat); }
    QString longDatePattern() const { return qtPattern(longDateFormat); }
    QString longTimePattern() const { return qtPattern(longTimeFormat); }
    QString shortTimePattern() const { return qtPattern(shortTimeFormat); }

    QString dateToText(QDate date) const;
    QString timeToText(QTime time) const;
    QString shortTimeToText(QTime time) const;
    /// Date, a blank and time; the time is left out at midnight (as the platform does).
    QString dateTimeToText(const QDateTime& value) const;

    /// Lenient reading in the order of shortDateFormat: day, month and year numbers separated by
    /// dateSeparator ('/', '-' and '.' are accepted too), a missing year is this year, two-digit
    /// years use the century window. Empty optional when the text is no date.
    std::optional<QDate> tryTextToDate(QStringView text) const;
    /// Hours[:minutes[:seconds[.milliseconds]]] with timeSeparator, optional AM/PM.
    std::optional<QTime> tryTextToTime(QStringView text) const;
    /// A date, optionally followed by a blank and a time.
    std::optional<QDateTime> tryTextToDateTime(QStringView text) const;
    /// As above, falling back to ISO 8601 ("2026-12-16", "2026-12-16T10:30:00", "2026-12-16 10:30").
    std::optional<QDateTime> tryTextToDateTimeOrIso(QStringView text) const;
    std::optional<QTime> tryTextToTimeOrIso(QStringView text) const;

    /// Throwing forms: mv::EConvertError with a Portuguese message naming the text.
    QDate textToDate(QStringView text) const;
    QTime textToTime(QStringView text) const;
    QDateTime textToDateTime(QStringView text) const;

    /// Up to 15 significant digits, decimalSeparator, no thousand separators ("1234,5").
    QString floatToText(double value) const;
    /// Reads a number as a user writes it with these settings: optional sign, digits with
    /// thousandSeparator between groups of three (all groups or none), decimalSeparator, an
    /// optional exponent, surrounding blanks allowed. Anything else is refused, never guessed:
    /// with "," decimals "1.234" is 1234 and "1.5" is no number.
    std::optional<double> tryTextToFloat(QStringView text) const;
    double textToFloat(QStringView text) const; ///< throws mv::EConvertError
};

/// Emits changed() whenever the program-wide settings are replaced, so that views re-format.
class FormatSettingsNotifier : public QObject {
    Q_OBJECT
public:
    static FormatSettingsNotifier* instance();
Q_SIGNALS:
    void changed();

private:
    FormatSettingsNotifier() = default;
};

/// The platform's date-time number: days since 1899-12-30, the time of day as the fraction
/// (for days before the epoch the fraction still counts forward: -1.25 is 1899-12-29 06:00).
double toDayNumber(const QDateTime& value);
double toDayNumber(QDate date);
QDateTime fromDayNumber(double dayNumber); ///< rounded to the millisecond; timeSpec Qt::UTC

/// A naive date-time (timeSpec Qt::UTC) from a date and a time.
QDateTime makeDateTime(QDate date, QTime time = QTime(0, 0));

} // namespace mv::data

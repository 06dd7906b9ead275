#pragma once
// Dates and times as the database stores them (ISO text: "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss",
// "HH:mm:ss") and as the client's dialect writes them (dd/mm/yyyy, yyyymmdd, styled texts).

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace srv::sql {

/// A naive date and time of day (no time zone); a time alone has the date 1899-12-30.
struct DateTimeValue {
    QDate date;
    QTime time{0, 0};
};

/// Parses ISO text (date, date-time with ' ' or 'T', optional fraction and 'Z'), a time alone,
/// or, by style: -1 any of dd/mm/yyyy[ hh:mm[:ss]] and yyyymmdd[ hh:mm:ss]; 103 dd/mm/yyyy;
/// 3 dd/mm/yy; 112 yyyymmdd; 108 hh:mm:ss. ISO text is accepted whatever the style.
std::optional<DateTimeValue> parseDateText(const QString& text, int style = -1);

/// True for the dd/mm/yyyy[ hh:mm[:ss]] texts users type (and ISO texts).
bool looksLikeDateLiteral(const QString& text);

QString isoDate(const DateTimeValue& v);
QString isoDateTime(const DateTimeValue& v);
QString isoTime(const DateTimeValue& v);

/// The text CONVERT(VARCHAR, value, style) gives; nullopt for a style not supported.
std::optional<QString> formatStyled(const DateTimeValue& v, int style);

/// Days since 1899-12-30 (fraction = time of day), the dialect's numeric view of a date.
double dayNumber(const DateTimeValue& v);
/// nullopt outside years 1 to 9999.
std::optional<DateTimeValue> fromDayNumber(double days);

} // namespace srv::sql

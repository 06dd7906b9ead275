/*
 * Converts caller values held in QVariant into the canonical value of each field type, throwing
 * ECodecError with a message naming the field when a value does not fit. It also reads and writes
 * the fixed ISO texts of dates and times. The to* converters share fromSignedOrUnsigned for
 * integer-like variants and badValue for refusal. For strings, the date converters go through the
 * strict parse* functions; toDate and toDateTime then check the year range of 1 to 9999. Type
 * names map both ways through one table, which typeName indexes by the enum's value.
 */
#include "PacketValues.h"

#include "DateTimeValue.h"

#include <QMetaType>
#include <array>
#include <cmath>
#include <limits>

namespace mv::data::values {

namespace {

struct TypeEntry {
    FieldType type;
    QLatin1StringView name;
};

// Position i must hold the type whose enum value is i, because typeName indexes the table
// directly; typeFromName scans it, so the first entry with a matching name wins.
constexpr std::array<TypeEntry, 18> typeTable{{
    {FieldType::Unknown, QLatin1StringView("Unknown")},
    {FieldType::String, QLatin1StringView("String")},
    {FieldType::WideString, QLatin1StringView("WideString")},
    {FieldType::FixedChar, QLatin1StringView("FixedChar")},
    {FieldType::Memo, QLatin1StringView("Memo")},
    {FieldType::WideMemo, QLatin1StringView("WideMemo")},
    {FieldType::SmallInt, QLatin1StringView("SmallInt")},
    {FieldType::Integer, QLatin1StringView("Integer")},
    {FieldType::LargeInt, QLatin1StringView("LargeInt")},
    {FieldType::Float, QLatin1StringView("Float")},
    {FieldType::Bcd, QLatin1StringView("Bcd")},
    {FieldType::Date, QLatin1StringView("Date")},
    {FieldType::Time, QLatin1StringView("Time")},
    {FieldType::DateTime, QLatin1StringView("DateTime")},
    {FieldType::Boolean, QLatin1StringView("Boolean")},
    {FieldType::Blob, QLatin1StringView("Blob")},
    {FieldType::Graphic, QLatin1StringView("Graphic")},
    {FieldType::DataSet, QLatin1StringView("DataSet")},
}};

// Never returns, which lets the converters end a switch case or function with it and no return
// value.
[[noreturn]] void badValue(const QString& field, const char* expected)
{
    throw ECodecError(QStringLiteral("O valor do campo %1 não é %2.").arg(field, QLatin1StringView(expected)));
}

// Accepts only integer variant types; doubles, strings and bools give false. A ULongLong above the
// qint64 maximum, such as 2^63, gives false rather than wrapping to a negative number.
bool fromSignedOrUnsigned(const QVariant& value, qint64& out)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        out = value.toLongLong();
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        out = static_cast<qint64>(value.toULongLong());
        return true;
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return false;
        out = static_cast<qint64>(u);
        return true;
    }
    default:
        return false;
    }
}


// Reads exactly `width` ASCII digits as a decimal with no sign or spaces, so "0042" with width 4
// gives 42; the caller must have checked that `width` bytes are there.
bool digits(const char* text, int width, int& value)
{
    value = 0;
    for (int i = 0; i < width; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool validYear(QDate date)
{
    return date.year() >= 1 && date.year() <= 9999;
}

} // namespace

// An enum value outside the table falls back to the first entry's name instead of reading past the
// array.
QLatin1StringView typeName(FieldType type)
{
    const auto index = static_cast<std::size_t>(type);
    return index < typeTable.size() ? typeTable[index].name : typeTable[0].name;
}

// Case-sensitive exact match against the table; on false, `type` is left untouched.
bool typeFromName(QStringView name, FieldType& type)
{
    for (const TypeEntry& entry : typeTable)
        if (name == entry.name) {
            type = entry.type;
            return true;
        }
    return false;
}

bool typeFromName(QLatin1StringView name, FieldType& type)
{
    for (const TypeEntry& entry : typeTable)
        if (name == entry.name) {
            type = entry.type;
            return true;
        }
    return false;
}

// Besides empty variants, an invalid QDate, QTime or QDateTime also counts as null, so a
// default-constructed date is treated as null rather than reaching toDate and being refused.
bool isNull(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return true;
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QTime:
        return !value.toTime().isValid();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    default:
        return false;
    }
}

bool isStringType(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::FixedChar:
    case FieldType::Memo:
    case FieldType::WideMemo:
        return true;
    default:
        return false;
    }
}

bool isIntegerType(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::LargeInt;
}

// LargeInt, and any type that is not SmallInt or Integer, always passes because qint64 already
// bounds it; for example, 40000 fails for SmallInt (maximum 32767) but fits Integer.
bool integerFits(qint64 value, FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
        return value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max();
    case FieldType::Integer:
        return value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max();
    default:
        return true;
    }
}

// The cast to int is lossless only once integerFits has passed for that type.
QVariant integerVariant(qint64 value, FieldType type)
{
    if (type == FieldType::SmallInt || type == FieldType::Integer)
        return QVariant(static_cast<int>(value));
    return QVariant(static_cast<qlonglong>(value));
}

// Tries integer variants first, then whole finite doubles and trimmed decimal strings: 3.0 gives
// 3, " 12 " gives 12, and 3.5, "12x" and bools are refused. The type's range check runs last, on
// every accepted path.
qint64 toInteger(const QVariant& value, FieldType type, const QString& field)
{
    qint64 result = 0;
    if (!fromSignedOrUnsigned(value, result)) {
        bool ok = false;
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            const double d = value.toDouble();
            // Only whole numbers inside the range; anything else would be silently truncated.
            ok = std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0;
            result = ok ? static_cast<qint64>(d) : 0;
        } else if (value.typeId() == QMetaType::QString) {
            result = value.toString().trimmed().toLongLong(&ok);
        }
        if (!ok)
            badValue(field, "um número inteiro");
    }
    if (!integerFits(result, type))
        throw ECodecError(QStringLiteral("O valor do campo %1 está fora do intervalo do tipo %2.")
                              .arg(field, typeName(type)));
    return result;
}

double toFloat(const QVariant& value, const QString& field)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            badValue(field, "um número");
        return d;
    }
    default: {
        qint64 i = 0;
        if (!fromSignedOrUnsigned(value, i))
            badValue(field, "um número");
        return static_cast<double>(i);
    }
    }
}

// Besides bool, only the integers 0 and 1 are accepted; 2, doubles and strings such as "true" are
// refused.
bool toBoolean(const QVariant& value, const QString& field)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    qint64 i = 0;
    if (fromSignedOrUnsigned(value, i) && (i == 0 || i == 1))
        return i == 1;
    badValue(field, "verdadeiro ou falso");
}

// Byte arrays are read as UTF-8. Any other type that QVariant can convert to a string, such as a
// number, takes QVariant's own text form.
QString toText(const QVariant& value, const QString& field)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        if (value.canConvert<QString>())
            return value.toString();
        badValue(field, "um texto");
    }
}

// Strings become their UTF-8 bytes; no other type converts.
QByteArray toBytes(const QVariant& value, const QString& field)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::QString:
        return value.toString().toUtf8();
    default:
        badValue(field, "uma sequência de bytes");
    }
}

// A date-time gives just its date part, and a string must be exactly "yyyy-MM-dd". Characters
// outside digits and dashes, including those toLatin1 cannot map, fail parseDate's checks.
QDate toDate(const QVariant& value, const QString& field)
{
    QDate date;
    switch (value.typeId()) {
    case QMetaType::QDate:
        date = value.toDate();
        break;
    case QMetaType::QDateTime:
        date = value.toDateTime().date();
        break;
    case QMetaType::QString: {
        const QByteArray text = value.toString().toLatin1();
        if (!parseDate(text.constData(), text.size(), date))
            badValue(field, "uma data");
        break;
    }
    default:
        badValue(field, "uma data");
    }
    // An invalid QDate reports year 0, so it is refused here as well.
    if (!validYear(date))
        badValue(field, "uma data entre os anos 1 e 9999");
    return date;
}

// A date-time gives its time part; a string must take one of parseTime's two forms.
QTime toTime(const QVariant& value, const QString& field)
{
    QTime time;
    switch (value.typeId()) {
    case QMetaType::QTime:
        time = value.toTime();
        break;
    case QMetaType::QDateTime:
        time = value.toDateTime().time();
        break;
    case QMetaType::QString: {
        const QByteArray text = value.toString().toLatin1();
        if (!parseTime(text.constData(), text.size(), time))
            badValue(field, "uma hora");
        break;
    }
    default:
        badValue(field, "uma hora");
    }
    return time;
}

// A QDateTime is made naive through asNaive, and a bare date becomes naiveDateTime of that date.
// Validity and year are checked together afterwards for every source.
QDateTime toDateTime(const QVariant& value, const QString& field)
{
    QDateTime dateTime;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        dateTime = asNaive(value.toDateTime());
        break;
    case QMetaType::QDate:
        dateTime = naiveDateTime(value.toDate());
        break;
    case QMetaType::QString: {
        const QByteArray text = value.toString().toLatin1();
        if (!parseDateTime(text.constData(), text.size(), dateTime))
            badValue(field, "uma data e hora");
        break;
    }
    default:
        badValue(field, "uma data e hora");
    }
    if (!dateTime.isValid() || !validYear(dateTime.date()))
        badValue(field, "uma data e hora entre os anos 1 e 9999");
    return dateTime;
}

int formatDate(QDate date, char* out)
{
    return writeIsoDate(date, out);
}

int formatTime(QTime time, char* out)
{
    return writeIsoTime(time, out);
}

// Assumes the date fills exactly bytes 0 to 9, puts 'T' at index 10 and the time from index 11,
// and returns 11 plus the time's length; with a 12-character time that is 23, the size the header
// asks `out` to hold.
int formatDateTime(const QDateTime& dateTime, char* out)
{
    formatDate(dateTime.date(), out);
    out[10] = 'T';
    return 11 + formatTime(dateTime.time(), out + 11);
}

// Requires exactly 10 bytes with dashes at indexes 4 and 7. Year 0 fails the y < 1 test, and
// QDate::isValid rejects a month-day such as 02-30.
bool parseDate(const char* text, qsizetype length, QDate& date)
{
    int y = 0, m = 0, d = 0;
    if (length != 10 || text[4] != '-' || text[7] != '-' || !digits(text, 4, y) || !digits(text + 5, 2, m)
        || !digits(text + 8, 2, d) || y < 1 || !QDate::isValid(y, m, d))
        return false;
    date = QDate(y, m, d);
    return true;
}

// Accepts only "HH:mm:ss" (8 bytes) or "HH:mm:ss.zzz" (12 bytes). The length test runs before any
// byte is read, and QTime::isValid then rejects hours above 23 and minutes or seconds above 59.
bool parseTime(const char* text, qsizetype length, QTime& time)
{
    int h = 0, m = 0, s = 0, ms = 0;
    if ((length != 8 && length != 12) || text[2] != ':' || text[5] != ':' || !digits(text, 2, h)
        || !digits(text + 3, 2, m) || !digits(text + 6, 2, s))
        return false;
    if (length == 12 && (text[8] != '.' || !digits(text + 9, 3, ms)))
        return false;
    if (!QTime::isValid(h, m, s, ms))
        return false;
    time = QTime(h, m, s, ms);
    return true;
}

// The length >= 19 test ensures that the date bytes and the 'T' exist before they are read. The
// remainder from index 11 must be 8 or 12 bytes, so only totals of 19 or 23 succeed.
bool parseDateTime(const char* text, qsizetype length, QDateTime& dateTime)
{
    QDate date;
    QTime time;
    if (length < 19 || text[10] != 'T' || !parseDate(text, 10, date) || !parseTime(text + 11, length - 11, time))
        return false;
    dateTime = naiveDateTime(date, time);
    return dateTime.isValid();
}

// Counts only direct DataSet fields, not those inside nested definitions.
int nestedCount(const PacketDef& def)
{
    int count = 0;
    for (const FieldDef& field : def.fields)
        if (field.type == FieldType::DataSet)
            ++count;
    return count;
}

} // namespace mv::data::values

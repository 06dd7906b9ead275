/*
 * Converts QVariant values to the storage type of each field type, and compares stored values. In
 * coerce, nulls and DataSet fields give an invalid QVariant, and a value already of the storage
 * type passes through, a date-time only when it is already naive. Anything else goes to convert,
 * which dispatches on the target type and reads the source through toInteger, toFloat or
 * toDateTime. Failures throw EConvertError naming the value and the field. compare, equal and
 * matchesKey give a three-way order, equality and key matching, with fast paths for same-typed
 * values.
 */
#include "FieldValue.h"

#include "DateTimeValue.h"
#include "Exceptions.h"
#include "FormatSettings.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <cmath>
#include <limits>

namespace mv::data::fieldvalue {

namespace {

// Reads the held value in place, with no conversion; each caller first matches the metaType id to
// T.
template <typename T>
const T& stored(const QVariant& v)
{
    return *static_cast<const T*>(v.constData());
}

template <typename T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Every conversion failure ends here, with the value's text and the field name.
[[noreturn]] void fail(const QVariant& value, const QString& fieldName)
{
    throw EConvertError(QStringLiteral("'%1' não é um valor válido para o campo '%2'")
                            .arg(value.toString(), fieldName));
}

qint64 toInteger(const QVariant& value, const QString& fieldName)
{
    switch (value.metaType().id()) {
    case QMetaType::Int: return stored<int>(value);
    case QMetaType::LongLong: return stored<qlonglong>(value);
    case QMetaType::UInt: return stored<uint>(value);
    case QMetaType::Bool: return stored<bool>(value) ? 1 : 0;
    // Doubles round to the nearest integer, with halves away from zero (2.5 gives 3). Non-finite
    // values and magnitudes above 9.2e18 are refused; that bound is just under the qint64 limit of
    // about 9.22e18.
    case QMetaType::Double: {
        const double d = stored<double>(value);
        if (!std::isfinite(d) || std::abs(d) > 9.2e18)
            fail(value, fieldName);
        return static_cast<qint64>(std::llround(d));
    }
    // Text is trimmed and read as a plain integer, so "1.5" or a grouped number fails.
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = stored<QString>(value).trimmed().toLongLong(&ok);
        if (!ok)
            fail(value, fieldName);
        return n;
    }
    default: {
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        if (!ok)
            fail(value, fieldName);
        return n;
    }
    }
}

double toFloat(const QVariant& value, const QString& fieldName)
{
    switch (value.metaType().id()) {
    case QMetaType::Double: return stored<double>(value);
    case QMetaType::Int: return stored<int>(value);
    case QMetaType::LongLong: return double(stored<qlonglong>(value));
    case QMetaType::QDateTime: return toDayNumber(stored<QDateTime>(value));
    case QMetaType::QDate: return toDayNumber(stored<QDate>(value));
    case QMetaType::QString: {
        // Between the program's own values text carries numbers in the fixed convention; text a
        // user typed goes through Field::setAsString and the format settings instead.
        if (auto d = FormatSettings::tryInternalTextToNumber(stored<QString>(value)))
            return *d;
        fail(value, fieldName);
    }
    default: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            fail(value, fieldName);
        return d;
    }
    }
}

QDateTime toDateTime(const QVariant& value, const QString& fieldName)
{
    switch (value.metaType().id()) {
    // A date-time keeps its date and clock and is only re-marked as naive.
    case QMetaType::QDateTime: return asNaive(stored<QDateTime>(value));
    case QMetaType::QDate: return makeDateTime(stored<QDate>(value));
    case QMetaType::QTime: return makeDateTime(QDate(1899, 12, 30), stored<QTime>(value));
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: return fromDayNumber(toFloat(value, fieldName));
    case QMetaType::QString: {
        const QString& text = stored<QString>(value);
        // Text is tried as a date-time first, then as a bare time; the value is refused only when
        // both fail.
        if (auto dt = FormatSettings::current().tryTextToDateTimeOrIso(text))
            return asNaive(*dt);
        if (auto t = FormatSettings::current().tryTextToTimeOrIso(text))
            return makeDateTime(QDate(1899, 12, 30), *t);
        fail(value, fieldName);
    }
    default: fail(value, fieldName);
    }
}

QVariant convert(const QVariant& value, FieldType type, const QString& fieldName)
{
    switch (type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::FixedChar:
    case FieldType::Memo:
    case FieldType::WideMemo:
        switch (value.metaType().id()) {
        // Doubles become text in the fixed internal convention that toFloat reads back; dates and
        // times use the current format settings.
        case QMetaType::Double: return FormatSettings::numberToInternalText(stored<double>(value));
        case QMetaType::QDateTime: return FormatSettings::current().dateTimeToText(stored<QDateTime>(value));
        case QMetaType::QDate: return FormatSettings::current().dateToText(stored<QDate>(value));
        case QMetaType::QTime: return FormatSettings::current().timeToText(stored<QTime>(value));
        case QMetaType::QByteArray: return QString::fromUtf8(stored<QByteArray>(value));
        default: return value.toString();
        }
    case FieldType::SmallInt:
    case FieldType::Integer: {
        const qint64 n = toInteger(value, fieldName);
        // SmallInt accepts -32768 to 32767, and Integer accepts the int range; e.g. 40000 fails as
        // SmallInt but is stored as int for Integer.
        const qint64 lo = type == FieldType::SmallInt ? -32768 : std::numeric_limits<int>::min();
        const qint64 hi = type == FieldType::SmallInt ? 32767 : std::numeric_limits<int>::max();
        if (n < lo || n > hi)
            fail(value, fieldName);
        return QVariant(int(n));
    }
    case FieldType::LargeInt: return QVariant(qlonglong(toInteger(value, fieldName)));
    case FieldType::Float:
    case FieldType::Bcd: return QVariant(toFloat(value, fieldName));
    case FieldType::Date: return QVariant(toDateTime(value, fieldName).date());
    case FieldType::Time: {
        // Text is read as a time before the date-time path, which would otherwise supply the time
        // part.
        if (value.metaType().id() == QMetaType::QString) {
            if (auto t = FormatSettings::current().tryTextToTimeOrIso(stored<QString>(value)))
                return QVariant(*t);
        }
        return QVariant(toDateTime(value, fieldName).time());
    }
    case FieldType::DateTime: return QVariant(toDateTime(value, fieldName));
    case FieldType::Boolean:
        switch (value.metaType().id()) {
        case QMetaType::QString: {
            // Accepts true, verdadeiro, false and falso ignoring case, and exactly 1 or 0, all
            // after trimming; anything else fails.
            const QString t = stored<QString>(value).trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1")
                || t.compare(QLatin1String("verdadeiro"), Qt::CaseInsensitive) == 0)
                return QVariant(true);
            if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0")
                || t.compare(QLatin1String("falso"), Qt::CaseInsensitive) == 0)
                return QVariant(false);
            fail(value, fieldName);
        }
        // Other types go through toInteger, so 2.4 rounds to 2 and gives true, while 0.4 rounds to
        // 0 and gives false.
        default: return QVariant(toInteger(value, fieldName) != 0);
        }
    case FieldType::Blob:
    case FieldType::Graphic:
        // Text is stored as its UTF-8 bytes.
        if (value.metaType().id() == QMetaType::QString)
            return QVariant(stored<QString>(value).toUtf8());
        if (!value.canConvert<QByteArray>())
            fail(value, fieldName);
        return QVariant(value.toByteArray());
    // DataSet fields hold no value; Unknown keeps whatever came in.
    case FieldType::DataSet: return QVariant();
    case FieldType::Unknown: return value;
    }
    return value;
}

// Both an invalid QVariant and one holding nullptr count as null.
bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.metaType().id() == QMetaType::Nullptr;
}

} // namespace

// 0 marks the types with no storage type: coerce returns DataSet values as null and Unknown values
// unchanged.
int storageTypeId(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::FixedChar:
    case FieldType::Memo:
    case FieldType::WideMemo: return QMetaType::QString;
    case FieldType::SmallInt:
    case FieldType::Integer: return QMetaType::Int;
    case FieldType::LargeInt: return QMetaType::LongLong;
    case FieldType::Float:
    case FieldType::Bcd: return QMetaType::Double;
    case FieldType::Date: return QMetaType::QDate;
    case FieldType::Time: return QMetaType::QTime;
    case FieldType::DateTime: return QMetaType::QDateTime;
    case FieldType::Boolean: return QMetaType::Bool;
    case FieldType::Blob:
    case FieldType::Graphic: return QMetaType::QByteArray;
    case FieldType::DataSet:
    case FieldType::Unknown: return 0;
    }
    return 0;
}

bool isTextType(FieldType type)
{
    return storageTypeId(type) == QMetaType::QString;
}

bool isNumericType(FieldType type)
{
    const int id = storageTypeId(type);
    return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::Double;
}

// Every integer width maps to LargeInt, both float widths map to Float, and any other type maps to
// WideString.
FieldType typeOfValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::Double:
    case QMetaType::Float: return FieldType::Float;
    case QMetaType::QByteArray: return FieldType::Blob;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::Time;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: return FieldType::LargeInt;
    default: return FieldType::WideString;
    }
}

QVariant coerce(const QVariant& value, FieldType type, const QString& fieldName)
{
    if (isNullValue(value) || type == FieldType::DataSet)
        return QVariant();
    const int want = storageTypeId(type);
    const int have = value.metaType().id();
    // A QDateTime is never passed through here, even when it already has the storage type. convert
    // re-marks it naive, so a local-time value comes back with its clock and timeSpec Qt::UTC.
    if (have == want && want != QMetaType::QDateTime)
        return value;
    if (want == 0)
        return value;
    return convert(value, type, fieldName);
}

QVariant coerce(QVariant&& value, FieldType type, const QString& fieldName)
{
    if (isNullValue(value) || type == FieldType::DataSet)
        return QVariant();
    const int want = storageTypeId(type);
    const int have = value.metaType().id();
    // The moving overload also checks the timeSpec, so an already naive date-time is moved through
    // instead of rebuilt.
    if ((have == want && (want != QMetaType::QDateTime || stored<QDateTime>(value).timeSpec() == Qt::UTC))
        || want == 0)
        return std::move(value);
    return convert(value, type, fieldName);
}

int compare(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs)
{
    const bool an = !a.isValid(), bn = !b.isValid();
    // Nulls order first: null against null gives 0, and null against any value gives -1.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const int ta = a.metaType().id();
    if (ta == b.metaType().id()) {
        switch (ta) {
        case QMetaType::QString: {
            const int c = stored<QString>(a).compare(stored<QString>(b), cs);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        case QMetaType::Int: return threeWay(stored<int>(a), stored<int>(b));
        case QMetaType::LongLong: return threeWay(stored<qlonglong>(a), stored<qlonglong>(b));
        case QMetaType::Double: return threeWay(stored<double>(a), stored<double>(b));
        case QMetaType::QDate: return threeWay(stored<QDate>(a), stored<QDate>(b));
        case QMetaType::QTime: return threeWay(stored<QTime>(a), stored<QTime>(b));
        case QMetaType::QDateTime: return threeWay(stored<QDateTime>(a), stored<QDateTime>(b));
        case QMetaType::Bool: return threeWay(stored<bool>(a), stored<bool>(b));
        case QMetaType::QByteArray: {
            const int c = stored<QByteArray>(a).compare(stored<QByteArray>(b));
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        default: break;
        }
    }
    // Mixed or other types use QVariant::compare. When it finds them unordered, the type ids
    // decide, so the result is still -1, 0 or 1 for any pair.
    const auto order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    return threeWay(ta, b.metaType().id());
}

bool equal(const QVariant& a, const QVariant& b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    // Byte arrays are tested for equality directly instead of through the three-way compare.
    if (a.metaType().id() == b.metaType().id() && a.metaType().id() == QMetaType::QByteArray)
        return stored<QByteArray>(a) == stored<QByteArray>(b);
    return compare(a, b) == 0;
}

bool matchesKey(const QVariant& stored_, const QVariant& key, Qt::CaseSensitivity cs, bool partial)
{
    // Null matches only null: a null key never matches a stored value, and a null stored value
    // never matches a key.
    if (!key.isValid() || !stored_.isValid())
        return key.isValid() == stored_.isValid();
    const int t = key.metaType().id();
    // Types must match exactly, so an int key never matches a stored qlonglong of the same number.
    if (t != stored_.metaType().id())
        return false;
    switch (t) {
    case QMetaType::Int: return stored<int>(stored_) == stored<int>(key);
    case QMetaType::LongLong: return stored<qlonglong>(stored_) == stored<qlonglong>(key);
    case QMetaType::QString: {
        const QString& s = stored<QString>(stored_);
        const QString& k = stored<QString>(key);
        // With partial set, the key only needs to be a prefix of the stored text.
        return partial ? s.startsWith(k, cs) : s.compare(k, cs) == 0;
    }
    default: return compare(stored_, key, cs) == 0;
    }
}

} // namespace mv::data::fieldvalue

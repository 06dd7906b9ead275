/*
 * Implements a dataset field: its settings, its binding to a packet column, and typed reads and
 * writes of the active row's value through the owning DataSet's fieldValue, setFieldValue and
 * oldFieldValue. Setters for size, required, read-only and provider flags mark what the window
 * declared, so bindDef, run with the packet's definitions, leaves those alone. Text in and out is
 * built here: valueToText picks a format per field type, local helpers parse and apply float
 * display patterns, and setAsString parses typed text with the current format settings before
 * handing a typed value to the dataset.
 */
#include "Field.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "FieldValue.h"
#include "FormatSettings.h"

#include <algorithm>
#include <cmath>

namespace mv::data {

namespace {

/// A float display pattern: '0' a digit always shown, '#' a digit when needed, ',' grouping,
/// other characters literal. Only the first section (before ';') is used.
struct FloatPattern {
    // maxDecimals counts every digit placeholder after the dot, minDecimals is the position of the
    // last '0' there, and minInt counts the '0's before the dot.
    int minDecimals = 0, maxDecimals = 0, minInt = 0;
    bool grouping = false;
    QString prefix, suffix;
};

// Characters before the first placeholder form the prefix and later ones the suffix. E.g. "R$
// #,##0.00" gives prefix "R$ ", grouping, minInt 1 and 2 decimals fixed; "0.0#" gives minInt 1,
// minDecimals 1 and maxDecimals 2.
FloatPattern parseFloatPattern(const QString& pattern)
{
    FloatPattern fp;
    const QString section = pattern.section(QLatin1Char(';'), 0, 0);
    const int dot = section.indexOf(QLatin1Char('.'));
    bool seenDigit = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        const bool afterDot = dot >= 0 && i > dot;
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenDigit = true;
            if (afterDot) {
                ++fp.maxDecimals;
                if (c == QLatin1Char('0'))
                    fp.minDecimals = fp.maxDecimals;
            } else if (c == QLatin1Char('0')) {
                ++fp.minInt;
            }
        } else if (c == QLatin1Char(',')) {
            fp.grouping = true;
        } else if (c != QLatin1Char('.')) {
            (seenDigit ? fp.suffix : fp.prefix) += c;
        }
    }
    return fp;
}

/// The pattern read last on this thread: a grid formats one column's cells after another.
const FloatPattern& cachedFloatPattern(const QString& pattern)
{
    // thread_local keeps threads from sharing the cache. The returned reference stays valid until
    // this thread asks for another pattern.
    thread_local QString last;
    thread_local FloatPattern parsed;
    thread_local bool valid = false;
    if (!valid || pattern != last) {
        parsed = parseFloatPattern(pattern);
        last = pattern;
        valid = true;
    }
    return parsed;
}

QString formatFloat(double value, const QString& pattern, const FormatSettings& fs)
{
    const FloatPattern& fp = cachedFloatPattern(pattern);
    // Rounded on the absolute value to the most decimals; the sign is decided at the end from the
    // digits shown.
    const QString digits = QString::number(std::abs(value), 'f', fp.maxDecimals);
    const int dot = digits.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? digits : digits.left(dot);
    QStringView frac = dot < 0 ? QStringView() : QStringView(digits).mid(dot + 1);
    // Optional decimals are dropped when they are zero: with "0.0#", 1.5 gives digits "1.50" and
    // frac "5".
    while (frac.size() > fp.minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // With no '0' before the dot, a lone zero integer part is left out when decimals follow, so
    // "#.##" shows 0.5 as the decimal separator followed by 5.
    if (intPart == QLatin1String("0") && fp.minInt == 0 && !frac.isEmpty())
        intPart.clear();
    while (intPart.size() < fp.minInt)
        intPart.prepend(QLatin1Char('0'));
    if (fp.grouping) {
        // Separators are inserted from the right so that earlier positions stay valid: "1234567"
        // gets one at index 4, then one at index 1.
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, fs.thousandSeparator);
    }
    QString out = fp.prefix;
    out.reserve(fp.prefix.size() + intPart.size() + frac.size() + fp.suffix.size() + 2);
    out += intPart;
    if (!frac.isEmpty()) {
        out += fs.decimalSeparator;
        out += frac;
    }
    out += fp.suffix;
    // A minus only where a digit other than zero is shown.
    if (value < 0) {
        const auto nonZero = [](QStringView t) {
            return std::any_of(t.begin(), t.end(), [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
        };
        // E.g. -0.001 with "0.##" shows "0", not "-0", because rounding left no nonzero digit.
        if (nonZero(intPart) || nonZero(frac))
            out.prepend(QLatin1Char('-'));
    }
    return out;
}

} // namespace

Field::Field(DataSet& dataSet, QString name, FieldType type, FieldKind kind, int size)
    : m_dataSet(dataSet), m_name(std::move(name)), m_type(type), m_kind(kind), m_size(size)
{
    // Calculated and lookup kinds start with no provider flags instead of the default pair.
    if (kind != FieldKind::Data)
        m_flags = 0;
}

Field::~Field() = default;

void Field::setSize(int size)
{
    m_size = size;
    // Marks the size as declared so that bindDef keeps it; the setters for required, read-only and
    // provider flags do the same.
    m_declared |= DeclSize;
}

void Field::setDisplayLabel(const QString& label)
{
    m_displayLabel = label;
}

void Field::setVisible(bool visible)
{
    m_visible = visible;
}

void Field::setRequired(bool required)
{
    m_required = required;
    m_declared |= DeclRequired;
}

void Field::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_declared |= DeclReadOnly;
}

void Field::setProviderFlags(ProviderFlags flags)
{
    m_flags = flags;
    m_declared |= DeclFlags;
}

void Field::setDisplayFormat(const QString& format)
{
    m_displayFormat = format;
}

void Field::setDisplayValues(const QString& values)
{
    m_displayValues = values;
}

void Field::setLookup(const QString& keyFields, DataSet* lookupDataSet, const QString& lookupKeyFields,
                      const QString& lookupResultField)
{
    m_keyFields = keyFields;
    m_lookupDataSet = lookupDataSet;
    m_lookupKeyFields = lookupKeyFields;
    m_lookupResultField = lookupResultField;
}

// Type and origin always follow the packet; size, required, read-only and provider flags follow it
// only when the window left them undeclared. The field becomes column-backed, and any calc index
// is dropped.
void Field::bindDef(const FieldDef& def, int column)
{
    m_column = column;
    m_calcIndex = -1;
    m_type = def.type;
    m_origin = def.origin;
    if (!(m_declared & DeclSize))
        m_size = def.size;
    if (!(m_declared & DeclRequired))
        m_required = def.required;
    if (!(m_declared & DeclReadOnly))
        m_readOnly = def.readOnly;
    if (!(m_declared & DeclFlags))
        m_flags = def.flags;
}

// Prefers a nested dataset of the master whose master field name equals this field's name,
// ignoring case. Otherwise it makes one owned by the field on first use, named after the master
// and the field.
DataSet* Field::nestedDataSet()
{
    if (m_type != FieldType::DataSet)
        return nullptr;
    for (DataSet* n : m_dataSet.nestedDataSets())
        if (n->m_masterFieldName.compare(m_name, Qt::CaseInsensitive) == 0)
            return n;
    if (!m_ownNested) {
        m_ownNested = std::make_unique<DataSet>();
        m_ownNested->setObjectName(m_dataSet.objectName() + m_name);
        m_ownNested->setDataSetField(&m_dataSet, m_name);
    }
    // Checked on every call, not only the first: the own dataset is opened whenever the master is
    // active and it is not.
    if (m_dataSet.active() && !m_ownNested->active())
        m_ownNested->open();
    return m_ownNested.get();
}

QVariant Field::value() const
{
    return m_dataSet.fieldValue(*this);
}

void Field::setValue(const QVariant& value)
{
    m_dataSet.setFieldValue(*this, value);
}

QVariant Field::oldValue() const
{
    return m_dataSet.oldFieldValue(*this);
}

QString Field::valueToText(const QVariant& v, bool forDisplay) const
{
    if (!v.isValid())
        return QString();
    // Texts, flags and blobs need no format settings: only numbers and dates take them.
    switch (m_type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        // Integers go through the float pattern as doubles, so grouping and literals apply to them
        // too.
        if (forDisplay && !m_displayFormat.isEmpty())
            return formatFloat(double(v.toLongLong()), m_displayFormat, FormatSettings::currentOfThread());
        return QString::number(v.toLongLong());
    case FieldType::Float:
    case FieldType::Bcd:
        if (forDisplay && !m_displayFormat.isEmpty())
            return formatFloat(v.toDouble(), m_displayFormat, FormatSettings::currentOfThread());
        return FormatSettings::currentOfThread().floatToText(v.toDouble());
    case FieldType::Date:
        if (forDisplay && !m_displayFormat.isEmpty())
            return v.toDate().toString(FormatSettings::currentOfThread().qtPattern(m_displayFormat));
        return FormatSettings::currentOfThread().dateToText(v.toDate());
    case FieldType::Time:
        if (forDisplay && !m_displayFormat.isEmpty())
            return v.toTime().toString(FormatSettings::currentOfThread().qtPattern(m_displayFormat));
        return FormatSettings::currentOfThread().timeToText(v.toTime());
    case FieldType::DateTime:
        if (forDisplay && !m_displayFormat.isEmpty())
            return v.toDateTime().toString(FormatSettings::currentOfThread().qtPattern(m_displayFormat));
        return FormatSettings::currentOfThread().dateTimeToText(v.toDateTime());
    case FieldType::Boolean:
        // With "Sim;Não", true shows the first section and false the second; a pattern with no
        // second section gives empty text for false.
        if (!m_displayValues.isEmpty())
            return m_displayValues.section(QLatin1Char(';'), v.toBool() ? 0 : 1, v.toBool() ? 0 : 1);
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        return forDisplay ? QStringLiteral("(BLOB)") : QString::fromUtf8(v.toByteArray());
    case FieldType::Graphic:
        return forDisplay ? QStringLiteral("(GRAPHIC)") : QString::fromUtf8(v.toByteArray());
    case FieldType::DataSet: return QStringLiteral("(DATASET)");
    default: return v.toString();
    }
}

QString Field::asString() const
{
    return valueToText(value(), false);
}

void Field::setAsString(const QString& text)
{
    // Text types store the text as typed, surrounding spaces included.
    if (fieldvalue::isTextType(m_type)) {
        setValue(text);
        return;
    }
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        setValue(QVariant());
        return;
    }
    // Throws before any setValue, so the stored value stays as it was.
    const auto refuse = [&]() {
        throw EConvertError(QStringLiteral("'%1' não é um valor válido para o campo '%2'").arg(text, displayName()));
    };
    switch (m_type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        const FormatSettings fs = FormatSettings::current();
        const auto d = fs.tryTextToFloat(t);
        // The text must read as a whole number: one read as 12.5 is refused instead of being cut.
        if (!d || *d != std::trunc(*d))
            refuse();
        if (std::abs(*d) < 9.0e15) {
            setValue(qlonglong(*d));
            return;
        }
        // Beyond a double's exact integers: read the digits themselves.
        QString digits = t;
        // Only thousand separators are removed; a decimal separator or exponent makes toLongLong
        // fail, and the text is refused.
        digits.remove(fs.thousandSeparator);
        bool ok = false;
        const qlonglong n = digits.toLongLong(&ok);
        if (!ok)
            refuse();
        setValue(n);
        return;
    }
    case FieldType::Float:
    case FieldType::Bcd: {
        const auto d = FormatSettings::current().tryTextToFloat(t);
        if (!d)
            refuse();
        setValue(*d);
        return;
    }
    // Display texts are matched trimmed and ignoring case; any other text is passed to setValue
    // after trimming.
    case FieldType::Boolean:
        if (!m_displayValues.isEmpty()) {
            if (t.compare(m_displayValues.section(QLatin1Char(';'), 0, 0).trimmed(), Qt::CaseInsensitive) == 0) {
                setValue(true);
                return;
            }
            if (t.compare(m_displayValues.section(QLatin1Char(';'), 1, 1).trimmed(), Qt::CaseInsensitive) == 0) {
                setValue(false);
                return;
            }
        }
        setValue(t);
        return;
    // Other types hand the untrimmed text to setValue.
    default: setValue(text); return;
    }
}

// A null value reads as 0. Any other value goes through coerce, which throws EConvertError when
// the value can't be read as an integer or falls outside the int range.
int Field::asInteger() const
{
    const QVariant v = value();
    return v.isValid() ? fieldvalue::coerce(v, FieldType::Integer, displayName()).toInt() : 0;
}

qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    return v.isValid() ? fieldvalue::coerce(v, FieldType::LargeInt, displayName()).toLongLong() : 0;
}

double Field::asFloat() const
{
    const QVariant v = value();
    return v.isValid() ? fieldvalue::coerce(v, FieldType::Float, displayName()).toDouble() : 0.0;
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    return v.isValid() && fieldvalue::coerce(v, FieldType::Boolean, displayName()).toBool();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    return v.isValid() ? fieldvalue::coerce(v, FieldType::DateTime, displayName()).toDateTime() : QDateTime();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    return v.isValid() ? fieldvalue::coerce(v, FieldType::Blob, displayName()).toByteArray() : QByteArray();
}

QString Field::text() const
{
    QString t = asString();
    // const_cast is needed because the handler takes a mutable Field; it may rewrite t.
    if (onGetText)
        onGetText(const_cast<Field&>(*this), t, false);
    return t;
}

QString Field::displayText() const
{
    QString t = valueToText(value(), true);
    if (onGetText)
        onGetText(const_cast<Field&>(*this), t, true);
    return t;
}

// When onSetText is assigned, setAsString is not called at all.
void Field::setText(const QString& text)
{
    if (onSetText)
        onSetText(*this, text);
    else
        setAsString(text);
}

} // namespace mv::data

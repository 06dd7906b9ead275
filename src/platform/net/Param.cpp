/*
 * Turns a parameter's QVariant value into each typed reading, and moves values to and from their
 * CBOR wire form. Param keeps a value, an assigned flag and an optional callback; every setter
 * marks the parameter assigned, and clear undoes all three. encodeValue picks the CBOR form from
 * the declared type, coercing through QVariant, while decodeValue checks the CBOR item against
 * that type and throws badValue when it does not fit. Date-times travel as text in
 * kDateTimeFormat, with no zone, and come back through naiveFromIsoText.
 */
#include "Param.h"

#include "DateTimeValue.h"
#include "Exceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace mv::net {
namespace {
// Milliseconds and no zone; asString and encodeValue both write a QDateTime in this form.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// The error decodeValue throws when a CBOR item's kind does not match the declared type; the
// message names that type.
ESocketError badValue(ParamType type)
{
    return ESocketError(QStringLiteral("Valor inválido para um parâmetro do tipo %1.").arg(toString(type)));
}
} // namespace

// ServerMethod::execute calls this for Out and Return parameters before each call, so a previous
// answer's value and the assigned flag do not carry over.
void Param::clear()
{
    m_value = QVariant();
    m_callback.reset();
    m_assigned = false;
}

// Any value marks the parameter assigned, a null QVariant included; such a parameter is still
// sent, as CBOR null.
void Param::setValue(const QVariant& value)
{
    m_value = value;
    m_assigned = true;
}

// Forces the type to Callback; the value becomes the parameter's own name, which encodeValue sends
// as text. A null cb leaves no value and the parameter unassigned, so it is not sent.
void Param::setCallback(std::shared_ptr<Callback> cb)
{
    m_type = ParamType::Callback;
    m_callback = std::move(cb);
    m_value = m_callback ? QVariant(m_name) : QVariant();
    m_assigned = static_cast<bool>(m_callback);
}

qint64 Param::asInteger() const
{
    return isNull() ? 0 : m_value.toLongLong();
}

double Param::asDouble() const
{
    return isNull() ? 0.0 : m_value.toDouble();
}

bool Param::asBoolean() const
{
    return !isNull() && m_value.toBool();
}

QString Param::asString() const
{
    if (isNull())
        return {};
    // JSON objects and arrays become compact JSON text, so an object holding a with value 1 gives
    // {"a":1}; other JSON values go through QVariant's text conversion.
    if (m_value.metaType() == QMetaType::fromType<QJsonValue>()) {
        const QJsonValue j = m_value.value<QJsonValue>();
        if (j.isObject())
            return QString::fromUtf8(QJsonDocument(j.toObject()).toJson(QJsonDocument::Compact));
        if (j.isArray())
            return QString::fromUtf8(QJsonDocument(j.toArray()).toJson(QJsonDocument::Compact));
        return j.toVariant().toString();
    }
    if (m_value.typeId() == QMetaType::QDateTime)
        return m_value.toDateTime().toString(kDateTimeFormat);
    return m_value.toString();
}

QDateTime Param::asDateTime() const
{
    if (isNull())
        return {};
    if (m_value.typeId() == QMetaType::QDateTime)
        return mv::data::asNaive(m_value.toDateTime());
    return mv::data::naiveFromIsoText(m_value.toString());
}

QByteArray Param::asStream() const
{
    return isNull() ? QByteArray() : m_value.toByteArray();
}

QJsonValue Param::asJson() const
{
    if (isNull())
        return QJsonValue(QJsonValue::Null);
    if (m_value.metaType() == QMetaType::fromType<QJsonValue>())
        return m_value.value<QJsonValue>();
    // A string holding JSON object or array text is parsed into that structure; any other string,
    // invalid JSON included, falls through and stays a JSON string.
    if (m_value.typeId() == QMetaType::QString) {
        const QJsonDocument doc = QJsonDocument::fromJson(m_value.toString().toUtf8());
        if (doc.isObject())
            return doc.object();
        if (doc.isArray())
            return doc.array();
    }
    return QJsonValue::fromVariant(m_value);
}

// Invalid and null QVariants both become CBOR null before the type is looked at. Other values are
// coerced by QVariant: an Integer parameter holding the string "12" sends 12.
QCborValue encodeValue(ParamType type, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QCborValue(QCborValue::Null);
    switch (type) {
    case ParamType::Integer:
    case ParamType::Int64:
        return QCborValue(value.toLongLong());
    case ParamType::Double:
        return QCborValue(value.toDouble());
    case ParamType::Boolean:
        return QCborValue(value.toBool());
    case ParamType::String:
    // A callback parameter's value is its name (setCallback), sent as text.
    case ParamType::Callback:
        return QCborValue(value.toString());
    case ParamType::DateTime:
        // A date-time given as anything other than QDateTime is sent as its text unchanged.
        if (value.typeId() == QMetaType::QDateTime)
            return QCborValue(value.toDateTime().toString(kDateTimeFormat));
        return QCborValue(value.toString());
    case ParamType::Stream:
        return QCborValue(value.toByteArray());
    case ParamType::Json:
        if (value.metaType() == QMetaType::fromType<QJsonValue>())
            return QCborValue::fromJsonValue(value.value<QJsonValue>());
        return QCborValue::fromJsonValue(QJsonValue::fromVariant(value));
    }
    return QCborValue(QCborValue::Null);
}

// The strict inverse of encodeValue: null or undefined gives an invalid QVariant, which
// Param::isNull reports as null.
QVariant decodeValue(ParamType type, const QCborValue& v)
{
    if (v.isNull() || v.isUndefined())
        return {};
    switch (type) {
    case ParamType::Integer:
    case ParamType::Int64:
        if (!v.isInteger())
            throw badValue(type);
        return QVariant(v.toInteger());
    case ParamType::Double:
        // Integers are accepted for a Double, so CBOR 3 decodes to 3.0.
        if (!v.isDouble() && !v.isInteger())
            throw badValue(type);
        return QVariant(v.toDouble());
    case ParamType::Boolean:
        if (!v.isBool())
            throw badValue(type);
        return QVariant(v.toBool());
    case ParamType::String:
    case ParamType::Callback:
        if (!v.isString())
            throw badValue(type);
        return QVariant(v.toString());
    case ParamType::DateTime: {
        if (!v.isString())
            throw badValue(type);
        const QDateTime dt = mv::data::naiveFromIsoText(v.toString());
        // Text that does not parse to a valid date-time is rejected rather than stored as an
        // invalid QDateTime.
        if (!dt.isValid())
            throw badValue(type);
        return QVariant(dt);
    }
    case ParamType::Stream:
        if (!v.isByteArray())
            throw badValue(type);
        return QVariant(v.toByteArray());
    case ParamType::Json:
        // Any CBOR item is accepted for Json; there is no kind to check.
        return QVariant::fromValue(v.toJsonValue());
    }
    return {};
}

} // namespace mv::net

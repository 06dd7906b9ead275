/*
 * Holds one call's inputs in a hash keyed by upper-cased name and reads them through typed
 * accessors that turn a missing or null value into a default and raise EConvertError for a value
 * that does not convert. Outputs are checked against the method's signature: setOut refuses In and
 * unknown parameters, and outputs() hands the set values back in signature order. Callbacks go
 * through the invoker given at construction.
 */
#include "CallContext.h"

#include "DateTimeValue.h"
#include "Exceptions.h"
#include "MethodRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace srv {
namespace {
const QString kReturn = QStringLiteral("ReturnParameter");

mv::EConvertError badValue(const QString& name, const char* wanted)
{
    return mv::EConvertError(QStringLiteral("Parâmetro %1: valor não é %2.").arg(name, QString::fromUtf8(wanted)));
}
} // namespace

CallContext::CallContext(const Session& session, const MethodInfo& method,
                         const QVector<QPair<QString, MethodValue>>& inputs, CallbackInvoker invoker)
    : m_session(session), m_method(method), m_invoker(std::move(invoker))
{
    // Inputs and every lookup are upper-cased, so names match without regard to case; a name sent
    // twice keeps its last value.
    for (const auto& [name, value] : inputs)
        m_inputs.insert(name.toUpper(), value);
}

const QString& CallContext::methodName() const
{
    return m_method.name;
}

const MethodParam* CallContext::findParam(const QString& name) const
{
    for (const MethodParam& p : m_method.params) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

bool CallContext::has(const QString& name) const
{
    const auto it = m_inputs.constFind(name.toUpper());
    // A parameter sent with a null value counts as absent here, although value() still returns the
    // stored entry.
    return it != m_inputs.constEnd() && !it->isNull();
}

MethodValue CallContext::value(const QString& name) const
{
    const auto it = m_inputs.constFind(name.toUpper());
    if (it != m_inputs.constEnd())
        return *it;
    const MethodParam* p = findParam(name);
    // A name that is neither sent nor in the signature reads as a null String.
    return MethodValue{p ? p->type : ValueType::String, {}};
}

qint64 CallContext::integer(const QString& name) const
{
    const MethodValue v = value(name);
    if (v.isNull())
        return 0;
    bool ok = false;
    // Text converts too: "42" reads as 42, while "abc" raises.
    const qint64 out = v.value.toLongLong(&ok);
    if (!ok)
        throw badValue(name, "inteiro");
    return out;
}

double CallContext::number(const QString& name) const
{
    const MethodValue v = value(name);
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const double out = v.value.toDouble(&ok);
    if (!ok)
        throw badValue(name, "número");
    return out;
}

bool CallContext::boolean(const QString& name) const
{
    const MethodValue v = value(name);
    if (v.isNull())
        return false;
    if (v.value.typeId() == QMetaType::Bool)
        return v.value.toBool();
    bool ok = false;
    const qint64 n = v.value.toLongLong(&ok);
    if (!ok)
        throw badValue(name, "booleano");
    return n != 0;
}

QString CallContext::text(const QString& name) const
{
    const MethodValue v = value(name);
    if (v.isNull())
        return {};
    // Bytes are decoded as UTF-8 instead of going through QVariant's own conversion.
    if (v.value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.value.toByteArray());
    if (v.value.canConvert<QString>())
        return v.value.toString();
    throw badValue(name, "texto");
}

QDateTime CallContext::dateTime(const QString& name) const
{
    const MethodValue v = value(name);
    if (v.isNull())
        return {};
    if (v.value.typeId() == QMetaType::QDateTime)
        return mv::data::asNaive(v.value.toDateTime());
    // Any other value is read as text and parsed as ISO; an invalid result raises.
    const QDateTime dt = mv::data::naiveFromIsoText(v.value.toString());
    if (!dt.isValid())
        throw badValue(name, "data e hora");
    return dt;
}

QByteArray CallContext::stream(const QString& name) const
{
    const MethodValue v = value(name);
    if (v.isNull())
        return {};
    // Only raw bytes are accepted; text is not converted to a stream.
    if (v.value.typeId() != QMetaType::QByteArray)
        throw badValue(name, "fluxo de bytes");
    return v.value.toByteArray();
}

QJsonValue CallContext::json(const QString& name) const
{
    const MethodValue v = value(name);
    if (v.isNull())
        return QJsonValue(QJsonValue::Null);
    if (v.value.metaType() == QMetaType::fromType<QJsonValue>())
        return v.value.value<QJsonValue>();
    // A string holding a JSON object or array is parsed into it, e.g. "[1,2]" becomes an array;
    // any other string falls through to fromVariant and stays a JSON string.
    if (v.value.typeId() == QMetaType::QString) {
        const QJsonDocument doc = QJsonDocument::fromJson(v.value.toString().toUtf8());
        if (doc.isObject())
            return doc.object();
        if (doc.isArray())
            return doc.array();
    }
    return QJsonValue::fromVariant(v.value);
}

bool CallContext::hasCallback(const QString& name) const
{
    const auto it = m_inputs.constFind(name.toUpper());
    // A Callback entry counts only when it carries a non-null value, the callback's name.
    return it != m_inputs.constEnd() && it->type == ValueType::Callback && !it->isNull();
}

QJsonValue CallContext::callback(const QString& name, const QJsonValue& arg)
{
    // Returning true when there is nothing to call lets a method call back unconditionally.
    if (!hasCallback(name) || !m_invoker)
        return QJsonValue(true);
    return m_invoker(name, arg);
}

void CallContext::setOut(const QString& name, const QVariant& value)
{
    const MethodParam* p = findParam(name);
    // The signature is the gate: an unknown name or an In parameter raises, naming the method.
    if (!p || p->dir == ParamDir::In)
        throw mv::EConvertError(QStringLiteral("Método %1 não tem o parâmetro de saída %2.").arg(m_method.name, name));
    // Stored under the signature's spelling, so setOut("x") and setOut("X") set the same output
    // and the later call wins.
    m_outputs.insert(p->name.toUpper(), MethodValue{p->type, value});
}

void CallContext::setReturn(const QVariant& value)
{
    // Works only when the signature lists ReturnParameter with a direction other than In.
    setOut(kReturn, value);
}

QVector<QPair<MethodParam, MethodValue>> CallContext::outputs() const
{
    QVector<QPair<MethodParam, MethodValue>> out;
    // Walking the signature rather than m_outputs gives signature order and pairs each value with
    // its declared parameter.
    for (const MethodParam& p : m_method.params) {
        const auto it = m_outputs.constFind(p.name.toUpper());
        if (it != m_outputs.constEnd())
            out.append({p, *it});
    }
    return out;
}

} // namespace srv

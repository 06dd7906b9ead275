/*
 * Implements the typed readers of a server method's result on top of the platform's returnParam.
 * Each free routine looks the parameter up, treats a missing or null one as no answer, and only
 * then converts it. Each TMvServerMethod member just forwards to the matching routine with itself.
 * The JSON readers build on ReturnParamAsObject, which accepts an object or an array, and then
 * narrow the result, so a missing answer gives nullopt while a wrong JSON shape raises
 * EInvalidCast.
 */
#include "Zarvik.Melvane.ServerMethod.h"

#include "Exceptions.h"

namespace {

// A result the server answered with a value; a null answer counts as none, so a key reader
// never mistakes "no value" for 0.
const mv::net::Param* answered(const mv::net::ServerMethod& method)
{
    const mv::net::Param* p = FindReturnParam(method);
    return p && !p->isNull() ? p : nullptr;
}

// Always throws, naming the method and the shape that was wanted, so callers can use it where a
// return would otherwise be needed.
[[noreturn]] void notJson(const mv::net::ServerMethod& method, const char* expected)
{
    throw mv::EInvalidCast(QStringLiteral("Conversão inválida: o retorno de %1 não é %2 JSON.")
                               .arg(method.methodName(), QString::fromLatin1(expected)));
}

} // namespace

const mv::net::Param* FindReturnParam(const mv::net::ServerMethod& pServerMethod)
{
    return pServerMethod.returnParam();
}

std::optional<QJsonValue> ReturnParamAsObject(const mv::net::ServerMethod& pServerMethod)
{
    const mv::net::Param* p = answered(pServerMethod);
    if (!p)
        return std::nullopt;
    const QJsonValue v = p->asJson();
    // A scalar JSON value (number, string or boolean) raises here rather than being passed on as
    // nullopt.
    if (!v.isObject() && !v.isArray())
        notJson(pServerMethod, "um objeto ou array");
    return v;
}

std::optional<QJsonObject> ReturnParamAsJSonObject(const mv::net::ServerMethod& pServerMethod)
{
    const auto v = ReturnParamAsObject(pServerMethod);
    if (!v)
        return std::nullopt;
    // An array passes ReturnParamAsObject but is refused at this step.
    if (!v->isObject())
        notJson(pServerMethod, "um objeto");
    return v->toObject();
}

qint64 ReturnParamAsInteger(const mv::net::ServerMethod& pServerMethod)
{
    const mv::net::Param* p = answered(pServerMethod);
    // -1 stands for no answer, so a real result of -1 reads the same as a missing one.
    return p ? p->asInteger() : -1;
}

QString ReturnParamAsString(const mv::net::ServerMethod& pServerMethod)
{
    const mv::net::Param* p = answered(pServerMethod);
    return p ? p->asString() : QString();
}

bool ReturnParamAsBoolean(const mv::net::ServerMethod& pServerMethod)
{
    const mv::net::Param* p = answered(pServerMethod);
    // Gives false both when there is no answer and when the answer is false.
    return p && p->asBoolean();
}

const mv::net::Param* TMvServerMethod::GetReturnParam() const
{
    return FindReturnParam(*this);
}

std::optional<QJsonArray> TMvServerMethod::GetReturnParamAsJSonArray() const
{
    const auto v = ReturnParamAsObject(*this);
    if (!v)
        return std::nullopt;
    // An object passes ReturnParamAsObject but is refused here, just as the object reader refuses
    // an array.
    if (!v->isArray())
        notJson(*this, "um array");
    return v->toArray();
}

std::optional<QJsonObject> TMvServerMethod::GetReturnParamAsJSonObject() const
{
    return ReturnParamAsJSonObject(*this);
}

qint64 TMvServerMethod::GetReturnParamAsInteger() const
{
    return ReturnParamAsInteger(*this);
}

QString TMvServerMethod::GetReturnParamAsString() const
{
    return ReturnParamAsString(*this);
}

bool TMvServerMethod::GetReturnParamAsBoolean() const
{
    return ReturnParamAsBoolean(*this);
}

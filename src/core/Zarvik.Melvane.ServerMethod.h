#pragma once
// Typed readers of a server method's result, the parameter "ReturnParameter": free routines that
// work on any server-method object, and the program's server-method class with the same readers.
// A method without a result (or whose answer carried none, or a null one) gives the defaults:
// null, -1, "" and false.

#include "ServerMethod.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

/// The "ReturnParameter" holding the method's answer; nullptr when there is none.
const mv::net::Param* FindReturnParam(const mv::net::ServerMethod& pServerMethod);
/// The JSON value of the result (a JSON text in a string result is parsed); nullopt when missing.
/// EInvalidCast for a result that holds no JSON object or array.
std::optional<QJsonValue> ReturnParamAsObject(const mv::net::ServerMethod& pServerMethod);
/// As ReturnParamAsObject, cast to an object; EInvalidCast for any other JSON value.
std::optional<QJsonObject> ReturnParamAsJSonObject(const mv::net::ServerMethod& pServerMethod);
qint64 ReturnParamAsInteger(const mv::net::ServerMethod& pServerMethod);
QString ReturnParamAsString(const mv::net::ServerMethod& pServerMethod);
bool ReturnParamAsBoolean(const mv::net::ServerMethod& pServerMethod);

/// The server-method object that windows create with a method name and parameters.
class TMvServerMethod : public mv::net::ServerMethod {
    Q_OBJECT
public:
    using mv::net::ServerMethod::ServerMethod;

    const mv::net::Param* GetReturnParam() const;
    /// EInvalidCast when the result is JSON but not an array.
    std::optional<QJsonArray> GetReturnParamAsJSonArray() const;
    std::optional<QJsonObject> GetReturnParamAsJSonObject() const;
    qint64 GetReturnParamAsInteger() const;
    QString GetReturnParamAsString() const;
    bool GetReturnParamAsBoolean() const;
};

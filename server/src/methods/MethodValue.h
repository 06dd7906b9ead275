#pragma once
// Typed values of server-method parameters, as the wire carries them (docs/protocol.md, 3.2).

#include "MethodParamKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace srv {

using ValueType = mv::data::MethodParamType;
using ParamDir = mv::data::MethodParamDir;
using mv::data::toString;
inline bool parseValueType(const QString& text, ValueType& out)
{
    return mv::data::parseMethodParamType(text, out);
}
inline bool parseParamDir(const QString& text, ParamDir& out)
{
    return mv::data::parseMethodParamDir(text, out);
}

/// One value: QVariant holding qint64, double, bool, QString, QDateTime, QByteArray (Stream),
/// QJsonValue (Json) or the callback name (Callback); an invalid QVariant is null/missing.
struct MethodValue {
    ValueType type = ValueType::String;
    QVariant value;

    bool isNull() const { return !value.isValid() || value.isNull(); }
};

/// A parameter of a method's signature.
struct MethodParam {
    QString name;
    ValueType type = ValueType::String;
    ParamDir dir = ParamDir::In;
};

} // namespace srv

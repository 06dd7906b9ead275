#pragma once
// Typed values of server-method parameters, as the wire carries them (docs/protocol.md, 3.2).

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace srv {

enum class ValueType { Integer, Int64, Double, Boolean, String, DateTime, Stream, Json, Callback };
enum class ParamDir { In, Out, InOut, Return };

QString toString(ValueType type);
QString toString(ParamDir dir);
/// Parses the wire names; false when the text names no type or direction.
bool parseValueType(const QString& text, ValueType& out);
bool parseParamDir(const QString& text, ParamDir& out);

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

#pragma once
// Typed parameters of server-method calls (docs/protocol.md, 3.2) and the client callbacks the
// server may call during a call.

#include "MethodParamKind.h"

#include <QByteArray>
#include <QCborValue>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace mv::net {

using ParamType = mv::data::MethodParamType;
using ParamDir = mv::data::MethodParamDir;
using mv::data::toString;
inline bool parseParamType(const QString& text, ParamType& out)
{
    return mv::data::parseMethodParamType(text, out);
}
inline bool parseParamDir(const QString& text, ParamDir& out)
{
    return mv::data::parseMethodParamDir(text, out);
}

/// A client object the server calls back during a call (the upload's progress, for one).
class Callback {
public:
    virtual ~Callback() = default;
    /// Runs on the calling thread inside the call; its answer goes back to the server.
    virtual QJsonValue execute(const QJsonValue& arg) = 0;
};

class Param {
public:
    Param() = default;
    Param(QString name, ParamType type, ParamDir dir = ParamDir::In) : m_name(std::move(name)), m_type(type), m_dir(dir) {}

    const QString& name() const { return m_name; }
    ParamType type() const { return m_type; }
    ParamDir dir() const { return m_dir; }
    void setType(ParamType type) { m_type = type; }
    void setDir(ParamDir dir) { m_dir = dir; }

    /// Set by a setter (or by the server's answer); unset parameters are not sent.
    bool assigned() const { return m_assigned; }
    bool isNull() const { return !m_value.isValid() || m_value.isNull(); }
    void clear();

    /// Stream values are QByteArray, Json values QJsonValue, date-times QDateTime.
    void setValue(const QVariant& value);
    QVariant value() const { return m_value; }

    void setAsInteger(qint64 v) { setValue(QVariant(v)); }
    void setAsDouble(double v) { setValue(QVariant(v)); }
    void setAsBoolean(bool v) { setValue(QVariant(v)); }
    void setAsString(const QString& v) { setValue(QVariant(v)); }
    void setAsDateTime(const QDateTime& v) { setValue(QVariant(v)); }
    void setAsStream(const QByteArray& v) { setValue(QVariant(v)); }
    void setAsJson(const QJsonValue& v) { setValue(QVariant::fromValue(v)); }
    void setCallback(std::shared_ptr<Callback> cb);

    qint64 asInteger() const;  ///< 0 for null
    double asDouble() const;
    bool asBoolean() const;
    QString asString() const;
    QDateTime asDateTime() const;
    QByteArray asStream() const;
    QJsonValue asJson() const; ///< Null for null
    const std::shared_ptr<Callback>& callback() const { return m_callback; }

private:
    QString m_name;
    ParamType m_type = ParamType::String;
    ParamDir m_dir = ParamDir::In;
    QVariant m_value;
    std::shared_ptr<Callback> m_callback;
    bool m_assigned = false;
};

using ParamList = QVector<Param>;

/// The wire form of a value of that type (CBOR null for a null value).
QCborValue encodeValue(ParamType type, const QVariant& value);
/// Back from the wire; raises ESocketError when the CBOR item does not fit the type.
QVariant decodeValue(ParamType type, const QCborValue& value);

} // namespace mv::net

#pragma once
// A server-method call: the method name ("TSMSistema.GetIncremento"), its parameters by name or
// position as the server describes them, execute, and the outputs read back ("ReturnParameter").

#include "Param.h"
#include "SqlConnection.h"

#include <QObject>

namespace mv::net {

class ServerMethod : public QObject {
    Q_OBJECT
public:
    explicit ServerMethod(QObject* parent = nullptr);

    SqlConnection* connection() const { return m_connection; }
    /// The connection must outlive this object. A plain pointer, not a QPointer: a server method
    /// may be made on a pool thread while the UI thread makes its own.
    void setConnection(SqlConnection* connection) { m_connection = connection; }

    QString methodName() const { return m_methodName; }
    /// Sets the name and loads the parameters from the server's signature (opening the connection
    /// when closed); an unknown method raises the server's error.
    void setMethodName(const QString& name);

    ParamList& params() { return m_params; }
    const ParamList& params() const { return m_params; }
    /// EDatabaseError when there is no such parameter.
    Param& paramByName(const QString& name);
    Param& param(int index);
    /// nullptr when absent.
    Param* findParam(const QString& name);
    const Param* findParam(const QString& name) const;
    /// The "ReturnParameter", nullptr when the method has none or the server sent none.
    const Param* returnParam() const;

    /// Sends the set In/InOut/callback parameters; Out/InOut/Return parameters take the answer.
    void execute();

private:
    SqlConnection* m_connection = nullptr;
    QString m_methodName;
    ParamList m_params;
};

} // namespace mv::net

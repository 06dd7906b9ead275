/*
 * Calls a named server method with typed parameters. setMethodName loads the parameter list from
 * the connection's describe, so the connection must be set first and values filled in afterwards.
 * execute sends the assigned input parameters and routes the server's callbacks to the matching
 * Callback objects by name. It then writes each returned value back into its parameter, appending
 * parameters the list does not have.
 */
#include "ServerMethod.h"

#include "Exceptions.h"

#include <QCborArray>

namespace mv::net {
namespace {
// The parameter holding the method's result; it is found case-insensitively like any other.
const QString kReturn = QStringLiteral("ReturnParameter");
}

ServerMethod::ServerMethod(QObject* parent) : QObject(parent) {}

// Replaces the whole parameter list, dropping values already set; the name changes only after
// describe succeeds.
void ServerMethod::setMethodName(const QString& name)
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("%1: conexão com o servidor não definida.").arg(name));
    m_params = m_connection->describe(name).params;
    m_methodName = name;
}

// Linear and case-insensitive; with duplicate names the first one wins.
Param* ServerMethod::findParam(const QString& name)
{
    for (Param& p : m_params) {
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

const Param* ServerMethod::findParam(const QString& name) const
{
    return const_cast<ServerMethod*>(this)->findParam(name);
}

Param& ServerMethod::paramByName(const QString& name)
{
    if (Param* p = findParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parâmetro '%1' não encontrado em %2.").arg(name, m_methodName));
}

Param& ServerMethod::param(int index)
{
    if (index < 0 || index >= m_params.size())
        throw EListError(QStringLiteral("Índice de parâmetro fora dos limites (%1).").arg(index));
    return m_params[index];
}

// Null until a call's answer has assigned the return parameter, since execute clears it first.
const Param* ServerMethod::returnParam() const
{
    const Param* p = findParam(kReturn);
    return p && p->assigned() ? p : nullptr;
}

void ServerMethod::execute()
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("%1: conexão com o servidor não definida.").arg(m_methodName));
    QCborArray sent;
    QHash<QString, std::shared_ptr<Callback>> callbacks;
    for (Param& p : m_params) {
        // Cleared and never sent, so an answer that omits them leaves them null rather than
        // holding a previous call's value.
        if (p.dir() == ParamDir::Out || p.dir() == ParamDir::Return) {
            p.clear();
            continue;
        }
        // Unassigned parameters are left out entirely; an assigned null one is sent as CBOR null.
        if (!p.assigned())
            continue;
        if (p.type() == ParamType::Callback && p.callback())
            callbacks.insert(p.name().toUpper(), p.callback());
        sent.append(QCborMap{{QStringLiteral("name"), p.name()},
                             {QStringLiteral("type"), toString(p.type())},
                             {QStringLiteral("dir"), toString(p.dir())},
                             {QStringLiteral("value"), encodeValue(p.type(), p.value())}});
    }
    const QCborMap request{{QStringLiteral("op"), QStringLiteral("call")},
                           {QStringLiteral("method"), m_methodName},
                           {QStringLiteral("params"), sent}};
    // For a callback name with no registered Callback, the server gets true as the answer.
    const QCborMap result = m_connection->call(request, [&](const QString& param, const QJsonValue& arg) {
        const auto cb = callbacks.value(param.toUpper());
        return cb ? cb->execute(arg) : QJsonValue(true);
    });
    for (const QCborValue& v : result.value(QLatin1String("params")).toArray()) {
        const QCborMap out = v.toMap();
        const QString name = out.value(QLatin1String("name")).toString();
        // A returned parameter missing from the list is appended only when its type and dir both
        // parse; otherwise it is skipped. A decodeValue throw leaves earlier parameters already
        // updated.
        Param* p = findParam(name);
        if (!p) {
            ParamType type{};
            ParamDir dir{};
            if (!parseParamType(out.value(QLatin1String("type")).toString(), type)
                || !parseParamDir(out.value(QLatin1String("dir")).toString(), dir))
                continue;
            m_params.append(Param(name, type, dir));
            p = &m_params.last();
        }
        p->setValue(decodeValue(p->type(), out.value(QLatin1String("value"))));
    }
}

} // namespace mv::net

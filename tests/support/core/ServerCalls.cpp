/*
 * Client objects against a StandInServer: call sets a server method's connection, name and named
 * inputs and executes it, connectAs opens a connection as another user with that user's password
 * digest, and serverClass ties a provider connection to a server class.
 */
#include "ServerCalls.h"

#include "StandInServer.h"

namespace testsupport {

std::unique_ptr<TMvServerMethod> call(mv::net::SqlConnection& connection, const QString& method,
                                      std::initializer_list<std::pair<const char*, QVariant>> inputs)
{
    auto m = std::make_unique<TMvServerMethod>();
    m->setConnection(&connection);
    m->setMethodName(method);
    // Inputs are set in the order given; a repeated name leaves the last value.
    for (const auto& [name, value] : inputs)
        m->paramByName(QString::fromLatin1(name)).setValue(value);
    m->execute();
    return m;
}

std::unique_ptr<mv::net::SqlConnection> connectAs(StandInServer& stand, const QString& user, const QString& password)
{
    auto c = std::make_unique<mv::net::SqlConnection>();
    c->params() = mv::net::SqlConnection::buildParams(QStringLiteral("127.0.0.1"), QStringLiteral("tcp/ip"), stand.port(),
                                                      stand.transportKey(), StandInServer::kCustomerKey, user,
                                                      StandInServer::passwordDigest(password), 50);
    c->open();
    return c;
}

std::unique_ptr<mv::net::ProviderConnection> serverClass(mv::net::SqlConnection& connection, const QString& serverClass)
{
    auto p = std::make_unique<mv::net::ProviderConnection>();
    p->setServerClassName(serverClass);
    p->setConnection(&connection);
    return p;
}

} // namespace testsupport

#pragma once
// Calls of the stand-in's business classes as the windows make them: server methods by name
// with their parameters set by name, connections of other users, and provider connections of
// any server class on a stand-in's connection.

#include "ProviderConnection.h"
#include "SqlConnection.h"
#include "Zarvik.Melvane.ServerMethod.h"

#include <QVariant>
#include <initializer_list>
#include <memory>

class StandInServer;

namespace testsupport {

/// Runs `method` on `connection` with the given inputs; the executed method is returned for its
/// outputs. The server's refusal raises as the client sees it.
std::unique_ptr<TMvServerMethod> call(mv::net::SqlConnection& connection, const QString& method,
                                      std::initializer_list<std::pair<const char*, QVariant>> inputs);

/// A connection to the stand-in logged in as `user` (the row must exist with that password).
std::unique_ptr<mv::net::SqlConnection> connectAs(StandInServer& stand, const QString& user, const QString& password);

/// A provider connection of `serverClass` on `connection`.
std::unique_ptr<mv::net::ProviderConnection> serverClass(mv::net::SqlConnection& connection, const QString& serverClass);

} // namespace testsupport

// Kept apart from Server.cpp so that the transport links without the data side.
#include "DataService.h"
#include "DataServiceBackend.h"
#include "Server.h"

namespace srv {

std::unique_ptr<Server> Server::startInProcess(ServerSettings settings)
{
    settings.validate();
    DataLimits limits;
    limits.pool.statementTimeout = std::chrono::seconds(settings.statementTimeoutSeconds);
    limits.pool.acquireTimeout = std::chrono::seconds(settings.poolWaitSeconds);
    auto server = std::make_unique<Server>(settings, std::make_shared<DataServiceBackend>(settings.databaseFile, limits));
    server->start();
    return server;
}

} // namespace srv

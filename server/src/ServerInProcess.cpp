// Kept apart from Server.cpp so that the transport links without the data side.
#include "DataServiceBackend.h"
#include "Server.h"

namespace srv {

std::unique_ptr<Server> Server::startInProcess(ServerSettings settings)
{
    settings.validate();
    auto server = std::make_unique<Server>(settings, std::make_shared<DataServiceBackend>(settings.databaseFile));
    server->start();
    return server;
}

} // namespace srv

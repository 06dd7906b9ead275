#pragma once
// The stand-in application server: TCP and HTTP listeners (a thread per connection), sessions,
// the method registry and the backend. Starts in-process for tests on free ports.

#include "Backend.h"
#include "MethodRegistry.h"
#include "RequestLog.h"
#include "ServerSettings.h"

#include <memory>

namespace srv {

class Server {
public:
    Server(ServerSettings settings, std::shared_ptr<Backend> backend);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// The server on DataService over settings.databaseFile (created when new), started.
    static std::unique_ptr<Server> startInProcess(ServerSettings settings);

    /// Register methods before start(); the backend's are registered by the constructor.
    MethodRegistry& methods();
    RequestLog& log();
    Backend& backend();
    const ServerSettings& settings() const;

    /// Binds and starts listening; a port 0 picks a free one. Raises mv::Exception on failure.
    void start();
    /// Closes the listeners and every connection, then waits for their threads.
    void stop();
    bool running() const;

    quint16 tcpPort() const;
    quint16 httpPort() const;
    int sessionCount() const;
    /// Connections not logged in yet.
    int pendingConnections() const;
    /// The SHA-256 fingerprint of the certificate the server presents (after start()).
    QString certificateFingerprint() const;
    /// Cuts every open client connection at once (the listeners stay).
    void dropConnections();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace srv

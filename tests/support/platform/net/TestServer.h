#pragma once
// A stand-in server on free loopback ports with a scripted backend: a few users and test
// methods (echo of every type, progress callbacks, a slow counter, a failure), for the
// connection-layer tests.

#include "Backend.h"
#include "Server.h"

#include <QStringList>
#include <atomic>
#include <memory>

namespace testsupport {

inline const QString kCustomerKey = QStringLiteral("000.000.001");
inline const QString kTransportKey = QStringLiteral("Tk7pQ2rXa9LmZ4cW");

/// MD5 of the upper-cased password as 32 upper-case hex digits.
QString passwordDigest(const QString& password);

class FakeBackend : public srv::Backend {
public:
    std::atomic<int> counter{0};
    std::atomic<int> started{0};

    std::optional<srv::LoginUser> authenticate(const QString& userName, const QString& passwordDigest) override;
    mv::data::DataPacket getRecords(const srv::Session& session, const QString& serverClass, const QString& provider,
                                    const QString& commandText, const mv::data::Params& params,
                                    int packetRecords) override;
    /// Leaves out a head the client names, as the real backend does; counts how often.
    QByteArray getRecordsEncoded(const srv::Session& session, const QString& serverClass, const QString& provider,
                                 const QString& commandText, const mv::data::Params& params, int packetRecords,
                                 const QByteArray& knownHead, bool* headOmitted) override;
    std::atomic<int> headsOmitted{0};
    mv::data::ApplyResult applyUpdates(const srv::Session& session, const QString& serverClass,
                                       const QString& provider, const mv::data::Delta& delta, int maxErrors) override;
    qint64 execute(const srv::Session& session, const QString& serverClass, const QString& provider,
                   const QString& commandText, const mv::data::Params& params) override;
    void registerMethods(srv::MethodRegistry& registry) override;
};

class TestServer {
public:
    explicit TestServer(int idleTimeoutSeconds = 300);
    ~TestServer();

    srv::Server& server() { return *m_server; }
    FakeBackend& backend() { return *m_backend; }
    quint16 port(const QString& protocol) const;

    /// The connection lines for a login (defaults: the right keys).
    QStringList params(const QString& protocol, const QString& user = QStringLiteral("JOAO"),
                       const QString& password = QStringLiteral("SENHA1"), const QString& customerKey = kCustomerKey,
                       const QString& transportKey = kTransportKey) const;

private:
    std::shared_ptr<FakeBackend> m_backend;
    std::unique_ptr<srv::Server> m_server;
};

} // namespace testsupport

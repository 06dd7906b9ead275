#pragma once
// A stand-in server on free loopback ports with a scripted backend: a few users and test
// methods (echo of every type, progress callbacks, a slow counter, a failure), for the
// connection-layer tests.

#include "Backend.h"
#include "Server.h"
#include "Socket.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace testsupport {

inline const QString kCustomerKey = QStringLiteral("000.000.001");
inline const QString kTransportKey = QStringLiteral("Tk7pQ2rXa9LmZ4cWv3Nf8Hs1Yd6Bg0Je");

/// MD5 of the upper-cased password as 32 upper-case hex digits.
QString passwordDigest(const QString& password);

class FakeBackend : public srv::Backend {
public:
    std::atomic<int> counter{0};
    /// JOAO's row as the server would find it now: 0 as created, 1 with a new password, 2 inactive.
    std::atomic<int> joaoChange{0};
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
    /// The command text "BLOCOS" answers in three blocks of one row ("1", "2", "3"); with
    /// " FALHA" it fails after two, with " QUEBRADO" the second block is not a packet.
    QByteArray getRecordsInBlocks(const srv::Session& session, const QString& serverClass, const QString& provider,
                                  const QString& commandText, const mv::data::Params& params, int packetRecords,
                                  const QByteArray& knownHead, bool* headOmitted, const BlockSink& sink) override;
    mv::data::ApplyResult applyUpdates(const srv::Session& session, const QString& serverClass,
                                       const QString& provider, const mv::data::Delta& delta, int maxErrors) override;
    qint64 execute(const srv::Session& session, const QString& serverClass, const QString& provider,
                   const QString& commandText, const mv::data::Params& params) override;
    void registerMethods(srv::MethodRegistry& registry) override;
};

/// The server's side of a scripted peer's connection: TLS with the tests' certificate, then (TCP)
/// the client's proof of the transport key, checked.
void acceptTls(mv::net::Socket& socket, bool tcp = true);
/// A raw client connection to a port of ours: TLS checked against the tests' certificate, and
/// over TCP the proof of `transportKey` (none when empty). Returns the proof for HTTP's header.
mv::net::Socket connectTls(quint16 port, bool tcp = true, const QString& transportKey = kTransportKey,
                           QByteArray* proof = nullptr);

/// A whole frame (length, flags, payload) whose compressed payload inflates to `size` copies of
/// `byte`, packed as tightly as zlib can: what an attacker would send.
QByteArray zipBombFrame(quint32 size, char byte);

class TestServer {
public:
    explicit TestServer(int idleTimeoutSeconds = 300);
    /// A server on settings the caller adjusts first (ports, keys and certificate already set).
    explicit TestServer(const std::function<void(srv::ServerSettings&)>& adjust);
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

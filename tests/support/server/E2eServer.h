#pragma once
// The stand-in server on free loopback ports over a fresh database in a temporary folder: the
// built-in schema and seed rows, three users (JOAO active, MARIA inactive, PEDRO without access),
// a test tree of three nested levels (TTESTE_M > TTESTE_D > TTESTE_DD) behind
// TSMTeste.dspArvore, and an empty table of dates and times (TTESTE_DATAS) behind
// TSMTeste.dspDatas.

#include "DatabaseFile.h"
#include "Server.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace e2e {

inline const QString kCustomerKey = QStringLiteral("000.000.001");
inline const QString kTransportKey = QStringLiteral("Qw3rTy7uIo9pAs2DfG5hJk8LzX1cVb4N");

using testsupport::passwordDigest;

class E2eServer {
public:
    E2eServer();
    /// A server on settings the caller adjusts first (ports, keys, certificate already set).
    explicit E2eServer(const std::function<void(srv::ServerSettings&)>& adjust);
    ~E2eServer();

    srv::Server& server() { return *m_server; }
    QString databaseFile() const;
    quint16 port(const QString& protocol) const;
    QStringList params(const QString& protocol, const QString& user = QStringLiteral("JOAO"),
                       const QString& password = QStringLiteral("segredo"),
                       const QString& customerKey = kCustomerKey) const;

    /// One value read straight from the database (NULL as an invalid QVariant).
    QVariant scalar(const QString& sql) const;
    void exec(const QString& sql) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<srv::Server> m_server;
};

} // namespace e2e

#pragma once
// The stand-in server for end-to-end tests of core units: a fresh database in a temporary folder
// with the test's own tables, the test's providers, started on a free loopback port, and one
// client connection that logs in as JOAO (with a server class of the test's providers).

#include "DataPacket.h"
#include "ProviderConnection.h"
#include "ProviderRegistry.h"
#include "Server.h"
#include "SqlConnection.h"

#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>

class TMvClientDataSet;

class StandInServer {
public:
    using Setup = std::function<void(srv::ProviderRegistry& providers, srv::MethodRegistry& methods)>;

    /// Runs `tablesSql` on the new database; `setup` adds the providers of `serverClass` and may
    /// replace server methods before the server starts.
    StandInServer(const QString& serverClass, const QString& tablesSql, const Setup& setup);
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    QString db() const;
    srv::Server& server() { return *m_server; }
    mv::net::SqlConnection& connection() { return m_connection; }
    mv::net::ProviderConnection& serverClass() { return m_serverClass; }

    /// A provider of the test's class over one table ("SELECT * FROM table").
    srv::ProviderDef provider(const QString& name, const QString& table) const;
    /// Binds `cds` as a master on that provider, with NomeTabela `table` and key CODIGO.
    void bind(TMvClientDataSet& cds, const QString& providerName, const QString& table);

    /// Straight to the database file, past the server; raises mv::EDatabaseError on failure.
    void exec(const QString& sql) const;
    /// The first column of the first row (an integer, a text or bytes); null when none.
    QVariant scalar(const QString& sql) const;

private:
    QTemporaryDir m_dir;
    QString m_class;
    std::unique_ptr<srv::Server> m_server;
    mv::net::SqlConnection m_connection;
    mv::net::ProviderConnection m_serverClass;
};

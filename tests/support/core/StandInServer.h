#pragma once
// The stand-in server for end-to-end tests of core units: a fresh database in a temporary folder
// with the test's own tables, the test's providers, started on a free loopback port, and one
// client connection that logs in as JOAO (with a server class of the test's providers). A test
// with users or a backend of its own derives from it and fills the hooks. The tests of windows
// point the program's configuration file at it and log the connection module in through it.

#include "DataPacket.h"
#include "DatabaseFile.h"
#include "ProviderConnection.h"
#include "ProviderRegistry.h"
#include "Server.h"
#include "SqlConnection.h"

#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>

class TMvClientDataSet;

namespace srv {
class DataServiceBackend;
}

class StandInServer {
public:
    using Setup = std::function<void(srv::ProviderRegistry& providers, srv::MethodRegistry& methods)>;

    inline static const QString kCustomerKey = QStringLiteral("000.000.001");
    /// The user connection() logs in as, and its password.
    inline static const QString kUser = QStringLiteral("JOAO");
    inline static const QString kPassword = QStringLiteral("segredo");
    /// What CSENHA.SENHA holds for `password` (the MD5 of its upper case, in hex).
    static QString passwordDigest(const QString& password) { return testsupport::passwordDigest(password); }

    /// Runs `tablesSql` on the new database; `setup` adds the providers of `serverClass` and may
    /// replace server methods before the server starts.
    StandInServer(const QString& serverClass, const QString& tablesSql, const Setup& setup);
    virtual ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    QString db() const;
    srv::Server& server() { return *m_server; }
    quint16 port() const { return m_server->tcpPort(); }
    const QString& transportKey() const { return m_transportKey; }
    mv::net::SqlConnection& connection() { return m_connection; }
    mv::net::ProviderConnection& serverClass() { return m_serverClass; }
    /// Points connection() at the server's current port, which a restart changes.
    void refreshConnectionParams();

    /// A provider of `serverClass` over one table ("SELECT * FROM table").
    static srv::ProviderDef provider(const QString& serverClass, const QString& name, const QString& table);
    /// Nested rows of `table` in the dataset field `field`, linked by `linkField` to the master's CODIGO.
    static srv::DetailDef detail(const QString& field, const QString& table, const QString& linkField,
                                 QVector<srv::DetailDef> details = {});
    /// Binds `cds` as a master on the provider `providerName` of the test's server class, with
    /// NomeTabela `table` and key CODIGO.
    void bind(TMvClientDataSet& cds, const QString& providerName, const QString& table);
    /// Binds `cds`, named `objectName`, to the nested rows of `master`'s dataset field `field`,
    /// with NomeTabela `table` and key CODIGO.
    static void bindNested(TMvClientDataSet& cds, const QString& objectName, TMvClientDataSet& master,
                           const QString& field, const QString& table);

    /// The demo database's rows, as the program's resources ship them; empty when missing.
    static QString demoRows();

    /// The program's configuration file, the one its connection module reads.
    static QString clientConfigFile();
    /// Replaces the program's configuration file with one for this server (or for `porta`, when
    /// given), with the customer key and the user of the last login.
    void writeClientConfig(const QString& chave = kCustomerKey, const QString& usuario = {}, int porta = -1) const;
    /// Writes the configuration and logs the program's connection module in.
    void logInClient(const QString& usuario = kUser, const QString& senha = kPassword) const;
    /// Frees the connection module and removes the configuration file.
    static void logOutClient();

    /// Straight to the database file, past the server; raises mv::EDatabaseError on failure.
    void exec(const QString& sql) const;
    /// The first column of the first row (an integer, a text or bytes); null when none.
    QVariant scalar(const QString& sql) const;

protected:
    /// For a stand-in with its own users or backend: the derived constructor calls start().
    StandInServer(const QString& serverClass, const QString& transportKey);
    void start(const QString& tablesSql, const Setup& setup);

    /// The users of the new database; by default only JOAO, the one connection() logs in as.
    virtual void addUsers();
    /// What the server serves; by default the data side itself.
    virtual std::shared_ptr<srv::Backend> backend(const std::shared_ptr<srv::DataServiceBackend>& data);

private:
    QTemporaryDir m_dir;
    QString m_class;
    QString m_transportKey;
    std::unique_ptr<srv::Server> m_server;
    mv::net::SqlConnection m_connection;
    mv::net::ProviderConnection m_serverClass;
};

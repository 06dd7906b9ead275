/*
 * Runs a real server over a throw-away SQLite file and gives tests a connection logged in as its
 * built-in user. start prepares the file, runs the test's tables SQL, adds that user, then starts
 * the server on a system-chosen port with the test TLS settings and points the connection and the
 * server-class provider at it. Further helpers build provider and detail definitions, bind client
 * datasets to the server class, write the client config file the program reads, and run SQL on the
 * file directly.
 */
#include "StandInServer.h"
#include "../server/TestTls.h"

#include "DataService.h"
#include "DataServiceBackend.h"
#include "Exceptions.h"
#include "SqliteFunctions.h"
#include "UDMClient.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "Zarvik.Melvane.Tipos.h"

#include <QCoreApplication>
#include <QFile>

namespace {

const QString kTransportKey = QStringLiteral("standIn-Chave-Forte-9x7Q2mL4vR8k");

} // namespace

// This constructor starts at once; the two-argument one only stores the class and key, so start
// must run before the server is used.
StandInServer::StandInServer(const QString& serverClass, const QString& tablesSql, const Setup& setup)
    : StandInServer(serverClass, kTransportKey)
{
    start(tablesSql, setup);
}

StandInServer::StandInServer(const QString& serverClass, const QString& transportKey)
    : m_class(serverClass), m_transportKey(transportKey)
{
}

void StandInServer::start(const QString& tablesSql, const Setup& setup)
{
    { srv::DataService create(db()); }
    exec(tablesSql);
    // Users go in after the tables SQL, so SQL such as the demo rows can change the user table
    // before the test user exists.
    addUsers();
    auto data = std::make_shared<srv::DataServiceBackend>(db());
    srv::ServerSettings s;
    // Port 0 lets the system pick a free port; port() reads the chosen one afterwards.
    s.tcpPort = 0;
    s.httpEnabled = false;
    s.customerKey = kCustomerKey;
    s.transportKey = m_transportKey;
    s.databaseFile = db();
    testsupport::useTestTls(s);
    m_server = std::make_unique<srv::Server>(s, backend(data));
    // setup can register extra providers and methods; it runs after the server is built and before
    // it starts.
    if (setup)
        setup(data->service().providers(), m_server->methods());
    m_server->start();

    // The connection params need port(), which is known only once the server has started.
    refreshConnectionParams();
    m_serverClass.setServerClassName(m_class);
    m_serverClass.setConnection(&m_connection);
}

StandInServer::~StandInServer()
{
    // The client connection closes before the server stops; a server that never started has
    // nothing to stop.
    m_connection.close();
    if (m_server)
        m_server->stop();
}

void StandInServer::addUsers()
{
    exec(QStringLiteral("INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, SENHA, SUPER_USUARIO, ACESSO_ZARVIK_MELVANE, "
                        "INATIVO) VALUES (1, 10, '%1', '%2', 0, 1, 0)")
             .arg(kUser, passwordDigest(kPassword)));
}

std::shared_ptr<srv::Backend> StandInServer::backend(const std::shared_ptr<srv::DataServiceBackend>& data)
{
    return data;
}

void StandInServer::refreshConnectionParams()
{
    m_connection.params() =
        mv::net::SqlConnection::buildParams(QStringLiteral("127.0.0.1"), QStringLiteral("tcp/ip"), port(),
                                            m_transportKey, kCustomerKey, kUser, passwordDigest(kPassword), 50);
}

QString StandInServer::db() const
{
    return m_dir.filePath(QStringLiteral("standin.sqlite"));
}

srv::ProviderDef StandInServer::provider(const QString& serverClass, const QString& name, const QString& table)
{
    srv::ProviderDef def;
    def.serverClass = serverClass;
    def.name = name;
    def.sql = QStringLiteral("SELECT * FROM ") + table;
    def.table = table;
    return def;
}

srv::DetailDef StandInServer::detail(const QString& field, const QString& table, const QString& linkField,
                                     QVector<srv::DetailDef> details)
{
    srv::DetailDef d;
    d.field = field;
    d.table = table;
    // The detail's link field joins the master's CODIGO.
    d.link = {{linkField, QStringLiteral("CODIGO")}};
    d.details = std::move(details);
    return d;
}

void StandInServer::bind(TMvClientDataSet& cds, const QString& providerName, const QString& table)
{
    // The object name is "cds" plus the table, so table CLIENTE gives cdsCLIENTE; CODIGO is the
    // increment field for every bound dataset.
    cds.setObjectName(QStringLiteral("cds") + table);
    cds.setRemoteServer(&m_serverClass);
    cds.setProviderName(providerName);
    cds.setNomeTabela(table);
    cds.setNomeCampoInc(QStringLiteral("CODIGO"));
}

void StandInServer::bindNested(TMvClientDataSet& cds, const QString& objectName, TMvClientDataSet& master,
                               const QString& field, const QString& table)
{
    cds.setObjectName(objectName);
    cds.setNomeTabela(table);
    cds.setNomeCampoInc(QStringLiteral("CODIGO"));
    cds.setDataSetField(&master, field);
}

QString StandInServer::demoRows()
{
    QFile f(QStringLiteral(":/zm/schema/demo.sql"));
    // An unreadable resource gives an empty string, which linhasDemo treats as fatal.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString StandInServer::clientConfigFile()
{
    return TClientConfig::ArquivoConfiguracao(QCoreApplication::applicationFilePath());
}

void StandInServer::writeClientConfig(const QString& chave, const QString& usuario, int porta) const
{
    // A file left by an interrupted run would pin another server's certificate.
    QFile::remove(clientConfigFile());
    TClientConfig config{QString()};
    config.SetServer(QStringLiteral("127.0.0.1"));
    config.SetProtocol(QStringLiteral("tcp/ip"));
    // A port below zero means this server's own port.
    config.SetPort(porta < 0 ? port() : porta);
    config.SetChaveTransporte(m_transportKey);
    config.SetChave(chave);
    config.SetUserName(usuario);
    config.SaveToFile(QString());
}

void StandInServer::logInClient(const QString& usuario, const QString& senha) const
{
    // The config is written first, with this server's port and transport key, then the client
    // module is created for that user.
    writeClientConfig();
    CriarDMClient(kCustomerKey, usuario, senha);
}

void StandInServer::logOutClient()
{
    // The client module goes before the config file it was built from.
    DestruirDMClient();
    QFile::remove(clientConfigFile());
}

void StandInServer::exec(const QString& sql) const
{
    // exec and scalar work on the SQLite file itself, not through the server.
    testsupport::execFile(db(), sql);
}

QVariant StandInServer::scalar(const QString& sql) const
{
    return testsupport::scalarFile(db(), sql);
}

/*
 * Builds a real server over a fresh SQLite database in a temporary folder, seeded with the nested
 * TTESTE tables, an empty dates table and three users, and serving two TSMTeste providers on ports
 * the system picks. Tests then reach it by its ports and params(), and read or change the file
 * directly with scalar() and exec(). The schema and rows go in before the Server is created,
 * because the served instance reads the catalogue when it starts.
 */
#include "E2eServer.h"
#include "TestTls.h"

#include "DataService.h"
#include "DataServiceBackend.h"
#include "Exceptions.h"
#include "ProviderRegistry.h"
#include "SqlConnection.h"

namespace e2e {

// Delegates with a no-op adjust, so the defaults stand.
E2eServer::E2eServer() : E2eServer([](srv::ServerSettings&) {}) {}

E2eServer::E2eServer(const std::function<void(srv::ServerSettings&)>& adjust)
{
    // A first open creates the built-in schema; the test tables and users go in before the
    // served instance reads the catalogue.
    { srv::DataService create(databaseFile()); }
    // The CHECK on VAL makes the database refuse a negative value, giving a detail row that can
    // fail on update.
    exec(QStringLiteral(R"(
        CREATE TABLE TTESTE_M (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40) NOT NULL);
        CREATE TABLE TTESTE_D (ID_M INTEGER NOT NULL, ID INTEGER NOT NULL, TXT VARCHAR(40) NOT NULL,
                               PRIMARY KEY (ID_M, ID));
        CREATE TABLE TTESTE_DD (ID_M INTEGER NOT NULL, ID_D INTEGER NOT NULL, ID INTEGER NOT NULL,
                                VAL INTEGER NOT NULL CHECK (VAL >= 0), PRIMARY KEY (ID_M, ID_D, ID));
        INSERT INTO TTESTE_M VALUES (1, 'UM'), (2, 'DOIS'), (3, 'TRES');
        INSERT INTO TTESTE_D VALUES (1, 1, 'A'), (1, 2, 'B'), (2, 1, 'C');
        INSERT INTO TTESTE_DD VALUES (1, 1, 1, 10), (1, 1, 2, 20), (1, 2, 1, 30);
        CREATE TABLE TTESTE_DATAS (ID INTEGER NOT NULL PRIMARY KEY, DT DATETIME, D DATE, T TIME);
    )"));
    // JOAO is active with access; MARIA has INATIVO = 1; PEDRO has ACESSO_ZARVIK_MELVANE = 0.
    const QString users = QStringLiteral(
        "INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, SENHA, SUPER_USUARIO, ACESSO_ZARVIK_MELVANE, INATIVO) VALUES "
        "(1, 10, 'JOAO', '%1', 0, 1, 0), (1, 11, 'MARIA', '%2', 0, 1, 1), (1, 12, 'PEDRO', '%3', 0, 0, 0)");
    // Stored as passwordDigest gives them, an MD5 of the upper-cased password, which is what
    // params() sends at login.
    exec(users.arg(passwordDigest(QStringLiteral("segredo")), passwordDigest(QStringLiteral("maria")),
                   passwordDigest(QStringLiteral("pedro"))));

    auto backend = std::make_shared<srv::DataServiceBackend>(databaseFile());
    srv::DetailDef dd;
    dd.field = QStringLiteral("qryTTESTE_DD");
    dd.table = QStringLiteral("TTESTE_DD");
    // Each pair joins a TTESTE_DD column to a TTESTE_D column: ID_M to ID_M and ID_D to the middle
    // row's ID.
    dd.link = {{QStringLiteral("ID_M"), QStringLiteral("ID_M")}, {QStringLiteral("ID_D"), QStringLiteral("ID")}};
    srv::DetailDef d;
    d.field = QStringLiteral("qryTTESTE_D");
    d.table = QStringLiteral("TTESTE_D");
    d.link = {{QStringLiteral("ID_M"), QStringLiteral("ID")}};
    // Nesting dd inside d, and d inside tree, gives the three levels M > D > DD.
    d.details = {dd};
    srv::ProviderDef tree;
    tree.serverClass = QStringLiteral("TSMTeste");
    tree.name = QStringLiteral("dspArvore");
    tree.sql = QStringLiteral("SELECT * FROM TTESTE_M ORDER BY ID");
    tree.table = QStringLiteral("TTESTE_M");
    tree.details = {d};
    backend->service().providers().add(tree);
    srv::ProviderDef dates;
    dates.serverClass = QStringLiteral("TSMTeste");
    dates.name = QStringLiteral("dspDatas");
    dates.sql = QStringLiteral("SELECT * FROM TTESTE_DATAS ORDER BY ID");
    dates.table = QStringLiteral("TTESTE_DATAS");
    backend->service().providers().add(dates);

    srv::ServerSettings s;
    // Port 0 lets the system choose free ports; port() reads the ones actually bound.
    s.tcpPort = 0;
    s.httpPort = 0;
    s.customerKey = kCustomerKey;
    s.transportKey = kTransportKey;
    s.databaseFile = databaseFile();
    // The certificate is set before adjust so a test can still replace it.
    testsupport::useTestTls(s);
    adjust(s);
    m_server = std::make_unique<srv::Server>(s, backend);
    m_server->start();
}

// m_server is declared after m_dir, so the server shuts down before the folder and its database
// are removed.
E2eServer::~E2eServer() = default;

QString E2eServer::databaseFile() const
{
    return m_dir.filePath(QStringLiteral("zm.sqlite"));
}

quint16 E2eServer::port(const QString& protocol) const
{
    // Any protocol other than "http" gets the TCP port.
    return protocol == QLatin1String("http") ? m_server->httpPort() : m_server->tcpPort();
}

QStringList E2eServer::params(const QString& protocol, const QString& user, const QString& password,
                              const QString& customerKey) const
{
    // The user name is upper-cased and the password digested the same way the stored rows were;
    // the transport key is always the server's own.
    return mv::net::SqlConnection::buildParams(QStringLiteral("127.0.0.1"), protocol, port(protocol), kTransportKey,
                                               customerKey, user.toUpper(), passwordDigest(password), 50);
}

QVariant E2eServer::scalar(const QString& sql) const
{
    // Reads the file directly, not through the running server.
    return testsupport::scalarFile(databaseFile(), sql);
}

void E2eServer::exec(const QString& sql) const
{
    testsupport::execFile(databaseFile(), sql);
}

} // namespace e2e

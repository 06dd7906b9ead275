#include "StandInServer.h"

#include "DataService.h"
#include "DataServiceBackend.h"
#include "Exceptions.h"
#include "SqliteFunctions.h"
#include "Zarvik.Melvane.ClientDataSet.h"

#include <QCryptographicHash>

#include <sqlite3.h>

namespace {

const QString kTransportKey = QStringLiteral("standIn-Chave-16");
const QString kUser = QStringLiteral("JOAO");
const QString kPassword = QStringLiteral("segredo");

/// An open database handle, closed on every path.
struct Database {
    sqlite3* handle = nullptr;
    explicit Database(const QString& file)
    {
        if (sqlite3_open(file.toUtf8().constData(), &handle) != SQLITE_OK)
            throw mv::EDatabaseError(QStringLiteral("cannot open %1").arg(file));
        // The server's collation, which its own tables declare.
        srv::sql::registerFunctions(handle);
        // The server may hold the file meanwhile (a backend of a test writes while it logs in).
        sqlite3_busy_timeout(handle, 5000);
    }
    ~Database() { sqlite3_close(handle); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
};

} // namespace

QString StandInServer::passwordDigest(const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUpper().toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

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
    addUsers();
    auto data = std::make_shared<srv::DataServiceBackend>(db());
    srv::ServerSettings s;
    s.tcpPort = 0;
    s.httpEnabled = false;
    s.customerKey = kCustomerKey;
    s.transportKey = m_transportKey;
    s.databaseFile = db();
    m_server = std::make_unique<srv::Server>(s, backend(data));
    if (setup)
        setup(data->service().providers(), m_server->methods());
    m_server->start();

    refreshConnectionParams();
    m_serverClass.setServerClassName(m_class);
    m_serverClass.setConnection(&m_connection);
}

StandInServer::~StandInServer()
{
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
    d.link = {{linkField, QStringLiteral("CODIGO")}};
    d.details = std::move(details);
    return d;
}

void StandInServer::bind(TMvClientDataSet& cds, const QString& providerName, const QString& table)
{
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

void StandInServer::exec(const QString& sql) const
{
    Database db(this->db());
    char* err = nullptr;
    const int rc = sqlite3_exec(db.handle, sql.toUtf8().constData(), nullptr, nullptr, &err);
    const QString message = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        throw mv::EDatabaseError(message);
}

QVariant StandInServer::scalar(const QString& sql) const
{
    Database db(this->db());
    sqlite3_stmt* st = nullptr;
    QVariant out;
    if (sqlite3_prepare_v2(db.handle, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw mv::EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db.handle)));
    if (sqlite3_step(st) == SQLITE_ROW) {
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER: out = qint64(sqlite3_column_int64(st, 0)); break;
        case SQLITE_BLOB:
            out = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
            break;
        default: out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
    }
    sqlite3_finalize(st);
    return out;
}

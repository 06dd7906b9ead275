/*
 * Prepares a throwaway database setup for server tests: a temporary folder, the built-in schema,
 * internal and seed scripts from resources, and a generated script with three linked test tables,
 * their rows and four users. The script list goes to DataService together with path(), and each
 * open() gives a new service with the test provider tree registered. exec and scalar reach the
 * same file directly, outside any service.
 */
#include "TestDatabase.h"

#include "Exceptions.h"
#include "ProviderRegistry.h"
#include "SqliteFunctions.h"

#include <QCryptographicHash>
#include <QFile>
#include <sqlite3.h>

namespace srv::test {

namespace {
// Triggers refuse an item without its master, a subitem without its item, deleting a master that
// still has items, and deleting master CODIGO 1, so a wrong apply order fails. Master 2 of company
// 1 fills every column except FOTO and owns items 1 and 2; subitems 1 and 2 hang under its item 1.
const char* const kTestTables = R"sql(
CREATE TABLE IF NOT EXISTS TZM_TESTE_MESTRE (COD_EMPRESA INTEGER NOT NULL, CODIGO INTEGER NOT NULL,
  NOME VARCHAR(40) NOT NULL, APELIDO NVARCHAR(40), SIGLA CHAR(3), OBS TEXT, VALOR DECIMAL(12,2), PESO REAL,
  QTDE SMALLINT, TOTAL BIGINT, DATA DATE, HORA TIME, MOMENTO DATETIME, FOTO IMAGE, ARQUIVO BLOB,
  PRIMARY KEY (COD_EMPRESA, CODIGO));
CREATE TABLE IF NOT EXISTS TZM_TESTE_ITEM (COD_EMPRESA INTEGER NOT NULL, COD_MESTRE INTEGER NOT NULL,
  CODIGO INTEGER NOT NULL, DESCRICAO VARCHAR(40) NOT NULL, PRIMARY KEY (COD_EMPRESA, COD_MESTRE, CODIGO));
CREATE TABLE IF NOT EXISTS TZM_TESTE_SUBITEM (COD_EMPRESA INTEGER NOT NULL, COD_MESTRE INTEGER NOT NULL,
  COD_ITEM INTEGER NOT NULL, CODIGO INTEGER NOT NULL, TEXTO VARCHAR(40),
  PRIMARY KEY (COD_EMPRESA, COD_MESTRE, COD_ITEM, CODIGO));
-- Make the resolver's order observable: details need their master, a master goes after its details.
CREATE TRIGGER IF NOT EXISTS TZM_TESTE_ITEM_MESTRE BEFORE INSERT ON TZM_TESTE_ITEM
  WHEN NOT EXISTS (SELECT 1 FROM TZM_TESTE_MESTRE WHERE COD_EMPRESA = NEW.COD_EMPRESA AND CODIGO = NEW.COD_MESTRE)
  BEGIN SELECT RAISE(ABORT, 'item sem mestre'); END;
CREATE TRIGGER IF NOT EXISTS TZM_TESTE_SUBITEM_ITEM BEFORE INSERT ON TZM_TESTE_SUBITEM
  WHEN NOT EXISTS (SELECT 1 FROM TZM_TESTE_ITEM WHERE COD_EMPRESA = NEW.COD_EMPRESA AND COD_MESTRE = NEW.COD_MESTRE
                   AND CODIGO = NEW.COD_ITEM)
  BEGIN SELECT RAISE(ABORT, 'subitem sem item'); END;
CREATE TRIGGER IF NOT EXISTS TZM_TESTE_MESTRE_ITENS BEFORE DELETE ON TZM_TESTE_MESTRE
  WHEN EXISTS (SELECT 1 FROM TZM_TESTE_ITEM WHERE COD_EMPRESA = OLD.COD_EMPRESA AND COD_MESTRE = OLD.CODIGO)
  BEGIN SELECT RAISE(ABORT, 'mestre com itens'); END;
CREATE TRIGGER IF NOT EXISTS TZM_TESTE_MESTRE_PROTEGIDO BEFORE DELETE ON TZM_TESTE_MESTRE
  WHEN OLD.CODIGO = 1 BEGIN SELECT RAISE(ABORT, 'Não é possivel excluir o SERVIÇO DE TERCEIROS'); END;
INSERT INTO TZM_TESTE_MESTRE (COD_EMPRESA, CODIGO, NOME, APELIDO, SIGLA, OBS, VALOR, PESO, QTDE, TOTAL, DATA, HORA,
  MOMENTO, ARQUIVO) VALUES
  (1, 1, 'SERVIÇO DE TERCEIROS', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (1, 2, 'MOLDE', 'Molde grande', 'MLD', 'observação longa', 12.5, 3.25, 7, 5000000000, '2026-03-15', '08:30:00',
   '2026-03-15 08:30:15', X'00FF10'),
  (1, 3, 'MATRIZ', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (2, 10, 'OUTRA EMPRESA', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO TZM_TESTE_ITEM VALUES (1, 2, 1, 'ITEM A'), (1, 2, 2, 'ITEM B'), (1, 3, 1, 'ITEM C');
INSERT INTO TZM_TESTE_SUBITEM VALUES (1, 2, 1, 1, 'SUB 1'), (1, 2, 1, 2, 'SUB 2');
)sql";

// Each user gets one INSERT OR REPLACE row in company 1. For Joao the values are (9002, 1, 'JOAO',
// passwordDigest("senha2"), 0, 1, 0, 'API9002', 'Usuário JOAO'), because %1 appears twice and both
// places are filled with the code.
QString usersSql()
{
    QString sql;
    for (const TestUser& u : {Admin, Joao, Inativo, SemAcesso}) {
        // Only Admin is a super user, only Inativo is inactive, and every user except SemAcesso
        // has access.
        const bool admin = u.code == Admin.code;
        const bool inactive = u.code == Inativo.code;
        const bool access = u.code != SemAcesso.code;
        sql += QStringLiteral("INSERT OR REPLACE INTO CSENHA (CODIGO, COD_EMPRESA, NOME, SENHA, SUPER_USUARIO, "
                              "ACESSO_ZARVIK_MELVANE, INATIVO, CHAVE_API, NOME_COMPLETO) VALUES "
                              "(%1, 1, '%2', '%3', %4, %5, %6, 'API%1', 'Usuário %2');\n")
                   .arg(u.code)
                   .arg(QString::fromLatin1(u.name), passwordDigest(QString::fromLatin1(u.password)))
                   .arg(admin ? 1 : 0)
                   .arg(access ? 1 : 0)
                   .arg(inactive ? 1 : 0);
    }
    return sql;
}

void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    // WriteOnly truncates an existing file; a failed open or write raises mv::EFCreateError.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
        throw mv::EFCreateError(QStringLiteral("Não foi possível gravar ") + path);
}
} // namespace


Session sessionFor(const TestUser& user)
{
    Session s;
    // The id is "test-" plus the code, for example "test-9003".
    s.id = QStringLiteral("test-") + QString::number(user.code);
    s.userName = QString::fromLatin1(user.name);
    s.userCode = user.code;
    s.administrator = user.code == Admin.code;
    // Both the inactive user and the one without access get a restricted session.
    s.restricted = user.code == Inativo.code || user.code == SemAcesso.code;
    return s;
}

void addTestProviders(ProviderRegistry& registry)
{
    // Each link pair names the detail's column first and its parent's column second, so COD_ITEM
    // of a subitem matches CODIGO of an item.
    const auto pair = [](const char* a, const char* b) { return QPair<QString, QString>(QString::fromLatin1(a), QString::fromLatin1(b)); };
    DetailDef sub{.field = QStringLiteral("qrySubItens"),
                  .table = QStringLiteral("TZM_TESTE_SUBITEM"),
                  .link = {pair("COD_EMPRESA", "COD_EMPRESA"), pair("COD_MESTRE", "COD_MESTRE"), pair("COD_ITEM", "CODIGO")}};
    DetailDef items{.field = QStringLiteral("qryItens"),
                    .table = QStringLiteral("TZM_TESTE_ITEM"),
                    .link = {pair("COD_EMPRESA", "COD_EMPRESA"), pair("COD_MESTRE", "CODIGO")},
                    .details = {sub}};
    // The master query is filtered by the COD_EMPRESA parameter, defined as an integer with value
    // 1, so company 2's row is left out under that value.
    registry.add(ProviderDef{
        .serverClass = QStringLiteral("TSMTeste"),
        .name = QStringLiteral("dspCadastro"),
        .sql = QStringLiteral("SELECT * FROM TZM_TESTE_MESTRE WHERE COD_EMPRESA = :COD_EMPRESA ORDER BY CODIGO"),
        .params = {mv::data::Param{QStringLiteral("COD_EMPRESA"), mv::data::FieldType::Integer, 1}},
        .table = QStringLiteral("TZM_TESTE_MESTRE"),
        .details = {items},
    });
}

TestDatabase::TestDatabase()
{
    if (!m_dir.isValid())
        throw mv::EFCreateError(QStringLiteral("Não foi possível criar a pasta temporária do teste."));
    // The built-in scripts come first and the generated extras last, so the extras run after the
    // built-in schema and seed.
    for (const char* name : {"schema.sql", "internal.sql", "seed.sql"})
        m_scripts << QStringLiteral(":/zm/schema/") + QLatin1String(name);
    const QString extras = m_dir.filePath(QStringLiteral("test-extras.sql"));
    writeFile(extras, QString::fromUtf8(kTestTables) + usersSql());
    m_scripts << extras;
}

std::unique_ptr<DataService> TestDatabase::open() const
{
    // Each call builds a separate service on the same file and script list.
    auto service = std::make_unique<DataService>(path(), m_scripts);
    addTestProviders(service->providers());
    return service;
}

void TestDatabase::exec(const QString& sql) const
{
    testsupport::execFile(path(), sql);
}

QVariant TestDatabase::scalar(const QString& sql) const
{
    return testsupport::scalarFile(path(), sql);
}

} // namespace srv::test

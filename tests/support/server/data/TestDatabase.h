#pragma once
// A fresh stand-in database in a temporary folder, for the server's tests: the built-in schema
// and seed rows, a master/detail/sub-detail test trio served by the provider
// TSMTeste.dspCadastro, and four users.

#include "DataService.h"
#include "DatabaseFile.h"
#include "Session.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace srv {
class ProviderRegistry;
}

namespace srv::test {

struct TestUser {
    qint64 code;
    const char* name;
    const char* password;  ///< as typed; the client sends passwordDigest(password)
};
inline constexpr TestUser Admin{9001, "CHEFE", "segredo1"};
inline constexpr TestUser Joao{9002, "JOAO", "senha2"};          ///< ordinary user with access
inline constexpr TestUser Inativo{9003, "MARIA", "senha3"};      ///< INATIVO = 1
inline constexpr TestUser SemAcesso{9004, "PEDRO", "senha4"};    ///< ACESSO_ZARVIK_MELVANE = 0

using testsupport::passwordDigest;

/// The session the server would open for that user.
Session sessionFor(const TestUser& user);

/// TSMTeste.dspCadastro over TZM_TESTE_MESTRE → qryItens (TZM_TESTE_ITEM) → qrySubItens
/// (TZM_TESTE_SUBITEM), linked by COD_EMPRESA and the master's CODIGO at each level.
void addTestProviders(ProviderRegistry& registry);

class TestDatabase {
public:
    TestDatabase();
    QString path() const { return m_dir.filePath(QStringLiteral("zm-test.db")); }
    /// Scripts to create the database from, in order.
    QStringList scripts() const { return m_scripts; }
    /// A service on a new database with the test providers added.
    std::unique_ptr<DataService> open() const;
    /// Runs server SQL on the database outside any service (arranging rows, checking results).
    void exec(const QString& sql) const;
    /// The first column of the first row of a query, null when there is no row.
    QVariant scalar(const QString& sql) const;

private:
    QTemporaryDir m_dir;
    QStringList m_scripts;
};

} // namespace srv::test

#pragma once
// The business server classes the client's windows call (TSMUsuario, TSMGrupoRecurso, TSMProjeto,
// TSMDashboardProducao, the simple registers, ...): their providers and methods, registered from here at start-up. Each
// class has its own file (SMProjeto.cpp, SMUsuario.cpp, ...); docs/protocol.md lists what they do.

#include "MethodRegistry.h"
#include "ProviderRegistry.h"

#include <QDateTime>

struct sqlite3;

namespace srv {

class ConnectionPool;
class Schema;

/// The providers of every business class.
void registerServerClassProviders(ProviderRegistry& registry);
/// The methods of every business class; the pool and schema must outlive the registry's use.
void registerServerClassMethods(MethodRegistry& registry, ConnectionPool& pool, const Schema& schema);

namespace classes {

/// The one company every window works in.
inline constexpr qint64 kCompany = 1;

inline MethodParam in(const char* name, ValueType type = ValueType::String)
{
    return MethodParam{QString::fromLatin1(name), type, ParamDir::In};
}
inline MethodParam out(const char* name, ValueType type = ValueType::String)
{
    return MethodParam{QString::fromLatin1(name), type, ParamDir::Out};
}
inline MethodParam result(ValueType type)
{
    return MethodParam{QStringLiteral("ReturnParameter"), type, ParamDir::Return};
}

/// A provider that only reads: no update table, the client's SELECT accepted.
ProviderDef readOnly(const char* serverClass, const char* name, const QString& sql);
/// A register's provider over `table` ("SELECT * FROM table"), updates to that table.
ProviderDef registerOf(const char* serverClass, const char* name, const char* table);
/// Nested rows of `table` in dataset field `field`, linked by (detail column, master field) pairs.
DetailDef nested(const char* field, const char* table, QVector<QPair<QString, QString>> link,
                 QVector<DetailDef> details = {});

/// The server's wall clock as the database stores date-times (naive, second resolution).
QDateTime now();
/// The next key of a counter, as GetIncremento counts it (past the stored counter and the
/// column's largest value, within service `scope` when given), inside the caller's transaction.
qint64 nextKey(sqlite3* db, const QString& counter, const QString& table, const QString& column, qint64 scope = 0);

// Per class, in their own files.
void registerUsuarioProviders(ProviderRegistry& registry);
void registerUsuarioMethods(MethodRegistry& registry, ConnectionPool& pool);
void registerGrupoRecursoMethods(MethodRegistry& registry, ConnectionPool& pool);
void registerRecursoProviders(ProviderRegistry& registry);
void registerParceirosProviders(ProviderRegistry& registry);
void registerParceirosMethods(MethodRegistry& registry, ConnectionPool& pool);
void registerCadastroProviders(ProviderRegistry& registry);
void registerConfiguracaoProviders(ProviderRegistry& registry);
void registerConfiguracaoMethods(MethodRegistry& registry, ConnectionPool& pool);
void registerGeradorRelatorioProviders(ProviderRegistry& registry);
void registerTurnoMaquinaProviders(ProviderRegistry& registry);
void registerTurnoMaquinaMethods(MethodRegistry& registry, ConnectionPool& pool);
void registerProjetoProviders(ProviderRegistry& registry);
void registerProjetoMethods(MethodRegistry& registry, ConnectionPool& pool);
void registerDashboardProviders(ProviderRegistry& registry);
void registerDashboardMethods(MethodRegistry& registry, ConnectionPool& pool);
void registerGerenciamentoSTProviders(ProviderRegistry& registry);
/// The outsourced list of the dashboard and the requests' list of the send and receipt window.
QString sqlJoinTerceiros();
QString sqlPendentesTerceiros();
void registerImportacaoProviders(ProviderRegistry& registry);
void registerPallixProviders(ProviderRegistry& registry);
void registerImportacaoMethods(MethodRegistry& registry, ConnectionPool& pool, const Schema& schema);

} // namespace classes
} // namespace srv

/*
 * Brings every business class's providers and methods into the registries at start-up in a fixed
 * order, one call per class. It also holds the helpers each class file uses to build provider and
 * nested-detail definitions, and the clock that the methods stamp rows with. The pool and schema
 * passed to the method registration are captured by reference in the registered methods.
 */
#include "ServerClasses.h"

#include "DateTimeValue.h"
#include "SqliteFunctions.h"

namespace srv {

void registerServerClassProviders(ProviderRegistry& registry)
{
    classes::registerUsuarioProviders(registry);
    classes::registerCadastroProviders(registry);
    classes::registerConfiguracaoProviders(registry);
    classes::registerGeradorRelatorioProviders(registry);
    classes::registerTurnoMaquinaProviders(registry);
    classes::registerRecursoProviders(registry);
    classes::registerParceirosProviders(registry);
    classes::registerProjetoProviders(registry);
    classes::registerDashboardProviders(registry);
    classes::registerGerenciamentoSTProviders(registry);
    classes::registerImportacaoProviders(registry);
    classes::registerPallixProviders(registry);
}

void registerServerClassMethods(MethodRegistry& registry, ConnectionPool& pool, const Schema& schema)
{
    classes::registerUsuarioMethods(registry, pool);
    classes::registerGrupoRecursoMethods(registry, pool);
    classes::registerTurnoMaquinaMethods(registry, pool);
    classes::registerParceirosMethods(registry, pool);
    classes::registerProjetoMethods(registry, pool);
    classes::registerDashboardMethods(registry, pool);
    classes::registerConfiguracaoMethods(registry, pool);
    classes::registerImportacaoMethods(registry, pool, schema);
}

namespace classes {

// The table field stays empty, which is what keeps this provider from taking updates.
ProviderDef readOnly(const char* serverClass, const char* name, const QString& sql)
{
    ProviderDef def;
    def.serverClass = QString::fromLatin1(serverClass);
    def.name = QString::fromLatin1(name);
    def.sql = sql;
    return def;
}

ProviderDef registerOf(const char* serverClass, const char* name, const char* table)
{
    // The table name goes into the SQL text as given, without quoting, and the same name becomes
    // the update table.
    ProviderDef def = readOnly(serverClass, name, QStringLiteral("SELECT * FROM ") + QString::fromLatin1(table));
    def.table = QString::fromLatin1(table);
    return def;
}

// The link and child details are moved in, so a whole tree of nested rows can be built in one
// expression.
DetailDef nested(const char* field, const char* table, QVector<QPair<QString, QString>> link, QVector<DetailDef> details)
{
    DetailDef d;
    d.field = QString::fromLatin1(field);
    d.table = QString::fromLatin1(table);
    d.link = std::move(link);
    d.details = std::move(details);
    return d;
}

QDateTime now()
{
    // the clock GETDATE() answers, so that a fixed clock in tests holds for the methods too
    const QDateTime local = srv::sql::currentNow();
    // Milliseconds are dropped: 10:15:30.789 becomes 10:15:30, matching the second resolution of
    // stored values.
    return mv::data::naiveDateTime(local.date(), QTime(local.time().hour(), local.time().minute(), local.time().second()));
}

} // namespace classes
} // namespace srv

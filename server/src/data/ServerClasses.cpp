#include "ServerClasses.h"

#include "DateTimeValue.h"

namespace srv {

void registerServerClassProviders(ProviderRegistry& registry)
{
    classes::registerUsuarioProviders(registry);
    classes::registerCadastroProviders(registry);
    classes::registerTurnoMaquinaProviders(registry);
    classes::registerRecursoProviders(registry);
    classes::registerParceirosProviders(registry);
    classes::registerProjetoProviders(registry);
}

void registerServerClassMethods(MethodRegistry& registry, ConnectionPool& pool, const Schema&)
{
    classes::registerUsuarioMethods(registry, pool);
    classes::registerGrupoRecursoMethods(registry, pool);
    classes::registerTurnoMaquinaMethods(registry, pool);
    classes::registerParceirosMethods(registry, pool);
    classes::registerProjetoMethods(registry, pool);
}

namespace classes {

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
    ProviderDef def = readOnly(serverClass, name, QStringLiteral("SELECT * FROM ") + QString::fromLatin1(table));
    def.table = QString::fromLatin1(table);
    return def;
}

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
    const QDateTime local = QDateTime::currentDateTime();
    return mv::data::naiveDateTime(local.date(), QTime(local.time().hour(), local.time().minute(), local.time().second()));
}

} // namespace classes
} // namespace srv

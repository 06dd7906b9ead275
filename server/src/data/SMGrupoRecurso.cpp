// TSMRecurso, TSMIot and TSMGrupoRecurso: the resources with their sensor and name checks, the
// resource groups with their members (own and alternative), and the check of resource groups
// without a resource that the main window runs once after the login.

#include "ServerClasses.h"

#include "ConnectionPool.h"
#include "Exceptions.h"
#include "Sqlite.h"

#include <sqlite3.h>

namespace srv::classes {

namespace {

// Binds args positionally from 1, so ?1 gets args[0], and returns the first column of the first
// row as an integer. With no row the result is 0, and a null in that column also converts to 0.
qint64 scalarOf(sqlite3* db, const QString& sql, const QVariantList& args)
{
    db::Statement st(db, sql);
    for (int i = 0; i < args.size(); ++i)
        st.bind(i + 1, args[i]);
    return st.step() ? st.column(0).toLongLong() : 0;
}

// Binds args the same way as scalarOf and steps once. Any row the statement returns is ignored.
void exec(sqlite3* db, const QString& sql, const QVariantList& args)
{
    db::Statement st(db, sql);
    for (int i = 0; i < args.size(); ++i)
        st.bind(i + 1, args[i]);
    st.step();
}

// A provider parameter with its declared type. When no value is given, the value is an invalid
// QVariant.
mv::data::Param param(const char* name, mv::data::FieldType type, const QVariant& value = {})
{
    return mv::data::Param{QString::fromLatin1(name), type, value};
}

// The outsourced-service group neither gains nor loses resources.
constexpr qint64 kGrupoTerceiros = 1;

} // namespace

void registerRecursoProviders(ProviderRegistry& registry)
{
    // The resource register and its two lookup lists, read whole with no filter.
    registry.add(registerOf("TSMRecurso", "dspCadastro", "TMAQUINA"));
    registry.add(readOnly("TSMRecurso", "dspTTP_MAQU", QStringLiteral("select * from TTP_MAQU")));
    registry.add(readOnly("TSMRecurso", "dspTTURNOMQ", QStringLiteral("select * from TTURNOMQ")));

    registry.add(registerOf("TSMGrupoRecurso", "dspCadastro", "TTP_MAQU"));
    // Its own resources and those that have it as an alternative group, each carrying the listed
    // group, so that taking one out names this group.
    ProviderDef recursos = readOnly("TSMGrupoRecurso", "dspRecurso", QStringLiteral(
        "SELECT M.COD_EMPRESA, :CODIGO AS COD_TP_MAQUINA, M.CODIGO, M.NOME FROM TMAQUINA M "
        "WHERE M.COD_EMPRESA = :COD_EMPRESA AND (M.COD_TP_MAQUINA = :CODIGO OR EXISTS (SELECT 1 FROM TMAQUINA_TS_ALTERNATIVO A "
        "WHERE A.COD_EMPRESA = M.COD_EMPRESA AND A.COD_MAQUINA = M.CODIGO AND A.COD_TP_SERVICO = :CODIGO)) ORDER BY M.NOME"));
    // CODIGO defaults to 0 and COD_EMPRESA to kCompany. The query selects :CODIGO as
    // COD_TP_MAQUINA, so a member through TMAQUINA_TS_ALTERNATIVO also shows the listed group
    // rather than its own main group. For example, resource 7 with main group 2 listed under group
    // 5 comes back with COD_TP_MAQUINA 5.
    recursos.params = {param("COD_EMPRESA", mv::data::FieldType::Integer, kCompany), param("CODIGO", mv::data::FieldType::Integer, 0)};
    // With acceptsCommandText off, the provider is given only its two parameters, not a command
    // text.
    recursos.acceptsCommandText = false;
    registry.add(recursos);
    // The active resources not yet in the group.
    ProviderDef lista = readOnly("TSMGrupoRecurso", "dspListaRecursos", QStringLiteral(
        "SELECT M.CODIGO, M.NOME FROM TMAQUINA M WHERE M.COD_EMPRESA = 1 AND coalesce(M.INATIVO, 0) = 0 "
        "AND coalesce(M.COD_TP_MAQUINA, 0) <> :COD_TP_SERVICO AND NOT EXISTS (SELECT 1 FROM TMAQUINA_TS_ALTERNATIVO A "
        "WHERE A.COD_EMPRESA = M.COD_EMPRESA AND A.COD_MAQUINA = M.CODIGO AND A.COD_TP_SERVICO = :COD_TP_SERVICO) ORDER BY M.NOME"));
    // The list leaves out resources whose main group is the group and those already linked as
    // alternatives. A null main group counts as 0, so such a resource is listed for every group
    // except 0. Only active resources of company 1 are listed.
    lista.params = {param("COD_TP_SERVICO", mv::data::FieldType::Integer, 0)};
    lista.acceptsCommandText = false;
    registry.add(lista);
}

void registerGrupoRecursoMethods(MethodRegistry& registry, ConnectionPool& pool)
{
    // The number of processes that name the resource. 0 means no process uses it.
    registry.add(QStringLiteral("TSMRecurso.RetornaSituacaoRecurso"), {in("pCodMaquina", ValueType::Integer), result(ValueType::Integer)},
                 [&pool](CallContext& call) {
                     auto lease = pool.acquire();
                     call.setReturn(scalarOf(lease.db(), QStringLiteral("SELECT count(*) FROM TPRO_PRO WHERE COD_MAQUINA = ?1"),
                                             {call.integer(QStringLiteral("pCodMaquina"))}));
                 });
    // Counts resources with exactly the trimmed name, in every company. A stored name with
    // surrounding spaces does not match.
    registry.add(QStringLiteral("TSMRecurso.RetornaNomeRecurso"), {in("pNome"), result(ValueType::Integer)}, [&pool](CallContext& call) {
        auto lease = pool.acquire();
        call.setReturn(scalarOf(lease.db(), QStringLiteral("SELECT count(*) FROM TMAQUINA WHERE NOME = ?1"),
                                {call.text(QStringLiteral("pNome")).trimmed()}));
    });

    // The sensor's code for its serial; the resource stores it when it is saved.
    registry.add(QStringLiteral("TSMIot.AtribuirSensor"), {in("pSensorId"), result(ValueType::Integer)}, [&pool](CallContext& call) {
        // The serial is trimmed first. An empty serial is refused before the statement is stepped,
        // because the || short-circuits.
        const QString serial = call.text(QStringLiteral("pSensorId")).trimmed();
        auto lease = pool.acquire();
        db::Statement sensor(lease.db(), QStringLiteral("SELECT CODIGO FROM TSENSOR WHERE IDZARVIK = ?1"));
        sensor.bind(1, serial);
        if (serial.isEmpty() || !sensor.step())
            throw mv::EDatabaseError(QStringLiteral("Sensor não cadastrado: ") + serial);
        const qint64 codigo = sensor.column(0).toLongLong();
        // Any resource already holding the sensor refuses the assignment. The message names the
        // holder with the lowest code.
        db::Statement dono(lease.db(), QStringLiteral("SELECT NOME FROM TMAQUINA WHERE COD_SENSOR = ?1 ORDER BY CODIGO LIMIT 1"));
        dono.bind(1, codigo);
        if (dono.step())
            throw mv::EDatabaseError(QStringLiteral("Sensor já vinculado ao recurso ") + dono.column(0).toString());
        call.setReturn(codigo);
    });

    // The count of processes whose COD_TP_SERVICO is the group goes in the out parameter. The
    // boolean result is always true.
    registry.add(QStringLiteral("TSMGrupoRecurso.CountRecursosAssociados"),
                 {in("AIDGrupoRecurso", ValueType::Integer), out("ACountRecursos", ValueType::Integer), result(ValueType::Boolean)},
                 [&pool](CallContext& call) {
                     auto lease = pool.acquire();
                     call.setOut(QStringLiteral("ACountRecursos"),
                                 scalarOf(lease.db(), QStringLiteral("SELECT count(*) FROM TPRO_PRO WHERE COD_TP_SERVICO = ?1"),
                                          {call.integer(QStringLiteral("AIDGrupoRecurso"))}));
                     call.setReturn(true);
                 });

    registry.add(QStringLiteral("TSMGrupoRecurso.RecursoAdicionar"),
                 {in("ACodGrupo", ValueType::Integer), in("ACodRecurso", ValueType::Integer), result(ValueType::Boolean)},
                 [&pool](CallContext& call) {
                     const qint64 grupo = call.integer(QStringLiteral("ACodGrupo"));
                     const qint64 recurso = call.integer(QStringLiteral("ACodRecurso"));
                     // The outsourced-service group is refused before a connection is leased.
                     if (grupo == kGrupoTerceiros)
                         throw mv::EDatabaseError(QStringLiteral("Não é possivel alterar SERVIÇO DE TERCEIROS"));
                     auto lease = pool.acquire();
                     // The checks and the insert run in one transaction, committed only after
                     // every check passes. A throw leaves commit uncalled.
                     db::Transaction transaction(lease.db());
                     // The group must exist in the company and must not be a stop reason, that is,
                     // MOTIVO_PARADA is null or 0.
                     if (scalarOf(lease.db(), QStringLiteral("SELECT count(*) FROM TTP_MAQU WHERE COD_EMPRESA = ?1 AND CODIGO = ?2 "
                                                             "AND coalesce(MOTIVO_PARADA, 0) = 0"), {kCompany, grupo}) == 0)
                         throw mv::EDatabaseError(QStringLiteral("Grupo de recursos %1 não encontrado.").arg(grupo));
                     // MAX over no rows is null, and coalesce turns it into -1. For example,
                     // resource 7 in group 3 gives 3, and an unknown resource gives -1. A resource
                     // whose COD_TP_MAQUINA is null also gives -1 and is reported as not found.
                     const qint64 principal = scalarOf(lease.db(), QStringLiteral("SELECT coalesce(MAX(COD_TP_MAQUINA), -1) FROM TMAQUINA "
                                                                                  "WHERE COD_EMPRESA = ?1 AND CODIGO = ?2"), {kCompany, recurso});
                     if (principal < 0)
                         throw mv::EDatabaseError(QStringLiteral("Recurso %1 não encontrado.").arg(recurso));
                     // When the group is already the resource's main group, nothing is written and
                     // the call still returns true. OR IGNORE lets a repeated add end without
                     // error when the table's constraints reject the duplicate pair.
                     if (principal != grupo)
                         exec(lease.db(), QStringLiteral("INSERT OR IGNORE INTO TMAQUINA_TS_ALTERNATIVO (COD_EMPRESA, COD_MAQUINA, "
                                                         "COD_TP_SERVICO) VALUES (?1, ?2, ?3)"), {kCompany, recurso, grupo});
                     transaction.commit();
                     call.setReturn(true);
                 });

    registry.add(QStringLiteral("TSMGrupoRecurso.RecursoExcluir"),
                 {in("ACodGrupo", ValueType::Integer), in("ACodRecurso", ValueType::Integer), result(ValueType::Boolean)},
                 [&pool](CallContext& call) {
                     const qint64 grupo = call.integer(QStringLiteral("ACodGrupo"));
                     const qint64 recurso = call.integer(QStringLiteral("ACodRecurso"));
                     auto lease = pool.acquire();
                     // A resource cannot leave its main group. Otherwise only its alternative row
                     // is deleted, and deleting a pair that does not exist also returns true.
                     if (scalarOf(lease.db(), QStringLiteral("SELECT count(*) FROM TMAQUINA WHERE COD_EMPRESA = ?1 AND CODIGO = ?2 "
                                                             "AND COD_TP_MAQUINA = ?3"), {kCompany, recurso, grupo}) > 0)
                         throw mv::EDatabaseError(QStringLiteral("Não é possível retirar o recurso do seu grupo principal."));
                     exec(lease.db(), QStringLiteral("DELETE FROM TMAQUINA_TS_ALTERNATIVO WHERE COD_EMPRESA = ?1 AND COD_MAQUINA = ?2 "
                                                     "AND COD_TP_SERVICO = ?3"), {kCompany, recurso, grupo});
                     call.setReturn(true);
                 });

    // Without a resource: every alternative row of the group (it was deleted).
    registry.add(QStringLiteral("TSMGrupoRecurso.ExcluirMaquinaAlternativa"),
                 {in("cod_empresa", ValueType::Integer), in("cod_maquina", ValueType::Integer), in("cod_tp_servico", ValueType::Integer)},
                 [&pool](CallContext& call) {
                     auto lease = pool.acquire();
                     // ?3 is 1 only when cod_maquina is present. When it is 0, the OR is true for
                     // every row, so all alternative rows of that group in that company are
                     // deleted, whatever ?4 holds.
                     const bool umRecurso = call.has(QStringLiteral("cod_maquina"));
                     exec(lease.db(), QStringLiteral("DELETE FROM TMAQUINA_TS_ALTERNATIVO WHERE COD_EMPRESA = ?1 AND COD_TP_SERVICO = ?2 "
                                                     "AND (?3 = 0 OR COD_MAQUINA = ?4)"),
                          {call.integer(QStringLiteral("cod_empresa")), call.integer(QStringLiteral("cod_tp_servico")), umRecurso ? 1 : 0,
                           call.integer(QStringLiteral("cod_maquina"))});
                 });

    // The active resource groups of the company (not stop reasons, not the outsourced-service
    // group, which never has machines) without any active machine, by code, separated by "|".
    registry.add(QStringLiteral("TSMGrupoRecurso.VerificarMaquinaVinculada"), {result(ValueType::String)},
                 [&pool](CallContext& call) {
                     auto lease = pool.acquire();
                     // Membership here means main group only, because alternative links are not
                     // counted. TIPO is the text returned for each group.
                     db::Statement groups(lease.db(), QStringLiteral(
                         "SELECT G.TIPO FROM TTP_MAQU G WHERE G.COD_EMPRESA = ?1 AND coalesce(G.MOTIVO_PARADA, 0) = 0 "
                         "AND coalesce(G.INATIVO, 0) = 0 AND coalesce(G.SERVICO_TERCEIRO, 0) = 0 "
                         "AND NOT EXISTS (SELECT 1 FROM TMAQUINA M WHERE M.COD_EMPRESA = G.COD_EMPRESA "
                         "AND M.COD_TP_MAQUINA = G.CODIGO AND coalesce(M.INATIVO, 0) = 0) ORDER BY G.CODIGO"));
                     groups.bind(1, kCompany);
                     QStringList names;
                     while (groups.step())
                         names << groups.column(0).toString();
                     // For example, groups "SOLDA" and "PINTURA" give "SOLDA|PINTURA", and no such
                     // group gives an empty string.
                     call.setReturn(names.join(QLatin1Char('|')));
                 });
}

} // namespace srv::classes

// TSMTurnoMaquina and TSMDiaExcecao: the shifts with their intervals per weekday, and the sets
// of exception days with their dated lines; the counts that keep a shift, a set or a line that
// is in use from being deleted or changed, and the server-side copy of a set.

#include "ServerClasses.h"

#include "ConnectionPool.h"
#include "Exceptions.h"
#include "Sqlite.h"

namespace srv::classes {

namespace {

// Runs a scalar query with args bound in order from ?1 upward. It answers the first column of the
// first row as an integer, or 0 when the query yields no row.
qint64 count(sqlite3* db, const QString& sql, const QVariantList& args)
{
    db::Statement st(db, sql);
    for (int i = 0; i < args.size(); ++i)
        st.bind(i + 1, args[i]);
    return st.step() ? st.column(0).toLongLong() : 0;
}

// The next key of a table as the key generator counts it, reserved there too, so a key the
// client reserved earlier is never taken.
qint64 nextKey(sqlite3* db, const QString& table)
{
    // The stored counter for the table's CODIGO column. The coalesce makes a table with no
    // TINCREMENTO row read as 0.
    const qint64 stored = count(db, QStringLiteral("SELECT coalesce(MAX(ULTIMO), 0) FROM TINCREMENTO WHERE TABELA = ?1 AND CAMPO = 'CODIGO'"),
                                {table});
    // The table name is spliced into the SQL through db::quoted, because an identifier cannot be
    // bound as a parameter.
    const qint64 used = count(db, QStringLiteral("SELECT coalesce(MAX(CODIGO), 0) FROM ") + db::quoted(table), {});
    // Taking the larger of the counter and the highest key in use means a lagging counter cannot
    // hand out an existing key. For example, counter 12 with MAX(CODIGO) 15 gives 16, and counter
    // 20 with MAX(CODIGO) 15 gives 21.
    const qint64 next = qMax(stored, used) + 1;
    // Upsert on (TABELA, CAMPO) creates the counter row on first use and otherwise overwrites
    // ULTIMO with the key just handed out, so the next call starts past it.
    db::Statement save(db, QStringLiteral("INSERT INTO TINCREMENTO (TABELA, CAMPO, ULTIMO) VALUES (?1, 'CODIGO', ?2) "
                                          "ON CONFLICT(TABELA, CAMPO) DO UPDATE SET ULTIMO = excluded.ULTIMO"));
    save.bind(1, table);
    save.bind(2, next);
    save.step();
    return next;
}

} // namespace

void registerTurnoMaquinaProviders(ProviderRegistry& registry)
{
    // One table of intervals, split by weekday into the seven nested sets (1 = Sunday).
    ProviderDef turnos = registerOf("TSMTurnoMaquina", "dspCadastro", "TTURNOMQ");
    // Suffixes in DIA_SEMANA order: index i stands for day i + 1, so DOM is 1 and SAB is 7.
    const char* const dias[] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SAB"};
    for (int i = 0; i < 7; ++i) {
        const QByteArray campo = QByteArray("qryTTURNOMQDET_") + dias[i];
        // Each nested set links TTURNOMQDET.COD_TURNOMQ to the master's CODIGO. For example, i = 1
        // builds qryTTURNOMQDET_SEG, filtered on DIA_SEMANA = 2.
        DetailDef dia = nested(campo.constData(), "TTURNOMQDET", {{QStringLiteral("COD_TURNOMQ"), QStringLiteral("CODIGO")}});
        dia.where = QStringLiteral("DIA_SEMANA = %1").arg(i + 1);
        // CODIGO breaks ties between intervals with the same INICIO, so their order stays stable.
        dia.orderBy = QStringLiteral("INICIO, CODIGO");
        turnos.details << dia;
    }
    registry.add(turnos);

    ProviderDef dias_excecao = registerOf("TSMDiaExcecao", "dspCadastro", "TDIAS_EXCECAO");
    DetailDef linhas = nested("qryDiaExcecaoDet", "TDIAS_EXCECAODET", {{QStringLiteral("COD_DIAS_EXCECAO"), QStringLiteral("CODIGO")}});
    // A line is keyed by its set plus its own code, so line codes need only be unique within one
    // set. duplicar relies on this when it copies each line's CODIGO unchanged.
    linhas.key = {QStringLiteral("COD_DIAS_EXCECAO"), QStringLiteral("CODIGO")};
    dias_excecao.details = {linhas};
    registry.add(dias_excecao);
    // A read-only list of shifts sorted by description, published under the exception-day class.
    registry.add(readOnly("TSMDiaExcecao", "dspTurno", QStringLiteral("SELECT CODIGO, DESCRICAO FROM TTURNOMQ ORDER BY DESCRICAO")));
}

void registerTurnoMaquinaMethods(MethodRegistry& registry, ConnectionPool& pool)
{
    // Machines, exception-day sets and employees that name the shift.
    registry.add(QStringLiteral("TSMTurnoMaquina.CountTurnosAssociados"),
                 {in("AIDTurno", ValueType::Integer), out("ACountTurnos", ValueType::Integer), result(ValueType::Boolean)},
                 [&pool](CallContext& call) {
                     const qint64 turno = call.integer(QStringLiteral("AIDTurno"));
                     auto lease = pool.acquire();
                     // The three counts are summed in one statement that reuses ?1. A shift named
                     // nowhere yields 0, and the call still returns true.
                     const qint64 n = count(lease.db(),
                                            QStringLiteral("SELECT (SELECT count(*) FROM TMAQUINA WHERE COD_TURNO_MAQ = ?1) "
                                                           "+ (SELECT count(*) FROM TDIAS_EXCECAO WHERE COD_TURNOMQ = ?1) "
                                                           "+ (SELECT count(*) FROM TFUNCION WHERE COD_TURNO = ?1)"),
                                            {turno});
                     call.setOut(QStringLiteral("ACountTurnos"), n);
                     call.setReturn(true);
                 });

    // Lines of a set that the indicator engine has already used (TOEE_USO_DIA_EXC).
    registry.add(QStringLiteral("TSMDiaExcecao.CountDiaExcApontSensor"),
                 {in("AIDDiaExc", ValueType::Integer), out("ACountDiasExc", ValueType::Integer), result(ValueType::Boolean)},
                 [&pool](CallContext& call) {
                     auto lease = pool.acquire();
                     call.setOut(QStringLiteral("ACountDiasExc"),
                                 count(lease.db(), QStringLiteral("SELECT count(*) FROM TOEE_USO_DIA_EXC WHERE COD_DIAS_EXCECAO = ?1"),
                                       {call.integer(QStringLiteral("AIDDiaExc"))}));
                     call.setReturn(true);
                 });
    // Narrower than the method above: it counts uses of a single line (COD_LINHA = AIDDiasExc)
    // within the set AIDDiaExc.
    registry.add(QStringLiteral("TSMDiaExcecao.CountDiasExcApontSensor"),
                 {in("AIDDiaExc", ValueType::Integer), in("AIDDiasExc", ValueType::Integer), out("ACountDiasExc", ValueType::Integer),
                  result(ValueType::Boolean)},
                 [&pool](CallContext& call) {
                     auto lease = pool.acquire();
                     call.setOut(QStringLiteral("ACountDiasExc"),
                                 count(lease.db(),
                                       QStringLiteral("SELECT count(*) FROM TOEE_USO_DIA_EXC WHERE COD_DIAS_EXCECAO = ?1 AND COD_LINHA = ?2"),
                                       {call.integer(QStringLiteral("AIDDiaExc")), call.integer(QStringLiteral("AIDDiasExc"))}));
                     call.setReturn(true);
                 });

    // A copy of the set and its lines under a new key, which it answers.
    registry.add(QStringLiteral("TSMDiaExcecao.duplicar"), {in("codigoDuplicar", ValueType::Integer), result(ValueType::Integer)},
                 [&pool](CallContext& call) {
                     const qint64 origem = call.integer(QStringLiteral("codigoDuplicar"));
                     auto lease = pool.acquire();
                     // The check, the key reservation and both inserts share this transaction,
                     // which is committed only at the end. A throw before the commit therefore
                     // leaves neither a reserved key nor a partial copy.
                     db::Transaction transaction(lease.db());
                     // An unknown code throws here, instead of reserving a key and answering a set
                     // that has no row.
                     if (count(lease.db(), QStringLiteral("SELECT count(*) FROM TDIAS_EXCECAO WHERE CODIGO = ?1"), {origem}) == 0)
                         throw mv::EDatabaseError(QStringLiteral("Dia de exceção %1 não encontrado.").arg(origem));
                     const qint64 copia = nextKey(lease.db(), QStringLiteral("TDIAS_EXCECAO"));
                     // INSERT ... SELECT copies the source row. ?2 becomes the new CODIGO, and ?3
                     // fills both the creation and change timestamps.
                     db::Statement set(lease.db(), QStringLiteral(
                         "INSERT INTO TDIAS_EXCECAO (COD_EMPRESA, CODIGO, DESCRICAO, OBS, COD_TURNOMQ, TIPO_EXCECAO, INATIVO, "
                         "DT_CRIACAO, DT_ALTERACAO) SELECT COD_EMPRESA, ?2, DESCRICAO, OBS, COD_TURNOMQ, TIPO_EXCECAO, INATIVO, "
                         "?3, ?3 FROM TDIAS_EXCECAO WHERE CODIGO = ?1"));
                     set.bind(1, origem);
                     set.bind(2, copia);
                     set.bind(3, now());
                     set.step();
                     // The lines keep their own CODIGO and only move to the new set through
                     // COD_DIAS_EXCECAO, which the composite key allows. A set with no lines
                     // copies zero rows without error.
                     db::Statement lines(lease.db(), QStringLiteral(
                         "INSERT INTO TDIAS_EXCECAODET (COD_EMPRESA, COD_DIAS_EXCECAO, CODIGO, DT_INICIO, DT_FIM, DESCRICAO, "
                         "DT_CRIACAO, DT_ALTERACAO) SELECT COD_EMPRESA, ?2, CODIGO, DT_INICIO, DT_FIM, DESCRICAO, ?3, ?3 "
                         "FROM TDIAS_EXCECAODET WHERE COD_DIAS_EXCECAO = ?1"));
                     lines.bind(1, origem);
                     lines.bind(2, copia);
                     lines.bind(3, now());
                     lines.step();
                     transaction.commit();
                     // Answers the key reserved by nextKey, which is the CODIGO of the new set.
                     call.setReturn(copia);
                 });
}

} // namespace srv::classes

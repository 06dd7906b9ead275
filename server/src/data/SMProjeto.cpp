// TSMProjeto: the service editor's nested record tree, its look-up providers and its methods
// (time-log counts, the steps that follow a save, the forced deletions of rows the client never
// loaded, finishing a process, the burndown, the completion figures and the planning queues).

#include "ServerClasses.h"

#include "ConnectionPool.h"
#include "DateTimeValue.h"
#include "Exceptions.h"
#include "MemTableCodec.h"
#include "Sqlite.h"

#include <QtMath>
#include <sqlite3.h>

namespace srv::classes {

namespace {

using mv::data::FieldType;

QPair<QString, QString> link(const char* detailColumn, const char* masterField)
{
    return {QString::fromLatin1(detailColumn), QString::fromLatin1(masterField)};
}

mv::data::Param param(const char* name, FieldType type, const QVariant& value = {})
{
    return mv::data::Param{QString::fromLatin1(name), type, value};
}

/// The dataset tree of the editor: service → orders → processes → instructions, and under each
/// order its drawings, attachments, outsourced requests and the service's completion row. The
/// details read with these statements whatever SELECT the client sends for the services.
ProviderDef serviceTree()
{
    const auto company = link("COD_EMPRESA", "COD_EMPRESA");
    const auto ofOrder = QVector<QPair<QString, QString>>{company, link("COD_OS", "COD_OS"), link("COD_OS_AUX", "CODIGO")};

    DetailDef processes = nested("qryTPRO_PRO", "TPRO_PRO", ofOrder,
                                 {nested("qryTPRO_PRO_ANEXOS", "TPRO_PRO_ANEXOS",
                                         {company, link("COD_OS", "COD_OS"), link("COD_OS_AUX", "COD_OS_AUX"),
                                          link("COD_PROCESSO", "CODIGO")})});
    processes.orderBy = QStringLiteral("SEQ, CODIGO");
    // A view whose writes are refused: the completion row is the server's.
    DetailDef completion = nested("qryProj_Percentual", "TKPI_OS_LEITURA", {company, link("COD_OS", "COD_OS")});
    completion.orderBy = QStringLiteral("COD_OS");

    DetailDef orders = nested("qryTOS_AUX", "TOS_AUX", {company, link("COD_OS", "CODIGO")},
                              {processes, nested("qryTOS_AUX_DESENHOS", "TOS_AUX_DESENHOS", ofOrder),
                               nested("qryTOS_AUX_ANEXOS", "TOS_AUX_ANEXOS", ofOrder),
                               nested("qryServ_te", "TSERV_TE", ofOrder), completion});

    ProviderDef def = registerOf("TSMProjeto", "dspCadastro", "TOS");
    def.details = {orders};
    // The planning's own figures: the editor shows them, the calculation writes them.
    def.serverColumns = {QStringLiteral("TOS.DT_PREV_CON_SERVICO"), QStringLiteral("TOS.PCP_DT_PREVIS_ENTREGA_DDO")};
    return def;
}

/// An integer parameter that must be a positive code.
qint64 code(CallContext& call, const char* name)
{
    const qint64 value = call.integer(QString::fromLatin1(name));
    if (value <= 0)
        throw mv::EDatabaseError(QStringLiteral("Código inválido em %1: %2.").arg(QString::fromLatin1(name)).arg(value));
    return value;
}

bool serviceExists(sqlite3* db, qint64 service)
{
    db::Statement s(db, QStringLiteral("SELECT 1 FROM TOS WHERE COD_EMPRESA = ?1 AND CODIGO = ?2"));
    s.bind(1, kCompany);
    s.bind(2, service);
    return s.step();
}

bool orderExists(sqlite3* db, qint64 service, qint64 order)
{
    db::Statement s(db, QStringLiteral("SELECT 1 FROM TOS_AUX WHERE COD_EMPRESA = ?1 AND COD_OS = ?2 AND CODIGO = ?3"));
    s.bind(1, kCompany);
    s.bind(2, service);
    s.bind(3, order);
    return s.step();
}

/// The rows a forced deletion may remove: those of an order that no longer exists, or (order 0)
/// every row of a service that no longer exists. Anything else would delete live work.
qint64 orphanScope(sqlite3* db, CallContext& call, const char* orderParam)
{
    const qint64 service = code(call, "ACod_OS");
    const qint64 order = call.integer(QString::fromLatin1(orderParam));
    if (order < 0)
        throw mv::EDatabaseError(QStringLiteral("Código de OS inválido: %1.").arg(order));
    if (order == 0 && serviceExists(db, service))
        throw mv::EDatabaseError(
            QStringLiteral("O serviço %1 ainda existe: só as OS's excluídas podem ter seus registros removidos.").arg(service));
    if (order > 0 && orderExists(db, service, order))
        throw mv::EDatabaseError(
            QStringLiteral("A OS %1/%2 ainda existe: seus registros não podem ser removidos.").arg(service).arg(order, 3, 10, QLatin1Char('0')));
    return order;
}

/// Runs a DELETE whose ?1 is the company, ?2 the service and ?3 (when used) the order or 0 for all.
void deleteScoped(sqlite3* db, const QString& sql, qint64 service, qint64 order)
{
    db::Statement del(db, sql);
    del.bind(1, kCompany);
    del.bind(2, service);
    del.bind(3, order);
    del.step();
}

const QString kOrderScope = QStringLiteral("COD_EMPRESA = ?1 AND COD_OS = ?2 AND (?3 = 0 OR COD_OS_AUX = ?3)");

/// The burndown of a service as an in-memory table: one point per day (or per a few days on long
/// services) from its entry to its delivery date, or to its last log when that is later. "Ideal" falls straight from 100 to 0; "Real" is
/// 100 minus the share of the planned hours (the processes' HR_ESTIMADAS) logged up to that day,
/// and stays empty for days still to come.
QString burndown(sqlite3* db, qint64 company, qint64 service)
{
    db::Statement os(db, QStringLiteral("SELECT DT_ENTRADA, DT_PREVISTA FROM TOS WHERE COD_EMPRESA = ?1 AND CODIGO = ?2"));
    os.bind(1, company);
    os.bind(2, service);
    if (!os.step())
        throw mv::EDatabaseError(QStringLiteral("Serviço %1 não encontrado.").arg(service));
    const QDate entry = mv::data::naiveFromIsoText(os.column(0).toString()).date();
    const QDate delivery = mv::data::naiveFromIsoText(os.column(1).toString()).date();

    db::Statement planned(db, QStringLiteral("SELECT coalesce(sum(HR_ESTIMADAS), 0) FROM TPRO_PRO WHERE COD_EMPRESA = ?1 AND COD_OS = ?2"));
    planned.bind(1, company);
    planned.bind(2, service);
    const double plannedHours = planned.step() ? planned.column(0).toDouble() : 0.0;

    // Production logs only: a stop is no progress.
    db::Statement logs(db, QStringLiteral("SELECT substr(DATA, 1, 10), sum(TOTAL_HS) FROM TCTRL_PH WHERE COD_OS = ?1 "
                                          "AND coalesce(COD_EMPRESA, ?2) = ?2 AND coalesce(MOTIVO_PARADA, 0) = 0 "
                                          "AND DATA IS NOT NULL GROUP BY 1 ORDER BY 1"));
    logs.bind(1, service);
    logs.bind(2, company);
    QVector<QPair<QDate, double>> worked;
    while (logs.step()) {
        const QDate day = QDate::fromString(logs.column(0).toString(), Qt::ISODate);
        if (day.isValid())
            worked.append({day, logs.column(1).toDouble()});
    }

    QDate start = entry.isValid() ? entry : (worked.isEmpty() ? delivery : worked.first().first);
    if (!worked.isEmpty() && worked.first().first < start)
        start = worked.first().first;
    if (!start.isValid())
        start = QDate::currentDate();
    // A late service goes on past its delivery date to its last log, the ideal line at 0 there.
    const QDate due = delivery.isValid() ? qMax(delivery, start) : start;
    const QDate end = worked.isEmpty() ? due : qMax(due, worked.last().first);
    const qint64 idealSpan = start.daysTo(due);
    const qint64 span = start.daysTo(end);
    const qint64 step = qMax<qint64>(1, qCeil(double(span) / 120.0));
    const QDate today = QDate::currentDate();

    mv::data::DataPacket table;
    auto field = [](const char* name, FieldType type, int size = 0) {
        mv::data::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.size = size;
        return f;
    };
    table.def.fields = {field("Data", FieldType::String, 10), field("PorcentagemIdeal", FieldType::Float),
                        field("PorcentagemReal", FieldType::Float)};
    auto round2 = [](double v) { return std::round(v * 100.0) / 100.0; };
    int next = 0;
    double cumulative = 0.0;
    for (qint64 offset = 0;; offset = qMin(offset + step, span)) {
        const QDate day = start.addDays(offset);
        while (next < worked.size() && worked[next].first <= day)
            cumulative += worked[next++].second;
        const double ideal = idealSpan == 0 ? 0.0 : 100.0 * double(qMax<qint64>(0, idealSpan - offset)) / double(idealSpan);
        QVariant real;
        if (day <= today)
            real = plannedHours > 0 ? round2(qMax(0.0, 100.0 - 100.0 * cumulative / plannedHours)) : 100.0;
        table.rows.push_back(mv::data::PacketRow{{day.toString(QStringLiteral("dd/MM/yyyy")), round2(ideal), real}, {}});
        if (offset == span)
            break;
    }
    return mv::data::encodeMemTable(table);
}

/// The completion figures of a service and of each of its orders, from the processes' planned
/// (HR_ESTIMADAS) and logged (HS_REALIZADAS) hours: planned, realised, remaining and the share
/// done (at most 100). Rows are created when missing; other columns are left as they are.
void recalcularIndicadores(sqlite3* db, qint64 service)
{
    if (!serviceExists(db, service))
        throw mv::EDatabaseError(QStringLiteral("Serviço %1 não encontrado.").arg(service));
    db::Transaction transaction(db);
    db::Statement orders(db, QStringLiteral(
        "SELECT A.CODIGO, coalesce(sum(P.HR_ESTIMADAS), 0), coalesce(sum(P.HS_REALIZADAS), 0) FROM TOS_AUX A "
        "LEFT JOIN TPRO_PRO P ON P.COD_EMPRESA = A.COD_EMPRESA AND P.COD_OS = A.COD_OS AND P.COD_OS_AUX = A.CODIGO "
        "WHERE A.COD_EMPRESA = ?1 AND A.COD_OS = ?2 GROUP BY A.CODIGO"));
    orders.bind(1, kCompany);
    orders.bind(2, service);
    auto percent = [](double planned, double done) {
        return planned > 0 ? std::round(qMin(100.0, 100.0 * done / planned) * 100.0) / 100.0 : 0.0;
    };
    double planned = 0, done = 0;
    while (orders.step()) {
        const double p = orders.column(1).toDouble();
        const double d = orders.column(2).toDouble();
        planned += p;
        done += d;
        db::Statement upsert(db, QStringLiteral(
            "INSERT INTO TKPI_OS_AUX (COD_EMPRESA, COD_OS, COD_OS_AUX, PCP_OS_PERCENTUAL, PCP_OS_HR_PREVISTA, PCP_OS_HR_REALIZADA, "
            "PCP_OS_HR_RESTANTES) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(COD_EMPRESA, COD_OS, COD_OS_AUX) DO UPDATE SET "
            "PCP_OS_PERCENTUAL = excluded.PCP_OS_PERCENTUAL, PCP_OS_HR_PREVISTA = excluded.PCP_OS_HR_PREVISTA, "
            "PCP_OS_HR_REALIZADA = excluded.PCP_OS_HR_REALIZADA, PCP_OS_HR_RESTANTES = excluded.PCP_OS_HR_RESTANTES"));
        upsert.bind(1, kCompany);
        upsert.bind(2, service);
        upsert.bind(3, orders.column(0));
        upsert.bind(4, percent(p, d));
        upsert.bind(5, p);
        upsert.bind(6, d);
        upsert.bind(7, qMax(0.0, p - d));
        upsert.step();
    }
    db::Statement upsert(db, QStringLiteral(
        "INSERT INTO TKPI_OS (COD_EMPRESA, COD_OS, PCP_SERV_PERCENTUAL, PCP_SERV_HR_PREVISTA, PCP_SERV_HR_REALIZADA, "
        "PCP_SERV_HR_RESTANTES) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(COD_EMPRESA, COD_OS) DO UPDATE SET "
        "PCP_SERV_PERCENTUAL = excluded.PCP_SERV_PERCENTUAL, PCP_SERV_HR_PREVISTA = excluded.PCP_SERV_HR_PREVISTA, "
        "PCP_SERV_HR_REALIZADA = excluded.PCP_SERV_HR_REALIZADA, PCP_SERV_HR_RESTANTES = excluded.PCP_SERV_HR_RESTANTES"));
    upsert.bind(1, kCompany);
    upsert.bind(2, service);
    upsert.bind(3, percent(planned, done));
    upsert.bind(4, planned);
    upsert.bind(5, done);
    upsert.bind(6, qMax(0.0, planned - done));
    upsert.step();
    transaction.commit();
}

/// Every unfinished process of the open services (status 1 to 3) with a machine and in no queue
/// joins the end of its machine's queue, by planned start (those without one last). Returns how
/// many joined.
int alocar(sqlite3* db)
{
    db::Transaction transaction(db);
    db::Statement pending(db, QStringLiteral(
        "SELECT P.CODIGO, P.SEQ, P.TAREFA_TITULO, P.OBS, P.COD_TP_SERVICO, P.TIPOSERVICO, P.COD_MAQUINA, P.MAQUINA, "
        "P.COD_OS, O.TITULO, P.COD_OS_AUX, A.COD_OS_COMPLETO, A.SUBTITULO, A.COD_PECAS, A.N_DESENHO, A.QTDE_PECAS, "
        "A.POSICAO_DESENHO, A.REVISAO_DESENHO FROM TPRO_PRO P "
        "JOIN TOS O ON O.COD_EMPRESA = P.COD_EMPRESA AND O.CODIGO = P.COD_OS "
        "JOIN TOS_AUX A ON A.COD_EMPRESA = P.COD_EMPRESA AND A.COD_OS = P.COD_OS AND A.CODIGO = P.COD_OS_AUX "
        "WHERE P.COD_EMPRESA = ?1 AND coalesce(P.FINALIZADO, 0) = 0 AND P.COD_MAQUINA IS NOT NULL "
        "AND O.COD_STATUS BETWEEN 1 AND 3 "
        "AND NOT EXISTS (SELECT 1 FROM TLISTA_TAREFA L WHERE L.COD_EMPRESA = P.COD_EMPRESA AND L.COD_OPERACAO = P.CODIGO) "
        "ORDER BY P.DT_INCIO_PREVISTO IS NULL, P.DT_INCIO_PREVISTO, P.COD_OS, P.COD_OS_AUX, P.SEQ, P.CODIGO"));
    pending.bind(1, kCompany);
    int joined = 0;
    while (pending.step()) {
        db::Statement last(db, QStringLiteral("SELECT coalesce(MAX(SEQUENCIA), 0) FROM TLISTA_TAREFA WHERE COD_EMPRESA = ?1 "
                                              "AND COD_MAQUINA = ?2"));
        last.bind(1, kCompany);
        last.bind(2, pending.column(6));
        const qint64 position = (last.step() ? last.column(0).toLongLong() : 0) + 1;
        const qint64 key = nextKey(db, QStringLiteral("TLISTA_TAREFA"), QStringLiteral("TLISTA_TAREFA"), QStringLiteral("CODIGO"));
        db::Statement insert(db, QStringLiteral(
            "INSERT INTO TLISTA_TAREFA (COD_EMPRESA, CODIGO, SEQUENCIA, COD_OPERACAO, SEQ_OPERACAO, NOME_OPERACAO, OBS_OPERACAO, "
            "COD_TP_SERVICO, TIPO_SERVICO, COD_MAQUINA, NOME_MAQUINA, COD_OS, TITULO, COD_OS_AUX, COD_OS_COMPLETO, SUBTITULO, "
            "COD_PECAS, N_DESENHO, QTDE_PECAS, NIVEL_URGENCIA, POSICAO_DESENHO, REVISAO_DESENHO) VALUES "
            "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, 0, ?20, ?21)"));
        insert.bind(1, kCompany);
        insert.bind(2, key);
        insert.bind(3, position);
        for (int c = 0; c < 18; ++c)
            insert.bind(c + 4, pending.column(c));
        insert.step();
        ++joined;
    }
    transaction.commit();
    return joined;
}

} // namespace

void registerProjetoProviders(ProviderRegistry& registry)
{
    registry.add(serviceTree());

    registry.add(readOnly("TSMProjeto", "dspGrupoRecurso",
                          QStringLiteral("SELECT COD_EMPRESA, CODIGO, TIPO, INATIVO FROM TTP_MAQU "
                                         "WHERE coalesce(MOTIVO_PARADA, 0) = 0 ORDER BY CODIGO")));

    // The editor replaces the text with its list of resources and their alternative groups.
    ProviderDef recursos = readOnly("TSMProjeto", "dspRecurso",
                                    QStringLiteral("SELECT COD_EMPRESA, CODIGO, COD_TP_MAQUINA, NOME, TIPO_MAQUINA, INATIVO "
                                                   "FROM TMAQUINA WHERE COD_EMPRESA = :cod_empresa ORDER BY NOME"));
    recursos.params = {param("cod_empresa", FieldType::Integer, kCompany)};
    registry.add(recursos);

    // The process's time logs, applied back after a correction: writes reach TCTRL_PH only, and
    // joined columns (the non-conformity name) are never written.
    ProviderDef andamento = readOnly("TSMProjeto", "dspPesquisa",
                                     QStringLiteral("SELECT * FROM TCTRL_PH WHERE COD_EMPRESA = :COD_EMPRESA AND COD_OS = :COD_OS "
                                                    "AND COD_OS_AUX = :COD_OS_AUX AND COD_BARR = :COD_BARR"));
    andamento.table = QStringLiteral("TCTRL_PH");
    andamento.params = {param("COD_EMPRESA", FieldType::Integer), param("COD_OS", FieldType::Integer),
                        param("COD_OS_AUX", FieldType::Integer), param("COD_BARR", FieldType::String)};
    registry.add(andamento);

    registry.add(readOnly("TSMProjeto", "dscTKPI_PRO_PRO", QStringLiteral("SELECT * FROM TKPI_PRO_PRO")));
    // Its statement always comes from the client.
    registry.add(readOnly("TSMProjeto", "dspSetupRealizado", QString()));
    registry.add(readOnly("TSMProjeto", "dspClientes", QStringLiteral("SELECT * FROM TCLIENTE")));
    registry.add(readOnly("TSMProjeto", "dspParceiroNegocio", QStringLiteral("SELECT * FROM TCLIENTE")));
    registry.add(readOnly("TSMProjeto", "dspGrupoTerceiro",
                          QStringLiteral("SELECT CODIGO, DESCRICAO, COD_GRUPO_SERV_TER, FORNECEDOR_PADRAO, COD_FORNECEDOR_PADRAO "
                                         "FROM TSUB_GRUPO_SERV_TER ORDER BY CODIGO")));
    registry.add(readOnly("TSMProjeto", "dspReferencia",
                          QStringLiteral("SELECT R.CODIGO, R.NOME AS NOME_REFERENCIA, G.NOME AS NOME_GRUPO FROM TREFERENCIA R "
                                         "LEFT JOIN TGRUPO_REFERENCIA G ON G.CODIGO = R.COD_GRUPO_REFERENCIA "
                                         "ORDER BY G.NOME, R.NOME")));
    ProviderDef produto = readOnly("TSMProjeto", "dscTProduto",
                                   QStringLiteral("SELECT CODIGO, CODIGO_INTERNO, NOME, COD_GRUPO, GRUPO, N_OS_ESTRUTURA, REFERENCIA "
                                                  "FROM TPRODUTO WHERE N_OS_ESTRUTURA = :CODIGO"));
    produto.params = {param("CODIGO", FieldType::String)};
    registry.add(produto);
}

void registerProjetoMethods(MethodRegistry& registry, ConnectionPool& pool)
{
    // Time logs, finished and running, of a service (order 0), an order (process 0) or a process.
    registry.add(QStringLiteral("TSMProjeto.RetornarQuantidadeApontamentos"),
                 {in("pCodos", ValueType::Integer), in("pCodOSAux", ValueType::Integer), in("pCodProPro", ValueType::Integer),
                  result(ValueType::Integer)},
                 [&pool](CallContext& call) {
                     const qint64 process = call.integer(QStringLiteral("pCodProPro"));
                     auto lease = pool.acquire();
                     const QString where = QStringLiteral(" WHERE COD_OS = ?1 AND (?2 = 0 OR COD_OS_AUX = ?2) "
                                                          "AND (?3 = 0 OR COD_BARR = ?4)");
                     db::Statement count(lease.db(), QStringLiteral("SELECT (SELECT count(*) FROM TCTRL_PH") + where
                                                         + QStringLiteral(") + (SELECT count(*) FROM TAPONTA_ABERTO") + where
                                                         + QLatin1Char(')'));
                     count.bind(1, call.integer(QStringLiteral("pCodos")));
                     count.bind(2, call.integer(QStringLiteral("pCodOSAux")));
                     count.bind(3, process);
                     count.bind(4, QString::number(process)); // COD_BARR holds the process code as text
                     call.setReturn(count.step() ? count.column(0).toLongLong() : 0);
                 });

    // After a save: the planner recomputes the service's statistics on its next run.
    registry.add(QStringLiteral("TSMProjeto.ResetarDtUltimaEstatisticaDDO"), {in("pCodOS", ValueType::Integer)},
                 [&pool](CallContext& call) {
                     const qint64 service = code(call, "pCodOS");
                     auto lease = pool.acquire();
                     db::Statement mark(lease.db(), QStringLiteral("UPDATE TOS SET RECALC_INDICADORES_DDO = 1 "
                                                                   "WHERE COD_EMPRESA = ?1 AND CODIGO = ?2"));
                     mark.bind(1, kCompany);
                     mark.bind(2, service);
                     mark.step();
                     if (sqlite3_changes(lease.db()) == 0)
                         throw mv::EDatabaseError(QStringLiteral("Serviço %1 não encontrado.").arg(service));
                 });

    // The request of a deleted outsourced process; kept while a process of the order still uses it
    // (a new process may have taken the same number in the same save).
    registry.add(QStringLiteral("TSMProjeto.ApagarRegistroExcluidoTServ_Te"),
                 {in("ACod_OS", ValueType::Integer), in("ACod_OS_Aux", ValueType::Integer), in("AAUT_", ValueType::Integer)},
                 [&pool](CallContext& call) {
                     const qint64 service = code(call, "ACod_OS");
                     const qint64 order = code(call, "ACod_OS_Aux");
                     const qint64 request = code(call, "AAUT_");
                     auto lease = pool.acquire();
                     db::Statement del(lease.db(), QStringLiteral(
                         "DELETE FROM TSERV_TE WHERE COD_EMPRESA = ?1 AND COD_OS = ?2 AND COD_OS_AUX = ?3 AND AUT_ = ?4 "
                         "AND NOT EXISTS (SELECT 1 FROM TPRO_PRO P WHERE P.COD_EMPRESA = ?1 AND P.COD_OS = ?2 "
                         "AND P.COD_OS_AUX = ?3 AND P.COD_SERV_TERCEIRO = ?4)"));
                     del.bind(1, kCompany);
                     del.bind(2, service);
                     del.bind(3, order);
                     del.bind(4, request);
                     del.step();
                 });

    registry.add(QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTPRO_PRO"),
                 {in("ACod_OS", ValueType::Integer), in("ACod_OS_AUX", ValueType::Integer)}, [&pool](CallContext& call) {
                     auto lease = pool.acquire();
                     db::Transaction transaction(lease.db());
                     const qint64 order = orphanScope(lease.db(), call, "ACod_OS_AUX");
                     const qint64 service = call.integer(QStringLiteral("ACod_OS"));
                     // The instruction files go with their processes.
                     deleteScoped(lease.db(), QStringLiteral("DELETE FROM TPRO_PRO_ANEXOS WHERE COD_PROCESSO IN "
                                                             "(SELECT CODIGO FROM TPRO_PRO WHERE ") + kOrderScope + QLatin1Char(')'),
                                  service, order);
                     deleteScoped(lease.db(), QStringLiteral("DELETE FROM TPRO_PRO WHERE ") + kOrderScope, service, order);
                     transaction.commit();
                 });

    registry.add(QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTServ_Te"),
                 {in("ACod_OS", ValueType::Integer), in("ACod_OS_AUX", ValueType::Integer)}, [&pool](CallContext& call) {
                     auto lease = pool.acquire();
                     db::Transaction transaction(lease.db());
                     const qint64 order = orphanScope(lease.db(), call, "ACod_OS_AUX");
                     deleteScoped(lease.db(), QStringLiteral("DELETE FROM TSERV_TE WHERE ") + kOrderScope,
                                  call.integer(QStringLiteral("ACod_OS")), order);
                     transaction.commit();
                 });

    // Every order of a deleted service, with its drawings and attachments.
    registry.add(QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTOS_AUX"), {in("ACod_OS", ValueType::Integer)},
                 [&pool](CallContext& call) {
                     const qint64 service = code(call, "ACod_OS");
                     auto lease = pool.acquire();
                     db::Transaction transaction(lease.db());
                     if (serviceExists(lease.db(), service))
                         throw mv::EDatabaseError(
                             QStringLiteral("O serviço %1 ainda existe: suas OS's não podem ser removidas.").arg(service));
                     for (const char* table : {"TOS_AUX_DESENHOS", "TOS_AUX_ANEXOS", "TOS_AUX"}) {
                         db::Statement del(lease.db(), QStringLiteral("DELETE FROM %1 WHERE COD_EMPRESA = ?1 AND COD_OS = ?2")
                                                           .arg(QString::fromLatin1(table)));
                         del.bind(1, kCompany);
                         del.bind(2, service);
                         del.step();
                     }
                     transaction.commit();
                 });

    // A finished process keeps the moment it was first finished; reopening clears it.
    registry.add(QStringLiteral("TSMProjeto.FinalizarProcesso"),
                 {in("pProcesso", ValueType::Integer), in("pFinalizado", ValueType::Integer)}, [&pool](CallContext& call) {
                     const qint64 process = code(call, "pProcesso");
                     const qint64 finished = call.integer(QStringLiteral("pFinalizado"));
                     if (finished != 0 && finished != 1)
                         throw mv::EDatabaseError(QStringLiteral("Valor inválido para finalizar o processo: %1.").arg(finished));
                     const QDateTime moment = now();
                     auto lease = pool.acquire();
                     db::Statement update(lease.db(), QStringLiteral(
                         "UPDATE TPRO_PRO SET "
                         "DT_FINALIZACAO = CASE WHEN ?1 = 1 THEN CASE WHEN FINALIZADO = 1 AND DT_FINALIZACAO IS NOT NULL "
                         "THEN DT_FINALIZACAO ELSE ?2 END END, "
                         "HR_FINALIZACAO = CASE WHEN ?1 = 1 THEN CASE WHEN FINALIZADO = 1 AND HR_FINALIZACAO IS NOT NULL "
                         "THEN HR_FINALIZACAO ELSE ?3 END END, "
                         "FINALIZADO = ?1 WHERE CODIGO = ?4"));
                     update.bind(1, finished);
                     update.bind(2, moment);
                     update.bind(3, moment.time());
                     update.bind(4, process);
                     update.step();
                     if (sqlite3_changes(lease.db()) == 0)
                         throw mv::EDatabaseError(QStringLiteral("Processo %1 não encontrado.").arg(process));
                 });

    registry.add(QStringLiteral("TSMProjeto.RecalcularIndicadoresDDO"),
                 {in("ACod", ValueType::Integer), in("AIndicador", ValueType::Integer)}, [&pool](CallContext& call) {
                     const qint64 service = code(call, "ACod");
                     auto lease = pool.acquire();
                     recalcularIndicadores(lease.db(), service);
                 });

    registry.add(QStringLiteral("TSMProjeto.AlocarProjeto"), {}, [&pool](CallContext&) {
        auto lease = pool.acquire();
        alocar(lease.db());
    });

    registry.add(QStringLiteral("TSMProjeto.GetOSBurndown"),
                 {in("pCodEmpresa", ValueType::Integer), in("pCodOS", ValueType::Integer), out("pDados")},
                 [&pool](CallContext& call) {
                     const qint64 company = code(call, "pCodEmpresa");
                     const qint64 service = code(call, "pCodOS");
                     auto lease = pool.acquire();
                     call.setOut(QStringLiteral("pDados"), burndown(lease.db(), company, service));
                 });
}

} // namespace srv::classes

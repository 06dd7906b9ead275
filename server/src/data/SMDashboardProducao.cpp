// TSMDashboardProducao: the production dashboard's list providers (every statement comes from
// the client) and the six task-queue commands. The planning engine that keeps the queues does not
// run here: each command has a simple, deterministic effect, in one transaction, that the client
// reads back in the queue.

#include "ServerClasses.h"

#include "ConnectionPool.h"
#include "Exceptions.h"
#include "Sqlite.h"

#include <sqlite3.h>

namespace srv::classes {

namespace {

// Thrown when the task is not in the machine's queue or the destination falls outside 1 to the
// queue's last sequence.
const QString kSequenciaInvalida = QStringLiteral("Sequência de destino inválida.");

// The client's stop Pareto without filters (its builder's text; the client tests compare them).
const QString kParetoParadas = QStringLiteral(
    "select TP_MAQUINA, sum(TOTAL_HS) as Horas from ( select TCTRL_PH.COD_EMPRESA, TCTRL_PH.DATA, TCTRL_PH.TP_MAQUINA, "
    "TCTRL_PH.COD_MAQUINA, tpro_pro.COD_TP_SERVICO, sum(TCTRL_PH.TOTAL_HS) TOTAL_HS from TCTRL_PH left join tpro_pro on "
    "TPRO_PRO.COD_EMPRESA = TCTRL_PH.COD_EMPRESA and TPRO_PRO.CODIGO = TCTRL_PH.COD_BARR inner join TMAQUINA on "
    "TMAQUINA.CODIGO = TCTRL_PH.COD_MAQUINA where coalesce(TCTRL_PH.MOTIVO_PARADA,0) = 1 and "
    "coalesce(TCTRL_PH.COD_TP_MAQUINA, -1) <> coalesce((select COD_MOT_PAR_SETUP from TCFG_SER where COD_EMPRESA = 1), -1) and "
    "coalesce(TMAQUINA.INATIVO, 0) = 0 and DATA >= :DateFrom and DATA <= :DateTo "
    "group by TCTRL_PH.COD_EMPRESA, TCTRL_PH.DATA, TCTRL_PH.COD_MAQUINA, TCTRL_PH.TP_MAQUINA, "
    "tpro_pro.COD_TP_SERVICO ) as dados group by\tTP_MAQUINA order by sum(TOTAL_HS) desc");

// Refuses any company other than kCompany. Each command calls it first, and its statements then
// bind kCompany itself.
qint64 company(CallContext& call)
{
    const qint64 value = call.integer(QStringLiteral("pCodEmpresa"));
    if (value != kCompany)
        throw mv::EDatabaseError(QStringLiteral("Empresa inválida: %1.").arg(value));
    return value;
}

/// The process code the client sends as text, as the integer key it is.
qint64 processCode(CallContext& call, const char* name)
{
    bool ok = false;
    // Whitespace is trimmed before parsing, so " 42 " gives 42. "abc", "0" and "-3" are refused,
    // and the message shows the text as sent.
    const qint64 value = call.text(QString::fromLatin1(name)).trimmed().toLongLong(&ok);
    if (!ok || value <= 0)
        throw mv::EDatabaseError(QStringLiteral("Processo inválido: %1.").arg(call.text(QString::fromLatin1(name))));
    return value;
}

void requireChange(sqlite3* db, qint64 process)
{
    // sqlite3_changes counts the rows of the connection's most recent INSERT, UPDATE or DELETE, so
    // this must run right after the update it checks.
    if (sqlite3_changes(db) == 0)
        throw mv::EDatabaseError(QStringLiteral("Processo %1 não encontrado.").arg(process));
}

/// Moves the task to the destination sequence of its machine's queue; the tasks between shift
/// by one. The current task (sequence 0) neither moves nor is displaced.
void alterarSequencia(sqlite3* db, qint64 machine, qint64 task, qint64 destination)
{
    // The task is looked up within the given machine's queue; a task of another machine is refused
    // as an invalid sequence.
    db::Statement current(db, QStringLiteral("SELECT SEQUENCIA FROM TLISTA_TAREFA WHERE COD_EMPRESA = ?1 "
                                             "AND COD_MAQUINA = ?2 AND CODIGO = ?3"));
    current.bind(1, kCompany);
    current.bind(2, machine);
    current.bind(3, task);
    if (!current.step())
        throw mv::EDatabaseError(kSequenciaInvalida);
    const qint64 from = current.column(0).toLongLong();
    db::Statement last(db, QStringLiteral("SELECT coalesce(max(SEQUENCIA), 0) FROM TLISTA_TAREFA "
                                          "WHERE COD_EMPRESA = ?1 AND COD_MAQUINA = ?2"));
    last.bind(1, kCompany);
    last.bind(2, machine);
    last.step();
    const qint64 max = last.column(0).toLongLong();
    // A current task (sequence 0) cannot move, a destination of 0 would displace it, and a
    // destination past the last sequence is outside the queue.
    if (from <= 0 || destination <= 0 || destination > max)
        throw mv::EDatabaseError(kSequenciaInvalida);
    if (destination == from)
        return;
    // ?3 is the destination and ?4 the origin. Moving from 5 to 2 shifts 2..4 up to 3..5; moving
    // from 2 to 5 shifts 3..5 down to 2..4. Both ranges leave out the moved task itself.
    db::Statement shift(db, destination < from
                                ? QStringLiteral("UPDATE TLISTA_TAREFA SET SEQUENCIA = SEQUENCIA + 1 WHERE COD_EMPRESA = ?1 "
                                                 "AND COD_MAQUINA = ?2 AND SEQUENCIA >= ?3 AND SEQUENCIA < ?4")
                                : QStringLiteral("UPDATE TLISTA_TAREFA SET SEQUENCIA = SEQUENCIA - 1 WHERE COD_EMPRESA = ?1 "
                                                 "AND COD_MAQUINA = ?2 AND SEQUENCIA > ?4 AND SEQUENCIA <= ?3"));
    shift.bind(1, kCompany);
    shift.bind(2, machine);
    shift.bind(3, destination);
    shift.bind(4, from);
    shift.step();
    // This must run after the shift: if it ran first, the task would already sit at the
    // destination and be shifted along with the others.
    db::Statement move(db, QStringLiteral("UPDATE TLISTA_TAREFA SET SEQUENCIA = ?1 WHERE COD_EMPRESA = ?2 AND CODIGO = ?3"));
    move.bind(1, destination);
    move.bind(2, kCompany);
    move.bind(3, task);
    move.step();
}

void pin(sqlite3* db, CallContext& call, bool on)
{
    // INSERT OR IGNORE skips a row that would break a uniqueness constraint, so pinning a task
    // twice does not fail. Unpinning matches without the sequence, and deleting nothing is not an
    // error.
    db::Statement s(db, on ? QStringLiteral("INSERT OR IGNORE INTO TLISTA_TAREFA_TRAVA "
                                            "(COD_EMPRESA, COD_OS, COD_OS_AUX, COD_MAQUINA, COD_OPERACAO, SEQ) "
                                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                           : QStringLiteral("DELETE FROM TLISTA_TAREFA_TRAVA WHERE COD_EMPRESA = ?1 AND COD_OS = ?2 "
                                            "AND COD_OS_AUX = ?3 AND COD_MAQUINA = ?4 AND COD_OPERACAO = ?5"));
    s.bind(1, kCompany);
    s.bind(2, call.integer(QStringLiteral("pCodOs")));
    s.bind(3, call.integer(QStringLiteral("pCodOsAux")));
    s.bind(4, call.integer(QStringLiteral("pCodMaquina")));
    // The operation code arrives as text and is parsed like a process code, so a non-numeric code
    // fails before the statement steps.
    s.bind(5, processCode(call, "pCodOperacao"));
    if (on)
        s.bind(6, call.integer(QStringLiteral("pSeq")));
    s.step();
}

} // namespace

void registerDashboardProviders(ProviderRegistry& registry)
{
    // These statements are empty, so each of these lists runs the text the client sends.
    for (const char* name : {"dspListaDDOProjetos", "dspListaDDOEtapas", "dspListaDDOProcesso", "dspListaDDOTarefas",
                             "dspListaDDOMaioresEsperas", "dspListaMaquinas", "dspParetoParadasNew", "dspInfoDDO_Qtdes",
                             "dspHorasTrabalhadas"})
        registry.add(readOnly("TSMDashboardProducao", name, QString()));
    // the weekly charts tell their week labels (categories) from the values by the columns' types
    for (const char* name : {"dspPerformance", "dspOEEMaquina", "dspOEETipoServico", "dspOEEEmpresa", "dspCargaMaquina",
                             "dspCargaRecurso"}) {
        ProviderDef def = readOnly("TSMDashboardProducao", name, QString());
        def.dialectTypes = true;
        registry.add(def);
    }
    // the stop Pareto's first open: the client's statement without filters
    ProviderDef pareto = readOnly("TSMDashboardProducao", "dspParetoParadas", kParetoParadas);
    // The two dates are bound to :DateFrom and :DateTo in kParetoParadas.
    pareto.params = {{QStringLiteral("DateFrom"), mv::data::FieldType::Date, {}},
                     {QStringLiteral("DateTo"), mv::data::FieldType::Date, {}}};
    pareto.dialectTypes = true;
    registry.add(pareto);
    // the searches of "Horas trabalhadas" (SelectByInc sends its own texts)
    registry.add(readOnly("TSMDashboardProducao", "dspFuncionarioPesquisa", QStringLiteral("SELECT * FROM TFUNCION")));
    registry.add(readOnly("TSMDashboardProducao", "dspPesquisaServico", QStringLiteral("select * from TOS")));
    registry.add(readOnly("TSMDashboardProducao", "dspPesquisaServicoEtapa", QStringLiteral("SELECT * FROM TOS_AUX")));
    registry.add(readOnly("TSMDashboardProducao", "dspPesquisaServicoProcesso", QStringLiteral("SELECT * FROM TPRO_PRO")));
}

void registerDashboardMethods(MethodRegistry& registry, ConnectionPool& pool)
{
    const QString cls = QStringLiteral("TSMDashboardProducao.");

    // Company check, then the move. A refusal inside alterarSequencia throws before the commit.
    registry.add(cls + QStringLiteral("ListaTarefa_AlterarSequencia"),
                 {in("pCodEmpresa", ValueType::Integer), in("pCodMaquina", ValueType::Integer),
                  in("pCodTarefaOrigem", ValueType::Integer), in("pSeqTarefaDestino", ValueType::Integer)},
                 [&pool](CallContext& call) {
                     company(call);
                     auto lease = pool.acquire();
                     db::Transaction transaction(lease.db());
                     alterarSequencia(lease.db(), call.integer(QStringLiteral("pCodMaquina")),
                                      call.integer(QStringLiteral("pCodTarefaOrigem")),
                                      call.integer(QStringLiteral("pSeqTarefaDestino")));
                     transaction.commit();
                 });

    // Shared by pin and unpin; pSeq is bound only when pinning.
    const QVector<MethodParam> pinParams{in("pCodEmpresa", ValueType::Integer), in("pCodOs", ValueType::Integer),
                                         in("pCodOsAux", ValueType::Integer),   in("pCodMaquina", ValueType::Integer),
                                         in("pSeq", ValueType::Integer),        in("pCodOperacao")};
    // on is captured by value, so each of the two registered methods keeps its own flag.
    for (bool on : {true, false})
        registry.add(cls + (on ? QStringLiteral("ListaTarefa_FixarTarefa") : QStringLiteral("ListaTarefa_LiberarTarefa")),
                     pinParams, [&pool, on](CallContext& call) {
                         company(call);
                         auto lease = pool.acquire();
                         db::Transaction transaction(lease.db());
                         pin(lease.db(), call, on);
                         transaction.commit();
                     });

    registry.add(cls + QStringLiteral("ListaTarefa_TravarMaquina"),
                 {in("pCodEmpresa", ValueType::Integer), in("pCodProcesso"), in("pCodMaquina", ValueType::Integer)},
                 [&pool](CallContext& call) {
                     company(call);
                     const qint64 process = processCode(call, "pCodProcesso");
                     const qint64 machine = call.integer(QStringLiteral("pCodMaquina"));
                     auto lease = pool.acquire();
                     db::Transaction transaction(lease.db());
                     db::Statement name(lease.db(), QStringLiteral("SELECT NOME FROM TMAQUINA WHERE COD_EMPRESA = ?1 "
                                                                   "AND CODIGO = ?2 AND coalesce(INATIVO, 0) = 0"));
                     name.bind(1, kCompany);
                     name.bind(2, machine);
                     // The check short-circuits, so a non-positive machine is refused without
                     // stepping. An inactive or unknown machine finds no row and is refused too.
                     if (machine <= 0 || !name.step())
                         throw mv::EDatabaseError(QStringLiteral("Recurso inválido ou inativo."));
                     db::Statement lock(lease.db(), QStringLiteral("UPDATE TPRO_PRO SET TRAVAR_MAQUINA = 1, COD_MAQUINA = ?1, "
                                                                   "MAQUINA = ?2 WHERE COD_EMPRESA = ?3 AND CODIGO = ?4"));
                     lock.bind(1, machine);
                     // The machine's name is read from the still-open lookup and copied into the
                     // process together with its code.
                     lock.bind(2, name.column(0));
                     lock.bind(3, kCompany);
                     lock.bind(4, process);
                     lock.step();
                     // An unknown process changes no row and is refused; the transaction is left
                     // uncommitted.
                     requireChange(lease.db(), process);
                     transaction.commit();
                 });

    registry.add(cls + QStringLiteral("ListaTarefa_DestravarMaquina"),
                 {in("pCodEmpresa", ValueType::Integer), in("pCodProcesso")}, [&pool](CallContext& call) {
                     company(call);
                     const qint64 process = processCode(call, "pCodProcesso");
                     auto lease = pool.acquire();
                     db::Transaction transaction(lease.db());
                     // Only the flag is cleared; COD_MAQUINA and MAQUINA keep the machine set when
                     // it was locked.
                     db::Statement unlock(lease.db(), QStringLiteral("UPDATE TPRO_PRO SET TRAVAR_MAQUINA = 0 "
                                                                     "WHERE COD_EMPRESA = ?1 AND CODIGO = ?2"));
                     unlock.bind(1, kCompany);
                     unlock.bind(2, process);
                     unlock.step();
                     requireChange(lease.db(), process);
                     transaction.commit();
                 });

    // Finishing keeps the first finish moment, as the editor's FinalizarProcesso does; the task
    // leaves every queue and its pins go with it.
    registry.add(cls + QStringLiteral("ListaTarefa_FinalizarExecute"),
                 {in("pCodEmpresa", ValueType::Integer), in("pCodUsuario", ValueType::Integer),
                  in("pCodMaquina", ValueType::Integer), in("pUsuario"), in("pCodProcesso"), in("pOrigemHistorico")},
                 [&pool](CallContext& call) {
                     company(call);
                     // Finishing is refused unless the user code sent is the session's own.
                     if (call.integer(QStringLiteral("pCodUsuario")) != call.session().userCode)
                         throw mv::EDatabaseError(QStringLiteral("Só é possível finalizar tarefas como o próprio usuário."));
                     const qint64 process = processCode(call, "pCodProcesso");
                     const QDateTime moment = now();
                     auto lease = pool.acquire();
                     db::Transaction transaction(lease.db());
                     // The stored date and time are kept only when the process is already finished
                     // and has them; otherwise both become now. A second finish therefore keeps
                     // the first moment.
                     db::Statement finish(lease.db(), QStringLiteral(
                         "UPDATE TPRO_PRO SET "
                         "DT_FINALIZACAO = CASE WHEN FINALIZADO = 1 AND DT_FINALIZACAO IS NOT NULL THEN DT_FINALIZACAO ELSE ?1 END, "
                         "HR_FINALIZACAO = CASE WHEN FINALIZADO = 1 AND HR_FINALIZACAO IS NOT NULL THEN HR_FINALIZACAO ELSE ?2 END, "
                         "FINALIZADO = 1 WHERE COD_EMPRESA = ?3 AND CODIGO = ?4"));
                     finish.bind(1, moment);
                     finish.bind(2, moment.time());
                     finish.bind(3, kCompany);
                     finish.bind(4, process);
                     finish.step();
                     // Checked before the deletes, whose changes would replace the count of the
                     // update.
                     requireChange(lease.db(), process);
                     // Matching on COD_OPERACAO only removes the task from the queue and pins of
                     // every machine.
                     for (const char* table : {"TLISTA_TAREFA", "TLISTA_TAREFA_TRAVA"}) {
                         db::Statement out(lease.db(), QStringLiteral("DELETE FROM %1 WHERE COD_EMPRESA = ?1 AND COD_OPERACAO = ?2")
                                                           .arg(QString::fromLatin1(table)));
                         out.bind(1, kCompany);
                         out.bind(2, process);
                         out.step();
                     }
                     // The user's code and name come from CSENHA for the session's user; if that
                     // user has no row there, no history row is written and nothing fails. The
                     // origin is cut to 100 characters.
                     db::Statement history(lease.db(), QStringLiteral(
                         "INSERT INTO TZM_HISTORICO_DASHBOARD (DATA_HORA, COD_USUARIO, USUARIO, COD_MAQUINA, COD_PROCESSO, ORIGEM) "
                         "SELECT ?1, CODIGO, NOME, ?2, ?3, ?4 FROM CSENHA WHERE CODIGO = ?5"));
                     history.bind(1, moment);
                     history.bind(2, call.integer(QStringLiteral("pCodMaquina")));
                     history.bind(3, process);
                     history.bind(4, call.text(QStringLiteral("pOrigemHistorico")).left(100));
                     history.bind(5, call.session().userCode);
                     history.step();
                     transaction.commit();
                 });
}

} // namespace srv::classes

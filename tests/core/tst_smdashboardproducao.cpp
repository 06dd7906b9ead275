// The dashboard's queue commands on the stand-in: each effect as the client reads it back, the
// refusals that leave everything as it was, and the recompute service.

#include "Exceptions.h"
#include "ServerCalls.h"
#include "SqliteFunctions.h"
#include "StandInServer.h"

#include <QTest>

using testsupport::call;

namespace {

// Machine 10 (TORNO 1) holds tasks 30 (current), 31, 32, 33 and 34 at 0..4; machine 11 holds 40 at 1.
// Machine 12 is inactive.
const char* const kFixture = R"(
    INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA) VALUES (1, 4, 'TORNEAMENTO', 0, 0);
    INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, INATIVO) VALUES
      (1, 10, 'TORNO 1', 4, 0), (1, 11, 'TORNO 2', 4, 0), (1, 12, 'TORNO VELHO', 4, 1);
    INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, DT_PREVISTA, COD_STATUS) VALUES (1, 57, '57', 'MOLDE', 1, '2024-02-01 00:00:00', 3);
    INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO) VALUES (1, 57, 2, '57/002');
    INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, CODIGO, SEQ, COD_TP_SERVICO, FINALIZADO) VALUES
      (1, 57, 2, 8811, 8811, 10, 4, 0), (1, 57, 2, 8812, 8812, 20, 4, 0), (1, 57, 2, 8813, 8813, 30, 4, 0),
      (1, 57, 2, 8814, 8814, 40, 4, 0), (1, 57, 2, 8815, 8815, 50, 4, 0), (1, 57, 2, 8816, 8816, 60, 4, 0);
    INSERT INTO TLISTA_TAREFA (COD_EMPRESA, CODIGO, SEQUENCIA, COD_OPERACAO, COD_MAQUINA, COD_OS, COD_OS_AUX) VALUES
      (1, 30, 0, 8811, 10, 57, 2), (1, 31, 1, 8812, 10, 57, 2), (1, 32, 2, 8813, 10, 57, 2),
      (1, 33, 3, 8814, 10, 57, 2), (1, 34, 4, 8815, 10, 57, 2), (1, 40, 1, 8816, 11, 57, 2);
)";

} // namespace

class TestSMDashboardProducao : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test function, and each data row of a data-driven one, gets a new StandInServer built
    // from kFixture, so moves, pins and finishes made by one test never reach the next.
    void init()
    {
        m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMDashboardProducao"), QString::fromUtf8(kFixture),
                                                  StandInServer::Setup());
    }
    void cleanup()
    {
        // The server is dropped before the clock is cleared. Clearing with an empty QDateTime lets
        // later tests see the real time again after finish() pinned it.
        m_stand.reset();
        srv::sql::setFixedNow({});
    }

    void moveTask_data();
    void moveTask();
    void pinAndRelease();
    void lockAndUnlock();
    void finish();
    void recomputeService();

private:
    // Returns a machine's queue as "task:sequence" pairs, ordered by SEQUENCIA and joined by
    // spaces. For machine 10 in kFixture that is "30:0 31:1 32:2 33:3 34:4". The inner ordered
    // select gives group_concat its order.
    QString fila(int machine) const
    {
        return m_stand->scalar(QStringLiteral("SELECT group_concat(CODIGO || ':' || SEQUENCIA, ' ') FROM "
                                              "(SELECT CODIGO, SEQUENCIA FROM TLISTA_TAREFA WHERE COD_MAQUINA = %1 ORDER BY SEQUENCIA)")
                                   .arg(machine))
            .toString();
    }
    mv::net::SqlConnection& connection() { return m_stand->connection(); }
    std::unique_ptr<StandInServer> m_stand;
};

// Each row moves a task on a queue whose sequence 0 holds the current task. The queue column holds
// machine 10's expected order after the move. For "to the front", 34 goes to 1 and 31, 32 and 33
// each shift down one, giving "30:0 34:1 31:2 32:3 33:4".
void TestSMDashboardProducao::moveTask_data()
{
    QTest::addColumn<int>("machine");
    QTest::addColumn<int>("task");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("queue"); // empty: refused, the queue as it was
    // Moving 33 from 3 to 2 pushes 32 to 3, and nothing else moves.
    QTest::newRow("up one") << 10 << 33 << 2 << "30:0 31:1 33:2 32:3 34:4";
    QTest::newRow("down one") << 10 << 31 << 2 << "30:0 32:1 31:2 33:3 34:4";
    QTest::newRow("to the front") << 10 << 34 << 1 << "30:0 34:1 31:2 32:3 33:4";
    QTest::newRow("to the end") << 10 << 31 << 4 << "30:0 32:1 33:2 34:3 31:4";
    // Moving a task to its own place is accepted and leaves the order untouched. The queue column
    // is not empty, so this row is not a refusal.
    QTest::newRow("same place") << 10 << 32 << 2 << "30:0 31:1 32:2 33:3 34:4";
    // Sequence 0 is the current task's place, and 5 is past the last sequence, 4. Both are refused
    // with the same message as moving task 30 itself, or task 40, which sits on machine 11.
    QTest::newRow("destination 0") << 10 << 32 << 0 << "";
    QTest::newRow("beyond the last") << 10 << 32 << 5 << "";
    QTest::newRow("the current task") << 10 << 30 << 2 << "";
    QTest::newRow("a task of another machine") << 10 << 40 << 1 << "";
}

void TestSMDashboardProducao::moveTask()
{
    QFETCH(int, machine);
    QFETCH(int, task);
    QFETCH(int, destination);
    QFETCH(QString, queue);
    // Captured before the call, so a refusal can be checked against the exact prior order.
    const QString before = fila(10);
    const auto move = [&] {
        call(connection(), QStringLiteral("TSMDashboardProducao.ListaTarefa_AlterarSequencia"),
             {{"pCodEmpresa", 1}, {"pCodMaquina", machine}, {"pCodTarefaOrigem", task}, {"pSeqTarefaDestino", destination}});
    };
    // An empty expected queue means a refusal. QFAIL right after the call makes a silent success
    // fail the row. The catch checks the exact server message, which is the same for all four
    // refused rows.
    if (queue.isEmpty()) {
        try {
            move();
            QFAIL("not refused");
        } catch (const mv::ERemoteError& e) {
            QCOMPARE(e.serverMessage(), QStringLiteral("Sequência de destino inválida."));
        }
        QCOMPARE(fila(10), before);
        // Machine 11 is checked on both paths. A move on machine 10, accepted or refused, must
        // never renumber another machine's queue, even when the task named belongs to it.
        QCOMPARE(fila(11), QStringLiteral("40:1"));
        return;
    }
    move();
    QCOMPARE(fila(10), queue);
    QCOMPARE(fila(11), QStringLiteral("40:1"));
}

// Pins live in TLISTA_TAREFA_TRAVA, one row per service, order, machine, sequence and operation.
// Pinning is idempotent. Releasing only matches the same machine. A second release is a no-op.
void TestSMDashboardProducao::pinAndRelease()
{
    const QString pin = QStringLiteral("TSMDashboardProducao.ListaTarefa_FixarTarefa");
    const QString release = QStringLiteral("TSMDashboardProducao.ListaTarefa_LiberarTarefa");
    auto pins = [this] { return m_stand->scalar(QStringLiteral("SELECT count(*) FROM TLISTA_TAREFA_TRAVA")).toInt(); };
    for (int i = 0; i < 2; ++i) // a second pin changes nothing
        call(connection(), pin, {{"pCodEmpresa", 1}, {"pCodOs", 57}, {"pCodOsAux", 2}, {"pCodMaquina", 10}, {"pSeq", 2},
                                 {"pCodOperacao", QStringLiteral("8813")}});
    QCOMPARE(pins(), 1);
    // The stored row keeps the operation, machine and sequence exactly as passed: "8813|10|2".
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT COD_OPERACAO || '|' || COD_MAQUINA || '|' || SEQ FROM TLISTA_TAREFA_TRAVA")).toString(),
             QStringLiteral("8813|10|2"));
    // the same process on another machine is another pin
    call(connection(), release, {{"pCodEmpresa", 1}, {"pCodOs", 57}, {"pCodOsAux", 2}, {"pCodMaquina", 11}, {"pSeq", 2},
                                 {"pCodOperacao", QStringLiteral("8813")}});
    // The release names machine 11, so machine 10's pin from the loop above still counts 1.
    QCOMPARE(pins(), 1);
    for (int i = 0; i < 2; ++i) // releasing what is not pinned changes nothing
        call(connection(), release, {{"pCodEmpresa", 1}, {"pCodOs", 57}, {"pCodOsAux", 2}, {"pCodMaquina", 10}, {"pSeq", 2},
                                     {"pCodOperacao", QStringLiteral("8813")}});
    QCOMPARE(pins(), 0);
    // An operation code carrying extra text after the number is refused outright, and no pin row
    // is written.
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError,
                             call(connection(), pin, {{"pCodEmpresa", 1}, {"pCodOs", 57}, {"pCodOsAux", 2}, {"pCodMaquina", 10},
                                                      {"pSeq", 2}, {"pCodOperacao", QStringLiteral("8813 OR 1=1")}}));
    QCOMPARE(pins(), 0);
}

// Locking writes a flag plus the machine's code and name into the process row of TPRO_PRO. The
// coalesce calls in state() turn unset columns into 0 or empty, so the string is always
// comparable.
void TestSMDashboardProducao::lockAndUnlock()
{
    const QString lock = QStringLiteral("TSMDashboardProducao.ListaTarefa_TravarMaquina");
    auto state = [this] {
        return m_stand->scalar(QStringLiteral("SELECT coalesce(TRAVAR_MAQUINA, 0) || '|' || coalesce(COD_MAQUINA, '') || '|' || "
                                              "coalesce(MAQUINA, '') FROM TPRO_PRO WHERE CODIGO = 8813"))
            .toString();
    };
    call(connection(), lock, {{"pCodEmpresa", 1}, {"pCodProcesso", QStringLiteral("8813")}, {"pCodMaquina", 11}});
    // The machine name is copied from TMAQUINA: machine 11 is "TORNO 2".
    QCOMPARE(state(), QStringLiteral("1|11|TORNO 2"));
    // Machine 0 matches no row, 12 is inactive in kFixture and 99 does not exist. All three get
    // the same message, and process 8814 stays unlocked.
    for (int machine : {0, 12, 99}) {
        try {
            call(connection(), lock, {{"pCodEmpresa", 1}, {"pCodProcesso", QStringLiteral("8814")}, {"pCodMaquina", machine}});
            QFAIL("not refused");
        } catch (const mv::ERemoteError& e) {
            QCOMPARE(e.serverMessage(), QStringLiteral("Recurso inválido ou inativo."));
        }
    }
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT coalesce(TRAVAR_MAQUINA, 0) FROM TPRO_PRO WHERE CODIGO = 8814")).toInt(), 0);
    // An unknown process is refused even with a valid, active machine.
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError, call(connection(), lock, {{"pCodEmpresa", 1}, {"pCodProcesso", QStringLiteral("9999")},
                                                                         {"pCodMaquina", 11}}));
    call(connection(), QStringLiteral("TSMDashboardProducao.ListaTarefa_DestravarMaquina"),
         {{"pCodEmpresa", 1}, {"pCodProcesso", QStringLiteral("8813")}});
    // Unlocking clears only the flag. The machine code and name written by the lock stay.
    QCOMPARE(state(), QStringLiteral("0|11|TORNO 2"));
}

void TestSMDashboardProducao::finish()
{
    // The clock is fixed so the finish date, hour and history timestamp can be compared exactly.
    // cleanup() releases it.
    srv::sql::setFixedNow(QDateTime(QDate(2024, 1, 16), QTime(10, 30, 15)));
    const int joao = m_stand->scalar(QStringLiteral("SELECT CODIGO FROM CSENHA WHERE NOME = 'JOAO'")).toInt();
    const QString method = QStringLiteral("TSMDashboardProducao.ListaTarefa_FinalizarExecute");
    // A pin on operation 8813 is planted first, to show that finishing its task removes it.
    m_stand->exec(QStringLiteral("INSERT INTO TLISTA_TAREFA_TRAVA (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_MAQUINA, COD_OPERACAO, SEQ) "
                                 "VALUES (1, 57, 2, 10, 8813, 2)"));
    // another user's code is refused, and nothing changes
    QVERIFY_THROWS_EXCEPTION(mv::ERemoteError,
                             call(connection(), method, {{"pCodEmpresa", 1}, {"pCodUsuario", joao + 1}, {"pCodMaquina", 10},
                                                         {"pUsuario", QStringLiteral("ADMIN")}, {"pCodProcesso", QStringLiteral("8813")},
                                                         {"pOrigemHistorico", QStringLiteral("Dashboard da produção")}}));
    // The refused call leaves machine 10's queue exactly as in kFixture.
    QCOMPARE(fila(10), QStringLiteral("30:0 31:1 32:2 33:3 34:4"));

    call(connection(), method, {{"pCodEmpresa", 1}, {"pCodUsuario", joao}, {"pCodMaquina", 10}, {"pUsuario", QStringLiteral("JOAO")},
                                {"pCodProcesso", QStringLiteral("8813")}, {"pOrigemHistorico", QStringLiteral("Dashboard da produção")}});
    // The finish date and hour both come from the fixed clock: "2024-01-16 10:30:15" and
    // "10:30:15".
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT FINALIZADO || '|' || DT_FINALIZACAO || '|' || HR_FINALIZACAO FROM TPRO_PRO WHERE CODIGO = 8813"))
                 .toString(),
             QStringLiteral("1|2024-01-16 10:30:15|10:30:15"));
    // Task 32, which carries operation 8813, leaves the queue. The tasks after it keep their
    // sequences, so 33 stays at 3 and 34 stays at 4, with no renumbering.
    QCOMPARE(fila(10), QStringLiteral("30:0 31:1 33:3 34:4"));
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT count(*) FROM TLISTA_TAREFA_TRAVA")).toInt(), 0);
    // One history row records the moment, the user code and name, the machine, the process and the
    // origin text passed in the call.
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT DATA_HORA || '|' || COD_USUARIO || '|' || USUARIO || '|' || COD_MAQUINA || '|' || "
                                            "COD_PROCESSO || '|' || ORIGEM FROM TZM_HISTORICO_DASHBOARD"))
                 .toString(),
             QStringLiteral("2024-01-16 10:30:15|%1|JOAO|10|8813|Dashboard da produção").arg(joao));
}

// ExecutarServico records each accepted type and action pair in TZM_SERVICO_EXECUTADO. An unknown
// action is refused with a message naming "type|action", and nothing is recorded, so the count
// stays at the single accepted run.
void TestSMDashboardProducao::recomputeService()
{
    const QString method = QStringLiteral("TSMConfiguracao.ExecutarServico");
    call(connection(), method, {{"pTipo", QStringLiteral("supervisor.servicos")}, {"pAcao", QStringLiteral("ddo.recalcular")}});
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT TIPO || '|' || ACAO FROM TZM_SERVICO_EXECUTADO")).toString(),
             QStringLiteral("supervisor.servicos|ddo.recalcular"));
    try {
        call(connection(), method, {{"pTipo", QStringLiteral("supervisor.servicos")}, {"pAcao", QStringLiteral("ddo.apagar")}});
        QFAIL("not refused");
    } catch (const mv::ERemoteError& e) {
        QCOMPARE(e.serverMessage(), QStringLiteral("Serviço desconhecido: supervisor.servicos|ddo.apagar"));
    }
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT count(*) FROM TZM_SERVICO_EXECUTADO")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestSMDashboardProducao)
#include "tst_smdashboardproducao.moc"

// The service editor's operations on whole services and orders, against the stand-in and without
// widgets: the drawing composition import, the duplication on the server, the split of an order,
// the service search by number and the allocation to the queues.

#include "CallContext.h"
#include "Exceptions.h"
#include "FailureOf.h"
#include "Field.h"
#include "MemTableCodec.h"
#include "MethodRegistry.h"
#include "ProgramLook.h"
#include "ProjetoComposicaoDesenho.h"
#include "ProjetoEtapas.h"
#include "ProjetoFixture.h"
#include "ProjetoOperacoes.h"
#include "UFMImportacaoProjeto.h"
#include "Zarvik.Melvane.Consts.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"

#include <QLineEdit>
#include <QTableView>
#include <QtTest>

using testing::failureOf;

namespace {

// Service 57 (QTDE 2): order 57/001 of drawing D-100 with 10 pieces, processes 8811 (setup 0.5 h,
// unit 1 h) and 8812 (outsourced, request 1); 57/002 without drawing, one piece. Service 40
// made D-100 in revision B (order 40/001, 3 pieces): three processes, one outsourced (request 7),
// and a setup log of 1.5 h for 4011. Service 41 made D-100 too, without processes.
const char* const kFixture = R"(
    UPDATE TCFG_SER SET COD_MOT_PAR_SETUP = 9 WHERE COD_EMPRESA = 1;
    INSERT OR REPLACE INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA) VALUES
      (1, 1, 'SERVIÇO DE TERCEIROS', 0, 0), (1, 4, 'FRESAMENTO', 0, 0);
    INSERT OR REPLACE INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, COD_TP_MAQUINA, TIPO_MAQUINA, INATIVO) VALUES
      (1, 3, 'CENTRO 01', 4, 'FRESAMENTO', 0);
    INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, CLIENTE, QTDE, DT_PREVISTA, DT_ENTRADA, COD_STATUS) VALUES
      (1, 40, '40', 'ORIGEM', 1, 'CLIENTE', 1, '2030-04-20 00:00:00', '2030-01-01 08:00:00', 4),
      (1, 41, '41', 'SEM PROCESSOS', 1, 'CLIENTE', 1, '2030-04-20 00:00:00', '2030-01-01 08:00:00', 1),
      (1, 56, '56', '', 1, 'CLIENTE', 1, '2030-05-10 00:00:00', '2030-01-01 08:00:00', 1),
      (1, 57, '57', 'MOLDE', 1, 'CLIENTE', 2, '2030-05-20 00:00:00', '2030-01-02 08:00:00', 1);
    INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS, PRJ_TASKINDEXFIELD,
                         PRJ_ID, N_DESENHO, REVISAO_DESENHO, DT_PREVISTA, DT_INICIO_PRESVISTO, DT_PREV_CON_OS) VALUES
      (1, 40, 1, '40/001', 'EIXO', 3, 3, 0, 'P401', ' D-100 ', 'B', '2030-04-20 00:00:00', NULL, NULL),
      (1, 41, 1, '41/001', 'EIXO', 1, 1, 0, 'P411', 'D-100', 'C', '2030-04-20 00:00:00', NULL, NULL),
      (1, 57, 1, '57/001', 'BASE', 5, 10, 0, 'P571', 'D-100', 'A', '2030-05-20 00:00:00', '2030-05-01 00:00:00', '2030-05-05 00:00:00'),
      (1, 57, 2, '57/002', 'TAMPA', 0.5, 1, 1, 'P572', NULL, NULL, '2030-05-20 00:00:00', '2030-05-06 00:00:00', '2030-05-10 00:00:00');
    INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, TAREFA_TITULO, COD_TP_SERVICO,
                          TIPOSERVICO, COD_MAQUINA, MAQUINA, TEMPO_SETUP, HR_ESTIMADAS_UNI, HR_ESTIMADAS, TOTAL_HRS,
                          TRAVAR_HR_TOTAL, COD_SERV_TERCEIRO, FINALIZADO, HS_REALIZADAS, OBS) VALUES
      (1, 40, 1, '40/001', 4011, 4011, 10, 'FRESAGEM ÁREA', 4, 'FRESAMENTO', 3, 'CENTRO 01', '1899-12-30 00:30:00', 1, 3.5, 3.5,
       0, NULL, 1, 6, 'MEDIR A CADA PEÇA'),
      (1, 40, 1, '40/001', 4012, 4012, 20, 'ACABAR', 4, 'FRESAMENTO', NULL, NULL, '1899-12-30 00:00:00', 2, 2, 2, 1, NULL, 0, 6, NULL),
      (1, 40, 1, '40/001', 4013, 4013, 30, 'TÊMPERA', 1, 'SERVIÇO DE TERCEIROS', NULL, NULL, NULL, 3, 3, 3, 1, 7, 0, 0, NULL),
      (1, 57, 1, '57/001', 8811, 8811, 10, 'FRESAR', 4, 'FRESAMENTO', NULL, NULL, '1899-12-30 00:30:00', 1, 10.5, 10.5, 0, NULL, 1, 0, NULL),
      (1, 57, 1, '57/001', 8812, 8812, 20, 'ZINCAR', 1, 'SERVIÇO DE TERCEIROS', NULL, NULL, NULL, 3, 3, 3, 1, 1, 0, 0, NULL),
      (1, 57, 2, '57/002', 8821, 8821, 10, 'TORNEAR', 4, 'FRESAMENTO', 3, 'CENTRO 01', NULL, 1, 1, 1, 0, NULL, 0, 0, NULL);
    INSERT INTO TSERV_TE (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, N_SERVICO, COD_OS_COMPLETO, ENVIADO, COD_SUB_GRU_SERV_TER,
                          COD_FORNECEDOR, FORNECEDOR) VALUES
      (1, 40, 1, 7, '40', '40/001', 1, 3, 12, 'TEMPERA SA'),
      (1, 57, 1, 1, '57', '57/001', 1, 2, 15, 'GALVANO');
    INSERT INTO TCTRL_PH (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_BARR, DATA, TOTAL_HS, COD_TP_MAQUINA, MOTIVO_PARADA) VALUES
      (1, 1, 40, 1, '4011', '2030-01-05 00:00:00', 1.0, 9, 1),
      (2, 1, 40, 1, '4011', '2030-01-06 00:00:00', 0.5, 9, 1),
      (3, 1, 40, 1, '4011', '2030-01-06 00:00:00', 6, 4, 0),
      (4, 1, 57, 1, '8811', '2030-01-06 00:00:00', 2, 4, 0);
)";

// Reads the value at the dataset's current record, so callers place the cursor first. The field
// name is converted as Latin-1, so it must be plain ASCII.
QString texto(mv::data::DataSet& ds, const char* campo)
{
    return ds.fieldByName(QString::fromLatin1(campo)).asString();
}

/// "field=value" of every row in view order, for those fields.
QStringList linhas(mv::data::DataSet& ds, std::initializer_list<const char*> campos)
{
    // Builds one "a:b:c" string per displayed row. Each cell is read by row index through valueAt
    // rather than by scrolling the dataset.
    QStringList out;
    for (int r = 0; r < ds.displayRowCount(); ++r) {
        QStringList l;
        for (const char* c : campos) {
            const QVariant v = ds.valueAt(r, ds.fieldByName(QString::fromLatin1(c)));
            // A null cell becomes "-", so a "-" in an expected list means null. Other values go
            // through QVariant::toString, so 15.0 appears as "15" and 1.5 as "1.5".
            l << (v.isNull() ? QStringLiteral("-") : v.toString());
        }
        out << l.join(QLatin1Char(':'));
    }
    return out;
}

/// The TSMImportacao calls the stand-in received.
QStringList chamadasImportacao(StandInServer& stand)
{
    // Keeps the logged order of calls. Only entries whose op is "call" and whose target starts
    // with "TSMImportacao." are taken.
    QStringList out;
    for (const srv::RequestLogEntry& e : stand.server().log().entries())
        if (e.op == QLatin1String("call") && e.target.startsWith(QLatin1String("TSMImportacao.")))
            out << e.target.mid(14);
    return out;
}

/// A server method answered by `resposta` instead (its arguments logged as usual).
StandInServer::Setup respostaDe(const QString& metodo, std::function<void(srv::CallContext&)> resposta)
{
    // Both captures are by value, so the returned Setup stays usable after the caller's arguments
    // are gone.
    return [metodo, resposta](srv::ProviderRegistry&, srv::MethodRegistry& methods) {
        // Dereferences find directly, so the method must already be registered under that name.
        // Its info is reused so the replacement is registered with the same signature.
        const srv::MethodRegistry::Entry entry = *methods.find(metodo);
        methods.add(entry.info, [resposta](srv::CallContext& call) { resposta(call); });
    };
}

// Builds the JSON text of one serialized object with id 1. An empty campos gives "fields":{}. The
// default type is the process class that the drawing import expects.
QString objeto(const QString& campos, const QString& tipo = QStringLiteral("Zarvik.Melvane.Model.TPRO_PRO"))
{
    // The two-argument arg fills %1 and %2 in a single pass. Any percent sign or brace inside
    // campos is therefore not re-substituted.
    return QStringLiteral(R"({"type":"%1","id":1,"fields":{%2}})").arg(tipo, campos);
}

} // namespace

// Each test function, and each data row, opens a new ProjetoFixture through abrir, and cleanup
// drops it afterwards. The ProgramLook lives for the whole run.
class TestProjetoOperacoes : public QObject {
    Q_OBJECT
    std::unique_ptr<ProjetoFixture> m_f;
    // Both accessors dereference m_f, so they are valid only after abrir has been called in the
    // current test.
    ProjetoFixture& f() { return *m_f; }
    TProjetoController& c() { return m_f->c(); }

    // The parameter names the service, optionally followed by "|" and an order number. The tests
    // use "57" for the whole service and "57|001" to start on a specific order.
    void abrir(const QString& parametro, const StandInServer::Setup& setup = {})
    {
        // Loads the fixture SQL into a new fixture and applies the optional server setup.
        // respostaDe is one such setup; it replaces a method's answer before the window opens.
        m_f = std::make_unique<ProjetoFixture>(QString::fromUtf8(kFixture), setup);
        f().abrir(parametro);
        // The Gantt's selection: the mirror row of the current order.
        c().Operacoes->OnLocalizarTarefaSelecionada = [this] {
            return c().MemTbEtapas->locate(QStringLiteral("COD_OS_COMPLETO"), texto(*c().cdsEtapa, "COD_OS_COMPLETO"));
        };
        // Only counts calls. The import tests use this count to tell whether the predecessors were
        // reapplied.
        c().Operacoes->OnAplicarPredecessoras = [this] { ++m_predecessoras; };
        m_predecessoras = 0;
        // Runs after the opening and after the hooks are set. What the opening itself recorded
        // therefore stays out of the tests' comparisons.
        f().limparRegistros();
    }
    int m_predecessoras = 0;
    /// The lock and the controls are off again, the mirror in its normal mode.
    void conferirLiberado()
    {
        // These checks run after every lock-taking operation, including failing ones. The lock,
        // both datasets' controls and the mirror's mode must all be restored on every path.
        QVERIFY(!f().ui().bloqueado);
        QVERIFY(!c().cdsEtapa->controlsDisabled());
        QVERIFY(!c().MemTbEtapas->controlsDisabled());
        QCOMPARE(c().MemTbEtapas->ModoAtual(), tpNormalMode);
    }
    // Scripts the revision dialog as if the user picked a revision. The choice holds the revision,
    // whether to use realised hours, the source order and its piece count. The default 3 matches
    // the QTDE_PECAS of 40/001.
    void escolherOrigem(const QString& os, const QString& revisao, bool realizadas = false, int pecas = 3)
    {
        f().ui().resultadoRevisao = TResultadoRevisao::Escolhida;
        f().ui().escolhaRevisao = {revisao, realizadas, os, pecas};
    }

    std::unique_ptr<ProgramLook> m_look;

private Q_SLOTS:
    void initTestCase() { m_look = std::make_unique<ProgramLook>(); }
    void cleanupTestCase() { m_look.reset(); }
    // Qt runs cleanup after each test function and after each data row, so no fixture state leaks
    // between rows.
    void cleanup() { m_f.reset(); }

    void composicaoSemDesenho();
    void composicaoImportada();
    void composicaoRecusadaOuVazia_data();
    void composicaoRecusadaOuVazia();
    void temposImportados_data();
    void temposImportados();
    void listaInvalida_data();
    void listaInvalida();

    void duplicarComQuantidade();
    void duplicarDesistindo();
    void duplicarComFalha();

    void dividirEtapa();
    void dividirRecusado_data();
    void dividirRecusado();
    void dividirComFalhaNaCopia();

    void importarDeProjetos();
    void importarDeProjetosComFalha();
    void importarOrdensDeArquivo();
    void importarServicosDeArquivo();

    void pesquisarProjetoPorNumero();
    void alocarProjeto_data();
    void alocarProjeto();
};

// ------------------------------------------------------------------ drawing composition

void TestProjetoOperacoes::composicaoSemDesenho()
{
    // Order 57/002 has a null N_DESENHO. The import has to stop with a message before any
    // TSMImportacao call, leaving its single process 8821 untouched.
    abrir(QStringLiteral("57|002"));
    c().ComposicaoDesenho->ImportarComposicaoDesenho();
    QCOMPARE(f().ui().mensagens, QStringList{QStringLiteral("I:Informe antes o número do desenho!")});
    QCOMPARE(chamadasImportacao(f().stand()), QStringList());
    QCOMPARE(c().cdsProcesso->recordCount(), 1);
}

void TestProjetoOperacoes::composicaoImportada()
{
    // Order 57/001 has drawing D-100. The revision is queried first, then the processes, in
    // exactly that order.
    abrir(QStringLiteral("57|001"));
    escolherOrigem(QStringLiteral("40/001"), QStringLiteral("B"));
    c().ComposicaoDesenho->ImportarComposicaoDesenho();
    QCOMPARE(chamadasImportacao(f().stand()), (QStringList{"ConsultarRevisaoAtualizada", "GetProcessosByDesenho"}));

    // The dialog got the other orders of the drawing that have processes, seven columns in order.
    QCOMPARE(f().ui().revisoesMostradas.size(), 1);
    // section(sep, 1) keeps everything after the first "|". Any "|" inside the encoded table
    // survives; only the leading drawing number is split off.
    const QString revisoes = f().ui().revisoesMostradas.first().section(QLatin1Char('|'), 1);
    QVERIFY(f().ui().revisoesMostradas.first().startsWith(QLatin1String("D-100|")));
    const mv::data::DataPacket tabela = mv::data::decodeMemTable(revisoes);
    QStringList colunas;
    for (const mv::data::FieldDef& d : tabela.def.fields)
        colunas << d.name;
    QCOMPARE(colunas.join(QLatin1Char(',')),
             QStringLiteral("COD_OS_COMPLETO,N_DESENHO,REVISAO_DESENHO,SUBTITULO,DT_PREVISTA,CLIENTE,QTDE_PECAS"));
    // Only 40/001 is offered. It is stored as " D-100 " with blanks, yet it still matches; 41/001
    // has no processes, and 57/001 is the current order.
    QCOMPARE(int(tabela.rows.size()), 1);
    QCOMPARE(tabela.rows[0].values[0].toString(), QStringLiteral("40/001"));
    QCOMPARE(tabela.rows[0].values[2].toString(), QStringLiteral("B"));
    QCOMPARE(tabela.rows[0].values[6].toInt(), 3);

    // The count 3 and revision B come from the chosen source. The "\r\r" in the expected text is
    // the line break of the question.
    QCOMPARE(f().ui().perguntas,
             QStringList{QStringLiteral("Foram encontrados 3 processos cadastrados com Nº de desenho D-100 e revisão B, da OS "
                                        "40/001.\r\rDeseja importá-los para essa OS?")});
    QCOMPARE(f().ui().pagina, TPaginaProjeto::Composicao);
    QCOMPARE(texto(*c().cdsEtapa, "REVISAO_DESENHO"), QStringLiteral("B"));
    // mid(2) skips the existing 8811 and 8812 at SEQ 10 and 20. The imported rows get 30, 40, 50,
    // continuing in steps of 10 instead of keeping the source's 10/20/30. Machine, lock flag and
    // notes are kept.
    QCOMPARE(linhas(*c().cdsProcesso, {"SEQ", "TAREFA_TITULO", "COD_TP_SERVICO", "COD_MAQUINA", "TRAVAR_HR_TOTAL", "OBS"}).mid(2),
             (QStringList{"30:FRESAGEM ÁREA:4:3:0:MEDIR A CADA PEÇA", "40:ACABAR:4:-:1:-", "50:TÊMPERA:1:-:1:-"}));
    // New keys; the outsourced copy has a new request of the current order, from the source's.
    for (const QString& l : linhas(*c().cdsProcesso, {"AUT_", "CODIGO"}).mid(2)) {
        QCOMPARE(l.section(QLatin1Char(':'), 0, 0), l.section(QLatin1Char(':'), 1, 1));
        QVERIFY(l.section(QLatin1Char(':'), 0, 0).toInt() > 8821);
    }
    // The copied TÊMPERA points at request 2, the next number after 57/001's existing request 1.
    // Both flags are set to 1 for an outsourced process.
    QCOMPARE(linhas(*c().cdsProcesso, {"COD_SERV_TERCEIRO", "TP_SERVICO_COMO_SER_TER", "NAO_APONTAR_COLETOR"}).last(),
             QStringLiteral("2:1:1"));
    // Request 1 is the existing one. Request 2 copies subgroup 3 and supplier 12 from the source's
    // request 7, but ENVIADO starts at 0 even though the source was sent.
    QCOMPARE(linhas(*c().cdsServ_te, {"AUT_", "COD_OS_COMPLETO", "COD_SUB_GRU_SERV_TER", "COD_FORNECEDOR", "FORNECEDOR", "ENVIADO"}),
             (QStringList{"1:57/001:2:15:GALVANO:1", "2:57/001:3:12:TEMPERA SA:0"}));
    // The source request was read with its two values as parameters.
    bool consultou = false;
    // Scans the whole log and only asserts that at least one getRecords on that provider happened.
    for (const srv::RequestLogEntry& e : f().stand().server().log().entries())
        consultou = consultou || (e.op == QLatin1String("getRecords") && e.target == QLatin1String("TSMProjeto.dspPesquisa"));
    QVERIFY(consultou);

    // Saved, the names come from the codes.
    QVERIFY(c().acnGravarExecute());
    QCOMPARE(f().scalar("SELECT group_concat(TAREFA_TITULO || ':' || coalesce(MAQUINA, '-') || ':' || TIPOSERVICO || ':' || "
                        "HR_ESTIMADAS, '|') FROM (SELECT * FROM TPRO_PRO WHERE COD_OS = 57 AND SEQ >= 30 ORDER BY SEQ)")
                 .toString(),
             QStringLiteral("FRESAGEM ÁREA:CENTRO 01:FRESAMENTO:10.5|ACABAR:-:FRESAMENTO:2.0|TÊMPERA:-:SERVIÇO DE TERCEIROS:3.0"));
    // The order takes the source's revision B on save, replacing its own A.
    QCOMPARE(f().scalar("SELECT REVISAO_DESENHO FROM TOS_AUX WHERE COD_OS_COMPLETO = '57/001'").toString(), QStringLiteral("B"));
}

void TestProjetoOperacoes::composicaoRecusadaOuVazia_data()
{
    QTest::addColumn<int>("resultado");
    QTest::addColumn<QString>("origem");
    QTest::addColumn<bool>("resposta");
    QTest::addColumn<QStringList>("chamadas");
    QTest::addColumn<QString>("mensagem");
    // Both calls happen whenever a source was picked. Only a cancelled dialog stops after the
    // revision query.
    const QStringList ambas{"ConsultarRevisaoAtualizada", "GetProcessosByDesenho"};
    // The user picks 40/001 and then answers No to the import question.
    QTest::newRow("answer No") << int(TResultadoRevisao::Escolhida) << "40/001" << false << ambas << "";
    QTest::newRow("dialog cancelled") << int(TResultadoRevisao::Cancelada) << "" << true
                                      << QStringList{"ConsultarRevisaoAtualizada"} << "";
    // 41/001 matches the drawing but has no processes. The message shows revision C, which
    // escolherOrigem sets for every row.
    QTest::newRow("order without processes")
        << int(TResultadoRevisao::Escolhida) << "41/001" << true << ambas
        << "I:Nenhum processo encontrado com o Nº de desenho D-100 e revisão C, na OS 41/001.";
    // With nothing to choose, the processes are still fetched. The message then shows "sem revisão
    // específica" and an empty order.
    QTest::newRow("nothing to choose") << int(TResultadoRevisao::NadaAEscolher) << "" << true << ambas
                                       << "I:Nenhum processo encontrado com o Nº de desenho D-100 sem revisão específica, na OS .";
}

void TestProjetoOperacoes::composicaoRecusadaOuVazia()
{
    QFETCH(int, resultado);
    QFETCH(QString, origem);
    QFETCH(bool, resposta);
    QFETCH(QStringList, chamadas);
    QFETCH(QString, mensagem);
    abrir(QStringLiteral("57|001"));
    escolherOrigem(origem, QStringLiteral("C"));
    // Overrides the Escolhida that escolherOrigem set. respostas answers the confirmation
    // question, which only the "answer No" row reaches.
    f().ui().resultadoRevisao = TResultadoRevisao(resultado);
    f().ui().respostas = {resposta};
    c().ComposicaoDesenho->ImportarComposicaoDesenho();
    QCOMPARE(chamadasImportacao(f().stand()), chamadas);
    QCOMPARE(f().ui().mensagens, mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
    // Every refusal path leaves the order as it was: two processes, revision A, and the order back
    // in Browse rather than left in edit.
    QCOMPARE(c().cdsProcesso->recordCount(), 2);
    QCOMPARE(texto(*c().cdsEtapa, "REVISAO_DESENHO"), QStringLiteral("A"));
    QCOMPARE(c().cdsEtapa->state(), mv::data::DataSetState::Browse);
}

void TestProjetoOperacoes::temposImportados_data()
{
    QTest::addColumn<bool>("realizadas");
    QTest::addColumn<int>("pecasOrigem");
    QTest::addColumn<int>("processo");
    // The setup text is itself "hh:mm:ss", so the string's first three colon-separated parts are
    // the setup, followed by unit and total.
    QTest::addColumn<QString>("esperado"); // setup text : unit : total, for the order's 10 pieces
    // Planned times of 4011: setup 0.5 h and unit 1 h, so 0.5 + 1 × 10 = 10.5.
    QTest::newRow("as planned") << false << 3 << 4011 << "00:30:00:1:10.5";
    // Realised: 6 h over the source's 3 pieces gives a unit of 2. The 1.0 h and 0.5 h setup-stop
    // logs of 4011 give 01:30:00, so 1.5 + 2 × 10 = 21.5.
    QTest::newRow("realised per piece") << true << 3 << 4011 << "01:30:00:2:21.5";
    // With 0 source pieces there is no per-piece division. The planned unit 1 stays, the realised
    // setup is still used, and 1.5 + 1 × 10 = 11.5.
    QTest::newRow("realised, source without pieces") << true << 0 << 4011 << "01:30:00:1:11.5";
    // 4012 has its total locked, so the realised 6 h is taken as both unit and total without
    // multiplying by the 10 pieces.
    QTest::newRow("realised per batch") << true << 3 << 4012 << "00:00:00:6:6";
    // 4013 has 0 realised hours, so the planned unit 3 and the locked total 3 are kept even though
    // realised hours were requested.
    QTest::newRow("nothing realised") << true << 3 << 4013 << "00:00:00:3:3";
}

void TestProjetoOperacoes::temposImportados()
{
    QFETCH(bool, realizadas);
    QFETCH(int, pecasOrigem);
    QFETCH(int, processo);
    QFETCH(QString, esperado);
    abrir(QStringLiteral("57|001"));
    // Calls the fetch directly, bypassing the dialog and question, and expects the three processes
    // of 40/001.
    const auto lista = c().ComposicaoDesenho->ObterProcessosPorDesenho(1, QStringLiteral("40/001"));
    QCOMPARE(int(lista.size()), 3);
    // Round-trips the chosen process through JSON. The vector then owns a separate object instead
    // of one taken out of lista.
    std::vector<std::unique_ptr<TPRO_PRO>> um;
    for (const auto& p : lista)
        if (p->Codigo() == processo)
            um.push_back(JSonObjectToObject(TZarvikJSon::ObjectToJSonObject(*p)));
    QCOMPARE(int(um.size()), 1);
    // The order is put in edit before the insertion. This test drives InserirProcessosImportados
    // on its own, so it sets the state that ImportarComposicaoDesenho would otherwise provide.
    c().cdsEtapa->edit();
    c().ComposicaoDesenho->InserirProcessosImportados(um, realizadas, pecasOrigem, QStringLiteral("40/001"));
    // The inserted process is the last row, after 57/001's own two processes.
    c().cdsProcesso->last();
    QCOMPARE(c().cdsProcesso->fieldByName(u"TEMPO_SETUP").displayText() + QLatin1Char(':')
                 + QString::number(c().cdsProcesso->fieldByName(u"HR_ESTIMADAS_UNI").asFloat()) + QLatin1Char(':')
                 + QString::number(c().cdsProcesso->fieldByName(u"HR_ESTIMADAS").asFloat()),
             esperado);
}

void TestProjetoOperacoes::listaInvalida_data()
{
    QTest::addColumn<QString>("resposta");
    // A valid first element makes each bad case fail partway through the list rather than at its
    // start.
    const QString valido = objeto(QStringLiteral(R"("FTarefaTitulo":"OK","FCodGrupoRecurso":4)"));
    QTest::newRow("not JSON") << "[{\"type\":";
    QTest::newRow("not an object") << QStringLiteral("[%1,7]").arg(valido);
    // A well-formed object of a known class that is not the process class.
    QTest::newRow("another class") << QStringLiteral("[%1,%2]").arg(valido, objeto({}, QStringLiteral("Zarvik.Melvane.Tipos.TClientConfig")));
    QTest::newRow("unknown class") << QStringLiteral("[%1,%2]").arg(valido, objeto({}, QStringLiteral("Outro.TPRO_PRO")));
    // FSeq is given as a string where a number is expected.
    QTest::newRow("a field of the wrong type") << QStringLiteral("[%1]").arg(objeto(QStringLiteral(R"("FSeq":"dez")")));
}

void TestProjetoOperacoes::listaInvalida()
{
    QFETCH(QString, resposta);
    // GetProcessosByDesenho answers with the row's text, while the call is still logged.
    abrir(QStringLiteral("57|001"), respostaDe(QStringLiteral("TSMImportacao.GetProcessosByDesenho"),
                                               [resposta](srv::CallContext& call) { call.setReturn(resposta); }));
    escolherOrigem(QStringLiteral("40/001"), QStringLiteral("B"));
    // failureOf gives the raised message, or an empty string when nothing was raised, so this
    // requires some failure. No question is asked and nothing is inserted, not even the valid
    // first element.
    QVERIFY(!failureOf([&] { c().ComposicaoDesenho->ImportarComposicaoDesenho(); }).isEmpty());
    QCOMPARE(f().ui().perguntas, QStringList());
    QCOMPARE(c().cdsProcesso->recordCount(), 2);
    QCOMPARE(c().cdsEtapa->state(), mv::data::DataSetState::Browse);
}

// ------------------------------------------------------------------ duplication

void TestProjetoOperacoes::duplicarComQuantidade()
{
    abrir(QStringLiteral("57"));
    // The first two entries are rejected and the box is shown again. The third is accepted once
    // its blanks are trimmed.
    f().ui().entradas = {QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral(" 3 ")};
    c().Operacoes->Duplicar();
    QCOMPARE(f().ui().perguntas, QStringList{QStringLiteral("Deseja realmente duplicar o registro selecionado?")});
    // Each box is recorded as title|prompt|prefill. After "abc" the prefill stays 1, while the
    // rejected "0" becomes the next box's prefill.
    QCOMPARE(f().ui().caixas, (QStringList{"Duplicar Serviço|Digite a quantidade do novo serviço|1",
                                           "Duplicar Serviço|Digite a quantidade do novo serviço|1",
                                           "Duplicar Serviço|Digite a quantidade do novo serviço|0"}));
    // The server receives the quantity first and the service code second.
    QCOMPARE(f().log().chamadas(QStringLiteral("TSMProjeto.Duplicar")), QStringList{QStringLiteral("TSMProjeto.Duplicar(3,57)")});
    QCOMPARE(f().ui().bloqueios, QStringList{QStringLiteral("Duplicando registro...")});
    QVERIFY(!f().ui().bloqueado);
    QCOMPARE(f().ui().mensagens, QStringList());

    // The window holds the copy the server made, by the code it returned.
    const int novo = c().cdsCadastro->fieldByName(u"CODIGO").asInteger();
    QCOMPARE(novo, f().scalar("SELECT max(CODIGO) FROM TOS").toInt());
    QVERIFY(novo > 57);
    QCOMPARE(texto(*c().cdsCadastro, "N_OS"), QString::number(novo));
    QCOMPARE(c().cdsCadastro->fieldByName(u"QTDE").asFloat(), 3.0);
    // Pieces are rescaled per unit for QTDE 3. 57/001 has 5 pieces per unit, giving 15, and 57/002
    // has 0.5, giving 1.5.
    QCOMPARE(linhas(*c().cdsEtapa, {"COD_OS_COMPLETO", "QTDE_PECAS"}),
             (QStringList{QStringLiteral("%1/001:15").arg(novo), QStringLiteral("%1/002:1.5").arg(novo)}));
    QCOMPARE(linhas(*c().MemTbEtapas, {"COD_OS_COMPLETO"}).size(), 2);
    QVERIFY(!c().cdsCadastro->controlsDisabled());
    QVERIFY(!c().MemTbEtapas->controlsDisabled());
    const QString os = QString::number(novo);
    // All three processes of 57 are copied. Each is unfinished and has a new key equal to its
    // AUT_.
    QCOMPARE(f().scalar("SELECT group_concat(FINALIZADO || ':' || (AUT_ = CODIGO) || ':' || (CODIGO > 8821), ',') FROM TPRO_PRO "
                        "WHERE COD_OS = " + os).toString(),
             QStringLiteral("0:1:1,0:1:1,0:1:1"));
    // The request keeps its supplier but is unsent. No time logs from TCTRL_PH are copied.
    QCOMPARE(f().scalar("SELECT ENVIADO || ':' || FORNECEDOR FROM TSERV_TE WHERE COD_OS = " + os).toString(), QStringLiteral("0:GALVANO"));
    QCOMPARE(f().scalar("SELECT count(*) FROM TCTRL_PH WHERE COD_OS = " + os).toInt(), 0);
}

void TestProjetoOperacoes::duplicarDesistindo()
{
    abrir(QStringLiteral("57"));
    // Answering No to the question must end before any quantity box is shown.
    f().ui().respostas = {false};
    c().Operacoes->Duplicar();
    QCOMPARE(f().ui().caixas, QStringList());
    // "\x1b" is taken as cancelling the box. It happens after one rejected entry, so exactly two
    // boxes appear and the server is never called.
    f().ui().entradas = {QStringLiteral("abc"), QStringLiteral("\x1b")};
    c().Operacoes->Duplicar();
    QCOMPARE(f().ui().caixas.size(), 2);
    QCOMPARE(f().log().chamadas(QStringLiteral("TSMProjeto.Duplicar")), QStringList());
    QCOMPARE(c().cdsCadastro->fieldByName(u"CODIGO").asInteger(), 57);
}

void TestProjetoOperacoes::duplicarComFalha()
{
    // The server's Duplicar raises a database error instead of copying.
    abrir(QStringLiteral("57"), respostaDe(QStringLiteral("TSMProjeto.Duplicar"), [](srv::CallContext&) {
              throw mv::EDatabaseError(QStringLiteral("Sem espaço para a cópia"));
          }));
    f().ui().entradas = {QStringLiteral("2")};
    c().Operacoes->Duplicar();
    // The failure is reported as a single "I:" message containing the server's text rather than
    // raised. The window stays on 57 with the lock and controls released.
    QCOMPARE(f().ui().mensagens.size(), 1);
    QVERIFY2(f().ui().mensagens.first().startsWith(QLatin1String("I:"))
                 && f().ui().mensagens.first().contains(QStringLiteral("Sem espaço para a cópia")),
             qPrintable(f().ui().mensagens.first()));
    QCOMPARE(c().cdsCadastro->fieldByName(u"CODIGO").asInteger(), 57);
    QVERIFY(!f().ui().bloqueado);
    QVERIFY(!c().cdsCadastro->controlsDisabled());
    QVERIFY(!c().MemTbEtapas->controlsDisabled());
    // Still editable.
    c().Editar();
    QCOMPARE(c().cdsCadastro->state(), mv::data::DataSetState::Edit);
}

// ------------------------------------------------------------------ split

void TestProjetoOperacoes::dividirEtapa()
{
    // Splits 4 of 57/001's 10 pieces into a new order while the service is in edit.
    abrir(QStringLiteral("57|001"));
    c().Editar();
    f().ui().novaEtapa = 4;
    c().Operacoes->DividirEtapaSelecionada();
    QCOMPARE(f().ui().mensagens, QStringList());
    auto& e = *c().cdsEtapa;
    // 57/001 keeps 6 pieces, with QTDE_UN 3 for the service's QTDE 2. The new 57/003 takes 4
    // pieces with QTDE_UN 2; 57/002 is untouched.
    QCOMPARE(linhas(e, {"COD_OS_COMPLETO", "QTDE_PECAS", "QTDE_UN"}), (QStringList{"57/001:6:3", "57/002:1:0.5", "57/003:4:2"}));
    // The new order becomes current. It gets a new PRJ_ID and task index 2, after the existing 0
    // and 1.
    QCOMPARE(texto(e, "COD_OS_COMPLETO"), QStringLiteral("57/003"));
    QVERIFY(texto(e, "PRJ_ID") != QLatin1String("P571") && !texto(e, "PRJ_ID").isEmpty());
    QCOMPARE(e.fieldByName(u"PRJ_TASKINDEXFIELD").asInteger(), 2);
    // The copy's processes: new keys, its own order code, not finished, times for 4 pieces; the
    // outsourced one with a request of its own, like the source's but unsent.
    QCOMPARE(linhas(*c().cdsProcesso, {"TAREFA_TITULO", "COD_OS_COMPLETO", "FINALIZADO", "HR_ESTIMADAS", "COD_SERV_TERCEIRO"}),
             (QStringList{"FRESAR:57/003:0:4.5:-", "ZINCAR:57/003:0:3:1"}));
    for (const QString& l : linhas(*c().cdsProcesso, {"AUT_", "CODIGO"}))
        QVERIFY(l.section(QLatin1Char(':'), 0, 0) == l.section(QLatin1Char(':'), 1, 1) && l.section(QLatin1Char(':'), 0, 0).toInt() > 8821);
    QCOMPARE(linhas(*c().cdsServ_te, {"AUT_", "COD_OS_COMPLETO", "COD_SUB_GRU_SERV_TER", "COD_FORNECEDOR", "FORNECEDOR", "ENVIADO"}),
             QStringList{QStringLiteral("1:57/003:2:15:GALVANO:0")});
    QVERIFY(c().acnGravarExecute());
    // After saving, the source's FRESAR is recomputed for its remaining 6 pieces: 0.5 + 1 × 6 =
    // 6.5.
    QCOMPARE(f().scalar("SELECT group_concat(COD_OS_COMPLETO || ':' || TAREFA_TITULO || ':' || HR_ESTIMADAS, ',') FROM "
                        "(SELECT * FROM TPRO_PRO WHERE COD_OS = 57 AND COD_TP_SERVICO = 4 AND COD_OS_AUX <> 2 ORDER BY COD_OS_AUX)")
                 .toString(),
             QStringLiteral("57/001:FRESAR:6.5,57/003:FRESAR:4.5"));
    // Two requests: 57/001's own and 57/003's copy. The split creates no TKPI_OS rows.
    QCOMPARE(f().scalar("SELECT count(*) FROM TSERV_TE WHERE COD_OS = 57").toInt(), 2);
    QCOMPARE(f().scalar("SELECT count(*) FROM TKPI_OS WHERE COD_OS = 57").toInt(), 0);

    // A later change of the service's quantity keeps the split.
    c().Editar();
    // QTDE 4 rescales every order by its QTDE_UN: 3 × 4 = 12, 0.5 × 4 = 2, 2 × 4 = 8. The split
    // proportions survive.
    c().cdsCadastro->fieldByName(u"QTDE").setAsFloat(4);
    QCOMPARE(linhas(*c().cdsEtapa, {"COD_OS_COMPLETO", "QTDE_PECAS"}), (QStringList{"57/001:12", "57/002:2", "57/003:8"}));
}

void TestProjetoOperacoes::dividirRecusado_data()
{
    QTest::addColumn<QString>("parametro");
    QTest::addColumn<bool>("selecionada");
    QTest::addColumn<QString>("falha");
    // 57/002 has a single piece, so there is nothing to split off.
    QTest::newRow("one piece") << "57|002" << true << TProjetoOperacoes::MsgQuantidadeDivisao;
    QTest::newRow("no selection") << "57|001" << false << TProjetoOperacoes::MsgEtapaInvalida;
    // novaEtapa is not set in this row, and the test expects no failure and no change.
    QTest::newRow("cancelled") << "57|001" << true << "";
    // Service 56 has no orders at all.
    QTest::newRow("no orders") << "56" << true << "";
}

void TestProjetoOperacoes::dividirRecusado()
{
    QFETCH(QString, parametro);
    QFETCH(bool, selecionada);
    QFETCH(QString, falha);
    abrir(parametro);
    c().Editar();
    if (!selecionada)
        c().Operacoes->OnLocalizarTarefaSelecionada = [] { return false; };
    const int antes = c().cdsEtapa->recordCount();
    const QStringList pecas = linhas(*c().cdsEtapa, {"QTDE_PECAS"});
    // An empty expected message means the call must return without raising. In every row, the
    // order count and the pieces must stay as they were.
    QCOMPARE(failureOf([&] { c().Operacoes->DividirEtapaSelecionada(); }), falha);
    QCOMPARE(c().cdsEtapa->recordCount(), antes);
    QCOMPARE(linhas(*c().cdsEtapa, {"QTDE_PECAS"}), pecas);
}

void TestProjetoOperacoes::dividirComFalhaNaCopia()
{
    abrir(QStringLiteral("57|001"));
    c().Editar();
    // Refuses the post of any process of the new order 57/003, so the split fails midway through
    // copying processes.
    AdicionarEvento(c().cdsProcesso->events.beforePost, [](mv::data::DataSet& p) {
        if (p.fieldByName(u"COD_OS_COMPLETO").asString() == QLatin1String("57/003"))
            throw mv::EDatabaseError(QStringLiteral("Processo recusado"));
    });
    f().ui().novaEtapa = 4;
    QCOMPARE(failureOf([&] { c().Operacoes->DividirEtapaSelecionada(); }), QStringLiteral("Processo recusado"));
    // The whole split is undone. There is no 57/003, and 57/001 is back at 10 pieces and QTDE_UN
    // 5.
    QCOMPARE(linhas(*c().cdsEtapa, {"COD_OS_COMPLETO", "QTDE_PECAS", "QTDE_UN"}), (QStringList{"57/001:10:5", "57/002:1:0.5"}));
    // Moves back to 57/001, so cdsProcesso shows that order's processes for the comparison.
    c().cdsEtapa->first();
    // The source's hours are not left recomputed for 6 pieces, and no extra request remains.
    QCOMPARE(linhas(*c().cdsProcesso, {"TAREFA_TITULO", "HR_ESTIMADAS"}), (QStringList{"FRESAR:10.5", "ZINCAR:3"}));
    QCOMPARE(c().cdsServ_te->recordCount(), 1);
}

// ------------------------------------------------------------------ imports

void TestProjetoOperacoes::importarDeProjetos()
{
    abrir(QStringLiteral("57"));
    c().Editar();
    // On Cancel nothing is copied, no lock is shown and the predecessors are not reapplied.
    f().ui().aoExecutarModal = [](QDialog&) { return int(mrCancel); };
    c().Operacoes->ImportarProjeto();
    QCOMPARE(c().cdsEtapa->recordCount(), 2);
    QCOMPARE(f().ui().bloqueios, QStringList());
    QCOMPARE(m_predecessoras, 0);

    // The title typed, the order picked with the mouse, Ok.
    f().ui().aoExecutarModal = [](QDialog& d) {
        auto& dialogo = dynamic_cast<TFMImportacaoProjeto&>(d);
        dialogo.show();
        if (!QTest::qWaitForWindowExposed(&dialogo))
            return int(mrCancel);
        QLineEdit* titulo = dialogo.edtTituloProjeto;
        QTest::mouseClick(titulo, Qt::LeftButton, {}, titulo->rect().center());
        // Selects the title field's text so the typed "ORIGEM", the title of service 40, replaces
        // it, and then presses Return.
        titulo->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ORIGEM"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTableView* t = dialogo.grdOSView->tableView();
        int coluna = 0;
        // Hidden columns have an empty visual rectangle, so the click goes to row 0 of the first
        // visible column.
        while (t->isColumnHidden(coluna))
            ++coluna;
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(0, coluna)).center());
        return int(mrOk);
    };
    c().Operacoes->ImportarProjeto();
    // Service 40's EIXO order is appended to 57 as 57/003.
    QCOMPARE(linhas(*c().cdsEtapa, {"COD_OS_COMPLETO", "SUBTITULO"}), (QStringList{"57/001:BASE", "57/002:TAMPA", "57/003:EIXO"}));
    QCOMPARE(f().ui().bloqueios, QStringList{QStringLiteral("Importando projeto...")});
    QCOMPARE(m_predecessoras, 1);
    conferirLiberado();
}

void TestProjetoOperacoes::importarDeProjetosComFalha()
{
    abrir(QStringLiteral("57"));
    c().Editar();
    // Ok without an order picked: the copy refuses.
    f().ui().aoExecutarModal = [](QDialog&) { return int(mrOk); };
    QCOMPARE(failureOf([&] { c().Operacoes->ImportarProjeto(); }), QStringLiteral("Nenhuma etapa selecionada!"));
    QCOMPARE(c().cdsEtapa->recordCount(), 2);
    conferirLiberado();
}

void TestProjetoOperacoes::importarOrdensDeArquivo()
{
    abrir(QStringLiteral("57"));
    c().Editar();
    bool maximizada = false;
    f().ui().aoExecutarModal = [&maximizada](QDialog& d) {
        // Records whether the file-import dialog was opened maximized.
        maximizada = d.windowState().testFlag(Qt::WindowMaximized);
        return int(mrCancel);
    };
    c().Operacoes->ImportarOrdensArquivo();
    QVERIFY(maximizada);
    QCOMPARE(f().ui().bloqueios, QStringList{QStringLiteral("Aguarde....")});
    // The predecessors are reapplied even when the dialog is cancelled.
    QCOMPARE(m_predecessoras, 1);
    conferirLiberado();

    // Also when the screen fails.
    f().ui().aoExecutarModal = [](QDialog&) -> int { throw mv::EDatabaseError(QStringLiteral("Planilha ilegível")); };
    QCOMPARE(failureOf([&] { c().Operacoes->ImportarOrdensArquivo(); }), QStringLiteral("Planilha ilegível"));
    QCOMPARE(m_predecessoras, 2);
    conferirLiberado();
}

void TestProjetoOperacoes::importarServicosDeArquivo()
{
    abrir(QStringLiteral("57"));
    // Cancelling the service import takes no lock, makes no apply call and reapplies nothing.
    f().ui().aoExecutarModal = [](QDialog&) { return int(mrCancel); };
    c().Operacoes->ImportarServicoArquivo();
    QCOMPARE(f().ui().bloqueios, QStringList());
    QCOMPARE(f().aplicacoes(), 0);
    QCOMPARE(m_predecessoras, 0);

    // Ok: the service the import left current is searched by its number, edited and saved.
    f().ui().aoExecutarModal = [](QDialog&) { return int(mrOk); };
    c().Operacoes->ImportarServicoArquivo();
    // Only the first lock text is checked, since more locks may follow.
    QCOMPARE(f().ui().bloqueios.value(0), QStringLiteral("Aguarde...."));
    QCOMPARE(m_predecessoras, 1);
    // The fixture's apply count reaches 1. The service is back in Browse, at code 57, with its two
    // orders in the mirror.
    QCOMPARE(f().aplicacoes(), 1);
    QCOMPARE(c().cdsCadastro->state(), mv::data::DataSetState::Browse);
    QCOMPARE(c().cdsCadastro->fieldByName(u"CODIGO").asInteger(), 57);
    QCOMPARE(linhas(*c().MemTbEtapas, {"COD_OS_COMPLETO"}), (QStringList{"57/001", "57/002"}));
    conferirLiberado();
}

// ------------------------------------------------------------------ search and allocation

void TestProjetoOperacoes::pesquisarProjetoPorNumero()
{
    abrir(QStringLiteral("57"));
    // "4O" ends in a letter O, not a zero. The search must return false and leave service 57
    // current.
    QVERIFY(!c().Operacoes->PesquisarProjeto(QStringLiteral("4O")));
    QCOMPARE(c().cdsCadastro->fieldByName(u"CODIGO").asInteger(), 57);
    // 40 and not 140 or 400: the number itself.
    QVERIFY(c().Operacoes->PesquisarProjeto(QStringLiteral(" 40 ")));
    QCOMPARE(c().cdsCadastro->fieldByName(u"CODIGO").asInteger(), 40);
    QCOMPARE(linhas(*c().MemTbEtapas, {"COD_OS_COMPLETO"}), QStringList{QStringLiteral("40/001")});
}

void TestProjetoOperacoes::alocarProjeto_data()
{
    QTest::addColumn<QString>("servico");
    QTest::addColumn<QStringList>("chamadas");
    // Service 57 has the title MOLDE, so its indicators are recalculated before the allocation.
    QTest::newRow("with title") << "57"
                                << QStringList{"TSMProjeto.RecalcularIndicadoresDDO(57,1)", "TSMProjeto.AlocarProjeto()"};
    // Service 56 has an empty title, so only the allocation is called.
    QTest::newRow("without title") << "56" << QStringList{"TSMProjeto.AlocarProjeto()"};
}

void TestProjetoOperacoes::alocarProjeto()
{
    QFETCH(QString, servico);
    QFETCH(QStringList, chamadas);
    abrir(servico);
    c().Operacoes->AlocarProjeto();
    // Compares every logged call whose name starts with "TSMProjeto.", in order.
    QCOMPARE(f().log().chamadas(QStringLiteral("TSMProjeto.")), chamadas);
    // The unfinished processes with a machine of the open services are queued once; service 40
    // (status 4) is not open.
    QCOMPARE(f().scalar("SELECT group_concat(COD_OPERACAO || ':' || COD_MAQUINA || ':' || SEQUENCIA || ':' || COD_OS_COMPLETO, ',') "
                        "FROM TLISTA_TAREFA").toString(),
             QStringLiteral("8821:3:1:57/002"));
    // A second allocation must not queue the same process again.
    c().Operacoes->AlocarProjeto();
    QCOMPARE(f().scalar("SELECT count(*) FROM TLISTA_TAREFA").toInt(), 1);
    if (servico == QLatin1String("57")) {
        // The planned value is 57's HR_ESTIMADAS: 10.5 + 3 + 1 = 14.5. The realised 0.0 matches
        // their HS_REALIZADAS, all 0, even though TCTRL_PH logs 2 h for 8811. There is one
        // TKPI_OS_AUX row per order.
        QCOMPARE(f().scalar("SELECT PCP_SERV_HR_PREVISTA || ':' || PCP_SERV_HR_REALIZADA FROM TKPI_OS WHERE COD_OS = 57").toString(),
                 QStringLiteral("14.5:0.0"));
        QCOMPARE(f().scalar("SELECT count(*) FROM TKPI_OS_AUX WHERE COD_OS = 57").toInt(), 2);
    }
}

QTEST_MAIN(TestProjetoOperacoes)
#include "tst_projetooperacoes.moc"

// The service editor's rules end to end against the stand-in, without widgets: the tree opened
// with its parameter, the save road with its server steps, the refused save that keeps every
// edit, cancel and delete, and the key sources and defaults of new rows.

#include "DateTimeValue.h"
#include "CallContext.h"
#include "Field.h"
#include "FailureOf.h"
#include "MethodRegistry.h"
#include "ProjetoFixture.h"
#include "Zarvik.Melvane.Consts.h"

#include <QtTest>

using mv::data::DataSetState;
using testing::failureOf;

namespace {

// Service 56 (no orders), 57 (two orders) and 58 (one order, with a time log). Order 57/001 has
// processes 8811 and 8812 (outsourced, request 1); 57/002 has 8821.
const char* const kFixture = R"(
    INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, CLIENTE, QTDE, DT_PREVISTA, DT_ENTRADA, COD_STATUS) VALUES
      (1, 56, '56', 'ANTERIOR', 1, 'CLIENTE', 1, '2030-05-10 00:00:00', '2030-01-01 08:00:00', 1),
      (1, 57, '57', 'MOLDE', 1, 'CLIENTE', 2, '2030-05-20 00:00:00', '2030-01-02 08:00:00', 1),
      (1, 58, '58', 'GABARITO', 1, 'CLIENTE', 1, '2030-06-01 00:00:00', '2030-01-03 08:00:00', 1);
    INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO, QTDE_UN, QTDE_PECAS, PRJ_TASKINDEXFIELD,
                         DT_INICIO_PRESVISTO, DT_PREV_CON_OS, PREDECESSORAS, DURACAO) VALUES
      (1, 57, 1, '57/001', 'BASE', 1, 2, 0, '2030-05-01 00:00:00', '2030-05-05 00:00:00', NULL, 4),
      (1, 57, 2, '57/002', 'TAMPA', 1, 2, 1, '2030-05-06 00:00:00', '2030-05-10 00:00:00', '0', NULL),
      (1, 58, 1, '58/001', 'CORPO', 1, 1, 0, '2030-05-06 00:00:00', '2030-05-10 00:00:00', NULL, NULL);
    INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, CODIGO, SEQ, TAREFA_TITULO, COD_TP_SERVICO, TIPOSERVICO,
                          HR_ESTIMADAS_UNI, HR_ESTIMADAS, TOTAL_HRS, COD_SERV_TERCEIRO, FINALIZADO) VALUES
      (1, 57, 1, 8811, 8811, 10, 'FRESAR', 4, 'FRESAMENTO', 1, 2, 2, NULL, 0),
      (1, 57, 1, 8812, 8812, 20, 'TEMPERA', 1, 'SERVIÇO DE TERCEIROS', 3, 3, 3, 1, 0),
      (1, 57, 2, 8821, 8821, 10, 'TORNEAR', 4, 'FRESAMENTO', 1, 2, 2, NULL, 0),
      (1, 58, 1, 8831, 8831, 10, 'SOLDAR', 4, 'FRESAMENTO', 1, 1, 1, NULL, 0);
    INSERT INTO TSERV_TE (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, N_SERVICO, COD_OS_COMPLETO, ENVIADO) VALUES
      (1, 57, 1, 1, '57', '57/001', 0);
    INSERT INTO TKPI_OS (COD_EMPRESA, COD_OS, PCP_SERV_PERCENTUAL) VALUES (1, 57, 40);
    INSERT INTO TKPI_OS_AUX (COD_EMPRESA, COD_OS, COD_OS_AUX, PCP_OS_PERCENTUAL) VALUES (1, 57, 1, 30);
    INSERT INTO TCTRL_PH (CODIGO, COD_EMPRESA, COD_OS, COD_OS_AUX, COD_BARR, DATA, TOTAL_HS) VALUES
      (1, 1, 58, 1, '8831', '2030-01-05 00:00:00', 2);
    INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA) VALUES (1, 4, 'FRESAMENTO', 0, 0);
    CREATE TRIGGER recusar_os BEFORE UPDATE ON TOS_AUX WHEN NEW.SUBTITULO = 'RECUSAR'
      BEGIN SELECT RAISE(ABORT, 'OS recusada pelo servidor'); END;
    CREATE TRIGGER proteger_servico BEFORE DELETE ON TOS WHEN OLD.TITULO = 'PROTEGIDO'
      BEGIN SELECT RAISE(ABORT, 'Serviço protegido'); END;
)";

/// The applies ("apply") and TSMProjeto calls the server received, in order; the time-log counts
/// of the delete guards are left out.
QStringList sequencia(StandInServer& stand)
{
    // Turns the raw request log into short step names. Each applyUpdates entry becomes "apply",
    // and each TSMProjeto call keeps only the part after the prefix. For example,
    // "TSMProjeto.FinalizarProcesso" becomes "FinalizarProcesso", because mid(11) drops the 11
    // characters of "TSMProjeto.".
    QStringList out;
    // Reads every entry the server has logged so far. For that reason the tests call
    // limparRegistros before the action whose steps they compare.
    for (const srv::RequestLogEntry& e : stand.server().log().entries()) {
        if (e.op == QLatin1String("applyUpdates"))
            out << QStringLiteral("apply");
        else if (e.op == QLatin1String("call") && e.target.startsWith(QLatin1String("TSMProjeto."))
                 && e.target != QLatin1String("TSMProjeto.RetornarQuantidadeApontamentos"))
            out << e.target.mid(11);
    }
    return out;
}

// Joins one field's value from every display row with '|', giving for example "57/001|57/002".
// Rows are read by index through valueAt rather than by stepping the dataset. An empty dataset
// gives an empty string.
QString codigos(mv::data::DataSet& ds, const char* campo = "COD_OS_COMPLETO")
{
    QStringList out;
    const mv::data::Field& f = ds.fieldByName(QString::fromLatin1(campo));
    for (int r = 0; r < ds.displayRowCount(); ++r)
        out << ds.valueAt(r, f).toString();
    return out.join(QLatin1Char('|'));
}

// Returns the field's value on the dataset's current record only, so the caller must position the
// dataset first with first, last or locate.
QString texto(mv::data::DataSet& ds, const char* campo)
{
    return ds.fieldByName(QString::fromLatin1(campo)).asString();
}

} // namespace

// Qt Test runs init before each test slot and cleanup after it. Every test therefore starts from a
// fresh fixture loaded with the same three services, 56, 57 and 58.
class TestProjetoController : public QObject {
    Q_OBJECT
    std::unique_ptr<ProjetoFixture> m_f;
    // Shorthand accessors. They dereference m_f without a check, so they are only valid between
    // init and cleanup.
    ProjetoFixture& f() { return *m_f; }
    TProjetoController& c() { return m_f->c(); }

private Q_SLOTS:
    // Builds the server data from the kFixture SQL, including the two triggers that let individual
    // tests provoke a refused save and a refused delete.
    void init() { m_f = std::make_unique<ProjetoFixture>(QString::fromUtf8(kFixture)); }
    void cleanup() { m_f.reset(); }

    void arvoreAbertaComEspelho();
    // Each _data slot supplies the rows that Qt Test feeds, one at a time, into the slot of the
    // same name.
    void parametroDeAbertura_data();
    void parametroDeAbertura();
    void novoServicoComDuasEtapasNumaAplicacao();
    void gravacaoRecusadaMantemEdicoes();
    void etapasSemDescricao();
    void quantidades_data();
    void quantidades();
    void excluirEtapasEDepoisTodas();
    void dataDeEntregaDasEtapas_data();
    void dataDeEntregaDasEtapas();
    void cancelarDescartaTudo();
    void excluirServico();
    void exclusaoRecusada();
    void gravarNaoReentra();
    void chavesDeNovasLinhas_data();
    void chavesDeNovasLinhas();
    void navegacaoEAtualizacao();
    void codigoDeEtapaSemServidor();
};

// Opening service 57 must fill the service row, its orders and the order mirror in the same order,
// and leave the mirror in normal mode.
void TestProjetoController::arvoreAbertaComEspelho()
{
    f().abrir(QStringLiteral("57"));
    QCOMPARE(c().cdsCadastro->fieldByName(u"CODIGO").asInteger(), 57);
    QCOMPARE(codigos(*c().cdsEtapa), QStringLiteral("57/001|57/002"));
    QCOMPARE(codigos(*c().MemTbEtapas), QStringLiteral("57/001|57/002"));
    QCOMPARE(c().MemTbEtapas->ModoAtual(), tpNormalMode);
    c().cdsEtapa->first();
    // The caption is built as code, " - ", then subtitle: "57/001" and "BASE" give "57/001 -
    // BASE".
    QCOMPARE(texto(*c().cdsEtapa, "TASK_CAPTION"), QStringLiteral("57/001 - BASE"));
    QCOMPARE(c().cdsEtapa->fieldByName(u"OS_PERCENTUAL").asFloat(), 30.0); // from TKPI_OS_AUX
    c().cdsEtapa->next();
    // Order 57/002 has no TKPI_OS_AUX row, so its percentage reads 0 rather than being left empty.
    QCOMPARE(c().cdsEtapa->fieldByName(u"OS_PERCENTUAL").asFloat(), 0.0);
    c().MemTbEtapas->first();
    QCOMPARE(texto(*c().MemTbEtapas, "TASK_CAPTION"), QStringLiteral("57/001 - BASE"));
    QCOMPARE(c().MemTbEtapas->fieldByName(u"OS_PERCENTUAL").asFloat(), 30.0);
    // Compared against QVariant(4) rather than a double, so the integer type from TOS_AUX must
    // survive into the mirror.
    QCOMPARE(c().MemTbEtapas->fieldByName(u"DURACAO").value(), QVariant(4)); // a whole number, as in TOS_AUX
    // Processes by sequence, the completion row of the service under each order, read-only.
    c().cdsEtapa->first();
    // With 57/001 current, its processes are listed by SEQ: 10 is 8811, then 20 is 8812.
    QCOMPARE(codigos(*c().cdsProcesso, "CODIGO"), QStringLiteral("8811|8812"));
    // The single row is the TKPI_OS row of service 57. Its percentage must not be editable from
    // this screen.
    QCOMPARE(c().cdsPercProjeto->recordCount(), 1);
    QVERIFY(c().cdsPercProjeto->fieldByName(u"PCP_SERV_PERCENTUAL").readOnly());
    // The outsourced request with AUT_ 1 belongs to order 57/001 and follows it like the processes
    // do.
    QCOMPARE(codigos(*c().cdsServ_te, "AUT_"), QStringLiteral("1"));
    // The lookup datasets must be open once the tree has loaded.
    QVERIFY(c().cdsGrupoRecurso->active());
    QVERIFY(c().cdsGrupoTerceiros->active());
    QVERIFY(c().cdsReferencia->active());
    QVERIFY(c().cdsCamposAdicionais->active());
}

// The opening parameter is "service|order|process". "57|002" selects order 57/002. An unknown
// process falls back to the order's first process and stays on the orders page. An unknown order
// still opens the service with no order selected. Text that is not a plain number opens nothing.
void TestProjetoController::parametroDeAbertura_data()
{
    QTest::addColumn<QString>("parametro");
    QTest::addColumn<int>("servico");
    QTest::addColumn<QString>("etapa");
    QTest::addColumn<int>("processo");
    QTest::addColumn<bool>("composicao");
    QTest::newRow("service only") << "57" << 57 << "" << 0 << false;
    QTest::newRow("order") << "57|002" << 57 << "57/002" << 8821 << false;
    // The Composicao page is expected only when the named process exists under the named order.
    QTest::newRow("order and process") << "57|001|8812" << 57 << "57/001" << 8812 << true;
    QTest::newRow("unknown process") << "57|001|9999" << 57 << "57/001" << 8811 << false;
    QTest::newRow("unknown order") << "57|009|8812" << 57 << "" << 0 << false;
    QTest::newRow("no number") << "57 or 1=1" << 0 << "" << 0 << false;
    QTest::newRow("quoted") << "57'--|001" << 0 << "" << 0 << false;
    QTest::newRow("unknown service") << "99|001" << 0 << "" << 0 << false;
}

// Runs one opening-parameter row and checks the service, page and selection it produced.
void TestProjetoController::parametroDeAbertura()
{
    QFETCH(QString, parametro);
    QFETCH(int, servico);
    QFETCH(QString, etapa);
    QFETCH(int, processo);
    QFETCH(bool, composicao);
    f().abrir(parametro);
    // Every row must open quietly, even an unknown service or a malformed parameter.
    QCOMPARE(f().ui().mensagens, QStringList());
    // An empty service dataset is reported as 0, which matches the rows that open nothing.
    QCOMPARE(c().cdsCadastro->isEmpty() ? 0 : c().cdsCadastro->fieldByName(u"CODIGO").asInteger(), servico);
    QCOMPARE(f().ui().pagina, composicao ? TPaginaProjeto::Composicao : TPaginaProjeto::Oss);
    if (etapa.isEmpty()) {
        // linhaGantt of -1 means no Gantt row is selected.
        QCOMPARE(f().ui().linhaGantt, -1);
    } else {
        QCOMPARE(texto(*c().cdsEtapa, "COD_OS_COMPLETO"), etapa);
        QCOMPARE(texto(*c().MemTbEtapas, "COD_OS_COMPLETO"), etapa);
        // linhaGantt is zero-based while recNo counts from 1, so mirror record 2 maps to Gantt row
        // 1.
        QCOMPARE(f().ui().linhaGantt, c().MemTbEtapas->recNo() - 1);
        QCOMPARE(c().cdsProcesso->fieldByName(u"CODIGO").asInteger(), processo);
    }
    // Whatever the outcome, opening must leave every dataset's controls enabled again.
    QVERIFY(!c().cdsCadastro->controlsDisabled());
    QVERIFY(!c().cdsEtapa->controlsDisabled());
    QVERIFY(!c().MemTbEtapas->controlsDisabled());
}

// A new service gets its defaults, two orders with two processes each, and is saved in one apply
// that is then reloaded.
void TestProjetoController::novoServicoComDuasEtapasNumaAplicacao()
{
    f().abrir(QStringLiteral("57"));
    // Clears the log so that the GetIncremento and TSMProjeto checks below see only what Novo and
    // the save did.
    f().limparRegistros();
    c().Novo();
    auto& os = *c().cdsCadastro;
    const int codigo = os.fieldByName(u"CODIGO").asInteger();
    // The new code must lie above every existing service code; 58 is the highest in the fixture.
    QVERIFY(codigo > 58);
    QCOMPARE(texto(os, "N_OS"), QString::number(codigo));
    QCOMPARE(os.fieldByName(u"COD_EMPRESA").asInteger(), 1);
    QCOMPARE(os.fieldByName(u"COD_STATUS").asInteger(), 1);
    QCOMPARE(os.fieldByName(u"PRIORIDADE").asInteger(), 5);
    for (const char* flag : {"APROVADO", "CONCLUIDO", "CANCELADO", "NAO_ENVIAR_PARA_PREACTOR"})
        QCOMPARE(os.fieldByName(QString::fromLatin1(flag)).asInteger(), 0);
    QCOMPARE(os.fieldByName(u"INCLUIR_SERV_ESTATIST_DDO").asInteger(), 1);
    // The entry date must be within a minute of the current local time, compared as naive
    // date-times.
    QVERIFY(qAbs(os.fieldByName(u"DT_ENTRADA").asDateTime().secsTo(mv::data::asNaive(QDateTime::currentDateTime()))) < 60);
    QCOMPARE(f().ui().TextoQuantidade(), QStringLiteral("1"));
    QCOMPARE(c().MemTbEtapas->recordCount(), 0);
    os.fieldByName(u"TITULO").setValue(QStringLiteral("novo serviço"));
    os.fieldByName(u"COD_CLIENTE").setValue(1);
    const QDateTime entrega = mv::data::naiveDateTime(QDate(2030, 7, 10));
    os.fieldByName(u"DT_PREVISTA").setValue(entrega);
    os.fieldByName(u"COD_STATUS").setValue(3);

    auto& etapa = *c().cdsEtapa;
    auto& processo = *c().cdsProcesso;
    // Each process is appended while its order is the current record, so it is attached to that
    // order.
    for (const char* sub : {"primeira", "segunda"}) {
        etapa.append();
        etapa.fieldByName(u"SUBTITULO").setValue(QString::fromLatin1(sub));
        etapa.post();
        for (int i = 0; i < 2; ++i) {
            processo.append();
            processo.fieldByName(u"TAREFA_TITULO").setValue(QStringLiteral("P%1").arg(i));
            processo.fieldByName(u"HR_ESTIMADAS_UNI").setValue(1.0);
            processo.post();
        }
    }
    QCOMPARE(codigos(etapa), QStringLiteral("%1/001|%1/002").arg(codigo));
    etapa.last();
    // PRJ_TASKINDEXFIELD is zero-based, so the second order gets 1.
    QCOMPARE(etapa.fieldByName(u"PRJ_TASKINDEXFIELD").asInteger(), 1);
    QCOMPARE(etapa.fieldByName(u"PRJ_LABELCOLOR").asInteger(), 65280);
    // PRJ_ID must be a 32-character identifier.
    QCOMPARE(texto(etapa, "PRJ_ID").size(), 32);
    QCOMPARE(etapa.fieldByName(u"QTDE_PECAS").asFloat(), 1.0);
    // A new order ends on the service's delivery date and starts one day earlier: 10 July ends, 9
    // July starts.
    QCOMPARE(etapa.fieldByName(u"DT_INICIO_PRESVISTO").asDateTime(), entrega.addDays(-1));
    QCOMPARE(etapa.fieldByName(u"DT_PREV_CON_OS").asDateTime(), entrega);
    // Process sequences restart per order, going 10 then 20.
    QCOMPARE(codigos(processo, "SEQ"), QStringLiteral("10|20"));
    QCOMPARE(processo.fieldByName(u"CODIGO").value(), processo.fieldByName(u"AUT_").value());
    // One counter request per new order, each keyed by the table, the service code after a
    // semicolon, and the field.
    QCOMPARE(f().log().chamadas(QStringLiteral("TSMSistema.GetIncremento(TOS_AUX")),
             QStringList({QStringLiteral("TSMSistema.GetIncremento(TOS_AUX;%1,CODIGO)").arg(codigo),
                          QStringLiteral("TSMSistema.GetIncremento(TOS_AUX;%1,CODIGO)").arg(codigo)}));

    QVERIFY(c().acnGravarExecute());
    QCOMPARE(f().ui().mensagens, QStringList());
    QCOMPARE(f().aplicacoes(), 1);
    QCOMPARE(f().scalar(QStringLiteral("SELECT TITULO || '/' || STATUS_SERVICO || '/' || QTDE FROM TOS WHERE CODIGO = %1").arg(codigo)),
             QVariant(QStringLiteral("NOVO SERVIÇO/EM PRODUCAO/1.0")));
    QCOMPARE(f().scalar(QStringLiteral("SELECT group_concat(COD_OS_COMPLETO || ':' || COD_EMPRESA, ' ') FROM "
                                       "(SELECT * FROM TOS_AUX WHERE COD_OS = %1 ORDER BY CODIGO)").arg(codigo)),
             QVariant(QStringLiteral("%1/001:1 %1/002:1").arg(codigo)));
    QCOMPARE(f().scalar(QStringLiteral("SELECT count(*) FROM TPRO_PRO WHERE COD_OS = %1 AND CODIGO = AUT_").arg(codigo)),
             QVariant(4));
    QCOMPARE(f().log().chamadas(QStringLiteral("TSMProjeto.")),
             QStringList(QStringLiteral("TSMProjeto.ResetarDtUltimaEstatisticaDDO(%1)").arg(codigo)));
    // Reloaded by its key, in browse state, the mirror with it.
    QCOMPARE(os.state(), DataSetState::Browse);
    // After reloading, no pending changes may remain, and the mirror must show both saved orders.
    QCOMPARE(os.changeCount(), 0);
    QCOMPARE(os.fieldByName(u"CODIGO").asInteger(), codigo);
    QCOMPARE(codigos(*c().MemTbEtapas), QStringLiteral("%1/001|%1/002").arg(codigo));
    QCOMPARE(TProjetoController::CodigoOSCompleto(QStringLiteral("57"), 1000), QStringLiteral("57/1000"));
}

// The recusar_os trigger aborts any TOS_AUX update whose SUBTITULO is 'RECUSAR'. The session
// deletes 57/002, renames 57/001 to that value and finishes process 8811.
void TestProjetoController::gravacaoRecusadaMantemEdicoes()
{
    f().abrir(QStringLiteral("57"));
    auto& etapa = *c().cdsEtapa;
    c().Editar();
    QVERIFY(etapa.locate(QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("57/002")));
    etapa.remove();
    QVERIFY(etapa.locate(QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("57/001")));
    etapa.edit();
    etapa.fieldByName(u"SUBTITULO").setValue(QStringLiteral("RECUSAR"));
    etapa.post();
    QVERIFY(c().cdsProcesso->locate(QStringLiteral("CODIGO"), 8811));
    c().cdsProcesso->edit();
    c().cdsProcesso->fieldByName(u"FINALIZADO").setValue(1);
    c().cdsProcesso->post();
    f().limparRegistros();

    // The save fails and shows exactly one message, carrying the server's error text.
    QVERIFY(!c().acnGravarExecute());
    QCOMPARE(f().ui().mensagens.size(), 1);
    QVERIFY(f().ui().mensagens[0].contains(QLatin1String("OS recusada pelo servidor")));
    // Nothing after the refused apply, nothing reloaded: every edit is still there.
    QCOMPARE(sequencia(f().stand()), QStringList{QStringLiteral("apply")});
    QCOMPARE(c().cdsCadastro->state(), DataSetState::Edit);
    QVERIFY(c().cdsCadastro->changeCount() > 0);
    QCOMPARE(codigos(etapa), QStringLiteral("57/001"));
    QCOMPARE(texto(etapa, "SUBTITULO"), QStringLiteral("RECUSAR"));
    QCOMPARE(c().cdsProcesso->fieldByName(u"FINALIZADO").asInteger(), 1);
    // The deleted order stays noted in the cache and FDeleted stays set, so that the next save
    // still forces its deletion on the server.
    QVERIFY(c().CacheEtapasExcluidas && c().CacheEtapasExcluidas->size() == 1);
    QVERIFY(c().FDeleted);
    // The refused apply left both orders on the server.
    QCOMPARE(f().scalar(QStringLiteral("SELECT count(*) FROM TOS_AUX WHERE COD_OS = 57")), QVariant(2));
    QCOMPARE(c().MemTbEtapas->ModoAtual(), tpNormalMode);
    QVERIFY(!c().cdsEtapa->controlsDisabled());

    // Mended, the same session saves, then runs the server's steps in order.
    etapa.edit();
    etapa.fieldByName(u"SUBTITULO").setValue(QStringLiteral("BASE NOVA"));
    etapa.post();
    f().limparRegistros();
    f().ui().mensagens.clear();
    QVERIFY(c().acnGravarExecute());
    QCOMPARE(f().ui().mensagens, QStringList());
    // The order is: statistics reset, then forced deletion of order 2's processes and requests,
    // then finishing process 8811 with the flag value set earlier.
    QCOMPARE(f().log().chamadas(QStringLiteral("TSMProjeto.")),
             QStringList({QStringLiteral("TSMProjeto.ResetarDtUltimaEstatisticaDDO(57)"),
                          QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTPRO_PRO(57,2)"),
                          QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTServ_Te(57,2)"),
                          QStringLiteral("TSMProjeto.FinalizarProcesso(8811,1)")}));
    QCOMPARE(sequencia(f().stand()).first(), QStringLiteral("apply"));
    QCOMPARE(f().scalar(QStringLiteral("SELECT group_concat(SUBTITULO) FROM TOS_AUX WHERE COD_OS = 57")),
             QVariant(QStringLiteral("BASE NOVA")));
    QCOMPARE(f().scalar(QStringLiteral("SELECT count(*) FROM TPRO_PRO WHERE COD_OS = 57 AND COD_OS_AUX = 2")), QVariant(0));
    QCOMPARE(f().scalar(QStringLiteral("SELECT FINALIZADO FROM TPRO_PRO WHERE CODIGO = 8811")), QVariant(1));
    // A successful save clears the cache of deleted orders and the flag.
    QVERIFY(!c().CacheEtapasExcluidas);
    QVERIFY(!c().FDeleted);
    QCOMPARE(c().cdsCadastro->state(), DataSetState::Browse);
}

// A subtitle of spaces only counts as no description. The save is stopped before anything is sent.
void TestProjetoController::etapasSemDescricao()
{
    f().abrir(QStringLiteral("57"));
    auto& etapa = *c().cdsEtapa;
    QVERIFY(etapa.locate(QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("57/002")));
    etapa.edit();
    etapa.fieldByName(u"SUBTITULO").setValue(QStringLiteral("  "));
    etapa.post();
    f().limparRegistros();
    QVERIFY(!c().acnGravarExecute());
    // The message lists each offending order code after the heading. The "I:" prefix is how the
    // fixture's UI records this message.
    QCOMPARE(f().ui().mensagens,
             QStringList(QStringLiteral("I:A(s) seguinte(s) etapa(s) não contém descrição:\r\n\r\n57/002")));
    QCOMPARE(sequencia(f().stand()), QStringList());
    // The edit must survive, either as pending changes or as a record still being edited.
    QVERIFY(c().cdsCadastro->changeCount() > 0 || mv::data::isEditing(c().cdsCadastro->state()));
    QCOMPARE(texto(etapa, "COD_OS_COMPLETO"), QStringLiteral("57/002"));
}

// The editor text is read with comma decimals and dot thousand groups, and rounded half away from
// zero: "2,5" gives 3 and "1.000" gives 1000. "1.5" is not accepted as a number. Anything that
// ends below 1 is refused. An empty editor keeps the stored QTDE.
void TestProjetoController::quantidades_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<double>("pecas");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<double>("gravada");
    const QString servico = QStringLiteral("I:A quantidade de serviço tem que ser no mínimo 1!");
    QTest::newRow("editor empty keeps QTDE") << "" << 2.0 << "" << 2.0;
    QTest::newRow("whole") << "4" << 2.0 << "" << 4.0;
    QTest::newRow("half rounds away from zero") << "2,5" << 2.0 << "" << 3.0;
    QTest::newRow("grouped thousands") << "1.000" << 2.0 << "" << 1000.0;
    // "0,4" rounds to 0, which is below the minimum of 1.
    QTest::newRow("rounds to zero") << "0,4" << 2.0 << servico << 0.0;
    QTest::newRow("zero") << "0" << 2.0 << servico << 0.0;
    QTest::newRow("negative") << "-3" << 2.0 << servico << 0.0;
    QTest::newRow("no number") << "dois" << 2.0 << servico << 0.0;
    QTest::newRow("point decimals") << "1.5" << 2.0 << servico << 0.0;
    // With QTDE_PECAS 0 on the first order, the unit-quantity rule refuses the save even though
    // the service quantity is valid.
    QTest::newRow("order without pieces") << "2" << 0.0
                                          << "I:Quantidade unitária das etapas tem que ser no mínimo 1!" << 0.0;
}

// Each row changes the title and the first order's pieces, then sets the editor text and saves.
void TestProjetoController::quantidades()
{
    QFETCH(QString, editor);
    QFETCH(double, pecas);
    QFETCH(QString, mensagem);
    QFETCH(double, gravada);
    f().abrir(QStringLiteral("57"));
    c().Editar();
    c().cdsCadastro->fieldByName(u"TITULO").setValue(QStringLiteral("MOLDE EDITADO"));
    c().cdsEtapa->first();
    c().cdsEtapa->edit();
    c().cdsEtapa->fieldByName(u"QTDE_PECAS").setValue(pecas);
    c().cdsEtapa->post();
    f().ui().DefinirTextoQuantidade(editor);
    f().limparRegistros();
    // A save counts as successful exactly when no message was expected.
    const bool gravou = c().acnGravarExecute();
    QCOMPARE(f().ui().mensagens, mensagem.isEmpty() ? QStringList() : QStringList(mensagem));
    QCOMPARE(gravou, mensagem.isEmpty());
    if (gravou) {
        QCOMPARE(f().scalar(QStringLiteral("SELECT QTDE FROM TOS WHERE CODIGO = 57")).toDouble(), gravada);
    } else {
        // Nothing sent, nothing lost.
        QCOMPARE(f().aplicacoes(), 0);
        QCOMPARE(texto(*c().cdsCadastro, "TITULO"), QStringLiteral("MOLDE EDITADO"));
        // On refusal the editor keeps the text the user typed.
        QCOMPARE(f().ui().TextoQuantidade(), editor);
        QVERIFY(mv::data::isEditing(c().cdsCadastro->state()));
    }
}

// Deleting one order removes its processes and requests through forced server calls. The service's
// completion row is kept.
void TestProjetoController::excluirEtapasEDepoisTodas()
{
    f().abrir(QStringLiteral("57"));
    auto& etapa = *c().cdsEtapa;
    c().Editar();
    QVERIFY(etapa.locate(QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("57/002")));
    etapa.remove();
    QCOMPARE(c().cdsPercProjeto->recordCount(), 1); // the completion row stays, out of the cascade
    f().limparRegistros();
    QVERIFY(c().acnGravarExecute());
    QCOMPARE(f().ui().mensagens, QStringList());
    // The apply runs first, then the reset, then the forced deletions: processes first, then
    // outsourced requests, both for order 2.
    QCOMPARE(sequencia(f().stand()),
             QStringList({QStringLiteral("apply"), QStringLiteral("ResetarDtUltimaEstatisticaDDO"),
                          QStringLiteral("ForcarExclusaoRegistrosTPRO_PRO"), QStringLiteral("ForcarExclusaoRegistrosTServ_Te")}));
    QCOMPARE(f().log().chamadas(QStringLiteral("TSMProjeto.ForcarExclusao")),
             QStringList({QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTPRO_PRO(57,2)"),
                          QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTServ_Te(57,2)")}));
    QCOMPARE(f().scalar(QStringLiteral("SELECT count(*) FROM TOS_AUX WHERE COD_OS = 57 AND CODIGO = 2")), QVariant(0));
    QCOMPARE(f().scalar(QStringLiteral("SELECT count(*) FROM TPRO_PRO WHERE COD_OS = 57 AND COD_OS_AUX = 2")), QVariant(0));
    // The service's TKPI_OS row is still on the server after the order is deleted.
    QCOMPARE(f().scalar(QStringLiteral("SELECT count(*) FROM TKPI_OS WHERE COD_OS = 57")), QVariant(1));
    QCOMPARE(codigos(*c().MemTbEtapas), QStringLiteral("57/001"));

    // The last order, with its processes and its outsourced request: the service saves alone,
    // the deleted order's rows still go.
    c().Editar();
    etapa.first();
    etapa.remove();
    f().limparRegistros();
    QVERIFY(c().acnGravarExecute());
    QCOMPARE(f().log().chamadas(QStringLiteral("TSMProjeto.Resetar")), QStringList());
    QCOMPARE(f().log().chamadas(QStringLiteral("TSMProjeto.ForcarExclusao")),
             QStringList({QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTPRO_PRO(57,1)"),
                          QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTServ_Te(57,1)")}));
    for (const char* tabela : {"TOS_AUX", "TPRO_PRO", "TSERV_TE"})
        QCOMPARE(f().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE COD_OS = 57").arg(QString::fromLatin1(tabela))),
                 QVariant(0));
    QCOMPARE(c().MemTbEtapas->recordCount(), 0);
}

// Changing the service's delivery date asks once whether to copy it to the orders. Yes copies it,
// no keeps the old dates. An unchanged date, or a service without orders, asks nothing.
void TestProjetoController::dataDeEntregaDasEtapas_data()
{
    QTest::addColumn<QString>("servico");
    QTest::addColumn<bool>("muda");
    QTest::addColumn<bool>("resposta");
    QTest::addColumn<int>("perguntas");
    QTest::addColumn<bool>("etapasMudam");
    QTest::newRow("yes") << "57" << true << true << 1 << true;
    QTest::newRow("no") << "57" << true << false << 1 << false;
    QTest::newRow("same date") << "57" << false << true << 0 << false;
    QTest::newRow("no orders") << "56" << true << true << 0 << false;
}

void TestProjetoController::dataDeEntregaDasEtapas()
{
    QFETCH(QString, servico);
    QFETCH(bool, muda);
    QFETCH(bool, resposta);
    QFETCH(int, perguntas);
    QFETCH(bool, etapasMudam);
    f().abrir(servico);
    const QDateTime nova = mv::data::naiveDateTime(QDate(2031, 1, 15));
    // Records each order's date as text before the edit so that the "no" rows can be compared
    // afterwards.
    QStringList antes;
    for (int r = 0; r < c().cdsEtapa->displayRowCount(); ++r)
        antes << c().cdsEtapa->valueAt(r, c().cdsEtapa->fieldByName(u"DT_PREVISTA")).toString();
    c().Editar();
    if (muda)
        c().cdsCadastro->fieldByName(u"DT_PREVISTA").setValue(nova);
    // The title also changes, so the post has an edit to carry even when the date stays the same.
    c().cdsCadastro->fieldByName(u"TITULO").setValue(QStringLiteral("OUTRO"));
    // Queues the answer that the UI gives to the next question.
    f().ui().respostas = {resposta};
    c().cdsCadastro->post();
    QCOMPARE(f().ui().perguntas.size(), perguntas);
    if (perguntas)
        QCOMPARE(f().ui().perguntas[0], QStringLiteral("Houve alteração na data de entrega do projeto. Deseja atualizar a data "
                                                      "de entrega das etapas com a nova data de entrega do projeto?"));
    for (int r = 0; r < c().cdsEtapa->displayRowCount(); ++r) {
        const QVariant v = c().cdsEtapa->valueAt(r, c().cdsEtapa->fieldByName(u"DT_PREVISTA"));
        if (etapasMudam)
            QCOMPARE(v.toDateTime(), nova);
        else
            QCOMPARE(v.toString(), antes[r]);
    }
}

// Cancel must throw away both the title change and the deleted order, without calling the server.
void TestProjetoController::cancelarDescartaTudo()
{
    f().abrir(QStringLiteral("57"));
    c().Editar();
    c().cdsCadastro->fieldByName(u"TITULO").setValue(QStringLiteral("DESCARTADO"));
    c().cdsEtapa->last();
    c().cdsEtapa->remove();
    QVERIFY(c().CacheEtapasExcluidas);
    f().limparRegistros();
    c().Cancelar();
    QCOMPARE(sequencia(f().stand()), QStringList());
    QCOMPARE(c().cdsCadastro->state(), DataSetState::Browse);
    QCOMPARE(texto(*c().cdsCadastro, "TITULO"), QStringLiteral("MOLDE"));
    QCOMPARE(codigos(*c().cdsEtapa), QStringLiteral("57/001|57/002"));
    QCOMPARE(codigos(*c().MemTbEtapas), QStringLiteral("57/001|57/002"));
    // The cache and flag are cleared, so the cancelled deletion cannot leak into a later save.
    QVERIFY(!c().CacheEtapasExcluidas);
    QVERIFY(!c().FDeleted);
    // A later save deletes nothing on the server's side.
    c().Editar();
    c().cdsCadastro->fieldByName(u"TITULO").setValue(QStringLiteral("GRAVADO"));
    QVERIFY(c().acnGravarExecute());
    // The later save calls only the reset, with no forced deletion of 57/002.
    QCOMPARE(f().log().chamadas(QStringLiteral("TSMProjeto.")),
             QStringList(QStringLiteral("TSMProjeto.ResetarDtUltimaEstatisticaDDO(57)")));
}

// Service 58 has a time-log row in TCTRL_PH, so deleting it fails with this message before any
// question is asked.
void TestProjetoController::excluirServico()
{
    f().abrir(QStringLiteral("58"));
    QCOMPARE(failureOf([&] { c().acnExcluirExecute(); }),
             QStringLiteral("Não é possivel excluir serviços que possuem apontamentos"));
    QCOMPARE(f().ui().perguntas, QStringList());

    f().abrir(QStringLiteral("57"));
    f().limparRegistros();
    // Answering no leaves everything untouched: no request is sent, and the same service and
    // orders are still shown.
    f().ui().respostas = {false};
    c().acnExcluirExecute();
    const QString pergunta = QStringLiteral("Deseja realmente excluir o serviço \"57-MOLDE\"? Todas as OS's serão excluídas.");
    QCOMPARE(f().ui().perguntas, QStringList(pergunta));
    QCOMPARE(sequencia(f().stand()), QStringList());
    QCOMPARE(c().cdsCadastro->fieldByName(u"CODIGO").asInteger(), 57);
    QCOMPARE(codigos(*c().MemTbEtapas), QStringLiteral("57/001|57/002"));

    // This time the deletion goes through. One apply, then forced deletions in this order: orders,
    // outsourced requests, processes.
    f().limparRegistros();
    c().acnExcluirExecute();
    QCOMPARE(sequencia(f().stand()),
             QStringList({QStringLiteral("apply"), QStringLiteral("ForcarExclusaoRegistrosTOS_AUX"),
                          QStringLiteral("ForcarExclusaoRegistrosTServ_Te"), QStringLiteral("ForcarExclusaoRegistrosTPRO_PRO")}));
    QCOMPARE(f().log().chamadas(QStringLiteral("TSMProjeto.Forcar")),
             QStringList({QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTOS_AUX(57)"),
                          QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTServ_Te(57,0)"),
                          QStringLiteral("TSMProjeto.ForcarExclusaoRegistrosTPRO_PRO(57,0)")}));
    for (const char* tabela : {"TOS_AUX", "TPRO_PRO", "TSERV_TE"})
        QCOMPARE(f().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE COD_OS = 57").arg(QString::fromLatin1(tabela))),
                 QVariant(0));
    QCOMPARE(f().scalar(QStringLiteral("SELECT count(*) FROM TOS WHERE CODIGO = 57")), QVariant(0));
    // After deletion the previous service is shown, and the UI is blocked with a caption during
    // the work and unblocked afterwards.
    QCOMPARE(c().cdsCadastro->fieldByName(u"CODIGO").asInteger(), 56); // the previous one
    QCOMPARE(c().MemTbEtapas->recordCount(), 0);
    QVERIFY(!c().CacheEtapasExcluidas);
    QVERIFY(f().ui().bloqueios.contains(QStringLiteral("Excluindo serviço e processos vinculados")));
    QVERIFY(!f().ui().bloqueado);

    // The first service: the next one is shown.
    c().acnExcluirExecute();
    QCOMPARE(c().cdsCadastro->fieldByName(u"CODIGO").asInteger(), 58);
    QVERIFY(!c().cdsCadastro->controlsDisabled());
}

// The proteger_servico trigger aborts the delete of a TOS row titled 'PROTEGIDO', so the apply is
// refused.
void TestProjetoController::exclusaoRecusada()
{
    f().stand().exec(QStringLiteral("UPDATE TOS SET TITULO = 'PROTEGIDO' WHERE CODIGO = 57"));
    f().abrir(QStringLiteral("57"));
    f().limparRegistros();
    c().acnExcluirExecute();
    QCOMPARE(f().ui().mensagens.size(), 1);
    QVERIFY(f().ui().mensagens[0].contains(QStringLiteral("Serviço protegido")));
    // Nothing forced on the server, nothing noted for the next save, the service still shown.
    QCOMPARE(sequencia(f().stand()), QStringList(QStringLiteral("apply")));
    QVERIFY(!c().CacheEtapasExcluidas);
    QVERIFY(!c().FDeleted);
    QCOMPARE(c().cdsCadastro->fieldByName(u"CODIGO").asInteger(), 57);
    QCOMPARE(c().cdsCadastro->changeCount(), 0);
    QCOMPARE(codigos(*c().cdsEtapa), QStringLiteral("57/001|57/002"));
    QCOMPARE(codigos(*c().MemTbEtapas), QStringLiteral("57/001|57/002"));
    // All three processes of service 57 remain on the server.
    QCOMPARE(f().scalar(QStringLiteral("SELECT count(*) FROM TPRO_PRO WHERE COD_OS = 57")), QVariant(3));
    QVERIFY(!c().cdsCadastro->controlsDisabled());
}

// While the save processes events, the hook tries a nested save. That nested save must be refused
// while the outer one completes with a single apply.
void TestProjetoController::gravarNaoReentra()
{
    f().abrir(QStringLiteral("56"));
    c().Editar();
    c().cdsCadastro->fieldByName(u"TITULO").setValue(QStringLiteral("SEM OS"));
    int reentradas = 0;
    // A failing QVERIFY inside the lambda only returns from the lambda, but Qt Test still records
    // the failure.
    f().ui().aoProcessarEventos = [&] {
        ++reentradas;
        QVERIFY(!c().acnGravarExecute());
    };
    f().limparRegistros();
    QVERIFY(c().acnGravarExecute());
    QVERIFY(reentradas > 0);
    QVERIFY(!f().ui().bloqueado);
    QCOMPARE(f().aplicacoes(), 1);
    // A service without orders: no statistics reset.
    QCOMPARE(f().log().chamadas(QStringLiteral("TSMProjeto.")), QStringList());
    QCOMPARE(f().scalar(QStringLiteral("SELECT TITULO FROM TOS WHERE CODIGO = 56")), QVariant(QStringLiteral("SEM OS")));
}

// A new process's SEQ is the smallest multiple of 10 above the highest existing one: 25 gives 30,
// 20 gives 30, 29.9 gives 30, and none gives 10. A new request's AUT_ is the highest plus one: 5
// gives 6.
void TestProjetoController::chavesDeNovasLinhas_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QList<double>>("existentes");
    QTest::addColumn<double>("esperado");
    QTest::newRow("first process") << "processo" << QList<double>{} << 10.0;
    QTest::newRow("after 10 20 25") << "processo" << QList<double>{10, 20, 25} << 30.0;
    QTest::newRow("after 15") << "processo" << QList<double>{15} << 20.0;
    QTest::newRow("after 20") << "processo" << QList<double>{20} << 30.0;
    QTest::newRow("after 29.9") << "processo" << QList<double>{29.9} << 30.0;
    QTest::newRow("first request") << "servTe" << QList<double>{} << 1.0;
    QTest::newRow("after 1 2 5") << "servTe" << QList<double>{1, 2, 5} << 6.0;
}

void TestProjetoController::chavesDeNovasLinhas()
{
    QFETCH(QString, dataset);
    QFETCH(QList<double>, existentes);
    QFETCH(double, esperado);
    // Service 56 starts with no orders. A new order is added so that the processes and requests
    // have a parent.
    f().abrir(QStringLiteral("56"));
    c().Editar();
    c().cdsEtapa->append();
    c().cdsEtapa->fieldByName(u"SUBTITULO").setValue(QStringLiteral("NOVA"));
    c().cdsEtapa->post();
    TMvClientDataSet& ds = dataset == QLatin1String("processo") ? *c().cdsProcesso : *c().cdsServ_te;
    const QString campo = dataset == QLatin1String("processo") ? QStringLiteral("SEQ") : QStringLiteral("AUT_");
    for (double v : existentes) {
        ds.append();
        ds.fieldByName(campo).setValue(v);
        if (&ds == c().cdsProcesso)
            ds.fieldByName(u"HR_ESTIMADAS_UNI").setValue(1.0); // a process needs its operation time
        ds.post();
    }
    // Moving to a known record first lets the test check that appending and then cancelling
    // returns to it.
    if (!ds.isEmpty())
        ds.first();
    const int antes = ds.recNo();
    ds.append();
    // The key is already filled in on append, before any post.
    QCOMPARE(ds.fieldByName(campo).asFloat(), esperado);
    ds.cancel();
    QCOMPARE(ds.recNo(), antes);
}

// Each move reloads the mirror for the service now shown and positions the Gantt chart at its
// start. The four moves must trigger at least four positionings.
void TestProjetoController::navegacaoEAtualizacao()
{
    f().abrir(QStringLiteral("57"));
    int posicionamentos = 0;
    c().OnPosicionarGanttInicio = [&] { ++posicionamentos; };
    c().Posterior();
    QCOMPARE(c().cdsCadastro->fieldByName(u"CODIGO").asInteger(), 58);
    QCOMPARE(codigos(*c().MemTbEtapas), QStringLiteral("58/001"));
    c().Anterior();
    c().Anterior();
    QCOMPARE(c().cdsCadastro->fieldByName(u"CODIGO").asInteger(), 56);
    QCOMPARE(c().MemTbEtapas->recordCount(), 0);
    c().Ultimo();
    QCOMPARE(c().cdsCadastro->fieldByName(u"CODIGO").asInteger(), 58);
    QVERIFY(posicionamentos >= 4);

    // A refresh reloads the tree and finds the rows again by their keys.
    c().Anterior();
    QVERIFY(c().cdsEtapa->locate(QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("57/002")));
    // The server row is changed behind the session, so Atualizar must reload it. After reloading
    // it finds the same order and its process 8821 again by key.
    f().stand().exec(QStringLiteral("UPDATE TOS_AUX SET SUBTITULO = 'TAMPA NOVA' WHERE COD_OS = 57 AND CODIGO = 2"));
    c().Atualizar();
    QCOMPARE(texto(*c().cdsEtapa, "COD_OS_COMPLETO"), QStringLiteral("57/002"));
    QCOMPARE(texto(*c().cdsEtapa, "SUBTITULO"), QStringLiteral("TAMPA NOVA"));
    QCOMPARE(texto(*c().MemTbEtapas, "COD_OS_COMPLETO"), QStringLiteral("57/002"));
    QCOMPARE(c().cdsProcesso->fieldByName(u"CODIGO").asInteger(), 8821);
    for (mv::data::DataSet* ds : {static_cast<mv::data::DataSet*>(c().cdsCadastro), static_cast<mv::data::DataSet*>(c().cdsEtapa),
                                  static_cast<mv::data::DataSet*>(c().cdsProcesso), static_cast<mv::data::DataSet*>(c().MemTbEtapas)})
        QVERIFY2(!ds->controlsDisabled(), qPrintable(ds->objectName()));
    QCOMPARE(c().MemTbEtapas->ModoAtual(), tpNormalMode);
    // After the refresh, no dataset's controls may remain disabled and the screen-update flag must
    // be off.
    QVERIFY(!c().xbeginUpdateTela);

    // Unsaved edits are never dropped by a move.
    c().Editar();
    c().cdsCadastro->fieldByName(u"TITULO").setValue(QStringLiteral("PENDENTE"));
    // Moving with unsaved edits must fail and keep the pending title.
    QVERIFY(!failureOf([&] { c().Posterior(); }).isEmpty());
    QCOMPARE(texto(*c().cdsCadastro, "TITULO"), QStringLiteral("PENDENTE"));
    QVERIFY(!c().cdsEtapa->controlsDisabled());
}

void TestProjetoController::codigoDeEtapaSemServidor()
{
    // Rebuilds the fixture with GetIncremento wrapped. Requests for tables starting with TOS_AUX
    // throw, and every other table goes to the original handler.
    m_f = std::make_unique<ProjetoFixture>(QString::fromUtf8(kFixture), [](srv::ProviderRegistry&, srv::MethodRegistry& methods) {
        // Copies the registered entry so that the wrapper can call the original handler.
        const srv::MethodRegistry::Entry entry = *methods.find(QStringLiteral("TSMSistema.GetIncremento"));
        methods.add(entry.info, [entry](srv::CallContext& call) {
            if (call.text(QStringLiteral("pNomeTabela")).startsWith(QLatin1String("TOS_AUX")))
                throw mv::EDatabaseError(QStringLiteral("Contador indisponível"));
            entry.handler(call);
        });
    });
    f().abrir(QStringLiteral("57"));
    c().Editar();
    // The new order is refused with the server's error: never a table-wide code or 0.
    const QString falha = failureOf([&] { c().cdsEtapa->append(); });
    QVERIFY2(falha.contains(QStringLiteral("Contador indisponível")), qPrintable(falha));
    QCOMPARE(c().cdsEtapa->state(), DataSetState::Browse);
    QCOMPARE(codigos(*c().cdsEtapa), QStringLiteral("57/001|57/002"));
    // No counter call may name the table directly followed by a comma, which is the form without
    // the service code after a semicolon.
    QCOMPARE(f().log().chamadas(QStringLiteral("TSMSistema.GetIncremento(TOS_AUX,")), QStringList());
}

QTEST_MAIN(TestProjetoController)
#include "tst_projetocontroller.moc"

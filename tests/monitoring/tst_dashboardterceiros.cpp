// The dashboard's "Serviço de terceiros" as the planner meets it: the list's filters with the
// clock fixed, and both undos through the grid's buttons, also after the request changed or went
// away on the server and with a process apply that the database refuses.
// ZM_SCREENSHOT_DIR names a folder for a picture of the tab over the demo rows.

#include "ApplicationEvents.h"
#include "ReportedErrors.h"
#include "ViewColumns.h"
#include "DashboardTerceiros.h"
#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Field.h"
#include "FormClassRegistry.h"
#include "LayoutControl.h"
#include "ModalAnswer.h"
#include "ProgramLook.h"
#include "ScriptedPresenter.h"
#include "SqliteFunctions.h"
#include "StandInServer.h"
#include "TerceirosFiltros.h"
#include "TestMainFrame.h"
#include "UDMClient.h"
#include "UFMDashboardProducao.h"
#include "UFMPesquisaProjeto.h"
#include "Zarvik.Melvane.Grid.h"
#include "Zarvik.Melvane.ClientDataSet.h"
#include "grid/GridNavigator.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QHeaderView>
#include <QtTest>

namespace {

// At 2024-01-16 10:00: 57/2/1 unsent, due back the 18th; 57/2/2 unsent, due the 30th; 57/2/3 sent,
// return expected the 20th; 57/2/4 returned the 10th; 57/2/5 returned in November; 58/1/1 sent,
// stored with a null RECEBIDO, return expected the 17th. Processes 9001-9005 serve 57/2/1-5.
QString fixture()
{
    return QStringLiteral(R"(
INSERT INTO TSUB_GRUPO_SERV_TER (COD_EMPRESA, CODIGO, DESCRICAO, COD_GRUPO_SERV_TER) VALUES (1, 1, 'ZINCAGEM', 1), (1, 2, 'PINTURA', 1);
INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, COD_STATUS, DT_PREVISTA) VALUES
  (1, 57, '57', 'MOLDE', 1, 3, '2024-02-01 00:00:00'), (1, 58, '58', 'GABARITO', 1, 3, '2024-02-01 00:00:00');
INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO) VALUES (1, 57, 2, '57/002', 'TAMPA'), (1, 58, 1, '58/001', 'CORPO');
INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, COD_SERV_TERCEIRO, FINALIZADO, DT_ENVIO_SERV_TER, DT_FINALIZACAO) VALUES
  (1, 57, 2, '57/002', 9001, 9001, 10, 1, 0, NULL, NULL), (1, 57, 2, '57/002', 9002, 9002, 20, 2, 0, NULL, NULL),
  (1, 57, 2, '57/002', 9003, 9003, 30, 3, 0, '2024-01-12 00:00:00', NULL),
  (1, 57, 2, '57/002', 9004, 9004, 40, 4, 1, '2024-01-05 00:00:00', '2024-01-10 00:00:00'),
  (1, 57, 2, '57/002', 9005, 9005, 50, 5, 1, '2023-10-20 00:00:00', '2023-11-01 00:00:00');
INSERT INTO TSERV_TE (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, COD_OS_COMPLETO, COD_FORNECEDOR, FORNECEDOR, ENVIADO, RECEBIDO, COD_SUB_GRU_SERV_TER,
                      DT_ENVIO, NF_ENVIO, DT_PREVISTA_ENTREGA, DT_PREVISTA_RECEBIMENTO, DT_RECEBIMENTO, NF_RECEBIMENTO, QTDE_RECEBIDA) VALUES
  (1, 57, 2, 1, '57/002', 1, 'EMPRESA', 0, 0, 1, NULL, NULL, '2024-01-18 00:00:00', NULL, NULL, NULL, 0),
  (1, 57, 2, 2, '57/002', 1, 'EMPRESA', 0, 0, 1, NULL, NULL, '2024-01-30 00:00:00', NULL, NULL, NULL, 0),
  (1, 57, 2, 3, '57/002', 1, 'EMPRESA', 1, 0, 2, '2024-01-12 00:00:00', '301', '2024-01-19 00:00:00', '2024-01-20 00:00:00', NULL, NULL, 0),
  (1, 57, 2, 4, '57/002', 1, 'EMPRESA', 1, 1, 2, '2024-01-05 00:00:00', '401', '2024-01-09 00:00:00', '2024-01-09 00:00:00', '2024-01-10 00:00:00', 4401, 1),
  (1, 57, 2, 5, '57/002', 1, 'EMPRESA', 1, 1, 1, '2023-10-20 00:00:00', '501', '2023-10-30 00:00:00', '2023-10-30 00:00:00', '2023-11-01 00:00:00', 5501, 1),
  (1, 58, 1, 1, '58/001', 1, 'EMPRESA', 1, NULL, 1, '2024-01-11 00:00:00', '601', '2024-01-17 00:00:00', '2024-01-17 00:00:00', NULL, NULL, 0);
)");
}

using Erros = testing::ReportedErrors;

} // namespace

class TestDashboardTerceiros : public QObject {
    Q_OBJECT
    std::unique_ptr<StandInServer> m_stand;
    // Created once for the whole run in initTestCase and released last in cleanupTestCase, after
    // every test's window is gone.
    std::unique_ptr<ProgramLook> m_look;
    std::unique_ptr<TestMainFrame> m_frame;
    // A QPointer, so cleanup's delete is harmless when the window has already been destroyed; it
    // then reads as null.
    QPointer<TFMDashboardProducao> m_w;
    // Points into m_w's children and is only valid while m_w lives; abrir sets it again each time
    // a window opens.
    TDashboardTerceiros* m_t = nullptr;

private Q_SLOTS:
    // The form class must be registered before any init, because abrir opens the dashboard by its
    // class name.
    void initTestCase()
    {
        m_look = std::make_unique<ProgramLook>();
        mv::registerFormClass<TFMDashboardProducao>();
    }
    void cleanupTestCase() { m_look.reset(); }
    // Every test starts from the fixture's rows, with the terceiros tab in front and its table
    // visible.
    void init() { abrir(fixture()); }
    // The window is deleted before the frame and before the client logs out and the server goes,
    // so nothing in it outlives the server it reads from; the clocks are reset last so that later
    // code sees the real time.
    void cleanup()
    {
        delete m_w.data();
        m_frame.reset();
        StandInServer::logOutClient();
        m_stand.reset();
        srv::sql::setFixedNow({});
        terceiros::DefinirRelogio({});
    }

    void filters_data();
    void filters();
    void removeDispatch();
    void removeReceipt();
    void undoReadsWhatTheServerHoldsNow();
    void refusedProcessApplyIsTold();
    void demoHasRequestsInEveryState();
    void serviceSearchFillsTheNumber();

private:
    // Both clocks are fixed at 2024-01-16 10:00 before the server is made, so the server's SQL
    // "now" and the filters' clock agree; with that date, the data row "retornados nos últimos 30
    // dias" keeps 57/2/4 (returned on the 10th) and drops 57/2/5 (returned in November).
    void abrir(const QString& pDados)
    {
        const QDateTime agora(QDate(2024, 1, 16), QTime(10, 0));
        srv::sql::setFixedNow(agora);
        // The lambda captures the fixed time by value, so it stays valid after abrir returns.
        terceiros::DefinirRelogio([agora] { return agora; });
        m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMDashboardProducao"), pDados, StandInServer::Setup{});
        m_stand->logInClient();
        m_frame = std::make_unique<TestMainFrame>();
        m_frame->resize(1400, 900);
        m_frame->show();
        // This works only because initTestCase registered TFMDashboardProducao; an unregistered
        // name would make m_w null and fail the QVERIFY below.
        m_w = qobject_cast<TFMDashboardProducao*>(AbrirFormularioPorNome(QStringLiteral("TFMDashboardProducao")));
        QVERIFY(m_w);
        // Clicks and key presses sent before the frame is exposed could miss their widgets, so the
        // test waits here first.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        m_t = m_w->findChild<TDashboardTerceiros*>();
        QVERIFY(m_t);
        // The terceiros list sits in one tab of grpListagens; QTRY_VERIFY below waits until its
        // table is actually shown before any test clicks into it.
        m_w->grpListagens->setItemIndex(TFMDashboardProducao::tabTerceiros);
        QTRY_VERIFY(tabela()->isVisible());
    }
    QTableView* tabela() { return m_t->grdServicoTerceirosDBTableView->tableView(); }
    // Builds one "COD_OS/COD_OS_AUX/AUT_" key per row in the order the view shows them, for
    // example "57/2/1"; tests compare whole ordered lists, so a change in sort order fails them
    // too.
    QStringList chaves()
    {
        const QAbstractItemModel* m = tabela()->model();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList k;
            for (const char* c : {"COD_OS", "COD_OS_AUX", "AUT_"})
                k << m->index(r, testing::fieldColumn(m, QString::fromLatin1(c))).data().toString();
            out << k.join(QLatin1Char('/'));
        }
        return out;
    }
    // opcao is the index of the radio button in the rdPendentes group (0 to 3 in filters_data);
    // the number box is emptied with Ctrl+A and Delete before the new text is typed, so an empty
    // servico searches with an empty box.
    void pesquisar(int opcao, const QString& servico = QString())
    {
        QTest::mouseClick(m_t->rdPendentes->button(opcao), Qt::LeftButton);
        m_t->edtNServico->setFocus();
        QTest::keyClick(m_t->edtNServico, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_t->edtNServico, Qt::Key_Delete);
        QTest::keyClicks(m_t->edtNServico, servico);
        QTest::mouseClick(m_w->findChild<QPushButton*>(QStringLiteral("btnPesquisarTerceiros")), Qt::LeftButton);
    }
    // Clicks the N_SERVICO cell of the row whose key matches; a missing key fails the test and
    // prints the key.
    void clicarLinha(const QString& chave)
    {
        const int r = int(chaves().indexOf(chave));
        QVERIFY2(r >= 0, qPrintable(chave));
        const QRect ret = tabela()->visualRect(tabela()->model()->index(r, testing::fieldColumn(tabela()->model(), QStringLiteral("N_SERVICO"))));
        QTest::mouseClick(tabela()->viewport(), Qt::LeftButton, {}, ret.center());
    }
    // Navigator buttons are found by their hint text, not by position; when no hint matches, the
    // test fails and names the hint.
    void botao(const QString& dica)
    {
        mv::GridNavigator* n = m_t->grdServicoTerceirosDBTableView->navigator();
        for (int i = 0; i < n->customButtonCount(); ++i)
            if (n->customButton(i)->hint() == dica) {
                QTest::mouseClick(n->customButton(i)->toolButton(), Qt::LeftButton);
                return;
            }
        QFAIL(qPrintable(dica));
    }
    // colunas is put into the SQL as it is, so callers may pass an expression that joins several
    // columns with '|'; os defaults to 57, so 58/1/1 needs an explicit 58.
    QString pedido(int aut, const char* colunas, int os = 57)
    {
        return m_stand->scalar(QStringLiteral("SELECT %1 FROM TSERV_TE WHERE COD_OS = %2 AND AUT_ = %3").arg(QString::fromLatin1(colunas)).arg(os).arg(aut))
            .toString();
    }
    // Looks the process up by its CODIGO (9001 to 9005 in the fixture) and returns the single
    // value as a string.
    QString processo(int codigo, const char* colunas)
    {
        return m_stand->scalar(QStringLiteral("SELECT %1 FROM TPRO_PRO WHERE CODIGO = %2").arg(QString::fromLatin1(colunas)).arg(codigo)).toString();
    }
};

// Each row gives a radio index, the text typed in the number box and the keys expected in the
// view's order.
void TestDashboardTerceiros::filters_data()
{
    QTest::addColumn<int>("opcao");
    QTest::addColumn<QString>("servico");
    QTest::addColumn<QStringList>("esperado");
    QTest::newRow("pendentes para envio") << 0 << QString() << QStringList({"57/2/1"});
    // 58/1/1 has ENVIADO 1 and a null RECEBIDO, and it must still count as awaiting return beside
    // 57/2/3.
    QTest::newRow("pendentes para retorno, RECEBIDO nulo incluso") << 1 << QString() << QStringList({"57/2/3", "58/1/1"});
    QTest::newRow("retornados nos últimos 30 dias") << 2 << QString() << QStringList({"57/2/4"});
    QTest::newRow("todos") << 3 << QString() << QStringList({"57/2/1", "57/2/2", "57/2/3", "57/2/4", "57/2/5", "58/1/1"});
    QTest::newRow("todos do serviço 58") << 3 << QStringLiteral("58") << QStringList({"58/1/1"});
    // A quote typed in the number box must give an empty list, and filters also checks that it
    // reports no error.
    QTest::newRow("aspa no número") << 3 << QStringLiteral("5'7") << QStringList();
}

void TestDashboardTerceiros::filters()
{
    QFETCH(int, opcao);
    QFETCH(QString, servico);
    QFETCH(QStringList, esperado);
    // Collects every error reported while it is in scope; the test expects none, so a failing
    // query would show here even when the list came out right.
    Erros erros;
    pesquisar(opcao, servico);
    QCOMPARE(erros.texts, QStringList());
    QCOMPARE(chaves(), esperado);
}

// Runs only when the demo rows are in the resources; the expected keys, groups and captions below
// are those of the demo data, not of the fixture.
void TestDashboardTerceiros::demoHasRequestsInEveryState()
{
    if (StandInServer::demoRows().isEmpty())
        QSKIP("the demo rows are not in the resources");
    // Tears down the window and server that init opened, so abrir can start over on the demo rows;
    // QtTest still runs cleanup once more after the test.
    cleanup();
    abrir(StandInServer::demoRows());
    Erros erros;
    pesquisar(0);
    QCOMPARE(chaves(), QStringList({"109/4/1"}));
    pesquisar(1);
    QCOMPARE(chaves(), QStringList({"103/1/1", "108/1/1"})); // 108: sent, RECEBIDO left empty
    pesquisar(2);
    QCOMPARE(chaves(), QStringList({"104/1/1"}));
    pesquisar(3);
    QCOMPARE(chaves(), QStringList({"101/1/1", "103/1/1", "104/1/1", "105/1/1", "108/1/1", "109/4/1"}));
    // the group column looks the sub-group up in the group list
    const QAbstractItemModel* m = tabela()->model();
    QStringList grupos;
    for (int r = 0; r < m->rowCount(); ++r)
        grupos << m->index(r, testing::fieldColumn(m, QStringLiteral("GRUPO_TERCEIRO"))).data().toString();
    QCOMPARE(grupos, QStringList({"ZINCAGEM", "PINTURA", "TÊMPERA", "ZINCAGEM", "PINTURA", "TÊMPERA"}));
    // Checks both which columns are visible and their left-to-right order.
    QCOMPARE(testing::visibleCaptions(tabela()),
             QStringList({"Nº do serviço", "Título do serviço", "Cód. OS completo", "Descrição da OS", "Nº do processo produtivo",
                          "Grupo de serviço de terceiros", "Cód. Produto", "Envio previsto", "Envio efetivo", "Retorno previsto",
                          "Retorno efetivo", "Enviado", "Recebido", "Nº NF envio", "Nº NF retorno"}));
    if (const QString dir = qEnvironmentVariable("ZM_SCREENSHOT_DIR"); !dir.isEmpty())
        QVERIFY(m_frame->grab().save(dir + QStringLiteral("/servico-de-terceiros.png")));
    QCOMPARE(erros.texts, QStringList());
}

void TestDashboardTerceiros::serviceSearchFillsTheNumber()
{
    // The ellipsis is an action added to the number box, so the search is started by triggering
    // that action.
    QVERIFY(m_t->edtNServico->actions().contains(m_t->acnPesquisarServicoTerceiros));
    // the ellipsis runs the dashboard's service search; the box shows the CODIGO chosen
    testing::answerModal<TFMPesquisaProjeto>([&](TFMPesquisaProjeto& d) {
        d.edtPesquisa->setText(QStringLiteral("58"));
        d.acnPesquisar->trigger();
        d.acnOk->trigger();
        return true;
    });
    // Errors and messages are collected only from here on, after the dialog's scripted answer was
    // registered, so they cover just the triggered search.
    Erros erros;
    ScriptedPresenter mensagens;
    m_t->acnPesquisarServicoTerceiros->trigger();
    QCOMPARE(erros.texts, QStringList());
    QCOMPARE(mensagens.texts(), QStringList());
    QCOMPARE(m_t->edtNServico->text(), QStringLiteral("58"));
    // The number the dialog filled in is then used by the normal search button, which must narrow
    // the list to 58/1/1.
    QTest::mouseClick(m_w->findChild<QPushButton*>(QStringLiteral("btnPesquisarTerceiros")), Qt::LeftButton);
    QCOMPARE(chaves(), QStringList({"58/1/1"}));
}

// First two refusals need no confirmation: 57/2/4 already has a receipt, and 57/2/1 was never
// sent; both messages are checked in that order.
void TestDashboardTerceiros::removeDispatch()
{
    ScriptedPresenter mensagens;
    clicarLinha(QStringLiteral("57/2/4"));
    botao(QStringLiteral("Remover envio"));
    clicarLinha(QStringLiteral("57/2/1"));
    botao(QStringLiteral("Remover envio"));
    QCOMPARE(mensagens.texts(),
             QStringList({QStringLiteral("O item seleciona já possui recebimento, remova primeiro o recebimento para liberar a remoção do envio."),
                          QStringLiteral("O item selecionado não possui registro de envio.")}));
    mensagens.clear();
    // The queued answers are used by the confirmation questions in order: mrNo here leaves ENVIADO
    // at 1, and the later mrYes lets the removal go through on the same selected row.
    mensagens.enqueue(mrNo);
    clicarLinha(QStringLiteral("57/2/3"));
    botao(QStringLiteral("Remover envio"));
    QCOMPARE(mensagens.texts(), QStringList({QStringLiteral("Deseja realmente remover o envio?")}));
    QCOMPARE(pedido(3, "ENVIADO"), QStringLiteral("1"));
    mensagens.enqueue(mrYes);
    botao(QStringLiteral("Remover envio"));
    // The columns are joined with '|', and nulls are shown as '-': "-1||-|0|-|-" means supplier
    // -1, an empty supplier name, no dispatch invoice, ENVIADO 0, and both the dispatch date and
    // the expected delivery date cleared.
    QCOMPARE(pedido(3, "COD_FORNECEDOR || '|' || coalesce(FORNECEDOR, '') || '|' || coalesce(NF_ENVIO, '-') || '|' || ENVIADO || '|' || "
                       "coalesce(DT_ENVIO, '-') || '|' || coalesce(DT_PREVISTA_ENTREGA, '-')"),
             QStringLiteral("-1||-|0|-|-"));
    // The process that serves 57/2/3 (9003) also loses its dispatch date.
    QCOMPARE(processo(9003, "coalesce(DT_ENVIO_SERV_TER, '-')"), QStringLiteral("-"));
    // The list's own copy is updated too, not only the server's row.
    QCOMPARE(m_t->cdsTerceiros->fieldByName(u"ENVIADO").asInteger(), 0); // the list shows it again
}

// A request without a receipt is refused with a message; the receipt of 57/2/4 is then removed
// after one confirmation.
void TestDashboardTerceiros::removeReceipt()
{
    ScriptedPresenter mensagens;
    clicarLinha(QStringLiteral("57/2/3"));
    botao(QStringLiteral("Remover recebimento"));
    QCOMPARE(mensagens.texts(), QStringList({QStringLiteral("O item selecionado não possui registro de recebimento.")}));
    mensagens.clear();
    mensagens.enqueue(mrYes);
    clicarLinha(QStringLiteral("57/2/4"));
    botao(QStringLiteral("Remover recebimento"));
    QCOMPARE(mensagens.texts(), QStringList({QStringLiteral("Deseja realmente remover o recebimento?")}));
    // The receipt fields are cleared (date, invoice, RECEBIDO 0, quantity 0.0), while the dispatch
    // part (ENVIADO 1, invoice 401, date of the 5th) is kept.
    QCOMPARE(pedido(4, "coalesce(DT_RECEBIMENTO, '-') || '|' || coalesce(NF_RECEBIMENTO, '-') || '|' || RECEBIDO || '|' || QTDE_RECEBIDA || '|' || "
                       "ENVIADO || '|' || NF_ENVIO || '|' || DT_ENVIO"),
             QStringLiteral("-|-|0|0.0|1|401|2024-01-05 00:00:00"));
    // Process 9004 is reopened (FINALIZADO 0, no finish date) but keeps its dispatch date.
    QCOMPARE(processo(9004, "FINALIZADO || '|' || coalesce(DT_FINALIZACAO, '-') || '|' || DT_ENVIO_SERV_TER"),
             QStringLiteral("0|-|2024-01-05 00:00:00"));
}

// Each undo decides from the server's row as it is now, not from the copy the list read when the
// tab opened.
void TestDashboardTerceiros::undoReadsWhatTheServerHoldsNow()
{
    ScriptedPresenter mensagens;
    // received elsewhere after the list was read: the dispatch can no longer be undone
    m_stand->exec(QStringLiteral("UPDATE TSERV_TE SET RECEBIDO = 1, DT_RECEBIMENTO = '2024-01-16 00:00:00' WHERE COD_OS = 57 AND AUT_ = 3"));
    clicarLinha(QStringLiteral("57/2/3"));
    botao(QStringLiteral("Remover envio"));
    QCOMPARE(mensagens.texts(),
             QStringList({QStringLiteral("O item seleciona já possui recebimento, remova primeiro o recebimento para liberar a remoção do envio.")}));
    // and its receipt, not in the copy the list holds, can
    mensagens.clear();
    mensagens.enqueue(mrYes);
    // No new click is needed: the cursor is still on 57/2/3, whose receipt exists only on the
    // server.
    botao(QStringLiteral("Remover recebimento"));
    QCOMPARE(pedido(3, "RECEBIDO || '|' || coalesce(DT_RECEBIMENTO, '-')"), QStringLiteral("0|-"));
    // gone from the server: told, and the list no longer shows it
    mensagens.clear();
    // The row is deleted behind the list's back; the undo must then report MensagemNaoEncontrado
    // and drop the row from the view.
    m_stand->exec(QStringLiteral("DELETE FROM TSERV_TE WHERE COD_OS = 57 AND AUT_ = 2"));
    clicarLinha(QStringLiteral("57/2/2"));
    botao(QStringLiteral("Remover envio"));
    QCOMPARE(mensagens.texts(), QStringList({TDashboardTerceiros::MensagemNaoEncontrado}));
    QVERIFY(!chaves().contains(QStringLiteral("57/2/2")));
    // a request without a process is undone alone
    mensagens.clear();
    mensagens.enqueue(mrYes);
    // 58/1/1 has no TPRO_PRO row in the fixture; the single message is the confirmation, so no
    // process error is shown.
    clicarLinha(QStringLiteral("58/1/1"));
    botao(QStringLiteral("Remover envio"));
    QCOMPARE(mensagens.count(), 1);
    QCOMPARE(pedido(1, "ENVIADO", 58), QStringLiteral("0"));
}

// The trigger makes the database refuse any update of FINALIZADO in TPRO_PRO, so the request's
// update goes through but the process's is aborted with the text "processo travado".
void TestDashboardTerceiros::refusedProcessApplyIsTold()
{
    m_stand->exec(QStringLiteral("CREATE TRIGGER recusa BEFORE UPDATE OF FINALIZADO ON TPRO_PRO "
                                 "BEGIN SELECT RAISE(ABORT, 'processo travado'); END;"));
    ScriptedPresenter mensagens;
    mensagens.enqueue(mrYes);
    clicarLinha(QStringLiteral("57/2/4"));
    botao(QStringLiteral("Remover recebimento"));
    // Two messages: the confirmation, then the one that says the request was updated but the
    // process was not, and that quotes the database's text.
    QCOMPARE(mensagens.count(), 2);
    QVERIFY2(mensagens.last().text.startsWith(QStringLiteral("O serviço de terceiro foi atualizado, mas o processo não: ")),
             qPrintable(mensagens.last().text));
    QVERIFY(mensagens.last().text.contains(QStringLiteral("processo travado")));
    QCOMPARE(pedido(4, "RECEBIDO"), QStringLiteral("0"));
    QCOMPARE(processo(9004, "FINALIZADO"), QStringLiteral("1"));
    // The refused change must not stay pending in cdsTPRO_PRO; otherwise the next apply would
    // resend it.
    QCOMPARE(m_t->cdsTPRO_PRO->changeCount(), 0); // nothing left to go out with a later apply
    // the next undo is not refused for what the failed one left
    m_stand->exec(QStringLiteral("DROP TRIGGER recusa"));
    mensagens.clear();
    mensagens.enqueue(mrYes);
    clicarLinha(QStringLiteral("57/2/3"));
    botao(QStringLiteral("Remover envio"));
    QCOMPARE(mensagens.count(), 1);
    // With the trigger gone, the next undo touches only 9003; 9004 keeps FINALIZADO 1, which
    // proves the failed change was not resent.
    QCOMPARE(processo(9004, "FINALIZADO"), QStringLiteral("1"));
    QCOMPARE(processo(9003, "coalesce(DT_ENVIO_SERV_TER, '-')"), QStringLiteral("-"));
}

QTEST_MAIN(TestDashboardTerceiros)
#include "tst_dashboardterceiros.moc"

// "Gerenciamento de ST" as the planner meets it, against the stand-in: the row boxes and the move
// buttons, the tab change, the searches, the send and receipt dialogs with their checks in order,
// the supplier's code resolved from its name, and applies refused by the database that leave
// nothing pending for the next operation.
// ZM_SCREENSHOT_DIR names a folder for a picture of the window with rows selected.

#include "ApplicationEvents.h"
#include "ReportedErrors.h"
#include "ViewColumns.h"
#include "DBButtonEdit.h"
#include "DBDateEdit.h"
#include "DBEdit.h"
#include "DataSet.h"
#include "DataSetModel.h"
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
#include "UFMConfirmaEnvio.h"
#include "UFMConfirmaRecebimento.h"
#include "UFMGerenciamentoST.h"
#include "UFMPesquisaBasica.h"
#include "UFMPesquisaProjeto.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridRowChecks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

// Service 57/2 has requests 1-3 pending (suppliers GALVANO A, GALVANO A, PINTURA B), 4 sent and
// 5 received, each with its process 9001-9005; service 58/1 has request 1 pending without a
// process, stored without RECEBIDO. Suppliers: 6 and 7 active, 8 inactive, 9 and 10 both "DUPLO".
QString fixture()
{
    // Process 9005 is the only one stored with FINALIZADO = 1, beside request 5, which is already
    // received. Each process's COD_SERV_TERCEIRO equals its request's AUT_ (9001 pairs with AUT_
    // 1). The receipt test relies on 9004 starting unfinished.
    return QStringLiteral(R"(
INSERT INTO TCLIENTE (COD_EMPRESA, CODIGO, NOME, PARCEIRO_FORNECEDOR, INATIVO) VALUES
  (1, 6, 'GALVANO A', 1, 0), (1, 7, 'PINTURA B', 1, 0), (1, 8, 'VELHO', 1, 1), (1, 9, 'DUPLO', 1, 0), (1, 10, 'DUPLO', 1, 0),
  (1, 11, 'CLIENTE C', 0, 0);
INSERT INTO TSUB_GRUPO_SERV_TER (COD_EMPRESA, CODIGO, DESCRICAO, COD_GRUPO_SERV_TER) VALUES (1, 1, 'ZINCAGEM', 1), (1, 2, 'PINTURA', 1);
INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, COD_STATUS, DT_PREVISTA) VALUES
  (1, 57, '57', 'MOLDE', 1, 3, '2024-02-01 00:00:00'), (1, 58, '58', 'GABARITO', 1, 3, '2024-02-01 00:00:00');
INSERT INTO TOS_AUX (COD_EMPRESA, COD_OS, CODIGO, COD_OS_COMPLETO, SUBTITULO) VALUES (1, 57, 2, '57/002', 'TAMPA'), (1, 58, 1, '58/001', 'CORPO');
INSERT INTO TPRO_PRO (COD_EMPRESA, COD_OS, COD_OS_AUX, COD_OS_COMPLETO, AUT_, CODIGO, SEQ, COD_SERV_TERCEIRO, FINALIZADO) VALUES
  (1, 57, 2, '57/002', 9001, 9001, 10, 1, 0), (1, 57, 2, '57/002', 9002, 9002, 20, 2, 0), (1, 57, 2, '57/002', 9003, 9003, 30, 3, 0),
  (1, 57, 2, '57/002', 9004, 9004, 40, 4, 0), (1, 57, 2, '57/002', 9005, 9005, 50, 5, 1);
INSERT INTO TSERV_TE (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, COD_OS_COMPLETO, DESCRICAO, COD_FORNECEDOR, FORNECEDOR, ENVIADO, RECEBIDO,
                      COD_SUB_GRU_SERV_TER, DT_ENVIO, NF_ENVIO, DT_RECEBIMENTO, NF_RECEBIMENTO, QTDE) VALUES
  (1, 57, 2, 1, '57/002', 'ZINCAR', 6, 'GALVANO A', 0, 0, 1, NULL, NULL, NULL, NULL, 10),
  (1, 57, 2, 2, '57/002', 'ZINCAR FUROS', 6, 'GALVANO A', 0, 0, 1, NULL, NULL, NULL, NULL, 10),
  (1, 57, 2, 3, '57/002', 'PINTAR', 7, 'PINTURA B', 0, 0, 2, NULL, NULL, NULL, NULL, 10),
  (1, 57, 2, 4, '57/002', 'PINTAR BASE', 7, 'PINTURA B', 1, 0, 2, '2024-01-10 00:00:00', '77', NULL, NULL, 10),
  (1, 57, 2, 5, '57/002', 'ZINCAR BASE', 6, 'GALVANO A', 1, 1, 1, '2024-01-02 00:00:00', '70', '2024-01-09 00:00:00', 500, 10);
INSERT INTO TSERV_TE (COD_EMPRESA, COD_OS, COD_OS_AUX, AUT_, COD_OS_COMPLETO, DESCRICAO, FORNECEDOR, ENVIADO, COD_SUB_GRU_SERV_TER) VALUES
  (1, 58, 1, 1, '58/001', 'TEMPERAR', 'GALVANO A', 0, 1);
)");
}

// Every helper below reads through the grid's active view, so it sees whatever view the grid
// currently shows.
TMvGridDBTableView* vista(TMvGrid* g) { return g->activeTableView(); }

/// What the view shows in a field's column, row by row.
QStringList coluna(TMvGrid* g, const QString& campo)
{
    // Values come from the view's model in DisplayRole, so they are compared as shown text, not as
    // stored values.
    QStringList out;
    const QAbstractItemModel* m = vista(g)->tableView()->model();
    // The column is found by field name, so hidden or reordered columns do not change which values
    // are read.
    const int c = testing::fieldColumn(m, campo);
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, c).data(Qt::DisplayRole).toString();
    return out;
}

/// The captions of the columns shown, left to right.
QStringList titulosVisiveis(TMvGrid* g) { return testing::visibleCaptions(vista(g)->tableView()); }

/// The pending rows shown, as "os/aux/aut".
QStringList chaves(TMvGrid* g)
{
    // The three lists are read row by row and zipped by index. For example, a row showing COD_OS
    // 57, COD_OS_AUX 2 and AUT_ 1 gives "57/2/1".
    const QStringList os = coluna(g, QStringLiteral("COD_OS")), aux = coluna(g, QStringLiteral("COD_OS_AUX")),
                      aut = coluna(g, QStringLiteral("AUT_"));
    QStringList out;
    for (int i = 0; i < os.size(); ++i)
        out << os[i] + QLatin1Char('/') + aux[i] + QLatin1Char('/') + aut[i];
    return out;
}

/// A click on the row box of the row showing that key.
void marcar(TMvGrid* g, const QString& chave)
{
    // indexOf gives -1 for a key not shown. QVERIFY2 then fails the test with the key as the
    // message and returns before any click.
    const int linha = int(chaves(g).indexOf(chave));
    QVERIFY2(linha >= 0, qPrintable(chave));
    QHeaderView* h = vista(g)->tableView()->verticalHeader();
    // The click lands 8 pixels in from the left of the vertical header, halfway down the row's
    // section. The row box sits in that header, so this toggles the box the way a user's click
    // does.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(8, h->sectionViewportPosition(linha) + h->sectionSize(linha) / 2));
}

void clicar(QWidget& w, const char* nome)
{
    // The lookup searches every descendant of w by object name. The button must also be visible,
    // so a button on the hidden tab fails the test instead of being clicked unseen.
    auto* b = w.findChild<QPushButton*>(QString::fromLatin1(nome));
    QVERIFY2(b && b->isVisible(), nome);
    QTest::mouseClick(b, Qt::LeftButton);
}

/// Types into an editor as the user does: focus, select all, the keys.
void digitar(QWidget* editor, const QString& texto)
{
    // Focus comes first so the keys reach this editor. Ctrl+A then selects the old text, so typed
    // keys replace it. With empty text, Delete clears the selection instead.
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    if (texto.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, texto);
}

void fotografar(QWidget& w, const char* nome)
{
    // The picture is taken only when the variable is set and not empty. The save result is
    // verified, so a folder that cannot be written fails the test.
    if (const QString dir = qEnvironmentVariable("ZM_SCREENSHOT_DIR"); !dir.isEmpty())
        QVERIFY(w.grab().save(dir + QLatin1Char('/') + QString::fromLatin1(nome)));
}

using Erros = testing::ReportedErrors;

} // namespace

class TestFMGerenciamentoST : public QObject {
    Q_OBJECT
    std::unique_ptr<StandInServer> m_stand;
    // Created once in initTestCase and released in cleanupTestCase, so it outlives every test.
    std::unique_ptr<ProgramLook> m_look;
    std::unique_ptr<TestMainFrame> m_frame;
    // QPointer becomes null if the form is destroyed elsewhere; cleanup then deletes a null
    // pointer, which does nothing.
    QPointer<TFMGerenciamentoST> m_w;

private Q_SLOTS:
    void initTestCase()
    {
        // The form class is registered once here, before any init, so opening it by name can find
        // it.
        m_look = std::make_unique<ProgramLook>();
        mv::registerFormClass<TFMGerenciamentoST>();
    }
    void cleanupTestCase() { m_look.reset(); }
    void init()
    {
        // Both the SQL side and the terceiros clock are frozen at 2024-01-16 10:00. The
        // refused-apply test expects process 9003's send date to be 2024-01-16 without typing one.
        const QDateTime agora(QDate(2024, 1, 16), QTime(10, 0));
        srv::sql::setFixedNow(agora);
        terceiros::DefinirRelogio([agora] { return agora; });
        m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMGerenciamentoST"), fixture(), StandInServer::Setup{});
        m_stand->logInClient();
        m_frame = std::make_unique<TestMainFrame>();
        m_frame->resize(1400, 900);
        m_frame->show();
        // qobject_cast yields null if the name opened anything other than this form, and the
        // QVERIFY stops the test there.
        m_w = qobject_cast<TFMGerenciamentoST*>(AbrirFormularioPorNome(QStringLiteral("TFMGerenciamentoST")));
        QVERIFY(m_w);
        // Waiting for exposure lets later mouse clicks land on laid-out, painted widgets.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    void cleanup()
    {
        // Teardown runs in reverse order of init: the form before the frame, the log-out before
        // the server goes. Both clocks are then cleared.
        delete m_w.data();
        m_frame.reset();
        StandInServer::logOutClient();
        m_stand.reset();
        srv::sql::setFixedNow({});
        terceiros::DefinirRelogio({});
    }

    void opensInSendMode();
    void movesAndTabChange();
    void searchesDoubleQuotesAndKeepTheSelection();
    void sendChecksInOrderThenWrites();
    void suggestedAndResolvedSupplier();
    void receiptRefusesLettersThenFinishesTheProcess();
    void refusedProcessApplyLeavesNothingPending();
    void noSelection();
    void serviceSearchFillsTheVisibleTab();
    void supplierSearchGivesCodeAndName();

private:
    // fTab 0 is the send tab and 1 is the receipt tab (irParaRecebimento sets item 1 and waits for
    // fTab 1). Both helpers therefore follow whichever tab is current.
    TMvGrid* pendentes() { return m_w->fTab == 0 ? m_w->gridPendEnvio : m_w->gridRecPendentes; }
    TMvGrid* selecionados() { return m_w->fTab == 0 ? m_w->gridSelEnvio : m_w->gridRecSelecionado; }
    void mover(const QStringList& linhas)
    {
        for (const QString& l : linhas)
            marcar(pendentes(), l);
        // Each tab has its own select button, so the name is chosen from fTab, like the grid.
        clicar(*m_w, m_w->fTab == 0 ? "btnSelecionarEnv" : "btnSelecionarRec");
    }
    /// A click on the ribbon button of that name, wherever the frame shows it.
    void acionar(const char* nome)
    {
        // Several tool buttons can share a name; the loop keeps the last visible one. Requiring it
        // to be enabled makes a disabled action fail the test rather than click to no effect.
        QToolButton* b = nullptr;
        for (QToolButton* t : m_frame->findChildren<QToolButton*>(QString::fromLatin1(nome)))
            if (t->isVisible())
                b = t;
        QVERIFY2(b, nome);
        QVERIFY2(b->isEnabled(), nome);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Returns the query's single value as text, so numbers and dates are compared in their stored
    // text form.
    QString servidor(const QString& sql) { return m_stand->scalar(sql).toString(); }
    QString pedido(int os, int aut, const char* colunas)
    {
        // colunas may be a whole expression. For example, pedido(57, 4, "ENVIADO") runs SELECT
        // ENVIADO FROM TSERV_TE WHERE COD_OS = 57 AND AUT_ = 4. COD_OS_AUX is not filtered, since
        // (COD_OS, AUT_) is unique in the fixture.
        return servidor(QStringLiteral("SELECT %1 FROM TSERV_TE WHERE COD_OS = %2 AND AUT_ = %3")
                            .arg(QString::fromLatin1(colunas))
                            .arg(os)
                            .arg(aut));
    }
    QString processo(int codigo, const char* colunas)
    {
        // Processes are picked by CODIGO alone, 9001 to 9005 in the fixture.
        return servidor(QStringLiteral("SELECT %1 FROM TPRO_PRO WHERE CODIGO = %2").arg(QString::fromLatin1(colunas)).arg(codigo));
    }
    void irParaRecebimento()
    {
        // The tab is changed through the layout group. The QTRY_ checks poll up to their timeout,
        // so they hold whether or not the form applies the change at once.
        m_w->dxLayoutGroup2->setItemIndex(1);
        QTRY_COMPARE(m_w->fTab, 1);
        QTRY_VERIFY(vista(m_w->gridRecPendentes)->tableView()->isVisible());
    }
};

void TestFMGerenciamentoST::opensInSendMode()
{
    QVERIFY(m_w->acnEnviar->isEnabled());
    QVERIFY(!m_w->acnReceber->isEnabled());
    // Requests 4 and 5 are stored ENVIADO = 1 and are left out. 58/1/1 is listed although its
    // RECEBIDO is not set.
    QCOMPARE(chaves(m_w->gridPendEnvio), QStringList({"57/2/1", "57/2/2", "57/2/3", "58/1/1"}));
    // the send tab looks the group up in the group list by COD_SUB_GRU_SERV_TER
    QCOMPARE(coluna(m_w->gridPendEnvio, QStringLiteral("GRUPO_TERCEIRO")), QStringList({"ZINCAGEM", "ZINCAGEM", "PINTURA", "ZINCAGEM"}));
    QCOMPARE(m_w->cbParceiros->count(), 7); // the empty item and the six suppliers, not the customer
    // the record keys do nothing here
    for (QAction* a : {m_w->acnNovo, m_w->acnEditar, m_w->acnExcluir, m_w->acnGravar, m_w->acnPesquisar, m_w->acnUltimo}) {
        QVERIFY(!a->isEnabled());
        QVERIFY(a->shortcut().isEmpty());
    }
    QVERIFY(m_w->acnSair->isEnabled());
    // and their bars are not shown in the ribbon
    QVERIFY(!m_w->barEdicao->visible());
    QVERIFY(!m_w->barNavegacao->visible());
    // The frames are looked up by name in the whole frame; none is found, while the send button
    // is.
    QVERIFY(!m_frame->findChild<QFrame*>(QStringLiteral("barEdicao")));
    QVERIFY(!m_frame->findChild<QFrame*>(QStringLiteral("barNavegacao")));
    QVERIFY(m_frame->findChild<QToolButton*>(QStringLiteral("btnEnviar")));
    // F2 on the grid must not start editing: the record stays in Browse.
    QTest::keyClick(vista(m_w->gridPendEnvio)->tableView(), Qt::Key_F2);
    QCOMPARE(m_w->cdsCadastro->state(), mv::data::DataSetState::Browse);
}

void TestFMGerenciamentoST::movesAndTabChange()
{
    Erros erros;
    // Marks 57/2/3, 57/2/1 and 58/1/1 in that order, then moves them with a single click.
    mover({"57/2/3", "57/2/1", "58/1/1"});
    QVERIFY(erros.texts.isEmpty());
    QCOMPARE(chaves(m_w->gridPendEnvio), QStringList({"57/2/2"}));
    // last marked first, each with the titles of its service and order
    QCOMPARE(chaves(m_w->gridSelEnvio), QStringList({"58/1/1", "57/2/1", "57/2/3"}));
    QCOMPARE(coluna(m_w->gridSelEnvio, QStringLiteral("DESCRICAO")), QStringList({"GABARITO", "MOLDE", "MOLDE"}));
    QCOMPARE(coluna(m_w->gridSelEnvio, QStringLiteral("DESCRICAO_OS")), QStringList({"CORPO", "TAMPA", "TAMPA"}));
    // After a move the pending grid has no box left checked.
    QCOMPARE(m_w->Marcas(m_w->gridPendEnvio)->checkedCount(), 0);
    // The second click on the same row unchecks it, so the pending grid is left unmarked after the
    // picture.
    marcar(m_w->gridPendEnvio, QStringLiteral("57/2/2"));
    fotografar(*m_frame, "gerenciamento-st.png");
    marcar(m_w->gridPendEnvio, QStringLiteral("57/2/2"));

    // 57/2/1 goes back to the pending list and is shown again ahead of 57/2/2, in key order.
    marcar(m_w->gridSelEnvio, QStringLiteral("57/2/1"));
    clicar(*m_w, "btnVoltarEnv");
    QCOMPARE(chaves(m_w->gridPendEnvio), QStringList({"57/2/1", "57/2/2"}));
    QCOMPARE(chaves(m_w->gridSelEnvio), QStringList({"58/1/1", "57/2/3"}));
    // Only the fixture's requests 4 and 5 are sent, so moving rows between grids writes nothing.
    QCOMPARE(servidor(QStringLiteral("SELECT count(*) FROM TSERV_TE WHERE ENVIADO = 1")), QStringLiteral("2"));

    // a tab change with a selection: everything back, the other mode, nothing sent
    irParaRecebimento();
    QVERIFY(!m_w->acnEnviar->isEnabled());
    QVERIFY(m_w->acnReceber->isEnabled());
    // Sent and not received leaves only 57/2/4. Request 5 is received, and 58/1/1 is not sent.
    QCOMPARE(m_w->cdsPendentes->filter(), QStringLiteral("ENVIADO = 1 and RECEBIDO <> 1"));
    QCOMPARE(chaves(m_w->gridRecPendentes), QStringList({"57/2/4"}));
    QVERIFY(m_w->cdsSelecionados->isEmpty());
    m_w->dxLayoutGroup2->setItemIndex(0);
    QTRY_COMPARE(m_w->fTab, 0);
    // Back on the send tab all four rows are pending again, because the selection was emptied by
    // the tab change.
    QCOMPARE(chaves(m_w->gridPendEnvio), QStringList({"57/2/1", "57/2/2", "57/2/3", "58/1/1"}));
    QCOMPARE(servidor(QStringLiteral("SELECT count(*) FROM TSERV_TE WHERE ENVIADO = 1")), QStringLiteral("2"));
}

void TestFMGerenciamentoST::searchesDoubleQuotesAndKeepTheSelection()
{
    Erros erros;
    mover({"57/2/1"});
    // The quote in O'B reaches the filter doubled as 'O''B', keeping it a single string literal.
    // No service matches, so the list is empty.
    digitar(m_w->edtBtnPesquisarEnv, QStringLiteral("O'B"));
    clicar(*m_w, "btnPesquisarEnv");
    QVERIFY(erros.texts.isEmpty());
    QCOMPARE(m_w->cdsPendentes->filter(), QStringLiteral("ENVIADO <> 1 and N_SERVICO ='O''B'"));
    QVERIFY(chaves(m_w->gridPendEnvio).isEmpty());
    // a search reloads the list: a row still selected is not offered again
    digitar(m_w->edtBtnPesquisarEnv, QStringLiteral("57"));
    clicar(*m_w, "btnPesquisarEnv");
    QCOMPARE(chaves(m_w->gridPendEnvio), QStringList({"57/2/2", "57/2/3"}));
    QCOMPARE(chaves(m_w->gridSelEnvio), QStringList({"57/2/1"}));
    // The search text is still "57". The PINTURA group, code 2, narrows it to request 3.
    m_w->cbGrupos->setCurrentText(QStringLiteral("PINTURA"));
    clicar(*m_w, "btnPesquisarEnv");
    QCOMPARE(chaves(m_w->gridPendEnvio), QStringList({"57/2/3"}));
    // the reloaded list keeps only the window's columns
    QCOMPARE(titulosVisiveis(m_w->gridPendEnvio),
             QStringList({"Número do serviço", "Titulo do serviço", "Código OS", "Código do produto", "Descrição da OS",
                          "Grupo serviço de terceiros", "Inicio previsto", "Termino previsto", "Parceiro de negócio sugerido",
                          "Observações"}));
    // on the receipt tab its own supplier combo filters
    irParaRecebimento();
    // Request 4, the only row pending receipt, belongs to PINTURA B, so GALVANO A finds nothing.
    m_w->cbPNegocio->setCurrentText(QStringLiteral("GALVANO A"));
    clicar(*m_w, "btnPesquisarRec");
    QVERIFY(chaves(m_w->gridRecPendentes).isEmpty());
    m_w->cbPNegocio->setCurrentText(QStringLiteral("PINTURA B"));
    clicar(*m_w, "btnPesquisarRec");
    QCOMPARE(chaves(m_w->gridRecPendentes), QStringList({"57/2/4"}));
    QVERIFY(erros.texts.isEmpty());
}

void TestFMGerenciamentoST::sendChecksInOrderThenWrites()
{
    Erros erros;
    mover({"57/2/1", "57/2/2"});
    QStringList abertos;
    // The lambda answers the next confirm-send dialog. Each OK fails on the first missing value in
    // order: the supplier is blanked, then the send date is cleared, then the delivery forecast is
    // left empty. The fourth OK passes, giving exactly the three expected messages.
    testing::answerModal<TFMConfirmarEnvio>([&](TFMConfirmarEnvio& d) {
        // Both moved rows are GALVANO A, so that name is the suggested supplier.
        abertos << d.edtFornecedor->text();
        // OK with each required value missing in turn: the dialog stays open each time
        digitar(d.edtFornecedor, QString());
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        QTest::keyClick(d.edtDataEnvio, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(d.edtDataEnvio, Qt::Key_Delete);
        // Typed in lower case; the stored row expects GALVANO A with code 6, and the typed nf12 is
        // expected as NF12.
        digitar(d.edtFornecedor, QStringLiteral("galvano a"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        d.edtDataEnvio->setEditDate(QDate(2024, 1, 16));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        d.edtPrevisaoEntrega->setEditDate(QDate(2024, 1, 25));
        digitar(d.edtNotaFiscal, QStringLiteral("nf12"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        abertos << (d.isVisible() ? QStringLiteral("aberto") : QStringLiteral("fechado"));
        return d.result() == mrOk;
    });
    acionar("btnEnviar");
    QCOMPARE(abertos.first(), QStringLiteral("GALVANO A"));
    QCOMPARE(erros.texts, QStringList({QStringLiteral("Campo \"PN sugerido\" não pode estar vazio!"),
                                        QStringLiteral("Campo \"Data de envio\" não pode estar vazio!"),
                                        QStringLiteral("Campo \"Previsão de entrega\" não pode estar vazio!")}));
    // Both moved requests must carry the same supplier, note, dates and ENVIADO = 1 with RECEBIDO
    // still 0.
    for (int aut : {1, 2})
        QCOMPARE(pedido(57, aut, "COD_FORNECEDOR || '|' || FORNECEDOR || '|' || NF_ENVIO || '|' || ENVIADO || '|' || RECEBIDO || '|' || "
                                 "DT_ENVIO || '|' || DT_PREVISTA_ENTREGA"),
                 QStringLiteral("6|GALVANO A|NF12|1|0|2024-01-16 00:00:00|2024-01-25 00:00:00"));
    // Process 9001 gets the send date. 9003 belongs to request 3, which was not sent, so it stays
    // NULL.
    QCOMPARE(processo(9001, "DT_ENVIO_SERV_TER"), QStringLiteral("2024-01-16 00:00:00"));
    QCOMPARE(processo(9003, "coalesce(DT_ENVIO_SERV_TER, '-')"), QStringLiteral("-"));
    QVERIFY(m_w->cdsSelecionados->isEmpty());
    QCOMPARE(chaves(m_w->gridPendEnvio), QStringList({"57/2/3", "58/1/1"})); // sent rows stay hidden
}

void TestFMGerenciamentoST::suggestedAndResolvedSupplier()
{
    Erros erros;
    // 57/2/1 is GALVANO A and 57/2/3 is PINTURA B; with two different suppliers, none is
    // suggested.
    mover({"57/2/1", "57/2/3"});
    QString sugerido = QStringLiteral("?");
    testing::answerModal<TFMConfirmarEnvio>([&](TFMConfirmarEnvio& d) {
        sugerido = d.edtFornecedor->text();
        // Returning false cancels the dialog, so nothing may be written.
        return false;
    });
    acionar("btnEnviar");
    QCOMPARE(sugerido, QString()); // two suppliers: none suggested
    QCOMPARE(m_w->cdsSelecionados->recordCount(), 2); // a cancelled send keeps the selection
    QCOMPARE(pedido(57, 1, "ENVIADO"), QStringLiteral("0"));

    // a name of two active suppliers, then an inactive one's: the dialog stays open
    bool aberto = false;
    testing::answerModal<TFMConfirmarEnvio>([&](TFMConfirmarEnvio& d) {
        d.edtPrevisaoEntrega->setEditDate(QDate(2024, 1, 25));
        // DUPLO names two active suppliers (9 and 10) and VELHO only the inactive 8, so each is
        // refused with the same message. "Pintura B" in mixed case then resolves to code 7.
        digitar(d.edtFornecedor, QStringLiteral("DUPLO"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        digitar(d.edtFornecedor, QStringLiteral("VELHO"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        // Read after the second refusal: the dialog must still be open and not accepted.
        aberto = d.isVisible() && d.result() != mrOk;
        digitar(d.edtFornecedor, QStringLiteral("Pintura B"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        return d.result() == mrOk;
    });
    acionar("btnEnviar");
    QVERIFY(aberto);
    QCOMPARE(erros.texts, QStringList({TFMGerenciamentoST::MensagemFornecedorNaoIdentificado,
                                        TFMGerenciamentoST::MensagemFornecedorNaoIdentificado}));
    // Request 1 had GALVANO A in the fixture; the send overwrites both requests with the supplier
    // resolved in the dialog.
    QCOMPARE(pedido(57, 1, "COD_FORNECEDOR || '|' || FORNECEDOR"), QStringLiteral("7|PINTURA B"));
    QCOMPARE(pedido(57, 3, "COD_FORNECEDOR || '|' || FORNECEDOR"), QStringLiteral("7|PINTURA B"));
}

void TestFMGerenciamentoST::receiptRefusesLettersThenFinishesTheProcess()
{
    Erros erros;
    irParaRecebimento();
    mover({"57/2/4"});
    // The first OK fails on the empty receipt date; that message spells "nao" unlike the send
    // dialog's. "12A" is then refused for its letter, and "123" passes.
    testing::answerModal<TFMConfirmaRecebimento>([&](TFMConfirmaRecebimento& d) {
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        d.edtDataRecebimento->setEditDate(QDate(2024, 1, 15));
        digitar(d.edtNotaFiscal, QStringLiteral("12A"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        digitar(d.edtNotaFiscal, QStringLiteral("123"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        return d.result() == mrOk;
    });
    acionar("btnReceber");
    QCOMPARE(erros.texts, QStringList({QStringLiteral("Campo \"Data de recebimento\" nao pode estar vazio!"),
                                        QStringLiteral("Campo \"N° NF recebimento\" deve conter apenas números!")}));
    // The typed receipt date is stored, not the clock's 2024-01-16, and the send note 77 is left
    // as it was.
    QCOMPARE(pedido(57, 4, "RECEBIDO || '|' || QTDE_RECEBIDA || '|' || NF_RECEBIMENTO || '|' || DT_RECEBIMENTO || '|' || NF_ENVIO"),
             QStringLiteral("1|1.0|123|2024-01-15 00:00:00|77"));
    // The paired process 9004 is finished with the receipt date as its finalization date.
    QCOMPARE(processo(9004, "FINALIZADO || '|' || DT_FINALIZACAO"), QStringLiteral("1|2024-01-15 00:00:00"));
    QVERIFY(m_w->cdsSelecionados->isEmpty());
}

void TestFMGerenciamentoST::refusedProcessApplyLeavesNothingPending()
{
    // The trigger aborts only the send-date update of process 9002. The request write succeeds
    // while the process write fails.
    m_stand->exec(QStringLiteral("CREATE TRIGGER recusa BEFORE UPDATE OF DT_ENVIO_SERV_TER ON TPRO_PRO WHEN NEW.CODIGO = 9002 "
                                 "BEGIN SELECT RAISE(ABORT, 'processo bloqueado'); END;"));
    ScriptedPresenter mensagens;
    mover({"57/2/2"});
    // Each call answers one send dialog with the given supplier and a forecast, then presses the
    // ribbon's send button.
    auto envio = [&](const QString& fornecedor) {
        testing::answerModal<TFMConfirmarEnvio>([fornecedor](TFMConfirmarEnvio& d) {
            digitar(d.edtFornecedor, fornecedor);
            d.edtPrevisaoEntrega->setEditDate(QDate(2024, 1, 25));
            QTest::mouseClick(d.btnOk, Qt::LeftButton);
            return d.result() == mrOk;
        });
        acionar("btnEnviar");
    };
    envio(QStringLiteral("GALVANO A"));
    QCOMPARE(mensagens.count(), 1);
    QVERIFY2(mensagens.last().text.startsWith(QStringLiteral("Os serviços de terceiros foram atualizados, mas os processos não: ")),
             qPrintable(mensagens.last().text));
    QVERIFY(mensagens.last().text.contains(QStringLiteral("processo bloqueado")));
    // Request 2 stays sent in the database, the row stays selected, and neither dataset keeps
    // changes pending.
    QCOMPARE(pedido(57, 2, "ENVIADO"), QStringLiteral("1")); // said, not hidden
    QCOMPARE(m_w->cdsSelecionados->recordCount(), 1);       // kept for the user to act on
    QCOMPARE(m_w->cdsProPro->changeCount(), 0);
    QCOMPARE(m_w->cdsCadastro->changeCount(), 0);

    // the next send carries nothing of the failed one
    clicar(*m_w, "btnVoltarEnv"); // nothing checked: nothing moves
    // The selection is emptied directly before 57/2/3 is moved for the second send.
    m_w->CancelarSelecao();
    mover({"57/2/3"});
    mensagens.clear();
    envio(QStringLiteral("PINTURA B"));
    // The second send shows no message, and 9002 still has no send date, so the failed change was
    // not applied again with it.
    QCOMPARE(mensagens.count(), 0);
    QCOMPARE(processo(9003, "DT_ENVIO_SERV_TER"), QStringLiteral("2024-01-16 00:00:00"));
    QCOMPARE(processo(9002, "coalesce(DT_ENVIO_SERV_TER, '-')"), QStringLiteral("-"));
}

void TestFMGerenciamentoST::noSelection()
{
    ScriptedPresenter mensagens;
    // With nothing selected, each action only reports a message, in the order the actions are run.
    acionar("btnEnviar");
    irParaRecebimento();
    acionar("btnReceber");
    QCOMPARE(mensagens.texts(), QStringList({QStringLiteral("Não existe registro selecionado para envio!"),
                                             QStringLiteral("Não existe registro selecionado para recebimento!")}));
}

void TestFMGerenciamentoST::serviceSearchFillsTheVisibleTab()
{
    // An empty service cancels the search dialog. Otherwise the lambda searches, clicks the row
    // whose N_OS equals the service, and confirms; it cancels if no row matches.
    auto escolher = [](const QString& servico) {
        testing::answerModal<TFMPesquisaProjeto>([servico](TFMPesquisaProjeto& d) {
            if (servico.isEmpty())
                return false;
            d.acnPesquisar->trigger();
            QTableView* lista = d.grdPesquisaServicoView->tableView();
            const int coluna = testing::fieldColumn(lista->model(), QStringLiteral("N_OS"));
            for (int r = 0; r < lista->model()->rowCount(); ++r)
                if (lista->model()->index(r, coluna).data().toString() == servico) {
                    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(lista->model()->index(r, coluna)).center());
                    d.acnOk->trigger();
                    return true;
                }
            return false;
        });
    };
    // nothing chosen: the field stays empty
    escolher(QString());
    // A cancelled search leaves the send tab's field empty.
    m_w->acnPesquisarServico->trigger();
    QCOMPARE(m_w->edtBtnPesquisarEnv->text(), QString());
    irParaRecebimento();
    // The answer is set up before the ellipsis is triggered, because the search dialog opens from
    // it.
    escolher(QStringLiteral("57"));
    // the box's ellipsis runs the search
    auto* botao = m_w->edtBtnPesquisarRec->findChild<QAction*>(QStringLiteral("edtBtnPesquisarRecBotao"));
    QVERIFY(botao);
    QVERIFY(m_w->edtBtnPesquisarRec->actions().contains(botao));
    QVERIFY(!botao->icon().isNull());
    botao->trigger();
    // The chosen service fills only the receipt tab's field, the tab that was visible.
    QCOMPARE(m_w->edtBtnPesquisarRec->text(), QStringLiteral("57"));
    QCOMPARE(m_w->edtBtnPesquisarEnv->text(), QString());
}

void TestFMGerenciamentoST::supplierSearchGivesCodeAndName()
{
    Erros erros;
    mover({"57/2/3"});
    QStringList oferecidos;
    testing::answerModal<TFMConfirmarEnvio>([&](TFMConfirmarEnvio& d) {
        // A nested answer: the supplier search opens from the send dialog's own button while that
        // dialog is still running.
        testing::answerModal<TFMPesquisaBasica>([&](TFMPesquisaBasica& p) {
            // % is typed so the search returns every supplier it offers, and all of them are
            // recorded.
            p.edtPesquisa->setText(QStringLiteral("%"));
            p.acnPesquisar->trigger();
            QTableView* lista = p.grdPesquisaDBTableView->tableView();
            const int coluna = testing::fieldColumn(lista->model(), QStringLiteral("NOME"));
            int escolhida = -1;
            for (int r = 0; r < lista->model()->rowCount(); ++r) {
                oferecidos << lista->model()->index(r, coluna).data().toString();
                if (oferecidos.last() == QLatin1String("GALVANO A"))
                    escolhida = r;
            }
            // Without a GALVANO A row the search is cancelled.
            if (escolhida < 0)
                return false;
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(lista->model()->index(escolhida, coluna)).center());
            p.acnOk->trigger();
            return true;
        });
        QTest::mouseClick(d.edtFornecedor->button(), Qt::LeftButton);
        d.edtPrevisaoEntrega->setEditDate(QDate(2024, 1, 25));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        return d.result() == mrOk;
    });
    acionar("btnEnviar");
    // Joining the texts puts any reported error into the failure message.
    QCOMPARE(erros.texts.join(QLatin1Char('|')), QString());
    oferecidos.sort();
    // active suppliers only: not the inactive one, not the customer
    QCOMPARE(oferecidos, QStringList({"DUPLO", "DUPLO", "EMPRESA", "GALVANO A", "PINTURA B"}));
    // Request 3 was PINTURA B (7); the pick from the search sets code 6 and name GALVANO A
    // together.
    QCOMPARE(pedido(57, 3, "COD_FORNECEDOR || '|' || FORNECEDOR || '|' || ENVIADO"), QStringLiteral("6|GALVANO A|1"));
}

QTEST_MAIN(TestFMGerenciamentoST)
#include "tst_fmgerenciamentost.moc"

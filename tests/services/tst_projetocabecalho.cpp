// The service editor's header, its "Detalhes" page and the additional fields, driven through
// the window over the demo data: keys into the focused box, what the boxes show, the partner
// search as the user commits a typed name, and what a save stores.

#include "DBCheckBox.h"
#include "DBComboBox.h"
#include "DBDateEdit.h"
#include "DBEdit.h"
#include "DBProgressBar.h"
#include "Field.h"
#include "ProjetoCabecalho.h"
#include "ProjetoCamposAdicionais.h"
#include "ProjetoDetalhes.h"
#include "ApplicationEvents.h"
#include "LayoutControl.h"
#include "ProjetoJanelas.h"
#include "ProgramLook.h"
#include "RegistroServicos.h"
#include "ScriptedPresenter.h"
#include "UFMPesquisaBasica.h"
#include "UPesquisa.h"
#include "UDMClient.h"
#include "UFMProjeto.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

namespace {

// Opens the service editor for the given service number in a 1280x800 window and activates it when
// it opened; the result may be null, which each caller checks with QVERIFY.
TFMProjeto* abrir(const QString& parametro)
{
    TFMProjeto* w = AbrirJanelaProjeto(parametro, {1280, 800});
    if (w)
        w->activateWindow();
    return w;
}

/// Focuses the box and types into whatever holds the focus.
void digitar(QWidget* caixa, const QString& texto)
{
    caixa->setFocus();
    // Processing events lets the focus settle, possibly on an inner editor of the box, so the keys
    // go to the widget that really takes input.
    QApplication::processEvents();
    QWidget* foco = QApplication::focusWidget();
    // A QVERIFY failure here returns only from this helper, and the caller then goes on.
    QVERIFY(foco);
    // Ctrl+A selects what the box holds, so the typed text replaces it.
    QTest::keyClick(foco, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(foco, texto);
}

} // namespace

class TestProjetoCabecalho : public QObject {
    Q_OBJECT
    std::unique_ptr<StandInServer> m_stand;
    // The program's look, created once for the whole run.
    std::unique_ptr<ProgramLook> m_look;

private Q_SLOTS:
    void initTestCase()
    {
        // Registers the service windows once, before any test opens one.
        RegistrarJanelasServicos();
        m_look = std::make_unique<ProgramLook>();
    }
    void cleanupTestCase() { m_look.reset(); }
    void init()
    {
        m_stand = IniciarDemoProjeto();
        QVERIFY(m_stand);
        // Adds partner 21, whose name contains an apostrophe, and partner 22, which is inactive;
        // both are client partners of company 1.
        m_stand->exec(QStringLiteral(
            "INSERT INTO TCLIENTE (COD_EMPRESA, CODIGO, NOME, RAZAO_SOCIAL, PARCEIRO_CLIENTE, PARCEIRO_FORNECEDOR, INATIVO) VALUES "
            "(1, 21, 'D''AVILA FERRAGENS', 'D''AVILA FERRAGENS LTDA', 1, 0, 0), "
            "(1, 22, 'ANA INATIVA', 'ANA INATIVA ME', 1, 0, 1)"));
    }
    void cleanup() { EncerrarDemoProjeto(m_stand); }

    void cabecalhoMostraOServico();
    void tituloEStatusDigitadosSaoGravados();
    void parceiroPeloTextoDigitado_data();
    void parceiroPeloTextoDigitado();
    void digitarSemConfirmarNaoPesquisa();
    void cabeNaTelaDe1600x900();
    void camposAdicionaisSeguemAConfiguracao();
    void camposPesquisaSemAdicionais();
    void detalhesMostraOProdutoEAsPrevisoes();
};

void TestProjetoCabecalho::cabecalhoMostraOServico()
{
    // Percentage 37 for service 109 must appear in the progress bar.
    m_stand->exec(QStringLiteral("UPDATE TKPI_OS SET PCP_SERV_PERCENTUAL = 37 WHERE COD_OS = 109"));
    // The presenter takes the place of message boxes; a count of 0 at the end means opening the
    // service showed none.
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    TProjetoCabecalho& h = *w->Cabecalho;
    QCOMPARE(h.edtNOS->text(), QStringLiteral("109"));
    // The service number is shown but cannot be edited.
    QVERIFY(h.edtNOS->isReadOnly());
    QCOMPARE(h.edtTitulo->text(), QStringLiteral("MOLDE DE INJEÇÃO DA TAMPA"));
    QCOMPARE(h.edtCliente->text(), QStringLiteral("MÁQUINAS TRIÂNGULO"));
    QCOMPARE(h.cbxStatus->currentText(), QStringLiteral("EM PRODUÇÃO"));
    QStringList itens;
    for (int i = 0; i < h.cbxStatus->count(); ++i)
        itens << h.cbxStatus->itemText(i);
    QCOMPARE(itens, QStringList({QStringLiteral("EM ABERTO"), QStringLiteral("EM PRODUÇÃO"), QStringLiteral("CONCLUÍDO"),
                                 QStringLiteral("CANCELADO")}));
    QVERIFY(!h.edtDtPrevista->isNull());
    QCOMPARE(h.pbPercentual->value(), 37);
    QVERIFY(h.cbxStatus->isEnabled());
    QCOMPARE(presenter.count(), 0);
    // When the environment variable names a directory the window is shown and saved there as an
    // image; otherwise this test never shows it.
    if (const QString dir = qEnvironmentVariable("ZM_SCREENSHOT_DIR"); !dir.isEmpty()) {
        w->show();
        QTest::qWait(200);
        w->grab().save(dir + QStringLiteral("/projeto-cabecalho-teste.png"));
    }

    // A product's structure keeps its status: the box is off.
    QPointer<TFMProjeto> estrutura = abrir(QStringLiteral("110"));
    QVERIFY(estrutura);
    QVERIFY(!estrutura->Cabecalho->cbxStatus->isEnabled());
}

void TestProjetoCabecalho::tituloEStatusDigitadosSaoGravados()
{
    ScriptedPresenter presenter;
    // Every question raised during the save is answered Yes.
    presenter.setDefaultAnswer(mrYes);
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    w->acnEditar->trigger();
    TProjetoCabecalho& h = *w->Cabecalho;
    // The box stores text in upper case, so the lower-case typing reads back as MOLDE REVISADO.
    digitar(h.edtTitulo, QStringLiteral("molde revisado"));
    QCOMPARE(h.edtTitulo->text(), QStringLiteral("MOLDE REVISADO"));
    // The status box takes the next item with the arrow key: "CONCLUÍDO" after "EM PRODUÇÃO".
    h.cbxStatus->setFocus();
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(h.cbxStatus->currentText(), QStringLiteral("CONCLUÍDO"));
    w->acnGravar->trigger();
    // On failure the message lists what the presenter was asked to show, which tells why the
    // record stayed in edit.
    QVERIFY2(!mv::data::isEditing(w->cdsCadastro->state()), qPrintable(presenter.texts().join(QLatin1Char('|'))));
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT TITULO FROM TOS WHERE CODIGO = 109")).toString(),
             QStringLiteral("MOLDE REVISADO"));
    // The status picked as CONCLUÍDO is stored as code 4.
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT COD_STATUS FROM TOS WHERE CODIGO = 109")).toInt(), 4);
    // The first window is destroyed so the values below come from a fresh window reading service
    // 109 again.
    delete w.data();

    QPointer<TFMProjeto> outra = abrir(QStringLiteral("109"));
    QVERIFY(outra);
    QCOMPARE(outra->Cabecalho->edtTitulo->text(), QStringLiteral("MOLDE REVISADO"));
    QCOMPARE(outra->Cabecalho->cbxStatus->currentText(), QStringLiteral("CONCLUÍDO"));
}

void TestProjetoCabecalho::parceiroPeloTextoDigitado_data()
{
    // Each row gives the text typed into the partner box, whether Enter commits it (otherwise the
    // focus leaves the box), the fixed predicate the search window must receive, the code picked
    // there, the partner code the service ends with and the error expected, if any.
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QString>("predicado");
    QTest::addColumn<int>("escolhido");
    QTest::addColumn<int>("codigoFinal");
    QTest::addColumn<QString>("erro");
    // The apostrophe of d'avila is doubled in the predicate and the text upper-cased, so partner
    // 21 is found and kept.
    QTest::newRow("aspas dobradas, Enter") << QStringLiteral("d'avila") << true
                                           << QStringLiteral("(NOME like '%D''AVILA%')") << 21 << 21 << QString();
    // An inactive partner is refused and the service keeps its own.
    QTest::newRow("inativo, saindo da caixa") << QStringLiteral("ana") << false << QStringLiteral("(NOME like '%ANA%')") << 22
                                              << 3 << QStringLiteral("Parceiro de Negócio Inativo!");
    // Blanks only: the search opens on every partner.
    QTest::newRow("em branco, Enter") << QStringLiteral("   ") << true << QString() << 21 << 21 << QString();
}

void TestProjetoCabecalho::parceiroPeloTextoDigitado()
{
    QFETCH(QString, digitado);
    QFETCH(bool, enter);
    QFETCH(QString, predicado);
    QFETCH(int, escolhido);
    QFETCH(int, codigoFinal);
    QFETCH(QString, erro);
    ScriptedPresenter presenter;
    // OK answers any message shown, such as the inactive partner's warning.
    presenter.setDefaultAnswer(mrOk);
    // What the program's handler would show of an error raised by the window.
    QStringList erros;
    // dono bounds the lifetime of the subscription below to this test.
    QObject dono;
    // Errors raised by the window reach the application handler instead of leaving the call;
    // collecting their descriptions lets the inactive case check the message.
    mv::ApplicationEvents::instance().subscribe(&dono, [&erros](const std::exception_ptr& e) {
        erros << mv::ApplicationEvents::describe(e);
    });
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    TProjetoCabecalho& h = *w->Cabecalho;
    // The sentinel tells whether the search window ever opened; the QTRY below waits until the
    // hook has overwritten it.
    QString fixo = QStringLiteral("<nenhuma>");
    bool achou = false;
    // The hook runs when the next search window opens: it records the predicate the header passed,
    // searches, locates the chosen code and confirms with OK.
    NaProximaJanela<TFMPesquisaBasica>([&](TFMPesquisaBasica& d) {
        fixo = d.PredicadoFixo;
        // The inactive partners show only when the user asks for every row.
        if (QAbstractButton* todos = d.TrazerRegistros->button(TFMPesquisaBasica::trTodos))
            todos->setChecked(true);
        d.acnPesquisar->trigger();
        // achou stays false if the chosen code is not among the results, for instance an inactive
        // partner when not every row is fetched.
        achou = static_cast<TPesquisa&>(d.Pesquisa()).CdsPesquisa().locate(QStringLiteral("CODIGO"), escolhido);
        d.acnOk->trigger();
    });
    digitar(h.edtCliente, digitado);
    // Enter commits the typed name in the box; otherwise moving the focus to the title commits it.
    if (enter)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else
        h.edtTitulo->setFocus();
    QTRY_VERIFY(fixo != QLatin1String("<nenhuma>"));
    QCOMPARE(fixo, predicado);
    QVERIFY(achou);
    // For the inactive partner the service keeps its own partner, code 3.
    QTRY_COMPARE(w->cdsCadastro->fieldByName(u"COD_CLIENTE").asInteger(), codigoFinal);
    // The expected name is read from the database for the final code, so the check holds both for
    // a kept and for a newly chosen partner.
    const QString nome = m_stand->scalar(QStringLiteral("SELECT NOME FROM TCLIENTE WHERE CODIGO = %1").arg(codigoFinal)).toString();
    QCOMPARE(w->cdsCadastro->fieldByName(u"CLIENTE").asString(), nome);
    QCOMPARE(h.edtCliente->text(), nome);
    if (erro.isEmpty()) {
        // After an accepted partner the record stays in edit, and Enter moves the focus on to the
        // status box.
        QVERIFY(mv::data::isEditing(w->cdsCadastro->state()));
        if (enter)
            QCOMPARE(w->focusWidget(), h.cbxStatus);
        QVERIFY(!presenter.texts().contains(QStringLiteral("Parceiro de Negócio Inativo!")));
        QCOMPARE(erros, QStringList());
    } else {
        QTRY_VERIFY2(erros.join(QLatin1Char('|')).contains(erro), qPrintable(erros.join(QLatin1Char('|'))));
        // After the refusal the record is no longer in edit.
        QVERIFY(!mv::data::isEditing(w->cdsCadastro->state()));
    }
}

void TestProjetoCabecalho::cabeNaTelaDe1600x900()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    // The size of the program's window on a 1600x900 screen.
    w->resize(1600, 900);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Setting COD_STATUS to 3 in edit shows EM PRODUÇÃO, the text whose width is checked below.
    w->cdsCadastro->edit();
    w->cdsCadastro->fieldByName(u"COD_STATUS").setValue(3);
    QApplication::processEvents();
    // The program's window on a 1600x900 screen leaves the editor's page less than its width
    // (the ribbon joins the program's own, checked in the program's run).
    auto* pagina = w->findChild<mv::LayoutControl*>(QStringLiteral("LayoutControl"));
    QVERIFY(pagina);
    // The page's minimum size must fit within 1500 by 720.
    QVERIFY2(pagina->minimumSizeHint().width() <= 1500, qPrintable(QString::number(pagina->minimumSizeHint().width())));
    QVERIFY2(pagina->minimumSizeHint().height() <= 720, qPrintable(QString::number(pagina->minimumSizeHint().height())));
    for (QWidget* campo : std::initializer_list<QWidget*>{w->Cabecalho->edtNOS, w->Cabecalho->edtTitulo, w->Cabecalho->edtCliente,
                                                       w->Cabecalho->cbxStatus, w->edtQuantidade, w->Cabecalho->pbPercentual}) {
        // Each box's rectangle, mapped into the window, must lie wholly inside it.
        const QRect r(campo->mapTo(w, QPoint(0, 0)), campo->size());
        QVERIFY2(w->rect().contains(r), qPrintable(campo->objectName()));
    }
    // The status shows whole.
    QComboBox* status = w->Cabecalho->cbxStatus;
    QCOMPARE(status->currentText(), QStringLiteral("EM PRODUÇÃO"));
    // The box is at least as wide as its size hint, so the status text is not cut.
    QVERIFY2(status->width() >= status->sizeHint().width(),
             qPrintable(QStringLiteral("%1 < %2").arg(status->width()).arg(status->sizeHint().width())));
    // Cancelling leaves the demo record unchanged.
    w->cdsCadastro->cancel();
}

void TestProjetoCabecalho::digitarSemConfirmarNaoPesquisa()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // Typing alone, with neither Enter nor leaving the box, must not start the partner search.
    digitar(w->Cabecalho->edtCliente, QStringLiteral("AGR"));
    // A short wait gives any delayed search the chance to open its window.
    QTest::qWait(100);
    QVERIFY(!QApplication::activeModalWidget());
    // The typed text is no partner: nothing was stored.
    QCOMPARE(w->cdsCadastro->fieldByName(u"CLIENTE").asString(), QStringLiteral("MÁQUINAS TRIÂNGULO"));
    QVERIFY(!mv::data::isEditing(w->cdsCadastro->state()));
}

void TestProjetoCabecalho::camposAdicionaisSeguemAConfiguracao()
{
    // 1 text, 2 list, 3 reference of group "ACO", 4 type 3, 5 null type, 6 type -1, 7 no caption.
    m_stand->exec(QStringLiteral(
        "UPDATE TCFG_SER SET CAMPO_ADICIONAL1 = 'PEDIDO', TIPO_CAMPO_ADICIONAL1 = 0, "
        "CAMPO_ADICIONAL2 = 'ACABAMENTO', TIPO_CAMPO_ADICIONAL2 = 1, CAMPO_ADICIONAL2_LISTA = 'A' || char(10) || 'B ' || char(10) || ' C', "
        "CAMPO_ADICIONAL3 = 'MATERIAL', TIPO_CAMPO_ADICIONAL3 = 2, CAMPO_ADICIONAL3_LISTA = 'ACO', "
        "CAMPO_ADICIONAL4 = 'OCULTO', TIPO_CAMPO_ADICIONAL4 = 3, CAMPO_ADICIONAL5 = 'SEM TIPO', TIPO_CAMPO_ADICIONAL5 = NULL, "
        "CAMPO_ADICIONAL6 = 'SEM NOME', TIPO_CAMPO_ADICIONAL6 = -1, CAMPO_ADICIONAL7 = '', TIPO_CAMPO_ADICIONAL7 = 0 "
        "WHERE COD_EMPRESA = 1"));
    m_stand->exec(QStringLiteral("INSERT INTO TGRUPO_REFERENCIA (COD_EMPRESA, CODIGO, NOME) VALUES (1, 91, 'ACO'), (1, 92, 'INOX')"));
    m_stand->exec(QStringLiteral("INSERT INTO TREFERENCIA (COD_EMPRESA, CODIGO, COD_GRUPO_REFERENCIA, NOME) VALUES "
                                 "(1, 91, 91, 'SAE 1020'), (1, 92, 91, 'SAE 1045'), (1, 93, 92, 'AISI 304')"));
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    w->show();
    QString campos;
    // Fills campos with the search field list; of the additional fields only 1 to 3 are listed, so
    // type 3, a null type, type -1 and an empty caption each leave a field out.
    w->CamposPesquisa(campos);
    QCOMPARE(campos, QStringLiteral("N_OS,TITULO,DT_ENTRADA,DT_PREVISTA,PRIORIDADE,COD_CLIENTE,CLIENTE,STATUS_SERVICO,QTDE,"
                                    "CAMPO_ADICIONAL1,CAMPO_ADICIONAL2,CAMPO_ADICIONAL3"));
    const QVector<TProjetoDetalhes::TEditoresCampo>& e = w->Detalhes->CamposAdicionais;
    // Page 2 is the details page holding the additional fields; processing events lets their
    // visibility settle before it is checked.
    w->PageControl1->setItemIndex(2);
    QApplication::processEvents();
    const auto itens = [](QComboBox* b) {
        QStringList out;
        for (int i = 0; i < b->count(); ++i)
            out << b->itemText(i);
        return out;
    };
    // Type 0 shows a titled group with only a text box.
    QVERIFY(e[0].grp->isVisible() && e[0].edt->isVisible() && !e[0].cbx->isVisible() && !e[0].cbReferencia->isVisible());
    QCOMPARE(e[0].grp->title(), QStringLiteral("PEDIDO"));
    QVERIFY(e[1].cbx->isVisible() && !e[1].edt->isVisible());
    // The list items come from the stored text split at line breaks and trimmed, so 'B ' and ' C'
    // become B and C.
    QCOMPARE(itens(e[1].cbx), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    QVERIFY(e[2].cbReferencia->isVisible() && !e[2].cbx->isVisible());
    // The reference box lists only the references of group ACO; AISI 304 of group INOX is left
    // out.
    QCOMPARE(itens(e[2].cbReferencia), QStringList({QStringLiteral("SAE 1020"), QStringLiteral("SAE 1045")}));
    // Fields 4 to 10, indices 3 to 9, are hidden, whether by type 3, a null type, type -1, an
    // empty caption or no setting at all.
    for (int i : {3, 4, 5, 6, 7, 8, 9})
        QVERIFY2(!e[i].grp->isVisible(), qPrintable(QString::number(i + 1)));
    // The field's display label takes the configured caption.
    QCOMPARE(w->cdsCadastro->fieldByName(u"CAMPO_ADICIONAL2").displayLabel(), QStringLiteral("ACABAMENTO"));

    // A value typed into the text field and one picked in the list are saved.
    w->acnEditar->trigger();
    digitar(e[0].edt, QStringLiteral("PC-77"));
    e[1].cbx->setFocus();
    QApplication::processEvents();
    // Down picks the next item of the list, whichever it is, so the stored value is compared with
    // what the box then shows.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    const QString escolhido = e[1].cbx->currentText();
    QVERIFY(!escolhido.isEmpty());
    presenter.setDefaultAnswer(mrYes);
    w->acnGravar->trigger();
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT CAMPO_ADICIONAL1 FROM TOS WHERE CODIGO = 109")).toString(),
             QStringLiteral("PC-77"));
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT CAMPO_ADICIONAL2 FROM TOS WHERE CODIGO = 109")).toString(), escolhido);
}

void TestProjetoCabecalho::camposPesquisaSemAdicionais()
{
    QCOMPARE(CamposPesquisaProjeto(QString()),
             QStringLiteral("N_OS,TITULO,DT_ENTRADA,DT_PREVISTA,PRIORIDADE,COD_CLIENTE,CLIENTE,STATUS_SERVICO,QTDE"));
    // A name of blanks gives no predicate, which lets the search open on every partner.
    QCOMPARE(PredicadoCliente(QStringLiteral("  ")), QString());
}

void TestProjetoCabecalho::detalhesMostraOProdutoEAsPrevisoes()
{
    // A forecast completion date for service 100, which the details page must show in
    // day/month/year form.
    m_stand->exec(QStringLiteral("UPDATE TOS SET DT_PREV_CON_SERVICO = '2027-03-15 00:00:00' WHERE CODIGO = 100"));
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("100"));
    QVERIFY(w);
    w->show();
    w->PageControl1->setItemIndex(2);
    TProjetoDetalhes& d = *w->Detalhes;
    // Service 100 is the structure template of product 1, which names it by its number.
    QCOMPARE(d.lblProduto[0]->text(), QStringLiteral("EX-040"));
    QCOMPARE(d.lblProduto[1]->text(), QStringLiteral("EIXO DE TRANSMISSÃO 40MM"));
    QCOMPARE(d.lblProduto[3]->text(), QStringLiteral("100"));
    QVERIFY(d.lblDtTermino->text().contains(QStringLiteral("15/03/2027")));
    // No delivery forecast is stored for 100, so that label is empty.
    QCOMPARE(d.lblPrevisaoDDO->text(), QString());
    QCOMPARE(d.cbxPrioridade->currentText(), QStringLiteral("5"));
    // The priority box holds ten items with 5 selected.
    QCOMPARE(d.cbxPrioridade->count(), 10);
    QVERIFY(d.chkNaoEnviar->isChecked());

    // Another service is no product's template: the product group is empty.
    QPointer<TFMProjeto> outra = abrir(QStringLiteral("109"));
    QVERIFY(outra);
    // Service 109 has no product and no completion date, so both labels are empty.
    QCOMPARE(outra->Detalhes->lblProduto[1]->text(), QString());
    QCOMPARE(outra->Detalhes->lblDtTermino->text(), QString());
}

QTEST_MAIN(TestProjetoCabecalho)
#include "tst_projetocabecalho.moc"

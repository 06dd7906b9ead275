// The simple registers end to end against the stand-in: each window opened as the menu would,
// driven through its actions and editors as the user would, and checked on the server.

#include "RecordWindows.h"
#include "RegistersStandIn.h"

#include "DBCheckBox.h"
#include "DBEdit.h"
#include "Field.h"
#include "FormClassRegistry.h"
#include "ScriptedPresenter.h"
#include "TestMainFrame.h"
#include "UDMClient.h"
#include "UFMEmpresa.h"
#include "UFMGrupoNaoConformidade.h"
#include "UFMGrupoProduto.h"
#include "UFMMotivoParada.h"
#include "UFMPesquisaBasica.h"
#include "UFMReferencia.h"
#include "UPesquisa.h"
#include "URegistroCadastros.h"
#include "Zarvik.Melvane.Grid.h"
#include "DataSetModel.h"
#include "grid/GridColumn.h"
#include "grid/GridNavigator.h"

#include <QApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using mv::data::DataSetState;

namespace {

// Besides the seed's group 1 and stop reasons 2 and 3: stop reason 7 among resource groups 5 (0)
// and 9 (null).
const char* const kLinhas = R"(
    INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA) VALUES
      (1, 5, 'TORNOS', 0, 0), (1, 7, 'MANUTENÇÃO', 0, 1), (1, 9, 'FRESAS', 0, NULL);
    INSERT INTO TGRUPO_REFERENCIA (COD_EMPRESA, CODIGO, NOME) VALUES (1, 4, 'MATERIAIS');
    INSERT INTO TREFERENCIA (COD_EMPRESA, CODIGO, COD_GRUPO_REFERENCIA, NOME) VALUES (1, 41, 4, 'AÇO'), (1, 42, 4, 'LATÃO');
    INSERT INTO TFAMILIA (COD_EMPRESA, CODIGO, NOME) VALUES (1, 2, 'OUTRA FAMÍLIA');
    INSERT INTO TFAMGRP (COD_EMPRESA, COD_FAMILIA, CODIGO, NOME, ABREVIACAO, USAR_MONTA_DESC) VALUES
      (1, 1, 11, 'CHAPAS', 'CH', 1), (1, 2, 21, 'ALHEIO', 'AL', 0);
)";

// The company is written by administrators only: the window's session becomes CHEFE's.
void entrarComoAdministrador(RegistersStandIn& servidor)
{
    // Closing the current session first lets the login below replace it.
    StandInServer::logOutClient();
    // Adds user 20 with the super-user flag set and the digest of its password, so the login below
    // is accepted.
    servidor.exec(QStringLiteral("INSERT INTO CSENHA (COD_EMPRESA, CODIGO, NOME, SENHA, SUPER_USUARIO, ACESSO_ZARVIK_MELVANE, "
                                 "INATIVO) VALUES (1, 20, 'CHEFE', '%1', 1, 1, 0)")
                      .arg(StandInServer::passwordDigest(QStringLiteral("chefe"))));
    servidor.stand().logInClient(QStringLiteral("CHEFE"), QStringLiteral("chefe"));
}

// Reads the window's key; a null CODIGO gives -1, so a missing key fails checks such as chave > 0.
int codigo(TFMDBMdiChild& f)
{
    const mv::data::Field& k = f.cdsCadastro->fieldByName(u"CODIGO");
    return k.isNull() ? -1 : k.asInteger();
}

// Finds a named child editor, DBEdit by default; qFatal stops the whole run when it is missing,
// rather than letting a null pointer crash a later step.
template <class E = mv::DBEdit>
E* editor(QWidget& f, const char* name)
{
    auto* e = f.findChild<E*>(QString::fromLatin1(name));
    if (!e)
        qFatal("no editor %s", name);
    return e;
}

// Runs `acao` on the search dialog that the next exec() shows.
void noProximoModal(std::function<void(TFMPesquisaBasica&)> acao)
{
    // Queued with zero delay, the action runs from the event loop of the next exec(), once the
    // dialog is the active modal widget; any other modal widget is skipped, and the caller's
    // variables keep their starting values.
    QTimer::singleShot(0, [acao] {
        if (auto* d = qobject_cast<TFMPesquisaBasica*>(QApplication::activeModalWidget()))
            acao(*d);
    });
}

QString comando(TFMPesquisaBasica& d)
{
    // The search statement as the dialog's data set holds it after a search.
    return static_cast<TPesquisa&>(d.Pesquisa()).CdsPesquisa().commandText();
}

/// Counts the applies the server logs while it lives.
class ContadorApply {
public:
    // Turns on debug messages for the server's data category and puts this handler in front of the
    // previous one.
    ContadorApply()
    {
        // setFilterRules replaces earlier rules set this way, for the whole process.
        QLoggingCategory::setFilterRules(QStringLiteral("zm.server.data.debug=true"));
        s_anterior = qInstallMessageHandler(&ContadorApply::registrar);
    }
    // Puts the previous handler back; the handler and the count are static, shared by every
    // instance.
    ~ContadorApply() { qInstallMessageHandler(s_anterior); }
    // The count is static and never reset, so callers read it before and after an action and
    // compare the difference.
    int total() const { return s_total.load(); }

private:
    // Counts messages in the zm.server.data category that begin with "apply ", then hands every
    // message on so output still appears.
    static void registrar(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
    {
        if (qstrcmp(contexto.category, "zm.server.data") == 0 && texto.startsWith(QLatin1String("apply ")))
            ++s_total;
        if (s_anterior)
            s_anterior(tipo, contexto, texto);
    }
    static inline QtMessageHandler s_anterior = nullptr;
    // Atomic because the message handler may be called from several threads.
    static inline std::atomic<int> s_total{0};
};

/// The window of a register with a nested detail of named rows, by row of a data table.
struct JanelaComDetalhe {
    // criar builds the window; detalhe and grade cast a built window to its class to reach the
    // detail data set and grid.
    std::function<TFMDBMdiChild*()> criar;
    std::function<TMvClientDataSet*(TFMDBMdiChild&)> detalhe;
    std::function<TMvGrid*(TFMDBMdiChild&)> grade;
};

// 0 gives the references window and any other value the non-conformity groups window, in the order
// of the data rows that use it.
JanelaComDetalhe janelaComDetalhe(int i)
{
    if (i == 0)
        return {[] { return static_cast<TFMDBMdiChild*>(mv::createForm<TFMReferencia>()); },
                [](TFMDBMdiChild& f) { return static_cast<TFMReferencia&>(f).cdsReferencia; },
                [](TFMDBMdiChild& f) { return static_cast<TFMReferencia&>(f).grdReferencia; }};
    return {[] { return static_cast<TFMDBMdiChild*>(mv::createForm<TFMGrupoNaoConformidade>()); },
            [](TFMDBMdiChild& f) { return static_cast<TFMGrupoNaoConformidade&>(f).cdsNaoConformidade; },
            [](TFMDBMdiChild& f) { return static_cast<TFMGrupoNaoConformidade&>(f).grdConformidade; }};
}

} // namespace

// Each test runs against its own server, built in init with the extra rows above and dropped in
// cleanup.
class TestCadastros : public QObject {
    Q_OBJECT
    std::unique_ptr<RegistersStandIn> m_server;
    RegistersStandIn& server() { return *m_server; }

private Q_SLOTS:
    // Runs before each test function and each data row, so one test's writes don't reach the next.
    void init() { m_server = std::make_unique<RegistersStandIn>(QString::fromUtf8(kLinhas)); }
    void cleanup() { m_server.reset(); }

    void registradasPorNome();
    void novoGravaComChaveEPadroes_data();
    void novoGravaComChaveEPadroes();
    void motivoParadaNuncaAlcancaGrupoDeRecurso();
    void motivoParadaDuplicadoContinuaMotivo();
    void excluirPergunta();
    void grupoComDetalhesNumaGravacao_data();
    void grupoComDetalhesNumaGravacao();
    void teclasNaGradeFicamNoNome();
    void novaLinhaDaGradeRecebeOTeclado_data();
    void novaLinhaDaGradeRecebeOTeclado();
    void duplicarDevolveOFoco();
    void empresaSoEditaSeuRegistro();
    void empresaSoAdministradorGrava();
    void grupoProdutoTabelaInteira();
    void naMolduraPrincipal();
};

void TestCadastros::registradasPorNome()
{
    // Registers the form classes; the lookup below uses lower-cased names and must still find each
    // class, and each created window must be of the class named.
    RegistrarCadastros();
    for (const char* nome : {"TFMMotivoParada", "TFMReferencia", "TFMGrupoNaoConformidade", "TFMEmpresa", "TFMGrupoProduto"}) {
        const mv::FormClass c = mv::findFormClass(QString::fromLatin1(nome).toLower());
        std::unique_ptr<QWidget> w(c.create());
        QCOMPARE(w->metaObject()->className(), nome);
    }
}

// janela picks the window class in the order of the ternary in the test; consulta reads the saved
// row by the new key, and gravado is what it must return: upper-cased text, joined with '/' to
// further columns where the row has them.
void TestCadastros::novoGravaComChaveEPadroes_data()
{
    QTest::addColumn<int>("janela");
    QTest::addColumn<QString>("editorNome");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("consulta"); // %1: the new key
    QTest::addColumn<QString>("gravado");
    QTest::addColumn<QString>("titulo");
    // The new stop reason must be stored with MOTIVO_PARADA 1 and company 1 beside the upper-cased
    // type.
    QTest::newRow("motivo de parada") << 0 << "edtTipo" << "parada setup"
                                      << "SELECT TIPO || '/' || MOTIVO_PARADA || '/' || COD_EMPRESA FROM TTP_MAQU WHERE CODIGO = %1"
                                      << "PARADA SETUP/1/1" << "Motivos de Parada";
    QTest::newRow("referência") << 1 << "edtNome" << "grupo a" << "SELECT NOME FROM TGRUPO_REFERENCIA WHERE CODIGO = %1" << "GRUPO A"
                                << "Referências";
    QTest::newRow("não conformidade") << 2 << "edtNome" << "solda fria" << "SELECT NOME FROM TNAO_CONFORMIDADE WHERE CODIGO = %1"
                                      << "SOLDA FRIA" << "Grupo não conformidade";
}

void TestCadastros::novoGravaComChaveEPadroes()
{
    QFETCH(int, janela);
    QFETCH(QString, editorNome);
    QFETCH(QString, digitado);
    QFETCH(QString, consulta);
    QFETCH(QString, gravado);
    QFETCH(QString, titulo);
    ScriptedPresenter presenter;
    std::unique_ptr<TFMDBMdiChild> f(janela == 0   ? static_cast<TFMDBMdiChild*>(mv::createForm<TFMMotivoParada>())
                                     : janela == 1 ? static_cast<TFMDBMdiChild*>(mv::createForm<TFMReferencia>())
                                                   : static_cast<TFMDBMdiChild*>(mv::createForm<TFMGrupoNaoConformidade>()));
    f->show();
    // Waits for activation so the focus checks below see real focus.
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    QCOMPARE(f->windowTitle(), titulo);
    // The window opens with no record loaded.
    QVERIFY(f->cdsCadastro->isEmpty());

    // New enters insert, puts focus in the name editor, and fills a positive key at once into a
    // read-only code editor.
    f->acnNovo->trigger();
    QCOMPARE(f->cdsCadastro->state(), DataSetState::Insert);
    auto* nome = editor(*f, editorNome.toLatin1().constData());
    QCOMPARE(QApplication::focusWidget(), nome);
    QVERIFY(editor(*f, "edtCodigo")->isReadOnly());
    const int chave = codigo(*f);
    QVERIFY(chave > 0);
    // the required name: refused with its caption, the row kept
    f->acnGravar->trigger();
    // The refusal is one message listing the required fields, and the insert is kept so the user
    // can complete it.
    QCOMPARE(presenter.count(), 1);
    QVERIFY(presenter.last().text.startsWith(QStringLiteral("Preencha os campo(s) obrigatório(s) abaixo para prosseguir:\r\n\r\n")));
    QCOMPARE(f->cdsCadastro->state(), DataSetState::Insert);

    QTest::keyClicks(nome, digitado);
    f->acnGravar->trigger(); // the typed text is still in the editor
    QCOMPARE(presenter.count(), 1);
    // Saved: back in browse with the same key, and the editor shows the stored upper-case text,
    // the part of gravado before the first '/', e.g. "PARADA SETUP" from "PARADA SETUP/1/1".
    QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
    QCOMPARE(codigo(*f), chave);
    QCOMPARE(nome->text(), gravado.section(QLatin1Char('/'), 0, 0));
    // The server row must match gravado, with the key put in for %1.
    QCOMPARE(server().scalar(consulta.arg(chave)).toString(), gravado);
}

void TestCadastros::motivoParadaNuncaAlcancaGrupoDeRecurso()
{
    ScriptedPresenter presenter;
    auto f = abrirJanela<TFMMotivoParada>();
    // navigation: 2, 3 and 7 only
    f->acnPosterior->trigger();
    // The first Posterior loads the first stop reason; the resource groups 5 and 9 are never
    // reached.
    QCOMPARE(codigo(*f), 2);
    QCOMPARE(editor(*f, "edtTipo")->text(), QStringLiteral("SETUP"));
    f->acnPosterior->trigger();
    QCOMPARE(codigo(*f), 3);
    f->acnPosterior->trigger();
    QCOMPARE(codigo(*f), 7);
    f->acnAnterior->trigger();
    QCOMPARE(codigo(*f), 3);
    f->acnUltimo->trigger();
    QCOMPARE(codigo(*f), 7);
    // Refresh reloads and stays on record 7.
    f->acnAtualizar->trigger();
    QCOMPARE(codigo(*f), 7);

    // search: its fields and title, the filter in the statement, no group among the rows
    QString titulo;
    QString sql;
    int linhas = -1;
    // The dialog picks the Nome* field when it is listed, searches for "o", and stores title,
    // statement and row count before closing.
    noProximoModal([&](TFMPesquisaBasica& d) {
        titulo = d.windowTitle();
        const auto itens = d.lbxCamposPesquisa->findItems(QStringLiteral("Nome*"), Qt::MatchExactly);
        if (!itens.isEmpty())
            d.lbxCamposPesquisa->setCurrentItem(itens.first());
        d.edtPesquisa->setText(QStringLiteral("o"));
        d.acnPesquisar->trigger();
        sql = comando(d);
        linhas = d.Pesquisa().GetTotalRegistros();
        d.reject();
    });
    // Opens the search dialog; the queued action above runs inside it.
    f->acnPesquisar->trigger();
    QCOMPARE(titulo, QStringLiteral("Motivo de Paradas"));
    // The filter treats a null MOTIVO_PARADA as 0, which keeps group 9 out along with group 5.
    QVERIFY2(sql.contains(QStringLiteral("(coalesce(MOTIVO_PARADA,0)=1)")), qPrintable(sql));
    QVERIFY2(sql.contains(QStringLiteral(" FROM TTP_MAQU WHERE (TIPO like '%o%'")), qPrintable(sql));
    QCOMPARE(linhas, 1); // MANUTENÇÃO; TORNOS and FRESAS are groups
    // No message was shown during navigation or search.
    QCOMPARE(presenter.count(), 0);

    // the window's check box follows and writes INATIVO as 1 and 0
    f->acnEditar->trigger();
    auto* inativo = editor<mv::DBCheckBox>(*f, "chkInativo");
    QVERIFY(!inativo->isChecked());
    // A click on the box checks it, and saving writes 1.
    QTest::mouseClick(inativo, Qt::LeftButton, {}, QPoint(6, inativo->height() / 2));
    f->acnGravar->trigger();
    QCOMPARE(server().scalar(QStringLiteral("SELECT INATIVO FROM TTP_MAQU WHERE CODIGO = 7")).toInt(), 1);
}

void TestCadastros::motivoParadaDuplicadoContinuaMotivo()
{
    ScriptedPresenter presenter;
    auto f = abrirJanela<TFMMotivoParada>();
    // Moves to stop reason 2.
    f->Posterior();
    // Answers yes to the question the duplication asks.
    presenter.enqueue(mrYes);
    f->acnDuplicar->trigger();
    // Duplication finishes asynchronously while the window is locked; the test waits up to ten
    // seconds for it.
    QVERIFY(QTest::qWaitFor([&] { return !f->Locked(); }, 10000));
    QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
    const int copia = codigo(*f);
    // The copy gets a new key but keeps the type.
    QVERIFY(copia != 2);
    QCOMPARE(editor(*f, "edtTipo")->text(), QStringLiteral("SETUP"));
    f->acnGravar->trigger();
    QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
    // Once saved, the copy still has MOTIVO_PARADA 1, so it stays a stop reason.
    QCOMPARE(server().scalar(QStringLiteral("SELECT MOTIVO_PARADA FROM TTP_MAQU WHERE CODIGO = %1").arg(copia)).toInt(), 1);
}

void TestCadastros::excluirPergunta()
{
    ScriptedPresenter presenter;
    auto f = abrirJanela<TFMReferencia>();
    f->Posterior();
    // Group 4, with its two references.
    QCOMPARE(codigo(*f), 4);
    QCOMPARE(f->cdsReferencia->recordCount(), 2);
    // A "no" answer deletes nothing.
    presenter.enqueue(mrNo);
    f->acnExcluir->trigger();
    QCOMPARE(presenter.last().text, QStringLiteral("Deseja realmente excluir o registro selecionado?"));
    QCOMPARE(server().scalar(QStringLiteral("SELECT count(*) FROM TGRUPO_REFERENCIA")).toInt(), 1);
    presenter.enqueue(mrYes);
    f->acnExcluir->trigger();
    // Two questions in all, one per delete attempt.
    QCOMPARE(presenter.count(), 2);
    // the group goes with its references
    QCOMPARE(server().scalar(QStringLiteral("SELECT count(*) FROM TGRUPO_REFERENCIA")).toInt(), 0);
    QCOMPARE(server().scalar(QStringLiteral("SELECT count(*) FROM TREFERENCIA")).toInt(), 0);
    // With its group deleted, the window's data set is empty.
    QVERIFY(f->cdsCadastro->isEmpty());

    // The stop reasons window asks the same question and deletes record 2.
    auto m = abrirJanela<TFMMotivoParada>();
    m->Posterior();
    presenter.enqueue(mrYes);
    m->acnExcluir->trigger();
    QCOMPARE(presenter.last().text, QStringLiteral("Deseja realmente excluir o registro selecionado?"));
    QCOMPARE(server().scalar(QStringLiteral("SELECT count(*) FROM TTP_MAQU WHERE CODIGO = 2")).toInt(), 0);
}

void TestCadastros::grupoComDetalhesNumaGravacao_data()
{
    // mestre is the group table, tabela the detail table, and ligacao the detail column that holds
    // the group key.
    QTest::addColumn<int>("janela");
    QTest::addColumn<QString>("mestre");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("ligacao");
    QTest::newRow("referências") << 0 << "TGRUPO_REFERENCIA" << "TREFERENCIA" << "COD_GRUPO_REFERENCIA";
    QTest::newRow("não conformidades") << 1 << "TNAO_CONFORMIDADE" << "TNAO_CONFORMIDADEDET" << "COD_NAO_CONFORMIDADE";
}

void TestCadastros::grupoComDetalhesNumaGravacao()
{
    QFETCH(int, janela);
    QFETCH(QString, mestre);
    QFETCH(QString, tabela);
    QFETCH(QString, ligacao);
    ScriptedPresenter presenter;
    const JanelaComDetalhe j = janelaComDetalhe(janela);
    std::unique_ptr<TFMDBMdiChild> f(j.criar());
    f->show();
    TMvClientDataSet* det = j.detalhe(*f);
    const int antes = server().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(tabela)).toInt();

    // A new group with two named details, posted into the detail data set only.
    f->Novo();
    const int grupo = codigo(*f);
    f->cdsCadastro->fieldByName(u"NOME").setAsString(QStringLiteral("grupo a"));
    for (const char* nome : {"primeira", "segunda"}) {
        det->append();
        QCOMPARE(det->fieldByName(ligacao).asInteger(), grupo); // before the group is saved
        det->fieldByName(u"NOME").setAsString(QString::fromLatin1(nome));
        det->post();
    }
    // a detail row without its required name is refused with the caption
    det->append();
    // An appended, unnamed detail row makes the save fail with a message naming Nome; cancel drops
    // that row.
    f->acnGravar->trigger();
    QCOMPARE(presenter.count(), 1);
    QVERIFY(presenter.last().text.contains(QStringLiteral("Nome")));
    det->cancel();
    // Counting starts after the refused save, and only the difference is compared.
    const ContadorApply applies;
    const int antesDoApply = applies.total();
    // The second save must pass without a further message.
    f->acnGravar->trigger();
    QCOMPARE(presenter.count(), 1);
    QTRY_COMPARE(applies.total() - antesDoApply, 1); // master and details in one call
    QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
    // No pending changes remain after the save.
    QCOMPARE(f->cdsCadastro->changeCount(), 0);
    QCOMPARE(codigo(*f), grupo); // the window shows the group it saved
    // Both details stay shown, and the detail table grew by exactly two rows, both linked to the
    // saved group.
    QCOMPARE(det->recordCount(), 2);
    QCOMPARE(server().scalar(QStringLiteral("SELECT NOME FROM %1 WHERE CODIGO = %2").arg(mestre).arg(grupo)).toString(),
             QStringLiteral("GRUPO A"));
    QCOMPARE(server().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = %3").arg(tabela, ligacao).arg(grupo)).toInt(), 2);
    QCOMPARE(server().scalar(QStringLiteral("SELECT count(*) FROM %1").arg(tabela)).toInt(), antes + 2);
    // the grid shows code and name, the keys hidden
    TMvGridDBTableView* view = j.grade(*f)->activeTableView();
    QStringList visiveis;
    // Collected in column order, so the order is checked as well.
    for (mv::GridColumn* c : view->columns())
        if (c->visible())
            visiveis << c->fieldName();
    QCOMPARE(visiveis, (QStringList{QStringLiteral("CODIGO"), QStringLiteral("NOME")}));
}

void TestCadastros::teclasNaGradeFicamNoNome()
{
    auto f = abrirJanela<TFMReferencia>();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    f->Posterior();
    // The grid's underlying table view; columns are found through the field name role, not by
    // position.
    QTableView* tabela = f->grdReferencia->activeTableView()->tableView();
    const QAbstractItemModel* m = tabela->model();
    int colCodigo = -1;
    int colNome = -1;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString campo = m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString();
        if (campo == QLatin1String("CODIGO"))
            colCodigo = c;
        if (campo == QLatin1String("NOME"))
            colNome = c;
    }
    QVERIFY(colCodigo >= 0 && colNome >= 0);
    tabela->setFocus();
    // From the code cell of row 0, each of these keys must leave the current cell on the name
    // column; processEvents lets the grid move the cell before the check.
    for (Qt::Key tecla : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Down, Qt::Key_Up, Qt::Key_Tab}) {
        tabela->setFocus();
        // Reset before each key so every key starts from the code cell.
        tabela->setCurrentIndex(m->index(0, colCodigo));
        QTest::keyClick(tabela, tecla);
        QCoreApplication::processEvents();
        QCOMPARE(tabela->currentIndex().column(), colNome);
    }
    // a letter typed over the code lands in the name, which the grid edits
    f->Editar();
    tabela->setCurrentIndex(m->index(1, colCodigo));
    QTest::keyClicks(tabela, QStringLiteral("x"));
    QCOMPARE(tabela->currentIndex().column(), colNome);
    // The cell editor now has focus; Return commits "x" to NOME of the current reference.
    QWidget* celula = QApplication::focusWidget();
    QVERIFY(celula && celula != tabela && tabela->isAncestorOf(celula)); // the cell editor
    QTest::keyClick(celula, Qt::Key_Return);
    // Polled, since the field may be written after the key event returns.
    QTRY_COMPARE(f->cdsReferencia->fieldByName(u"NOME").asString(), QStringLiteral("x"));
    // a new row starts in the name
    tabela->setFocus();
    tabela->setCurrentIndex(m->index(0, colCodigo));
    // Appending a third reference moves the grid to row 2, in the name column; Cancelar discards
    // the edit.
    f->cdsReferencia->append();
    QTRY_COMPARE(tabela->currentIndex().row(), 2);
    QTRY_COMPARE(tabela->currentIndex().column(), colNome);
    f->Cancelar();
}

void TestCadastros::novaLinhaDaGradeRecebeOTeclado_data()
{
    QTest::addColumn<int>("janela");
    QTest::newRow("referências") << 0;
    QTest::newRow("não conformidades") << 1;
}

void TestCadastros::novaLinhaDaGradeRecebeOTeclado()
{
    QFETCH(int, janela);
    ScriptedPresenter presenter;
    const JanelaComDetalhe j = janelaComDetalhe(janela);
    std::unique_ptr<TFMDBMdiChild> f(j.criar());
    // Kept from deleting itself on close, since the unique_ptr owns and deletes the window.
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    f->acnNovo->trigger();
    auto* nomeMestre = editor(*f, "edtNome");
    // New puts the keyboard in the master's name.
    QCOMPARE(QApplication::focusWidget(), nomeMestre);

    // the grid's "+", clicked; then the user types
    QToolButton* mais = j.grade(*f)->activeTableView()->BotaoAdicionar()->toolButton();
    QVERIFY(mais->isVisible() && mais->isEnabled());
    // Clicking "+" appends a detail row in insert state.
    QTest::mouseClick(mais, Qt::LeftButton, {}, mais->rect().center());
    TMvClientDataSet* det = j.detalhe(*f);
    QCOMPARE(det->state(), DataSetState::Insert);
    // A short wait lets focus reach the new row's editor before typing into whatever has focus.
    QTest::qWait(20);
    QWidget* foco = QApplication::focusWidget();
    QVERIFY(foco);
    QTest::keyClicks(foco, QStringLiteral("parafuso"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The typed name lands in the detail row, compared upper-cased, while the master's name stays
    // empty; the grid's current column is NOME.
    QTRY_COMPARE(det->fieldByName(u"NOME").asString().toUpper(), QStringLiteral("PARAFUSO"));
    QCOMPARE(nomeMestre->text(), QString());
    QTableView* tabela = j.grade(*f)->activeTableView()->tableView();
    QCOMPARE(tabela->model()->headerData(tabela->currentIndex().column(), Qt::Horizontal,
                                         mv::data::DataSetModel::FieldNameRole).toString(),
             QStringLiteral("NOME"));
    // Cancelar discards the insert without asking anything.
    f->Cancelar();
    QCOMPARE(presenter.count(), 0);
}

void TestCadastros::duplicarDevolveOFoco()
{
    ScriptedPresenter presenter;
    auto f = abrirJanela<TFMMotivoParada>();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    f->acnPosterior->trigger();
    auto* tipo = editor(*f, "edtTipo");
    // A click puts focus in the type editor before duplicating.
    QTest::mouseClick(tipo, Qt::LeftButton, {}, tipo->rect().center());
    QCOMPARE(QApplication::focusWidget(), tipo);
    presenter.enqueue(mrYes);
    f->acnDuplicar->trigger(); // the ribbon's button takes no focus
    // Waits until the duplication unlocks the window.
    QVERIFY(QTest::qWaitFor([&] { return !f->Locked(); }, 10000));
    QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
    const int copia = codigo(*f);
    QVERIFY(copia != 2);
    // the keyboard is back in the name: a key of the window saves the copy
    QCOMPARE(QApplication::focusWidget(), tipo);
    // F3 from the editor saves the copy, which is stored with the copied type.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
    QCOMPARE(server().scalar(QStringLiteral("SELECT TIPO FROM TTP_MAQU WHERE CODIGO = %1").arg(copia)).toString(),
             QStringLiteral("SETUP"));
    QCOMPARE(presenter.count(), 1); // the question of the copy
}

void TestCadastros::empresaSoAdministradorGrava()
{
    // a user's session opens the window by its class name and saves: the server refuses
    ScriptedPresenter presenter;
    // City read first, to show that the refused save leaves it unchanged.
    const QString antes = server().scalar(QStringLiteral("SELECT coalesce(CIDADE, '') FROM TEMPRESA")).toString();
    // The session has no administrator rights here; the window is created through the registry by
    // its class name.
    RegistrarCadastros();
    std::unique_ptr<TFMDBMdiChild> f(qobject_cast<TFMDBMdiChild*>(mv::findFormClass(QStringLiteral("TFMEmpresa")).create()));
    QVERIFY(f);
    // Not deleted on close, since the unique_ptr owns it.
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    QCOMPARE(f->cdsCadastro->recordCount(), 1);
    f->acnEditar->trigger();
    auto* cidade = editor(*f, "edtCidade");
    QTest::mouseClick(cidade, Qt::LeftButton, {}, cidade->rect().center());
    // Select all so the typed text replaces the city.
    cidade->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("curitiba"));
    f->acnGravar->trigger();
    // Saving produces one message carrying the server's refusal; the window stays in edit with the
    // upper-cased city, and the server keeps the old value.
    QCOMPARE(presenter.count(), 1);
    QVERIFY2(presenter.last().text.contains(QStringLiteral("Somente usuários administradores podem alterar os dados desta área.")),
             qPrintable(presenter.last().text));
    QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
    QCOMPARE(cidade->text(), QStringLiteral("CURITIBA"));
    QCOMPARE(server().scalar(QStringLiteral("SELECT coalesce(CIDADE, '') FROM TEMPRESA")).toString(), antes);
    // Discards the pending edit.
    f->Cancelar();
}

void TestCadastros::empresaSoEditaSeuRegistro()
{
    ScriptedPresenter presenter;
    // Switches the session to the administrator user before opening the window.
    entrarComoAdministrador(server());
    auto f = abrirJanela<TFMEmpresa>();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    QCOMPARE(f->windowTitle(), QStringLiteral("Empresa"));
    QCOMPARE(f->cdsCadastro->recordCount(), 1);
    QCOMPARE(f->edtNome->text(), server().scalar(QStringLiteral("SELECT NOME FROM TEMPRESA")).toString());
    //                         Nov Edi Exc Dup Gra Can Ant Pos Ult Atu Pes Sai
    QCOMPARE(estadosAcoes(*f), QStringLiteral("hEhhddhhhEhE"));
    f->acnEditar->trigger();
    // Entering edit swaps the letters of Edi, Gra, Can, Atu and Sai and leaves the other seven as
    // they were.
    QCOMPARE(estadosAcoes(*f), QStringLiteral("hdhhEEhhhdhd"));
    // The code stays read-only while the city opens for editing.
    QVERIFY(f->edtCodigo->isReadOnly());
    QVERIFY(!f->edtCidade->isReadOnly());
    f->edtCidade->setFocus();
    f->edtCidade->selectAll();
    QTest::keyClicks(f->edtCidade, QStringLiteral("curitiba"));
    f->edtEstado->setFocus();
    f->edtEstado->selectAll();
    QTest::keyClicks(f->edtEstado, QStringLiteral("pr"));
    f->acnGravar->trigger();
    QCOMPARE(presenter.count(), 0);
    QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
    // City and state are stored upper-cased.
    QCOMPARE(server().scalar(QStringLiteral("SELECT CIDADE || '/' || ESTADO FROM TEMPRESA")).toString(), QStringLiteral("CURITIBA/PR"));
    // the shortcuts of the hidden actions do nothing
    QTest::keyClick(f.get(), Qt::Key_F2);
    QTest::keyClick(f.get(), Qt::Key_F4);
    QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
    QCOMPARE(presenter.count(), 0);
}

void TestCadastros::grupoProdutoTabelaInteira()
{
    ScriptedPresenter presenter;
    auto f = abrirJanela<TFMGrupoProduto>();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    QCOMPARE(f->windowTitle(), QStringLiteral("Grupos de produto"));
    // family 1 with its groups, whatever else the table holds
    QCOMPARE(codigo(*f), 1);
    // Family 2's group 21 is not shown: only CHAPAS, of family 1.
    QCOMPARE(f->cdsGrupoFamilia->recordCount(), 1);
    QCOMPARE(f->cdsGrupoFamilia->fieldByName(u"NOME").asString(), QStringLiteral("CHAPAS"));
    //                         Nov Edi Exc Dup Gra Can Ant Pos Ult Atu Pes Sai
    QCOMPARE(estadosAcoes(*f), QStringLiteral("hEhhddhhhEhE"));
    TMvGridDBTableView* view = f->grdGrupo->activeTableView();
    // The grid's add and delete buttons stay disabled while browsing.
    QVERIFY(!view->BotaoAdicionar()->enabled());
    QVERIFY(!view->BotaoExcluir()->enabled());
    // F2, F4, F7, F8, Ctrl+U and F5 do nothing
    for (const QKeySequence& k : {QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_F4), QKeySequence(Qt::Key_F7), QKeySequence(Qt::Key_F8),
                                  QKeySequence(Qt::CTRL | Qt::Key_U), QKeySequence(Qt::Key_F5)})
        QTest::keySequence(f.get(), k);
    // Lets any queued shortcut handling run before the checks.
    QCoreApplication::processEvents();
    QCOMPARE(codigo(*f), 1);
    QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
    QCOMPARE(presenter.count(), 0);

    f->acnEditar->trigger();
    QCOMPARE(estadosAcoes(*f), QStringLiteral("hdhhEEhhhdhd"));
    // Edit enables both grid buttons.
    QVERIFY(view->BotaoAdicionar()->enabled());
    QVERIFY(view->BotaoExcluir()->enabled());
    f->cdsGrupoFamilia->append();
    // A new group row takes the family key and USAR_MONTA_DESC 0 as defaults.
    QCOMPARE(f->cdsGrupoFamilia->fieldByName(u"COD_FAMILIA").asInteger(), 1);
    QCOMPARE(f->cdsGrupoFamilia->fieldByName(u"USAR_MONTA_DESC").asInteger(), 0);
    f->cdsGrupoFamilia->fieldByName(u"NOME").setAsString(QStringLiteral("tubos"));
    f->cdsGrupoFamilia->post();
    f->acnGravar->trigger();
    QCOMPARE(presenter.count(), 0);
    QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
    QCOMPARE(codigo(*f), 1);
    // Stored with the defaults the row was given.
    QCOMPARE(server().scalar(QStringLiteral("SELECT COD_FAMILIA || '/' || USAR_MONTA_DESC FROM TFAMGRP WHERE NOME = 'TUBOS'")).toString(),
             QStringLiteral("1/0"));
    // After saving, the add button is disabled again.
    QVERIFY(!view->BotaoAdicionar()->enabled());

    // refresh reloads the family as the server has it
    server().exec(QStringLiteral("UPDATE TFAMILIA SET NOME = 'MUDOU' WHERE CODIGO = 1"));
    f->acnAtualizar->trigger();
    QCOMPARE(codigo(*f), 1);
    QCOMPARE(f->edtNome->text(), QStringLiteral("MUDOU"));
    // Refresh also reloads the groups: CHAPAS and the new TUBOS.
    QCOMPARE(f->cdsGrupoFamilia->recordCount(), 2);
}

void TestCadastros::naMolduraPrincipal()
{
    // the references window inside a main frame, as the menu opens it; ZM_SCREENSHOT names a PNG
    // file to write the frame to
    RegistrarCadastros();
    // Main frame with an MDI area, sized so the maximized window has room.
    TestMainFrame frame;
    frame.resize(1100, 720);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Opened as the menu does, through the registered class, into the frame's area.
    auto* f = qobject_cast<TFMReferencia*>(AbrirFormulario(mv::findFormClass(QStringLiteral("TFMReferencia"))));
    QVERIFY(f);
    frame.Area->activeSubWindow()->showMaximized();
    f->Posterior();
    // The first Posterior shows group 4, with its two references in the grid.
    QCOMPARE(f->edtNome->text(), QStringLiteral("MATERIAIS"));
    QCOMPARE(f->grdReferencia->activeTableView()->viewRowCount(), 2);
    // A short wait lets the frame paint before it is grabbed.
    QTest::qWait(50);
    const QImage imagem = frame.grab().toImage();
    QVERIFY(!imagem.isNull());
    if (const QString arquivo = qEnvironmentVariable("ZM_SCREENSHOT"); !arquivo.isEmpty())
        QVERIFY(imagem.save(arquivo));
    // Closes the window so nothing stays open when the frame is destroyed.
    frame.Area->closeAllSubWindows();
}

QTEST_MAIN(TestCadastros)
#include "tst_cadastros.moc"

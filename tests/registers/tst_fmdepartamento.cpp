// The departments' and the outsourced-service groups' windows end to end against the stand-in:
// rows typed in the grid and saved, a refused delete and a refused save that lose nothing, the
// close question, and the sub-groups of group 1 with their suggested supplier.

#include "ProgramLook.h"
#include "RecordWindows.h"
#include "RegistersStandIn.h"

#include "DataSetModel.h"
#include "Field.h"
#include "ModalAnswer.h"
#include "ScriptedPresenter.h"
#include "UFMDepartamento.h"
#include "UFMGrupoServicoTerceiro.h"
#include "UFMPesquisaBasica.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridNavigator.h"

#include <QApplication>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using mv::data::DataSetState;

namespace {

// Seed rows run on every init: two departments of company 1, user 1 moved to department 2 so that
// department is linked to a user, a second service group, sub-groups split between groups 1 and 2,
// and three clients of which only code 12 is both a supplier and active.
const char* const kLinhas = R"(
    INSERT INTO TDEPARTAMENTO (COD_EMPRESA, CODIGO, NOME) VALUES (1, 1, 'COMPRAS'), (1, 2, 'VENDAS');
    UPDATE CSENHA SET COD_DEPARTAMENTO = 2, DEPARTAMENTO = 'VENDAS' WHERE CODIGO = 1;
    INSERT INTO TGRUPO_SERV_TERCEIRO (COD_EMPRESA, CODIGO, DESCRICAO) VALUES (1, 2, 'OUTRO GRUPO');
    INSERT INTO TSUB_GRUPO_SERV_TER (COD_EMPRESA, CODIGO, DESCRICAO, COD_GRUPO_SERV_TER) VALUES
      (1, 1, 'PINTURA', 1), (1, 2, 'GALVANIZAÇÃO', 1), (1, 3, 'ALHEIO', 2);
    INSERT INTO TCLIENTE (COD_EMPRESA, CODIGO, NOME, PARCEIRO_CLIENTE, PARCEIRO_FORNECEDOR, INATIVO) VALUES
      (1, 12, 'FORNECEDOR X', 0, 1, 0), (1, 13, 'FORNECEDOR INATIVO', 0, 1, 1), (1, 14, 'SÓ CLIENTE', 1, 0, 0);
)";

// Finds the model column whose header carries the field name under DataSetModel::FieldNameRole,
// scanning left to right; returns -1 when no column has that name, which makes any index built
// from it invalid.
int colunaDe(QTableView* tabela, const QString& campo)
{
    const QAbstractItemModel* m = tabela->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == campo)
            return c;
    return -1;
}

// Types into one grid cell as a user does: a click selects the cell, a double click opens its
// editor, Ctrl+A selects the old text so the typed text replaces it, and Return commits the edit
// to the data set. A QVERIFY failing here only returns from this helper, so the calling test goes
// on to its own checks.
void digitar(QTableView* tabela, int linha, const QString& campo, const QString& texto)
{
    // A field missing from the grid gives column -1 and an invalid index, which the next check
    // catches before any click.
    const QModelIndex i = tabela->model()->index(linha, colunaDe(tabela, campo));
    QVERIFY(i.isValid());
    const QPoint ponto = tabela->visualRect(i).center();
    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseDClick(tabela->viewport(), Qt::LeftButton, {}, ponto);
    // The editor is found through focus: it must be some widget other than the table yet inside
    // it, which proves the double click opened an in-place editor.
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != tabela && tabela->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Reads the shown text of one field for every row the model holds, in model row order, so a
// comparison also checks the rows' order.
QStringList mostrado(QTableView* tabela, const QString& campo)
{
    QStringList linhas;
    for (int r = 0; r < tabela->model()->rowCount(); ++r)
        linhas << tabela->model()->index(r, colunaDe(tabela, campo)).data().toString();
    return linhas;
}

} // namespace

// Each test gets a fresh database built from kLinhas in init and destroyed in cleanup, while one
// ProgramLook lives across all tests; each test opens its own window through abrirJanela.
class TestFMDepartamento : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramLook> m_look;
    std::unique_ptr<RegistersStandIn> m_stand;

    // Runs a single-value query on the database held by m_stand, used to check what a save or a
    // delete really wrote.
    QVariant db(const QString& sql) const { return m_stand->scalar(sql); }

    // Encodes the window's action state as six letters, E for enabled and d for disabled: Novo,
    // Editar, Excluir, Gravar, Cancelar, then the grid's add. The last letter is E only when both
    // the navigator's add button and the grid's default add action are enabled. Example: "EEEddd"
    // is browsing, "dddEEE" is inserting or editing.
    static QString estados(TFMDepartamento& f)
    {
        QString s;
        for (QAction* a : {f.acnNovo, f.acnEditar, f.acnExcluir, f.acnGravar, f.acnCancelar})
            s += a->isEnabled() ? QLatin1Char('E') : QLatin1Char('d');
        TMvGridDBTableView* v = f.grdDepartamento->activeTableView();
        s += v->BotaoAdicionar()->enabled() && v->AcoesPadrao()->FActionAdicionar->isEnabled() ? QLatin1Char('E') : QLatin1Char('d');
        return s;
    }

private Q_SLOTS:
    // Created once, before any window is opened, and released after the last test.
    void initTestCase() { m_look = std::make_unique<ProgramLook>(); }
    void cleanupTestCase() { m_look.reset(); }
    // A new database per test, so rows added or removed by one test never reach the next.
    void init() { m_stand = std::make_unique<RegistersStandIn>(QString::fromUtf8(kLinhas)); }
    void cleanup() { m_stand.reset(); }

    // F2 starts an insert with company 1 and a code above the two seeded ones; the name typed in
    // lower case is shown and stored upper-cased, with no message raised and the actions back to
    // browsing.
    void linhaNovaGravada()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMDepartamento>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QCOMPARE(estados(*f), u"EEEddd"_qs);
        QTableView* tabela = f->grdDepartamento->activeTableView()->tableView();
        QCOMPARE(mostrado(tabela, u"NOME"_qs), (QStringList{u"COMPRAS"_qs, u"VENDAS"_qs}));
        QTest::keyClick(f.get(), Qt::Key_F2);
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Insert);
        QCOMPARE(f->cdsCadastro->fieldByName(u"COD_EMPRESA").asString(), u"1"_qs);
        QVERIFY(f->cdsCadastro->fieldByName(u"CODIGO").asInteger() > 2);
        QCOMPARE(estados(*f), u"dddEEE"_qs);
        // The new row sits at model row 2, after COMPRAS and VENDAS.
        digitar(tabela, 2, u"NOME"_qs, u"producao"_qs);
        f->acnGravar->trigger();
        // A count of 0 means the save showed no message at all.
        QCOMPARE(presenter.count(), 0);
        QCOMPARE(mostrado(tabela, u"NOME"_qs), (QStringList{u"COMPRAS"_qs, u"VENDAS"_qs, u"PRODUCAO"_qs}));
        QCOMPARE(db(u"SELECT count(*) FROM TDEPARTAMENTO WHERE NOME = 'PRODUCAO' AND COD_EMPRESA = 1"_qs).toInt(), 1);
        QCOMPARE(estados(*f), u"EEEddd"_qs);
    }

    // Department 2 is linked to user 1 by kLinhas, so its delete is refused with a message naming
    // it and both rows stay in the grid and in the table; department 1 has no user and is deleted.
    // The default yes answers every confirmation, so the refusal can only come from the link.
    void excluirRecusadoVolta()
    {
        ScriptedPresenter presenter;
        presenter.setDefaultAnswer(mrYes);
        auto f = abrirJanela<TFMDepartamento>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QVERIFY(f->cdsCadastro->locate(u"CODIGO"_qs, 2));
        f->acnExcluir->trigger();
        // On failure the message lists every text the presenter showed, joined by '|'.
        QVERIFY2(presenter.texts().contains(u"O departamento \"VENDAS\" não pode ser excluído, pois está vinculado a usuários."_qs),
                 qPrintable(presenter.texts().join(u'|')));
        QCOMPARE(mostrado(f->grdDepartamento->activeTableView()->tableView(), u"NOME"_qs), (QStringList{u"COMPRAS"_qs, u"VENDAS"_qs}));
        QCOMPARE(db(u"SELECT count(*) FROM TDEPARTAMENTO"_qs).toInt(), 2);
        // a free one goes
        QVERIFY(f->cdsCadastro->locate(u"CODIGO"_qs, 1));
        f->acnExcluir->trigger();
        QCOMPARE(db(u"SELECT count(*) FROM TDEPARTAMENTO"_qs).toInt(), 1);
        QCOMPARE(estados(*f), u"EEEddd"_qs);
    }

    // A name typed with a quote is saved as typed and named so by the refusal of its delete.
    void nomeComAspaGravadoERecusadoAoExcluir()
    {
        ScriptedPresenter presenter;
        presenter.setDefaultAnswer(mrYes);
        auto f = abrirJanela<TFMDepartamento>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QTableView* tabela = f->grdDepartamento->activeTableView()->tableView();
        QTest::keyClick(f.get(), Qt::Key_F2);
        // The code is read while inserting, so the later query and locate refer to exactly this
        // row.
        const int codigo = f->cdsCadastro->fieldByName(u"CODIGO").asInteger();
        digitar(tabela, 2, u"NOME"_qs, u"caixa d'agua"_qs);
        f->acnGravar->trigger();
        QVERIFY2(presenter.count() == 0, qPrintable(presenter.texts().join(u'|')));
        // The name comes back upper-cased with its apostrophe kept as one character.
        QCOMPARE(db(u"SELECT NOME FROM TDEPARTAMENTO WHERE CODIGO = %1"_qs.arg(codigo)).toString(), u"CAIXA D'AGUA"_qs);
        QCOMPARE(mostrado(tabela, u"NOME"_qs), (QStringList{u"COMPRAS"_qs, u"VENDAS"_qs, u"CAIXA D'AGUA"_qs}));

        // User 1 is moved onto the new department straight in the database, with the quote doubled
        // as SQL literals require, so the delete finds it linked.
        m_stand->exec(u"UPDATE CSENHA SET COD_DEPARTAMENTO = %1, DEPARTAMENTO = 'CAIXA D''AGUA' WHERE CODIGO = 1"_qs.arg(codigo));
        QVERIFY(f->cdsCadastro->locate(u"CODIGO"_qs, codigo));
        f->acnExcluir->trigger();
        QVERIFY2(presenter.texts().contains(u"O departamento \"CAIXA D'AGUA\" não pode ser excluído, pois está vinculado a usuários."_qs),
                 qPrintable(presenter.texts().join(u'|')));
        QCOMPARE(mostrado(tabela, u"NOME"_qs), (QStringList{u"COMPRAS"_qs, u"VENDAS"_qs, u"CAIXA D'AGUA"_qs}));
        // Count 3: the two seeded departments plus the new one all survive the refused delete.
        QCOMPARE(db(u"SELECT count(*) FROM TDEPARTAMENTO"_qs).toInt(), 3);
        QCOMPARE(estados(*f), u"EEEddd"_qs);
    }

    // A save without a name is refused by one message while the data set stays editing and the
    // unsaved row stays in the grid as a third row. Closing then asks whether to save: yes retries
    // the failing save, so close returns false and the window stays shown; no discards and closes,
    // leaving the table at its two seeded rows.
    void gravacaoRecusadaFicaEmEdicao()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMDepartamento>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QTableView* tabela = f->grdDepartamento->activeTableView()->tableView();
        f->acnNovo->trigger();
        f->acnGravar->trigger(); // no name: the server refuses
        QCOMPARE(presenter.count(), 1);
        QVERIFY(EmEdicao(f->cdsCadastro->state()));
        QCOMPARE(tabela->model()->rowCount(), 3);
        // closing asks; a save that fails keeps the window open
        presenter.enqueue(mrYes);
        QVERIFY(!f->close());
        QVERIFY(presenter.texts().contains(u"Deseja salvar as alterações realizadas?"_qs));
        QVERIFY(f->isVisible());
        presenter.enqueue(mrNo);
        QVERIFY(f->close());
        QCOMPARE(db(u"SELECT count(*) FROM TDEPARTAMENTO"_qs).toInt(), 2);
    }

    // The window opens on group 1, and its sub-group grid lists only group 1's two sub-groups,
    // never 'ALHEIO' of group 2; the new, delete, duplicate, navigation and search actions are
    // hidden, and editing enables the grid's add button.
    void subgruposDoGrupoUm()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMGrupoServicoTerceiro>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QCOMPARE(f->windowTitle(), u"Grupo serviço de teiceiro"_qs);
        QCOMPARE(f->cdsCadastro->fieldByName(u"CODIGO").asInteger(), 1);
        QTableView* tabela = f->grdSubGrupo->activeTableView()->tableView();
        QCOMPARE(mostrado(tabela, u"DESCRICAO"_qs), (QStringList{u"PINTURA"_qs, u"GALVANIZAÇÃO"_qs}));
        for (QAction* a : {f->acnNovo, f->acnExcluir, f->acnDuplicar, f->acnAnterior, f->acnPosterior, f->acnUltimo, f->acnPesquisar})
            QVERIFY(!a->isVisible());
        f->acnEditar->trigger();
        QVERIFY(f->grdSubGrupo->activeTableView()->BotaoAdicionar()->enabled());

        // sql and linhas are filled by the handler, which runs only once the double click below
        // opens the search dialog; until then they keep these values.
        QString sql;
        int linhas = -1;
        // The pattern "%" lists every row the search allows; its command text and total are
        // captured before code 12 is located and confirmed with Ok.
        testing::answerModal<TFMPesquisaBasica>([&](TFMPesquisaBasica& d) {
            d.edtPesquisa->setText(u"%"_qs);
            d.acnPesquisar->trigger();
            sql = static_cast<TPesquisa&>(d.Pesquisa()).CdsPesquisa().commandText();
            linhas = d.Pesquisa().GetTotalRegistros();
            static_cast<TPesquisa&>(d.Pesquisa()).CdsPesquisa().locate(u"CODIGO"_qs, 12);
            d.acnOk->trigger();
            return true;
        });
        // Row 1 is GALVANIZAÇÃO; double-clicking its FORNECEDOR_PADRAO cell opens the supplier
        // search.
        const QModelIndex pn = tabela->model()->index(1, colunaDe(tabela, u"FORNECEDOR_PADRAO"_qs));
        QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, tabela->visualRect(pn).center());
        QTest::mouseDClick(tabela->viewport(), Qt::LeftButton, {}, tabela->visualRect(pn).center());
        // The search must restrict to active suppliers, which is why client 13 (inactive) and
        // client 14 (client only) are not counted.
        QVERIFY2(sql.contains(u"PARCEIRO_FORNECEDOR = 1 and INATIVO = 0"_qs), qPrintable(sql + presenter.texts().join(u'|')));
        QCOMPARE(linhas, 2); // EMPRESA and FORNECEDOR X
        // Only row 1 received a supplier; row 0 stays empty.
        QCOMPARE(mostrado(tabela, u"FORNECEDOR_PADRAO"_qs), (QStringList{QString(), u"FORNECEDOR X"_qs}));
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        QCOMPARE(db(u"SELECT COD_FORNECEDOR_PADRAO FROM TSUB_GRUPO_SERV_TER WHERE CODIGO = 2"_qs).toInt(), 12);
        QCOMPARE(db(u"SELECT COD_EMPRESA FROM TGRUPO_SERV_TERCEIRO WHERE CODIGO = 1"_qs).toInt(), 1);
        // Count 2 is group 1 and the group 2 added by kLinhas.
        QCOMPARE(f->cdsCadastro->recordCount(), 2); // every group reloaded
        // another group shown: nothing can be added under it
        f->cdsCadastro->locate(u"CODIGO"_qs, 2);
        f->acnEditar->trigger();
        QVERIFY(!f->grdSubGrupo->activeTableView()->BotaoAdicionar()->enabled());
        // Cancelar ends the edit on group 2 before the window is destroyed.
        f->Cancelar();
    }
};

QTEST_MAIN(TestFMDepartamento)
#include "tst_fmdepartamento.moc"

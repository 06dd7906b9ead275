// The business partners and products end to end against the stand-in: country, state and city
// chosen in their lists, the partner delete guards in their order, and the product's structure
// reported to the server only after a save that saved.

#include "ProgramLook.h"
#include "RecordWindows.h"
#include "RegistersStandIn.h"

#include "Field.h"
#include "ModalAnswer.h"
#include "ScriptedPresenter.h"
#include "UFMCliente.h"
#include "UFMPesquisaBasica.h"
#include "UFMPesquisaProjeto.h"
#include "UFMProduto.h"
#include "UPesquisa.h"
#include "Zarvik.Melvane.Grid.h"

#include <QAbstractItemView>
#include <QTableView>
#include <QApplication>
#include <QtTest>

using mv::data::DataSetState;

namespace {

// Seed rows for every test, loaded again in each init(). Service 10 belongs to partner 5, services
// 11 and 12 to partner 1, and service 12 has quantity 5 where the others have 1. The trigger
// aborts any product update that sets REFERENCIA to 'RECUSAR', so a test can force a save to fail.
const char* const kLinhas = R"(
    INSERT INTO TPAISES (CODIGO, NOME) VALUES ('0639', 'ARGENTINA');
    INSERT INTO TMUNICIPIOS (CODIGO_MUNICIPIO, UF, MUNICIPIO) VALUES
      ('3550308', 'SP', 'SÃO PAULO'), ('3509502', 'SP', 'CAMPINAS'), ('3304557', 'RJ', 'RIO DE JANEIRO');
    INSERT INTO TCLIENTE (COD_EMPRESA, CODIGO, NOME, PARCEIRO_CLIENTE, PARCEIRO_FORNECEDOR, INATIVO, COD_PAIS, PAIS, COD_UF, UF) VALUES
      (1, 5, 'ACME LTDA', 1, 0, 0, '1058', 'BRASIL', 35, 'SP'), (1, 6, 'LIVRE SA', 1, 1, 0, NULL, NULL, NULL, NULL);
    INSERT INTO TOS (COD_EMPRESA, CODIGO, N_OS, TITULO, COD_CLIENTE, DT_PREVISTA, QTDE, COD_STATUS) VALUES
      (1, 10, '1234', 'ESTRUTURA X', 5, '2026-12-01', 1, 1),
      (1, 11, '1235', 'ESTRUTURA Y', 1, '2026-12-01', 1, 4),
      (1, 12, '1236', 'LOTE', 1, '2026-12-01', 5, 1);
    INSERT INTO TFAMGRP (COD_EMPRESA, COD_FAMILIA, CODIGO, NOME) VALUES (1, 1, 11, 'CHAPAS'), (1, 2, 21, 'ALHEIO');
    INSERT INTO TPRODUTO (COD_EMPRESA, CODIGO, NOME, CODIGO_INTERNO, N_OS_ESTRUTURA, OS_ESTRUTURA) VALUES
      (1, 1, 'PRODUTO A', 'PA', '1234', 'ESTRUTURA X');
    CREATE TRIGGER TPRODUTO_RECUSA BEFORE UPDATE ON TPRODUTO WHEN NEW.REFERENCIA = 'RECUSAR'
    BEGIN SELECT RAISE(ABORT, 'Referência recusada'); END;
)";

// Picks the list row showing `texto` with a click in the box's open list.
void escolher(mv::DBLookupComboBox* caixa, const QString& texto)
{
    // QTRY_VERIFY keeps polling until the popup is visible, so a list that opens asynchronously
    // still gets clicked.
    caixa->showPopup();
    QAbstractItemView* lista = caixa->view();
    QTRY_VERIFY(lista->isVisible());
    // Looks for the first exact match in the column the box displays. If nothing matches, QVERIFY2
    // fails with the searched text as its message and returns from this helper only.
    const QModelIndexList achados = lista->model()->match(lista->model()->index(0, caixa->modelColumn()), Qt::DisplayRole, texto, 1,
                                                          Qt::MatchExactly);
    QVERIFY2(!achados.isEmpty(), qPrintable(texto));
    // Scrolling first keeps visualRect inside the viewport, so the click at its centre lands on
    // the row.
    lista->scrollTo(achados.first());
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(achados.first()).center());
    // The list closing shows the click was taken as a choice, not just a hover or scroll.
    QTRY_VERIFY(!lista->isVisible());
}

// Returns the box's entries in display order, so a test can check both the content and the order
// of a dependent list.
QStringList itens(mv::DBLookupComboBox* caixa)
{
    QStringList t;
    for (int i = 0; i < caixa->count(); ++i)
        t << caixa->itemText(i);
    return t;
}

} // namespace

class TestFMCliente : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramLook> m_look;
    // Rebuilt in init() and dropped in cleanup(), so each test starts from kLinhas and no test
    // sees another's writes; m_look lives for the whole run.
    std::unique_ptr<RegistersStandIn> m_stand;

    QVariant db(const QString& sql) const { return m_stand->scalar(sql); }

private Q_SLOTS:
    void initTestCase() { m_look = std::make_unique<ProgramLook>(); }
    void cleanupTestCase() { m_look.reset(); }
    void init() { m_stand = std::make_unique<RegistersStandIn>(QString::fromUtf8(kLinhas)); }
    void cleanup() { m_stand.reset(); }

    void enderecoPorPaisEstadoECidade()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMCliente>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        f->acnNovo->trigger();
        // A new partner starts as both customer and supplier.
        QCOMPARE(f->cdsCadastro->fieldByName(u"PARCEIRO_CLIENTE").asInteger(), 1);
        QCOMPARE(f->cdsCadastro->fieldByName(u"PARCEIRO_FORNECEDOR").asInteger(), 1);
        QCOMPARE(QApplication::focusWidget(), f->edtNome);
        // The name is typed in lower case, but the saved row is found by 'NOVA PECA', so this test
        // needs the form to store it in upper case.
        QTest::keyClicks(f->edtNome, u"nova peca"_qs);
        // The address lookups are on the second tab.
        f->grpAbas->tabWidget()->setCurrentIndex(1);
        escolher(f->lcbPais, u"BRASIL"_qs);
        // The state list follows the chosen country: SP is offered for BRASIL, EX is not.
        QVERIFY(itens(f->lcbUF).contains(u"SP"_qs));
        QVERIFY(!itens(f->lcbUF).contains(u"EX"_qs));
        escolher(f->lcbUF, u"SP"_qs);
        // Cities follow the state, sorted by name: CAMPINAS comes before SÃO PAULO, and RIO DE
        // JANEIRO (RJ) is left out.
        QCOMPARE(itens(f->lcbCidade), (QStringList{u"CAMPINAS"_qs, u"SÃO PAULO"_qs}));
        escolher(f->lcbCidade, u"CAMPINAS"_qs);
        QCOMPARE(f->cdsCadastro->fieldByName(u"CIDADE").asString(), u"CAMPINAS"_qs);
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        // One concatenated value checks five columns at once, with the state code 35 and the city
        // code 3509502 taken from the lookups.
        QCOMPARE(db(u"SELECT PAIS || '/' || UF || '/' || COD_UF || '/' || CIDADE || '/' || COD_MUNI FROM TCLIENTE WHERE NOME = 'NOVA PECA'"_qs)
                     .toString(),
                 u"BRASIL/SP/35/CAMPINAS/3509502"_qs);
        // another country: the state and city go, and only the state abroad is offered
        f->acnEditar->trigger();
        escolher(f->lcbPais, u"ARGENTINA"_qs);
        // Changing the country must clear the state and city codes, or a foreign address would
        // keep SP/CAMPINAS.
        QVERIFY(f->cdsCadastro->fieldByName(u"COD_UF").isNull());
        QVERIFY(f->cdsCadastro->fieldByName(u"COD_MUNI").isNull());
        QCOMPARE(itens(f->lcbUF), QStringList{u"EX"_qs});
        // Drops the pending edit so the window closes without a save.
        f->Cancelar();
    }

    // Each row gives the partner to delete, whether to tie service 10 to partner 1 first, and the
    // one message expected. 'primário em uso' expects the services message, so the services guard
    // is checked before the primary guard.
    void excluirParceiro_data()
    {
        QTest::addColumn<int>("parceiro");
        QTest::addColumn<bool>("emUso");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("usado em serviços") << 5 << false << u"Não é possível excluir o parceiro ACME LTDA, pois o mesmo esta vinculado a serviços!"_qs;
        QTest::newRow("primário") << 1 << false << u"EMPRESA é um parceiro de negócios primário, portanto não é possível excluí-lo."_qs;
        QTest::newRow("primário em uso") << 1 << true << u"Não é possível excluir o parceiro EMPRESA, pois o mesmo esta vinculado a serviços!"_qs;
        QTest::newRow("livre") << 6 << false << TFMDBMdiChild::MensagemExcluirPadrao;
    }
    void excluirParceiro()
    {
        QFETCH(int, parceiro);
        QFETCH(bool, emUso);
        QFETCH(QString, mensagem);
        // When emUso is true, service 10 moves to partner 1. For partner 1 without use, services
        // 11 and 12 move to partner 5, so only the primary guard can stop the delete. Partner 5 is
        // already in use through service 10.
        if (emUso)
            m_stand->exec(u"UPDATE TOS SET COD_CLIENTE = 1 WHERE CODIGO = 10"_qs);
        else if (parceiro == 1)
            m_stand->exec(u"UPDATE TOS SET COD_CLIENTE = 5 WHERE COD_CLIENTE = 1"_qs);
        ScriptedPresenter presenter;
        // A Yes answer lets partner 6 get past the standard confirmation and be deleted.
        presenter.setDefaultAnswer(mrYes);
        auto f = abrirJanela<TFMCliente>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QVERIFY(f->cdsCadastro->SelectByInc(parceiro));
        f->acnExcluir->trigger();
        // Only one message per case: either a guard's refusal or the confirmation, never both.
        QCOMPARE(presenter.count(), 1);
        QCOMPARE(presenter.last().text, mensagem);
        // Only partner 6 must be gone; the guarded partners stay.
        QCOMPARE(db(u"SELECT count(*) FROM TCLIENTE WHERE CODIGO = %1"_qs.arg(parceiro)).toInt(), parceiro == 6 ? 0 : 1);
    }

    // Service 10 is the product's structure (1234). It must be marked only by a save that
    // succeeded: 0 after the trigger rejects the save, 1 after the next save works.
    void estruturaSoDepoisDeGravar()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMProduto>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QVERIFY(!f->ExibirCampoCodigoPesquisa);
        QVERIFY(f->cdsCadastro->SelectByInc(1));
        f->acnEditar->trigger();
        f->cdsCadastro->fieldByName(u"REFERENCIA").setAsString(u"RECUSAR"_qs);
        f->acnGravar->trigger();
        QVERIFY(f->GravacaoFalhou());
        // coalesce turns an unset mark into 0, so "never reported" and "reported as 0" compare the
        // same.
        QCOMPARE(db(u"SELECT coalesce(COD_CONTROLE_ESTRUTURA, 0) FROM TOS WHERE CODIGO = 10"_qs).toInt(), 0);
        f->cdsCadastro->fieldByName(u"REFERENCIA").setAsString(u"OK"_qs);
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        QCOMPARE(db(u"SELECT coalesce(COD_CONTROLE_ESTRUTURA, 0) FROM TOS WHERE CODIGO = 10"_qs).toInt(), 1);
    }

    void grupoEEstruturaEscolhidos()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMProduto>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QVERIFY(f->cdsCadastro->SelectByInc(1));
        QString sql;
        int linhas = -1;
        // The lambda fills the group picker when it opens. It records the search SQL and the row
        // count so they can be checked after the dialog closes.
        testing::answerModal<TFMPesquisaBasica>([&](TFMPesquisaBasica& d) {
            d.edtPesquisa->setText(u"%"_qs);
            d.acnPesquisar->trigger();
            sql = static_cast<TPesquisa&>(d.Pesquisa()).CdsPesquisa().commandText();
            linhas = d.Pesquisa().GetTotalRegistros();
            d.acnOk->trigger();
            return true;
        });
        f->edtGrupo->button()->click();
        // The family filter 1 leaves only group 11 (CHAPAS); group 21 of family 2 is not offered.
        QVERIFY2(sql.contains(u"(COD_FAMILIA = 1)"_qs), qPrintable(sql));
        QCOMPARE(linhas, 1);
        QCOMPARE(f->cdsCadastro->fieldByName(u"COD_GRUPO").asInteger(), 11);
        QCOMPARE(f->edtGrupo->text(), u"CHAPAS"_qs);
        // Discards the group change so the structure checks start again from the saved record in
        // Browse.
        f->Cancelar();

        // the picker cancelled changes nothing; confirmed, it takes a service of quantity 1
        testing::answerModal<TFMPesquisaBasica>([](TFMPesquisaBasica&) { return false; });
        // A picker that returns false must leave the dataset in Browse with the structure
        // unchanged.
        f->edtOsEstrutura->button()->click();
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
        QCOMPARE(f->edtOsEstrutura->text(), u"ESTRUTURA X"_qs);
        testing::answerModal<TFMPesquisaBasica>([&](TFMPesquisaBasica& d) {
            d.edtPesquisa->setText(u"%"_qs);
            d.acnPesquisar->trigger();
            linhas = d.Pesquisa().GetTotalRegistros();
            // Service 11 is chosen by its CODIGO. The count of 2 covers services 10 and 11;
            // service 12, with quantity 5, is not offered.
            static_cast<TPesquisa&>(d.Pesquisa()).CdsPesquisa().locate(u"CODIGO"_qs, 11);
            d.acnOk->trigger();
            return true;
        });
        f->edtOsEstrutura->button()->click();
        QCOMPARE(linhas, 2); // not the lot of 5
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
        QCOMPARE(f->edtOsEstrutura->text(), u"ESTRUTURA Y"_qs);
        // On this path the field holds the chosen service's CODIGO (11), not its number 1235.
        QCOMPARE(f->cdsCadastro->fieldByName(u"N_OS_ESTRUTURA").asString(), u"11"_qs);
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        // Saving reports the new structure, so service 11 is the one marked.
        QCOMPARE(db(u"SELECT coalesce(COD_CONTROLE_ESTRUTURA, 0) FROM TOS WHERE CODIGO = 11"_qs).toInt(), 1);
    }

    void estruturaPelaPesquisaDeServicos()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMProduto>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QVERIFY(f->cdsCadastro->SelectByInc(1));
        // cancelled, the structure stays as it was
        testing::answerModal<TFMPesquisaProjeto>([](TFMPesquisaProjeto&) { return false; });
        f->edtEstrutura->button()->click();
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Browse);
        QCOMPARE(f->cdsCadastro->fieldByName(u"N_OS_ESTRUTURA").asString(), u"1234"_qs);

        QStringList oferecidos;
        testing::answerModal<TFMPesquisaProjeto>([&](TFMPesquisaProjeto& d) {
            d.acnPesquisar->trigger();
            // The service-number column is found by its header text rather than a fixed index.
            QTableView* lista = d.grdPesquisaServicoView->tableView();
            int coluna = -1;
            for (int c = 0; c < lista->model()->columnCount(); ++c)
                if (lista->model()->headerData(c, Qt::Horizontal).toString() == u"Serviço Nº"_qs)
                    coluna = c;
            int escolhida = -1;
            for (int r = 0; r < lista->model()->rowCount(); ++r) {
                oferecidos << lista->model()->index(r, coluna).data().toString();
                if (oferecidos.last() == u"1235"_qs)
                    escolhida = r;
            }
            // If 1235 is not offered, the dialog is cancelled, and the comparisons below then show
            // what was offered.
            if (escolhida < 0)
                return false;
            // The row is clicked before OK so the dialog's own current row is the one that gets
            // taken.
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(lista->model()->index(escolhida, coluna)).center());
            d.acnOk->trigger();
            return true;
        });
        f->edtEstrutura->button()->click();
        // Sorting removes any dependence on the grid's row order.
        oferecidos.sort();
        QCOMPARE(oferecidos, (QStringList{u"1234"_qs, u"1235"_qs})); // not the lot of 5
        QCOMPARE(f->cdsCadastro->state(), DataSetState::Edit);
        QCOMPARE(f->edtEstrutura->text(), u"1235"_qs);
        QCOMPARE(f->edtOsEstrutura->text(), u"ESTRUTURA Y"_qs);
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        // The saved product keeps both the service number and its title.
        QCOMPARE(db(u"SELECT N_OS_ESTRUTURA || ' ' || OS_ESTRUTURA FROM TPRODUTO WHERE CODIGO = 1"_qs).toString(), u"1235 ESTRUTURA Y"_qs);
        QCOMPARE(db(u"SELECT coalesce(COD_CONTROLE_ESTRUTURA, 0) FROM TOS WHERE CODIGO = 11"_qs).toInt(), 1);
    }
};

// QTEST_MAIN creates the application and runs each test slot between init() and cleanup(). The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFMCliente)
#include "tst_fmcliente.moc"

// The exception days end to end against the stand-in: line codes within the set, a reversed
// line kept for correction, the OEE guards that undo only the refused change, and the server's
// copy of a set shown by its code.

#include "RecordWindows.h"
#include "RegisterTyping.h"
#include "RegistersStandIn.h"

#include "DataSetModel.h"
#include "Field.h"
#include "Guard.h"
#include "ScriptedPresenter.h"
#include "UFMDiasExcecao.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridNavigator.h"

#include <QApplication>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using mv::data::DataSetState;

namespace {

// Set 1 "FERIADOS 2025" with its line 1 "FERIADO" already used in an OEE calculation; set 2 free.
const char* const kLinhas = R"(
    INSERT INTO TTURNOMQ (COD_EMPRESA, CODIGO, DESCRICAO, CONTROLETURNO) VALUES (1, 1, 'TURNO A', 1);
    INSERT INTO TDIAS_EXCECAO (COD_EMPRESA, CODIGO, DESCRICAO, COD_TURNOMQ, TIPO_EXCECAO, INATIVO) VALUES
      (1, 1, 'FERIADOS 2025', 1, 0, 0), (1, 2, 'PARADAS', 1, 1, 0);
    INSERT INTO TDIAS_EXCECAODET (COD_EMPRESA, COD_DIAS_EXCECAO, CODIGO, DT_INICIO, DT_FIM, DESCRICAO) VALUES
      (1, 1, 1, '2025-12-25 00:00:00', '2025-12-25 23:59:00', 'FERIADO'),
      (1, 1, 2, '2025-12-31 00:00:00', '2025-12-31 23:59:00', 'VÉSPERA'),
      (1, 2, 1, '2026-01-10 00:00:00', '2026-01-10 12:00:00', 'MANUTENÇÃO'),
      (1, 2, 2, '2026-01-11 00:00:00', '2026-01-11 12:00:00', 'LIMPEZA');
    INSERT INTO TOEE_USO_DIA_EXC (COD_DIAS_EXCECAO, COD_LINHA) VALUES (1, 1);
)";

// The refusal expected whenever a change touches line "FERIADO" of set 1, the line listed in
// TOEE_USO_DIA_EXC; both the cell edit and the change of the set's kind must show exactly this
// text.
const QString kUsadaNoOEE = QStringLiteral("Não foi possivel alterar o registro \"FERIADO\", pois ja foi utilizado na formação do OEE.");

} // namespace

// init opens a fresh TFMDiasExcecao on a fresh database for every test, and cleanup destroys the
// window before the database it reads from.
class TestFMDiasExcecao : public QObject {
    Q_OBJECT

    std::unique_ptr<RegistersStandIn> m_stand;
    // One window per test, shared by the test slot and the helpers below.
    std::unique_ptr<TFMDiasExcecao> f;

    // The Qt view inside the detail grid's active table view, where lines are typed and read.
    QTableView* tabela() const { return f->grdDiaExcecaoDet->activeTableView()->tableView(); }

    // Presses a grid navigator button with the mouse, as a user would, after checking it is shown
    // and enabled; a hidden or disabled button makes the helper fail and return without clicking.
    void clicar(mv::NavigatorButton* b)
    {
        QToolButton* t = b->toolButton();
        QVERIFY(t->isVisible() && t->isEnabled());
        QTest::mouseClick(t, Qt::LeftButton, {}, t->rect().center());
    }

    // Adds one detail line through the grid's add button and types start, end and description into
    // the row the data set reports as current, so it works whatever number of lines is already
    // shown.
    void novaLinha(const QString& inicio, const QString& fim, const QString& descricao)
    {
        clicar(f->grdDiaExcecaoDet->activeTableView()->BotaoAdicionar());
        // The add button must leave the detail data set inserting before anything is typed.
        QCOMPARE(f->cdsDiaExcecaoDet->state(), DataSetState::Insert);
        const int linha = f->cdsDiaExcecaoDet->currentDisplayRow();
        digitar(tabela(), linha, QStringLiteral("DT_INICIO"), inicio);
        digitar(tabela(), linha, QStringLiteral("DT_FIM"), fim);
        digitar(tabela(), linha, QStringLiteral("DESCRICAO"), descricao);
    }

private Q_SLOTS:
    void init()
    {
        m_stand = std::make_unique<RegistersStandIn>(QString::fromUtf8(kLinhas));
        f = abrirJanela<TFMDiasExcecao>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
    }
    void cleanup()
    {
        f.reset();
        m_stand.reset();
    }

    // A new set starts as kind 0 with its first radio button checked and a creation date filled
    // in. Its first saved line gets code 1 and two lines added in one later edit get 2 and 3:
    // codes count within the set, not across sets, and descriptions are stored upper-cased.
    void novoConjuntoNumeraSuasLinhas()
    {
        ScriptedPresenter presenter;
        f->acnNovo->trigger();
        QCOMPARE(f->cdsCadastro->fieldByName(u"TIPO_EXCECAO").asInteger(), 0);
        QVERIFY(f->rgpTipoExcecao->button(0)->isChecked());
        QVERIFY(!f->cdsCadastro->fieldByName(u"DT_CRIACAO").isNull());
        QTest::keyClicks(f->edtDescricao, u"natal"_qs);
        // The shift is set on the field directly, without its look-up; shift 1 comes from kLinhas.
        f->cdsCadastro->fieldByName(u"COD_TURNOMQ").setAsInteger(1);
        novaLinha(u"24/12/2026 00:00"_qs, u"24/12/2026 23:59"_qs, u"vespera"_qs);
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        const int codigo = f->cdsCadastro->fieldByName(u"CODIGO").asInteger();
        f->acnEditar->trigger();
        // two lines typed one after the other in one edit
        novaLinha(u"25/12/2026 00:00"_qs, u"25/12/2026 23:59"_qs, u"natal"_qs);
        novaLinha(u"26/12/2026 00:00"_qs, u"26/12/2026 12:00"_qs, u"recesso"_qs);
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        // group_concat over a sub-query ordered by CODIGO turns the set's lines into one string
        // such as "1 VESPERA,2 NATAL,3 RECESSO", compared in one step.
        QCOMPARE(m_stand->scalar(u"SELECT group_concat(CODIGO || ' ' || DESCRICAO, ',') FROM (SELECT * FROM TDIAS_EXCECAODET "
                                 "WHERE COD_DIAS_EXCECAO = %1 ORDER BY CODIGO)"_qs.arg(codigo)).toString(),
                 u"1 VESPERA,2 NATAL,3 RECESSO"_qs);
    }

    void linhaInvertidaFicaParaCorrecao()
    {
        ScriptedPresenter presenter;
        QVERIFY(f->cdsCadastro->SelectByInc(2));
        f->acnEditar->trigger();
        novaLinha(u"20/01/2026 12:00"_qs, u"20/01/2026 08:00"_qs, u"errada"_qs);
        f->acnGravar->trigger();
        QVERIFY(f->GravacaoFalhou());
        QCOMPARE(presenter.last().text, TFMDiasExcecao::MensagemDatas);
        QCOMPARE(f->cdsDiaExcecaoDet->state(), DataSetState::Insert);
        const int linha = f->cdsDiaExcecaoDet->currentDisplayRow();
        digitar(tabela(), linha, QStringLiteral("DT_FIM"), u"20/01/2026 18:00"_qs);
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        QCOMPARE(m_stand->scalar(u"SELECT CODIGO FROM TDIAS_EXCECAODET WHERE COD_DIAS_EXCECAO = 2 AND DESCRICAO = 'ERRADA'"_qs).toInt(), 3);
    }

    void linhaUsadaNoOEENaoMudaENemApagaAsOutras()
    {
        ScriptedPresenter presenter;
        QVERIFY(f->cdsCadastro->SelectByInc(1));
        f->acnEditar->trigger();
        novaLinha(u"01/01/2026 00:00"_qs, u"01/01/2026 23:59"_qs, u"ano novo"_qs);
        // A row still being inserted is added to recordCount only in that state, so the total is 3
        // whether or not it is already counted: two seeded lines plus the new one.
        QCOMPARE(f->cdsDiaExcecaoDet->recordCount() + (f->cdsDiaExcecaoDet->state() == DataSetState::Insert ? 1 : 0), 3);
        // the used line: its edit is refused, the new line stays as typed
        presenter.clear();
        digitar(tabela(), 0, QStringLiteral("DT_INICIO"), u"20/12/2025 00:00"_qs);
        QCOMPARE(presenter.last().text, kUsadaNoOEE);
        // Only the date part is compared: the cell must still show the start the edit tried to
        // replace.
        QCOMPARE(celula(tabela(), 0, QStringLiteral("DT_INICIO")).left(10), u"25/12/2025"_qs);
        QCOMPARE(celula(tabela(), 2, QStringLiteral("DESCRICAO")), u"ANO NOVO"_qs);
        // nor is it deleted
        presenter.clear();
        presenter.setDefaultAnswer(mrYes);
        QTest::mouseClick(tabela()->viewport(), Qt::LeftButton, {},
                          tabela()->visualRect(tabela()->model()->index(0, colunaDe(tabela(), QStringLiteral("DESCRICAO")))).center());
        QCOMPARE(f->cdsDiaExcecaoDet->fieldByName(u"CODIGO").asInteger(), 1);
        clicar(f->grdDiaExcecaoDet->activeTableView()->BotaoExcluir());
        QVERIFY2(presenter.texts().contains(u"Não foi possivel excluir o registro \"FERIADO\", pois ja foi utilizado na formação do OEE."_qs),
                 qPrintable(presenter.texts().join(u'|')));
        QCOMPARE(f->cdsDiaExcecaoDet->recordCount(), 3);
        // The default yes is withdrawn, so no later question is answered automatically.
        presenter.setDefaultAnswer(std::nullopt);
        // nor may the set change its kind
        presenter.clear();
        QRadioButton* disponivel = f->rgpTipoExcecao->button(1);
        // A mouse click near the radio button's left edge at mid height, so the change goes
        // through the widget as a user's would.
        QTest::mouseClick(disponivel, Qt::LeftButton, {}, QPoint(8, disponivel->height() / 2));
        QCOMPARE(presenter.last().text, kUsadaNoOEE);
        QCOMPARE(f->cdsCadastro->fieldByName(u"TIPO_EXCECAO").asInteger(), 0);
        QVERIFY(!disponivel->isChecked());
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        QCOMPARE(m_stand->scalar(u"SELECT group_concat(CODIGO || ' ' || DESCRICAO, ',') FROM (SELECT * FROM TDIAS_EXCECAODET "
                                 "WHERE COD_DIAS_EXCECAO = 1 ORDER BY CODIGO)"_qs).toString(),
                 u"1 FERIADO,2 VÉSPERA,3 ANO NOVO"_qs);
        // The stored start is compared by its first ten characters, the date part.
        QCOMPARE(m_stand->scalar(u"SELECT DT_INICIO FROM TDIAS_EXCECAODET WHERE COD_DIAS_EXCECAO = 1 AND CODIGO = 1"_qs).toString().left(10),
                 u"2025-12-25"_qs);
    }

    // Deleting set 1 shows exactly one text, the refusal naming the set, and the set stays in the
    // table.
    void conjuntoUsadoNoOEENaoEExcluido()
    {
        ScriptedPresenter presenter;
        QVERIFY(f->cdsCadastro->SelectByInc(1));
        f->acnExcluir->trigger();
        QCOMPARE(presenter.count(), 1);
        QCOMPARE(presenter.last().text, u"O cadastro de dias de exceção \"FERIADOS 2025\" não pode ser excluido, pois possuem registros "
                                        "que ja foram utilizados na formação do OEE."_qs);
        QCOMPARE(m_stand->scalar(u"SELECT count(*) FROM TDIAS_EXCECAO WHERE CODIGO = 1"_qs).toInt(), 1);
    }

    // On set 2 the last line, code 2, is deleted, and a line added in the same edit gets code 3
    // rather than 2: a code freed by a delete is not handed out again, so the saved codes are 1
    // and 3.
    void linhaNovaContaAsExcluidas()
    {
        ScriptedPresenter presenter;
        presenter.setDefaultAnswer(mrYes);
        QVERIFY(f->cdsCadastro->SelectByInc(2));
        f->acnEditar->trigger();
        f->cdsDiaExcecaoDet->last();
        clicar(f->grdDiaExcecaoDet->activeTableView()->BotaoExcluir());
        QCOMPARE(f->cdsDiaExcecaoDet->recordCount(), 1);
        novaLinha(u"12/01/2026 00:00"_qs, u"12/01/2026 12:00"_qs, u"nova"_qs);
        QCOMPARE(f->cdsDiaExcecaoDet->fieldByName(u"CODIGO").asInteger(), 3);
        f->acnGravar->trigger();
        QVERIFY2(!f->GravacaoFalhou(), qPrintable(presenter.texts().join(u'|')));
        QCOMPARE(m_stand->scalar(u"SELECT group_concat(CODIGO, ',') FROM (SELECT CODIGO FROM TDIAS_EXCECAODET WHERE COD_DIAS_EXCECAO = 2 "
                                 "ORDER BY CODIGO)"_qs).toString(),
                 u"1,3"_qs);
    }

    // Duplicating a set never saved does nothing and asks nothing. On set 2 one yes answers the
    // question; afterwards the window is unlocked and shows the copy, with a new code above 2, the
    // same description and both lines, which the database also holds under the new code.
    void duplicarMostraACopia()
    {
        ScriptedPresenter presenter;
        // never saved: nothing, no question
        f->acnNovo->trigger();
        f->DuplicarDiaExcecao();
        QCOMPARE(presenter.count(), 0);
        // Cancelar drops the unsaved new set before moving to set 2.
        f->Cancelar();
        QVERIFY(f->cdsCadastro->SelectByInc(2));
        presenter.enqueue(mrYes);
        f->acnDuplicar->trigger();
        QCOMPARE(presenter.last().text, u"Deseja realmente duplicar o registro selecionado?"_qs);
        QVERIFY(!f->Locked());
        const int copia = f->cdsCadastro->fieldByName(u"CODIGO").asInteger();
        QVERIFY(copia > 2);
        QCOMPARE(f->edtDescricao->text(), u"PARADAS"_qs);
        QCOMPARE(f->cdsDiaExcecaoDet->recordCount(), 2);
        QCOMPARE(m_stand->scalar(u"SELECT count(*) FROM TDIAS_EXCECAODET WHERE COD_DIAS_EXCECAO = %1"_qs.arg(copia)).toInt(), 2);
    }
};

QTEST_MAIN(TestFMDiasExcecao)
#include "tst_fmdiasexcecao.moc"

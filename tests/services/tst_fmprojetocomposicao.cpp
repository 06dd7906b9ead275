// The "Composição" page of the service editor as a planner uses it, over the demo data: the
// process grid's group and resource columns chosen with the keyboard and the list, saved and
// found again; the "Processo" panel; a cell of the order grid reaching the Gantt at once; a
// blank description typed in the Gantt's tree; the check-box, masked and navigator columns; a
// demo time log corrected through "Alterar Andamento".

#include "DBEdit.h"
#include "DBTimeEdit.h"
#include "DBLookupComboBox.h"
#include "DataSetModel.h"
#include "Field.h"
#include "GanttTreeView.h"
#include "LayoutControl.h"
#include "ModalAnswer.h"
#include "ProjetoAndamento.h"
#include "ProjetoCabecalho.h"
#include "ProgramLook.h"
#include "ProjetoJanelas.h"
#include "ProjetoPainelProcesso.h"
#include "RegistroServicos.h"
#include "ScriptedPresenter.h"
#include "StandInServer.h"
#include "UDMClient.h"
#include "UFMAlterarAndamento.h"
#include "UFMProjeto.h"
#include "Zarvik.Melvane.Gantt.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridNavigator.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyleOptionGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

namespace {

TFMProjeto* abrir(const QString& parametro)
{
    return AbrirJanelaProjeto(parametro, {1400, 900}, true);
}

QTableView* tabela(TMvGrid* grade)
{
    return grade->activeTableView()->tableView();
}

int coluna(QTableView* t, const char* campo)
{
    for (int c = 0; c < t->model()->columnCount(); ++c)
        if (t->model()->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString()
            == QLatin1String(campo))
            return c;
    return -1;
}

/// The cell of the grid's current row in the column of `campo`, scrolled into view.
QModelIndex celula(QTableView* t, const char* campo)
{
    const int c = coluna(t, campo);
    const QModelIndex i = t->model()->index(qMax(0, t->currentIndex().row()), c);
    t->scrollTo(i);
    return i;
}

void clicar(QTableView* t, const QModelIndex& i)
{
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(i).center());
}

/// Opens the cell's editor with F2, the key a planner uses.
QWidget* editar(QTableView* t, const QModelIndex& i)
{
    clicar(t, i);
    QTest::keyClick(t, Qt::Key_F2);
    return t->indexWidget(i) ? t->indexWidget(i) : QApplication::focusWidget();
}

QString texto(QTableView* t, const char* campo)
{
    return celula(t, campo).data().toString();
}

/// Picks the list row with that text in an open combo box, with the mouse.
bool escolherNaLista(QComboBox* combo, const QString& item)
{
    combo->setFocus();
    // A data-aware box opens on the press that puts its record in edit state.
    if (qobject_cast<mv::DBLookupComboBox*>(combo))
        QTest::mousePress(combo, Qt::LeftButton);
    else
        combo->showPopup();
    if (!QTest::qWaitFor([combo] { return combo->view()->isVisible(); }, 2000))
        return false;
    QAbstractItemView* lista = combo->view();
    for (int r = 0; r < combo->count(); ++r) {
        if (combo->itemText(r) == item) {
            const QModelIndex i = lista->model()->index(r, combo->modelColumn());
            lista->scrollTo(i);
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(i).center());
            return true;
        }
    }
    return false;
}

QStringList itens(QComboBox* combo)
{
    QStringList r;
    for (int i = 0; i < combo->count(); ++i)
        r << combo->itemText(i);
    return r;
}

} // namespace

class TestFMProjetoComposicao : public QObject {
    Q_OBJECT
    std::unique_ptr<StandInServer> m_stand;
    std::unique_ptr<ProgramLook> m_look;

private Q_SLOTS:
    void initTestCase()
    {
        RegistrarJanelasServicos();
        m_look = std::make_unique<ProgramLook>();
    }
    void cleanupTestCase() { m_look.reset(); }
    void init()
    {
        m_stand = IniciarDemoProjeto();
        QVERIFY(m_stand);
    }
    void cleanup() { EncerrarDemoProjeto(m_stand); }

    void grupoERecursoEscolhidosNaGradeGravadosEReabertos();
    void painelProcesso();
    void celulaDaGradeDeOssChegaAoGantt();
    void descricaoEmBrancoNoGantt();
    void detalhesDaComposicao();
    void alterarAndamentoCorrigeUmApontamentoDaDemo();
};

void TestFMProjetoComposicao::grupoERecursoEscolhidosNaGradeGravadosEReabertos()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109|002|103"));
    QVERIFY(w);
    TProjetoController& c = *w->Controller();
    QCOMPARE(c.cdsProcesso->fieldByName(u"CODIGO").asInteger(), 103);
    QTableView* t = tabela(w->grdProcessos);
    // The visible columns are the look-ups, by name.
    for (const char* campo : {"COD_TP_SERVICO", "COD_MAQUINA"})
        QVERIFY2(!t->isColumnHidden(coluna(t, campo)), campo);
    for (const char* campo : {"TIPOSERVICO", "MAQUINA"})
        QVERIFY2(t->isColumnHidden(coluna(t, campo)), campo);
    QCOMPARE(t->model()->headerData(coluna(t, "COD_TP_SERVICO"), Qt::Horizontal).toString(), u"Grupo de recurso"_qs);
    QCOMPARE(t->model()->headerData(coluna(t, "COD_MAQUINA"), Qt::Horizontal).toString(), u"Recurso"_qs);
    QCOMPARE(texto(t, "COD_TP_SERVICO"), u"FRESAMENTO"_qs);
    QCOMPARE(texto(t, "COD_MAQUINA"), u"FRESADORA CONVENCIONAL"_qs);

    w->acnEditar->trigger();
    // The group with the keyboard: F2, the first letters, Enter.
    auto* grupo = qobject_cast<QComboBox*>(editar(t, celula(t, "COD_TP_SERVICO")));
    QVERIFY(grupo);
    QTest::keyClicks(grupo, QStringLiteral("TOR"));
    QTest::keyClick(grupo, Qt::Key_Return);
    QTRY_COMPARE(c.cdsProcesso->fieldByName(u"COD_TP_SERVICO").asInteger(), 4);
    QVERIFY(c.cdsProcesso->fieldByName(u"COD_MAQUINA").isNull()); // a new group clears the resource
    QCOMPARE(texto(t, "COD_TP_SERVICO"), u"TORNEAMENTO"_qs);
    QCOMPARE(texto(t, "COD_MAQUINA"), QString());

    // The resource from the open list: only those serving the group (one through an alternative).
    auto* recurso = qobject_cast<QComboBox*>(editar(t, celula(t, "COD_MAQUINA")));
    QVERIFY(recurso);
    QCOMPARE(itens(recurso), QStringList({u"TORNO CNC 01"_qs, u"TORNO CNC 02"_qs, u"CENTRO DE USINAGEM 01"_qs}));
    QVERIFY(escolherNaLista(recurso, u"TORNO CNC 01"_qs));
    QTRY_COMPARE(c.cdsProcesso->fieldByName(u"COD_MAQUINA").asInteger(), 1);
    QCOMPARE(texto(t, "COD_MAQUINA"), u"TORNO CNC 01"_qs);
    QCOMPARE(c.cdsRecurso->filter(), u"INATIVO = 0"_qs); // the list is whole again

    // The wheel over an open editor closes it and leaves the value alone.
    recurso = qobject_cast<QComboBox*>(editar(t, celula(t, "COD_MAQUINA")));
    QVERIFY(recurso);
    QWheelEvent roda(QPointF(5, 5), recurso->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(recurso, &roda);
    QTRY_VERIFY(!t->viewport()->findChild<QComboBox*>());
    QCOMPARE(c.cdsProcesso->fieldByName(u"COD_MAQUINA").asInteger(), 1);

    w->acnGravar->trigger();
    QCOMPARE(presenter.texts(), QStringList());
    QVERIFY(!w->GravacaoFalhou());
    QCOMPARE(m_stand->scalar(u"SELECT COD_TP_SERVICO || '/' || TIPOSERVICO || '/' || COD_MAQUINA || '/' || MAQUINA "
                             "FROM TPRO_PRO WHERE CODIGO = 103"_qs),
             QVariant(u"4/TORNEAMENTO/1/TORNO CNC 01"_qs));
    QVERIFY(w->Fechar());
    delete w.data();

    QPointer<TFMProjeto> outra = abrir(QStringLiteral("109|002|103"));
    QVERIFY(outra);
    QTableView* t2 = tabela(outra->grdProcessos);
    QCOMPARE(texto(t2, "COD_TP_SERVICO"), u"TORNEAMENTO"_qs);
    QCOMPARE(texto(t2, "COD_MAQUINA"), u"TORNO CNC 01"_qs);

    // No group, no resource editor.
    outra->acnEditar->trigger();
    TProjetoController& d = *outra->Controller();
    d.cdsProcesso->edit();
    d.cdsProcesso->fieldByName(u"COD_TP_SERVICO").clear();
    d.cdsProcesso->post();
    editar(t2, celula(t2, "COD_MAQUINA"));
    QVERIFY(!t2->viewport()->findChild<QComboBox*>());
}

void TestFMProjetoComposicao::painelProcesso()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109|002|103"));
    QVERIFY(w);
    TProjetoController& c = *w->Controller();
    QVERIFY(w->grpProcesso && w->pnlProcesso);
    QVERIFY(w->grpProcesso->isVisibleTo(w));
    TPainelProcesso& p = *w->pnlProcesso;
    QCOMPARE(p.cbGrupoRecurso->currentText(), u"FRESAMENTO"_qs);
    QCOMPARE(p.cbRecurso->currentText(), u"FRESADORA CONVENCIONAL"_qs);
    QCOMPARE(itens(p.cbRecurso), QStringList({u"CENTRO DE USINAGEM 01"_qs, u"FRESADORA CONVENCIONAL"_qs,
                                            u"CENTRO DE USINAGEM VERTICAL 5 EIXOS NOVO"_qs}));
    QVERIFY(!p.edtTempoSetup->inputMask().isEmpty());
    QCOMPARE(p.edtTempoOperacao->inputMask(), p.edtTempoSetup->inputMask());
    QCOMPARE(p.edtTempoSetup->text(), u"01:00:00"_qs);

    w->acnEditar->trigger();
    // The group box with the keyboard: the first letters pick the group.
    p.cbGrupoRecurso->setFocus();
    QTest::mouseClick(p.cbGrupoRecurso, Qt::LeftButton);
    p.cbGrupoRecurso->hidePopup();
    QTest::keyClicks(p.cbGrupoRecurso, QStringLiteral("SOL"));
    QTRY_COMPARE(c.cdsProcesso->fieldByName(u"COD_TP_SERVICO").asInteger(), 6);
    QVERIFY(c.cdsProcesso->fieldByName(u"COD_MAQUINA").isNull());
    QCOMPARE(itens(p.cbRecurso), QStringList({u"SOLDA MIG 01"_qs}));
    // The grid's own list keeps every resource.
    QCOMPARE(c.cdsRecurso->filter(), u"INATIVO = 0"_qs);
    w->acnGravar->trigger();
    QCOMPARE(presenter.texts(), QStringList());
    QCOMPARE(m_stand->scalar(u"SELECT TIPOSERVICO || '/' || coalesce(MAQUINA, '-') FROM TPRO_PRO WHERE CODIGO = 103"_qs),
             QVariant(u"SOLDA/-"_qs));

    // An outsourced process shows its own panel instead.
    QVERIFY(c.cdsEtapa->locate(QStringLiteral("CODIGO"), 4));
    QCOMPARE(c.cdsProcesso->fieldByName(u"COD_TP_SERVICO").asInteger(), 1);
    QTRY_VERIFY(!w->grpProcesso->isVisibleTo(w));
}

void TestFMProjetoComposicao::celulaDaGradeDeOssChegaAoGantt()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109|003"));
    QVERIFY(w);
    TProjetoController& c = *w->Controller();
    w->acnEditar->trigger();
    w->PageControl1->setItemIndex(1);
    QTableView* t = tabela(w->grdEtapas);
    auto* editor = qobject_cast<QLineEdit*>(editar(t, celula(t, "SUBTITULO")));
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("PINOS EXTRATORES"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Posted at once: the order and the Gantt's tree show it while the row stays focused.
    QTRY_COMPARE(c.cdsEtapa->fieldByName(u"SUBTITULO").asString(), u"PINOS EXTRATORES"_qs);
    QCOMPARE(c.cdsEtapa->state(), mv::data::DataSetState::Browse);
    QCOMPARE(c.cdsEtapa->fieldByName(u"CODIGO").asInteger(), 3);
    QAbstractItemModel* arvore = w->ganttEtapas->GetTreeList()->model();
    QStringList descricoes;
    for (int r = 0; r < arvore->rowCount(); ++r)
        descricoes << arvore->index(r, 1).data().toString();
    QVERIFY2(descricoes.contains(u"PINOS EXTRATORES"_qs), qPrintable(descricoes.join(u'|')));
    QCOMPARE(presenter.texts(), QStringList());
}

void TestFMProjetoComposicao::descricaoEmBrancoNoGantt()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109|003"));
    QVERIFY(w);
    TProjetoController& c = *w->Controller();
    w->acnEditar->trigger();
    w->PageControl1->setItemIndex(0);
    mv::gantt::GanttTreeView* arvore = w->ganttEtapas->GetTreeList();
    int linha = -1;
    for (int r = 0; r < arvore->model()->rowCount(); ++r)
        if (arvore->model()->index(r, 1).data().toString() == QLatin1String("EXTRATORES"))
            linha = r;
    QVERIFY(linha >= 0);
    const QModelIndex i = arvore->model()->index(linha, 1);
    arvore->scrollTo(i);
    QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {}, arvore->visualRect(i).center());
    QTest::keyClick(arvore, Qt::Key_F2);
    if (!arvore->indexWidget(i)) // a double click, as the other way in
        QTest::mouseDClick(arvore->viewport(), Qt::LeftButton, {}, arvore->visualRect(i).center());
    auto* editor = qobject_cast<QLineEdit*>(arvore->indexWidget(i) ? arvore->indexWidget(i) : QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, QStringLiteral("  "));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(50);
    // The description stays as typed (no made-up text); the save refuses it and keeps the edit.
    QVERIFY(c.cdsEtapa->locate(QStringLiteral("CODIGO"), 3));
    QCOMPARE(c.cdsEtapa->fieldByName(u"SUBTITULO").asString().trimmed(), QString());
    w->acnGravar->trigger();
    QVERIFY(w->GravacaoFalhou());
    QVERIFY(presenter.count() > 0);
    QCOMPARE(m_stand->scalar(u"SELECT SUBTITULO FROM TOS_AUX WHERE COD_OS = 109 AND CODIGO = 3"_qs).toString(),
             u"EXTRATORES"_qs);
}

void TestFMProjetoComposicao::alterarAndamentoCorrigeUmApontamentoDaDemo()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("104|001|10"));
    QVERIFY(w);
    TProjetoController& c = *w->Controller();
    QCOMPARE(c.cdsProcesso->fieldByName(u"CODIGO").asInteger(), 10);

    // The group opens on a click at its box and shows the logs: setup, production, maintenance.
    TPainelAndamento* painel = w->pnlAndamento;
    QStyleOptionGroupBox opcao;
    opcao.initFrom(painel);
    opcao.text = painel->title();
    opcao.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    opcao.features = QStyleOptionFrame::None;
    const QRect caixa = painel->style()->subControlRect(QStyle::CC_GroupBox, &opcao, QStyle::SC_GroupBoxCheckBox, painel);
    QTest::mouseClick(painel, Qt::LeftButton, {}, caixa.center());
    QTRY_VERIFY(painel->isChecked());
    QTableView* logs = tabela(painel->grdAndamento);
    QTRY_COMPARE(logs->model()->rowCount(), 3);
    // the group is low: the second log is scrolled to, as a user would
    const QModelIndex segundo = logs->model()->index(1, coluna(logs, "FUNCIONARIO"));
    logs->scrollTo(segundo);
    clicar(logs, segundo);
    QCOMPARE(c.cdsAndamento->fieldByName(u"CODIGO").asInteger(), 4);

    // The production log ends an hour later: 6.5 hours, and the process's realized hours follow.
    bool mostrado = false;
    testing::answerModal<TFMAlterarAndamento>([&](TFMAlterarAndamento& d) {
        mostrado = true;
        d.edtHoraFim->setFocus();
        d.edtHoraFim->setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(d.edtHoraFim, QStringLiteral("13"));
        return true;
    });
    mv::NavigatorButton* botao = nullptr;
    mv::GridNavigator* nav = painel->grdAndamentoView->navigator();
    for (int b = 0; nav->customButton(b); ++b)
        if (nav->customButton(b)->hint() == u"Alterar Andamento"_qs)
            botao = nav->customButton(b);
    QVERIFY(botao);
    // The correction is offered only while the service is being edited.
    QTRY_VERIFY(!botao->enabled());
    w->acnEditar->trigger();
    QTRY_VERIFY(botao->enabled());
    QTest::mouseClick(botao->toolButton(), Qt::LeftButton);
    QTRY_VERIFY(mostrado);
    QCOMPARE(presenter.texts(), QStringList());
    QCOMPARE(m_stand->scalar(u"SELECT TOTAL_HS FROM TCTRL_PH WHERE CODIGO = 4"_qs).toDouble(), 6.5);
    // the demo's production logs hold stop reason 0, so the figure survives the correction
    QCOMPARE(m_stand->scalar(u"SELECT HS_REALIZADAS FROM TPRO_PRO WHERE CODIGO = 10"_qs).toDouble(), 6.5);
    QCOMPARE(c.cdsAndamento->changeCount(), 0);
    QCOMPARE(c.cdsAndamento->fieldByName(u"TOTAL_HS").asFloat(), 6.5);
}

void TestFMProjetoComposicao::detalhesDaComposicao()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109|002|103"));
    QVERIFY(w);
    TProjetoController& c = *w->Controller();

    // Field labels are the fields' own; the grids have their captions.
    QCOMPARE(c.cdsEtapa->fieldByName(u"QTDE_UN").displayLabel(), u"Quantidade"_qs);
    QCOMPARE(c.cdsEtapa->fieldByName(u"QTDE_PECAS").displayLabel(), u"Quantidade"_qs);
    QCOMPARE(c.cdsProcesso->fieldByName(u"HR_ESTIMADAS_UNI").displayLabel(), u"Tempo de operação"_qs);
    QTableView* etapas = tabela(w->grdEtapas);
    QTableView* processos = tabela(w->grdProcessos);
    QCOMPARE(etapas->model()->headerData(coluna(etapas, "QTDE_UN"), Qt::Horizontal).toString(), u"Qtde. Uni."_qs);
    QCOMPARE(etapas->model()->headerData(coluna(etapas, "QTDE_PECAS"), Qt::Horizontal).toString(), u"Qtde. Total"_qs);
    QCOMPARE(processos->model()->headerData(coluna(processos, "HR_ESTIMADAS_UNI"), Qt::Horizontal).toString(),
             u"Tempo unitário"_qs);
    QCOMPARE(processos->model()->headerData(coluna(processos, "TRAVAR_HR_TOTAL"), Qt::Horizontal).toString(),
             u"Tempo por lote"_qs);

    // The process navigator shows pictures, not the buttons' names; the order grid has its import button.
    mv::GridNavigator* nav = w->grdProcessos->activeTableView()->navigator();
    QCOMPARE(nav->customButton(0)->hint(), u"MoverCima"_qs);
    QCOMPARE(nav->customButton(1)->hint(), u"MoverBaixo"_qs);
    for (int b : {0, 1}) {
        QCOMPARE(nav->customButton(b)->toolButton()->text(), QString());
        QVERIFY(!nav->customButton(b)->toolButton()->icon().isNull());
    }
    mv::GridNavigator* navEtapas = w->grdEtapas->activeTableView()->navigator();
    QCOMPARE(navEtapas->customButton(0)->hint(), u"ImportaComposicaoDesenho"_qs);
    QVERIFY(!navEtapas->customButton(0)->enabled());

    w->acnEditar->trigger();
    // An empty quantity becomes 1 on leaving it.
    w->edtQuantidade->setFocus();
    w->edtQuantidade->clear();
    w->Cabecalho->edtTitulo->setFocus();
    QTRY_COMPARE(w->edtQuantidade->text(), u"1"_qs);

    // "Tempo por lote" and "Finalizado" are boxes a click toggles; the lot flag recomputes the times.
    QCOMPARE(c.cdsProcesso->fieldByName(u"TRAVAR_HR_TOTAL").asInteger(), 0);
    const double unitario = c.cdsProcesso->fieldByName(u"HR_ESTIMADAS_UNI").asFloat();
    clicar(processos, celula(processos, "TRAVAR_HR_TOTAL"));
    QCOMPARE(c.cdsProcesso->fieldByName(u"TRAVAR_HR_TOTAL").asInteger(), 1);
    QCOMPARE(c.cdsProcesso->fieldByName(u"HR_ESTIMADAS").asFloat(), 1.0 + unitario); // setup 01:00:00 + one batch
    clicar(processos, celula(processos, "FINALIZADO"));
    QCOMPARE(c.cdsProcesso->fieldByName(u"FINALIZADO").asInteger(), 1);
    clicar(processos, celula(processos, "FINALIZADO"));
    QCOMPARE(c.cdsProcesso->fieldByName(u"FINALIZADO").asInteger(), 0);

    // The planned start is typed through its mask.
    auto* inicio = qobject_cast<QLineEdit*>(editar(etapas, celula(etapas, "DT_INICIO_PRESVISTO")));
    QVERIFY(inicio);
    QVERIFY(!inicio->inputMask().isEmpty());
    inicio->selectAll();
    QTest::keyClicks(inicio, QStringLiteral("010227"));
    QTest::keyClick(inicio, Qt::Key_Return);
    QTRY_COMPARE(c.cdsEtapa->fieldByName(u"DT_INICIO_PRESVISTO").asDateTime().date(), QDate(2027, 2, 1));

    // An order added and removed before any save leaves nothing for the server to remove.
    c.cdsEtapa->append();
    c.cdsEtapa->fieldByName(u"SUBTITULO").setValue(u"PROVISÓRIA"_qs);
    c.cdsEtapa->post();
    const int codigo = c.cdsEtapa->fieldByName(u"CODIGO").asInteger();
    // The "Excluir" the grid shows (the navigator's own standard one stays hidden).
    QToolButton* excluir = nullptr;
    for (QToolButton* b : w->grdEtapas->activeTableView()->navigator()->findChildren<QToolButton*>())
        if (b->isVisible() && b->toolTip() == QLatin1String("Excluir"))
            excluir = b;
    QVERIFY(excluir && excluir->isEnabled());
    QTest::mouseClick(excluir, Qt::LeftButton);
    QCOMPARE(presenter.texts().value(presenter.count() - 1), u"Deseja realmente excluir essa OS? "_qs);
    QVERIFY(!c.cdsEtapa->locate(QStringLiteral("CODIGO"), codigo));
    QVERIFY(!c.CacheEtapasExcluidas || c.CacheEtapasExcluidas->empty());

}

QTEST_MAIN(TestFMProjetoComposicao)
#include "tst_fmprojetocomposicao.moc"

// The general configuration window as an administrator meets it, against the stand-in: the
// settings row with its tabs, the task-line grid typed into, the additional fields' types, the
// queue order, the server buttons, the stop-reason search, the outsourced rows and the close
// question. With ZM_CAPTURAS set, the window's pictures are saved there.

#include "ShellStandIn.h"

#include "DBButtonEdit.h"
#include "DBComboBox.h"
#include "DBEdit.h"
#include "DataSetModel.h"
#include "Field.h"
#include "ScriptedPresenter.h"
#include "UDMApplication.h"
#include "UFMPesquisaBasica.h"
#include "UFMConfiguracao.h"
#include "Zarvik.Melvane.Grid.h"
#include "ZarvikMelvane.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>

namespace {

// Drives the general configuration window through its grids, editors, actions and save path, and
// checks both what it shows and what reaches the ShellStandIn database. init seeds fixed rows
// before each test, and each test then calls abrir to log in and show a fresh TFMConfiguracao. The
// anonymous-namespace helpers find a grid column by the field name in its header, open a cell
// editor with real mouse clicks, and type into it the way a user would. cleanup closes the window,
// answering No to any question, and then destroys the window, data module, presenter and database
// in a fixed order.
QTableView* tabelaDe(TMvGrid* g)
{
    return g->activeTableView()->tableView();
}

// Matches each column's FieldNameRole header against the field name and returns -1 when none
// matches; an index built from -1 is invalid.
int colunaDe(QTableView* tabela, const QString& campo)
{
    const QAbstractItemModel* m = tabela->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == campo)
            return c;
    return -1;
}

// Collects the display text of every row in the view's order; an unknown field yields one empty
// string per row.
QStringList mostrado(QTableView* tabela, const QString& campo)
{
    QStringList linhas;
    for (int r = 0; r < tabela->model()->rowCount(); ++r)
        linhas << tabela->model()->index(r, colunaDe(tabela, campo)).data().toString();
    return linhas;
}

/// Opens the cell's editor with a double click and leaves the focus in it.
QWidget* abrirCelula(QTableView* tabela, int linha, const QString& campo)
{
    const QModelIndex i = tabela->model()->index(linha, colunaDe(tabela, campo));
    // An unknown field or a row past the end gives no cell, so the caller gets null instead of a
    // click on a wrong spot.
    if (!i.isValid())
        return nullptr;
    // Scrolling first keeps visualRect inside the viewport, so the clicks land on the cell.
    tabela->scrollTo(i);
    const QPoint ponto = tabela->visualRect(i).center();
    // The single click makes the cell current before the double click opens its editor.
    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseDClick(tabela->viewport(), Qt::LeftButton, {}, ponto);
    QWidget* editor = QApplication::focusWidget();
    // A null result means no editor opened: the focus stayed on the table itself or went somewhere
    // outside it.
    return editor && editor != tabela && tabela->isAncestorOf(editor) ? editor : nullptr;
}

// QVERIFY here returns only from this helper, so a failed open records the failure and the calling
// test goes on.
void digitar(QTableView* tabela, int linha, const QString& campo, const QString& texto)
{
    QWidget* editor = abrirCelula(tabela, linha, campo);
    QVERIFY(editor);
    // Ctrl+A selects the current text so the typed text replaces it; Return then commits the
    // editor to the model.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Does nothing unless ZM_CAPTURAS names a folder; the picture is saved there as nome plus ".png".
void capturar(QWidget& janela, const QString& nome)
{
    const QString pasta = qEnvironmentVariable("ZM_CAPTURAS");
    if (pasta.isEmpty())
        return;
    // Pending events are processed first so the grab shows the latest tab switch and repaint.
    QCoreApplication::processEvents();
    janela.grab().save(QDir(pasta).filePath(nome + QStringLiteral(".png")));
}

} // namespace

// QtTest runs init before and cleanup after each private slot, so every test starts from freshly
// seeded rows and a new window.
class TestFMConfiguracao : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test, ahead of findFormClass in abrir.
    void initTestCase() { RegistrarUnidades(); }
    void init();
    void cleanup();

    void opensOnTheRowWithItsTabs();
    void taskLineTypedInTheGrid();
    void taskLineRefusedAtSaveKeepsTheRest();
    void additionalFieldTypes();
    void queueOrderWhileEditing();
    void serverButtons();
    void typedStopReasonIsSearched();
    void outsourcedRowsAndTheCloseQuestion();
    void outsourcedRowsWaitForTheSettingsRow();
    void referenceGroupChosenFromItsSearch();
    void eventSettingsEditedInTheirGrid();

private:
    void abrir();
    // Reads one scalar from the database as text, so numbers compare as strings such as "4".
    QString banco(const QString& sql) const { return m_stand->scalar(sql).toString(); }
    void clicar(QAction* a)
    {
        // A disabled action fails the test here and is not triggered; the caller keeps running
        // after this return.
        QVERIFY(a->isEnabled());
        a->trigger();
    }

    // Ownership is split across four pointers so cleanup can release them in a set order rather
    // than in reverse declaration order.
    std::unique_ptr<TDMApplication> m_dm;
    std::unique_ptr<shelltest::ShellStandIn> m_stand;
    std::unique_ptr<ScriptedPresenter> m_presenter;
    std::unique_ptr<TFMConfiguracao> m_f;
};

void TestFMConfiguracao::init()
{
    // The data module is created first and released last in cleanup.
    m_dm = std::make_unique<TDMApplication>();
    m_presenter = std::make_unique<ScriptedPresenter>();
    m_stand = std::make_unique<shelltest::ShellStandIn>();
    m_stand->exec(QStringLiteral("UPDATE TCFG_SER SET LUMBRA_TAREFA_LINHA4 = 'OS [OS_CODIGO] Qtd [OS_QTDE]', CAMPO_ADICIONAL3 = 'COR', "
                                 "TIPO_CAMPO_ADICIONAL3 = 1, CAMPO_ADICIONAL3_LISTA = 'AZUL', CAMPO_ADC_REFERENCIA2 = 'LOTE', "
                                 "TP_CAMPO_ADC_REFERENCIA2 = 2, CAMPO_ADC_REF2_LISTA = 'GRUPO A', TP_CAMPO_ADC_REQUISITADO2 = 3 "
                                 "WHERE COD_EMPRESA = 1"));
    // Three queues with sequences 1, 2 and 3, in the same order as their codes, for machine types
    // 4, 5 and 6.
    m_stand->exec(QStringLiteral("INSERT INTO TCFG_FILA_DDO (COD_EMPRESA, CODIGO, SEQUENCIA, COD_TP_MAQU, NOME_TP_MAQU) VALUES "
                                 "(1, 1, 1, 4, 'TORNEAMENTO'), (1, 2, 2, 5, 'FRESAMENTO'), (1, 3, 3, 6, 'SOLDA')"));
    // The note is an RTF document and the time is 01:00 on the 1899-12-30 base date; both are
    // checked as displayed and as saved.
    m_stand->exec(QStringLiteral("INSERT INTO TCFG_FATOS_RELEVANTES (COD_EMPRESA, CODIGO, DESCRICAO, OBS, ATIVO, TEMPO) VALUES "
                                 "(1, 1, 'PARADA LONGA', '{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Avisa a parada\\par}', 1, "
                                 "'1899-12-30 01:00:00')"));
    // Two sub-groups belong to outsourced group 1 and one to group 2; only the first two are
    // expected in the grid.
    m_stand->exec(QStringLiteral("INSERT INTO TSUB_GRUPO_SERV_TER (COD_EMPRESA, CODIGO, DESCRICAO, COD_GRUPO_SERV_TER, TEMPO_TAKT) VALUES "
                                 "(1, 1, 'ZINCAGEM', 1, 2), (1, 2, 'PINTURA', 1, 3), (1, 3, 'OUTRO GRUPO', 2, 4)"));
    // Type 4 has the name of a queue but is no stop reason; 7 and 8 are stop reasons, and 8's name
    // holds a quote written as two quotes in SQL.
    m_stand->exec(QStringLiteral("INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, MOTIVO_PARADA, INATIVO) VALUES "
                                 "(1, 4, 'TORNEAMENTO', 0, 0), (1, 7, 'TORNO PARADO', 1, 0), (1, 8, 'O''XIS', 1, 0)"));
}

void TestFMConfiguracao::cleanup()
{
    if (m_f) {
        // Without this, close could delete the window and leave the unique_ptr holding a dangling
        // pointer.
        m_f->setAttribute(Qt::WA_DeleteOnClose, false);
        // Any save question raised by closing is answered No, so an unfinished edit is never
        // written.
        m_presenter->setDefaultAnswer(mrNo);
        m_f->close();
        m_f.reset();
    }
    // DestruirDMClient runs before the presenter, database and data module are released.
    DestruirDMClient();
    m_presenter.reset();
    m_stand.reset();
    m_dm.reset();
}

void TestFMConfiguracao::abrir()
{
    // The administrator login must come before the window is created.
    m_stand->logInClient(QStringLiteral("CHEFE"), QStringLiteral("chefe"));
    // The form is built from its registered class name; the cast assumes the registry returns a
    // TFMConfiguracao.
    m_f.reset(static_cast<TFMConfiguracao*>(mv::findFormClass(QStringLiteral("TFMConfiguracao")).create()));
    m_f->setAttribute(Qt::WA_DeleteOnClose, false);
    m_f->show();
    // Waits until the window is exposed, so the view geometry used by the mouse helpers is valid.
    QVERIFY(QTest::qWaitForWindowExposed(m_f.get()));
}

void TestFMConfiguracao::opensOnTheRowWithItsTabs()
{
    abrir();
    QCOMPARE(m_f->windowTitle(), QStringLiteral("Configurações"));
    QTabWidget* abas = m_f->grpAbas->tabWidget();
    QStringList nomes;
    for (int i = 0; i < abas->count(); ++i)
        nomes << abas->tabText(i);
    QCOMPARE(nomes, (QStringList{"Configuração", "Filas DDO", "Fatos Relevantes", "Zarvik Lumbra", "Campos Adicionais ",
                                 "Campos adicionais apontamento"}));
    QCOMPARE(abas->currentIndex(), 0);
    // The settings row is open for browsing, not for editing.
    QVERIFY(!EmEdicao(m_f->cdsCadastro->state()));
    // only Editar, Gravar, Cancelar, Atualizar and Sair show; the server buttons wait for editing
    for (QAction* a : {m_f->acnNovo, m_f->acnExcluir, m_f->acnAnterior, m_f->acnPosterior, m_f->acnPesquisar})
        QVERIFY(!a->isVisible());
    QVERIFY(m_f->acnEditar->isEnabled());
    for (QAction* a : {m_f->acnFilasDDO_ImportarTiposServico, m_f->acnFilasDDO_ApagarConfiguracoesAtuais,
                       m_f->acnFatosRelevantes_InserirPadroes, m_f->acnFilasDDO_Sobe, m_f->acnFilasDDO_Desce})
        QVERIFY(!a->isEnabled());

    // the task line as rows; the queue in its order; events with times of day and the note's text
    QCOMPARE(mostrado(tabelaDe(m_f->grdLinhaTarefa), QStringLiteral("DESCRICAO")), (QStringList{"OS", "Qtd"}));
    QCOMPARE(mostrado(tabelaDe(m_f->grdLinhaTarefa), QStringLiteral("VALOR")), (QStringList{"CÓDIGO COMPLETO OS", "QUANTIDADE OS"}));
    QCOMPARE(mostrado(tabelaDe(m_f->grdFilasDDO), QStringLiteral("NOME_TP_MAQU")), (QStringList{"TORNEAMENTO", "FRESAMENTO", "SOLDA"}));
    QTableView* fatos = tabelaDe(m_f->grdFatosRelevantes);
    const QModelIndex obs = fatos->model()->index(0, colunaDe(fatos, QStringLiteral("OBS")));
    QStyleOptionViewItem opcao;
    opcao.initFrom(fatos);
    auto* delegado = qobject_cast<QStyledItemDelegate*>(fatos->itemDelegateForColumn(obs.column()));
    QVERIFY(delegado);
    // The note's delegate renders the RTF as plain text.
    QCOMPARE(delegado->displayText(obs.data(), QLocale()), QStringLiteral("Avisa a parada"));
    const QModelIndex tempo = fatos->model()->index(0, colunaDe(fatos, QStringLiteral("TEMPO")));
    // The time column shows only the time of day from the 1899-12-30 value, 01:00:00.
    QCOMPARE(qobject_cast<QStyledItemDelegate*>(fatos->itemDelegateForColumn(tempo.column()))->displayText(tempo.data(), QLocale()),
             QStringLiteral("01:00:00"));
    // only the outsourced group 1's sub-groups
    QCOMPARE(mostrado(tabelaDe(m_f->grdServicoTerceiros), QStringLiteral("DESCRICAO")), (QStringList{"ZINCAGEM", "PINTURA"}));
    // field 3 is a fixed list, time-log field 2 a reference group
    QVERIFY(!m_f->findChild<mv::LayoutItem*>(QStringLiteral("dxLista3"))->isHidden());
    // Type 1 on field 3 shows the list and hides the group picker.
    QVERIFY(m_f->findChild<mv::LayoutItem*>(QStringLiteral("dxEdtGrupo3"))->isHidden());
    // Reference type 2 on time-log field 2 shows its group picker, while its list stays hidden.
    QVERIFY(!m_f->findChild<mv::LayoutItem*>(QStringLiteral("dxEdtGrupo12"))->isHidden());
    QVERIFY(m_f->findChild<mv::LayoutItem*>(QStringLiteral("dxLista1"))->isHidden());
    capturar(*m_f, QStringLiteral("configuracao"));
    // Index 3 is the "Zarvik Lumbra" tab.
    abas->setCurrentIndex(3);
    capturar(*m_f, QStringLiteral("configuracao-lumbra"));
}

void TestFMConfiguracao::taskLineTypedInTheGrid()
{
    abrir();
    m_f->grpAbas->tabWidget()->setCurrentIndex(3);
    clicar(m_f->acnEditar);
    QTableView* linha = tabelaDe(m_f->grdLinhaTarefa);
    // a description typed first adds nothing until the row has its field
    m_f->MemTbGridCamposAdic->last();
    // Appending after the last row adds a third row to the two from the template.
    m_f->MemTbGridCamposAdic->append();
    QTRY_COMPARE(linha->model()->rowCount(), 3);
    // This row gets only a description, with no value.
    digitar(linha, 2, QStringLiteral("DESCRICAO"), QStringLiteral("Seq"));
    QTest::keyClick(linha, Qt::Key_Up); // leaves the row, which posts it
    QTRY_VERIFY(!EmEdicao(m_f->MemTbGridCamposAdic->state()));
    // The incomplete row leaves the stored template as it was.
    QCOMPARE(m_f->cdsCadastro->fieldByName(u"LUMBRA_TAREFA_LINHA4").asString(), QStringLiteral("OS [OS_CODIGO] Qtd [OS_QTDE]"));

    // the field is picked from its list
    QWidget* editor = abrirCelula(linha, 2, QStringLiteral("VALOR"));
    // The value editor is a combo box of the fields that can go into the line.
    auto* lista = qobject_cast<QComboBox*>(editor);
    QVERIFY(lista);
    const int escolha = lista->findText(QStringLiteral("POSIÇÃO P.P. NA FILA"));
    QVERIFY(escolha >= 0);
    lista->setCurrentIndex(escolha);
    QTest::keyClick(lista, Qt::Key_Return);
    QTest::keyClick(linha, Qt::Key_Up);
    // Once the row has both parts, its token is appended: " Seq [TAREFA_SEQUENCIA]" follows the
    // two existing parts.
    QTRY_COMPARE(m_f->cdsCadastro->fieldByName(u"LUMBRA_TAREFA_LINHA4").asString(),
                 QStringLiteral("OS [OS_CODIGO] Qtd [OS_QTDE] Seq [TAREFA_SEQUENCIA]"));
    clicar(m_f->acnGravar);
    // A complete line saves without any message.
    QCOMPARE(m_presenter->count(), 0);
    QCOMPARE(banco(QStringLiteral("SELECT LUMBRA_TAREFA_LINHA4 FROM TCFG_SER WHERE COD_EMPRESA = 1")),
             QStringLiteral("OS [OS_CODIGO] Qtd [OS_QTDE] Seq [TAREFA_SEQUENCIA]"));
}

void TestFMConfiguracao::taskLineRefusedAtSaveKeepsTheRest()
{
    abrir();
    clicar(m_f->acnEditar);
    // A change outside the task line, used to check that it still reaches the database.
    m_f->cdsCadastro->fieldByName(u"COD_LUMBRA_CARD").setAsString(QStringLiteral("CARTAO-9"));
    m_f->MemTbGridCamposAdic->last();
    m_f->MemTbGridCamposAdic->append();
    m_f->MemTbGridCamposAdic->fieldByName(u"DESCRICAO").setAsString(QStringLiteral("Lote"));
    clicar(m_f->acnGravar);
    // The save shows exactly one message, for the row that has a description but no value.
    QCOMPARE(m_presenter->count(), 1);
    QCOMPARE(m_presenter->last().text, TFMConfiguracao::MensagemLinhaTarefa + QStringLiteral("\nA descrição ou valor não podem ser vazios"));
    // The '|' join shows the old template kept beside the new card code CARTAO-9, so only the task
    // line was refused.
    QCOMPARE(banco(QStringLiteral("SELECT LUMBRA_TAREFA_LINHA4 || '|' || COD_LUMBRA_CARD FROM TCFG_SER WHERE COD_EMPRESA = 1")),
             QStringLiteral("OS [OS_CODIGO] Qtd [OS_QTDE]|CARTAO-9"));
}

void TestFMConfiguracao::additionalFieldTypes()
{
    abrir();
    // Index 4 is the "Campos Adicionais " tab, whose name ends in a space.
    m_f->grpAbas->tabWidget()->setCurrentIndex(4);
    clicar(m_f->acnEditar);
    mv::data::DataSet& c = *m_f->cdsCadastro;
    // clearing the name of field 3
    auto* nome3 = m_f->findChild<mv::DBEdit*>(QStringLiteral("edtCampoAdd3"));
    nome3->setFocus();
    QTest::keyClick(nome3, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(nome3, Qt::Key_Delete);
    // Tab leaves the editor, which posts the empty name to the field.
    QTest::keyClick(nome3, Qt::Key_Tab);
    // An empty name resets the type to -1 and clears the list, and both the list and the group
    // picker hide.
    QCOMPARE(c.fieldByName(u"TIPO_CAMPO_ADICIONAL3").asInteger(), -1);
    QCOMPARE(c.fieldByName(u"CAMPO_ADICIONAL3_LISTA").asString(), QString());
    QVERIFY(!m_f->findChild<mv::LayoutItem*>(QStringLiteral("dxLista3"))->isVisibleTo(m_f.get()));
    QVERIFY(!m_f->findChild<mv::LayoutItem*>(QStringLiteral("dxEdtGrupo3"))->isVisibleTo(m_f.get()));

    // time-log field 2: "Lista Fixa" shows the list, hides the group
    m_f->grpAbas->tabWidget()->setCurrentIndex(5);
    auto* tipo12 = m_f->findChild<mv::DBComboBox*>(QStringLiteral("cbTipoCampo12"));
    tipo12->setFocus();
    // One step up in the combo moves from reference type 2 to "Lista Fixa", which is stored as 1.
    QTest::keyClick(tipo12, Qt::Key_Up); // from "Tabela Referência" to "Lista Fixa"
    QCOMPARE(tipo12->currentText(), QStringLiteral("Lista Fixa"));
    QCOMPARE(c.fieldByName(u"TP_CAMPO_ADC_REFERENCIA2").asInteger(), 1);
    QVERIFY(m_f->findChild<mv::LayoutItem*>(QStringLiteral("dxLista12"))->isVisibleTo(m_f.get()));
    QVERIFY(!m_f->findChild<mv::LayoutItem*>(QStringLiteral("dxEdtGrupo12"))->isVisibleTo(m_f.get()));
    // and its name cleared asks nothing of the terminal
    auto* nome12 = m_f->findChild<mv::DBEdit*>(QStringLiteral("edtCampoAdd12"));
    nome12->setFocus();
    QTest::keyClick(nome12, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(nome12, Qt::Key_Delete);
    QTest::keyClick(nome12, Qt::Key_Tab);
    // Clearing the time-log name resets both its requisition type and its reference type to -1.
    QCOMPARE(c.fieldByName(u"TP_CAMPO_ADC_REQUISITADO2").asInteger(), -1);
    QCOMPARE(c.fieldByName(u"TP_CAMPO_ADC_REFERENCIA2").asInteger(), -1);

    // Cancelar shows every field by its stored type again
    clicar(m_f->acnCancelar);
    QVERIFY(m_f->findChild<mv::LayoutItem*>(QStringLiteral("dxEdtGrupo12"))->isVisibleTo(m_f.get()));
    QVERIFY(!m_f->findChild<mv::LayoutItem*>(QStringLiteral("dxLista12"))->isVisibleTo(m_f.get()));
    m_f->grpAbas->tabWidget()->setCurrentIndex(4);
    QVERIFY(m_f->findChild<mv::LayoutItem*>(QStringLiteral("dxLista3"))->isVisibleTo(m_f.get()));
}

void TestFMConfiguracao::queueOrderWhileEditing()
{
    abrir();
    m_f->grpAbas->tabWidget()->setCurrentIndex(1);
    QTableView* filas = tabelaDe(m_f->grdFilasDDO);
    // Selects the second row, FRESAMENTO, which has sequence 2.
    QTest::mouseClick(filas->viewport(), Qt::LeftButton, {},
                      filas->visualRect(filas->model()->index(1, colunaDe(filas, QStringLiteral("NOME_TP_MAQU")))).center());
    QCOMPARE(m_f->cdsFilasDDO->fieldByName(u"SEQUENCIA").asInteger(), 2);
    // Moving a queue needs editing, so Desce starts disabled.
    QVERIFY(!m_f->acnFilasDDO_Desce->isEnabled());
    clicar(m_f->acnEditar);
    // the queues come from the resource groups: no row is inserted or deleted here
    filas->setFocus();
    // Insert, Delete and Ctrl+Delete on the grid leave the three queues in place.
    QTest::keyClick(filas, Qt::Key_Insert);
    QTest::keyClick(filas, Qt::Key_Delete);
    QTest::keyClick(filas, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_f->cdsFilasDDO->recordCount(), 3);
    QCOMPARE(filas->model()->rowCount(), 3);
    // Desce swaps the current queue with the next one: FRESAMENTO goes from 2 to 3 and SOLDA from
    // 3 to 2, and the grid follows the new sequence order.
    clicar(m_f->acnFilasDDO_Desce);
    QCOMPARE(m_f->cdsFilasDDO->fieldByName(u"NOME_TP_MAQU").asString(), QStringLiteral("FRESAMENTO"));
    QCOMPARE(m_f->cdsFilasDDO->fieldByName(u"SEQUENCIA").asInteger(), 3);
    QCOMPARE(mostrado(filas, QStringLiteral("NOME_TP_MAQU")), (QStringList{"TORNEAMENTO", "SOLDA", "FRESAMENTO"}));
    clicar(m_f->acnGravar);
    // Ordered by code, the saved sequences read 1, 3, 2.
    QCOMPARE(banco(QStringLiteral("SELECT group_concat(NOME_TP_MAQU || ':' || SEQUENCIA, ' ') FROM "
                                  "(SELECT * FROM TCFG_FILA_DDO ORDER BY CODIGO)")),
             QStringLiteral("TORNEAMENTO:1 FRESAMENTO:3 SOLDA:2"));
}

void TestFMConfiguracao::serverButtons()
{
    abrir();
    // No to the import discards the edits
    clicar(m_f->acnEditar);
    m_f->cdsCadastro->fieldByName(u"COD_LUMBRA_CARD").setAsString(QStringLiteral("PERDIDO"));
    // Each enqueued answer is used by the next question, which here is the import confirmation.
    m_presenter->enqueue(mrNo);
    clicar(m_f->acnFilasDDO_ImportarTiposServico);
    QCOMPARE(m_presenter->last().text, TFMConfiguracao::MensagemImportar);
    // Answering No cancels the edit, so the unsaved card code is lost and no queue is added.
    QVERIFY(!EmEdicao(m_f->cdsCadastro->state()));
    QVERIFY(m_f->cdsCadastro->fieldByName(u"COD_LUMBRA_CARD").asString() != QStringLiteral("PERDIDO"));
    QCOMPARE(m_f->cdsFilasDDO->recordCount(), 3);

    // Yes adds a queue per resource group without one, shown after the reload
    clicar(m_f->acnEditar);
    m_presenter->enqueue(mrYes);
    clicar(m_f->acnFilasDDO_ImportarTiposServico);
    // Three queues become four after the reload; type 4 already has its queue, so it is not added
    // again.
    QCOMPARE(m_f->cdsFilasDDO->recordCount(), 4); // group 1 (outsourced services) joins; 4 has its queue
    QCOMPARE(banco(QStringLiteral("SELECT count(*) FROM TCFG_FILA_DDO")), QStringLiteral("4"));

    // defaults: No calls nothing, Yes replaces the events and edits again
    clicar(m_f->acnEditar);
    // A new edit is started because the import left editing mode.
    m_presenter->enqueue(mrNo);
    clicar(m_f->acnFatosRelevantes_InserirPadroes);
    QCOMPARE(m_presenter->last().text, TFMConfiguracao::MensagemAtencao);
    // With No, the existing event stays.
    QCOMPARE(banco(QStringLiteral("SELECT count(*) FROM TCFG_FATOS_RELEVANTES WHERE DESCRICAO = 'PARADA LONGA'")), QStringLiteral("1"));
    m_presenter->enqueue(mrYes);
    clicar(m_f->acnFatosRelevantes_InserirPadroes);
    // With Yes, the existing event is replaced: it is gone, the grid holds three events, and the
    // settings row is left in edit.
    QCOMPARE(banco(QStringLiteral("SELECT count(*) FROM TCFG_FATOS_RELEVANTES WHERE DESCRICAO = 'PARADA LONGA'")), QStringLiteral("0"));
    QCOMPARE(m_f->cdsFatosRelevantes->recordCount(), 3);
    QVERIFY(EmEdicao(m_f->cdsCadastro->state()));

    m_presenter->enqueue(mrYes);
    clicar(m_f->acnFilasDDO_ApagarConfiguracoesAtuais);
    // Deleting the current queues empties the grid, and the delete action then disables itself.
    QCOMPARE(m_f->cdsFilasDDO->recordCount(), 0);
    QVERIFY(!m_f->acnFilasDDO_ApagarConfiguracoesAtuais->isEnabled());
}

void TestFMConfiguracao::typedStopReasonIsSearched()
{
    abrir();
    // a search dialog would mean the match was not taken at once: it is closed and counted
    int dialogos = 0;
    // Polls every 200 ms and rejects any modal dialog other than the window, counting each one;
    // the timer stops when it leaves scope at the end of the test.
    QTimer vigia;
    connect(&vigia, &QTimer::timeout, this, [&] {
        if (QWidget* m = QApplication::activeModalWidget(); m && m != m_f.get() && qobject_cast<QDialog*>(m)) {
            ++dialogos;
            qWarning() << "dialogo" << m->metaObject()->className() << m->windowTitle();
            static_cast<QDialog*>(m)->reject();
        }
    });
    vigia.start(200);
    m_f->grpAbas->tabWidget()->setCurrentIndex(3);
    clicar(m_f->acnEditar);
    m_f->edtMotParSetup->setFocus();
    QTest::keyClick(m_f->edtMotParSetup, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(m_f->edtMotParSetup, QStringLiteral("torn"));
    // Return runs the search: "torn" matches TORNEAMENTO (4) and TORNO PARADO (7), but only 7 is a
    // stop reason, so it is taken directly.
    QTest::keyClick(m_f->edtMotParSetup, Qt::Key_Return);
    // one stop reason matches: taken without a dialog (the resource group TORNEAMENTO is no stop reason)
    QCOMPARE(m_presenter->count(), 0);
    QCOMPARE(dialogos, 0);
    QCOMPARE(m_f->cdsCadastro->fieldByName(u"COD_MOT_PAR_SETUP").asInteger(), 7);
    QCOMPARE(m_f->cdsCadastro->fieldByName(u"DESC_MOT_PAR_SETUP").asString(), QStringLiteral("TORNO PARADO"));
    QCOMPARE(m_f->edtMotParSetup->text(), QStringLiteral("TORNO PARADO"));

    // a quote is searched as text
    m_f->edtMotParSemJust->setFocus();
    QTest::keyClick(m_f->edtMotParSemJust, Qt::Key_A, Qt::ControlModifier);
    // The quote must reach the search as part of the text to match O'XIS, code 8; Tab triggers the
    // search just as Return does.
    QTest::keyClicks(m_f->edtMotParSemJust, QStringLiteral("o'x"));
    QTest::keyClick(m_f->edtMotParSemJust, Qt::Key_Tab);
    QCOMPARE(m_f->cdsCadastro->fieldByName(u"COD_MOT_PARADA_SEM_JUST").asInteger(), 8);

    // a blank text clears both columns
    m_f->edtMotParSetup->setFocus();
    QTest::keyClick(m_f->edtMotParSetup, Qt::Key_A, Qt::ControlModifier);
    // Text made only of spaces counts as blank and sets both the code and the description to null.
    QTest::keyClicks(m_f->edtMotParSetup, QStringLiteral("  "));
    QTest::keyClick(m_f->edtMotParSetup, Qt::Key_Return);
    QVERIFY(m_f->cdsCadastro->fieldByName(u"COD_MOT_PAR_SETUP").isNull());
    QVERIFY(m_f->cdsCadastro->fieldByName(u"DESC_MOT_PAR_SETUP").isNull());
    QCOMPARE(dialogos, 0);
}

void TestFMConfiguracao::outsourcedRowsAndTheCloseQuestion()
{
    abrir();
    m_f->grpAbas->tabWidget()->setCurrentIndex(1);
    // The second tab of the inner queue group holds the outsourced grid.
    m_f->findChild<mv::LayoutGroup*>(QStringLiteral("grpFilasAbas"))->tabWidget()->setCurrentIndex(1);
    QTableView* terceiros = tabelaDe(m_f->grdServicoTerceiros);
    // typed while browsing: the record actions follow these rows
    digitar(terceiros, 0, QStringLiteral("TEMPO_TAKT"), QStringLiteral("7"));
    // Moving to another row posts the typed value.
    QTest::keyClick(terceiros, Qt::Key_Down);
    QTRY_VERIFY(m_f->acnGravar->isEnabled());

    // closing asks; No drops the change
    m_presenter->enqueue(mrNo);
    // close returns true after the No answer, and the database keeps the old value 2.
    QVERIFY(m_f->close());
    QCOMPARE(m_presenter->count(), 1);
    QCOMPARE(m_presenter->last().text, QStringLiteral("Deseja salvar as alterações realizadas?"));
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT TEMPO_TAKT FROM TSUB_GRUPO_SERV_TER WHERE CODIGO = 1")).toDouble(), 2.0);
    // The closed window is released before abrir creates a new one.
    m_f.reset();

    abrir();
    m_f->grpAbas->tabWidget()->setCurrentIndex(1);
    m_f->findChild<mv::LayoutGroup*>(QStringLiteral("grpFilasAbas"))->tabWidget()->setCurrentIndex(1);
    terceiros = tabelaDe(m_f->grdServicoTerceiros);
    digitar(terceiros, 0, QStringLiteral("TEMPO_TAKT"), QStringLiteral("7"));
    QTest::keyClick(terceiros, Qt::Key_Down);
    clicar(m_f->acnGravar);
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT TEMPO_TAKT FROM TSUB_GRUPO_SERV_TER WHERE CODIGO = 1")).toDouble(), 7.0);
    // After saving, the window leaves editing mode, so Editar is enabled again.
    QVERIFY(m_f->acnEditar->isEnabled());
}

void TestFMConfiguracao::outsourcedRowsWaitForTheSettingsRow()
{
    abrir();
    m_f->grpAbas->tabWidget()->setCurrentIndex(1);
    m_f->findChild<mv::LayoutGroup*>(QStringLiteral("grpFilasAbas"))->tabWidget()->setCurrentIndex(1);
    clicar(m_f->acnEditar);
    m_f->cdsCadastro->fieldByName(u"COD_LUMBRA_CARD").setAsString(QStringLiteral("CARTAO-2"));
    QTableView* terceiros = tabelaDe(m_f->grdServicoTerceiros);
    // Row 1 is PINTURA, code 2, whose takt time goes from 3 to 9.
    digitar(terceiros, 1, QStringLiteral("TEMPO_TAKT"), QStringLiteral("9"));
    QTest::keyClick(terceiros, Qt::Key_Up);
    // the settings row is refused: the outsourced change is not sent, and stays to be saved
    m_stand->exec(QStringLiteral("CREATE TRIGGER cfg_recusa BEFORE UPDATE ON TCFG_SER BEGIN SELECT RAISE(ABORT, 'recusado'); END"));
    clicar(m_f->acnGravar);
    QVERIFY(m_f->GravacaoFalhou());
    QVERIFY(m_presenter->count() > 0);
    // While the settings row fails, the outsourced change is not sent and stays pending in the
    // dataset.
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT TEMPO_TAKT FROM TSUB_GRUPO_SERV_TER WHERE CODIGO = 2")).toDouble(), 3.0);
    QVERIFY(m_f->cdsServicoTerceiros->changeCount() > 0);

    m_stand->exec(QStringLiteral("DROP TRIGGER cfg_recusa"));
    // With the trigger gone, a second save writes both the pending takt time and the card code.
    clicar(m_f->acnGravar);
    QVERIFY(!m_f->GravacaoFalhou());
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT TEMPO_TAKT FROM TSUB_GRUPO_SERV_TER WHERE CODIGO = 2")).toDouble(), 9.0);
    QCOMPARE(banco(QStringLiteral("SELECT COD_LUMBRA_CARD FROM TCFG_SER WHERE COD_EMPRESA = 1")), QStringLiteral("CARTAO-2"));
}

void TestFMConfiguracao::referenceGroupChosenFromItsSearch()
{
    // A second reference group, so the search has a row to find.
    m_stand->exec(QStringLiteral("INSERT INTO TGRUPO_REFERENCIA (COD_EMPRESA, CODIGO, NOME) VALUES (1, 5, 'GRUPO B')"));
    abrir();
    m_f->grpAbas->tabWidget()->setCurrentIndex(5);
    auto* grupo = m_f->findChild<mv::DBButtonEdit*>(QStringLiteral("edtGrupo12"));
    QVERIFY(grupo->isVisible());
    int linhas = -1;
    // Handles the next modal dialog: any dialog other than the basic search is rejected, and the
    // search is done by name.
    shelltest::whenModal([&linhas](QWidget* w) {
        auto* d = qobject_cast<TFMPesquisaBasica*>(w);
        if (!d) {
            if (auto* outro = qobject_cast<QDialog*>(w))
                outro->reject();
            return;
        }
        for (int i = 0; i < d->lbxCamposPesquisa->count(); ++i)
            if (d->lbxCamposPesquisa->item(i)->text().startsWith(QLatin1String("Nome")))
                d->lbxCamposPesquisa->setCurrentRow(i);
        d->edtPesquisa->setText(QStringLiteral("GRUPO B"));
        d->acnPesquisar->trigger();
        // The number of rows found is kept to check that exactly one matched.
        linhas = d->Pesquisa().GetTotalRegistros();
        d->acnOk->trigger();
        // If Ok leaves the dialog open, it is rejected so the test does not block.
        if (d->isVisible())
            d->reject();
    });
    // the ellipsis puts the row into edit and stores the chosen group's name
    QTest::mouseClick(grupo->button(), Qt::LeftButton);
    QCOMPARE(linhas, 1);
    QVERIFY(EmEdicao(m_f->cdsCadastro->state()));
    QCOMPARE(m_f->cdsCadastro->fieldByName(u"CAMPO_ADC_REF2_LISTA").asString(), QStringLiteral("GRUPO B"));
    QCOMPARE(grupo->text(), QStringLiteral("GRUPO B"));
}

void TestFMConfiguracao::eventSettingsEditedInTheirGrid()
{
    abrir();
    m_f->grpAbas->tabWidget()->setCurrentIndex(2);
    clicar(m_f->acnEditar);
    QTableView* fatos = tabelaDe(m_f->grdFatosRelevantes);
    // the 1/0 box turns with a click
    const QModelIndex ativo = fatos->model()->index(0, colunaDe(fatos, QStringLiteral("ATIVO")));
    // One click on the box turns ATIVO from 1 to 0.
    QTest::mouseClick(fatos->viewport(), Qt::LeftButton, {}, fatos->visualRect(ativo).center());
    QTRY_COMPARE(m_f->cdsFatosRelevantes->fieldByName(u"ATIVO").asInteger(), 0);
    // the time of day is typed as hours, minutes and seconds
    auto* tempo = qobject_cast<QTimeEdit*>(abrirCelula(fatos, 0, QStringLiteral("TEMPO")));
    QVERIFY(tempo);
    tempo->setSelectedSection(QDateTimeEdit::HourSection);
    // Typing 02 in the hour section gives 02:00:00.
    QTest::keyClicks(tempo, QStringLiteral("02"));
    QTest::keyClick(tempo, Qt::Key_Return);
    QTRY_COMPARE(m_f->cdsFatosRelevantes->fieldByName(u"TEMPO").asDateTime().time(), QTime(2, 0));
    clicar(m_f->acnGravar);
    QVERIFY(!m_f->GravacaoFalhou());
    // The time is stored on the same 1899-12-30 base date it was loaded with.
    QCOMPARE(banco(QStringLiteral("SELECT ATIVO || '|' || TEMPO FROM TCFG_FATOS_RELEVANTES WHERE CODIGO = 1")),
             QStringLiteral("0|1899-12-30 02:00:00"));
    // the note, untouched, keeps its document
    QVERIFY(banco(QStringLiteral("SELECT OBS FROM TCFG_FATOS_RELEVANTES WHERE CODIGO = 1")).startsWith(QStringLiteral("{\\rtf1")));
}

// Generates the main function that runs every slot of the class.
QTEST_MAIN(TestFMConfiguracao)
#include "tst_fmconfiguracao.moc"

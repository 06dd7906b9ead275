// "Configuração Pallix" against the stand-in: the lists to pick from, the move buttons by state,
// machines and devices moved over (sequence, skipped codes, repeated marks), "<", the task-line
// drop-downs, saving and reloading with the nested rows, and the server refusing a
// non-administrator's save.

#include "DBLookupComboBox.h"
#include "DataSet.h"
#include "Field.h"
#include "LayoutControl.h"
#include "FormClassRegistry.h"
#include "ScriptedPresenter.h"
#include "StandInServer.h"
#include "UFMConfiguracoesPallix.h"
#include "Zarvik.Melvane.Dialogs.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridRowChecks.h"
#include "grid/GridTableView.h"

#include <QAbstractItemView>
#include <QDir>
#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

const char* const kLinhas = R"(
    DELETE FROM TMAQUINA;
    INSERT INTO TMAQUINA (COD_EMPRESA, CODIGO, NOME, INATIVO) VALUES
      (1, 0, 'SEM CODIGO', 0), (1, 10, 'TORNO 10', 0), (1, 11, 'FRESA 11', 0), (1, 12, 'PRENSA 12', 0),
      (1, 13, 'PARADA', 1), (2, 14, 'OUTRA EMPRESA', 0);
    DELETE FROM TPALLIX;
    INSERT INTO TPALLIX (COD_EMPRESA, CODIGO, IDENTIFICACAO) VALUES (1, 1, 'PALLIX-01'), (1, 2, 'PALLIX-02'), (2, 3, 'DE FORA');
    INSERT INTO TCFG_PALLIX (COD_EMPRESA, CODIGO, NOME, PAGINACAO_SEC) VALUES (1, 1, 'LINHA A', 30);
    INSERT INTO TCFG_PALLIX_MAQUINAS (COD_EMPRESA, COD_CFG_PALLIX, CODIGO, SEQUENCIA, COD_MAQUINA, NOME_MAQUINA)
      VALUES (1, 1, 100, 4, 99, 'ANTIGA');
)";

// Builds the form through mv::createForm and hands it to the caller's unique_ptr. WA_DeleteOnClose
// is switched off so a close never deletes the widget under that pointer. The window has to be
// active before simulated clicks and keys land; if it never becomes active, this only warns and
// the test goes on.
std::unique_ptr<TFMConfiguracoesPallix> abrir()
{
    std::unique_ptr<TFMConfiguracoesPallix> f(mv::createForm<TFMConfiguracoesPallix>());
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    f->activateWindow();
    if (!QTest::qWaitForWindowActive(f.get()))
        qWarning("a janela não ficou ativa");
    return f;
}

// A click on the tab of that caption, as the user brings a list into view.
void aba(TFMConfiguracoesPallix& f, const QString& titulo)
{
    // The tab widget is found inside the layout group "grpAbas". Every tab whose text matches is
    // clicked. The QCOMPARE afterwards fails the test if no tab had that caption, but it returns
    // only from this helper.
    auto* abas = f.findChild<mv::LayoutGroup*>(QStringLiteral("grpAbas"))->findChild<QTabWidget*>();
    QTabBar* barra = abas->tabBar();
    for (int i = 0; i < barra->count(); ++i)
        if (barra->tabText(i) == titulo)
            QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
    QCOMPARE(abas->tabText(abas->currentIndex()), titulo);
}
// The caption ends in a space, and the tab is matched by exact text, so the space has to stay.
const QString kAbaMaquinas = QStringLiteral("Máquinas que serão exibidas nas configurações ");

QTableView* tabela(TMvGrid* g)
{
    // Uses the grid's active view, so codigos and marcar read and click whichever table the grid
    // is showing at the time.
    return g->activeTableView()->tableView();
}

// The model column of the first column the grid shows ("Código").
int primeiraColuna(QTableView* t)
{
    // Walks the header in visual order and maps each position back to its model column. Hidden
    // columns are skipped, so this finds the model column shown leftmost. It returns -1 when every
    // column is hidden.
    const QHeaderView* h = t->horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            return h->logicalIndex(v);
    return -1;
}

// What a grid shows in its first column, row by row.
QStringList codigos(TMvGrid* g)
{
    QStringList c;
    QTableView* t = tabela(g);
    const int coluna = primeiraColuna(t);
    for (int r = 0; r < t->model()->rowCount(); ++r)
        c << t->model()->data(t->model()->index(r, coluna)).toString();
    return c;
}

// A click on the row check box of each row showing these codes, in that order.
void marcar(TMvGrid* g, const QStringList& quais)
{
    QTableView* t = tabela(g);
    // The code list is taken once, before any click. This assumes that ticking a box does not
    // reorder the grid's rows.
    const QStringList todos = codigos(g);
    for (const QString& q : quais) {
        const int r = int(todos.indexOf(q));
        // A code that isn't in the grid fails the test and names the code.
        QVERIFY2(r >= 0, qPrintable(q));
        // Scrolls the row into view first. Otherwise sectionViewportPosition could fall outside
        // the viewport and the click would miss.
        t->scrollTo(t->model()->index(r, primeiraColuna(t)));
        QHeaderView* h = t->verticalHeader();
        // Clicks 8 pixels in from the left edge of the vertical header, at the row's vertical
        // middle.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(8, h->sectionViewportPosition(r) + h->sectionSize(r) / 2));
    }
}

void clicar(TFMConfiguracoesPallix& f, const char* nome)
{
    // Looks the button up by object name. A missing name fails the test instead of dereferencing
    // null.
    auto* b = f.findChild<QToolButton*>(QString::fromLatin1(nome));
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

class TestFMConfiguracoesPallix : public QObject {
    Q_OBJECT

    std::unique_ptr<StandInServer> m_stand;

    void iniciar(bool administrador)
    {
        m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMPallix"), QString::fromUtf8(kLinhas), StandInServer::Setup());
        // The UPDATE has no WHERE, so every CSENHA row gets the same SUPER_USUARIO flag, including
        // the user who logs in next.
        m_stand->exec(QStringLiteral("UPDATE CSENHA SET SUPER_USUARIO = %1").arg(administrador ? 1 : 0));
        m_stand->logInClient();
    }
    QVariant scalar(const QString& sql) const { return m_stand->scalar(sql); }

private Q_SLOTS:
    void cleanup()
    {
        StandInServer::logOutClient();
        m_stand.reset();
    }

    void abertoPeloNomeDaClasse()
    {
        iniciar(true);
        // The class is registered first, so that findFormClass can create the form from its name
        // alone.
        mv::registerFormClass<TFMConfiguracoesPallix>();
        std::unique_ptr<QWidget> w(mv::findFormClass(QStringLiteral("TFMConfiguracoesPallix")).create());
        QVERIFY(qobject_cast<TFMConfiguracoesPallix*>(w.get()));
        QCOMPARE(w->windowTitle(), QStringLiteral("Configuração Pallix"));
    }

    void listasEBotoes()
    {
        iniciar(true);
        auto f = abrir();
        // Of the seeded Pallixs, only 1 and 2 (company 1) are listed; code 3 belongs to company 2.
        // Likewise machine 13 (inactive) and 14 (company 2) are missing from the machine list that
        // follows.
        QCOMPARE(codigos(f->grdPallixDisp), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        aba(*f, kAbaMaquinas);
        QCOMPARE(codigos(f->grdMaquinaDisp),
                 (QStringList{QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")}));
        // Encodes the four move buttons as one string, in the order ">" Pallix, "<" Pallix, ">"
        // machine, "<" machine. 'E' means enabled and 'd' disabled, so "dEdd" would mean only the
        // Pallix "<" is enabled.
        const auto botoes = [&] {
            QString s;
            for (const char* n : {"btnPallixRight", "btnPallixLeft", "btnMaquinaRight", "btnMaquinaLeft"})
                s += f->findChild<QToolButton*>(QString::fromLatin1(n))->isEnabled() ? QLatin1Char('E') : QLatin1Char('d');
            return s;
        };
        QCOMPARE(botoes(), QStringLiteral("dddd"));
        f->acnUltimo->trigger();
        QCOMPARE(f->cdsCadastro->fieldByName(u"NOME").asString(), QStringLiteral("LINHA A"));
        // Moving to a record in browse mode leaves every button disabled; only insert mode (after
        // acnNovo) enables them.
        QCOMPARE(botoes(), QStringLiteral("dddd"));
        f->acnNovo->trigger();
        QCOMPARE(botoes(), QStringLiteral("EEEE"));
        clicar(*f, "btnPallixLeft");
        // "<" on a new record with nothing selected leaves the selected list empty and does not
        // fail.
        QCOMPARE(f->cdsPallixPallixs->recordCount(), 0);
        f->acnCancelar->trigger();
        QCOMPARE(botoes(), QStringLiteral("dddd"));
    }

    void adicionarMaquinasContinuaASequencia()
    {
        iniciar(true);
        auto f = abrir();
        f->acnUltimo->trigger();
        f->acnEditar->trigger();
        aba(*f, kAbaMaquinas);
        // Code 0 is marked along with 10, 11 and 12, so four boxes are ticked.
        marcar(f->grdMaquinaDisp, {QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("11"), QStringLiteral("12")});
        QCOMPARE(f->MarcasMaquinas()->checkedCount(), 4);
        clicar(*f, "btnMaquinaRight");
        // Moving the rows clears every check box.
        QCOMPARE(f->MarcasMaquinas()->checkedCount(), 0);
        QCOMPARE(codigos(f->grdMaquinaSelecionadas),
                 (QStringList{QStringLiteral("99"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")}));
        TMvClientDataSet& m = *f->cdsPallixMaquinas;
        QStringList linhas;
        for (m.first(); !m.eof(); m.next())
            linhas << QStringLiteral("%1:%2:%3:%4")
                          .arg(m.fieldByName(u"SEQUENCIA").asString(), m.fieldByName(u"COD_MAQUINA").asString(),
                               m.fieldByName(u"NOME_MAQUINA").asString(), m.fieldByName(u"COD_CFG_PALLIX").asString());
        // The new rows continue the numbering after the highest existing SEQUENCIA (4), giving 5,
        // 6 and 7. Each row copies the machine's name and the configuration's code 1.
        QCOMPARE(linhas, (QStringList{QStringLiteral("4:99:ANTIGA:1"), QStringLiteral("5:10:TORNO 10:1"),
                                      QStringLiteral("6:11:FRESA 11:1"), QStringLiteral("7:12:PRENSA 12:1")}));
        marcar(f->grdMaquinaDisp, {QStringLiteral("10")});
        clicar(*f, "btnMaquinaRight");
        // Marking 10 again and moving it adds nothing, because a machine already selected is not
        // repeated.
        QCOMPARE(m.recordCount(), 4);

        // "<" removes the current row
        QTableView* t = tabela(f->grdMaquinaSelecionadas);
        // Clicks row 1 (code 10) of the selected grid to make it the current row, so "<" removes
        // only that row.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(1, primeiraColuna(t))).center());
        clicar(*f, "btnMaquinaLeft");
        QCOMPARE(codigos(f->grdMaquinaSelecionadas),
                 (QStringList{QStringLiteral("99"), QStringLiteral("11"), QStringLiteral("12")}));
    }

    void campoDaLinha3GuardaAChave()
    {
        iniciar(true);
        auto f = abrir();
        f->acnNovo->trigger();
        // Entry [1] of cbCampo is bound to the field TAREFA_CAMPO_02.
        mv::DBLookupComboBox* cb = f->cbCampo[1];
        QStringList nomes;
        for (int i = 0; i < cb->count(); ++i)
            nomes << cb->itemText(i);
        QCOMPARE(nomes, (QStringList{QStringLiteral("Cód. Empresa"), QStringLiteral("OS Código"), QStringLiteral("OS Título"),
                                     QStringLiteral("OS Subtítulo"), QStringLiteral("OS Desenho"), QStringLiteral("OP Código"),
                                     QStringLiteral("Tipo Serviço"), QStringLiteral("Nome Cliente"), QStringLiteral("Orçamento")}));
        aba(*f, QStringLiteral("Layout"));
        cb->setFocus();
        // Steps down with the arrow key as a user would. The count bound stops the loop even if
        // "OS Título" never comes up.
        for (int i = 0; i < cb->count() && cb->currentText() != QStringLiteral("OS Título"); ++i)
            QTest::keyClick(cb, Qt::Key_Down);
        // The field stores the key behind the caption ("ITEM_NOME"), not the text shown.
        // QTRY_COMPARE polls because the write may arrive on a later event.
        QTRY_COMPARE(f->cdsCadastro->fieldByName(u"TAREFA_CAMPO_02").asString(), QStringLiteral("ITEM_NOME"));
        QCOMPARE(cb->currentText(), QStringLiteral("OS Título"));
    }

    void gravarERecarregar()
    {
        iniciar(true);
        {
            // The inner scope destroys this form before the database is queried, so the later
            // reload starts from what was saved.
            auto f = abrir();
            f->acnNovo->trigger();
            // Types into whatever has focus after acnNovo; the record's name is expected to come
            // out as "LINHA 1".
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("LINHA 1"));
            aba(*f, kAbaMaquinas);
            // 12 is marked before 10, and the saved sequences follow that click order
            // ("12/1,10/2") even though the grid lists 10 first.
            marcar(f->grdMaquinaDisp, {QStringLiteral("12"), QStringLiteral("10")});
            clicar(*f, "btnMaquinaRight");
            aba(*f, QStringLiteral("Aplicar configurações aos seguintes Pallixs"));
            marcar(f->grdPallixDisp, {QStringLiteral("2")});
            clicar(*f, "btnPallixRight");
            f->acnGravar->trigger();
            QVERIFY(!f->GravacaoFalhou());
        }
        const QString codigo = scalar(QStringLiteral("SELECT CODIGO FROM TCFG_PALLIX WHERE NOME = 'LINHA 1'")).toString();
        QVERIFY(!codigo.isEmpty());
        QCOMPARE(scalar(QStringLiteral("SELECT group_concat(COD_MAQUINA || '/' || SEQUENCIA, ',') FROM TCFG_PALLIX_MAQUINAS "
                                       "WHERE COD_CFG_PALLIX = %1").arg(codigo)).toString(),
                 QStringLiteral("12/1,10/2"));
        // For the Pallix, the saved row records its IDENTIFICACAO ("PALLIX-02") as ID_PALLIX, not
        // its code.
        QCOMPARE(scalar(QStringLiteral("SELECT ID_PALLIX FROM TCFG_PALLIX_PALLIXS WHERE COD_CFG_PALLIX = %1").arg(codigo)).toString(),
                 QStringLiteral("PALLIX-02"));

        auto f = abrir();
        f->acnUltimo->trigger();
        QCOMPARE(f->cdsCadastro->fieldByName(u"NOME").asString(), QStringLiteral("LINHA 1"));
        aba(*f, kAbaMaquinas);
        QCOMPARE(codigos(f->grdMaquinaSelecionadas), (QStringList{QStringLiteral("12"), QStringLiteral("10")}));
        aba(*f, QStringLiteral("Aplicar configurações aos seguintes Pallixs"));
        QCOMPARE(codigos(f->grdPallixSelecionados), QStringList{QStringLiteral("2")});
        aba(*f, kAbaMaquinas);
        // Going back to the previous record swaps the nested machine list to LINHA A's single row
        // 99. The nested rows follow the current configuration.
        f->acnAnterior->trigger();
        QCOMPARE(f->cdsCadastro->fieldByName(u"NOME").asString(), QStringLiteral("LINHA A"));
        QCOMPARE(codigos(f->grdMaquinaSelecionadas), QStringList{QStringLiteral("99")});
    }

    void excluirLevaAsListas()
    {
        iniciar(true);
        ScriptedPresenter presenter;
        // The queued answer is "yes" to the single delete confirmation checked below.
        presenter.enqueue(mrYes);
        auto f = abrir();
        f->acnUltimo->trigger();
        f->acnExcluir->trigger();
        QCOMPARE(presenter.texts(), QStringList{QStringLiteral("Deseja realmente excluir o registro selecionado?")});
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM TCFG_PALLIX")).toInt(), 0);
        // Deleting the configuration takes its machine rows with it. The seed had only this one
        // configuration, so both tables end up empty.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM TCFG_PALLIX_MAQUINAS")).toInt(), 0);
    }

    void duplicarDaNovasChaves()
    {
        iniciar(true);
        // Adds a Pallix link with key 200 to configuration 1, so that the copy has rows in both
        // nested lists.
        m_stand->exec(QStringLiteral("INSERT INTO TCFG_PALLIX_PALLIXS (COD_EMPRESA, COD_CFG_PALLIX, CODIGO, COD_PALLIX, ID_PALLIX) "
                                     "VALUES (1, 1, 200, 1, 'PALLIX-01')"));
        ScriptedPresenter presenter;
        presenter.enqueue(mrYes);
        auto f = abrir();
        f->acnUltimo->trigger();
        f->acnDuplicar->trigger();
        // the copy runs as a task, the window locked meanwhile
        QVERIFY(QTest::qWaitFor([&] { return !f->Locked(); }, 10000));
        QVERIFY(EmEdicao(f->cdsCadastro->state()));
        const int novo = f->cdsCadastro->fieldByName(u"CODIGO").asInteger();
        QVERIFY(novo != 1 && novo > 0);
        QCOMPARE(f->cdsCadastro->fieldByName(u"NOME").asString(), QStringLiteral("LINHA A"));
        QCOMPARE(f->cdsPallixMaquinas->recordCount(), 1);
        QVERIFY(f->cdsPallixMaquinas->fieldByName(u"CODIGO").asInteger() != 100);
        QVERIFY(f->cdsPallixPallixs->fieldByName(u"CODIGO").asInteger() != 200);
        // Before saving, the copy exists only in the form; the table still holds the single
        // original.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM TCFG_PALLIX")).toInt(), 1);
        f->acnGravar->trigger();
        QVERIFY(!f->GravacaoFalhou());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM TCFG_PALLIX_MAQUINAS WHERE COD_CFG_PALLIX = %1 AND COD_MAQUINA = 99")
                            .arg(novo)).toInt(), 1);
        // After saving, Pallix 1 is linked twice: once by the original and once by the copy.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM TCFG_PALLIX_PALLIXS WHERE COD_PALLIX = 1")).toInt(), 2);
    }

    void somenteAdministradorGrava()
    {
        // A non-administrator gets an open form and can edit, but the save itself has to fail.
        iniciar(false);
        ScriptedPresenter presenter;
        auto f = abrir();
        f->acnUltimo->trigger();
        f->acnEditar->trigger();
        aba(*f, kAbaMaquinas);
        marcar(f->grdMaquinaDisp, {QStringLiteral("11")});
        clicar(*f, "btnMaquinaRight");
        f->acnGravar->trigger();
        QVERIFY(f->GravacaoFalhou());
        // Only part of the message is compared. If it is missing, every text shown is printed.
        QVERIFY2(presenter.texts().join(QLatin1Char('|')).contains(QStringLiteral("Somente usuários administradores podem acessar esta área.")),
                 qPrintable(presenter.texts().join(QLatin1Char('|'))));
        // The refused save leaves the seed's one machine row as it was.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM TCFG_PALLIX_MAQUINAS")).toInt(), 1);
    }
};

QTEST_MAIN(TestFMConfiguracoesPallix)
#include "tst_fmconfiguracoespallix.moc"

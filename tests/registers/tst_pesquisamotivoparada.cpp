// The search dialog as the stop-reasons window opens it, against the stand-in: what its list
// shows and offers, an "or" search kept inside the window's scope, and a search without server.

#include "RecordWindows.h"
#include "RegistersStandIn.h"

#include "DataSetModel.h"
#include "Field.h"
#include "FilterControl.h"
#include "ScriptedPresenter.h"
#include "UFMMotivoParada.h"
#include "UFMPesquisaBasica.h"
#include "Zarvik.Melvane.Grid.h"
#include "grid/GridNavigator.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Besides the seed's group 1 and stop reasons 2 and 3: stop reason 7 among resource groups 5 (0)
// and 9 (null).
const char* const kLinhas = R"(
    INSERT INTO TTP_MAQU (COD_EMPRESA, CODIGO, TIPO, INATIVO, MOTIVO_PARADA) VALUES
      (1, 5, 'TORNOS', 0, 0), (1, 7, 'MANUTENÇÃO', 0, 1), (1, 9, 'FRESAS', 0, NULL);
)";

// Runs `acao` on the search dialog that the next exec() shows, then closes it if still open.
void noProximoModal(std::function<void(TFMPesquisaBasica&)> acao)
{
    // A zero timer fires once an event loop runs, here the loop that the search dialog's exec()
    // starts, so the lambda finds the dialog as the active modal widget. If no such dialog is
    // active then, nothing is done.
    QTimer::singleShot(0, [acao] {
        if (auto* d = qobject_cast<TFMPesquisaBasica*>(QApplication::activeModalWidget())) {
            // The action runs only once the dialog is the active window, so clicks and keys reach
            // it. A failed QVERIFY inside the action returns from the lambda only.
            if (QTest::qWaitForWindowActive(d))
                acao(*d);
            // The dialog is rejected when the action left it open, so exec() returns and the test
            // does not hang.
            if (d->isVisible())
                d->reject();
        }
    });
}

// The table view inside the dialog's result grid; the checks below read it and its model.
QTableView* lista(TFMPesquisaBasica& d)
{
    return d.grdPesquisaDBTableView->tableView();
}

// The codes the list shows, read from the view by the column's field.
QList<int> codigosMostrados(TFMPesquisaBasica& d)
{
    // The column is found by the model's field-name role, not by position, so the header text and
    // order do not matter. With several matches, the last one wins.
    QAbstractItemModel* m = lista(d)->model();
    int coluna = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == QLatin1String("CODIGO"))
            coluna = c;
    QList<int> codigos;
    // When there is no CODIGO column, the list {-1} comes back, so a missing column is never read
    // as an empty result.
    if (coluna < 0)
        return {-1};
    for (int r = 0; r < m->rowCount(); ++r)
        codigos << m->data(m->index(r, coluna)).toInt();
    return codigos;
}

// Clicks the middle of a widget, which also gives it the focus when it takes focus by click.
void clicar(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// "Por campo": the name field, the typed value, then "Pesquisar".
void pesquisarPorNome(TFMPesquisaBasica& d, const QString& valor)
{
    // Picks the field by its exact label, as the user does: a click on the list for focus, then
    // the item made current and clicked. Choosing a field must move the focus to the search
    // editor, where the value is typed, and Pesquisar then runs the search. A failed QVERIFY
    // returns from this helper only, so the caller goes on.
    const auto itens = d.lbxCamposPesquisa->findItems(QStringLiteral("Nome*"), Qt::MatchExactly);
    QVERIFY(!itens.isEmpty());
    clicar(d.lbxCamposPesquisa);
    d.lbxCamposPesquisa->setCurrentItem(itens.first());
    QTest::mouseClick(d.lbxCamposPesquisa->viewport(), Qt::LeftButton, {},
                      d.lbxCamposPesquisa->visualItemRect(itens.first()).center());
    QCOMPARE(QApplication::focusWidget(), d.edtPesquisa);
    QTest::keyClicks(QApplication::focusWidget(), valor);
    clicar(d.btnPesquisar);
}

} // namespace

class TestPesquisaMotivoParada : public QObject {
    Q_OBJECT
    std::unique_ptr<RegistersStandIn> m_server;

private Q_SLOTS:
    void init() { m_server = std::make_unique<RegistersStandIn>(QString::fromUtf8(kLinhas)); }
    void cleanup() { m_server.reset(); }

    // Runs an "or" search over the type field on the filter page. TORNOS, FRESAS and MANUTENÇÃO
    // all hold an O or an A, yet only stop reasons may come back. So the window's own scope stays
    // joined to the "or" group instead of becoming one more alternative.
    void qualquerCondicaoFicaNosMotivos()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMMotivoParada>();
        QList<int> codigos;
        int criterios = 0;
        noProximoModal([&](TFMPesquisaBasica& d) {
            // Page 1 of the tab group holds the filter control.
            d.grpTab->setItemIndex(1);
            auto* juncao = d.FilterControl->findChild<QComboBox*>(QStringLiteral("cmbJuncao"));
            juncao->setFocus();
            QTest::keyClick(juncao, Qt::Key_Down); // "qualquer condição (ou)"
            auto* adicionar = d.FilterControl->findChild<QToolButton*>(QStringLiteral("btnAdicionarCondicao"));
            for (const QString& valor : {QStringLiteral("O"), QStringLiteral("A")}) {
                clicar(adicionar);
                // Each click on the add button appends a criterion row, so the last row found is
                // the one just added.
                QWidget* linha = d.FilterControl->findChildren<QWidget*>(QStringLiteral("criterio")).last();
                auto* campo = linha->findChild<QComboBox*>(QStringLiteral("cmbCampo"));
                // The field and the operator are chosen by their item data, not by the text shown.
                campo->setCurrentIndex(campo->findData(QStringLiteral("TIPO")));
                auto* operador = linha->findChild<QComboBox*>(QStringLiteral("cmbOperador"));
                operador->setCurrentIndex(operador->findData(int(mv::FilterControl::Operator::Contains)));
                auto* edt = linha->findChild<QLineEdit*>(QStringLiteral("edtValor"));
                clicar(edt);
                QTest::keyClicks(QApplication::focusWidget(), valor);
            }
            // Read while the dialog is still open; after exec() returns, the test has only these
            // captured values.
            criterios = d.FilterControl->criterionCount();
            QVERIFY(d.FilterControl->matchAny());
            clicar(d.btnPesquisar);
            codigos = codigosMostrados(d);
        });
        // Opens the search dialog modally. The timer queued above runs inside it, so the checks
        // below only read what the lambda stored.
        f->acnPesquisar->trigger();
        QCOMPARE(criterios, 2);
        QCOMPARE(presenter.count(), 0);
        // MANUTENÇÃO and the seed's stop reasons; TORNOS, FRESAS and the seed's group are groups
        QVERIFY2(!codigos.isEmpty(), "nothing found");
        for (int c : codigos)
            QVERIFY2(c == 2 || c == 3 || c == 7, qPrintable(QString::number(c)));
        QVERIFY(codigos.contains(7));
    }

    // The result list must be read-only: no edit, export, print or group actions, no popup menu,
    // no visible navigator buttons, and the keys that add or delete rows in other grids change
    // nothing. Ok must then load the chosen row into the window.
    void listaSoLeitura()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMMotivoParada>();
        QStringList acoes, menu;
        QStringList botoes;
        int linhasAntes = -1, linhasDepois = -1;
        bool ok = false;
        noProximoModal([&](TFMPesquisaBasica& d) {
            pesquisarPorNome(d, QStringLiteral("a"));
            TMvGridDBTableView* v = d.grdPesquisaDBTableView;
            // Only visible actions count, since the user cannot reach a hidden one.
            for (QAction* a : v->ListaAcoes())
                if (a->isVisible())
                    acoes << a->text();
            for (QAction* a : v->InternalPopup()->actions())
                menu << a->text();
            mv::GridNavigator* nav = v->navigator();
            for (int i = 0; i < nav->customButtonCount(); ++i)
                if (nav->customButton(i)->visible())
                    botoes << nav->customButton(i)->hint();
            linhasAntes = lista(d)->model()->rowCount();
            // the keys of a grid that adds and deletes rows do nothing here
            QTableView* t = lista(d);
            t->setFocus();
            // Column 1 of row 0 is made current so the keys below act on a real cell.
            t->setCurrentIndex(t->model()->index(0, 1));
            // Down needs a second row to move to, hence the check below that at least two rows are
            // shown.
            for (Qt::Key k : {Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Down})
                QTest::keyClick(QApplication::focusWidget(), k);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
            linhasDepois = lista(d)->model()->rowCount();
            clicar(d.btnOk);
            // The dialog's result is read here, while the dialog is still at hand.
            ok = d.result() == mrOk;
        });
        f->acnPesquisar->trigger();
        QVERIFY2(menu.isEmpty(), qPrintable(menu.join(u',')));
        QVERIFY2(botoes.isEmpty(), qPrintable(botoes.join(u',')));
        for (const char* proibida : {"Adicionar", "Excluir", "Gravar", "Cancelar", "Exportar", "Imprimir", "Agrupar"})
            QVERIFY2(!acoes.contains(QString::fromLatin1(proibida)), proibida);
        QVERIFY(linhasAntes >= 2);
        QCOMPARE(linhasDepois, linhasAntes);
        // Ok loads the chosen stop reason into the window, never an empty row
        QVERIFY(ok);
        // The window holds one record, with a code and with the stop-reason flag at 1.
        QCOMPARE(f->cdsCadastro->recordCount(), 1);
        QVERIFY(!f->cdsCadastro->fieldByName(u"CODIGO").isNull());
        QCOMPARE(f->cdsCadastro->fieldByName(u"MOTIVO_PARADA").asInteger(), 1);
        QCOMPARE(presenter.count(), 0);
    }

    // Each header's text must equal the display label of the window's field of the same name,
    // found through the field-name role. So the search grid shows the labels the window uses.
    void cabecalhosComOsRotulosDosCampos()
    {
        auto f = abrirJanela<TFMMotivoParada>();
        QStringList cabecalhos, esperados;
        noProximoModal([&](TFMPesquisaBasica& d) {
            pesquisarPorNome(d, QStringLiteral("o"));
            QAbstractItemModel* m = lista(d)->model();
            for (int c = 0; c < m->columnCount(); ++c) {
                const QString campo = m->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString();
                cabecalhos << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                esperados << f->cdsCadastro->fieldByName(campo).displayLabel();
            }
        });
        f->acnPesquisar->trigger();
        QVERIFY(cabecalhos.contains(QStringLiteral("Nome*")));
        QCOMPARE(cabecalhos, esperados);
    }

    // The server is stopped between two searches. The second click must report one error within
    // three seconds and leave the list as it was.
    void semServidorDizEMantemALista()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMMotivoParada>();
        QList<int> antes, depois;
        qint64 ms = -1;
        noProximoModal([&](TFMPesquisaBasica& d) {
            pesquisarPorNome(d, QStringLiteral("o"));
            antes = codigosMostrados(d);
            m_server->stand().server().stop();
            QTest::qWait(100); // the user's click comes after the server has gone
            // Times only the click, so the bound below covers the refused connection and its
            // message.
            QElapsedTimer relogio;
            relogio.start();
            clicar(d.btnPesquisar);
            ms = relogio.elapsed();
            depois = codigosMostrados(d);
        });
        f->acnPesquisar->trigger();
        QVERIFY(!antes.isEmpty());
        QCOMPARE(depois, antes);
        QVERIFY2(ms < 3000, qPrintable(QString::number(ms)));
        // Only the start and the end of the text are fixed; what lies between is not checked.
        QCOMPARE(presenter.count(), 1);
        QCOMPARE(presenter.last().caption, QStringLiteral("Erro"));
        QVERIFY2(presenter.last().text.startsWith(QStringLiteral("Não foi possível conectar a ")), qPrintable(presenter.last().text));
        QVERIFY2(presenter.last().text.endsWith(QStringLiteral(": Conexão recusada")), qPrintable(presenter.last().text));
    }

    // Saves to a stopped server: one error of kind mtError, and the data set stays in Edit, so the
    // typed change is kept.
    void gravarSemServidorEErro()
    {
        ScriptedPresenter presenter;
        auto f = abrirJanela<TFMMotivoParada>();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        // Moves off the first record before editing.
        f->acnPosterior->trigger();
        f->acnEditar->trigger();
        m_server->stand().server().stop();
        QTest::qWait(100);
        // The type editor is found by object name.
        auto* tipo = f->findChild<QLineEdit*>(QStringLiteral("edtTipo"));
        clicar(tipo);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        f->acnGravar->trigger();
        QCOMPARE(presenter.count(), 1);
        QCOMPARE(presenter.last().caption, QStringLiteral("Erro"));
        QCOMPARE(presenter.last().kind, mtError);
        QVERIFY2(presenter.last().text.endsWith(QStringLiteral(": Conexão recusada")), qPrintable(presenter.last().text));
        QCOMPARE(f->cdsCadastro->state(), mv::data::DataSetState::Edit);
    }
};

QTEST_MAIN(TestPesquisaMotivoParada)
#include "tst_pesquisamotivoparada.moc"

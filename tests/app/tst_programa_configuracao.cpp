// The whole program against a stand-in holding the demo database: the administrator logs in,
// opens "Configurações" from the menu tree, changes a setting, adds a row to the terminals' task
// line and a service interval in the services dialog, creates a Pallix configuration with two
// machines and a device from "Configurações Pallix", saves, closes, opens the windows again and
// finds them all.

#include "../shell/ShellStandIn.h"

#include "DBSpinEdit.h"
#include "DataSetModel.h"
#include "Field.h"
#include "LayoutControl.h"
#include "MdiArea.h"
#include "ProgramaDemo.h"
#include "ScriptedPresenter.h"
#include "TileBoard.h"
#include "UDMClient.h"
#include "UFMConfigServicos.h"
#include "UFMConfiguracao.h"
#include "UFMBemVindo.h"
#include "UFMConfiguracoesPallix.h"
#include "UFMMainMenu.h"
#include "Zarvik.Melvane.Grid.h"
#include "ZarvikMelvane.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

using programatest::abrirPeloMenu;
using programatest::kSenhaAdmin;
using programatest::linhasDemo;

namespace {

// Opens the window through the menu tree and returns it as the active MDI form; returns nullptr
// when the menu entry is not found or the active form is of another type.
TFMConfiguracao* abrirConfiguracao(TFMMainMenu& principal)
{
    if (!abrirPeloMenu(principal, QStringLiteral("Configurações")))
        return nullptr;
    return qobject_cast<TFMConfiguracao*>(principal.MDIManager->activeForm());
}

// Finds a column by the field name the model reports under FieldNameRole, not by its caption;
// returns -1 when no column carries that field, which makes the index built from it invalid.
int colunaDe(QTableView* tabela, const QString& campo)
{
    for (int c = 0; c < tabela->model()->columnCount(); ++c)
        if (tabela->model()->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString() == campo)
            return c;
    return -1;
}

// Opens a cell's editor as the user does, with a click and then a double click at its centre;
// returns the focused widget only when it lies inside the table, so callers skip typing when no
// editor opened.
QWidget* abrirCelula(QTableView* tabela, int linha, const QString& campo)
{
    const QModelIndex i = tabela->model()->index(linha, colunaDe(tabela, campo));
    tabela->scrollTo(i);
    const QPoint ponto = tabela->visualRect(i).center();
    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseDClick(tabela->viewport(), Qt::LeftButton, {}, ponto);
    QWidget* editor = QApplication::focusWidget();
    return editor && editor != tabela && tabela->isAncestorOf(editor) ? editor : nullptr;
}

// "Configurações Pallix" of the configuration window.
TFMConfiguracoesPallix* abrirPallix(TFMMainMenu& principal, TFMConfiguracao& configuracao)
{
    // The action opens the Pallix window as the active MDI form; the cast yields nullptr if
    // something else ends up active.
    configuracao.acnConfigPallix->trigger();
    return qobject_cast<TFMConfiguracoesPallix*>(principal.MDIManager->activeForm());
}

// Clicks the tab at `indice` of the window's "grpAbas" group where its caption is drawn, so the
// switch goes through the tab bar as a user's click would.
void aba(TFMConfiguracoesPallix& f, int indice)
{
    QTabBar* barra = f.findChild<mv::LayoutGroup*>(QStringLiteral("grpAbas"))->findChild<QTabWidget*>()->tabBar();
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(indice).center());
}

// The codes a list shows, in its "Código" column.
QStringList codigos(TMvGrid* g, const QString& campo)
{
    // Lists a grid's values in the order the view shows them, so a sorted view gives its sorted
    // order.
    QStringList c;
    QTableView* t = g->activeTableView()->tableView();
    // Each view row is mapped to its data row before reading, because the view's row order can
    // differ from the dataset's.
    for (int r = 0; r < t->model()->rowCount(); ++r)
        c << g->activeTableView()->valueAt(g->activeTableView()->dataRowOfViewRow(r), campo).toString();
    return c;
}

// Marks a row by clicking its vertical header at x = 8, halfway down the section; successive calls
// mark rows in the order they are made.
void marcarLinha(TMvGrid* g, int linha)
{
    QHeaderView* h = g->activeTableView()->tableView()->verticalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(8, h->sectionViewportPosition(linha) + h->sectionSize(linha) / 2));
}

/// The services dialog, opened by its button: `fn` acts on it, then Ok.
void noDialogoDeServicos(TFMConfiguracao& janela, std::function<void(TFMConfigServicos&)> fn)
{
    // Any other dialog that appears is rejected so the program does not wait on it; the services
    // dialog is handed to `fn` and confirmed with Ok.
    shelltest::whenModal([fn](QWidget* w) {
        auto* d = qobject_cast<TFMConfigServicos*>(w);
        if (!d) {
            if (auto* outro = qobject_cast<QDialog*>(w))
                outro->reject();
            return;
        }
        fn(*d);
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    // The handler is registered before the trigger because the dialog runs modally and only
    // returns once it is closed.
    janela.acnConfigServicos->trigger();
}

} // namespace

class TestProgramaConfiguracao : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { RegistrarUnidades(); }

    void settingsTaskLineAndServiceIntervalFromTheMenu()
    {
        shelltest::ShellStandIn stand(linhasDemo());
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("ADMIN"));
        ScriptedPresenter presenter;
        // The login window that opens at start is answered with the administrator's password.
        shelltest::logInAtTheLogin(kSenhaAdmin);

        struct Visto {
            bool aberta = false, reaberta = false;
            QString limite, linha, intervalo;
            QStringList linhas;
            bool pallix = false;
            QStringList marcadas, maquinas, dispositivos;
            QString nomePallix;
        } visto;

        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(700); // the one-shot check after the start runs meanwhile
            TFMConfiguracao* janela = abrirConfiguracao(*principal);
            visto.aberta = janela != nullptr;
            if (!janela) {
                principal->close();
                return;
            }
            // The window enters editing before any field is typed into.
            janela->acnEditar->trigger();

            // a setting of the planning engine, typed into its spin editor
            janela->grpAbas->tabWidget()->setCurrentIndex(0);
            // The spin editor sits on the second inner tab, so that tab is made current before
            // focusing it; Ctrl+A then makes "12" replace the old value, and Tab leaves the
            // editor.
            auto* limite = janela->findChild<mv::DBSpinEdit*>(QStringLiteral("edtLimiteOpApontamento"));
            if (QTabWidget* internas = janela->findChild<mv::LayoutGroup*>(QStringLiteral("grpConfiguracaoAbas"))->tabWidget())
                internas->setCurrentIndex(1);
            limite->setFocus();
            QTest::keyClick(limite, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(limite, QStringLiteral("12"));
            QTest::keyClick(limite, Qt::Key_Tab);

            // a row of the task line: its description, then its field from the list
            janela->grpAbas->tabWidget()->setCurrentIndex(3);
            QTableView* linha = janela->grdLinhaTarefa->activeTableView()->tableView();
            // Moving to the last row first makes append add the new row at the end, which is why
            // the new row is taken as rowCount - 1.
            janela->MemTbGridCamposAdic->last();
            janela->MemTbGridCamposAdic->append();
            QTest::qWaitFor([&] { return linha->model()->rowCount() > 0; });
            const int nova = linha->model()->rowCount() - 1;
            if (QWidget* e = abrirCelula(linha, nova, QStringLiteral("DESCRICAO"))) {
                QTest::keyClicks(e, QStringLiteral("Des"));
                QTest::keyClick(e, Qt::Key_Return);
            }
            // The VALOR cell's editor is a list; choosing "DESENHO OS" is what the later check
            // expects stored as "Des [OS_DESENHO]" in LUMBRA_TAREFA_LINHA4.
            if (auto* lista = qobject_cast<QComboBox*>(abrirCelula(linha, nova, QStringLiteral("VALOR")))) {
                lista->setCurrentIndex(lista->findText(QStringLiteral("DESENHO OS")));
                QTest::keyClick(lista, Qt::Key_Return);
            }
            QTest::keyClick(linha, Qt::Key_Up);

            // a service interval, in the services dialog
            noDialogoDeServicos(*janela, [](TFMConfigServicos& d) {
                d.grpAbas->tabWidget()->setCurrentIndex(1);
                // Only the minutes section is typed; the check at the end expects "02:30:00", so
                // the hours are the ones the field already holds.
                auto* ddo = static_cast<QTimeEdit*>(d.Controle(QStringLiteral("INTERVALO_DDO")));
                ddo->setFocus();
                ddo->setSelectedSection(QDateTimeEdit::MinuteSection);
                QTest::keyClicks(ddo, QStringLiteral("30"));
            });

            // a Pallix configuration with two machines, in the order marked, and a device
            if (TFMConfiguracoesPallix* pallix = abrirPallix(*principal, *janela)) {
                visto.pallix = true;
                QTest::qWait(300); // the window's actions follow its state once it is idle
                pallix->acnNovo->trigger();
                QTest::keyClicks(pallix->edtNome, QStringLiteral("PAINEIS DA USINAGEM"));
                aba(*pallix, 1);
                // With fewer than two machines listed nothing is marked, `marcadas` stays empty
                // and the size check below fails instead of the test hanging.
                const QStringList disponiveis = codigos(pallix->grdMaquinaDisp, QStringLiteral("CODIGO"));
                if (disponiveis.size() >= 2) {
                    // Row 1 is marked before row 0, and the saved machines are later compared to
                    // this order, so the order of marking is what is checked.
                    visto.marcadas = {disponiveis.at(1), disponiveis.at(0)};
                    marcarLinha(pallix->grdMaquinaDisp, 1);
                    marcarLinha(pallix->grdMaquinaDisp, 0);
                    QTest::mouseClick(pallix->findChild<QToolButton*>(QStringLiteral("btnMaquinaRight")), Qt::LeftButton);
                }
                aba(*pallix, 0);
                // The first free device is moved over; the test expects it to be
                // "PAINEL-GALPAO-1".
                marcarLinha(pallix->grdPallixDisp, 0);
                QTest::mouseClick(pallix->findChild<QToolButton*>(QStringLiteral("btnPallixRight")), Qt::LeftButton);
                pallix->acnGravar->trigger();
                shelltest::saveScreenshot(*principal, QStringLiteral("configuracoes-pallix"));
                // The QPointer turns null once the window is deleted; waiting for that, up to 2000
                // ms, makes the next open build a new window that reads the saved rows.
                QPointer<TFMConfiguracoesPallix> pallixFechada(pallix);
                pallix->Fechar();
                QTest::qWaitFor([&] { return pallixFechada.isNull(); }, 2000);
                // opened again, its last configuration is the one saved
                if (TFMConfiguracoesPallix* outra = abrirPallix(*principal, *janela)) {
                    QTest::qWait(300);
                    // The last record is the configuration just saved, read back with its machines
                    // and devices.
                    outra->acnUltimo->trigger();
                    visto.nomePallix = outra->cdsCadastro->fieldByName(u"NOME").asString();
                    visto.maquinas = codigos(outra->grdMaquinaSelecionadas, QStringLiteral("COD_MAQUINA"));
                    visto.dispositivos = codigos(outra->grdPallixSelecionados, QStringLiteral("ID_PALLIX"));
                    QPointer<TFMConfiguracoesPallix> outraFechada(outra);
                    outra->Fechar();
                    QTest::qWaitFor([&] { return outraFechada.isNull(); }, 2000);
                }
            }

            // The settings are saved before closing, and the wait for deletion makes the tile
            // below open a fresh window rather than reuse this one.
            janela->acnGravar->trigger();
            QPointer<TFMConfiguracao> fechada(janela);
            janela->Fechar();
            QTest::qWaitFor([&] { return fechada.isNull(); }, 2000);

            // opened again from its tile on the welcome screen
            if (TFMBemVindo* bemVindo = TFMBemVindo::Instancia())
                QTest::mouseClick(bemVindo->dxTile->tile(QStringLiteral("tilConfiguracaoDDO")), Qt::LeftButton);
            QTest::qWaitFor([&] { return qobject_cast<TFMConfiguracao*>(principal->MDIManager->activeForm()) != nullptr; }, 2000);
            auto* outra = qobject_cast<TFMConfiguracao*>(principal->MDIManager->activeForm());
            // Reopening counts only when the first window is gone, so the values read next come
            // from the database and not from the old window's state.
            visto.reaberta = fechada.isNull() && outra != nullptr; // a new window, the first one is gone
            if (outra) {
                visto.limite = outra->findChild<mv::DBSpinEdit*>(QStringLiteral("edtLimiteOpApontamento"))->text();
                visto.linha = outra->cdsCadastro->fieldByName(u"LUMBRA_TAREFA_LINHA4").asString();
                QTableView* t = outra->grdLinhaTarefa->activeTableView()->tableView();
                for (int r = 0; r < t->model()->rowCount(); ++r)
                    visto.linhas << t->model()->index(r, colunaDe(t, QStringLiteral("DESCRICAO"))).data().toString() + u'='
                                        + t->model()->index(r, colunaDe(t, QStringLiteral("VALOR"))).data().toString();
                // The services dialog is opened again only to read the interval, then confirmed
                // with Ok.
                noDialogoDeServicos(*outra, [&visto](TFMConfigServicos& d) {
                    visto.intervalo = static_cast<QTimeEdit*>(d.Controle(QStringLiteral("INTERVALO_DDO")))->text();
                });
            }
            principal->close();
        });

        // The whole program runs here; the lambda above is called when the main window shows, and
        // the call returns 0 once that window closes, after which the recorded values are checked.
        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QVERIFY(visto.aberta);
        QVERIFY(visto.reaberta);
        QCOMPARE(visto.limite, QStringLiteral("12"));
        QVERIFY2(visto.linha.endsWith(QStringLiteral("Des [OS_DESENHO]")), qPrintable(visto.linha));
        QVERIFY2(visto.linhas.contains(QStringLiteral("Des=DESENHO OS")), qPrintable(visto.linhas.join(u',')));
        QCOMPARE(visto.intervalo, QStringLiteral("02:30:00"));
        QVERIFY(visto.pallix);
        QCOMPARE(visto.marcadas.size(), 2);
        QCOMPARE(visto.nomePallix, QStringLiteral("PAINEIS DA USINAGEM"));
        QCOMPARE(visto.maquinas, visto.marcadas);
        QCOMPARE(visto.dispositivos, QStringList{QStringLiteral("PAINEL-GALPAO-1")});
        // Both machines marked must be stored as rows of the configuration named above.
        QCOMPARE(stand.scalar(QStringLiteral("SELECT COUNT(*) FROM TCFG_PALLIX_MAQUINAS M JOIN TCFG_PALLIX C ON C.CODIGO = M.COD_CFG_PALLIX "
                                             "WHERE C.NOME = 'PAINEIS DA USINAGEM'")).toInt(), 2);
        // The typed limit must be stored for company 1, and the interval under
        // SERVIDOR_COLETOR/INTERVALO_DDO.
        QCOMPARE(stand.scalar(QStringLiteral("SELECT DDO_LIMITE_OP_APONTAMENTO FROM TCFG_SER WHERE COD_EMPRESA = 1")).toInt(), 12);
        QCOMPARE(stand.scalar(QStringLiteral("SELECT VALOR FROM TINI WHERE SESSAO = 'SERVIDOR_COLETOR' AND CHAVE = 'INTERVALO_DDO'"))
                     .toString(),
                 QStringLiteral("02:30:00"));
        // The presenter records each message the program shows; none is expected, and when one
        // appears its text is the failure message.
        QVERIFY2(presenter.count() == 0, qPrintable(presenter.count() ? presenter.last().text : QString()));
        // Once the program has ended, no client connection is left behind.
        QVERIFY(!DMClient);
    }
};

QTEST_MAIN(TestProgramaConfiguracao)
#include "tst_programa_configuracao.moc"

// The program end to end on the service editor's "Composição" page, on the demo data: log in, open
// "Serviços" from the menu tree, go to the last service (109), change a process's resource group
// in the process grid with the keyboard, save, close, open it again from the menu and find the
// group. With ZM_SCREENSHOT_DIR set (under Xvfb) it writes service-editor-composicao.png there.

#include "DataSetModel.h"
#include "Field.h"
#include "MdiArea.h"
#include "RegistroServicos.h"
#include "ScriptedPresenter.h"
#include "../shell/ShellStandIn.h"
#include "UFMLogin.h"
#include "UFMMainMenu.h"
#include "UpperCaseLineEdit.h"
#include "UFMProjeto.h"
#include "Zarvik.Melvane.Grid.h"
#include "ZarvikMelvane.h"

#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QTableView>
#include <QtTest>

namespace {

// Looks for the first menu row with the caption "Serviços"; the loop stops at the first match
// because it also tests linha < 0, and when there is none, -1 is what AbrirItemMenu receives.
TFMProjeto* abrirUltimoServico(TFMMainMenu& principal)
{
    int linha = -1;
    const mv::data::Field& caption = principal.cdsMainMenu->fieldByName(u"Caption");
    for (int r = 0; r < principal.cdsMainMenu->displayRowCount() && linha < 0; ++r)
        if (principal.cdsMainMenu->valueAt(r, caption).toString() == QStringLiteral("Serviços"))
            linha = r;
    principal.AbrirItemMenu(linha);
    auto* janela = qobject_cast<TFMProjeto*>(principal.MDIManager->activeForm());
    if (janela) {
        // the demo's last services are product templates: step back to the last customer job, 109
        janela->acnUltimo->trigger();
        // Takes at most five steps back and stops as soon as the code is 109 or lower; if it is
        // still higher after five steps, the window stays there and the check on servico fails.
        for (int passos = 0; passos < 5 && janela->Controller()->cdsCadastro->fieldByName(u"CODIGO").asInteger() > 109; ++passos)
            janela->acnAnterior->trigger();
    }
    return janela;
}

/// The process grid's cell of the current row in the column of `campo`, scrolled into view.
QModelIndex celula(QTableView* t, const char* campo)
{
    // Finds the column by the field name each header carries in FieldNameRole and returns an
    // invalid index when none matches; reading data from that gives an empty string.
    for (int c = 0; c < t->model()->columnCount(); ++c)
        if (t->model()->headerData(c, Qt::Horizontal, mv::data::DataSetModel::FieldNameRole).toString()
            == QLatin1String(campo)) {
            // When no row is current the row index is -1, and qMax turns it into row 0.
            const QModelIndex i = t->model()->index(qMax(0, t->currentIndex().row()), c);
            // Scrolling first keeps the cell's visualRect inside the viewport, so the clicks land
            // on it.
            t->scrollTo(i);
            return i;
        }
    return {};
}

} // namespace

class TestProgramaComposicao : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        RegistrarUnidades();
        RegistrarJanelasServicos();
    }

    void grupoTrocadoNaGradeGravadoEReaberto()
    {
        // Without the demo rows the test stops here, before any program is started.
        const QString sql = StandInServer::demoRows();
        QVERIFY(!sql.isEmpty());
        shelltest::ShellStandIn stand(sql);
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("JOAO"));
        ScriptedPresenter presenter;
        shelltest::logInAtTheLogin(QStringLiteral("segredo"));

        struct Visto {
            int servico = 0;
            QString antes, escolhido, depois;
            bool gravou = false;
        } visto;
        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(300);
            // Pictures are taken only when the directory variable is set and the window is on a
            // screen.
            const bool foto = !qEnvironmentVariableIsEmpty("ZM_SCREENSHOT_DIR") && principal->screen();
            if (foto) {
                // without a window manager nothing maximises the window: give it the screen
                principal->setGeometry(principal->screen()->availableGeometry());
                QTest::qWait(300);
            }
            if (TFMProjeto* janela = abrirUltimoServico(*principal)) {
                TProjetoController& c = *janela->Controller();
                visto.servico = c.cdsCadastro->fieldByName(u"CODIGO").asInteger();
                janela->PageControl1->setItemIndex(1);
                // Makes stage 109/002 the current row before the process grid is read, both here
                // and after reopening.
                c.cdsEtapa->locate(QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("109/002"));
                QTableView* t = janela->grdProcessos->activeTableView()->tableView();
                // Read before editing starts and expected to be "FRESAMENTO".
                visto.antes = celula(t, "COD_TP_SERVICO").data().toString();
                // Edit mode comes first so that F2 on the cell opens an editor.
                janela->acnEditar->trigger();
                const QModelIndex i = celula(t, "COD_TP_SERVICO");
                QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(i).center());
                QTest::keyClick(t, Qt::Key_F2);
                // The editor is looked for as a combo box under the viewport; typing "TOR" and
                // Return picks the entry expected to be "TORNEAMENTO", and with no combo nothing
                // changes, so escolhido fails its check.
                if (auto* combo = t->viewport()->findChild<QComboBox*>()) {
                    QTest::keyClicks(combo, QStringLiteral("TOR"));
                    QTest::keyClick(combo, Qt::Key_Return);
                }
                // Gives the event loop a moment to carry the choice back into the grid before it
                // is read.
                QTest::qWait(50);
                visto.escolhido = celula(t, "COD_TP_SERVICO").data().toString();
                janela->acnGravar->trigger();
                // Records whether the save reported a failure.
                visto.gravou = !janela->GravacaoFalhou();
                janela->Fechar();
                QTest::qWait(100);
            }
            // A fresh window on the same service shows what was saved, not what was typed.
            if (TFMProjeto* outra = abrirUltimoServico(*principal)) {
                TProjetoController& c = *outra->Controller();
                outra->PageControl1->setItemIndex(1);
                c.cdsEtapa->locate(QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("109/002"));
                QTableView* t = outra->grdProcessos->activeTableView()->tableView();
                visto.depois = celula(t, "COD_TP_SERVICO").data().toString();
                if (foto) {
                    QTest::qWait(400);
                    const QString pasta = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
                    QDir().mkpath(pasta);
                    principal->grab().save(QDir(pasta).filePath(QStringLiteral("service-editor-composicao.png")));
                }
            }
            principal->close();
        });

        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        // An empty list means the program showed no message during the run.
        QCOMPARE(presenter.texts(), QStringList());
        QCOMPARE(visto.servico, 109);
        QCOMPARE(visto.antes, QStringLiteral("FRESAMENTO"));
        QCOMPARE(visto.escolhido, QStringLiteral("TORNEAMENTO"));
        QVERIFY(visto.gravou);
        QCOMPARE(visto.depois, QStringLiteral("TORNEAMENTO"));
        // Reads the saved value straight from the database table.
        QCOMPARE(stand.scalar(QStringLiteral("SELECT TIPOSERVICO FROM TPRO_PRO WHERE CODIGO = 103")),
                 QVariant(QStringLiteral("TORNEAMENTO")));
    }
};

QTEST_MAIN(TestProgramaComposicao)
#include "tst_programacomposicao.moc"

// The program end to end with the service editor, on the demo data: log in, open "Serviços" from
// the menu tree, go to the last service (the demo's planning example), add an order on the Gantt
// with the down arrow, give it a process, save, close the window, open it again from the menu and
// find both.

#include "Field.h"
#include "MdiArea.h"
#include "RegistroServicos.h"
#include "ScriptedPresenter.h"
#include "../shell/ShellStandIn.h"
#include "UFMLogin.h"
#include "UFMMainMenu.h"
#include "UFMProjeto.h"
#include "UpperCaseLineEdit.h"
#include "Zarvik.Melvane.Gantt.h"
#include "GanttTreeView.h"
#include "ZarvikMelvane.h"

#include <QtTest>

namespace {

/// Opens "Serviços" from the menu and goes to the last service; the window or null.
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
        for (int passos = 0; passos < 5 && janela->Controller()->cdsCadastro->fieldByName(u"CODIGO").asInteger() > 109; ++passos)
            janela->acnAnterior->trigger();
    }
    return janela;
}

} // namespace

class TestProgramaProjeto : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        RegistrarUnidades();
        RegistrarJanelasServicos();
    }

    void servicoGravadoEReaberto()
    {
        const QString sql = StandInServer::demoRows();
        QVERIFY(!sql.isEmpty());
        shelltest::ShellStandIn stand(sql);
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("JOAO"));
        ScriptedPresenter presenter;
        shelltest::logInAtTheLogin(QStringLiteral("segredo"));

        struct Visto {
            int servico = 0;
            int etapasAntes = 0;
            int linhasGantt = 0;
            bool gravou = false;
            int etapasDepois = 0;
            QString subtitulo;
            QString processo;
        } visto;
        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(300);
            if (TFMProjeto* janela = abrirUltimoServico(*principal)) {
                TProjetoController& c = *janela->Controller();
                visto.servico = c.cdsCadastro->fieldByName(u"CODIGO").asInteger();
                visto.etapasAntes = c.MemTbEtapas->recordCount();
                janela->acnEditar->trigger();
                // The down arrow on the Gantt tree's last row appends an order; the tree's
                // description column writes the mirror, which copies it into the order.
                if (auto* gantt = janela->findChild<TMvGantt*>()) {
                    mv::gantt::GanttTreeView* tree = gantt->GetTreeList();
                    tree->setFocus();
                    tree->focusRow(tree->model()->rowCount() - 1);
                    QTest::keyClick(tree, Qt::Key_Down);
                    visto.linhasGantt = tree->model()->rowCount();
                    c.MemTbEtapas->edit();
                    c.MemTbEtapas->fieldByName(u"SUBTITULO").setValue(QStringLiteral("eletrodos"));
                    c.MemTbEtapas->post();
                }
                janela->PageControl1->setItemIndex(1);
                c.cdsEtapa->locate(QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("109/007"));
                c.cdsProcesso->append();
                c.cdsProcesso->fieldByName(u"TAREFA_TITULO").setValue(QStringLiteral("erodir cavidade"));
                c.cdsProcesso->fieldByName(u"COD_TP_SERVICO").setValue(5);
                c.cdsProcesso->fieldByName(u"HR_ESTIMADAS_UNI").setValue(3.0);
                c.cdsProcesso->post();
                janela->acnGravar->trigger();
                visto.gravou = !janela->GravacaoFalhou();
                janela->Fechar();
                QTest::qWait(100);
            }
            if (TFMProjeto* outra = abrirUltimoServico(*principal)) {
                TProjetoController& c = *outra->Controller();
                visto.etapasDepois = c.MemTbEtapas->recordCount();
                if (c.cdsEtapa->locate(QStringLiteral("COD_OS_COMPLETO"), QStringLiteral("109/007"))) {
                    visto.subtitulo = c.cdsEtapa->fieldByName(u"SUBTITULO").asString();
                    visto.processo = c.cdsProcesso->isEmpty() ? QString()
                                                              : c.cdsProcesso->fieldByName(u"TAREFA_TITULO").asString();
                }
            }
            principal->close();
        });

        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QCOMPARE(presenter.texts(), QStringList());
        QCOMPARE(visto.servico, 109);
        QCOMPARE(visto.etapasAntes, 6);
        QCOMPARE(visto.linhasGantt, 7);
        QVERIFY(visto.gravou);
        QCOMPARE(visto.etapasDepois, 7);
        QCOMPARE(visto.subtitulo, QStringLiteral("ELETRODOS"));
        QCOMPARE(visto.processo, QStringLiteral("ERODIR CAVIDADE"));
        QCOMPARE(stand.scalar(QStringLiteral("SELECT count(*) FROM TPRO_PRO WHERE COD_OS = 109 AND COD_OS_AUX = 7")), QVariant(1));
    }
};

QTEST_MAIN(TestProgramaProjeto)
#include "tst_programaprojeto.moc"

// The program end to end with the dashboard's indicators, on the demo data: log in, open
// "Dashboard" from the menu tree, show "Indicadores" on "OEE" (nine past weeks per chart, one
// machine at a time) and on "Paradas" (the stop Pareto of the last 30 days: the setup logs and
// the inactive machine's left out). ZM_SCREENSHOT_DIR names a folder for their pictures.

#include "DashboardIndicadores.h"
#include "DataSet.h"
#include "Field.h"
#include "LayoutControl.h"
#include "MdiArea.h"
#include "RegistroMonitoramento.h"
#include "RegistroServicos.h"
#include "ScriptedPresenter.h"
#include "../shell/ShellStandIn.h"
#include "UFMDashboardProducao.h"
#include "UFMMainMenu.h"
#include "ZarvikMelvane.h"
#include "chart/GridDBChartView.h"
#include "chart/ParetoChart.h"

#include <QComboBox>
#include <QScreen>
#include <QtTest>

namespace {

void abrirPeloMenu(TFMMainMenu& principal, const QString& texto)
{
    const mv::data::Field& caption = principal.cdsMainMenu->fieldByName(u"Caption");
    for (int r = 0; r < principal.cdsMainMenu->displayRowCount(); ++r)
        if (principal.cdsMainMenu->valueAt(r, caption).toString() == texto) {
            principal.AbrirItemMenu(r);
            return;
        }
}

// The program opens maximised; under Xvfb without a window manager the run sizes it to the screen.
void fotografar(QWidget& w, const char* nome)
{
    if (qEnvironmentVariableIsEmpty("ZM_SCREENSHOT_DIR") || !w.screen())
        return;
    w.setGeometry(w.screen()->availableGeometry());
    shelltest::saveScreenshot(w, QString::fromLatin1(nome));
}

} // namespace

class TestProgramaIndicadores : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        RegistrarUnidades();
        RegistrarJanelasServicos();
        RegistrarJanelasMonitoramento();
    }

    void oeeEParadasDoLogin()
    {
        const QString sql = StandInServer::demoRows();
        QVERIFY(!sql.isEmpty());
        shelltest::ShellStandIn stand(sql);
        stand.writeClientConfig(StandInServer::kCustomerKey, QStringLiteral("JOAO"));
        ScriptedPresenter presenter;
        shelltest::logInAtTheLogin(QStringLiteral("segredo"));

        struct Visto {
            bool abriu = false;
            int semanasOEE = 0;
            QStringList maquinasOEE;
            int semanasCarga = 0;
            QStringList paradas;
            QList<double> horas;
        } visto;
        shelltest::whenMainWindowShown([&](TFMMainMenu* principal) {
            QTest::qWait(300);
            abrirPeloMenu(*principal, QStringLiteral("Dashboard"));
            auto* w = qobject_cast<TFMDashboardProducao*>(principal->MDIManager->activeForm());
            visto.abriu = w != nullptr;
            if (!w) {
                principal->close();
                return;
            }
            TDashboardIndicadores& ind = *w->Indicadores;
            w->grpDashboard->setItemIndex(1);
            w->grpIndicadores->setItemIndex(2); // "OEE"
            QTest::qWait(100);
            visto.semanasOEE = TDashboardIndicadores::Grafico(*ind.grdOEEMaquina)->categoryCount();
            for (int i = 0; i < ind.cmbOEEMaquina->count(); ++i)
                visto.maquinasOEE << ind.cmbOEEMaquina->itemText(i);
            visto.semanasCarga = TDashboardIndicadores::Grafico(*ind.grdCargaMaquinaGrupo)->categoryCount();
            fotografar(*principal, "dashboard-indicadores-oee");

            w->grpIndicadores->setItemIndex(TFMDashboardProducao::tabParadas);
            QTest::qWait(300);
            for (const auto& e : ind.chartParadas->pareto().entries()) {
                visto.paradas << e.label;
                visto.horas << e.value;
            }
            fotografar(*principal, "dashboard-indicadores-paradas");
            principal->close();
        });

        QCOMPARE(ExecutarInicio(*qApp, FabricasPadrao()), 0);
        QCOMPARE(presenter.texts(), QStringList());
        QVERIFY(visto.abriu);
        // nine past weeks of the first sensorized machine; nine weeks of load from the current one
        QCOMPARE(visto.semanasOEE, 9);
        QCOMPARE(visto.maquinasOEE, (QStringList{"CENTRO DE USINAGEM 01 (3)", "CENTRO DE USINAGEM VERTICAL 5 EIXOS NOVO (9)", "TORNO CNC 01 (1)"}));
        QCOMPARE(visto.semanasCarga, 9);
        QCOMPARE(visto.paradas, (QStringList{"MANUTENÇÃO CORRETIVA", "FALTA DE MATERIAL"}));
        QCOMPARE(visto.horas, (QList<double>{3.5, 0.75}));
    }
};

QTEST_MAIN(TestProgramaIndicadores)
#include "tst_programaindicadores.moc"

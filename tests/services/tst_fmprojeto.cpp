// The service editor window over the demo data: opened by class name with the dashboard's
// parameter, its pages bound to the controller, and an order added, saved and found again.
// ZM_SCREENSHOT_DIR names a folder for the picture of the "Composição" page.

#include "DBEdit.h"
#include "Field.h"
#include "LayoutControl.h"
#include "RegistroServicos.h"
#include "ProgramLook.h"
#include "ScriptedPresenter.h"
#include "StandInServer.h"
#include "UDMClient.h"
#include "UFMProjeto.h"
#include "Zarvik.Melvane.Gantt.h"
#include "GanttScale.h"
#include "Zarvik.Melvane.Grid.h"

#include <QLineEdit>
#include <QToolButton>
#include <QPointer>
#include <QTabWidget>
#include <QtTest>

namespace {

TFMProjeto* abrir(const QString& parametro)
{
    auto* w = qobject_cast<TFMProjeto*>(AbrirFormularioComParametro(QStringLiteral("TFMProjeto"), parametro, 0));
    if (w)
        w->resize(1280, 800);
    return w;
}

} // namespace

class TestFMProjeto : public QObject {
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
        const QString sql = StandInServer::demoRows();
        QVERIFY(!sql.isEmpty());
        m_stand = std::make_unique<StandInServer>(QStringLiteral("TSMProjeto"), sql, StandInServer::Setup());
        m_stand->logInClient();
    }
    void cleanup()
    {
        QList<QPointer<TFMProjeto>> janelas;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFMProjeto*>(w))
                janelas << p;
        for (const QPointer<TFMProjeto>& p : janelas)
            delete p.data();
        StandInServer::logOutClient();
        m_stand.reset();
    }

    void abertaPeloNomeComParametro();
    void novaEtapaGravadaEReaberta();
    void botoesDeEscalaDoGantt();
};

void TestFMProjeto::abertaPeloNomeComParametro()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109|003|104"));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Serviços"));
    QTabWidget* abas = w->PageControl1->tabWidget();
    QCOMPARE(abas->count(), 3);
    QCOMPARE(QStringList({abas->tabText(0), abas->tabText(1), abas->tabText(2)}),
             QStringList({QStringLiteral("Os's"), QStringLiteral("Composição"), QStringLiteral("BurnDown")}));
    QCOMPARE(w->PageControl1->itemIndex(), 1);
    QCOMPARE(w->edtTitulo->text(), QStringLiteral("MOLDE DE INJEÇÃO DA TAMPA"));
    QCOMPARE(w->edtQuantidade->text(), QStringLiteral("1"));
    TProjetoController& c = *w->Controller();
    QCOMPARE(c.cdsEtapa->recordCount(), 6);
    QCOMPARE(c.cdsEtapa->fieldByName(u"COD_OS_COMPLETO").asString(), QStringLiteral("109/003"));
    QCOMPARE(c.cdsProcesso->fieldByName(u"CODIGO").asInteger(), 104);
    QCOMPARE(c.MemTbEtapas->recordCount(), 6);
    QCOMPARE(presenter.count(), 0);
    QVERIFY(w->acnEditar->isEnabled());

    if (const QString dir = qEnvironmentVariable("ZM_SCREENSHOT_DIR"); !dir.isEmpty()) {
        c.cdsEtapa->first();
        QTest::qWait(200);
        QVERIFY(w->grab().save(dir + QStringLiteral("/projeto-composicao.png")));
        // The Gantt of the same orders, when the page holds one.
        if (w->findChild<TMvGantt*>()) {
            w->PageControl1->setItemIndex(0);
            QTest::qWait(300);
            QVERIFY(w->grab().save(dir + QStringLiteral("/projeto-gantt.png")));
        }
    }
}

void TestFMProjeto::novaEtapaGravadaEReaberta()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    TProjetoController& c = *w->Controller();
    w->acnEditar->trigger();
    QCOMPARE(c.cdsCadastro->state(), mv::data::DataSetState::Edit);
    c.cdsEtapa->append();
    c.cdsEtapa->fieldByName(u"SUBTITULO").setValue(QStringLiteral("ELETRODOS"));
    c.cdsEtapa->post();
    // On "Composição" the save gives the focused process its order's keys and its group's name.
    w->PageControl1->setItemIndex(1);
    c.cdsProcesso->append();
    c.cdsProcesso->fieldByName(u"TAREFA_TITULO").setValue(QStringLiteral("ERODIR"));
    c.cdsProcesso->fieldByName(u"COD_TP_SERVICO").setValue(5);
    c.cdsProcesso->fieldByName(u"HR_ESTIMADAS_UNI").setValue(2.0);
    c.cdsProcesso->post();
    w->edtQuantidade->setText(QStringLiteral("2"));
    w->acnGravar->trigger();
    QCOMPARE(presenter.texts(), QStringList());
    QVERIFY(!w->GravacaoFalhou());
    QVERIFY(!w->Locked());
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT QTDE FROM TOS WHERE CODIGO = 109")).toDouble(), 2.0);
    QCOMPARE(m_stand->scalar(QStringLiteral("SELECT P.TAREFA_TITULO || '/' || P.TIPOSERVICO FROM TOS_AUX A JOIN TPRO_PRO P "
                                            "ON P.COD_OS = A.COD_OS AND P.COD_OS_AUX = A.CODIGO "
                                            "WHERE A.COD_OS_COMPLETO = '109/007'")),
             QVariant(QStringLiteral("ERODIR/FRESAMENTO")));
    QVERIFY(w->Fechar());
    delete w.data();

    QPointer<TFMProjeto> outra = abrir(QStringLiteral("109|007"));
    QVERIFY(outra);
    TProjetoController& d = *outra->Controller();
    QCOMPARE(d.cdsEtapa->recordCount(), 7);
    QCOMPARE(d.cdsEtapa->fieldByName(u"SUBTITULO").asString(), QStringLiteral("ELETRODOS"));
    QCOMPARE(d.cdsProcesso->recordCount(), 1);
    QCOMPARE(d.cdsProcesso->fieldByName(u"TAREFA_TITULO").asString(), QStringLiteral("ERODIR"));
}

void TestFMProjeto::botoesDeEscalaDoGantt()
{
    ScriptedPresenter presenter;
    QPointer<TFMProjeto> w = abrir(QStringLiteral("109"));
    QVERIFY(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* dados = w->RibbonWidget->findChild<QFrame*>(QStringLiteral("barDados"));
    QVERIFY(dados);
    QStringList captions, hints;
    for (QToolButton* b : dados->findChildren<QToolButton*>())
        if (b->isVisible()) {
            captions << b->text();
            hints << b->toolTip();
        }
    const QStringList esperado = {QStringLiteral("Hora"),          QStringLiteral("Dia"),        QStringLiteral("Semana"),
                                  QStringLiteral("Mês"),           QStringLiteral("Reduzir"),    QStringLiteral("Ampliar"),
                                  QStringLiteral("Visão inicial"), QStringLiteral("Data atual"), QStringLiteral("Ocultar")};
    QCOMPARE(captions.mid(captions.indexOf(QStringLiteral("Hora")), esperado.size()), esperado);
    QCOMPARE(hints.mid(captions.indexOf(QStringLiteral("Hora")), 4), esperado.mid(0, 4));
    // The week button sets the week scale.
    const auto clicar = [&](const QString& caption) {
        for (QToolButton* b : dados->findChildren<QToolButton*>())
            if (b->text() == caption)
                QTest::mouseClick(b, Qt::LeftButton);
    };
    const mv::gantt::GanttScale& escala = *w->findChild<TMvGantt*>()->scale();
    clicar(QStringLiteral("Hora"));
    QCOMPARE(escala.minorUnit(), mv::gantt::ScaleUnit::Hour);
    clicar(QStringLiteral("Semana"));
    QCOMPARE(escala.majorUnit(), mv::gantt::ScaleUnit::Week);
    QCOMPARE(escala.minorUnit(), mv::gantt::ScaleUnit::Day);
}

QTEST_MAIN(TestFMProjeto)
#include "tst_fmprojeto.moc"

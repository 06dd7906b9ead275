/*
 * Tests the three ways of opening a registered form: AbrirFormularioComParametro,
 * AbrirFormularioPorNome and AbrirFormulario<T>. The registered window TFMTeste copies into the
 * global g_visto what ParametroAbertura() and the override cursor held while its show handler ran.
 * The tests use that copy to check three things: the parameter is readable during the show, it is
 * gone once the open returns, and the wait cursor is up only during the open. AreaMdi plays the
 * main window's MDI area and can be told to throw from showForm; HostInstalado installs it for one
 * scope. With no host installed, the window opens on its own. init resets g_visto before each
 * test, and cleanup deletes leftover TFMTeste windows.
 */
#include "Exceptions.h"
#include "FormClassRegistry.h"
#include "UDMClient.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <algorithm>

namespace {

// What the last window saw while its show handler ran.
struct Visto {
    bool mostrada = false;
    // Copied from ParametroAbertura() inside the show handler; stays default-constructed when no
    // window was shown.
    TParametroAbertura parametro;
    int cursor = -1; ///< the override cursor's shape, -1 when none
};
// Written by TFMTeste::showEvent and read by the tests; tests reset it between opens so one open's
// record cannot pass for the next one's.
Visto g_visto;

} // namespace

// Registered under its class name in initTestCase; each show records the opening parameter and the
// cursor at the moment the window becomes visible.
class TFMTeste : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        g_visto.mostrada = true;
        // Read here rather than after the open returns, because by then the parameter is expected
        // to be cleared.
        g_visto.parametro = ParametroAbertura();
        const QCursor* c = QGuiApplication::overrideCursor();
        // Stored as an integer shape so tests can compare it with Qt::WaitCursor.
        g_visto.cursor = c ? int(c->shape()) : -1;
    }
};

namespace {

// The main window's MDI area, as the main window will host it.
class AreaMdi : public mv::MdiHost {
public:
    // The area is shown at once, so a form added as a subwindow can itself be visible, which
    // janelaNaAreaMdi checks.
    AreaMdi() { area.show(); }
    void showForm(QWidget* form) override
    {
        // Throws before addSubWindow, so the form never gets a parent here; the failure test then
        // checks that no TFMTeste window is left at top level.
        if (falhar)
            throw mv::Exception(QStringLiteral("área indisponível"));
        area.addSubWindow(form)->show();
    }
    QMdiArea area;
    bool falhar = false;
};

// Installs a host for one scope and, on destruction, restores whatever setMdiHost returned as the
// previous host, so no test leaves a pointer to its stack-allocated AreaMdi installed.
class HostInstalado {
public:
    explicit HostInstalado(mv::MdiHost* host) : m_anterior(mv::setMdiHost(host)) {}
    ~HostInstalado() { mv::setMdiHost(m_anterior); }

private:
    mv::MdiHost* m_anterior;
};

} // namespace

class TestAbrirFormulario : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void parametroLidoAoMostrar();
    void falhaLimpaParametroECursor_data();
    void falhaLimpaParametroECursor();
    void janelaNaAreaMdi();
    void semHostAbreSozinha();
};

void TestAbrirFormulario::initTestCase()
{
    mv::registerFormClass<TFMTeste>();
    // This factory always throws, which gives the "constructor raises" row a registered class that
    // fails while being built.
    mv::registerFormClass(QStringLiteral("TFMQuebrada"), []() -> QWidget* {
        throw mv::Exception(QStringLiteral("construtor falhou"));
    });
}

void TestAbrirFormulario::init()
{
    g_visto = Visto{};
}

void TestAbrirFormulario::cleanup()
{
    // Only TFMTeste windows are deleted, so one test's windows cannot be counted by the next
    // test's top-level checks.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TFMTeste*>(w))
            delete w;
    }
}

void TestAbrirFormulario::parametroLidoAoMostrar()
{
    QWidget* janela = AbrirFormularioComParametro(QStringLiteral("TFMTeste"), QStringLiteral("15|001|3"), 7);
    QVERIFY(qobject_cast<TFMTeste*>(janela));
    QVERIFY(g_visto.mostrada);
    QVERIFY(g_visto.parametro.Pendente);
    QCOMPARE(g_visto.parametro.Texto, QStringLiteral("15|001|3"));
    QCOMPARE(g_visto.parametro.Inteiro, 7);
    // The wait cursor was active while the form was being shown.
    QCOMPARE(g_visto.cursor, int(Qt::WaitCursor));
    // Once the open has returned, the parameter is no longer pending, its text is cleared and the
    // override cursor is gone.
    QVERIFY(!ParametroAbertura().Pendente);
    QVERIFY(ParametroAbertura().Texto.isEmpty());
    QVERIFY(!QGuiApplication::overrideCursor());

    // a later plain open sees nothing of it, by name (any case) or by class
    g_visto = Visto{};
    // The name is given in lower case; the lookup still finds TFMTeste.
    AbrirFormularioPorNome(QStringLiteral("tfmteste"));
    QVERIFY(g_visto.mostrada);
    QVERIFY(!g_visto.parametro.Pendente);
    QVERIFY(g_visto.parametro.Texto.isEmpty());
    g_visto = Visto{};
    QVERIFY(AbrirFormulario<TFMTeste>());
    QVERIFY(g_visto.mostrada && !g_visto.parametro.Pendente);
}

void TestAbrirFormulario::falhaLimpaParametroECursor_data()
{
    QTest::addColumn<QString>("classe");
    QTest::addColumn<bool>("hostFalha");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("class not registered") << "TFMXxx" << false << "Class TFMXxx not found";
    QTest::newRow("constructor raises") << "TFMQuebrada" << false << "construtor falhou";
    // Here the class is fine, but the host's showForm throws after the window has been built.
    QTest::newRow("showing raises") << "TFMTeste" << true << "área indisponível";
}

void TestAbrirFormulario::falhaLimpaParametroECursor()
{
    QFETCH(QString, classe);
    QFETCH(bool, hostFalha);
    QFETCH(QString, mensagem);
    AreaMdi host;
    host.falhar = hostFalha;
    // Even the rows that fail before showing run with a host installed, so all three share the
    // same checks afterwards.
    const HostInstalado instalado(&host);

    QString erro;
    try {
        AbrirFormularioComParametro(classe, QStringLiteral("15|001|3"), 7);
    } catch (const mv::EClassNotFound& e) {
        QCOMPARE(classe, QStringLiteral("TFMXxx"));
        erro = e.message();
    } catch (const mv::Exception& e) {
        erro = e.message();
    }
    QCOMPARE(erro, mensagem);
    // Every failure path, whatever its cause, restores the cursor and clears the parameter.
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!ParametroAbertura().Pendente);
    QVERIFY(ParametroAbertura().Texto.isEmpty());
    // a window whose showing failed is not left behind
    QVERIFY(host.area.subWindowList().isEmpty());
    const auto orfas = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(orfas.begin(), orfas.end(), [](QWidget* w) { return qobject_cast<TFMTeste*>(w); }));

    // After a failure, the next plain open must work normally and must not see the failed open's
    // parameter.
    host.falhar = false;
    g_visto = Visto{};
    AbrirFormularioPorNome(QStringLiteral("TFMTeste"));
    QVERIFY(g_visto.mostrada);
    QVERIFY(!g_visto.parametro.Pendente);
    QVERIFY(g_visto.parametro.Texto.isEmpty());
}

void TestAbrirFormulario::janelaNaAreaMdi()
{
    AreaMdi host;
    const HostInstalado instalado(&host);
    QWidget* janela = AbrirFormularioComParametro(QStringLiteral("TFMTeste"), QStringLiteral("9"), 1);
    QCOMPARE(host.area.subWindowList().size(), 1);
    QCOMPARE(host.area.subWindowList().first()->widget(), janela);
    QVERIFY(janela->isVisible());
    // the show handler ran inside the open, while the parameter was there
    QVERIFY(g_visto.parametro.Pendente);
    QCOMPARE(g_visto.parametro.Texto, QStringLiteral("9"));
}

void TestAbrirFormulario::semHostAbreSozinha()
{
    // A QPointer becomes null when the window is deleted, which the last check relies on.
    QPointer<QWidget> janela = AbrirFormularioPorNome(QStringLiteral("TFMTeste"));
    QVERIFY(janela && janela->isWindow() && janela->isVisible());
    QVERIFY(g_visto.mostrada);
    janela->close();
    // Spins the event loop until the QPointer is null, that is, until closing the window has led
    // to its deletion.
    QTRY_VERIFY(!janela);
}

QTEST_MAIN(TestAbrirFormulario)
#include "tst_abrirformulario.moc"

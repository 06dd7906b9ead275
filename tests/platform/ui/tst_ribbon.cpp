/*
 * Tests the action and ribbon layer. ActionList creates actions that run handlers, Ribbon holds
 * tabs of bars of buttons and can merge a child Ribbon, and RibbonWidget draws a Ribbon and
 * rebuilds when it changes. A handler's failure reaches ApplicationEvents subscribers instead of
 * escaping the trigger. A merged child's tabs go in before the last tab or join a tab with the
 * same caption, and they leave when the child is destroyed. The paint slots sample pixels of
 * grabbed images against the palettes of the registered skins, and the last slot checks that large
 * buttons take their icons from a second image list.
 */
#include "ActionList.h"
#include "Exceptions.h"
#include "ApplicationEvents.h"
#include "ImageList.h"
#include "Ribbon.h"
#include "Skin.h"

#include <QFrame>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <cstdlib>

using namespace mv;

namespace {

QStringList captions(const Ribbon& r)
{
    // Captions of shownTabs in display order, the form the merge assertions compare.
    QStringList out;
    for (const auto& t : r.shownTabs())
        out << t.caption;
    return out;
}

} // namespace

class TestRibbon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void suspendedListRunsNoHandler()
    {
        ActionList list;
        int runs = 0;
        // Arguments are object name, caption, image index, shortcut, category and handler; the
        // checks below read the index and the category back from the action.
        QAction* a = list.addAction(QStringLiteral("acnA"), QStringLiteral("A-F2"), 3, QKeySequence(Qt::Key_F2),
                                    QStringLiteral("Edição"), [&] { ++runs; });
        QCOMPARE(a->objectName(), QStringLiteral("acnA"));
        // With this context the shortcut only fires while focus is in a widget the action belongs
        // to or in one of that widget's children.
        QCOMPARE(a->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        QCOMPARE(ActionList::imageIndex(a), 3);
        QCOMPARE(ActionList::category(a), QStringLiteral("Edição"));
        a->trigger();
        QCOMPARE(runs, 1);
        // Both suspended states swallow triggers without disabling the action, so runs stays at 1.
        for (const auto state : {ActionList::State::Suspended, ActionList::State::SuspendedEnabled}) {
            list.setState(state);
            a->trigger();
            QVERIFY(a->isEnabled());
        }
        QCOMPARE(runs, 1);
        list.setState(ActionList::State::Normal);
        // Back in Normal, execute refuses a disabled action, returns false and runs nothing.
        a->setEnabled(false);
        QVERIFY(!list.execute(a));
        QCOMPARE(runs, 1);
    }

    void handlerFailureGoesToTheHandlerNotThroughQt()
    {
        ActionList list;
        QObject owner;
        QStringList seen;
        // describe turns the reported exception into text, which must contain the thrown message.
        ApplicationEvents::instance().subscribe(&owner, [&](const std::exception_ptr& e) { seen << ApplicationEvents::describe(e); });
        QAction* a = list.addAction(QStringLiteral("acnFalha"), QStringLiteral("Falha"), -1, {}, {},
                                    [] { throw Exception(QStringLiteral("falhou")); });
        QSignalSpy executed(&list, &ActionList::executed);
        // The exception must not propagate out of trigger: exactly one report arrives and executed
        // is still emitted once.
        a->trigger();
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen.first().contains(QStringLiteral("falhou")));
        QCOMPARE(executed.size(), 1);
    }

    void childTabsMergeBeforeTheLastAndByCaption()
    {
        ActionList actions;
        QAction* sair = actions.addAction(QStringLiteral("acnSair"), QStringLiteral("Sair"));
        QAction* sobre = actions.addAction(QStringLiteral("acnSobre"), QStringLiteral("Sobre"));
        Ribbon main;
        main.addTab(QStringLiteral("tabInicio"), QStringLiteral("Início"));
        main.addTab(QStringLiteral("tabSistema"), QStringLiteral("Sistema"), 99)->addBar(QStringLiteral("barSis"), QStringLiteral("Sistema"))
            ->addButton(sobre, true, QStringLiteral("btnSobre"));
        auto* child = new Ribbon;
        child->addTab(QStringLiteral("tabPrincipal"), QStringLiteral("Principal"))->addBar(QStringLiteral("barPrincipal"), QStringLiteral("Principal"))
            ->addButton(sair, true, QStringLiteral("btnSair"));
        // This child tab has the same caption as a main tab, so the merge adds its bar to that tab
        // instead of making a second Sistema.
        child->addTab(QStringLiteral("tabSis2"), QStringLiteral("Sistema"))->addBar(QStringLiteral("barMais"), QStringLiteral("Mais"));

        RibbonWidget view;
        view.setRibbon(&main);
        QCOMPARE(captions(main), (QStringList{QStringLiteral("Início"), QStringLiteral("Sistema")}));
        QSignalSpy changed(&main, &Ribbon::changed);
        // Principal goes in before the last tab, Sistema, and the child's Sistema bar joins the
        // main one, which then has two bars with barMais last.
        main.merge(child);
        QCOMPARE(captions(main), (QStringList{QStringLiteral("Início"), QStringLiteral("Principal"), QStringLiteral("Sistema")}));
        const auto sistema = main.shownTabs().last();
        QCOMPARE(sistema.bars.size(), 2);
        QCOMPARE(sistema.bars.last()->objectName(), QStringLiteral("barMais"));
        // The view follows the merge, showing three tab buttons.
        QCOMPARE(view.tabBar()->count(), 3);
        QCOMPARE(view.currentTab(), QStringLiteral("Principal")); // the child's tab comes to the front
        auto* btn = view.findChild<QToolButton*>(QStringLiteral("btnSair"));
        QVERIFY(btn);
        QCOMPARE(btn->defaultAction(), sair);
        // Passing true to addButton gives a large button with its text under the icon.
        QCOMPARE(btn->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        sair->setEnabled(false);
        // The button follows its action's enabled state.
        QVERIFY(!btn->isEnabled());

        // the selected tab survives a rebuild; a child that goes takes its tabs along
        QVERIFY(view.selectTab(QStringLiteral("Sistema")));
        // Changing the child makes the ribbon rebuild, and the Sistema tab must stay selected
        // through it.
        child->tabs().first()->addBar(QStringLiteral("barNova"), QStringLiteral("Nova"));
        QCOMPARE(view.currentTab(), QStringLiteral("Sistema"));
        // Destroying the child unmerges it: its tabs, its button and the added bar go, and two
        // tabs are left.
        delete child;
        QVERIFY(!main.merged());
        QCOMPARE(view.tabBar()->count(), 2);
        QVERIFY(!view.findChild<QToolButton*>(QStringLiteral("btnSair")));
        // At least three changes: the merge, the added bar and the child's removal.
        QVERIFY(changed.size() >= 3);
    }

    void aHiddenBarIsLeftOut()
    {
        ActionList actions;
        QAction* novo = actions.addAction(QStringLiteral("acnNovo"), QStringLiteral("Novo"));
        QAction* sair = actions.addAction(QStringLiteral("acnSair"), QStringLiteral("Sair"));
        Ribbon main;
        RibbonTab* tab = main.addTab(QStringLiteral("tabPrincipal"), QStringLiteral("Principal"));
        RibbonBar* edicao = tab->addBar(QStringLiteral("barEdicao"), QStringLiteral("Edição"));
        edicao->addButton(novo, true, QStringLiteral("btnNovo"));
        tab->addBar(QStringLiteral("barPrincipal"), QStringLiteral("Principal"))->addButton(sair, true, QStringLiteral("btnSair"));
        RibbonWidget view;
        view.setRibbon(&main);
        QVERIFY(view.findChild<QToolButton*>(QStringLiteral("btnNovo")));
        QSignalSpy changed(&main, &Ribbon::changed);
        // Hiding a bar emits changed once; hiding it again changes nothing and emits nothing.
        edicao->setVisible(false);
        QCOMPARE(changed.size(), 1);
        edicao->setVisible(false);
        QCOMPARE(changed.size(), 1);
        // shownTabs leaves out hidden bars, and the view drops their frames and buttons.
        QCOMPARE(main.shownTabs().first().bars.size(), 1);
        QCOMPARE(main.shownTabs().first().bars.first()->objectName(), QStringLiteral("barPrincipal"));
        QVERIFY(!view.findChild<QToolButton*>(QStringLiteral("btnNovo")));
        QVERIFY(!view.findChild<QFrame*>(QStringLiteral("barEdicao")));
        QVERIFY(view.findChild<QToolButton*>(QStringLiteral("btnSair")));
        QVERIFY(novo->isVisible()); // the action itself is not touched
        edicao->setVisible(true);
        QVERIFY(view.findChild<QToolButton*>(QStringLiteral("btnNovo")));
    }

    void theColourSchemePaintsTheRibbon()
    {
        // Registers the standard skins so that skin(nome) below returns their palettes.
        SkinRegistry::instance().registerStandardSkins();
        ActionList actions;
        QAction* sair = actions.addAction(QStringLiteral("acnSair"), QStringLiteral("Sair"));
        Ribbon ribbon;
        ribbon.addTab(QStringLiteral("tabPrincipal"), QStringLiteral("Principal"))
            ->addBar(QStringLiteral("barPrincipal"), QStringLiteral("Principal"))
            ->addButton(sair, true, QStringLiteral("btnSair"));
        RibbonWidget view;
        view.setRibbon(&ribbon);
        view.resize(400, 120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QImage antes;
        for (const QString& nome : {QStringLiteral("Office2016Dark"), QStringLiteral("Office2016Colorful")}) {
            view.setColorSchemeName(nome);
            const QPalette esquema = SkinRegistry::instance().skin(nome).palette;
            const QImage tela = view.grab().toImage();
            // an empty spot of the bar row, and the line under the selected tab's caption
            QCOMPARE(tela.pixelColor(view.width() - 3, view.height() - 3), esquema.color(QPalette::Window));
            // The tab rectangle is mapped from tab-bar coordinates into the view so it matches the
            // grabbed image.
            const QRect aba = view.tabBar()->tabRect(0).translated(view.tabBar()->mapTo(&view, QPoint()));
            // One pixel above the tab's bottom edge lies the selection line, in the Highlight
            // colour.
            QCOMPARE(tela.pixelColor(aba.center().x(), aba.bottom() - 1), esquema.color(QPalette::Highlight));
            // Each scheme must give a different picture; on the first pass the image is compared
            // with a null one.
            QVERIFY(tela != antes);
            antes = tela;
        }
    }

    void aDisabledButtonReadsAsDisabledInEveryScheme()
    {
        SkinRegistry::instance().registerStandardSkins();
        ActionList actions;
        QAction* novo = actions.addAction(QStringLiteral("acnNovo"), QStringLiteral("Gravar"));
        // Both buttons carry the same caption, so only their enabled state differs.
        QAction* gravar = actions.addAction(QStringLiteral("acnGravar"), QStringLiteral("Gravar"));
        gravar->setEnabled(false);
        Ribbon ribbon;
        RibbonBar* bar = ribbon.addTab(QStringLiteral("tabPrincipal"), QStringLiteral("Principal"))
                             ->addBar(QStringLiteral("barPrincipal"), QStringLiteral("Principal"));
        bar->addButton(novo, true, QStringLiteral("btnNovo"));
        bar->addButton(gravar, true, QStringLiteral("btnGravar"));
        RibbonWidget view;
        view.setRibbon(&ribbon);
        view.resize(400, 120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // the strongest ink of a button's caption: how far its darkest or lightest pixel is from the background
        const auto tinta = [](QToolButton* b, const QColor& fundo) {
            const QImage visto = b->grab().toImage();
            int maior = 0;
            for (int y = 0; y < visto.height(); ++y)
                for (int x = 0; x < visto.width(); ++x)
                    maior = std::max(maior, std::abs(qGray(visto.pixel(x, y)) - qGray(fundo.rgb())));
            return maior;
        };
        for (const QString& nome : {QStringLiteral("Office2016Dark"), QStringLiteral("Office2016Colorful")}) {
            view.setColorSchemeName(nome);
            const QColor fundo = SkinRegistry::instance().skin(nome).palette.color(QPalette::Window);
            auto* habilitado = view.findChild<QToolButton*>(QStringLiteral("btnNovo"));
            auto* desabilitado = view.findChild<QToolButton*>(QStringLiteral("btnGravar"));
            QVERIFY(habilitado && desabilitado && !desabilitado->isEnabled());
            const int forte = tinta(habilitado, fundo), fraca = tinta(desabilitado, fundo);
            // The disabled button must come out more than 30 grey levels weaker; on failure the
            // message gives the scheme name and both values.
            QVERIFY2(fraca + 30 < forte, qPrintable(QStringLiteral("%1: %2 / %3").arg(nome).arg(fraca).arg(forte)));
        }
    }

    void largeButtonsShowTheLargeList()
    {
        const QStringList nomes{QStringLiteral("document-new"), QStringLiteral("application-exit")};
        // Two lists of the same names at different sizes: the action list uses the 16 px one, and
        // the view gets the 30 px one for large buttons.
        ImageList pequenas(QSize(16, 16), nomes);
        ImageList grandes(QSize(30, 30), nomes);
        ActionList actions;
        actions.setImages(&pequenas);
        // Image index 1 refers to the second name in both lists.
        QAction* sair = actions.addAction(QStringLiteral("acnSair"), QStringLiteral("Sair"), 1);
        QAction* novo = actions.addAction(QStringLiteral("acnNovo"), QStringLiteral("Novo"), 0);
        Ribbon ribbon;
        RibbonBar* bar = ribbon.addTab(QStringLiteral("tabPrincipal"), QStringLiteral("Principal"))
                             ->addBar(QStringLiteral("barPrincipal"), QStringLiteral("Principal"));
        bar->addButton(sair, true, QStringLiteral("btnSair"));
        bar->addButton(novo, false, QStringLiteral("btnNovo"));
        RibbonWidget view;
        view.setRibbon(&ribbon);
        // Small buttons stay at 16 px, while large ones use the large list's 30 px.
        view.setImageSize(16);
        view.setLargeImages(&grandes);
        auto* grande = view.findChild<QToolButton*>(QStringLiteral("btnSair"));
        auto* pequeno = view.findChild<QToolButton*>(QStringLiteral("btnNovo"));
        QVERIFY(grande && pequeno);
        const auto confere = [&] {
            QCOMPARE(grande->iconSize(), QSize(30, 30));
            // A matching cacheKey shows the button uses the large list's icon rather than one
            // scaled from the small list.
            QCOMPARE(grande->icon().cacheKey(), grandes.icon(1).cacheKey());
            // The pixmap drawn at the button's icon size really is 30 by 30.
            QCOMPARE(grande->icon().pixmap(grande->iconSize()).size(), QSize(30, 30));
            QCOMPARE(pequeno->iconSize(), QSize(16, 16));
            QCOMPARE(pequeno->icon().cacheKey(), pequenas.icon(0).cacheKey());
        };
        confere();
        // A failing QCOMPARE inside the lambda only returns from the lambda, so the failure is
        // checked here before going on.
        if (QTest::currentTestFailed())
            return;
        // a change of the action (its enabled state) keeps the large picture
        sair->setEnabled(false);
        confere();
        // The large button still follows the action's enabled state.
        QVERIFY(!grande->isEnabled());
    }
};

QTEST_MAIN(TestRibbon)
#include "tst_ribbon.moc"

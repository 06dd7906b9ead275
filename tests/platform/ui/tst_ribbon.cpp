#include "ActionList.h"
#include "Exceptions.h"
#include "ApplicationEvents.h"
#include "Ribbon.h"

#include <QTabBar>
#include <QToolButton>
#include <QtTest>

using namespace mv;

namespace {

QStringList captions(const Ribbon& r)
{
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
        QAction* a = list.addAction(QStringLiteral("acnA"), QStringLiteral("A-F2"), 3, QKeySequence(Qt::Key_F2),
                                    QStringLiteral("Edição"), [&] { ++runs; });
        QCOMPARE(a->objectName(), QStringLiteral("acnA"));
        QCOMPARE(a->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        QCOMPARE(ActionList::imageIndex(a), 3);
        QCOMPARE(ActionList::category(a), QStringLiteral("Edição"));
        a->trigger();
        QCOMPARE(runs, 1);
        for (const auto state : {ActionList::State::Suspended, ActionList::State::SuspendedEnabled}) {
            list.setState(state);
            a->trigger();
            QVERIFY(a->isEnabled());
        }
        QCOMPARE(runs, 1);
        list.setState(ActionList::State::Normal);
        a->setEnabled(false);
        QVERIFY(!list.execute(a));
        QCOMPARE(runs, 1);
    }

    void handlerFailureGoesToTheHandlerNotThroughQt()
    {
        ActionList list;
        QObject owner;
        QStringList seen;
        ApplicationEvents::instance().subscribe(&owner, [&](const std::exception_ptr& e) { seen << ApplicationEvents::describe(e); });
        QAction* a = list.addAction(QStringLiteral("acnFalha"), QStringLiteral("Falha"), -1, {}, {},
                                    [] { throw Exception(QStringLiteral("falhou")); });
        QSignalSpy executed(&list, &ActionList::executed);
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
        child->addTab(QStringLiteral("tabSis2"), QStringLiteral("Sistema"))->addBar(QStringLiteral("barMais"), QStringLiteral("Mais"));

        RibbonWidget view;
        view.setRibbon(&main);
        QCOMPARE(captions(main), (QStringList{QStringLiteral("Início"), QStringLiteral("Sistema")}));
        QSignalSpy changed(&main, &Ribbon::changed);
        main.merge(child);
        QCOMPARE(captions(main), (QStringList{QStringLiteral("Início"), QStringLiteral("Principal"), QStringLiteral("Sistema")}));
        const auto sistema = main.shownTabs().last();
        QCOMPARE(sistema.bars.size(), 2);
        QCOMPARE(sistema.bars.last()->objectName(), QStringLiteral("barMais"));
        QCOMPARE(view.tabBar()->count(), 3);
        QCOMPARE(view.currentTab(), QStringLiteral("Principal")); // the child's tab comes to the front
        auto* btn = view.findChild<QToolButton*>(QStringLiteral("btnSair"));
        QVERIFY(btn);
        QCOMPARE(btn->defaultAction(), sair);
        QCOMPARE(btn->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        sair->setEnabled(false);
        QVERIFY(!btn->isEnabled());

        // the selected tab survives a rebuild; a child that goes takes its tabs along
        QVERIFY(view.selectTab(QStringLiteral("Sistema")));
        child->tabs().first()->addBar(QStringLiteral("barNova"), QStringLiteral("Nova"));
        QCOMPARE(view.currentTab(), QStringLiteral("Sistema"));
        delete child;
        QVERIFY(!main.merged());
        QCOMPARE(view.tabBar()->count(), 2);
        QVERIFY(!view.findChild<QToolButton*>(QStringLiteral("btnSair")));
        QVERIFY(changed.size() >= 3);
    }
};

QTEST_MAIN(TestRibbon)
#include "tst_ribbon.moc"

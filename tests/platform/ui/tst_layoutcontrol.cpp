/*
 * Checks LayoutControl, a widget holding a tree of LayoutGroup nodes and LayoutItem leaves, where
 * each item wraps a caption label and one control. Groups and items are built through
 * root()->addGroup and addItem, then found again by object name, through groups() and items(), and
 * through LayoutItem::findForControl. One slot moves a control out of its item and back. Another
 * hands a control to a second item, and the last checks that beginUpdate and endUpdate nest.
 */
#include "LayoutControl.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

using namespace mv;

class TestLayoutControl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void treeOfGroupsAndItems()
    {
        LayoutControl layout;
        // The root group exists from construction and draws no border.
        QCOMPARE(layout.root()->objectName(), QStringLiteral("LayoutControlGroup_Root"));
        QVERIFY(!layout.root()->showBorder());

        auto* row = layout.root()->addGroup(LayoutGroup::Direction::Horizontal, QStringLiteral("Dados"), QStringLiteral("grpDados"));
        auto* name = new QLineEdit;
        // The item reparents the control to itself and makes it the caption label's buddy.
        auto* item = row->addItem(QStringLiteral("Nome*"), name, QStringLiteral("lyiNome"));
        auto* tabs = layout.root()->addGroup(LayoutGroup::Direction::Tabbed, {}, QStringLiteral("grpTab"));
        auto* first = tabs->addGroup(LayoutGroup::Direction::Vertical, QStringLiteral("Por campo"));
        tabs->addGroup(LayoutGroup::Direction::Vertical, QStringLiteral("Avançada"));
        auto* inner = first->addItem({}, new QLineEdit, QStringLiteral("lyiInner"));

        QCOMPARE(layout.findChild<LayoutItem*>(QStringLiteral("lyiNome")), item);
        QCOMPARE(item->control(), name);
        QCOMPARE(name->parentWidget(), item);
        QCOMPARE(item->captionLabel()->text(), QStringLiteral("Nome*"));
        QCOMPARE(item->captionLabel()->buddy(), name);
        // Four is the number of groups made by addGroup: grpDados, grpTab and its two pages.
        QCOMPARE(layout.groups().size(), 4);
        // Items in nested groups, including the one on a tab page, are listed in creation order.
        QCOMPARE(layout.items(), (QList<LayoutItem*>{item, inner}));
        // A horizontal group has no tabs, so its item index is -1.
        QCOMPARE(row->itemIndex(), -1);

        // tabs: captions, index, renaming, the signal
        QCOMPARE(tabs->tabWidget()->count(), 2);
        QCOMPARE(tabs->tabWidget()->tabText(1), QStringLiteral("Avançada"));
        QSignalSpy changed(tabs, &LayoutGroup::tabChanged);
        tabs->setItemIndex(1);
        QCOMPARE(tabs->itemIndex(), 1);
        QCOMPARE(changed.size(), 1);
        tabs->setItemIndex(7); // out of range: unchanged
        QCOMPARE(tabs->itemIndex(), 1);
        // A page's caption is its tab text, so renaming the group renames the tab.
        first->setCaption(QStringLiteral("Campo"));
        QCOMPARE(tabs->tabWidget()->tabText(0), QStringLiteral("Campo"));
    }

    void detachedControlComesBackWithItsSize()
    {
        QWidget window;
        // The layout sits in a shown window so that the controls have real laid-out sizes before
        // one is detached.
        auto* layout = new LayoutControl(&window);
        auto* grid = new QLineEdit;
        auto* item = layout->root()->addItem(QStringLiteral("Lista"), grid, QStringLiteral("lyiLista"));
        layout->root()->addItem(QStringLiteral("Outro"), new QLineEdit);
        window.resize(400, 300);
        layout->resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize laidOut = grid->size();

        QCOMPARE(LayoutItem::findForControl(&window, grid), item);
        // detachControl returns the control with no parent and hidden, and the item keeps its last
        // laid-out size in controlWidth and controlHeight.
        QCOMPARE(item->detachControl(), grid);
        QVERIFY(!item->control());
        QVERIFY(!grid->parentWidget());
        QVERIFY(!grid->isVisible());
        QCOMPARE(QSize(item->controlWidth(), item->controlHeight()), laidOut);
        QVERIFY(!LayoutItem::findForControl(&window, grid));
        // A second detach finds no control and returns null.
        QVERIFY(!item->detachControl());

        // the caller moves it elsewhere (full screen) and puts it back
        QWidget elsewhere;
        grid->setParent(&elsewhere);
        grid->resize(1000, 800);
        // setControl takes the control back and shows it, and the item's size still reads the
        // laid-out size, not the 1000 by 800 given elsewhere.
        item->setControl(grid);
        QCOMPARE(grid->parentWidget(), item);
        QCOMPARE(item->control(), grid);
        QVERIFY(grid->isVisible());
        QCOMPARE(item->captionLabel()->text(), QStringLiteral("Lista"));
        QCOMPARE(QSize(item->controlWidth(), item->controlHeight()), laidOut);
    }

    void aControlLivesInOneItem()
    {
        LayoutControl layout;
        auto* edit = new QLineEdit;
        auto* a = layout.root()->addItem(QStringLiteral("A"), edit);
        auto* b = layout.root()->addItem(QStringLiteral("B"), nullptr);
        // Giving the control to a second item takes it from the first, so no two items hold it.
        b->setControl(edit);
        QVERIFY(!a->control());
        QCOMPARE(b->control(), edit);
        QCOMPARE(LayoutItem::findForControl(&layout, edit), b);

        // an item destroyed with its control leaves no dangling member
        delete b;
        // Deleting b also deletes edit, its child, and items() then lists only a.
        QCOMPARE(layout.items(), (QList<LayoutItem*>{a}));
    }

    void updatesAreBatched()
    {
        LayoutControl layout;
        layout.beginUpdate();
        layout.beginUpdate();
        layout.endUpdate();
        // Updates stay off until there have been as many endUpdate calls as beginUpdate calls.
        QVERIFY(!layout.updatesEnabled());
        layout.endUpdate();
        QVERIFY(layout.updatesEnabled());
        layout.endUpdate(); // unbalanced end is harmless
        QVERIFY(layout.updatesEnabled());
    }
};

QTEST_MAIN(TestLayoutControl)
#include "tst_layoutcontrol.moc"

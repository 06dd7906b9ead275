// Nested datasets: binding to the master's current row, link fields, masters put into edit,
// posting nested first, and the nested rows of a new or cancelled master row.

#include "DataSet.h"
#include "Exceptions.h"
#include "FakeProvider.h"
#include "Field.h"
#include "Samples.h"
#include "TreeDataSets.h"

#include <QTest>

using namespace mv::data;
using namespace mv::data::testing;

namespace {
struct Tree : TreeDataSets {
    // Opening the master here starts each test on the first master row, with the nested datasets
    // already bound.
    Tree() { master.open(); }
};
} // namespace

class TestDataSetNested : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsMasterRow()
    {
        Tree t;
        QVERIFY(t.items.active());
        QVERIFY(t.items.isNested());
        // A lower-case name finds the ITENS field, the same one the items dataset is bound to.
        QCOMPARE(t.items.dataSetField(), t.master.findField(u"itens"));
        QCOMPARE(column(t.items, "DESCR"), (QVariantList{"x", "y"}));
        t.master.next();
        // The second master row has one item, and that item has no sub rows.
        QCOMPARE(column(t.items, "DESCR"), (QVariantList{"z"}));
        QVERIFY(t.sub.isEmpty());
        t.master.next();
        // The third master row has no items.
        QVERIFY(t.items.isEmpty());
        t.master.first();
        t.items.first();
        // Going back to the first master row and its first item shows that item's sub row again.
        QCOMPARE(t.sub.fieldByName(u"TXT").value(), QVariant("s1"));
    }

    // Editing, inserting or deleting a nested row puts every master above it into edit.
    void nestedChangeEditsEveryMaster_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("edit") << 0;
        QTest::newRow("insert") << 1;
        QTest::newRow("delete") << 2;
    }

    void nestedChangeEditsEveryMaster()
    {
        QFETCH(int, operation);
        Tree t;
        t.items.first();
        if (operation == 0)
            t.sub.edit();
        else if (operation == 1)
            t.sub.append();
        else
            t.sub.remove();
        QCOMPARE(t.items.state(), DataSetState::Edit);
        // Each of edit, append and remove on the sub dataset puts both items and the master into
        // Edit.
        QCOMPARE(t.master.state(), DataSetState::Edit);
    }

    void linkFieldsFilledOnInsert()
    {
        Tree t;
        t.master.next(); // CODIGO 2
        t.items.append();
        // COD_PAI is copied from the master's current CODIGO, 2.
        QCOMPARE(t.items.fieldByName(u"COD_PAI").value(), QVariant(2));
        t.items.fieldByName(u"ITEM").setValue(7);
        t.sub.append(); // the item stays in Insert; its new sub row links to it already
        QCOMPARE(t.sub.fieldByName(u"COD_ITEM").value(), QVariant(7));
        t.master.post();
        QCOMPARE(t.sub.state(), DataSetState::Browse);
        QCOMPARE(t.items.state(), DataSetState::Browse);
        QCOMPARE(t.master.changeCount(), 2); // the master row itself did not change
        // The master row is now showing two items: the one already there and the appended one.
        QCOMPARE(t.items.recordCount(), 2);
    }

    void masterPostPostsNestedFirst()
    {
        Tree t;
        QStringList order;
        t.master.events.beforePost = [&](DataSet&) { order << "master"; };
        t.items.events.beforePost = [&](DataSet&) { order << "items"; };
        t.sub.events.beforePost = [&](DataSet&) { order << "sub"; };
        t.items.first();
        t.sub.edit();
        t.sub.fieldByName(u"TXT").setValue("novo");
        t.master.post();
        // Posting the master posts the deepest dataset first, then the one above, then the master
        // itself.
        QCOMPARE(order, (QStringList{"sub", "items", "master"}));
        QCOMPARE(t.sub.fieldByName(u"TXT").value(), QVariant("novo"));
    }

    void newMasterRowHasItsOwnNestedRows()
    {
        Tree t;
        t.master.append();
        // A new master row starts with no nested rows.
        QVERIFY(t.items.isEmpty());
        // CODIGO is set before the item is appended so that COD_PAI copies 4.
        t.master.fieldByName(u"CODIGO").setValue(4);
        t.items.append();
        QCOMPARE(t.items.fieldByName(u"COD_PAI").value(), QVariant(4));
        t.items.fieldByName(u"ITEM").setValue(1);
        t.items.post();
        // Posting the item leaves the master row still in Insert.
        QCOMPARE(t.master.state(), DataSetState::Insert);
        t.master.post();
        QCOMPARE(t.master.recordCount(), 4);
        QCOMPARE(t.items.recordCount(), 1);
        t.master.first();
        t.master.last();
        // Leaving the new row and coming back binds the items to it again, with its posted item.
        QCOMPARE(t.items.fieldByName(u"COD_PAI").value(), QVariant(4));
    }

    void cancelledMasterInsertDropsItsNestedRows()
    {
        Tree t;
        t.master.append();
        t.items.append();
        t.items.fieldByName(u"ITEM").setValue(1);
        t.items.post();
        t.master.cancel();
        QCOMPARE(t.master.changeCount(), 0);
        QCOMPARE(t.master.recordCount(), 3);
        // Cancelling the master insert drops the item posted under it; the first master row's
        // items are back unchanged.
        QCOMPARE(column(t.items, "DESCR"), (QVariantList{"x", "y"}));
    }

    void nestedRowsPostedStayAfterMasterCancel()
    {
        Tree t;
        t.items.edit();
        t.items.fieldByName(u"DESCR").setValue("w");
        t.items.post();
        t.master.cancel();
        QCOMPARE(t.items.fieldByName(u"DESCR").value(), QVariant("w"));
        // An item posted while the master is in Edit stays after the master is cancelled, and it
        // is counted as one change.
        QCOMPARE(t.master.changeCount(), 1);
    }

    void fieldMakesNestedDataSetOnDemand()
    {
        auto provider = std::make_shared<FakeProvider>();
        provider->table = treePacket();
        DataSet master;
        master.setProvider(provider);
        master.open();
        // The field creates the nested dataset, already open and following the master, and returns
        // that same object when asked again.
        DataSet* items = master.fieldByName(u"ITENS").nestedDataSet();
        QVERIFY(items);
        QVERIFY(items->active());
        QCOMPARE(items->recordCount(), 2);
        master.next();
        QCOMPARE(items->recordCount(), 1);
        QCOMPARE(master.fieldByName(u"ITENS").nestedDataSet(), items);
    }

    void nestedNeedsOpenMaster()
    {
        DataSet master;
        DataSet items;
        items.setDataSetField(&master, QStringLiteral("ITENS"));
        // The master is not open, so opening the bound dataset raises and leaves it closed.
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, items.open());
        QVERIFY(!items.active());
    }

    void nestedInsertIntoEmptyMasterFails()
    {
        auto provider = std::make_shared<FakeProvider>();
        provider->table = treePacket();
        provider->table.rows.clear();
        DataSet master;
        DataSet items;
        master.setProvider(provider);
        items.setDataSetField(&master, QStringLiteral("ITENS"));
        master.open();
        // With no master row to link to, the nested append raises and the state stays Browse.
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, items.append());
        QCOMPARE(items.state(), DataSetState::Browse);
    }

    void masterCloseClosesNested()
    {
        Tree t;
        t.master.close();
        QVERIFY(!t.items.active());
        QVERIFY(!t.sub.active());
        t.master.open();
        QVERIFY(t.sub.active());
        // Reopening the master reopens both nested levels, with the first master row's two items.
        QCOMPARE(t.items.recordCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestDataSetNested)
#include "tst_dataset_nested.moc"

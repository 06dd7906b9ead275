// Row storage: the rows of further blocks appended to an open dataset.

#include "DataSet.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "Samples.h"
#include "TreeDataSets.h"

#include <QSignalSpy>
#include <QTest>

using namespace mv::data;
using namespace mv::data::testing;

namespace {

// flatPacket's rows with CODIGO first+1 .. first+count.
DataPacket block(int first, int count, bool complete)
{
    DataPacket all = flatPacket(first + count);
    DataPacket b;
    b.rows.assign(std::make_move_iterator(all.rows.begin() + first), std::make_move_iterator(all.rows.end()));
    b.complete = complete;
    return b;
}

} // namespace

class TestDataSetStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blocksAppendAtTheEnd()
    {
        DataSet ds;
        DataPacket head = flatPacket(3);
        head.complete = false;
        ds.loadFromPacket(std::move(head));
        QVERIFY(ds.hasMoreRows());
        ds.setRecNo(2);
        DataSet clone;
        clone.cloneCursor(ds);
        DataSource source;
        source.setDataSet(&ds);
        QSignalSpy changed(&source, &DataSource::dataSetChanged);

        ds.appendPacket(block(3, 2, false));
        QVERIFY(ds.hasMoreRows());
        DataPacket last = block(5, 1, true);
        last.def = flatPacket(0).def; // a block may repeat the head
        ds.appendPacket(std::move(last));
        QVERIFY(!ds.hasMoreRows());

        QCOMPARE(ds.recordCount(), 6);
        QCOMPARE(ds.recNo(), 2); // the current row stays
        QCOMPARE(changed.count(), 2);
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{1, 2, 3, 4, 5, 6}));
        QCOMPARE(column(ds, "DATA").last(), QVariant(QDate(2026, 1, 7)));
        QCOMPARE(clone.recordCount(), 6);
        QCOMPARE(ds.changeCount(), 0);
    }

    void blocksFollowFilterAndIndex()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(4));
        ds.setIndexFieldNames(QStringLiteral("CODIGO DESC"));
        ds.setFilter(QStringLiteral("CODIGO <> 5"));
        ds.setFiltered(true);
        ds.first();
        ds.appendPacket(block(4, 3, true));
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{7, 6, 4, 3, 2, 1}));
    }

    void refusedBlockChangesNothing_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("fewer fields") << 0;
        QTest::newRow("other type") << 1;
        QTest::newRow("value that does not convert") << 2;
    }

    void refusedBlockChangesNothing()
    {
        QFETCH(int, fault);
        DataSet ds;
        DataPacket head = flatPacket(2);
        head.complete = false;
        ds.loadFromPacket(std::move(head));
        DataPacket b = block(2, 3, true);
        if (fault == 0) {
            b.def = flatPacket(0).def;
            b.def.fields.removeLast();
        } else if (fault == 1) {
            b.def = flatPacket(0).def;
            b.def.fields[1].type = FieldType::Integer;
        } else {
            b.rows[2].values[3] = QStringLiteral("não é data");
        }
        QVERIFY_THROWS_EXCEPTION(mv::Exception, ds.appendPacket(std::move(b)));
        QCOMPARE(ds.recordCount(), 2);
        QVERIFY(ds.hasMoreRows());
        ds.appendPacket(block(2, 1, true)); // the rows are still sound
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{1, 2, 3}));
        ds.last();
        ds.edit();
        ds.fieldByName(u"NOME").setAsString(QStringLiteral("X"));
        ds.post();
        QCOMPARE(ds.changeCount(), 1);
    }

    void closedOrNestedDataSetRefusesBlocks()
    {
        DataSet closed;
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, closed.appendPacket(block(0, 1, true)));
        TreeDataSets tree;
        tree.master.open();
        QVERIFY(tree.items.active());
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, tree.items.appendPacket(DataPacket{}));
    }
};

QTEST_GUILESS_MAIN(TestDataSetStorage)
#include "tst_dataset_storage.moc"

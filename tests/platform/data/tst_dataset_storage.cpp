// Row storage: values of every type kept in typed columns through edits, reverts, orders and
// locates; the rows of further blocks appended to an open dataset.

#include "DataSet.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "DateTimeValue.h"
#include "FakeProvider.h"
#include "Field.h"
#include "Samples.h"
#include "TreeDataSets.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <limits>

using namespace mv::data;
using namespace mv::data::testing;

namespace {

// flatPacket's rows with CODIGO first+1 .. first+count.
DataPacket block(int first, int count, bool complete)
{
    // Builds the whole sample up to the block's last row and keeps only its tail, so each row
    // carries the values flatPacket gives that position; block(3, 2, false) builds five rows and
    // keeps indexes 3 and 4, CODIGO 4 and 5.
    DataPacket all = flatPacket(first + count);
    DataPacket b;
    // The rows are moved out of the temporary packet; b.def stays default-constructed, so a block
    // has no field definition unless the caller copies one in.
    b.rows.assign(std::make_move_iterator(all.rows.begin() + first), std::make_move_iterator(all.rows.end()));
    b.complete = complete;
    return b;
}

// ID numbers the rows from 1 in the order of values, so a test can tell which loaded row the
// cursor is on; an invalid QVariant in values loads as a null V.
DataPacket oneField(FieldType type, const QVariantList& values)
{
    DataPacket p;
    p.def.fields = {fieldDef(QStringLiteral("ID"), FieldType::Integer), fieldDef(QStringLiteral("V"), type)};
    int id = 0;
    for (const QVariant& v : values)
        p.rows.push_back(row({++id, v}));
    return p;
}

// Stricter than QVariant equality: the meta type must match as well as the value, so a column that
// hands back a different C++ type than it was given fails. Two invalid variants count as equal;
// one invalid and one valid never do.
bool same(const QVariant& a, const QVariant& b)
{
    if (a.isValid() != b.isValid())
        return false;
    return !a.isValid() || (a.metaType() == b.metaType() && a == b);
}

// Per type: three distinct values in ascending order.
void kindsTable()
{
    // The tests take the first and last entries as two different values and values[size / 2] as a
    // middle one; with the two booleans the middle is true, the same as the last.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantList>("values");
    // The integer minimum checks the lower edge of the 32-bit range.
    QTest::newRow("integer") << int(FieldType::Integer) << QVariantList{std::numeric_limits<int>::min(), 0, 7};
    QTest::newRow("large integer") << int(FieldType::LargeInt)
                                   << QVariantList{qlonglong(-9007199254740993LL), qlonglong(2), qlonglong(1) << 60};
    QTest::newRow("float") << int(FieldType::Float) << QVariantList{-0.5, 0.1, 1e300};
    // Year 1, a leap day and year 9999 cover the ends of the date range.
    QTest::newRow("date") << int(FieldType::Date)
                          << QVariantList{QDate(1, 1, 1), QDate(2024, 2, 29), QDate(9999, 12, 31)};
    QTest::newRow("time") << int(FieldType::Time) << QVariantList{QTime(0, 0), QTime(12, 0, 0, 1), QTime(23, 59, 59, 999)};
    // The last two differ by one millisecond only, so they stay distinct and in order only if the
    // column keeps milliseconds.
    QTest::newRow("date-time")
        << int(FieldType::DateTime)
        << QVariantList{naiveDateTime(QDate(1899, 12, 30)), naiveDateTime(QDate(2026, 12, 16), QTime(5, 41, 22, 7)),
                        naiveDateTime(QDate(2026, 12, 16), QTime(5, 41, 22, 8))};
    QTest::newRow("boolean") << int(FieldType::Boolean) << QVariantList{false, true};
    // The empty text is a value, not a null, and sorts first; the accented one checks non-ASCII
    // text.
    QTest::newRow("text") << int(FieldType::WideString)
                          << QVariantList{QStringLiteral(""), QStringLiteral("ação"), QStringLiteral("b")};
    // The explicit length keeps the leading zero byte, which the C-string constructor would stop
    // at; "\xff" checks a high byte.
    QTest::newRow("blob") << int(FieldType::Blob)
                          << QVariantList{QByteArray(""), QByteArray("\x00\x01", 2), QByteArray("\xff")};
}

} // namespace

class TestDataSetStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editsAndRevertsKeepEveryType_data() { kindsTable(); }

    // Loads two rows, V = first and null, and walks V from value to value, value to null and null
    // to value, then cancels every change and expects the load back.
    void editsAndRevertsKeepEveryType()
    {
        QFETCH(int, type);
        QFETCH(QVariantList, values);
        const QVariant first = values.front(), last = values.back();
        DataSet ds;
        ds.loadFromPacket(oneField(FieldType(type), {first, QVariant()}));
        Field& v = ds.fieldByName(u"V");
        QVERIFY(same(v.value(), first));
        // value to value, value to null, null to value
        ds.edit();
        v.setValue(last);
        ds.post();
        QVERIFY(same(v.value(), last));
        // oldValue is the loaded value, not the one from before this post.
        QVERIFY(same(v.oldValue(), first));
        ds.edit();
        v.clear();
        ds.post();
        QVERIFY(v.isNull());
        ds.next();
        ds.edit();
        v.setValue(first);
        ds.post();
        QVERIFY(same(v.value(), first));
        // Two rows were changed, so the count is two although the first row was posted twice.
        QCOMPARE(ds.changeCount(), 2);
        ds.cancelUpdates();
        // cancelUpdates keeps both loaded rows; the checks below show each gets its loaded V back.
        QCOMPARE(column(ds, "V").size(), 2);
        ds.first();
        QVERIFY(same(v.value(), first));
        ds.next();
        QVERIFY(v.isNull());
    }

    // An edited row's delta carries its values as a read gives them, through several posts, a
    // refused apply (the originals readable meanwhile) and a second try; revert brings back the load.
    void editedRowsTravelAsStored_data() { kindsTable(); }

    // Row 1 (ID 1, V first) ends with ID 10 and V back at first after three posts; row 2 (ID 2, V
    // null) gets last. The provider refuses both rows on each of two applies, and each apply must
    // send the same delta.
    void editedRowsTravelAsStored()
    {
        QFETCH(int, type);
        QFETCH(QVariantList, values);
        const QVariant first = values.front(), middle = values[values.size() / 2], last = values.back();
        auto provider = std::make_shared<FakeProvider>();
        DataSet ds;
        ds.loadFromPacket(oneField(FieldType(type), {first, QVariant()}));
        ds.setProvider(provider);
        Field& id = ds.fieldByName(u"ID");
        Field& v = ds.fieldByName(u"V");
        ds.edit();
        v.setValue(middle);
        ds.post();
        ds.edit();
        v.setValue(last);
        id.setValue(10);
        ds.post();
        ds.edit();
        v.setValue(first); // back to the original: no longer a changed field
        ds.post();
        ds.next();
        ds.edit();
        v.setValue(last);
        ds.post();
        ds.first();
        QVariant oldDuringApply;
        // The handler runs inside applyUpdates with the cursor on row 1, so reading oldValue there
        // checks that the originals stay readable during the apply.
        provider->onApply = [&](const Delta& delta, int maxErrors) {
            oldDuringApply = v.oldValue();
            return FakeProvider::refusing(delta, maxErrors, {1, 2});
        };
        // Both rows are refused, so both changes stay pending and the second call sends them
        // again.
        QCOMPARE(ds.applyUpdates(0), 2);
        QCOMPARE(ds.applyUpdates(0), 2);
        QVERIFY(same(oldDuringApply, first));
        QCOMPARE(provider->applied.size(), std::size_t(2));
        for (const Delta& delta : provider->applied) {
            QCOMPARE(delta.rows.size(), std::size_t(2));
            const DeltaRow& a = delta.rows[0];
            const DeltaRow& b = delta.rows[1];
            // changed is indexed like the fields, ID then V: row 1 changed only ID, since V ended
            // where it was loaded.
            QCOMPARE(a.changed, (std::vector<bool>{true, false}));
            QCOMPARE(b.changed, (std::vector<bool>{false, true}));
            // values carries the whole row, the unchanged V included; comparing with the int 10
            // also checks that the integer column gives back an int.
            QVERIFY(same(a.values[0], 10) && same(a.values[1], first));
            QVERIFY(same(a.oldValues[0], 1) && same(a.oldValues[1], first));
            // Row 2's V was loaded null, so its old value is invalid.
            QVERIFY(same(b.values[1], last) && !b.oldValues[1].isValid());
        }
        // Edit buffers start from the stored values.
        ds.edit();
        // After the refused applies the edit buffer holds the posted ID 10, not the loaded 1.
        QVERIFY(same(v.value(), first));
        QCOMPARE(id.asInteger(), 10);
        ds.cancel();
        // revertRecord undoes only the current row: row 1 becomes unmodified with ID 1, while row
        // 2 keeps its change until cancelUpdates.
        ds.revertRecord();
        QCOMPARE(ds.updateStatus(), UpdateStatus::Unmodified);
        QCOMPARE(id.asInteger(), 1);
        QVERIFY(same(v.value(), first));
        // A fresh edit after the revert starts from the reverted ID, not from a buffer left over
        // from before.
        ds.edit();
        QCOMPARE(id.asInteger(), 1);
        ds.cancel();
        ds.next();
        QVERIFY(same(v.value(), last));
        QVERIFY(!v.oldValue().isValid());
        ds.cancelUpdates();
        QVERIFY(v.isNull());
    }

    void ordersAndLocatesEveryType_data() { kindsTable(); }

    // The load puts the values in reverse with a null second, e.g. integers as 7, null, 0, min
    // with IDs 1 to 4; ascending must give null, min, 0, 7 and descending 7, 0, min, null, so a
    // null sorts below every value.
    void ordersAndLocatesEveryType()
    {
        QFETCH(int, type);
        QFETCH(QVariantList, values);
        // Loaded out of order, with a null.
        QVariantList loaded = values;
        std::reverse(loaded.begin(), loaded.end());
        loaded.insert(1, QVariant());
        DataSet ds;
        ds.loadFromPacket(oneField(FieldType(type), loaded));
        QVariantList ascending = values;
        ascending.prepend(QVariant());
        ds.setIndexFieldNames(QStringLiteral("V"));
        const QVariantList up = column(ds, "V");
        QVariantList descending = values;
        std::reverse(descending.begin(), descending.end());
        descending.append(QVariant());
        ds.setIndexFieldNames(QStringLiteral("V DESC"));
        const QVariantList down = column(ds, "V");
        QCOMPARE(up.size(), ascending.size());
        for (qsizetype i = 0; i < up.size(); ++i) {
            QVERIFY2(same(up[i], ascending[i]), qPrintable(QStringLiteral("ascending, row %1").arg(i)));
            QVERIFY2(same(down[i], descending[i]), qPrintable(QStringLiteral("descending, row %1").arg(i)));
        }
        // Clearing the index brings back load order, which the ID checks below rely on.
        ds.setIndexFieldNames(QString());
        for (const QVariant& key : ascending) {
            // Each search starts from the last row, so locate has to find rows before the cursor
            // too.
            ds.last();
            QVERIFY(ds.locate(QStringLiteral("V"), key));
            QVERIFY(same(ds.fieldByName(u"V").value(), key));
            // The ID is the key's place in the load plus one; for the null key this is 2, so
            // locate also finds a null V.
            QCOMPARE(ds.fieldByName(u"ID").asInteger(), int(loaded.indexOf(key)) + 1);
        }
    }

    void textsSurviveManyRewrites()
    {
        // Longer, shorter and null texts, over and over: the text store reuses and compacts its
        // room, and every row keeps its own value and original.
        constexpr int Rows = 200;
        DataSet ds;
        QVariantList initial;
        for (int r = 0; r < Rows; ++r)
            initial << QStringLiteral("row %1").arg(r);
        ds.loadFromPacket(oneField(FieldType::WideMemo, initial));
        // Null when (round + r) % 11 is 0, otherwise (round * 7 + r) % 60 copies of one letter
        // followed by r; round 1, row 2 gives nine 'd' and then 2, "ddddddddd2".
        auto expected = [](int round, int r) -> QVariant {
            if ((round + r) % 11 == 0)
                return QVariant();
            return QString(QString((round * 7 + r) % 60, QChar(u'a' + (round + r) % 26)) + QString::number(r));
        };
        Field& v = ds.fieldByName(u"V");
        for (int round = 0; round < 30; ++round) {
            ds.first();
            // ds.next() runs after each post in the loop step, so each round visits rows 1 to 200
            // in order.
            for (int r = 0; r < Rows; ++r, ds.next()) {
                ds.edit();
                v.setValue(expected(round, r));
                ds.post();
            }
            const QVariantList now = column(ds, "V");
            for (int r = 0; r < Rows; ++r)
                QVERIFY2(same(now[r], expected(round, r)), qPrintable(QStringLiteral("round %1 row %2").arg(round).arg(r)));
            // Record numbers count from 1, so record 5 is r = 4; its original must stay the loaded
            // "row 4" through every post.
            ds.setRecNo(5);
            QCOMPARE(v.oldValue(), initial[4]);
        }
        // Rewritten texts order and are found like loaded ones.
        ds.setIndexFieldNames(QStringLiteral("V"));
        const QVariantList sorted = column(ds, "V");
        // Round 29 leaves nulls (row 4, for one, since 33 % 11 is 0), and nulls sort first.
        QVERIFY(!sorted.front().isValid());
        // Nulls must form one run at the start, and the texts after them must be ascending.
        for (int r = 1; r < Rows; ++r) {
            if (!sorted[r].isValid())
                QVERIFY(!sorted[r - 1].isValid());
            else if (sorted[r - 1].isValid())
                QVERIFY(sorted[r - 1].toString() <= sorted[r].toString());
        }
        // expected(29, 7) is 30 copies of 'k' followed by 7: (29 * 7 + 7) % 60 = 30 and 'a' + 36 %
        // 26 = 'k'. Its row is r = 7, so ID 8.
        QVERIFY(ds.locate(QStringLiteral("V"), expected(29, 7)));
        QCOMPARE(ds.fieldByName(u"ID").asInteger(), 8);
        // Back to load order, so the column lines up with initial once cancelUpdates undoes thirty
        // rounds of posts.
        ds.setIndexFieldNames(QString());
        ds.cancelUpdates();
        QCOMPARE(column(ds, "V"), initial);
    }

    // Loads three rows marked incomplete, appends CODIGO 4 and 5, then a final block with CODIGO 6
    // that also carries the head's definition; the current record, a cloned cursor and the data
    // source are checked afterwards.
    void blocksAppendAtTheEnd()
    {
        DataSet ds;
        DataPacket head = flatPacket(3);
        head.complete = false;
        ds.loadFromPacket(std::move(head));
        QVERIFY(ds.hasMoreRows());
        ds.setRecNo(2);
        DataSet clone;
        // The clone is never touched after this, yet it must report all six rows after the
        // appends.
        clone.cloneCursor(ds);
        DataSource source;
        source.setDataSet(&ds);
        // Each appendPacket must emit dataSetChanged once, two in all.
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
        // Appended rows arrive as loaded data, not as inserts, so nothing is pending.
        QCOMPARE(ds.changeCount(), 0);
    }

    // The index and the filter are set before the block arrives: the new CODIGO 5, 6 and 7 must
    // take their places by the descending index, and 5 must stay hidden.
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

    // The head holds CODIGO 1 and 2; the block would add 3 to 5 but is spoiled in one of three
    // ways. The append must throw and leave the dataset as it was.
    void refusedBlockChangesNothing()
    {
        QFETCH(int, fault);
        DataSet ds;
        DataPacket head = flatPacket(2);
        head.complete = false;
        ds.loadFromPacket(std::move(head));
        DataPacket b = block(2, 3, true);
        if (fault == 0) {
            // The definition drops its last field while the rows keep all their values.
            b.def = flatPacket(0).def;
            b.def.fields.removeLast();
        } else if (fault == 1) {
            b.def = flatPacket(0).def;
            // Field 1 keeps its name but claims the integer type.
            b.def.fields[1].type = FieldType::Integer;
        } else {
            // The spoiled value is in the block's last row, so rows 3 and 4 before it must not be
            // kept either.
            b.rows[2].values[3] = QStringLiteral("não é data");
        }
        QVERIFY_THROWS_EXCEPTION(mv::Exception, ds.appendPacket(std::move(b)));
        // Still two rows and more still expected: the block is taken whole or not at all.
        QCOMPARE(ds.recordCount(), 2);
        QVERIFY(ds.hasMoreRows());
        // CODIGO 3 appends cleanly afterwards, and the edit below shows the rows still take and
        // count changes.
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
        // A dataset never opened refuses a block.
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, closed.appendPacket(block(0, 1, true)));
        TreeDataSets tree;
        // Opening the master makes the nested items dataset active, yet it still refuses even an
        // empty packet.
        tree.master.open();
        QVERIFY(tree.items.active());
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, tree.items.appendPacket(DataPacket{}));
    }
};

QTEST_GUILESS_MAIN(TestDataSetStorage)
#include "tst_dataset_storage.moc"

// Moving over the visible rows: first/next/BOF/EOF, record numbers, locate and lookup, the
// index order, bookmarks and cloned cursors over the same rows.

#include "DataSet.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "FakeProvider.h"
#include "Field.h"
#include "Samples.h"

#include <QSignalSpy>
#include <QTest>

using namespace mv::data;
using namespace mv::data::testing;

namespace {

// NOME values chosen for locate and index cases: case, accents, prefixes, a null.
DataPacket people()
{
    DataPacket p;
    p.def.fields = {fieldDef("CODIGO", FieldType::Integer), fieldDef("NOME", FieldType::String, 30),
                    fieldDef("GRUPO", FieldType::Integer)};
    // CODIGO 4 has a null NOME and CODIGO 5 an accented one; the names mix upper, lower and mixed
    // case and share the prefix "an".
    p.rows = {row({1, "maria", 2}), row({2, "Ana", 1}),     row({3, "ANA PAULA", 1}),
              row({4, QVariant(), 2}), row({5, "João", 1}), row({6, "ana", 2})};
    return p;
}

} // namespace

class TestDataSetNavigation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void movesAndEdges()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(3));
        // After a load the cursor is on the first row with bof set.
        QVERIFY(ds.bof());
        QVERIFY(!ds.eof());
        QCOMPARE(ds.recNo(), 1);
        ds.prior();
        QVERIFY(ds.bof());
        QCOMPARE(ds.recNo(), 1);
        // From record 1 only two moves are possible, so moveBy reports 2, stops on the last row
        // and sets eof.
        QCOMPARE(ds.moveBy(5), 2);
        QVERIFY(ds.eof());
        QCOMPARE(ds.recNo(), 3);
        ds.setRecNo(2);
        QCOMPARE(ds.fieldByName(u"CODIGO").asInteger(), 2);
        QVERIFY(!ds.bof() && !ds.eof());
        QCOMPARE(ds.recordCount(), 3);

        DataSet empty;
        empty.loadFromPacket(flatPacket(0));
        // An empty dataset is at both bof and eof, reports record 0 and reads its fields as null.
        QVERIFY(empty.bof() && empty.eof() && empty.isEmpty());
        QCOMPARE(empty.recNo(), 0);
        QVERIFY(empty.fieldByName(u"NOME").isNull());
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, empty.edit());
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, empty.remove());
    }

    void closedDataSetRefusesWork()
    {
        DataSet ds;
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, ds.first());
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, ds.open()); // no provider, no fields
        QCOMPARE(ds.recordCount(), 0);
    }

    void locate_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<int>("found"); // CODIGO, 0 when not found
        // Matches case by case, starting from record 1: CODIGO 6 is the only exact "ana", while
        // case-insensitive search finds "Ana" (2) first, and partial "ANA" finds "ANA PAULA" (3).
        QTest::newRow("exact") << "NOME" << QVariantList{"ana"} << false << false << 6;
        QTest::newRow("case-insensitive") << "NOME" << QVariantList{"ana"} << true << false << 2;
        QTest::newRow("partial") << "NOME" << QVariantList{"ANA"} << false << true << 3;
        QTest::newRow("partial, case-insensitive") << "nome" << QVariantList{"an"} << true << true << 2;
        // Case folding covers the accented letter, so "JOÃO" finds "João".
        QTest::newRow("accent kept") << "NOME" << QVariantList{"JOÃO"} << true << false << 5;
        // Among the GRUPO 2 rows (1, 4, 6) only CODIGO 6 has NOME "ana" ignoring case.
        QTest::newRow("two fields") << "GRUPO;NOME" << QVariantList{2, "ANA"} << true << false << 6;
        QTest::newRow("integer from text") << "CODIGO" << QVariantList{"4"} << false << false << 4;
        // A null key value matches the row whose NOME is null.
        QTest::newRow("null") << "NOME" << QVariantList{QVariant()} << false << false << 4;
        // No match returns false and leaves the cursor on CODIGO 6, where locate() parks it.
        QTest::newRow("missing") << "NOME" << QVariantList{"Pedro"} << true << true << 0;
    }

    void locate()
    {
        QFETCH(QString, fields);
        QFETCH(QVariantList, values);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, partial);
        QFETCH(int, found);
        DataSet ds;
        ds.loadFromPacket(people());
        // Starting on the last row shows that a hit on an earlier row comes from a search over all
        // rows, and that a miss leaves the cursor where it was.
        ds.last();
        LocateOptions options;
        options.caseInsensitive = caseInsensitive;
        options.partialKey = partial;
        QCOMPARE(ds.locate(fields, values, options), found != 0);
        QCOMPARE(ds.fieldByName(u"CODIGO").asInteger(), found ? found : 6);
    }

    void locateErrors()
    {
        DataSet ds;
        ds.loadFromPacket(people());
        QVERIFY_THROWS_EXCEPTION(mv::EFieldNotFound, ds.locate("NADA", QVariant(1)));
        QVERIFY_THROWS_EXCEPTION(mv::EConvertError, ds.locate("CODIGO", QVariant("um")));
        // Two key fields with one value is refused.
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, ds.locate("CODIGO;NOME", QVariantList{1}));
    }

    void lookupDoesNotMove()
    {
        DataSet ds;
        ds.loadFromPacket(people());
        ds.setRecNo(2);
        QCOMPARE(ds.lookup("CODIGO", 5, "NOME"), QVariant("João"));
        // Several result fields come back as a list in their order; no match gives an invalid
        // QVariant, and the cursor stays on record 2.
        QCOMPARE(ds.lookup("CODIGO", 5, "NOME;GRUPO"), QVariant(QVariantList{"João", 1}));
        QVERIFY(!ds.lookup("CODIGO", 99, "NOME").isValid());
        QCOMPARE(ds.recNo(), 2);
    }

    void indexIsStableNullsFirstCaseSensitive()
    {
        DataSet ds;
        ds.loadFromPacket(people());
        ds.setIndexFieldNames("NOME");
        // Null first, then ordering with upper case before lower: "ANA PAULA" (3), "Ana" (2),
        // "João" (5), "ana" (6), "maria" (1).
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{4, 3, 2, 5, 6, 1}));
        ds.setIndexFieldNames("GRUPO");
        // GRUPO 1 holds 2, 3 and 5 and GRUPO 2 holds 1, 4 and 6, each in load order.
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{2, 3, 5, 1, 4, 6})); // natural order within a group
        ds.setIndexFieldNames("GRUPO;NOME");
        // Within GRUPO 1: ANA PAULA, Ana, João; within GRUPO 2: null, ana, maria.
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{3, 2, 5, 4, 6, 1}));
        ds.setIndexFieldNames(QString());
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{1, 2, 3, 4, 5, 6}));
        QVERIFY_THROWS_EXCEPTION(mv::EFieldNotFound, ds.setIndexFieldNames("NADA"));
    }

    void indexDescendingAndCaseInsensitive_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QVariantList>("order"); // CODIGO
        // Fully reversed: maria (1), ana (6), João (5), Ana (2), ANA PAULA (3), and the null (4)
        // last.
        QTest::newRow("descending, nulls last") << "NOME DESC" << QVariantList{1, 6, 5, 2, 3, 4};
        // "Ana" (2) and "ana" (6) tie when case is ignored and keep their load order.
        QTest::newRow("case-insensitive, stable") << "NOME NOCASE" << QVariantList{4, 2, 6, 3, 5, 1};
        // Descending keeps the tie 2 then 6 in load order rather than reversing it; the null still
        // goes last.
        QTest::newRow("descending stays stable") << "nome desc nocase" << QVariantList{1, 5, 3, 2, 6, 4};
        // GRUPO 2 first (null, ana, maria ignoring case), then GRUPO 1 (Ana, ANA PAULA, João).
        QTest::newRow("mixed keys") << "GRUPO DESC; NOME NOCASE" << QVariantList{4, 6, 1, 2, 3, 5};
        QTest::newRow("ASC is the default") << "GRUPO ASC;CODIGO DESC" << QVariantList{5, 3, 2, 6, 4, 1};
    }

    void indexDescendingAndCaseInsensitive()
    {
        QFETCH(QString, index);
        QFETCH(QVariantList, order);
        DataSet ds;
        ds.loadFromPacket(people());
        ds.setIndexFieldNames(index);
        QCOMPARE(column(ds, "CODIGO"), order);
        // The index text is kept as given, spacing and case included.
        QCOMPARE(ds.indexFieldNames(), index);
    }

    void postedRowTakesItsPlaceInADescendingIndex()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(5));
        // VALOR grows with CODIGO in this packet, so descending gives 5 down to 1.
        ds.setIndexFieldNames("VALOR DESC");
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{5, 4, 3, 2, 1}));
        ds.first();
        ds.edit();
        ds.fieldByName(u"VALOR").clear();
        // A null VALOR sorts last in descending order, so the posted row moves to record 5 and the
        // cursor follows it.
        ds.post();
        QCOMPARE(ds.recNo(), 5);
        QCOMPARE(ds.fieldByName(u"CODIGO").asInteger(), 5);
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{4, 3, 2, 1, 5}));
    }

    void rejectedIndexChangesNothing_data()
    {
        QTest::addColumn<QString>("index");
        QTest::newRow("unknown field") << "GRUPO;NADA";
        QTest::newRow("calculated field") << "CALC";
        QTest::newRow("unknown option") << "NOME DESCENDING";
    }

    void rejectedIndexChangesNothing()
    {
        QFETCH(QString, index);
        DataSet ds;
        // Gives the "calculated field" case a real field to name.
        ds.addField("CALC", FieldType::String, FieldKind::Calculated, 10);
        ds.loadFromPacket(people());
        ds.setIndexFieldNames("GRUPO");
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, ds.setIndexFieldNames(index));
        QCOMPARE(ds.indexFieldNames(), QStringLiteral("GRUPO"));
        ds.append();
        ds.fieldByName(u"CODIGO").setValue(7);
        ds.fieldByName(u"GRUPO").setValue(1);
        ds.post();
        ds.mergeChangeLog();
        // The index still in force is GRUPO, so the appended CODIGO 7 lands after 2, 3 and 5 in
        // GRUPO 1.
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{2, 3, 5, 7, 1, 4, 6}));
        ds.close();
        ds.loadFromPacket(people());
        // After a close and reload the same GRUPO order applies.
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{2, 3, 5, 1, 4, 6}));
    }

    void setRecNoOutOfRangeRaises_data()
    {
        QTest::addColumn<int>("recNo");
        // people() has six rows, so 7 is one past the last.
        QTest::newRow("past the last") << 7;
        QTest::newRow("far past") << 99;
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -1;
    }

    void setRecNoOutOfRangeRaises()
    {
        QFETCH(int, recNo);
        DataSet ds;
        ds.loadFromPacket(people());
        ds.setRecNo(2);
        QStringList log;
        logEvents(ds, log);
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, ds.setRecNo(recNo));
        QCOMPARE(ds.recNo(), 2);
        // The failed move raises none of the events that logEvents records.
        QVERIFY(log.isEmpty());
    }

    void compareBookmarks()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(4));
        ds.setIndexFieldNames("VALOR DESC");
        QVERIFY(ds.locate("CODIGO", 1));
        const QByteArray one = ds.bookmark();
        QVERIFY(ds.locate("CODIGO", 3));
        const QByteArray three = ds.bookmark();
        // In VALOR DESC order CODIGO 3 comes second and CODIGO 1 fourth, so one compares after
        // three.
        QCOMPARE(ds.compareBookmarks(one, three), 1); // by place in this cursor's order
        QCOMPARE(ds.compareBookmarks(three, one), -1);
        QCOMPARE(ds.compareBookmarks(three, three), 0);
        // An empty bookmark sorts before a valid one, and two empty ones are equal.
        QCOMPARE(ds.compareBookmarks(QByteArray(), one), -1);
        QCOMPARE(ds.compareBookmarks(QByteArray(), QByteArray()), 0);
        ds.setIndexFieldNames(QString());
        // With the index cleared, load order puts CODIGO 1 before 3.
        QCOMPARE(ds.compareBookmarks(one, three), -1);
        ds.remove(); // row 3
        QCOMPARE(ds.compareBookmarks(three, one), -1);
        // The deleted row's bookmark now compares like an empty one.
        QCOMPARE(ds.compareBookmarks(three, QByteArray()), 0);
    }

    void postedRowTakesItsPlaceAndCursorFollows()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(5));
        ds.setIndexFieldNames("VALOR");
        ds.first();
        ds.edit();
        ds.fieldByName(u"VALOR").setValue(100.0);
        ds.post();
        // VALOR 100 moves CODIGO 1 from first to last, and the cursor goes with it to record 5.
        QCOMPARE(ds.recNo(), 5);
        QCOMPARE(ds.fieldByName(u"CODIGO").asInteger(), 1);
        ds.append();
        ds.fieldByName(u"CODIGO").setValue(9);
        ds.fieldByName(u"VALOR").setValue(0.5);
        ds.post();
        // VALOR 0.5 is the smallest, so the appended row posts into record 1.
        QCOMPARE(ds.recNo(), 1);
        QCOMPARE(ds.fieldByName(u"CODIGO").asInteger(), 9);
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{9, 2, 3, 4, 5, 1}));
    }

    void insertGoesBeforeCurrentRow()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(3));
        ds.setRecNo(2);
        ds.insert();
        QCOMPARE(ds.recNo(), 2);
        // The inserted row is not counted until it is posted.
        QCOMPARE(ds.recordCount(), 3);
        ds.fieldByName(u"CODIGO").setValue(9);
        ds.post();
        QCOMPARE(ds.recordCount(), 4);
        // The posted row sits where the cursor was, before CODIGO 2.
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{1, 9, 2, 3}));
    }

    void bookmarks()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(4));
        ds.setRecNo(3);
        const QByteArray mark = ds.bookmark();
        // A bookmark is eight bytes.
        QCOMPARE(mark.size(), 8);
        ds.first();
        QVERIFY(ds.bookmarkValid(mark));
        ds.gotoBookmark(mark);
        QCOMPARE(ds.fieldByName(u"CODIGO").asInteger(), 3);
        ds.setIndexFieldNames("NOME"); // the bookmark names the row, not the position
        ds.gotoBookmark(mark);
        QCOMPARE(ds.fieldByName(u"CODIGO").asInteger(), 3);
        ds.remove();
        // Deleting the row invalidates its bookmark, and going to it then raises.
        QVERIFY(!ds.bookmarkValid(mark));
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, ds.gotoBookmark(mark));
        // Arbitrary bytes are not a valid bookmark.
        QVERIFY(!ds.bookmarkValid(QByteArray("xyz")));
    }

    void bookmarkOfTheCurrentRowLeavesTheEdges()
    {
        // "gotoBookmark; while not eof" after a walk must see the row again
        DataSet ds;
        ds.loadFromPacket(flatPacket(3));
        ds.last();
        const QByteArray ultima = ds.bookmark();
        ds.next();
        QVERIFY(ds.eof());
        ds.gotoBookmark(ultima);
        QVERIFY(!ds.eof());
        QVERIFY(!ds.bof());
        ds.first();
        QVERIFY(ds.bof());
        ds.gotoBookmark(ds.bookmark());
        QVERIFY(!ds.bof());
        QVERIFY(!ds.eof());
        int vistas = 0;
        for (ds.gotoBookmark(ultima); !ds.eof(); ds.next())
            ++vistas;
        // Starting from the last row's bookmark, the loop body runs once and the next move reaches
        // eof.
        QCOMPARE(vistas, 1);
    }

    void cloneSharesRowsWithoutFilterOrIndex()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(4));
        ds.setIndexFieldNames("VALOR");
        ds.setFilter("CODIGO > 2");
        // The view holds 3 and 4 in VALOR order, and last() puts the cursor on CODIGO 4.
        ds.setFiltered(true);
        ds.last();
        DataSource source(&ds);
        QSignalSpy changed(&source, &DataSource::dataSetChanged);

        DataSet clone;
        clone.cloneCursor(ds);
        // The clone sees all four rows, with neither the filter nor the index.
        QCOMPARE(clone.recordCount(), 4);
        QVERIFY(clone.indexFieldNames().isEmpty());
        QVERIFY(clone.locate("CODIGO", 3));
        clone.edit();
        clone.fieldByName(u"VALOR").setValue(99.0);
        clone.post();
        QCOMPARE(changed.count(), 1); // the other cursor's views are told
        QCOMPARE(ds.recNo(), 1);       // re-sorted: 4 (6.0) then 3 (99.0); still on CODIGO 4
        QCOMPARE(ds.fieldByName(u"CODIGO").asInteger(), 4);
        ds.next();
        QCOMPARE(ds.fieldByName(u"VALOR").asFloat(), 99.0);
        // The change made through the clone is counted in the original cursor too.
        QCOMPARE(ds.changeCount(), 1);
        clone.append();
        clone.fieldByName(u"CODIGO").setValue(7);
        clone.post();
        // CODIGO 7 passes CODIGO > 2, so the original view grows from 3 and 4 to three rows.
        QCOMPARE(ds.recordCount(), 3);
        clone.close();
        QCOMPARE(ds.recordCount(), 3); // closing a clone keeps the rows
    }
};

QTEST_GUILESS_MAIN(TestDataSetNavigation)
#include "tst_dataset_navigation.moc"

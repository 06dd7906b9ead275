// The edit buffer's rules: leaving a row nobody changed cancels its edit, a changed one is posted;
// an unchanged assignment is no change; text sizes; Bof/Eof while appending; old values of new rows.

#include "DataSet.h"
#include "Exceptions.h"
#include "FakeProvider.h"
#include "Field.h"
#include "FormatSettings.h"
#include "Samples.h"

#include <QTest>

using namespace mv::data;
using namespace mv::data::testing;

namespace {

// Row 2 is an old row whose required field A is blank.
DataPacket withBlankRequired()
{
    DataPacket p;
    // Field A has size 10, is in the update, and the trailing true makes it required.
    p.def.fields = {fieldDef("CODIGO", FieldType::Integer), fieldDef("A", FieldType::String, 10, pfInUpdate, true)};
    p.rows = {row({1, "x"}), row({2, QVariant()}), row({3, "z"})};
    return p;
}

using Step = std::function<void(DataSet&)>;

} // namespace

// Lets the std::function steps travel through QTest data columns.
Q_DECLARE_METATYPE(Step)

class TestDataSetEditing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Brazilian settings make the day-first date text in the data rows parse to the loaded date.
    void initTestCase() { FormatSettings::setCurrent(FormatSettings::brazilian()); }

    // start leaves an untouched new or edited row; editBlank goes to row 2, whose blank A would
    // fail a post, so any post shows up as an error.
    void leavingAnUntouchedRowCancelsIt_data()
    {
        QTest::addColumn<Step>("start");
        QTest::addColumn<Step>("leave");
        const Step append = [](DataSet& ds) { ds.append(); };
        const Step insert = [](DataSet& ds) { ds.insert(); };
        const Step editBlank = [](DataSet& ds) { ds.setRecNo(2); ds.edit(); };
        QTest::newRow("append, first") << append << Step([](DataSet& ds) { ds.first(); });
        QTest::newRow("insert, next") << insert << Step([](DataSet& ds) { ds.next(); });
        QTest::newRow("append, append") << append << Step([](DataSet& ds) { ds.append(); });
        QTest::newRow("edit, next") << editBlank << Step([](DataSet& ds) { ds.next(); });
        QTest::newRow("edit, prior") << editBlank << Step([](DataSet& ds) { ds.prior(); });
        QTest::newRow("edit, insert") << editBlank << Step([](DataSet& ds) { ds.insert(); });
        QTest::newRow("edit, locate") << editBlank << Step([](DataSet& ds) { ds.locate("CODIGO", 3); });
        QTest::newRow("edit, index") << editBlank << Step([](DataSet& ds) { ds.setIndexFieldNames("A"); });
        QTest::newRow("edit, apply") << editBlank << Step([](DataSet& ds) { ds.applyUpdates(0); });
        QTest::newRow("edit, close") << editBlank << Step([](DataSet& ds) { ds.close(); });
    }

    void leavingAnUntouchedRowCancelsIt()
    {
        QFETCH(Step, start);
        QFETCH(Step, leave);
        auto provider = std::make_shared<FakeProvider>();
        provider->table = withBlankRequired();
        DataSet ds;
        ds.setProvider(provider);
        ds.open();
        QStringList log;
        // logEvents records the dataset's event names; the log is cleared after start so only
        // leave's events are checked.
        logEvents(ds, log);
        start(ds);
        log.clear();
        leave(ds); // no "O campo 'A' deve ter um valor"
        QVERIFY(!log.contains("beforePost"));
        QCOMPARE(log.count("beforeCancel"), 1);
        QVERIFY(log.indexOf("afterCancel") > log.indexOf("beforeCancel"));
        // The close row leaves the dataset inactive, so the counts are skipped.
        if (ds.active()) {
            QCOMPARE(ds.recordCount(), 3);
            QCOMPARE(ds.changeCount(), 0);
        }
        // Cancelling left no change, so the apply row sends nothing.
        QVERIFY(provider->applied.empty());
    }

    void leavingAChangedRowPostsIt()
    {
        DataSet ds;
        ds.loadFromPacket(withBlankRequired());
        ds.edit();
        ds.fieldByName(u"A").setValue("novo");
        // The changed row is posted on leaving and the cursor moves on to record 2.
        ds.next();
        QCOMPARE(ds.changeCount(), 1);
        QCOMPARE(ds.recNo(), 2);

        // The post checks still guard a changed row: the cursor stays, in edit.
        ds.edit();
        // Changing CODIGO makes row 2 a changed row, so leaving tries to post it and hits the
        // blank A.
        ds.fieldByName(u"CODIGO").setValue(20);
        try {
            ds.next();
            QFAIL("a changed row with a blank required field was left");
        } catch (const mv::EDatabaseError& e) {
            QCOMPARE(e.message(), QStringLiteral("O campo 'A' deve ter um valor"));
        }
        QCOMPARE(ds.state(), DataSetState::Edit);
        QCOMPARE(ds.recNo(), 2);
        ds.cancel();

        // A new row holding only OnNewRecord defaults is kept.
        ds.events.onNewRecord = [](DataSet& d) { d.fieldByName(u"A").setValue("padrão"); };
        // The onNewRecord default makes the new row modified, so leaving posts it: four rows, and
        // two changes counting the earlier edit.
        ds.append();
        QVERIFY(ds.modified());
        ds.first();
        QCOMPARE(ds.recordCount(), 4);
        QCOMPARE(ds.changeCount(), 2);
        ds.last();
        QCOMPARE(ds.fieldByName(u"A").asString(), QStringLiteral("padrão"));
    }

    void nestedChangesKeepTheirMaster()
    {
        // A new master row that holds only nested rows must not be cancelled with them.
        DataSet master;
        DataSet items;
        // items is bound to the master's ITENS field before the master loads.
        items.setDataSetField(&master, "ITENS");
        master.loadFromPacket(treePacket());
        master.append();
        items.append();
        items.fieldByName(u"ITEM").setValue(1);
        items.post();
        // The posted item marks the new master row as modified, so leaving it posts instead of
        // cancelling.
        QVERIFY(master.modified());
        master.first();
        QCOMPARE(master.recordCount(), 4);
        master.last();
        QCOMPARE(items.recordCount(), 1);

        // A nested edit in progress is posted when its untouched master moves.
        master.first();
        items.edit();
        items.fieldByName(u"DESCR").setValue("w");
        // The master itself is unmodified while its nested edit is still open.
        QVERIFY(!master.modified());
        master.next();
        master.first();
        QCOMPARE(items.fieldByName(u"DESCR").asString(), QStringLiteral("w"));
    }

    // Each row assigns a value that equals the loaded one once converted to the field's type.
    void sameValueIsNoChange_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("loaded");
        QTest::addColumn<QVariant>("assigned");
        QTest::newRow("same text") << int(FieldType::String) << QVariant("abc") << QVariant("abc");
        QTest::newRow("null on null") << int(FieldType::String) << QVariant() << QVariant();
        QTest::newRow("integer given as text") << int(FieldType::Integer) << QVariant(7) << QVariant("7");
        QTest::newRow("integer given as double") << int(FieldType::Integer) << QVariant(7) << QVariant(7.0);
        QTest::newRow("float given as integer") << int(FieldType::Float) << QVariant(2.0) << QVariant(2);
        QTest::newRow("date given as text") << int(FieldType::Date) << QVariant(QDate(2026, 3, 5)) << QVariant("05/03/2026");
    }

    void sameValueIsNoChange()
    {
        QFETCH(int, type);
        QFETCH(QVariant, loaded);
        QFETCH(QVariant, assigned);
        DataPacket p;
        p.def.fields = {fieldDef("F", FieldType(type))};
        p.rows = {row({loaded})};
        DataSet ds;
        ds.loadFromPacket(p);
        Field& f = ds.fieldByName(u"F");
        int validated = 0, changed = 0;
        f.onValidate = [&](Field&, const QVariant&) { ++validated; };
        f.onChange = [&](Field&) { ++changed; };
        ds.edit();
        f.setValue(assigned);
        // An equal assignment fires neither onValidate nor onChange and leaves the row unmodified.
        QCOMPARE(validated + changed, 0);
        QVERIFY(!ds.modified());
        // clear turns a loaded value into null, a real change; on the null row it changes nothing,
        // so no counts are checked.
        f.clear();
        if (loaded.isValid()) {
            QCOMPARE(validated, 1);
            QCOMPARE(changed, 1);
            QVERIFY(ds.modified());
        }
    }

    void textSizeIsEnforced_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // The same four cases for each fixed-size text type, all with the size 5 given at
        // creation.
        for (FieldType t : {FieldType::String, FieldType::WideString, FieldType::FixedChar}) {
            const QByteArray name = t == FieldType::String ? "String" : t == FieldType::WideString ? "WideString" : "FixedChar";
            QTest::newRow(QByteArray(name + ", too long").constData()) << int(t) << "abcdefgh" << false;
            QTest::newRow(QByteArray(name + ", exactly five accented").constData()) << int(t) << u"ação!"_qs << true;
            // The limit counts characters, not UTF-16 units: five emoji take ten units and still
            // fit, six do not.
            QTest::newRow(QByteArray(name + ", five beyond the BMP").constData()) << int(t) << u"😀😀😀😀😀"_qs << true;
            QTest::newRow(QByteArray(name + ", six beyond the BMP").constData()) << int(t) << u"😀😀😀😀😀😀"_qs << false;
        }
        // Memo ignores the size.
        QTest::newRow("Memo has no limit") << int(FieldType::Memo) << "abcdefgh" << true;
    }

    void textSizeIsEnforced()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        DataSet ds;
        Field& f = ds.addField("F", FieldType(type), 5);
        ds.createDataSet();
        ds.append();
        // Exactly five characters, the value a rejected text must leave in place.
        f.setValue("antes");
        if (accepted) {
            f.setValue(text);
            QCOMPARE(f.asString(), text);
            return;
        }
        try {
            f.setAsString(text);
            QFAIL("a text longer than the field was kept");
        } catch (const mv::EDatabaseError& e) {
            // The error names the field and its size.
            QVERIFY2(e.message().contains("'F'") && e.message().contains("5"), qPrintable(e.message()));
        }
        QCOMPARE(f.asString(), QStringLiteral("antes"));
    }

    void appendStandsAfterTheLastRow()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(3));
        QVERIFY(ds.bof() && !ds.eof());
        ds.append();
        QVERIFY(!ds.bof());
        QVERIFY(ds.eof());
        // Append stands past the last row: record 4 of three, eof and not bof; cancel goes back to
        // row 1.
        QCOMPARE(ds.recNo(), 4);
        ds.cancel();
        QVERIFY(ds.bof() && !ds.eof());
        QCOMPARE(ds.recNo(), 1);

        DataSet empty;
        empty.loadFromPacket(flatPacket(0));
        empty.append();
        // Appending to an empty dataset gives eof without bof.
        QVERIFY(!empty.bof() && empty.eof());
    }

    void oldValueOfANewRowIsNull()
    {
        DataSet ds;
        ds.loadFromPacket(flatPacket(2));
        Field& nome = ds.fieldByName(u"NOME");
        ds.append();
        nome.setValue("novo");
        // A new row has no originals, even after post and a second edit, until mergeChangeLog
        // makes its current values the originals.
        QVERIFY(nome.oldValue().isNull());
        ds.post();
        QVERIFY(nome.oldValue().isNull());
        ds.edit();
        nome.setValue("outro");
        ds.post();
        QVERIFY(nome.oldValue().isNull());
        ds.mergeChangeLog();
        QCOMPARE(nome.oldValue(), QVariant("outro"));

        ds.first();
        ds.edit();
        nome.setValue("mudado");
        ds.post();
        // An existing row's old value is the loaded N1.
        QCOMPARE(nome.oldValue(), QVariant("N1"));
    }
};

QTEST_GUILESS_MAIN(TestDataSetEditing)
#include "tst_dataset_editing.moc"

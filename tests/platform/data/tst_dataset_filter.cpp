// Local filters: the filter text while Filtered is on, the filter-record event, and rows that
// stop matching after a post.

#include "DataSet.h"
#include "Exceptions.h"
#include "FakeProvider.h"
#include "Field.h"
#include "FormatSettings.h"
#include "Samples.h"

#include <QDate>
#include <QTest>

using namespace mv::data;
using namespace mv::data::testing;

namespace {
// Four rows chosen for the filter table below. CODIGO 2 has a null MOTIVO_PARADA and INATIVO 1.
// CODIGO 3 has MOTIVO_PARADA 1 and NOME QUEBRA. CODIGO 4 has a lower-case NOME and a null DATA.
DataPacket sample()
{
    DataPacket p;
    p.def.fields = {fieldDef("CODIGO", FieldType::Integer), fieldDef("NOME", FieldType::String, 30),
                    fieldDef("MOTIVO_PARADA", FieldType::Integer), fieldDef("DATA", FieldType::Date),
                    fieldDef("INATIVO", FieldType::Integer)};
    p.rows = {row({1, "TORNO", 0, QDate(2026, 1, 10), 0}), row({2, "FRESA", QVariant(), QDate(2026, 2, 1), 1}),
              row({3, "QUEBRA", 1, QDate(2026, 3, 5), 0}), row({4, "torno cnc", 0, QVariant(), 0})};
    return p;
}
} // namespace

class TestDataSetFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filterText_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QVariantList>("codes");
        QTest::newRow("equal") << "inativo = 0" << QVariantList{1, 3, 4};
        // coalesce turns the null of CODIGO 2 into 0, so it joins 1 and 4, while the "is null" row
        // picks CODIGO 2 alone.
        QTest::newRow("coalesce") << "coalesce(MOTIVO_PARADA,0) = 0" << QVariantList{1, 2, 4};
        QTest::newRow("is null") << "MOTIVO_PARADA is null" << QVariantList{2};
        // like is case-sensitive: 'TOR%' keeps TORNO but not "torno cnc"; upper(NOME) in the next
        // row brings CODIGO 4 in.
        QTest::newRow("like") << "NOME like 'TOR%'" << QVariantList{1};
        QTest::newRow("upper like") << "upper(NOME) like 'TOR%'" << QVariantList{1, 4};
        // Read day-first under the Brazilian format, the text is 1 February 2026. CODIGO 2 (equal)
        // and 3 (March) pass, and the null DATA of CODIGO 4 does not.
        QTest::newRow("date text") << "DATA >= '01/02/2026'" << QVariantList{2, 3};
        // not (CODIGO = 1) drops 1; 2 passes through INATIVO = 1, 3 through its NOME, and 4
        // through neither.
        QTest::newRow("and or not") << "not (CODIGO = 1) and (INATIVO = 1 or NOME = 'QUEBRA')" << QVariantList{2, 3};
    }

    void filterText()
    {
        QFETCH(QString, filter);
        QFETCH(QVariantList, codes);
        // Set for each row because the date case reads its text as dd/mm/yyyy.
        FormatSettings::setCurrent(FormatSettings::brazilian());
        DataSet ds;
        ds.loadFromPacket(sample());
        ds.setFilter(filter);
        QCOMPARE(ds.recordCount(), 4); // not applied until Filtered is on
        ds.setFiltered(true);
        QCOMPARE(column(ds, "CODIGO"), codes);
        ds.setFiltered(false);
        QCOMPARE(ds.recordCount(), 4);
    }

    void rejectedFilterChangesNothing_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("unknown field") << "NADA = 1";
        QTest::newRow("double operator") << "CODIGO = = 1";
        QTest::newRow("dangling and") << "INATIVO = 0 AND";
    }

    void rejectedFilterChangesNothing()
    {
        QFETCH(QString, filter);
        DataSet ds;
        ds.loadFromPacket(sample());
        ds.setFilter("INATIVO = 0");
        ds.setFiltered(true);
        // In the filtered view 1, 3, 4 the second record is CODIGO 3, the row checked below to
        // stay current.
        ds.setRecNo(2);
        // With Filtered on, the new text is parsed at once and refused; the old text, the cursor
        // and the view all remain.
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, ds.setFilter(filter));
        QCOMPARE(ds.filter(), QStringLiteral("INATIVO = 0"));
        QCOMPARE(ds.fieldByName(u"CODIGO").asInteger(), 3);
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{1, 3, 4}));
        ds.close();
        ds.loadFromPacket(sample()); // the text in force opens again
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{1, 3, 4}));
    }

    void filterTextKeptUnparsedWhileNotFiltered()
    {
        DataSet ds;
        ds.loadFromPacket(sample());
        // The table prefix and the subquery are beyond the local parser, yet with Filtered off the
        // text is only stored, so no error comes here.
        ds.setFilter("TMAQUINA.INATIVO = 0 AND EXISTS (SELECT 1 FROM TTP_MAQU)");
        QCOMPARE(ds.recordCount(), 4);
        // Parsing happens when filtering turns on; the failure leaves Filtered off and all four
        // rows visible.
        QVERIFY_THROWS_EXCEPTION(mv::EDatabaseError, ds.setFiltered(true));
        QVERIFY(!ds.filtered());
        QCOMPARE(ds.recordCount(), 4);
    }

    void filterRecordEvent()
    {
        DataSet ds;
        ds.events.onFilterRecord = [](DataSet& d, bool& accept) {
            // Accepts even codes only, so with no filter text the view becomes 2 and 4.
            accept = d.fieldByName(u"CODIGO").asInteger() % 2 == 0;
        };
        ds.loadFromPacket(sample());
        QCOMPARE(ds.recordCount(), 4);
        ds.setFiltered(true);
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{2, 4}));
        ds.setFilter("INATIVO = 0"); // both must accept
        // Of 2 and 4, CODIGO 2 has INATIVO 1 and fails the text, leaving 4.
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{4}));
    }

    void postedRowThatFailsFilterLeavesView()
    {
        DataSet ds;
        ds.loadFromPacket(sample());
        ds.setFilter("INATIVO = 0");
        ds.setFiltered(true);
        ds.first();
        ds.edit();
        ds.fieldByName(u"INATIVO").setValue(1);
        const QByteArray posted = ds.bookmark();
        ds.post();
        // The posted row stays current (its values, its bookmark) until the cursor moves.
        QCOMPARE(ds.recordCount(), 2);
        // The count already leaves out CODIGO 1 (only 3 and 4 match) while the fields still show
        // it.
        QCOMPARE(ds.fieldByName(u"CODIGO").asInteger(), 1);
        QCOMPARE(ds.bookmark(), posted);
        QCOMPARE(ds.updateStatus(), UpdateStatus::Modified);
        // Moving on lands on CODIGO 3, and CODIGO 1 drops out of the view, so its bookmark stops
        // being valid in this cursor.
        ds.next();
        QCOMPARE(ds.fieldByName(u"CODIGO").asInteger(), 3);
        QVERIFY(!ds.bookmarkValid(posted));
        ds.append();
        ds.fieldByName(u"CODIGO").setValue(9);
        // INATIVO 0 lets the appended row pass the filter, so it shows after 3 and 4.
        ds.fieldByName(u"INATIVO").setValue(0);
        ds.post();
        QCOMPARE(column(ds, "CODIGO"), (QVariantList{3, 4, 9}));
        ds.setFiltered(false);
        QCOMPARE(ds.recordCount(), 5);
        QCOMPARE(ds.changeCount(), 2);
    }

    void filterAppliesToNestedRows()
    {
        auto provider = std::make_shared<FakeProvider>();
        provider->table = treePacket();
        DataSet master;
        DataSet items;
        master.setProvider(provider);
        // The binding and the filter are set before the master opens; the filter then applies to
        // each master row's nested rows in turn.
        items.setDataSetField(&master, QStringLiteral("ITENS"));
        items.setFilter("ITEM > 1");
        items.setFiltered(true);
        master.open();
        QCOMPARE(column(items, "DESCR"), (QVariantList{"y"}));
        master.next();
        // None of the second master row's nested rows passes ITEM > 1.
        QVERIFY(items.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDataSetFilter)
#include "tst_dataset_filter.moc"

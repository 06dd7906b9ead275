// The pivot's aggregation without widgets: header trees, sums and counts, totals, the unbound
// field, sorting and the stored arrangement.
#include "DataSet.h"
#include "Field.h"
#include "FormatSettings.h"
#include "PivotModel.h"

#include <QSignalSpy>
#include <QtTest>

using namespace mv;
using namespace mv::data;

namespace {

// One source record; valor is a QVariant so a null value can be stored, and a null obs leaves OBS
// unset.
struct Sale {
    const char* regiao;
    int ano;
    int mes;
    QVariant valor;
    const char* obs;
};

// Five sales: NORTE 2025 has no value, one observation is missing.
void fillSales(DataSet& ds)
{
    ds.addField(QStringLiteral("REGIAO"), FieldType::String, 20);
    ds.addField(QStringLiteral("ANO"), FieldType::Integer);
    ds.addField(QStringLiteral("MES"), FieldType::Integer);
    ds.addField(QStringLiteral("VALOR"), FieldType::Float);
    ds.addField(QStringLiteral("OBS"), FieldType::String, 20);
    ds.createDataSet();
    const Sale sales[] = {
        {"SUL", 2024, 1, 10.0, "A"},   {"SUL", 2024, 2, 5.0, "B"},    {"SUL", 2025, 1, 7.0, nullptr},
        {"NORTE", 2024, 1, 3.0, "C"}, {"NORTE", 2025, 2, QVariant(), "D"},
    };
    for (const Sale& s : sales) {
        ds.append();
        ds.fieldByName(u"REGIAO").setValue(QString::fromLatin1(s.regiao));
        ds.fieldByName(u"ANO").setValue(s.ano);
        ds.fieldByName(u"MES").setValue(s.mes);
        ds.fieldByName(u"VALOR").setValue(s.valor);
        // OBS is set only when given, so the SUL 2025 record keeps a null OBS.
        if (s.obs)
            ds.fieldByName(u"OBS").setValue(QString::fromLatin1(s.obs));
        ds.post();
    }
}

// Header texts of the row lines or the column lines in order; the flag both picks the list and
// tells lineText which side the line belongs to.
QStringList lineTexts(const PivotModel& m, bool rows)
{
    QStringList out;
    for (const PivotLine& l : rows ? m.rowLines() : m.columnLines())
        out << m.lineText(l, rows);
    return out;
}

// The table the pivot shows: each row's header text, then its cell texts.
QStringList table(const PivotModel& m)
{
    QStringList out;
    for (const PivotLine& r : m.rowLines()) {
        QStringList cells{m.lineText(r, true)};
        for (const PivotLine& c : m.columnLines())
            cells << m.cellText(r.node, c.node, c.dataField);
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

class TestPivotModel : public QObject {
    Q_OBJECT
    DataSet ds;

private Q_SLOTS:
    // Expected texts such as "1,5" assume the Brazilian format set here; ds is filled once for
    // every test that does not build its own dataset.
    void initTestCase()
    {
        FormatSettings::setCurrent(FormatSettings::brazilian());
        fillSales(ds);
    }

    void sumsCellsAndTotals()
    {
        PivotModel m;
        m.setDataSet(&ds);
        const int regiao = m.addField(QStringLiteral("REGIAO"));
        const int ano = m.addField(QStringLiteral("ANO"));
        const int valor = m.addField(QStringLiteral("VALOR"));
        // A Float field gets Sum when added, a String field Count.
        QCOMPARE(m.field(valor).summary, PivotSummary::Sum);
        QCOMPARE(m.field(regiao).summary, PivotSummary::Count);
        m.moveField(regiao, PivotArea::Row, 0);
        m.moveField(ano, PivotArea::Column, 0);
        m.moveField(valor, PivotArea::Data, 0);
        QCOMPARE(lineTexts(m, false), (QStringList{"2024", "2025", "Total Geral"}));
        // NORTE 2025 has records but no value: an empty cell, not a zero
        QCOMPARE(table(m), (QStringList{"NORTE|3||3", "SUL|15|7|22", "Total Geral|18|7|25"}));
        // recordCount counts every record, including the one without a value.
        QCOMPARE(m.recordCount(), 5);
    }

    void subtotalsRollUpFromTheLeaves()
    {
        PivotModel m;
        m.setDataSet(&ds);
        m.moveField(m.addField(QStringLiteral("REGIAO")), PivotArea::Row, 0);
        m.moveField(m.addField(QStringLiteral("ANO")), PivotArea::Row, 1);
        m.moveField(m.addField(QStringLiteral("MES")), PivotArea::Column, 0);
        m.moveField(m.addField(QStringLiteral("VALOR")), PivotArea::Data, 0);
        // Row tree REGIAO then ANO, MES in columns: NORTE 2025 has only the record without a
        // value, so its cells are empty; SUL Total is 10 + 7 = 17 for month 1 and 15 + 7 = 22
        // overall.
        QCOMPARE(table(m), (QStringList{"2024|3||3", "2025|||", "NORTE Total|3||3", "2024|10|5|15", "2025|7||7",
                                        "SUL Total|17|5|22", "Total Geral|20|5|25"}));
        QCOMPARE(m.rowTree().depth(), 2);
        // The leaves are the four region and year pairs; subtotal and grand total rows are not
        // among them.
        QCOMPARE(int(m.rowTree().leaves().size()), 4);

        m.setShowSubtotals(false);
        // Both grand totals off: no Total Geral row and no total column, so each row keeps just
        // months 1 and 2.
        m.setShowGrandTotals(false, false);
        QCOMPARE(table(m), (QStringList{"2024|3|", "2025||", "2024|10|5", "2025|7|"}));
    }

    void countsWhatIsNoNumber_data()
    {
        // Each row gives the field to place in data, whether to set Count explicitly, and the
        // expected table.
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("countIt");
        QTest::addColumn<QStringList>("expected");
        // OBS: texts are counted; one SUL sale has none
        QTest::newRow("text") << "OBS" << false << QStringList{"NORTE|2", "SUL|2", "Total Geral|4"};
        // VALOR counted: the sale without a value is left out, its region still shows
        QTest::newRow("number counted") << "VALOR" << true << QStringList{"NORTE|1", "SUL|3", "Total Geral|4"};
    }

    void countsWhatIsNoNumber()
    {
        QFETCH(QString, field);
        QFETCH(bool, countIt);
        QFETCH(QStringList, expected);
        PivotModel m;
        m.setDataSet(&ds);
        m.moveField(m.addField(QStringLiteral("REGIAO")), PivotArea::Row, 0);
        const int f = m.addField(field);
        // A text field already gets Count when added, so only VALOR needs setFieldSummary; both
        // rows then end as Count.
        if (countIt)
            m.setFieldSummary(f, PivotSummary::Count);
        m.moveField(f, PivotArea::Data, 0);
        QCOMPARE(m.field(f).summary, PivotSummary::Count);
        QCOMPARE(table(m), expected);
    }

    void unboundFieldPutsEveryRecordInOneBucket()
    {
        PivotModel m;
        m.setDataSet(&ds);
        // An unbound field has no column in the dataset, so every record falls under the same
        // value.
        const int vazio = m.addUnboundField(QStringLiteral("Vazio"));
        m.moveField(vazio, PivotArea::Column, 0);
        m.moveField(m.addField(QStringLiteral("REGIAO")), PivotArea::Row, 0);
        m.moveField(m.addField(QStringLiteral("VALOR")), PivotArea::Data, 0);
        QCOMPARE(lineTexts(m, false), (QStringList{"Vazio", "Total Geral"}));
        // With one bucket, each row's Vazio cell equals its total, e.g. SUL 10 + 5 + 7 = 22.
        QCOMPARE(table(m), (QStringList{"NORTE|3|3", "SUL|22|22", "Total Geral|25|25"}));
        // as a data field it counts every record
        m.moveField(vazio, PivotArea::Data, 0);
        // Vazio leaves the column area for data position 0, ahead of VALOR.
        QCOMPARE(m.fieldsInArea(PivotArea::Data).size(), size_t(2));
        // Counting gives NORTE 2 records, SUL 3 and 5 in all; the VALOR sums follow.
        QCOMPARE(table(m), (QStringList{"NORTE|2|3", "SUL|3|22", "Total Geral|5|25"}));
    }

    void sortsDescendingWithNullsLast()
    {
        PivotModel m;
        m.setDataSet(&ds);
        const int obs = m.addField(QStringLiteral("OBS"));
        m.moveField(obs, PivotArea::Row, 0);
        // Without grand totals the lines are only the OBS values.
        m.setShowGrandTotals(false, false);
        // Ascending puts the record without OBS first, as an empty text.
        QCOMPARE(lineTexts(m, true), (QStringList{"", "A", "B", "C", "D"}));
        m.setFieldSortOrder(obs, PivotSortOrder::Descending);
        // Descending reverses the values but keeps the empty one last.
        QCOMPARE(lineTexts(m, true), (QStringList{"D", "C", "B", "A", ""}));
    }

    void noRowsLeaveTheGrandTotalsOnly()
    {
        DataSet empty;
        empty.addField(QStringLiteral("A"), FieldType::String, 5);
        empty.addField(QStringLiteral("V"), FieldType::Float);
        empty.createDataSet();
        PivotModel m;
        m.setDataSet(&empty);
        m.moveField(m.addField(QStringLiteral("A")), PivotArea::Row, 0);
        m.moveField(m.addField(QStringLiteral("V")), PivotArea::Data, 0);
        // With no records only the grand total row is left, and its cell is empty.
        QCOMPARE(table(m), QStringList{"Total Geral|"});
        // The first cell holds no value at all, not a zero.
        QVERIFY(!m.cell(0, 0, 0).isValid());
        // and without a dataset at all
        PivotModel none;
        none.moveField(none.addField(QStringLiteral("A")), PivotArea::Row, 0);
        // Without a dataset, placing a field still leaves exactly one row line.
        QCOMPARE(none.rowLines().size(), size_t(1));
    }

    void followsTheDataSet()
    {
        // A dataset of its own, so appending and closing leave ds untouched for the other tests.
        DataSet own;
        fillSales(own);
        PivotModel m;
        m.setDataSet(&own);
        m.moveField(m.addField(QStringLiteral("REGIAO")), PivotArea::Row, 0);
        m.moveField(m.addField(QStringLiteral("VALOR")), PivotArea::Data, 0);
        QCOMPARE(table(m), (QStringList{"NORTE|3", "SUL|22", "Total Geral|25"}));
        QSignalSpy stale(&m, &PivotModel::stale);
        own.append();
        own.fieldByName(u"REGIAO").setValue(QStringLiteral("LESTE"));
        own.fieldByName(u"VALOR").setValue(1.5);
        own.post();
        // Posting a record emits stale at least once.
        QVERIFY(stale.count() > 0);
        // The new region sorts first and shows 1.5 with a decimal comma; the total goes from 25 to
        // 26,5.
        QCOMPARE(table(m), (QStringList{"LESTE|1,5", "NORTE|3", "SUL|22", "Total Geral|26,5"}));
        own.close();
        // After close no records are read, leaving only the empty grand total row.
        QCOMPARE(table(m), QStringList{"Total Geral|"});
    }

    void movesKeepTheOrderOfTheArea()
    {
        PivotModel m;
        m.setDataSet(&ds);
        const int a = m.addField(QStringLiteral("REGIAO")), b = m.addField(QStringLiteral("ANO")),
                  c = m.addField(QStringLiteral("MES"));
        m.moveField(a, PivotArea::Row, 0);
        m.moveField(b, PivotArea::Row, 1);
        // Inserting at 0 pushes REGIAO and ANO one place on.
        m.moveField(c, PivotArea::Row, 0);
        QCOMPARE(m.fieldsInArea(PivotArea::Row), (std::vector<int>{c, a, b}));
        m.moveField(c, PivotArea::Row, 99); // clamped to the end
        QCOMPARE(m.fieldsInArea(PivotArea::Row), (std::vector<int>{a, b, c}));
        m.hideField(a);
        // Hiding takes the field out of the area and renumbers the rest, so ANO's areaIndex
        // becomes 0.
        QCOMPARE(m.fieldsInArea(PivotArea::Row), (std::vector<int>{b, c}));
        QCOMPARE(m.field(b).areaIndex, 0);
        QVERIFY(!m.field(a).visible);
    }

    void tellsTheViewsOncePerBatch()
    {
        PivotModel m;
        m.setDataSet(&ds);
        QSignalSpy stale(&m, &PivotModel::stale);
        // While a batch is open, additions and moves emit no stale; endUpdate emits one for the
        // lot.
        m.beginUpdate();
        for (const char* f : {"REGIAO", "ANO", "VALOR"})
            m.moveField(m.addField(QString::fromLatin1(f)), PivotArea::Row, 0);
        QCOMPARE(stale.count(), 0);
        m.endUpdate();
        QCOMPARE(stale.count(), 1);
        // Field 0 is REGIAO, the first one added; outside a batch each move emits stale once.
        m.moveField(0, PivotArea::Column, 0);
        QCOMPARE(stale.count(), 2);
    }

    void filtersLeaveValuesOut()
    {
        PivotModel m;
        m.setDataSet(&ds);
        const int regiao = m.addField(QStringLiteral("REGIAO"));
        const int ano = m.addField(QStringLiteral("ANO"));
        const int mes = m.addField(QStringLiteral("MES"));
        const int valor = m.addField(QStringLiteral("VALOR"));
        m.moveField(regiao, PivotArea::Row, 0);
        m.moveField(valor, PivotArea::Data, 0);
        m.moveField(ano, PivotArea::Filter, 0);
        // The values are listed as texts in ascending order.
        QCOMPARE(m.fieldValueTexts(ano), (QStringList{"2024", "2025"}));
        QCOMPARE(table(m), (QStringList{"NORTE|3", "SUL|22", "Total Geral|25"}));

        // a field in the filter area leaves out the records of the values taken off
        m.setFieldFilter(ano, {QStringLiteral("2025")});
        // Excluding 2025 leaves three records: SUL 10 + 5 = 15 and NORTE 3.
        QCOMPARE(table(m), (QStringList{"NORTE|3", "SUL|15", "Total Geral|18"}));
        QCOMPARE(m.recordCount(), 3);
        // so does a row field: its value goes from the headers too
        m.setFieldFilter(regiao, {QStringLiteral("NORTE")});
        QCOMPARE(table(m), (QStringList{"SUL|15", "Total Geral|15"}));
        // the list offers every value, filtered or not
        QCOMPARE(m.fieldValueTexts(regiao), (QStringList{"NORTE", "SUL"}));
        // a hidden field filters nothing
        m.hideField(ano);
        m.hideField(regiao);
        m.moveField(mes, PivotArea::Row, 0);
        // With ANO and REGIAO hidden their filters no longer apply: month 1 is 10 + 7 + 3 = 20,
        // month 2 is 5 plus the record without a value.
        QCOMPARE(table(m), (QStringList{"1|20", "2|5", "Total Geral|25"}));
    }

    void layoutRoundTrip()
    {
        PivotModel m;
        m.setDataSet(&ds);
        const int vazio = m.addUnboundField(QStringLiteral("Vazio"));
        const int regiao = m.addField(QStringLiteral("REGIAO"));
        const int ano = m.addField(QStringLiteral("ANO"));
        const int valor = m.addField(QStringLiteral("VALOR"));
        m.moveField(ano, PivotArea::Column, 0);
        m.moveField(regiao, PivotArea::Row, 0);
        m.moveField(valor, PivotArea::Data, 0);
        m.setFieldSortOrder(regiao, PivotSortOrder::Descending);
        m.setFieldWidth(regiao, 140);
        m.setFieldFilter(ano, {QStringLiteral("2025")});
        // The layout is stored with a descending sort, a width and a filter in place, so the
        // restore must carry all three.
        const QByteArray layout = m.storeLayout();
        const QStringList shown = table(m);

        // the same columns made in another order, and one the layout does not know
        PivotModel other;
        other.setDataSet(&ds);
        other.addField(QStringLiteral("OBS"));
        other.addField(QStringLiteral("VALOR"));
        other.addField(QStringLiteral("ANO"));
        other.addField(QStringLiteral("REGIAO"));
        const int otherVazio = other.addUnboundField(QStringLiteral("Vazio"));
        // Vazio sits in columns before restoring, so the check below shows that the restore takes
        // it out.
        other.moveField(otherVazio, PivotArea::Column, 0);
        // Fields are matched by name, since their indexes differ between the two models.
        QVERIFY(other.restoreLayout(layout));
        QCOMPARE(table(other), shown);
        QVERIFY(!other.field(otherVazio).visible);
        QCOMPARE(other.field(other.indexOfField(QStringLiteral("REGIAO"))).width, 140);
        QCOMPARE(other.field(other.indexOfField(QStringLiteral("ANO"))).filterExcluded, QStringList{"2025"});
        // OBS, which the layout does not know, ends up hidden.
        QVERIFY(!other.field(other.indexOfField(QStringLiteral("OBS"))).visible);
        Q_UNUSED(vazio);
    }

    void ignoresLayoutsThatAreNotOurs_data()
    {
        // Blobs restoreLayout must refuse: empty, binary, JSON without the format marker, another
        // format's layout, and a later version.
        QTest::addColumn<QByteArray>("blob");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << QByteArray("\x01\x02PIVOT\x00", 8);
        QTest::newRow("other json") << QByteArray(R"({"fields":[{"name":"ANO","area":"Row","visible":true}]})");
        QTest::newRow("chart layout") << QByteArray(R"({"format":"mv.chartview","version":1})");
        QTest::newRow("later version")
            << QByteArray(R"({"format":"mv.pivot","version":2,"fields":[{"name":"ANO","area":"Row","visible":true}]})");
    }

    void ignoresLayoutsThatAreNotOurs()
    {
        QFETCH(QByteArray, blob);
        PivotModel m;
        m.setDataSet(&ds);
        m.moveField(m.addUnboundField(QStringLiteral("Vazio")), PivotArea::Column, 0);
        m.addField(QStringLiteral("ANO"));
        // The layout before the attempt is kept to show that a refused restore changes nothing.
        const QByteArray before = m.storeLayout();
        QSignalSpy changed(&m, &PivotModel::fieldsChanged);
        QVERIFY(!m.restoreLayout(blob));
        QCOMPARE(m.storeLayout(), before);
        // fieldsChanged must not fire for a refused layout.
        QCOMPARE(changed.count(), 0);
    }
};

// QTEST_GUILESS_MAIN runs these tests without a GUI application, since the model needs no widgets.
QTEST_GUILESS_MAIN(TestPivotModel)
#include "tst_pivotmodel.moc"

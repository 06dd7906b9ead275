// The Pareto: its computation without widgets, and the chart as it draws it.
#include "FormatSettings.h"
#include "chart/ParetoChart.h"
#include "chart/ParetoModel.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QStandardItemModel>
#include <QValueAxis>
#include <QtTest>

using namespace mv;
using Values = std::vector<std::pair<QString, double>>;

// Registers the vector of label/value pairs with the meta-type system so QTest can carry it in a
// data column.
Q_DECLARE_METATYPE(Values)

class TestParetoChart : public QObject {
    Q_OBJECT

    static void fill(QStandardItemModel& model, const Values& values)
    {
        // clear also drops the header labels, so they are set again on each call; the chart finds
        // its columns by these names.
        model.clear();
        model.setHorizontalHeaderLabels({QStringLiteral("MOTIVO"), QStringLiteral("HORAS")});
        for (const auto& [label, value] : values) {
            auto* v = new QStandardItem;
            // The value is stored as a number under EditRole, not as text.
            v->setData(value, Qt::EditRole);
            model.appendRow({new QStandardItem(label), v});
        }
    }

private Q_SLOTS:
    void sortsAndAccumulates_data()
    {
        QTest::addColumn<Values>("values");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("cumulative");
        // Sorted by value, largest first; the cumulative share is the running sum over the total
        // of 35, so 20, 30 and 35 give about 57.14, 85.71 and 100.
        QTest::newRow("three") << Values{{"A", 5}, {"B", 20}, {"C", 10}} << QStringList{"B", "C", "A"}
                               << QList<double>{100.0 * 20 / 35, 100.0 * 30 / 35, 100};
        // Equal values keep their input order, so X stays before Z; the total is 17 and the
        // running sums are 7, 12 and 17.
        QTest::newRow("ties keep their order") << Values{{"X", 5}, {"Y", 7}, {"Z", 5}} << QStringList{"Y", "X", "Z"}
                                               << QList<double>{100.0 * 7 / 17, 100.0 * 12 / 17, 100};
        // A zero total gives 0 % instead of dividing by zero, and the order is left as given.
        QTest::newRow("all zero stays at 0 %") << Values{{"X", 0}, {"Y", 0}} << QStringList{"X", "Y"}
                                               << QList<double>{0, 0};
        QTest::newRow("empty") << Values{} << QStringList{} << QList<double>{};
    }

    void sortsAndAccumulates()
    {
        QFETCH(Values, values);
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, cumulative);
        ParetoModel m;
        m.setValues(values);
        QCOMPARE(m.count(), int(labels.size()));
        for (int i = 0; i < m.count(); ++i) {
            QCOMPARE(m.entry(i).label, labels[i]);
            // QCOMPARE compares doubles fuzzily, so rounding in the running sum does not make the
            // check fail.
            QCOMPARE(m.entry(i).cumulativePercent, cumulative[i]);
        }
    }

    void formatsPercentages_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("text");
        // At most two decimals, with the given separator and a space before the percent sign.
        QTest::newRow("two decimals") << 100.0 * 20 / 35 << QChar(u',') << "57,14 %";
        QTest::newRow("rounded up") << 100.0 * 30 / 35 << QChar(u',') << "85,71 %";
        // Trailing zeros are cut, so a whole number shows no separator at all.
        QTest::newRow("whole") << 100.0 << QChar(u',') << "100 %";
        QTest::newRow("trailing zero dropped") << 12.5 << QChar(u',') << "12,5 %";
        QTest::newRow("zero") << 0.0 << QChar(u',') << "0 %";
        QTest::newRow("point") << 100.0 * 20 / 35 << QChar(u'.') << "57.14 %";
    }

    void formatsPercentages()
    {
        QFETCH(double, percent);
        QFETCH(QChar, separator);
        QFETCH(QString, text);
        QCOMPARE(ParetoModel::formatPercent(percent, separator), text);
    }

    void drawsBarsAndTheCumulativeLine()
    {
        // The chart takes its decimal separator from the current FormatSettings, so a comma is set
        // before anything is drawn.
        data::FormatSettings::setCurrent(data::FormatSettings::brazilian());
        QStandardItemModel model;
        fill(model, {{"A", 5}, {"B", 20}, {"C", 10}});
        ParetoChart chart;
        chart.setModel(&model);
        chart.setLabelField(QStringLiteral("MOTIVO"));
        chart.setValueField(QStringLiteral("HORAS"));
        chart.setBarTitle(QStringLiteral("MOTIVO"));
        chart.setLineTitle(QStringLiteral("HORAS"));
        chart.resize(600, 400);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));

        QCOMPARE(chart.categoryAxis()->categories(), (QStringList{"B", "C", "A"}));
        QBarSet* set = chart.barSeries()->barSets().value(0);
        QVERIFY(set);
        QCOMPARE(set->label(), QStringLiteral("MOTIVO"));
        QCOMPARE((QList<qreal>{set->at(0), set->at(1), set->at(2)}), (QList<qreal>{20, 10, 5}));
        QVERIFY(chart.barSeries()->isLabelsVisible());
        QCOMPARE(chart.barSeries()->labelsPosition(), QAbstractBarSeries::LabelsOutsideEnd);
        // labels above the bars are written like the axis's, not in the theme's white
        QCOMPARE(set->labelColor(), chart.valueAxis()->labelsBrush().color());
        QVERIFY(set->labelColor() != QColor(Qt::white));

        QLineSeries* line = chart.lineSeries();
        QCOMPARE(line->name(), QStringLiteral("HORAS"));
        QCOMPARE(line->count(), 3);
        // The points hold values already rounded to two decimals, 57.14 and 85.71, not the full
        // ratios, which a fuzzy compare would tell apart.
        QCOMPARE(line->at(0).y(), 57.14);
        QCOMPARE(line->at(1).y(), 85.71);
        QCOMPARE(line->at(2).y(), 100.0);
        QVERIFY(line->pointLabelsVisible());
        // Qt replaces @yPoint with the point's y value when it draws the label.
        QCOMPARE(line->pointLabelsFormat(), QStringLiteral("@yPoint %"));
        // the labels Qt writes take the chart's locale: the program's decimal comma
        QVERIFY(chart.chart()->localizeNumbers());
        QCOMPARE(chart.chart()->locale().toString(line->at(0).y()) + QStringLiteral(" %"), QStringLiteral("57,14 %"));
        QCOMPARE(chart.chart()->locale().toString(line->at(2).y()) + QStringLiteral(" %"), QStringLiteral("100 %"));

        // the line stands on the right axis, 0 to 100, labelled by our own format
        QCOMPARE(line->attachedAxes().contains(chart.percentAxis()), true);
        QCOMPARE(chart.percentAxis()->alignment(), Qt::AlignRight);
        QCOMPARE(chart.percentAxis()->min(), 0.0);
        QCOMPARE(chart.percentAxis()->max(), 100.0);
        // Six labels, one every 20.
        QCOMPARE(chart.percentAxis()->categoriesLabels(),
                 (QStringList{"0 %", "20 %", "40 %", "60 %", "80 %", "100 %"}));
        QCOMPARE(chart.valueAxis()->alignment(), Qt::AlignLeft);
        QCOMPARE(chart.chart()->legend()->alignment(), Qt::AlignBottom);

        // the program's separator changes: the labels follow
        data::FormatSettings point = data::FormatSettings::brazilian();
        point.decimalSeparator = u'.';
        point.thousandSeparator = u',';
        data::FormatSettings::setCurrent(point);
        // Switching to a point separator updates the chart's locale; the percent labels are whole
        // numbers and read the same.
        QCOMPARE(chart.chart()->locale().decimalPoint(), QStringLiteral("."));
        QCOMPARE(chart.percentAxis()->categoriesLabels().value(0), QStringLiteral("0 %"));
        // Puts the comma setting back so slots that run later start from it.
        data::FormatSettings::setCurrent(data::FormatSettings::brazilian());

        // the model changes: the chart follows
        model.item(0, 1)->setData(50.0, Qt::EditRole);
        // Raising A to 50 makes it the largest; QTRY_COMPARE keeps polling the event loop, so the
        // check also holds if the chart refreshes after the change.
        QTRY_COMPARE(chart.categoryAxis()->categories().first(), QStringLiteral("A"));
    }

    void emptyResultDrawsNothing()
    {
        QStandardItemModel model;
        // A model with headers but no rows.
        fill(model, {});
        ParetoChart chart;
        chart.setModel(&model);
        chart.setLabelField(QStringLiteral("MOTIVO"));
        chart.setValueField(QStringLiteral("HORAS"));
        QVERIFY(chart.barSeries()->barSets().isEmpty());
        QCOMPARE(chart.lineSeries()->count(), 0);
        // bound again to other data, then detached: nothing again
        fill(model, {{"A", 1}});
        // Refilling the bound model redraws the chart without another setModel.
        QTRY_COMPARE(chart.lineSeries()->count(), 1);
        chart.unbind();
        // After unbind the line series is empty.
        QCOMPARE(chart.lineSeries()->count(), 0);
        // An empty chart still renders to a non-null image.
        QVERIFY(!chart.renderToImage(QSize(200, 150)).isNull());
    }
};

QTEST_MAIN(TestParetoChart)
#include "tst_paretochart.moc"

/*
 * Exercises GridDBChartView, which reads a category field and series fields from an item model by
 * header name and draws them with Qt Charts as columns, bars, lines or pies. Each test sets the
 * model, then the category field and the series, since every value the view reports is read
 * through those names. Later edits and rows added to the model reach the chart only once the event
 * loop runs, hence the QTRY checks. Value labels, hover hints, the diagram selector, rendering to
 * an image, and storing and restoring a layout as bytes are each checked against a freshly filled
 * model.
 */
#include "chart/GridDBChartView.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPieSeries>
#include <QSignalSpy>
#include <QValueAxis>
#include <QStandardItemModel>
#include <QToolTip>
#include <QtTest>

using namespace mv;

class TestChartView : public QObject {
    Q_OBJECT
    QStandardItemModel model;

    // Fills the DATA, REAL and IDEAL columns. Row r gets REAL 10·r, IDEAL 100−r and a category
    // text of r/2+1, padded to two digits, before "/12". So rows 0 and 1 both read "01/12", and
    // row 4 has REAL 40 and IDEAL 96.
    void fill(int rows)
    {
        model.clear();
        model.setHorizontalHeaderLabels({QStringLiteral("DATA"), QStringLiteral("REAL"), QStringLiteral("IDEAL")});
        for (int r = 0; r < rows; ++r) {
            auto* real = new QStandardItem;
            real->setData(10.0 * r, Qt::EditRole);
            auto* ideal = new QStandardItem;
            ideal->setData(100.0 - r, Qt::EditRole);
            // every category text appears twice: the axis must still keep them apart
            model.appendRow({new QStandardItem(QStringLiteral("%1/12").arg(r / 2 + 1, 2, 10, QLatin1Char('0'))), real, ideal});
        }
    }

    // Returns the first category axis on the horizontal side, or null when the current diagram
    // puts none there.
    static QBarCategoryAxis* axis(const GridDBChartView& v)
    {
        for (auto* a : v.chart()->axes(Qt::Horizontal))
            if (auto* c = qobject_cast<QBarCategoryAxis*>(a))
                return c;
        return nullptr;
    }

private Q_SLOTS:
    void readsCategoriesAndSeriesFromTheModel()
    {
        fill(6);
        GridDBChartView v;
        v.setModel(&model);
        // The field is given as "data" while the header reads "DATA", so header names are matched
        // without regard to case.
        v.setCategoriesField(QStringLiteral("data"));
        v.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        v.addSeries(QStringLiteral("Ideal"), QStringLiteral("IDEAL"));
        QCOMPARE(v.categoryCount(), 6);
        // Category 3 is row 3, whose text is 3/2+1 = 2, giving "02/12".
        QCOMPARE(v.categoryValue(3), QStringLiteral("02/12"));
        QCOMPARE(v.seriesValue(0, 4), 40.0);
        QCOMPARE(v.seriesValue(1, 4), 96.0);
        // A category index past the end reads as 0 rather than failing.
        QCOMPARE(v.seriesValue(1, 99), 0.0);
        QCOMPARE(axis(v)->count(), 6); // equal texts are still six categories

        // The model is edited after the chart was built, and the view must pick up both the
        // changed value and the appended row.
        model.item(4, 1)->setData(7.5, Qt::EditRole);
        // The new row's REAL and IDEAL items hold no data.
        model.appendRow({new QStandardItem(QStringLiteral("09/12")), new QStandardItem, new QStandardItem});
        QTRY_COMPARE(v.categoryCount(), 7);
        QCOMPARE(v.seriesValue(0, 4), 7.5);
        QCOMPARE(axis(v)->count(), 7);
    }

    void valueLabelsFollowTheDiagramAndTheModel()
    {
        fill(4);
        GridDBChartView v;
        v.setModel(&model);
        v.setCategoriesField(QStringLiteral("DATA"));
        v.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        auto barras = [&v] { return qobject_cast<QBarSeries*>(v.chart()->series().value(0)); };
        QVERIFY(!barras()->isLabelsVisible());
        v.setValueLabelsVisible(true);
        QVERIFY(barras()->isLabelsVisible());
        QCOMPARE(barras()->labelsPosition(), QAbstractBarSeries::LabelsOutsideEnd);
        // drawn on the plot's background, in the axes' colour (a bar's own would vanish there)
        QCOMPARE(barras()->barSets().value(0)->labelColor(),
                 v.chart()->axes(Qt::Vertical).value(0)->labelsBrush().color());
        // the highest bar's label needs room inside the plot
        auto* valores = qobject_cast<QValueAxis*>(v.chart()->axes(Qt::Vertical).value(0));
        // With four rows REAL tops out at 10·3 = 30, so a maximum above 30 leaves room for the
        // label over the highest bar.
        QVERIFY(valores->max() > 30.0);

        model.item(1, 1)->setData(55.0, Qt::EditRole);
        // The model change rebuilds the series, and the labels must stay switched on through that.
        QTRY_COMPARE(v.seriesValue(0, 1), 55.0);
        QVERIFY(barras()->isLabelsVisible());

        v.setDiagramType(GridDBChartView::DiagramType::Line);
        auto* linha = qobject_cast<QLineSeries*>(v.chart()->series().value(0));
        QVERIFY(linha);
        QVERIFY(linha->pointLabelsVisible());
        // "@yPoint" is the Qt Charts placeholder for each point's y value.
        QCOMPARE(linha->pointLabelsFormat(), QStringLiteral("@yPoint"));
        v.setValueLabelsVisible(false);
        // The series is fetched again after the toggle, so the setting must reach the series that
        // is in the chart now.
        QVERIFY(!qobject_cast<QLineSeries*>(v.chart()->series().value(0))->pointLabelsVisible());
    }

    void blankedLabelsKeepEveryCategory()
    {
        fill(10);
        GridDBChartView v;
        v.setModel(&model);
        v.setCategoriesField(QStringLiteral("DATA"));
        v.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        // Labels 1 to 8 are blanked, leaving only the first and the last showing.
        for (int i = 1; i < 9; ++i)
            v.setCategoryDisplayValue(i, QString());
        QCOMPARE(axis(v)->count(), 10);
        const QStringList labels = axis(v)->categories();
        // Ten distinct strings are required. The loop below then allows only whitespace and
        // zero-width spaces (U+200B) in the blanked ones, so they differ from each other while
        // showing nothing.
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), 10);
        for (int i = 1; i < 9; ++i)
            QVERIFY(labels[i].trimmed().remove(QChar(0x200B)).isEmpty());
        QCOMPARE(labels[0], QStringLiteral("01/12"));
        // Category 5 is row 5, whose text is 5/2+1 = 3, giving "03/12".
        QCOMPARE(v.categoryValue(5), QStringLiteral("03/12")); // the value itself is untouched
        QCOMPARE(v.categoryDisplayValue(5), QString());
    }

    void hoverShowsTheHintAfterTheWindowsHook()
    {
        fill(3);
        GridDBChartView v;
        v.setModel(&model);
        v.setCategoriesField(QStringLiteral("DATA"));
        v.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        // The handler appends " #" and the hovered index to the hint the view has built, and the
        // tool tip must show the result.
        connect(&v, &GridDBChartView::getValueHint, &v, [](int, int index, QString& text) { text += QStringLiteral(" #%1").arg(index); });
        v.resize(400, 300);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        auto* bars = qobject_cast<QBarSeries*>(v.chart()->series().value(0));
        QVERIFY(bars);
        // The hover signal is emitted directly rather than by moving the mouse, so no bar geometry
        // is needed.
        Q_EMIT bars->barSets().value(0)->hovered(true, 2);
        // Index 2 is row 2, whose REAL value is 10·2 = 20, in the series titled "Real".
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Real: 20 #2"));
        // Ends the hover that the test began.
        Q_EMIT bars->barSets().value(0)->hovered(false, 2);
    }

    void rendersAtTheAskedSize()
    {
        fill(4);
        GridDBChartView v;
        v.setModel(&model);
        v.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        v.resize(320, 200);
        // The image asked for is twice the widget's size, so the view must render at the requested
        // size, not at its own.
        const QImage img = v.renderToImage(QSize(640, 400));
        QCOMPARE(img.size(), QSize(640, 400));
        // something was drawn besides the white background
        bool drawn = false;
        // Every fourth pixel in each direction is sampled, and a single non-white one is enough.
        for (int y = 0; y < img.height() && !drawn; y += 4)
            for (int x = 0; x < img.width() && !drawn; x += 4)
                drawn = img.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY(drawn);
    }
    void selectorInTheToolBoxChangesTheDiagram()
    {
        fill(4);
        GridDBChartView v;
        v.setModel(&model);
        v.setCategoriesField(QStringLiteral("DATA"));
        v.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        v.setToolBoxVisible(true);
        v.resize(500, 350);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QSignalSpy changed(&v, &GridDBChartView::activeDiagramChanged);
        QComboBox* selector = v.diagramSelector();
        QVERIFY(selector->isVisible());
        QCOMPARE(selector->currentText(), QStringLiteral("Colunas"));
        // the user opens the selector and picks the next diagram
        QTest::mouseClick(selector, Qt::LeftButton, {}, selector->rect().center());
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<GridDBChartView::DiagramType>(), GridDBChartView::DiagramType::Bar);
        QCOMPARE(v.diagramType(), GridDBChartView::DiagramType::Bar);
        QCOMPARE(selector->currentText(), QStringLiteral("Barras"));
        // The Bar diagram is drawn as a horizontal bar series.
        QVERIFY(qobject_cast<QHorizontalBarSeries*>(v.chart()->series().value(0)));

        // a change from code shows in the selector and is told too; the same diagram again is not
        v.setDiagramType(GridDBChartView::DiagramType::Pie);
        QCOMPARE(selector->currentText(), QStringLiteral("Pizza"));
        v.setDiagramType(GridDBChartView::DiagramType::Pie);
        QCOMPARE(changed.count(), 2);
    }

    void barRunsTheCategoriesDownToTheValueAxis()
    {
        fill(3);
        GridDBChartView v;
        v.setModel(&model);
        v.setCategoriesField(QStringLiteral("DATA"));
        v.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        // Renames the last category through the model and waits until the view has taken it up.
        model.item(2, 0)->setText(QStringLiteral("ULTIMA"));
        QTRY_COMPARE(v.categoryValue(2), QStringLiteral("ULTIMA"));
        v.setDiagramType(GridDBChartView::DiagramType::Bar);
        auto* categories = qobject_cast<QBarCategoryAxis*>(v.chart()->axes(Qt::Vertical).value(0));
        QVERIFY(categories);
        // the axis counts from the bottom: the last category sits there, by the value axis
        QCOMPARE(categories->categories().first(), QStringLiteral("ULTIMA"));
        QCOMPARE(categories->categories().last(), QStringLiteral("01/12"));
        auto* values = qobject_cast<QValueAxis*>(v.chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(values);
        QCOMPARE(values->alignment(), Qt::AlignBottom);
        auto* bars = qobject_cast<QHorizontalBarSeries*>(v.chart()->series().value(0));
        // Row 2's REAL value, 10·2 = 20, stands first in the bar set, following the reversed axis;
        // row 0's 0 stands last.
        QCOMPARE(bars->barSets().value(0)->at(0), 20.0); // the last category's value, at the bottom
        QCOMPARE(bars->barSets().value(0)->at(2), 0.0);
        QCOMPARE(v.seriesValue(0, 2), 20.0); // the view's own order is the model's
    }

    void pieDrawsOnePiePerSeries()
    {
        fill(3);
        GridDBChartView v;
        v.setModel(&model);
        v.setCategoriesField(QStringLiteral("DATA"));
        v.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        v.addSeries(QStringLiteral("Ideal"), QStringLiteral("IDEAL"));
        v.setDiagramType(GridDBChartView::DiagramType::Pie);
        const auto series = v.chart()->series();
        // Each series gets its own pie, so two series give two pie series.
        QCOMPARE(series.size(), 2);
        auto* ideal = qobject_cast<QPieSeries*>(series[1]);
        QVERIFY(ideal);
        QCOMPARE(ideal->count(), 3);
        // Slice 1 is row 1: IDEAL 100−1 = 99, labelled with its category 1/2+1 = 1, giving
        // "01/12".
        QCOMPARE(ideal->slices().at(1)->value(), 99.0);
        QCOMPARE(ideal->slices().at(1)->label(), QStringLiteral("01/12"));
        // Pies are drawn with no axes.
        QVERIFY(v.chart()->axes().isEmpty());
        // Hiding a series removes its pie from the chart.
        v.setSeriesVisible(0, false);
        QCOMPARE(v.chart()->series().size(), 1);
    }

    void layoutKeepsDiagramAndSeries()
    {
        fill(3);
        GridDBChartView v;
        v.setModel(&model);
        v.setCategoriesField(QStringLiteral("DATA"));
        v.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        v.addSeries(QStringLiteral("Ideal"), QStringLiteral("IDEAL"));
        v.setDiagramType(GridDBChartView::DiagramType::Line);
        // Moving series 1 to position 0 puts IDEAL first, so index 1, hidden next, is REAL.
        v.moveSeries(1, 0);
        v.setSeriesVisible(1, false); // REAL
        const QByteArray layout = v.storeLayout();

        GridDBChartView w;
        w.setModel(&model);
        w.setCategoriesField(QStringLiteral("DATA"));
        w.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        w.addSeries(QStringLiteral("Ideal"), QStringLiteral("IDEAL"));
        QSignalSpy changed(&w, &GridDBChartView::activeDiagramChanged);
        // Restoring applies the Line diagram, announced once, along with the stored series order
        // and visibility.
        QVERIFY(w.restoreLayout(layout));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(w.diagramType(), GridDBChartView::DiagramType::Line);
        QCOMPARE(w.seriesField(0), QStringLiteral("IDEAL"));
        QVERIFY(!w.seriesVisible(1));
        // Only the visible IDEAL series is in the chart; its point 1 is row 1, with 100−1 = 99.
        QCOMPARE(w.chart()->series().size(), 1);
        QCOMPARE(qobject_cast<QLineSeries*>(w.chart()->series()[0])->at(1).y(), 99.0);

        // a series the layout names that the view lacks is made; none is removed
        GridDBChartView x;
        x.setModel(&model);
        // x starts with only OUTRA, a series the stored layout does not name.
        x.addSeries(QStringLiteral("Outra"), QStringLiteral("OUTRA"));
        QVERIFY(x.restoreLayout(layout));
        // The stored order comes first, IDEAL and REAL at 0 and 1, and OUTRA follows at 2; series
        // 0 therefore reads IDEAL's 99 at row 1.
        QCOMPARE(x.seriesCount(), 3);
        QCOMPARE(x.seriesField(2), QStringLiteral("OUTRA"));
        QCOMPARE(x.seriesValue(0, 1), 99.0);
    }

    void ignoresLayoutsThatAreNotOurs_data()
    {
        // Four blobs the view must turn down: empty, raw bytes, a layout tagged with another
        // format, and one of its own format with a higher version.
        QTest::addColumn<QByteArray>("blob");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << QByteArray("\x7f\x00chart", 7);
        QTest::newRow("pivot layout") << QByteArray(R"({"format":"mv.pivot","version":1,"fields":[]})");
        QTest::newRow("later version") << QByteArray(R"({"format":"mv.chartview","version":9,"diagram":"Pie"})");
    }

    void ignoresLayoutsThatAreNotOurs()
    {
        QFETCH(QByteArray, blob);
        fill(2);
        GridDBChartView v;
        v.setModel(&model);
        v.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        QSignalSpy changed(&v, &GridDBChartView::activeDiagramChanged);
        const QByteArray before = v.storeLayout();
        QVERIFY(!v.restoreLayout(blob));
        // A rejected layout changes nothing: the stored layout is byte for byte as before, and no
        // diagram change is signalled.
        QCOMPARE(v.storeLayout(), before);
        QCOMPARE(changed.count(), 0);
    }
};

QTEST_MAIN(TestChartView)
#include "tst_chartview.moc"

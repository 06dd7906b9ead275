#include "chart/GridDBChartView.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QStandardItemModel>
#include <QToolTip>
#include <QtTest>

using namespace mv;

class TestChartView : public QObject {
    Q_OBJECT
    QStandardItemModel model;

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
        v.setCategoriesField(QStringLiteral("data"));
        v.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        v.addSeries(QStringLiteral("Ideal"), QStringLiteral("IDEAL"));
        QCOMPARE(v.categoryCount(), 6);
        QCOMPARE(v.categoryValue(3), QStringLiteral("02/12"));
        QCOMPARE(v.seriesValue(0, 4), 40.0);
        QCOMPARE(v.seriesValue(1, 4), 96.0);
        QCOMPARE(v.seriesValue(1, 99), 0.0);
        QCOMPARE(axis(v)->count(), 6); // equal texts are still six categories

        model.item(4, 1)->setData(7.5, Qt::EditRole);
        model.appendRow({new QStandardItem(QStringLiteral("09/12")), new QStandardItem, new QStandardItem});
        QTRY_COMPARE(v.categoryCount(), 7);
        QCOMPARE(v.seriesValue(0, 4), 7.5);
        QCOMPARE(axis(v)->count(), 7);
    }

    void blankedLabelsKeepEveryCategory()
    {
        fill(10);
        GridDBChartView v;
        v.setModel(&model);
        v.setCategoriesField(QStringLiteral("DATA"));
        v.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        for (int i = 1; i < 9; ++i)
            v.setCategoryDisplayValue(i, QString());
        QCOMPARE(axis(v)->count(), 10);
        const QStringList labels = axis(v)->categories();
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), 10);
        for (int i = 1; i < 9; ++i)
            QVERIFY(labels[i].trimmed().remove(QChar(0x200B)).isEmpty());
        QCOMPARE(labels[0], QStringLiteral("01/12"));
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
        connect(&v, &GridDBChartView::getValueHint, &v, [](int, int index, QString& text) { text += QStringLiteral(" #%1").arg(index); });
        v.resize(400, 300);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        auto* bars = qobject_cast<QBarSeries*>(v.chart()->series().value(0));
        QVERIFY(bars);
        Q_EMIT bars->barSets().value(0)->hovered(true, 2);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Real: 20 #2"));
        Q_EMIT bars->barSets().value(0)->hovered(false, 2);
    }

    void rendersAtTheAskedSize()
    {
        fill(4);
        GridDBChartView v;
        v.setModel(&model);
        v.addSeries(QStringLiteral("Real"), QStringLiteral("REAL"));
        v.resize(320, 200);
        const QImage img = v.renderToImage(QSize(640, 400));
        QCOMPARE(img.size(), QSize(640, 400));
        // something was drawn besides the white background
        bool drawn = false;
        for (int y = 0; y < img.height() && !drawn; y += 4)
            for (int x = 0; x < img.width() && !drawn; x += 4)
                drawn = img.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY(drawn);
    }
};

QTEST_MAIN(TestChartView)
#include "tst_chartview.moc"

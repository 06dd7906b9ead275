// The chart view with 2,000 categories x 3 series against its floor: the same series filled on a
// bare QChart (bar sets and a category axis). Both are measured from an empty chart to the
// first paint. Exits non-zero when the view takes more than 2x the floor.

#include "Figures.h"
#include "chart/GridDBChartView.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QValueAxis>
#include <cstdio>
#include <vector>

using namespace mv;
using bench::Figures;
using bench::figures;

namespace {

// Both floor and view draw the same 2,000 × 3 values; kLimit caps the median ratio of view time to
// floor time.
constexpr int kCategories = 2000;
constexpr int kSeries = 3;
constexpr int kRuns = 5;
constexpr double kLimit = 2.0;

// Column 0 holds the category "C<r>" and columns 1 to 3 hold values under headers S0 to S2, the
// names timeView uses for its series. Each value is (r × (s + 3)) % 97, for example r = 10, s = 1
// gives 40, so all lie in 0..96, within the floor's y range of 0 to 100.
void fillModel(QStandardItemModel& model)
{
    QStringList headers{QStringLiteral("CATEGORIA")};
    for (int s = 0; s < kSeries; ++s)
        headers << QStringLiteral("S%1").arg(s);
    model.setHorizontalHeaderLabels(headers);
    for (int r = 0; r < kCategories; ++r) {
        QList<QStandardItem*> row{new QStandardItem(QStringLiteral("C%1").arg(r))};
        for (int s = 0; s < kSeries; ++s) {
            auto* item = new QStandardItem;
            item->setData(double((r * (s + 3)) % 97), Qt::EditRole);
            row << item;
        }
        model.appendRow(row);
    }
}

// Reads the values out of the model as the view must, so that reading counts in the floor too.
// grab() forces a paint, and the timer stops after it; processEvents runs after the stop.
double timeFloor(const QStandardItemModel& model, QApplication& app)
{
    QElapsedTimer t;
    t.start();
    auto* chart = new QChart;
    auto* bars = new QBarSeries;
    QStringList categories;
    for (int r = 0; r < kCategories; ++r)
        categories << model.index(r, 0).data().toString();
    for (int s = 0; s < kSeries; ++s) {
        auto* set = new QBarSet(QStringLiteral("S%1").arg(s));
        for (int r = 0; r < kCategories; ++r)
            *set << model.index(r, s + 1).data(Qt::EditRole).toDouble();
        bars->append(set);
    }
    chart->addSeries(bars);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    auto* y = new QValueAxis;
    y->setRange(0, 100);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
    // The view takes ownership of the chart, so both go when `view` leaves scope.
    QChartView view(chart);
    view.resize(1000, 600);
    view.show();
    view.grab();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    app.processEvents();
    return ms;
}

double timeView(QStandardItemModel& model, QApplication& app)
{
    QElapsedTimer t;
    t.start();
    GridDBChartView view;
    view.beginUpdate();
    view.setModel(&model);
    view.setCategoriesField(QStringLiteral("CATEGORIA"));
    for (int s = 0; s < kSeries; ++s)
        view.addSeries(QStringLiteral("S%1").arg(s), QStringLiteral("S%1").arg(s));
    view.endUpdate();
    view.resize(1000, 600);
    view.show();
    view.grab();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // A wrong category count is reported on stderr but does not fail the run.
    if (view.categoryCount() != kCategories)
        std::fprintf(stderr, "view: %d categories\n", view.categoryCount());
    app.processEvents();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults to offscreen so the benchmark runs without a display; a platform set from outside
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardItemModel model;
    fillModel(model);
    std::vector<double> floorMs, viewMs, ratios;
    // Floor and view alternate within each run, so a slow moment tends to hit both; the ratio is
    // taken per run, and its median decides the result.
    for (int i = 0; i < kRuns; ++i) {
        const double f = timeFloor(model, app);
        const double v = timeView(model, app);
        floorMs.push_back(f);
        viewMs.push_back(v);
        ratios.push_back(v / f);
    }
    const Figures ff = figures(floorMs), vf = figures(viewMs), rf = figures(ratios);
    std::printf("chart %d categories x %d series: floor %.1f ms, view %.1f ms (x%.2f, min x%.2f, max x%.2f)\n",
                kCategories, kSeries, ff.median, vf.median, rf.median, rf.min, rf.max);
    // Exit status 1 when the median ratio exceeds kLimit, for example x2.30 against x2.0.
    if (rf.median > kLimit) {
        std::printf("FAIL: the view takes x%.2f the floor (limit x%.1f)\n", rf.median, kLimit);
        return 1;
    }
    return 0;
}

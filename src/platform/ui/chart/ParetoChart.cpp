/*
 * Draws a ParetoModel as a Qt chart: one bar set over the category axis and the left value axis,
 * and one line over the same categories and the right 0 to 100 percent axis. The axes and the two
 * series are made once in the constructor. Afterwards, refresh() re-reads the bound model into
 * m_pareto and rebuild() refills the series and axes from it. Model signals do not refresh at
 * once: they queue a single deferred refresh per event-loop pass. A change of the program's
 * decimal separator only rebuilds, because the numbers are unchanged and only the labels have to
 * be rewritten.
 */
#include "ParetoChart.h"

#include "FormatSettings.h"
#include "Guard.h"

#include <QAbstractItemModel>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <utility>

namespace mv {

// Both series are added to the chart before they are attached to axes, which Qt Charts needs.
// rebuild() later only empties and refills these objects and never recreates them.
ParetoChart::ParetoChart(QWidget* parent) : QWidget(parent)
{
    m_chart = new QChart;
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_axisX = new QBarCategoryAxis;
    m_axisLeft = new QValueAxis;
    m_axisRight = new QCategoryAxis;
    // The line holds cumulative percentages, so this axis is pinned to 0..100 whatever the data.
    m_axisRight->setRange(0, 100);
    // Each label sits on its own value (0, 20, ... 100) rather than between two boundaries.
    m_axisRight->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisLeft, Qt::AlignLeft);
    m_chart->addAxis(m_axisRight, Qt::AlignRight);

    m_bars = new QBarSeries;
    m_bars->setLabelsVisible(true);
    m_bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    m_bars->setLabelsFormat(QStringLiteral("@value"));
    m_line = new QLineSeries;
    m_line->setPointsVisible(true);
    m_line->setPointLabelsVisible(true);
    // The point label shows the y value that rebuild() has already rounded to two decimals. The
    // chart's locale gives it the program's decimal separator.
    m_line->setPointLabelsFormat(QStringLiteral("@yPoint %"));
    // Without this, the labels of points near 100 % at the top of the plot area would be cut off.
    m_line->setPointLabelsClipping(false);
    m_chart->addSeries(m_bars);
    m_chart->addSeries(m_line);
    m_bars->attachAxis(m_axisX);
    m_bars->attachAxis(m_axisLeft);
    m_line->attachAxis(m_axisX);
    m_line->attachAxis(m_axisRight);
    // the labels follow the program's decimal separator when it changes
    connect(data::FormatSettingsNotifier::instance(), &data::FormatSettingsNotifier::changed, this, [this] {
        runGuarded([this] { rebuild(); });
    });
    rebuild();
}

ParetoChart::~ParetoChart() = default;

// The old model's connections are dropped first, so a model that is no longer bound cannot trigger
// refreshes.
void ParetoChart::setModel(QAbstractItemModel* model)
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = model;
    if (model) {
        // Coalesces bursts of signals. std::exchange returns the old flag, so only the first
        // signal in a pass schedules the zero timer. For example, dataChanged raised once per row
        // for 50 rows gives one refresh.
        const auto later = [this] {
            if (std::exchange(m_refreshQueued, true))
                return;
            QTimer::singleShot(0, this, [this] {
                // The flag is cleared before refreshing, so a signal raised during or after the
                // refresh queues another one.
                m_refreshQueued = false;
                runGuarded([this] { refresh(); });
            });
        };
        m_connections << connect(model, &QAbstractItemModel::modelReset, this, later)
                      << connect(model, &QAbstractItemModel::dataChanged, this, later)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, later)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, later)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, later);
    }
    // This also runs for a null model, which empties the chart.
    refresh();
}

void ParetoChart::setLabelField(const QString& field)
{
    m_labelField = field;
    refresh();
}

void ParetoChart::setValueField(const QString& field)
{
    m_valueField = field;
    refresh();
}

void ParetoChart::unbind()
{
    m_labelField.clear();
    m_valueField.clear();
    refresh();
}

void ParetoChart::setBarTitle(const QString& title)
{
    m_barTitle = title;
    // The title is applied to the existing set here, and rebuild() gives each new set m_barTitle,
    // so the title survives rebuilds.
    for (QBarSet* set : m_bars->barSets())
        set->setLabel(title);
}

void ParetoChart::setLineTitle(const QString& title)
{
    m_lineTitle = title;
    m_line->setName(title);
}

void ParetoChart::setLineInLegend(bool shown)
{
    m_lineInLegend = shown;
    // rebuild() calls this again at its end, so the choice is re-applied after every redraw.
    for (QLegendMarker* marker : m_chart->legend()->markers(m_line))
        marker->setVisible(shown);
}

void ParetoChart::setLeftAxisTitle(const QString& title)
{
    m_axisLeft->setTitleText(title);
}

void ParetoChart::setRightAxisTitle(const QString& title)
{
    m_axisRight->setTitleText(title);
}

void ParetoChart::setCategoryLabelsVisible(bool visible)
{
    m_categoryLabels = visible;
    // Stored because rebuild() re-applies it after replacing the categories.
    m_axisX->setLabelsVisible(visible);
}

void ParetoChart::setTitle(const QString& title)
{
    m_chart->setTitle(title);
}

void ParetoChart::refresh()
{
    // The QPointer turns null when the model is destroyed, so a deleted model also leads to an
    // empty chart.
    if (m_source)
        m_pareto.readModel(*m_source, m_labelField, m_valueField);
    else
        m_pareto.clear();
    rebuild();
}

void ParetoChart::rebuild()
{
    // numbers in the program's decimal separator, on the labels Qt Charts writes itself
    const QChar separator = data::FormatSettings::current().decimalSeparator;
    // Only two locales are used: Brazilian Portuguese when the separator is a comma, otherwise C.
    QLocale numbers = separator == u',' ? QLocale(QLocale::Portuguese, QLocale::Brazil) : QLocale::c();
    // Without group separators, 1234.5 is shown as "1234,5" and not "1.234,5".
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    m_chart->setLocale(numbers);
    m_chart->setLocalizeNumbers(true);

    m_bars->clear();
    m_line->clear();
    QStringList categories;
    double highest = 0;
    if (!m_pareto.isEmpty()) {
        auto* set = new QBarSet(m_barTitle);
        for (int i = 0; i < m_pareto.count(); ++i) {
            const ParetoModel::Entry& e = m_pareto.entry(i);
            // the axis refuses equal labels: a repeated one gets invisible marks
            QString label = e.label;
            while (categories.contains(label))
                label += QChar(0x200B);
            categories << label;
            *set << e.value;
            highest = std::max(highest, e.value);
            // The x value is the entry's index, so point i sits over category i. The y value is
            // rounded to two decimals, for example 57.142857 becomes 57.14, the same as
            // formatPercent gives.
            m_line->append(qreal(i), std::round(e.cumulativePercent * 100.0) / 100.0);
        }
        m_bars->append(set);
        // the theme writes bar labels in white, for labels inside the bars; these stand above them
        set->setLabelColor(m_axisLeft->labelsBrush().color());
    }
    m_axisX->setCategories(categories);
    m_axisX->setLabelsVisible(m_categoryLabels);
    // room above the highest bar for its label
    m_axisLeft->setRange(0, highest > 0 ? highest * 1.1 : 1);
    m_axisLeft->applyNiceNumbers();

    // The old labels are removed before new ones are appended, so labels do not pile up. They are
    // rebuilt on every pass because the separator may have changed.
    for (const QString& label : m_axisRight->categoriesLabels())
        m_axisRight->remove(label);
    m_axisRight->setStartValue(0);
    // Six labels at 0, 20, ... 100. For example, formatPercent(20, ',') gives "20 %".
    for (int p = 0; p <= 100; p += 20)
        m_axisRight->append(ParetoModel::formatPercent(p, separator), p);
    // The range is set again after the labels are appended, so the axis stays at 0..100.
    m_axisRight->setRange(0, 100);
    setLineInLegend(m_lineInLegend);
}

QImage ParetoChart::renderToImage(QSize size) const
{
    // The image format has no alpha, so it is first filled with white as the background.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF before = m_chart->geometry();
    // The chart is laid out at the image size only while it renders, then put back, so the
    // on-screen view keeps its own geometry.
    m_chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    m_chart->scene()->render(&p, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(QPointF(0, 0), QSizeF(size)));
    m_chart->setGeometry(before);
    return image;
}

} // namespace mv

/*
 * Overview strip for a GanttChartView. span merges the events' first start and last finish with
 * the chart's visible period, and xOf maps times within that span linearly onto the widget width.
 * paintEvent draws each event as a thin bar and shades the visible window on top. The chart's
 * horizontal scroll bar triggers repaints, and mouse presses and drags convert an x back into a
 * time and pass it to the chart's goToDate.
 */
#include "GanttRangeControl.h"

#include "GanttChartView.h"
#include "GanttColor.h"
#include "GanttStorage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace mv::gantt {

GanttRangeControl::GanttRangeControl(QWidget* parent) : QWidget(parent)
{
    // The height is fixed at 90 pixels.
    setMinimumHeight(90);
    setMaximumHeight(90);
    setMouseTracking(false);
}

void GanttRangeControl::setClient(GanttChartView* chart)
{
    if (m_chart)
        disconnect(m_chart, nullptr, this, nullptr);
    m_chart = chart;
    if (chart) {
        // Any change of the chart's scroll value or range repaints the strip, so the window
        // follows.
        connect(chart->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
        connect(chart->horizontalScrollBar(), &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
    }
    update();
}

void GanttRangeControl::span(QDateTime& from, QDateTime& to) const
{
    from = m_chart ? m_chart->firstStart() : QDateTime();
    to = m_chart ? m_chart->lastFinish() : QDateTime();
    if (m_chart) {
        const QDateTime vs = m_chart->visibleStart(), vf = m_chart->visibleFinish();
        // The visible period widens the span, so the window lies inside the strip.
        if (!from.isValid() || vs < from)
            from = vs;
        if (!to.isValid() || vf > to)
            to = vf;
    }
    // A span of zero or negative length becomes one day from its start, which keeps xOf's divisor
    // positive.
    if (from.isValid() && to.isValid() && from >= to)
        to = from.addDays(1);
}

double GanttRangeControl::xOf(const QDateTime& at, const QDateTime& from, const QDateTime& to) const
{
    const double total = double(from.msecsTo(to));
    // A 10-day span on a 401-pixel widget puts day 5 at x 200.
    return total <= 0 ? 0 : double(from.msecsTo(at)) / total * (width() - 1);
}

QRect GanttRangeControl::windowRect() const
{
    QDateTime from, to;
    span(from, to);
    if (!m_chart || !from.isValid())
        return {};
    const int x1 = int(xOf(m_chart->visibleStart(), from, to));
    const int x2 = int(xOf(m_chart->visibleFinish(), from, to));
    // The window is at least 4 pixels wide, so a short visible period can still be grabbed.
    return QRect(x1, 0, std::max(4, x2 - x1), height());
}

void GanttRangeControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    QDateTime from, to;
    span(from, to);
    if (!m_chart || !from.isValid())
        return;
    GanttStorage* storage = m_chart->storage();
    if (storage && storage->eventCount() > 0) {
        const int n = storage->eventCount();
        // Events share the height minus 4-pixel top and bottom margins, in storage order. A
        // 90-pixel strip with 41 events gives 2-pixel rows holding 1-pixel bars.
        const double step = double(height() - 8) / n;
        for (int i = 0; i < n; ++i) {
            const GanttEvent* e = storage->ordered(i);
            // Events without a valid start or finish are left out but keep their row slot.
            if (!e->start().isValid() || !e->finish().isValid())
                continue;
            const int x1 = int(xOf(e->start(), from, to));
            // Each bar is at least one pixel wide.
            const int x2 = std::max(x1 + 1, int(xOf(e->finish(), from, to)));
            const int y = 4 + int(i * step);
            p.fillRect(QRect(x1, y, x2 - x1, std::max(1, int(step) - 1)),
                       e->labelColor() < 0 ? QColor(0x3d, 0x7e, 0xc6) : colorFromColorRef(e->labelColor()));
        }
    }
    const QRect w = windowRect();
    QColor shade = palette().color(QPalette::Highlight);
    shade.setAlpha(60);
    p.fillRect(w, shade);
    p.setPen(palette().color(QPalette::Highlight));
    p.drawRect(w.adjusted(0, 0, -1, -1));
}

void GanttRangeControl::scrollTo(int x)
{
    QDateTime from, to;
    span(from, to);
    if (!m_chart || !from.isValid() || width() <= 1)
        return;
    const double total = double(from.msecsTo(to));
    // The inverse of xOf: x is clamped to the widget and scaled over width - 1 pixels of the span.
    const QDateTime at = from.addMSecs(qint64(total * std::clamp(x, 0, width()) / double(width() - 1)));
    m_chart->goToDate(at);
}

void GanttRangeControl::mousePressEvent(QMouseEvent* event)
{
    const QRect w = windowRect();
    const int x = int(event->position().x());
    m_dragging = true;
    // Pressing inside the window keeps the pressed point's offset from the window's left edge for
    // the whole drag. Pressing outside uses half the window width, so scrollTo gets the x the left
    // edge would take with the window's middle under the cursor.
    m_grab = w.contains(x, w.center().y()) ? x - w.left() : w.width() / 2;
    scrollTo(x - m_grab);
}

void GanttRangeControl::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        scrollTo(int(event->position().x()) - m_grab);
}

void GanttRangeControl::mouseReleaseEvent(QMouseEvent*)
{
    // Ends the drag; moves without a pressed button are not tracked.
    m_dragging = false;
}

} // namespace mv::gantt

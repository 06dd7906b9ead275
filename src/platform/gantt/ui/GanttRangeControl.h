#pragma once
// The range control above a Gantt: the whole span of its events in small, with a window over
// the part the chart shows; dragging the window (or clicking beside it) scrolls the chart.

#include "GanttChartView.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

namespace mv::gantt {

class GanttChartView;

class GanttRangeControl : public QWidget {
    Q_OBJECT
public:
    explicit GanttRangeControl(QWidget* parent = nullptr);

    void setClient(GanttChartView* chart);
    GanttChartView* client() const { return m_chart; }
    QSize sizeHint() const override { return {400, 90}; }

    /// The span shown, in msecs since the epoch of its start; the window's rectangle.
    QRect windowRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void span(QDateTime& from, QDateTime& to) const;
    double xOf(const QDateTime& at, const QDateTime& from, const QDateTime& to) const;
    void scrollTo(int x);

    QPointer<GanttChartView> m_chart;
    bool m_dragging = false;
    int m_grab = 0;
};

} // namespace mv::gantt

#pragma once
// Feeds a chart view from a pivot: one category per column leaf, one series per row leaf, the
// values the first visible data field's totals. It follows the pivot's results as they are
// rebuilt; the chart's diagram and layout stay the chart view's own. A series is named by its row
// leaf's values ("#serie:" + the values joined by " | "), and keeps the order and visibility the
// view gave it (a restored layout's) across the pivot's rebuilds.

#include "PivotModel.h"
#include "chart/GridDBChartView.h"

#include <QObject>
#include <QPointer>

namespace mv {

class PivotChartModel;

class PivotChartLink : public QObject {
    Q_OBJECT
public:
    explicit PivotChartLink(QObject* parent = nullptr);
    ~PivotChartLink() override;

    void setPivot(PivotModel* pivot);
    void setChartView(GridDBChartView* view);
    /// Re-reads the pivot into the chart now (it also follows every new result by itself).
    void update();

private:
    QPointer<PivotModel> m_pivot;
    QPointer<GridDBChartView> m_view;
    PivotChartModel* m_chartModel = nullptr;
    bool m_queued = false;
};

} // namespace mv

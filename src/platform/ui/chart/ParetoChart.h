#pragma once
// A Pareto chart over a table model: bars of the values sorted descending (value labels
// outside the bar ends) on a category axis with a left value axis, and the cumulative
// percentage as a line on a right axis from 0 to 100, its points labelled "57,14 %" and the
// axis labelled by "##0.## %", both with the program's decimal separator. Legend at the bottom.
// An empty model draws no bars and no line.
//
// Use: ParetoChart c; c.setModel(model); c.setLabelField("MOTIVO"); c.setValueField("HORAS");
// c.setBarTitle("MOTIVO"); c.setLineTitle("HORAS").

#include "ParetoModel.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QAbstractItemModel;
QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QBarSeries;
class QLineSeries;
class QBarCategoryAxis;
class QValueAxis;
class QCategoryAxis;
QT_END_NAMESPACE

namespace mv {

class ParetoChart : public QWidget {
    Q_OBJECT
public:
    explicit ParetoChart(QWidget* parent = nullptr);
    ~ParetoChart() override;

    /// The rows read; the chart follows the model's changes. Null: an empty chart.
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return m_source; }
    void setLabelField(const QString& field);
    void setValueField(const QString& field);
    QString labelField() const { return m_labelField; }
    QString valueField() const { return m_valueField; }
    /// Detaches the bars from their fields (the chart shows nothing until bound again).
    void unbind();

    /// Titles of the bar series and of the line series (legend texts).
    void setBarTitle(const QString& title);
    void setLineTitle(const QString& title);
    QString barTitle() const { return m_barTitle; }
    QString lineTitle() const { return m_lineTitle; }
    /// The line's entry in the legend (shown by default).
    void setLineInLegend(bool shown);
    void setLeftAxisTitle(const QString& title);
    void setRightAxisTitle(const QString& title);
    /// Category labels under the bars (shown by default).
    void setCategoryLabelsVisible(bool visible);
    void setTitle(const QString& title);

    /// What is drawn, as computed from the model.
    const ParetoModel& pareto() const { return m_pareto; }
    QChart* chart() const { return m_chart; }
    QChartView* chartView() const { return m_view; }
    QBarSeries* barSeries() const { return m_bars; }
    QLineSeries* lineSeries() const { return m_line; }
    QBarCategoryAxis* categoryAxis() const { return m_axisX; }
    QValueAxis* valueAxis() const { return m_axisLeft; }
    QCategoryAxis* percentAxis() const { return m_axisRight; }

    QImage renderToImage(QSize size) const;

    /// Re-reads the model.
    void refresh();

private:
    void rebuild();

    QPointer<QAbstractItemModel> m_source;
    QList<QMetaObject::Connection> m_connections;
    QString m_labelField, m_valueField, m_barTitle, m_lineTitle;
    bool m_lineInLegend = true;
    bool m_categoryLabels = true;
    ParetoModel m_pareto;
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QBarSeries* m_bars = nullptr;
    QLineSeries* m_line = nullptr;
    QBarCategoryAxis* m_axisX = nullptr;
    QValueAxis* m_axisLeft = nullptr;
    QCategoryAxis* m_axisRight = nullptr;
    bool m_refreshQueued = false;
};

} // namespace mv

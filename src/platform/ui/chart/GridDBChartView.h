#pragma once
// A chart bound to a table model: one category per row (the categories field's display text),
// one series per value field. It reads the model whenever the model changes; the chart shows
// what was read, the model stays the owner of the data. Category labels can be replaced for
// display (blanked when crowded) without merging categories: each category keeps its own slot
// on the axis.

#include "grid/GridView.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;

QT_BEGIN_NAMESPACE
class QChart;
class QGraphicsSimpleTextItem;
class QChartView;
class QBarCategoryAxis;
class QValueAxis;
QT_END_NAMESPACE

namespace mv {

class GridDBChartView : public GridView {
    Q_OBJECT
public:
    enum class DiagramType { Column, Bar, Line, Area };

    /// The name the class is registered under in GridViewRegistry.
    static constexpr const char* ClassName = "ZarvikMelvane DB Chart";

    explicit GridDBChartView(QWidget* parent = nullptr);
    ~GridDBChartView() override;

    QString viewClassName() const override { return QString::fromLatin1(ClassName); }
    bool isChartView() const override { return true; }

    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return m_model; }
    /// The role a value field is read with (Qt::EditRole unless the model has a typed one).
    void setValueRole(int role);

    /// The field (header FieldNameRole text, else the caption) whose texts are the categories.
    void setCategoriesField(const QString& field);
    QString categoriesField() const { return m_categoriesField; }
    /// Adds a series; returns its index.
    int addSeries(const QString& displayText, const QString& valueField);
    void clearSeries();
    int seriesCount() const { return int(m_series.size()); }
    QString seriesDisplayText(int series) const;
    /// The series' value at a category (0 for null or out of range).
    double seriesValue(int series, int index) const;

    void setDiagramType(DiagramType type);
    /// The colour the view draws the category labels in; their axis keeps the room, unpainted.
    void setCategoryLabelColor(const QColor& color);
    DiagramType diagramType() const { return m_type; }

    int categoryCount() const { return int(m_categories.size()); }
    /// The category's own text, as read from the model.
    QString categoryValue(int index) const;
    /// What the axis shows for the category (its own text unless replaced).
    QString categoryDisplayValue(int index) const;
    void setCategoryDisplayValue(int index, const QString& text);
    /// The labels handed to the axis: the display values, made distinct by invisible marks.
    QStringList axisLabels() const;

    /// The hint of a value; the default names the series and its value.
    virtual QString valueHintText(int series, int index) const;
    /// The hint as shown: valueHintText passed through getValueHint.
    QString hintText(int series, int index) const;

    QImage renderToImage(QSize size) const;
    void render(QPainter& painter, const QRectF& target) const;
    QChart* chart() const { return m_chart; }
    QChartView* chartView() const { return m_view; }

    /// Re-reads the model.
    void refresh();

Q_SIGNALS:
    /// Lets a window change a value hint before it is shown.
    void getValueHint(int series, int index, QString& text);
    /// Raised after the categories were read (a handler may replace their display values).
    void categoriesChanged();

private:
    struct Series {
        QString displayText;
        QString field;
        std::vector<double> values;
    };
    int columnOf(const QString& field) const;
    void rebuildChart();
    void updateAxisLabels();
    void placeCategoryLabels();
    void showHint(int series, int index, bool hovering);

    QPointer<QAbstractItemModel> m_model;
    int m_valueRole = Qt::EditRole;
    QString m_categoriesField;
    std::vector<Series> m_series;
    QStringList m_categories;
    QStringList m_display;
    DiagramType m_type = DiagramType::Column;
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QBarCategoryAxis* m_axisX = nullptr;
    QValueAxis* m_axisY = nullptr;
    // The category labels the chart shows: drawn by the view, because the axis hides an edge
    // label that is wider than its slot.
    std::vector<QGraphicsSimpleTextItem*> m_labelItems;
    QBrush m_labelBrush;
    QColor m_categoryLabelColor; // set by the window, else the axis's own
    QList<QMetaObject::Connection> m_modelConnections;
    bool m_refreshQueued = false;
};

} // namespace mv

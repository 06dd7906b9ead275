#pragma once
// A chart bound to a table model: one category per row (the categories field's display text),
// one series per value field. It reads the model whenever the model changes; the chart shows
// what was read, the model stays the owner of the data. Category labels can be replaced for
// display (blanked when crowded) without merging categories: each category keeps its own slot
// on the axis.
//
// Diagrams: Column, Bar (horizontal, categories top to bottom with the value axis at the last
// one), Line, Area and Pie (one pie per series). The tool box above the chart holds the
// diagram selector; every change of the active diagram, from the selector or from code,
// emits activeDiagramChanged(). storeLayout()/restoreLayout() keep the diagram and the series
// (order, visibility) as versioned JSON.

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
class QComboBox;
class QWidget;
QT_END_NAMESPACE

namespace mv {

class GridDBChartView : public GridView {
    Q_OBJECT
public:
    enum class DiagramType { Column, Bar, Line, Area, Pie };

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

    /// Makes `type` the active diagram; emits activeDiagramChanged when it changes.
    void setDiagramType(DiagramType type);
    /// Caption of a diagram in the selector ("Colunas", "Barras", "Linhas", "Área", "Pizza").
    static QString diagramCaption(DiagramType type);
    /// Shows the tool box above the chart (hidden by default).
    void setToolBoxVisible(bool visible);
    bool toolBoxVisible() const;
    /// The diagram selector of the tool box: one item per diagram, the DiagramType as item data.
    QComboBox* diagramSelector() const { return m_selector; }

    /// A series's value field; -1 when no series reads it (case-insensitive).
    int indexOfSeries(const QString& valueField) const;
    QString seriesField(int series) const;
    /// A hidden series keeps its place but is not drawn.
    void setSeriesVisible(int series, bool visible);
    bool seriesVisible(int series) const;
    /// Moves a series to another place in the order.
    void moveSeries(int from, int to);

    /// The layout as JSON text with a version: the active diagram and every series (field,
    /// text, visibility) in order.
    QByteArray storeLayout() const;
    /// Applies a stored layout: series it names that are missing are added, none is removed,
    /// named ones take its order (before the others) and visibility. A blob that is not ours
    /// changes nothing and returns false.
    bool restoreLayout(const QByteArray& layout);
    /// Each value written on the chart: outside the bar ends (columns, bars), above the points
    /// (lines, areas), in the program's decimal separator. Off by default; kept across rebuilds.
    void setValueLabelsVisible(bool visible);
    bool valueLabelsVisible() const { return m_valueLabels; }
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
    /// Changes between beginUpdate and the matching endUpdate re-read the model once, at the end.
    void beginUpdate();
    void endUpdate();

Q_SIGNALS:
    /// Lets a window change a value hint before it is shown.
    void getValueHint(int series, int index, QString& text);
    /// Raised after the categories were read (a handler may replace their display values).
    void categoriesChanged();
    /// The active diagram changed (selector, code or a restored layout).
    void activeDiagramChanged(mv::GridDBChartView::DiagramType type);

private:
    struct Series {
        QString displayText;
        QString field;
        std::vector<double> values;
        bool visible = true;
    };
    int columnOf(const QString& field) const;
    void rebuildChart();
    QStringList shownAxisLabels() const;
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
    QWidget* m_toolBox = nullptr;
    QComboBox* m_selector = nullptr;
    QBarCategoryAxis* m_axisX = nullptr;
    QValueAxis* m_axisY = nullptr;
    // The category labels the chart shows: drawn by the view, because the axis hides an edge
    // label that is wider than its slot.
    std::vector<QGraphicsSimpleTextItem*> m_labelItems;
    QBrush m_labelBrush;
    QColor m_categoryLabelColor; // set by the window, else the axis's own
    QList<QMetaObject::Connection> m_modelConnections;
    bool m_refreshQueued = false;
    bool m_valueLabels = false;
    int m_updates = 0;
    bool m_refreshPending = false;
};

} // namespace mv

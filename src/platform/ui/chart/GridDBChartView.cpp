/*
 * Shows the rows of an item model as a chart. refresh reads one category column and one value
 * column per series into cached vectors, and rebuildChart turns those caches into chart series and
 * axes for the chosen diagram type. Model signals are merged into one queued refresh, and
 * beginUpdate/endUpdate hold back both refresh and rebuild until the outermost endUpdate. Outside
 * the bar diagram, the category axis draws its labels transparent, and placeCategoryLabels puts
 * its own text items under the plot, placing them again whenever the plot area changes. The layout
 * holds the diagram type and each series' field, text and visibility, and it travels as a compact
 * JSON object checked by format and version.
 */
#include "GridDBChartView.h"

#include "DataSetModel.h"
#include "DataSet.h"
#include "DataSource.h"
#include "FormatSettings.h"
#include "Guard.h"
#include "grid/GridViewRegistry.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QSignalBlocker>
#include <QChartView>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace mv {

namespace {
// restoreLayout rejects any layout whose format or version differs from these, so changing either
// makes earlier stored layouts unreadable.
constexpr int LayoutVersion = 1;
const QLatin1String LayoutFormat("mv.chartview");

// The stable name is what layouts store, and the caption is what the selector shows. One table
// feeds the combo box, diagramCaption and both directions of the layout.
struct DiagramName {
    GridDBChartView::DiagramType type;
    const char* name;
    const char* caption;
};
constexpr DiagramName diagramNames[] = {
    {GridDBChartView::DiagramType::Column, "Column", "Colunas"},
    {GridDBChartView::DiagramType::Bar, "Bar", "Barras"},
    {GridDBChartView::DiagramType::Line, "Line", "Linhas"},
    {GridDBChartView::DiagramType::Area, "Area", "Área"},
    {GridDBChartView::DiagramType::Pie, "Pie", "Pizza"},
};

// Its constructor runs during static initialisation and registers a factory under ClassName, so
// the registry can create this view by name.
const struct Registration {
    Registration()
    {
        GridViewRegistry::registerView(QString::fromLatin1(GridDBChartView::ClassName),
                                       [](QWidget* parent) { return new GridDBChartView(parent); });
    }
} registration;
} // namespace

GridDBChartView::GridDBChartView(QWidget* parent) : GridView(parent)
{
    m_chart = new QChart;
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    // The hand-drawn category labels sit at plot coordinates, so they have to be placed again
    // whenever the plot area moves or resizes.
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { placeCategoryLabels(); });
    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_toolBox = new QWidget(this);
    m_toolBox->setObjectName(QStringLiteral("chartToolBox"));
    auto* tools = new QHBoxLayout(m_toolBox);
    tools->setContentsMargins(2, 2, 2, 2);
    tools->addWidget(new QLabel(QStringLiteral("Diagrama:"), m_toolBox));
    m_selector = new QComboBox(m_toolBox);
    m_selector->setObjectName(QStringLiteral("diagramSelector"));
    // Each item carries its diagram type as an int, which setDiagramType finds with findData and
    // the activated handler turns back into a type.
    for (const auto& d : diagramNames)
        m_selector->addItem(QString::fromUtf8(d.caption), int(d.type));
    tools->addWidget(m_selector);
    tools->addStretch(1);
    m_toolBox->hide();
    // activated fires only on a user's choice, not on setCurrentIndex, so this handler does not
    // loop back through setDiagramType.
    connect(m_selector, &QComboBox::activated, this, [this](int index) {
        runGuarded([&] { setDiagramType(DiagramType(m_selector->itemData(index).toInt())); });
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBox);
    layout->addWidget(m_view);
}

GridDBChartView::~GridDBChartView()
{
    // the chart goes with the view's children; its last layout must not reach this half-gone view
    disconnect(m_chart, nullptr, this, nullptr);
    // The text items have the chart as their parent item, so the chart deletes them; only the list
    // of pointers is dropped here.
    m_labelItems.clear();
}

void GridDBChartView::setModel(QAbstractItemModel* model)
{
    // The old model's connections are cut first, so a replaced model can no longer queue refreshes
    // of this view.
    for (const auto& c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    if (model) {
        const auto later = [this] {
            // a burst of changes is read once
            if (std::exchange(m_refreshQueued, true))
                return;
            // The flag is cleared before refresh runs, so changes raised during that refresh queue
            // one more pass. For example, a reset followed by three dataChanged signals in the
            // same event-loop turn gives one refresh.
            QTimer::singleShot(0, this, [this] { m_refreshQueued = false; runGuarded([this] { refresh(); }); });
        };
        m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this, later)
                           << connect(model, &QAbstractItemModel::dataChanged, this, later)
                           << connect(model, &QAbstractItemModel::rowsInserted, this, later)
                           << connect(model, &QAbstractItemModel::rowsRemoved, this, later)
                           << connect(model, &QAbstractItemModel::rowsMoved, this, later)
                           << connect(model, &QAbstractItemModel::layoutChanged, this, later)
                           << connect(model, &QAbstractItemModel::headerDataChanged, this, later);
    }
    // This also runs for a null model, which empties the categories and values and leaves a chart
    // without points.
    refresh();
}

void GridDBChartView::setValueRole(int role)
{
    m_valueRole = role;
    refresh();
}

void GridDBChartView::setCategoriesField(const QString& field)
{
    // columnOf matches this field case-insensitively. An empty or unknown field makes the
    // categories the row numbers 1..n.
    m_categoriesField = field;
    refresh();
}

int GridDBChartView::addSeries(const QString& displayText, const QString& valueField)
{
    // Values stay empty until refresh fills them from the model. The returned index holds only
    // until moveSeries or restoreLayout reorders the list.
    m_series.push_back({displayText, valueField, {}});
    refresh();
    return int(m_series.size()) - 1;
}

void GridDBChartView::clearSeries()
{
    m_series.clear();
    refresh();
}

QString GridDBChartView::seriesDisplayText(int series) const
{
    return series >= 0 && series < seriesCount() ? m_series[size_t(series)].displayText : QString();
}

double GridDBChartView::seriesValue(int series, int index) const
{
    // An out-of-range series or index, and a cell that had no number (NaN), all read as 0, so
    // hints show 0 for missing values.
    if (series < 0 || series >= seriesCount())
        return 0;
    const auto& v = m_series[size_t(series)].values;
    return index >= 0 && size_t(index) < v.size() && !std::isnan(v[size_t(index)]) ? v[size_t(index)] : 0;
}

void GridDBChartView::setDiagramType(DiagramType type)
{
    // The chart is rebuilt even when the type is unchanged, but activeDiagramChanged is emitted
    // only on a real change.
    const bool changed = type != m_type;
    m_type = type;
    {
        // Blocked so that the combo box's own index-change signals stay quiet for this
        // programmatic sync.
        const QSignalBlocker block(m_selector);
        m_selector->setCurrentIndex(m_selector->findData(int(type)));
    }
    rebuildChart();
    if (changed)
        Q_EMIT activeDiagramChanged(type);
}

QString GridDBChartView::diagramCaption(DiagramType type)
{
    for (const auto& d : diagramNames)
        if (d.type == type)
            return QString::fromUtf8(d.caption);
    // A type that is not in the table has no caption.
    return QString();
}

void GridDBChartView::setToolBoxVisible(bool visible)
{
    m_toolBox->setVisible(visible);
}

bool GridDBChartView::toolBoxVisible() const
{
    // isHidden reports the explicit setting even while the view itself is not on screen, which
    // isVisible would not.
    return !m_toolBox->isHidden();
}

int GridDBChartView::indexOfSeries(const QString& valueField) const
{
    // The first field that matches case-insensitively wins; -1 means no series uses that field.
    for (int i = 0; i < seriesCount(); ++i)
        if (m_series[size_t(i)].field.compare(valueField, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString GridDBChartView::seriesField(int series) const
{
    return series >= 0 && series < seriesCount() ? m_series[size_t(series)].field : QString();
}

void GridDBChartView::setSeriesVisible(int series, bool visible)
{
    // An out-of-range index or an unchanged state returns without a rebuild.
    if (series < 0 || series >= seriesCount() || m_series[size_t(series)].visible == visible)
        return;
    m_series[size_t(series)].visible = visible;
    rebuildChart();
}

bool GridDBChartView::seriesVisible(int series) const
{
    return series >= 0 && series < seriesCount() && m_series[size_t(series)].visible;
}

void GridDBChartView::moveSeries(int from, int to)
{
    if (from < 0 || from >= seriesCount() || to < 0 || to >= seriesCount() || from == to)
        return;
    // The series is erased and then inserted at `to`, so `to` is its index in the final list. For
    // example, A,B,C with moveSeries(0, 2) gives B,C,A.
    Series s = std::move(m_series[size_t(from)]);
    m_series.erase(m_series.begin() + from);
    m_series.insert(m_series.begin() + to, std::move(s));
    rebuildChart();
}

QByteArray GridDBChartView::storeLayout() const
{
    // Only field, text and visibility are stored per series; values and categories are read from
    // the model again on restore.
    QJsonArray series;
    for (const Series& s : m_series) {
        QJsonObject o;
        o[QLatin1String("field")] = s.field;
        o[QLatin1String("text")] = s.displayText;
        o[QLatin1String("visible")] = s.visible;
        series.append(o);
    }
    QJsonObject root;
    root[QLatin1String("format")] = LayoutFormat;
    root[QLatin1String("version")] = LayoutVersion;
    // A type missing from the table stores an empty diagram name, which restoreLayout ignores,
    // keeping its current type.
    QString diagram;
    for (const auto& d : diagramNames)
        if (d.type == m_type)
            diagram = QString::fromLatin1(d.name);
    root[QLatin1String("diagram")] = diagram;
    root[QLatin1String("series")] = series;
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool GridDBChartView::restoreLayout(const QByteArray& layout)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(layout, &error);
    // On a parse error, a non-object document or a wrong format or version, it returns false
    // before anything in the view changes.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != LayoutFormat
        || root.value(QLatin1String("version")).toInt() != LayoutVersion)
        return false;
    // A diagram name not found in the table keeps the current type.
    DiagramType type = m_type;
    const QString diagram = root.value(QLatin1String("diagram")).toString();
    for (const auto& d : diagramNames)
        if (diagram == QLatin1String(d.name))
            type = d.type;
    // Series the layout names come first, in its order, each matched case-insensitively to an
    // existing series or made new. Existing series it does not name follow in their old order. For
    // example, existing A,B,C with a layout of C,X gives C, X, A, B.
    std::vector<Series> ordered;
    std::vector<Series> rest = std::move(m_series);
    m_series.clear();
    for (const QJsonValue& v : root.value(QLatin1String("series")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString field = o.value(QLatin1String("field")).toString();
        // Entries without a field are skipped.
        if (field.isEmpty())
            continue;
        auto it = std::find_if(rest.begin(), rest.end(),
                               [&](const Series& s) { return s.field.compare(field, Qt::CaseInsensitive) == 0; });
        Series s;
        if (it != rest.end()) {
            s = std::move(*it);
            rest.erase(it);
        } else {
            // a series the layout names is made, as the stored arrangement had it
            s.field = field;
            // The text defaults to the field name.
            s.displayText = o.value(QLatin1String("text")).toString(field);
        }
        // A missing flag means visible, and it overrides the visibility an existing matched series
        // had before.
        s.visible = o.value(QLatin1String("visible")).toBool(true);
        ordered.push_back(std::move(s));
    }
    for (Series& s : rest)
        ordered.push_back(std::move(s));
    m_series = std::move(ordered);
    // Both refresh and the rebuild inside setDiagramType are held back here. endUpdate then runs
    // one refresh that reads the model for any new series and rebuilds once. activeDiagramChanged
    // is emitted before that rebuild.
    beginUpdate();
    refresh();
    setDiagramType(type);
    endUpdate();
    return true;
}

void GridDBChartView::beginUpdate()
{
    // The counter nests; each beginUpdate needs its own endUpdate.
    ++m_updates;
}

void GridDBChartView::endUpdate()
{
    // A surplus endUpdate at zero is ignored. Only the outermost call refreshes, and only if
    // something was held back meanwhile; a held-back rebuild also gets a full refresh.
    if (m_updates > 0 && --m_updates == 0 && std::exchange(m_refreshPending, false))
        refresh();
}

QString GridDBChartView::categoryValue(int index) const
{
    // Out of range gives an empty string.
    return m_categories.value(index);
}

QString GridDBChartView::categoryDisplayValue(int index) const
{
    return m_display.value(index);
}

void GridDBChartView::setCategoryDisplayValue(int index, const QString& text)
{
    // Only the shown text changes, and m_categories keeps the model's value. The next refresh
    // resets m_display from m_categories.
    if (index < 0 || index >= m_display.size() || m_display[index] == text)
        return;
    m_display[index] = text;
    updateAxisLabels();
}

QStringList GridDBChartView::axisLabels() const
{
    // The axis refuses equal labels; a repeated one gets as many zero-width spaces as it was
    // seen before, so it looks the same and stays its own category.
    QStringList labels;
    labels.reserve(m_display.size());
    QHash<QString, int> seen;
    for (const QString& d : m_display) {
        // the axis drops empty labels too
        const QString base = d.isEmpty() ? QString(QChar(0x200B)) : d;
        QString label = base;
        for (;;) {
            // The loop goes on while a made-up label is already taken. For example, "A","A","A"
            // becomes "A", then "A" plus one zero-width space, then "A" plus two; two empty texts
            // become one zero-width space, then two.
            int& n = seen[label];
            if (n == 0) {
                n = 1;
                break;
            }
            label = base + QString(n++, QChar(0x200B));
        }
        labels << label;
    }
    return labels;
}

int GridDBChartView::columnOf(const QString& field) const
{
    // With no model or an empty field, no column matches.
    if (!m_model || field.isEmpty())
        return -1;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QVariant name = m_model->headerData(c, Qt::Horizontal, data::DataSetModel::FieldNameRole);
        // The FieldNameRole header is preferred. A column with no such header data is matched by
        // its display header instead, in both cases ignoring case.
        if (name.isValid() ? name.toString().compare(field, Qt::CaseInsensitive) == 0
                           : m_model->headerData(c, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

void GridDBChartView::refresh()
{
    // During an update block only a mark is left, and endUpdate does the work.
    if (m_updates > 0) {
        m_refreshPending = true;
        return;
    }
    m_categories.clear();
    for (auto& s : m_series)
        s.values.clear();
    if (m_model) {
        const int rows = m_model->rowCount();
        const int cat = columnOf(m_categoriesField);
        for (int r = 0; r < rows; ++r)
            m_categories << (cat >= 0 ? m_model->index(r, cat).data(Qt::DisplayRole).toString() : QString::number(r + 1));
        for (auto& s : m_series) {
            const int col = columnOf(s.field);
            s.values.reserve(size_t(rows));
            for (int r = 0; r < rows; ++r) {
                // A field with no matching column gives NaN for every row, so that series draws no
                // points.
                const QVariant v = col >= 0 ? m_model->index(r, col).data(m_valueRole) : QVariant();
                bool ok = false;
                const double d = v.toDouble(&ok);
                // NaN marks a cell without a value: a line leaves the point out instead of falling to 0.
                s.values.push_back(ok && std::isfinite(d) ? d : std::nan(""));
            }
        }
    }
    // Any texts set by setCategoryDisplayValue are overwritten here. categoriesChanged is emitted
    // after the rebuild, so a handler can set them again on the new axis.
    m_display = m_categories;
    rebuildChart();
    Q_EMIT categoriesChanged();
}

QStringList GridDBChartView::shownAxisLabels() const
{
    QStringList labels = axisLabels();
    // the bar diagram runs its categories top to bottom: the first one farthest from the value axis
    if (m_type == DiagramType::Bar)
        std::reverse(labels.begin(), labels.end());
    return labels;
}

void GridDBChartView::rebuildChart()
{
    // rebuildChart shares the pending flag with refresh, so a held-back rebuild turns into a full
    // refresh at endUpdate.
    if (m_updates > 0) {
        m_refreshPending = true;
        return;
    }
    m_chart->removeAllSeries();
    for (QAbstractAxis* a : m_chart->axes()) {
        // A removed axis's labels, ticks and grid stay drawn in the scene until its item is
        // deleted at the next pass of the event loop; hidden first, a paint before that shows
        // only the new axes.
        a->setVisible(false);
        m_chart->removeAxis(a);
        a->deleteLater();
    }
    m_axisX = nullptr;
    m_axisY = nullptr;
    if (m_type == DiagramType::Pie) {
        // A pie has no category axis, so the hand-drawn labels are removed and not placed again.
        for (QGraphicsSimpleTextItem* item : m_labelItems)
            delete item;
        m_labelItems.clear();
        std::vector<int> shown;
        for (int i = 0; i < seriesCount(); ++i)
            if (m_series[size_t(i)].visible)
                shown.push_back(i);
        // Each visible series gets an equal share of the width. With three series the shares are
        // 1/3, the centres 1/6, 1/2 and 5/6, and the size is min(0.8, 0.3) = 0.3; a single series
        // is centred at 0.5 with size 0.8.
        const qreal slot = shown.empty() ? 1.0 : 1.0 / qreal(shown.size());
        for (size_t k = 0; k < shown.size(); ++k) {
            const int i = shown[k];
            auto* pie = new QPieSeries;
            pie->setName(m_series[size_t(i)].displayText);
            const auto& v = m_series[size_t(i)].values;
            for (size_t c = 0; c < v.size(); ++c) {
                // Negative and missing values become zero-size slices. The hover handler captures
                // the series index and category in model order.
                QPieSlice* slice = pie->append(m_display.value(int(c)), std::isnan(v[c]) ? 0.0 : std::max(0.0, v[c]));
                slice->setLabelVisible(true);
                connect(slice, &QPieSlice::hovered, this, [this, i, c](bool state) { showHint(i, int(c), state); });
            }
            // pies side by side, one per series
            pie->setHorizontalPosition(slot * (qreal(k) + 0.5));
            pie->setPieSize(std::min(0.8, slot * 0.9));
            m_chart->addSeries(pie);
        }
        return;
    }
    m_axisX = new QBarCategoryAxis;
    // labels are drawn whole, so that blanking crowded ones leaves room for the others
    m_axisX->setTruncateLabels(false);
    m_axisY = new QValueAxis;
    // numbers on the axes in the program's decimal separator
    const bool comma = data::FormatSettings::current().decimalSeparator == u',';
    QLocale numbers = comma ? QLocale(QLocale::Portuguese, QLocale::Brazil) : QLocale::c();
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    m_chart->setLocale(numbers);
    m_chart->setLocalizeNumbers(true);
    const bool horizontal = m_type == DiagramType::Bar;
    // The bar diagram swaps the axes: categories run up the left side and values along the bottom.
    m_chart->addAxis(m_axisX, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    m_chart->addAxis(m_axisY, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    m_axisX->append(shownAxisLabels());
    // Taken before the labels are made transparent, so the hand-drawn labels get the explicit
    // colour or the axis's own default.
    m_labelBrush = m_categoryLabelColor.isValid() ? QBrush(m_categoryLabelColor) : m_axisX->labelsBrush();
    if (!horizontal) // the axis keeps the labels' room; the view draws them
        m_axisX->setLabelsBrush(QBrush(Qt::transparent));

    // Both ends start at 0, so the value axis always includes zero. For example, values 20..50
    // give 0..50, and with value labels 0..54 before nice numbers. No visible values at all give
    // 0..1.
    double lo = 0, hi = 0;
    for (const auto& s : m_series)
        if (s.visible)
            for (double v : s.values)
                if (!std::isnan(v))
                    lo = std::min(lo, v), hi = std::max(hi, v);
    if (m_valueLabels && hi > lo) // room above the highest value for its label
        hi += (hi - lo) * 0.08;
    m_axisY->setRange(lo, hi > lo ? hi : lo + 1);
    m_axisY->applyNiceNumbers();

    if (m_type == DiagramType::Column || m_type == DiagramType::Bar) {
        QAbstractBarSeries* bars = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                              : static_cast<QAbstractBarSeries*>(new QBarSeries);
        for (int i = 0; i < seriesCount(); ++i) {
            if (!m_series[size_t(i)].visible)
                continue;
            auto* set = new QBarSet(m_series[size_t(i)].displayText);
            const auto& values = m_series[size_t(i)].values;
            const int n = int(values.size());
            for (int k = 0; k < n; ++k) {
                // Bar values are fed in reverse to match the reversed labels, and the hover
                // handler maps back. With n = 4, bar index 0 is model row 3.
                const double v = values[size_t(horizontal ? n - 1 - k : k)];
                *set << (std::isnan(v) ? 0.0 : v);
            }
            connect(set, &QBarSet::hovered, this, [this, i, horizontal, n](bool status, int index) {
                showHint(i, horizontal ? n - 1 - index : index, status);
            });
            bars->append(set);
        }
        if (m_valueLabels) {
            // outside the bars the labels sit on the plot's background: the axes' colour reads there
            for (QBarSet* set : bars->barSets())
                set->setLabelColor(m_axisY->labelsBrush().color());
            bars->setLabelsVisible(true);
            bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
            bars->setLabelsFormat(QStringLiteral("@value"));
        }
        m_chart->addSeries(bars);
        bars->attachAxis(m_axisX);
        bars->attachAxis(m_axisY);
    } else {
        for (int i = 0; i < seriesCount(); ++i) {
            if (!m_series[size_t(i)].visible)
                continue;
            auto* line = new QLineSeries;
            line->setName(m_series[size_t(i)].displayText);
            const auto& v = m_series[size_t(i)].values;
            // Missing values are left out of the line. x is the category index, which lines the
            // points up with the category slots.
            for (size_t k = 0; k < v.size(); ++k)
                if (!std::isnan(v[k]))
                    line->append(double(k), v[k]);
            if (m_valueLabels) {
                line->setPointLabelsVisible(true);
                line->setPointLabelsFormat(QStringLiteral("@yPoint"));
                line->setPointLabelsClipping(false);
            }
            // category slots are 0..n-1 on the category axis: the nearest one is hovered
            connect(line, &QXYSeries::hovered, this, [this, i](const QPointF& p, bool state) {
                showHint(i, int(std::lround(p.x())), state);
            });
            QAbstractSeries* shown = line;
            if (m_type == DiagramType::Area) {
                // The area is filled under the line series.
                auto* area = new QAreaSeries(line);
                area->setName(line->name());
                shown = area;
            }
            m_chart->addSeries(shown);
            shown->attachAxis(m_axisX);
            shown->attachAxis(m_axisY);
        }
    }
    // Run last, when the new axis and its labels exist. The plot area may still change later, and
    // plotAreaChanged then places the labels again.
    placeCategoryLabels();
}

void GridDBChartView::setValueLabelsVisible(bool visible)
{
    // No change means no rebuild.
    if (m_valueLabels == visible)
        return;
    m_valueLabels = visible;
    rebuildChart();
}

void GridDBChartView::updateAxisLabels()
{
    // A pie has no category axis, so there is nothing to relabel.
    if (!m_axisX)
        return;
    m_axisX->setCategories(shownAxisLabels());
    placeCategoryLabels();
}

void GridDBChartView::setCategoryLabelColor(const QColor& color)
{
    // Stored for later rebuilds, and applied at once to the labels already drawn.
    m_categoryLabelColor = color;
    m_labelBrush = QBrush(color);
    for (QGraphicsSimpleTextItem* item : m_labelItems)
        item->setBrush(m_labelBrush);
}

void GridDBChartView::placeCategoryLabels()
{
    for (QGraphicsSimpleTextItem* item : m_labelItems)
        delete item;
    m_labelItems.clear();
    const QRectF plot = m_chart->plotArea();
    const int n = int(m_display.size());
    // No labels are drawn for the bar diagram, whose axis draws its own, nor with no categories,
    // nor before the plot area has a size.
    if (!m_axisX || m_type == DiagramType::Bar || n == 0 || plot.isEmpty())
        return;
    const QFont font = m_axisX->labelsFont();
    const QFontMetricsF fm(font);
    // For example, a plot 600 wide with 6 categories gives slots of 100. A 40-wide first label is
    // centred at plot left + 50, so its left edge is at plot left + 30.
    const qreal slot = plot.width() / n;
    const qreal gap = fm.horizontalAdvance(u' ');
    const qreal right = m_chart->size().width();
    // Labels centred on their slots; one that would run into the one before is left out, except
    // the first and the last, which always show (the last one makes way for the one before it),
    // pulled inside the chart at its edges.
    struct Placed {
        int index;
        qreal left, width;
    };
    std::vector<Placed> placed;
    const auto clashes = [&](qreal left) {
        return !placed.empty() && left < placed.back().left + placed.back().width + gap;
    };
    for (int i = 0; i < n; ++i) {
        const QString& text = m_display[i];
        if (text.isEmpty())
            continue;
        const qreal w = fm.horizontalAdvance(text);
        // The label is clamped so that it stays inside the chart's full width.
        const qreal left = std::clamp(plot.left() + (i + 0.5) * slot - w / 2, 0.0, std::max(0.0, right - w));
        if (i == n - 1) {
            // The last label drops earlier placed ones until it no longer clashes, but the first
            // placed label is never dropped.
            while (placed.size() > 1 && clashes(left))
                placed.pop_back();
        } else if (clashes(left)) {
            continue;
        }
        placed.push_back({i, left, w});
    }
    // The labels hang just below the plot, about a third of a line lower.
    const qreal top = plot.bottom() + fm.height() * 0.35;
    for (const Placed& p : placed) {
        auto* item = new QGraphicsSimpleTextItem(m_display[p.index], m_chart);
        item->setFont(font);
        item->setBrush(m_labelBrush);
        item->setPos(p.left, top);
        // A raised z value keeps them above the chart's other items.
        item->setZValue(10);
        m_labelItems.push_back(item);
    }
}

QString GridDBChartView::valueHintText(int series, int index) const
{
    // A missing value shows as ": 0" after the series text.
    return seriesDisplayText(series) + QStringLiteral(": ") + QString::number(seriesValue(series, index));
}

QString GridDBChartView::hintText(int series, int index) const
{
    QString text = valueHintText(series, index);
    // getValueHint receives the default text before it is returned and shown.
    Q_EMIT const_cast<GridDBChartView*>(this)->getValueHint(series, index, text);
    return text;
}

void GridDBChartView::showHint(int series, int index, bool hovering)
{
    // The tooltip hides when the pointer leaves, or when the index is outside the categories, for
    // example a line point rounded past the last slot.
    if (!hovering || index < 0 || index >= categoryCount()) {
        QToolTip::hideText();
        return;
    }
    runGuarded([&] {
        QString text = hintText(series, index);
        // Line endings become \n, and the text is trimmed before showing.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        QToolTip::showText(QCursor::pos(), text.trimmed(), m_view);
    });
}

QImage GridDBChartView::renderToImage(QSize size) const
{
    QImage image(size, QImage::Format_RGB32);
    // A white background, since RGB32 has no transparency.
    image.fill(Qt::white);
    QPainter p(&image);
    render(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void GridDBChartView::render(QPainter& painter, const QRectF& target) const
{
    // The chart is laid out at its on-screen size (or the target's while it has none) and its
    // scene drawn scaled into the target, so a printer gets vectors in the screen's proportions.
    QSizeF logical = m_view->viewport()->size();
    // When the view has no viewport size or is hidden, the widget's size is used, or the target's
    // if that is empty too.
    if (logical.isEmpty() || !m_view->isVisible())
        logical = size().isEmpty() ? target.size() : QSizeF(size());
    // The on-screen geometry is saved and restored only if rendering changed it, so the view on
    // screen is left as it was.
    const QRectF before = m_chart->geometry();
    m_chart->setGeometry(QRectF(QPointF(0, 0), logical));
    if (m_chart->layout())
        m_chart->layout()->activate();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // IgnoreAspectRatio stretches the logical area to fill the target exactly.
    m_chart->scene()->render(&painter, target, QRectF(QPointF(0, 0), logical), Qt::IgnoreAspectRatio);
    painter.restore();
    if (before != m_chart->geometry()) {
        m_chart->setGeometry(before);
        if (m_chart->layout())
            m_chart->layout()->activate();
    }
}

} // namespace mv

/*
 * Turns a pivot's results into a flat table model and feeds it to a chart view.
 * PivotChartModel::read copies the column leaves as categories, the row leaves as series and their
 * cells for data field 0. PivotChartLink owns that model, listens to the pivot's stale signal and
 * calls update, which re-reads the model and rebuilds the view's series. setPivot and setChartView
 * may come in either order: each one calls update, and update skips the view part while there is
 * no view.
 */
#include "PivotChartLink.h"

#include "DataSet.h"
#include "DataSetModel.h"
#include "DataSource.h"
#include "Guard.h"
#include "PivotModel.h"
#include "chart/GridDBChartView.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QTimer>
#include <utility>

namespace mv {

// The pivot's leaves as a table for the chart: a row per column leaf (the category in column
// 0), a column per row leaf; the values are totals of the first data field.
class PivotChartModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void read(const PivotModel* pivot)
    {
        // One model reset around the whole read lets attached views drop their cached indexes; a
        // null pivot leaves no rows and only the category column.
        beginResetModel();
        m_categories.clear();
        m_series.clear();
        m_values.clear();
        if (pivot) {
            const PivotHeaderTree& rows = pivot->rowTree();
            const PivotHeaderTree& columns = pivot->columnTree();
            const auto pathText = [](const PivotHeaderTree& tree, int node) {
                if (node == 0)
                    return QStringLiteral("Total Geral");
                QStringList parts;
                // A label is built by climbing parents up to the root node 0, outermost value
                // first: a leaf "Jan" under "2024" reads "2024 | Jan".
                for (int n = node; n > 0; n = tree.node(n).parent)
                    parts.prepend(tree.node(n).text);
                return parts.join(QStringLiteral(" | "));
            };
            std::vector<int> columnLeaves = columns.leaves(), rowLeaves = rows.leaves();
            // An area with no fields has no leaves; the grand total node 0 stands in, so the chart
            // keeps one category and one series.
            if (columnLeaves.empty())
                columnLeaves.push_back(0);
            if (rowLeaves.empty())
                rowLeaves.push_back(0);
            for (int c : columnLeaves)
                m_categories << pathText(columns, c);
            for (int r : rowLeaves)
                m_series << pathText(rows, r);
            m_values.resize(m_series.size() * m_categories.size());
            // Values are stored series-major: with 3 categories, series 1 category 2 sits at 1 * 3
            // + 2 = 5. data() reads the same layout, using column - 1 as the series.
            for (int ri = 0; ri < int(rowLeaves.size()); ++ri)
                for (int ci = 0; ci < int(columnLeaves.size()); ++ci)
                    m_values[size_t(ri) * size_t(m_categories.size()) + size_t(ci)]
                        = pivot->cell(rowLeaves[size_t(ri)], columnLeaves[size_t(ci)], 0);
        }
        endResetModel();
    }

    const QStringList& series() const { return m_series; }
    /// A series is named by its row leaf's values, so that a stored layout finds it again.
    QString seriesField(int series) const { return QStringLiteral("#serie:") + m_series.value(series); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_categories.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1 + int(m_series.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        if (index.column() == 0)
            return m_categories.value(index.row());
        return m_values[size_t(index.column() - 1) * size_t(m_categories.size()) + size_t(index.row())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        // The chart view binds by these names: "#categoria" for column 0 and the "#serie:" key for
        // each series.
        if (role == data::DataSetModel::FieldNameRole)
            return section == 0 ? QStringLiteral("#categoria") : seriesField(section - 1);
        if (role == Qt::DisplayRole)
            return section == 0 ? QString() : m_series.value(section - 1);
        return {};
    }

private:
    QStringList m_categories;
    QStringList m_series;
    std::vector<QVariant> m_values;
};

PivotChartLink::PivotChartLink(QObject* parent) : QObject(parent), m_chartModel(new PivotChartModel(this)) {}

PivotChartLink::~PivotChartLink() = default;

void PivotChartLink::setPivot(PivotModel* pivot)
{
    if (m_pivot)
        disconnect(m_pivot, nullptr, this, nullptr);
    m_pivot = pivot;
    if (pivot)
        // a burst of changes is read once
        connect(pivot, &PivotModel::stale, this, [this] {
            // Only the first stale signal of a burst schedules a read. The flag is cleared before
            // update() runs, so a signal raised after that point schedules the next read.
            if (std::exchange(m_queued, true))
                return;
            QTimer::singleShot(0, this, [this] {
                m_queued = false;
                runGuarded([this] { update(); });
            });
        });
    update();
}

void PivotChartLink::setChartView(GridDBChartView* view)
{
    m_view = view;
    update();
}

void PivotChartLink::update()
{
    m_chartModel->read(m_pivot);
    if (!m_view)
        return;
    // The series the view shows keep their order and visibility (a restored layout's, say);
    // the pivot's new row leaves follow them, and leaves it no longer has go.
    QStringList before;
    QHash<QString, bool> visible;
    for (int i = 0; i < m_view->seriesCount(); ++i) {
        // Keys are case-folded on both sides, so names that differ only in letter case still
        // match.
        const QString key = m_view->seriesField(i).toCaseFolded();
        before << key;
        visible.insert(key, m_view->seriesVisible(i));
    }
    std::vector<int> order;
    QHash<QString, int> fresh;
    for (int i = 0; i < m_chartModel->series().size(); ++i)
        fresh.insert(m_chartModel->seriesField(i).toCaseFolded(), i);
    // The view's series that the pivot still has come first, in the view's order; the pivot's new
    // series follow, and vanished ones are dropped. Example: a view with A (hidden) and B, and a
    // pivot with B, C and A, gives A, B, C, with A still hidden.
    for (const QString& key : std::as_const(before))
        if (const auto it = fresh.constFind(key); it != fresh.constEnd())
            order.push_back(it.value());
    for (int i = 0; i < m_chartModel->series().size(); ++i)
        if (!visible.contains(m_chartModel->seriesField(i).toCaseFolded()))
            order.push_back(i);

    m_view->beginUpdate();
    // The model is set only when it changed, so a plain refresh does not reattach it.
    if (m_view->model() != m_chartModel)
        m_view->setModel(m_chartModel);
    m_view->clearSeries();
    m_view->setCategoriesField(QStringLiteral("#categoria"));
    for (int i : order) {
        const int at = m_view->addSeries(m_chartModel->series()[i], m_chartModel->seriesField(i));
        // Series new to the view are shown.
        m_view->setSeriesVisible(at, visible.value(m_chartModel->seriesField(i).toCaseFolded(), true));
    }
    m_view->endUpdate();
}

} // namespace mv

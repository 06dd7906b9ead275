/*
 * Builds the Gantt view as a horizontal splitter, with the tree over GanttTreeModel and its
 * navigator on the left and the chart on the right; the chart's rows come from a TreeRowController
 * over the tree. The model's signals and the tree's scroll bar repaint the chart and apply each
 * column's width and visibility to the tree. GanttScheduler puts a hidden range control and the
 * view in a vertical splitter. It makes the view on the first call of ganttView, through the
 * virtual createGanttView, and hands its storage to the view's model and chart.
 */
#include "GanttView.h"

#include "GanttChartView.h"
#include "GanttColumn.h"
#include "GanttDelegate.h"
#include "GanttNavigator.h"
#include "GanttRangeControl.h"
#include "GanttRowController.h"
#include "GanttScale.h"
#include "GanttStorage.h"
#include "GanttTreeModel.h"
#include "GanttTreeView.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

namespace mv::gantt {

GanttView::GanttView(GanttScheduler& scheduler, QWidget* parent) : QWidget(parent), m_scheduler(scheduler)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(m_splitter);

    auto* left = new QWidget(m_splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    m_tree = new GanttTreeView(left);
    m_tree->setObjectName(QStringLiteral("TreeBrowser"));
    m_model = new GanttTreeModel(this);
    // GanttTreeView::setModel hooks the model's reset signals here, so the current event survives
    // later storage changes.
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(new GanttDelegate(m_tree));
    // Rows are flat, so no expand decoration is drawn.
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(false);
    m_tree->setSortingEnabled(false);
    m_tree->setTabKeyNavigation(true);
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_tree->header()->setSectionsMovable(false);
    m_tree->header()->setDefaultAlignment(Qt::AlignCenter);
    m_navigator = new GanttNavigator(left);
    m_navigator->setView(m_tree);
    leftLayout->addWidget(m_tree);
    leftLayout->addWidget(m_navigator);

    m_chart = new GanttChartView(m_splitter);
    m_chart->setObjectName(QStringLiteral("GanttChart"));
    m_rows = std::make_unique<TreeRowController>(m_tree);
    m_chart->setRowController(m_rows.get());
    m_chart->setScale(scheduler.scale());
    m_splitter->addWidget(left);
    m_splitter->addWidget(m_chart);
    // Index 1 is the chart, so it takes the extra width when the splitter grows.
    m_splitter->setStretchFactor(1, 1);

    // The chart follows the tree: its rows scroll with the tree's, it repaints on the tree's changes.
    const auto repaint = [this] { m_chart->viewport()->update(); };
    connect(m_tree->verticalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(m_model, &QAbstractItemModel::modelReset, this, repaint);
    connect(m_model, &QAbstractItemModel::dataChanged, this, repaint);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, repaint);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, repaint);
    connect(m_model, &GanttTreeModel::columnWidthChanged, this,
            [this](int column, int width) { m_tree->setColumnWidth(column, width); });
    connect(m_model, &GanttTreeModel::columnVisibilityChanged, this,
            [this](int column, bool visible) { m_tree->setColumnHidden(column, !visible); });
    // New columns take the width held by their GanttColumn.
    connect(m_model, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (int c = first; c <= last; ++c)
            m_tree->setColumnWidth(c, m_model->column(c)->width());
    });
    syncHeader();
}

GanttView::~GanttView()
{
    // m_rows is destroyed before the QWidget base deletes the chart, so the chart's pointer to it
    // is cleared first.
    m_chart->setRowController(nullptr);
}

void GanttView::syncHeader()
{
    // The band is the font height plus 6, at least 20: a 13-pixel font gives 20 and a 16-pixel
    // font gives 22. The header spans the chart's two bands.
    const int band = std::max(fontMetrics().height() + 6, 20);
    m_chart->setBandHeight(band);
    m_tree->header()->setFixedHeight(2 * band);
}

void GanttView::setTreeBrowserVisible(bool visible)
{
    // Widget 0 is the left container, so the tree and the navigator hide together.
    m_splitter->widget(0)->setVisible(visible);
}

void GanttView::setTreeBrowserWidth(int width)
{
    // Keeps at least 200 pixels for the chart. A 500-wide splitter asked for 400 gets sizes 400
    // and 200; a 1000-wide one asked for 300 gets 300 and 700.
    const int total = std::max(m_splitter->width(), width + 200);
    m_splitter->setSizes({width, total - width});
}

int GanttView::treeBrowserWidth() const
{
    return m_splitter->sizes().value(0);
}

// ---------------------------------------------------------------- scheduler

GanttScheduler::GanttScheduler(QWidget* parent) : QWidget(parent)
{
    m_scale = new GanttScale(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_vertical = new QSplitter(Qt::Vertical, this);
    layout->addWidget(m_vertical);
    m_range = new GanttRangeControl(m_vertical);
    m_vertical->addWidget(m_range);
    // Stays hidden until setRangeControlVisible shows it.
    m_range->hide();
}

GanttScheduler::~GanttScheduler() = default;

GanttView* GanttScheduler::createGanttView()
{
    // Made without a parent; ganttView adds it to the vertical splitter, which takes it over.
    return new GanttView(*this);
}

GanttView* GanttScheduler::ganttView()
{
    if (!m_view) {
        m_view = createGanttView();
        m_vertical->addWidget(m_view);
        // Index 1 is the view, below the range control, so it takes the extra height.
        m_vertical->setStretchFactor(1, 1);
        m_view->model()->setStorage(m_storage);
        m_view->chart()->setStorage(m_storage);
        m_range->setClient(m_view->chart());
    }
    return m_view;
}

void GanttScheduler::setStorage(GanttStorage* storage)
{
    // m_storage is a QPointer, so it reads null once the storage object is destroyed. It is set
    // before ganttView so that a view made here already receives the new storage.
    m_storage = storage;
    GanttView* view = ganttView();
    view->model()->setStorage(storage);
    view->chart()->setStorage(storage);
    // The navigator is refreshed only after the model and the chart hold the new storage.
    view->navigator()->updateInfo();
}

void GanttScheduler::setRangeControlVisible(bool visible)
{
    m_range->setVisible(visible);
}

} // namespace mv::gantt

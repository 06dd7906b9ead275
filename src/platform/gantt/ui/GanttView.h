#pragma once
// The Gantt view: the tree browser (tree over the storage's events, its navigator under it) in a
// splitter beside the chart, whose rows follow the tree. GanttScheduler holds the storage and the
// scale and makes its view through a virtual method, so a descendant may make its own kind.

#include "GanttStorage.h"

#include <QPointer>
#include <QSplitter>
#include <QTreeView>
#include <QWidget>
#include <memory>

namespace mv::gantt {

class GanttChartView;
class GanttNavigator;
class GanttRangeControl;
class GanttScale;
class GanttStorage;
class GanttTreeModel;
class TreeRowController;
class GanttTreeView;
class GanttScheduler;

class GanttView : public QWidget {
    Q_OBJECT
public:
    explicit GanttView(GanttScheduler& scheduler, QWidget* parent = nullptr);
    ~GanttView() override;

    GanttScheduler& scheduler() const { return m_scheduler; }
    GanttTreeView* tree() const { return m_tree; }
    GanttTreeModel* model() const { return m_model; }
    GanttChartView* chart() const { return m_chart; }
    GanttNavigator* navigator() const { return m_navigator; }
    QSplitter* splitter() const { return m_splitter; }

    void setTreeBrowserVisible(bool visible);
    void setTreeBrowserWidth(int width);
    int treeBrowserWidth() const;
    /// Aligns the tree's header with the chart's two bands (after a font or column change).
    void syncHeader();

private:
    GanttScheduler& m_scheduler;
    QSplitter* m_splitter = nullptr;
    GanttTreeView* m_tree = nullptr;
    GanttTreeModel* m_model = nullptr;
    GanttChartView* m_chart = nullptr;
    GanttNavigator* m_navigator = nullptr;
    std::unique_ptr<TreeRowController> m_rows;
};

class GanttScheduler : public QWidget {
    Q_OBJECT
public:
    explicit GanttScheduler(QWidget* parent = nullptr);
    ~GanttScheduler() override;

    virtual void setStorage(GanttStorage* storage);
    GanttStorage* storage() const { return m_storage; }
    GanttScale* scale() const { return m_scale; }
    /// Made on first use by createGanttView.
    GanttView* ganttView();
    GanttRangeControl* rangeControl() const { return m_range; }
    void setRangeControlVisible(bool visible);

protected:
    virtual GanttView* createGanttView();

private:
    QPointer<GanttStorage> m_storage;
    GanttScale* m_scale = nullptr;
    GanttView* m_view = nullptr;
    GanttRangeControl* m_range = nullptr;
    QSplitter* m_vertical = nullptr;
};

} // namespace mv::gantt

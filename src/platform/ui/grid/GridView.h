#pragma once
// The base of every view a grid control holds (table, data-bound chart). A view is built in two
// steps: the constructor sets defaults, the owner sets properties, then loaded() builds what
// depends on them (actions, menus, buttons). loaded() runs once; a second call does nothing.

#include <QPointer>
#include <QWidget>

namespace mv {

class GridControl;

class GridView : public QWidget {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

    /// The grid control holding this view; null while the view is on its own.
    GridControl* gridControl() const;

    /// The view class name it is registered under (GridViewRegistry).
    virtual QString viewClassName() const = 0;
    /// True for data-bound chart views.
    virtual bool isChartView() const { return false; }

    /// Second construction step; calls doLoaded() the first time.
    void loaded();
    bool isLoaded() const { return m_loaded; }

protected:
    /// What a view builds once its properties are set. Descendants call the base first.
    virtual void doLoaded() {}

private:
    friend class GridControl;
    QPointer<GridControl> m_grid;
    bool m_loaded = false;
};

} // namespace mv

#pragma once
// A grid control: a list of levels, each showing one view, with the active level's view in a
// stack. Level tabs show only when there is more than one level. The control owns its views.

#include <QList>
#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace mv {

class GridView;

class GridControl : public QWidget {
    Q_OBJECT
public:
    explicit GridControl(QWidget* parent = nullptr);
    ~GridControl() override;

    /// Adds a level showing `view` (the control takes it); the first level becomes active.
    void addView(GridView* view, const QString& levelCaption = QString());
    /// Creates a view of a registered class and adds it; null for an unknown class.
    GridView* createView(const QString& viewClassName, const QString& levelCaption = QString());
    /// Removes and deletes a view.
    void removeView(GridView* view);

    QList<GridView*> views() const { return m_views; }
    GridView* activeView() const;
    void setActiveView(GridView* view);
    /// The first view of `T` among the levels, null when none.
    template <class T>
    T* firstViewOf() const
    {
        for (GridView* v : m_views)
            if (T* t = qobject_cast<T*>(v))
                return t;
        return nullptr;
    }

    /// The window (or form) that holds the control.
    QWidget* parentForm() const;

    /// Runs loaded() of every view not yet loaded; the owner calls it after setting properties.
    void loaded();

Q_SIGNALS:
    void activeViewChanged(mv::GridView* view);

protected:
    /// Called by loaded() before the views load.
    virtual void doLoaded() {}

private:
    void updateTabs();

    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QList<GridView*> m_views;
};

} // namespace mv

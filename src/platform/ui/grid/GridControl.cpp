/*
 * Hosts grid views as levels, each in a stacked widget with a tab at the same index in a bottom
 * tab bar. m_views keeps that same order, so list index, tab index and level always agree. Picking
 * a tab or calling setActiveView switches the stack and raises activeViewChanged.
 */
#include "GridControl.h"

#include "Form.h"
#include "GridView.h"
#include "GridViewRegistry.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace mv {

GridControl::GridControl(QWidget* parent) : QWidget(parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_stack = new QStackedWidget(this);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("levelTabs"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->hide();
    box->addWidget(m_stack, 1);
    box->addWidget(m_tabs);
    // A tab index maps straight into m_views; the -1 sent when the last tab goes is ignored.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < m_views.size())
            setActiveView(m_views[index]);
    });
}

GridControl::~GridControl()
{
    // Views go before the control's own children, so none of them outlives its level list.
    const QList<GridView*> views = m_views;
    // Emptied before the deletes, so while any view is being destroyed m_views no longer points at
    // it.
    m_views.clear();
    qDeleteAll(views);
}

void GridControl::addView(GridView* view, const QString& levelCaption)
{
    if (!view || m_views.contains(view))
        return;
    view->m_grid = this;
    // Appended before the tab is added, because the first addTab raises currentChanged(0) and the
    // handler must already find the view at index 0.
    m_views << view;
    m_stack->addWidget(view);
    m_tabs->addTab(levelCaption.isEmpty() ? view->objectName() : levelCaption);
    updateTabs();
    if (m_views.size() == 1)
        setActiveView(view);
}

GridView* GridControl::createView(const QString& viewClassName, const QString& levelCaption)
{
    GridView* view = GridViewRegistry::create(viewClassName, nullptr);
    if (view)
        addView(view, levelCaption);
    return view;
}

void GridControl::removeView(GridView* view)
{
    const int i = int(m_views.indexOf(view));
    if (i < 0)
        return;
    // Taken out of m_views before its tab goes, so the currentChanged that removeTab may raise
    // maps its new index onto the remaining views.
    m_views.removeAt(i);
    m_tabs->removeTab(i);
    m_stack->removeWidget(view);
    delete view;
    updateTabs();
}

GridView* GridControl::activeView() const
{
    return qobject_cast<GridView*>(m_stack->currentWidget());
}

void GridControl::setActiveView(GridView* view)
{
    const int i = int(m_views.indexOf(view));
    // Unknown or already current views return here, which also keeps the currentChanged raised by
    // setCurrentIndex from emitting a second time.
    if (i < 0 || m_stack->currentWidget() == view)
        return;
    m_stack->setCurrentWidget(view);
    m_tabs->setCurrentIndex(i);
    Q_EMIT activeViewChanged(view);
}

QWidget* GridControl::parentForm() const
{
    // The topmost ancestor is always a window, so null comes only when the control has no parent.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<Form*>(w) || w->isWindow())
            return w;
    return nullptr;
}

void GridControl::loaded()
{
    doLoaded();
    for (GridView* v : m_views)
        v->loaded();
}

void GridControl::updateTabs()
{
    m_tabs->setVisible(m_views.size() > 1);
}

} // namespace mv

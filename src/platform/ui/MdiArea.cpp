/*
 * Hosts child forms in tabbed sub-windows and tracks the active form through a guarded pointer, so
 * a freed form reads as null. Qt's activation notices go through activated(), which updates that
 * pointer, merges the active form's ribbon into the ribbon given by setRibbon(), then emits
 * deactivation before activation.
 */
#include "MdiArea.h"

#include "Ribbon.h"

#include <QMdiSubWindow>

namespace mv {

MdiArea::MdiArea(QWidget* parent) : QMdiArea(parent)
{
    setViewMode(QMdiArea::TabbedView);
    setTabsClosable(true);
    setTabsMovable(true);
    setDocumentMode(true);
    connect(this, &QMdiArea::subWindowActivated, this, &MdiArea::activated);
}

QMdiSubWindow* MdiArea::addForm(QWidget* form)
{
    QMdiSubWindow* window = addSubWindow(form);
    // WA_DeleteOnClose frees the sub-window, and with it the form it holds, once its close is
    // accepted.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(form->windowTitle());
    form->show();
    window->show();
    setActiveSubWindow(window);
    return window;
}

QList<QWidget*> MdiArea::forms() const
{
    QList<QWidget*> out;
    for (QMdiSubWindow* window : subWindowList(QMdiArea::CreationOrder))
        if (window->widget())
            out.append(window->widget());
    return out;
}

QWidget* MdiArea::activeForm() const
{
    return m_active;
}

void MdiArea::setRibbon(Ribbon* ribbon)
{
    // The ribbon being replaced drops its merged child, so it stops showing the active form's
    // tabs.
    if (m_ribbon)
        m_ribbon->merge(nullptr);
    m_ribbon = ribbon;
    if (ribbon)
        ribbon->merge(ribbonOf(m_active));
}

Ribbon* MdiArea::ribbonOf(const QWidget* form)
{
    return form ? form->findChild<Ribbon*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void MdiArea::activated(QMdiSubWindow* window)
{
    // the area reports null also when its window loses the focus: the child stays the active one
    if (!window && !subWindowList().isEmpty())
        return;
    QWidget* form = window ? window->widget() : nullptr;
    if (form == m_active)
        return;
    QPointer<QWidget> previous = m_active;
    m_active = form;
    if (m_ribbon)
        m_ribbon->merge(ribbonOf(form));
    if (previous)
        Q_EMIT formDeactivated(previous);
    if (form)
        Q_EMIT formActivated(form);
}

} // namespace mv

/*
 * Shows a Qt::Popup frame placed from an anchor widget's global corner and kept inside the
 * screen's available area. A mouse release on the frame or on any direct child widget emits
 * clicked when it lands inside that widget. Filters are installed on children as they are added,
 * and the filter consumes the release.
 */
#include "CalloutPopup.h"

#include <QChildEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>

namespace mv {

CalloutPopup::CalloutPopup(QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("CalloutPopup"));
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
}

void CalloutPopup::popup(QWidget* anchor)
{
    // Sized first, because the placement below uses width() and height().
    adjustSize();
    // Right edges aligned: an anchor whose bottom-right is at global (500, 300) and a popup 200
    // wide give top-left (300, 300); with no anchor, (0, 0).
    QPoint topo = anchor ? anchor->mapToGlobal(QPoint(anchor->width(), anchor->height())) - QPoint(width(), 0)
                         : QPoint(0, 0);
    if (QScreen* tela = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = tela->availableGeometry();
        // The max keeps clamp's low bound at or below its high bound when the popup is wider than
        // the area; for area 0..1919, width 200 and x 1800, x becomes 1719.
        topo.setX(std::clamp(topo.x(), area.left(), std::max(area.left(), area.right() - width())));
        topo.setY(std::clamp(topo.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(topo);
    show();
}

void CalloutPopup::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // A press that drags out and releases outside emits nothing.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// Labels and pictures take the mouse themselves: their clicks count as the popup's.
void CalloutPopup::childEvent(QChildEvent* event)
{
    QFrame::childEvent(event);
    // Only direct children raise this event, so deeper descendants are not filtered.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

bool CalloutPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        const auto* e = static_cast<QMouseEvent*>(event);
        if (w->rect().contains(e->position().toPoint()))
            Q_EMIT clicked();
        // Every release on a child is swallowed, inside or not, so the child does not act on it as
        // well.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace mv

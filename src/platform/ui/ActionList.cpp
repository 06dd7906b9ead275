/*
 * Keeps a window's QActions in creation order, stores each one's picture index and category as
 * dynamic properties on the action, and holds its handler in a hash keyed by the action. Every
 * trigger is routed through execute, which checks the list state and the action's enabled flag,
 * then runs a copy of the handler through runGuarded. setImages derives icons again from the
 * stored indices, so the image list may be set before or after actions are added. State only gates
 * execute and never changes the actions themselves.
 */
#include "ActionList.h"

#include "Guard.h"
#include "ImageList.h"

namespace mv {

namespace {
// Dynamic property names written by addAction and read back by imageIndex and category.
const char* const kImageIndex = "zmImageIndex";
const char* const kCategory = "zmCategory";
} // namespace

ActionList::ActionList(QObject* parent) : QObject(parent) {}

QAction* ActionList::addAction(const QString& objectName, const QString& caption, int imageIndex,
                               const QKeySequence& shortcut, const QString& category,
                               std::function<void()> handler)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(objectName);
    action->setShortcut(shortcut);
    // the shortcut reaches only the window (and its children) that the action was added to
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setProperty(kImageIndex, imageIndex);
    action->setProperty(kCategory, category);
    // With no image list yet, the icon is left empty; setImages later sets it from the stored
    // index.
    if (m_images && imageIndex >= 0)
        action->setIcon(m_images->icon(imageIndex));
    setHandler(action, std::move(handler));
    // The trigger goes through execute rather than the handler directly, so shortcuts, menus and
    // buttons all obey the suspended state.
    connect(action, &QAction::triggered, this, [this, action] { execute(action); });
    m_actions.append(action);
    return action;
}

void ActionList::setHandler(QAction* action, std::function<void()> handler)
{
    m_handlers.insert(action, std::move(handler));
}

QAction* ActionList::action(const QString& objectName) const
{
    // Linear search; with duplicate object names, the action added first wins.
    for (QAction* action : m_actions)
        if (action->objectName() == objectName)
            return action;
    return nullptr;
}

QList<QAction*> ActionList::actions() const
{
    return m_actions;
}

bool ActionList::execute(QAction* action)
{
    if (!action || m_state != State::Normal || !action->isEnabled())
        return false;
    // a copy: the handler may replace itself or close the window while it runs
    const std::function<void()> handler = m_handlers.value(action);
    // An action added without a handler returns false here, and executed is not emitted.
    if (!handler)
        return false;
    // If the handler deletes the action, the guard turns null and executed is skipped.
    const QPointer<QAction> guard(action);
    runGuarded(handler);
    if (guard)
        Q_EMIT executed(action);
    return true;
}

void ActionList::setImages(ImageList* images)
{
    m_images = images;
    for (QAction* action : m_actions) {
        const int index = imageIndex(action);
        // Clears the icon when the list is removed or the action has index -1.
        action->setIcon(images && index >= 0 ? images->icon(index) : QIcon());
    }
}

int ActionList::imageIndex(const QAction* action)
{
    const QVariant v = action->property(kImageIndex);
    // An action without the property, such as one not made by addAction, reads as -1.
    return v.isValid() ? v.toInt() : -1;
}

QString ActionList::category(const QAction* action)
{
    return action->property(kCategory).toString();
}

} // namespace mv

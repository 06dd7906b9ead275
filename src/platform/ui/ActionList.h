#pragma once
// A window's actions: QActions with a name, caption, picture index, shortcut and category, whose
// handlers run guarded through one dispatcher. While the list is suspended no handler runs;
// the actions keep their enabled state, so their buttons stay drawn as they were.

#include "ImageList.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

namespace mv {


class ActionList : public QObject {
    Q_OBJECT
public:
    /// Both suspended states stop every handler and leave the actions' enabled state alone
    /// (nothing here draws actions disabled on its own).
    enum class State { Normal, Suspended, SuspendedEnabled };

    explicit ActionList(QObject* parent = nullptr);

    /// A new action owned by the list; `objectName` is its component name. The handler runs on
    /// trigger while the list is in the normal state; an exception it raises goes to the
    /// application's handler.
    QAction* addAction(const QString& objectName, const QString& caption, int imageIndex = -1,
                       const QKeySequence& shortcut = {}, const QString& category = {},
                       std::function<void()> handler = {});
    /// Replaces the handler (a descendant window binding its own operation).
    void setHandler(QAction* action, std::function<void()> handler);
    QAction* action(const QString& objectName) const;
    QList<QAction*> actions() const;

    /// Runs the action's handler as a trigger would (nothing while suspended or when the
    /// action is disabled). Returns whether it ran.
    bool execute(QAction* action);

    State state() const { return m_state; }
    void setState(State state) { m_state = state; }

    ImageList* images() const { return m_images; }
    /// Pictures of the actions come from this list by their index.
    void setImages(ImageList* images);
    static int imageIndex(const QAction* action);
    static QString category(const QAction* action);

Q_SIGNALS:
    /// After a handler ran (also when it raised).
    void executed(QAction* action);

private:
    State m_state = State::Normal;
    QPointer<ImageList> m_images;
    QList<QAction*> m_actions;
    QHash<const QAction*, std::function<void()>> m_handlers;
};

} // namespace mv

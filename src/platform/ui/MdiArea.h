#pragma once
// The main window's area of child forms: Qt's MDI area in tabbed mode, tabs closable and movable.
// A form added is freed when closed; a form refusing its close (ignore() in its closeEvent)
// keeps its tab. The ribbon given follows the active child: its ribbon (a Ribbon directly
// owned by the form) is merged in while the child is active.

#include <QMdiArea>
#include <QPointer>

namespace mv {

class Ribbon;

class MdiArea : public QMdiArea {
    Q_OBJECT
public:
    explicit MdiArea(QWidget* parent = nullptr);

    /// Takes `form` into a sub-window, shows and activates it.
    QMdiSubWindow* addForm(QWidget* form);
    /// The forms of the area in creation order.
    QList<QWidget*> forms() const;
    QWidget* activeForm() const;

    void setRibbon(Ribbon* ribbon);
    /// The ribbon a form brings along, or null.
    static Ribbon* ribbonOf(const QWidget* form);

Q_SIGNALS:
    /// The active form changed: first the one that lost it (when there was one), then the new one
    /// (when there is one).
    void formDeactivated(QWidget* form);
    void formActivated(QWidget* form);

private:
    void activated(QMdiSubWindow* window);

    QPointer<Ribbon> m_ribbon;
    QPointer<QWidget> m_active;
};

} // namespace mv

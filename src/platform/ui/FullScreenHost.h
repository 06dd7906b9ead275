#pragma once
// Full-screen display of a control: the control (and an optional second control docked at the
// bottom) moves into a maximised modal dialog and comes back to exactly where it was, in every
// case, also when an exception leaves the modal loop.

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QDialog;
class QLayout;

namespace mv {

/// A place of a control in one of our layout controls (a layout item that can let go of its
/// control and take it back).
class ControlSlot {
public:
    virtual ~ControlSlot() = default;
    /// The slot lets go of the control (it is about to be reparented).
    virtual void detach() = 0;
    /// The control goes back into the slot.
    virtual void attach() = 0;
    /// The control size the slot records for it; invalid when it records none.
    virtual QSize recordedSize() const { return {}; }
};

/// Recognises a control held by a layout control of a higher layer; null when it holds none.
using ControlSlotFinder = std::function<std::unique_ptr<ControlSlot>(QWidget* control)>;
/// Adds a finder; the first that recognises a control wins.
void addControlSlotFinder(ControlSlotFinder finder);

/// Where a control sits (a slot found by a finder, else its parent's Qt layout with the index,
/// cell, stretch and alignment it has there, else its parent and geometry), and its visibility.
/// detach() takes it out; restore() (also run by the destructor) puts it back.
class ControlPlacement {
public:
    explicit ControlPlacement(QWidget* control);
    ~ControlPlacement();
    ControlPlacement(const ControlPlacement&) = delete;
    ControlPlacement& operator=(const ControlPlacement&) = delete;

    void detach();
    void restore();

private:
    struct LayoutPlace;
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_parent;
    QRect m_geometry;
    bool m_hidden = false;
    bool m_hadParent = false;
    std::unique_ptr<ControlSlot> m_slot;
    std::unique_ptr<LayoutPlace> m_layout;
    bool m_restored = false;
};

class FullScreenHost {
public:
    /// Shows `control` maximised in a modal dialog titled `title`, with `bottom` (may be null)
    /// docked under it; returns when the dialog closes, with both controls back in place.
    /// The dialog is at least a third of the monitor's size.
    static void show(QWidget* control, QWidget* bottom, const QString& title);

    /// Runs the dialog's modal loop; tests replace it. The default calls QDialog::exec().
    using ExecHook = std::function<void(QDialog&)>;
    static void setExecHook(ExecHook hook);
};

} // namespace mv

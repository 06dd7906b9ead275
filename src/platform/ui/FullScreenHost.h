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

class LayoutItem;

/// Where a control sits (the layout item of its window that holds it, with the size the item
/// records; else its parent's Qt layout with the index, cell, stretch and alignment it has there;
/// else its parent and geometry), and its visibility. detach() takes it out; restore() (also run
/// by the destructor) puts it back.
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
    QPointer<LayoutItem> m_item;
    QSize m_itemSize;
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

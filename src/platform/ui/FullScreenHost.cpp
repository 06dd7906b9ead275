/*
 * Shows a control, and optionally a bottom widget, maximized in a dialog, and puts them back
 * afterwards. ControlPlacement records where a widget sits: in a LayoutItem, in a Qt layout with
 * its index and position data, or only by geometry. detach takes the widget out, and restore, run
 * by the destructor, returns it there. FullScreenHost::show builds the dialog, moves the widgets
 * in and runs it through the exec hook when one is set, otherwise with exec(); the placements
 * restore the widgets when show returns or throws.
 */
#include "FullScreenHost.h"

#include "LayoutControl.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedLayout>

#include <optional>

namespace mv {

namespace {

// One hook for the whole program; an empty hook makes show call exec().
FullScreenHost::ExecHook& execHook()
{
    static FullScreenHost::ExecHook hook;
    return hook;
}

} // namespace

struct ControlPlacement::LayoutPlace {
    QPointer<QLayout> layout;
    int index = -1;
    int stretch = 0;
    Qt::Alignment alignment;
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    QFormLayout::ItemRole role = QFormLayout::FieldRole;
    bool current = false; // the page shown by a stacked layout
};

ControlPlacement::ControlPlacement(QWidget* control) : m_control(control)
{
    m_parent = control->parentWidget();
    m_hadParent = m_parent != nullptr;
    m_geometry = control->geometry();
    m_hidden = control->isHidden();
    // A control held by a LayoutItem is restored through that item, together with its recorded
    // size; no Qt layout data is kept then.
    if (LayoutItem* item = LayoutItem::findForControl(control->window(), control)) {
        m_item = item;
        m_itemSize = QSize(item->controlWidth(), item->controlHeight());
        return;
    }
    QLayout* layout = m_parent ? m_parent->layout() : nullptr;
    // the control may sit in a nested layout of its parent
    std::function<QLayout*(QLayout*)> holder = [&](QLayout* l) -> QLayout* {
        if (!l)
            return nullptr;
        // Searches depth first, returning the first layout at any level that holds the control
        // directly.
        if (l->indexOf(control) >= 0)
            return l;
        for (int i = 0; i < l->count(); ++i)
            if (QLayout* found = holder(l->itemAt(i)->layout()))
                return found;
        return nullptr;
    };
    layout = holder(layout);
    // A control in no layout keeps only its parent, geometry and visibility.
    if (!layout)
        return;
    auto place = std::make_unique<LayoutPlace>();
    place->layout = layout;
    place->index = layout->indexOf(control);
    place->alignment = layout->itemAt(place->index)->alignment();
    if (auto* box = qobject_cast<QBoxLayout*>(layout))
        place->stretch = box->stretch(place->index);
    else if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->getItemPosition(place->index, &place->row, &place->column, &place->rowSpan, &place->columnSpan);
    else if (auto* form = qobject_cast<QFormLayout*>(layout))
        form->getWidgetPosition(control, &place->row, &place->role);
    else if (auto* stack = qobject_cast<QStackedLayout*>(layout))
        place->current = stack->currentWidget() == control;
    m_layout = std::move(place);
}

ControlPlacement::~ControlPlacement()
{
    restore();
}

void ControlPlacement::detach()
{
    if (m_item)
        m_item->detachControl();
    else if (m_layout && m_layout->layout)
        m_layout->layout->removeWidget(m_control);
}

void ControlPlacement::restore()
{
    if (m_restored || !m_control)
        return;
    m_restored = true;
    QWidget* c = m_control;
    // Reached when a parent was recorded yet m_parent is now null.
    if (!m_parent && m_hadParent) {
        if (c->parentWidget()) {
            // the former parent is gone: the control must not die with the dialog under its user
            c->setParent(nullptr);
            c->hide();
            c->deleteLater();
        }
        return;
    }
    c->setParent(m_parent);
    if (m_item) {
        m_item->setControl(c);
        // The item keeps the size it recorded before, not the dialog's; its layout places the
        // control again as it was.
        if (m_itemSize.isValid())
            m_item->setControlSize(m_itemSize);
        if (QLayout* l = m_item->layout())
            l->activate();
    } else if (m_layout && m_layout->layout) {
        LayoutPlace& p = *m_layout;
        if (auto* box = qobject_cast<QBoxLayout*>(p.layout))
            box->insertWidget(std::min(p.index, box->count()), c, p.stretch, p.alignment);
        else if (auto* grid = qobject_cast<QGridLayout*>(p.layout))
            grid->addWidget(c, p.row, p.column, p.rowSpan, p.columnSpan, p.alignment);
        else if (auto* form = qobject_cast<QFormLayout*>(p.layout))
            form->setWidget(p.row, p.role, c);
        else if (auto* stack = qobject_cast<QStackedLayout*>(p.layout)) {
            stack->insertWidget(std::min(p.index, stack->count()), c);
            if (p.current)
                stack->setCurrentWidget(c);
        } else {
            p.layout->addWidget(c);
            p.layout->setAlignment(c, p.alignment);
        }
        c->setGeometry(m_geometry);
    } else {
        c->setGeometry(m_geometry);
    }
    // Visibility is set last, since setParent hides a widget.
    c->setVisible(!m_hidden);
}

void FullScreenHost::setExecHook(ExecHook hook)
{
    execHook() = std::move(hook);
}

void FullScreenHost::show(QWidget* control, QWidget* bottom, const QString& title)
{
    if (!control)
        return;
    // The dialog belongs to the control's window, never to the control: the control moves into it.
    QWidget* owner = control->parentWidget() ? control->window() : nullptr;
    // Declared before the placements, so that they put the controls back before it is freed.
    std::unique_ptr<QDialog> dialog(new QDialog(owner));
    // Recorded before the dialog's layout takes the widgets, so the places kept are the original
    // ones.
    ControlPlacement grid(control);
    std::optional<ControlPlacement> other;
    if (bottom)
        other.emplace(bottom);

    QScreen* screen = control->window()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Falls back to 1024x768 only when no screen is found; the dialog starts at a third of each
    // side, for example 640x360 on a 1920x1080 screen.
    const QSize monitor = screen ? screen->geometry().size() : QSize(1024, 768);
    dialog->setWindowTitle(title);
    dialog->setMinimumSize(monitor.width() / 3, monitor.height() / 3);
    dialog->resize(monitor.width() / 3, monitor.height() / 3);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Taken out of its old layout before the dialog's layout adopts it.
    grid.detach();
    layout->addWidget(control, 1);
    control->show();
    if (other) {
        other->detach();
        auto* dock = new QVBoxLayout;
        dock->setContentsMargins(6, 6, 6, 6);
        layout->addLayout(dock);
        dock->addWidget(bottom);
        bottom->show();
    }
    // Maximized before running, so the starting size set above applies once the user restores the
    // window.
    dialog->setWindowState(Qt::WindowMaximized);
    // A hook lets the caller run the dialog in its own way instead of the modal exec().
    if (execHook())
        execHook()(*dialog);
    else
        dialog->exec();
}

} // namespace mv

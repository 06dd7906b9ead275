/*
 * Builds the layout tree. LayoutGroup arranges its children in a box layout, or as pages of a tab
 * widget when it is tabbed, and can draw a captioned frame. LayoutItem pairs a caption label with
 * one control and records that control's size across detach and re-attach. LayoutControl owns the
 * borderless root group, walks the tree to list groups and items, and batches repaints. Captions
 * flow upward: a group or item whose caption changes tells the nearest enclosing group, which
 * renames the matching tab.
 */
#include "LayoutControl.h"

#include "ImageList.h"
#include "LookAndFeel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>

#include <functional>

namespace mv {

namespace {
// Gap between a group's children, and between an item's caption and its control.
constexpr int kSpacing = 6;
// Inner padding of a bordered frame, and the LayoutControl's own margins around the root.
constexpr int kFramePadding = 8;
} // namespace

// --- LayoutGroup -----------------------------------------------------------------------------

LayoutGroup::LayoutGroup(Direction direction, QWidget* parent) : QWidget(parent), m_direction(direction)
{
    // The outer layout holds either the tab widget or the box. In a tabbed group m_box stays null,
    // and later calls check for that before using it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (direction == Direction::Tabbed) {
        m_tabs = new QTabWidget(this);
        m_tabs->setObjectName(QStringLiteral("tabs"));
        outer->addWidget(m_tabs);
        connect(m_tabs, &QTabWidget::currentChanged, this, &LayoutGroup::tabChanged);
    } else {
        m_box = new QBoxLayout(direction == Direction::Horizontal ? QBoxLayout::LeftToRight
                                                                   : QBoxLayout::TopToBottom);
        m_box->setSpacing(kSpacing);
        m_box->setContentsMargins(0, 0, 0, 0);
        outer->addLayout(m_box);
    }
    // Sets the initial frame margins for the border and caption; for a tabbed group it returns at
    // once.
    updateMargins();
}

void LayoutGroup::setCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    // a tab's page is parented to a stack inside the tab widget: find the owning group upwards
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* group = qobject_cast<LayoutGroup*>(w)) {
            // Only the first group found upwards is told. A box group ignores the message; a
            // tabbed one renames the tab that holds this group.
            group->captionChanged(this, caption);
            break;
        }
    // The top margin depends on whether a caption exists, so it is recomputed before repainting.
    updateMargins();
    update();
}

void LayoutGroup::setShowBorder(bool show)
{
    m_showBorder = show;
    updateMargins();
    update();
}

void LayoutGroup::captionChanged(QWidget* child, const QString& caption)
{
    if (m_tabs) {
        // indexOf gives -1 for a widget that is not a direct tab page, and then nothing is
        // renamed.
        const int index = m_tabs->indexOf(child);
        if (index >= 0)
            m_tabs->setTabText(index, caption);
    }
}

LayoutGroup* LayoutGroup::addGroup(Direction direction, const QString& caption, const QString& objectName)
{
    // The caption is stored directly rather than through setCaption, because the new group has no
    // parent group to tell yet; addChild passes the same caption as the tab text.
    auto* group = new LayoutGroup(direction);
    group->setObjectName(objectName);
    group->m_caption = caption;
    group->updateMargins();
    addChild(group, caption, 0);
    return group;
}

LayoutItem* LayoutGroup::addItem(const QString& caption, QWidget* control, const QString& objectName)
{
    auto* item = new LayoutItem(caption, control);
    item->setObjectName(objectName);
    addChild(item, caption, 0);
    return item;
}

void LayoutGroup::addWidget(QWidget* widget, int stretch)
{
    // In a tabbed group, a plain widget's window title becomes its tab text.
    addChild(widget, widget->windowTitle(), stretch);
}

void LayoutGroup::addStretch(int stretch)
{
    // A stretch is not recorded as a member. A tabbed group has no box, so there the call does
    // nothing.
    if (m_box)
        m_box->addStretch(stretch);
}

QList<QWidget*> LayoutGroup::members() const
{
    QList<QWidget*> out;
    // Children are held by guarded pointers, so a child deleted elsewhere reads null and is
    // skipped here, although its slot stays in the list.
    for (const auto& child : m_children)
        if (child)
            out.append(child);
    return out;
}

void LayoutGroup::addChild(QWidget* child, const QString& caption, int stretch)
{
    m_children.append(child);
    if (m_tabs) {
        // QTabWidget::addTab reparents the page itself, and the stretch has no meaning for tabs.
        m_tabs->addTab(child, caption);
        return;
    }
    child->setParent(this);
    m_box->addWidget(child, stretch);
}

int LayoutGroup::itemIndex() const
{
    return m_tabs ? m_tabs->currentIndex() : -1;
}

void LayoutGroup::setItemIndex(int index)
{
    // A non-tabbed group or an index out of range leaves the current tab as it is.
    if (m_tabs && index >= 0 && index < m_tabs->count())
        m_tabs->setCurrentIndex(index);
}

void LayoutGroup::updateMargins()
{
    if (!m_box)
        return;
    // Example: with a 16-pixel font height and a caption, the margins are 8, 20, 8, 8 (the top is
    // 16 + 4, which leaves room for the caption line); without a caption all four are 8.
    if (m_showBorder && m_direction != Direction::Tabbed) {
        const int top = m_caption.isEmpty() ? kFramePadding : fontMetrics().height() + kFramePadding / 2;
        layout()->setContentsMargins(kFramePadding, top, kFramePadding, kFramePadding);
    } else {
        layout()->setContentsMargins(0, 0, 0, 0);
    }
}

void LayoutGroup::changeEvent(QEvent* event)
{
    // A new font or style changes fontMetrics().height(), and the captioned top margin is computed
    // from it.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateMargins();
    QWidget::changeEvent(event);
}

void LayoutGroup::paintEvent(QPaintEvent*)
{
    if (!m_showBorder || m_direction == Direction::Tabbed)
        return;
    QPainter painter(this);
    const int textHeight = m_caption.isEmpty() ? 0 : fontMetrics().height();
    // a light frame with the caption on its top line
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::Mid));
    // The frame starts half a text height down, so its top edge runs through the middle of the
    // caption. The half-pixel shift puts the 1-pixel pen on whole pixels.
    painter.drawRoundedRect(QRectF(rect().adjusted(0, textHeight / 2, -1, -1)).translated(0.5, 0.5), 3, 3);
    if (textHeight) {
        const int textWidth = fontMetrics().horizontalAdvance(m_caption);
        // The caption box starts at the frame padding and is 4 pixels wider than the text; filling
        // it with the window colour cuts the frame line behind the caption.
        const QRect textRect(kFramePadding, 0, textWidth + 4, textHeight);
        painter.fillRect(textRect, palette().window());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(textRect, Qt::AlignCenter, m_caption);
    }
}

// --- LayoutItem ------------------------------------------------------------------------------

LayoutItem::LayoutItem(const QString& caption, QWidget* control, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this)), m_box(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setSpacing(kSpacing);
    m_label->setObjectName(QStringLiteral("caption"));
    m_box->addWidget(m_label);
    // The item has no parent yet, so the upward search in setCaption finds no group to tell.
    setCaption(caption);
    setControl(control);
}

QString LayoutItem::caption() const
{
    return m_label->text();
}

void LayoutItem::setCaption(const QString& caption)
{
    m_label->setText(caption);
    // An empty caption hides the label, so no spacing is left for it.
    m_label->setVisible(!caption.isEmpty());
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* group = qobject_cast<LayoutGroup*>(w)) {
            group->captionChanged(this, caption);
            break;
        }
}

void LayoutItem::setCaptionPosition(CaptionPosition position)
{
    m_captionPosition = position;
    // Top stacks the caption above the control, with the text on the label's bottom edge next to
    // the control; Left puts them side by side with the text centred vertically.
    m_box->setDirection(position == CaptionPosition::Top ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_label->setAlignment(position == CaptionPosition::Top ? Qt::AlignLeft | Qt::AlignBottom
                                                           : Qt::AlignLeft | Qt::AlignVCenter);
}

void LayoutItem::setControl(QWidget* control)
{
    if (control == m_control)
        return;
    if (!control) {
        detachControl();
        return;
    }
    if (m_control)
        detachControl();
    // a control lives in one item at a time
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget())
        if (auto* other = qobject_cast<LayoutItem*>(w)) {
            // Only the nearest enclosing item is checked, and it gives up the control only if it
            // still holds it.
            if (other->m_control == control)
                other->detachControl();
            break;
        }
    m_control = control;
    // A size recorded earlier, by setControlSize or by a previous detach, is kept. Only an empty
    // record is filled: from the current size if the control was explicitly resized, else from its
    // size hint.
    if (m_controlSize.isEmpty())
        m_controlSize = control->testAttribute(Qt::WA_Resized) ? control->size() : control->sizeHint();
    control->setParent(this);
    // Stretch 1 gives the control the space left beside or under the caption.
    m_box->addWidget(control, 1);
    m_label->setBuddy(control);
    control->show();
}

QWidget* LayoutItem::detachControl()
{
    QWidget* control = m_control;
    if (!control)
        return nullptr;
    // The size is recorded only when it is meaningful, that is, set by an explicit resize or laid
    // out in a shown item. Otherwise the earlier record stays.
    if (control->testAttribute(Qt::WA_Resized) || isVisible())
        m_controlSize = control->size();
    m_box->removeWidget(control);
    m_label->setBuddy(nullptr);
    m_control = nullptr;
    // The control is hidden first and then unparented, so it leaves as a hidden top-level widget
    // that the caller now owns.
    control->hide();
    control->setParent(nullptr);
    return control;
}

LayoutItem* LayoutItem::findForControl(const QWidget* window, const QWidget* control)
{
    if (!window || !control)
        return nullptr;
    // findChildren searches recursively, so items inside nested groups and tab pages are found
    // too. A null window or a null control gives null.
    const auto items = window->findChildren<LayoutItem*>();
    for (LayoutItem* item : items)
        if (item->control() == control)
            return item;
    return nullptr;
}

// --- LayoutControl ---------------------------------------------------------------------------

LayoutControl::LayoutControl(QWidget* parent) : QWidget(parent), m_root(new LayoutGroup(LayoutGroup::Direction::Vertical, this))
{
    m_root->setObjectName(QStringLiteral("LayoutControlGroup_Root"));
    // The root draws no frame; the LayoutControl's own 8-pixel margins surround it.
    m_root->setShowBorder(false);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(kFramePadding, kFramePadding, kFramePadding, kFramePadding);
    box->addWidget(m_root);
}

QList<LayoutGroup*> LayoutControl::groups() const
{
    QList<LayoutGroup*> out;
    // std::function lets the lambda call itself. The walk is depth-first pre-order, so a group is
    // listed before its subgroups, tab pages included.
    std::function<void(LayoutGroup*)> walk = [&](LayoutGroup* group) {
        for (QWidget* child : group->members())
            if (auto* sub = qobject_cast<LayoutGroup*>(child)) {
                out.append(sub);
                walk(sub);
            }
    };
    walk(m_root);
    return out;
}

QList<LayoutItem*> LayoutControl::items() const
{
    QList<LayoutItem*> out;
    // Groups are descended into, items are collected, and plain widgets are skipped.
    std::function<void(LayoutGroup*)> walk = [&](LayoutGroup* group) {
        for (QWidget* child : group->members()) {
            if (auto* sub = qobject_cast<LayoutGroup*>(child))
                walk(sub);
            else if (auto* item = qobject_cast<LayoutItem*>(child))
                out.append(item);
        }
    };
    walk(m_root);
    return out;
}

void LayoutControl::beginUpdate()
{
    // Nested calls count up, and only the first one disables painting. Example: begin, begin, end
    // keeps painting off; the second end turns it back on.
    if (m_updateCount++ == 0)
        setUpdatesEnabled(false);
}

void LayoutControl::endUpdate()
{
    // An unmatched end at zero does nothing, so the count never goes negative.
    if (m_updateCount > 0 && --m_updateCount == 0)
        setUpdatesEnabled(true);
}

void LayoutControl::setLookAndFeel(LookAndFeel* lookAndFeel)
{
    // Held in a guarded pointer, so lookAndFeel() reads null after that object is destroyed.
    m_lookAndFeel = lookAndFeel;
}

} // namespace mv

/*
 * Draws and drives grid cells by the display kind that GridProxyModel exposes through
 * DisplayKindRole. Text cells go entirely to QStyledItemDelegate. Picture and check-box cells get
 * the style's bare panel first, then their picture or box. checkBoxRect serves both painting and
 * editorEvent's hit test, so a click lands exactly where the box is drawn. When the model refuses
 * typed text, setModelData stores the text and the cell in mutable members and reopens the editor
 * on the next event-loop turn. setEditorData then fills the editor with that text once and clears
 * the stored cell.
 */
#include "GridCellDelegate.h"

#include "GridColumn.h"
#include "GridProxyModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPainter>
#include <QMetaProperty>
#include <QStyle>
#include <QTimer>

namespace mv {

namespace {
GridColumn::DisplayKind kindOf(const QModelIndex& index)
{
    const QVariant k = index.data(GridProxyModel::DisplayKindRole);
    // A cell without a display-kind value is treated as text.
    return k.isValid() ? GridColumn::DisplayKind(k.toInt()) : GridColumn::DisplayKind::Text;
}

// Scales down only, never up, keeping the aspect ratio, then centres the result. For example, a
// 40x40 picture in a 100x20 cell becomes 20x20 at x+40, y+0.
QRect centred(const QRect& cell, QSize size)
{
    if (size.width() > cell.width() || size.height() > cell.height())
        size.scale(cell.size(), Qt::KeepAspectRatio); // a picture too big for its row keeps its shape
    return QRect(QPoint(cell.x() + (cell.width() - size.width()) / 2, cell.y() + (cell.height() - size.height()) / 2), size);
}
} // namespace

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridColumn::DisplayKind kind = kindOf(index);
    if (kind == GridColumn::DisplayKind::Text) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // the cell's background, selection and focus, without text, picture or box
    QStyleOptionViewItem panel = opt;
    panel.text.clear();
    panel.icon = QIcon();
    panel.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration
                        | QStyleOptionViewItem::HasCheckIndicator);
    style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, widget);
    if (kind == GridColumn::DisplayKind::Picture) {
        const QPixmap picture = qvariant_cast<QPixmap>(index.data(Qt::DecorationRole));
        if (picture.isNull())
            return;
        // Using the device-independent size keeps a high-DPI pixmap from being drawn at twice its
        // size.
        const QRect target = centred(opt.rect, picture.deviceIndependentSize().toSize());
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(target, picture);
        painter->restore();
        return;
    }
    QStyleOptionViewItem box = opt;
    box.rect = checkBoxRect(opt, index);
    // The state bits are cleared and then set from CheckStateRole. A missing value reads as 0,
    // which is Unchecked, so the box is never left without a state.
    box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    switch (Qt::CheckState(index.data(Qt::CheckStateRole).toInt())) {
    case Qt::Checked: box.state |= QStyle::State_On; break;
    case Qt::PartiallyChecked: box.state |= QStyle::State_NoChange; break;
    case Qt::Unchecked: box.state |= QStyle::State_Off; break;
    }
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

// The box size comes from the style's check indicator. The box is always centred vertically and is
// placed horizontally by TextAlignmentRole, defaulting to centre. For example, with a rect from 0
// to 99, a 13-pixel box and a margin of 3, right alignment puts the box at x = 99 - 3 - 13 + 1 =
// 84.
QRect GridCellDelegate::checkBoxRect(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionViewItem box = option;
    box.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QSize size = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, widget).size();
    const QRect centre = centred(option.rect, size);
    const QVariant a = index.data(Qt::TextAlignmentRole);
    const Qt::Alignment align = a.isValid() ? Qt::Alignment(a.toInt()) : Qt::AlignHCenter;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 2;
    if (align & Qt::AlignRight)
        return QRect(QPoint(option.rect.right() - margin - size.width() + 1, centre.y()), size);
    if (align & Qt::AlignLeft)
        return QRect(QPoint(option.rect.left() + margin, centre.y()), size);
    return centre;
}

bool GridCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (kindOf(index) != GridColumn::DisplayKind::CheckBox)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const Qt::ItemFlags flags = model->flags(index);
    // Returning false for a cell that is not checkable or not enabled leaves the event to the
    // view's default handling.
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A click with another button, or one outside the box, is not consumed, so it still
        // selects or edits normally.
        if (mouse->button() != Qt::LeftButton || !checkBoxRect(option, index).contains(mouse->position().toPoint()))
            return false;
        // the press selects the row; the release turns the box; a double click only eats itself
        if (event->type() != QEvent::MouseButtonRelease)
            return event->type() == QEvent::MouseButtonDblClick;
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    // Any state other than Checked, partially checked included, becomes Checked; Checked becomes
    // Unchecked.
    const bool checked = Qt::CheckState(index.data(Qt::CheckStateRole).toInt()) == Qt::Checked;
    return model->setData(index, int(checked ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
}

QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    // Picture cells grow to fit the picture plus a 2-pixel border on each side.
    if (kindOf(index) == GridColumn::DisplayKind::Picture) {
        const QPixmap picture = qvariant_cast<QPixmap>(index.data(Qt::DecorationRole));
        if (!picture.isNull())
            hint = hint.expandedTo(picture.deviceIndependentSize().toSize() + QSize(4, 4));
    }
    return hint;
}

void GridCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The stored cell is cleared before the text is applied, so only the first reopening receives
    // it. If the editor rejects the property, the model's value is loaded instead.
    if (m_refusedIndex.isValid() && QModelIndex(m_refusedIndex) == index) {
        const QByteArray name = editor->metaObject()->userProperty().name();
        m_refusedIndex = QPersistentModelIndex();
        if (!name.isEmpty() && editor->setProperty(name.constData(), m_refusedText))
            return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QByteArray name = editor->metaObject()->userProperty().name();
    // Editors without a user property take the default path and are never reopened.
    if (name.isEmpty()) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QVariant typed = editor->property(name.constData());
    // the model has already said why (through the guard); what was typed waits in the cell
    if (model->setData(index, typed, Qt::EditRole) || typed.metaType().id() != QMetaType::QString)
        return;
    // Reopening needs the view that owns this delegate; without one, the refused text is dropped.
    auto* view = qobject_cast<QAbstractItemView*>(parent());
    if (!view)
        return;
    m_refusedIndex = index;
    m_refusedText = typed.toString();
    // The timer defers reopening until the current editor has closed. The lambda gives up, and
    // forgets the text, if the cell is gone, has since been superseded, or is no longer editable.
    QTimer::singleShot(0, view, [this, view, cell = QPersistentModelIndex(index)] {
        if (!cell.isValid() || m_refusedIndex != cell || !(cell.flags() & Qt::ItemIsEditable)) {
            m_refusedIndex = QPersistentModelIndex();
            return;
        }
        view->setCurrentIndex(cell);
        view->edit(cell);
    });
}

} // namespace mv

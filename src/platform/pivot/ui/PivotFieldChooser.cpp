/*
 * A list widget of the pivot's hidden fields that is both a drag source and a drop target for
 * field buttons. rebuild fills it from the model. startDrag sends the field mime data the area
 * bars read, and a field dropped in from elsewhere is hidden through the grid. The list never
 * moves its own items; changes come back through the grid's rebuild when the model's fields
 * change.
 */
#include "PivotFieldChooser.h"

#include "Guard.h"
#include "PivotAreaBar.h"
#include "PivotGrid.h"
#include "PivotModel.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>

namespace mv {

PivotFieldChooser::PivotFieldChooser(PivotGrid* grid, QWidget* parent) : QListWidget(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("pivotFieldChooser"));
    setDragEnabled(true);
    setAcceptDrops(true);
    // No drop indicator is shown, since a drop hides the field rather than placing an item.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void PivotFieldChooser::rebuild()
{
    clear();
    const PivotModel& model = *m_grid->model();
    for (int i = 0; i < model.fieldCount(); ++i) {
        if (model.field(i).visible)
            continue;
        auto* item = new QListWidgetItem(model.field(i).caption, this);
        item->setData(Qt::UserRole, i);
    }
}

// Replaces the default drag so that the data is the field index as decimal text under the pivot
// mime type, with the caption as plain text.
void PivotFieldChooser::startDrag(Qt::DropActions)
{
    QListWidgetItem* item = currentItem();
    if (!item)
        return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(PivotFieldMimeType), QByteArray::number(item->data(Qt::UserRole).toInt()));
    mime->setText(item->text());
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void PivotFieldChooser::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags started by this list are refused, so its items can't be reordered or dropped onto the
    // list itself.
    if (event->source() != this && pivotFieldOfDrop(event->mimeData(), *m_grid->model()) >= 0)
        event->acceptProposedAction();
}

void PivotFieldChooser::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() != this && pivotFieldOfDrop(event->mimeData(), *m_grid->model()) >= 0)
        event->acceptProposedAction();
}

void PivotFieldChooser::dropEvent(QDropEvent* event)
{
    const int field = pivotFieldOfDrop(event->mimeData(), *m_grid->model());
    if (event->source() == this || field < 0)
        return;
    event->acceptProposedAction();
    // Going through the grid rather than the model makes the hide emit fieldPosChanged.
    runGuarded([&] { m_grid->userHideField(field); });
}

void PivotFieldChooser::contextMenuEvent(QContextMenuEvent* event)
{
    QListWidgetItem* item = itemAt(event->pos());
    if (!item)
        return;
    QMenu menu(this);
    addPivotFieldMenuActions(menu, m_grid, item->data(Qt::UserRole).toInt());
    menu.exec(event->globalPos());
}

} // namespace mv

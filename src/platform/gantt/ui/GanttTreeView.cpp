/*
 * Keeps the tree's current event across model resets by remembering its id just before the reset
 * and finding its row again afterwards. It also lets callers commit and close an open editor, or
 * move to a row while keeping the current column.
 */
#include "GanttTreeView.h"

#include "GanttDelegate.h"
#include "GanttStorage.h"
#include "GanttTreeModel.h"
#include "FieldValue.h"

namespace mv::gantt {

GanttTreeView::GanttTreeView(QWidget* parent) : QTreeView(parent) {}

void GanttTreeView::setModel(QAbstractItemModel* model)
{
    QTreeView::setModel(model);
    auto* gantt = qobject_cast<GanttTreeModel*>(model);
    if (!gantt)
        return;
    // Runs while the old rows are still valid, because after the reset the old index no longer
    // names the event.
    connect(gantt, &QAbstractItemModel::modelAboutToBeReset, this, [this, gantt] {
        GanttEvent* e = gantt->eventAt(currentIndex());
        m_keptId = e ? e->id() : QVariant();
        m_keptColumn = currentIndex().isValid() ? currentIndex().column() : 0;
    });
    connect(gantt, &QAbstractItemModel::modelReset, this, [this, gantt] {
        if (!m_keptId.isValid() || !gantt->storage())
            return;
        GanttStorage& s = *gantt->storage();
        // Scans from the last row, so if two rows share the id the lower one becomes current. With
        // no match, the current index stays as the reset left it.
        for (int row = s.eventCount() - 1; row >= 0; --row)
            if (data::fieldvalue::equal(s.ordered(row)->id(), m_keptId)) {
                setCurrentIndex(gantt->index(row, m_keptColumn));
                break;
            }
        m_keptId = QVariant();
    });
}

void GanttTreeView::postEditor()
{
    if (!isEditing())
        return;
    auto* delegate = qobject_cast<GanttDelegate*>(itemDelegate());
    QWidget* editor = delegate ? delegate->activeEditor() : nullptr;
    if (!editor)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void GanttTreeView::focusRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(model()->index(row, column));
    scrollTo(currentIndex());
}

} // namespace mv::gantt

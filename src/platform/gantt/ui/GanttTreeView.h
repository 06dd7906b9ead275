#pragma once
// The tree of the Gantt's tree browser: a flat QTreeView over GanttTreeModel that can post its
// open editor on request and keeps its current event across resets of the model.

#include <QPointer>
#include <QTreeView>
#include <QVariant>

namespace mv::gantt {

class GanttTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit GanttTreeView(QWidget* parent = nullptr);

    bool isEditing() const { return state() == EditingState; }
    /// Writes the open editor's value into the model and closes it.
    void postEditor();
    /// Focuses the row (and keeps the current column).
    void focusRow(int row);
    void setModel(QAbstractItemModel* model) override;

private:
    QVariant m_keptId;
    int m_keptColumn = 0;
};

} // namespace mv::gantt

#pragma once
// The list of the pivot's hidden fields. An item dragged into an area bar shows its field
// there; a field button dropped on the list hides its field.

#include <QListWidget>

namespace mv {

class PivotGrid;

class PivotFieldChooser : public QListWidget {
    Q_OBJECT
public:
    explicit PivotFieldChooser(PivotGrid* grid, QWidget* parent = nullptr);
    /// Rebuilds the list from the model's hidden fields; each item carries its field index (Qt::UserRole).
    void rebuild();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    PivotGrid* m_grid;
};

} // namespace mv

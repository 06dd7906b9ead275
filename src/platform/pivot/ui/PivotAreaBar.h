#pragma once
// One area of a pivot as a bar of field buttons in their order. A button dragged away carries
// its field's index (mime type "application/x-mv-pivot-field"); a bar takes a drop at the place
// between the buttons nearest the drop. A button's context menu moves the field to another area
// or hides it; a click opens its filter of values (PivotFilterPopup).

#include "PivotField.h"

#include <QFrame>
#include <QPushButton>

class QHBoxLayout;
class QLabel;
class QMenu;
class QMimeData;

namespace mv {

class PivotGrid;
class PivotModel;

/// The mime type of a dragged field; the data is its index as decimal text.
inline constexpr const char* PivotFieldMimeType = "application/x-mv-pivot-field";

class PivotFieldButton : public QPushButton {
    Q_OBJECT
public:
    PivotFieldButton(PivotGrid* grid, int field, QWidget* parent);
    int field() const { return m_field; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    PivotGrid* m_grid;
    int m_field;
    QPoint m_pressPos;
};

class PivotAreaBar : public QFrame {
    Q_OBJECT
public:
    PivotAreaBar(PivotGrid* grid, PivotArea area, QWidget* parent);
    PivotArea area() const { return m_area; }
    /// Rebuilds the buttons from the model's order.
    void rebuild();
    QList<PivotFieldButton*> buttons() const;
    /// The place a drop at `pos` (bar coordinates) takes.
    int dropIndexAt(const QPoint& pos) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    PivotGrid* m_grid;
    PivotArea m_area;
    QHBoxLayout* m_layout;
    QLabel* m_hint;
};

/// Builds the move/hide menu of a field (shared by the buttons and the chooser).
void addPivotFieldMenuActions(QMenu& menu, PivotGrid* grid, int field);
/// The field a drag carries; -1 when it carries none of the model's.
int pivotFieldOfDrop(const QMimeData* mime, const PivotModel& model);

} // namespace mv

#pragma once
// Hooks through which whoever owns a spreadsheet takes part in drawing and editing its cells,
// without the widget knowing what the cells mean. The widget holds them without owning them.

#include <QColor>
#include <QStringList>

class QPainter;
class QRect;

namespace mv::sheet {

struct Cell;

/// Where a hook is called: the sheet, the cell's position and the cell (null when missing).
struct CellContext {
    int sheet = 0;
    int row = 0;
    int col = 0;
    const Cell* cell = nullptr;
    QColor background; ///< the cell's background, invalid for none
};

/// Draws over a cell after its background and text, for every cell painted.
class CellPaintHook {
public:
    virtual ~CellPaintHook() = default;
    virtual void paintCell(QPainter& painter, const QRect& rect, const CellContext& cell) = 0;
};

/// Asked when editing of a cell begins: true turns the editor into a list of `items`
/// (`editable`: the user may also type a text of his own).
class CellComboHook {
public:
    virtual ~CellComboHook() = default;
    virtual bool comboForCell(const CellContext& cell, QStringList& items, bool& editable) = 0;
};

} // namespace mv::sheet

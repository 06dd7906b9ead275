#pragma once
// One undo step over cells of a sheet: each cell's state before and after (a missing cell is
// none). redo() puts the after states, undo() the before states, in one workbook update.

#include "Workbook.h"

#include <QUndoCommand>

#include <optional>
#include <vector>

namespace mv::sheet {

class CellsCommand : public QUndoCommand {
public:
    struct Change {
        int row;
        int col;
        std::optional<Cell> before;
        std::optional<Cell> after;
    };
    CellsCommand(Workbook* book, int sheet, std::vector<Change> changes, const QString& text);

    void redo() override;
    void undo() override;

    /// A change of the cell's content to `text`, styles kept; empty when it changes nothing.
    static std::optional<Change> textChange(const Sheet& sheet, int row, int col, const QString& text);

private:
    void apply(bool after);

    Workbook* m_book;
    int m_sheet;
    std::vector<Change> m_changes;
};

} // namespace mv::sheet

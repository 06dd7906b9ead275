/*
 * Puts recorded cell states onto a sheet for undo and redo, and builds the change that replaces
 * one cell's text.
 */
#include "CellsCommand.h"

namespace mv::sheet {

CellsCommand::CellsCommand(Workbook* book, int sheet, std::vector<Change> changes, const QString& text)
    : QUndoCommand(text), m_book(book), m_sheet(sheet), m_changes(std::move(changes))
{
}

void CellsCommand::redo()
{
    apply(true);
}

void CellsCommand::undo()
{
    apply(false);
}

void CellsCommand::apply(bool after)
{
    // A sheet index past the workbook's end makes the step do nothing.
    if (m_sheet >= m_book->sheetCount())
        return;
    Sheet& sheet = m_book->sheet(m_sheet);
    const bool batch = m_changes.size() > 1;
    if (batch)
        m_book->beginUpdate();
    for (const Change& c : m_changes) {
        const std::optional<Cell>& state = after ? c.after : c.before;
        sheet.putCell(c.row, c.col, state ? &*state : nullptr);
    }
    if (batch)
        m_book->endUpdate();
}

std::optional<CellsCommand::Change> CellsCommand::textChange(const Sheet& sheet, int row, int col, const QString& text)
{
    const Cell* now = sheet.cell(row, col);
    if (!now && text.isEmpty())
        return std::nullopt;
    if (now && now->text == text)
        return std::nullopt;
    // An existing cell is copied into both states so its styles survive; a missing one gets a
    // default cell, e.g. typing "x" into an empty cell records none before and a cell with text
    // "x" after.
    Change c{row, col, now ? std::optional<Cell>(*now) : std::nullopt, now ? *now : Cell{}};
    c.after->text = text;
    c.after->value = text.isEmpty() ? QVariant() : QVariant(text);
    return c;
}

} // namespace mv::sheet

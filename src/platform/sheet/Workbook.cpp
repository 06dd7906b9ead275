/*
 * Keeps a workbook's sheets and turns each Sheet edit into a Workbook signal. A Sheet stores its
 * cells in a hash keyed by Sheet::key and tracks the highest row and column used. The mutators
 * shown go through createCell or remove, then touched, which calls Workbook::notify through the
 * sheet's owner pointer. notify finds the sheet's index and either emits sheetChanged for that one
 * cell or, between beginUpdate and endUpdate, records the index so that endUpdate emits one
 * whole-sheet signal per changed sheet. Structural changes set m_structureDirty and, inside a
 * batch, wait for endUpdate, which then emits only structureChanged.
 */
#include "Workbook.h"

#include "CellText.h"
#include "Exceptions.h"

namespace mv::sheet {

const Cell* Sheet::cell(int row, int col) const
{
    // Looked up without inserting, so a missing cell stays missing and the extent is untouched.
    auto it = m_cells.constFind(key(row, col));
    return it == m_cells.constEnd() ? nullptr : &*it;
}

QString Sheet::text(int row, int col) const
{
    const Cell* c = cell(row, col);
    return c ? c->text : QString();
}

Cell& Sheet::createCell(int row, int col)
{
    // The extent grows on every call, even when the cell already existed; operator[] inserts a
    // default Cell for a new key.
    Q_ASSERT(row >= 0 && col >= 0 && row < maxRows && col < maxColumns);
    Cell& c = m_cells[key(row, col)];
    m_lastRow = std::max(m_lastRow, row);
    m_lastCol = std::max(m_lastCol, col);
    return c;
}

void Sheet::setValue(int row, int col, const QVariant& value)
{
    Cell& c = createCell(row, col);
    c.value = value;
    c.text = cellText(value);
    touched(row, col);
}

void Sheet::setText(int row, int col, const QString& text)
{
    Cell& c = createCell(row, col);
    // An empty text leaves an invalid value, the same as a cell that is only styled.
    c.value = text.isEmpty() ? QVariant() : QVariant(text);
    c.text = text;
    touched(row, col);
}

void Sheet::putCell(int row, int col, const Cell* cell)
{
    if (cell) {
        createCell(row, col) = *cell;
    } else if (m_cells.remove(key(row, col)) && (row == m_lastRow || col == m_lastCol)) {
        recomputeExtent();
    }
    // Announced even when nothing was removed, so an undo step is reported either way.
    touched(row, col);
}

void Sheet::setBold(int row, int col, bool bold)
{
    createCell(row, col).bold = bold;
    touched(row, col);
}

void Sheet::setFontColor(int row, int col, const QColor& color)
{
    createCell(row, col).fontColor = color;
    touched(row, col);
}

void Sheet::setBackground(int row, int col, const QColor& color)
{
    createCell(row, col).background = color;
    touched(row, col);
}

void Sheet::clear()
{
    m_cells.clear();
    m_lastRow = m_lastCol = -1;
    // -1, -1 reaches notify and becomes sheetChanged(i, -1, -1, -1, -1), the whole-sheet form.
    touched(-1, -1);
}

void Sheet::setFirstRowFrozen(bool frozen)
{
    m_firstRowFrozen = frozen;
    touched(-1, -1);
}

void Sheet::touched(int row, int col)
{
    if (m_owner)
        m_owner->notify(this, row, col);
}

void Sheet::recomputeExtent()
{
    // A full scan over the hash, linear in the number of cells; an empty sheet ends with both at
    // -1.
    m_lastRow = m_lastCol = -1;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        m_lastRow = std::max(m_lastRow, rowOf(it.key()));
        m_lastCol = std::max(m_lastCol, colOf(it.key()));
    }
}

Workbook::Workbook(QObject* parent) : QObject(parent)
{
    // Starts with one sheet named by clear's default; the structureChanged emitted here reaches no
    // slot yet.
    clear();
}

Workbook::~Workbook() = default;

int Workbook::indexOf(const QString& name) const
{
    // A linear search; the case-insensitive compare makes "Plan1" and "PLAN1" the same name.
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i]->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int Workbook::indexOf(const Sheet* sheet) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].get() == sheet)
            return int(i);
    return -1;
}

Sheet* Workbook::sheetByName(const QString& name)
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : m_sheets[size_t(i)].get();
}

Sheet& Workbook::addSheet(const QString& name)
{
    // A taken name is refused before any sheet is created, so the list is unchanged on throw.
    if (indexOf(name) >= 0)
        throw EListError(QStringLiteral("Já existe uma planilha com o nome %1").arg(name));
    m_sheets.push_back(std::unique_ptr<Sheet>(new Sheet(this, name)));
    m_structureDirty = true;
    if (!m_updating) {
        m_structureDirty = false;
        Q_EMIT structureChanged();
    }
    return *m_sheets.back();
}

void Workbook::renameSheet(int index, const QString& name)
{
    const int other = indexOf(name);
    // The sheet's own index is excluded, so renaming a sheet to a case variant of its own name
    // passes; m_sheets.at then throws on a bad index before anything changes.
    if (other >= 0 && other != index)
        throw EListError(QStringLiteral("Já existe uma planilha com o nome %1").arg(name));
    m_sheets.at(size_t(index))->m_name = name;
    // Emitted at once, even inside a beginUpdate batch.
    Q_EMIT sheetRenamed(index);
}

void Workbook::setActiveIndex(int index)
{
    // Out-of-range or unchanged indexes are ignored, and no signal fires.
    if (index < 0 || index >= sheetCount() || index == m_active)
        return;
    m_active = index;
    Q_EMIT activeChanged(index);
}

void Workbook::clear(const QString& firstSheetName)
{
    m_sheets.clear();
    m_sheets.push_back(std::unique_ptr<Sheet>(new Sheet(this, firstSheetName)));
    m_active = 0;
    // Pending per-sheet indexes referred to sheets that are now gone.
    m_dirty.clear();
    m_structureDirty = true;
    if (!m_updating) {
        m_structureDirty = false;
        Q_EMIT structureChanged();
    }
}

void Workbook::replaceWith(Workbook& other)
{
    if (&other == this)
        return;
    // Sheets move by pointer; each owner pointer is rewritten so later edits notify this workbook
    // instead of the other.
    m_sheets = std::move(other.m_sheets);
    for (auto& s : m_sheets)
        s->m_owner = this;
    // Clamped so an out-of-range active index in the other still lands on one of the moved sheets.
    m_active = std::clamp(other.m_active, 0, sheetCount() - 1);
    // A moved-from vector is in an unspecified state, so it is emptied before other.clear() gives
    // the other a fresh single sheet and its own structureChanged.
    other.m_sheets.clear();
    other.clear();
    m_dirty.clear();
    m_structureDirty = true;
    if (!m_updating) {
        m_structureDirty = false;
        Q_EMIT structureChanged();
    }
}

void Workbook::beginUpdate()
{
    ++m_updating;
}

void Workbook::endUpdate()
{
    Q_ASSERT(m_updating > 0);
    // Nested batches only count down; the signals fire when the outermost batch ends.
    if (--m_updating > 0)
        return;
    if (m_structureDirty) {
        m_structureDirty = false;
        // A structure change covers every sheet, so the per-sheet list is dropped.
        m_dirty.clear();
        Q_EMIT structureChanged();
        return;
    }
    // The list is taken out before emitting, so a slot that makes new changes starts from an empty
    // list.
    const QList<int> dirty = std::exchange(m_dirty, {});
    for (int i : dirty)
        Q_EMIT sheetChanged(i, -1, -1, -1, -1);
}

void Workbook::notify(const Sheet* sheet, int row, int col)
{
    // A sheet this workbook does not hold is ignored.
    const int i = indexOf(sheet);
    if (i < 0)
        return;
    if (m_updating) {
        // Each sheet index is recorded once, however many of its cells changed.
        if (!m_dirty.contains(i))
            m_dirty << i;
        return;
    }
    Q_EMIT sheetChanged(i, row, col, row, col);
}

} // namespace mv::sheet

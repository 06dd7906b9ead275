/*
 * Mirrors a Workbook into one SheetView per sheet, held in a QStackedWidget with a matching tab in
 * a QTabBar, and rebuilds all of them whenever the workbook's structure changes. The Workbook
 * holds the active sheet: a tab click sets its active index, and its activeChanged signal moves
 * the tabs and the stack. User edits (typing, paste, clear, replace) become CellsCommand changes
 * computed against the active sheet and pushed on the QUndoStack. Each index change of that stack
 * emits contentChanged. Files are chosen through a FileNameAsker and read or written by
 * readWorkbook and writeWorkbook.
 */
#include "SpreadsheetWidget.h"

#include "BusyIndicator.h"
#include "CellsCommand.h"
#include "ClipboardText.h"
#include "FindReplaceDialog.h"
#include "SheetFiles.h"
#include "SheetModel.h"
#include "SheetView.h"
#include "Workbook.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace mv::sheet {

namespace {

// The pattern *.xls* accepts .xls, .xlsx and any other extension that starts with xls.
const QString openFilter = QStringLiteral("XLSX? files (*.xls*)");
const QString exportFilter = QStringLiteral("Pasta de trabalho do Excel (*.xlsx);;Pasta de trabalho do Excel 97-2003 (*.xls)");

// Used when no asker has been set; it passes an empty directory, so the dialogs open at their
// default location.
class DialogAsker : public FileNameAsker {
public:
    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
    }
};

// Example: cell "Total 10" with text "total" and matchCase off matches as a substring, but not
// with wholeCell set.
bool matches(const QString& cell, const QString& text, FindOptions o)
{
    const Qt::CaseSensitivity cs = o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return o.wholeCell ? cell.compare(text, cs) == 0 : cell.contains(text, cs);
}

// With wholeCell the whole text becomes `by`; otherwise every occurrence is replaced, e.g. "aXa"
// with "a" to "b" gives "bXb".
QString replaced(const QString& cell, const QString& text, const QString& by, FindOptions o)
{
    if (o.wholeCell)
        return by;
    QString out = cell;
    return out.replace(text, by, o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

} // namespace

SpreadsheetWidget::SpreadsheetWidget(QWidget* parent)
    : QWidget(parent), m_book(new Workbook(this)), m_tabs(new QTabBar(this)), m_stack(new QStackedWidget(this)),
      m_undo(new QUndoStack(this))
{
    setObjectName(QStringLiteral("SpreadsheetWidget"));
    m_tabs->setObjectName(QStringLiteral("sheetTabs"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setMovable(false);
    m_tabs->setTabsClosable(false);
    m_tabs->setExpanding(false);
    m_tabs->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack, 1);
    auto* tabsRow = new QHBoxLayout;
    tabsRow->addWidget(m_tabs);
    tabsRow->addStretch(1);
    layout->addLayout(tabsRow);

    // Removing and adding tabs during rebuildViews fires currentChanged. The m_rebuilding guard
    // keeps those intermediate indexes out of the workbook, and -1 arrives when no tab is left.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_rebuilding && index >= 0)
            m_book->setActiveIndex(index);
    });
    connect(m_book, &Workbook::activeChanged, this, &SpreadsheetWidget::onActiveChanged);
    connect(m_book, &Workbook::structureChanged, this, &SpreadsheetWidget::rebuildViews);
    connect(m_book, &Workbook::sheetRenamed, this, [this](int index) { m_tabs->setTabText(index, m_book->sheet(index).name()); });
    // Only sheetChanged with a negative firstRow resyncs the frozen row, and the view is changed
    // only when its state differs from the sheet's.
    connect(m_book, &Workbook::sheetChanged, this, [this](int index, int firstRow) {
        // a frozen row set on the model shows on the view
        if (firstRow < 0)
            if (SheetView* v = view(index); v && v->firstRowFrozen() != m_book->sheet(index).firstRowFrozen())
                v->setFirstRowFrozen(m_book->sheet(index).firstRowFrozen());
    });
    // every step pushed, undone or redone changes content
    connect(m_undo, &QUndoStack::indexChanged, this, [this] { Q_EMIT contentChanged(); });
    // Builds the views for the sheets the new workbook already holds.
    rebuildViews();
}

SpreadsheetWidget::~SpreadsheetWidget() = default;

// Each view is repainted as well, so the new hook's painting shows at once.
void SpreadsheetWidget::setCellPaintHook(CellPaintHook* hook)
{
    m_paintHook = hook;
    update();
    for (int i = 0; i < m_stack->count(); ++i)
        m_stack->widget(i)->update();
}

void SpreadsheetWidget::setCellComboHook(CellComboHook* hook)
{
    m_comboHook = hook;
}

SheetView* SpreadsheetWidget::currentView() const
{
    return qobject_cast<SheetView*>(m_stack->currentWidget());
}

SheetView* SpreadsheetWidget::view(int sheet) const
{
    return qobject_cast<SheetView*>(m_stack->widget(sheet));
}

// Stack position must equal sheet index, because view(int) and the tab indexes rely on it. Views
// are deleted front to back, and each one takes its model along.
void SpreadsheetWidget::rebuildViews()
{
    m_rebuilding = true;
    m_undo->clear(); // steps name sheets by index
    while (m_stack->count() > 0) {
        QWidget* w = m_stack->widget(0);
        m_stack->removeWidget(w);
        delete w;
    }
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (int i = 0; i < m_book->sheetCount(); ++i) {
        auto* model = new SheetModel(m_book, i, this);
        auto* v = new SheetView(this, model, m_stack);
        model->setParent(v);
        v->applyZoom(m_zoom, font());
        v->setFirstRowFrozen(m_book->sheet(i).firstRowFrozen());
        m_stack->addWidget(v);
        m_tabs->addTab(m_book->sheet(i).name());
    }
    // m_rebuilding is still true here, so this tab change does not write back into the workbook.
    m_tabs->setCurrentIndex(m_book->activeIndex());
    m_stack->setCurrentIndex(m_book->activeIndex());
    m_rebuilding = false;
}

void SpreadsheetWidget::onActiveChanged(int index)
{
    m_tabs->setCurrentIndex(index);
    m_stack->setCurrentIndex(index);
}

// An empty path means the user gave up; errors from load propagate to the caller.
bool SpreadsheetWidget::openWithDialog()
{
    DialogAsker fallback;
    FileNameAsker* asker = m_asker ? m_asker : &fallback;
    const QString path = asker->openFileName(this, QStringLiteral("Abrir"), openFilter);
    if (path.isEmpty())
        return false;
    load(path);
    return true;
}

bool SpreadsheetWidget::exportWithDialog()
{
    DialogAsker fallback;
    FileNameAsker* asker = m_asker ? m_asker : &fallback;
    QString path = asker->saveFileName(this, QStringLiteral("Exportar"), exportFilter);
    if (path.isEmpty())
        return false;
    // The suffix is lower-cased first, so "Book.XLS" is kept as is, while "report.csv" becomes
    // "report.csv.xlsx".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != u"xls" && suffix != u"xlsx")
        path += QStringLiteral(".xlsx");
    writeWorkbook(*m_book, path);
    return true;
}

// Reading goes into a local Workbook, so a read that fails leaves m_book untouched. The history is
// cleared because its steps refer to the old content.
void SpreadsheetWidget::load(const QString& path)
{
    Workbook loaded;
    readWorkbook(path, loaded);
    m_book->replaceWith(loaded);
    m_undo->clear();
    Q_EMIT contentChanged();
}

// QUndoStack::push runs the command's redo, which applies the change to the workbook.
bool SpreadsheetWidget::push(CellsCommand* command)
{
    m_undo->push(command);
    return true;
}

// Coordinates outside the sheet limits are ignored. An empty optional from textChange means
// nothing would change, and then no step is pushed.
void SpreadsheetWidget::setCellTextByUser(int row, int col, const QString& text)
{
    if (row < 0 || col < 0 || row >= maxRows || col >= maxColumns)
        return;
    const int sheet = m_book->activeIndex();
    auto change = CellsCommand::textChange(m_book->sheet(sheet), row, col, text);
    if (!change)
        return;
    std::vector<CellsCommand::Change> changes;
    changes.push_back(std::move(*change));
    push(new CellsCommand(m_book, sheet, std::move(changes), QStringLiteral("Digitar")));
}

// Falls back to the current cell when nothing is selected. The pairs are sorted by row, then
// column, so the first entry is the leftmost cell of the top row.
QList<std::pair<int, int>> SpreadsheetWidget::selectedCells() const
{
    QList<std::pair<int, int>> cells;
    SheetView* v = currentView();
    if (!v)
        return cells;
    for (const QModelIndex& i : v->selectionModel()->selectedIndexes())
        cells.append({i.row(), i.column()});
    if (cells.isEmpty() && v->currentIndex().isValid())
        cells.append({v->currentIndex().row(), v->currentIndex().column()});
    std::sort(cells.begin(), cells.end());
    return cells;
}

void SpreadsheetWidget::copy()
{
    const auto cells = selectedCells();
    if (cells.isEmpty())
        return;
    // Copies the bounding rectangle, so gaps in a non-contiguous selection come along. Example:
    // (1,1) and (3,4) give a grid of 3 rows by 4 columns.
    int top = cells.first().first, bottom = top, left = cells.first().second, right = left;
    for (const auto& [r, c] : cells) {
        top = std::min(top, r);
        bottom = std::max(bottom, r);
        left = std::min(left, c);
        right = std::max(right, c);
    }
    const Sheet& sheet = m_book->activeSheet();
    QList<QStringList> rows;
    for (int r = top; r <= bottom; ++r) {
        QStringList row;
        for (int c = left; c <= right; ++c)
            row << sheet.text(r, c);
        rows << row;
    }
    QApplication::clipboard()->setText(toTabSeparated(rows));
}

// Only cells whose text would actually change produce a Change; with none, no step is pushed.
void SpreadsheetWidget::clearSelectedCells()
{
    const int sheet = m_book->activeIndex();
    std::vector<CellsCommand::Change> changes;
    for (const auto& [r, c] : selectedCells())
        if (auto change = CellsCommand::textChange(m_book->sheet(sheet), r, c, QString()))
            changes.push_back(std::move(*change));
    if (!changes.empty())
        push(new CellsCommand(m_book, sheet, std::move(changes), QStringLiteral("Limpar")));
}

// The clipboard is filled before the cells are emptied; only the clearing is an undo step.
void SpreadsheetWidget::cut()
{
    copy();
    clearSelectedCells();
}

// The top row comes from the first sorted cell, and the left column is the minimum over all cells.
// Example: (2,5) and (3,1) give top 2, left 1. An empty list means the current index is invalid,
// and its row of -1 is raised to 0. Values past the sheet limits are dropped.
void SpreadsheetWidget::paste()
{
    SheetView* v = currentView();
    if (!v)
        return;
    const auto rows = fromTabSeparated(QApplication::clipboard()->text());
    if (rows.isEmpty())
        return;
    QModelIndex at = v->currentIndex();
    const auto cells = selectedCells();
    const int top = cells.isEmpty() ? std::max(0, at.row()) : cells.first().first;
    int left = cells.isEmpty() ? std::max(0, at.column()) : cells.first().second;
    for (const auto& cell : cells)
        left = std::min(left, cell.second);
    const int sheet = m_book->activeIndex();
    const Sheet& s = m_book->sheet(sheet);
    std::vector<CellsCommand::Change> changes;
    for (qsizetype r = 0; r < rows.size() && top + r < maxRows; ++r)
        for (qsizetype c = 0; c < rows[r].size() && left + c < maxColumns; ++c)
            if (auto change = CellsCommand::textChange(s, top + int(r), left + int(c), rows[r][c]))
                changes.push_back(std::move(*change));
    if (!changes.empty())
        push(new CellsCommand(m_book, sheet, std::move(changes), QStringLiteral("Colar")));
}

void SpreadsheetWidget::undo()
{
    m_undo->undo();
}

void SpreadsheetWidget::redo()
{
    m_undo->redo();
}

void SpreadsheetWidget::clearUndo()
{
    m_undo->clear();
}

// Tracks the smallest matching key after the current cell and the smallest matching key overall,
// which is used to wrap around. Example: matches at keys 5, 9 and 12 with the current cell at 9
// give 12; at 12 they wrap to 5. Only cells stored in the sheet are searched.
bool SpreadsheetWidget::findNext(const QString& text, FindOptions options)
{
    SheetView* v = currentView();
    if (!v || text.isEmpty())
        return false;
    const Sheet& sheet = m_book->activeSheet();
    const QModelIndex current = v->currentIndex();
    const quint64 from = current.isValid() ? Sheet::key(current.row(), current.column()) : 0;
    const bool hasFrom = current.isValid();
    // keys order cells row by row
    std::optional<quint64> after;
    std::optional<quint64> first;
    for (auto it = sheet.cells().cbegin(); it != sheet.cells().cend(); ++it) {
        if (!matches(it->text, text, options))
            continue;
        const quint64 k = it.key();
        if (!first || k < *first)
            first = k;
        if ((!hasFrom || k > from) && (!after || k < *after))
            after = k;
    }
    const std::optional<quint64> hit = after ? after : first;
    if (!hit)
        return false;
    const QModelIndex index = v->model()->index(Sheet::rowOf(*hit), Sheet::colOf(*hit));
    v->setCurrentIndex(index);
    v->scrollTo(index);
    return true;
}

// A replacement is its own undo step through setCellTextByUser. The result is true if either a
// replacement or a move happened.
bool SpreadsheetWidget::replaceCurrent(const QString& text, const QString& replacement, FindOptions options)
{
    SheetView* v = currentView();
    if (!v || text.isEmpty())
        return false;
    const QModelIndex current = v->currentIndex();
    bool done = false;
    if (current.isValid()) {
        const QString now = m_book->activeSheet().text(current.row(), current.column());
        if (matches(now, text, options)) {
            setCellTextByUser(current.row(), current.column(), replaced(now, text, replacement, options));
            done = true;
        }
    }
    const bool next = findNext(text, options);
    return done || next;
}

// A change that leaves the text as it was is dropped by textChange, so the returned count is the
// number of cells really changed.
int SpreadsheetWidget::replaceAll(const QString& text, const QString& replacement, FindOptions options)
{
    if (text.isEmpty())
        return 0;
    const int sheet = m_book->activeIndex();
    const Sheet& s = m_book->sheet(sheet);
    std::map<quint64, QString> targets; // in row order, for a stable step
    for (auto it = s.cells().cbegin(); it != s.cells().cend(); ++it)
        if (matches(it->text, text, options))
            targets.emplace(it.key(), replaced(it->text, text, replacement, options));
    std::vector<CellsCommand::Change> changes;
    for (const auto& [k, t] : targets)
        if (auto change = CellsCommand::textChange(s, Sheet::rowOf(k), Sheet::colOf(k), t))
            changes.push_back(std::move(*change));
    const int n = int(changes.size());
    if (n > 0)
        push(new CellsCommand(m_book, sheet, std::move(changes), QStringLiteral("Substituir")));
    return n;
}

// Created on first use; the QPointer turns null if the dialog is deleted, and the next call then
// builds a new one.
void SpreadsheetWidget::showFindReplace()
{
    if (!m_findDialog)
        m_findDialog = new FindReplaceDialog(this);
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

FindReplaceDialog* SpreadsheetWidget::findReplaceDialog() const
{
    return m_findDialog;
}

// Example: 5 becomes 10 and 1000 becomes 400. A value equal to the current zoom after clamping
// emits nothing.
void SpreadsheetWidget::setZoom(int percent)
{
    percent = std::clamp(percent, 10, 400);
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    for (int i = 0; i < m_stack->count(); ++i)
        if (SheetView* v = view(i))
            v->applyZoom(m_zoom, font());
    Q_EMIT zoomChanged(m_zoom);
}

// The overlay is built on the first call only; later calls just show or hide it and start or stop
// its busy indicator.
void SpreadsheetWidget::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    if (!m_overlay) {
        m_overlay = new Veil(QColor(255, 255, 255, 160), this);
        m_overlay->setObjectName(QStringLiteral("lockOverlay"));
        auto* layout = new QVBoxLayout(m_overlay);
        layout->addStretch(1);
        auto* label = new QLabel(QStringLiteral("Aguarde..."), m_overlay);
        label->setObjectName(QStringLiteral("lblAguarde"));
        label->setAlignment(Qt::AlignCenter);
        QFont f = label->font();
        f.setPointSizeF(f.pointSizeF() * 1.5);
        f.setBold(true);
        label->setFont(f);
        layout->addWidget(label);
        auto* busy = new BusyIndicator(m_overlay);
        busy->setObjectName(QStringLiteral("busyIndicator"));
        layout->addWidget(busy, 0, Qt::AlignHCenter);
        layout->addStretch(1);
    }
    // Disabling the stack and the tabs blocks input even where the overlay does not cover.
    m_stack->setEnabled(!locked);
    m_tabs->setEnabled(!locked);
    auto* busy = m_overlay->findChild<BusyIndicator*>();
    if (locked) {
        // The overlay is sized to the whole widget and raised above the stack and the tabs before
        // it is shown.
        m_overlay->setGeometry(rect());
        m_overlay->show();
        m_overlay->raise();
        busy->start();
    } else {
        busy->stop();
        m_overlay->hide();
    }
}

// Keeps the overlay the size of the widget even while hidden, so it fits when next shown.
void SpreadsheetWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

} // namespace mv::sheet

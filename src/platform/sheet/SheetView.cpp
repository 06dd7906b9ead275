/*
 * Table view of one sheet with an optional frozen first row, which is a second QTableView laid
 * over the top of this one. The overlay shares the model, selection model, edit triggers and
 * column widths, and follows horizontal scrolling; setFirstRowFrozen shows it and
 * updateFrozenGeometry keeps it over the header and row 0. Scrolling, cursor moves and editing are
 * adjusted so other rows never sit under it and row 0 is edited where it is visible. Clipboard,
 * delete and undo keys go to the owning SpreadsheetWidget.
 */
#include "SheetView.h"

#include "SheetDelegate.h"
#include "SheetModel.h"
#include "SpreadsheetWidget.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace mv::sheet {

namespace {
constexpr int baseColumnWidth = 80;
constexpr int baseRowHeight = 22;
}

SheetView::SheetView(SpreadsheetWidget* owner, SheetModel* model, QWidget* parent)
    : QTableView(parent), m_owner(owner), m_model(model), m_frozen(new QTableView(this))
{
    setObjectName(QStringLiteral("sheetView"));
    setModel(model);
    setItemDelegate(new SheetDelegate(owner, model->sheetIndex(), this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Vertical scrolling moves by whole rows, the step scrollTo takes when pulling a row out from
    // under the overlay.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    m_frozen->setObjectName(QStringLiteral("frozenRowView"));
    m_frozen->setModel(model);
    m_frozen->setItemDelegate(new SheetDelegate(owner, model->sheetIndex(), m_frozen));
    // Sharing the selection model makes the current cell and the selection one in both views,
    // which the currentChanged handler below relies on.
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setEditTriggers(editTriggers());
    m_frozen->setSelectionMode(selectionMode());
    m_frozen->setFocusPolicy(Qt::StrongFocus);
    m_frozen->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->setWordWrap(false);
    m_frozen->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    m_frozen->hide();

    // the overlay follows the main view's columns and horizontal scrolling
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        m_frozen->setColumnWidth(col, size);
    });
    // The scroll bars are synced both ways; setting a value a bar already has emits nothing, so
    // the pair does not loop.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_frozen->horizontalScrollBar(), &QScrollBar::setValue);
    connect(m_frozen->horizontalScrollBar(), &QScrollBar::valueChanged, horizontalScrollBar(), &QScrollBar::setValue);
    // the first row is edited in the overlay that shows it, every other row in the main view
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!m_isFrozen || !current.isValid())
            return;
        // Focus moves to the view showing the new current cell, but only away from the other view,
        // so focus held elsewhere is left alone.
        QTableView* owner = current.row() == 0 ? m_frozen : static_cast<QTableView*>(this);
        QTableView* other = owner == m_frozen ? static_cast<QTableView*>(this) : m_frozen;
        if (other->hasFocus())
            owner->setFocus();
    });
    connect(verticalHeader(), &QHeaderView::geometriesChanged, this, &SheetView::updateFrozenGeometry);
    connect(horizontalHeader(), &QHeaderView::geometriesChanged, this, &SheetView::updateFrozenGeometry);
}

void SheetView::setFirstRowFrozen(bool frozen)
{
    m_isFrozen = frozen;
    m_frozen->setVisible(frozen);
    if (frozen) {
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_frozen->setColumnWidth(c, columnWidth(c));
        updateFrozenGeometry();
        m_frozen->raise();
    }
}

void SheetView::applyZoom(int percent, const QFont& base)
{
    QFont f = base;
    // Fonts sized in pixels report no point size; e.g. 10 pt at 150% becomes 15 pt, 12 px becomes
    // 18 px, and a pixel size that scales to 0 is kept at 1.
    if (base.pointSizeF() > 0)
        f.setPointSizeF(base.pointSizeF() * percent / 100.0);
    else
        f.setPixelSize(std::max(1, base.pixelSize() * percent / 100));
    for (QTableView* v : {static_cast<QTableView*>(this), m_frozen}) {
        v->setFont(f);
        v->horizontalHeader()->setFont(f);
        v->verticalHeader()->setFont(f);
        // E.g. 50% gives 40-pixel columns and 11-pixel rows; at 5% columns stop at 8 and rows at
        // 6.
        const int width = std::max(8, baseColumnWidth * percent / 100);
        const int height = std::max(6, baseRowHeight * percent / 100);
        v->horizontalHeader()->setMinimumSectionSize(std::min(width, 8));
        v->verticalHeader()->setMinimumSectionSize(std::min(height, 6));
        v->horizontalHeader()->setDefaultSectionSize(width);
        v->verticalHeader()->setDefaultSectionSize(height);
        // Every column is reset to the zoomed default, so widths the user set are replaced.
        for (int c = 0; c < m_model->columnCount(); ++c)
            v->setColumnWidth(c, width);
    }
    m_model->setBaseFont(f);
    updateFrozenGeometry();
}

void SheetView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // rows other than the first must not hide under the overlay
    QTableView::scrollTo(index, hint);
    if (m_isFrozen && index.row() > 0) {
        // Steps back one row at a time until the target's top is below the first row's height,
        // clear of the overlay, or the view is at the top.
        while (visualRect(index).top() < rowHeight(0) && verticalScrollBar()->value() > 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    }
}

void SheetView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    updateFrozenGeometry();
}

QModelIndex SheetView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    // Moving up or a page up can leave the new row under the overlay; scrolling to it here applies
    // the correction above.
    if (m_isFrozen && next.isValid() && next.row() > 0 && (action == MoveUp || action == MovePageUp))
        scrollTo(next);
    return next;
}

void SheetView::keyPressEvent(QKeyEvent* event)
{
    // Delete empties the selected cells, as cut does without the clipboard
    if (state() != EditingState) {
        // the clipboard and undo keys work on the whole selection, as the ribbon's actions do
        const std::pair<QKeySequence::StandardKey, void (SpreadsheetWidget::*)()> keys[] = {
            {QKeySequence::Delete, &SpreadsheetWidget::clearSelectedCells}, {QKeySequence::Copy, &SpreadsheetWidget::copy},
            {QKeySequence::Cut, &SpreadsheetWidget::cut}, {QKeySequence::Paste, &SpreadsheetWidget::paste},
            {QKeySequence::Undo, &SpreadsheetWidget::undo}, {QKeySequence::Redo, &SpreadsheetWidget::redo}};
        // Outside an editor the first matching key runs the widget's action and the event stops
        // here; while editing, these keys go to the editor.
        for (const auto& [key, action] : keys) {
            if (event->matches(key)) {
                (m_owner->*action)();
                event->accept();
                return;
            }
        }
    }
    QTableView::keyPressEvent(event);
}

bool SheetView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // the first row lies under the overlay: its editor opens there, where it can be seen
    const bool userTrigger = trigger == DoubleClicked || trigger == EditKeyPressed || trigger == AnyKeyPressed;
    // Only user triggers the view has enabled are redirected; other edits of row 0 take the main
    // view's path.
    if (m_isFrozen && index.isValid() && index.row() == 0 && userTrigger && (editTriggers() & trigger)) {
        m_frozen->setFocus();
        m_frozen->edit(index);
        QWidget* editor = m_frozen->indexWidget(index);
        // The key that started editing is replayed into the editor, or its focus proxy, so the
        // typed character is not lost.
        if (editor && event && event->type() == QEvent::KeyPress && trigger == AnyKeyPressed)
            QCoreApplication::sendEvent(editor->focusProxy() ? editor->focusProxy() : editor, event);
        return editor != nullptr;
    }
    return QTableView::edit(index, trigger, event);
}

void SheetView::updateFrozenGeometry()
{
    if (!m_isFrozen)
        return;
    // Matching the row header's width lines the overlay's columns up with the main view's.
    m_frozen->verticalHeader()->setFixedWidth(verticalHeader()->width());
    m_frozen->setRowHeight(0, rowHeight(0));
    // Inside the frame, the overlay spans the viewport and row header in width, and the header
    // plus the first row in height.
    m_frozen->setGeometry(frameWidth(), frameWidth(), viewport()->width() + verticalHeader()->width(),
                          horizontalHeader()->height() + rowHeight(0));
    m_frozen->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
}

} // namespace mv::sheet

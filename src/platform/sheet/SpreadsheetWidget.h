#pragma once
// The spreadsheet: one table view per sheet of a Workbook (frozen first row as an overlay),
// sheet tabs the user can switch but not add, remove or rename, undo and redo, tab-separated
// clipboard text, find and replace, zoom and a locked state showing "Aguarde...".
//
// contentChanged() is emitted for every change of cell content the user makes: typing, paste,
// cut, undo, redo and replace (not for changes made to the Workbook directly, nor for styles).

#include "CellHooks.h"

#include <QPointer>
#include <QWidget>

class QTabBar;
class QStackedWidget;
class QUndoStack;

namespace mv::sheet {

class Workbook;
class SheetView;
class FindReplaceDialog;
class CellsCommand;

/// The seam through which the widget asks for file names; tests answer it by script.
class FileNameAsker {
public:
    virtual ~FileNameAsker() = default;
    /// Empty when the user gave up.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
};

struct FindOptions {
    bool matchCase = false;
    bool wholeCell = false; ///< the cell's whole text, not a part of it
};

class SpreadsheetWidget : public QWidget {
    Q_OBJECT
public:
    explicit SpreadsheetWidget(QWidget* parent = nullptr);
    ~SpreadsheetWidget() override;

    Workbook& workbook() { return *m_book; }
    const Workbook& workbook() const { return *m_book; }

    void setCellPaintHook(CellPaintHook* hook);
    void setCellComboHook(CellComboHook* hook);
    CellPaintHook* cellPaintHook() const { return m_paintHook; }
    CellComboHook* cellComboHook() const { return m_comboHook; }

    /// Null: a QFileDialog. Not owned.
    void setFileNameAsker(FileNameAsker* asker) { m_asker = asker; }
    /// Asks for a file ("XLSX? files (*.xls*)") and loads it; false when none was chosen.
    /// A file that cannot be read raises ESheetFileError and leaves the workbook as it was.
    bool openWithDialog();
    /// Asks for a name and writes .xls when it ends so, .xlsx otherwise; false when none was given.
    bool exportWithDialog();
    /// Loads a file (ESheetFileError on failure, nothing changed); the undo history is dropped.
    void load(const QString& path);

    /// The view of the active sheet (and of one sheet by index).
    SheetView* currentView() const;
    SheetView* view(int sheet) const;
    QTabBar* tabBar() const { return m_tabs; }
    QUndoStack* undoStack() const { return m_undo; }

    /// Tab-separated texts of the selection's bounding rectangle on the clipboard.
    void copy();
    /// Copy, then empty the selected cells (styles stay); one undo step.
    void cut();
    /// The clipboard's tab-separated text from the current cell on; one undo step.
    void paste();
    /// Empties the selected cells (the Delete key); one undo step.
    void clearSelectedCells();
    void undo();
    void redo();
    void clearUndo();

    /// Moves the current cell to the next cell (row by row, wrapping) of the active sheet whose
    /// text holds `text`; false when there is none.
    bool findNext(const QString& text, FindOptions options = {});
    /// Replaces `text` in the current cell when it holds it; then finds the next one.
    bool replaceCurrent(const QString& text, const QString& replacement, FindOptions options = {});
    /// Every occurrence in the active sheet, as one undo step; the number of cells changed.
    int replaceAll(const QString& text, const QString& replacement, FindOptions options = {});
    /// The find-and-replace dialog ("Procurar e substituir").
    void showFindReplace();
    FindReplaceDialog* findReplaceDialog() const;

    /// Percent, 10 to 400.
    int zoom() const { return m_zoom; }
    void setZoom(int percent);

    /// Locked: no input, and an overlay showing "Aguarde...".
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }

    /// A cell's content as the user sets it (typing goes through here): one undo step.
    void setCellTextByUser(int row, int col, const QString& text);

Q_SIGNALS:
    void contentChanged();
    void zoomChanged(int percent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class SheetView;
    void rebuildViews();
    void onActiveChanged(int index);
    /// Pushes the step when it changes anything; true then.
    bool push(CellsCommand* command);
    QList<std::pair<int, int>> selectedCells() const;

    Workbook* m_book;
    QTabBar* m_tabs;
    QStackedWidget* m_stack;
    QUndoStack* m_undo;
    QWidget* m_overlay = nullptr;
    QPointer<FindReplaceDialog> m_findDialog;
    bool m_rebuilding = false;
    CellPaintHook* m_paintHook = nullptr;
    CellComboHook* m_comboHook = nullptr;
    FileNameAsker* m_asker = nullptr;
    int m_zoom = 100;
    bool m_locked = false;
};

} // namespace mv::sheet

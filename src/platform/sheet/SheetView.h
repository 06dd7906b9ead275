#pragma once
// The view of one sheet: a table with lettered columns and, when the sheet's first row is
// frozen, a second view on the same model and selection laid over the top that shows row 0
// and follows the horizontal scrolling.

#include <QTableView>

namespace mv::sheet {

class SheetModel;
class SpreadsheetWidget;

class SheetView : public QTableView {
    Q_OBJECT
public:
    SheetView(SpreadsheetWidget* owner, SheetModel* model, QWidget* parent = nullptr);

    SheetModel* sheetModel() const { return m_model; }
    /// The overlay showing the frozen first row (hidden when the row is not frozen).
    QTableView* frozenView() const { return m_frozen; }
    void setFirstRowFrozen(bool frozen);
    bool firstRowFrozen() const { return m_isFrozen; }
    /// Font and section sizes for a zoom in percent.
    void applyZoom(int percent, const QFont& base);

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    void updateFrozenGeometry();

    SpreadsheetWidget* m_owner;
    SheetModel* m_model;
    QTableView* m_frozen;
    bool m_isFrozen = false;
};

} // namespace mv::sheet

#pragma once
// The pivot grid: area bars of field buttons (filter, data, column, row) above a table of the
// visible cells whose row and column headers show the nested values of the model's header
// trees. Field buttons are dragged between the bars and to the field chooser (the list of hidden
// fields), or moved through their context menu; after every move the user makes the grid emits
// fieldPosChanged(). Moves made through the model in code emit nothing.
//
// Use: PivotGrid grid; grid.model()->setDataSet(ds); grid.model()->addField(...); ...
// connect(&grid, &PivotGrid::fieldPosChanged, ...); grid.storeLayout()/restoreLayout().

#include "PivotField.h"

#include <QByteArray>
#include <QWidget>

class QTableView;
class QToolButton;

namespace mv {

class PivotModel;
class PivotTableModel;
class PivotHeaderView;
class PivotAreaBar;
class PivotFieldChooser;

class PivotGrid : public QWidget {
    Q_OBJECT
public:
    explicit PivotGrid(QWidget* parent = nullptr);
    ~PivotGrid() override;

    PivotModel* model() const { return m_model; }
    /// The table of visible cells and its model (one row per row line, one column per column line).
    QTableView* tableView() const { return m_table; }
    PivotTableModel* tableModel() const { return m_tableModel; }
    PivotHeaderView* rowHeader() const;
    PivotHeaderView* columnHeader() const;
    PivotAreaBar* areaBar(PivotArea area) const;
    PivotFieldChooser* fieldChooser() const { return m_chooser; }

    /// Shows or hides the column area's field buttons (the column headers stay).
    void setColumnFieldHeadersVisible(bool visible);
    bool columnFieldHeadersVisible() const;
    /// Width of the grand-total column and of the row headers' grand-total cell.
    void setGrandTotalWidth(int width);
    int grandTotalWidth() const { return m_grandTotalWidth; }
    void setFieldChooserVisible(bool visible);
    bool fieldChooserVisible() const;
    /// The button beside the bars that shows and hides the field chooser ("Campos").
    QToolButton* fieldChooserButton() const { return m_chooserButton; }

    /// The model's arrangement (PivotModel::storeLayout / restoreLayout).
    QByteArray storeLayout() const;
    bool restoreLayout(const QByteArray& layout);

    /// A move the user asked for (a drop, the chooser, a menu): applies it and emits fieldPosChanged.
    void userMoveField(int field, PivotArea area, int areaIndex);
    void userHideField(int field);

Q_SIGNALS:
    /// After every field move the user made.
    void fieldPosChanged();

private:
    void rebuildBars();
    void applyWidths();

    PivotModel* m_model = nullptr;
    PivotTableModel* m_tableModel = nullptr;
    QTableView* m_table = nullptr;
    PivotAreaBar* m_bars[4] = {};
    PivotFieldChooser* m_chooser = nullptr;
    QToolButton* m_chooserButton = nullptr;
    int m_grandTotalWidth = 200;
};

} // namespace mv

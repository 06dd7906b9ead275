#pragma once
// The visible cells of a pivot as a table: one row per row line, one column per column line.
// Cells are read from the pivot only when a view asks for them (cellReads counts them).

#include "PivotModel.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace mv {

class PivotTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// The line of a header section (PivotLine as a pointer, for the header views).
    static constexpr int LineRole = Qt::UserRole + 1;
    /// A cell's value as the model summed it.
    static constexpr int ValueRole = Qt::UserRole + 2;

    explicit PivotTableModel(PivotModel* pivot, QObject* parent = nullptr);

    PivotModel* pivot() const { return m_pivot; }
    const PivotLine& rowLine(int row) const;
    const PivotLine& columnLine(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// Cells read for display since the last reset (a view reads only what it paints).
    qint64 cellReads() const { return m_cellReads; }
    void resetCellReads() { m_cellReads = 0; }

private:
    QPointer<PivotModel> m_pivot;
    mutable qint64 m_cellReads = 0;
};

} // namespace mv

#pragma once
// The tree browser's model: one row per event of the storage (a flat list), one column per
// GanttColumn. It follows the storage's signals; edits go to the column's setValue.

#include <QAbstractTableModel>
#include <memory>
#include <vector>

namespace mv::gantt {

class GanttColumn;
class GanttEvent;
class GanttStorage;

class GanttTreeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GanttTreeModel(QObject* parent = nullptr);
    ~GanttTreeModel() override;

    void setStorage(GanttStorage* storage);
    GanttStorage* storage() const { return m_storage; }

    /// Takes the column; it is shown after the others.
    GanttColumn* addColumn(std::unique_ptr<GanttColumn> column);
    void clearColumns();
    int columnCountTotal() const { return int(m_columns.size()); }
    GanttColumn* column(int index) const { return m_columns[std::size_t(index)].get(); }
    GanttEvent* eventAt(const QModelIndex& index) const;
    /// Rows never have children here; kept as the hook a grouped tree would fill.
    bool nodeHasChildren(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void columnHeaderChanged(const GanttColumn& column);

Q_SIGNALS:
    void columnWidthChanged(int column, int width);
    void columnVisibilityChanged(int column, bool visible);

private:
    GanttStorage* m_storage = nullptr;
    std::vector<std::unique_ptr<GanttColumn>> m_columns;
    std::vector<QMetaObject::Connection> m_connections;
    quint64 m_orderVersion = 0;
};

} // namespace mv::gantt

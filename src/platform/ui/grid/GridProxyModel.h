#pragma once
// The layer between a table view and its dataset model: the find panel's text (every searched
// column, case-insensitive), the view's filter condition, column captions and read-only columns.
// With no text and no condition it passes rows through without reading them. It also sorts
// the rows it shows by one or more columns, on request only: the dataset keeps its own order.
// Columns shown as pictures or check boxes get their decoration and check state here, and
// formatted cells their colours.

#include "FilterExpression.h"

#include <QCollator>
#include <QSortFilterProxyModel>
#include <QVector>
#include <functional>
#include <optional>
#include <vector>

namespace mv {
namespace data {
class DataSetModel;
}

class GridProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    enum Role {
        DisplayKindRole = Qt::UserRole + 64, ///< cell: int(GridColumn::DisplayKind) of its column
    };

    explicit GridProxyModel(QObject* parent = nullptr);

    void setFindText(const QString& text);
    const QString& findText() const { return m_findText; }
    /// Source columns the find text is looked for in.
    void setSearchedColumns(QVector<int> columns);

    /// A filter condition in the dataset's filter language, bound to the model's fields
    /// (case-insensitive). Throws as FilterExpression::parse does; empty switches it off.
    void setCondition(const QString& text);
    QString condition() const { return m_condition.text(); }

    /// Per source column: header caption (empty = the model's) and whether cells may be edited.
    std::function<QString(int sourceColumn)> captionOf;
    std::function<bool(int sourceColumn)> editableColumn;
    /// A source row shown whatever the find text and condition say (the row being inserted).
    std::function<bool(int sourceRow)> alwaysShown;
    /// Row indicator text of a source row (vertical header).
    std::function<QString(int sourceRow)> indicatorOf;
    /// What a source column's cells add for a role (decoration, check state, display kind, and
    /// the text and alignment of check boxes); an invalid value leaves the source's.
    std::function<QVariant(const QModelIndex& sourceIndex, int role)> cellData;
    /// Whether a source column's check boxes take clicks (ItemIsUserCheckable).
    std::function<bool(int sourceColumn)> checkableColumn;
    /// A check box was set to `state` (setData with CheckStateRole); true when stored.
    std::function<bool(const QModelIndex& sourceIndex, Qt::CheckState state)> checkChanged;
    /// Whether a source column has cells of its own for cellData; unset asks cellData of every cell.
    /// Its answers are kept per column until ownedCellsChanged() or a change of the source's columns.
    std::function<bool(int sourceColumn)> ownsCells;
    /// What ownsCells answers may have changed (a column's kind, the formatting rules).
    void ownedCellsChanged() { m_owned.clear(); }

    struct SortKey {
        int column = -1; ///< source column
        Qt::SortOrder order = Qt::AscendingOrder;
    };
    /// Sorts the shown rows by these keys, the first one first (texts in the user's collation,
    /// nulls first, equal rows in the dataset's order); an empty list shows the dataset's order.
    /// The rows are sorted when this is called and when the source is reset; rows added or
    /// changed since keep their place until then.
    void setSortKeys(QList<SortKey> keys);
    const QList<SortKey>& sortKeys() const { return m_sortKeys; }

    void setSourceModel(QAbstractItemModel* model) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // The sort keys' values of every source row, read once per sort.
    struct SortColumn {
        std::vector<QVariant> values;
        std::vector<std::optional<QCollatorSortKey>> texts;
    };
    void buildSortCache() const;
    int compareRows(int left, int right) const;

    QList<SortKey> m_sortKeys;
    const data::DataSetModel* m_dataset = nullptr; ///< the source when it is a dataset model (its roles are known)
    mutable std::vector<SortColumn> m_sortCache;
    mutable bool m_sortCacheValid = false;
    QList<QMetaObject::Connection> m_sourceConnections;
    bool ownedColumn(int column) const
    {
        // A view asks several roles of every cell it paints; the answer is the column's.
        if (column >= 0 && size_t(column) < m_owned.size() && m_owned[size_t(column)] >= 0)
            return m_owned[size_t(column)] == 1;
        return askOwnedColumn(column);
    }
    bool askOwnedColumn(int column) const;
    bool passesThrough() const
    {
        return m_reshaping == 0 && m_sortKeys.isEmpty() && sortColumn() < 0 && m_findText.isEmpty()
               && m_condition.isEmpty();
    }
    int m_reshaping = 0; ///< changes being announced
    mutable std::vector<signed char> m_owned; ///< per source column: ownsCells' answer, -1 not asked yet
    QString m_findText;
    QVector<int> m_searched;
    data::FilterExpression m_condition;
};

} // namespace mv

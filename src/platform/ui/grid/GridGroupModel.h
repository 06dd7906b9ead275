#pragma once
// Groups the rows of a flat model by the values of one of its columns: the top-level rows are
// the groups, in ascending order of value (nulls first), each with the source rows of its value
// below it in source order. It holds only row numbers: the groups are built in one pass over the
// group column when the source changes, and cells are read from the source when asked.

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <vector>

namespace mv {

class GridGroupModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit GridGroupModel(QObject* parent = nullptr);

    /// The flat model to group; null detaches (no rows, no signals followed).
    void setSourceModel(QAbstractItemModel* model);
    QAbstractItemModel* sourceModel() const { return m_source.data(); }
    /// The source column whose values make the groups; -1: no groups, no rows.
    void setGroupColumn(int sourceColumn);
    int groupColumn() const { return m_groupColumn; }
    /// The role the group values are read with (Qt::EditRole unless set).
    void setValueRole(int role);
    /// The column whose cell shows a group row's text (the view's first shown column); a group
    /// row's other cells are empty.
    void setTextColumn(int column);
    int textColumn() const { return m_textColumn; }
    /// The caption in front of the value in group rows (empty: the group column's header).
    void setGroupCaption(const QString& caption);

    int groupCount() const { return int(m_groups.size()); }
    /// Rows of a group; 0 for an index out of range.
    int groupSize(int group) const;
    /// The value of a group (read with the value role from its first row); null out of range.
    QVariant groupValue(int group) const;
    /// "Caption: value (n records)", the value as the group's first row displays it.
    QString groupText(int group) const;
    QModelIndex groupIndex(int group, int column = 0) const;
    bool isGroupRow(const QModelIndex& index) const;
    /// The group of a group row or of a data row; -1 for the root.
    int groupOf(const QModelIndex& index) const;

    /// The source row of a data row; -1 for group rows and invalid indexes.
    int sourceRowOf(const QModelIndex& index) const;
    /// The data row showing a source row; invalid when the row is in no group.
    QModelIndex indexOfSourceRow(int sourceRow, int column = 0) const;
    /// Data rows counted in group order (group rows left out) and back; -1 when out of range.
    int sourceRowAt(int position) const;
    int positionOfSourceRow(int sourceRow) const;
    /// Data rows, as many as the source has.
    int dataRowCount() const { return int(m_order.size()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    /// The groups were built anew (after the model's reset); `newRows` is true when the source
    /// itself was reset (another list), false when its rows changed or moved.
    void regrouped(bool newRows);

private:
    struct Group {
        int firstPosition = 0; ///< in m_order
        int size = 0;
    };
    void rebuild(bool newRows);
    void build();
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    QModelIndex sourceIndex(const QModelIndex& index) const;

    QPointer<QAbstractItemModel> m_source;
    QList<QMetaObject::Connection> m_connections;
    int m_groupColumn = -1;
    int m_valueRole = Qt::EditRole;
    int m_textColumn = 0;
    QString m_caption;
    std::vector<Group> m_groups;
    std::vector<int> m_order;       ///< source rows in group order
    std::vector<int> m_positionOf;  ///< per source row: its place in m_order
    std::vector<int> m_groupOfPosition;
};

} // namespace mv

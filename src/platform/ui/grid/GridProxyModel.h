#pragma once
// The layer between a table view and its dataset model: the find panel's text (every searched
// column, case-insensitive), the view's filter condition, column captions and read-only columns.
// With no text and no condition it passes rows through without reading them.

#include "FilterExpression.h"

#include <QSortFilterProxyModel>
#include <QVector>
#include <functional>

namespace mv {

class GridProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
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

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_findText;
    QVector<int> m_searched;
    data::FilterExpression m_condition;
};

} // namespace mv

#include "GridProxyModel.h"

#include "DataSetModel.h"
#include "DataSet.h"
#include "DataSource.h"

namespace mv {

namespace {
class ModelRow : public data::RowAccessor {
public:
    ModelRow(const QAbstractItemModel& model, int row) : m_model(model), m_row(row) {}
    QVariant value(int column) const override
    {
        return m_model.index(m_row, column).data(data::DataSetModel::ValueRole);
    }

private:
    const QAbstractItemModel& m_model;
    int m_row;
};
} // namespace

GridProxyModel::GridProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Values change under the view while the user edits; a row must not vanish mid-edit.
    setDynamicSortFilter(false);
}

void GridProxyModel::setFindText(const QString& text)
{
    if (text == m_findText)
        return;
    m_findText = text;
    invalidateFilter();
}

void GridProxyModel::setSearchedColumns(QVector<int> columns)
{
    if (columns == m_searched)
        return;
    m_searched = std::move(columns);
    if (!m_findText.isEmpty()) {
            invalidateFilter();
    }
}

void GridProxyModel::setCondition(const QString& text)
{
    data::FilterExpression compiled;
    if (!text.trimmed().isEmpty()) {
        const QAbstractItemModel* m = sourceModel();
        auto resolver = [m](QStringView name) -> std::optional<data::FilterExpression::BoundField> {
            for (int c = 0; m && c < m->columnCount(); ++c)
                if (m->headerData(c, Qt::Horizontal, data::DataSetModel::FieldNameRole)
                        .toString()
                        .compare(name, Qt::CaseInsensitive)
                    == 0)
                    return data::FilterExpression::BoundField{
                        c, data::FieldType(m->headerData(c, Qt::Horizontal, data::DataSetModel::FieldTypeRole).toInt())};
            return std::nullopt;
        };
        data::FilterOptions options;
        options.caseInsensitive = true;
        compiled = data::FilterExpression::parse(text, resolver, options);
    }
    m_condition = compiled;
    invalidateFilter();
}

bool GridProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_findText.isEmpty() && m_condition.isEmpty())
        return true;
    if (alwaysShown && alwaysShown(sourceRow))
        return true;
    const QAbstractItemModel* m = sourceModel();
    if (!m_condition.isEmpty() && !m_condition.matches(ModelRow(*m, sourceRow)))
        return false;
    if (m_findText.isEmpty())
        return true;
    for (int c : m_searched)
        if (m->index(sourceRow, c, sourceParent).data(Qt::DisplayRole).toString().contains(m_findText, Qt::CaseInsensitive))
            return true;
    return false;
}

QVariant GridProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && captionOf) {
        const QString caption = captionOf(section);
        if (!caption.isEmpty())
            return caption;
    }
    if (orientation == Qt::Vertical && indicatorOf) {
        if (role == Qt::DisplayRole) {
            const QModelIndex source = mapToSource(index(section, 0));
            return indicatorOf(source.isValid() ? source.row() : -1);
        }
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return QVariant();
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridProxyModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
    if (index.isValid() && editableColumn && !editableColumn(mapToSource(index).column()))
        f &= ~Qt::ItemIsEditable;
    return f;
}

} // namespace mv

/*
 * Sits between a grid view and its source model, filtering rows by a find text over chosen columns
 * and by a compiled filter condition. Rows are sorted by a list of keys whose values and collation
 * keys are cached per key column and rebuilt lazily in lessThan after any source change. Optional
 * callbacks can take over cells, captions, row indicators, edit and check flags, and check
 * changes. When the source is a DataSetModel, data() answers most roles without going through the
 * base proxy. Setting a new source drops the sort keys and all caches.
 */
#include "GridProxyModel.h"

#include "DataSetModel.h"
#include "DataSet.h"
#include "DataSource.h"

#include <QApplication>
#include <QStyle>

namespace mv {

namespace {
// Lets a filter expression read a source row's values by column through the ValueRole.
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
    // The find text and the condition both match without regard to case.
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Values change under the view while the user edits; a row must not vanish mid-edit.
    setDynamicSortFilter(false);
    // While the proxy announces a change its mapping is half made: rows are then mapped as Qt does.
    const auto begin = [this] { ++m_reshaping; };
    const auto end = [this] { --m_reshaping; };
    connect(this, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
    connect(this, &QAbstractItemModel::rowsInserted, this, end);
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
    connect(this, &QAbstractItemModel::rowsRemoved, this, end);
    connect(this, &QAbstractItemModel::rowsAboutToBeMoved, this, begin);
    connect(this, &QAbstractItemModel::rowsMoved, this, end);
    connect(this, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
    connect(this, &QAbstractItemModel::layoutChanged, this, end);
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, begin);
    connect(this, &QAbstractItemModel::modelReset, this, end);
}

void GridProxyModel::setFindText(const QString& text)
{
    // Setting the same text again does not re-filter.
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
    // Without a find text the searched columns do not affect the filter, so nothing is re-run.
    if (!m_findText.isEmpty()) {
            invalidateFilter();
    }
}

void GridProxyModel::setCondition(const QString& text)
{
    data::FilterExpression compiled;
    if (!text.trimmed().isEmpty()) {
        const QAbstractItemModel* m = sourceModel();
        // Field names are matched without regard to case against the header's field-name role. The
        // match binds the column and its field type; a name with no column yields nullopt.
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
    // The expression is built in a local first, so m_condition changes only after parse has
    // returned.
    m_condition = compiled;
    invalidateFilter();
}

bool GridProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // With no find text and no condition, every row passes.
    if (m_findText.isEmpty() && m_condition.isEmpty())
        return true;
    // Rows named by alwaysShown bypass both the condition and the find text.
    if (alwaysShown && alwaysShown(sourceRow))
        return true;
    const QAbstractItemModel* m = sourceModel();
    if (!m_condition.isEmpty() && !m_condition.matches(ModelRow(*m, sourceRow)))
        return false;
    if (m_findText.isEmpty())
        return true;
    // A row matches when any searched column's display text contains the find text, ignoring case;
    // "ab" matches "Cab". With no searched columns, only alwaysShown rows remain.
    for (int c : m_searched)
        if (m->index(sourceRow, c, sourceParent).data(Qt::DisplayRole).toString().contains(m_findText, Qt::CaseInsensitive))
            return true;
    return false;
}

void GridProxyModel::setSourceModel(QAbstractItemModel* model)
{
    for (const auto& c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    m_sortCacheValid = false;
    m_owned.clear();
    m_sortKeys.clear(); // another source is another list
    m_sortCache.clear();
    QSortFilterProxyModel::setSourceModel(model);
    m_dataset = qobject_cast<const data::DataSetModel*>(model);
    // The base class's sort column is reset so that the new source starts unsorted.
    if (sortColumn() >= 0)
        QSortFilterProxyModel::sort(-1);
    if (!model)
        return;
    // Any change makes the values read for sorting stale; they are read again only when rows
    // are sorted next. Connected to the announcements too, which come before the proxy's own
    // handling of a change.
    const auto stale = [this] { m_sortCacheValid = false; };
    // the columns owned are asked again of other columns
    const auto columnsChanged = [this] { m_owned.clear(); };
    // Connected before the reset handler further down, so the ownership answers are cleared before
    // that handler re-sorts.
    m_sourceConnections << connect(model, &QAbstractItemModel::modelReset, this, columnsChanged)
                        << connect(model, &QAbstractItemModel::columnsInserted, this, columnsChanged)
                        << connect(model, &QAbstractItemModel::columnsRemoved, this, columnsChanged)
                        << connect(model, &QAbstractItemModel::columnsMoved, this, columnsChanged)
                        << connect(model, &QAbstractItemModel::layoutChanged, this, columnsChanged)
                        << connect(model, &QAbstractItemModel::headerDataChanged, this, columnsChanged);
    m_sourceConnections << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, stale)
                        << connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, stale)
                        << connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, stale)
                        << connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, stale)
                        << connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, stale)
                        << connect(model, &QAbstractItemModel::dataChanged, this, stale);
    // a source whose columns went away cannot be sorted by them (a closed one has none for now)
    m_sourceConnections << connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // This runs after the base class's own reset handling, which it connected first. For
        // example, keys on columns 2 and 7 over a source that now has 5 columns keep only column 2
        // and re-sort. Keys stay unchanged while the source has no columns at all.
        if (sourceModel()->columnCount() == 0)
            return;
        QList<SortKey> kept;
        for (const SortKey& k : std::as_const(m_sortKeys))
            if (k.column < sourceModel()->columnCount())
                kept << k;
        // Sorted again even with the same keys: the rows of a reset source are mapped unsorted
        // when its sort column was lost while it was closed.
        if (kept.size() != m_sortKeys.size() || !kept.isEmpty())
            setSortKeys(kept);
    });
}

void GridProxyModel::setSortKeys(QList<SortKey> keys)
{
    m_sortKeys = std::move(keys);
    m_sortCacheValid = false;
    m_sortCache.clear();
    // the keys' orders are applied by lessThan itself, so the base always sorts ascending
    sort(m_sortKeys.isEmpty() ? -1 : m_sortKeys.front().column, Qt::AscendingOrder);
}

void GridProxyModel::buildSortCache() const
{
    m_sortCache.clear();
    const QAbstractItemModel* m = sourceModel();
    if (!m)
        return;
    const int rows = m->rowCount();
    // A source that names its fields is read through the ValueRole, and any other source through
    // the EditRole.
    const bool typed = m->headerData(0, Qt::Horizontal, data::DataSetModel::FieldNameRole).isValid();
    const int role = typed ? int(data::DataSetModel::ValueRole) : int(Qt::EditRole);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numbers inside text are not compared as numbers, so "10" sorts before "9".
    collator.setNumericMode(false);
    m_sortCache.resize(size_t(m_sortKeys.size()));
    for (qsizetype k = 0; k < m_sortKeys.size(); ++k) {
        SortColumn& col = m_sortCache[size_t(k)];
        col.values.resize(size_t(rows));
        col.texts.resize(size_t(rows));
        for (int r = 0; r < rows; ++r) {
            QVariant v = m->index(r, m_sortKeys[k].column).data(role);
            // Only string values get a collation key; other types are compared as variants later.
            if (v.typeId() == QMetaType::QString)
                col.texts[size_t(r)] = collator.sortKey(v.toString().toCaseFolded()); // not every collator folds case
            col.values[size_t(r)] = std::move(v);
        }
    }
    m_sortCacheValid = true;
}

int GridProxyModel::compareRows(int left, int right) const
{
    for (qsizetype k = 0; k < m_sortKeys.size(); ++k) {
        const SortColumn& col = m_sortCache[size_t(k)];
        // A row outside the cache, which can happen once the source has grown since the cache was
        // built, counts as equal on every key.
        if (size_t(left) >= col.values.size() || size_t(right) >= col.values.size())
            return 0;
        const QVariant& a = col.values[size_t(left)];
        const QVariant& b = col.values[size_t(right)];
        int c = 0;
        if (!a.isValid() || !b.isValid()) {
            // Null values sort before any value when ascending, and last when the key is
            // descending.
            c = a.isValid() ? 1 : b.isValid() ? -1 : 0; // nulls first
        } else if (col.texts[size_t(left)] && col.texts[size_t(right)]) {
            c = col.texts[size_t(left)]->compare(*col.texts[size_t(right)]);
        } else {
            // Values that cannot be ordered count as equal on this key, and the next key decides.
            const QPartialOrdering o = QVariant::compare(a, b);
            c = o == QPartialOrdering::Less ? -1 : o == QPartialOrdering::Greater ? 1 : 0;
        }
        if (c != 0)
            return m_sortKeys[k].order == Qt::AscendingOrder ? c : -c;
    }
    // Rows equal on every key keep their source order. For example, source rows 4 and 9 tie, and 4
    // stays first.
    return (left > right) - (left < right); // equal rows in the dataset's order
}

bool GridProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (m_sortKeys.isEmpty())
        return left.row() < right.row();
    // The cache is rebuilt here only after it was marked stale, which keeps sorting from asking
    // the source for each comparison.
    if (!m_sortCacheValid)
        buildSortCache();
    return compareRows(left.row(), right.row()) < 0;
}

bool GridProxyModel::askOwnedColumn(int column) const
{
    // Without a callback, every column counts as owned.
    if (!ownsCells)
        return true;
    // Negative columns are asked each time and never cached.
    if (column < 0)
        return ownsCells(column);
    // The cache grows to cover the column, with -1 meaning not yet asked. For example, a first
    // query for column 3 on an empty cache creates 4 entries.
    if (size_t(column) >= m_owned.size())
        m_owned.resize(size_t(column) + 1, -1);
    signed char& owned = m_owned[size_t(column)];
    if (owned < 0)
        owned = ownsCells(column) ? 1 : 0;
    return owned == 1;
}

QVariant GridProxyModel::data(const QModelIndex& index, int role) const
{
    // This fast path applies only when the source is a DataSetModel and the index belongs to this
    // proxy.
    if (m_dataset && index.model() == this) {
        // A view asks every cell it paints for roles neither the grid nor a dataset model answers (fonts, ...).
        switch (role) {
        case Qt::DisplayRole:
        case Qt::TextAlignmentRole:
        case Qt::DecorationRole:
        case Qt::CheckStateRole:
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
        case DisplayKindRole:
            // Columns are never filtered or moved here: a proxy column is its source column.
            if (cellData && ownedColumn(index.column())) {
                // The callback gets the source index, and an invalid result falls back to the
                // normal value.
                const QVariant own = cellData(mapToSource(index), role);
                if (own.isValid())
                    return own;
            }
            // The column's alignment and the colours a dataset model never gives need no source row.
            if (role == Qt::TextAlignmentRole)
                return m_dataset->columnAlignmentValue(index.column());
            if (role != Qt::DisplayRole)
                return QVariant();
            break;
        default:
            // Roles the dataset model does not answer are refused without mapping the row.
            if (!data::DataSetModel::answersCellRole(role))
                return QVariant();
            break;
        }
        // Neither sorted nor filtered, a row is its source row (Qt keeps them in the source's order).
        if (passesThrough() && !m_dataset->announcingRows())
            return m_dataset->cellData(index.row(), index.column(), role);
        return QSortFilterProxyModel::data(index, role);
    }
    // For any other source, the same roles may be taken over by cellData, and every other role
    // goes to the base class.
    const bool ownRole = role == Qt::DecorationRole || role == Qt::CheckStateRole || role == DisplayKindRole
                         || role == Qt::DisplayRole || role == Qt::TextAlignmentRole || role == Qt::BackgroundRole
                         || role == Qt::ForegroundRole;
    if (cellData && ownRole && ownedColumn(index.column())) {
        const QVariant own = cellData(mapToSource(index), role);
        if (own.isValid())
            return own;
    }
    return QSortFilterProxyModel::data(index, role);
}

QVariant GridProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A non-empty caption from captionOf replaces the source's header text.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && captionOf) {
        const QString caption = captionOf(section);
        if (!caption.isEmpty())
            return caption;
    }
    if (orientation == Qt::Horizontal && role == Qt::DecorationRole) {
        // the header's own mark shows the first sort key; the further keys get an arrow here
        for (qsizetype k = 1; k < m_sortKeys.size(); ++k)
            if (m_sortKeys[k].column == section)
                return QApplication::style()->standardIcon(m_sortKeys[k].order == Qt::AscendingOrder ? QStyle::SP_ArrowUp
                                                                                                     : QStyle::SP_ArrowDown);
    }
    if (orientation == Qt::Vertical && indicatorOf) {
        if (role == Qt::DisplayRole) {
            // A row that cannot be mapped is passed as -1. Vertical roles other than display and
            // alignment stay empty while indicatorOf is set.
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
    // Both callbacks are asked with the source column.
    if (index.isValid() && editableColumn && !editableColumn(mapToSource(index).column()))
        f &= ~Qt::ItemIsEditable;
    if (index.isValid() && checkableColumn && checkableColumn(mapToSource(index).column()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool GridProxyModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role == Qt::CheckStateRole) {
        // A check change goes only through checkChanged and only for checkable cells; otherwise it
        // is refused.
        if (!index.isValid() || !checkChanged || !(flags(index) & Qt::ItemIsUserCheckable))
            return false;
        return checkChanged(mapToSource(index), Qt::CheckState(value.toInt()));
    }
    return QSortFilterProxyModel::setData(index, value, role);
}

} // namespace mv

/*
 * Builds a two-level tree over a flat source model. The top rows are groups, one for each distinct
 * value of the group column, and each group holds the source rows of that value. build reads every
 * value once, sorts the row numbers stably by a reduced key and fills three lookup tables. index,
 * parent, rowCount and the row mappings answer from those tables, while cell data, flags and edits
 * go straight to the source row. A source change that can move rows first empties the model; the
 * matching after-signal rebuilds it inside a reset and then emits regrouped.
 */
#include "GridGroupModel.h"

#include "Localizer.h"

#include <QCollator>
#include <QDateTime>
#include <QFont>

#include <algorithm>
#include <optional>

namespace mv {

namespace {
// Group rows carry id 0; a data row carries its group + 1.
constexpr quintptr kGroupId = 0;

// A group value reduced to what orders and compares it: nulls, then numbers and dates, then texts.
struct GroupKey {
    // Kind is compared before any value. Nulls come before numbers, dates and times, those come
    // before strings, and any other type comes last.
    int kind = 0; // 0 null, 1 number, 2 text, 3 anything else (by its text)
    double number = 0;
    QString text;
    std::optional<QCollatorSortKey> collated;
};

GroupKey keyOf(const QVariant& v, const QCollator& collator)
{
    GroupKey k;
    if (!v.isValid() || v.isNull())
        return k;
    // Bools, integers, floats, dates, date-times and times all take kind 1 and compare by the
    // double in number.
    switch (v.typeId()) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        k.kind = 1;
        k.number = v.toDouble();
        return k;
    case QMetaType::QDateTime:
        k.kind = 1;
        k.number = double(v.toDateTime().toMSecsSinceEpoch());
        return k;
    case QMetaType::QDate:
        k.kind = 1;
        k.number = double(v.toDate().toJulianDay());
        return k;
    case QMetaType::QTime:
        k.kind = 1;
        k.number = double(v.toTime().msecsSinceStartOfDay());
        return k;
    case QMetaType::QString:
        k.kind = 2;
        k.text = v.toString();
        // The collation key is built from the case-folded text with a case-insensitive collator,
        // so "apple" and "Apple" sort next to each other.
        k.collated = collator.sortKey(k.text.toCaseFolded());
        return k;
    default:
        k.kind = 3;
        k.text = v.toString();
        return k;
    }
}

// Order of keys; 0 only for the same value.
int compareKeys(const GroupKey& a, const GroupKey& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
    case 1: return (a.number > b.number) - (a.number < b.number);
    case 2:
        // Collation decides first, and on a tie the exact text decides. So "Apple" and "apple"
        // still make two groups, and 0 is returned only for equal values, which the group
        // boundaries in build rely on.
        if (const int c = a.collated->compare(*b.collated); c != 0)
            return c;
        return a.text.compare(b.text);
    case 3: return a.text.compare(b.text);
    default: return 0;
    }
}
} // namespace

GridGroupModel::GridGroupModel(QObject* parent) : QAbstractItemModel(parent) {}

void GridGroupModel::setSourceModel(QAbstractItemModel* model)
{
    if (model == m_source)
        return;
    // Connections to the previous source are dropped first, so its signals stop reaching this
    // model.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = model;
    if (model) {
        // Resets and column inserts or removals report newRows as true; row inserts, removals,
        // moves and layout changes report false.
        const auto regroupNew = [this] { rebuild(true); };
        const auto regroup = [this] { rebuild(false); };
        m_connections << connect(model, &QAbstractItemModel::modelReset, this, regroupNew)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, regroup)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, regroup)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, regroup)
                      << connect(model, &QAbstractItemModel::rowsMoved, this, regroup)
                      << connect(model, &QAbstractItemModel::columnsInserted, this, regroupNew)
                      << connect(model, &QAbstractItemModel::columnsRemoved, this, regroupNew)
                      << connect(model, &QAbstractItemModel::dataChanged, this, &GridGroupModel::sourceDataChanged)
                      << connect(model, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
        // Rows on their way out must not be read while the view still paints them.
        const auto detach = [this] {
            // Emptying the model before the source changes stops the view from asking for rows by
            // numbers that are about to go stale. The matching after-signal then rebuilds.
            beginResetModel();
            m_groups.clear();
            m_order.clear();
            m_positionOf.clear();
            m_groupOfPosition.clear();
            endResetModel();
        };
        m_connections << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, detach)
                      << connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, detach)
                      << connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, detach)
                      << connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, detach);
    }
    rebuild(true);
}

void GridGroupModel::setGroupColumn(int sourceColumn)
{
    if (sourceColumn == m_groupColumn)
        return;
    m_groupColumn = sourceColumn;
    rebuild(true);
}

void GridGroupModel::setValueRole(int role)
{
    if (role == m_valueRole)
        return;
    m_valueRole = role;
    rebuild(true);
}

void GridGroupModel::setTextColumn(int column)
{
    if (column == m_textColumn)
        return;
    const int old = m_textColumn;
    m_textColumn = column;
    // For every group row, both the old and the new text column are announced, so the group text
    // leaves one cell and appears in the other. A column out of range is skipped.
    for (int g = 0; g < groupCount(); ++g) {
        for (const int c : {old, column})
            if (c >= 0 && c < columnCount())
                Q_EMIT dataChanged(index(g, c), index(g, c));
    }
}

void GridGroupModel::setGroupCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    if (groupCount() > 0 && m_textColumn >= 0 && m_textColumn < columnCount())
        Q_EMIT dataChanged(index(0, m_textColumn), index(groupCount() - 1, m_textColumn));
}

void GridGroupModel::rebuild(bool newRows)
{
    beginResetModel();
    build();
    endResetModel();
    // Emitted after endResetModel, so receivers already see the new groups.
    Q_EMIT regrouped(newRows);
}

void GridGroupModel::build()
{
    m_groups.clear();
    m_order.clear();
    m_positionOf.clear();
    m_groupOfPosition.clear();
    const QAbstractItemModel* m = m_source.data();
    // With no source, or a group column outside the source, the tables stay empty and the model
    // has no rows.
    if (!m || m_groupColumn < 0 || m_groupColumn >= m->columnCount())
        return;
    // One pass reads every row's value; the sort then places the rows of a value together,
    // in source order, and the groups in the order of their values.
    const int rows = m->rowCount();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<GroupKey> keys;
    keys.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r)
        keys.push_back(keyOf(m->index(r, m_groupColumn).data(m_valueRole), collator));
    m_order.resize(size_t(rows));
    for (int r = 0; r < rows; ++r)
        m_order[size_t(r)] = r;
    // Example: source rows 0 to 3 hold B, A, null, A. The stable sort gives m_order 2, 1, 3, 0:
    // the null first, the two A rows in source order, then B.
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&keys](int a, int b) { return compareKeys(keys[size_t(a)], keys[size_t(b)]) < 0; });
    m_positionOf.resize(size_t(rows));
    m_groupOfPosition.resize(size_t(rows));
    for (int p = 0; p < rows; ++p) {
        const int r = m_order[size_t(p)];
        // A new group starts wherever a key differs from the one before it. The example gives
        // groups {0,1}, {1,2}, {3,1}, m_positionOf 3, 1, 0, 2 and m_groupOfPosition 0, 1, 1, 2.
        // Position 0 always opens a group, so back() has an element to read.
        if (p == 0 || compareKeys(keys[size_t(m_order[size_t(p - 1)])], keys[size_t(r)]) != 0)
            m_groups.push_back(Group{p, 0});
        ++m_groups.back().size;
        m_positionOf[size_t(r)] = p;
        m_groupOfPosition[size_t(p)] = int(m_groups.size()) - 1;
    }
}

void GridGroupModel::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (!topLeft.isValid() || topLeft.parent().isValid())
        return;
    // A change that touches the group column can move rows into other groups, so the whole tree is
    // rebuilt.
    if (topLeft.column() <= m_groupColumn && m_groupColumn <= bottomRight.column()) {
        rebuild(false); // a row may belong to another group now
        return;
    }
    // Other changes are forwarded one row at a time, because neighbouring source rows can lie in
    // different groups or apart within one group.
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        const QModelIndex first = indexOfSourceRow(r, topLeft.column());
        if (first.isValid())
            Q_EMIT dataChanged(first, first.siblingAtColumn(bottomRight.column()), roles);
    }
}

int GridGroupModel::groupSize(int group) const
{
    return group >= 0 && group < groupCount() ? m_groups[size_t(group)].size : 0;
}

QVariant GridGroupModel::groupValue(int group) const
{
    if (group < 0 || group >= groupCount() || !m_source)
        return QVariant();
    // The group's first position in m_order holds its earliest source row, because the sort is
    // stable; the value is read from that row.
    return m_source->index(m_order[size_t(m_groups[size_t(group)].firstPosition)], m_groupColumn).data(m_valueRole);
}

QString GridGroupModel::groupText(int group) const
{
    if (group < 0 || group >= groupCount() || !m_source)
        return QString();
    const Group& g = m_groups[size_t(group)];
    // An explicit caption wins; otherwise the group column's horizontal header is used.
    const QString caption = !m_caption.isEmpty()
                                ? m_caption
                                : m_source->headerData(m_groupColumn, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString value = m_source->index(m_order[size_t(g.firstPosition)], m_groupColumn).data(Qt::DisplayRole).toString();
    // A single row gets its own text. Otherwise {0} in the text is replaced by the count, giving
    // for example "City: Paris (2 records)".
    const QString count = g.size == 1 ? tr_builtin(u"scxGridGroupRowOneItemText", u"1 record")
                                      : tr_builtin(u"scxGridGroupRowCountText", u"{0} records")
                                            .replace(QStringLiteral("{0}"), QString::number(g.size));
    return QStringLiteral("%1: %2 (%3)").arg(caption, value, count);
}

QModelIndex GridGroupModel::groupIndex(int group, int column) const
{
    return index(group, column);
}

bool GridGroupModel::isGroupRow(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this && index.internalId() == kGroupId;
}

int GridGroupModel::groupOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    return index.internalId() == kGroupId ? index.row() : int(index.internalId()) - 1;
}

int GridGroupModel::sourceRowOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() == kGroupId)
        return -1;
    const int g = int(index.internalId()) - 1;
    // An id or row beyond the current groups gives -1 instead of reading past the tables.
    if (g >= groupCount() || index.row() >= m_groups[size_t(g)].size)
        return -1;
    // A data row's place in the sorted order is its group's first position plus its row. In the
    // example, row 1 of group 1 is position 2, which holds source row 3.
    return m_order[size_t(m_groups[size_t(g)].firstPosition + index.row())];
}

QModelIndex GridGroupModel::indexOfSourceRow(int sourceRow, int column) const
{
    if (sourceRow < 0 || size_t(sourceRow) >= m_positionOf.size())
        return QModelIndex();
    const int p = m_positionOf[size_t(sourceRow)];
    const int g = m_groupOfPosition[size_t(p)];
    // This reverses sourceRowOf. Source row 3 has position 2, in group 1 whose first position is
    // 1, so it becomes row 1 under group 1 with id 2.
    return createIndex(p - m_groups[size_t(g)].firstPosition, column, quintptr(g + 1));
}

int GridGroupModel::sourceRowAt(int position) const
{
    return position >= 0 && size_t(position) < m_order.size() ? m_order[size_t(position)] : -1;
}

int GridGroupModel::positionOfSourceRow(int sourceRow) const
{
    return sourceRow >= 0 && size_t(sourceRow) < m_positionOf.size() ? m_positionOf[size_t(sourceRow)] : -1;
}

QModelIndex GridGroupModel::sourceIndex(const QModelIndex& index) const
{
    const int r = sourceRowOf(index);
    return r >= 0 && m_source ? m_source->index(r, index.column()) : QModelIndex();
}

QModelIndex GridGroupModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return QModelIndex();
    if (!parent.isValid())
        return row < groupCount() ? createIndex(row, column, kGroupId) : QModelIndex();
    // Children exist only under group rows, and only as many as the group holds.
    if (parent.internalId() != kGroupId || parent.row() >= groupCount())
        return QModelIndex();
    if (row >= m_groups[size_t(parent.row())].size)
        return QModelIndex();
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex GridGroupModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kGroupId)
        return QModelIndex();
    // The parent is always column 0 of the group row, matching rowCount, which reports children
    // only for column 0.
    return createIndex(int(child.internalId()) - 1, 0, kGroupId);
}

int GridGroupModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return groupCount();
    if (parent.internalId() == kGroupId && parent.column() == 0)
        return groupSize(parent.row());
    return 0;
}

int GridGroupModel::columnCount(const QModelIndex&) const
{
    // Without a group column there are no columns, and index() then returns nothing, so the model
    // shows no rows.
    return m_source && m_groupColumn >= 0 ? m_source->columnCount() : 0;
}

bool GridGroupModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant GridGroupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_source)
        return QVariant();
    // Data rows pass the source cell through unchanged. Group rows fill only the text column: the
    // group text for display and tooltip, and a bold font.
    if (index.internalId() != kGroupId)
        return sourceIndex(index).data(role);
    if (index.column() != m_textColumn)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return groupText(index.row());
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return QVariant();
}

bool GridGroupModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const QModelIndex s = sourceIndex(index);
    // Group rows have no source index, so edits to them return false.
    return s.isValid() && m_source->setData(s, value, role);
}

QVariant GridGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_source || orientation != Qt::Horizontal)
        return QVariant();
    return m_source->headerData(section, orientation, role);
}

Qt::ItemFlags GridGroupModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Group rows can be selected but not edited; data rows take the flags of their source row.
    if (index.internalId() == kGroupId)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const QModelIndex s = sourceIndex(index);
    return s.isValid() ? m_source->flags(s) : Qt::NoItemFlags;
}

} // namespace mv

/*
 * Column base-class methods and the flat table model behind the Gantt tree. Each row is the
 * storage's event at that position in task order. Each column is a GanttColumn owned by the model,
 * which reads and writes the event's value and formats it. The model passes column width,
 * visibility and caption changes on as its own signals. setStorage subscribes to the storage's
 * signals: inserts, removals and resets reset the model, while plain changes reset it only when
 * the storage's order version moved and otherwise repaint every cell.
 */
#include "GanttTreeModel.h"

#include "GanttColor.h"
#include "GanttColumn.h"
#include "GanttStorage.h"
#include "Guard.h"
#include "X11Colors.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>

namespace mv::gantt {

// ---------------------------------------------------------------- column

GanttColumn::~GanttColumn() = default;

void GanttColumn::setWidth(int width)
{
    m_width = width;
    // A column not yet added to a model (index -1) changes without signalling.
    if (m_model && m_index >= 0)
        Q_EMIT m_model->columnWidthChanged(m_index, width);
}

void GanttColumn::setVisible(bool visible)
{
    m_visible = visible;
    if (m_model && m_index >= 0)
        Q_EMIT m_model->columnVisibilityChanged(m_index, visible);
}

void GanttColumn::captionChanged()
{
    if (m_model)
        m_model->columnHeaderChanged(*this);
}

namespace {
// "0.####": up to four decimals, none shown when they are zero; the decimal mark is a comma.
QString formatFloat(double value, const QString& pattern)
{
    // The allowed decimals are the pattern's characters after the dot, so "0.####" allows 4.
    const int dot = pattern.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    QString text = QString::number(value, 'f', decimals);
    // Trailing zeros and then a bare dot are dropped. For example, 2.5 gives "2.5000" and ends as
    // "2,5", while 3.0 gives "3".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}
} // namespace

QString GanttColumn::displayText(const QVariant& value) const
{
    // Invalid or null values show as an empty cell in every editor kind.
    if (!value.isValid() || value.isNull())
        return {};
    switch (editorKind()) {
    case GanttEditor::Date: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return {};
        // dateOnly drops the time; otherwise hours and minutes follow the date.
        return m_settings.dateOnly ? dt.date().toString(QStringLiteral("dd/MM/yyyy"))
                                   : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    }
    case GanttEditor::ColorCombo: {
        const QString name = x11ColorName(colorFromColorRef(value.toInt()));
        // Colours without an X11 name show as their #rrggbb name.
        return name.isEmpty() ? colorFromColorRef(value.toInt()).name() : name;
    }
    default: break;
    }
    if (!m_settings.displayFormat.isEmpty()) {
        bool ok = false;
        // The value's text is read with a comma taken as the decimal mark, so "3,5" and 3.5 both
        // format as "3,5". Text that does not parse falls through to the cases below.
        const double d = QString(value.toString()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok)
            return formatFloat(d, m_settings.displayFormat);
    }
    // Doubles without a display format get up to ten decimals, with trailing zeros dropped.
    if (value.typeId() == QMetaType::Double)
        return formatFloat(value.toDouble(), QStringLiteral("0.##########"));
    return value.toString();
}

// ---------------------------------------------------------------- model

GanttTreeModel::GanttTreeModel(QObject* parent) : QAbstractTableModel(parent) {}

GanttTreeModel::~GanttTreeModel() = default;

void GanttTreeModel::setStorage(GanttStorage* storage)
{
    // Switching storage is one reset, and the old connections are removed so a replaced storage no
    // longer drives this model.
    beginResetModel();
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_storage = storage;
    if (storage) {
        // Rows are in task order, which an insert, a delete or a renumbering may change as a whole.
        const auto reset = [this] {
            beginResetModel();
            // The version is recorded on each reset so eventsChanged can tell an order change from
            // a value change.
            m_orderVersion = m_storage->orderVersion();
            endResetModel();
        };
        m_connections = {
            connect(storage, &GanttStorage::eventsReset, this, reset),
            connect(storage, &GanttStorage::eventsInserted, this, reset),
            connect(storage, &GanttStorage::eventsRemoved, this, reset),
            connect(storage, &GanttStorage::eventsChanged, this,
                    [this, reset] {
                        // A changed order means rows moved, which only a reset reports; otherwise
                        // every cell is marked changed.
                        if (m_storage->orderVersion() != m_orderVersion)
                            reset();
                        else if (rowCount() > 0 && columnCount() > 0)
                            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
                    }),
        };
    }
    endResetModel();
}

GanttColumn* GanttTreeModel::addColumn(std::unique_ptr<GanttColumn> column)
{
    const int at = int(m_columns.size());
    // Columns are only appended, so a column's index equals its position.
    beginInsertColumns({}, at, at);
    column->m_model = this;
    column->m_index = at;
    m_columns.push_back(std::move(column));
    endInsertColumns();
    return m_columns.back().get();
}

void GanttTreeModel::clearColumns()
{
    if (m_columns.empty())
        return;
    // Removes and destroys every column.
    beginRemoveColumns({}, 0, int(m_columns.size()) - 1);
    m_columns.clear();
    endRemoveColumns();
}

GanttEvent* GanttTreeModel::eventAt(const QModelIndex& index) const
{
    // Rows past the storage's count give no event, so stale indexes read as empty.
    if (!m_storage || !index.isValid() || index.row() >= m_storage->eventCount())
        return nullptr;
    return m_storage->ordered(index.row());
}

bool GanttTreeModel::nodeHasChildren(int) const
{
    // Every row is a leaf.
    return false;
}

int GanttTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has children.
    return parent.isValid() || !m_storage ? 0 : m_storage->eventCount();
}

int GanttTreeModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GanttTreeModel::data(const QModelIndex& index, int role) const
{
    GanttEvent* event = eventAt(index);
    if (!event || index.column() >= columnCount())
        return {};
    GanttColumn& c = *m_columns[std::size_t(index.column())];
    switch (role) {
    // The display text is the edit value passed through the column's formatting.
    case Qt::DisplayRole: return c.displayText(c.value(*event));
    case Qt::EditRole: return c.value(*event);
    case Qt::TextAlignmentRole:
        return c.settings().centred ? QVariant(int(Qt::AlignCenter)) : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::DecorationRole:
        // Only colour columns carry a decoration: the colour the delegate paints as a swatch.
        if (c.editorKind() == GanttEditor::ColorCombo) {
            const QVariant v = c.value(*event);
            if (v.isValid() && !v.isNull())
                return colorFromColorRef(v.toInt());
        }
        return {};
    default: return {};
    }
}

bool GanttTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    GanttEvent* event = eventAt(index);
    if (!event || role != Qt::EditRole)
        return false;
    GanttColumn& c = *m_columns[std::size_t(index.column())];
    if (c.settings().readOnly)
        return false;
    // Called from the view's event handling: failures go to the program's handler, never through Qt.
    bool done = false;
    runGuarded([&] {
        c.setValue(*event, value);
        done = true;
    });
    // The storage may have reset the model during setValue, so the row is checked again before the
    // whole row is reported changed.
    if (done && index.row() < rowCount())
        Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return done;
}

Qt::ItemFlags GanttTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A cell is editable exactly when its column is not read-only.
    if (!m_columns[std::size_t(index.column())]->settings().readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GanttTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const GanttColumn& c = *m_columns[std::size_t(section)];
    if (role == Qt::DisplayRole) {
        QString text = c.caption();
        // "Planned start" (13 characters, middle 6) has its one blank at 7 and becomes "Planned"
        // over "start". Captions of 10 characters or fewer stay on one line.
        if (c.settings().multiLineCaption && text.size() > 10) {
            // Two lines, broken at the blank nearest the middle.
            int best = -1;
            for (int i = 0; i < text.size(); ++i)
                if (text.at(i) == QLatin1Char(' ') && (best < 0 || std::abs(i - text.size() / 2) < std::abs(best - text.size() / 2)))
                    best = i;
            // A caption without blanks, or whose nearest blank is its first character, is left
            // unbroken.
            if (best > 0)
                text[best] = QLatin1Char('\n');
        }
        return text;
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

void GanttTreeModel::columnHeaderChanged(const GanttColumn& column)
{
    // Columns not yet added to a model emit nothing.
    if (column.m_index >= 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, column.m_index, column.m_index);
}

} // namespace mv::gantt

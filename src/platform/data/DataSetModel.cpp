/*
 * Serves a dataset to Qt views as a flat table. reset() maps each field to a Column and reads the
 * row count, and cellData() reads each cell from the dataset by display row, keeping a copy in
 * m_shown so that views get what they last showed while the dataset cannot be read. Signals from
 * the data source drive the structure: opening and data changes reset the model, and inserts and
 * removals are announced with m_changeFirst and m_changeDelta set so that sourceRow() maps rows as
 * they were before the change. Row changes emit dataChanged, and setData() writes through the
 * dataset, moving its cursor and putting it into edit.
 */
#include "DataSetModel.h"

#include "DataSet.h"
#include "DataSource.h"
#include "Field.h"
#include "FieldValue.h"
#include "Guard.h"

namespace mv::data {

namespace {
// Packs the row into the high 32 bits, the column into bits 16 to 31 and the role into the low 16
// bits; column and role are cut to 16 bits. For example, row 3, column 2 and DisplayRole (0) give
// 0x0000000300020000.
quint64 cellKey(int row, int column, int role)
{
    return (quint64(quint32(row)) << 32) | (quint64(quint16(column)) << 16) | quint16(role);
}

// Cells kept per role: many full screens of a wide grid (and never fewer than 256 rows).
constexpr int kShownCells = 32768;
constexpr int kShownMinRows = 256;

// Picks the plane a cached role lives in. Any role not listed lands in slot 3, so only the cached
// cell roles may reach it.
int roleSlot(int role)
{
    switch (role) {
    case Qt::DisplayRole: return 0;
    case Qt::EditRole: return 1;
    case DataSetModel::ValueRole: return 2;
    default: return 3; // UpdateStatusRole
    }
}
} // namespace

void DataSetModel::ShownCells::clear()
{
    // Bumping the generation invalidates every slot at once without touching memory: a slot counts
    // only while its generation equals this one.
    if (++generation == 0) {
        // The count wrapped: no slot may look current.
        for (std::vector<Slot>& plane : planes)
            for (Slot& s : plane)
                s.generation = 0;
        for (TextSlot& s : texts)
            s.generation = 0;
        // Every slot now holds 0, so restarting at 1 leaves all of them stale.
        generation = 1;
    }
}

void DataSetModel::ShownCells::resize(int columnCount)
{
    const int wanted = std::max(1, columnCount);
    // A reset of the same columns (a list read again) keeps its planes: making one anew is
    // megabytes to allocate and fill, far more than the screen it serves.
    if (wanted != columns) {
        columns = wanted;
        // The ring holds about kShownCells cells. With 10 columns, rows is max(256, 3276) = 3276;
        // with 200 columns, max(256, 163) = 256.
        rows = std::max(kShownMinRows, kShownCells / columns);
        // Planes are dropped, not resized; insert() and insertText() rebuild one at the new size
        // on its first use.
        for (std::vector<Slot>& plane : planes)
            std::vector<Slot>().swap(plane);
        std::vector<TextSlot>().swap(texts);
    }
    // Runs even when the planes are kept, so cells of the previous reset go stale.
    clear();
}

std::size_t DataSetModel::ShownCells::slotOf(int row, int column) const
{
    // Rows wrap modulo the ring, so row r and row r+rows share a slot and only the stored key
    // tells them apart. With 3276 rows and 10 columns, row 3280, column 4 lands at (3280 % 3276) *
    // 10 + 4 = 44.
    return (std::size_t(row) % std::size_t(rows)) * std::size_t(columns) + std::size_t(column);
}

QVariant DataSetModel::ShownCells::value(quint64 key, int row, int column, int role) const
{
    if (role == Qt::DisplayRole) {
        if (texts.empty())
            return QVariant();
        const TextSlot& s = texts[slotOf(row, column)];
        // A hit needs the current generation and the same key; otherwise the slot holds another
        // row or an older state, and an invalid value is returned.
        return s.generation == generation && s.key == key ? QVariant(s.text) : QVariant();
    }
    const std::vector<Slot>& plane = planes[roleSlot(role)];
    if (plane.empty())
        return QVariant();
    const Slot& s = plane[slotOf(row, column)];
    return s.generation == generation && s.key == key ? s.value : QVariant();
}

void DataSetModel::ShownCells::insert(quint64 key, int row, int column, int role, const QVariant& value)
{
    std::vector<Slot>& plane = planes[roleSlot(role)];
    // The plane is allocated at full size on the first insert of its role.
    if (plane.empty())
        plane.resize(std::size_t(rows) * std::size_t(columns));
    Slot& s = plane[slotOf(row, column)];
    s.key = key;
    s.generation = generation;
    s.value = value;
}

void DataSetModel::ShownCells::insertText(quint64 key, int row, int column, const QString& text)
{
    if (texts.empty())
        texts.resize(std::size_t(rows) * std::size_t(columns));
    TextSlot& s = texts[slotOf(row, column)];
    // A page painted again shows the same texts: comparing costs less than taking the new one.
    if (s.generation == generation && s.key == key && s.text == text)
        return;
    s.key = key;
    s.generation = generation;
    s.text = text;
}

DataSetModel::DataSetModel(DataSource* source, QObject* parent) : QAbstractTableModel(parent), m_source(source)
{
    if (!source)
        return;
    connect(source, &DataSource::dataSetChanged, this, [this] {
        const DataSet* ds = m_source->dataSet();
        // This is the open's follow-up after activeChanged already reset the model, and the shape
        // still matches: only the cached cells are dropped, with no second reset.
        if (m_openPending && readable() && ds->displayRowCount() == m_rows && ds->fieldCount() == m_columns.size()) {
            m_openPending = false;
            m_shown.clear();
            return;
        }
        reset();
    });
    // A dataset that opens tells "active", then "data changed" with nothing changed between:
    // resetting on both would make every view map all its rows twice. The reset is made on
    // "active", so that whoever acts on it already finds the columns.
    connect(source, &DataSource::activeChanged, this, [this](bool active) {
        reset();
        // Set after reset(), which clears it, so only the next dataSetChanged can consume it.
        m_openPending = active && readable();
    });
    connect(source, &DataSource::rowsInserted, this, &DataSetModel::rowsInsertedAt);
    connect(source, &DataSource::rowsRemoved, this, &DataSetModel::rowsRemovedAt);
    connect(source, &DataSource::rowChanged, this, &DataSetModel::rowChangedAt);
    // Record and state changes refresh only the current display row; rowChangedAt resets the model
    // instead if the row count no longer matches.
    connect(source, &DataSource::recordChanged, this, [this] {
        if (const DataSet* ds = m_source ? m_source->dataSet() : nullptr)
            rowChangedAt(ds->currentDisplayRow());
    });
    connect(source, &DataSource::stateChanged, this, [this] {
        if (const DataSet* ds = m_source ? m_source->dataSet() : nullptr)
            rowChangedAt(ds->currentDisplayRow());
    });
    connect(source, &DataSource::scrolled, this, &DataSetModel::setCurrentRow);
    // Builds the columns at once if the dataset is already open and readable.
    reset();
}

bool DataSetModel::readable() const
{
    // The counter first: it is the only part a worker may be changing meanwhile.
    const DataSet* ds = m_source ? m_source->dataSet() : nullptr;
    return ds && !ds->controlsDisabled() && ds->active();
}

void DataSetModel::reset()
{
    m_openPending = false;
    // Columns and row count are rebuilt between beginResetModel and endResetModel, so views never
    // query a half-built model.
    beginResetModel();
    m_shown.clear();
    m_columns.clear();
    m_rows = 0;
    if (readable()) {
        const DataSet* ds = m_source->dataSet();
        for (int i = 0; i < ds->fieldCount(); ++i) {
            const Field* f = ds->field(i);
            Column c;
            c.field = f;
            c.index = i;
            c.name = f->fieldName();
            c.label = f->displayLabel();
            c.visible = f->visible();
            c.type = int(f->dataType());
            c.alignment = fieldvalue::isNumericType(f->dataType()) ? (Qt::AlignRight | Qt::AlignVCenter)
                                                                     : (Qt::AlignLeft | Qt::AlignVCenter);
            // Wrapped once here, so cellData returns it for every cell without building a QVariant
            // each time.
            c.alignmentValue = QVariant::fromValue(c.alignment);
            m_columns << c;
        }
        m_rows = ds->displayRowCount();
    }
    // Sized after the columns are known. With no columns, resize still keeps one column.
    m_shown.resize(int(m_columns.size()));
    endResetModel();
    // Emitted after endResetModel so listeners see the new rows; -1 when the dataset is
    // unreadable.
    setCurrentRow(readable() ? m_source->dataSet()->currentDisplayRow() : -1);
}

void DataSetModel::rowsInsertedAt(int first, int count)
{
    m_openPending = false;
    // A position outside the current rows, or a count of zero or less, cannot be announced as an
    // insert, so the model is rebuilt. first == m_rows is an append.
    if (!readable() || first < 0 || first > m_rows || count <= 0) {
        reset();
        return;
    }
    // The dataset already holds the new rows; while the views hear of them, rows read as before.
    m_changeFirst = first;
    m_changeDelta = count;
    // Views may call data() inside beginInsertRows. With delta +count, sourceRow shifts rows at or
    // after first: for first 5 and count 2, display row 5 reads dataset row 7.
    beginInsertRows({}, first, first + count - 1);
    // Rows shift, so cached cells no longer match their display rows.
    m_shown.clear();
    m_rows += count;
    // Cleared before endInsertRows, so reads after the announcement go straight to the new rows.
    m_changeDelta = 0;
    endInsertRows();
}

void DataSetModel::rowsRemovedAt(int first, int count)
{
    m_openPending = false;
    if (!readable() || first < 0 || first + count > m_rows || count <= 0) {
        reset();
        return;
    }
    m_changeFirst = first;
    // A negative delta makes rows first to first+count-1 map to -1, served only from the cache.
    // For first 5 and count 2, rows 5 and 6 give -1 and row 7 reads dataset row 5.
    m_changeDelta = -count;
    beginRemoveRows({}, first, first + count - 1);
    m_shown.clear();
    m_rows -= count;
    m_changeDelta = 0;
    endRemoveRows();
}

void DataSetModel::rowChangedAt(int row)
{
    // A row count that disagrees means inserts or removals went unannounced, so only a reset keeps
    // the views consistent.
    if (!readable() || m_source->dataSet()->displayRowCount() != m_rows) {
        reset();
        return;
    }
    if (row < 0 || row >= m_rows || m_columns.isEmpty())
        return;
    m_shown.clear();
    Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void DataSetModel::setCurrentRow(int row)
{
    // Emits only on an actual change of row.
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    Q_EMIT currentRowChanged(row);
}

int DataSetModel::sourceRow(int row) const
{
    if (m_changeDelta == 0 || row < m_changeFirst)
        return row;
    if (m_changeDelta < 0 && row < m_changeFirst - m_changeDelta)
        return -1; // a removed row: only what was shown of it
    return row + m_changeDelta;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    return cellData(index.row(), index.column(), role);
}

QVariant DataSetModel::cellData(int displayRow, int column, int role) const
{
    // Roles the model does not answer, and cells out of range, give an invalid value before any
    // dataset access.
    if (!answersCellRole(role) || displayRow < 0 || displayRow >= m_rows || column < 0 || column >= int(m_columns.size()))
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return m_columns[column].alignmentValue;
    const quint64 key = cellKey(displayRow, column, role);
    const int row = sourceRow(displayRow);
    // When the dataset can't be read, or the row is one being removed, only the cache answers, and
    // a miss gives an invalid value.
    if (!readable() || row < 0)
        return m_shown.value(key, displayRow, column, role);
    const DataSet* ds = m_source->dataSet();
    // The field is resolved on each call, so a changed field list is followed by name.
    const Field* f = fieldOf(*ds, m_columns[column]);
    if (!f)
        return QVariant();
    if (role == Qt::DisplayRole) {
        QString text = ds->displayTextAt(row, *f);
        // Nothing is cached while a change is announced, since the display row and the row read
        // differ then.
        if (m_changeDelta == 0)
            m_shown.insertText(key, displayRow, column, text);
        return QVariant(std::move(text));
    }
    QVariant v;
    switch (role) {
    // EditRole gives the value as the field's text, so editors open on text.
    case Qt::EditRole: v = f->valueToText(ds->valueAt(row, *f), false); break;
    case ValueRole: v = ds->valueAt(row, *f); break;
    case UpdateStatusRole: v = int(ds->updateStatusAt(row)); break;
    default: break;
    }
    if (m_changeDelta == 0)
        m_shown.insert(key, displayRow, column, role, v);
    return v;
}

const Field* DataSetModel::fieldOf(const DataSet& ds, const Column& column) const
{
    const Field* f = ds.field(column.index);
    // Fast path: the field at the mapped index is the same object under the same name. Otherwise
    // it is searched by name, which may give null.
    if (f && f == column.field && f->fieldName() == column.name)
        return f;
    return ds.findField(column.name);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& c = m_columns[section];
    switch (role) {
    case Qt::DisplayRole: return c.label;
    case FieldNameRole: return c.name;
    case FieldVisibleRole: return c.visible;
    case FieldTypeRole: return c.type;
    case Qt::TextAlignmentRole: return QVariant::fromValue(c.alignment);
    default: return QVariant();
    }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !readable() || index.column() >= int(m_columns.size()))
        return f;
    const Field* field = fieldOf(*m_source->dataSet(), m_columns[index.column()]);
    // Only data fields that are writable and not of dataset type become editable.
    if (field && field->fieldKind() == FieldKind::Data && !field->readOnly() && field->dataType() != FieldType::DataSet)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the edit and value roles write; a row or column past the model's range is refused.
    if (!index.isValid() || !readable() || index.column() >= int(m_columns.size()) || index.row() >= m_rows
        || (role != Qt::EditRole && role != ValueRole))
        return false;
    DataSet* ds = m_source->dataSet();
    Field* field = const_cast<Field*>(fieldOf(*ds, m_columns[index.column()]));
    if (!field)
        return false;
    // Called from a view's editor: an error is reported by the guard, never thrown into Qt.
    return runGuarded([&] {
        // The cursor moves only when the row differs; setRecNo counts from 1, so display row 0 is
        // record 1.
        if (ds->currentDisplayRow() != index.row()) {
            ds->checkBrowseMode();
            ds->setRecNo(index.row() + 1);
        }
        // The row is put into edit before the field is set.
        ds->edit();
        // Typed text follows the format settings; an editor that gives a value (a spin box's
        // number, a date edit's date) needs no text round trip.
        if (role == ValueRole || value.metaType().id() != QMetaType::QString)
            field->setValue(value);
        else
            field->setText(value.toString());
    });
}

} // namespace mv::data

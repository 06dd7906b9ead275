#pragma once
// A Qt table model over a dataset, for grids: one row per display row (the row being inserted
// included), one column per field. It owns no rows: it reads the dataset through its data
// source, and while the dataset's controls are disabled it serves only what it last showed.

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace mv::data {

class DataSet;
class DataSource;
class Field;

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        FieldNameRole = Qt::UserRole + 1, ///< header: the field's name
        FieldVisibleRole,                 ///< header: whether the field is visible
        FieldTypeRole,                    ///< header: int(FieldType) of the field
        ValueRole,                        ///< cell: the field's value (QVariant, null for null)
        UpdateStatusRole,                 ///< cell: int(UpdateStatus) of the row
    };

    explicit DataSetModel(DataSource* source, QObject* parent = nullptr);

    DataSource* dataSource() const { return m_source.data(); }
    /// The display row of the dataset's current row, -1 when none.
    int currentRow() const { return m_currentRow; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// data() of the cell at `row` and `column`, for a proxy that knows its rows are these.
    QVariant cellData(int row, int column, int role) const;
    /// Whether a row insert or removal is being announced (rows read as they were before it).
    bool announcingRows() const { return m_changeDelta != 0; }
    /// The cell roles data() answers; every other role is always an invalid value.
    static bool answersCellRole(int role)
    {
        return role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::TextAlignmentRole || role == ValueRole
               || role == UpdateStatusRole;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    /// The alignment of a column's cells (as headerData's TextAlignmentRole gives it).
    Qt::Alignment columnAlignment(int column) const
    {
        return column >= 0 && column < int(m_columns.size()) ? m_columns[column].alignment : Qt::Alignment();
    }
    /// columnAlignment() as the value data() gives, made once per column.
    QVariant columnAlignmentValue(int column) const
    {
        return column >= 0 && column < int(m_columns.size()) ? m_columns[column].alignmentValue
                                                             : QVariant::fromValue(Qt::Alignment());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Edits through the dataset: moves to the row, puts it into edit and sets the field (EditRole
    /// as typed text, ValueRole as a value). A refused value is reported through the guard and
    /// leaves the field as it was.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    struct Column {
        QString name;
        QString label;
        int type = 0;
        bool visible = true;
        Qt::Alignment alignment;
        QVariant alignmentValue;
        /// The field, mapped once at the reset; found again by name only if the dataset's fields changed.
        const Field* field = nullptr;
        int index = -1;
    };
    const Field* fieldOf(const DataSet& ds, const Column& column) const;
    bool readable() const;
    void reset();
    void rowsInsertedAt(int first, int count);
    void rowsRemovedAt(int first, int count);
    void rowChangedAt(int row);
    void setCurrentRow(int row);

    /// While a row insert or removal is being announced, the rows as they were before it.
    int sourceRow(int row) const;

    QPointer<DataSource> m_source;
    int m_changeFirst = 0;
    int m_changeDelta = 0; // +count while announcing an insert, -count for a removal
    QList<Column> m_columns;
    int m_rows = 0;
    // Reset as its dataset opened: the open's "data changed", which follows at once, needs none.
    bool m_openPending = false;
    int m_currentRow = -1;
    /// What the views were last given, per cell and role, for the time the dataset cannot be read:
    /// a fixed table addressed by row and column, so the last screens stay (a page is consecutive
    /// rows) and a read costs no allocation. Cleared by a generation count.
    struct ShownCells {
        struct Slot {
            quint64 key = 0;
            quint32 generation = 0;
            QVariant value;
        };
        /// The texts shown: kept as strings, which cost less to copy in than a value.
        struct TextSlot {
            quint64 key = 0;
            quint32 generation = 0;
            QString text;
        };
        /// One plane of slots per role, made when that role is first served.
        std::vector<Slot> planes[4];
        std::vector<TextSlot> texts;
        quint32 generation = 1;
        int columns = 1;
        int rows = 1;
        void clear();
        void resize(int columnCount);
        QVariant value(quint64 key, int row, int column, int role) const;
        void insert(quint64 key, int row, int column, int role, const QVariant& value);
        void insertText(quint64 key, int row, int column, const QString& text);
        std::size_t slotOf(int row, int column) const;
    };
    mutable ShownCells m_shown;
};

} // namespace mv::data

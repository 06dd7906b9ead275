#pragma once
// The in-memory dataset: a cursor with its own view (index order, filter, position), edit
// buffer and state over a RowSet that cursors may share (cloneCursor). Rows come from a
// Provider, from a packet (loadFromPacket), from declared fields (createDataSet) or, for a
// nested dataset, from the dataset field of its master's current row.
//
// Every operation fires its events through a protected virtual hook (doBeforePost, ...), each
// of which fires the event inside it: a descendant that overrides a hook acts before or after
// the event by calling the base where it wants. Data sources are told of changes unless the
// controls are disabled; events always fire.
//
// A dataset is driven by one thread at a time and takes no locks. It may be driven from a
// worker while its controls are disabled and no view reads it.

#include "DataPacket.h"
#include "FilterExpression.h"
#include "RowOrder.h"
#include "RowSet.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace mv::data {

class DataSource;
class Field;
class Provider;
enum class FieldKind : std::uint8_t;

enum class DataSetState : std::uint8_t { Inactive, Browse, Edit, Insert, SetKey, CalcFields, Filter };

/// Edit, Insert or SetKey: a record buffer is being changed.
bool isEditing(DataSetState state);
/// Field names of a "A;B; C" list, trimmed, empty parts left out.
QStringList splitFieldNames(const QString& names);

/// What to do with a row the server refused: keep it in the change log (Skip), undo it locally
/// (Cancel), or drop it from the change log as if applied (Merge).
enum class ReconcileAction : std::uint8_t { Skip, Cancel, Merge };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

class DataSet;

/// The dataset's events. A before-event cancels its operation by throwing (mv::EAbort to stay silent).
struct DataSetEvents {
    using Handler = std::function<void(DataSet&)>;
    Handler beforeOpen, afterOpen, beforeClose, afterClose;
    Handler beforeInsert, afterInsert, beforeEdit, afterEdit;
    Handler beforePost, afterPost, beforeCancel, afterCancel;
    Handler beforeDelete, afterDelete, beforeScroll, afterScroll;
    Handler onNewRecord, onCalcFields;
    std::function<void(DataSet&, bool& accept)> onFilterRecord;
    /// Once per row the server refused; `error.ref` is the row's reference in the delta.
    std::function<void(DataSet&, const ApplyError& error, ReconcileAction& action)> onReconcileError;
};

class DataSet : public QObject {
    Q_OBJECT
public:
    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    // Where the rows come from.
    void setProvider(std::shared_ptr<Provider> provider);
    const std::shared_ptr<Provider>& provider() const { return m_provider; }
    const QString& commandText() const { return m_commandText; }
    void setCommandText(const QString& text) { m_commandText = text; }
    /// The command text, with params := the parameters it names (CommandParams.h), in order; a
    /// parameter already there keeps its type and value.
    void setCommandTextAndParams(const QString& text);
    Params& params() { return m_params; }
    const Params& params() const { return m_params; }
    /// The parameter of that name (case-insensitive), added when missing.
    Param& paramByName(const QString& name);
    int packetRecords() const { return m_packetRecords; }
    void setPacketRecords(int count) { m_packetRecords = count; }
    /// The last fetch was cut by packetRecords.
    bool hasMoreRows() const { return m_moreRows; }

    /// Makes this dataset the nested dataset of `master`'s DataSet field `fieldName`.
    void setDataSetField(DataSet* master, const QString& fieldName);
    bool isNested() const { return m_master != nullptr; }
    DataSet* masterDataSet() const { return m_master.data(); }
    Field* dataSetField() const;
    /// The highest master above this dataset (itself when it is not nested).
    DataSet* topMaster();
    /// The datasets nested in this one, in the order they were bound.
    QList<DataSet*> nestedDataSets() const;

    // Persistent fields, declared before opening.
    Field& addField(const QString& name, FieldType type, FieldKind kind, int size = 0);
    Field& addField(const QString& name, FieldType type, int size = 0);
    Field& addLookupField(const QString& name, FieldType type, const QString& keyFields, DataSet* lookupDataSet,
                          const QString& lookupKeyFields, const QString& lookupResultField, int size = 0);

    // Opening and closing.
    void open();
    void close();
    bool active() const { return m_state != DataSetState::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    /// Opens an empty local table with the declared data fields as its structure.
    void createDataSet();
    /// Opens on the packet's structure and rows, with no provider (closing first when open).
    void loadFromPacket(const DataPacket& packet);
    void loadFromPacket(DataPacket&& packet);
    /// Appends the rows of a further block of the open packet (an answer streamed in blocks) to
    /// the end of the natural order, as unmodified rows; `block.complete` tells whether more rows
    /// are to come (hasMoreRows). `block.def` is empty or has the open fields' names and types,
    /// otherwise mv::EDatabaseError and nothing changes. Filter, index and current row stay in
    /// force; every cursor over the rows sees them. Not for a nested dataset.
    void appendPacket(DataPacket&& block);
    /// The structure and the live rows (current values, nested rows) as a packet.
    DataPacket toPacket() const;
    /// Opens this dataset as a second cursor over `source`'s rows, without filter, index or range.
    void cloneCursor(DataSet& source);

    DataSetState state() const { return m_state; }
    /// A value of the edit buffer was changed (by OnNewRecord too), or a nested row posted or deleted.
    bool modified() const { return m_modified; }

    // Fields.
    int fieldCount() const { return int(m_fields.size()); }
    Field* field(int index) const;
    Field* findField(QStringView name) const;
    /// Throws mv::EFieldNotFound.
    Field& fieldByName(QStringView name) const;
    QList<Field*> fields() const;

    // Navigation over the visible rows. Moves leave a pending edit first (checkBrowseMode). A move
    // that ends where it started (first() on the first row, next() on the last, setRecNo or
    // locate onto the current row) fires no scroll events.
    void first();
    void prior();
    void next();
    void last();
    int moveBy(int distance);
    bool bof() const;
    bool eof() const;
    bool isEmpty() const { return recordCount() == 0; }
    /// Visible rows, without a row being inserted.
    int recordCount() const;
    /// 1-based position in the view (of the row being inserted, in Insert state); 0 when empty.
    int recNo() const;
    /// Throws mv::EDatabaseError when recNo is not between 1 and recordCount().
    void setRecNo(int recNo);

    /// The current row's id as 8 bytes; empty when there is no current row.
    QByteArray bookmark() const;
    /// The bookmark of a display row, without moving the cursor; empty for the row being inserted.
    QByteArray bookmarkAt(int displayRow) const;
    bool bookmarkValid(const QByteArray& bookmark) const;
    /// Throws mv::EDatabaseError when the row is not visible.
    void gotoBookmark(const QByteArray& bookmark);
    /// Orders two bookmarks by their rows' places in this cursor's view: -1, 0 or 1. An empty or
    /// unknown bookmark comes before every row; two of them are equal.
    int compareBookmarks(const QByteArray& a, const QByteArray& b) const;

    /// Moves to the first visible row whose fields ("A;B") hold the values; false leaves the cursor.
    bool locate(const QString& keyFields, const QVariantList& keyValues, LocateOptions options = {});
    bool locate(const QString& keyField, const QVariant& keyValue, LocateOptions options = {});
    /// The result fields ("X" or "X;Y": a QVariantList) of the first matching row, without moving; null when none.
    QVariant lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields);
    QVariant lookup(const QString& keyField, const QVariant& keyValue, const QString& resultFields);

    /// Stable order on "A;B": each name may be followed by "DESC" (descending, nulls last) or
    /// "ASC", and by "NOCASE" (texts compared case-insensitively); by default ascending, nulls
    /// first, texts case-sensitive. Empty: natural order. An unknown or calculated field raises
    /// mv::EDatabaseError and leaves the previous order in force, property and rows.
    void setIndexFieldNames(const QString& names);
    const QString& indexFieldNames() const { return m_indexFieldNames; }

    /// The local filter, in FilterExpression's grammar, applied while filtered() is on. While it
    /// is off the text is only kept (it may be a server-side condition) and never parsed. A text
    /// refused while filtering changes nothing: filter() keeps the text in force.
    void setFilter(const QString& text);
    const QString& filter() const { return m_filterText; }
    void setFiltered(bool filtered);
    bool filtered() const { return m_filtered; }
    void setFilterOptions(FilterOptions options);

    // Editing.
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    /// Deletes the current row (Delete of the platform).
    void remove();
    /// Leaves a pending edit or insert: posts it (nested datasets first) when it holds a change,
    /// cancels it (BeforeCancel, AfterCancel) when nothing was changed. Moves, insert, append and
    /// close leave an edit this way.
    void checkBrowseMode();

    // Change log, over the whole nested tree (a nested dataset acts on its top master).
    int changeCount() const;
    UpdateStatus updateStatus() const;
    /// Leaves pending edits (as checkBrowseMode), sends the delta of the whole tree, reconciles;
    /// returns the number of refused rows. Rows the server did not apply stay in the change log.
    int applyUpdates(int maxErrors);
    void cancelUpdates();
    /// Undoes the change of the current row.
    void revertRecord();
    void mergeChangeLog();

    // Data-aware controls.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount.load(std::memory_order_acquire) > 0; }

    // Row access for item models: rows in view order, with the row being inserted at its place.
    int displayRowCount() const;
    /// The display row of the current row (the one in the edit buffer, if any); -1 when none.
    int currentDisplayRow() const;
    QVariant valueAt(int displayRow, const Field& field) const;
    QString displayTextAt(int displayRow, const Field& field) const;
    UpdateStatus updateStatusAt(int displayRow) const;

    DataSetEvents events;

Q_SIGNALS:
    /// After the controls were enabled again (the last enableControls).
    void controlsEnabled();

protected:
    virtual void doBeforeOpen();
    virtual void doAfterOpen();
    virtual void doBeforeClose();
    virtual void doAfterClose();
    virtual void doBeforeInsert();
    virtual void doAfterInsert();
    virtual void doBeforeEdit();
    virtual void doAfterEdit();
    virtual void doBeforePost();
    virtual void doAfterPost();
    virtual void doBeforeCancel();
    virtual void doAfterCancel();
    virtual void doBeforeDelete();
    virtual void doAfterDelete();
    virtual void doBeforeScroll();
    virtual void doAfterScroll();
    /// New row defaults (link fields are already filled), then the onNewRecord event.
    virtual void doOnNewRecord();
    virtual void doOnCalcFields();
    virtual void doOnFilterRecord(bool& accept);
    virtual void doOnReconcileError(const ApplyError& error, ReconcileAction& action);

private:
    friend class Field;
    friend class DataSource;
    friend class RowSet;
    class RowValues;
    enum class Notice : std::uint8_t;
    struct FetchResult;

    // opening
    void openWith(const std::function<void()>& fetch);
    void fetchFromProvider();
    void bindToMaster();
    void buildFields(const std::shared_ptr<const PacketDef>& def);
    void dropFields();
    void openNested();
    std::shared_ptr<const PacketDef> declaredDef() const;
    PacketDef currentDef() const;
    void registerNested(DataSet* nested);
    void unregisterNested(DataSet* nested);
    void rebindNested(bool keepPositions);
    void rebindToMasterRow(bool keepPosition);
    RowId rowForNested() const;

    // view
    void syncView() const;
    void rebuildView() const;
    bool accepts(RowId row) const;
    void placeInView(RowId row, int hint, bool inView);
    void resolveIndex();
    void compileFilter();
    FilterExpression compiledFilter(const QString& text, FilterOptions options) const;
    int findInView(RowId row) const;
    RowId currentRow() const;
    RowId activeRow() const;
    int viewRowOf(int displayRow, RowId& row) const;
    void afterMove();

    // values
    QVariant fieldValue(const Field& field) const;
    QVariant fieldValueAt(RowId row, const Field& field) const;
    void setFieldValue(Field& field, const QVariant& value);
    QVariant oldFieldValue(const Field& field) const;
    void ensureCalc(RowId row) const;
    void checkActive() const;
    void checkNotEmpty() const;
    void checkRequired() const;
    void checkSize(const Field& field, const QVariant& value) const;
    bool pendingChange() const;
    /// Asks the controls of this set and of its nested sets in edit to write what they hold.
    void updateRecord();
    void markMastersModified();
    std::vector<SortKey> parseIndex(const QString& names) const;
    std::vector<const Field*> resolveKeys(const QString& keyFields, const QVariantList& keyValues,
                                          std::vector<QVariant>& keys) const;
    int findRow(const std::vector<const Field*>& fields, const std::vector<QVariant>& keys, LocateOptions options) const;

    // editing
    void beginInsert(bool append);
    bool canMoveTo(int pos) const;
    void moveTo(int pos, bool bof, bool eof);
    void discardEdit();
    void postTree();
    void cancelTree();
    void reconcile(const ApplyResult& result, const std::vector<std::pair<RowSet*, RowId>>& refs,
                   const std::vector<std::uint64_t>& parents);
    void refreshAll();
    void rowSetChangedElsewhere();

    // notifications
    void notify(Notice notice, int first = 0, int count = 0, Field* field = nullptr);
    void attachDataSource(DataSource* source);
    void detachDataSource(DataSource* source);

    std::shared_ptr<Provider> m_provider;
    QString m_commandText;
    Params m_params;
    int m_packetRecords = -1;
    bool m_moreRows = false;

    QPointer<DataSet> m_master;
    QString m_masterFieldName;
    int m_masterOrdinal = -1;
    std::vector<DataSet*> m_nested;

    std::vector<std::unique_ptr<Field>> m_fields;
    std::shared_ptr<RowSet> m_rows;
    DataSetState m_state = DataSetState::Inactive;
    bool m_modified = false;

    mutable std::vector<RowId> m_view;
    mutable int m_pos = -1;
    mutable std::uint64_t m_viewVersion = 0;
    mutable bool m_bof = true;
    mutable bool m_eof = true;
    RowId m_bufferRow = NoRow;
    RowId m_insertBefore = NoRow;
    int m_insertPos = 0;
    std::vector<QVariant> m_buffer;

    int m_calcCount = 0;
    mutable std::vector<QVariant> m_calcValues;
    mutable RowId m_calcRow = NoRow;
    mutable std::uint64_t m_calcStamp = 0;
    mutable std::uint64_t m_editStamp = 0;
    mutable RowId m_activeOverride = NoRow;

    // A posted row that the filter hides stays current until the cursor moves; m_pos then
    // stands on the row after the gap it would take (m_heldGap).
    mutable RowId m_heldRow = NoRow;
    mutable int m_heldGap = 0;
    bool m_appending = false;

    QString m_indexFieldNames;
    std::vector<SortKey> m_indexColumns;
    QString m_filterText;
    bool m_filtered = false;
    FilterOptions m_filterOptions;
    FilterExpression m_filterExpr;

    std::atomic<int> m_disableCount{0};
    DataSetState m_stateWhenDisabled = DataSetState::Inactive;
    QList<QPointer<DataSource>> m_dataSources;
};

} // namespace mv::data

/*
 * Runs a cursor over rows held in a shared RowSet. Opening fills m_rows from the provider, the
 * master's current row, a packet, another cursor or the declared fields, then binds Field objects
 * to the columns and builds m_view. m_view holds the ids of accepted rows in index order and is
 * rebuilt lazily when the RowSet's version moves. Navigation moves m_pos in that view. Edits go to
 * m_buffer and are written back by post, after nested datasets have posted and masters have
 * entered edit. Changes stay in the RowSet's log until applyUpdates sends a delta from the top
 * master, and reconcile acts on the server's answer.
 */
#include "DataSet.h"

#include "ColumnRows.h"
#include "CommandParams.h"
#include "DataSource.h"
#include "DeltaBuilder.h"
#include "Exceptions.h"
#include "Field.h"
#include "FieldValue.h"
#include "FormatSettings.h"
#include "Provider.h"
#include "RowOrder.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(lcDataSet, "mv.data.dataset")

namespace mv::data {

namespace {

// The packet's rows into `rows`, from its typed columns when the decoder gave them.
void loadRows(RowSet& rows, DataPacket&& packet)
{
    if (!packet.columns) {
        rows.load(std::move(packet.rows));
        return;
    }
    // The columns are moved in only when this packet is their sole owner. Columns that someone
    // else still holds are converted to packet rows instead, so the other holder's copy stays
    // whole.
    if (packet.columns.use_count() == 1)
        rows.load(std::move(*packet.columns));
    else
        rows.load(toPacketRows(*packet.columns, rows.def()));
    // After this the packet keeps no pointer to columns that may have been moved from.
    packet.columns.reset();
}

} // namespace

// Selects which DataSource signal notify() emits; each value maps to exactly one signal.
enum class DataSet::Notice : std::uint8_t {
    ActiveChanged,
    StateChanged,
    DataSetChanged,
    RecordChanged,
    Scrolled,
    RowsInserted,
    RowsRemoved,
    RowChanged,
    UpdateData,
};

/// The filter's access to the row being tested.
class DataSet::RowValues : public RowAccessor {
public:
    RowValues(const DataSet& ds, RowId row) : m_ds(ds), m_row(row) {}
    // Reads go through fieldValueAt, so the edit buffer, calculated fields and lookup fields
    // answer as they do for any other read.
    QVariant value(int fieldIndex) const override { return m_ds.fieldValueAt(m_row, *m_ds.m_fields[fieldIndex]); }
    const TypedColumn* storedColumn(int fieldIndex, std::uint32_t& slot) const override
    {
        const Field& field = *m_ds.m_fields[fieldIndex];
        // A column is handed out only for a stored field of a row held in the RowSet. The row in
        // the edit buffer keeps its values in m_buffer, so nullptr sends the filter back to
        // value(). slot is the row id, which is the index into the column.
        if (field.m_column < 0 || m_row == NoRow || m_row == m_ds.m_bufferRow)
            return nullptr;
        slot = m_row;
        return &m_ds.m_rows->column(field.m_column);
    }

private:
    const DataSet& m_ds;
    RowId m_row;
};

// Example: "ID; ; Name " gives ID and Name: empty and blank parts are dropped and each part is
// trimmed.
QStringList splitFieldNames(const QString& names)
{
    QStringList out;
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

// SetKey counts as an editing state, so checkBrowseMode settles it just as it settles Edit and
// Insert.
bool isEditing(DataSetState s)
{
    return s == DataSetState::Edit || s == DataSetState::Insert || s == DataSetState::SetKey;
}

namespace {

/// Restores a member when the scope ends, also when an event throws.
template <typename T>
class Restore {
public:
    // Saves the old value and sets the new one; the destructor puts the old one back. accepts,
    // ensureCalc and displayTextAt use it to point reads at another row and state while user code
    // runs.
    Restore(T& ref, T value) : m_ref(ref), m_old(ref) { m_ref = std::move(value); }
    ~Restore() { m_ref = std::move(m_old); }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& m_ref;
    T m_old;
};

} // namespace

// ---------------------------------------------------------------- construction

DataSet::DataSet(QObject* parent) : QObject(parent) {}

// Unhooks every object that points here: the data sources, each nested dataset's master pointer,
// the master's nested list and the RowSet's cursor list.
DataSet::~DataSet()
{
    for (const auto& source : std::as_const(m_dataSources))
        if (source)
            source->m_dataSet = nullptr;
    for (DataSet* nested : m_nested)
        nested->m_master = nullptr;
    if (m_master)
        m_master->unregisterNested(this);
    if (m_rows)
        m_rows->detach(this);
}

void DataSet::setProvider(std::shared_ptr<Provider> provider)
{
    m_provider = std::move(provider);
}

// Parameters are rebuilt from the text in the order their names first appear. A name already
// known, compared case-insensitively, keeps its type and value; the others are dropped. Example:
// with A = 1 and B = 2, the text ":b ... :c" gives b = 2, spelled as in the text, and an untyped
// null c.
void DataSet::setCommandTextAndParams(const QString& text)
{
    Params parsed;
    for (const QString& name : commandTextParamNames(text)) {
        Param p{name, FieldType::Unknown, QVariant()};
        for (const Param& old : std::as_const(m_params)) {
            if (old.name.compare(name, Qt::CaseInsensitive) == 0) {
                p.type = old.type;
                p.value = old.value;
                break;
            }
        }
        parsed.push_back(std::move(p));
    }
    m_commandText = text;
    m_params = std::move(parsed);
}

// An unknown name is appended as a new untyped null parameter, so this never fails. The returned
// reference lasts only until m_params changes.
Param& DataSet::paramByName(const QString& name)
{
    for (Param& p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    m_params.push_back(Param{name, FieldType::Unknown, QVariant()});
    return m_params.back();
}

// A bound dataset is closed first, because its rows come from the old master's current row.
void DataSet::setDataSetField(DataSet* master, const QString& fieldName)
{
    if (active())
        close();
    if (m_master)
        m_master->unregisterNested(this);
    m_master = master;
    m_masterFieldName = fieldName;
    if (master)
        master->registerNested(this);
}

// A dataset is listed only once, however often it registers.
void DataSet::registerNested(DataSet* nested)
{
    if (std::find(m_nested.begin(), m_nested.end(), nested) == m_nested.end())
        m_nested.push_back(nested);
}

void DataSet::unregisterNested(DataSet* nested)
{
    m_nested.erase(std::remove(m_nested.begin(), m_nested.end(), nested), m_nested.end());
}

Field* DataSet::dataSetField() const
{
    return m_master ? m_master->findField(m_masterFieldName) : nullptr;
}

DataSet* DataSet::topMaster()
{
    DataSet* ds = this;
    while (ds->m_master)
        ds = ds->m_master;
    return ds;
}

QList<DataSet*> DataSet::nestedDataSets() const
{
    QList<DataSet*> out;
    for (DataSet* n : m_nested)
        out << n;
    return out;
}

// ---------------------------------------------------------------- fields

Field& DataSet::addField(const QString& name, FieldType type, FieldKind kind, int size)
{
    // Fields can be declared only while the dataset is closed, since open fields are bound to the
    // row set's columns. Names must be unique, compared case-insensitively.
    if (active())
        throw EDatabaseError(QStringLiteral("%1: campos só podem ser declarados com o conjunto de dados fechado")
                                 .arg(objectName()));
    if (findField(name))
        throw EDatabaseError(QStringLiteral("%1: campo '%2' declarado duas vezes").arg(objectName(), name));
    auto field = std::make_unique<Field>(*this, name, type, kind, size);
    // Persistent fields outlive close(), because dropFields keeps only these.
    field->m_persistent = true;
    field->m_index = int(m_fields.size());
    m_fields.push_back(std::move(field));
    return *m_fields.back();
}

Field& DataSet::addField(const QString& name, FieldType type, int size)
{
    return addField(name, type, FieldKind::Data, size);
}

Field& DataSet::addLookupField(const QString& name, FieldType type, const QString& keyFields, DataSet* lookupDataSet,
                               const QString& lookupKeyFields, const QString& lookupResultField, int size)
{
    Field& f = addField(name, type, FieldKind::Lookup, size);
    f.setLookup(keyFields, lookupDataSet, lookupKeyFields, lookupResultField);
    return f;
}

Field* DataSet::field(int index) const
{
    return index >= 0 && index < int(m_fields.size()) ? m_fields[index].get() : nullptr;
}

Field* DataSet::findField(QStringView name) const
{
    // The name is trimmed, so " ID " finds ID. The first field with that name, compared
    // case-insensitively, is returned.
    const QStringView trimmed = name.trimmed();
    for (const auto& f : m_fields)
        if (f->m_name.compare(trimmed, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& DataSet::fieldByName(QStringView name) const
{
    if (Field* f = findField(name))
        return *f;
    throw EFieldNotFound(QStringLiteral("%1: campo '%2' não encontrado").arg(objectName(), name.toString()));
}

QList<Field*> DataSet::fields() const
{
    QList<Field*> out;
    out.reserve(int(m_fields.size()));
    for (const auto& f : m_fields)
        out << f.get();
    return out;
}

// Builds the definition of an in-memory table from the declared data fields. A DataSet field gets
// an empty nested definition, so that a nested dataset has something to bind to.
std::shared_ptr<const PacketDef> DataSet::declaredDef() const
{
    auto def = std::make_shared<PacketDef>();
    for (const auto& f : m_fields) {
        if (f->m_kind != FieldKind::Data)
            continue;
        FieldDef d;
        d.name = f->m_name;
        d.type = f->m_type;
        d.size = f->m_size;
        d.required = f->m_required;
        d.readOnly = f->m_readOnly;
        d.flags = f->m_flags;
        if (f->m_type == FieldType::DataSet)
            d.nested = std::make_shared<PacketDef>();
        def->fields.push_back(std::move(d));
    }
    return def;
}

// Field order follows the definition. Each of its fields reuses the declared data field of the
// same name, keeping its settings and handlers, or gets a new field, and bindDef ties it to column
// i. Calculated and lookup fields come after, each with a slot in m_calcValues. Example: declared
// ID, NAME and a calculated TOTAL, with definition NAME, ID, CITY, give the order NAME, ID, CITY
// (new), TOTAL in slot 0.
void DataSet::buildFields(const std::shared_ptr<const PacketDef>& def)
{
    std::vector<std::unique_ptr<Field>> declared;
    declared.swap(m_fields);
    std::vector<std::unique_ptr<Field>> others;
    for (int i = 0; i < def->fields.size(); ++i) {
        const FieldDef& d = def->fields[i];
        auto it = std::find_if(declared.begin(), declared.end(), [&](const std::unique_ptr<Field>& f) {
            return f && f->m_kind == FieldKind::Data && f->m_name.compare(d.name, Qt::CaseInsensitive) == 0;
        });
        std::unique_ptr<Field> f;
        if (it != declared.end()) {
            f = std::move(*it);
        } else {
            f = std::make_unique<Field>(*this, d.name, d.type, FieldKind::Data, d.size);
        }
        f->bindDef(d, i);
        m_fields.push_back(std::move(f));
    }
    QString missing;
    // Fields still left in declared found no column in the definition. A data field among them is
    // an error, and the first one is named once all fields are placed.
    for (auto& f : declared) {
        if (!f)
            continue;
        if (f->m_kind == FieldKind::Data) {
            if (missing.isEmpty())
                missing = f->m_name;
            others.push_back(std::move(f));
        } else {
            others.push_back(std::move(f));
        }
    }
    m_calcCount = 0;
    for (auto& f : others) {
        if (f->m_kind != FieldKind::Data) {
            f->m_calcIndex = m_calcCount++;
            f->m_column = -1;
        }
        m_fields.push_back(std::move(f));
    }
    for (int i = 0; i < int(m_fields.size()); ++i)
        m_fields[i]->m_index = i;
    // dropFields removes the fields made from this definition and keeps the declared ones,
    // unbound, for the next open.
    if (!missing.isEmpty()) {
        dropFields();
        throw EFieldNotFound(QStringLiteral("%1: campo '%2' não encontrado").arg(objectName(), missing));
    }
    m_calcValues.assign(m_calcCount, QVariant());
}

// Fields made from a definition are removed. Declared fields stay, with no column and no
// calculated slot, and are renumbered in their order.
void DataSet::dropFields()
{
    std::vector<std::unique_ptr<Field>> kept;
    for (auto& f : m_fields) {
        if (!f->m_persistent)
            continue;
        f->m_column = -1;
        f->m_calcIndex = -1;
        kept.push_back(std::move(f));
    }
    m_fields.swap(kept);
    for (int i = 0; i < int(m_fields.size()); ++i)
        m_fields[i]->m_index = i;
    m_calcCount = 0;
    m_calcValues.clear();
}

// Returns the row set's definition with the flags, required and read-only settings the fields have
// now; the delta and toPacket carry it. A DataSet field whose nested dataset is open takes that
// dataset's own current definition, built the same way, but keeps the update table of the stored
// one.
PacketDef DataSet::currentDef() const
{
    PacketDef def = m_rows ? m_rows->def() : PacketDef();
    for (auto& fd : def.fields) {
        if (const Field* f = findField(fd.name); f && f->m_kind == FieldKind::Data) {
            fd.flags = f->m_flags;
            fd.required = f->m_required;
            fd.readOnly = f->m_readOnly;
        }
        if (fd.type == FieldType::DataSet && fd.nested) {
            for (DataSet* n : m_nested) {
                if (n->m_masterFieldName.compare(fd.name, Qt::CaseInsensitive) == 0 && n->active()) {
                    PacketDef nestedDef = n->currentDef();
                    nestedDef.table = fd.nested->table;
                    fd.nested = std::make_shared<PacketDef>(std::move(nestedDef));
                    break;
                }
            }
        }
    }
    return def;
}

// ---------------------------------------------------------------- open / close

void DataSet::openWith(const std::function<void()>& fetch)
{
    // fetch must leave m_rows and the fields in place. The cursor is then attached and the view
    // built with the index and filter in force. If any step throws, the rows are released, the
    // fields dropped and the state left Inactive, and no notice or after-event fires. Nested
    // datasets open only after this one is active, because they bind to its current row.
    if (active())
        return;
    doBeforeOpen();
    try {
        fetch();
        m_rows->attach(this);
        m_state = DataSetState::Browse;
        m_modified = false;
        m_viewVersion = ~std::uint64_t(0);
        // No current row is carried into the first build of the view.
        m_pos = -1;
        m_heldRow = NoRow;
        resolveIndex();
        compileFilter();
        rebuildView();
        // The cursor starts on the first row with bof set; eof is set only when there is no row at
        // all.
        m_pos = m_view.empty() ? -1 : 0;
        m_bof = true;
        m_eof = m_view.empty();
    } catch (...) {
        if (m_rows)
            m_rows->detach(this);
        m_rows.reset();
        dropFields();
        m_state = DataSetState::Inactive;
        throw;
    }
    notify(Notice::ActiveChanged);
    notify(Notice::StateChanged);
    notify(Notice::DataSetChanged);
    openNested();
    doAfterOpen();
    doAfterScroll();
}

void DataSet::open()
{
    // A nested dataset shows the child rows of its master's current row; any other dataset fetches
    // from the provider.
    if (m_master) {
        openWith([this] { bindToMaster(); });
        return;
    }
    openWith([this] { fetchFromProvider(); });
}

void DataSet::fetchFromProvider()
{
    // With no provider, declared data fields make an empty in-memory table. With none declared
    // there is nothing to open.
    if (!m_provider) {
        if (std::any_of(m_fields.begin(), m_fields.end(),
                        [](const auto& f) { return f->m_kind == FieldKind::Data; })) {
            auto def = declaredDef();
            m_rows = std::make_shared<RowSet>(def);
            buildFields(def);
            m_moreRows = false;
            return;
        }
        throw EDatabaseError(QStringLiteral("%1: nenhum provedor de dados definido").arg(objectName()));
    }
    // m_packetRecords goes to the provider along with the text and parameters. A packet that comes
    // back incomplete leaves m_moreRows set.
    DataPacket packet = m_provider->fetchRecords(m_commandText, m_params, m_packetRecords);
    auto def = std::make_shared<const PacketDef>(std::move(packet.def));
    auto rows = std::make_shared<RowSet>(def);
    loadRows(*rows, std::move(packet));
    m_moreRows = !packet.complete;
    buildFields(def);
    m_rows = std::move(rows);
}

void DataSet::bindToMaster()
{
    DataSet* master = m_master;
    // The master must be open, and the field must be one of its bound DataSet fields; otherwise
    // there are no rows to show.
    if (!master->active())
        throw EDatabaseError(QStringLiteral("%1: o conjunto de dados mestre está fechado").arg(objectName()));
    Field* masterField = master->findField(m_masterFieldName);
    if (!masterField || masterField->dataType() != FieldType::DataSet || masterField->m_column < 0)
        throw EFieldNotFound(
            QStringLiteral("%1: campo '%2' não encontrado").arg(master->objectName(), m_masterFieldName));
    // The child rows are found by the ordinal that the master's RowSet gives this column;
    // rebindToMasterRow reuses it.
    m_masterOrdinal = master->m_rows->nestedOrdinal(masterField->m_column);
    auto def = master->m_rows->def().fields[masterField->m_column].nested;
    if (!def)
        def = std::make_shared<PacketDef>();
    // During an insert, the master's current row is its edit buffer's row. With no row, or a row
    // without child rows, an empty RowSet of the nested definition is made.
    const RowId masterRow = master->rowForNested();
    if (masterRow != NoRow)
        m_rows = master->m_rows->child(masterRow, m_masterOrdinal);
    if (!m_rows)
        m_rows = std::make_shared<RowSet>(def);
    buildFields(def);
}

void DataSet::openNested()
{
    // Works on a copy, because opening a nested dataset runs its events, and those may change the
    // list.
    const std::vector<DataSet*> nested = m_nested;
    for (DataSet* n : nested)
        if (!n->active())
            n->open();
}

void DataSet::createDataSet()
{
    if (active())
        close();
    if (m_master)
        throw EDatabaseError(QStringLiteral("%1: um conjunto de dados aninhado não cria tabela própria").arg(objectName()));
    openWith([this] {
        // The table takes its definition from the declared data fields and starts with no rows and
        // nothing more to fetch.
        auto def = declaredDef();
        m_rows = std::make_shared<RowSet>(def);
        buildFields(def);
        m_moreRows = false;
    });
}

void DataSet::loadFromPacket(const DataPacket& packet)
{
    if (active())
        close();
    openWith([this, &packet] {
        // The packet is left as it was: its definition is copied, and its rows are either copied
        // or converted.
        auto def = std::make_shared<const PacketDef>(packet.def);
        auto rows = std::make_shared<RowSet>(def);
        if (packet.columns)
            rows->load(toPacketRows(*packet.columns, packet.def)); // shared columns stay the packet's
        else
            rows->load(packet.rows);
        m_moreRows = !packet.complete;
        buildFields(def);
        m_rows = std::move(rows);
    });
}

void DataSet::loadFromPacket(DataPacket&& packet)
{
    if (active())
        close();
    openWith([this, &packet] {
        auto def = std::make_shared<const PacketDef>(std::move(packet.def));
        auto rows = std::make_shared<RowSet>(def);
        loadRows(*rows, std::move(packet));
        // complete still belongs to the packet, because loadRows takes only its rows and columns.
        m_moreRows = !packet.complete;
        buildFields(def);
        m_rows = std::move(rows);
    });
}

void DataSet::appendPacket(DataPacket&& block)
{
    checkActive();
    if (m_master)
        throw EDatabaseError(QStringLiteral("%1: um conjunto de dados aninhado não recebe blocos de registros").arg(objectName()));
    const PacketDef& def = m_rows->def();
    // A block with no field definitions is taken as it is. A block with fields must match the open
    // definition in count, order and type, with names compared case-insensitively.
    if (!block.def.fields.isEmpty()) {
        bool same = block.def.fields.size() == def.fields.size();
        for (int i = 0; same && i < def.fields.size(); ++i)
            same = block.def.fields[i].type == def.fields[i].type
                && block.def.fields[i].name.compare(def.fields[i].name, Qt::CaseInsensitive) == 0;
        if (!same)
            throw EDatabaseError(QStringLiteral("%1: o bloco de registros não tem os campos do conjunto aberto").arg(objectName()));
    }
    loadRows(*m_rows, std::move(block));
    m_moreRows = !block.complete;
    // The other cursors on these rows are told of the change; this dataset's own views get
    // DataSetChanged.
    m_rows->notifyCursors(this);
    notify(Notice::DataSetChanged);
}

DataPacket DataSet::toPacket() const
{
    checkActive();
    DataPacket packet;
    packet.def = currentDef();
    packet.rows = m_rows->toPacketRows();
    // complete is false while the provider still has rows to send.
    packet.complete = !m_moreRows;
    return packet;
}

void DataSet::cloneCursor(DataSet& source)
{
    source.checkActive();
    if (active())
        close();
    // The clone shares the source's RowSet, so a change posted through either cursor reaches the
    // other through notifyCursors. Index, filter and position belong to the clone alone.
    std::shared_ptr<RowSet> rows = source.m_rows;
    openWith([this, rows] {
        m_rows = rows;
        buildFields(rows->defPtr());
    });
}

void DataSet::close()
{
    if (!active())
        return;
    // A pending edit is posted or cancelled first. If the post throws, the dataset stays open.
    checkBrowseMode();
    doBeforeClose();
    // Nested datasets close before their master. The loop runs over a copy of the list, since
    // their events may change it.
    const std::vector<DataSet*> nested = m_nested;
    for (DataSet* n : nested)
        n->close();
    // The row allocated for an insert that was never posted is given back.
    if (m_state == DataSetState::Insert && m_bufferRow != NoRow)
        m_rows->release(m_bufferRow);
    m_bufferRow = NoRow;
    m_buffer.clear();
    m_rows->detach(this);
    m_rows.reset();
    m_view.clear();
    m_pos = -1;
    m_heldRow = NoRow;
    m_bof = m_eof = true;
    m_state = DataSetState::Inactive;
    m_modified = false;
    m_calcRow = NoRow;
    // Fields made from the definition go, and the compiled filter is dropped. The filter text
    // stays and is compiled again on the next open.
    dropFields();
    m_filterExpr = FilterExpression();
    notify(Notice::ActiveChanged);
    notify(Notice::StateChanged);
    notify(Notice::DataSetChanged);
    doAfterClose();
}

// ---------------------------------------------------------------- nesting

RowId DataSet::rowForNested() const
{
    // Returns the master row whose children the nested datasets show: the new row during an
    // insert, otherwise the held row, otherwise the current row. On an empty view it returns
    // NoRow.
    if (m_state == DataSetState::Insert)
        return m_bufferRow;
    syncView();
    if (m_heldRow != NoRow)
        return m_heldRow;
    return m_pos >= 0 ? m_view[m_pos] : NoRow;
}

void DataSet::rebindToMasterRow(bool keepPosition)
{
    // Runs when the master's current row may have changed, and an edit in progress is dropped
    // without events. With keepPosition and the same rows, only the view is rebuilt around the
    // current row, and nested datasets keep their own positions. Otherwise the cursor moves to the
    // new rows, goes to Browse on the first row, and afterScroll fires.
    if (!active() || !m_master)
        return;
    if (isEditing(m_state))
        discardEdit();
    const RowId masterRow = m_master->rowForNested();
    std::shared_ptr<RowSet> rows;
    if (masterRow != NoRow)
        rows = m_master->m_rows->child(masterRow, m_masterOrdinal);
    if (!rows) {
        // A master row with no child rows shows an empty RowSet of the definition in force.
        auto def = m_rows ? m_rows->defPtr() : std::make_shared<const PacketDef>();
        rows = std::make_shared<RowSet>(def);
    }
    if (keepPosition && rows == m_rows) {
        m_calcRow = NoRow;
        rebuildView();
        notify(Notice::DataSetChanged);
        rebindNested(true);
        return;
    }
    if (rows != m_rows) {
        m_rows->detach(this);
        m_rows = std::move(rows);
        m_rows->attach(this);
    }
    m_state = DataSetState::Browse;
    m_viewVersion = ~std::uint64_t(0);
    m_pos = -1;
    m_heldRow = NoRow;
    rebuildView();
    m_pos = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    m_calcRow = NoRow;
    notify(Notice::DataSetChanged);
    rebindNested(false);
    doAfterScroll();
}

void DataSet::rebindNested(bool keepPositions)
{
    const std::vector<DataSet*> nested = m_nested;
    for (DataSet* n : nested)
        n->rebindToMasterRow(keepPositions);
}

// ---------------------------------------------------------------- view

void DataSet::syncView() const
{
    // Rebuilds only when the RowSet's version has moved since the view was built. This is why
    // const readers can bring the view up to date.
    if (m_rows && m_viewVersion != m_rows->version())
        rebuildView();
}

void DataSet::rebuildView() const
{
    // The current row is kept across the rebuild: the held row if there is one, otherwise the row
    // at m_pos. The view is the RowSet's order without deleted rows or rows the filter refuses,
    // sorted by the index. If the current row is gone, the cursor keeps its index, clamped: at
    // position 4 of 5 rows, with that row deleted elsewhere, it lands on position 3 of 4.
    const RowId held = m_heldRow;
    const RowId current =
        held != NoRow ? held : ((m_pos >= 0 && m_pos < int(m_view.size())) ? m_view[m_pos] : NoRow);
    const int oldPos = m_pos;
    m_view.clear();
    if (!m_rows)
        return;
    const auto& order = m_rows->order();
    m_view.reserve(order.size());
    // Filtering needs the Filtered switch on, plus either a compiled expression or an
    // onFilterRecord handler.
    const bool filtering = (m_filtered && (!m_filterExpr.isEmpty() || events.onFilterRecord));
    for (RowId row : order) {
        if (m_rows->status(row) == UpdateStatus::Deleted)
            continue;
        if (filtering && !accepts(row))
            continue;
        m_view.push_back(row);
    }
    sortRows(m_view, *m_rows, m_indexColumns);
    m_viewVersion = m_rows->version();
    int pos = current == NoRow ? -1 : findInView(current);
    // The held row stops being held once the filter shows it, or once it is no longer live.
    if (held != NoRow && (pos >= 0 || !m_rows->isLive(held)))
        m_heldRow = NoRow;
    if (pos < 0 && !m_view.empty())
        pos = std::clamp(oldPos, 0, int(m_view.size()) - 1);
    m_pos = m_view.empty() ? -1 : pos;
    if (m_view.empty()) {
        m_bof = m_eof = true;
    } else {
        // An edge flag holds only while the cursor is still at that edge.
        m_bof = m_bof && m_pos == 0;
        m_eof = m_eof && m_pos == int(m_view.size()) - 1;
    }
}

bool DataSet::accepts(RowId row) const
{
    // The expression is tested first. The handler then runs with the tested row as the active row
    // and the state set to Filter, so field reads inside it read that row. Both are restored even
    // when the handler throws, and accept starts out true.
    if (!m_filtered)
        return true;
    if (!m_filterExpr.isEmpty() && !m_filterExpr.matches(RowValues(*this, row)))
        return false;
    if (events.onFilterRecord) {
        Restore<RowId> active(m_activeOverride, row);
        Restore<DataSetState> state(const_cast<DataSet*>(this)->m_state, DataSetState::Filter);
        bool accept = true;
        const_cast<DataSet*>(this)->doOnFilterRecord(accept);
        return accept;
    }
    return true;
}

// Each ';'-separated item is a field name, optionally followed by options. Example: "NAME DESC
// NOCASE; ID" sorts NAME descending and case-insensitively, then ID. An item that is a whole field
// name is taken as it stands, so names with spaces work. Later options win over earlier ones, and
// an unknown field or option throws. Only stored fields other than DataSet fields can serve as
// keys.
std::vector<SortKey> DataSet::parseIndex(const QString& names) const
{
    std::vector<SortKey> keys;
    for (const QString& item : splitFieldNames(names)) {
        SortKey key;
        const Field* f = findField(item);
        if (!f) {
            const QStringList words = item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            f = &fieldByName(words.front());
            for (qsizetype i = 1; i < words.size(); ++i) {
                const QString& word = words[i];
                if (word.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
                    key.descending = true;
                else if (word.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0)
                    key.descending = false;
                else if (word.compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0)
                    key.caseInsensitive = true;
                else
                    throw EDatabaseError(QStringLiteral("%1: '%2' não é uma opção de índice (ASC, DESC ou NOCASE)")
                                             .arg(objectName(), word));
            }
        }
        if (f->m_column < 0 || f->m_type == FieldType::DataSet)
            throw EDatabaseError(
                QStringLiteral("%1: o campo '%2' não pode ser usado no índice").arg(objectName(), f->fieldName()));
        key.column = f->m_column;
        keys.push_back(key);
    }
    return keys;
}

void DataSet::resolveIndex()
{
    m_indexColumns = parseIndex(m_indexFieldNames);
}

void DataSet::compileFilter()
{
    m_filterExpr = compiledFilter(m_filterText, m_filterOptions);
}

FilterExpression DataSet::compiledFilter(const QString& text, FilterOptions options) const
{
    // A filter text that is not applied locally may be a condition in the server's SQL (the
    // client dataset sends it with its queries): it is parsed only when filtering is on.
    if (!m_filtered || text.trimmed().isEmpty())
        return FilterExpression();
    // Names are bound to the field's index and type. An unknown name is handed back to the parser
    // as nullopt.
    return FilterExpression::parse(
        text,
        [this](QStringView name) -> std::optional<FilterExpression::BoundField> {
            if (const Field* f = findField(name))
                return FilterExpression::BoundField{f->index(), f->dataType()};
            return std::nullopt;
        },
        options);
}

int DataSet::findInView(RowId row) const
{
    // The current position is tried first, which answers at once for the current row; otherwise a
    // linear search runs.
    if (m_pos >= 0 && m_pos < int(m_view.size()) && m_view[m_pos] == row)
        return m_pos;
    auto it = std::find(m_view.begin(), m_view.end(), row);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

void DataSet::placeInView(RowId row, int hint, bool inView)
{
    // Keeps the view in step after this cursor posted a row, without a full rebuild.
    if (inView) {
        // A posted edit is still in the view at its old place, so it is taken out and put back
        // where it now belongs.
        const int at = findInView(row);
        if (at >= 0)
            m_view.erase(m_view.begin() + at);
    }
    m_heldRow = NoRow;
    const bool live = m_rows->isLive(row);
    int gap = std::clamp(hint, 0, int(m_view.size()));
    // With an index, the row goes after every row with equal keys, found by a binary search in the
    // sorted view. Without one it goes at the hint, which is the insert position or the old
    // position.
    if (live && !m_indexColumns.empty()) {
        auto at = std::upper_bound(m_view.begin(), m_view.end(), row,
                                   [this](RowId a, RowId b) { return rowLess(*m_rows, m_indexColumns, a, b); });
        gap = int(at - m_view.begin());
    }
    m_viewVersion = m_rows->version();
    if (live && accepts(row)) {
        m_view.insert(m_view.begin() + gap, row);
        m_pos = gap;
        return;
    }
    // A row the filter hides stays the current row until the cursor moves: code that posts and
    // then reads the row or its bookmark must not land on a neighbour.
    if (live) {
        m_heldRow = row;
        m_heldGap = gap;
    }
    // The displayed position is the row at the gap, clamped to the view: a hidden row at gap 5 in
    // a view of 5 leaves m_pos on 4.
    if (m_view.empty()) {
        m_pos = -1;
        m_bof = m_eof = true;
    } else {
        m_pos = std::min(gap, int(m_view.size()) - 1);
    }
}

RowId DataSet::currentRow() const
{
    // The edit buffer's row comes first, then a held row, then the row at m_pos.
    if (m_bufferRow != NoRow)
        return m_bufferRow;
    syncView();
    if (m_heldRow != NoRow)
        return m_heldRow;
    return m_pos >= 0 ? m_view[m_pos] : NoRow;
}

RowId DataSet::activeRow() const
{
    // While a handler runs for another row (a filter, calculated fields or display text), that row
    // is the active one.
    return m_activeOverride != NoRow ? m_activeOverride : currentRow();
}

void DataSet::setIndexFieldNames(const QString& names)
{
    // While closed, the text is only stored and is parsed on open. While open, a pending edit is
    // settled before the new order takes over, and the current row keeps its place in the rebuilt
    // view.
    if (!active()) {
        m_indexFieldNames = names;
        return;
    }
    std::vector<SortKey> keys = parseIndex(names); // a refused text leaves the order in force
    checkBrowseMode();
    m_indexFieldNames = names;
    m_indexColumns = std::move(keys);
    rebuildView();
    notify(Notice::DataSetChanged);
}

void DataSet::setFilter(const QString& text)
{
    // When Filtered is off, the compiled expression is empty; the text is compiled once filtering
    // is switched on.
    if (!active()) {
        m_filterText = text;
        return;
    }
    FilterExpression expr = compiledFilter(text, m_filterOptions); // a refused text changes nothing
    checkBrowseMode();
    m_filterText = text;
    m_filterExpr = std::move(expr);
    if (m_filtered)
        refreshAll();
}

void DataSet::setFiltered(bool filtered)
{
    if (m_filtered == filtered)
        return;
    // The flag is set first because compiledFilter reads it. If the text does not compile or the
    // pending edit cannot be settled, the flag and the expression are restored before the error
    // propagates.
    m_filtered = filtered;
    if (!active())
        return;
    try {
        compileFilter();
        checkBrowseMode();
    } catch (...) {
        m_filtered = !filtered;
        compileFilter();
        throw;
    }
    refreshAll();
}

void DataSet::setFilterOptions(FilterOptions options)
{
    if (!active()) {
        m_filterOptions = options;
        return;
    }
    // Options are compiled in together with the text, so a change of options recompiles it before
    // anything is stored.
    FilterExpression expr = compiledFilter(m_filterText, options);
    checkBrowseMode();
    m_filterOptions = options;
    m_filterExpr = std::move(expr);
    if (m_filtered)
        refreshAll();
}

// Does a full rebuild: the view is marked stale, the held row and the calculated cache are
// dropped, and nested datasets are rebound to their master rows, keeping their positions.
void DataSet::refreshAll()
{
    m_viewVersion = ~std::uint64_t(0);
    rebuildView();
    m_heldRow = NoRow;
    m_calcRow = NoRow;
    notify(Notice::DataSetChanged);
    rebindNested(true);
}

// ---------------------------------------------------------------- navigation

void DataSet::checkActive() const
{
    if (!active())
        throw EDatabaseError(QStringLiteral("%1: operação não permitida em um conjunto de dados fechado")
                                 .arg(objectName()));
}

void DataSet::checkNotEmpty() const
{
    // A held row counts as a current row even when the view is empty.
    syncView();
    if (m_heldRow != NoRow)
        return;
    if (m_view.empty() || m_pos < 0)
        throw EDatabaseError(QStringLiteral("%1: operação não permitida em um conjunto de dados vazio")
                                 .arg(objectName()));
}

// Every move ends here: calculated values are recomputed on the next read, views are told the new
// display row, nested datasets move to the new master row, and then afterScroll fires.
void DataSet::afterMove()
{
    m_calcRow = NoRow;
    notify(Notice::Scrolled, currentDisplayRow());
    rebindNested(false);
    doAfterScroll();
}

void DataSet::moveTo(int pos, bool bof, bool eof)
{
    const RowId from = currentRow();
    const RowId to = pos >= 0 && pos < int(m_view.size()) ? m_view[pos] : NoRow;
    if (from == to) {
        // Nothing moved: only the edge flags change, and no scroll events fire.
        m_bof = bof;
        m_eof = eof;
        return;
    }
    doBeforeScroll();
    syncView(); // the handler may have changed the rows
    m_heldRow = NoRow;
    // The position is clamped to a view that may have shrunk, and any move leaves the held row.
    m_pos = m_view.empty() ? -1 : std::min(pos, int(m_view.size()) - 1);
    m_bof = bof || m_view.empty();
    m_eof = eof || m_view.empty();
    afterMove();
}

void DataSet::first()
{
    checkActive();
    checkBrowseMode();
    syncView();
    // On an empty view there is nowhere to go, so both edge flags are set.
    moveTo(m_view.empty() ? -1 : 0, true, m_view.empty());
}

void DataSet::last()
{
    checkActive();
    checkBrowseMode();
    syncView();
    moveTo(int(m_view.size()) - 1, m_view.empty(), true);
}

// Returns the number of rows actually moved, which is less than distance at an edge. Example: with
// 5 rows at position 3, moveBy(4) reaches position 4, sets eof and returns 1. At eof, a further
// forward move does nothing and returns 0.
int DataSet::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    syncView();
    if (distance == 0 || m_view.empty())
        return 0;
    const int size = int(m_view.size());
    if (m_heldRow != NoRow) {
        // From the gap the hidden row left: next() reaches the row after it, prior() the one before.
        const int gap = m_heldGap;
        // Example: a hidden row with gap 2 in a view of 3. moveBy(1) lands on position 2 and
        // returns 1; moveBy(-1) lands on position 1 and returns -1; moveBy(5) lands on position 2
        // with eof and returns 1.
        int target = distance > 0 ? gap + distance - 1 : gap + distance;
        const bool atEof = target >= size, atBof = target < 0;
        target = std::clamp(target, 0, size - 1);
        moveTo(target, atBof, atEof);
        return distance > 0 ? target - gap + 1 : target - gap;
    }
    if ((distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    const int target = m_pos + distance;
    if (target >= size) {
        const int moved = size - 1 - m_pos;
        moveTo(size - 1, false, true);
        return moved;
    }
    if (target < 0) {
        const int moved = -m_pos;
        moveTo(0, true, false);
        return moved;
    }
    moveTo(target, false, false);
    return distance;
}

void DataSet::next()
{
    moveBy(1);
}

void DataSet::prior()
{
    moveBy(-1);
}

bool DataSet::bof() const
{
    // A row being appended lies past the last row, so eof holds and bof does not.
    if (m_state == DataSetState::Insert && m_appending)
        return false;
    syncView();
    return m_bof;
}

bool DataSet::eof() const
{
    if (m_state == DataSetState::Insert && m_appending)
        return true;
    syncView();
    return m_eof;
}

int DataSet::recordCount() const
{
    if (!active())
        return 0;
    syncView();
    return int(m_view.size());
}

int DataSet::recNo() const
{
    if (!active())
        return 0;
    // 1-based. During an insert it is the new row's place, and on an empty view it is 0.
    if (m_state == DataSetState::Insert)
        return m_insertPos + 1;
    syncView();
    return m_pos + 1;
}

void DataSet::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    syncView();
    if (recNo < 1 || recNo > int(m_view.size()))
        throw EDatabaseError(QStringLiteral("%1: o registro %2 não existe (há %3)")
                                 .arg(objectName())
                                 .arg(recNo)
                                 .arg(m_view.size()));
    // Already on that row, so no scroll events fire.
    if (m_heldRow == NoRow && m_pos == recNo - 1)
        return;
    moveTo(recNo - 1, false, false);
}

namespace {
// Encodes a row id as 8 little-endian bytes: row 258 gives 02, 01 and six zero bytes. NoRow gives
// an empty bookmark.
QByteArray encodeBookmark(RowId row)
{
    if (row == NoRow)
        return {};
    const quint64 id = row;
    QByteArray bytes(8, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((id >> (8 * i)) & 0xff);
    return bytes;
}
} // namespace

QByteArray DataSet::bookmark() const
{
    // There is no bookmark during an insert, because the new row has no place among the rows yet.
    if (!active() || m_state == DataSetState::Insert)
        return {};
    return encodeBookmark(currentRow());
}

QByteArray DataSet::bookmarkAt(int displayRow) const
{
    RowId row;
    if (viewRowOf(displayRow, row) < 0 || (m_state == DataSetState::Insert && row == m_bufferRow))
        return {};
    return encodeBookmark(row);
}

namespace {
bool decodeBookmark(const QByteArray& bookmark, RowId& row)
{
    // Only 8-byte values decode, and an id of NoRow or above is refused.
    if (bookmark.size() != 8)
        return false;
    quint64 id = 0;
    for (int i = 0; i < 8; ++i)
        id |= quint64(quint8(bookmark[i])) << (8 * i);
    if (id >= NoRow)
        return false;
    row = RowId(id);
    return true;
}
} // namespace

bool DataSet::bookmarkValid(const QByteArray& bookmark) const
{
    RowId row;
    if (!active() || !decodeBookmark(bookmark, row))
        return false;
    syncView();
    // A bookmark is valid while its row is visible, or while it is the held current row.
    return findInView(row) >= 0 || (row == m_heldRow && m_heldRow != NoRow);
}

void DataSet::gotoBookmark(const QByteArray& bookmark)
{
    checkActive();
    // A pending edit is settled first, and that may change the view the bookmark is looked up in.
    checkBrowseMode();
    RowId row = NoRow;
    syncView();
    const bool decoded = decodeBookmark(bookmark, row);
    if (decoded && row == m_heldRow && m_heldRow != NoRow) {
        // already the current row; a move to a row is never at an edge
        m_bof = m_eof = false;
        return;
    }
    const int pos = decoded ? findInView(row) : -1;
    if (pos < 0)
        throw EDatabaseError(QStringLiteral("%1: registro não encontrado").arg(objectName()));
    moveTo(pos, false, false);
}

int DataSet::compareBookmarks(const QByteArray& a, const QByteArray& b) const
{
    // Places on one scale: 0 for none, a hidden current row between its neighbours.
    const auto place = [this](const QByteArray& bookmark) -> qint64 {
        RowId row;
        if (!active() || !decodeBookmark(bookmark, row))
            return 0;
        syncView();
        // Example: view positions 0 and 1 map to 2 and 4, and a hidden row held at gap 1 maps to
        // 3, between them. An unknown bookmark maps to 0 and sorts first.
        if (row == m_heldRow && m_heldRow != NoRow)
            return 2 * qint64(m_heldGap) + 1;
        const int pos = findInView(row);
        return pos < 0 ? 0 : 2 * qint64(pos) + 2;
    };
    const qint64 pa = place(a), pb = place(b);
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// ---------------------------------------------------------------- locate / lookup

std::vector<const Field*> DataSet::resolveKeys(const QString& keyFields, const QVariantList& keyValues,
                                               std::vector<QVariant>& keys) const
{
    // Example: "ID;NAME" takes two values. Each value is coerced to its field's type before any
    // row is compared, and an unknown field name throws.
    const QStringList names = splitFieldNames(keyFields);
    if (names.isEmpty() || names.size() != keyValues.size())
        throw EDatabaseError(QStringLiteral("%1: campos e valores de busca não correspondem").arg(objectName()));
    std::vector<const Field*> fields;
    keys.clear();
    for (int i = 0; i < names.size(); ++i) {
        const Field& f = fieldByName(names[i]);
        fields.push_back(&f);
        keys.push_back(fieldvalue::coerce(keyValues[i], f.dataType(), f.fieldName()));
    }
    return fields;
}

int DataSet::findRow(const std::vector<const Field*>& fields, const std::vector<QVariant>& keys,
                     LocateOptions options) const
{
    syncView();
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int n = int(m_view.size());
    // A single stored key field is searched in its column over the view's rows. Otherwise each
    // view row is tested field by field, in view order. Returns the view position, or -1.
    if (fields.size() == 1 && fields[0]->m_column >= 0)
        return int(m_rows->column(fields[0]->m_column).find(m_view, keys[0], cs, options.partialKey));
    for (int i = 0; i < n; ++i) {
        bool all = true;
        for (std::size_t k = 0; k < fields.size() && all; ++k) {
            const Field& f = *fields[k];
            const QVariant v = f.m_column >= 0 ? m_rows->value(m_view[i], f.m_column) : fieldValueAt(m_view[i], f);
            all = fieldvalue::matchesKey(v, keys[k], cs, options.partialKey);
        }
        if (all)
            return i;
    }
    return -1;
}

bool DataSet::locate(const QString& keyFields, const QVariantList& keyValues, LocateOptions options)
{
    checkActive();
    // A pending edit is settled first, and an unknown key field or a count mismatch throws before
    // anything moves.
    checkBrowseMode();
    std::vector<QVariant> keys;
    const auto fields = resolveKeys(keyFields, keyValues, keys);
    const int pos = findRow(fields, keys, options);
    if (pos < 0)
        return false;
    // A match on the current row moves nothing and fires no events.
    if (m_heldRow == NoRow && pos == m_pos)
        return true;
    moveTo(pos, false, false);
    return true;
}

bool DataSet::locate(const QString& keyField, const QVariant& keyValue, LocateOptions options)
{
    return locate(keyField, QVariantList{keyValue}, options);
}

QVariant DataSet::lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields)
{
    // Searches without moving the cursor or settling an edit, using default locate options. One
    // result field gives its value, several give a QVariantList in their order, and no match gives
    // an invalid QVariant.
    checkActive();
    std::vector<QVariant> keys;
    const auto fields = resolveKeys(keyFields, keyValues, keys);
    const int pos = findRow(fields, keys, {});
    if (pos < 0)
        return QVariant();
    const QStringList names = splitFieldNames(resultFields);
    QVariantList out;
    for (const QString& name : names)
        out << fieldValueAt(m_view[pos], fieldByName(name));
    if (out.size() == 1)
        return out.front();
    return out;
}

QVariant DataSet::lookup(const QString& keyField, const QVariant& keyValue, const QString& resultFields)
{
    return lookup(keyField, QVariantList{keyValue}, resultFields);
}

// ---------------------------------------------------------------- values

QVariant DataSet::fieldValue(const Field& field) const
{
    if (!active())
        return QVariant();
    // Reads the active row: the one a running handler is reading, otherwise the current row.
    return fieldValueAt(activeRow(), field);
}

// Stored fields read the edit buffer for the row being edited and the RowSet otherwise. Calculated
// and lookup fields read the one-row cache that ensureCalc fills. While onCalcFields runs for this
// very row, the slot is read as set so far rather than computed again.
QVariant DataSet::fieldValueAt(RowId row, const Field& field) const
{
    if (row == NoRow)
        return QVariant();
    if (field.m_column >= 0) {
        if (row == m_bufferRow)
            return m_buffer[field.m_column];
        return m_rows->value(row, field.m_column);
    }
    if (field.m_calcIndex < 0)
        return QVariant();
    if (m_state != DataSetState::CalcFields || m_activeOverride != row)
        ensureCalc(row);
    return m_calcValues[field.m_calcIndex];
}

void DataSet::ensureCalc(RowId row) const
{
    // The cache key mixes the RowSet's version with the edit stamp shifted up 40 bits. A change to
    // the rows, or to a buffered value, therefore makes the cached row stale.
    const std::uint64_t stamp = m_rows->version() ^ (m_editStamp << 40);
    if (m_calcRow == row && m_calcStamp == stamp)
        return;
    m_calcValues.assign(m_calcCount, QVariant());
    m_calcRow = row;
    m_calcStamp = stamp;
    if (m_calcCount == 0)
        return;
    auto* self = const_cast<DataSet*>(this);
    Restore<RowId> active(m_activeOverride, row);
    Restore<DataSetState> state(self->m_state, DataSetState::CalcFields);
    for (const auto& f : m_fields) {
        // Lookup fields are filled first, so onCalcFields can use them. A lookup stays null when
        // its dataset is closed or when any key value is null.
        if (f->m_kind != FieldKind::Lookup || !f->m_lookupDataSet || !f->m_lookupDataSet->active())
            continue;
        QVariantList keyValues;
        for (const QString& name : splitFieldNames(f->m_keyFields))
            keyValues << fieldValueAt(row, fieldByName(name));
        if (std::any_of(keyValues.begin(), keyValues.end(), [](const QVariant& v) { return !v.isValid(); }))
            continue;
        m_calcValues[f->m_calcIndex] =
            f->m_lookupDataSet->lookup(f->m_lookupKeyFields, keyValues, f->m_lookupResultField);
    }
    try {
        self->doOnCalcFields();
    } catch (...) {
        // A failed handler leaves no row cached, so the next read runs it again.
        m_calcRow = NoRow;
        throw;
    }
}

QVariant DataSet::oldFieldValue(const Field& field) const
{
    if (!active())
        return QVariant();
    // Old values come from the RowSet's originals when the row has changed since the last merge,
    // otherwise from the row as it stands. Calculated fields, and the case of no row, give the
    // current value.
    const RowId row = activeRow();
    if (row == NoRow || field.m_column < 0)
        return fieldValue(field);
    // A row inserted since the last merge had no value before: null, also after its post.
    if ((row == m_bufferRow && m_state == DataSetState::Insert) || m_rows->status(row) == UpdateStatus::Inserted)
        return QVariant();
    if (const auto* original = m_rows->originalValues(row))
        return original[field.m_column];
    return m_rows->value(row, field.m_column);
}

void DataSet::checkSize(const Field& field, const QVariant& value) const
{
    // Applies only to string fields with a size. Characters are counted as code points, so a
    // surrogate pair counts as one. Example: with size 3, a text of two letters and one surrogate
    // pair is 4 UTF-16 units but 3 characters, and is accepted.
    if (field.m_size <= 0 || !value.isValid()
        || (field.m_type != FieldType::String && field.m_type != FieldType::WideString
            && field.m_type != FieldType::FixedChar))
        return;
    const QString& text = *static_cast<const QString*>(value.constData());
    if (text.size() <= field.m_size)
        return; // code points never outnumber UTF-16 units
    qsizetype chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++chars;
    if (chars > field.m_size)
        throw EDatabaseError(QStringLiteral("O campo '%1' aceita no máximo %2 caracteres (o valor tem %3)")
                                 .arg(field.displayName())
                                 .arg(field.m_size)
                                 .arg(chars));
}

void DataSet::setFieldValue(Field& field, const QVariant& value)
{
    checkActive();
    if (field.m_kind == FieldKind::Data) {
        // A stored field changes only in Edit, Insert or SetKey with a buffer in place, and not
        // while a handler reads another row through the active-row override.
        if (m_state == DataSetState::CalcFields || !isEditing(m_state) || m_bufferRow == NoRow
            || (m_activeOverride != NoRow && m_activeOverride != m_bufferRow))
            throw EDatabaseError(QStringLiteral("%1: o conjunto de dados não está em modo de edição ou inserção")
                                     .arg(objectName()));
        if (field.m_readOnly)
            throw EDatabaseError(QStringLiteral("O campo '%1' não pode ser modificado").arg(field.displayName()));
        if (field.m_type == FieldType::DataSet)
            throw EDatabaseError(QStringLiteral("O campo '%1' não pode ser modificado").arg(field.displayName()));
        // The value is coerced and size-checked before onValidate runs, so the handler sees the
        // final value and can refuse it by throwing. The buffer is written only after that.
        QVariant v = fieldvalue::coerce(value, field.m_type, field.displayName());
        checkSize(field, v);
        // The same value again is no change: no events, modified() as it was.
        if (fieldvalue::equal(v, m_buffer[field.m_column]))
            return;
        if (field.onValidate)
            field.onValidate(field, v);
        m_buffer[field.m_column] = std::move(v);
        m_modified = true;
        // The edit stamp moves, so the calculated cache is recomputed from the new value.
        ++m_editStamp;
        m_calcRow = NoRow;
        if (field.onChange)
            field.onChange(field);
        notify(Notice::RecordChanged, currentDisplayRow(), 0, &field);
        return;
    }
    // Calculated and lookup fields accept values only inside onCalcFields.
    if (m_state != DataSetState::CalcFields)
        throw EDatabaseError(QStringLiteral("O campo '%1' não pode ser modificado").arg(field.displayName()));
    // Calculated values are made on reads (a view painting): field events here would run
    // handlers, and raise, during a plain read.
    m_calcValues[field.m_calcIndex] = fieldvalue::coerce(value, field.m_type, field.displayName());
}

// ---------------------------------------------------------------- editing

void DataSet::checkBrowseMode()
{
    // Every navigation and mode change calls this first, so the cursor is in Browse by the time
    // they run.
    checkActive();
    if (!isEditing(m_state))
        return;
    // What the controls still hold (a cell editor left open) is part of the row: without it an
    // untouched-looking new row would be dropped, or a row posted without its last value.
    updateRecord();
    // Posting a row nobody changed would run the post checks on old data and log the row.
    if (pendingChange())
        post();
    else
        cancel();
}

void DataSet::updateRecord()
{
    notify(Notice::UpdateData);
    // Nested datasets in edit are asked too, so their pending values count in pendingChange.
    const std::vector<DataSet*> nested = m_nested;
    for (DataSet* n : nested)
        if (n->active() && isEditing(n->m_state))
            n->updateRecord();
}

bool DataSet::pendingChange() const
{
    // A change in any nested dataset that is in edit counts as well, at any depth.
    if (m_modified)
        return true;
    for (const DataSet* n : m_nested)
        if (n->active() && isEditing(n->m_state) && n->pendingChange())
            return true;
    return false;
}

// A posted or deleted child row changes the master row it belongs to. Each master in edit is
// marked modified, so its checkBrowseMode posts it rather than cancelling it.
void DataSet::markMastersModified()
{
    for (DataSet* m = m_master; m; m = m->m_master)
        if (isEditing(m->m_state))
            m->m_modified = true;
}

void DataSet::insert()
{
    beginInsert(false);
}

void DataSet::append()
{
    beginInsert(true);
}

void DataSet::beginInsert(bool append)
{
    // Order: a pending edit is settled, the master enters edit (the new row will belong to its
    // current row), the before-events run, and only then is a row id allocated and the buffer
    // prepared.
    checkActive();
    checkBrowseMode();
    if (m_master)
        m_master->edit();
    doBeforeInsert();
    doBeforeScroll();
    syncView();
    const RowId row = m_rows->allocate();
    // append places the row after the last row; insert places it before the current row, or at the
    // front when there is none. m_insertBefore is the row the new one will stand before, or NoRow
    // for the end. Example: insert on an unpositioned view of 3 rows puts it before the first row,
    // at position 0.
    if (append || m_pos < 0) {
        m_insertBefore = NoRow;
        m_insertPos = append ? int(m_view.size()) : 0;
        if (!append && !m_view.empty())
            m_insertBefore = m_view[0];
    } else {
        m_insertBefore = m_view[m_pos];
        m_insertPos = m_pos;
    }
    m_buffer.assign(m_rows->fieldCount(), QVariant());
    // Link fields copy the master's current values into the child's columns, coerced to the child
    // field's type.
    if (m_master) {
        const FieldDef& masterDef = m_master->m_rows->def().fields[m_master->fieldByName(m_masterFieldName).m_column];
        for (const auto& [childName, masterName] : masterDef.link) {
            const Field* child = findField(childName);
            const Field* master = m_master->findField(masterName);
            if (child && master && child->m_column >= 0)
                m_buffer[child->m_column] = fieldvalue::coerce(master->value(), child->m_type, child->m_name);
        }
    }
    m_bufferRow = row;
    m_heldRow = NoRow;
    m_appending = append;
    m_state = DataSetState::Insert;
    m_modified = false;
    m_calcRow = NoRow;
    ++m_editStamp;
    // Views see a new row at m_insertPos. Nested datasets rebind and show the new row's children,
    // of which there are none yet.
    notify(Notice::RowsInserted, m_insertPos, 1);
    notify(Notice::StateChanged);
    notify(Notice::Scrolled, m_insertPos);
    rebindNested(false);
    try {
        doOnNewRecord();
    } catch (...) {
        discardEdit();
        throw;
    }
    doAfterInsert();
    doAfterScroll();
}

void DataSet::edit()
{
    checkActive();
    if (isEditing(m_state))
        return;
    checkNotEmpty();
    // The master enters edit first, because the child row belongs to the master's current row.
    if (m_master)
        m_master->edit();
    doBeforeEdit();
    m_bufferRow = currentRow();
    // The buffer starts from the row's values; the RowSet itself is untouched until post.
    m_buffer = m_rows->values(m_bufferRow);
    m_state = DataSetState::Edit;
    m_modified = false;
    ++m_editStamp;
    notify(Notice::StateChanged);
    doAfterEdit();
}

void DataSet::checkRequired() const
{
    for (const auto& f : m_fields) {
        // Read-only and DataSet fields are exempt; any other required field with a null buffered
        // value throws.
        if (f->m_kind == FieldKind::Data && f->m_required && !f->m_readOnly && f->m_type != FieldType::DataSet
            && !m_buffer[f->m_column].isValid())
            throw EDatabaseError(QStringLiteral("O campo '%1' deve ter um valor").arg(f->displayName()));
    }
}

void DataSet::post()
{
    checkActive();
    if (!isEditing(m_state))
        throw EDatabaseError(
            QStringLiteral("%1: o conjunto de dados não está em modo de edição ou inserção").arg(objectName()));
    // Controls write back first, then nested datasets post, so their rows are in place before this
    // row's checks run.
    notify(Notice::UpdateData);
    const std::vector<DataSet*> nested = m_nested;
    for (DataSet* n : nested)
        if (n->active() && isEditing(n->m_state))
            n->post();
    // beforePost and checkRequired can throw, leaving the dataset in its edit state.
    doBeforePost();
    checkRequired();
    const RowId row = m_bufferRow;
    const bool inserting = m_state == DataSetState::Insert;
    // The position the row keeps when there is no index: its insert position or its old position.
    const int hint = inserting ? m_insertPos : m_pos;
    const int oldDisplay = currentDisplayRow();
    syncView();
    // An insert is placed before m_insertBefore in the RowSet's order; an edit replaces the row's
    // values.
    if (inserting)
        m_rows->place(row, m_insertBefore, std::move(m_buffer));
    else
        m_rows->update(row, std::move(m_buffer));
    m_buffer.clear();
    m_bufferRow = NoRow;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_calcRow = NoRow;
    placeInView(row, hint, !inserting);
    m_bof = m_eof = false;
    if (m_view.empty())
        m_bof = m_eof = true;
    markMastersModified();
    m_rows->notifyCursors(this);
    // A row that stays on the same display row only needs that row repainted. A row that moved or
    // is now hidden changes the whole view.
    if (currentDisplayRow() == oldDisplay && findInView(row) >= 0)
        notify(Notice::RowChanged, oldDisplay);
    else
        notify(Notice::DataSetChanged);
    notify(Notice::StateChanged);
    doAfterPost();
}

void DataSet::discardEdit()
{
    const bool inserting = m_state == DataSetState::Insert;
    // Leaves the edit without events or checks, and an insert's allocated row is given back.
    if (inserting && m_bufferRow != NoRow)
        m_rows->release(m_bufferRow);
    m_buffer.clear();
    m_bufferRow = NoRow;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_calcRow = NoRow;
    if (inserting) {
        // The view never held the buffer's row, so it is still valid; it is stamped with the
        // current version instead of being rebuilt.
        m_viewVersion = m_rows->version();
        notify(Notice::RowsRemoved, m_insertPos, 1);
        rebindNested(false);
    } else {
        notify(Notice::RowChanged, currentDisplayRow());
    }
    notify(Notice::StateChanged);
}

void DataSet::cancel()
{
    if (!active() || !isEditing(m_state))
        return;
    doBeforeCancel();
    // Nested datasets are cancelled before this one, and only those in an edit state.
    const std::vector<DataSet*> nested = m_nested;
    for (DataSet* n : nested)
        if (n->active() && isEditing(n->m_state))
            n->cancel();
    discardEdit();
    doAfterCancel();
}

void DataSet::remove()
{
    checkActive();
    // In Insert or SetKey, removing means cancelling the row not yet posted.
    if (m_state == DataSetState::Insert || m_state == DataSetState::SetKey) {
        cancel();
        return;
    }
    checkNotEmpty();
    if (m_master)
        m_master->edit();
    doBeforeDelete();
    doBeforeScroll();
    syncView();
    // An edit of the row being deleted is dropped without events.
    if (m_state == DataSetState::Edit) {
        m_buffer.clear();
        m_bufferRow = NoRow;
    }
    // The view is checked again after the before-events, since they may have emptied it.
    checkNotEmpty();
    const bool held = m_heldRow != NoRow;
    // A held row is not in the view, so it is deleted where its gap is and no RowsRemoved is sent.
    // Example: deleting position 2 of 3 rows leaves the cursor on position 1.
    const int pos = held ? m_heldGap : m_pos;
    const RowId row = held ? m_heldRow : m_view[pos];
    m_rows->remove(row);
    if (!held)
        m_view.erase(m_view.begin() + pos);
    m_heldRow = NoRow;
    m_viewVersion = m_rows->version();
    if (m_view.empty()) {
        m_pos = -1;
        m_bof = m_eof = true;
    } else {
        m_pos = std::min(pos, int(m_view.size()) - 1);
        m_bof = m_eof = false;
    }
    const bool wasEditing = m_state == DataSetState::Edit;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_calcRow = NoRow;
    markMastersModified();
    m_rows->notifyCursors(this);
    if (!held)
        notify(Notice::RowsRemoved, pos, 1);
    if (wasEditing)
        notify(Notice::StateChanged);
    notify(Notice::Scrolled, currentDisplayRow());
    rebindNested(false);
    doAfterDelete();
    doAfterScroll();
}

// ---------------------------------------------------------------- change log

int DataSet::changeCount() const
{
    // Counted on the top master's rows, so every dataset of the tree returns the same number; it
    // is 0 while the top master is closed.
    const DataSet* top = this;
    while (top->m_master)
        top = top->m_master;
    if (!top->active())
        return 0;
    int count = top->m_rows->changeCount();
    return count;
}

UpdateStatus DataSet::updateStatus() const
{
    if (!active())
        return UpdateStatus::Unmodified;
    if (m_state == DataSetState::Insert)
        return UpdateStatus::Inserted;
    const RowId row = currentRow();
    return row == NoRow ? UpdateStatus::Unmodified : m_rows->status(row);
}

void DataSet::postTree()
{
    // Children post before their master, so their changes are in place when the master posts.
    for (DataSet* n : m_nested)
        if (n->active())
            n->postTree();
    if (isEditing(m_state))
        checkBrowseMode();
}

void DataSet::cancelTree()
{
    for (DataSet* n : m_nested)
        if (n->active())
            n->cancelTree();
    if (isEditing(m_state))
        cancel();
}

int DataSet::applyUpdates(int maxErrors)
{
    // Always runs on the top master, which sends the changes of the whole tree at once. Pending
    // edits are posted first. With nothing changed, nothing is sent and 0 is returned.
    if (m_master)
        return topMaster()->applyUpdates(maxErrors);
    checkActive();
    postTree();
    if (!m_rows->anyChange())
        return 0;
    if (!m_provider)
        throw EDatabaseError(QStringLiteral("%1: nenhum provedor de dados definido").arg(objectName()));
    // The originals and current values travel in the delta rather than as copies; meanwhile the
    // rows are frozen, since a change made while the provider works (it may pump events) would be
    // merged unsent.
    const std::shared_ptr<RowSet> rows = m_rows; // alive even if an event closes the dataset meanwhile
    BuiltDelta built = buildDelta(*rows, currentDef(), true);
    // Every RowSet the delta refers to is frozen, and each is listed only once.
    std::vector<RowSet*> frozen{rows.get()};
    const RowSet* last = rows.get(); // refs come in runs of one row set: look up only where a run starts
    for (const auto& [rows, row] : built.refs)
        if (rows != last) {
            last = rows;
            if (std::find(frozen.begin(), frozen.end(), rows) == frozen.end())
                frozen.push_back(rows);
        }
    ApplyResult result;
    {
        // Thaw unfreezes the rows and returns what the delta borrowed, even when the provider
        // throws.
        struct Thaw {
            std::vector<RowSet*>& rows;
            BuiltDelta& built;
            ~Thaw()
            {
                for (RowSet* r : rows)
                    r->setApplying(false);
                returnLent(built);
            }
        } thaw{frozen, built};
        for (RowSet* r : frozen)
            r->setApplying(true);
        // An exception leaves the change log as it was: nothing was applied.
        result = m_provider->applyUpdates(built.delta, maxErrors);
    }
    // The error count is the larger of the count the server reported and the number of errors
    // listed.
    const int errors = std::max(result.errorCount, int(result.errors.size()));
    if (m_rows != rows)
        return errors; // closed or reopened meanwhile: those rows are gone with their change log
    // Nothing written and no reason given is an error of its own, and the change log stays as it
    // was.
    if (!result.committed && errors == 0)
        throw EReconcileError(
            QStringLiteral("%1: o servidor não gravou as alterações e não informou o motivo").arg(objectName()));
    reconcile(result, built.refs, built.parents);
    return errors;
}

// error.ref n stands for refs[n - 1], and parents holds each row's parent ref, with 0 at the top.
// A row under a refused row is refused too, marked 2, as the forward pass reaches it: a master, a
// child of 1 and a child of 2, with an error on 1, give 1, 2, 2. When the apply was committed,
// every row not refused is merged, last to first, and then each error's action applies.
void DataSet::reconcile(const ApplyResult& result, const std::vector<std::pair<RowSet*, RowId>>& refs,
                        const std::vector<std::uint64_t>& parents)
{
    // refused[i]: the server did not apply row i+1, or a row above it.
    std::vector<std::uint8_t> refused(refs.size(), 0);
    std::vector<std::pair<std::size_t, ReconcileAction>> actions;
    for (const ApplyError& error : result.errors) {
        ReconcileAction action = ReconcileAction::Skip;
        // The handler picks the action for each error; without a handler the action stays Skip,
        // and the row's change stays in the log.
        doOnReconcileError(error, action);
        if (error.ref >= 1 && error.ref <= refs.size()) {
            refused[error.ref - 1] = 1;
            actions.emplace_back(std::size_t(error.ref - 1), action);
        }
    }
    for (std::size_t i = 0; i < refs.size(); ++i)
        if (parents[i] != 0 && refused[parents[i] - 1])
            refused[i] = refused[i] ? refused[i] : 2;
    if (result.committed) {
        for (std::size_t i = refs.size(); i-- > 0;)
            if (!refused[i])
                refs[i].first->mergeRow(refs[i].second);
    }
    for (const auto& [index, action] : actions) {
        if (action == ReconcileAction::Cancel)
            refs[index].first->revertRow(refs[index].second);
        else if (action == ReconcileAction::Merge && result.committed)
            refs[index].first->mergeRow(refs[index].second);
    }
    // The other cursors are told of the change, and this one rebuilds its view and rebinds its
    // nested datasets.
    m_rows->touch();
    m_rows->notifyCursors(this);
    refreshAll();
}

void DataSet::cancelUpdates()
{
    // Works from the top master: edits across the whole tree are cancelled before the RowSet's
    // cancelAll runs.
    if (m_master) {
        topMaster()->cancelUpdates();
        return;
    }
    if (!active())
        return;
    cancelTree();
    m_rows->cancelAll();
    m_rows->notifyCursors(this);
    refreshAll();
}

void DataSet::revertRecord()
{
    checkActive();
    // During an edit, reverting means cancelling that edit; otherwise the current row goes back
    // through revertRow.
    if (isEditing(m_state)) {
        cancel();
        return;
    }
    const RowId row = currentRow();
    if (row == NoRow)
        return;
    m_rows->revertRow(row);
    m_rows->notifyCursors(this);
    refreshAll();
}

void DataSet::mergeChangeLog()
{
    // Works from the top master, and only after its pending edit has been settled.
    if (m_master) {
        topMaster()->mergeChangeLog();
        return;
    }
    checkActive();
    checkBrowseMode();
    m_rows->mergeAll();
    m_rows->notifyCursors(this);
    refreshAll();
}

void DataSet::rowSetChangedElsewhere()
{
    // Another cursor changed the shared rows: re-read lazily, tell the views now.
    m_calcRow = NoRow;
    notify(Notice::DataSetChanged);
}

void RowSet::notifyCursors(const DataSet* origin)
{
    // Works on a copy, because a cursor told here may close and detach itself. The cursor that
    // made the change is skipped.
    const std::vector<DataSet*> cursors = m_cursors;
    for (DataSet* c : cursors)
        if (c != origin)
            c->rowSetChangedElsewhere();
}

// ---------------------------------------------------------------- controls and notifications

void DataSet::disableControls()
{
    // Only the first disable records the state, which enableControls later compares against.
    if (m_disableCount.fetch_add(1, std::memory_order_acq_rel) == 0)
        m_stateWhenDisabled = m_state;
}

void DataSet::enableControls()
{
    // The count is lowered without going below zero, so an unbalanced call does nothing. Only the
    // call that takes it from 1 to 0 sends the notices held back meanwhile. It sends StateChanged
    // when the state differs from the one at the first disable, and always sends DataSetChanged,
    // since the views missed whatever happened.
    int count = m_disableCount.load(std::memory_order_acquire);
    while (count > 0 && !m_disableCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
    }
    if (count != 1)
        return;
    if (m_state != m_stateWhenDisabled)
        notify(Notice::StateChanged);
    notify(Notice::DataSetChanged);
    Q_EMIT controlsEnabled();
}

void DataSet::attachDataSource(DataSource* source)
{
    if (!m_dataSources.contains(source))
        m_dataSources.append(source);
}

void DataSet::detachDataSource(DataSource* source)
{
    m_dataSources.removeAll(source);
}

void DataSet::notify(Notice notice, int first, int count, Field* field)
{
    // Nothing is sent while controls are disabled. The sources are copied because a slot may
    // attach or detach one, and an entry that has become null is skipped.
    if (controlsDisabled() || m_dataSources.isEmpty())
        return;
    const auto sources = m_dataSources;
    for (const auto& source : sources) {
        if (!source)
            continue;
        switch (notice) {
        case Notice::ActiveChanged: Q_EMIT source->activeChanged(active()); break;
        case Notice::StateChanged: Q_EMIT source->stateChanged(); break;
        case Notice::DataSetChanged: Q_EMIT source->dataSetChanged(); break;
        case Notice::RecordChanged: Q_EMIT source->recordChanged(field); break;
        case Notice::Scrolled: Q_EMIT source->scrolled(first); break;
        case Notice::RowsInserted: Q_EMIT source->rowsInserted(first, count); break;
        case Notice::RowsRemoved: Q_EMIT source->rowsRemoved(first, count); break;
        case Notice::RowChanged: Q_EMIT source->rowChanged(first); break;
        case Notice::UpdateData: Q_EMIT source->updateData(); break;
        }
    }
}

// ---------------------------------------------------------------- model access

int DataSet::displayRowCount() const
{
    // An insert in progress shows as one extra display row.
    return recordCount() + (m_state == DataSetState::Insert ? 1 : 0);
}

int DataSet::currentDisplayRow() const
{
    if (!active())
        return -1;
    if (m_state == DataSetState::Insert)
        return m_insertPos;
    syncView();
    // A held row is on no display row, so this returns -1.
    return m_heldRow != NoRow ? -1 : m_pos;
}

// Display rows count the insert row. Example: with m_insertPos 2, display row 2 is the buffer row
// and display row 3 is view row 2. Returns -1 when the row is out of range.
int DataSet::viewRowOf(int displayRow, RowId& row) const
{
    row = NoRow;
    if (!active() || displayRow < 0)
        return -1;
    syncView();
    if (m_state == DataSetState::Insert) {
        if (displayRow == m_insertPos) {
            row = m_bufferRow;
            return displayRow;
        }
        if (displayRow > m_insertPos)
            --displayRow;
    }
    if (displayRow >= int(m_view.size()))
        return -1;
    row = m_view[displayRow];
    return displayRow;
}

QVariant DataSet::valueAt(int displayRow, const Field& field) const
{
    RowId row;
    if (viewRowOf(displayRow, row) < 0)
        return QVariant();
    return fieldValueAt(row, field);
}

QString DataSet::displayTextAt(int displayRow, const Field& field) const
{
    RowId row;
    if (viewRowOf(displayRow, row) < 0)
        return QString();
    // A stored value with neither a format nor a text handler, as valueToText writes it, straight
    // from its column: a grid asks this of every cell it paints.
    if (field.m_column >= 0 && row != m_bufferRow && !field.onGetText && field.m_displayFormat.isEmpty()) {
        const TypedColumn& column = m_rows->column(field.m_column);
        // Used only when the column holds the kind the field's type maps to. An empty text, like
        // every other case, falls back to the field's own displayText with this row made active.
        if (TypedColumn::kindOf(field.dataType()) == column.kind()) {
            if (column.isNull(row))
                return QString();
            switch (column.kind()) {
            case TypedColumn::Kind::Text: {
                const QStringView text = column.text(row);
                if (!text.isEmpty())
                    return text.toString();
                break;
            }
            case TypedColumn::Kind::Int32: return QString::number(column.int32s()[row]);
            case TypedColumn::Kind::Int64: return QString::number(column.int64s()[row]);
            case TypedColumn::Kind::Double: return FormatSettings::currentOfThread().floatToText(column.doubles()[row]);
            default: break;
            }
        }
    }
    Restore<RowId> active(m_activeOverride, row);
    return field.displayText();
}

UpdateStatus DataSet::updateStatusAt(int displayRow) const
{
    RowId row;
    if (viewRowOf(displayRow, row) < 0)
        return UpdateStatus::Unmodified;
    if (row == m_bufferRow && m_state == DataSetState::Insert)
        return UpdateStatus::Inserted;
    return m_rows->status(row);
}

// ---------------------------------------------------------------- hooks

#define MV_FIRE(handler)       \
    if (events.handler)        \
        events.handler(*this);

// Each hook calls its event handler when one is set. An exception from the handler reaches the
// caller of the operation.
void DataSet::doBeforeOpen() { MV_FIRE(beforeOpen) }
void DataSet::doAfterOpen() { MV_FIRE(afterOpen) }
void DataSet::doBeforeClose() { MV_FIRE(beforeClose) }
void DataSet::doAfterClose() { MV_FIRE(afterClose) }
void DataSet::doBeforeInsert() { MV_FIRE(beforeInsert) }
void DataSet::doAfterInsert() { MV_FIRE(afterInsert) }
void DataSet::doBeforeEdit() { MV_FIRE(beforeEdit) }
void DataSet::doAfterEdit() { MV_FIRE(afterEdit) }
void DataSet::doBeforePost() { MV_FIRE(beforePost) }
void DataSet::doAfterPost() { MV_FIRE(afterPost) }
void DataSet::doBeforeCancel() { MV_FIRE(beforeCancel) }
void DataSet::doAfterCancel() { MV_FIRE(afterCancel) }
void DataSet::doBeforeDelete() { MV_FIRE(beforeDelete) }
void DataSet::doAfterDelete() { MV_FIRE(afterDelete) }
void DataSet::doBeforeScroll() { MV_FIRE(beforeScroll) }
void DataSet::doAfterScroll() { MV_FIRE(afterScroll) }
void DataSet::doOnNewRecord() { MV_FIRE(onNewRecord) }
void DataSet::doOnCalcFields() { MV_FIRE(onCalcFields) }

#undef MV_FIRE

void DataSet::doOnFilterRecord(bool& accept)
{
    if (events.onFilterRecord)
        events.onFilterRecord(*this, accept);
}

void DataSet::doOnReconcileError(const ApplyError& error, ReconcileAction& action)
{
    // Without a handler, the refusal is logged and the action stays whatever the caller set.
    if (events.onReconcileError)
        events.onReconcileError(*this, error, action);
    else
        qCWarning(lcDataSet) << objectName() << "row refused by the server:" << error.message;
}

} // namespace mv::data

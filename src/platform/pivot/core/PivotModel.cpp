/*
 * Turns a data set's rows into a pivot: fields are placed in row, column, data and filter areas,
 * and one pass over the rows interns each axis's values into a PivotHeaderTree and sums the data
 * fields per leaf cell, after which the cells are rolled up into every ancestor pair and the
 * header lines are laid out. Setters only mark the result stale and signal; the build runs lazily
 * on the first accessor that needs it. beginUpdate and endUpdate batch the signals, and layouts
 * are saved to and restored from versioned JSON.
 */
#include "PivotModel.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace mv {

namespace {

// restoreLayout refuses any text whose format or version differs from these.
constexpr int LayoutVersion = 1;
const QLatin1String LayoutFormat("mv.pivot");

// Only these column types default to Sum in addField; every other type defaults to Count.
bool isNumber(data::FieldType t)
{
    using data::FieldType;
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::LargeInt || t == FieldType::Float
        || t == FieldType::Bcd;
}

// A value as a hash key: numbers by their bits, dates by their day, texts by their characters.
struct ValueKey {
    // The parent node, so equal values under different parents are different keys; AxisReader sets
    // it, the other users leave it 0.
    int parent = 0;
    std::uint8_t tag = 0; // 0 null, 1 integer, 2 double, 3 date, 4 date-time, 5 text
    // Integer value, double bits, Julian day or milliseconds since the epoch, by tag; unused for
    // null and text.
    qint64 number = 0;
    QString text;

    bool operator==(const ValueKey& o) const
    {
        // The text is compared only for tag 5; makeKey clears it for other tags anyway.
        return parent == o.parent && tag == o.tag && number == o.number && (tag != 5 || text == o.text);
    }
};

struct ValueKeyHash {
    size_t operator()(const ValueKey& k) const noexcept
    {
        // Mixes the parent and the tag into the hash, then the number or, for texts, the text's
        // own hash.
        size_t h = size_t(k.parent) * 0x9E3779B97F4A7C15ULL ^ (size_t(k.tag) << 56);
        h ^= k.tag == 5 ? size_t(qHash(k.text)) : size_t(k.number) * 0xC2B2AE3D27D4EB4FULL;
        return h;
    }
};

// Fills `key` in place and leaves its parent untouched, so one key object can be reused row after
// row.
void makeKey(const QVariant& v, ValueKey& key)
{
    key.text = QString();
    key.number = 0;
    if (!v.isValid() || v.isNull()) {
        key.tag = 0;
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    // Every integer type and bool share tag 1 and compare by their value as a 64-bit integer.
    case QMetaType::Bool:
        key.tag = 1;
        key.number = v.toLongLong();
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        key.tag = 2;
        double d = v.toDouble();
        if (d == 0)
            d = 0; // -0 and 0 are one value
        // The double's bits are the key, so 1 as an int (tag 1) and 1.0 as a double (tag 2) stay
        // apart.
        std::memcpy(&key.number, &d, sizeof d);
        return;
    }
    case QMetaType::QDate:
        key.tag = 3;
        key.number = v.toDate().toJulianDay();
        return;
    case QMetaType::QDateTime:
        key.tag = 4;
        key.number = v.toDateTime().toMSecsSinceEpoch();
        return;
    case QMetaType::QString:
        key.tag = 5;
        key.text = v.toString();
        return;
    // Any other type is keyed by its text, like a string.
    default:
        key.tag = 5;
        key.text = v.toString();
        return;
    }
}

// Per cell and data field: the sum of numeric values, the count of non-null values and the count
// of records that reached the cell.
struct Accum {
    double sum = 0;
    qint64 values = 0;
    qint64 records = 0;
    void add(const Accum& o)
    {
        sum += o.sum;
        values += o.values;
        records += o.records;
    }
};

quint64 pairKey(int row, int column)
{
    // Row node in the high 32 bits, column node in the low: row 3, column 5 gives
    // 0x0000000300000005.
    return (quint64(quint32(row)) << 32) | quint32(column);
}

} // namespace

// Everything ensureBuilt computes, dropped whole whenever anything it depends on changes.
struct PivotModel::Result {
    PivotHeaderTree rows, columns;
    std::vector<PivotLine> rowLines, columnLines;
    std::vector<int> dataFields;
    // every (row node, column node) pair with records under it, to its first accumulator
    std::unordered_map<quint64, int> cellIndex;
    std::vector<Accum> accums; // dataFields.size() per cell
    // Records that passed the filters, whether or not any data field sees a value in them.
    int records = 0;
};

PivotModel::PivotModel(QObject* parent) : QObject(parent) {}

PivotModel::~PivotModel() = default;

void PivotModel::setDataSet(const data::DataSet* dataSet)
{
    // The previous listener goes first, so signals of an old data set no longer reach reset.
    delete m_source;
    m_source = nullptr;
    m_dataSet = const_cast<data::DataSet*>(dataSet);
    if (m_dataSet) {
        // the source only listens; the model reads the rows itself
        m_source = new data::DataSource(m_dataSet.data(), this);
        // Any change to the data set's rows or state drops the result; nothing is rebuilt until an
        // accessor asks.
        const auto changed = [this] { reset(); };
        connect(m_source, &data::DataSource::activeChanged, this, changed);
        connect(m_source, &data::DataSource::dataSetChanged, this, changed);
        connect(m_source, &data::DataSource::rowsInserted, this, changed);
        connect(m_source, &data::DataSource::rowsRemoved, this, changed);
        connect(m_source, &data::DataSource::rowChanged, this, changed);
    }
    reset();
}

// reset and invalidate differ only in the signals: reset announces stale data, invalidate also
// announces changed fields.
void PivotModel::reset()
{
    m_stale = true;
    m_result.reset();
    notify(false, true);
}

void PivotModel::invalidate()
{
    m_stale = true;
    m_result.reset();
    notify(true, true);
}

// Flags are or-ed into the pending ones; while an update is open they only accumulate, and the
// outermost endUpdate emits each at most once.
void PivotModel::notify(bool fields, bool isStale)
{
    m_pendingFields |= fields;
    m_pendingStale |= isStale;
    if (m_updates > 0)
        return;
    const bool f = std::exchange(m_pendingFields, false), st = std::exchange(m_pendingStale, false);
    if (f)
        Q_EMIT fieldsChanged();
    if (st)
        Q_EMIT stale();
}

void PivotModel::beginUpdate()
{
    ++m_updates;
}

void PivotModel::endUpdate()
{
    // An unmatched endUpdate, with the count already 0, does nothing; the last matched one flushes
    // the pending signals.
    if (m_updates > 0 && --m_updates == 0)
        notify(false, false);
}

int PivotModel::addField(const QString& name, const QString& caption)
{
    PivotField f;
    f.name = name;
    f.caption = caption;
    f.summary = PivotSummary::Count;
    // A column of a numeric type defaults to Sum; a missing column or any other type keeps Count.
    if (m_dataSet)
        if (const data::Field* df = m_dataSet->findField(name)) {
            if (isNumber(df->dataType()))
                f.summary = PivotSummary::Sum;
            if (caption.isEmpty())
                f.caption = df->displayLabel();
        }
    // The caption falls back from the argument to the column's display label to the name itself.
    if (f.caption.isEmpty())
        f.caption = name;
    m_fields.push_back(f);
    invalidate();
    // The new field starts hidden in the Filter area until moveField places it.
    return int(m_fields.size()) - 1;
}

int PivotModel::addUnboundField(const QString& caption)
{
    PivotField f;
    f.caption = caption;
    f.summary = PivotSummary::Count;
    m_fields.push_back(f);
    invalidate();
    return int(m_fields.size()) - 1;
}

void PivotModel::clearFields()
{
    m_fields.clear();
    invalidate();
}

const PivotField& PivotModel::field(int index) const
{
    // Throws EListError for an index out of range; the setters below reach their field through
    // this check.
    if (index < 0 || index >= fieldCount())
        throw EListError(QStringLiteral("Campo de pivô inexistente: %1").arg(index));
    return m_fields[size_t(index)];
}

int PivotModel::indexOfField(const QString& name) const
{
    for (int i = 0; i < fieldCount(); ++i) {
        const PivotField& f = m_fields[size_t(i)];
        // Unbound fields are found by caption, bound ones by column name, both ignoring case; the
        // first match wins.
        if ((f.isUnbound() ? f.caption : f.name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::vector<int> PivotModel::fieldsInArea(PivotArea area) const
{
    std::vector<int> out;
    for (int i = 0; i < fieldCount(); ++i)
        if (m_fields[size_t(i)].visible && m_fields[size_t(i)].area == area)
            out.push_back(i);
    // The stable sort keeps fields with equal areaIndex in field order.
    std::stable_sort(out.begin(), out.end(),
                     [&](int a, int b) { return m_fields[size_t(a)].areaIndex < m_fields[size_t(b)].areaIndex; });
    return out;
}

void PivotModel::renumberArea(PivotArea area)
{
    // Closes gaps: fields at areaIndex 0, 2 and 5 become 0, 1 and 2 in the same order.
    const std::vector<int> order = fieldsInArea(area);
    for (size_t i = 0; i < order.size(); ++i)
        m_fields[size_t(order[i])].areaIndex = int(i);
}

void PivotModel::moveField(int index, PivotArea area, int areaIndex)
{
    PivotField& f = const_cast<PivotField&>(field(index));
    const PivotArea from = f.area;
    // Only visible fields are in the list, so a hidden field's old areaIndex never takes a place.
    std::vector<int> order = fieldsInArea(area);
    // Removing the field first turns a move within one area into a reorder; `at` is clamped, so 99
    // means last.
    order.erase(std::remove(order.begin(), order.end(), index), order.end());
    const int at = std::clamp(areaIndex, 0, int(order.size()));
    order.insert(order.begin() + at, index);
    f.area = area;
    f.visible = true;
    for (size_t i = 0; i < order.size(); ++i)
        m_fields[size_t(order[i])].areaIndex = int(i);
    // The field has already left `from`, so its old place there is closed up.
    if (from != area)
        renumberArea(from);
    invalidate();
}

void PivotModel::hideField(int index)
{
    PivotField& f = const_cast<PivotField&>(field(index));
    // The field keeps its area; only the visible fields left there are renumbered.
    f.visible = false;
    renumberArea(f.area);
    invalidate();
}

void PivotModel::setFieldCaption(int index, const QString& caption)
{
    const_cast<PivotField&>(field(index)).caption = caption;
    invalidate();
}

void PivotModel::setFieldSortOrder(int index, PivotSortOrder order)
{
    const_cast<PivotField&>(field(index)).sortOrder = order;
    invalidate();
}

void PivotModel::setFieldSummary(int index, PivotSummary summary)
{
    const_cast<PivotField&>(field(index)).summary = summary;
    invalidate();
}

void PivotModel::setFieldWidth(int index, int width)
{
    // Widths below 10 become 10; only fieldsChanged is due, since a width does not change the
    // result.
    const_cast<PivotField&>(field(index)).width = std::max(10, width);
    notify(true, false);
}

void PivotModel::setFieldFilter(int index, const QStringList& excludedTexts)
{
    PivotField& f = const_cast<PivotField&>(field(index));
    QStringList excluded = excludedTexts;
    // Duplicates are dropped before comparing, so setting {"a", "a"} over {"a"} changes nothing
    // and rebuilds nothing.
    excluded.removeDuplicates();
    if (f.filterExcluded == excluded)
        return;
    f.filterExcluded = excluded;
    invalidate();
}

// Lists the distinct value texts of a field over all displayed rows, in the field's sort order, as
// the headers show them.
QStringList PivotModel::fieldValueTexts(int index) const
{
    const PivotField& f = field(index);
    // An unbound field has one value, its caption.
    if (f.isUnbound())
        return {f.caption};
    const data::DataSet* ds = m_dataSet.data();
    const data::Field* df = ds && ds->active() ? ds->findField(f.name) : nullptr;
    // An inactive data set or a missing column gives an empty list.
    if (!df)
        return {};
    PivotHeaderTree tree;
    tree.setDepth(1);
    std::unordered_map<ValueKey, int, ValueKeyHash> seen;
    ValueKey key;
    const int rows = ds->displayRowCount();
    for (int row = 0; row < rows; ++row) {
        const QVariant v = ds->valueAt(row, *df);
        makeKey(v, key);
        // Only the first row with each value adds a node, so each distinct value appears once.
        if (seen.try_emplace(key, 0).second)
            tree.addChild(0, v, df->valueToText(v, true));
    }
    // Index 0 of the order is unused; index 1 orders the single level.
    tree.finish({false, f.sortOrder == PivotSortOrder::Descending});
    QStringList out;
    for (int n : tree.leaves())
        if (n != 0)
            out << tree.node(n).text;
    return out;
}

void PivotModel::setShowGrandTotals(bool rows, bool columns)
{
    m_rowGrandTotals = rows;
    m_columnGrandTotals = columns;
    invalidate();
}

void PivotModel::setShowSubtotals(bool show)
{
    m_subtotals = show;
    invalidate();
}

namespace {

// Finds or adds the node path of one row on one axis; `children` maps (parent node, value) to the
// child, so a value is interned once per parent.
struct AxisReader {
    std::vector<const data::Field*> fields; // null for an unbound field
    std::vector<QString> unboundTexts;
    std::unordered_map<ValueKey, int, ValueKeyHash> children;
    ValueKey key;

    int leafOf(PivotHeaderTree& tree, const data::DataSet& ds, int row)
    {
        int node = 0;
        for (size_t level = 0; level < fields.size(); ++level) {
            const data::Field* f = fields[level];
            // An unbound field reads no value: every record keys as null under its parent and gets
            // the field's caption as text.
            const QVariant v = f ? ds.valueAt(row, *f) : QVariant();
            key.parent = node;
            makeKey(v, key);
            auto it = children.find(key);
            if (it == children.end()) {
                const QString text = f ? f->valueToText(v, true) : unboundTexts[level];
                const int child = tree.addChild(node, v, text);
                it = children.emplace(key, child).first;
            }
            node = it->second;
        }
        // With no fields on the axis the loop is skipped and the record falls on the root.
        return node;
    }
};

// Lays out an axis's lines depth-first: each leaf as a Value line, each inner node's Subtotal
// after its children when asked, then the GrandTotal.
void walkLines(const PivotHeaderTree& tree, bool subtotals, bool grandTotal, std::vector<PivotLine>& out)
{
    std::vector<std::pair<int, bool>> stack; // node, children done
    const auto& rootChildren = tree.node(0).children;
    for (auto c = rootChildren.rbegin(); c != rootChildren.rend(); ++c)
        stack.push_back({*c, false});
    while (!stack.empty()) {
        auto [n, done] = stack.back();
        stack.pop_back();
        const auto& node = tree.node(n);
        if (node.children.empty()) {
            out.push_back({PivotLine::Value, n, 0});
            continue;
        }
        // The second visit of an inner node, after all its children have been laid out.
        if (done) {
            if (subtotals)
                out.push_back({PivotLine::Subtotal, n, 0});
            continue;
        }
        // The node goes back on the stack before its children, so it pops again once they are
        // done.
        stack.push_back({n, true});
        for (auto c = node.children.rbegin(); c != node.children.rend(); ++c)
            stack.push_back({*c, false});
    }
    // An axis with no fields always gets its grand total line, as that is its only line.
    if (grandTotal || tree.depth() == 0)
        out.push_back({PivotLine::GrandTotal, 0, 0});
}

} // namespace

// Rebuilds only when stale or never built; every const accessor goes through here, so the result
// is made on first use after a change.
void PivotModel::ensureBuilt() const
{
    if (!m_stale && m_result)
        return;
    auto r = std::make_unique<Result>();
    const std::vector<int> rowFields = fieldsInArea(PivotArea::Row);
    const std::vector<int> columnFields = fieldsInArea(PivotArea::Column);
    r->dataFields = fieldsInArea(PivotArea::Data);
    const data::DataSet* ds = m_dataSet.data();
    // An inactive data set is treated as none: the axes keep only their roots and every cell is
    // empty.
    if (ds && !ds->active())
        ds = nullptr;

    AxisReader rowReader, columnReader;
    // Index 0 stands for the root level and is unused; index k holds the order of the k-th field.
    std::vector<bool> rowDesc{false}, columnDesc{false};
    const auto prepare = [&](const std::vector<int>& ids, AxisReader& reader, std::vector<bool>& desc) {
        for (int id : ids) {
            const PivotField& f = m_fields[size_t(id)];
            // A bound field whose column is missing reads as null like an unbound one, but its
            // node gets an empty text rather than a caption.
            const data::Field* df = (ds && !f.isUnbound()) ? ds->findField(f.name) : nullptr;
            reader.fields.push_back(df);
            reader.unboundTexts.push_back(f.isUnbound() ? f.caption : QString());
            desc.push_back(f.sortOrder == PivotSortOrder::Descending);
        }
    };
    prepare(rowFields, rowReader, rowDesc);
    prepare(columnFields, columnReader, columnDesc);
    r->rows.setDepth(int(rowFields.size()));
    r->columns.setDepth(int(columnFields.size()));

    struct DataRead {
        const data::Field* field;
        bool sum;
    };
    std::vector<DataRead> dataReads;
    for (int id : r->dataFields) {
        const PivotField& f = m_fields[size_t(id)];
        // A missing column, like an unbound field, reads as no field, and the pass then counts
        // every record for it.
        dataReads.push_back({(ds && !f.isUnbound()) ? ds->findField(f.name) : nullptr, f.summary == PivotSummary::Sum});
    }
    const size_t nData = dataReads.size();

    // the fields that leave records out: each distinct value is judged once, by its text
    struct FilterRead {
        const data::Field* field;
        QSet<QString> excluded;
        std::unordered_map<ValueKey, bool, ValueKeyHash> verdicts;
    };
    std::vector<FilterRead> filters;
    // Every visible bound field with exclusions filters, in whichever area it stands; hidden
    // fields and missing columns filter nothing.
    for (const PivotField& f : m_fields)
        if (ds && f.visible && !f.isUnbound() && !f.filterExcluded.isEmpty())
            if (const data::Field* df = ds->findField(f.name))
                filters.push_back({df, QSet<QString>(f.filterExcluded.begin(), f.filterExcluded.end()), {}});
    ValueKey filterKey;
    // A record is left out as soon as one filter excludes its value; verdicts are cached by value
    // key, so valueToText runs once per distinct value of each filter.
    const auto leftOut = [&](int row) {
        for (FilterRead& fr : filters) {
            const QVariant v = ds->valueAt(row, *fr.field);
            makeKey(v, filterKey);
            auto it = fr.verdicts.find(filterKey);
            if (it == fr.verdicts.end())
                it = fr.verdicts.emplace(filterKey, fr.excluded.contains(fr.field->valueToText(v, true))).first;
            if (it->second)
                return true;
        }
        return false;
    };

    // the pass: intern both axes, sum the leaf cells
    std::unordered_map<quint64, int> leafCells;
    std::vector<Accum> leafAccums;
    if (ds) {
        const int rows = ds->displayRowCount();
        for (int row = 0; row < rows; ++row) {
            if (!filters.empty() && leftOut(row))
                continue;
            ++r->records;
            const int rl = rowReader.leafOf(r->rows, *ds, row);
            const int cl = columnReader.leafOf(r->columns, *ds, row);
            // The first record of a (row leaf, column leaf) pair reserves a block of accumulators,
            // one per data field or one when there are none.
            auto [it, added] = leafCells.try_emplace(pairKey(rl, cl), int(leafAccums.size()));
            if (added)
                leafAccums.resize(leafAccums.size() + std::max<size_t>(nData, 1));
            // Taken after the resize above, so the pointer stays valid for the rest of this row.
            Accum* acc = &leafAccums[size_t(it->second)];
            for (size_t d = 0; d < nData; ++d) {
                Accum& a = acc[d];
                ++a.records;
                const DataRead& dr = dataReads[d];
                if (!dr.field) {
                    ++a.values; // an unbound data field counts every record
                    continue;
                }
                const QVariant v = ds->valueAt(row, *dr.field);
                // Null values count toward records but not toward values or the sum.
                if (!v.isValid() || v.isNull())
                    continue;
                ++a.values;
                if (dr.sum) {
                    bool ok = false;
                    const double x = v.toDouble(&ok);
                    // Values that do not convert, or are infinite or NaN, are counted as values
                    // but not added.
                    if (ok && std::isfinite(x))
                        a.sum += x;
                }
            }
            // With no data fields the single block still counts records, so the cell takes part in
            // the roll-up.
            if (nData == 0)
                ++acc[0].records;
        }
    }
    // finish only reorders children, so the leaf node numbers in leafCells keys stay valid.
    r->rows.finish(rowDesc);
    r->columns.finish(columnDesc);

    // roll up: every leaf cell adds into each pair of its row and column ancestors
    const size_t width = std::max<size_t>(nData, 1);
    r->cellIndex.reserve(leafCells.size() * 2);
    std::vector<int> rowUp, columnUp;
    // Each leaf cell adds into every pair of its row and column ancestors, roots included: a row
    // leaf at level 2 and a column leaf at level 1 give 3 by 2 = 6 pairs, the (0, 0) pair being
    // the grand total.
    for (const auto& [k, at] : leafCells) {
        const int rl = int(k >> 32), cl = int(quint32(k));
        rowUp.clear();
        // The root's parent is -1, which ends the climb.
        for (int n = rl; n >= 0; n = r->rows.node(n).parent)
            rowUp.push_back(n);
        columnUp.clear();
        for (int n = cl; n >= 0; n = r->columns.node(n).parent)
            columnUp.push_back(n);
        for (int a : rowUp)
            for (int b : columnUp) {
                auto [it, added] = r->cellIndex.try_emplace(pairKey(a, b), int(r->accums.size()));
                if (added)
                    r->accums.resize(r->accums.size() + width);
                for (size_t d = 0; d < width; ++d)
                    r->accums[size_t(it->second) + d].add(leafAccums[size_t(at) + d]);
            }
    }

    walkLines(r->rows, m_subtotals, m_rowGrandTotals, r->rowLines);
    std::vector<PivotLine> columns;
    walkLines(r->columns, m_subtotals, m_columnGrandTotals, columns);
    // Each column line is repeated once per data field, with that field's index: 3 column lines
    // and 2 data fields give 6.
    for (const PivotLine& c : columns)
        for (size_t d = 0; d < width; ++d)
            r->columnLines.push_back({c.kind, c.node, int(d)});

    m_result = std::move(r);
    m_stale = false;
    // Emitted after the new result is in place and marked fresh, so slots that read it get it
    // without a rebuild.
    Q_EMIT const_cast<PivotModel*>(this)->resultChanged();
}

const PivotHeaderTree& PivotModel::rowTree() const
{
    ensureBuilt();
    return m_result->rows;
}

const PivotHeaderTree& PivotModel::columnTree() const
{
    ensureBuilt();
    return m_result->columns;
}

const std::vector<PivotLine>& PivotModel::rowLines() const
{
    ensureBuilt();
    return m_result->rowLines;
}

const std::vector<PivotLine>& PivotModel::columnLines() const
{
    ensureBuilt();
    return m_result->columnLines;
}

int PivotModel::recordCount() const
{
    ensureBuilt();
    return m_result->records;
}

QVariant PivotModel::cell(int rowNode, int columnNode, int dataField) const
{
    ensureBuilt();
    const Result& r = *m_result;
    // An unknown data index or a pair with no records gives an invalid QVariant.
    if (dataField < 0 || size_t(dataField) >= r.dataFields.size())
        return {};
    const auto it = r.cellIndex.find(pairKey(rowNode, columnNode));
    if (it == r.cellIndex.end())
        return {};
    const Accum& a = r.accums[size_t(it->second) + size_t(dataField)];
    if (a.records == 0)
        return {};
    // Count answers the number of non-null values as a qlonglong; Sum answers a double, or nothing
    // when no value was seen.
    if (m_fields[size_t(r.dataFields[size_t(dataField)])].summary == PivotSummary::Count)
        return QVariant(qlonglong(a.values));
    return a.values == 0 ? QVariant() : QVariant(a.sum);
}

QString PivotModel::cellText(int rowNode, int columnNode, int dataField) const
{
    const QVariant v = cell(rowNode, columnNode, dataField);
    if (!v.isValid())
        return QString();
    // Counts come back as LongLong and print as integers; sums go through the current format
    // settings.
    if (v.metaType().id() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    return data::FormatSettings::current().floatToText(v.toDouble());
}

QString PivotModel::lineText(const PivotLine& line, bool rows) const
{
    const PivotHeaderTree& tree = rows ? rowTree() : columnTree();
    switch (line.kind) {
    case PivotLine::GrandTotal:
        return QStringLiteral("Total Geral");
    case PivotLine::Subtotal:
        // A subtotal reads as its value's text followed by " Total".
        return tree.node(line.node).text + QStringLiteral(" Total");
    case PivotLine::Value:
        break;
    }
    return tree.node(line.node).text;
}

// Writes every field, hidden ones too, with the total switches, the format name and the version as
// compact JSON; filterExcluded is written only when it has entries.
QByteArray PivotModel::storeLayout() const
{
    QJsonArray fields;
    for (const PivotField& f : m_fields) {
        QJsonObject o;
        o[QLatin1String("name")] = f.name;
        o[QLatin1String("caption")] = f.caption;
        o[QLatin1String("area")] = pivotAreaName(f.area);
        o[QLatin1String("areaIndex")] = f.areaIndex;
        o[QLatin1String("visible")] = f.visible;
        o[QLatin1String("sort")] = f.sortOrder == PivotSortOrder::Descending ? QStringLiteral("desc") : QStringLiteral("asc");
        o[QLatin1String("summary")] = f.summary == PivotSummary::Sum ? QStringLiteral("sum") : QStringLiteral("count");
        o[QLatin1String("width")] = f.width;
        if (!f.filterExcluded.isEmpty())
            o[QLatin1String("filterExcluded")] = QJsonArray::fromStringList(f.filterExcluded);
        fields.append(o);
    }
    QJsonObject root;
    root[QLatin1String("format")] = LayoutFormat;
    root[QLatin1String("version")] = LayoutVersion;
    root[QLatin1String("rowGrandTotals")] = m_rowGrandTotals;
    root[QLatin1String("columnGrandTotals")] = m_columnGrandTotals;
    root[QLatin1String("subtotals")] = m_subtotals;
    root[QLatin1String("fields")] = fields;
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool PivotModel::restoreLayout(const QByteArray& layout)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(layout, &error);
    // Unparsable text, a non-object, another format or another version return false and change
    // nothing.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != LayoutFormat
        || root.value(QLatin1String("version")).toInt() != LayoutVersion)
        return false;
    // read everything first, so that a malformed entry changes nothing
    struct Entry {
        int field;
        PivotField value;
    };
    std::vector<Entry> entries;
    // Each model field takes at most one entry; a later entry that names it again can only match
    // another untaken field of the same name or caption, or is skipped.
    std::vector<bool> taken(m_fields.size(), false);
    for (const QJsonValue& v : root.value(QLatin1String("fields")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString name = o.value(QLatin1String("name")).toString();
        const QString caption = o.value(QLatin1String("caption")).toString();
        int index = -1;
        for (int i = 0; i < fieldCount(); ++i) {
            const PivotField& f = m_fields[size_t(i)];
            if (taken[size_t(i)])
                continue;
            if (name.isEmpty() ? (f.isUnbound() && f.caption == caption)
                               : (!f.isUnbound() && f.name.compare(name, Qt::CaseInsensitive) == 0)) {
                index = i;
                break;
            }
        }
        if (index < 0)
            continue; // a column the result no longer has
        taken[size_t(index)] = true;
        // Starts from the field's current settings, so any key missing or invalid in the entry
        // keeps its present value.
        PivotField f = m_fields[size_t(index)];
        if (!caption.isEmpty())
            f.caption = caption;
        PivotArea area;
        if (pivotAreaFromName(o.value(QLatin1String("area")).toString(), area))
            f.area = area;
        f.areaIndex = o.value(QLatin1String("areaIndex")).toInt(f.areaIndex);
        f.visible = o.value(QLatin1String("visible")).toBool(f.visible);
        const QString sort = o.value(QLatin1String("sort")).toString();
        if (sort == QLatin1String("desc") || sort == QLatin1String("asc"))
            f.sortOrder = sort == QLatin1String("desc") ? PivotSortOrder::Descending : PivotSortOrder::Ascending;
        const QString summary = o.value(QLatin1String("summary")).toString();
        if (summary == QLatin1String("sum") || summary == QLatin1String("count"))
            f.summary = summary == QLatin1String("sum") ? PivotSummary::Sum : PivotSummary::Count;
        f.width = std::max(10, o.value(QLatin1String("width")).toInt(f.width));
        // Exclusions are replaced, not merged: an entry without the key clears the field's filter,
        // and non-string items are dropped.
        f.filterExcluded.clear();
        for (const QJsonValue& t : o.value(QLatin1String("filterExcluded")).toArray())
            if (t.isString())
                f.filterExcluded << t.toString();
        entries.push_back({index, f});
    }
    // Fields that no entry names keep their settings unchanged.
    for (const Entry& e : entries)
        m_fields[size_t(e.field)] = e.value;
    m_rowGrandTotals = root.value(QLatin1String("rowGrandTotals")).toBool(m_rowGrandTotals);
    m_columnGrandTotals = root.value(QLatin1String("columnGrandTotals")).toBool(m_columnGrandTotals);
    m_subtotals = root.value(QLatin1String("subtotals")).toBool(m_subtotals);
    // Stored areaIndex values may have gaps or repeats; renumbering every area makes them 0, 1, 2
    // in stored order, ties in field order.
    for (PivotArea a : {PivotArea::Row, PivotArea::Column, PivotArea::Data, PivotArea::Filter})
        renumberArea(a);
    invalidate();
    return true;
}

} // namespace mv

/*
 * Encodes and decodes the CBOR documents for data packets, deltas, apply results and parameter
 * lists, each a map whose first key "format" names its kind. Writing goes through WriterOf, either
 * over QCborStreamWriter for the write* calls or over RawCbor, which appends items straight into a
 * buffer, for the encode* calls; both check definitions and rows as they write. Reading goes
 * through ReaderOf over a CborCursor for whole byte arrays or over the caller's QCborStreamReader,
 * and every value read draws on a ValueBudget taken from decodedValueLimit. PacketStreamWriter
 * builds a packet row by row into blocks of RowsPerBlock master rows, which finish() joins as one
 * "rows" array or as "rowBlocks" byte strings that the reader decodes in parallel.
 */
#include "PacketCodec.h"

#include "WorkerPool.h"

#include "CborCursor.h"
#include "ColumnRows.h"
#include "CborHead.h"
#include "PacketValues.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QCryptographicHash>
#include <QMetaType>
#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <iterator>
#include <thread>
#include <unordered_map>
#include <cstring>
#include <limits>

namespace mv::data {

namespace {

// Each document kind's "format" value. readDocument fails on any other value, so a reader accepts
// only the kind it was asked for.
constexpr QLatin1StringView PacketFormat("mv-packet/1");
constexpr QLatin1StringView DeltaFormat("mv-delta/1");
constexpr QLatin1StringView ApplyFormat("mv-apply/1");
constexpr QLatin1StringView ParamsFormat("mv-params/1");

// Unknown members are skipped for forward compatibility, but never deeper than this.
constexpr int SkipRecursion = 32;

// Wire name of each provider flag. The writer emits only flags listed here, and the reader's
// flags() refuses any name not listed, so both directions depend on this one table.
struct FlagName {
    ProviderFlag flag;
    QLatin1StringView name;
};
constexpr FlagName flagNames[] = {
    {pfInUpdate, QLatin1StringView("InUpdate")},
    {pfInWhere, QLatin1StringView("InWhere")},
    {pfInKey, QLatin1StringView("InKey")},
    {pfHidden, QLatin1StringView("Hidden")},
};

struct OpName {
    DeltaOp op;
    QLatin1StringView name;
};
// Wire names of the delta operations, used by opName() for writing and by the reader's op() for
// parsing. "none" comes first and is opName's fallback.
constexpr OpName opNames[] = {
    {DeltaOp::None, QLatin1StringView("none")},
    {DeltaOp::Insert, QLatin1StringView("insert")},
    {DeltaOp::Update, QLatin1StringView("update")},
    {DeltaOp::Delete, QLatin1StringView("delete")},
};

// Linear scan over the four entries; an op value outside the table yields the name of the first
// entry, "none".
QLatin1StringView opName(DeltaOp op)
{
    for (const OpName& entry : opNames)
        if (entry.op == op)
            return entry.name;
    return opNames[0].name;
}

// Writer-side shape failures all end here as ECodecError with the common message prefix.
[[noreturn]] void encodeError(const QString& what)
{
    throw ECodecError(QStringLiteral("Não foi possível codificar os dados: %1").arg(what));
}

// --- shape rules shared by both directions -------------------------------------------------

void checkDef(const PacketDef& def, int depth)
{
    // Depth counts nested DataSet levels from 0 at the top, so MaxNestingDepth + 1 levels pass and
    // one more fails.
    if (depth > values::MaxNestingDepth)
        encodeError(QStringLiteral("conjuntos aninhados com mais de %1 níveis.").arg(values::MaxNestingDepth));
    // Runs before the packet's first item is written, so a bad definition throws before anything
    // of this packet reaches the writer.
    for (const FieldDef& field : def.fields) {
        if (field.name.isEmpty())
            encodeError(QStringLiteral("campo sem nome."));
        // A DataSet field must carry its nested definition: fields(), rows() and deltaRows()
        // dereference field.nested without checking it.
        if (field.type == FieldType::DataSet && !field.nested)
            encodeError(QStringLiteral("o campo %1 não tem a estrutura do conjunto aninhado.").arg(field.name));
        // A size of 0 is the default and fields() leaves it out of the document.
        if (field.size < 0 || field.size > values::MaxFieldSize)
            encodeError(QStringLiteral("tamanho inválido no campo %1.").arg(field.name));
        if (field.nested)
            checkDef(*field.nested, depth + 1);
    }
}

/// Which lists a delta row must carry; empty when the row is sound.
QString deltaRowProblem(const DeltaRow& row, qsizetype fieldCount, qsizetype nestedCount)
{
    // Each per-field list is either absent (empty) or holds exactly one entry per field, DataSet
    // fields included. For example, with 3 fields the sizes 0 and 3 pass and 2 is refused.
    auto sized = [fieldCount](std::size_t size) { return size == 0 || qsizetype(size) == fieldCount; };
    if (!sized(row.values.size()) || !sized(row.changed.size()) || !sized(row.oldValues.size()))
        return QStringLiteral("a linha %1 não tem um valor por campo.").arg(row.ref);
    // When present, nested holds one list per DataSet field, in field order.
    if (!row.nested.empty() && qsizetype(row.nested.size()) != nestedCount)
        return QStringLiteral("a linha %1 não tem uma lista por conjunto aninhado.").arg(row.ref);
    // Insert needs new values, Delete needs old ones, and Update needs values, old values and the
    // changed flags; None needs none. With zero fields every list is empty, so no op is refused
    // for lacking one.
    const bool needValues = row.op == DeltaOp::Insert || row.op == DeltaOp::Update;
    const bool needOld = row.op == DeltaOp::Update || row.op == DeltaOp::Delete;
    const bool needChanged = row.op == DeltaOp::Update;
    if ((needValues && row.values.empty() && fieldCount > 0) || (needOld && row.oldValues.empty() && fieldCount > 0)
        || (needChanged && row.changed.empty() && fieldCount > 0))
        return QStringLiteral("falta à linha %1 (%2) a lista de valores que a operação exige.")
            .arg(row.ref)
            .arg(opName(row.op));
    // An empty result means the row is sound. Both the writer's and the reader's deltaRows call
    // this, so both sides enforce the same rules.
    return {};
}

// Gives an Unknown-typed parameter the field type its value's kind maps to, so params() writes a
// concrete type name. Typed or null parameters keep what they have. For example, an Unknown
// parameter holding a qlonglong becomes LargeInt, and one holding a QString falls to WideString.
Param withKnownType(const Param& param)
{
    Param result = param;
    if (param.type != FieldType::Unknown || values::isNull(param.value))
        return result;
    switch (param.value.typeId()) {
    case QMetaType::Bool: result.type = FieldType::Boolean; break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char: result.type = FieldType::Integer; break;
    // Integer takes int and the narrower kinds. Unsigned int and the long and 64-bit kinds take
    // LargeInt, since their values can exceed int.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: result.type = FieldType::LargeInt; break;
    case QMetaType::Double:
    case QMetaType::Float: result.type = FieldType::Float; break;
    case QMetaType::QDate: result.type = FieldType::Date; break;
    case QMetaType::QTime: result.type = FieldType::Time; break;
    case QMetaType::QDateTime: result.type = FieldType::DateTime; break;
    case QMetaType::QByteArray: result.type = FieldType::Blob; break;
    // Any other kind, QString included, is typed WideString and is then written through
    // values::toText.
    default: result.type = FieldType::WideString; break;
    }
    return result;
}

// --- writing --------------------------------------------------------------------------------

/// Bytes appended through a pointer into spare room (QByteArray::append goes through insert()).
struct Sink {
    // bytes grows ahead of used. Only the first used bytes are content; take() and finish() trim
    // the rest.
    QByteArray bytes;
    qsizetype used = 0;

    // Hands out n bytes at the end and counts them as used; the caller must fill them. Growth at
    // least doubles: from empty, room(9) resizes to 256 bytes, and with 256 used, one more byte
    // resizes to 768. The pointer is valid only until the next call that can grow the buffer.
    char* room(qsizetype n)
    {
        if (used + n > bytes.size())
            bytes.resize(std::max<qsizetype>(used + n, bytes.size() * 2 + 256));
        char* at = bytes.data() + used;
        used += n;
        return at;
    }
    void append(const char* data, qsizetype n) { std::memcpy(room(n), data, std::size_t(n)); }
    void append(char c) { *room(1) = c; }
    void append(const QByteArray& data) { append(data.constData(), data.size()); }
    void append(const Sink& other) { append(other.bytes.constData(), other.used); }
    // Grows the buffer to n bytes without changing used, so later room() calls up to n need no
    // reallocation.
    void reserve(qsizetype n)
    {
        if (n > bytes.size())
            bytes.resize(n);
    }
    // Reserves the longest CBOR head, one initial byte plus eight, then gives back what
    // writeCborHead did not use. For example, the value 10 takes one byte, so used drops back by
    // 8.
    void head(quint8 major, quint64 value)
    {
        char* at = room(9);
        used -= 9 - writeCborHead(at, major, value);
    }
};

/// CBOR items written straight into a buffer, with QCborStreamWriter's calls: for whole documents
/// (encodePacket and the others), where going through QCborStreamWriter and its device for every
/// value costs more than the values. Floats are written as 64-bit, as QCborStreamWriter does.
class RawCbor {
public:
    // head(major, value) writes an RFC 8949 initial byte with its argument: major 0 is unsigned, 1
    // negative, 2 bytes, 3 text, 4 array and 5 map.
    void head(quint8 major, quint64 value) { m_out.head(major, value); }
    // Containers of declared length need no closing byte, so m_open records false and close()
    // writes nothing for them.
    void startArray(quint64 count) { head(4, count), m_open.push_back(false); }
    // 0x9f opens an array of unknown length (0xbf a map). Recording true makes the matching end
    // write the 0xff break.
    void startArray() { m_out.append(char(0x9f)), m_open.push_back(true); }
    void endArray() { close(); }
    void startMap(quint64 count) { head(5, count), m_open.push_back(false); }
    void startMap() { m_out.append(char(0xbf)), m_open.push_back(true); }
    void endMap() { close(); }
    // Simple values: 0xf6 is null, 0xf4 false and 0xf5 true.
    void appendNull() { m_out.append(char(0xf6)); }
    void append(bool value) { m_out.append(char(value ? 0xf5 : 0xf4)); }
    // A negative n is encoded as major 1 with -1 - n, so -5 becomes head(1, 4). Computing -1 - n
    // rather than -n keeps qint64's minimum from overflowing.
    void append(qint64 value) { value < 0 ? head(1, quint64(-1 - value)) : head(0, quint64(value)); }
    void append(quint64 value) { head(0, value); }
    // Reserves the nine bytes of a 64-bit float item, which writeCborDouble fills.
    void append(double value) { writeCborDouble(m_out.room(9), value); }
    void appendTextString(const char* utf8, qsizetype size)
    {
        head(3, quint64(size));
        m_out.append(utf8, size);
    }
    // Latin-1 bytes of 0x80 and above are not valid UTF-8 on their own, so such text is re-encoded
    // through QString. Pure ASCII is copied as is.
    void append(QLatin1StringView text)
    {
        if (std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; }))
            appendTextString(text.data(), text.size());
        else
            append(QString(text));
    }
    void append(const QString& text)
    {
        // ASCII, most texts of a job shop's rows, goes in without a converted copy.
        const qsizetype n = text.size();
        const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
        qsizetype ascii = 0;
        while (ascii < n && units[ascii] < 0x80)
            ++ascii;
        // Each ASCII UTF-16 unit is one UTF-8 byte, so n is both the length in the head and the
        // number of bytes copied. A single non-ASCII unit anywhere sends the whole text through
        // toUtf8().
        if (ascii == n) {
            head(3, quint64(n));
            char* at = m_out.room(n);
            for (qsizetype i = 0; i < n; ++i)
                at[i] = char(units[i]);
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        appendTextString(utf8.constData(), utf8.size());
    }
    void append(const QByteArray& bytes)
    {
        head(2, quint64(bytes.size()));
        m_out.append(bytes);
    }
    // Trims the buffer to the written bytes and leaves the writer empty for reuse.
    QByteArray take()
    {
        m_out.bytes.resize(m_out.used);
        QByteArray out = std::move(m_out.bytes);
        m_out = Sink();
        return out;
    }

private:
    // Writes the 0xff break only for a container opened without a length. An end with no open
    // container writes nothing.
    void close()
    {
        if (!m_open.empty() && m_open.back())
            m_out.append(char(0xff));
        if (!m_open.empty())
            m_open.pop_back();
    }

    Sink m_out;
    std::vector<bool> m_open; // per open container: of unknown length
};

// Writes the four document kinds and their parts onto Out, which is either QCborStreamWriter or
// RawCbor; both offer the same calls. Every count given to startArray or startMap here must match
// the items then written.
template <typename Out>
class WriterOf {
public:
    explicit WriterOf(Out& w) : m_w(w) {}

    /// The field definitions alone, as a packet carries them.
    void fieldList(const PacketDef& def) { fields(def, true); }

    // Keys go in the order format, table, fields, rows, complete. decodePacket names the head by
    // the bytes of the first three, and PacketStreamWriter::begin writes those three the same way.
    void packet(const DataPacket& packet)
    {
        checkDef(packet.def, 0);
        m_w.startMap(5);
        key("format");
        m_w.append(PacketFormat);
        key("table");
        tableName(packet.def.table);
        key("fields");
        fields(packet.def, true);
        key("rows");
        // A packet holding only columns is turned back into rows for writing. When both rows and
        // columns are set, the rows are written.
        if (packet.columns && packet.rows.empty())
            rows(packet.def, toPacketRows(*packet.columns, packet.def));
        else
            rows(packet.def, packet.rows);
        key("complete");
        m_w.append(packet.complete);
        m_w.endMap();
    }

    // Same head as a packet but without complete. Each row is checked by deltaRowProblem as it is
    // written.
    void delta(const Delta& delta)
    {
        checkDef(delta.def, 0);
        m_w.startMap(4);
        key("format");
        m_w.append(DeltaFormat);
        key("table");
        tableName(delta.def.table);
        key("fields");
        fields(delta.def, true);
        key("rows");
        deltaRows(delta.def, delta.rows);
        m_w.endMap();
    }

    // A negative errorCount is refused before anything is written; the reader accepts only values
    // from 0 to INT_MAX.
    void applyResult(const ApplyResult& result)
    {
        if (result.errorCount < 0)
            encodeError(QStringLiteral("contagem de erros negativa."));
        m_w.startMap(4);
        key("format");
        m_w.append(ApplyFormat);
        key("committed");
        m_w.append(result.committed);
        key("errorCount");
        m_w.append(qint64(result.errorCount));
        key("errors");
        m_w.startArray(quint64(result.errors.size()));
        for (const ApplyError& error : result.errors) {
            m_w.startMap(4);
            key("ref");
            m_w.append(quint64(error.ref));
            key("op");
            m_w.append(opName(error.op));
            key("message");
            m_w.append(error.message);
            key("code");
            m_w.append(qint64(error.code));
            m_w.endMap();
        }
        m_w.endArray();
        m_w.endMap();
    }

    // Each parameter becomes a map of name, type and value. An Unknown type is first resolved from
    // the value by withKnownType, and a DataSet is refused because a parameter carries a single
    // value.
    void params(const Params& params)
    {
        m_w.startMap(2);
        key("format");
        m_w.append(ParamsFormat);
        key("params");
        m_w.startArray(quint64(params.size()));
        for (const Param& original : params) {
            const Param param = withKnownType(original);
            if (param.type == FieldType::DataSet)
                encodeError(QStringLiteral("o parâmetro %1 não pode ser um conjunto de dados.").arg(param.name));
            // value() encodes by field definition, so one is built from the parameter's name and
            // type.
            FieldDef field;
            field.name = param.name;
            field.type = param.type;
            m_w.startMap(3);
            key("name");
            m_w.append(param.name);
            key("type");
            m_w.append(values::typeName(param.type));
            key("value");
            value(field, param.value);
            m_w.endMap();
        }
        m_w.endArray();
        m_w.endMap();
    }

    // Keys are written as text items; every key used here is ASCII.
    void key(const char* name) { m_w.append(QLatin1StringView(name)); }

private:
    // An empty table name is written as null; the reader's tableName() turns null back into an
    // empty string.
    void tableName(const QString& table)
    {
        if (table.isEmpty())
            m_w.appendNull();
        else
            m_w.append(table);
    }

    // Each field is a map of unknown length because its optional members vary: size, required,
    // readOnly, flags, origin and link are written only when they differ from their defaults.
    // withUpdateInfo decides whether flags and origin go in, and it is passed down to nested
    // definitions.
    void fields(const PacketDef& def, bool withUpdateInfo)
    {
        m_w.startArray(quint64(def.fields.size()));
        for (const FieldDef& field : def.fields) {
            m_w.startMap();
            key("name");
            m_w.append(field.name);
            key("type");
            m_w.append(values::typeName(field.type));
            if (field.size != 0) {
                key("size");
                m_w.append(qint64(field.size));
            }
            if (field.required) {
                key("required");
                m_w.append(true);
            }
            if (field.readOnly) {
                key("readOnly");
                m_w.append(true);
            }
            // Flags are left out when they are the default, as most fields' are: a reader takes
            // the default for a field without them.
            if (withUpdateInfo && field.flags != FieldDef().flags) {
                key("flags");
                int count = 0;
                for (const FlagName& f : flagNames)
                    count += (field.flags & f.flag) ? 1 : 0;
                // Counted first so that the flags array can be written with a definite length.
                m_w.startArray(quint64(count));
                for (const FlagName& f : flagNames)
                    if (field.flags & f.flag)
                        m_w.append(f.name);
                m_w.endArray();
            }
            if (withUpdateInfo) {
                if (!field.origin.isEmpty()) {
                    key("origin");
                    m_w.append(field.origin);
                }
            }
            // A DataSet field carries its nested definition in place, as table then fields,
            // written recursively.
            if (field.type == FieldType::DataSet) {
                key("table");
                tableName(field.nested->table);
                key("fields");
                fields(*field.nested, withUpdateInfo);
            }
            if (!field.link.isEmpty()) {
                key("link");
                m_w.startMap(quint64(field.link.size()));
                // link is written as a map from each child field name to its master field name, in
                // list order.
                for (const auto& [child, master] : field.link) {
                    m_w.append(child);
                    m_w.append(master);
                }
                m_w.endMap();
            }
            m_w.endMap();
        }
        m_w.endArray();
    }

    // Every row is an array of exactly one item per field. A DataSet field's item is that row's
    // nested row list, taken from row.nested by counting DataSet fields in order (k), so the
    // matching slot in row.values is not read. Rows without nested lists write an empty array
    // there. For example, fields [id, items:DataSet, name] give [id, [rows of items], name].
    void rows(const PacketDef& def, const PacketRows& list)
    {
        const int nested = values::nestedCount(def);
        const auto n = quint64(def.fields.size());
        m_w.startArray(quint64(list.size()));
        for (const PacketRow& row : list) {
            // A row whose value count differs from the field count stops the write with an error
            // naming both counts.
            if (row.values.size() != n)
                encodeError(QStringLiteral("linha com %1 valores para %2 campos.").arg(row.values.size()).arg(n));
            if (!row.nested.empty() && row.nested.size() != std::size_t(nested))
                encodeError(QStringLiteral("linha sem uma lista por conjunto aninhado."));
            m_w.startArray(n);
            int k = 0;
            for (qsizetype i = 0; i < def.fields.size(); ++i) {
                const FieldDef& field = def.fields[i];
                if (field.type == FieldType::DataSet) {
                    if (row.nested.empty()) {
                        m_w.startArray(0);
                        m_w.endArray();
                    } else
                        rows(*field.nested, row.nested[std::size_t(k)]);
                    ++k;
                } else {
                    value(field, row.values[std::size_t(i)]);
                }
            }
            m_w.endArray();
        }
        m_w.endArray();
    }

    // Values of a delta row, one per field, with null in place of each DataSet field; the reader's
    // valueList requires that null. The list's size has already been checked by deltaRowProblem.
    void valueList(const PacketDef& def, const std::vector<QVariant>& list)
    {
        m_w.startArray(quint64(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const FieldDef& field = def.fields[qsizetype(i)];
            if (field.type == FieldType::DataSet)
                m_w.appendNull();
            else
                value(field, list[i]);
        }
        m_w.endArray();
    }

    // Rows are maps of unknown length because values, changed, old and nested are written only
    // when present. nested holds one delta row list per DataSet field, in field order.
    void deltaRows(const PacketDef& def, const DeltaRows& rows)
    {
        const int nested = values::nestedCount(def);
        m_w.startArray(quint64(rows.size()));
        for (const DeltaRow& row : rows) {
            const QString problem = deltaRowProblem(row, def.fields.size(), nested);
            if (!problem.isEmpty())
                encodeError(problem);
            m_w.startMap();
            key("ref");
            m_w.append(quint64(row.ref));
            key("op");
            m_w.append(opName(row.op));
            if (!row.values.empty()) {
                key("values");
                valueList(def, row.values);
            }
            if (!row.changed.empty()) {
                key("changed");
                m_w.startArray(quint64(row.changed.size()));
                for (bool changed : row.changed)
                    m_w.append(changed);
                m_w.endArray();
            }
            if (!row.oldValues.empty()) {
                key("old");
                valueList(def, row.oldValues);
            }
            if (!row.nested.empty()) {
                key("nested");
                m_w.startArray(quint64(row.nested.size()));
                int k = 0;
                for (const FieldDef& field : def.fields)
                    if (field.type == FieldType::DataSet)
                        deltaRows(*field.nested, row.nested[std::size_t(k++)]);
                m_w.endArray();
            }
            m_w.endMap();
        }
        m_w.endArray();
    }

public:
    // Writes the first length bytes of the buffer as one text item. The values::format* calls fill
    // the buffer and return that length.
    void isoText(const char* text, int length) { m_w.appendTextString(text, length); }

    // Null values of any field type become CBOR null. Otherwise the field's type, not the value's
    // kind, picks the item: the values::to* conversions turn the value into that type and receive
    // the field name. QString and QByteArray values skip the conversion by reading their storage
    // directly.
    void value(const FieldDef& field, const QVariant& v)
    {
        if (values::isNull(v)) {
            m_w.appendNull();
            return;
        }
        char buffer[24];
        switch (field.type) {
        case FieldType::String:
        case FieldType::WideString:
        case FieldType::FixedChar:
        case FieldType::Memo:
        case FieldType::WideMemo:
            if (v.typeId() == QMetaType::QString)
                m_w.append(*static_cast<const QString*>(v.constData()));
            else
                m_w.append(values::toText(v, field.name));
            return;
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt:
            m_w.append(values::toInteger(v, field.type, field.name));
            return;
        case FieldType::Float:
        case FieldType::Bcd:
            m_w.append(values::toFloat(v, field.name));
            return;
        // Dates, times and date-times go out as text items; the reader's parseDate, parseTime and
        // parseDateTime read them back.
        case FieldType::Date:
            isoText(buffer, values::formatDate(values::toDate(v, field.name), buffer));
            return;
        case FieldType::Time:
            isoText(buffer, values::formatTime(values::toTime(v, field.name), buffer));
            return;
        case FieldType::DateTime:
            isoText(buffer, values::formatDateTime(values::toDateTime(v, field.name), buffer));
            return;
        case FieldType::Boolean:
            m_w.append(values::toBoolean(v, field.name));
            return;
        case FieldType::Blob:
        case FieldType::Graphic:
            if (v.typeId() == QMetaType::QByteArray)
                m_w.append(*static_cast<const QByteArray*>(v.constData()));
            else
                m_w.append(values::toBytes(v, field.name));
            return;
        // A DataSet has no scalar form. Its rows go through rows(), and here it is only null.
        case FieldType::DataSet:
            m_w.appendNull();
            return;
        // An Unknown-typed field is written by the value's own kind; see untyped().
        case FieldType::Unknown:
            untyped(v, field);
            return;
        }
    }

private:
    // A field of unknown type carries whatever its value is, in the value's own kind.
    void untyped(const QVariant& v, const FieldDef& field)
    {
        char buffer[24];
        switch (v.typeId()) {
        case QMetaType::Bool: m_w.append(v.toBool()); return;
        case QMetaType::Double:
        case QMetaType::Float: m_w.append(v.toDouble()); return;
        case QMetaType::QByteArray: m_w.append(v.toByteArray()); return;
        case QMetaType::QDate: isoText(buffer, values::formatDate(values::toDate(v, field.name), buffer)); return;
        case QMetaType::QTime: isoText(buffer, values::formatTime(values::toTime(v, field.name), buffer)); return;
        case QMetaType::QDateTime:
            isoText(buffer, values::formatDateTime(values::toDateTime(v, field.name), buffer));
            return;
        // Integers of every width go through values::toInteger as LargeInt, so they are
        // range-checked as 64-bit values.
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Char: m_w.append(values::toInteger(v, FieldType::LargeInt, field.name)); return;
        // Any other kind is written as its text form.
        default: m_w.append(values::toText(v, field.name)); return;
        }
    }

    Out& m_w;
};

using Writer = WriterOf<QCborStreamWriter>;
using RawWriter = WriterOf<RawCbor>;

// --- reading --------------------------------------------------------------------------------

std::atomic<qint64> decodedValueLimit{MaxDecodedValues};

/// Values a document may still hold, shared by the readers of its blocks of rows.
struct ValueBudget {
    // Snapshots the limit when the budget is made, so a later setDecodedValueLimit affects only
    // documents decoded after it. The counter is atomic because readers of row blocks on several
    // threads draw from it.
    std::atomic<qint64> left{decodedValueLimit.load(std::memory_order_relaxed)};
};

/// 16777216 as 16.777.216.
QString groupedNumber(qint64 n)
{
    // Inserts a dot every three digits from the right. For example, 1234567 has 7 digits, so dots
    // go in at 4 and then at 1, giving 1.234.567.
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u'.');
    return digits;
}

/// Reads documents through QCborStreamReader or CborCursor, which answer the same calls.
template <typename Cursor>
class ReaderOf {
    // The friend declaration lets a reader over either cursor type call the private rows() and
    // rowsInto() of the ReaderOf<CborCursor> it builds for each block of rows.
    template <typename>
    friend class ReaderOf;

public:
    /// `total`: the input's size when known; it bounds every reservation.
    ReaderOf(Cursor& r, qint64 total, ValueBudget& budget) : m_r(r), m_total(total), m_budget(budget) {}

    /// `known`: the table and fields already read from the same head (the document then holds
    /// neither). `head`, when given, learns where the fields end if the document begins with
    /// format, table and fields in that order.
    /// `into`: columns the rows are added to (RowForm::Columns), in place of the packet's own.
    DataPacket packet(const PacketDef* known = nullptr, qint64* headEnd = nullptr, RowForm form = RowForm::Rows,
                      ColumnRows* into = nullptr)
    {
        DataPacket packet;
        // With a known definition the document carries only format, rows and complete. A table or
        // fields key then fails as repeated.
        bool haveFields = known != nullptr;
        bool haveRows = false;
        if (known)
            packet.def = *known;
        // index counts the keys handed over after format: 1 for the first, 2 for the second.
        int index = 0;
        // Each key after format comes here. Returning false makes readMap skip the value, so
        // unknown keys are ignored.
        readDocument(PacketFormat, [&](QStringView key) {
            ++index;
            if ((key == u"table" || key == u"fields") && known)
                fail("chave repetida");
            if (key == u"table")
                packet.def.table = tableName();
            else if (key == u"complete")
                packet.complete = boolean();
            else if (key == u"fields") {
                fields(packet.def, 0), haveFields = true;
                // headEnd is set only when fields is the second key and, by the check below, table
                // was the first. It is then the offset just past the fields array, where
                // decodePacket's digest ends.
                if (headEnd && index == 2)
                    *headEnd = m_r.currentOffset();
            } else if (key == u"rows" || key == u"rowBlocks") {
                if (!haveFields)
                    fail("as linhas vêm antes dos campos");
                if (haveRows)
                    fail("linhas repetidas");
                haveRows = true;
                // Columns form decodes into typed columns: into the caller's ColumnRows when one
                // is given, otherwise into new columns made for this packet's definition.
                if (form == RowForm::Columns) {
                    if (!into)
                        packet.columns = std::make_shared<ColumnRows>(packet.def);
                    ColumnRows& out = into ? *into : *packet.columns;
                    key == u"rows" ? rowsInto(packet.def, out) : rowBlocksInto(packet.def, out);
                } else {
                    key == u"rows" ? rows(packet.def, packet.rows) : rowBlocks(packet.def, packet.rows);
                }
            } else
                return false;
            if (index == 1 && key != u"table" && headEnd)
                headEnd = nullptr;
            return true;
        });
        // In Columns form the packet has columns even when the document had no rows, unless the
        // caller's into was used instead.
        if (form == RowForm::Columns && !packet.columns && !into)
            packet.columns = std::make_shared<ColumnRows>(packet.def);
        return packet;
    }

    // Unlike packet(), rows are accepted only as one array. A second rows key is refused by
    // readMap's duplicate check.
    Delta delta()
    {
        Delta delta;
        bool haveFields = false;
        readDocument(DeltaFormat, [&](QStringView key) {
            if (key == u"table")
                delta.def.table = tableName();
            else if (key == u"fields")
                fields(delta.def, 0), haveFields = true;
            else if (key == u"rows") {
                if (!haveFields)
                    fail("as linhas vêm antes dos campos");
                deltaRows(delta.def, delta.rows);
            } else
                return false;
            return true;
        });
        return delta;
    }

    ApplyResult applyResult()
    {
        ApplyResult result;
        readDocument(ApplyFormat, [&](QStringView key) {
            if (key == u"committed")
                result.committed = boolean();
            else if (key == u"errorCount")
                result.errorCount = int(integer(0, std::numeric_limits<int>::max()));
            else if (key == u"errors") {
                // errors is read entry by entry. Each error is a map of ref, op, message and code;
                // unknown keys are skipped, and missing ones keep ApplyError's defaults.
                enterArray();
                while (m_r.hasNext()) {
                    spend(4); // as a delta row: an empty map is one byte, its error some forty
                    ApplyError error;
                    readMap([&](QStringView k) {
                        if (k == u"ref")
                            error.ref = unsignedInteger();
                        else if (k == u"op")
                            error.op = op();
                        else if (k == u"message")
                            error.message = text();
                        else if (k == u"code")
                            error.code = int(integer(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
                        else
                            return false;
                        return true;
                    });
                    result.errors.push_back(std::move(error));
                }
                leave();
            } else
                return false;
            return true;
        });
        return result;
    }

    // params is the only member read. Each entry must state its type before its value, since
    // value() decodes by type, and an entry with no type fails.
    Params params()
    {
        Params params;
        readDocument(ParamsFormat, [&](QStringView key) {
            if (key != u"params")
                return false;
            enterArray();
            while (m_r.hasNext()) {
                FieldDef field;
                bool typed = false;
                QVariant value;
                readMap([&](QStringView k) {
                    if (k == u"name")
                        field.name = text();
                    else if (k == u"type") {
                        field.type = type();
                        if (field.type == FieldType::DataSet)
                            fail("parâmetro do tipo DataSet");
                        typed = true;
                    } else if (k == u"value") {
                        if (!typed)
                            fail("o valor do parâmetro vem antes do tipo");
                        value = this->value(field);
                    } else
                        return false;
                    return true;
                });
                if (!typed)
                    fail("parâmetro sem tipo");
                // Each parameter costs one value from the budget.
                spend(1);
                params.push_back(Param{field.name, field.type, value});
            }
            leave();
            return true;
        });
        return params;
    }

private:
    // Every reading failure carries the cursor's byte offset, so the message points into the
    // input.
    [[noreturn]] Q_NEVER_INLINE void fail(const char* what) const { fail(QString::fromUtf8(what)); }
    [[noreturn]] Q_NEVER_INLINE void fail(const QString& what) const
    {
        throw ECodecError(QStringLiteral("Dados recebidos inválidos (byte %1): %2.").arg(m_r.currentOffset()).arg(what));
    }

    /// Takes `n` values from the document's budget before they are allocated: a frame of one-byte
    /// nulls would otherwise grow some 32 times in memory.
    void spend(qint64 n)
    {
        // fetch_sub returns the amount before subtracting. With 3 left, spend(4) fails, while
        // spend(3) passes and leaves 0.
        if (m_budget.left.fetch_sub(n, std::memory_order_relaxed) < n)
            fail(QStringLiteral("documento acima do limite de %1 valores")
                     .arg(groupedNumber(decodedValueLimit.load(std::memory_order_relaxed))));
    }

    // Turns any error the cursor reports into ECodecError with the cursor's message and offset.
    void check()
    {
        if (m_r.lastError().c != QCborError::NoError) [[unlikely]]
            failCbor();
    }

    // Out of line, so that the checks after every item stay small where they are inlined.
    [[noreturn]] Q_NEVER_INLINE void failCbor() const { fail(m_r.lastError().toString()); }

    // Skips the current item, nested containers included down to SkipRecursion levels. It is used
    // both to step past a scalar just read and to drop unknown members.
    void advance()
    {
        m_r.next(SkipRecursion);
        check();
    }

    // Cursor errors are checked before the condition, so a truncated item reports the cursor's
    // error rather than the expected kind.
    void expect(bool ok, const char* what)
    {
        check();
        if (!ok) [[unlikely]]
            fail(what);
    }

    /// Enters the array the reader stands on; returns how many items to reserve. A declared
    /// length never sizes an allocation beyond what the rest of the input can hold, at
    /// `itemBytes` bytes at least per item, nor beyond MaxReserve items: a decoded item takes
    /// many times its bytes, so larger lists grow as their items are read.
    std::size_t enterArray(qint64 itemBytes = 1)
    {
        expect(m_r.isArray(), "esperava uma lista");
        std::size_t hint = 0;
        if (m_r.isLengthKnown()) {
            // With no known input size, as on a QCborStreamReader, the rest of the input is taken
            // as 4096 bytes. For example, 1000 bytes left at 9 bytes per item and a declared
            // length of a million reserve 111 items; the list still reads all its items and grows
            // as it goes.
            const qint64 left =
                m_total < 0 ? UnknownSizeReserve : std::max<qint64>(0, m_total - m_r.currentOffset());
            hint = std::size_t(std::min<quint64>(
                {m_r.length(), quint64(left / std::max<qint64>(1, itemBytes)), quint64(MaxReserve)}));
        }
        m_r.enterContainer();
        check();
        return hint;
    }

    void enterMap()
    {
        expect(m_r.isMap(), "esperava um mapa");
        m_r.enterContainer();
        check();
    }

    // Leaving with items still unread fails, so a list or map must hold exactly what its reader
    // takes.
    void leave()
    {
        if (m_r.hasNext())
            fail("elementos a mais numa lista");
        m_r.leaveContainer();
        check();
    }

    // Reads a map with text keys and refuses any key seen twice. Each key goes to member, which
    // either reads the value and returns true, or returns false so that the value is skipped. The
    // view passed to member is valid only during that call.
    template <typename Member>
    void readMap(Member&& member)
    {
        enterMap();
        // Keys are short ASCII names: they and the duplicate check live on the stack.
        constexpr qsizetype ShortKey = 24;
        struct Key {
            char16_t text[ShortKey];
            qsizetype size = 0;
            QStringView view() const { return QStringView(text, size); }
        };
        std::array<Key, 12> seen;
        std::size_t seenCount = 0;
        QStringList seenLong;
        while (m_r.hasNext()) {
            const QByteArrayView raw = utf8Text();
            Key key;
            QString longKey;
            QStringView name;
            const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return uchar(c) < 0x80; });
            // Only ASCII keys of up to 24 bytes fit the stack copy, one char16_t per byte; any
            // other key is decoded into a QString.
            if (ascii && raw.size() <= ShortKey) {
                for (qsizetype i = 0; i < raw.size(); ++i)
                    key.text[i] = char16_t(raw[i]);
                key.size = raw.size();
                name = key.view();
            } else {
                longKey = QString::fromUtf8(raw);
                name = longKey;
            }
            for (std::size_t i = 0; i < seenCount; ++i)
                if (seen[i].view() == name)
                    fail("chave repetida");
            if (seenLong.contains(name))
                fail("chave repetida");
            // The first 12 short keys stay on the stack, and later or long keys go to seenLong.
            // Both lists are searched, so a duplicate is found wherever the first copy went.
            if (longKey.isNull() && seenCount < seen.size())
                seen[seenCount++] = key;
            else
                seenLong.append(name.toString());
            // A key with nothing after it, possible in a map of unknown length, fails here.
            if (!m_r.hasNext())
                fail("chave sem valor");
            if (!member(name))
                advance();
        }
        leave();
    }

    // Wraps readMap so that format must be the first key and must match. A document without format
    // fails once the map has been read.
    template <typename Member>
    void readDocument(QLatin1StringView format, Member&& member)
    {
        bool formatSeen = false;
        readMap([&](QStringView key) {
            if (key == u"format") {
                if (text() != format)
                    fail("formato desconhecido");
                formatSeen = true;
                return true;
            }
            if (!formatSeen)
                fail("o formato não vem primeiro");
            return member(key);
        });
        if (!formatSeen)
            fail("formato ausente");
    }

    /// The UTF-8 bytes of the text the reader stands on, checked; valid until the next read.
    QByteArrayView utf8Text()
    {
        expect(m_r.isString(), "esperava um texto");
        // CborCursor returns a view into the input for a text of one piece, or a joined copy in
        // m_scratch for a text in chunks. The next text read can overwrite the scratch, so callers
        // copy what they keep.
        if constexpr (std::is_same_v<Cursor, CborCursor>) {
            // A view into the input when the text is of one piece: keys and names cost no copy.
            QByteArrayView view;
            if (!m_r.readText(view, m_scratch)) {
                const QCborError error = m_r.lastError();
                // Bad UTF-8 and a length beyond the input get their own messages before falling
                // back to the cursor's error.
                if (error.c == QCborError::InvalidUtf8String)
                    fail("texto com UTF-8 inválido");
                if (error.c == QCborError::EndOfFile)
                    fail("texto maior que os dados");
                check();
                fail("texto inválido");
            }
            return view;
        } else {
            // No input size to bound a declared length by: let Qt's reader allocate as it reads.
            m_scratch = slowText().toUtf8();
            return QByteArrayView(m_scratch);
        }
    }

    QString text() { return QString::fromUtf8(utf8Text()); }

    /// The chunks of the string the reader stands on, joined; `next` reads one chunk.
    template <typename Next>
    auto wholeString(Next next, const char* invalid)
    {
        // next() returns one chunk at a time. The first chunk is moved in and later ones are
        // appended; the loop ends on EndOfString or on an error status. decltype makes the same
        // code serve QString and QByteArray chunks.
        auto chunk = next();
        decltype(chunk.data) result;
        while (chunk.status == QCborStreamReader::Ok) {
            if (result.isEmpty())
                result = std::move(chunk.data);
            else
                result += chunk.data;
            chunk = next();
        }
        expect(chunk.status == QCborStreamReader::EndOfString, invalid);
        return result;
    }

    QString slowText()
    {
        expect(m_r.isString(), "esperava um texto");
        return wholeString([this] { return m_r.readString(); }, "texto inválido");
    }

    QByteArray bytes()
    {
        expect(m_r.isByteArray(), "esperava bytes");
        return wholeString([this] { return m_r.readByteArray(); }, "bytes inválidos");
    }

    bool boolean()
    {
        expect(m_r.isBool(), "esperava verdadeiro ou falso");
        const bool result = m_r.toBool();
        advance();
        return result;
    }

    /// Any CBOR integer that fits qint64, within [low, high].
    qint64 integer(qint64 low = std::numeric_limits<qint64>::min(), qint64 high = std::numeric_limits<qint64>::max())
    {
        qint64 result = 0;
        if (m_r.isUnsignedInteger()) {
            const quint64 u = m_r.toUnsignedInteger();
            // Unsigned values above qint64's maximum do not fit and fail.
            if (u > quint64(std::numeric_limits<qint64>::max()))
                fail("inteiro fora do intervalo");
            result = qint64(u);
        } else if (m_r.isNegativeInteger()) {
            // Holds the magnitude; 0 stands for 2^64.
            const quint64 magnitude = quint64(m_r.toNegativeInteger());
            if (magnitude == 0 || magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
                fail("inteiro fora do intervalo");
            // Written as -(m - 1) - 1 so that the lowest value cannot overflow. Magnitude 5 gives
            // -5, and 2^63 gives qint64's minimum without ever forming +2^63.
            result = -qint64(magnitude - 1) - 1;
        } else {
            expect(false, "esperava um número inteiro");
        }
        // The range is checked before advancing, so the failure offset points at the integer
        // itself.
        if (result < low || result > high)
            fail("inteiro fora do intervalo");
        advance();
        return result;
    }

    quint64 unsignedInteger()
    {
        expect(m_r.isUnsignedInteger(), "esperava um número inteiro não negativo");
        const quint64 result = m_r.toUnsignedInteger();
        advance();
        return result;
    }

    // Accepts every CBOR float width and, for integer items, their value as a double. integer()
    // advances on its own, hence the early return.
    double floating()
    {
        double result = 0;
        if (m_r.isDouble())
            result = m_r.toDouble();
        else if (m_r.isFloat())
            result = double(m_r.toFloat());
        else if (m_r.isFloat16())
            result = double(float(m_r.toFloat16()));
        else if (m_r.isUnsignedInteger() || m_r.isNegativeInteger())
            return double(integer());
        else
            expect(false, "esperava um número");
        advance();
        return result;
    }

    /// A short text (dates and times) copied into `out`; -1 when longer than `cap`.
    qsizetype shortText(char* out, qsizetype cap)
    {
        const QByteArrayView t = utf8Text();
        // A text longer than the buffer copies nothing, and the caller reports it as an invalid
        // date or time. The copy is never null-terminated.
        if (t.size() > cap)
            return -1;
        std::memcpy(out, t.data(), std::size_t(t.size()));
        return t.size();
    }

    // Null stands for no table and becomes an empty string, mirroring the writer.
    QString tableName()
    {
        if (m_r.isNull()) {
            advance();
            return {};
        }
        return text();
    }

    /// A name of ours (type, operation, flag): compared as bytes; none of them is beyond ASCII.
    QLatin1StringView asciiName()
    {
        // A name beyond ASCII cannot equal any of the known names, so comparing the raw bytes as
        // Latin-1 is enough to reject it.
        const QByteArrayView raw = utf8Text();
        return QLatin1StringView(raw.data(), raw.size());
    }

    FieldType type()
    {
        FieldType result = FieldType::Unknown;
        if (!values::typeFromName(asciiName(), result))
            fail("tipo de campo desconhecido");
        return result;
    }

    DeltaOp op()
    {
        const QLatin1StringView name = asciiName();
        for (const OpName& entry : opNames)
            if (name == entry.name)
                return entry.op;
        // fail() does not return, so falling out of the loop ends in an exception.
        fail("operação desconhecida");
    }

    // Each name must appear in flagNames. The same flag named twice is simply ORed in again.
    ProviderFlags flags()
    {
        ProviderFlags result = 0;
        enterArray();
        while (m_r.hasNext()) {
            const QLatin1StringView name = asciiName();
            bool known = false;
            for (const FlagName& f : flagNames)
                if (name == f.name) {
                    result |= f.flag;
                    known = true;
                }
            if (!known)
                fail("indicador de campo desconhecido");
        }
        leave();
        return result;
    }

    // Uses the same depth rule as checkDef. Each field map must give a non-empty name and a type.
    // A DataSet must carry nested fields and any other type must not; the nested definition is
    // then stored behind field.nested. A field's table key belongs to that nested definition.
    void fields(PacketDef& def, int depth)
    {
        if (depth > values::MaxNestingDepth)
            fail("conjuntos aninhados em níveis demais");
        // Reserves at most one field per 8 bytes left in the input.
        def.fields.reserve(qsizetype(enterArray(8)));
        while (m_r.hasNext()) {
            FieldDef field;
            bool named = false, typed = false, haveNested = false;
            PacketDef nested;
            readMap([&](QStringView key) {
                if (key == u"name")
                    field.name = text(), named = true;
                else if (key == u"type")
                    field.type = type(), typed = true;
                else if (key == u"size")
                    field.size = int(integer(0, values::MaxFieldSize));
                else if (key == u"required")
                    field.required = boolean();
                else if (key == u"readOnly")
                    field.readOnly = boolean();
                else if (key == u"flags")
                    field.flags = flags();
                else if (key == u"origin")
                    field.origin = text();
                else if (key == u"table")
                    nested.table = tableName();
                else if (key == u"fields")
                    fields(nested, depth + 1), haveNested = true;
                else if (key == u"link") {
                    // link is a map from child name to master name; each pair is appended in
                    // document order.
                    enterMap();
                    while (m_r.hasNext()) {
                        QString child = text();
                        if (!m_r.hasNext())
                            fail("ligação sem campo mestre");
                        field.link.append({std::move(child), text()});
                    }
                    leave();
                } else
                    return false;
                return true;
            });
            if (!named || field.name.isEmpty() || !typed)
                fail("campo sem nome ou sem tipo");
            if ((field.type == FieldType::DataSet) != haveNested)
                fail("estrutura aninhada só cabe a campos do tipo DataSet, e é obrigatória neles");
            if (haveNested)
                field.nested = std::make_shared<PacketDef>(std::move(nested));
            def.fields.append(std::move(field));
        }
        leave();
    }

    // Reads an array of rows, each an array of exactly one item per field. DataSet items are
    // nested row arrays, read recursively into row.nested in DataSet-field order, and their slot
    // in row.values stays null.
    void rows(const PacketDef& def, PacketRows& rows)
    {
        const int nested = values::nestedCount(def);
        const qsizetype n = def.fields.size();
        // Each row takes at least 1 + n bytes, its array head plus one byte per value. For
        // example, 100 bytes left with 4 fields reserve 20 rows.
        rows.reserve(enterArray(1 + n));
        while (m_r.hasNext()) {
            spend(std::max<qint64>(1, n)); // a row of no fields still costs its vectors
            PacketRow& row = rows.emplace_back();
            expect(m_r.isArray(), "esperava uma linha");
            // A declared length must match now. A row of unknown length is held to n by the
            // hasNext checks and by leave().
            if (m_r.isLengthKnown() && m_r.length() != quint64(n))
                fail("linha com um número de valores diferente do de campos");
            m_r.enterContainer();
            check();
            row.values.resize(std::size_t(n));
            row.nested.resize(std::size_t(nested));
            int k = 0;
            for (qsizetype i = 0; i < n; ++i) {
                if (!m_r.hasNext())
                    fail("linha com menos valores que campos");
                const FieldDef& field = def.fields[i];
                if (field.type == FieldType::DataSet)
                    this->rows(*field.nested, row.nested[std::size_t(k++)]);
                else
                    row.values[std::size_t(i)] = value(field);
            }
            leave();
        }
        leave();
    }

    /// Rows in blocks, each block a byte string holding one array of rows: read on several threads.
    void rowBlocks(const PacketDef& def, PacketRows& rows)
    {
        // The byte strings are read first on this thread. Each block is then decoded on the worker
        // pool by its own ReaderOf over a CborCursor, and all of them draw on this document's
        // budget.
        std::vector<QByteArray> blocks;
        blocks.reserve(enterArray(3));
        while (m_r.hasNext())
            blocks.push_back(bytes());
        leave();
        // One result slot and one exception slot per block, so no two workers write to the same
        // element.
        std::vector<PacketRows> parts(blocks.size());
        std::vector<std::exception_ptr> failures(blocks.size());
        inParallel(blocks.size(), [&](std::size_t i) {
            try {
                CborCursor cursor(blocks[i].constData(), blocks[i].size());
                ReaderOf<CborCursor>(cursor, blocks[i].size(), m_budget).rows(def, parts[i]);
                // A block must hold exactly one row array and nothing after it.
                if (cursor.lastError().c != QCborError::NoError || cursor.currentOffset() != blocks[i].size())
                    throw ECodecError(QStringLiteral("Dados recebidos inválidos: bytes a mais num bloco de linhas."));
            } catch (...) {
                failures[i] = std::current_exception();
            }
        });
        // The first failed block, in block order, is rethrown once all blocks are done. Rows are
        // joined in block order only when every block succeeded.
        for (const std::exception_ptr& failure : failures)
            if (failure)
                std::rethrow_exception(failure);
        std::size_t total = 0;
        for (const PacketRows& part : parts)
            total += part.size();
        rows.reserve(total);
        for (PacketRows& part : parts)
            std::move(part.begin(), part.end(), std::back_inserter(rows));
    }

    /// rows() straight into typed columns: no value per cell is made on the way.
    void rowsInto(const PacketDef& def, ColumnRows& out)
    {
        // Same layout and checks as rows(), but values go into out.columns by field index, and the
        // rows are counted in out.count.
        const std::size_t nested = std::size_t(values::nestedCount(def));
        const qsizetype n = def.fields.size();
        const std::size_t hint = enterArray(1 + n);
        for (TypedColumn& column : out.columns)
            column.reserve(out.count + hint);
        while (m_r.hasNext()) {
            spend(std::max<qint64>(1, n));
            expect(m_r.isArray(), "esperava uma linha");
            if (m_r.isLengthKnown() && m_r.length() != quint64(n))
                fail("linha com um número de valores diferente do de campos");
            m_r.enterContainer();
            check();
            const std::size_t row = out.count;
            // out.nested is a flat table of slots, nested per row. Row r's list for the k-th
            // DataSet field sits at r * nested + k; with 2 DataSet fields, row 3's second list is
            // slot 7.
            if (nested)
                out.nested.resize((row + 1) * nested);
            std::size_t k = 0;
            for (qsizetype i = 0; i < n; ++i) {
                if (!m_r.hasNext())
                    fail("linha com menos valores que campos");
                const FieldDef& field = def.fields[i];
                TypedColumn& column = out.columns[std::size_t(i)];
                if (field.type == FieldType::DataSet) {
                    // The DataSet column holds a null for each row; the child rows themselves live
                    // in out.nested.
                    column.pushNull();
                    // Most rows have no child rows: their columns are made only once a child has some.
                    std::unique_ptr<ColumnRows>& child = m_spareChildren[field.nested.get()];
                    if (!child)
                        child = std::make_unique<ColumnRows>(*field.nested);
                    rowsInto(*field.nested, *child);
                    // A child that read rows is moved into its slot, which leaves the map entry
                    // empty so the next child gets new columns. A child that read none stays in
                    // the map for reuse, and its slot stays empty.
                    if (child->count)
                        out.nested[row * nested + k] = std::move(child);
                    ++k;
                } else {
                    valueInto(field, column);
                }
            }
            leave();
            ++out.count;
        }
        leave();
    }

    /// rowBlocks() straight into typed columns: each block decoded on its own, then joined.
    void rowBlocksInto(const PacketDef& def, ColumnRows& out)
    {
        // Works like rowBlocks(), with one ColumnRows built from def per block. The parts are
        // appended to out in block order once every block has succeeded.
        std::vector<QByteArray> blocks;
        blocks.reserve(enterArray(3));
        while (m_r.hasNext())
            blocks.push_back(bytes());
        leave();
        std::vector<ColumnRows> parts;
        parts.reserve(blocks.size());
        for (std::size_t i = 0; i < blocks.size(); ++i)
            parts.emplace_back(def);
        std::vector<std::exception_ptr> failures(blocks.size());
        inParallel(blocks.size(), [&](std::size_t i) {
            try {
                CborCursor cursor(blocks[i].constData(), blocks[i].size());
                ReaderOf<CborCursor>(cursor, blocks[i].size(), m_budget).rowsInto(def, parts[i]);
                if (cursor.lastError().c != QCborError::NoError || cursor.currentOffset() != blocks[i].size())
                    throw ECodecError(QStringLiteral("Dados recebidos inválidos: bytes a mais num bloco de linhas."));
            } catch (...) {
                failures[i] = std::current_exception();
            }
        });
        for (const std::exception_ptr& failure : failures)
            if (failure)
                std::rethrow_exception(failure);
        for (ColumnRows& part : parts)
            out.append(std::move(part));
    }

    // Kinds with a column push of their own skip the QVariant: texts go in as UTF-8 bytes,
    // integers after a range check against the field type, and dates as Julian day numbers. Other
    // kinds, such as time, date-time and unknown, go through value() and push().
    void valueInto(const FieldDef& field, TypedColumn& column)
    {
        if (m_r.isNull()) {
            advance();
            column.pushNull();
            return;
        }
        switch (field.type) {
        case FieldType::String:
        case FieldType::WideString:
        case FieldType::FixedChar:
        case FieldType::Memo:
        case FieldType::WideMemo: {
            const QByteArrayView t = utf8Text();
            column.pushUtf8(t.data(), t.size());
            return;
        }
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt: {
            const qint64 v = integer();
            if (!values::integerFits(v, field.type))
                fail("inteiro fora do intervalo do tipo do campo");
            column.pushInt(v);
            return;
        }
        case FieldType::Float:
        case FieldType::Bcd: column.pushDouble(floating()); return;
        case FieldType::Date: {
            char buffer[32];
            QDate date;
            const qsizetype len = shortText(buffer, sizeof buffer);
            if (len < 0 || !values::parseDate(buffer, len, date))
                fail("data inválida");
            column.pushInt(date.toJulianDay());
            return;
        }
        case FieldType::Boolean: column.pushBool(boolean()); return;
        case FieldType::Blob:
        case FieldType::Graphic: column.pushBytes(bytes()); return;
        default: column.push(value(field)); return;
        }
    }

    /// fn(0..count-1) on the worker pool; fn must not throw.
    template <typename Fn>
    static void inParallel(std::size_t count, Fn fn)
    {
        // Runs fn for each index on WorkerPool::shared(). The callers catch inside fn and keep any
        // exception per index.
        mv::WorkerPool::shared().forEach(count, [&](std::size_t i) { fn(i); });
    }

    // Spends n values up front and needs at least one item per field. DataSet positions must be
    // null and stay empty in the list, and leave() refuses extra items.
    void valueList(const PacketDef& def, std::vector<QVariant>& list)
    {
        const qsizetype n = def.fields.size();
        enterArray();
        spend(n);
        list.resize(std::size_t(n));
        for (qsizetype i = 0; i < n; ++i) {
            if (!m_r.hasNext())
                fail("lista com menos valores que campos");
            const FieldDef& field = def.fields[i];
            if (field.type == FieldType::DataSet) {
                expect(m_r.isNull(), "campo DataSet com valor");
                advance();
            } else {
                list[std::size_t(i)] = value(field);
            }
        }
        leave();
    }

    // Each row is a map with a required ref and op, and optional values, old, changed and nested,
    // in any order. After the map, deltaRowProblem applies the same rules the writer applies.
    void deltaRows(const PacketDef& def, DeltaRows& rows)
    {
        const int nested = values::nestedCount(def);
        rows.reserve(enterArray(8));
        while (m_r.hasNext()) {
            // A row costs about four values before it holds any, also when it holds none.
            spend(4);
            DeltaRow& row = rows.emplace_back();
            bool haveRef = false, haveOp = false;
            readMap([&](QStringView key) {
                if (key == u"ref")
                    row.ref = unsignedInteger(), haveRef = true;
                else if (key == u"op")
                    row.op = op(), haveOp = true;
                else if (key == u"values")
                    valueList(def, row.values);
                else if (key == u"old")
                    valueList(def, row.oldValues);
                else if (key == u"changed") {
                    // changed may be shorter than the field list while it is read; deltaRowProblem
                    // then refuses any length other than 0 or the field count.
                    enterArray();
                    row.changed.reserve(std::size_t(def.fields.size()));
                    while (m_r.hasNext()) {
                        if (qsizetype(row.changed.size()) == def.fields.size())
                            fail("lista de alterados maior que a de campos");
                        row.changed.push_back(boolean());
                    }
                    leave();
                } else if (key == u"nested") {
                    // nested holds one delta row list per DataSet field, consumed in field order;
                    // leave() refuses any list beyond them.
                    enterArray();
                    row.nested.resize(std::size_t(nested));
                    int k = 0;
                    for (const FieldDef& field : def.fields) {
                        if (field.type != FieldType::DataSet)
                            continue;
                        if (!m_r.hasNext())
                            fail("faltam listas de conjuntos aninhados");
                        deltaRows(*field.nested, row.nested[std::size_t(k++)]);
                    }
                    leave();
                } else
                    return false;
                return true;
            });
            if (!haveRef || !haveOp)
                fail("linha do delta sem referência ou sem operação");
            const QString problem = deltaRowProblem(row, def.fields.size(), nested);
            if (!problem.isEmpty())
                fail(problem.toUtf8().constData());
        }
        leave();
    }

    // Null gives an invalid QVariant for any field type. Otherwise the item is decoded by the
    // field's type: texts become QString, integers are range-checked and made into the type's
    // variant, dates and times are parsed from text, and booleans, floats and bytes are read as
    // they are.
    QVariant value(const FieldDef& field)
    {
        if (m_r.isNull()) {
            advance();
            return {};
        }
        char buffer[32];
        switch (field.type) {
        case FieldType::String:
        case FieldType::WideString:
        case FieldType::FixedChar:
        case FieldType::Memo:
        case FieldType::WideMemo:
            return text();
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt: {
            const qint64 v = integer();
            if (!values::integerFits(v, field.type))
                fail("inteiro fora do intervalo do tipo do campo");
            return values::integerVariant(v, field.type);
        }
        case FieldType::Float:
        case FieldType::Bcd:
            return floating();
        case FieldType::Date: {
            QDate date;
            const qsizetype len = shortText(buffer, sizeof buffer);
            if (len < 0 || !values::parseDate(buffer, len, date))
                fail("data inválida");
            return date;
        }
        case FieldType::Time: {
            QTime time;
            const qsizetype len = shortText(buffer, sizeof buffer);
            if (len < 0 || !values::parseTime(buffer, len, time))
                fail("hora inválida");
            return time;
        }
        case FieldType::DateTime: {
            QDateTime dateTime;
            const qsizetype len = shortText(buffer, sizeof buffer);
            if (len < 0 || !values::parseDateTime(buffer, len, dateTime))
                fail("data e hora inválidas");
            return dateTime;
        }
        case FieldType::Boolean:
            return boolean();
        case FieldType::Blob:
        case FieldType::Graphic:
            return bytes();
        case FieldType::DataSet:
            fail("campo DataSet fora de lugar");
        // An Unknown field takes the item's own kind: text, bytes, boolean, or an integer as
        // qlonglong. Anything else must be a number, or floating() fails.
        case FieldType::Unknown:
            break;
        }
        if (m_r.isString())
            return text();
        if (m_r.isByteArray())
            return bytes();
        if (m_r.isBool())
            return boolean();
        if (m_r.isUnsignedInteger() || m_r.isNegativeInteger())
            return QVariant(qlonglong(integer()));
        return floating();
    }

    // The input size assumed left when the reader does not know the input's size.
    static constexpr qint64 UnknownSizeReserve = 4096;
    // Upper bound, in items, on any reservation made from a declared length.
    static constexpr qint64 MaxReserve = 65536;

    Cursor& m_r;
    qint64 m_total;
    ValueBudget& m_budget;
    // Holds texts read in chunks and texts read through QCborStreamReader. Views that utf8Text
    // returns into it last until the next text read.
    QByteArray m_scratch;
    /// Per nested definition, empty columns ready for the next child rows.
    std::unordered_map<const PacketDef*, std::unique_ptr<ColumnRows>> m_spareChildren;
};

using Reader = ReaderOf<CborCursor>;
using StreamReader = ReaderOf<QCborStreamReader>;

// Reads one document from bytes with a fresh budget. A cursor error, or any byte left after the
// document, fails the whole decode.
template <typename Result, typename Read>
Result decodeWhole(const QByteArray& bytes, Read read)
{
    CborCursor cursor(bytes.constData(), bytes.size());
    ValueBudget budget;
    Result result = read(Reader(cursor, bytes.size(), budget));
    if (cursor.lastError().c != QCborError::NoError || cursor.currentOffset() != bytes.size())
        throw ECodecError(QStringLiteral("Dados recebidos inválidos: bytes a mais depois do documento."));
    return result;
}

// Encodes through RawCbor and returns the buffer trimmed to the bytes written.
template <typename Write>
QByteArray encodeWhole(Write write)
{
    RawCbor out;
    RawWriter writer(out);
    write(writer);
    return out.take();
}

} // namespace

// The write* calls write at the current position of the caller's QCborStreamWriter and go through
// the same checks as the encode* calls.
void writePacket(QCborStreamWriter& writer, const DataPacket& packet) { Writer(writer).packet(packet); }
void writeDelta(QCborStreamWriter& writer, const Delta& delta) { Writer(writer).delta(delta); }
void writeApplyResult(QCborStreamWriter& writer, const ApplyResult& result) { Writer(writer).applyResult(result); }
void writeParams(QCborStreamWriter& writer, const Params& params) { Writer(writer).params(params); }

// Returns the previous limit. Documents whose budget is made after the call use the new one.
qint64 setDecodedValueLimit(qint64 limit) { return decodedValueLimit.exchange(limit); }
qint64 decodedValueLimitNow() { return decodedValueLimit.load(std::memory_order_relaxed); }

namespace {
/// One item read on the caller's stream reader, with a value budget of its own.
template <typename Read>
auto readItem(QCborStreamReader& reader, Read read)
{
    // A stream reader's input size is unknown, so -1 is passed and reservations assume
    // UnknownSizeReserve bytes left.
    ValueBudget budget;
    StreamReader r(reader, -1, budget);
    return read(r);
}
} // namespace

DataPacket readPacket(QCborStreamReader& reader)
{
    return readItem(reader, [](StreamReader& r) { return r.packet(); });
}
Delta readDelta(QCborStreamReader& reader)
{
    return readItem(reader, [](StreamReader& r) { return r.delta(); });
}
ApplyResult readApplyResult(QCborStreamReader& reader)
{
    return readItem(reader, [](StreamReader& r) { return r.applyResult(); });
}
Params readParams(QCborStreamReader& reader)
{
    return readItem(reader, [](StreamReader& r) { return r.params(); });
}

QByteArray encodePacket(const DataPacket& packet)
{
    return encodeWhole([&](RawWriter& w) { w.packet(packet); });
}

namespace {
/// Definitions that share no nested structure with `def`.
PacketDef copyOf(const PacketDef& def)
{
    // Copying a PacketDef copies only the shared_ptr to each nested definition, so each one is
    // replaced here by a recursive copy.
    PacketDef out = def;
    // The field list is shared until a nested definition has to be copied.
    for (qsizetype i = 0; i < out.fields.size(); ++i)
        if (out.fields.at(i).nested)
            out.fields[i].nested = std::make_shared<PacketDef>(copyOf(*out.fields.at(i).nested));
    return out;
}

// The first 16 bytes of the SHA-256 of the given bytes.
QByteArray digestOf(const char* data, qsizetype size)
{
    return QCryptographicHash::hash(QByteArrayView(data, size), QCryptographicHash::Sha256).left(16);
}
} // namespace

DataPacket decodePacket(const QByteArray& bytes)
{
    return decodeWhole<DataPacket>(bytes, [](Reader&& r) { return r.packet(); });
}

DataPacket decodePacket(const QByteArray& bytes, PacketHead& head)
{
    return decodePacket(bytes, head, RowForm::Rows);
}

DataPacket decodePacketAfterHead(const QByteArray& bytes, const PacketDef& def)
{
    return decodePacketAfterHead(bytes, def, RowForm::Rows);
}

DataPacket decodePacket(const QByteArray& bytes, PacketHead& head, RowForm form)
{
    // The head is named by its bytes after the map's first byte: format, table and fields, in
    // that order, as PacketStreamWriter writes them. A packet laid out otherwise has no name.
    qint64 headEnd = -1;
    DataPacket packet =
        decodeWhole<DataPacket>(bytes, [&](Reader&& r) { return r.packet(nullptr, &headEnd, form); });
    // A map of 3 to 23 entries (0xa3 to 0xb7) or of unknown length (0xbf) has a one-byte head, so
    // the head's bytes start at offset 1.
    const auto first = uchar(bytes[0]);
    const bool smallMap = (first >= 0xa3 && first <= 0xb7) || first == 0xbf;
    // Without format, table and fields in that order, or with a longer map head, the digest is
    // empty.
    head.digest = smallMap && headEnd > 1 ? digestOf(bytes.constData() + 1, headEnd - 1) : QByteArray();
    // The returned head shares no nested definitions with the packet's own.
    head.def = copyOf(packet.def);
    return packet;
}

DataPacket decodePacketAfterHead(const QByteArray& bytes, const PacketDef& def, RowForm form)
{
    // The packet gets its own copy of def, so it shares no nested definitions with the caller's.
    const PacketDef own = copyOf(def);
    return decodeWhole<DataPacket>(bytes, [&own, form](Reader&& r) { return r.packet(&own, nullptr, form); });
}

DataPacket decodePacketAfterHead(const QByteArray& bytes, const PacketDef& def, ColumnRows& into)
{
    // into must have one column per field, each of the kind TypedColumn::kindOf gives for that
    // field's type; otherwise nothing is decoded.
    bool same = into.columns.size() == std::size_t(def.fields.size());
    for (qsizetype i = 0; same && i < def.fields.size(); ++i)
        same = into.columns[std::size_t(i)].kind() == TypedColumn::kindOf(def.fields[i].type);
    if (!same)
        throw ECodecError(QStringLiteral("Dados recebidos inválidos: colunas de outros campos."));
    const PacketDef own = copyOf(def);
    return decodeWhole<DataPacket>(bytes,
                                   [&own, &into](Reader&& r) { return r.packet(&own, nullptr, RowForm::Columns, &into); });
}

QByteArray encodeDelta(const Delta& delta)
{
    return encodeWhole([&](RawWriter& w) { w.delta(delta); });
}

Delta decodeDelta(const QByteArray& bytes)
{
    return decodeWhole<Delta>(bytes, [](Reader&& r) { return r.delta(); });
}

QByteArray encodeApplyResult(const ApplyResult& result)
{
    return encodeWhole([&](RawWriter& w) { w.applyResult(result); });
}

ApplyResult decodeApplyResult(const QByteArray& bytes)
{
    return decodeWhole<ApplyResult>(bytes, [](Reader&& r) { return r.applyResult(); });
}

QByteArray encodeParams(const Params& params)
{
    return encodeWhole([&](RawWriter& w) { w.params(params); });
}

Params decodeParams(const QByteArray& bytes)
{
    return decodeWhole<Params>(bytes, [](Reader&& r) { return r.params(); });
}

// The rows of a streamed packet are written as CBOR items straight into the bytes (RFC 8949
// heads, 64-bit floats, as QCborStreamWriter writes them); going through QCborStreamWriter and its
// device for each of hundreds of thousands of values costs more than the values themselves. The
// field definitions, written once, still go through the writer above.
struct PacketStreamWriter::Private {
    explicit Private(QByteArray& result) : out(result) {}
    QByteArray& out;
    Sink start;                        // format, table, fields; then the rows and the rest
    Sink* target = &start;             // where items go: the start, or the current block of rows
    std::vector<Sink> blocks;          // the rows, RowsPerBlock master rows each
    int depth = 0;                     // nested row lists open
    // Master rows written into the current block, reset to 0 after RowsPerBlock rows.
    qint64 rowsInBlock = 0;
    qsizetype blockHint = 0;           // bytes a block of rows is expected to take
    qsizetype largestBlock = 0;

    /// The next block of rows, with room for about as much as the last one took.
    void nextBlock()
    {
        // blockHint grows to an eighth above the largest block so far; after a block of 80,000
        // bytes, the next one starts with room for 90,000.
        if (!blocks.empty()) {
            largestBlock = std::max(largestBlock, blocks.back().used);
            blockHint = std::max(blockHint, blocks.back().used + blocks.back().used / 8);
        }
        blocks.emplace_back();
        blocks.back().reserve(blockHint);
        target = &blocks.back();
    }

    void head(quint8 major, quint64 value) { target->head(major, value); }
    void textItem(const char* utf8, qsizetype size)
    {
        head(3, quint64(size));
        target->append(utf8, size);
    }
    void key(QLatin1StringView name) { textItem(name.data(), name.size()); }
    void integer(qint64 value) { value < 0 ? head(1, quint64(-1 - value)) : head(0, quint64(value)); }
    // Nine bytes, the 64-bit float item.
    void floating(double value) { writeCborDouble(target->room(9), value); }
};

PacketStreamWriter::PacketStreamWriter(QByteArray& out) : d(std::make_unique<Private>(out)) {}
PacketStreamWriter::~PacketStreamWriter() = default;

// Checks the definition and returns its field list as packet() writes it, flags and origins
// included.
QByteArray PacketStreamWriter::encodeFields(const PacketDef& def)
{
    checkDef(def, 0);
    RawCbor fields;
    RawWriter(fields).fieldList(def);
    return fields.take();
}

void PacketStreamWriter::begin(const PacketDef& def)
{
    begin(def, encodeFields(def));
}

void PacketStreamWriter::begin(const PacketDef& def, const QByteArray& encodedFields, bool withHead)
{
    // The members of encodePacket, "complete" last, once the rows are known.
    d->head(5, withHead ? 5 : 3);
    // With a head, the map has five members: format, table, fields, rows or rowBlocks, and
    // complete. Without one it has three, for a reader that is given table and fields.
    d->key(QLatin1StringView("format"));
    d->key(PacketFormat);
    if (withHead) {
        d->key(QLatin1StringView("table"));
        if (def.table.isEmpty()) {
            // 0xf6, null, for a packet with no table, as the reader's tableName() expects.
            d->target->append(char(0xf6));
        } else {
            const QByteArray table = def.table.toUtf8();
            d->textItem(table.constData(), table.size());
        }
        d->key(QLatin1StringView("fields"));
        // encodedFields must be a field list as encodeFields() returns it; it is copied in as is.
        d->target->append(encodedFields);
    }
    // From here on, rows go into the first block, while start keeps the head until finish().
    d->nextBlock();
}

// Sets the size later blocks start with and grows the current block to it. nextBlock() can still
// raise the hint after larger blocks.
void PacketStreamWriter::reserveBlock(qsizetype bytes)
{
    d->blockHint = bytes;
    if (!d->blocks.empty())
        d->blocks.back().reserve(bytes);
}

// Includes the block still being filled.
qsizetype PacketStreamWriter::largestBlock() const
{
    return d->blocks.empty() ? d->largestBlock : std::max(d->largestBlock, d->blocks.back().used);
}

// Writes the head through begin() into a throwaway writer and digests its bytes after the map's
// first byte, the same range decodePacket digests.
QByteArray PacketStreamWriter::headDigest(const PacketDef& def, const QByteArray& encodedFields)
{
    QByteArray unused;
    PacketStreamWriter w(unused);
    w.begin(def, encodedFields);
    return digestOf(w.d->start.bytes.constData() + 1, w.d->start.used - 1);
}

// Starts a definite-length array of one item per field. The caller must then write exactly that
// many items, with a nested row list for each DataSet field.
void PacketStreamWriter::beginRow(const PacketDef& def)
{
    d->head(4, quint64(def.fields.size()));
}

// Only master rows (depth 0) are counted. After RowsPerBlock of them the next row goes to a new
// block, so no master row is split across blocks.
void PacketStreamWriter::endRow()
{
    if (d->depth == 0 && ++d->rowsInBlock == values::RowsPerBlock) {
        d->rowsInBlock = 0;
        d->nextBlock();
    }
}

// A nested row list is an array of unknown length, closed by endNested's 0xff, so its row count
// need not be known in advance. depth keeps its rows out of the block count.
void PacketStreamWriter::beginNested()
{
    ++d->depth;
    d->target->append(char(0x9f));
}

void PacketStreamWriter::endNested()
{
    --d->depth;
    d->target->append(char(0xff));
}

// Dates, times and blobs are written directly. Other types go through a RawCbor of their own,
// written as encodePacket writes them, so both paths give the same bytes.
void PacketStreamWriter::value(const FieldDef& field, const QVariant& value)
{
    if (values::isNull(value)) {
        null();
        return;
    }
    char buffer[24];
    switch (field.type) {
    case FieldType::Date:
        d->textItem(buffer, values::formatDate(values::toDate(value, field.name), buffer));
        return;
    case FieldType::Time:
        d->textItem(buffer, values::formatTime(values::toTime(value, field.name), buffer));
        return;
    case FieldType::DateTime:
        d->textItem(buffer, values::formatDateTime(values::toDateTime(value, field.name), buffer));
        return;
    case FieldType::Blob:
    case FieldType::Graphic: {
        const QByteArray blob = values::toBytes(value, field.name);
        d->head(2, quint64(blob.size()));
        d->target->append(blob);
        return;
    }
    default: {
        // Any other kind as encodePacket writes it: one whole item of its own.
        RawCbor item;
        RawWriter(item).value(field, value);
        d->target->append(item.take());
        return;
    }
    }
}

void PacketStreamWriter::null()
{
    d->target->append(char(0xf6));
}

// Invalid UTF-8 is decoded and re-encoded through QString, which replaces bad sequences, so the
// item is valid UTF-8 either way.
void PacketStreamWriter::text(const char* utf8, qsizetype size)
{
    const QByteArrayView view(utf8, size);
    if (view.isValidUtf8()) {
        d->textItem(utf8, size);
    } else {
        const QByteArray replaced = QString::fromUtf8(view).toUtf8();
        d->textItem(replaced.constData(), replaced.size());
    }
}

// The caller's bytes are written unchanged as a text item, with no check.
void PacketStreamWriter::asciiText(const char* ascii, qsizetype size)
{
    d->textItem(ascii, size);
}

// The value is checked against the field type's range before it is written; the reader checks the
// same range when decoding.
void PacketStreamWriter::integer(const FieldDef& field, qint64 value)
{
    if (!values::integerFits(value, field.type))
        throw ECodecError(QStringLiteral("O valor do campo %1 está fora do intervalo do tipo %2.")
                              .arg(field.name, values::typeName(field.type)));
    d->integer(value);
}

void PacketStreamWriter::floating(double value)
{
    d->floating(value);
}

void PacketStreamWriter::boolean(bool value)
{
    d->target->append(char(value ? 0xf5 : 0xf4));
}

void PacketStreamWriter::date(QDate value)
{
    char buffer[24];
    d->textItem(buffer, values::formatDate(value, buffer));
}

void PacketStreamWriter::time(QTime value)
{
    char buffer[24];
    d->textItem(buffer, values::formatTime(value, buffer));
}

// Date, then 'T', then time, all in one text item built in one buffer.
void PacketStreamWriter::dateTime(QDate date, QTime time)
{
    char buffer[24];
    const int n = values::formatDate(date, buffer);
    buffer[n] = 'T';
    d->textItem(buffer, n + 1 + values::formatTime(time, buffer + n + 1));
}

// Closes the packet: drops a trailing empty block, appends rows or rowBlocks and complete after
// the head in start, and moves the result into the caller's QByteArray.
QByteArray& PacketStreamWriter::finish(bool complete)
{
    // endRow opens a new block after every RowsPerBlock rows, so a row count that is an exact
    // multiple leaves an empty last block. A single empty block is kept so that a packet with no
    // rows still has rows.
    if (d->blocks.size() > 1 && d->blocks.back().used == 0)
        d->blocks.pop_back();
    Sink& o = d->start;
    d->target = &o;
    // Sized once: the rows are copied in one pass, not through a growing buffer.
    qsizetype total = o.used + 64;
    for (const Sink& block : d->blocks) {
        // 16 bytes per block cover its byte-string head plus the array's 0x9f and 0xff, and the 64
        // above cover the remaining keys and complete.
        total += block.used + 16;
        d->largestBlock = std::max(d->largestBlock, block.used);
    }
    o.reserve(total);
    // With one block, its items are wrapped in an array of unknown length under rows, which the
    // reader's rows() reads without threads.
    if (d->blocks.size() == 1) {
        d->key(QLatin1StringView("rows"));
        o.append(char(0x9f));
        o.append(d->blocks.front());
        o.append(char(0xff));
    } else {
        // Blocks of rows, each a whole array of its own, so a reader can take them in parallel.
        d->key(QLatin1StringView("rowBlocks"));
        d->head(4, d->blocks.size());
        for (const Sink& block : d->blocks) {
            // Each byte string holds a whole row array: 0x9f, the block's rows, then 0xff, hence
            // used + 2 bytes.
            d->head(2, quint64(block.used) + 2);
            o.append(char(0x9f));
            o.append(block);
            o.append(char(0xff));
        }
    }
    d->blocks.clear();
    d->key(QLatin1StringView("complete"));
    boolean(complete);
    // Trims to the bytes written; the Sink is then reset so that the writer keeps no copy.
    o.bytes.resize(o.used);
    d->out = std::move(o.bytes);
    o = Sink();
    // Returns the caller's array, which now holds the whole packet.
    return d->out;
}

} // namespace mv::data

/*
 * Converts a DataPacket to and from compact JSON text: an object with "format", "complete", a
 * "fields" array describing the columns (nested DataSet definitions and link pairs included) and a
 * "rows" array holding one array of cells per row. Encoding runs writeFields over the definition
 * and writeRows over the rows, and each plain cell goes through writeValue. Decoding parses and
 * checks the document and rebuilds the definition with readFields. It then fills either row-major
 * PacketRows through readRows or a ColumnRows through readRowsInto, with each plain cell going
 * through readValue. Malformed input ends in ECodecError with a Portuguese message, and nesting
 * depth is bounded by values::MaxNestingDepth in both directions.
 */
#include "MemTableCodec.h"

#include "FieldValue.h"

#include "PacketValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <cmath>
#include <limits>

namespace mv::data {

namespace {

// The tag written into every document. Decoding refuses any other value, a missing one included.
constexpr QLatin1StringView MemTableFormat("mv-memtable/1");
// Integers beyond this travel as text so that readers with double-only numbers keep them exact.
constexpr qint64 ExactDoubleLimit = qint64(1) << 53;

// Every read failure passes through here, so each decoding message carries the same prefix and
// names the detail after it.
[[noreturn]] void readError(const QString& what)
{
    throw ECodecError(QStringLiteral("Tabela em memória inválida: %1.").arg(what));
}

// --- writing --------------------------------------------------------------------------------

QJsonValue isoValue(int length, const char* text)
{
    // Takes exactly the length the values::format* call returned, so nothing past the written
    // characters of the buffer is used.
    return QJsonValue(QString::fromLatin1(text, length));
}

// A null variant becomes JSON null whatever the column type. Otherwise the value is converted with
// the column's declared type, and the field name is passed along for the conversion's messages.
QJsonValue writeValue(const FieldDef& field, const QVariant& v)
{
    if (values::isNull(v))
        return QJsonValue::Null;
    // Scratch space for the ISO text of dates and times, filled by the values::format* calls
    // below.
    char buffer[24];
    FieldType type = field.type;
    // An Unknown column takes each value's own type, so one column can mix kinds. readValue's
    // Unknown branch reads them back by JSON kind.
    if (type == FieldType::Unknown)
        type = fieldvalue::typeOfValue(v);
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        const qint64 i = values::toInteger(v, type, field.name);
        // The bound is inclusive. 2^53 = 9007199254740992 stays a JSON number, but
        // 9007199254740993 is written as the text "9007199254740993", which readInteger accepts
        // back.
        if (i > ExactDoubleLimit || i < -ExactDoubleLimit)
            return QJsonValue(QString::number(i));
        return QJsonValue(i);
    }
    // JSON has no NaN, infinities or negative zero, so these go as the four exact strings that
    // readFloat recognizes. Every other value is a plain number.
    case FieldType::Float:
    case FieldType::Bcd: {
        const double d = values::toFloat(v, field.name);
        if (std::isnan(d))
            return QJsonValue(QStringLiteral("NaN"));
        if (std::isinf(d))
            return QJsonValue(d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
        // JSON numbers lose the sign of zero.
        if (d == 0 && std::signbit(d))
            return QJsonValue(QStringLiteral("-0"));
        return QJsonValue(d);
    }
    // Dates, times and date-times travel as ISO text and are read back with the matching
    // values::parse* call.
    case FieldType::Date: return isoValue(values::formatDate(values::toDate(v, field.name), buffer), buffer);
    case FieldType::Time: return isoValue(values::formatTime(values::toTime(v, field.name), buffer), buffer);
    case FieldType::DateTime:
        return isoValue(values::formatDateTime(values::toDateTime(v, field.name), buffer), buffer);
    case FieldType::Boolean: return QJsonValue(values::toBoolean(v, field.name));
    case FieldType::Blob:
    case FieldType::Graphic:
        // Binary data goes as Base64 text. readValue decodes it with AbortOnBase64DecodingErrors,
        // so damaged text is refused rather than partly decoded.
        return QJsonValue(QString::fromLatin1(values::toBytes(v, field.name).toBase64()));
    case FieldType::DataSet: return QJsonValue::Null;
    // Strings and any remaining types are written as text.
    default: return QJsonValue(values::toText(v, field.name));
    }
}

QJsonArray writeRows(const PacketDef& def, const PacketRows& rows, int depth);

// Writes each column's attributes. Depth is 0 at the top and grows by one per nested DataSet
// level. size, required and readOnly are written only when they are non-default, and readFields
// leaves absent keys at their defaults. Nameless columns, and DataSet columns without a nested
// definition, are refused.
QJsonArray writeFields(const PacketDef& def, int depth)
{
    if (depth > values::MaxNestingDepth)
        throw ECodecError(QStringLiteral("Tabela em memória com conjuntos aninhados em níveis demais."));
    QJsonArray fields;
    for (const FieldDef& field : def.fields) {
        if (field.name.isEmpty())
            throw ECodecError(QStringLiteral("Tabela em memória com uma coluna sem nome."));
        QJsonObject object{{QStringLiteral("name"), field.name}, {QStringLiteral("type"), values::typeName(field.type)}};
        if (field.size != 0)
            object.insert(QStringLiteral("size"), field.size);
        if (field.required)
            object.insert(QStringLiteral("required"), true);
        if (field.readOnly)
            object.insert(QStringLiteral("readOnly"), true);
        if (field.type == FieldType::DataSet) {
            if (!field.nested)
                throw ECodecError(QStringLiteral("A coluna %1 não tem a estrutura do conjunto aninhado.").arg(field.name));
            object.insert(QStringLiteral("fields"), writeFields(*field.nested, depth + 1));
        }
        if (!field.link.isEmpty()) {
            QJsonObject link;
            // The pairs go into a JSON object, so a repeated child name keeps only its last
            // master, and reading returns the pairs in the object's key order.
            for (const auto& [child, master] : field.link)
                link.insert(child, master);
            object.insert(QStringLiteral("link"), link);
        }
        fields.append(object);
    }
    return fields;
}

// Each row needs one value per column. Its nested list is either empty or holds one PacketRows per
// DataSet column. The value slot of a DataSet column is ignored.
QJsonArray writeRows(const PacketDef& def, const PacketRows& rows, int depth)
{
    const int nested = values::nestedCount(def);
    QJsonArray result;
    for (const PacketRow& row : rows) {
        if (row.values.size() != std::size_t(def.fields.size())
            || (!row.nested.empty() && row.nested.size() != std::size_t(nested)))
            throw ECodecError(QStringLiteral("Tabela em memória com uma linha que não tem um valor por coluna."));
        QJsonArray cells;
        // k counts DataSet columns, so row.nested is indexed by DataSet position, not by column
        // position. With columns [id, items:DataSet, name, notes:DataSet], items uses nested[0]
        // and notes uses nested[1]. An empty nested list writes [] for every DataSet cell.
        int k = 0;
        for (qsizetype i = 0; i < def.fields.size(); ++i) {
            const FieldDef& field = def.fields[i];
            if (field.type == FieldType::DataSet) {
                cells.append(row.nested.empty() ? QJsonArray() : writeRows(*field.nested, row.nested[std::size_t(k)], depth + 1));
                ++k;
            } else {
                cells.append(writeValue(field, row.values[std::size_t(i)]));
            }
        }
        result.append(cells);
    }
    return result;
}

// --- reading --------------------------------------------------------------------------------

qint64 readInteger(const QJsonValue& v, const FieldDef& field)
{
    // A JSON number counts only when it is whole. toInteger answers its default when the double is
    // not a representable integer, so the defaults 0 and 1 agree only then: 7 gives 7 both times,
    // 2.5 gives 0 and 1. Text covers the large integers that writeValue emits, and integerFits
    // then checks the range of the column type.
    qint64 result = 0;
    bool ok = false;
    if (v.isDouble()) {
        result = v.toInteger(0);
        ok = result == v.toInteger(1);
    } else if (v.isString()) {
        result = v.toString().toLongLong(&ok);
    }
    if (!ok || !values::integerFits(result, field.type))
        readError(QStringLiteral("a coluna %1 tem um valor que não é um inteiro do seu tipo").arg(field.name));
    return result;
}

// Accepts plain numbers and only the four exact strings writeValue produces. Numeric text such as
// "1.5" is refused.
double readFloat(const QJsonValue& v, const FieldDef& field)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        const QString s = v.toString();
        if (s == u"NaN")
            return std::numeric_limits<double>::quiet_NaN();
        if (s == u"Infinity")
            return std::numeric_limits<double>::infinity();
        if (s == u"-Infinity")
            return -std::numeric_limits<double>::infinity();
        if (s == u"-0")
            return -0.0;
    }
    readError(QStringLiteral("a coluna %1 tem um valor que não é um número").arg(field.name));
}

[[noreturn]] void wrongValue(const FieldDef& field, const char* what)
{
    readError(QStringLiteral("a coluna %1 tem um valor que não é %2").arg(field.name, QString::fromUtf8(what)));
}

// A non-string becomes empty text, which leaves the verdict to the values::parse* call.
QByteArray isoText(const QJsonValue& v)
{
    return v.isString() ? v.toString().toLatin1() : QByteArray();
}

// JSON null gives an empty QVariant for every column type. Typed columns demand the matching JSON
// kind: text for strings, bool for Boolean, strings for dates and Base64.
QVariant readValue(const FieldDef& field, const QJsonValue& v)
{
    if (v.isNull())
        return {};
    switch (field.type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::FixedChar:
    case FieldType::Memo:
    case FieldType::WideMemo:
        if (!v.isString())
            wrongValue(field, "um texto");
        return v.toString();
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: return values::integerVariant(readInteger(v, field), field.type);
    case FieldType::Float:
    case FieldType::Bcd: return readFloat(v, field);
    case FieldType::Date: {
        QDate date;
        const QByteArray t = isoText(v);
        if (!values::parseDate(t.constData(), t.size(), date))
            wrongValue(field, "uma data");
        return date;
    }
    case FieldType::Time: {
        QTime time;
        const QByteArray t = isoText(v);
        if (!values::parseTime(t.constData(), t.size(), time))
            wrongValue(field, "uma hora");
        return time;
    }
    case FieldType::DateTime: {
        QDateTime dateTime;
        const QByteArray t = isoText(v);
        if (!values::parseDateTime(t.constData(), t.size(), dateTime))
            wrongValue(field, "uma data e hora");
        return dateTime;
    }
    case FieldType::Boolean:
        if (!v.isBool())
            wrongValue(field, "verdadeiro ou falso");
        return v.toBool();
    case FieldType::Blob:
    case FieldType::Graphic: {
        if (!v.isString())
            wrongValue(field, "um texto em Base64");
        auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            wrongValue(field, "um texto em Base64");
        return *decoded;
    }
    // A non-null DataSet cell is always refused here. The row readers send DataSet cells to
    // readRows or readRowsInto instead.
    case FieldType::DataSet: wrongValue(field, "uma lista de linhas");
    case FieldType::Unknown: break;
    }
    // An Unknown column is read by JSON kind. Whole numbers come back as qlonglong (3 stays an
    // integer, 3.5 becomes a double), while arrays and objects are refused.
    if (v.isBool())
        return v.toBool();
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const qint64 i = v.toInteger(0);
        if (i == v.toInteger(1))
            return QVariant(qlonglong(i));
        return v.toDouble();
    }
    wrongValue(field, "um valor simples");
}

// Rebuilds column definitions in document order. A DataSet column without "fields" fails the array
// check in the recursive call, and non-DataSet columns may not carry "fields".
void readFields(const QJsonValue& value, PacketDef& def, int depth)
{
    if (depth > values::MaxNestingDepth)
        readError(QStringLiteral("conjuntos aninhados em níveis demais"));
    if (!value.isArray())
        readError(QStringLiteral("\"fields\" não é uma lista"));
    const QJsonArray fields = value.toArray();
    for (const QJsonValue& item : fields) {
        if (!item.isObject())
            readError(QStringLiteral("uma coluna não é um objeto"));
        const QJsonObject object = item.toObject();
        FieldDef field;
        field.name = object.value(u"name").toString();
        if (field.name.isEmpty())
            readError(QStringLiteral("uma coluna não tem nome"));
        if (!values::typeFromName(object.value(u"type").toString(), field.type))
            readError(QStringLiteral("a coluna %1 tem um tipo desconhecido").arg(field.name));
        if (object.contains(u"size")) {
            const QJsonValue size = object.value(u"size");
            // The default -1 makes a non-numeric or fractional size fall below zero, so it is
            // refused along with negative sizes and sizes above MaxFieldSize.
            const qint64 n = size.toInteger(-1);
            if (n < 0 || n > values::MaxFieldSize)
                readError(QStringLiteral("a coluna %1 tem um tamanho inválido").arg(field.name));
            field.size = int(n);
        }
        // An absent flag reads as false. A present flag must be a JSON bool.
        for (auto [key, target] : {std::pair{u"required", &field.required}, std::pair{u"readOnly", &field.readOnly}}) {
            const QJsonValue flag = object.value(QStringView(key));
            if (!flag.isUndefined() && !flag.isBool())
                readError(QStringLiteral("a coluna %1 tem um indicador que não é verdadeiro ou falso").arg(field.name));
            *target = flag.toBool();
        }
        if (field.type == FieldType::DataSet) {
            field.nested = std::make_shared<PacketDef>();
            readFields(object.value(u"fields"), *field.nested, depth + 1);
        } else if (object.contains(u"fields")) {
            readError(QStringLiteral("a coluna %1 tem colunas aninhadas sem ser do tipo DataSet").arg(field.name));
        }
        const QJsonValue link = object.value(u"link");
        if (!link.isUndefined()) {
            if (!link.isObject())
                readError(QStringLiteral("a ligação da coluna %1 não é um objeto").arg(field.name));
            const QJsonObject pairs = link.toObject();
            for (auto it = pairs.begin(); it != pairs.end(); ++it) {
                if (!it.value().isString())
                    readError(QStringLiteral("a ligação da coluna %1 não é um texto").arg(field.name));
                field.link.append({it.key(), it.value().toString()});
            }
        }
        def.fields.append(std::move(field));
    }
}

// Appends rows whose arrays have exactly one cell per column. row.nested always gets one
// PacketRows per DataSet column, even when that column has no rows. A DataSet cell must be an
// array, which means [] for no rows, because null fails the recursive array check.
void readRows(const QJsonValue& value, const PacketDef& def, PacketRows& rows)
{
    if (!value.isArray())
        readError(QStringLiteral("as linhas não são uma lista"));
    const QJsonArray array = value.toArray();
    const qsizetype n = def.fields.size();
    const int nested = values::nestedCount(def);
    rows.reserve(std::size_t(array.size()));
    for (const QJsonValue& item : array) {
        if (!item.isArray() || item.toArray().size() != n)
            readError(QStringLiteral("uma linha não tem um valor por coluna"));
        const QJsonArray cells = item.toArray();
        PacketRow& row = rows.emplace_back();
        row.values.resize(std::size_t(n));
        row.nested.resize(std::size_t(nested));
        int k = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const FieldDef& field = def.fields[i];
            if (field.type == FieldType::DataSet)
                readRows(cells.at(i), *field.nested, row.nested[std::size_t(k++)]);
            else
                row.values[std::size_t(i)] = readValue(field, cells.at(i));
        }
    }
}

// Fills a columnar ColumnRows and pushes each cell onto the TypedColumn at the same index as its
// field. A DataSet column receives a null placeholder, and its rows go to a child ColumnRows kept
// in the flat rows.nested list.
void readRowsInto(const QJsonValue& value, const PacketDef& def, ColumnRows& rows)
{
    if (!value.isArray())
        readError(QStringLiteral("as linhas não são uma lista"));
    const QJsonArray array = value.toArray();
    const qsizetype n = def.fields.size();
    const std::size_t nested = std::size_t(values::nestedCount(def));
    for (TypedColumn& column : rows.columns)
        column.reserve(std::size_t(array.size()));
    for (const QJsonValue& item : array) {
        if (!item.isArray() || item.toArray().size() != n)
            readError(QStringLiteral("uma linha não tem um valor por coluna"));
        const QJsonArray cells = item.toArray();
        const std::size_t row = rows.count;
        if (nested)
            rows.nested.resize((row + 1) * nested);
        std::size_t k = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const FieldDef& field = def.fields[i];
            TypedColumn& column = rows.columns[std::size_t(i)];
            if (field.type == FieldType::DataSet) {
                column.pushNull();
                auto child = std::make_unique<ColumnRows>(*field.nested);
                readRowsInto(cells.at(i), *field.nested, *child);
                // A child with no rows is not kept, so its slot stays empty.
                if (child->count)
                    rows.nested[row * nested + k] = std::move(child);
                ++k;
            } else {
                column.push(readValue(field, cells.at(i)));
            }
        }
        // count advances only after every cell of the row is pushed, which keeps row indexes for
        // nested slots in step.
        ++rows.count;
    }
}

} // namespace

// A packet that holds columns but no row-major rows is first converted with toPacketRows.
// Otherwise table.rows is written, and a columnar form that is present is ignored.
QString encodeMemTable(const DataPacket& table)
{
    QJsonObject document{
        {QStringLiteral("format"), MemTableFormat},
        {QStringLiteral("complete"), table.complete},
        {QStringLiteral("fields"), writeFields(table.def, 0)},
        {QStringLiteral("rows"), writeRows(table.def,
                                           table.columns && table.rows.empty()
                                               ? toPacketRows(*table.columns, table.def)
                                               : table.rows,
                                           0)},
    };
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

// Row-major by default.
DataPacket decodeMemTable(const QString& text)
{
    return decodeMemTable(text, RowForm::Rows);
}

// Parse errors report Qt's message and byte offset. "complete" defaults to true when absent,
// "fields" must be present, and "rows" is optional: without it the table has no rows, though the
// Columns form still gets an empty ColumnRows.
DataPacket decodeMemTable(const QString& text, RowForm form)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        readError(QStringLiteral("%1 (posição %2)").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        readError(QStringLiteral("o documento não é um objeto"));
    const QJsonObject object = document.object();
    if (object.value(u"format").toString() != MemTableFormat)
        readError(QStringLiteral("formato desconhecido"));
    DataPacket table;
    const QJsonValue complete = object.value(u"complete");
    if (!complete.isUndefined() && !complete.isBool())
        readError(QStringLiteral("\"complete\" não é verdadeiro ou falso"));
    table.complete = complete.toBool(true);
    readFields(object.value(u"fields"), table.def, 0);
    if (form == RowForm::Columns) {
        table.columns = std::make_shared<ColumnRows>(table.def);
        if (object.contains(u"rows"))
            readRowsInto(object.value(u"rows"), table.def, *table.columns);
    } else if (object.contains(u"rows")) {
        readRows(object.value(u"rows"), table.def, table.rows);
    }
    return table;
}

} // namespace mv::data

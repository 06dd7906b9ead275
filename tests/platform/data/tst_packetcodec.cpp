/*
 * Tests the data-packet codec and the readers beneath it. A packet is a PacketDef of fields, where
 * DataSet fields hold nested definitions, plus rows of QVariants that carry one nested row list
 * per DataSet field. Packets travel as CBOR documents, as JSON memtables and, through
 * PacketStreamWriter, in row blocks, and deltas, apply results and parameters have their own
 * encoders and decoders. Decoding builds either rows or typed ColumnRows, from a whole document
 * through CborCursor or from one item of a larger message through QCborStreamReader, and the tests
 * require both paths, and the cursor itself, to match Qt's reader. The helpers in the anonymous
 * namespace build packets and compare trees, returning the path of the first difference so a
 * failing check names its spot, and every malformed input must surface as ECodecError and nothing
 * else.
 */
#include "CborCursor.h"
#include "ColumnRows.h"
#include "DataSet.h"
#include "DateTimeValue.h"
#include "Field.h"
#include "PacketCodec.h"
#include "PacketValues.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace mv::data;

namespace {

// Builds a bare definition with only the name and type set and everything else at FieldDef's
// defaults; tests add sizes, flags, links and nested definitions where they need them.
FieldDef field(const QString& name, FieldType type)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    return f;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    if (a.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime() && a.toDateTime().timeSpec() == b.toDateTime().timeSpec();
    return a == b;
}

// Renders a value as type(text), or as null, for failure messages.
QString describe(const QVariant& v)
{
    return v.isValid() ? QStringLiteral("%1(%2)").arg(QLatin1StringView(v.typeName()), v.toString()) : QStringLiteral("null");
}

/// Empty when both trees hold the same definitions and values; otherwise where they differ.
QString difference(const PacketDef& a, const PacketDef& b, bool updateInfo, const QString& at = QStringLiteral("/"))
{
    // The table name, and below it the flags and origin, are compared only with updateInfo,
    // because the memtable form does not carry them.
    if (updateInfo && a.table != b.table)
        return at + QStringLiteral(" table: %1 vs %2").arg(a.table, b.table);
    if (a.fields.size() != b.fields.size())
        return at + QStringLiteral(" field count");
    for (qsizetype i = 0; i < a.fields.size(); ++i) {
        const FieldDef &x = a.fields[i], &y = b.fields[i];
        const QString here = at + x.name;
        // Links compare as ordered lists, so a decoder that reorders link pairs fails here; the
        // memtable check in structureRoundTrip sorts its expectation before comparing for that
        // reason.
        if (x.name != y.name || x.type != y.type || x.size != y.size || x.required != y.required
            || x.readOnly != y.readOnly || x.link != y.link)
            return here + QStringLiteral(" attributes");
        if (updateInfo && (x.flags != y.flags || x.origin != y.origin))
            return here + QStringLiteral(" flags or origin");
        // Presence is compared before recursing, so *x.nested is never read through a null
        // pointer. The path grows by one name per level, as in /qryTOS_AUX/qryProcesso.
        if (bool(x.nested) != bool(y.nested))
            return here + QStringLiteral(" nested presence");
        if (x.nested) {
            const QString d = difference(*x.nested, *y.nested, updateInfo, here + u'/');
            if (!d.isEmpty())
                return d;
        }
    }
    return {};
}

// Every field, DataSet fields included, has a slot in values, so values index i lines up with
// fields index i. nested holds one list per DataSet field only, so k counts the DataSet fields
// seen so far to pick the matching list. The path names the field and the parent row, as in
// /qryTOS_AUX[0]/.
QString difference(const PacketDef& def, const PacketRows& a, const PacketRows& b, const QString& at = QStringLiteral("/"))
{
    if (a.size() != b.size())
        return at + QStringLiteral(" row count %1 vs %2").arg(a.size()).arg(b.size());
    for (std::size_t r = 0; r < a.size(); ++r) {
        if (a[r].values.size() != b[r].values.size() || a[r].nested.size() != b[r].nested.size())
            return at + QStringLiteral(" row %1 shape").arg(r);
        for (std::size_t i = 0; i < a[r].values.size(); ++i)
            if (!sameValue(a[r].values[i], b[r].values[i]))
                return at + QStringLiteral(" row %1 field %2: %3 vs %4")
                                .arg(r)
                                .arg(def.fields[qsizetype(i)].name, describe(a[r].values[i]), describe(b[r].values[i]));
        int k = 0;
        for (const FieldDef& f : def.fields)
            if (f.type == FieldType::DataSet) {
                const QString d = difference(*f.nested, a[r].nested[std::size_t(k)], b[r].nested[std::size_t(k)],
                                             at + QStringLiteral("%1[%2]/").arg(f.name).arg(r));
                if (!d.isEmpty())
                    return d;
                ++k;
            }
    }
    return {};
}

// Delta rows compare their header first: reference, operation, changed flags and the sizes of
// values, old values and nested lists. Nested lists are walked only when x has them, and the size
// check already ensures that y has them too.
QString difference(const PacketDef& def, const DeltaRows& a, const DeltaRows& b)
{
    if (a.size() != b.size())
        return QStringLiteral("delta row count");
    for (std::size_t r = 0; r < a.size(); ++r) {
        const DeltaRow &x = a[r], &y = b[r];
        if (x.ref != y.ref || x.op != y.op || x.changed != y.changed || x.values.size() != y.values.size()
            || x.oldValues.size() != y.oldValues.size() || x.nested.size() != y.nested.size())
            return QStringLiteral("delta row %1 header").arg(x.ref);
        for (std::size_t i = 0; i < x.values.size(); ++i)
            if (!sameValue(x.values[i], y.values[i]))
                return QStringLiteral("delta row %1 value %2").arg(x.ref).arg(i);
        for (std::size_t i = 0; i < x.oldValues.size(); ++i)
            if (!sameValue(x.oldValues[i], y.oldValues[i]))
                return QStringLiteral("delta row %1 old value %2").arg(x.ref).arg(i);
        int k = 0;
        for (const FieldDef& f : def.fields)
            if (f.type == FieldType::DataSet && !x.nested.empty()) {
                const QString d = difference(*f.nested, x.nested[std::size_t(k)], y.nested[std::size_t(k)]);
                if (!d.isEmpty())
                    return d;
                ++k;
            }
    }
    return {};
}

/// A master with two nested levels, all attributes set.
DataPacket nestedPacket()
{
    // The definitions are built inside out because each DataSet field reaches its child through a
    // shared_ptr. The master TOS has a required key with update flags and an origin, a read-only
    // sized title, and a DataSet whose child holds a second DataSet.
    auto grandChild = std::make_shared<PacketDef>();
    grandChild->table = QStringLiteral("TPROCESSO");
    grandChild->fields = {field(QStringLiteral("COD_OS"), FieldType::Integer), field(QStringLiteral("HORAS"), FieldType::Float)};

    auto child = std::make_shared<PacketDef>();
    child->table = QStringLiteral("TOS_AUX");
    FieldDef processes = field(QStringLiteral("qryProcesso"), FieldType::DataSet);
    processes.nested = grandChild;
    processes.link = {{QStringLiteral("COD_OS"), QStringLiteral("CODIGO")}};
    child->fields = {field(QStringLiteral("CODIGO"), FieldType::Integer), processes,
                     field(QStringLiteral("SUBTITULO"), FieldType::WideString)};

    DataPacket p;
    p.def.table = QStringLiteral("TOS");
    // The flag is false here, while packetMap writes true, so a round trip that drops it shows up.
    p.complete = false;
    FieldDef key = field(QStringLiteral("COD_EMPRESA"), FieldType::Integer);
    key.required = true;
    key.flags = pfInUpdate | pfInWhere | pfInKey;
    key.origin = QStringLiteral("TOS.COD_EMPRESA");
    FieldDef title = field(QStringLiteral("TITULO"), FieldType::String);
    title.size = 100;
    title.readOnly = true;
    title.flags = pfHidden;
    FieldDef orders = field(QStringLiteral("qryTOS_AUX"), FieldType::DataSet);
    orders.nested = child;
    // Two link pairs out of alphabetical order: their order must survive.
    orders.link = {{QStringLiteral("COD_OS"), QStringLiteral("CODIGO")}, {QStringLiteral("COD_EMPRESA"), QStringLiteral("COD_EMPRESA")}};
    p.def.fields = {key, title, orders};

    auto processRow = [](int os, double hours) {
        PacketRow r;
        r.values = {QVariant(os), QVariant(hours)};
        return r;
    };
    PacketRow order1;
    // The DataSet field still takes a slot in values, left null; its rows live in nested, one list
    // per DataSet field of the definition.
    order1.values = {QVariant(101), QVariant(), QVariant(QStringLiteral("Usinagem"))};
    order1.nested = {{processRow(101, 1.5), processRow(101, 2.25)}};
    PacketRow order2;
    order2.values = {QVariant(102), QVariant(), QVariant(QStringLiteral(""))};
    order2.nested = {{}};
    PacketRow master;
    // The rows cover nulls, an empty string and a non-ASCII letter. One master has two children,
    // one child has two grandchildren and the other none, and a second master has no children.
    master.values = {QVariant(1), QVariant(QStringLiteral("MOLDE Ç")), QVariant()};
    master.nested = {{order1, order2}};
    PacketRow empty;
    empty.values = {QVariant(2), QVariant(), QVariant()};
    empty.nested = {{}};
    p.rows = {master, empty};
    return p;
}

/// A delta updating every field of the packet's first row (with an empty nested list when asked).
Delta updateOfFirstRow(const DataPacket& p, bool withNested)
{
    Delta delta;
    delta.def = p.def;
    DeltaRow row;
    row.ref = 3;
    row.op = DeltaOp::Update;
    row.values = p.rows[0].values;
    row.oldValues = p.rows[0].values;
    row.changed.assign(row.values.size(), true);
    if (withNested)
        row.nested = {{}};
    delta.rows = {row};
    return delta;
}

/// A packet definition nested `depth` levels below the master.
DataPacket deepPacket(int depth)
{
    DataPacket p;
    PacketDef* def = &p.def;
    for (int level = 0; level < depth; ++level) {
        FieldDef f = field(QStringLiteral("N%1").arg(level), FieldType::DataSet);
        f.nested = std::make_shared<PacketDef>();
        def->fields = {f};
        def = f.nested.get();
    }
    def->fields = {field(QStringLiteral("V"), FieldType::Integer)};
    return p;
}

QByteArray cbor(const QCborMap& map)
{
    return map.toCborValue().toCbor();
}

QCborMap fieldMap(const char* name, const char* type)
{
    return QCborMap{{QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("type"), QString::fromLatin1(type)}};
}

// A minimal valid packet document with rows as its last member. Several tests rely on that order:
// they chop the final byte, the empty rows array, and append hand-made row bytes instead.
QCborMap packetMap(const QCborArray& fields, const QCborArray& rows)
{
    return QCborMap{{QStringLiteral("format"), QStringLiteral("mv-packet/1")},
                    {QStringLiteral("table"), QCborValue(nullptr)},
                    {QStringLiteral("complete"), true},
                    {QStringLiteral("fields"), fields},
                    {QStringLiteral("rows"), rows}};
}

/// What a CBOR reader makes of one item: every value, length and string as it reads them, then
/// where it stopped and whether it failed. `mode` picks how strings and containers are read:
/// 0 item by item with readString/readByteArray, 1 strings by raw chunks, 2 the whole item
/// skipped with next(32).
template <typename R>
QString trace(R& r, int mode)
{
    QString out;
    int items = 0; // a reader that stops advancing must not take the test with it
    const std::function<void()> item = [&] {
        // Nothing more is read once the reader reports an error. The item count stops a reader
        // that never advances: past 1000 items the trace reports "stuck" instead of hanging.
        if (r.lastError().c != QCborError::NoError || ++items > 1000)
            return;
        if (mode == 2) {
            // Mode 2 skips the whole item, whatever it holds, within next's nesting limit of 32
            // levels.
            r.next(32);
            return;
        }
        if (r.isUnsignedInteger()) {
            out += QStringLiteral("u%1 ").arg(r.toUnsignedInteger());
        } else if (r.isNegativeInteger()) {
            out += QStringLiteral("n%1 ").arg(quint64(r.toNegativeInteger()));
        } else if (r.isFloat16()) {
            out += QStringLiteral("h%1 ").arg(double(float(r.toFloat16())));
        } else if (r.isFloat()) {
            out += QStringLiteral("f%1 ").arg(double(r.toFloat()));
        } else if (r.isDouble()) {
            out += QStringLiteral("d%1 ").arg(r.toDouble());
        } else if (r.isBool()) {
            out += r.toBool() ? QStringLiteral("true ") : QStringLiteral("false ");
        } else if (r.isNull()) {
            out += QStringLiteral("null ");
        } else if (r.isUndefined()) {
            out += QStringLiteral("undefined ");
        } else if (r.isSimpleType()) {
            out += QStringLiteral("simple ");
        } else if (r.isTag()) {
            out += QStringLiteral("tag%1 ").arg(quint64(r.toTag()));
        } else if (r.isString() || r.isByteArray()) {
            const bool text = r.isString();
            out += text ? u'"' : u'\'';
            // The length appears only for a definite-length string. Each piece read afterwards, a
            // whole string or a chunk, follows a '|'.
            if (r.isLengthKnown())
                out += QString::number(r.length());
            for (;;) {
                // The buffer holds at most 64 bytes, and a negative or absurd chunk size is
                // clamped into 0..64, so a string that claims more bytes than the input never
                // sizes the buffer from that claim.
                if (mode == 1) {
                    const qsizetype size = r.currentStringChunkSize();
                    QByteArray chunk(std::clamp<qsizetype>(size, 0, 64), '\0');
                    const auto got = r.readStringChunk(chunk.data(), chunk.size());
                    // Each read loop ends on the first status other than Ok, either the end of the
                    // string or an error; the error is then reported by the check after the whole
                    // item.
                    if (got.status != QCborStreamReader::Ok)
                        break;
                    out += QStringLiteral("|%1").arg(QString::fromLatin1(chunk.left(got.data).toHex()));
                } else if (text) {
                    const auto got = r.readString();
                    if (got.status != QCborStreamReader::Ok)
                        break;
                    out += u'|' + got.data;
                } else {
                    const auto got = r.readByteArray();
                    if (got.status != QCborStreamReader::Ok)
                        break;
                    out += QStringLiteral("|%1").arg(QString::fromLatin1(got.data.toHex()));
                }
            }
            // A string returns without next(), because reading it to its end has already moved the
            // reader past it.
            out += QStringLiteral("| ");
            return;
        } else if (r.isArray() || r.isMap()) {
            out += r.isArray() ? u'[' : u'{';
            if (r.isLengthKnown())
                out += QString::number(r.length());
            out += u' ';
            // A container that cannot be entered leaves its error set, and the check after the
            // top-level item turns that into "refused".
            if (!r.enterContainer())
                return;
            while (r.lastError().c == QCborError::NoError && r.hasNext() && items <= 1000)
                item();
            if (r.lastError().c == QCborError::NoError)
                r.leaveContainer();
            out += QStringLiteral("] ");
            return;
        } else {
            out += QStringLiteral("? ");
            return;
        }
        // After a scalar the reader still stands on it, so next() steps to the following item.
        r.next();
    };
    item();
    if (items > 1000)
        return QStringLiteral("stuck");
    // A successful trace ends with the offset where reading stopped, so two readers must also
    // agree on how many bytes the item took and on leaving trailing bytes unread.
    const bool failed = r.lastError().c != QCborError::NoError;
    return failed ? QStringLiteral("refused") : out + QStringLiteral("@%1").arg(r.currentOffset());
}

/// Bytes from hex, spaces allowed.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

/// decodePacket's or decodeDelta's answer, or readPacket's and readDelta's over QCborStreamReader
/// with the same rule against trailing bytes: the document encoded again, or "refused".
QByteArray viaCursor(const QByteArray& b, bool delta)
{
    try {
        // Encoding the decoded value again turns the result into bytes, so two decoders are
        // compared by their output instead of by walking trees.
        return delta ? encodeDelta(decodeDelta(b)) : encodePacket(decodePacket(b));
    } catch (const ECodecError&) {
        return "refused";
    }
}

// QCborStreamReader reads only one item, so an error left in the reader or any bytes after the
// item count as a refusal, the same rule the whole-document decoders apply.
QByteArray viaQtReader(const QByteArray& b, bool delta)
{
    try {
        QCborStreamReader r(b);
        const QByteArray out = delta ? encodeDelta(readDelta(r)) : encodePacket(readPacket(r));
        if (r.lastError().c != QCborError::NoError || r.currentOffset() != b.size())
            return "refused";
        return out;
    } catch (const ECodecError&) {
        return "refused";
    }
}

/// Sets the decoders' value limit for one scope.
struct ValueLimit {
    // setDecodedValueLimit returns the limit it replaces, and the destructor puts it back. A limit
    // set for one data row therefore ends when the test function returns, including a return
    // through QFAIL or a failed QVERIFY.
    explicit ValueLimit(qint64 limit) : previous(setDecodedValueLimit(limit)) {}
    ~ValueLimit() { setDecodedValueLimit(previous); }
    qint64 previous;
};

} // namespace

class TestPacketCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void structureRoundTrip();
    void packetsOfOneHeadInARow();
    void streamedRowsInBlocks();
    void nestingDepthIsLimited();
    void encoderConvertsOrRefuses_data();
    void encoderConvertsOrRefuses();
    void deltaRoundTrip();
    void deltaRowsMustCarryWhatTheirOperationNeeds_data();
    void deltaRowsMustCarryWhatTheirOperationNeeds();
    void applyResultAndParamsRoundTrip();
    void malformedPacket_data();
    void malformedPacket();
    void truncatedAndMutatedInputNeverEscapesTheCodecError();
    void memTableKeepsColumnOrderAndReadsPeerText();
    void malformedMemTable_data();
    void malformedMemTable();
    void rawCursorReadsLikeQtReader_data();
    void rawCursorReadsLikeQtReader();
    void rawCursorBoundsNesting();
    void decodersAgreeOverBothReaders();
    void decodedValuesAreCapped_data();
    void decodedValuesAreCapped();
};

// Each row names a field type, the value written and the value expected back; row() expects the
// value unchanged, rowExpect a different one. The cases sit on edges: integer extremes, 2^53+1,
// NaN, -0.0 and -infinity, dates at both ends of the range, texts with a NUL or characters beyond
// the Basic Multilingual Plane, and blobs longer than 65535 bytes.
void TestPacketCodec::valuesRoundTrip_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");

    auto row = [](const char* name, FieldType type, const QVariant& value) {
        QTest::newRow(name) << int(type) << value << value;
    };
    auto rowExpect = [](const char* name, FieldType type, const QVariant& value, const QVariant& expected) {
        QTest::newRow(name) << int(type) << value << expected;
    };
    row("string null", FieldType::String, QVariant());
    row("string empty", FieldType::String, QVariant(QStringLiteral("")));
    // A null QString is not a null value: it is written as empty text and comes back as "".
    rowExpect("string null QString is empty", FieldType::String, QVariant(QString()), QVariant(QStringLiteral("")));
    row("wide string accents", FieldType::WideString, QVariant(QStringLiteral("ação ÇÃO 日本 \U0001F600")));
    row("fixed char", FieldType::FixedChar, QVariant(QStringLiteral("AB  ")));
    row("memo with newline and nul", FieldType::Memo, QVariant(QString(QStringLiteral("a\nb") + QChar(0) + u'c')));
    row("wide memo", FieldType::WideMemo, QVariant(QString(5000, u'é')));
    row("smallint min", FieldType::SmallInt, QVariant(-32768));
    row("smallint max", FieldType::SmallInt, QVariant(32767));
    row("integer min", FieldType::Integer, QVariant(std::numeric_limits<int>::min()));
    row("integer max", FieldType::Integer, QVariant(std::numeric_limits<int>::max()));
    row("integer null", FieldType::Integer, QVariant());
    row("integer zero", FieldType::Integer, QVariant(0));
    row("largeint min", FieldType::LargeInt, QVariant(std::numeric_limits<qlonglong>::min()));
    row("largeint max", FieldType::LargeInt, QVariant(std::numeric_limits<qlonglong>::max()));
    row("largeint 2^53+1", FieldType::LargeInt, QVariant(qlonglong(9007199254740993LL)));
    row("largeint -2^53-1", FieldType::LargeInt, QVariant(qlonglong(-9007199254740993LL)));
    row("float tenth", FieldType::Float, QVariant(0.1));
    row("float negative zero", FieldType::Float, QVariant(-0.0));
    row("float tiny", FieldType::Float, QVariant(4.9e-324));
    row("float huge", FieldType::Float, QVariant(1.7976931348623157e308));
    row("float whole", FieldType::Float, QVariant(3.0));
    row("float nan", FieldType::Float, QVariant(std::numeric_limits<double>::quiet_NaN()));
    row("float -inf", FieldType::Float, QVariant(-std::numeric_limits<double>::infinity()));
    row("bcd", FieldType::Bcd, QVariant(12345.6789));
    row("date first", FieldType::Date, QVariant(QDate(1, 1, 1)));
    row("date last", FieldType::Date, QVariant(QDate(9999, 12, 31)));
    row("date leap", FieldType::Date, QVariant(QDate(2024, 2, 29)));
    // An invalid QDate is written as a null rather than refused.
    rowExpect("date invalid is null", FieldType::Date, QVariant(QDate()), QVariant());
    row("time ms", FieldType::Time, QVariant(QTime(23, 59, 59, 999)));
    row("time midnight", FieldType::Time, QVariant(QTime(0, 0)));
    row("datetime ms", FieldType::DateTime, QVariant(naiveDateTime(QDate(2026, 12, 16), QTime(5, 41, 22, 7))));
    row("datetime epoch", FieldType::DateTime, QVariant(naiveDateTime(QDate(1899, 12, 30), QTime(0, 0))));
    row("boolean true", FieldType::Boolean, QVariant(true));
    row("boolean false", FieldType::Boolean, QVariant(false));
    row("boolean null", FieldType::Boolean, QVariant());
    row("blob empty", FieldType::Blob, QVariant(QByteArray("")));
    row("blob null", FieldType::Blob, QVariant());
    row("blob binary", FieldType::Blob, QVariant(QByteArray("\x00\xff\x80\n", 4)));
    row("graphic", FieldType::Graphic, QVariant(QByteArray(70000, '\x89')));
    // Unknown fields keep the type of each value, so these rows must come back as QString,
    // qlonglong and bool.
    row("unknown text", FieldType::Unknown, QVariant(QStringLiteral("x")));
    row("unknown integer", FieldType::Unknown, QVariant(qlonglong(-5)));
    row("unknown bool", FieldType::Unknown, QVariant(true));
}

// The AFTER column always holds 7 and follows the field under test, so a value that leaves the
// reader at the wrong byte shows up in the next value. The same packet goes through CBOR rows, the
// JSON memtable, CBOR straight into typed columns, and DataSet storage loaded from columns and
// from rows, and every path must give the expected value.
void TestPacketCodec::valuesRoundTrip()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);

    DataPacket p;
    p.def.fields = {field(QStringLiteral("F"), FieldType(type)), field(QStringLiteral("AFTER"), FieldType::Integer)};
    PacketRow r;
    r.values = {value, QVariant(7)};
    p.rows.push_back(r);

    const DataPacket viaCbor = decodePacket(encodePacket(p));
    QCOMPARE(viaCbor.rows.size(), std::size_t(1));
    QVERIFY2(sameValue(viaCbor.rows[0].values[0], expected),
             qPrintable(QStringLiteral("CBOR gave %1").arg(describe(viaCbor.rows[0].values[0]))));
    QVERIFY(sameValue(viaCbor.rows[0].values[1], QVariant(7)));

    const DataPacket viaJson = decodeMemTable(encodeMemTable(p));
    QVERIFY2(sameValue(viaJson.rows[0].values[0], expected),
             qPrintable(QStringLiteral("memtable gave %1").arg(describe(viaJson.rows[0].values[0]))));

    // Straight into typed columns, and through a dataset's storage from either form.
    PacketHead head;
    // With RowForm::Columns the row list stays empty and the values land in columns; toPacketRows
    // turns them back into rows for the comparison.
    DataPacket viaColumns = decodePacket(encodePacket(p), head, RowForm::Columns);
    QVERIFY(viaColumns.rows.empty() && viaColumns.columns);
    const PacketRows columnRows = toPacketRows(*viaColumns.columns, viaColumns.def);
    QVERIFY2(sameValue(columnRows[0].values[0], expected),
             qPrintable(QStringLiteral("columns gave %1").arg(describe(columnRows[0].values[0]))));
    DataPacket viaRows = viaCbor;
    for (DataPacket* source : {&viaColumns, &viaRows}) {
        DataSet ds;
        ds.loadFromPacket(std::move(*source));
        QVERIFY2(sameValue(ds.field(0)->value(), expected),
                 qPrintable(QStringLiteral("dataset gave %1").arg(describe(ds.field(0)->value()))));
        QCOMPARE(ds.field(1)->value(), QVariant(7));
    }
}

void TestPacketCodec::packetsOfOneHeadInARow()
{
    // Packets of one query one after another (key navigation) share their head: each still
    // gives its own rows and flags, and changing one decoded definition never reaches the next.
    const DataPacket shape = nestedPacket();
    // One row and a true completion flag differ from the shape's two rows and false flag, so each
    // packet's rows and flag must come from that packet and not from the head it shares with the
    // next one.
    DataPacket one = shape;
    one.rows.resize(1);
    one.complete = true;
    DataPacket first = decodePacket(encodePacket(one));
    QCOMPARE(first.rows.size(), std::size_t(1));
    QVERIFY(first.complete);
    // Renaming a field in the first decoded definition must not show up in the second decode of
    // the same head.
    first.def.fields[2].nested->fields[0].name = QStringLiteral("MUDADO");

    const DataPacket second = decodePacket(encodePacket(shape));
    QVERIFY(!second.complete);
    QString d = difference(shape.def, second.def, true);
    QVERIFY2(d.isEmpty(), qPrintable(d));
    d = difference(shape.def, shape.rows, second.rows);
    QVERIFY2(d.isEmpty(), qPrintable(d));

    // The same head followed by a broken rest is refused as ever.
    QByteArray broken = encodePacket(shape);
    // Three bytes are cut from the end. The head matches the packets decoded before, yet the
    // broken rest must still be refused.
    broken.chop(3);
    QVERIFY_THROWS_EXCEPTION(ECodecError, decodePacket(broken));
}

void TestPacketCodec::streamedRowsInBlocks()
{
    // More master rows than one block holds: the blocks are read on several threads and must
    // come back whole and in order; a bad value in a later block fails the whole packet.
    const DataPacket shape = nestedPacket();
    DataPacket many;
    many.def = shape.def;
    many.complete = true;
    // More than two blocks' worth of rows, so the last block is partial. The first value holds the
    // row index, which catches any reordering between blocks, and the rows cycle through the
    // shape's masters so nested rows are included.
    for (int i = 0; i < 2 * int(values::RowsPerBlock) + 7; ++i) {
        PacketRow r = shape.rows[std::size_t(i) % shape.rows.size()];
        r.values[0] = QVariant(i);
        many.rows.push_back(r);
    }
    // Writes a packet by hand through PacketStreamWriter. badRow swaps that master row's first
    // value for text. withHead false starts from encodeFields with false, the form that
    // decodePacketAfterHead reads. The recursive writer writes a value for each plain field and a
    // nested run for each DataSet field, with k indexing the nested lists.
    auto stream = [](const DataPacket& p, int badRow, bool withHead = true) {
        QByteArray out;
        PacketStreamWriter w(out);
        if (withHead)
            w.begin(p.def);
        else
            w.begin(p.def, PacketStreamWriter::encodeFields(p.def), false);
        const std::function<void(const PacketDef&, const PacketRow&, bool)> row = [&](const PacketDef& def,
                                                                                       const PacketRow& r, bool bad) {
            w.beginRow(def);
            int k = 0;
            for (qsizetype f = 0; f < def.fields.size(); ++f) {
                const FieldDef& field = def.fields[f];
                if (field.type == FieldType::DataSet) {
                    w.beginNested();
                    for (const PacketRow& c : r.nested[std::size_t(k)])
                        row(*field.nested, c, false);
                    ++k;
                    w.endNested();
                } else if (bad && f == 0) {
                    // The 1 is the byte length of "x".
                    w.text("x", 1); // a text where an integer belongs
                } else {
                    w.value(field, r.values[std::size_t(f)]);
                }
            }
            w.endRow();
        };
        for (std::size_t i = 0; i < p.rows.size(); ++i)
            row(p.def, p.rows[i], int(i) == badRow);
        return w.finish(p.complete);
    };
    const DataPacket back = decodePacket(stream(many, -1));
    QString d = difference(many.def, many.rows, back.rows);
    QVERIFY2(d.isEmpty(), qPrintable(d));
    QVERIFY(back.complete);
    // Row RowsPerBlock+3 lies in the second block, so an error found there must fail the whole
    // decode and not just drop that block.
    QVERIFY_THROWS_EXCEPTION(ECodecError, decodePacket(stream(many, int(values::RowsPerBlock) + 3)));

    // The same blocks straight into typed columns, nested rows included.
    PacketHead head;
    // The same stream is read into columns: their count must equal the number of rows, nested rows
    // included, and a DataSet loaded from the columns must give the rows back through toPacket.
    DataPacket columns = decodePacket(stream(many, -1), head, RowForm::Columns);
    QCOMPARE(columns.columns->count, many.rows.size());
    d = difference(many.def, many.rows, toPacketRows(*columns.columns, columns.def));
    QVERIFY2(d.isEmpty(), qPrintable(d));
    DataSet ds;
    ds.loadFromPacket(std::move(columns));
    d = difference(many.def, many.rows, ds.toPacket().rows);
    QVERIFY2(d.isEmpty(), qPrintable(d));
    QVERIFY_THROWS_EXCEPTION(ECodecError,
                             decodePacket(stream(many, int(values::RowsPerBlock) + 3), head, RowForm::Columns));

    // A packet without its head read into the columns of the rows before it: one set of columns,
    // nested rows included, the last packet's flag its own; columns of other fields are refused.
    const std::size_t cut = std::size_t(values::RowsPerBlock) + 2;
    // The cut at RowsPerBlock+2 falls inside the second block, so neither part is a whole number
    // of blocks. The front part is decoded as incomplete, and its columns then take the rest.
    DataPacket front = many;
    front.rows.resize(cut);
    front.complete = false;
    DataPacket rest = many;
    rest.rows.erase(rest.rows.begin(), rest.rows.begin() + std::ptrdiff_t(cut));
    DataPacket gathered = decodePacket(stream(front, -1), head, RowForm::Columns);
    QVERIFY(!gathered.complete);
    // The returned packet carries only its own completion flag; its rows went into
    // gathered.columns, which must then hold all the rows in order.
    const DataPacket last = decodePacketAfterHead(stream(rest, -1, false), gathered.def, *gathered.columns);
    QVERIFY(last.complete && !last.columns && last.rows.empty());
    d = difference(many.def, many.rows, toPacketRows(*gathered.columns, gathered.def));
    QVERIFY2(d.isEmpty(), qPrintable(d));
    // ColumnRows that were never built for this definition cannot take the rest of the packet.
    ColumnRows other;
    QVERIFY_THROWS_EXCEPTION(ECodecError, decodePacketAfterHead(stream(rest, -1, false), gathered.def, other));
}

void TestPacketCodec::structureRoundTrip()
{
    const DataPacket p = nestedPacket();
    const QByteArray bytes = encodePacket(p);
    const DataPacket back = decodePacket(bytes);
    // The nested packet must come back with every definition attribute, its rows and its false
    // completion flag.
    QVERIFY(!back.complete);
    QString d = difference(p.def, back.def, true);
    QVERIFY2(d.isEmpty(), qPrintable(d));
    d = difference(p.def, p.rows, back.rows);
    QVERIFY2(d.isEmpty(), qPrintable(d));

    // The memtable keeps the structure and the rows but nothing that only updates use.
    const DataPacket table = decodeMemTable(encodeMemTable(p));
    QVERIFY(!table.complete);
    QVERIFY(table.def.table.isEmpty());
    // The memtable keeps pfInUpdate and pfInWhere but drops pfInKey, the table name and the
    // origin, so the comparisons that follow leave updateInfo off.
    QCOMPARE(table.def.fields[0].flags, ProviderFlags(pfInUpdate | pfInWhere));
    QVERIFY(table.def.fields[0].origin.isEmpty());
    DataPacket expected = p;
    std::sort(expected.def.fields[2].link.begin(), expected.def.fields[2].link.end()); // JSON objects carry no member order
    d = difference(expected.def, table.def, false);
    QVERIFY2(d.isEmpty(), qPrintable(d));
    d = difference(p.def, p.rows, table.rows);
    QVERIFY2(d.isEmpty(), qPrintable(d));

    // Rows that leave `nested` empty are written with empty child lists.
    DataPacket lazy = nestedPacket();
    // Clearing nested on a master with one DataSet field still writes one child list, which
    // decodes as empty.
    lazy.rows[1].nested.clear();
    const DataPacket lazyBack = decodePacket(encodePacket(lazy));
    QCOMPARE(lazyBack.rows[1].nested.size(), std::size_t(1));
    QVERIFY(lazyBack.rows[1].nested[0].empty());

    // The same item read from inside a larger message leaves the reader just after it.
    QByteArray message;
    {
        // The packet is the first element of a two-element array with a string after it.
        // readPacket must stop exactly where the packet ends, so the reader then stands on that
        // string.
        QCborStreamWriter w(&message);
        w.startArray(2);
        writePacket(w, p);
        w.append(QLatin1StringView("next"));
        w.endArray();
    }
    QCborStreamReader r(message);
    r.enterContainer();
    QVERIFY(difference(p.def, p.rows, readPacket(r).rows).isEmpty());
    QVERIFY(r.isString());

    // A peer may split texts into chunks (indefinite length): they are joined.
    const QByteArray head = cbor(packetMap(QCborArray{fieldMap("S", "WideString"), fieldMap("D", "Date")}, {})).chopped(1);
    const QByteArray chunked = head + QByteArray("\x81\x82\x7f\x62\xc3\xa7\x60\x61\x61\xff\x7f\x64" "2024\x66-01-31\xff", 24);
    const DataPacket joined = decodePacket(chunked);
    QCOMPARE(joined.rows[0].values[0].toString(), QStringLiteral("ça"));
    QCOMPARE(joined.rows[0].values[1].toDate(), QDate(2024, 1, 31));
}

void TestPacketCodec::nestingDepthIsLimited()
{
    // A packet MaxNestingDepth levels deep encodes and decodes in both forms; one level more is
    // refused by the encoders already.
    const DataPacket deepest = deepPacket(values::MaxNestingDepth);
    const DataPacket back = decodePacket(encodePacket(deepest));
    QVERIFY(difference(deepest.def, back.def, true).isEmpty());
    QVERIFY(decodeMemTable(encodeMemTable(deepest)).def.fields.size() == 1);

    QVERIFY_THROWS_EXCEPTION(ECodecError, encodePacket(deepPacket(values::MaxNestingDepth + 1)));
    QVERIFY_THROWS_EXCEPTION(ECodecError, encodeMemTable(deepPacket(values::MaxNestingDepth + 1)));

    // A hostile peer nests far deeper than any encoder would.
    QCborArray fields{fieldMap("V", "Integer")};
    QString json = QStringLiteral(R"([{"name":"V","type":"Integer"}])");
    // Builds the hostile definition inside out, wrapping the previous field list in a new DataSet
    // field on each of 200 passes, for CBOR and JSON side by side; both decoders must refuse it
    // with ECodecError.
    for (int i = 0; i < 200; ++i) {
        QCborMap f = fieldMap("N", "DataSet");
        f.insert(QStringLiteral("fields"), fields);
        fields = QCborArray{f};
        json = QStringLiteral(R"([{"name":"N","type":"DataSet","fields":%1}])").arg(json);
    }
    QVERIFY_THROWS_EXCEPTION(ECodecError, decodePacket(cbor(packetMap(fields, {}))));
    QVERIFY_THROWS_EXCEPTION(ECodecError,
                             decodeMemTable(QStringLiteral(R"({"format":"mv-memtable/1","fields":%1})").arg(json)));
}

void TestPacketCodec::encoderConvertsOrRefuses_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected"); // invalid: refused

    // The encoder converts a value of another type when nothing is lost: qlonglong 42 into an
    // Integer, " 15" trimmed to 15, a whole double, an int into a Float, ISO date text, and 0 or 1
    // into a Boolean. It refuses out-of-range values, fractions, non-numeric or day-first text,
    // unsigned 2^63, which exceeds qlonglong, the number 2, year 10000 and a number for a Blob.
    QTest::newRow("qlonglong into Integer") << int(FieldType::Integer) << QVariant(qlonglong(42)) << QVariant(42);
    QTest::newRow("text into Integer") << int(FieldType::Integer) << QVariant(QStringLiteral(" 15")) << QVariant(15);
    QTest::newRow("whole double into LargeInt") << int(FieldType::LargeInt) << QVariant(8.0) << QVariant(qlonglong(8));
    QTest::newRow("int into Float") << int(FieldType::Float) << QVariant(3) << QVariant(3.0);
    QTest::newRow("ISO text into Date") << int(FieldType::Date) << QVariant(QStringLiteral("2024-01-31"))
                                        << QVariant(QDate(2024, 1, 31));
    QTest::newRow("0/1 into Boolean") << int(FieldType::Boolean) << QVariant(1) << QVariant(true);
    // A date-time of any timeSpec travels by its own clock, never converted between zones.
    QTest::newRow("local DateTime keeps its clock")
        << int(FieldType::DateTime) << QVariant(QDateTime(QDate(2024, 6, 1), QTime(12, 0)))
        << QVariant(naiveDateTime(QDate(2024, 6, 1), QTime(12, 0)));
    QTest::newRow("offset DateTime keeps its clock")
        << int(FieldType::DateTime) << QVariant(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::OffsetFromUTC, 7200))
        << QVariant(naiveDateTime(QDate(2024, 6, 1), QTime(12, 0)));
    // 2^40 lies far beyond the 32-bit range of an Integer field.
    QTest::newRow("Integer overflow") << int(FieldType::Integer) << QVariant(qlonglong(1) << 40) << QVariant();
    QTest::newRow("SmallInt overflow") << int(FieldType::SmallInt) << QVariant(40000) << QVariant();
    QTest::newRow("fraction into Integer") << int(FieldType::Integer) << QVariant(1.5) << QVariant();
    QTest::newRow("word into Integer") << int(FieldType::Integer) << QVariant(QStringLiteral("abc")) << QVariant();
    QTest::newRow("huge unsigned into LargeInt") << int(FieldType::LargeInt) << QVariant(qulonglong(1) << 63) << QVariant();
    QTest::newRow("2 into Boolean") << int(FieldType::Boolean) << QVariant(2) << QVariant();
    QTest::newRow("Brazilian text into Date") << int(FieldType::Date) << QVariant(QStringLiteral("31/01/2024")) << QVariant();
    QTest::newRow("year 10000") << int(FieldType::Date) << QVariant(QDate(10000, 1, 1)) << QVariant();
    QTest::newRow("number into Blob") << int(FieldType::Blob) << QVariant(5) << QVariant();
}

// Converted values compare through sameValue, so they must come back in the field's own type, such
// as int 42 and not qlonglong 42. A refused value must fail in both encoders.
void TestPacketCodec::encoderConvertsOrRefuses()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    DataPacket p;
    p.def.fields = {field(QStringLiteral("F"), FieldType(type))};
    p.rows.push_back(PacketRow{{value}, {}});
    if (!expected.isValid()) {
        QVERIFY_THROWS_EXCEPTION(ECodecError, encodePacket(p));
        QVERIFY_THROWS_EXCEPTION(ECodecError, encodeMemTable(p));
        return;
    }
    QVERIFY(sameValue(decodePacket(encodePacket(p)).rows[0].values[0], expected));
    QVERIFY(sameValue(decodeMemTable(encodeMemTable(p)).rows[0].values[0], expected));
}

void TestPacketCodec::deltaRoundTrip()
{
    const DataPacket shape = nestedPacket();
    Delta delta;
    delta.def = shape.def;
    // The delta uses every operation: a master with no operation and only old values, an update
    // with changed flags whose child row is an insert, a delete with only old values, and a
    // top-level insert with only values.
    delta.def.fields[1].flags = pfInWhere; // the client's current flags travel

    DeltaRow process;
    // The largest uint64 checks that references keep all 64 bits through the round trip.
    process.ref = std::numeric_limits<std::uint64_t>::max();
    process.op = DeltaOp::Insert;
    process.values = {QVariant(101), QVariant(0.5)};

    DeltaRow order;
    order.ref = 7;
    order.op = DeltaOp::Update;
    order.values = {QVariant(101), QVariant(), QVariant(QStringLiteral("novo"))};
    order.oldValues = {QVariant(101), QVariant(), QVariant()};
    order.changed = {false, false, true};
    order.nested = {{process}};

    DeltaRow gone;
    gone.ref = 8;
    gone.op = DeltaOp::Delete;
    gone.oldValues = {QVariant(102), QVariant(), QVariant(QStringLiteral(""))};

    DeltaRow master;
    master.ref = 1;
    master.op = DeltaOp::None;
    master.oldValues = {QVariant(1), QVariant(QStringLiteral("MOLDE")), QVariant()};
    master.nested = {{order, gone}};

    DeltaRow inserted;
    inserted.ref = 2;
    inserted.op = DeltaOp::Insert;
    inserted.values = {QVariant(3), QVariant(), QVariant()};
    delta.rows = {master, inserted};

    const Delta back = decodeDelta(encodeDelta(delta));
    QString d = difference(delta.def, back.def, true);
    QVERIFY2(d.isEmpty(), qPrintable(d));
    d = difference(delta.def, delta.rows, back.rows);
    QVERIFY2(d.isEmpty(), qPrintable(d));
    QCOMPARE(back.rows[0].nested[0][0].nested[0][0].ref, std::numeric_limits<std::uint64_t>::max());
}

void TestPacketCodec::deltaRowsMustCarryWhatTheirOperationNeeds_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("values");
    QTest::addColumn<int>("changed");
    QTest::addColumn<int>("old");

    // Each row breaks one rule. An insert needs values, an update needs old values and changed
    // flags, and a delete needs old values. Values and changed flags need one entry per field, two
    // here.
    QTest::newRow("insert without values") << int(DeltaOp::Insert) << 0 << 0 << 0;
    QTest::newRow("update without old") << int(DeltaOp::Update) << 2 << 2 << 0;
    QTest::newRow("update without changed") << int(DeltaOp::Update) << 2 << 0 << 2;
    QTest::newRow("delete without old") << int(DeltaOp::Delete) << 0 << 0 << 0;
    QTest::newRow("values short") << int(DeltaOp::Insert) << 1 << 0 << 0;
    QTest::newRow("changed long") << int(DeltaOp::Update) << 2 << 3 << 2;
}

void TestPacketCodec::deltaRowsMustCarryWhatTheirOperationNeeds()
{
    QFETCH(int, op);
    QFETCH(int, values);
    QFETCH(int, changed);
    QFETCH(int, old);
    Delta delta;
    delta.def.fields = {field(QStringLiteral("A"), FieldType::Integer), field(QStringLiteral("B"), FieldType::String)};
    DeltaRow row;
    row.op = DeltaOp(op);
    row.values.assign(std::size_t(values), QVariant(1));
    row.changed.assign(std::size_t(changed), true);
    row.oldValues.assign(std::size_t(old), QVariant(1));
    delta.rows = {row};
    // The encoder must refuse the row, and a hand-built CBOR document with the same members must
    // be refused by the decoder.
    QVERIFY_THROWS_EXCEPTION(ECodecError, encodeDelta(delta));

    // The decoder holds a peer's bytes to the same rule.
    auto list = [](int n) {
        QCborArray a;
        for (int i = 0; i < n; ++i)
            a.append(1);
        return a;
    };
    QCborArray flags;
    for (int i = 0; i < changed; ++i)
        flags.append(true);
    // The names array is indexed by the operation's integer, so it follows DeltaOp's order from 0
    // to 3.
    const QLatin1StringView names[] = {QLatin1StringView("none"), QLatin1StringView("insert"),
                                       QLatin1StringView("update"), QLatin1StringView("delete")};
    QCborMap r{{QStringLiteral("ref"), 1}, {QStringLiteral("op"), QString(names[op])}};
    // A count of 0 leaves the member out entirely instead of writing an empty list.
    if (values)
        r.insert(QStringLiteral("values"), list(values));
    if (changed)
        r.insert(QStringLiteral("changed"), flags);
    if (old)
        r.insert(QStringLiteral("old"), list(old));
    const QCborMap doc{{QStringLiteral("format"), QStringLiteral("mv-delta/1")},
                       {QStringLiteral("fields"), QCborArray{fieldMap("A", "Integer"), fieldMap("B", "Integer")}},
                       {QStringLiteral("rows"), QCborArray{r}}};
    QVERIFY_THROWS_EXCEPTION(ECodecError, decodeDelta(cbor(doc)));
}

void TestPacketCodec::applyResultAndParamsRoundTrip()
{
    // An apply result keeps its committed flag, its error count and each error's reference,
    // operation, message and code, including an empty message and code -1.
    ApplyResult result;
    result.committed = false;
    result.errorCount = 2;
    result.errors = {{17, DeltaOp::Update, QStringLiteral("Não é possivel excluir o SERVIÇO DE TERCEIROS"), 19},
                     {18, DeltaOp::Delete, QStringLiteral(""), -1}};
    const ApplyResult back = decodeApplyResult(encodeApplyResult(result));
    QCOMPARE(back.committed, false);
    QCOMPARE(back.errorCount, 2);
    QCOMPARE(back.errors.size(), std::size_t(2));
    QCOMPARE(back.errors[0].ref, std::uint64_t(17));
    QCOMPARE(back.errors[0].op, DeltaOp::Update);
    QCOMPARE(back.errors[0].message, result.errors[0].message);
    QCOMPARE(back.errors[0].code, 19);
    QCOMPARE(back.errors[1].op, DeltaOp::Delete);
    QCOMPARE(back.errors[1].code, -1);

    // Parameters of Unknown type take the type of their value on decode: a qlonglong becomes
    // LargeInt and a QDate becomes Date, while a null stays Unknown. A DataSet type is refused as
    // a parameter.
    const Params params{{QStringLiteral("CODIGO"), FieldType::Integer, QVariant(15)},
                        {QStringLiteral("NOME"), FieldType::WideString, QVariant()},
                        {QStringLiteral("DateFrom"), FieldType::DateTime, QVariant(naiveDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)))},
                        {QStringLiteral("Incremento"), FieldType::Unknown, QVariant(qlonglong(1) << 40)},
                        {QStringLiteral("dia"), FieldType::Unknown, QVariant(QDate(2024, 3, 1))},
                        {QStringLiteral("vazio"), FieldType::Unknown, QVariant()}};
    const Params got = decodeParams(encodeParams(params));
    QCOMPARE(got.size(), params.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].name, params[i].name);
        QVERIFY2(sameValue(got[i].value, params[i].value), qPrintable(got[i].name));
    }
    QCOMPARE(got[3].type, FieldType::LargeInt); // an untyped parameter takes its value's type
    QCOMPARE(got[4].type, FieldType::Date);
    QCOMPARE(got[5].type, FieldType::Unknown);
    QVERIFY_THROWS_EXCEPTION(ECodecError, encodeParams({{QStringLiteral("X"), FieldType::DataSet, QVariant(1)}}));
}

void TestPacketCodec::malformedPacket_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QCborArray oneInt{fieldMap("A", "Integer")};
    auto packetWith = [&](const QCborArray& rows) { return cbor(packetMap(oneInt, rows)); };
    // Braces around a single QCborArray copy it under some compilers instead of nesting it.
    auto oneRow = [](const QCborArray& row) { return QCborArray{QCborValue(row)}; };

    // Each row must be refused by both decode paths. Beyond wrong shapes and types, the order of
    // members matters, since fields must come before rows, and any byte after the document is
    // refused.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a map") << QCborValue(5).toCbor();
    QTest::newRow("no format") << cbor(QCborMap{{QStringLiteral("fields"), oneInt}});
    QTest::newRow("other format") << cbor(QCborMap{{QStringLiteral("format"), QStringLiteral("mv-delta/1")}});
    QTest::newRow("rows before fields")
        << cbor(QCborMap{{QStringLiteral("format"), QStringLiteral("mv-packet/1")},
                         {QStringLiteral("rows"), QCborArray{}},
                         {QStringLiteral("fields"), oneInt}});
    QTest::newRow("row too short") << packetWith(oneRow({}));
    QTest::newRow("row too long") << packetWith(oneRow({1, 2}));
    QTest::newRow("text for integer") << packetWith(oneRow({QStringLiteral("1")}));
    QTest::newRow("integer over int32") << packetWith(oneRow({qint64(1) << 33}));
    QTest::newRow("undefined value") << packetWith(oneRow({QCborValue()}));
    QTest::newRow("tagged value") << packetWith(oneRow({QCborValue(QCborTag(1), 5)}));
    QTest::newRow("bad date")
        << cbor(packetMap(QCborArray{fieldMap("D", "Date")}, oneRow({QStringLiteral("2024-02-30")})));
    QTest::newRow("long date text")
        << cbor(packetMap(QCborArray{fieldMap("D", "DateTime")}, oneRow({QString(100, u'2')})));
    QTest::newRow("unknown type") << cbor(packetMap(QCborArray{fieldMap("A", "Currency")}, {}));
    QTest::newRow("field without name") << cbor(packetMap(QCborArray{QCborMap{{QStringLiteral("type"), QStringLiteral("Integer")}}}, {}));
    QTest::newRow("dataset without fields") << cbor(packetMap(QCborArray{fieldMap("N", "DataSet")}, {}));
    QCborMap nestedInt = fieldMap("A", "Integer");
    nestedInt.insert(QStringLiteral("fields"), oneInt);
    QTest::newRow("nested fields on an integer") << cbor(packetMap(QCborArray{nestedInt}, {}));
    QCborMap badFlag = fieldMap("A", "Integer");
    badFlag.insert(QStringLiteral("flags"), QCborArray{QStringLiteral("InEverything")});
    QTest::newRow("unknown flag") << cbor(packetMap(QCborArray{badFlag}, {}));
    QTest::newRow("trailing bytes") << packetWith({}) + QByteArray("\x00", 1);

    // Hand-made heads that lie about what follows.
    const QByteArray head = packetWith({}).chopped(1); // drop the empty rows array
    // These hand-made heads claim counts or lengths far beyond the bytes that follow, and the
    // decoder must refuse them.
    QTest::newRow("rows claim 2^64-1 entries") << head + QByteArray("\x9b\xff\xff\xff\xff\xff\xff\xff\xff", 9);
    QTest::newRow("row claims 2^32 values") << head + QByteArray("\x81\x9a\xff\xff\xff\xff", 6);
    QByteArray textField = cbor(packetMap(QCborArray{fieldMap("S", "String")}, {})).chopped(1);
    QTest::newRow("string claims 2^62 bytes") << textField + QByteArray("\x81\x81\x7b\x40\x00\x00\x00\x00\x00\x00\x00", 11);
    QTest::newRow("invalid utf-8") << textField + QByteArray("\x81\x81\x62\xc3\x28", 5);
    QTest::newRow("indefinite string never ends") << textField + QByteArray("\x81\x81\x7f\x61\x61", 5);
    QTest::newRow("negative 2^64") << head + QByteArray("\x81\x81\x3b\xff\xff\xff\xff\xff\xff\xff\xff", 11);

    // The repeated key is written through QCborStreamWriter, because QCborMap replaces the value
    // on a repeated insert and could not hold the same key twice.
    QByteArray duplicate;
    {
        QCborStreamWriter w(&duplicate);
        w.startMap(3);
        w.append(QLatin1StringView("format"));
        w.append(QLatin1StringView("mv-packet/1"));
        w.append(QLatin1StringView("fields"));
        w.startArray(0);
        w.endArray();
        w.append(QLatin1StringView("fields"));
        w.startArray(0);
        w.endArray();
        w.endMap();
    }
    QTest::newRow("repeated key") << duplicate;
}

void TestPacketCodec::malformedPacket()
{
    QFETCH(QByteArray, bytes);
    QVERIFY_THROWS_EXCEPTION(ECodecError, decodePacket(bytes));
    PacketHead head;
    // Every malformed input must fail the row decoder and the column decoder alike.
    QVERIFY_THROWS_EXCEPTION(ECodecError, decodePacket(bytes, head, RowForm::Columns));
}

void TestPacketCodec::truncatedAndMutatedInputNeverEscapesTheCodecError()
{
    // The inputs are a packet with DateTime and Blob columns added and a delta of its first row.
    // Every strict prefix must be refused. Then 3000 copies with one to three random bytes changed
    // may decode or throw ECodecError, and any other exception fails the test. The generator is
    // re-seeded for each case, so the mutations reproduce.
    DataPacket p = nestedPacket();
    p.def.fields.append(field(QStringLiteral("QUANDO"), FieldType::DateTime));
    p.def.fields.append(field(QStringLiteral("FOTO"), FieldType::Blob));
    for (PacketRow& r : p.rows) {
        r.values.push_back(QVariant(naiveDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))));
        r.values.push_back(QVariant(QByteArray("abc")));
    }
    const QByteArray packet = encodePacket(p);

    const Delta delta = updateOfFirstRow(p, false);
    const QByteArray deltaBytes = encodeDelta(delta);

    const std::pair<QByteArray, std::function<void(const QByteArray&)>> cases[] = {
        {packet, [](const QByteArray& b) { decodePacket(b); }},
        {packet, [](const QByteArray& b) {
             PacketHead head;
             decodePacket(b, head, RowForm::Columns);
         }},
        {deltaBytes, [](const QByteArray& b) { decodeDelta(b); }},
    };
    for (const auto& [valid, decode] : cases) {
        for (qsizetype n = 0; n < valid.size(); ++n)
            QVERIFY_THROWS_EXCEPTION(ECodecError, decode(valid.left(n)));

        // Random single-byte changes either still decode or raise the codec error, nothing else.
        QRandomGenerator random(20261216);
        for (int i = 0; i < 3000; ++i) {
            QByteArray mutated = valid;
            for (int k = 0; k < 1 + i % 3; ++k)
                mutated[random.bounded(int(mutated.size()))] = char(random.bounded(256));
            try {
                decode(mutated);
            } catch (const ECodecError&) {
            }
        }
    }
}

void TestPacketCodec::memTableKeepsColumnOrderAndReadsPeerText()
{
    // Columns out of alphabetical order, as a peer would write the revisions of a drawing.
    const QString text = QStringLiteral(
        R"({"rows":[["OS-15/1",null,"B","2024-03-01T10:00:00",true,"QUJD",7],)"
        R"(["OS-15/2","x","C","2024-03-02T00:00:00.500",false,null,9007199254740993]],)"
        R"("format":"mv-memtable/1",)"
        R"("fields":[{"name":"COD_OS_COMPLETO","type":"WideString","size":30},{"name":"OBS","type":"Memo"},)"
        R"({"name":"REVISAO","type":"String","required":true},{"name":"DATA","type":"DateTime"},)"
        R"({"name":"ATIVA","type":"Boolean"},{"name":"ARQUIVO","type":"Blob"},{"name":"QTDE_PECAS","type":"LargeInt"}]})");
    // In JSON the rows member may come before format and fields; only the fields array sets the
    // column order. indexOf finds a column regardless of case, and without a complete member the
    // table counts as complete.
    const DataPacket t = decodeMemTable(text);
    QStringList names;
    for (const FieldDef& f : t.def.fields)
        names << f.name;
    QCOMPARE(names, QStringList({"COD_OS_COMPLETO", "OBS", "REVISAO", "DATA", "ATIVA", "ARQUIVO", "QTDE_PECAS"}));
    QCOMPARE(t.def.indexOf(u"qtde_pecas"), 6);
    QCOMPARE(t.def.fields[0].size, 30);
    QVERIFY(t.def.fields[2].required);
    QVERIFY(t.complete);
    QCOMPARE(t.rows.size(), std::size_t(2));
    QCOMPARE(t.rows[0].values[0].toString(), QStringLiteral("OS-15/1"));
    QVERIFY(!t.rows[0].values[1].isValid());
    QCOMPARE(t.rows[0].values[2].toString(), QStringLiteral("B"));
    QCOMPARE(t.rows[1].values[3].toDateTime(), naiveDateTime(QDate(2024, 3, 2), QTime(0, 0, 0, 500)));
    QCOMPARE(t.rows[0].values[5].toByteArray(), QByteArray("ABC"));
    QCOMPARE(t.rows[0].values[6], QVariant(qlonglong(7)));
    // Written by a peer as a plain number beyond 2^53: kept exactly.
    QCOMPARE(t.rows[1].values[6], QVariant(qlonglong(9007199254740993LL)));

    // What we write lists the columns in their order and large integers as text.
    const QString written = encodeMemTable(t);
    QVERIFY(written.indexOf(u"COD_OS_COMPLETO") < written.indexOf(u"QTDE_PECAS"));
    // A LargeInt written by this encoder goes out as a JSON string; the reader above accepts that
    // form and a plain number alike.
    QVERIFY(written.contains(QStringLiteral("\"9007199254740993\"")));
    QVERIFY(!written.contains(u"flags"));
}

void TestPacketCodec::malformedMemTable_data()
{
    QTest::addColumn<QString>("text");
    const QString columns = QStringLiteral(R"("fields":[{"name":"A","type":"Integer"},{"name":"F","type":"Blob"}])");
    // doc puts the format and two columns, an Integer A and a Blob F, in front of the given
    // members. Rows must be lists of exactly two values. Integers are refused as fractions, as
    // non-numeric text or beyond 64 bits, blobs as invalid base64, and complete must be a boolean.
    auto doc = [&](const QString& rest) { return QStringLiteral(R"({"format":"mv-memtable/1",%1,%2})").arg(columns, rest); };

    QTest::newRow("empty") << QString();
    QTest::newRow("not json") << QStringLiteral("<xml/>");
    QTest::newRow("array") << QStringLiteral("[]");
    QTest::newRow("no format") << QStringLiteral(R"({"fields":[]})");
    QTest::newRow("no fields") << QStringLiteral(R"({"format":"mv-memtable/1"})");
    QTest::newRow("column without name") << QStringLiteral(R"({"format":"mv-memtable/1","fields":[{"type":"Integer"}]})");
    QTest::newRow("unknown type") << QStringLiteral(R"({"format":"mv-memtable/1","fields":[{"name":"A","type":"Money"}]})");
    QTest::newRow("negative size") << QStringLiteral(R"({"format":"mv-memtable/1","fields":[{"name":"A","type":"String","size":-1}]})");
    QTest::newRow("required as text") << QStringLiteral(R"({"format":"mv-memtable/1","fields":[{"name":"A","type":"String","required":"yes"}]})");
    QTest::newRow("row too short") << doc(QStringLiteral(R"("rows":[[1]])"));
    QTest::newRow("row not a list") << doc(QStringLiteral(R"("rows":[{"A":1}])"));
    QTest::newRow("fraction for integer") << doc(QStringLiteral(R"("rows":[[1.5,null]])"));
    QTest::newRow("integer text not a number") << doc(QStringLiteral(R"("rows":[["12a",null]])"));
    QTest::newRow("integer beyond 64 bits") << doc(QStringLiteral(R"("rows":[[1e30,null]])"));
    QTest::newRow("bad base64") << doc(QStringLiteral(R"("rows":[[1,"***"]])"));
    QTest::newRow("complete as number") << doc(QStringLiteral(R"("complete":1)"));
    // chopped(1) drops the closing brace after a row that is already unfinished, so the JSON ends
    // in the middle of an array.
    QTest::newRow("truncated") << doc(QStringLiteral(R"("rows":[[1,)")).chopped(1);
}

void TestPacketCodec::malformedMemTable()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(ECodecError, decodeMemTable(text));
}

void TestPacketCodec::rawCursorReadsLikeQtReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each row is hex CBOR named after what it exercises. No expected output is written down,
    // because rawCursorReadsLikeQtReader takes Qt's reader as the reference.
    const char* cases[][2] = {
        {"empty", ""},
        {"small and 1..8-byte integers", "9f 00 17 1818 19ffff 1a00010000 1bffffffffffffffff ff"},
        {"non-shortest integer", "1b0000000000000005"},
        {"negative integers, -2^64 last", "83 20 3863 3bffffffffffffffff"},
        {"truncated integer", "19ff"},
        {"reserved additional info", "1c"},
        {"indefinite integer", "1f"},
        {"indefinite tag", "df00"},
        {"half floats: one, NaN, subnormal, -inf", "84 f93c00 f97e00 f90001 f9fc00"},
        {"single and double", "82 fa3fc00000 fb3ff0000000000000"},
        {"truncated double", "fb3ff00000"},
        {"simple values", "88 f4 f5 f6 f7 e0 f3 f820 f8ff"},
        {"two-byte simple below 32", "f81f"},
        {"reserved simple encodings", "fc"},
        {"break at the top", "ff"},
        {"break in a definite array", "81ff"},
        {"tags around items", "82 c100 d9ffffc1c26161"},
        {"tag with nothing after", "c1"},
        {"tag before a break", "9f c1 ff"},
        {"tag in a map", "a1 c16161 c201"},
        {"strings empty and short", "84 60 6161 40 4100"},
        {"chunked text", "7f 6161 60 62c3a7 ff"},
        {"chunked bytes", "5f 4100 40 420102 ff"},
        {"empty chunked string", "7fff"},
        {"chunked text never ends", "7f6161"},
        {"bytes chunk in a text", "7f 4161 ff"},
        {"text chunk in bytes", "5f 6161 ff"},
        {"nested indefinite chunk", "7f 7fff ff"},
        {"character split across chunks", "7f 61c3 61a7 ff"},
        {"invalid utf-8", "62c328"},
        {"overlong utf-8", "62c0af"},
        {"utf-16 surrogate", "63eda080"},
        {"beyond U+10FFFF", "64f4908080"},
        {"text longer than the input", "7b400000000000000061"},
        {"text one byte short", "636161"},
        {"arrays and maps", "a2 6161 80 6162 9f a0 bf ff ff"},
        {"indefinite map", "bf 6161 01 6162 9f01ff ff"},
        {"indefinite map with a key and no value", "bf 6161 ff"},
        {"definite map missing a value", "a2 6161 01 6162"},
        {"array claiming 2^64-1 entries", "9bffffffffffffffff00"},
        {"map claiming more pairs than bytes", "a3 00 00 00 00"},
        {"array never closed", "9f 01 02"},
        {"trailing bytes stay unread", "00 00"},
    };
    for (const auto& c : cases)
        QTest::newRow(c[0]) << hex(c[1]);
    // An empty array 32 levels down is as deep as next(32) goes.
    QTest::newRow("deep within next's limit") << QByteArray(32, '\x81') + hex("80");
    // The two deep rows sit on either side of next(32)'s nesting limit, which trace uses in mode
    // 2.
    QTest::newRow("deeper than next's limit") << QByteArray(33, '\x81') + hex("80");
}

void TestPacketCodec::rawCursorReadsLikeQtReader()
{
    QFETCH(QByteArray, bytes);
    // In each of trace's three modes, CborCursor must produce the same text as QCborStreamReader:
    // every value, length and chunk, the stop offset, or "refused" or "stuck".
    for (int mode = 0; mode < 3; ++mode) {
        QCborStreamReader qt(bytes);
        CborCursor raw(bytes.constData(), bytes.size());
        const QString expected = trace(qt, mode);
        QCOMPARE(trace(raw, mode), expected);
    }
}

void TestPacketCodec::rawCursorBoundsNesting()
{
    // Deeper than any document of ours can be: refused, where Qt's reader would keep a stack.
    const QByteArray deep = QByteArray(CborCursor::MaxDepth + 1, '\x81') + QByteArray(1, '\0');
    // MaxDepth+1 one-element arrays with a 0 at the bottom must be refused.
    CborCursor raw(deep.constData(), deep.size());
    QCOMPARE(trace(raw, 0), QStringLiteral("refused"));
    const QByteArray within = QByteArray(CborCursor::MaxDepth, '\x81') + QByteArray(1, '\0');
    CborCursor ok(within.constData(), within.size());
    // Exactly MaxDepth levels are read to the last byte, so the stop offset equals the input size.
    QVERIFY(trace(ok, 0).endsWith(QStringLiteral("@%1").arg(within.size())));
}

void TestPacketCodec::decodersAgreeOverBothReaders()
{
    // The decoders read whole documents with the raw cursor and items of a larger message with
    // QCborStreamReader: over valid, cut and mutated input both give the same, or both refuse.
    DataPacket p = nestedPacket();
    // Extra DateTime, Blob, Unknown and Float columns add more encodings to the bytes that get cut
    // and mutated, and the delta carries an empty nested list.
    p.def.fields.append(field(QStringLiteral("QUANDO"), FieldType::DateTime));
    p.def.fields.append(field(QStringLiteral("FOTO"), FieldType::Blob));
    p.def.fields.append(field(QStringLiteral("LIVRE"), FieldType::Unknown));
    p.def.fields.append(field(QStringLiteral("PESO"), FieldType::Float));
    const QVariant extra[] = {QVariant(QByteArray("abc")), QVariant(QStringLiteral("ç")), QVariant(2.5)};
    for (PacketRow& r : p.rows) {
        r.values.push_back(QVariant(naiveDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))));
        for (const QVariant& v : extra)
            r.values.push_back(v);
    }
    const Delta delta = updateOfFirstRow(p, true);

    // Items of Qt's writer where ours would not write them: chunked strings, half floats,
    // indefinite maps and unknown members with tags inside.
    const QByteArray head = cbor(packetMap(QCborArray{fieldMap("S", "String"), fieldMap("F", "Float"),
                                                      fieldMap("U", "Unknown")},
                                           {}))
                                .chopped(1);
    const QByteArray handMade[] = {
        head + hex("81 83 7f6161 62c3a7 ff f93c00 7f 4101 ff"),
        head + hex("81 83 7f ff fa3fc00000 f6"),
        head + hex("81 83 60 f6 f5"),
        head + hex("81 83 61c3 f6 f6"),
        head + hex("9f 83 6161 01 3863 ff"),
        head + hex("81 83 6161 c1 01 f6"),
        hex("bf 66") + "format" + hex("6b") + "mv-packet/1" + hex("66") + "unused" + hex("c1 9f 7f6161ff bf ff ff ff"),
        hex("bf 66") + "format" + hex("6b") + "mv-packet/1" + hex("66") + "unused" + hex("c1 61") + "x" + hex("ff"),
        hex("bf 66") + "format" + hex("6b") + "mv-packet/1" + hex("66") + "unused" + hex("ff"),
    };

    // Both documents get the same treatment: the valid bytes, every strict prefix, and 4000
    // mutations of one to three bytes from a fixed seed.
    const std::pair<QByteArray, bool> documents[] = {{encodePacket(p), false}, {encodeDelta(delta), true}};
    QRandomGenerator random(20261217);
    int agreedValid = 0;
    // agree compares the two paths' re-encoded bytes, or both "refused", and counts the inputs
    // that still decoded.
    auto agree = [&](const QByteArray& b, bool isDelta) {
        const QByteArray raw = viaCursor(b, isDelta);
        QCOMPARE(raw, viaQtReader(b, isDelta));
        agreedValid += raw != "refused";
    };
    for (const QByteArray& b : handMade)
        agree(b, false);
    for (const auto& [valid, isDelta] : documents) {
        agree(valid, isDelta);
        for (qsizetype n = 0; n < valid.size(); ++n)
            agree(valid.left(n), isDelta);
        for (int i = 0; i < 4000; ++i) {
            QByteArray mutated = valid;
            for (int k = 0; k < 1 + i % 3; ++k)
                mutated[random.bounded(int(mutated.size()))] = char(random.bounded(256));
            agree(mutated, isDelta);
        }
    }
    QVERIFY(agreedValid > 100); // mutations that still decode were compared too, not only refusals
}

void TestPacketCodec::decodedValuesAreCapped_data()
{
    // The limit caps the number of values a decode may produce, and refusal is a fragment the
    // error message must contain. A 10 × 10 packet holds 100 values, so a limit of 100 passes and
    // 99 fails, and a row with no fields still counts as one.
    QTest::addColumn<int>("limit");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isDelta");
    QTest::addColumn<QString>("refusal"); // empty when the document is within the limit

    // Rows of null Integers give a value count that is easy to work out without caring about the
    // values.
    auto nulls = [](int rows, int fields) {
        DataPacket p;
        for (int f = 0; f < fields; ++f)
            p.def.fields.append(field(QStringLiteral("F%1").arg(f), FieldType::Integer));
        p.rows.resize(std::size_t(rows));
        for (PacketRow& r : p.rows)
            r.values.resize(std::size_t(fields));
        return p;
    };
    QTest::newRow("packet at the limit") << 100 << encodePacket(nulls(10, 10)) << false << QString();
    QTest::newRow("packet one over") << 99 << encodePacket(nulls(10, 10)) << false << QStringLiteral("acima do limite de 99 valores");
    QTest::newRow("rows of no fields count one each") << 9 << encodePacket(nulls(10, 0)) << false << QStringLiteral("acima do limite de 9 valores");

    // Nested rows add up with their masters: 2 masters x 3 values, a child x 3, 2 grandchildren x 2.
    DataPacket nested = nestedPacket();
    // Dropping the second order leaves 6 + 3 + 4 = 13 values, so 13 passes and 12 fails.
    nested.rows[0].nested[0].pop_back();
    QTest::newRow("nested rows within") << 13 << encodePacket(nested) << false << QString();
    QTest::newRow("nested rows over") << 12 << encodePacket(nested) << false << QStringLiteral("acima do limite de 12 valores");

    // Rows in blocks, read on several threads, share one budget.
    DataPacket many = nulls(2 * int(values::RowsPerBlock) + 1, 1);
    // One null per row, written through the stream writer so the rows arrive in blocks that are
    // decoded on several threads.
    QByteArray streamed;
    PacketStreamWriter w(streamed);
    w.begin(many.def);
    for (std::size_t i = 0; i < many.rows.size(); ++i) {
        w.beginRow(many.def);
        w.null();
        w.endRow();
    }
    w.finish(true);
    // Confirms the writer really used row blocks, so the two rows below test the shared budget and
    // not a single row array.
    QVERIFY(streamed.contains("rowBlocks"));
    QTest::newRow("row blocks within") << int(many.rows.size()) << streamed << false << QString();
    // The refusal text writes the limit with a thousands separator.
    QTest::newRow("row blocks over") << int(many.rows.size()) - 1 << streamed << false << QStringLiteral("acima do limite de 2.000 valores");

    // Two updates of three fields each cost 3 values, 3 old values and 4 more, so 2 × (3 + 3 + 4)
    // = 20 is exactly the limit.
    Delta delta;
    delta.def = nulls(0, 3).def;
    DeltaRow update;
    update.op = DeltaOp::Update;
    update.values.resize(3);
    update.oldValues.resize(3);
    update.changed.assign(3, true);
    delta.rows = {update, update};
    // Each delta row costs four besides its values and old values.
    QTest::newRow("delta rows, values and old within") << 20 << encodeDelta(delta) << true << QString();
    QTest::newRow("delta rows, values and old over") << 19 << encodeDelta(delta) << true << QStringLiteral("acima do limite de 19 valores");
}

void TestPacketCodec::decodedValuesAreCapped()
{
    QFETCH(int, limit);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isDelta);
    QFETCH(QString, refusal);
    // The limit stays set to the end of the function. Within it, both the whole-document decoder
    // and the item reader must succeed. Over it, the decoder's ECodecError message must contain
    // the refusal text, and the item reader must throw as well.
    const ValueLimit scope(limit);
    auto decode = [&] { isDelta ? void(decodeDelta(bytes)) : void(decodePacket(bytes)); };
    auto readFromMessage = [&] {
        QCborStreamReader r(bytes);
        isDelta ? void(readDelta(r)) : void(readPacket(r));
    };
    if (refusal.isEmpty()) {
        decode();
        readFromMessage();
        return;
    }
    try {
        decode();
        QFAIL("decoded beyond the limit");
    } catch (const ECodecError& e) {
        QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(ECodecError, readFromMessage());
}

QTEST_GUILESS_MAIN(TestPacketCodec)
#include "tst_packetcodec.moc"

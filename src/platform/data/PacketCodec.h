#pragma once
// Bytes of the data packet, the delta, the apply result and the parameters (CBOR, streamed; the
// layout is in docs/formats.md). Decoders take outside input: anything malformed raises
// ECodecError (an mv::EDatabaseError) and nothing else. Values come out canonical: Integer and
// SmallInt as int, LargeInt as qlonglong, Float and Bcd as double, dates as QDate/QTime/QDateTime
// (naive date-times, DateTimeValue.h), Boolean as bool, blobs as QByteArray, strings as QString,
// null as an invalid QVariant.

#include "CodecError.h"
#include "ColumnRows.h"
#include "DataPacket.h"
#include "MemTableCodec.h"

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <memory>

class QCborStreamReader;
class QCborStreamWriter;

namespace mv::data {

/// Values (row cells and list entries, nulls included; a row of no fields counts as one, a delta
/// row or an apply error four more) that one decoded packet, delta, apply result or parameter
/// list may hold: beyond it the document is refused, since a one-byte null takes some 32 bytes
/// once decoded.
constexpr qint64 MaxDecodedValues = 16777216;
/// For tests: sets that limit for every decoder from now on and gives the previous one.
qint64 setDecodedValueLimit(qint64 limit);
/// The limit every decoder holds to now: MaxDecodedValues unless a test set another.
qint64 decodedValueLimitNow();

QByteArray encodePacket(const DataPacket& packet);
DataPacket decodePacket(const QByteArray& bytes);

/// A packet's head (its table and field definitions) kept by a reader that fetches one query
/// again and again, so that the writer can leave the head out (docs/formats.md). `digest` names
/// the head's bytes; empty when the packet's head could not be named.
struct PacketHead {
    QByteArray digest;
    PacketDef def;
};
/// decodePacket that also gives the packet's head.
DataPacket decodePacket(const QByteArray& bytes, PacketHead& head);
/// A packet written without its head (PacketStreamWriter::begin with withHead false), whose
/// table and fields are `def`'s.
DataPacket decodePacketAfterHead(const QByteArray& bytes, const PacketDef& def);

/// The same with the rows in the form asked for (RowForm, ColumnRows.h).
DataPacket decodePacket(const QByteArray& bytes, PacketHead& head, RowForm form);
DataPacket decodePacketAfterHead(const QByteArray& bytes, const PacketDef& def, RowForm form);
/// The same in columns, the rows added to `into` (columns of `def`, empty or holding rows read
/// before) in place of columns of the packet's own, which stay null: the blocks of one answer
/// gathered without a copy. On failure `into` may hold part of the packet's rows.
DataPacket decodePacketAfterHead(const QByteArray& bytes, const PacketDef& def, ColumnRows& into);

/// Delta rows must carry what their operation needs: Insert `values`; Update `values`, `changed`
/// and `oldValues`; Delete `oldValues`. Each present list has one entry per field.
QByteArray encodeDelta(const Delta& delta);
Delta decodeDelta(const QByteArray& bytes);

QByteArray encodeApplyResult(const ApplyResult& result);
ApplyResult decodeApplyResult(const QByteArray& bytes);

/// A parameter of type Unknown is written with the type its value implies.
QByteArray encodeParams(const Params& params);
Params decodeParams(const QByteArray& bytes);

/// The same items inside a larger CBOR message: the reader must stand on the item and is left
/// just after it.
void writePacket(QCborStreamWriter& writer, const DataPacket& packet);
DataPacket readPacket(QCborStreamReader& reader);
void writeDelta(QCborStreamWriter& writer, const Delta& delta);
Delta readDelta(QCborStreamReader& reader);
void writeApplyResult(QCborStreamWriter& writer, const ApplyResult& result);
ApplyResult readApplyResult(QCborStreamReader& reader);
void writeParams(QCborStreamWriter& writer, const Params& params);
Params readParams(QCborStreamReader& reader);

/// Writes a data packet while its rows are produced (a server stepping a statement), to the same
/// bytes' meaning as encodePacket: begin() with the definition, then per row beginRow(), one
/// value per field in field order (a DataSet field as beginNested(), its child rows, endNested()),
/// endRow(); finish() with whether packet records cut the result. Values are checked and
/// converted as encodePacket does; a value that does not fit raises ECodecError.
class PacketStreamWriter {
public:
    explicit PacketStreamWriter(QByteArray& out);
    ~PacketStreamWriter();
    PacketStreamWriter(const PacketStreamWriter&) = delete;
    PacketStreamWriter& operator=(const PacketStreamWriter&) = delete;

    void begin(const PacketDef& def);
    /// The same with the definitions already encoded by encodeFields(def), for a producer that
    /// writes many packets of one definition; without its head for a reader that holds it.
    void begin(const PacketDef& def, const QByteArray& encodedFields, bool withHead = true);
    static QByteArray encodeFields(const PacketDef& def);
    /// Room for each block of rows (values::RowsPerBlock master rows) up front, such as the
    /// largestBlock() of an earlier packet of the same rows; later blocks take the size of the last.
    void reserveBlock(qsizetype bytes);
    qsizetype largestBlock() const;
    /// The digest decodePacket gives for packets begun with these definitions.
    static QByteArray headDigest(const PacketDef& def, const QByteArray& encodedFields);
    void beginRow(const PacketDef& def);
    void endRow();
    void beginNested();
    void endNested();
    void value(const FieldDef& field, const QVariant& value);
    void null();
    /// A string field's value as UTF-8; text that is not valid UTF-8 is decoded with
    /// replacement characters first.
    void text(const char* utf8, qsizetype size);
    /// A string value the caller knows to be ASCII (an ISO date's text), written as it is.
    void asciiText(const char* ascii, qsizetype size);
    void integer(const FieldDef& field, qint64 value);
    void floating(double value);
    void boolean(bool value);
    /// Dates and times of years 1 to 9999, as their ISO texts.
    void date(QDate value);
    void time(QTime value);
    void dateTime(QDate date, QTime time);
    QByteArray& finish(bool complete);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace mv::data

#pragma once
// What the packet codecs share: field type names, the canonical value of each field type, the
// ISO texts of dates and times. Internal to the codecs (PacketCodec.h, MemTableCodec.h); other
// code uses those headers.

#include "CodecError.h"
#include "DataPacket.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace mv::data {

namespace values {

/// Nested datasets deeper than this are refused by every decoder and encoder.
inline constexpr int MaxNestingDepth = 16;
/// Master rows per block of a streamed packet ("rowBlocks"); blocks are decoded in parallel.
inline constexpr qint64 RowsPerBlock = 1000;
/// Largest field size (characters) a definition may declare.
inline constexpr qint64 MaxFieldSize = 1 << 30;

QLatin1StringView typeName(FieldType type);
/// The type with that name; false when the name is not one of ours.
bool typeFromName(QStringView name, FieldType& type);
bool typeFromName(QLatin1StringView name, FieldType& type);

/// Null in a packet: an invalid variant or one holding nullptr. A QString in a variant is
/// a string (possibly empty) even when QString::isNull().
bool isNull(const QVariant& value);

bool isStringType(FieldType type);
bool isIntegerType(FieldType type);

/// Canonical values; each throws ECodecError naming the field when the value does not fit.
qint64 toInteger(const QVariant& value, FieldType type, const QString& field);
double toFloat(const QVariant& value, const QString& field);
bool toBoolean(const QVariant& value, const QString& field);
QString toText(const QVariant& value, const QString& field);
QByteArray toBytes(const QVariant& value, const QString& field);
QDate toDate(const QVariant& value, const QString& field);
QTime toTime(const QVariant& value, const QString& field);
QDateTime toDateTime(const QVariant& value, const QString& field); ///< naive (DateTimeValue.h)

/// The range of an integer type, checked on both sides of the wire.
bool integerFits(qint64 value, FieldType type);
/// The variant a decoder hands out for an integer of that type (int or qlonglong).
QVariant integerVariant(qint64 value, FieldType type);

/// ISO texts: "yyyy-MM-dd", "HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss.zzz" (wall clock, no zone);
/// parsed date-times are naive values.
/// `out` must hold 23 bytes; the length written is returned.
int formatDate(QDate date, char* out);
int formatTime(QTime time, char* out);
int formatDateTime(const QDateTime& dateTime, char* out);
/// Strict parsers of the texts above (the time also without milliseconds); invalid → false.
bool parseDate(const char* text, qsizetype length, QDate& date);
bool parseTime(const char* text, qsizetype length, QTime& time);
bool parseDateTime(const char* text, qsizetype length, QDateTime& dateTime);

/// Number of DataSet fields of a definition.
int nestedCount(const PacketDef& def);

} // namespace values
} // namespace mv::data

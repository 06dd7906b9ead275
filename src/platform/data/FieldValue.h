#pragma once
// How a field type keeps its value in a QVariant, and the typed comparisons that sorting,
// locating and the change log make. A null value is an invalid QVariant.

#include "DataPacket.h"

#include <QVariant>

namespace mv::data::fieldvalue {

/// The QMetaType id a field of this type stores (QString, int, qlonglong, double, QDate, QTime,
/// QDateTime, bool, QByteArray); 0 for DataSet and Unknown fields.
int storageTypeId(FieldType type);

bool isTextType(FieldType type);
bool isNumericType(FieldType type);

/// The field type a value is taken as where no field type is declared: integers as LargeInt,
/// text and anything else as WideString.
FieldType typeOfValue(const QVariant& value);

/// The value converted to the field type's storage; a null or invalid input gives null.
/// Date-times are kept as naive wall-clock values (timeSpec Qt::UTC, DateTimeValue.h).
/// Numbers and texts convert through the program's fixed, locale-free convention
/// (FormatSettings::numberToInternalText); text typed by a user is read by Field::setAsString.
/// Throws mv::EConvertError (naming `fieldName`) when the value cannot be converted.
QVariant coerce(const QVariant& value, FieldType type, const QString& fieldName);
QVariant coerce(QVariant&& value, FieldType type, const QString& fieldName);

/// Three-way comparison for sorting: nulls first; same stored types compare directly
/// (strings by UTF-16 code units, or case-insensitively).
int compare(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs = Qt::CaseSensitive);

/// Equality of two stored values, null equal to null.
bool equal(const QVariant& a, const QVariant& b);

/// Does a stored value match a locate key already coerced to the same type?
/// `partial` matches texts that begin with the key.
bool matchesKey(const QVariant& stored, const QVariant& key, Qt::CaseSensitivity cs, bool partial);

} // namespace mv::data::fieldvalue

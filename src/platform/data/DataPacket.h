#pragma once
// What travels between a dataset and its provider: the data packet (field definitions and rows,
// nested rows inside their master row), the delta of a whole nested tree, the result of applying
// it, and typed command parameters. Plain values, no behaviour: the dataset engine loads and
// builds them, the connection layer encodes them (PacketCodec.h), the stand-in server fills them.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

namespace mv::data {

enum class FieldType : std::uint8_t {
    Unknown,
    String,     ///< plain (8-bit) string: the only type the client upper-cases
    WideString,
    FixedChar,
    Memo,
    WideMemo,
    SmallInt,
    Integer,
    LargeInt,
    Float,
    Bcd,        ///< fixed-point number, carried as double
    Date,
    Time,
    DateTime,
    Boolean,
    Blob,
    Graphic,
    DataSet,    ///< nested dataset: the value is the list of child rows
};

/// Provider flags of a field: which fields an update writes, compares and keys on.
enum ProviderFlag : std::uint8_t {
    pfInUpdate = 1,
    pfInWhere = 2,
    pfInKey = 4,
    pfHidden = 8,
};
using ProviderFlags = std::uint8_t;

struct PacketDef;

struct FieldDef {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;              ///< characters for string types, 0 otherwise
    bool required = false;
    bool readOnly = false;
    ProviderFlags flags = pfInUpdate | pfInWhere;
    QString origin;            ///< "TABLE.COLUMN" when the field comes straight from a table column
    /// For DataSet fields: the nested structure, and the link from child fields to master fields.
    std::shared_ptr<PacketDef> nested;
    QVector<QPair<QString, QString>> link; ///< (child field, master field)
};

struct PacketDef {
    QString table;             ///< update table; empty when the result cannot be updated
    QVector<FieldDef> fields;

    int indexOf(QStringView fieldName) const; ///< case-insensitive; -1 when absent
};

struct PacketRow;
using PacketRows = std::vector<PacketRow>;

/// One row: a value per field in field order. A DataSet field's slot in `values` stays null;
/// its child rows are in `nested`, one entry per DataSet field in field order.
struct PacketRow {
    std::vector<QVariant> values;
    std::vector<PacketRows> nested;
};

struct ColumnRows;

struct DataPacket {
    PacketDef def;
    PacketRows rows;
    bool complete = true;      ///< false when the packet-records limit cut the result
    /// The rows decoded straight into typed columns (ColumnRows.h), when the reader asked for
    /// them (RowForm::Columns); `rows` is then empty. The encoders write them when `rows` is empty.
    std::shared_ptr<ColumnRows> columns;
};

/// Delta: the changes of a master dataset and every nested dataset below it, for one apply call.
enum class DeltaOp : std::uint8_t {
    None,    ///< unmodified row that only carries nested changes
    Insert,
    Update,
    Delete,
};

struct DeltaRow;
using DeltaRows = std::vector<DeltaRow>;

struct DeltaRow {
    std::uint64_t ref = 0;                 ///< the client's row id, to map errors back
    DeltaOp op = DeltaOp::None;
    /// Insert: every field's value. Update: the current values, `changed` marking those changed.
    std::vector<QVariant> values;
    std::vector<bool> changed;
    /// Update, Delete and None: the values as the row was loaded (they locate the row on the server).
    std::vector<QVariant> oldValues;
    std::vector<DeltaRows> nested;         ///< one entry per DataSet field in field order
};

struct Delta {
    PacketDef def;                         ///< fields with the client's current flags
    DeltaRows rows;
    bool isEmpty() const { return rows.empty(); }
};

struct ApplyError {
    std::uint64_t ref = 0;
    DeltaOp op = DeltaOp::None;
    QString message;                       ///< the server's text, verbatim
    int code = 0;
};

struct ApplyResult {
    bool committed = false;                ///< false: nothing was written
    int errorCount = 0;
    std::vector<ApplyError> errors;
};

/// A typed parameter of a command text (":NAME" placeholders) or a provider's default query.
struct Param {
    QString name;
    FieldType type = FieldType::Unknown;
    QVariant value;
};
using Params = QVector<Param>;

} // namespace mv::data

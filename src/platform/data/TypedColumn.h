#pragma once
// One field's values over the slots of a row set, kept in the field's own type: integers, dates
// and times as fixed-width numbers, floats as doubles, texts in one UTF-16 arena, blobs as shared
// byte arrays, and a null bitmap. A QVariant is made only when a value is asked for as one.

#include "DataPacket.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace mv::data {

class TypedColumn {
public:
    /// How the values are held. Date: Julian day; Time: milliseconds of the day (-1 for an
    /// invalid time); DateTime: milliseconds since the epoch of the naive value (INT64_MIN for
    /// an invalid one); Variant: fields of no declared type; None: DataSet fields (always null).
    enum class Kind : std::uint8_t { Int32, Int64, Double, Bool, Date, Time, DateTime, Text, Bytes, Variant, None };

    static Kind kindOf(FieldType type);

    explicit TypedColumn(FieldType type = FieldType::Unknown);

    Kind kind() const { return m_kind; }
    std::size_t size() const { return m_size; }

    bool isNull(std::size_t slot) const { return (m_nulls[slot >> 6] >> (slot & 63)) & 1U; }
    /// The value as the field's storage variant (FieldValue.h); null as an invalid QVariant.
    QVariant value(std::size_t slot) const;
    /// Stores a value already of the field's storage type (or null); any other type is taken as
    /// the storage type would convert it.
    void set(std::size_t slot, const QVariant& value);
    void setNull(std::size_t slot);

    void reserve(std::size_t slots);
    /// Adds slots at the end, null.
    void resize(std::size_t slots);
    void pushNull();
    void push(const QVariant& value);
    // Typed appends, for decoders and loaders that already hold the value in the column's kind.
    void pushInt(qint64 value);
    void pushDouble(double value);
    void pushBool(bool value);
    void pushText(QStringView text);
    /// UTF-8 text, decoded straight into the arena (invalid sequences as replacement characters).
    void pushUtf8(const char* utf8, qsizetype size);
    void pushBytes(QByteArray bytes);
    void pushVariant(QVariant value);
    /// Moves `other`'s slots (a column of the same kind) to the end of this one.
    void append(TypedColumn&& other);

    // Typed views for the scans; only the one of the column's kind holds values.
    const std::vector<qint32>& int32s() const { return m_i32; }
    const std::vector<qint64>& int64s() const { return m_i64; }
    const std::vector<double>& doubles() const { return m_f64; }
    const std::vector<std::uint8_t>& bools() const { return m_bool; }
    QStringView text(std::size_t slot) const
    {
        const Span s = m_spans[slot];
        return QStringView(m_chars.data() + s.offset, qsizetype(s.length));
    }
    const QByteArray& bytes(std::size_t slot) const { return m_bytes[slot]; }
    const QVariant& variant(std::size_t slot) const { return m_var[slot]; }

    /// Three-way order of two slots: nulls first; texts by UTF-16 code units or case-insensitively.
    int compare(std::size_t a, std::size_t b, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    bool equal(std::size_t a, std::size_t b) const { return compare(a, b) == 0; }
    /// Does the slot hold `value` (of the storage type, or null)? As fieldvalue::equal on value(slot).
    bool holds(std::size_t slot, const QVariant& value) const;
    /// The first of `slots` whose value matches `key` (a value of the storage type, or null),
    /// as an index into `slots`; -1 when none. `partial` matches texts that begin with the key.
    qsizetype find(const std::vector<std::uint32_t>& slots, const QVariant& key, Qt::CaseSensitivity cs,
                   bool partial) const;

    /// Bytes held (values, arena, bitmap), for the memory figures.
    std::size_t memoryBytes() const;

private:
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    static constexpr std::uint32_t MaxArena = UINT32_MAX;
    void setBit(std::size_t slot, bool null)
    {
        const std::uint64_t bit = std::uint64_t(1) << (slot & 63);
        null ? m_nulls[slot >> 6] |= bit : m_nulls[slot >> 6] &= ~bit;
    }
    void grow(std::size_t slots);
    /// The slot a typed append fills, its null bit cleared; the caller pushes the value.
    std::size_t pushSlot()
    {
        const std::size_t slot = m_size++;
        if ((slot >> 6) >= m_nulls.size())
            m_nulls.push_back(~std::uint64_t(0));
        m_nulls[slot >> 6] &= ~(std::uint64_t(1) << (slot & 63));
        return slot;
    }
    void storeText(std::size_t slot, QStringView text);
    void storeInt(std::size_t slot, qint64 value);
    void storeValue(std::size_t slot, const QVariant& value);
    Span arenaAppend(const QChar* chars, qsizetype length);
    void compactArena();

    Kind m_kind;
    std::size_t m_size = 0;
    std::vector<std::uint64_t> m_nulls;
    std::vector<qint32> m_i32;
    std::vector<qint64> m_i64; // Int64, Date, DateTime
    std::vector<double> m_f64;
    std::vector<std::uint8_t> m_bool;
    std::vector<Span> m_spans;
    std::vector<QChar> m_chars;
    std::size_t m_garbage = 0; // arena characters no span points to any more
    std::vector<QByteArray> m_bytes;
    std::vector<QVariant> m_var;
};

} // namespace mv::data

/*
 * Stores one field's values for every slot of a row set in a single vector chosen by the field's
 * kind, with a bitmap where a set bit marks a null slot. Bits at and beyond the size stay set, so
 * growing makes new slots null without extra work. Texts live in one shared QChar arena addressed
 * by (offset, length) spans; replaced or dropped text is counted as garbage and the arena is
 * rebuilt once garbage passes a floor and half its size. Values enter through the push and set
 * methods, and leave through value, text, compare, holds and find, which use the raw storage when
 * the variant's type matches the kind exactly.
 */
#include "TypedColumn.h"

#include "DateTimeValue.h"
#include "Exceptions.h"
#include "FieldValue.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <limits>

namespace mv::data {

namespace {

// Key for an invalid QDateTime; dateTimeOf maps it back to an invalid QDateTime.
constexpr qint64 InvalidDateTime = std::numeric_limits<qint64>::min();
// Below this many dead characters an arena is never compacted.
constexpr std::size_t CompactFloor = 4096;

template <typename T>
const T& stored(const QVariant& v)
{
    return *static_cast<const T*>(v.constData());
}

template <typename T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

qint64 dateTimeKey(const QDateTime& value)
{
    // The value goes through asNaive before its milliseconds since the epoch are taken; dateTimeOf
    // reads keys back as UTC.
    return value.isValid() ? asNaive(value).toMSecsSinceEpoch() : InvalidDateTime;
}

QDateTime dateTimeOf(qint64 key)
{
    return key == InvalidDateTime ? QDateTime() : QDateTime::fromMSecsSinceEpoch(key, Qt::UTC);
}

qint32 timeKey(QTime value)
{
    // An invalid time is stored as -1, and timeOf turns any negative key back into an invalid
    // QTime.
    return value.isValid() ? value.msecsSinceStartOfDay() : -1;
}

QTime timeOf(qint32 key)
{
    return key < 0 ? QTime() : QTime::fromMSecsSinceStartOfDay(key);
}

const QString& emptyText()
{
    static const QString empty = QStringLiteral("");
    return empty;
}

} // namespace

// DataSet fields get Kind::None and store no values; Unknown types and any type not listed are
// kept as raw QVariants.
TypedColumn::Kind TypedColumn::kindOf(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::FixedChar:
    case FieldType::Memo:
    case FieldType::WideMemo: return Kind::Text;
    case FieldType::SmallInt:
    case FieldType::Integer: return Kind::Int32;
    case FieldType::LargeInt: return Kind::Int64;
    case FieldType::Float:
    case FieldType::Bcd: return Kind::Double;
    case FieldType::Date: return Kind::Date;
    case FieldType::Time: return Kind::Time;
    case FieldType::DateTime: return Kind::DateTime;
    case FieldType::Boolean: return Kind::Bool;
    case FieldType::Blob:
    case FieldType::Graphic: return Kind::Bytes;
    case FieldType::DataSet: return Kind::None;
    case FieldType::Unknown: return Kind::Variant;
    }
    return Kind::Variant;
}

TypedColumn::TypedColumn(FieldType type) : m_kind(kindOf(type)) {}

// Null slots read as invalid QVariants. A text read copies its span out of the arena into a new
// QString, while an empty span returns the shared empty text.
QVariant TypedColumn::value(std::size_t slot) const
{
    if (isNull(slot))
        return QVariant();
    switch (m_kind) {
    case Kind::Int32: return QVariant(int(m_i32[slot]));
    case Kind::Int64: return QVariant(qlonglong(m_i64[slot]));
    case Kind::Double: return QVariant(m_f64[slot]);
    case Kind::Bool: return QVariant(bool(m_bool[slot]));
    case Kind::Date: return QVariant(QDate::fromJulianDay(m_i64[slot]));
    case Kind::Time: return QVariant(timeOf(m_i32[slot]));
    case Kind::DateTime: return QVariant(dateTimeOf(m_i64[slot]));
    case Kind::Text: {
        const Span s = m_spans[slot];
        if (s.length == 0)
            return QVariant(emptyText());
        return QVariant(QString(m_chars.data() + s.offset, qsizetype(s.length)));
    }
    case Kind::Bytes: return QVariant(m_bytes[slot]);
    case Kind::Variant: return m_var[slot];
    case Kind::None: return QVariant();
    }
    return QVariant();
}

// ---------------------------------------------------------------- growing

void TypedColumn::grow(std::size_t slots)
{
    // Bits at and beyond size() are always set, so new slots start null.
    if (m_nulls.size() * 64 < slots)
        m_nulls.resize((slots + 63) / 64, ~std::uint64_t(0));
    // Only the vector of this column's kind is grown; new entries start at zero or empty and are
    // null through the bitmap.
    switch (m_kind) {
    case Kind::Int32:
    case Kind::Time: m_i32.resize(slots); break;
    case Kind::Int64:
    case Kind::Date:
    case Kind::DateTime: m_i64.resize(slots); break;
    case Kind::Double: m_f64.resize(slots); break;
    case Kind::Bool: m_bool.resize(slots); break;
    case Kind::Text: m_spans.resize(slots); break;
    case Kind::Bytes: m_bytes.resize(slots); break;
    case Kind::Variant: m_var.resize(slots); break;
    case Kind::None: break;
    }
    m_size = slots;
}

void TypedColumn::reserve(std::size_t slots)
{
    // Rounds up to whole 64-bit words: 65 slots need 2.
    m_nulls.reserve((slots + 63) / 64);
    switch (m_kind) {
    case Kind::Int32:
    case Kind::Time: m_i32.reserve(slots); break;
    case Kind::Int64:
    case Kind::Date:
    case Kind::DateTime: m_i64.reserve(slots); break;
    case Kind::Double: m_f64.reserve(slots); break;
    case Kind::Bool: m_bool.reserve(slots); break;
    case Kind::Text: m_spans.reserve(slots); break;
    case Kind::Bytes: m_bytes.reserve(slots); break;
    case Kind::Variant: m_var.reserve(slots); break;
    case Kind::None: break;
    }
}

void TypedColumn::resize(std::size_t slots)
{
    // Growing or equal size only adds slots, which are null.
    if (slots >= m_size) {
        grow(slots);
        return;
    }
    // Text of the dropped slots stays in the arena, so its length is counted as garbage before the
    // spans go.
    if (m_kind == Kind::Text)
        for (std::size_t s = slots; s < m_size; ++s)
            m_garbage += m_spans[s].length;
    grow(slots);
    // Sets the bits past the new size in the last word again. For 70 slots, 2 words stay and bits
    // 6 to 63 of the second are set.
    m_nulls.resize((slots + 63) / 64);
    if (slots & 63)
        m_nulls.back() |= ~std::uint64_t(0) << (slots & 63);
    // Compaction only when garbage is above 4096 characters and more than half of the arena.
    if (m_kind == Kind::Text && m_garbage > CompactFloor && m_garbage * 2 > m_chars.size())
        compactArena();
}

void TypedColumn::pushNull()
{
    // Bits at and beyond size() are always set: the new slot is null as it stands.
    const std::size_t slot = m_size++;
    // A new word is needed only at a 64-slot boundary: slot 64 needs word 1.
    if ((slot >> 6) >= m_nulls.size())
        m_nulls.push_back(~std::uint64_t(0));
    switch (m_kind) {
    case Kind::Int32:
    case Kind::Time: m_i32.push_back(0); break;
    case Kind::Int64:
    case Kind::Date:
    case Kind::DateTime: m_i64.push_back(0); break;
    case Kind::Double: m_f64.push_back(0); break;
    case Kind::Bool: m_bool.push_back(0); break;
    case Kind::Text: m_spans.push_back(Span{}); break;
    case Kind::Bytes: m_bytes.emplace_back(); break;
    case Kind::Variant: m_var.emplace_back(); break;
    case Kind::None: break;
    }
}

void TypedColumn::push(const QVariant& value)
{
    // The slot is grown null first, then set, so an invalid value leaves it null.
    grow(m_size + 1);
    set(m_size - 1, value);
}

void TypedColumn::pushInt(qint64 value)
{
    pushSlot();
    // Int32 and Time keep the low 32 bits through the qint32 cast; every other kind receiving an
    // int goes to the 64-bit vector.
    if (m_kind == Kind::Int32 || m_kind == Kind::Time)
        m_i32.push_back(qint32(value));
    else
        m_i64.push_back(value);
}

void TypedColumn::pushDouble(double value)
{
    pushSlot();
    m_f64.push_back(value);
}

void TypedColumn::pushBool(bool value)
{
    pushSlot();
    m_bool.push_back(value);
}

void TypedColumn::pushText(QStringView text)
{
    // The arena is extended before the slot is added, so an overflow throws with the slot count
    // unchanged.
    const Span span = arenaAppend(text.data(), text.size());
    pushSlot();
    m_spans.push_back(span);
}

// Room for size units is made up front. For "aé" (3 UTF-8 bytes), ASCII copying stops at the first
// byte of 0x80 or more; the whole input is then decoded into 2 units over the same space, and the
// arena is cut back to the real length.
void TypedColumn::pushUtf8(const char* utf8, qsizetype size)
{
    // UTF-16 never needs more units than UTF-8 has bytes.
    const std::size_t at = m_chars.size();
    if (at + std::size_t(size) > MaxArena)
        throw EDatabaseError(QStringLiteral("Textos demais numa coluna do conjunto de dados"));
    m_chars.resize(at + std::size_t(size));
    QChar* out = m_chars.data() + at;
    bool ascii = true;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        out[i] = QChar(c);
    }
    qsizetype length = size;
    if (!ascii) {
        const QString decoded = QString::fromUtf8(utf8, size);
        length = decoded.size();
        std::copy(decoded.constBegin(), decoded.constEnd(), out);
    }
    m_chars.resize(at + std::size_t(length));
    pushSlot();
    m_spans.push_back(Span{std::uint32_t(at), std::uint32_t(length)});
}

void TypedColumn::pushBytes(QByteArray bytes)
{
    pushSlot();
    m_bytes.push_back(std::move(bytes));
}

void TypedColumn::pushVariant(QVariant value)
{
    const std::size_t slot = m_size;
    grow(slot + 1);
    // An invalid value leaves the new slot null.
    if (value.isValid()) {
        m_var[slot] = std::move(value);
        setBit(slot, false);
    }
}

void TypedColumn::append(TypedColumn&& other)
{
    if (other.m_size == 0)
        return;
    // An empty column with an empty arena simply takes over the other's storage; any leftover
    // arena characters force the copying path.
    if (m_size == 0 && m_chars.empty()) {
        *this = std::move(other);
        return;
    }
    const std::size_t base = m_size;
    switch (m_kind) {
    case Kind::Int32:
    case Kind::Time: m_i32.insert(m_i32.end(), other.m_i32.begin(), other.m_i32.end()); break;
    case Kind::Int64:
    case Kind::Date:
    case Kind::DateTime: m_i64.insert(m_i64.end(), other.m_i64.begin(), other.m_i64.end()); break;
    case Kind::Double: m_f64.insert(m_f64.end(), other.m_f64.begin(), other.m_f64.end()); break;
    case Kind::Bool: m_bool.insert(m_bool.end(), other.m_bool.begin(), other.m_bool.end()); break;
    case Kind::Text: {
        // Other's span offsets are shifted by the current arena size: with 100 characters here, a
        // span {4, 3} becomes {104, 3}. The overflow check runs before anything is changed.
        const std::size_t shift = m_chars.size();
        if (shift + other.m_chars.size() > MaxArena)
            throw EDatabaseError(QStringLiteral("Textos demais numa coluna do conjunto de dados"));
        m_chars.insert(m_chars.end(), other.m_chars.begin(), other.m_chars.end());
        m_spans.reserve(base + other.m_size);
        for (const Span& s : other.m_spans)
            m_spans.push_back(Span{std::uint32_t(s.offset + shift), s.length});
        m_garbage += other.m_garbage;
        break;
    }
    case Kind::Bytes: std::move(other.m_bytes.begin(), other.m_bytes.end(), std::back_inserter(m_bytes)); break;
    case Kind::Variant: std::move(other.m_var.begin(), other.m_var.end(), std::back_inserter(m_var)); break;
    case Kind::None: break;
    }
    m_size = base + other.m_size;
    // New null words start all set, and each appended slot's bit is then copied from other.
    m_nulls.resize((m_size + 63) / 64, ~std::uint64_t(0));
    for (std::size_t s = 0; s < other.m_size; ++s)
        setBit(base + s, other.isNull(s));
    // The source is left empty with the same kind, so it can be filled again.
    other = TypedColumn();
    other.m_kind = m_kind;
}

// ---------------------------------------------------------------- storing

void TypedColumn::setNull(std::size_t slot)
{
    // Already null: nothing changes, and text is not counted as garbage twice.
    if (isNull(slot))
        return;
    setBit(slot, true);
    switch (m_kind) {
    case Kind::Text:
        // The characters stay in the arena until compaction; only their count is recorded as
        // garbage.
        m_garbage += m_spans[slot].length;
        m_spans[slot] = Span{};
        break;
    case Kind::Bytes: m_bytes[slot] = QByteArray(); break;
    case Kind::Variant: m_var[slot] = QVariant(); break;
    default: break;
    }
}

void TypedColumn::set(std::size_t slot, const QVariant& value)
{
    // Invalid, Nullptr and None-kind values make the slot null.
    if (!value.isValid() || value.metaType().id() == QMetaType::Nullptr || m_kind == Kind::None) {
        setNull(slot);
        return;
    }
    // The value is stored while the bit still shows the old state, because storeText reads it to
    // decide whether the slot's span can be reused.
    storeValue(slot, value);
    setBit(slot, false);
}

void TypedColumn::storeInt(std::size_t slot, qint64 value)
{
    if (m_kind == Kind::Int32 || m_kind == Kind::Time)
        m_i32[slot] = qint32(value);
    else
        m_i64[slot] = value;
}

void TypedColumn::storeValue(std::size_t slot, const QVariant& value)
{
    const int type = value.metaType().id();
    switch (m_kind) {
    // An exact type reads the payload directly; anything else goes through QVariant's conversion,
    // which gives a default value such as 0 when it cannot convert.
    case Kind::Int32: m_i32[slot] = type == QMetaType::Int ? stored<int>(value) : value.toInt(); break;
    case Kind::Int64:
        m_i64[slot] = type == QMetaType::LongLong ? stored<qlonglong>(value) : value.toLongLong();
        break;
    case Kind::Double: m_f64[slot] = type == QMetaType::Double ? stored<double>(value) : value.toDouble(); break;
    case Kind::Bool: m_bool[slot] = type == QMetaType::Bool ? stored<bool>(value) : value.toBool(); break;
    case Kind::Date:
        m_i64[slot] = (type == QMetaType::QDate ? stored<QDate>(value) : value.toDate()).toJulianDay();
        break;
    case Kind::Time: m_i32[slot] = timeKey(type == QMetaType::QTime ? stored<QTime>(value) : value.toTime()); break;
    case Kind::DateTime:
        m_i64[slot] = dateTimeKey(type == QMetaType::QDateTime ? stored<QDateTime>(value) : value.toDateTime());
        break;
    case Kind::Text:
        if (type == QMetaType::QString)
            storeText(slot, stored<QString>(value));
        else
            storeText(slot, value.toString());
        break;
    case Kind::Bytes:
        m_bytes[slot] = type == QMetaType::QByteArray ? stored<QByteArray>(value) : value.toByteArray();
        break;
    case Kind::Variant: m_var[slot] = value; break;
    case Kind::None: break;
    }
}

TypedColumn::Span TypedColumn::arenaAppend(const QChar* chars, qsizetype length)
{
    const std::size_t at = m_chars.size();
    // The check runs before the insert, so a text that would pass MaxArena throws with the arena
    // unchanged.
    if (at + std::size_t(length) > MaxArena)
        throw EDatabaseError(QStringLiteral("Textos demais numa coluna do conjunto de dados"));
    m_chars.insert(m_chars.end(), chars, chars + length);
    return Span{std::uint32_t(at), std::uint32_t(length)};
}

void TypedColumn::storeText(std::size_t slot, QStringView text)
{
    Span& span = m_spans[slot];
    const bool wasNull = isNull(slot);
    // A non-null slot whose span is long enough is overwritten in place: span length 10 and new
    // text 6 leave 4 units of garbage and length 6. The copy starts at the span's own offset, so a
    // view of the same slot copies onto itself.
    if (!wasNull && std::size_t(text.size()) <= span.length) {
        // Shorter or equal: in place (the text may be a view of this very slot).
        std::copy(text.begin(), text.end(), m_chars.begin() + span.offset);
        m_garbage += span.length - std::uint32_t(text.size());
        span.length = std::uint32_t(text.size());
        return;
    }
    // The old characters become garbage and the new text goes at the end of the arena.
    if (!wasNull)
        m_garbage += span.length;
    span = arenaAppend(text.data(), text.size());
    if (m_garbage > CompactFloor && m_garbage * 2 > m_chars.size())
        compactArena();
}

// Rebuilds the arena in slot order. Null and empty spans get the current offset with length 0, and
// the garbage count starts again from zero.
void TypedColumn::compactArena()
{
    std::vector<QChar> chars;
    chars.reserve(m_chars.size() - std::min(m_garbage, m_chars.size()));
    for (std::size_t s = 0; s < m_size; ++s) {
        Span& span = m_spans[s];
        const std::uint32_t at = std::uint32_t(chars.size());
        if (span.length)
            chars.insert(chars.end(), m_chars.begin() + span.offset, m_chars.begin() + span.offset + span.length);
        span.offset = at;
    }
    m_chars = std::move(chars);
    m_garbage = 0;
}

// ---------------------------------------------------------------- reading

int TypedColumn::compare(std::size_t a, std::size_t b, Qt::CaseSensitivity cs) const
{
    // Null sorts before any value, and two nulls are equal.
    const bool an = isNull(a), bn = isNull(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (m_kind) {
    case Kind::Int32:
    case Kind::Time: return threeWay(m_i32[a], m_i32[b]);
    case Kind::Int64:
    case Kind::Date:
    case Kind::DateTime: return threeWay(m_i64[a], m_i64[b]);
    case Kind::Double: return threeWay(m_f64[a], m_f64[b]);
    case Kind::Bool: return threeWay(m_bool[a], m_bool[b]);
    case Kind::Text: {
        // Text and byte comparisons are reduced to -1, 0 or 1.
        const int c = QtPrivate::compareStrings(text(a), text(b), cs);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Kind::Bytes: {
        const int c = m_bytes[a].compare(m_bytes[b]);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Kind::Variant: return fieldvalue::compare(m_var[a], m_var[b], cs);
    case Kind::None: return 0;
    }
    return 0;
}

bool TypedColumn::holds(std::size_t slot, const QVariant& value) const
{
    // Two nulls hold each other; a null against a value does not.
    const bool null = !value.isValid() || value.metaType().id() == QMetaType::Nullptr;
    if (null || isNull(slot))
        return null == isNull(slot);
    const int type = value.metaType().id();
    switch (m_kind) {
    case Kind::Int32:
        if (type == QMetaType::Int)
            return m_i32[slot] == stored<int>(value);
        break;
    case Kind::Int64:
        if (type == QMetaType::LongLong)
            return m_i64[slot] == stored<qlonglong>(value);
        break;
    case Kind::Double:
        if (type == QMetaType::Double)
            return threeWay(m_f64[slot], stored<double>(value)) == 0;
        break;
    case Kind::Text:
        if (type == QMetaType::QString)
            return text(slot) == QStringView(stored<QString>(value));
        break;
    default: break;
    }
    // Any kind or type without a fast path compares the column's read-back value through
    // fieldvalue::equal.
    return fieldvalue::equal(this->value(slot), value);
}

namespace {

// Returns the position within slots, not the slot id. A slot matches only when its value equals
// the key and its null bit is clear.
template <typename T>
qsizetype scanEqual(const std::vector<std::uint32_t>& slots, const T* values, const std::uint64_t* nulls, T key)
{
    const std::size_t n = slots.size();
    const std::uint32_t* s = slots.data();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t slot = s[i];
        if (values[slot] == key && !((nulls[slot >> 6] >> (slot & 63)) & 1U))
            return qsizetype(i);
    }
    return -1;
}

} // namespace

qsizetype TypedColumn::find(const std::vector<std::uint32_t>& slots, const QVariant& key, Qt::CaseSensitivity cs,
                            bool partial) const
{
    const std::uint64_t* nulls = m_nulls.data();
    // A null key finds the first null slot in the list.
    if (!key.isValid() || key.metaType().id() == QMetaType::Nullptr) {
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (isNull(slots[i]))
                return qsizetype(i);
        return -1;
    }
    const int type = key.metaType().id();
    // Typed kinds need the key's exact storage type; any other type returns -1 without conversion.
    switch (m_kind) {
    case Kind::Int32:
        if (type != QMetaType::Int)
            return -1;
        return scanEqual<qint32>(slots, m_i32.data(), nulls, stored<int>(key));
    case Kind::Int64:
        if (type != QMetaType::LongLong)
            return -1;
        return scanEqual<qint64>(slots, m_i64.data(), nulls, stored<qlonglong>(key));
    case Kind::Double:
        if (type != QMetaType::Double)
            return -1;
        return scanEqual<double>(slots, m_f64.data(), nulls, stored<double>(key));
    case Kind::Bool:
        if (type != QMetaType::Bool)
            return -1;
        return scanEqual<std::uint8_t>(slots, m_bool.data(), nulls, std::uint8_t(stored<bool>(key)));
    case Kind::Date:
        if (type != QMetaType::QDate)
            return -1;
        return scanEqual<qint64>(slots, m_i64.data(), nulls, stored<QDate>(key).toJulianDay());
    case Kind::Time:
        if (type != QMetaType::QTime)
            return -1;
        return scanEqual<qint32>(slots, m_i32.data(), nulls, timeKey(stored<QTime>(key)));
    case Kind::DateTime:
        if (type != QMetaType::QDateTime)
            return -1;
        return scanEqual<qint64>(slots, m_i64.data(), nulls, dateTimeKey(stored<QDateTime>(key)));
    case Kind::Text: {
        if (type != QMetaType::QString)
            return -1;
        const QStringView k = stored<QString>(key);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const std::uint32_t slot = slots[i];
            if (isNull(slot))
                continue;
            const QStringView s = text(slot);
            // partial matches a prefix with the given case rule; an exact case-sensitive match
            // uses plain equality.
            if (partial ? s.startsWith(k, cs)
                        : (cs == Qt::CaseSensitive ? s == k : QtPrivate::compareStrings(s, k, cs) == 0))
                return qsizetype(i);
        }
        return -1;
    }
    case Kind::Bytes:
        if (type != QMetaType::QByteArray)
            return -1;
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (!isNull(slots[i]) && m_bytes[slots[i]] == stored<QByteArray>(key))
                return qsizetype(i);
        return -1;
    case Kind::Variant:
        // Variant slots compare through fieldvalue::matchesKey, the only non-text path that takes
        // cs and partial.
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (!isNull(slots[i]) && fieldvalue::matchesKey(m_var[slots[i]], key, cs, partial))
                return qsizetype(i);
        return -1;
    case Kind::None: return -1;
    }
    return -1;
}

std::size_t TypedColumn::memoryBytes() const
{
    // Sums the capacities of the column's own vectors; data a QByteArray or QVariant holds outside
    // itself is counted only as its sizeof.
    return m_nulls.capacity() * sizeof(std::uint64_t) + m_i32.capacity() * sizeof(qint32)
        + m_i64.capacity() * sizeof(qint64) + m_f64.capacity() * sizeof(double) + m_bool.capacity()
        + m_spans.capacity() * sizeof(Span) + m_chars.capacity() * sizeof(QChar)
        + m_bytes.capacity() * sizeof(QByteArray) + m_var.capacity() * sizeof(QVariant);
}

} // namespace mv::data

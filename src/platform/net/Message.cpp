/*
 * Encodes and decodes the CBOR maps that messages are made of. Writer and Reader handle the common
 * kinds directly and fall back to Qt's codec whenever they throw Unsupported. Incoming bytes are
 * first walked by Scanner, which enforces an item budget, a depth limit and plausible container
 * sizes before anything is built. MessageView then records the byte ranges of a map's top-level
 * keys and values, and MessageValue reads scalars straight from those ranges, decoding nested maps
 * only on request. RequestBytes and MessageWriter write encodings directly after a caller-chosen
 * head room, so FrameCodec can frame them in place.
 */
#include "Message.h"

#include "CborCursor.h"
#include "CborHead.h"
#include "Exceptions.h"

#include <QCborArray>
#include <QCborValue>
#include <bit>
#include <cstring>
#include <limits>

namespace mv::net {
namespace {

// Messages are small maps read and written on every call; Qt's stream reader and writer cost
// more than such a message's content. The kinds messages carry are read and written here;
// anything else (tags, other simple values, keys that are not texts) goes through Qt's codec.

constexpr int MaxMessageDepth = 32;

// Thrown by Writer and Reader for anything outside the direct path; encodeMessage and readMap
// catch it and use Qt's codec instead.
struct Unsupported {};

class Writer {
public:
    explicit Writer(QByteArray& out) : m_out(out) {}

    void head(quint8 major, quint64 value)
    {
        char b[9];
        // writeCborHead fills at most 9 bytes (the initial byte plus an 8-byte argument) and
        // returns how many it wrote.
        m_out.append(b, mv::data::writeCborHead(b, major, value));
    }

    void text(const QString& s)
    {
        const QByteArray utf8 = s.toUtf8();
        // The length is the UTF-8 byte count, not the QString length: "ção" has 3 characters but
        // is 5 bytes.
        head(3, quint64(utf8.size()));
        m_out.append(utf8);
    }

    void value(const QCborValue& v, int depth)
    {
        if (depth > MaxMessageDepth)
            throw Unsupported{};
        switch (v.type()) {
        case QCborValue::Integer: {
            const qint64 i = v.toInteger();
            // CBOR major type 1 stores -1-n, so -5 is written as argument 4. For the qint64
            // minimum, -1-i is the qint64 maximum, so the subtraction cannot overflow.
            i >= 0 ? head(0, quint64(i)) : head(1, quint64(-1 - i));
            return;
        }
        case QCborValue::ByteArray: {
            const QByteArray b = v.toByteArray();
            head(2, quint64(b.size()));
            m_out.append(b);
            return;
        }
        case QCborValue::String: text(v.toString()); return;
        case QCborValue::Array: {
            const QCborArray a = v.toArray();
            head(4, quint64(a.size()));
            for (const QCborValue& item : a)
                value(item, depth + 1);
            return;
        }
        // Nesting depth grows only when a container is entered; map passes its own depth to its
        // values.
        case QCborValue::Map: map(v.toMap(), depth + 1); return;
        case QCborValue::False: m_out.append(char(0xf4)); return;
        case QCborValue::True: m_out.append(char(0xf5)); return;
        case QCborValue::Null: m_out.append(char(0xf6)); return;
        case QCborValue::Undefined: m_out.append(char(0xf7)); return;
        // Doubles are always written as 9 bytes; no shorter float form is chosen.
        case QCborValue::Double: {
            char b[9];
            mv::data::writeCborDouble(b, v.toDouble());
            m_out.append(b, 9);
            return;
        }
        default: throw Unsupported{};
        }
    }

    void map(const QCborMap& m, int depth)
    {
        head(5, quint64(m.size()));
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            const QCborValue key = it.key();
            // A non-text key sends the whole message to Qt's encoder.
            if (!key.isString())
                throw Unsupported{};
            text(key.toString());
            value(it.value(), depth);
        }
    }

private:
    QByteArray& m_out;
};

class Reader {
public:
    Reader(const char* data, qsizetype size) : m_c(data, size) {}

    QCborMap message()
    {
        if (!m_c.isMap())
            throw Unsupported{};
        QCborMap out = map(0);
        // A decoding error or bytes left inside the top level make the quick path give up, and
        // readMap also compares end() with the input size.
        if (m_c.lastError() != QCborError::NoError || m_c.hasNext())
            throw Unsupported{};
        return out;
    }
    qint64 end() const { return m_c.currentOffset(); }

private:
    QString text()
    {
        QByteArrayView view;
        if (!m_c.isString() || !m_c.readText(view, m_scratch))
            throw Unsupported{};
        return QString::fromUtf8(view);
    }

    QCborMap map(int depth)
    {
        if (depth > MaxMessageDepth || !m_c.enterContainer())
            throw Unsupported{};
        QCborMap out;
        while (m_c.hasNext()) {
            const QString key = text();
            // A repeated key sends the message to Qt's decoder, whose result then stands.
            if (out.contains(key))
                throw Unsupported{};
            out.insert(key, value(depth));
        }
        if (!m_c.leaveContainer())
            throw Unsupported{};
        return out;
    }

    QCborValue value(int depth)
    {
        if (m_c.lastError() != QCborError::NoError)
            throw Unsupported{};
        QCborValue v;
        if (m_c.isUnsignedInteger()) {
            const quint64 u = m_c.toUnsignedInteger();
            // QCborValue holds integers as qint64, so larger unsigned values take the fallback
            // path.
            if (u > quint64(std::numeric_limits<qint64>::max()))
                throw Unsupported{};
            v = QCborValue(qint64(u));
        } else if (m_c.isNegativeInteger()) {
            const quint64 magnitude = m_c.toNegativeInteger(); // 0 stands for 2^64
            if (magnitude == 0 || magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
                throw Unsupported{};
            // A magnitude of 1 gives -1, and 2^63 gives -1 - (2^63 - 1), the qint64 minimum.
            v = QCborValue(qint64(-1 - qint64(magnitude - 1)));
        } else if (m_c.isString()) {
            return QCborValue(text());
        } else if (m_c.isByteArray()) {
            QByteArray bytes;
            // A byte string sent in pieces is joined into one QByteArray.
            for (auto r = m_c.readByteArray(); r.status != QCborStreamReader::EndOfString; r = m_c.readByteArray()) {
                if (r.status != QCborStreamReader::Ok)
                    throw Unsupported{};
                bytes += r.data;
            }
            return QCborValue(bytes);
        } else if (m_c.isArray()) {
            if (depth + 1 > MaxMessageDepth || !m_c.enterContainer())
                throw Unsupported{};
            QCborArray a;
            while (m_c.hasNext())
                a.append(value(depth + 1));
            if (!m_c.leaveContainer())
                throw Unsupported{};
            return a;
        } else if (m_c.isMap()) {
            return map(depth + 1);
        } else if (m_c.isBool()) {
            v = QCborValue(m_c.toBool());
        } else if (m_c.isNull()) {
            v = QCborValue(QCborValue::Null);
        } else if (m_c.isUndefined()) {
            v = QCborValue(QCborValue::Undefined);
        } else if (m_c.isDouble()) {
            v = QCborValue(m_c.toDouble());
        } else if (m_c.isFloat()) {
            v = QCborValue(double(m_c.toFloat()));
        } else if (m_c.isFloat16()) {
            v = QCborValue(double(float(m_c.toFloat16())));
        } else {
            throw Unsupported{};
        }
        // The cursor is advanced only after a scalar. Texts, byte strings and containers return
        // earlier, because reading them already moves past them.
        if (!m_c.next())
            throw Unsupported{};
        return v;
    }

    mv::data::CborCursor m_c;
    QByteArray m_scratch;
};

// Invalid marks bytes that are not a well-formed message, and OverBudget marks one with more items
// than allowed; scan turns each into its own ESocketError.
struct Invalid {};
struct OverBudget {};

/// Walks the message without building anything: counts its items against the budget and
/// refuses containers that announce more items than the bytes left could hold (Qt's reader
/// reserves room for what a container announces).
class Scanner {
public:
    /// With checkTexts, texts that are not UTF-8 are refused too (as the readers refuse them).
    Scanner(const QByteArray& bytes, qint64 maxItems, bool checkTexts = false)
        : m_c(bytes.constData(), bytes.size()), m_size(bytes.size()), m_max(maxItems), m_checkTexts(checkTexts)
    {
    }

    void run()
    {
        if (!m_c.isMap())
            throw Invalid{};
        item(0);
    }

private:
    void item(int depth)
    {
        for (;;) {
            if (m_c.lastError() != QCborError::NoError)
                throw Invalid{};
            // Every tag counts against the budget as an item of its own, as does the item it
            // wraps.
            if (++m_items > m_max)
                throw OverBudget{};
            if (!m_c.isTag())
                break;
            if (!m_c.next())
                throw Invalid{};
        }
        if (m_c.isArray() || m_c.isMap()) {
            if (depth >= MaxMessageDepth)
                throw Invalid{};
            if (m_c.isLengthKnown()) {
                // A container cannot hold more items than the bytes left, since each item takes at
                // least one byte and a map member takes at least two. A map announcing 1000
                // members with 100 bytes left fails, because 1000 > 100 / 2.
                const quint64 left = quint64(m_size - m_c.currentOffset());
                if (m_c.length() > left / (m_c.isMap() ? 2 : 1))
                    throw Invalid{};
            }
            if (!m_c.enterContainer())
                throw Invalid{};
            while (m_c.hasNext())
                item(depth + 1);
            if (m_c.lastError() != QCborError::NoError || !m_c.leaveContainer())
                throw Invalid{};
            return;
        }
        // readText here only validates the text; the view is discarded.
        if (m_checkTexts && m_c.isString()) {
            QByteArrayView text;
            if (!m_c.readText(text, m_scratch))
                throw Invalid{};
            return;
        }
        if (!m_c.next())
            throw Invalid{};
    }

    mv::data::CborCursor m_c;
    qint64 m_size;
    qint64 m_max;
    qint64 m_items = 0;
    bool m_checkTexts;
    QByteArray m_scratch;
};

QCborMap decodeWithQt(const QByteArray& bytes)
{
    QCborParserError err{};
    const QCborValue v = QCborValue::fromCbor(bytes, &err);
    // Trailing bytes after the map, or a top level that is not a map, are refused.
    if (err.error != QCborError::NoError || !v.isMap() || err.offset != bytes.size())
        throw ESocketError(QStringLiteral("Mensagem inválida."));
    return v.toMap();
}

/// The map of bytes already scanned: the quick reader, or Qt's for what it does not take.
QCborMap readMap(const char* data, qsizetype size)
{
    // The quick reader is tried first. If it throws Unsupported or stops short of the end, the
    // same bytes are decoded again by Qt.
    try {
        Reader reader(data, size);
        QCborMap out = reader.message();
        if (reader.end() == size)
            return out;
    } catch (const Unsupported&) {
    }
    return decodeWithQt(QByteArray(data, size));
}

/// Past one whole item, its tags included (the cursor steps over a tag alone).
void skipItem(mv::data::CborCursor& c)
{
    // Tags are stepped over one by one, then the tagged item itself.
    while (c.isTag()) {
        if (!c.next())
            throw ESocketError(QStringLiteral("Mensagem inválida."));
    }
    if (!c.next())
        throw ESocketError(QStringLiteral("Mensagem inválida."));
}

void scan(const QByteArray& bytes, qint64 maxItems, bool checkTexts)
{
    try {
        Scanner(bytes, maxItems, checkTexts).run();
    } catch (const Invalid&) {
        throw ESocketError(QStringLiteral("Mensagem inválida."));
    } catch (const OverBudget&) {
        throw ESocketError(QStringLiteral("Mensagem recusada: mais valores do que o servidor aceita."));
    }
}

} // namespace

void RequestBytes::key(QLatin1StringView key)
{
    // m_members counts keys for the map head written later in message(). The first key reserves
    // room up front.
    if (m_members++ == 0)
        m_body.reserve(256); // a navigation's request fits

    char b[9];
    m_body.append(b, mv::data::writeCborHead(b, 3, quint64(key.size())));
    m_body.append(key.data(), key.size());
}

void RequestBytes::text(QLatin1StringView k, const QString& value)
{
    key(k);
    Writer(m_body).text(value);
}

void RequestBytes::bytes(QLatin1StringView k, const QByteArray& value)
{
    key(k);
    Writer(m_body).head(2, quint64(value.size()));
    m_body.append(value);
}

void RequestBytes::integer(QLatin1StringView k, qint64 value)
{
    key(k);
    value >= 0 ? Writer(m_body).head(0, quint64(value)) : Writer(m_body).head(1, quint64(-1 - value));
}

void RequestBytes::boolean(QLatin1StringView k, bool value)
{
    key(k);
    m_body.append(char(value ? 0xf5 : 0xf4));
}

QByteArray RequestBytes::message(qint64 id, qsizetype headRoom) const
{
    QByteArray out;
    out.reserve(headRoom + 16 + m_body.size());
    out.resize(headRoom);
    Writer w(out);
    // The map head counts one more member than the keys added, for the id written first: two added
    // keys give a head for 3 members.
    w.head(5, quint64(m_members + 1));
    out.append("\x62id", 3);
    // The id uses the same sign encoding as integers, so -1 is written as major 1 with argument 0.
    id >= 0 ? w.head(0, quint64(id)) : w.head(1, quint64(-1 - id));
    out.append(m_body);
    return out;
}

// The first headRoom bytes are left for the frame head. map writes a fixed member count, and
// nothing checks it, so the caller must then write exactly that many key/value pairs.
MessageWriter::MessageWriter(qsizetype headRoom, qsizetype reserve)
{
    m_out.reserve(headRoom + reserve);
    m_out.resize(headRoom);
}

void MessageWriter::map(int members)
{
    Writer(m_out).head(5, quint64(members));
}

void MessageWriter::key(QLatin1StringView key)
{
    Writer(m_out).head(3, quint64(key.size()));
    m_out.append(key.data(), key.size());
}

void MessageWriter::text(const QString& value)
{
    Writer(m_out).text(value);
}

void MessageWriter::bytes(const QByteArray& value)
{
    Writer(m_out).head(2, quint64(value.size()));
    m_out.append(value);
}

void MessageWriter::integer(qint64 value)
{
    value >= 0 ? Writer(m_out).head(0, quint64(value)) : Writer(m_out).head(1, quint64(-1 - value));
}

void MessageWriter::boolean(bool value)
{
    m_out.append(char(value ? 0xf5 : 0xf4));
}

QByteArray encodeMessage(const QCborMap& message, qsizetype headRoom)
{
    QByteArray out;
    out.reserve(256);
    out.resize(headRoom);
    try {
        Writer(out).map(message, 0);
    } catch (const Unsupported&) {
        // Any partial direct output is discarded; the Qt encoding goes behind a fresh head room of
        // zeros.
        return QByteArray(headRoom, '\0') + QCborValue(message).toCbor();
    }
    return out;
}

QCborMap decodeMessage(const QByteArray& bytes, qint64 maxItems)
{
    // Scanning comes first, so the budget and container checks hold before the Reader or Qt
    // allocate anything.
    scan(bytes, maxItems, false);
    return readMap(bytes.constData(), bytes.size());
}

namespace {

/// The head of the item at [at, end): its major type, additional information and argument
/// (a float's bits for major 7). The scalars of a view are read from it alone; the view's bytes
/// were checked whole already.
struct ItemHead {
    int major = -1;
    int info = 0;
    quint64 value = 0;
};

// Reads the initial byte and its argument. Info below 24 holds the value itself, and 24 to 27 read
// 1, 2, 4 or 8 following bytes big-endian. Info 31 keeps value 0. Info 28 to 30, or an item cut
// short, leaves major at -1, which every predicate rejects. Example: 0x19 0x01 0x00 gives major 0,
// info 25 and value 256.
ItemHead itemHead(const char* at, qsizetype size)
{
    ItemHead h;
    if (size < 1)
        return h;
    const auto first = uchar(at[0]);
    h.info = first & 0x1f;
    int n = 0;
    if (h.info < 24)
        h.value = quint64(h.info);
    else if (h.info <= 27)
        n = 1 << (h.info - 24);
    else if (h.info != 31)
        return h;
    if (size - 1 < n)
        return h;
    for (int i = 1; i <= n; ++i)
        h.value = (h.value << 8) | uchar(at[i]);
    h.major = first >> 5;
    return h;
}

} // namespace

bool MessageValue::isInteger() const
{
    const ItemHead h = itemHead(m_bytes->constData() + m_at, m_end - m_at);
    constexpr auto max = quint64(std::numeric_limits<qint64>::max());
    // A major-1 value up to the qint64 maximum means -1-value is at least the qint64 minimum, so
    // it still fits.
    return (h.major == 0 || h.major == 1) && h.info != 31 && h.value <= max;
}

bool MessageValue::isString() const
{
    return itemHead(m_bytes->constData() + m_at, m_end - m_at).major == 3;
}

bool MessageValue::isByteArray() const
{
    return itemHead(m_bytes->constData() + m_at, m_end - m_at).major == 2;
}

bool MessageValue::isBool() const
{
    const ItemHead h = itemHead(m_bytes->constData() + m_at, m_end - m_at);
    return h.major == 7 && (h.info == 20 || h.info == 21);
}

bool MessageValue::isNull() const
{
    const ItemHead h = itemHead(m_bytes->constData() + m_at, m_end - m_at);
    return h.major == 7 && h.info == 22;
}

qint64 MessageValue::toInteger(qint64 fallback) const
{
    const ItemHead h = itemHead(m_bytes->constData() + m_at, m_end - m_at);
    constexpr auto max = quint64(std::numeric_limits<qint64>::max());
    if ((h.major == 0 || h.major == 1) && h.info != 31)
        return h.value > max ? fallback : h.major == 0 ? qint64(h.value) : -1 - qint64(h.value);
    // Besides integers, floats of every width are accepted and converted.
    if (h.major != 7 || h.info < 25 || h.info > 27)
        return fallback;
    double d = 0;
    if (h.info == 27) {
        std::memcpy(&d, &h.value, sizeof d);
    } else if (h.info == 26) {
        const auto bits = quint32(h.value);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        d = double(f);
    } else {
        d = double(float(std::bit_cast<qfloat16>(quint16(h.value))));
    }
    // As QCborValue turns a double into an integer, without its overflow.
    if (!(d > -9.2e18 && d < 9.2e18))
        return fallback;
    // The conversion truncates toward zero: 2.9 gives 2 and -2.9 gives -2. NaN fails the range
    // test above and yields the fallback.
    return qint64(d);
}

bool MessageValue::toBool(bool fallback) const
{
    const ItemHead h = itemHead(m_bytes->constData() + m_at, m_end - m_at);
    // Info 20 is false and 21 is true; any other item yields the fallback.
    return h.major == 7 && (h.info == 20 || h.info == 21) ? h.info == 21 : fallback;
}

QString MessageValue::toString() const
{
    mv::data::CborCursor c(m_bytes->constData() + m_at, m_end - m_at);
    QByteArrayView text;
    QByteArray scratch;
    // A value that is not a text, or one that fails to read, yields an empty string.
    if (!c.isString() || !c.readText(text, scratch))
        return {};
    return QString::fromUtf8(text);
}

QByteArray MessageValue::toByteArray() const
{
    mv::data::CborCursor c(m_bytes->constData() + m_at, m_end - m_at);
    QByteArray bytes;
    if (!c.isByteArray())
        return bytes;
    for (auto r = c.readByteArray(); r.status != QCborStreamReader::EndOfString; r = c.readByteArray()) {
        if (r.status != QCborStreamReader::Ok)
            return {};
        bytes += r.data; // one piece is taken over, not copied again
    }
    return bytes;
}

MessageView MessageValue::toView() const
{
    mv::data::CborCursor c(m_bytes->constData() + m_at, m_end - m_at);
    if (!c.isMap())
        return {};
    // The nested view shares the outer buffer and refers to its own byte range within it.
    return MessageView(*m_bytes, m_at, m_end);
}

QCborMap MessageValue::toMap() const
{
    mv::data::CborCursor c(m_bytes->constData() + m_at, m_end - m_at);
    if (!c.isMap())
        return {};
    return readMap(m_bytes->constData() + m_at, m_end - m_at);
}

MessageView::MessageView(QByteArray message, qint64 maxItems) : m_bytes(std::move(message))
{
    // Texts are checked as UTF-8 here, so values read later from the view come from checked bytes.
    scan(m_bytes, maxItems, true);
    m_end = m_bytes.size();
    locate();
}

MessageView::MessageView(const QByteArray& bytes, qsizetype at, qsizetype end) : m_bytes(bytes), m_at(at), m_end(end)
{
    // Used for nested maps whose bytes were already scanned as part of the enclosing message.
    locate();
}

void MessageView::locate()
{
    // On the first pass, member ranges are recorded in place. If any key is not a definite-length
    // text, the map is decoded and re-encoded once and indexed again. The result of the second
    // pass is kept even if some keys are still not texts.
    for (int attempt = 0;; ++attempt) {
        mv::data::CborCursor c(m_bytes.constData() + m_at, m_end - m_at);
        if (!c.isMap() || !c.enterContainer())
            throw ESocketError(QStringLiteral("Mensagem inválida."));
        bool regular = true;
        QByteArray scratch;
        while (c.hasNext()) {
            Member m{-1, -1, 0, 0};
            QByteArrayView key;
            if (c.isString() && c.isLengthKnown()) {
                if (!c.readText(key, scratch))
                    throw ESocketError(QStringLiteral("Mensagem inválida."));
                // The offset is taken from the buffer start, not from m_at, because the view
                // points into m_bytes.
                m.keyAt = key.data() - m_bytes.constData();
                m.keySize = key.size();
            } else {
                regular = false;
                // The key is skipped, so such a member keeps keyAt -1 and keySize 0.
                skipItem(c);
            }
            m.valueAt = m_at + qsizetype(c.currentOffset());
            skipItem(c);
            m.valueEnd = m_at + qsizetype(c.currentOffset());
            m_members.append(m);
        }
        // The map must end exactly at m_end; otherwise the view is refused.
        if (c.lastError() != QCborError::NoError || !c.leaveContainer() || c.currentOffset() != m_end - m_at)
            throw ESocketError(QStringLiteral("Mensagem inválida."));
        if (regular || attempt > 0)
            return;
        // Keys in pieces, or not texts: found as the map finds them, in the map written again.
        m_bytes = encodeMessage(readMap(m_bytes.constData() + m_at, m_end - m_at));
        // The re-encoded buffer holds only this map, so offsets restart at 0.
        m_at = 0;
        m_end = m_bytes.size();
        m_members.clear();
    }
}

const MessageView::Member* MessageView::find(QLatin1StringView key) const
{
    for (const Member& m : m_members) {
        // The match is a byte comparison, so it is case-sensitive; with duplicate keys, the first
        // wins.
        if (m.keySize == key.size() && std::memcmp(m_bytes.constData() + m.keyAt, key.data(), std::size_t(m.keySize)) == 0)
            return &m;
    }
    return nullptr;
}

MessageValue MessageView::value(QLatin1StringView key) const
{
    const Member* m = find(key);
    // For an absent key the range is empty, so every is-test is false and every to-method returns
    // its fallback or an empty value.
    return m ? MessageValue(&m_bytes, m->valueAt, m->valueEnd) : MessageValue(&m_bytes, 0, 0);
}

QCborMap MessageView::toMap() const
{
    // A map without members gives an empty map without decoding.
    if (m_members.isEmpty())
        return {};
    return readMap(m_bytes.constData() + m_at, m_end - m_at);
}

} // namespace mv::net

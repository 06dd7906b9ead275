/*
 * Reads CBOR in place, one head at a time: parse() decodes the head at m_pos into the current item
 * (kind, argument, head size), and every move advances m_pos and parses again. A move is next,
 * skip, entering or leaving a container, or reading a string. A stack of Levels holds what each
 * open container still owes, or has given when it is indefinite, and hasNext() and breaks are
 * judged by it. Strings are read through chunk state that startString opens and the last
 * readStringChunk closes. Every malformed input goes through setError, after which every call
 * fails.
 */
#include "CborCursor.h"

#include <algorithm>

namespace mv::data {

// The top level is parsed at once, so an empty input sets EndOfFile here.
CborCursor::CborCursor(const char* data, qsizetype size) : m_data(data), m_size(size)
{
    // The top level holds one item, like a definite container of one.
    m_levels[0] = Level{1, false, false};
    parse();
}

// Only the first error is kept. Returning false lets callers end with return setError(...).
bool CborCursor::setError(QCborError::Code code)
{
    if (m_error == QCborError::NoError)
        m_error = code;
    m_kind = None;
    m_inString = false;
    return false;
}

// The current item is cleared first, so every early return leaves None. Example: the byte 0x19 is
// major type 0 with info 25, so two argument bytes follow, read big-endian, and the head is 3
// bytes long.
void CborCursor::parse()
{
    m_kind = None;
    m_indefinite = false;
    m_inString = false;
    m_headSize = 0;
    m_value = 0;
    if (m_error != QCborError::NoError)
        return;
    const Level& level = m_levels[std::size_t(m_depth)];
    // The end of a definite container: no byte is read, because what follows belongs to the
    // parent.
    if (!level.indefinite && level.remaining == 0)
        return;
    if (m_pos >= m_size) {
        setError(QCborError::EndOfFile);
        return;
    }
    const auto first = uchar(m_data[m_pos]);
    if (first == 0xff) {
        // In an indefinite map an odd count means a key is still waiting for its value, so a break
        // there is refused.
        if (level.indefinite && !(level.map && level.remaining % 2 == 1)) {
            m_kind = AtBreak;
            m_headSize = 1;
        } else {
            setError(QCborError::UnexpectedBreak);
        }
        return;
    }
    const int major = first >> 5;
    const int info = first & 0x1f;
    quint64 value = 0;
    int headSize = 1;
    if (info < 24) {
        value = quint64(info);
    } else if (info <= 27) {
        const int n = 1 << (info - 24);
        // Info 24 to 27 take 1, 2, 4 or 8 argument bytes, and all of them must lie inside the
        // input.
        if (m_size - m_pos - 1 < n) {
            setError(QCborError::EndOfFile);
            return;
        }
        for (int i = 1; i <= n; ++i)
            value = (value << 8) | uchar(m_data[m_pos + i]);
        headSize += n;
    } else if (info == 31 && major >= 2 && major <= 5) {
        // Info 31 is valid only on strings, arrays and maps, and the argument stays 0. Info 28 to
        // 30, and 31 on any other type, are refused.
        m_indefinite = true;
    } else {
        setError(major == 7 ? QCborError::UnknownType : QCborError::IllegalNumber);
        return;
    }
    // What a definite length promises must fit in what is left: strings byte for byte, array
    // entries and map pairs at one and two bytes at least.
    const auto left = quint64(m_size - m_pos - headSize);
    switch (major) {
    case 0: m_kind = Unsigned; break;
    case 1: m_kind = Negative; break;
    case 2:
    case 3:
        if (!m_indefinite && value > left) {
            setError(QCborError::EndOfFile);
            return;
        }
        m_kind = major == 2 ? Bytes : Text;
        break;
    case 4:
    case 5:
        // Example: with 10 bytes left after the head, an array of 11 entries is refused. A map of
        // 6 pairs needs 12 bytes, so it is refused too.
        if (!m_indefinite && value > (major == 4 ? left : left / 2)) {
            setError(QCborError::EndOfFile);
            return;
        }
        m_kind = major == 4 ? Array : Map;
        break;
    case 6: m_kind = Tag; break;
    default:
        // Info 24 with a value below 32 is refused, since those simple values have their own
        // codes. For 25 to 27, m_value holds the float's bits. Any other info below 20 is a simple
        // value.
        switch (info) {
        case 20: m_kind = False; break;
        case 21: m_kind = True; break;
        case 22: m_kind = Null; break;
        case 23: m_kind = Undefined; break;
        case 24:
            if (value < 32) {
                setError(QCborError::IllegalSimpleType);
                return;
            }
            m_kind = Simple;
            break;
        case 25: m_kind = Half; break;
        case 26: m_kind = Single; break;
        case 27: m_kind = Double; break;
        default: m_kind = Simple; break;
        }
        break;
    }
    m_value = value;
    m_headSize = quint8(headSize);
}

// The container is debited from its parent now, so leaving it only has to step past its end. A
// definite map owes two items per pair, while an indefinite level counts up from zero. The cursor
// then stands on the first entry, on None or on the break.
bool CborCursor::enterContainer()
{
    if (m_error != QCborError::NoError || (m_kind != Array && m_kind != Map))
        return false;
    if (m_depth == MaxDepth)
        return setError(QCborError::NestingTooDeep);
    Level& parent = m_levels[std::size_t(m_depth)];
    parent.indefinite ? ++parent.remaining : --parent.remaining;
    Level& level = m_levels[std::size_t(++m_depth)];
    level.indefinite = m_indefinite;
    level.map = m_kind == Map;
    level.remaining = m_indefinite ? 0 : (m_kind == Map ? 2 * m_value : m_value);
    m_pos += m_headSize;
    parse();
    return m_error == QCborError::NoError;
}

// Allowed only once every entry has been read or skipped.
bool CborCursor::leaveContainer()
{
    if (m_error != QCborError::NoError || m_depth == 0 || hasNext())
        return false;
    if (m_levels[std::size_t(m_depth)].indefinite)
        m_pos += 1; // the break
    --m_depth;
    parse();
    return m_error == QCborError::NoError;
}

// maxRecursion drops by one for each level entered; below zero the walk stops.
bool CborCursor::skip(int maxRecursion)
{
    if (m_error != QCborError::NoError)
        return false;
    if (!hasNext())
        return setError(QCborError::AdvancePastEnd);
    if (maxRecursion < 0)
        return setError(QCborError::NestingTooDeep);
    switch (m_kind) {
    case Array:
    case Map:
        enterContainer();
        while (m_error == QCborError::NoError && hasNext())
            next(maxRecursion - 1);
        if (m_error == QCborError::NoError)
            leaveContainer();
        break;
    case Text:
        // Text is checked even when skipped.
        for (;;) {
            const auto chunk = readString();
            if (chunk.status != QCborStreamReader::Ok)
                break;
        }
        break;
    case Bytes:
        for (;;) {
            // With a length of 0, each chunk is skipped whole and nothing is copied.
            const auto chunk = readStringChunk(nullptr, 0);
            if (chunk.status != QCborStreamReader::Ok)
                break;
        }
        break;
    case Tag: {
        // A tag and the item it tags are one item of the container: on to that item.
        m_pos += m_headSize;
        Level& level = m_levels[std::size_t(m_depth)];
        const quint64 remaining = level.remaining;
        level.remaining = 1; // the tagged item must follow, not a break
        const bool indefinite = level.indefinite;
        level.indefinite = false;
        // The level is made definite with one item left, so an end or a break is refused here. It
        // is restored afterwards, so the tag debits nothing and its item counts for both.
        parse();
        level.indefinite = indefinite;
        level.remaining = remaining;
        break;
    }
    default:
        m_pos += m_headSize;
        consumed();
        break;
    }
    return m_error == QCborError::NoError;
}

// A definite string is a single chunk after the head, and m_pos stays on the head until the string
// ends. An indefinite string steps past its one-byte head to its first chunk.
bool CborCursor::startString()
{
    if (m_error != QCborError::NoError || (m_kind != Text && m_kind != Bytes))
        return setError(QCborError::IllegalType);
    m_inString = true;
    m_stringEnded = false;
    if (!m_indefinite) {
        m_chunkAt = m_pos + m_headSize;
        m_chunkSize = qint64(m_value);
        return true;
    }
    m_pos += 1;
    return nextChunk();
}

bool CborCursor::nextChunk()
{
    // Chunks of an indefinite string are definite strings of its own kind.
    if (m_pos >= m_size)
        return setError(QCborError::EndOfFile);
    const auto first = uchar(m_data[m_pos]);
    if (first == 0xff) {
        m_stringEnded = true;
        return true;
    }
    const int major = first >> 5;
    const int info = first & 0x1f;
    // A chunk of the other string type, or a chunk that is itself indefinite, is refused. m_pos is
    // left on the chunk's head.
    if (major != (m_kind == Text ? 3 : 2) || info == 31)
        return setError(QCborError::IllegalType);
    if (info >= 28)
        return setError(QCborError::IllegalNumber);
    quint64 size = quint64(info);
    int headSize = 1;
    if (info >= 24) {
        const int n = 1 << (info - 24);
        if (m_size - m_pos - 1 < n)
            return setError(QCborError::EndOfFile);
        size = 0;
        for (int i = 1; i <= n; ++i)
            size = (size << 8) | uchar(m_data[m_pos + i]);
        headSize += n;
    }
    if (size > quint64(m_size - m_pos - headSize))
        return setError(QCborError::EndOfFile);
    m_chunkAt = m_pos + headSize;
    m_chunkSize = qint64(size);
    return true;
}

qsizetype CborCursor::currentStringChunkSize()
{
    if (!m_inString && !startString())
        return -1;
    return m_stringEnded ? 0 : qsizetype(m_chunkSize);
}

// Example: a 10-byte chunk with maxlen 4 copies 4 bytes, reports 4 and moves past all 10. The call
// after the last chunk steps past the break of an indefinite string, debits the string from its
// container and returns EndOfString. If the next chunk's head fails to read, the result is not Ok.
QCborStreamReader::StringResult<qsizetype> CborCursor::readStringChunk(char* ptr, qsizetype maxlen)
{
    QCborStreamReader::StringResult<qsizetype> result;
    if (!m_inString && !startString())
        return result;
    if (m_stringEnded) {
        if (m_indefinite)
            m_pos += 1; // the break
        m_inString = false;
        consumed();
        if (m_error == QCborError::NoError)
            result.status = QCborStreamReader::EndOfString;
        return result;
    }
    const qsizetype copied = std::min<qsizetype>(qsizetype(m_chunkSize), std::max<qsizetype>(0, maxlen));
    if (copied > 0)
        std::memcpy(ptr, m_data + m_chunkAt, std::size_t(copied));
    m_pos = m_chunkAt + m_chunkSize;
    // For a definite string the comma expression marks the end and yields false.
    if (m_indefinite ? !nextChunk() : (m_stringEnded = true, false))
        return result;
    result.data = copied;
    result.status = QCborStreamReader::Ok;
    return result;
}

// Gives one chunk per call, as QCborStreamReader does: a definite string gives its data with Ok,
// then EndOfString on the next call. The readStringChunk with no buffer only moves past the chunk,
// and text must pass the UTF-8 check before that.
template <typename Out>
QCborStreamReader::StringResult<Out> CborCursor::readWholeChunk()
{
    QCborStreamReader::StringResult<Out> result;
    const qsizetype size = currentStringChunkSize();
    if (size < 0)
        return result;
    if (m_stringEnded) {
        result.status = readStringChunk(nullptr, 0).status;
        return result;
    }
    const QByteArrayView chunk(m_data + m_chunkAt, size);
    if constexpr (std::is_same_v<Out, QString>) {
        if (!chunk.isValidUtf8()) {
            setError(QCborError::InvalidUtf8String);
            return result;
        }
        result.data = QString::fromUtf8(chunk);
    } else {
        result.data = chunk.toByteArray();
    }
    result.status = readStringChunk(nullptr, 0).status;
    return result;
}

QCborStreamReader::StringResult<QString> CborCursor::readString()
{
    if (m_kind != Text && !m_inString) {
        setError(QCborError::IllegalType);
        return {};
    }
    return readWholeChunk<QString>();
}

QCborStreamReader::StringResult<QByteArray> CborCursor::readByteArray()
{
    if (m_kind != Bytes && !m_inString) {
        setError(QCborError::IllegalType);
        return {};
    }
    return readWholeChunk<QByteArray>();
}

// The view points into scratch and stays valid only while scratch is left alone. Example: chunks
// of 3, 3 and 3 bytes into an empty scratch resize it to 3, then 6, then 12.
bool CborCursor::readTextChunks(QByteArrayView& text, QByteArray& scratch)
{
    if (m_kind != Text && !m_inString)
        return setError(QCborError::IllegalType);
    qsizetype used = 0;
    for (;;) {
        const qsizetype size = currentStringChunkSize();
        if (size < 0)
            return false;
        // Grown by doubling: a string of many small chunks must not cost a copy per chunk.
        if (used + size > scratch.size())
            scratch.resize(std::max(used + size, 2 * scratch.size()));
        const auto chunk = readStringChunk(scratch.data() + used, size);
        if (chunk.status == QCborStreamReader::EndOfString)
            break;
        if (chunk.status != QCborStreamReader::Ok)
            return false;
        // Each chunk is whole UTF-8 of its own: no character spans two chunks.
        if (!QByteArrayView(scratch.constData() + used, chunk.data).isValidUtf8())
            return setError(QCborError::InvalidUtf8String);
        used += chunk.data;
    }
    text = QByteArrayView(scratch.constData(), used);
    return m_error == QCborError::NoError;
}

} // namespace mv::data

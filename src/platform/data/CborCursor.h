#pragma once
// A CBOR reader over bytes in memory with the calls of QCborStreamReader that the packet codec
// uses, and their meaning, at a fraction of their cost: QCborStreamReader's per-item bookkeeping
// outweighs the values of a packet. Internal to the codec. Input is a peer's: anything malformed
// sets lastError() (sticky; the cursor then stands on nothing), lengths beyond the rest of the
// input are refused before anything is read, and nesting is bounded.

#include <QByteArray>
#include <QByteArrayView>
#include <QCborStreamReader>
#include <QString>
#include <QtGlobal>
#include <array>
#include <bit>
#include <cstring>

namespace mv::data {

class CborCursor {
public:
    /// Containers open at once; the codec's own limits stay far below it.
    static constexpr int MaxDepth = 128;

    CborCursor(const char* data, qsizetype size);

    QCborError lastError() const { return {m_error}; }
    /// Where the current item begins (or where the last one ended).
    qint64 currentOffset() const { return m_pos; }

    bool hasNext() const
    {
        if (m_error != QCborError::NoError)
            return false;
        const Level& level = m_levels[std::size_t(m_depth)];
        return level.indefinite ? m_kind != AtBreak : level.remaining > 0;
    }

    bool isUnsignedInteger() const { return m_kind == Unsigned; }
    bool isNegativeInteger() const { return m_kind == Negative; }
    bool isByteArray() const { return m_kind == Bytes; }
    bool isString() const { return m_kind == Text; }
    bool isArray() const { return m_kind == Array; }
    bool isMap() const { return m_kind == Map; }
    bool isTag() const { return m_kind == Tag; }
    bool isSimpleType() const { return m_kind == Simple; }
    bool isBool() const { return m_kind == False || m_kind == True; }
    bool isNull() const { return m_kind == Null; }
    bool isUndefined() const { return m_kind == Undefined; }
    bool isFloat16() const { return m_kind == Half; }
    bool isFloat() const { return m_kind == Single; }
    bool isDouble() const { return m_kind == Double; }
    bool isLengthKnown() const { return !m_indefinite; }

    quint64 toUnsignedInteger() const { return m_value; }
    /// The magnitude, as QCborNegativeInteger: 0 stands for 2^64.
    quint64 toNegativeInteger() const { return m_value + 1; }
    quint64 toTag() const { return m_value; }
    bool toBool() const { return m_kind == True; }
    qfloat16 toFloat16() const
    {
        return std::bit_cast<qfloat16>(quint16(m_value));
    }
    float toFloat() const
    {
        const auto bits = quint32(m_value);
        float result;
        std::memcpy(&result, &bits, sizeof bits);
        return result;
    }
    double toDouble() const
    {
        double result;
        std::memcpy(&result, &m_value, sizeof result);
        return result;
    }
    /// Entries of a definite array, pairs of a definite map, bytes of a definite string.
    quint64 length() const { return m_value; }

    bool enterContainer();
    bool leaveContainer();
    /// Skips the current item; containers at most `maxRecursion` levels deep.
    bool next(int maxRecursion = 10000)
    {
        // Past a value of one head, the common case, without the general walk.
        if (m_kind >= False || m_kind == Unsigned || m_kind == Negative) {
            if (!hasNext() || maxRecursion < 0)
                return skip(maxRecursion);
            m_pos += m_headSize;
            consumed();
            return m_error == QCborError::NoError;
        }
        return skip(maxRecursion);
    }

    /// The size of the next chunk of the string the cursor stands on; 0 after the last one,
    /// -1 on an error.
    qsizetype currentStringChunkSize();
    /// The next chunk into `ptr` (the part beyond `maxlen` is skipped); EndOfString after the
    /// last one, and the cursor moves past the string.
    QCborStreamReader::StringResult<qsizetype> readStringChunk(char* ptr, qsizetype maxlen);
    QCborStreamReader::StringResult<QString> readString();
    QCborStreamReader::StringResult<QByteArray> readByteArray();

    /// The whole text string the cursor stands on, UTF-8 checked, and moves past it: a view into
    /// the input when it is of one piece, otherwise its chunks joined in `scratch`. False on an
    /// error.
    bool readText(QByteArrayView& text, QByteArray& scratch)
    {
        if (m_kind != Text || m_inString || m_indefinite)
            return readTextChunks(text, scratch);
        const char* at = m_data + m_pos + m_headSize;
        const QByteArrayView view(at, qsizetype(m_value));
        if (!view.isValidUtf8())
            return setError(QCborError::InvalidUtf8String);
        m_pos += m_headSize + qint64(m_value);
        consumed();
        text = view;
        return true;
    }

private:
    enum Kind : quint8 {
        None, // nothing here: the end of a definite container, or an error
        AtBreak, // the break that ends an indefinite container
        Unsigned,
        Negative,
        Bytes,
        Text,
        Array,
        Map,
        Tag,
        Simple,
        False,
        True,
        Null,
        Undefined,
        Half,
        Single,
        Double,
    };
    struct Level {
        // Items left in a definite container (keys and values of a map); items read so far in
        // an indefinite one, so that a map's break after a key is refused.
        quint64 remaining = 0;
        bool indefinite = false;
        bool map = false;
    };

    bool setError(QCborError::Code code);
    bool skip(int maxRecursion);
    /// Reads the head at m_pos into the current item.
    void parse();
    /// The current item has been read whole: the container has one item less; on to the next.
    void consumed()
    {
        Level& level = m_levels[std::size_t(m_depth)];
        level.indefinite ? ++level.remaining : --level.remaining;
        parse();
    }
    bool startString();
    bool nextChunk();
    bool readTextChunks(QByteArrayView& text, QByteArray& scratch);
    template <typename Out>
    QCborStreamReader::StringResult<Out> readWholeChunk();

    const char* m_data;
    qint64 m_size;
    qint64 m_pos = 0;
    QCborError::Code m_error = QCborError::NoError;
    Kind m_kind = None;
    bool m_indefinite = false;
    quint8 m_headSize = 0;
    quint64 m_value = 0; // the head's argument: integer, length, tag, simple value or float bits
    // A string being read chunk by chunk.
    bool m_inString = false;
    bool m_stringEnded = false;
    qint64 m_chunkAt = 0;
    qint64 m_chunkSize = 0;
    int m_depth = 0;
    std::array<Level, MaxDepth + 1> m_levels{};
};

} // namespace mv::data

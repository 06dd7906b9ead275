#pragma once
// Messages are CBOR maps (docs/protocol.md, section 3).

#include <QByteArray>
#include <QCborMap>
#include <QVarLengthArray>

namespace mv::net {

/// With headRoom, that many bytes of undefined content come before the message: room for the
/// frame head (FrameCodec::encodeInPlace).
QByteArray encodeMessage(const QCborMap& message, qsizetype headRoom = 0);
/// A request written straight into its CBOR bytes, member by member, for requests sent often
/// (a key navigation's): building a QCborMap and encoding it cost more than the rest of the
/// call. The call puts "id" first (message()).
class RequestBytes {
public:
    void text(QLatin1StringView key, const QString& value);
    void bytes(QLatin1StringView key, const QByteArray& value);
    void integer(QLatin1StringView key, qint64 value);
    void boolean(QLatin1StringView key, bool value);
    /// The whole message, {"id": id, members...}, after headRoom bytes of room.
    QByteArray message(qint64 id, qsizetype headRoom = 0) const;

private:
    void key(QLatin1StringView key);
    int m_members = 0;
    QByteArray m_body;
};

/// A message written straight into its bytes, in order, where every map's size is known when
/// it starts (an answer's): nothing is built first, a packet is copied once. After headRoom
/// bytes of room, as encodeMessage's.
class MessageWriter {
public:
    /// reserve: the bytes the message is expected to take, room excluded.
    explicit MessageWriter(qsizetype headRoom = 0, qsizetype reserve = 0);
    /// A map of `members` key and value pairs; they follow.
    void map(int members);
    void key(QLatin1StringView key);
    void text(const QString& value);
    void bytes(const QByteArray& value);
    void integer(qint64 value);
    void boolean(bool value);
    /// The room and the message.
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

/// Values a message may hold (every item counts: keys, values, tags) before a login and after.
constexpr qint64 MaxLoginMessageItems = 256;
constexpr qint64 MaxMessageItems = 16 * 1024 * 1024;

/// Raises ESocketError("Mensagem inválida.") for bytes that are not one CBOR map, or a
/// container announcing more items than the rest of the bytes can hold; and before building
/// anything, when the message holds more than maxItems values.
QCborMap decodeMessage(const QByteArray& bytes, qint64 maxItems = MaxMessageItems);

class MessageView;

/// One member of a MessageView, still in its CBOR bytes, read with QCborValue's names and
/// meanings; valid while its view lives.
class MessageValue {
public:
    bool isUndefined() const { return m_at == m_end; }
    bool isInteger() const;
    bool isString() const;
    bool isByteArray() const;
    bool isBool() const;
    bool isNull() const;
    qint64 toInteger(qint64 fallback = 0) const;
    bool toBool(bool fallback = false) const;
    QString toString() const;
    QByteArray toByteArray() const;
    /// A map member as a view of its own; an empty view for anything else.
    MessageView toView() const;
    QCborMap toMap() const;

private:
    friend class MessageView;
    MessageValue(const QByteArray* bytes, qsizetype at, qsizetype end) : m_bytes(bytes), m_at(at), m_end(end) {}
    const QByteArray* m_bytes;
    qsizetype m_at;
    qsizetype m_end;
};

/// A message read without building a map, for answers read often (a key lookup's): the
/// message is checked whole as decodeMessage checks it, only its top members are located, and
/// their values stay in the message's bytes until asked for.
class MessageView {
public:
    MessageView() = default;
    /// Raises what decodeMessage raises for the same bytes.
    explicit MessageView(QByteArray message, qint64 maxItems = MaxMessageItems);

    bool isEmpty() const { return m_members.isEmpty(); }
    bool contains(QLatin1StringView key) const { return find(key) != nullptr; }
    /// The member's value; undefined when absent (a repeated key: its first value).
    MessageValue value(QLatin1StringView key) const;
    /// The whole map, as decodeMessage would have returned it.
    QCborMap toMap() const;

private:
    friend class MessageValue;
    struct Member {
        qsizetype keyAt;
        qsizetype keySize; // -1: not a text of one piece, never found by a Latin-1 key
        qsizetype valueAt;
        qsizetype valueEnd;
    };
    /// Locates the members of the map at [at, end) of bytes already checked.
    MessageView(const QByteArray& bytes, qsizetype at, qsizetype end);
    void locate();
    const Member* find(QLatin1StringView key) const;

    QByteArray m_bytes;
    qsizetype m_at = 0;
    qsizetype m_end = 0;
    QVarLengthArray<Member, 8> m_members;
};

} // namespace mv::net

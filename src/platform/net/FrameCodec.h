#pragma once
// Frames on the wire, inside the connection's TLS: u32 big-endian length of the rest, u8 flags,
// payload; the payload is compressed over the threshold (docs/protocol.md, section 2).

#include "ByteStream.h"
#include "FilterSettings.h"

#include <QByteArray>

namespace mv::net {

/// Which side writes the frames of a codec.
enum class Direction : char { ClientToServer = 'C', ServerToClient = 'S' };

class FrameCodec {
public:
    static constexpr quint32 MaxFrame = 256u * 1024u * 1024u;
    /// What a peer that has not logged in yet may send, packed or unpacked.
    static constexpr quint32 MaxLoginFrame = 64u * 1024u;
    enum Flag : quint8 { Compressed = 1 };

    FrameCodec(const FilterSettings& filters, Direction outgoing);

    /// Bytes of the frame head: the length and the flags.
    static constexpr qsizetype HeadRoom = 5;
    /// Raises ENetworkError for a message over MaxFrame, before packing it.
    QByteArray encode(const QByteArray& message) const;
    /// The same for a message written after HeadRoom bytes of room (encodeMessage's headRoom):
    /// a message that goes unpacked becomes the frame in its own buffer, with no copy.
    QByteArray encodeInPlace(QByteArray&& roomAndMessage) const;
    /// Decodes flags + payload (the bytes after the length), unpacking at most maxMessage bytes;
    /// raises ESocketError when refused.
    QByteArray decodeBody(QByteArray body, quint32 maxMessage = MaxFrame) const;
    /// The length field of a frame header; raises ESocketError for 0 or a length over the cap.
    static quint32 bodyLength(const QByteArray& header, quint32 maxLength = MaxFrame);

    /// Reads one frame of at most maxLength bytes, packed and unpacked, and returns its message.
    QByteArray read(ByteStream& in, quint32 maxLength = MaxFrame) const;

    /// The flags byte of a frame (tests look at it).
    static quint8 flagsOf(const QByteArray& frame) { return frame.size() > 4 ? static_cast<quint8>(frame[4]) : 0; }

private:
    int m_compressMoreThan;
};

} // namespace mv::net

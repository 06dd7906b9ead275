#pragma once
// Frames on the wire: u32 big-endian length of the rest, u8 flags, payload; the payload is
// compressed over the threshold, then encrypted (docs/protocol.md, section 2).

#include "ByteStream.h"
#include "FilterSettings.h"
#include "FrameCipher.h"

#include <QByteArray>
#include <array>
#include <memory>
#include <optional>

namespace mv::net {

enum class Direction : char { ClientToServer = 'C', ServerToClient = 'S' };

class FrameCodec {
public:
    static constexpr quint32 MaxFrame = 256u * 1024u * 1024u;
    /// What a peer that has not logged in yet may send.
    static constexpr quint32 MaxLoginFrame = 64u * 1024u;
    enum Flag : quint8 { Compressed = 1, Encrypted = 2 };

    /// `outgoing` is the direction of the frames this side writes; it reads the other one.
    FrameCodec(const FilterSettings& filters, Direction outgoing);

    QByteArray encode(const QByteArray& message) const;
    /// Decodes flags + payload (the bytes after the length); raises ESocketError when refused.
    QByteArray decodeBody(const QByteArray& body) const;
    /// The length field of a frame header; raises ESocketError for 0 or a length over the cap.
    static quint32 bodyLength(const QByteArray& header, quint32 maxLength = MaxFrame);

    /// Reads one frame of at most maxLength bytes and returns its message.
    QByteArray read(ByteStream& in, quint32 maxLength = MaxFrame) const;

    /// The flags byte of a frame (tests look at it).
    static quint8 flagsOf(const QByteArray& frame) { return frame.size() > 4 ? static_cast<quint8>(frame[4]) : 0; }

private:
    static std::array<char, 5> aad(Direction dir, quint8 flags);

    int m_compressMoreThan;
    std::shared_ptr<const FrameCipher> m_cipher;
    Direction m_out;
    Direction m_in;
};

} // namespace mv::net

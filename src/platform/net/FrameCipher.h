#pragma once
// The authenticated cipher behind the "PC1" filter: ChaCha20-Poly1305 with a key derived from
// the transport key by HKDF-SHA256 and a random 96-bit nonce per frame.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace mv::net {

class FrameCipher {
public:
    /// Derives the frame key; the transport key itself is not kept.
    explicit FrameCipher(const QString& transportKey);

    /// nonce || ciphertext || tag, authenticating `aad` too, after `headroom` bytes left for the
    /// caller (a frame's header).
    QByteArray seal(QByteArrayView plain, QByteArrayView aad, qsizetype headroom = 0) const;
    /// Raises ESocketError when the payload is malformed or fails authentication.
    QByteArray open(QByteArrayView sealed, QByteArrayView aad) const;

    static constexpr int NonceSize = 12;
    static constexpr int TagSize = 16;

private:
    QByteArray m_key;
    quint64 m_id; // names this key to the per-thread contexts that hold it

};

} // namespace mv::net

#pragma once
// The authenticated cipher behind the "PC1" filter: ChaCha20-Poly1305 with a key derived from
// the transport key by HKDF-SHA256 and a random 96-bit nonce per frame.

#include <QByteArray>
#include <QString>

namespace mv::net {

class FrameCipher {
public:
    /// Derives the frame key; the transport key itself is not kept.
    explicit FrameCipher(const QString& transportKey);

    /// nonce || ciphertext || tag, authenticating `aad` too.
    QByteArray seal(const QByteArray& plain, const QByteArray& aad) const;
    /// Raises ESocketError when the payload is malformed or fails authentication.
    QByteArray open(const QByteArray& sealed, const QByteArray& aad) const;

    static constexpr int NonceSize = 12;
    static constexpr int TagSize = 16;

private:
    QByteArray m_key;
};

} // namespace mv::net

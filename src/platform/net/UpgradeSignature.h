#pragma once
// The signature of a published upgrade: an Ed25519 signature over a short text that names the
// file, the channel, the build and the archive's SHA-256. The client and the publishing tool build
// that text here, so the two can never disagree on it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace mv {

class UpgradeSignature {
public:
    /// "ZM-UPGRADE/1\n" + file name + "\n" + channel + "\n" + build + "\n" + hex SHA-256 + "\n".
    static QByteArray signedText(const QString& fileName, const QString& channel, int build, QByteArrayView archive);
    /// Lower-case hex SHA-256.
    static QByteArray sha256Hex(QByteArrayView data);
    /// The 32 bytes of a base64 public key, or empty when the text is no such key.
    static QByteArray decodePublicKey(const QString& base64);
    /// Whether signatureBase64 (surrounding blanks ignored) is a valid signature of text under
    /// the 32-byte publicKey.
    static bool verify(const QByteArray& publicKey, const QByteArray& text, const QByteArray& signatureBase64);
    /// The base64 signature of text under a PEM private key; mv::Exception when the key is unusable.
    static QByteArray sign(const QByteArray& privateKeyPem, const QByteArray& text);
    /// The base64 public key of a PEM private key; mv::Exception when the key is unusable.
    static QString publicKeyOf(const QByteArray& privateKeyPem);
};

} // namespace mv

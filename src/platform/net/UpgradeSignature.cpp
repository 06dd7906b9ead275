/*
 * Builds the text an upgrade is signed over, signs it with an Ed25519 private key read from PEM,
 * and verifies a base64 signature against a raw 32-byte public key. The publishing side calls
 * publicKeyOf and sign; the client calls decodePublicKey, signedText and verify, so both build the
 * same text from the file name, channel, build and archive hash. Signing failures raise
 * mv::Exception, while verification only answers false.
 */
#include "UpgradeSignature.h"

#include "Exceptions.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace mv {

namespace {

// Raw Ed25519 sizes: a public key is 32 bytes and a signature 64 bytes.
constexpr int kKeySize = 32;
constexpr int kSignatureSize = 64;

struct PKeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Parses a PEM private key with no passphrase callback and refuses any key type other than
// Ed25519.
PKey readPrivateKey(const QByteArray& pem)
{
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    if (!bio)
        throw Exception(QStringLiteral("Sem memória para ler a chave privada."));
    PKey key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
    // The BIO is freed before the type check, so the throw below leaves nothing behind; the key
    // itself is held by PKey.
    BIO_free(bio);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw Exception(QStringLiteral("A chave privada não é uma chave Ed25519 em PEM."));
    return key;
}

} // namespace

QByteArray UpgradeSignature::signedText(const QString& fileName, const QString& channel, int build,
                                        QByteArrayView archive)
{
    // For example, file "setup.zip", channel "stable" and build 42 give the lines ZM-UPGRADE/1,
    // setup.zip, stable, 42 and the archive's 64-character hash, each ended by a newline.
    return QByteArrayLiteral("ZM-UPGRADE/1\n") + fileName.toUtf8() + '\n' + channel.toUtf8() + '\n'
           + QByteArray::number(build) + '\n' + sha256Hex(archive) + '\n';
}

QByteArray UpgradeSignature::sha256Hex(QByteArrayView data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), static_cast<size_t>(data.size()), digest, &size, EVP_sha256(), nullptr) != 1)
        throw Exception(QStringLiteral("Falha ao calcular o SHA-256."));
    // A SHA-256 digest is 32 bytes, so the result is 64 lower-case hex characters.
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex();
}

QByteArray UpgradeSignature::decodePublicKey(const QString& base64)
{
    // Any base64 error aborts decoding; a valid text of the wrong length, say a 33-byte key, is
    // also answered with an empty array.
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kKeySize)
        return {};
    return decoded.decoded;
}

bool UpgradeSignature::verify(const QByteArray& publicKey, const QByteArray& text, const QByteArray& signatureBase64)
{
    // Every unusable key or signature answers false rather than raising.
    if (publicKey.size() != kKeySize)
        return false;
    const auto signature = QByteArray::fromBase64Encoding(signatureBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != kSignatureSize)
        return false;
    PKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                         reinterpret_cast<const unsigned char*>(publicKey.constData()), kKeySize));
    MdCtx ctx(EVP_MD_CTX_new());
    // Ed25519 signs and verifies in one shot, so no digest is named and no update calls are made.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.decoded.constData()),
                            kSignatureSize, reinterpret_cast<const unsigned char*>(text.constData()),
                            static_cast<size_t>(text.size()))
           == 1;
}

QByteArray UpgradeSignature::sign(const QByteArray& privateKeyPem, const QByteArray& text)
{
    const PKey key = readPrivateKey(privateKeyPem);
    MdCtx ctx(EVP_MD_CTX_new());
    unsigned char signature[kSignatureSize];
    size_t size = sizeof signature;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(text.constData()),
                          static_cast<size_t>(text.size()))
               != 1)
        throw Exception(QStringLiteral("Falha ao assinar a atualização."));
    // 64 signature bytes become an 88-character base64 text, the form verify expects.
    return QByteArray(reinterpret_cast<const char*>(signature), static_cast<qsizetype>(size)).toBase64();
}

QString UpgradeSignature::publicKeyOf(const QByteArray& privateKeyPem)
{
    const PKey key = readPrivateKey(privateKeyPem);
    unsigned char raw[kKeySize];
    size_t size = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key.get(), raw, &size) != 1 || size != kKeySize)
        throw Exception(QStringLiteral("Falha ao ler a chave pública."));
    // 32 key bytes become a 44-character base64 text, which decodePublicKey turns back into the
    // same bytes.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), kKeySize).toBase64());
}

} // namespace mv

/*
 * Seals and opens frames with ChaCha20-Poly1305 under a 32-byte key that the constructor derives
 * from the transport key with HKDF-SHA256. Each thread keeps one context for sealing and one for
 * opening. A context is keyed again only when a different FrameCipher uses it, which is told apart
 * by a process-wide id. Nonces come from a per-thread pool of random bytes. Any failure resets the
 * context's id, so the next call keys it afresh.
 */
#include "FrameCipher.h"

#include "Exceptions.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

namespace mv::net {
namespace {

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};

// Fetched once: an implicit fetch on every frame costs more than sealing a small frame.
const EVP_CIPHER* aead()
{
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    // The legacy getter is used when the fetch found no implementation.
    return cipher ? cipher : EVP_chacha20_poly1305();
}

const unsigned char* bytes(QByteArrayView b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

/// A fresh nonce from the system's generator. Drawn in blocks: a call per 12 bytes costs more
/// than sealing a small frame. Every byte is used once.
bool drawNonce(unsigned char* out)
{
    thread_local unsigned char pool[FrameCipher::NonceSize * 64];
    thread_local std::size_t left = 0;
    // The pool holds 64 nonces and is refilled only when fewer than 12 bytes remain.
    if (left < std::size_t(FrameCipher::NonceSize)) {
        if (RAND_bytes(pool, int(sizeof pool)) != 1)
            return false;
        left = sizeof pool;
    }
    left -= FrameCipher::NonceSize;
    // Nonces are taken from the end of the pool, and each is wiped from it once copied out.
    std::memcpy(out, pool + left, FrameCipher::NonceSize);
    OPENSSL_cleanse(pool + left, FrameCipher::NonceSize);
    return true;
}

/// A context per thread and direction, keyed once per key; a frame then only sets its nonce.
struct KeyedContext {
    CipherCtx ctx{EVP_CIPHER_CTX_new()};
    quint64 keyId = 0;

    bool begin(bool encrypt, quint64 id, const QByteArray& key, const unsigned char* nonce)
    {
        if (!ctx)
            return false;
        if (keyId != id) {
            // Cleared first, so a failed keying leaves the context marked as holding no key.
            keyId = 0;
            if (EVP_CipherInit_ex(ctx.get(), aead(), nullptr, bytes(key), nullptr, encrypt ? 1 : 0) != 1)
                return false;
            keyId = id;
        }
        return EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, nullptr, nonce, encrypt ? 1 : 0) == 1;
    }
};

// Starts at 1 because 0 marks a context that holds no key.
std::atomic<quint64> nextKeyId{1};

} // namespace

// Each instance gets its own id, even when two share a transport key, so a context is keyed again
// whenever it switches between them.
FrameCipher::FrameCipher(const QString& transportKey) : m_id(nextKeyId++)
{
    static const QByteArray salt("zm-wire-pc1");
    static const QByteArray info("frame key v1");
    const QByteArray ikm = transportKey.toUtf8();
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    m_key.resize(32);
    std::size_t len = 32;
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) <= 0
        || EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), bytes(salt), static_cast<int>(salt.size())) <= 0
        || EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), bytes(ikm), static_cast<int>(ikm.size())) <= 0
        || EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), bytes(info), static_cast<int>(info.size())) <= 0
        || EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(m_key.data()), &len) <= 0 || len != 32)
        throw ENetworkError(QStringLiteral("Falha ao preparar a criptografia da conexão."));
}

QByteArray FrameCipher::seal(QByteArrayView plain, QByteArrayView aad, qsizetype headroom) const
{
    // The layout is headroom, a 12-byte nonce, ciphertext as long as the plaintext, then a 16-byte
    // tag; 100 plaintext bytes with 8 bytes of headroom make 136.
    QByteArray out(headroom + NonceSize + plain.size() + TagSize, Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data()) + headroom;
    if (!drawNonce(o))
        throw ENetworkError(QStringLiteral("Falha ao gerar o nonce da mensagem."));
    thread_local KeyedContext sealing;
    EVP_CIPHER_CTX* const c = sealing.ctx.get();
    int len = 0;
    int total = 0;
    // The first update, with a null output, feeds only the associated data.
    bool ok = sealing.begin(true, m_id, m_key, o)
              && EVP_EncryptUpdate(c, nullptr, &len, bytes(aad), static_cast<int>(aad.size())) == 1
              && EVP_EncryptUpdate(c, o + NonceSize, &len, bytes(plain), static_cast<int>(plain.size())) == 1;
    total = len;
    // The tag is placed plain.size() bytes past the nonce, because the ciphertext is exactly as
    // long as the plaintext.
    ok = ok && EVP_EncryptFinal_ex(c, o + NonceSize + total, &len) == 1
         && EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, TagSize, o + NonceSize + plain.size()) == 1;
    if (!ok) {
        sealing.keyId = 0; // set up afresh next time
        throw ENetworkError(QStringLiteral("Falha ao cifrar a mensagem."));
    }
    return out;
}

QByteArray FrameCipher::open(QByteArrayView sealed, QByteArrayView aad) const
{
    // Anything shorter than 28 bytes cannot hold both a nonce and a tag.
    if (sealed.size() < NonceSize + TagSize)
        throw ESocketError(QStringLiteral("Mensagem cifrada inválida."));
    const int n = static_cast<int>(sealed.size()) - NonceSize - TagSize;
    QByteArray out(n, Qt::Uninitialized);
    const auto* s = bytes(sealed);
    thread_local KeyedContext opening;
    EVP_CIPHER_CTX* const c = opening.ctx.get();
    int len = 0;
    unsigned char tag[TagSize];
    // The tag is copied out because the control call takes a writable pointer.
    std::memcpy(tag, s + NonceSize + n, TagSize);
    bool ok = opening.begin(false, m_id, m_key, s)
              && EVP_DecryptUpdate(c, nullptr, &len, bytes(aad), static_cast<int>(aad.size())) == 1
              && EVP_DecryptUpdate(c, reinterpret_cast<unsigned char*>(out.data()), &len, s + NonceSize, n) == 1
              && EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_SET_TAG, TagSize, tag) == 1;
    const int done = len;
    // Final checks the tag; a mismatch fails here and no plaintext is returned.
    ok = ok && EVP_DecryptFinal_ex(c, reinterpret_cast<unsigned char*>(out.data()) + done, &len) == 1;
    if (!ok) {
        opening.keyId = 0;
        throw ESocketError(QStringLiteral("Mensagem recusada: falha de autenticação da criptografia."));
    }
    return out;
}

} // namespace mv::net

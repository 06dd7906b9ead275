#include "FrameCipher.h"

#include "Exceptions.h"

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
    return cipher ? cipher : EVP_chacha20_poly1305();
}

const unsigned char* bytes(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

} // namespace

FrameCipher::FrameCipher(const QString& transportKey)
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

QByteArray FrameCipher::seal(const QByteArray& plain, const QByteArray& aad) const
{
    QByteArray out(NonceSize + plain.size() + TagSize, Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (RAND_bytes(o, NonceSize) != 1)
        throw ENetworkError(QStringLiteral("Falha ao gerar o nonce da mensagem."));
    // One context per thread, set up again with the key and nonce for every frame.
    thread_local CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int total = 0;
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), aead(), nullptr, bytes(m_key), o) == 1
              && EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aad), static_cast<int>(aad.size())) == 1
              && EVP_EncryptUpdate(ctx.get(), o + NonceSize, &len, bytes(plain), static_cast<int>(plain.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), o + NonceSize + total, &len) == 1
         && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, TagSize, o + NonceSize + plain.size()) == 1;
    if (!ok)
        throw ENetworkError(QStringLiteral("Falha ao cifrar a mensagem."));
    return out;
}

QByteArray FrameCipher::open(const QByteArray& sealed, const QByteArray& aad) const
{
    if (sealed.size() < NonceSize + TagSize)
        throw ESocketError(QStringLiteral("Mensagem cifrada inválida."));
    const int n = static_cast<int>(sealed.size()) - NonceSize - TagSize;
    QByteArray out(n, Qt::Uninitialized);
    const auto* s = bytes(sealed);
    thread_local CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    QByteArray tag = sealed.right(TagSize);
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), aead(), nullptr, bytes(m_key), s) == 1
              && EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), static_cast<int>(aad.size())) == 1
              && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len, s + NonceSize, n) == 1
              && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, TagSize, tag.data()) == 1;
    const int done = len;
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + done, &len) == 1;
    if (!ok)
        throw ESocketError(QStringLiteral("Mensagem recusada: falha de autenticação da criptografia."));
    return out;
}

} // namespace mv::net

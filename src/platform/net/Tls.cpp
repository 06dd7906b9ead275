/*
 * OpenSSL plumbing for both ends of the connection, TLS 1.3 only: client contexts shared per CA
 * file, a server context built from a certificate and key, and a socket BIO. The BIO writes with
 * MSG_NOSIGNAL and blocks only on reads made through readWaiting. A client connection comes from
 * newConnection, gets its socket from attachSocket, and after the handshake goes through
 * checkServer, which checks the CA chain, the pinned SHA-256 fingerprint, or both. Resumable
 * client sessions live in a process-wide map keyed by host, port and trust. OpenSSL's new-session
 * callback fills that map, and forgetSessions empties it. The file also creates self-signed
 * certificates, derives the transport-key proof and rates a key's strength.
 */
#include "Tls.h"

#include "SystemErrorText.h"

#include "Exceptions.h"

#include <QFile>
#include <QHostAddress>
#include <cmath>
#include <cerrno>
#include <sys/socket.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <string>
#include <unistd.h>

namespace mv::net {
namespace {

// Exporter label used by transportProof. Both ends must pass the same bytes, without the
// terminating NUL, or their proofs differ.
constexpr char kExporterLabel[] = "EXPORTER-zm-pc1";

// Takes the oldest queued error and clears the rest, so a later failure is not reported with a
// stale reason. An empty queue yields code 0 and the generic TLS text.
QString opensslError()
{
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    return tlsErrorText(e);
}

// Joins uppercase hex pairs with colons: bytes 0x0a, 0xff give "0A:FF". The 32 bytes of a SHA-256
// give 95 characters.
QString hexWithColons(const unsigned char* d, unsigned n)
{
    QString out;
    for (unsigned i = 0; i < n; ++i) {
        if (i)
            out += QLatin1Char(':');
        out += QStringLiteral("%1").arg(d[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// SHA-256 of the certificate, 32 bytes long. A null certificate or a failed digest gives an empty
// array, which every caller rejects by its size.
QByteArray digestOf(X509* cert)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (!cert || X509_digest(cert, EVP_sha256(), md, &n) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(md), int(n));
}

// Client and server contexts both go through this, so neither side can negotiate anything below or
// above TLS 1.3.
void commonOptions(SSL_CTX* ctx)
{
    SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
    // Frames carry their own lengths, so an end without close_notify truncates nothing unseen.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    // With partial writes, SSL_write may return after sending only part of the buffer. A retry may
    // then pass the rest from a different address.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // A record's head and body in one read, not two.
    SSL_CTX_set_read_ahead(ctx, 1);
}

// Whether this thread's TLS read may wait in the kernel (readWaiting); otherwise every read
// and write returns at once and the caller polls.
thread_local bool t_readMayWait = false;

// OpenSSL's socket BIO writes with write(): a peer gone would raise SIGPIPE. This one sends with
// MSG_NOSIGNAL, and both directions return at once on the blocking socket unless a read is
// allowed to wait; it is the socket BIO otherwise.
int sendWithoutSignal(BIO* bio, const char* data, int length)
{
    int fd = -1;
    BIO_get_fd(bio, &fd);
    errno = 0;
    const ssize_t n = ::send(fd, data, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    BIO_clear_retry_flags(bio);
    // These three errno values are marked as retryable, so SSL_write reports SSL_ERROR_WANT_WRITE
    // instead of a failure and the caller can poll.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return int(n);
}

int receiveOrWait(BIO* bio, char* data, int length)
{
    int fd = -1;
    BIO_get_fd(bio, &fd);
    errno = 0;
    // MSG_DONTWAIT applies unless readWaiting's flag is set. Handshake reads and any other
    // SSL_read therefore return WANT_READ when no data is waiting.
    const ssize_t n = ::recv(fd, data, size_t(length), t_readMayWait ? 0 : MSG_DONTWAIT);
    BIO_clear_retry_flags(bio);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    else if (n == 0)
        BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    return int(n);
}

// Built once on first use and kept for the life of the process. Only read and write are replaced.
// Ctrl, create and destroy come from the stock socket BIO, which is what makes BIO_set_fd,
// BIO_get_fd and BIO_NOCLOSE work on it.
BIO_METHOD* socketMethod()
{
    static BIO_METHOD* const method = [] {
        const BIO_METHOD* plain = BIO_s_socket();
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "zm socket");
        BIO_meth_set_write(m, sendWithoutSignal);
        BIO_meth_set_read(m, receiveOrWait);
        BIO_meth_set_puts(m, BIO_meth_get_puts(plain));
        BIO_meth_set_ctrl(m, BIO_meth_get_ctrl(plain));
        BIO_meth_set_create(m, BIO_meth_get_create(plain));
        BIO_meth_set_destroy(m, BIO_meth_get_destroy(plain));
        return m;
    }();
    return method;
}

// Client sessions to resume, by server and trust.
std::mutex g_sessionMutex;
// The map owns its sessions: each one is freed when onNewSession replaces it or when
// forgetSessions runs.
std::map<std::string, SSL_SESSION*> g_sessions;

// The ex_data free callback. It deletes the key string that newConnection attaches when the SSL
// object is freed.
void freeKey(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*)
{
    delete static_cast<std::string*>(ptr);
}

// Allocated once with freeKey as its free function, so each SSL's key string is freed along with
// it.
int keyIndex()
{
    static const int index = [] {
        return SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, freeKey);
    }();
    return index;
}

// OpenSSL calls this for each new client session, including TLS 1.3 tickets that arrive after the
// handshake. Returning 1 hands OpenSSL's reference over to the map. Returning 0 for an SSL without
// a key leaves the session with OpenSSL. A newer session for the same key frees the older one, so
// at most one session is kept per key.
int onNewSession(SSL* ssl, SSL_SESSION* session)
{
    const auto* key = static_cast<const std::string*>(SSL_get_ex_data(ssl, keyIndex()));
    if (!key)
        return 0;
    std::lock_guard lock(g_sessionMutex);
    SSL_SESSION*& slot = g_sessions[*key];
    if (slot)
        SSL_SESSION_free(slot);
    slot = session;
    return 1; // the session is ours now
}

// Example: host "db", port 5432, a valid pinned fingerprint and no CA file give "db:5432|<64
// lowercase hex>|". A session is offered again only under the same host, port, fingerprint and CA
// file.
std::string sessionKey(const QString& host, quint16 port, const TlsTrust& trust)
{
    const QString key = host + QLatin1Char(':') + QString::number(port) + QLatin1Char('|')
                        + QString::fromLatin1(TlsTrust::fingerprintBytes(trust.fingerprint).toHex()) + QLatin1Char('|')
                        + trust.caFile;
    return key.toStdString();
}

bool writePrivateFile(const QString& path, const QByteArray& bytes, mode_t mode)
{
    // The bytes are written to a ".tmp" sibling and then renamed over the path, so the path holds
    // either the old file or the complete new one. A leftover temporary is removed first because
    // O_EXCL would refuse it. The mode applies at creation, before any byte is written, and is
    // subject to the umask.
    const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".tmp"));
    ::unlink(tmp.constData());
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    // write() may write fewer bytes than asked, so the loop continues from where it stopped. A
    // zero or failed write closes and removes the temporary.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.constData());
            return false;
        }
        p += n;
        left -= n;
    }
    // fsync comes before rename, so the name points only at contents already flushed.
    const bool ok = ::fsync(fd) == 0 && ::close(fd) == 0;
    return ok && ::rename(tmp.constData(), QFile::encodeName(path).constData()) == 0;
}

// Copies the memory BIO's bytes, so the result stays valid after the BIO is freed.
QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(n));
}

} // namespace

// Unset variables give empty strings, which mean no fingerprint pin and no CA file.
TlsTrust TlsTrust::fromEnvironment()
{
    return TlsTrust{qEnvironmentVariable("ZM_SERVER_FINGERPRINT"), qEnvironmentVariable("ZM_SERVER_CA_FILE")};
}

// Accepts surrounding blanks, an optional "sha256:" prefix in any case, and colons between byte
// pairs. Whatever is left must be exactly 64 hex digits, which gives 32 bytes. Anything else gives
// an empty array, which checkServer treats as a mismatch.
QByteArray TlsTrust::fingerprintBytes(const QString& text)
{
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1String("sha256:"), Qt::CaseInsensitive))
        hex = hex.mid(7);
    hex.remove(QLatin1Char(':'));
    if (hex.size() != 64)
        return {};
    for (const QChar c : hex) {
        // Non-ASCII characters are mapped to 'x', which is not a hex digit, so they are rejected.
        if (!std::isxdigit(c.unicode() < 128 ? c.toLatin1() : 'x'))
            return {};
    }
    return QByteArray::fromHex(hex.toLatin1());
}

// Contexts are keyed by the trimmed CA file only, because the fingerprint is checked per
// connection in checkServer. Each context is created on first use and kept for the process, so the
// returned reference stays valid. If the constructor throws, the slot stays empty and the next
// call tries again.
TlsClientContext& TlsClientContext::forTrust(const TlsTrust& trust)
{
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<TlsClientContext>> contexts;
    std::lock_guard lock(mutex);
    std::unique_ptr<TlsClientContext>& slot = contexts[trust.caFile.trimmed()];
    if (!slot)
        slot.reset(new TlsClientContext(trust.caFile.trimmed()));
    return *slot;
}

TlsClientContext::TlsClientContext(const QString& caFile)
{
    m_ctx = SSL_CTX_new(TLS_client_method());
    if (!m_ctx)
        throw ENetworkError(QStringLiteral("Falha ao preparar o TLS: %1").arg(opensslError()));
    commonOptions(m_ctx);
    // OpenSSL keeps no client sessions of its own. Each new session reaches onNewSession, which
    // files it in g_sessions for newConnection to offer.
    SSL_CTX_set_session_cache_mode(m_ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(m_ctx, onNewSession);
    if (!caFile.isEmpty()) {
        if (SSL_CTX_load_verify_locations(m_ctx, QFile::encodeName(caFile).constData(), nullptr) != 1) {
            const QString why = opensslError();
            SSL_CTX_free(m_ctx);
            m_ctx = nullptr;
            throw ENetworkError(QStringLiteral("Não foi possível ler o arquivo de CA %1: %2").arg(caFile, why));
        }
        // With a CA file, SSL_VERIFY_PEER makes a chain that fails verification abort the
        // handshake. checkServer checks the result again afterwards.
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
    } else {
        // The certificate is judged by its fingerprint once the handshake is done.
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_NONE, nullptr);
    }
}

TlsClientContext::~TlsClientContext()
{
    SSL_CTX_free(m_ctx);
}

// Server name indication is sent only for host names, because IP literals are not allowed as SNI.
// Host-name or IP matching is switched on only when a CA file is set. The caller owns the returned
// SSL.
SSL* TlsClientContext::newConnection(const QString& host, quint16 port, const TlsTrust& trust) const
{
    SSL* ssl = SSL_new(m_ctx);
    if (!ssl)
        throw ENetworkError(QStringLiteral("Falha ao preparar o TLS: %1").arg(opensslError()));
    const QByteArray name = host.toUtf8();
    const QHostAddress ip(host);
    if (ip.isNull())
        SSL_set_tlsext_host_name(ssl, name.constData());
    if (!trust.caFile.trimmed().isEmpty()) {
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
        if (ip.isNull())
            X509_VERIFY_PARAM_set1_host(param, name.constData(), size_t(name.size()));
        else
            X509_VERIFY_PARAM_set1_ip_asc(param, name.constData());
    }
    // The lookup and SSL_set_session stay under the lock, so onNewSession on another thread cannot
    // free the cached session in between; SSL_set_session takes its own reference. A session that
    // is no longer resumable is not offered, and a full handshake follows.
    const std::string key = sessionKey(host, port, trust);
    SSL_set_ex_data(ssl, keyIndex(), new std::string(key));
    std::lock_guard lock(g_sessionMutex);
    const auto it = g_sessions.find(key);
    if (it != g_sessions.end() && SSL_SESSION_is_resumable(it->second))
        SSL_set_session(ssl, it->second);
    return ssl;
}

// Runs after the handshake. With a CA file, the chain result must be X509_V_OK. With a
// fingerprint, the peer certificate's SHA-256 must equal it byte for byte, compared with
// CRYPTO_memcmp. Both checks apply when both are set. A fingerprint that does not parse, or a
// missing peer certificate, is refused just like a wrong one.
void TlsClientContext::checkServer(SSL* ssl, const TlsTrust& trust)
{
    const QString refused = QStringLiteral("Servidor recusado: o certificado apresentado não é o do servidor "
                                           "configurado. Verifique o endereço e a impressão digital do certificado.");
    if (!trust.caFile.trimmed().isEmpty() && SSL_get_verify_result(ssl) != X509_V_OK)
        throw ESocketError(refused);
    if (!trust.fingerprint.trimmed().isEmpty()) {
        const QByteArray want = TlsTrust::fingerprintBytes(trust.fingerprint);
        const QByteArray got = digestOf(SSL_get0_peer_certificate(ssl));
        if (want.size() != 32 || got.size() != 32 || CRYPTO_memcmp(want.constData(), got.constData(), 32) != 0)
            throw ESocketError(refused);
    }
}

// Frees every cached session, so the next connection to any server does a full handshake.
void TlsClientContext::forgetSessions()
{
    std::lock_guard lock(g_sessionMutex);
    for (auto& [key, session] : g_sessions)
        SSL_SESSION_free(session);
    g_sessions.clear();
}

TlsServerContext::TlsServerContext(const QString& certificateFile, const QString& privateKeyFile)
{
    if (certificateFile.trimmed().isEmpty() || privateKeyFile.trimmed().isEmpty())
        throw Exception(QStringLiteral("Certificado TLS do servidor não configurado (certificateFile e privateKeyFile)."));
    m_ctx = SSL_CTX_new(TLS_server_method());
    if (!m_ctx)
        throw Exception(QStringLiteral("Falha ao preparar o TLS: %1").arg(opensslError()));
    commonOptions(m_ctx);
    // Early data is refused in both directions, and each handshake issues one session ticket.
    SSL_CTX_set_max_early_data(m_ctx, 0);
    SSL_CTX_set_recv_max_early_data(m_ctx, 0);
    SSL_CTX_set_num_tickets(m_ctx, 1);
    // The context ID is the literal's bytes without the terminating NUL, hence sizeof minus 1.
    static const unsigned char sid[] = "zm-server";
    SSL_CTX_set_session_id_context(m_ctx, sid, sizeof sid - 1);
    // The key must be PEM and must match the certificate. On any failure, the context is freed and
    // the Exception names both files.
    if (SSL_CTX_use_certificate_chain_file(m_ctx, QFile::encodeName(certificateFile).constData()) != 1
        || SSL_CTX_use_PrivateKey_file(m_ctx, QFile::encodeName(privateKeyFile).constData(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_check_private_key(m_ctx) != 1) {
        const QString why = opensslError();
        SSL_CTX_free(m_ctx);
        m_ctx = nullptr;
        throw Exception(QStringLiteral("Não foi possível usar o certificado %1 e a chave %2: %3")
                            .arg(certificateFile, privateKeyFile, why));
    }
    // Read back from the same file, in the colon form that fingerprintBytes accepts.
    m_fingerprint = certificateFingerprint(certificateFile);
}

TlsServerContext::~TlsServerContext()
{
    SSL_CTX_free(m_ctx);
}

SSL* TlsServerContext::newConnection() const
{
    SSL* ssl = SSL_new(m_ctx);
    if (!ssl)
        throw ENetworkError(QStringLiteral("Falha ao preparar o TLS: %1").arg(opensslError()));
    return ssl;
}

// Being thread-local, the flag affects only this thread, and only for this one SSL_read. Every
// other read stays non-blocking.
int readWaiting(SSL* ssl, void* into, int size)
{
    t_readMayWait = true;
    const int r = SSL_read(ssl, into, size);
    t_readMayWait = false;
    return r;
}

// Read and write share one BIO, and SSL_set_bio makes the SSL its owner. BIO_NOCLOSE leaves the
// descriptor open when the SSL is freed, so the caller still has to close it. Returns false only
// when the BIO cannot be allocated.
bool attachSocket(SSL* ssl, int fd)
{
    BIO* bio = BIO_new(socketMethod());
    if (!bio)
        return false;
    BIO_set_fd(bio, fd, BIO_NOCLOSE);
    SSL_set_bio(ssl, bio, bio);
    return true;
}

// Uses the first PEM certificate in the file. A file that cannot be read, or that holds no
// certificate, raises an Exception. The result is the 95-character colon form of the certificate's
// SHA-256.
QString certificateFingerprint(const QString& pemFile)
{
    QFile f(pemFile);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler o certificado %1.").arg(pemFile));
    const QByteArray pem = f.readAll();
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509* cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    const QByteArray d = digestOf(cert);
    X509_free(cert);
    if (d.size() != 32)
        throw Exception(QStringLiteral("O arquivo %1 não contém um certificado.").arg(pemFile));
    return hexWithColons(reinterpret_cast<const unsigned char*>(d.constData()), 32);
}

void makeSelfSignedCertificate(const QString& certificateFile, const QString& privateKeyFile,
                               const QString& commonName)
{
    // Generates a P-256 key. Each later step runs only while ok holds, and every object is freed
    // once at the end, whichever step failed.
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* cert = X509_new();
    BIO* keyBio = BIO_new(BIO_s_mem());
    BIO* certBio = BIO_new(BIO_s_mem());
    bool ok = key && cert && keyBio && certBio;
    if (ok) {
        unsigned char serial[16];
        ok = RAND_bytes(serial, sizeof serial) == 1;
        // Clearing the top bit keeps the 16-byte serial positive as an ASN.1 INTEGER.
        serial[0] &= 0x7f;
        BIGNUM* bn = ok ? BN_bin2bn(serial, sizeof serial, nullptr) : nullptr;
        ok = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
        BN_free(bn);
    }
    if (ok) {
        // Version value 2 means an X.509 v3 certificate, which the extensions below require.
        // Validity starts an hour in the past and lasts ten years. Subject and issuer share one
        // name, so the certificate is self-signed.
        X509_set_version(cert, 2);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 10L * 365 * 24 * 3600);
        X509_NAME* name = X509_get_subject_name(cert);
        const QByteArray cn = commonName.toUtf8();
        ok = X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()),
                                        -1, -1, 0)
             && X509_set_issuer_name(cert, name) && X509_set_pubkey(cert, key);
    }
    if (ok) {
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
        const QByteArray san = "DNS:localhost,IP:127.0.0.1,IP:::1,DNS:" + commonName.toUtf8();
        for (const auto& [nid, value] : {std::pair<int, QByteArray>{NID_subject_alt_name, san},
                                         {NID_basic_constraints, "critical,CA:FALSE"},
                                         {NID_ext_key_usage, "serverAuth"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value.constData());
            // X509_add_ext stores its own copy, so each extension is freed here. After one fails,
            // the rest are still created and freed but are not added.
            ok = ok && ext && X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
    }
    ok = ok && X509_sign(cert, key, EVP_sha256()) > 0 && PEM_write_bio_X509(certBio, cert)
         && PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
    QByteArray keyPem = ok ? bioBytes(keyBio) : QByteArray();
    const QByteArray certPem = ok ? bioBytes(certBio) : QByteArray();
    BIO_free(keyBio);
    BIO_free(certBio);
    X509_free(cert);
    EVP_PKEY_free(key);
    // The key file is written first, with mode 0600, then the certificate, with 0644. The key's
    // PEM bytes are cleansed from memory whether or not the writes succeeded.
    ok = ok && writePrivateFile(privateKeyFile, keyPem, 0600) && writePrivateFile(certificateFile, certPem, 0644);
    OPENSSL_cleanse(keyPem.data(), size_t(keyPem.size()));
    if (!ok)
        throw Exception(QStringLiteral("Não foi possível criar o certificado %1: %2").arg(certificateFile, opensslError()));
}

// Both ends export 32 bytes from this TLS session, using the label and no context, and take
// HMAC-SHA256 of them with the transport key. A proof therefore matches only on the connection it
// was made on. The exported material and the key's UTF-8 copy are cleansed before the function
// returns or throws.
QByteArray transportProof(SSL* ssl, const QString& transportKey)
{
    unsigned char material[32];
    QByteArray key = transportKey.toUtf8();
    QByteArray out(32, Qt::Uninitialized);
    unsigned n = 0;
    const bool ok = SSL_export_keying_material(ssl, material, sizeof material, kExporterLabel,
                                               sizeof kExporterLabel - 1, nullptr, 0, 0)
                        == 1
                    && HMAC(EVP_sha256(), key.constData(), int(key.size()), material, sizeof material,
                            reinterpret_cast<unsigned char*>(out.data()), &n)
                    && n == 32;
    OPENSSL_cleanse(material, sizeof material);
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    if (!ok)
        throw ESocketError(QStringLiteral("Falha ao provar a chave de transporte."));
    return out;
}

// Estimates strength in bits as bits per character times the length of the shortest repeating
// piece. Bits per character is the smaller of two values: log2 of the classes used (10 digits, 26
// lowercase, 26 uppercase, 33 other ASCII, 128 high bytes), and 1.5 times the Shannon entropy.
// Example: "abab" reduces to "ab"; the class value is log2 26 ≈ 4.70 and the entropy value is 1 ×
// 1.5 = 1.5, so the result is 1.5 × 2 = 3 bits. An empty key gives 0.
double transportKeyStrength(const QString& key)
{
    const QByteArray k = key.toUtf8();
    // A key made of one piece repeated is only as strong as the piece.
    qsizetype length = k.size();
    // Only periods that divide the length are tried, shortest first: "abcabc" stops at 3, while
    // "abcab" keeps its full length.
    for (qsizetype period = 1; period < k.size(); ++period) {
        if (k.size() % period == 0 && k == k.left(period).repeated(k.size() / period)) {
            length = period;
            break;
        }
    }
    if (length == 0)
        return 0;
    const QByteArray piece = k.left(length);
    bool digit = false, lower = false, upper = false, other = false, high = false;
    int counts[256] = {};
    for (const char ch : piece) {
        const auto c = static_cast<unsigned char>(ch);
        ++counts[c];
        digit |= c >= '0' && c <= '9';
        lower |= c >= 'a' && c <= 'z';
        upper |= c >= 'A' && c <= 'Z';
        high |= c >= 0x80;
        // isalnum is asked only about ASCII bytes. Bytes from 0x80 up count toward the high class
        // instead.
        other |= c < 0x80 && !std::isalnum(c);
    }
    const int alphabet = (digit ? 10 : 0) + (lower ? 26 : 0) + (upper ? 26 : 0) + (other ? 33 : 0) + (high ? 128 : 0);
    double spread = 0; // Shannon entropy of the characters as they occur
    for (const int c : counts) {
        if (c > 0) {
            const double p = double(c) / double(length);
            spread -= p * std::log2(p);
        }
    }
    // A short random text uses fewer distinct characters than its alphabet, hence the allowance.
    const double perChar = std::min(std::log2(double(alphabet)), spread * 1.5);
    // Example: 32 random hex digits use digits and lowercase, alphabet 36, log2 ≈ 5.17. Their
    // entropy times 1.5 lies above that, so the cap gives about 5.17 × 32 ≈ 165 bits.
    return perChar * double(length);
}

// Throws when the estimate falls below MinTransportKeyBits. A key repeated to greater length
// scores no higher than its piece.
void requireStrongTransportKey(const QString& key)
{
    if (transportKeyStrength(key) < MinTransportKeyBits)
        throw Exception(QStringLiteral("Chave de transporte fraca demais: use uma chave aleatória de pelo menos "
                                       "128 bits (por exemplo 32 dígitos hexadecimais ou mais; o comando de "
                                       "execução gera uma de 256 bits)."));
}

} // namespace mv::net

#pragma once
// TLS 1.3 for both transports (OpenSSL): the client's trust in the server (the SHA-256
// fingerprint of its certificate, or a CA file), the contexts of each side (made once and
// shared), the installation's self-signed certificate, and the proof that a connection's client
// holds the transport key (an HMAC of the connection's exported keying material).

#include <QByteArray>
#include <QString>
#include <memory>

struct ssl_st;
struct ssl_ctx_st;

namespace mv::net {

/// Whom the client trusts to be its server.
struct TlsTrust {
    /// SHA-256 of the server certificate (DER), hex with or without colons.
    QString fingerprint;
    /// PEM file of the CA that signs the server certificate (its name is then checked too).
    QString caFile;

    bool isEmpty() const { return fingerprint.trimmed().isEmpty() && caFile.trimmed().isEmpty(); }
    /// The installation's default: ZM_SERVER_FINGERPRINT and ZM_SERVER_CA_FILE.
    static TlsTrust fromEnvironment();
    /// The 32 bytes of a fingerprint text; empty when it is not one.
    static QByteArray fingerprintBytes(const QString& text);
};

/// The client side, one per CA file (or none), made once; it keeps one session per server and
/// trust to resume the next handshake with.
class TlsClientContext {
public:
    static TlsClientContext& forTrust(const TlsTrust& trust);
    ~TlsClientContext();

    /// A new connection object for host:port; the caller owns it.
    ssl_st* newConnection(const QString& host, quint16 port, const TlsTrust& trust) const;
    /// Checks the handshake's server against the trust; raises ESocketError when it does not match.
    static void checkServer(ssl_st* ssl, const TlsTrust& trust);
    /// Forgets the sessions kept to resume: the next handshake with each server is a full one.
    static void forgetSessions();

private:
    explicit TlsClientContext(const QString& caFile);
    ssl_ctx_st* m_ctx = nullptr;
};

/// The server side: certificate and key read once at start-up.
class TlsServerContext {
public:
    /// Raises mv::Exception (in Portuguese) when the files cannot be read or do not match.
    TlsServerContext(const QString& certificateFile, const QString& privateKeyFile);
    ~TlsServerContext();
    TlsServerContext(const TlsServerContext&) = delete;
    TlsServerContext& operator=(const TlsServerContext&) = delete;

    ssl_st* newConnection() const;
    /// The certificate's SHA-256 fingerprint, as the client keeps it.
    QString fingerprint() const { return m_fingerprint; }

private:
    ssl_ctx_st* m_ctx = nullptr;
    QString m_fingerprint;
};

/// Sets the connection to read and write the socket (writes never raise SIGPIPE). Reads and
/// writes return at once whether the socket blocks or not, except under readWaiting.
bool attachSocket(ssl_st* ssl, int fd);
/// SSL_read whose reads of the socket wait for bytes, bounded by the socket's receive timeout
/// (SO_RCVTIMEO): SSL_ERROR_WANT_READ once it has run out.
int readWaiting(ssl_st* ssl, void* into, int size);

/// The SHA-256 fingerprint (upper-case hex with colons) of the first certificate of a PEM file;
/// raises mv::Exception when it has none.
QString certificateFingerprint(const QString& pemFile);

/// Writes a new self-signed certificate (P-256, valid ten years, names localhost and the
/// loopback addresses besides `commonName`) and its key (owner-only) to the two files.
void makeSelfSignedCertificate(const QString& certificateFile, const QString& privateKeyFile,
                               const QString& commonName);

/// The connection's proof of the transport key: HMAC-SHA256 under the key of 32 bytes of
/// keying material exported from the TLS connection. Both ends compute it; it proves the key
/// without revealing it, and is worth nothing on another connection.
QByteArray transportProof(ssl_st* ssl, const QString& transportKey);

/// Bits of randomness a transport key carries at most, estimated from its length, the kinds of
/// character it uses and how evenly they are spread.
double transportKeyStrength(const QString& key);
/// Keys below this are refused.
constexpr double MinTransportKeyBits = 128.0;
/// Raises mv::Exception with a clear message when the key is too weak.
void requireStrongTransportKey(const QString& key);

} // namespace mv::net

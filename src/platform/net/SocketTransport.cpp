/*
 * Opens the endpoint's connection in a fixed order. It checks that trust is configured and that
 * any fingerprint parses, takes the TLS client context for that trust, connects over TCP, sets the
 * read timeout, and then runs the handshake with the server check. The constructor falls back to
 * trust from the environment when the endpoint has none. proof is computed from the live TLS
 * connection only when the filters prove the key.
 */
#include "SocketTransport.h"

#include "Exceptions.h"
#include "Tls.h"

namespace mv::net {

SocketTransport::SocketTransport(const Endpoint& endpoint)
    : m_endpoint(endpoint), m_codec(endpoint.filters, Direction::ClientToServer)
{
    if (m_endpoint.trust.isEmpty())
        m_endpoint.trust = TlsTrust::fromEnvironment();
}

void SocketTransport::open()
{
    if (m_endpoint.trust.isEmpty())
        throw ESocketError(QStringLiteral("Certificado do servidor não configurado: informe a impressão digital "
                                          "SHA-256 do certificado do servidor ou um arquivo de CA."));
    // The fingerprint is validated before any network traffic, and a blank fingerprint skips this
    // check.
    if (!m_endpoint.trust.fingerprint.trimmed().isEmpty()
        && TlsTrust::fingerprintBytes(m_endpoint.trust.fingerprint).isEmpty())
        throw ESocketError(QStringLiteral("Impressão digital do certificado do servidor inválida: são 64 dígitos "
                                          "hexadecimais (SHA-256)."));
    const TlsClientContext& context = TlsClientContext::forTrust(m_endpoint.trust);
    m_socket = Socket::connectTo(m_endpoint.host, m_endpoint.port, m_endpoint.connectTimeoutMs);
    m_socket.setReadTimeout(m_endpoint.readTimeoutMs);
    m_socket.startClientTls(context, m_endpoint.trust, m_endpoint.host, m_endpoint.port, m_endpoint.connectTimeoutMs);
}

void SocketTransport::close()
{
    m_socket.close();
}

QByteArray SocketTransport::proof() const
{
    // Returns empty when the filters do not prove the key, or when no TLS connection is open.
    if (!m_endpoint.filters.provesKey() || !m_socket.tls())
        return {};
    return transportProof(m_socket.tls(), m_endpoint.filters.transportKey);
}

} // namespace mv::net

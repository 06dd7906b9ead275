#include "SocketTransport.h"

namespace mv::net {

SocketTransport::SocketTransport(const Endpoint& endpoint)
    : m_endpoint(endpoint), m_codec(endpoint.filters, Direction::ClientToServer)
{
}

void SocketTransport::open()
{
    m_socket = Socket::connectTo(m_endpoint.host, m_endpoint.port, m_endpoint.connectTimeoutMs);
    m_socket.setReadTimeout(m_endpoint.readTimeoutMs);
}

void SocketTransport::close()
{
    m_socket.close();
}

} // namespace mv::net

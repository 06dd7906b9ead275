// The HTTP head and body readers on outside bytes, as the server and the client read them from a
// socket: the head, its Content-Length and chunked coding, then the body (a fixed length or
// chunks with their trailers). Anything malformed must end in the network exception family, never
// a crash, a hang or a huge allocation.

#include "Exceptions.h"
#include "Http.h"
#include "Socket.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    // A writer thread: the input may be larger than the socket's buffer.
    std::thread writer([&] {
        std::size_t at = 0;
        while (at < size) {
            const ssize_t n = ::send(fds[1], data + at, size - at, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            at += std::size_t(n);
        }
        ::shutdown(fds[1], SHUT_WR);
    });
    {
        mv::net::Socket socket(fds[0]);
        socket.setReadTimeout(2000);
        try {
            for (int request = 0; request < 4; ++request) {
                const mv::net::http::Head head = mv::net::http::readHead(socket);
                head.header("X-ZM-Session");
                if (head.chunked()) {
                    mv::net::http::ChunkedReader body(socket);
                    body.readExact(5, true);
                    body.drain();
                } else {
                    const qint64 length = head.contentLength();
                    if (length < 0 || length > 1 << 20)
                        break;
                    mv::net::http::FixedReader body(socket, std::size_t(length));
                    body.drain();
                }
            }
        } catch (const mv::ENetworkError&) {
        }
        socket.shutdown();
    }
    writer.join();
    ::close(fds[1]);
    return 0;
}

/*
 * Reads just enough HTTP/1.1 for the transport. readHead reads a start line and strictly checked
 * headers under a byte cap and a count cap. Head answers header lookups, including a
 * Content-Length that must agree wherever it appears. Bodies are read through two ByteStream
 * readers over the same Socket. ChunkedReader follows chunk sizes and their CRLFs across chunk
 * boundaries, and FixedReader counts down a known length. Both drain what a caller left unread, so
 * the connection stays positioned at the next message. chunk writes the sending side's chunks.
 */
#include "Http.h"

#include "Exceptions.h"

#include <algorithm>
#include <cstring>

namespace mv::net::http {

QByteArray Head::header(const QByteArray& name) const
{
    // The first header with a matching name wins; later duplicates are ignored.
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

bool Head::chunked() const
{
    // Only a value that is exactly "chunked" after trimming counts, so "gzip, chunked" is not
    // taken as chunked.
    return header("Transfer-Encoding").trimmed().toLower() == "chunked";
}

qint64 Head::contentLength() const
{
    // Every Content-Length (also a list in one header) must be the same plain number: two
    // readers of the message must never find two different bodies in it.
    qint64 found = -1;
    for (const auto& [k, v] : headers) {
        if (k.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& part : v.split(',')) {
            const QByteArray digits = part.trimmed();
            // At most 18 digits keeps the value below 10^18, well inside qint64, so toLongLong
            // cannot overflow. An empty part, as in "5,", is refused.
            if (digits.isEmpty() || digits.size() > 18)
                throw ESocketError(QStringLiteral("Cabeçalho Content-Length inválido."));
            for (const char c : digits) {
                if (c < '0' || c > '9')
                    throw ESocketError(QStringLiteral("Cabeçalho Content-Length inválido."));
            }
            const qint64 n = digits.toLongLong();
            // "5, 5" or two headers of 5 give 5, while "5, 6" is refused.
            if (found >= 0 && n != found)
                throw ESocketError(QStringLiteral("Cabeçalhos Content-Length em conflito."));
            found = n;
        }
    }
    return found;
}

namespace {

/// RFC 9110 token characters: what a field name is made of.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr matches the terminating NUL for c == 0, hence the separate check.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

/// A field value may hold visible characters, blanks and tabs, never another control.
bool isValueChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Bytes 0x80 and above pass; DEL and every control byte except tab are refused.
    return u == '\t' || (u >= 0x20 && u != 0x7f);
}

} // namespace

Head readHead(Socket& socket)
{
    Head head;
    std::size_t used = 0;
    socket.beginMessage();
    head.startLine = socket.readLine(MaxHeadBytes);
    // Each line is counted with its CRLF, which readLine does not return.
    used += static_cast<std::size_t>(head.startLine.size()) + 2;
    for (;;) {
        // The check comes before the next read, so MaxHeadBytes - used cannot wrap below zero.
        if (used > MaxHeadBytes)
            throw ESocketError(QStringLiteral("Cabeçalhos HTTP longos demais."));
        const QByteArray line = socket.readLine(MaxHeadBytes - used);
        used += static_cast<std::size_t>(line.size()) + 2;
        if (line.isEmpty())
            break;
        // Read strictly (RFC 9112): a name that two readers could split differently, a folded
        // line or a control character in a value is where request smuggling starts.
        const qsizetype colon = line.indexOf(':');
        // An empty name (a line starting with ':') and a header past the 100th are refused. A
        // folded line fails the token check because it starts with a blank.
        if (colon <= 0 || head.headers.size() >= MaxHeaders)
            throw ESocketError(QStringLiteral("Cabeçalho HTTP inválido."));
        for (qsizetype i = 0; i < colon; ++i) {
            if (!isTokenChar(line[i]))
                throw ESocketError(QStringLiteral("Cabeçalho HTTP inválido."));
        }
        for (qsizetype i = colon + 1; i < line.size(); ++i) {
            if (!isValueChar(line[i]))
                throw ESocketError(QStringLiteral("Cabeçalho HTTP inválido."));
        }
        // The name keeps its case, and the value is stored trimmed of surrounding blanks.
        head.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return head;
}

bool ChunkedReader::nextChunk()
{
    if (m_done)
        return false;
    // Chunk extensions after ';' are ignored, so "1a;x=y" gives a chunk of 26 bytes.
    const QByteArray line = m_socket.readLine(1024);
    const qsizetype semi = line.indexOf(';');
    bool ok = false;
    const qulonglong size = (semi >= 0 ? line.left(semi) : line).trimmed().toULongLong(&ok, 16);
    // No chunk of ours is larger than a frame.
    if (!ok || size > qulonglong(1) << 31)
        throw ESocketError(QStringLiteral("Bloco HTTP inválido."));
    // The last chunk is followed by trailer lines up to an empty line. They are read and discarded
    // under the same byte cap as a head, and after that no further chunk is read.
    if (size == 0) {
        // trailers up to the empty line
        std::size_t used = 0;
        for (;;) {
            const QByteArray t = m_socket.readLine(MaxHeadBytes);
            used += static_cast<std::size_t>(t.size()) + 2;
            if (t.isEmpty())
                break;
            if (used > MaxHeadBytes)
                throw ESocketError(QStringLiteral("Cabeçalhos HTTP longos demais."));
        }
        m_done = true;
        return false;
    }
    m_left = static_cast<std::size_t>(size);
    return true;
}

QByteArray ChunkedReader::readExact(std::size_t n, bool atMessageStart)
{
    QByteArray out;
    // The loop crosses chunk boundaries. With chunks of 3 and 5 bytes, readExact(6) takes 3,
    // checks the CRLF, opens the next chunk and takes 3 more, leaving m_left at 2.
    while (static_cast<std::size_t>(out.size()) < n) {
        if (m_left == 0) {
            if (!nextChunk()) {
                // Only a body that ended before the first requested byte counts as a graceful end;
                // a cut inside the request is an error.
                if (atMessageStart && out.isEmpty())
                    throw EConnClosedGracefully(QStringLiteral("Resposta HTTP sem a mensagem esperada."));
                throw ESocketError(QStringLiteral("Resposta HTTP incompleta."));
            }
        }
        const std::size_t take = std::min(m_left, n - static_cast<std::size_t>(out.size()));
        out.append(m_socket.readExact(take));
        m_left -= take;
        // The CRLF after each chunk's data is read as soon as the chunk is used up, so the next
        // call starts at a size line.
        if (m_left == 0 && m_socket.readExact(2) != "\r\n")
            throw ESocketError(QStringLiteral("Bloco HTTP inválido."));
    }
    return out;
}

void ChunkedReader::drain()
{
    while (!m_done) {
        if (m_left > 0) {
            // In pieces: what is skipped is never held whole.
            while (m_left > 0) {
                const std::size_t take = std::min<std::size_t>(m_left, 64 * 1024);
                m_socket.readExact(take);
                m_left -= take;
            }
            if (m_socket.readExact(2) != "\r\n")
                throw ESocketError(QStringLiteral("Bloco HTTP inválido."));
        }
        // Once any data and its CRLF are skipped, the next size line is read. nextChunk sets
        // m_done at the last chunk, which ends the loop.
        nextChunk();
    }
}

QByteArray FixedReader::readExact(std::size_t n, bool atMessageStart)
{
    // A request beyond the declared length is refused before any socket read, so the reader never
    // passes its body.
    if (n > m_left) {
        if (atMessageStart && m_left == 0)
            throw EConnClosedGracefully(QStringLiteral("Resposta HTTP sem a mensagem esperada."));
        throw ESocketError(QStringLiteral("Corpo HTTP incompleto."));
    }
    m_left -= n;
    return m_socket.readExact(n);
}

void FixedReader::drain()
{
    while (m_left > 0) {
        const std::size_t take = std::min<std::size_t>(m_left, 64 * 1024);
        m_socket.readExact(take);
        m_left -= take;
    }
}

QByteArray chunk(const QByteArray& data)
{
    // The size is written in hex. For an empty input this gives "0\r\n\r\n", the last chunk
    // followed by an empty trailer section.
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace mv::net::http

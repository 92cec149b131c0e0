/*
 * Accepts TCP connections and parses just enough HTTP to find where each request ends. readFrom()
 * collects the bytes of each socket, records a request once it is complete and passes it to
 * answer, which can use the reply functions here. The streaming functions carry on after answer
 * returns, driven by socket signals or a timer. They share one pair of progress fields, so only
 * one stream per peer can be followed at a time.
 */
#include "support/raw_http_peer.h"

#include <QTcpSocket>
#include <QTimer>

RawHttpPeer::RawHttpPeer(const QHostAddress& address)
{
    // Port 0 lets the system choose a free port, which baseUrl() then reports.
    m_server.listen(address, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            m_ids.insert(s, ++connections);
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { readFrom(s); });
            QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
                m_buffers.remove(s);
                // An answer may drop the connection while readFrom() is still running on this
                // socket, so deletion waits for the event loop.
                s->deleteLater();
            });
        }
    });
}

QUrl RawHttpPeer::baseUrl() const
{
    return QUrl(QStringLiteral("http://%1:%2/").arg(m_server.serverAddress().toString()).arg(m_server.serverPort()));
}

void RawHttpPeer::readFrom(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One readyRead may bring part of a request or several at once. The loop takes out complete
    // ones and leaves the rest buffered.
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = buffer.left(end);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.toLower().startsWith("content-length:")) length = l.mid(15).trimmed().toLongLong();
        }
        // With the blank line at offset 40 and a length of 5, the request needs 40 + 4 + 5 = 49
        // bytes. Without a Content-Length the body counts as empty.
        if (buffer.size() < end + 4 + length) return;
        RawRequest r;
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        r.method = requestLine.value(0);
        r.target = requestLine.value(1);
        r.headers = head;
        r.body = buffer.mid(end + 4, length);
        r.connection = m_ids.value(socket);
        buffer.remove(0, end + 4 + length);
        requests.append(r);
        if (answer) answer(socket, r);
        else close(socket);
        // When the answer drops the connection, the disconnected handler removes the entry that
        // buffer refers to, so the loop must not touch it again.
        if (socket->state() != QAbstractSocket::ConnectedState) return;
    }
}

// Data already written is still sent before the connection closes, so this can follow reply();
// reset() discards it.
void RawHttpPeer::close(QTcpSocket* socket) { socket->disconnectFromHost(); }

void RawHttpPeer::reset(QTcpSocket* socket) { socket->abort(); }

void RawHttpPeer::reply(QTcpSocket* socket, int status, const QByteArray& body, const QByteArray& extraHeaders)
{
    // Each line in extraHeaders must end with its own line break, such as "X-A: 1\r\n", because
    // the blank line follows directly.
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " Reply\r\nContent-Type: application/json\r\n" +
                  "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n" +
                  extraHeaders + "\r\n" + body);
}

void RawHttpPeer::streamEndlessly(QTcpSocket* socket, bool declaredLength, qint64 hardStop)
{
    m_streamed = 0;
    m_streamEnded = false;
    // The body opens a JSON array and continues with spaces, so a parser finds neither an error
    // nor an end.
    socket->write(declaredLength ? QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                              "Content-Length: 1000000000000\r\n\r\n[")
                                 : QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                              "Transfer-Encoding: chunked\r\n\r\n1\r\n[\r\n"));
    const QByteArray piece(64 * 1024, ' ');
    // A chunk carries its size in hex: 65536 is "10000", so each one adds 65545 bytes to
    // m_streamed, framing included.
    const QByteArray chunk = declaredLength ? piece : QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    auto more = [this, socket, chunk, hardStop] {
        // Keeps roughly 256 KiB queued, so memory stays bounded when the client reads slowly;
        // bytesWritten calls this again as the queue drains. hardStop is tested before a write, so
        // the total can pass it by up to one chunk.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024 &&
               m_streamed < hardStop) {
            socket->write(chunk);
            m_streamed += chunk.size();
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { m_streamEnded = true; });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this] { m_streamEnded = true; });
    more();
}

QByteArray RawHttpPeer::endlessReplyHead(const QByteArray& contentType)
{
    // Declares 100,000,000 bytes but holds only 100,000, so the reply is still incomplete when
    // trickle() runs out.
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: 100000000\r\n\r\n" +
           QByteArray(100000, ' ');
}

void RawHttpPeer::trickle(QTcpSocket* socket, const QByteArray& bytes, int intervalMs)
{
    m_streamed = 0;
    m_streamEnded = false;
    // Being a child of the socket, the timer is destroyed with it.
    auto* timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, bytes] {
        if (socket->state() != QAbstractSocket::ConnectedState || m_streamed >= bytes.size()) return timer->stop();
        socket->write(bytes.mid(m_streamed, 1));
        ++m_streamed;
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { m_streamEnded = true; });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this] { m_streamEnded = true; });
    timer->start(intervalMs);
}

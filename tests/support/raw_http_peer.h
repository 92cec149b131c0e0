#pragma once
// A loopback peer below HTTP's rules, for what no well-behaved server does: it reads each request
// whole (headers and a Content-Length body) and then does what the test says with the connection:
// closes it without an answer, writes raw bytes, or streams a reply without end. It listens on any
// 127.0.0.0/8 address, so a test can stand for "another host" as well.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QUrl>
#include <functional>

class QTcpSocket;

struct RawRequest {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QByteArray headers; // the header block as sent
    QByteArray body;
    int connection = 0;  // 1 for the first connection accepted
};

class RawHttpPeer {
public:
    // What to do with a request once it is read; the default closes the connection unanswered.
    using Answer = std::function<void(QTcpSocket* socket, const RawRequest& request)>;

    explicit RawHttpPeer(const QHostAddress& address = QHostAddress::LocalHost);
    bool listening() const { return m_server.isListening(); }
    // "http://<address>:<port>/"
    QUrl baseUrl() const;

    QList<RawRequest> requests;
    int connections = 0;
    Answer answer;

    // Answers: close without a byte of reply (FIN), reset the connection, or a canned reply on a
    // kept-alive connection.
    static void close(QTcpSocket* socket);
    static void reset(QTcpSocket* socket);
    static void reply(QTcpSocket* socket, int status, const QByteArray& body, const QByteArray& extraHeaders = {});

    // Streams a 200 reply whose body never ends (chunked, or with a huge declared length), a chunk
    // whenever the connection has room, until the client goes or `hardStop` bytes were written.
    // streamed() and streamEnded() tell how far it got.
    void streamEndlessly(QTcpSocket* socket, bool declaredLength, qint64 hardStop = 512LL * 1024 * 1024);
    // Writes the bytes one at a time, one every intervalMs, until they are out or the client goes:
    // a reply that is never silent for long and takes as long as the test likes. streamed() counts
    // the bytes written, streamEnded() tells that the client hung up.
    void trickle(QTcpSocket* socket, const QByteArray& bytes, int intervalMs);
    // A 200 reply declaring a long JSON body, trickled.
    static QByteArray endlessReplyHead(const QByteArray& contentType = "application/json");

    qint64 streamed() const { return m_streamed; }
    bool streamEnded() const { return m_streamEnded; }

private:
    void readFrom(QTcpSocket* socket);

    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<QTcpSocket*, int> m_ids;
    qint64 m_streamed = 0;
    bool m_streamEnded = false;
    // Last, so that it goes first: its sockets' last signals still find the fields above.
    QTcpServer m_server;
};

// The socket.io client against the real socket.io server (payloads both ways, short pings) and
// against a scripted websocket server for what a real server seldom does: silence, refusals,
// malformed and binary frames, disconnect packets.
#include "platform/socketio_client.h"
#include "support/await.h"
#include "support/socketio_peer.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using testutil::spin;
using testutil::waitFor;

namespace {

// A client with what it reported.
struct TestClient {
    SocketIoWebSocketClient client;
    int connects = 0;
    int disconnects = 0;
    QList<QPair<QString, QJsonValue>> events;

    explicit TestClient(const QUrl& origin, const SocketIoOptions& options = fastSocketIoOptions())
        : client(origin, options)
    {
        QObject::connect(&client, &SocketIoClient::connected, &client, [this] { ++connects; });
        QObject::connect(&client, &SocketIoClient::disconnected, &client, [this] { ++disconnects; });
        QObject::connect(&client, &SocketIoClient::eventReceived, &client,
                         [this](const QString& e, const QJsonValue& v) { events.append({e, v}); });
    }
    // Opens and waits (bounded) for the namespace to connect.
    bool connect()
    {
        client.open();
        return waitFor([&] { return client.isConnected(); });
    }
};

// A websocket server that speaks just enough of the protocol, as each test scripts it.
class ScriptedServer {
public:
    struct Link {
        QWebSocket* ws = nullptr;
        QUrl url;
        QStringList received;
        bool closed = false;
        QElapsedTimer since;
    };
    bool sendOpen = true;
    // Long enough that a loaded machine's slowness is never taken for a silent link; the tests of
    // silence announce their own short times.
    int pingInterval = 5000;
    int pingTimeout = 5000;
    bool ping = false;
    bool answerConnect = true;
    int refuseConnects = 0;
    // Connects the namespace and closes the link at once, as a server that takes the connect and
    // then throws the client out does.
    bool closeAfterConnect = false;
    QList<std::shared_ptr<Link>> links;

    ScriptedServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] { accept(); });
    }
    ~ScriptedServer()
    {
        // The server's sockets belong to the test: they (and their ping timers) go with it.
        for (const auto& l : links) delete l->ws;
    }
    QUrl origin() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    Link& last() { return *links.last(); }
    void send(const QString& frame) { last().ws->sendTextMessage(frame); }
    bool waitForLinks(int n, int timeoutMs = 3000)
    {
        return waitFor([&] { return links.size() >= n; }, timeoutMs);
    }
    bool waitForReceived(Link& l, const QString& frame, int timeoutMs = 3000)
    {
        return waitFor([&] { return l.received.contains(frame); }, timeoutMs);
    }

private:
    void accept()
    {
        auto link = std::make_shared<Link>();
        link->ws = m_server.nextPendingConnection();
        link->url = link->ws->requestUrl();
        link->since.start();
        links.append(link);
        Link* l = link.get();
        QObject::connect(l->ws, &QWebSocket::disconnected, l->ws, [l] { l->closed = true; });
        QObject::connect(l->ws, &QWebSocket::textMessageReceived, l->ws, [this, l](const QString& f) {
            l->received.append(f);
            if (f != u"40") return;
            if (refuseConnects > 0) {
                --refuseConnects;
                l->ws->sendTextMessage(QStringLiteral(R"(44{"message":"not allowed"})"));
            } else if (answerConnect) {
                l->ws->sendTextMessage(QStringLiteral(R"(40{"sid":"nsp-sid"})"));
                if (closeAfterConnect) l->ws->close();
            }
        });
        if (sendOpen) {
            l->ws->sendTextMessage(QStringLiteral(R"(0{"sid":"eio-sid","upgrades":[],"pingInterval":%1,"pingTimeout":%2,"maxPayload":1000000})")
                                       .arg(pingInterval)
                                       .arg(pingTimeout));
        }
        if (ping) {
            auto* t = new QTimer(l->ws);
            QObject::connect(t, &QTimer::timeout, l->ws, [l] { l->ws->sendTextMessage(QStringLiteral("2")); });
            t->start(pingInterval);
        }
    }
    QWebSocketServer m_server{QStringLiteral("scripted"), QWebSocketServer::NonSecureMode};
};

QJsonValue arabicObject()
{
    return QJsonObject{{"body", QString::fromUtf8("مرحبا، هل الطلب جاهز؟")},
                       {"n", 3},
                       {"nested", QJsonObject{{"list", QJsonArray{1, "two", QJsonValue::Null, true}}}}};
}

TEST(SocketIoClientTest, ReconnectDelayGrowsToTheCapWithJitterAndNeverOverflows)
{
    const SocketIoOptions standard; // 1 s rising to 5 s, randomization 0.5
    struct Case {
        int attempt;
        double random;
        int expected;
    };
    const QList<Case> cases{
        {0, 0.5, 1000}, {1, 0.5, 2000}, {2, 0.5, 4000}, {3, 0.5, 5000}, // doubling up to the cap
        {0, 0.0, 500},  {0, 1.0, 1500}, {1, 0.0, 1000}, {3, 0.0, 2500}, // +/- half of the delay
        {3, 1.0, 5000},                                                  // jitter never passes the cap
        {40, 0.5, 5000}, {1000000, 0.5, 5000}, {INT_MAX, 0.0, 2500},     // any count: no overflow
        {-7, 0.5, 1000}, {0, std::nan(""), 1000}, {0, 7.0, 1500},        // nonsense inputs stay in range
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SocketIoClient::reconnectDelay(standard, c.attempt, c.random), c.expected)
            << "attempt " << c.attempt << " random " << c.random;
    }
}

TEST(SocketIoClientTest, DialsTheWebsocketEndpointAndHoldsEmitsUntilTheNamespaceConnects)
{
    ScriptedServer server;
    server.answerConnect = false;
    TestClient t(server.origin());
    t.client.emitEvent(QStringLiteral("first"), 1);
    t.client.emitEvent(QStringLiteral("second"), QStringLiteral("two"));
    t.client.open();
    ASSERT_TRUE(server.waitForLinks(1));
    ScriptedServer::Link& link = server.last();
    EXPECT_EQ(link.url.path(), QStringLiteral("/socket.io/"));
    EXPECT_EQ(link.url.query(), QStringLiteral("EIO=4&transport=websocket"));

    // Engine open answered with the namespace connect, and nothing else before the reply.
    ASSERT_TRUE(server.waitForReceived(link, QStringLiteral("40")));
    t.client.emitEvent(QStringLiteral("third"), QJsonObject{{"k", "v"}});
    spin(100);
    EXPECT_EQ(link.received, QStringList{QStringLiteral("40")});
    EXPECT_FALSE(t.client.isConnected());
    EXPECT_EQ(t.connects, 0);

    server.send(QStringLiteral(R"(40{"sid":"nsp-sid"})"));
    ASSERT_TRUE(waitFor([&] { return link.received.size() >= 4; }));
    EXPECT_EQ(link.received, (QStringList{QStringLiteral("40"), QStringLiteral(R"(42["first",1])"),
                                          QStringLiteral(R"(42["second","two"])"), QStringLiteral(R"(42["third",{"k":"v"}])")}));
    EXPECT_TRUE(t.client.isConnected());
    EXPECT_EQ(t.connects, 1);
}

TEST(SocketIoClientTest, AnswersEveryPingAndStaysUpWhileTheServerPings)
{
    ScriptedServer server;
    server.ping = true;
    // Pings every 40 ms; silence of 440 ms would end the link. Fifteen answered pings (600 ms or
    // more) show the pings keeping it up, with room for a loaded machine's stalls.
    server.pingInterval = 40;
    server.pingTimeout = 400;
    TestClient t(server.origin());
    ASSERT_TRUE(t.connect());
    server.send(QStringLiteral("2probe"));
    EXPECT_TRUE(waitFor([&] { return server.last().received.count(QStringLiteral("3")) >= 15; }, 10000));
    const QStringList received = server.last().received;
    EXPECT_TRUE(received.contains(QStringLiteral("3probe")));
    EXPECT_TRUE(t.client.isConnected());
    EXPECT_EQ(t.disconnects, 0);
    EXPECT_EQ(server.links.size(), 1);
}

TEST(SocketIoClientTest, SilentLinksAreDroppedAndRedialled)
{
    struct Case {
        const char* name;
        bool sendOpen;
        bool answerConnect;
        bool connectsFirst;
    };
    const QList<Case> cases{
        {"no open packet", false, true, false},
        {"no connect reply", true, false, false},
        {"no pings after connecting", true, true, true},
    };
    for (const Case& c : cases) {
        ScriptedServer server;
        server.sendOpen = c.sendOpen;
        server.answerConnect = c.answerConnect;
        server.pingInterval = 100;
        server.pingTimeout = 100;
        SocketIoOptions options = fastSocketIoOptions();
        options.connectTimeoutMs = 150;
        TestClient t(server.origin(), options);
        QElapsedTimer upFor;
        QObject::connect(&t.client, &SocketIoClient::connected, &t.client, [&] { upFor.start(); });
        qint64 silentMs = -1;
        QObject::connect(&t.client, &SocketIoClient::disconnected, &t.client, [&] { silentMs = upFor.elapsed(); });
        t.client.open();
        ASSERT_TRUE(server.waitForLinks(2)) << c.name;
        EXPECT_TRUE(waitFor([&] { return server.links.first()->closed; })) << c.name << ": the client closes the silent link";
        if (c.connectsFirst) {
            EXPECT_GE(t.connects, 1) << c.name;
            EXPECT_GE(t.disconnects, 1) << c.name;
            // Dead only after the announced interval plus timeout of silence.
            EXPECT_GE(silentMs, 180) << c.name;
        } else {
            EXPECT_EQ(t.connects, 0) << c.name;
            EXPECT_EQ(t.disconnects, 0) << c.name;
        }
    }
}

TEST(SocketIoClientTest, MalformedForeignAndBinaryFramesAreIgnored)
{
    ScriptedServer server;
    server.pingInterval = 5000;
    server.pingTimeout = 5000;
    TestClient t(server.origin());
    ASSERT_TRUE(t.connect());

    const QStringList junk{
        QString(), QStringLiteral("x"), QStringLiteral("9"), QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("6"),
        QStringLiteral(R"(0{"sid":"again","pingInterval":1,"pingTimeout":1})"), // a second open changes nothing
        QStringLiteral("4"), QStringLiteral("4x"), QStringLiteral("42"), QStringLiteral("42["), QStringLiteral("42{}"),
        QStringLiteral("42[]"), QStringLiteral(R"(42[1,"x"])"), QStringLiteral(R"(42"text")"),
        QStringLiteral(R"(42["message")"), QStringLiteral(R"(42["message",1]trailing)"),
        QStringLiteral("42[\"message\",") + QString(100000, u'['),                       // nesting past any limit
        QStringLiteral(R"(43["message",1])"), QStringLiteral(R"(431["x"])"),           // acks
        QStringLiteral(R"(44{"message":"late"})"), QStringLiteral(R"(40{"sid":"again"})"),
        QStringLiteral(R"(4/admin,2["message","other namespace"])"), QStringLiteral("4/admin,1"),
        QStringLiteral("4/admin"), QStringLiteral(R"(4/admin,0{"sid":"a"})"),
        QStringLiteral(R"(451-["message",{"_placeholder":true,"num":0}])"),           // binary event
        QStringLiteral(R"(461-0[{"_placeholder":true,"num":0}])"),                    // binary ack
    };
    for (const QString& f : junk) server.send(f);
    server.last().ws->sendBinaryMessage(QByteArray("\x04\x00\xff", 3));
    server.last().ws->sendBinaryMessage(QByteArray());
    // Well-formed events around the junk: with an ack id (delivered, never acked) and without argument.
    server.send(QStringLiteral(R"(42["message","plain"])"));
    server.send(QStringLiteral(R"(421["message","asks for an ack"])"));
    server.send(QStringLiteral(R"(4299999999999999999999999["message","huge ack id"])"));
    server.send(QStringLiteral(R"(42["message"])"));
    server.send(QStringLiteral(R"(42["last","end"])"));
    ASSERT_TRUE(waitFor([&] { return !t.events.isEmpty() && t.events.last().first == u"last"; }));

    const QList<QPair<QString, QJsonValue>> expected{
        {QStringLiteral("message"), QStringLiteral("plain")},
        {QStringLiteral("message"), QStringLiteral("asks for an ack")},
        {QStringLiteral("message"), QStringLiteral("huge ack id")},
        {QStringLiteral("message"), QJsonValue()},
        {QStringLiteral("last"), QStringLiteral("end")},
    };
    EXPECT_EQ(t.events, expected);
    EXPECT_TRUE(t.client.isConnected());
    EXPECT_EQ(t.disconnects, 0);
    EXPECT_EQ(server.links.size(), 1);
    EXPECT_EQ(server.last().received, QStringList{QStringLiteral("40")}) << "no ack and no reply to junk";
}

TEST(SocketIoClientTest, RefusedNamespaceConnectIsRetriedLaterAndHeldEmitsWait)
{
    ScriptedServer server;
    server.refuseConnects = 2;
    SocketIoOptions options = fastSocketIoOptions();
    options.reconnectDelayMs = 60;
    options.reconnectDelayMaxMs = 1000;
    TestClient t(server.origin(), options);
    t.client.emitEvent(QStringLiteral("held"), QString::fromUtf8("نص"));
    t.client.open();
    ASSERT_TRUE(server.waitForLinks(3));
    ASSERT_TRUE(waitFor([&] { return t.client.isConnected(); }));
    ASSERT_TRUE(waitFor([&] { return server.last().received.size() >= 2; }));
    EXPECT_EQ(server.links[0]->received, QStringList{QStringLiteral("40")});
    EXPECT_EQ(server.links[1]->received, QStringList{QStringLiteral("40")});
    EXPECT_EQ(server.last().received,
              (QStringList{QStringLiteral("40"), QString::fromUtf8(R"(42["held","نص"])")}));
    EXPECT_EQ(t.connects, 1);
    // The pause grows: about 60 ms, then about 120 ms.
    const qint64 firstGap = server.links[1]->since.msecsSinceReference() - server.links[0]->since.msecsSinceReference();
    const qint64 secondGap = server.links[2]->since.msecsSinceReference() - server.links[1]->since.msecsSinceReference();
    EXPECT_GE(firstGap, 50);
    EXPECT_GE(secondGap, 110);
}

TEST(SocketIoClientTest, ALinkDroppedRightAfterItsConnectBacksOffUntilALinkHolds)
{
    ScriptedServer server;
    server.closeAfterConnect = true;
    SocketIoOptions options = fastSocketIoOptions();
    options.reconnectDelayMs = 25;
    options.reconnectDelayMaxMs = 5000;
    options.settleMs = 150;
    TestClient t(server.origin(), options);
    int settles = 0;
    QObject::connect(&t.client, &SocketIoClient::settled, &t.client, [&] { ++settles; });
    t.client.open();
    ASSERT_TRUE(server.waitForLinks(6, 5000));
    auto gap = [&](int i) { return server.links[i]->since.msecsSinceReference() - server.links[i - 1]->since.msecsSinceReference(); };
    // Each connect that did not hold counts as a failed dial: 25, 50, 100, 200, 400 ms.
    for (int i = 1; i < 6; ++i) EXPECT_GE(gap(i), (25 << (i - 1)) * 9 / 10) << "dial " << i;
    EXPECT_GE(t.connects, 5);
    EXPECT_EQ(settles, 0);

    // A link that holds for the settle time is back (the next dial comes 800 ms later), and its
    // loss is redialled after the first delay again, not after 1600 ms.
    ASSERT_TRUE(waitFor([&] { return server.links[5]->closed; }));
    server.closeAfterConnect = false;
    const int before = int(server.links.size());
    ASSERT_TRUE(server.waitForLinks(before + 1, 5000));
    ASSERT_TRUE(waitFor([&] { return t.client.isSettled(); }));
    EXPECT_EQ(settles, 1);
    server.last().ws->close();
    ASSERT_TRUE(server.waitForLinks(before + 2));
    EXPECT_LT(gap(before + 1), 150 + 800) << "the delay started again from the first";
}

TEST(SocketIoClientTest, ServerDisconnectsAreRedialled)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedServer&)> drop;
    };
    const QList<Case> cases{
        {"namespace disconnect 41", [](ScriptedServer& s) { s.send(QStringLiteral("41")); }},
        {"engine close 1", [](ScriptedServer& s) { s.send(QStringLiteral("1")); }},
        {"websocket closed", [](ScriptedServer& s) { s.last().ws->close(); }},
        {"connection aborted", [](ScriptedServer& s) { s.last().ws->abort(); }},
    };
    for (const Case& c : cases) {
        ScriptedServer server;
        TestClient t(server.origin());
        ASSERT_TRUE(t.connect()) << c.name;
        c.drop(server);
        ASSERT_TRUE(waitFor([&] { return t.connects == 2; })) << c.name;
        EXPECT_EQ(t.disconnects, 1) << c.name;
        EXPECT_EQ(server.links.size(), 2) << c.name;
        EXPECT_TRUE(t.client.isConnected()) << c.name;
    }
}

TEST(SocketIoClientTest, AMessageOverTheCapDropsTheLinkAndTheNextOneStillArrives)
{
    SocketIoOptions options = fastSocketIoOptions();
    options.maxMessageBytes = 256 * 1024;
    // Whole messages (one frame) and fragmented ones (512 KiB frames), each over the cap.
    for (const int bytes : {300 * 1024, 3 * 1024 * 1024}) {
        ScriptedServer server;
        TestClient t(server.origin(), options);
        ASSERT_TRUE(t.connect());
        server.send(QStringLiteral(R"(42["message",{"body":")") + QString(bytes, u'x') + QStringLiteral(R"("}])"));
        ASSERT_TRUE(waitFor([&] { return t.connects == 2; })) << bytes << ": dropped and redialled";
        EXPECT_TRUE(t.events.isEmpty()) << bytes;
        const QString fits = QString(200 * 1024, u'y');
        server.send(QStringLiteral(R"(42["message",{"body":")") + fits + QStringLiteral(R"("}])"));
        ASSERT_TRUE(waitFor([&] { return t.events.size() == 1; })) << bytes;
        EXPECT_EQ(t.events[0].second.toObject().value(u"body").toString(), fits);
    }
}

// Out of the box the link takes the largest event the backend sends, a QR code whose picture is as
// long as the gate reads (2 MiB), and drops one a little longer: a customer's text is far shorter.
TEST(SocketIoClientTest, TheCapAdmitsTheLargestQrCodeAndDropsALongerEvent)
{
    const SocketIoOptions options = fastSocketIoOptions();
    ASSERT_EQ(options.maxMessageBytes, SocketIoOptions::kDefaultMaxMessageBytes);
    ScriptedServer server;
    TestClient t(server.origin(), options);
    ASSERT_TRUE(t.connect());
    const QString prefix = QStringLiteral("data:image/png;base64,");
    const QString picture = prefix + QString(2 * 1024 * 1024 - prefix.size(), u'A');
    server.send(QStringLiteral(R"(42["qrCode",{"qrCode":"2@abc,def","qrCodeUrl":")") + picture + QStringLiteral(R"("}])"));
    ASSERT_TRUE(waitFor([&] { return t.events.size() == 1; }));
    EXPECT_EQ(t.events[0].second.toObject().value(u"qrCodeUrl").toString().size(), picture.size());
    server.send(QStringLiteral(R"(42["message",{"body":")") + QString(options.maxMessageBytes, u'x') + QStringLiteral(R"("}])"));
    ASSERT_TRUE(waitFor([&] { return t.connects == 2; })) << "dropped and redialled";
    EXPECT_EQ(t.events.size(), 1);
}

// A websocket peer that accepts the upgrade and then sends a text frame without end: one whose
// header announces 200 MB, or fragments of 64 KiB that never finish the message. It writes while
// the connection has room, so what it got out bounds what the client can have taken in.
class EndlessFrameServer {
public:
    explicit EndlessFrameServer(bool fragmented) : m_fragmented(fragmented)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { handshake(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
                    ++closed;
                    s->deleteLater();
                });
            }
        });
    }
    QUrl origin() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    int connections = 0;
    int closed = 0;
    qint64 written = 0;  // by the first connection

private:
    void handshake(QTcpSocket* s)
    {
        m_requests[s] += s->readAll();
        const QByteArray& request = m_requests[s];
        if (!request.contains("\r\n\r\n") || m_upgraded.contains(s)) return;
        m_upgraded.insert(s);
        QByteArray key;
        for (const QByteArray& line : request.split('\n'))
            if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
        s->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
        if (connections > 1) return;  // a redial is only answered
        const QByteArray piece(32 * 1024, 'x');
        // A fragment's header: not final, the opcode, a 16-bit length.
        auto fragment = [&piece](char opcode) {
            QByteArray h("\x00\x7e\x00\x00", 4);
            h[0] = opcode;
            h[2] = char(piece.size() >> 8);
            h[3] = char(piece.size() & 0xff);
            return h;
        };
        QByteArray header;
        if (m_fragmented) {
            header = fragment('\x01');  // text
        } else {
            header = QByteArray("\x81\x7f", 2) + QByteArray::fromHex("000000000bebc200");  // text, final, 200 MB
        }
        s->write(header);
        auto more = [this, s, piece, continuation = fragment('\x00')] {
            while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 256 * 1024 &&
                   written < 512LL * 1024 * 1024) {
                // Continuations after the first fragment.
                const QByteArray frame = m_fragmented && written > 0 ? continuation + piece : piece;
                s->write(frame);
                written += frame.size();
            }
        };
        QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
        more();
    }

    bool m_fragmented;
    QHash<QTcpSocket*, QByteArray> m_requests;
    QSet<QTcpSocket*> m_upgraded;
    QTcpServer m_server;  // last, so that its sockets go before the fields they use
};

TEST(SocketIoClientTest, AFrameOrMessageWithoutEndIsCutOffWithMemoryBounded)
{
    SocketIoOptions options = fastSocketIoOptions();
    options.maxMessageBytes = 1024 * 1024;
    for (const bool fragmented : {false, true}) {
        EndlessFrameServer server(fragmented);
        TestClient t(server.origin(), options);
        t.client.open();
        ASSERT_TRUE(waitFor([&] { return server.closed >= 1 && server.connections >= 2; }, 20000))
            << (fragmented ? "fragments" : "one frame") << ": the client hung up and dialled again";
        EXPECT_LT(server.written, options.maxMessageBytes + 48LL * 1024 * 1024) << (fragmented ? "fragments" : "one frame");
        EXPECT_TRUE(t.events.isEmpty());
    }
}

TEST(SocketIoClientTest, CloseLeavesTheNamespaceStopsRedialingAndDropsHeldEmits)
{
    ScriptedServer server;
    TestClient t(server.origin());
    ASSERT_TRUE(t.connect());
    t.client.close();
    ScriptedServer::Link& first = server.last();
    ASSERT_TRUE(server.waitForReceived(first, QStringLiteral("41")));
    EXPECT_TRUE(waitFor([&] { return first.closed; }));
    EXPECT_FALSE(t.client.isActive());
    EXPECT_EQ(t.disconnects, 1);
    spin(200);
    EXPECT_EQ(server.links.size(), 1) << "a closed client does not redial";

    // An emit held by a session that is then closed never reaches the next one.
    server.answerConnect = false;
    t.client.open();
    ASSERT_TRUE(server.waitForLinks(2));
    ASSERT_TRUE(server.waitForReceived(server.last(), QStringLiteral("40")));
    t.client.emitEvent(QStringLiteral("stale"), 1);
    t.client.close();
    server.answerConnect = true;
    t.client.emitEvent(QStringLiteral("fresh"), 2);
    t.client.open();
    ASSERT_TRUE(server.waitForLinks(3));
    ASSERT_TRUE(waitFor([&] { return server.last().received.size() >= 2; }));
    spin(50);
    EXPECT_EQ(server.last().received, (QStringList{QStringLiteral("40"), QStringLiteral(R"(42["fresh",2])")}));
}

class SocketIoClientPeerTest : public ::testing::Test {
protected:
    void connectTo(SocketIoPeer& peer)
    {
        ASSERT_TRUE(peer.start()) << peer.error.toStdString();
        t = std::make_unique<TestClient>(peer.origin());
        ASSERT_TRUE(t->connect());
    }
    std::unique_ptr<TestClient> t;
};

TEST_F(SocketIoClientPeerTest, TextObjectAndArabicPayloadsTravelBothWays)
{
    SocketIoPeer peer;
    ASSERT_NO_FATAL_FAILURE(connectTo(peer));
    const QList<QJsonValue> payloads{
        QStringLiteral("hello"), QString(), QString::fromUtf8("مرحبا، كيف حالك؟ 👋"), arabicObject(),
        QJsonArray{1, "x"}, 42, true, QJsonValue::Null,
    };
    for (const QJsonValue& v : payloads) t->client.emitEvent(QStringLiteral("echo"), v);
    ASSERT_TRUE(waitFor([&] { return peer.events(QStringLiteral("echo")).size() == payloads.size(); }));
    EXPECT_EQ(peer.events(QStringLiteral("echo")), payloads);

    for (const QJsonValue& v : payloads) peer.emitToAll(QStringLiteral("echo"), v);
    ASSERT_TRUE(waitFor([&] { return t->events.size() == payloads.size(); }));
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        EXPECT_EQ(t->events[i].first, QStringLiteral("echo"));
        EXPECT_EQ(t->events[i].second, payloads[i]) << "payload " << i;
    }
}

TEST_F(SocketIoClientPeerTest, ShortServerPingsKeepTheSessionUp)
{
    // Pings every 50 ms; the server drops a client that leaves one unanswered for 400 ms (short
    // enough to be seen in a second, long enough for a loaded machine's stalls).
    SocketIoPeer peer(0, 50, 400);
    ASSERT_NO_FATAL_FAILURE(connectTo(peer));
    spin(1000); // twenty ping rounds
    EXPECT_EQ(t->disconnects, 0);
    EXPECT_EQ(t->connects, 1);
    for (const QString& l : peer.lines()) EXPECT_FALSE(l.startsWith(u"disconnect")) << l.toStdString();
    t->client.emitEvent(QStringLiteral("still"), QStringLiteral("here"));
    ASSERT_TRUE(waitFor([&] { return !peer.events(QStringLiteral("still")).isEmpty(); }));
}

} // namespace

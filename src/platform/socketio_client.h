#pragma once
// The console's own socket.io client: Engine.IO protocol 4 and Socket.IO protocol 5 over the
// websocket transport only, default namespace only, events without acknowledgement. It connects,
// answers the server's pings, treats a silent link as dead, reconnects by itself without limit, and
// holds emits made while it is not connected until the next connect.
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>

class WebSocketLink;

// One text frame from the server as the client reads it, apart from the link's state: Engine.IO
// packets, and the Socket.IO packets of the default namespace inside them. Anything the client does
// not act on (pong, upgrade, noop, binary announcements, acks, other namespaces, unreadable JSON,
// unknown types) reads as Ignored. Any text is safe to decode.
struct SocketIoFrame {
    enum class Kind { Ignored, Open, Close, Ping, NamespaceConnected, NamespaceClosed, NamespaceRefused, Event };
    Kind kind = Kind::Ignored;
    qint64 silenceMs = 0;  // Open: how long the link may stay silent (ping interval plus timeout)
    QString pingData;      // Ping: what the pong carries back
    QString event;         // Event: its name and first argument (null when it has none)
    QJsonValue argument;

    static SocketIoFrame decode(QStringView frame);
};

struct SocketIoOptions {
    // Reconnection: the delay doubles from the first to the cap, then each delay is spread by
    // +/- randomizationFactor of itself (and never exceeds the cap).
    int reconnectDelayMs = 1000;
    int reconnectDelayMaxMs = 5000;
    double randomizationFactor = 0.5;
    // How long one attempt may take from dialling to the namespace's connect reply.
    int connectTimeoutMs = 20000;
    // How long a connected namespace must stay up before the link counts as back: a server that
    // drops the link right after connecting it fails the dial as a refusal does, so the delays keep
    // growing instead of starting again from the first.
    int settleMs = 3000;
    // The largest frame or message taken from the server; a larger one drops the link, which is
    // redialled. The largest event the backend sends is the QR code: its picture as a data address
    // (at most 2 MiB, which the gate reads) with the code's text. A customer's message, a draft or an
    // automatic send carries one text, a few thousand characters in a chat. The bound is that picture
    // and 64 KiB for the rest of the event: every byte admitted costs the UI thread its decoding.
    static constexpr qint64 kDefaultMaxMessageBytes = 2LL * 1024 * 1024 + 64 * 1024;
    qint64 maxMessageBytes = kDefaultMaxMessageBytes;
    // Uniform in [0, 1); QRandomGenerator when empty.
    std::function<double()> random;
};

// What the rest of the console uses; tests replace it with a fake.
class SocketIoClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SocketIoClient() override = default;

    // Starts connecting; from then on every lost link is redialled until close().
    virtual void open() = 0;
    // Leaves the namespace and closes the link; stops redialling and drops the held emits.
    virtual void close() = 0;
    // Between open() and close().
    virtual bool isActive() const = 0;
    // The namespace is connected: emits go out at once.
    virtual bool isConnected() const = 0;
    // Connected, and has stayed so for the settle time since: the link is really back.
    virtual bool isSettled() const = 0;
    // Sends the event with one argument, or holds it until the next connect.
    virtual void emitEvent(const QString& event, const QJsonValue& argument) = 0;

    // The delay before reconnection attempt number `attempt` (0 for the first after a loss), for a
    // `random` in [0, 1). Any attempt count is safe.
    static int reconnectDelay(const SocketIoOptions& options, int attempt, double random);

signals:
    void connected();
    // The connection has stayed up for the settle time (once per connect).
    void settled();
    void disconnected();
    // An event from the server with its first argument (null when it has none).
    void eventReceived(const QString& event, const QJsonValue& argument);
};

class SocketIoWebSocketClient final : public SocketIoClient {
    Q_OBJECT
public:
    // origin: http(s) or ws(s) scheme, host and port; its path is not used.
    explicit SocketIoWebSocketClient(const QUrl& origin, SocketIoOptions options = {}, QObject* parent = nullptr);
    ~SocketIoWebSocketClient() override;

    void open() override;
    void close() override;
    bool isActive() const override { return m_active; }
    bool isConnected() const override { return m_connected; }
    bool isSettled() const override { return m_settled; }
    void emitEvent(const QString& event, const QJsonValue& argument) override;

    // The websocket address the client dials.
    static QUrl endpoint(const QUrl& origin);

private:
    void dial();
    void onText(const QString& frame);
    void onNamespaceConnected();
    void armSilenceTimer();
    // The link is gone (or given up on): tear it down and, while active, schedule the next dial.
    void lose();
    void dropSocket(bool graceful);
    void sendFrame(const QString& frame);

    QUrl m_endpoint;
    SocketIoOptions m_options;
    WebSocketLink* m_ws = nullptr;  // a Qt child of this client; released, never deleted here
    QTimer m_reconnectTimer;
    QTimer m_connectTimer;
    QTimer m_silenceTimer;
    QTimer m_settleTimer;
    QStringList m_held;
    int m_attempt = 0;
    qint64 m_silenceMs = 0;
    bool m_active = false;
    bool m_engineOpen = false;
    bool m_connected = false;
    bool m_settled = false;
};

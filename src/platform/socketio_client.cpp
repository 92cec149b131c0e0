#include "platform/socketio_client.h"

#include "platform/app_config.h"
#include "platform/network_module.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {
// What the server announces when its open packet leaves a value out (the protocol's defaults).
constexpr qint64 kDefaultPingIntervalMs = 25000;
constexpr qint64 kDefaultPingTimeoutMs = 20000;
// A larger announced value is taken as this, so the timer's millisecond count stays in range.
constexpr qint64 kLongestPingMs = 24LL * 3600 * 1000;
// The attempt count stops growing here; the delay reached its cap long before.
constexpr int kLastAttempt = 1 << 20;

qint64 announcedMs(const QJsonObject& open, QStringView key, qint64 fallback)
{
    const double v = open.value(key).toDouble(-1);
    if (!std::isfinite(v) || v <= 0) return fallback;
    // Compared as a real first: converting a value past qint64's range is undefined.
    if (v >= double(kLongestPingMs)) return kLongestPingMs;
    return std::max<qint64>(1, qint64(v));
}

std::optional<QJsonDocument> parseJson(QStringView text)
{
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError) return std::nullopt;
    return doc;
}
} // namespace

int SocketIoClient::reconnectDelay(const SocketIoOptions& options, int attempt, double random)
{
    const double first = std::max(0, options.reconnectDelayMs);
    const double cap = std::max(first, double(options.reconnectDelayMaxMs));
    // Doubling in floating point from a clamped exponent: no integer overflow at any count.
    double delay = std::min(cap, std::ldexp(first, std::clamp(attempt, 0, 62)));
    double factor = options.randomizationFactor;
    if (!std::isfinite(factor)) factor = 0;
    factor = std::clamp(factor, 0.0, 1.0);
    if (!std::isfinite(random)) random = 0.5;
    random = std::clamp(random, 0.0, 1.0);
    delay *= 1.0 + factor * (2.0 * random - 1.0);
    return int(std::clamp(delay, 0.0, cap));
}

SocketIoWebSocketClient::SocketIoWebSocketClient(const QUrl& origin, SocketIoOptions options, QObject* parent)
    : SocketIoClient(parent),
      m_endpoint(AppConfig::mayCarryCredentials(origin) ? endpoint(origin) : QUrl()),
      m_options(std::move(options))
{
    if (!m_endpoint.isValid())
        qWarning("Socket origin is not an https/wss address (or http/ws on this machine); the socket does not connect");
    for (QTimer* t : {&m_reconnectTimer, &m_connectTimer, &m_silenceTimer, &m_settleTimer}) t->setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &SocketIoWebSocketClient::dial);
    connect(&m_connectTimer, &QTimer::timeout, this, &SocketIoWebSocketClient::lose);
    connect(&m_settleTimer, &QTimer::timeout, this, [this] {
        // Only a link that held counts as back; until then its loss grows the next delay.
        m_settled = true;
        m_attempt = 0;
        emit settled();
    });
    connect(&m_silenceTimer, &QTimer::timeout, this, [this] {
        qInfo("Socket link went silent; reconnecting");
        lose();
    });
}

SocketIoWebSocketClient::~SocketIoWebSocketClient()
{
    m_active = false;
    dropSocket(false);
}

QUrl SocketIoWebSocketClient::endpoint(const QUrl& origin)
{
    const QString scheme = origin.scheme().toLower();
    QUrl url;
    if (scheme == u"http" || scheme == u"ws") {
        url.setScheme(QStringLiteral("ws"));
    } else if (scheme == u"https" || scheme == u"wss") {
        url.setScheme(QStringLiteral("wss"));
    } else {
        return {};
    }
    if (origin.host().isEmpty()) return {};
    url.setHost(origin.host());
    url.setPort(origin.port());
    url.setPath(QStringLiteral("/socket.io/"));
    url.setQuery(QStringLiteral("EIO=4&transport=websocket"));
    return url;
}

void SocketIoWebSocketClient::open()
{
    if (m_active) return;
    m_active = true;
    m_attempt = 0;
    dial();
}

void SocketIoWebSocketClient::close()
{
    m_active = false;
    m_reconnectTimer.stop();
    // Held emits belong to the session being closed; they must not reach whoever connects next.
    m_held.clear();
    const bool wasConnected = m_connected;
    if (wasConnected) sendFrame(QStringLiteral("41"));
    dropSocket(true);
    m_attempt = 0;
    if (wasConnected) emit disconnected();
}

void SocketIoWebSocketClient::emitEvent(const QString& event, const QJsonValue& argument)
{
    const QString frame = QStringLiteral("42")
        + QString::fromUtf8(QJsonDocument(QJsonArray{event, argument}).toJson(QJsonDocument::Compact));
    if (m_connected && m_ws) {
        sendFrame(frame);
    } else {
        m_held.append(frame);
    }
}

void SocketIoWebSocketClient::dial()
{
    // A refused origin is never dialled: the room's instance id would cross a network in the clear.
    if (!m_endpoint.isValid()) return;
    dropSocket(false);
    // A released link calls nothing more, so every call below belongs to the current attempt. Without
    // the network module no link is made and the connect timeout schedules the next attempt.
    if (NetworkModule* network = NetworkModule::instance()) {
        WebSocketCalls calls;
        calls.text = [this](const QString& frame) { onText(frame); };
        // Binary frames only carry attachments of binary packets, which the console does not use;
        // they still show that the link is alive.
        calls.binary = [this] {
            if (m_engineOpen) armSilenceTimer();
        };
        calls.lost = [this] { lose(); };
        m_ws = network->createWebSocket(this, std::max<qint64>(1, m_options.maxMessageBytes), std::move(calls));
    }
    m_connectTimer.start(std::max(1, m_options.connectTimeoutMs));
    if (m_ws) m_ws->open(m_endpoint);
}

SocketIoFrame SocketIoFrame::decode(QStringView frame)
{
    using K = Kind;
    SocketIoFrame out;
    if (frame.isEmpty()) return out;
    const QStringView data = frame.mid(1);
    switch (frame.at(0).unicode()) {
    case u'0': { // open
        const auto doc = parseJson(data);
        if (!doc || !doc->isObject()) return out;
        const QJsonObject o = doc->object();
        out.silenceMs = announcedMs(o, u"pingInterval", kDefaultPingIntervalMs)
            + announcedMs(o, u"pingTimeout", kDefaultPingTimeoutMs);
        out.kind = K::Open;
        return out;
    }
    case u'1': // the server closes the transport
        out.kind = K::Close;
        return out;
    case u'2': // ping: answered with a pong carrying the same data
        out.kind = K::Ping;
        out.pingData = data.toString();
        return out;
    case u'4':
        break;
    default: // pong, upgrade, noop and anything unknown
        return out;
    }
    // A Socket.IO packet.
    if (data.isEmpty()) return out;
    const QChar type = data.at(0);
    QStringView rest = data.mid(1);
    // Binary events and acks announce attachments that follow as binary frames: not used, ignored.
    if (type == u'5' || type == u'6') return out;
    if (rest.startsWith(u'/')) {
        const qsizetype comma = rest.indexOf(u',');
        const QStringView nsp = comma < 0 ? rest : rest.left(comma);
        if (nsp != u"/") return out; // another namespace
        rest = comma < 0 ? QStringView() : rest.mid(comma + 1);
    }
    switch (type.unicode()) {
    case u'0': // the namespace's connect reply: 40{"sid":...}
        if (!rest.isEmpty()) {
            const auto doc = parseJson(rest);
            if (!doc || !doc->isObject()) return out;
        }
        out.kind = K::NamespaceConnected;
        return out;
    case u'1': // the server disconnected the namespace
        out.kind = K::NamespaceClosed;
        return out;
    case u'2': { // event, possibly asking for an ack (not answered: the console's events have none)
        qsizetype i = 0;
        while (i < rest.size() && rest.at(i).isDigit()) ++i;
        const auto doc = parseJson(rest.mid(i));
        if (!doc || !doc->isArray()) return out;
        const QJsonArray args = doc->array();
        if (args.isEmpty() || !args.at(0).isString()) return out;
        out.kind = K::Event;
        out.event = args.at(0).toString();
        out.argument = args.size() > 1 ? args.at(1) : QJsonValue();
        return out;
    }
    case u'4': // the server refused the namespace
        out.kind = K::NamespaceRefused;
        return out;
    default: // acks and unknown types
        return out;
    }
}

void SocketIoWebSocketClient::onText(const QString& text)
{
    if (text.isEmpty()) return;
    if (m_engineOpen) armSilenceTimer();
    const SocketIoFrame frame = SocketIoFrame::decode(text);
    using K = SocketIoFrame::Kind;
    // Socket.IO packets count only inside an open Engine.IO link.
    const bool socketPacket = frame.kind == K::NamespaceConnected || frame.kind == K::NamespaceClosed
        || frame.kind == K::NamespaceRefused || frame.kind == K::Event;
    if (socketPacket && !m_engineOpen) return;
    switch (frame.kind) {
    case K::Open:
        if (m_engineOpen) return;
        m_silenceMs = frame.silenceMs;
        m_engineOpen = true;
        armSilenceTimer();
        sendFrame(QStringLiteral("40"));
        return;
    case K::Close:
    case K::NamespaceClosed:
        lose();
        return;
    case K::Ping:
        if (m_engineOpen) sendFrame(QStringLiteral("3") + frame.pingData);
        return;
    case K::NamespaceConnected:
        if (!m_connected) onNamespaceConnected();
        return;
    case K::Event:
        if (m_connected) emit eventReceived(frame.event, frame.argument);
        return;
    case K::NamespaceRefused: // try again later
        if (m_connected) return;
        qWarning("The socket server refused the connection; retrying");
        lose();
        return;
    case K::Ignored:
        return;
    }
}

void SocketIoWebSocketClient::onNamespaceConnected()
{
    m_connectTimer.stop();
    m_connected = true;
    m_settleTimer.start(std::max(0, m_options.settleMs));
    const QStringList held = std::exchange(m_held, {});
    for (const QString& frame : held) sendFrame(frame);
    emit connected();
}

void SocketIoWebSocketClient::armSilenceTimer()
{
    m_silenceTimer.start(int(std::min<qint64>(m_silenceMs, INT_MAX)));
}

void SocketIoWebSocketClient::lose()
{
    const bool wasConnected = m_connected;
    dropSocket(false);
    if (m_active) {
        const double r = m_options.random ? m_options.random() : QRandomGenerator::global()->generateDouble();
        m_reconnectTimer.start(reconnectDelay(m_options, m_attempt, r));
        m_attempt = std::min(m_attempt + 1, kLastAttempt);
    }
    if (wasConnected) emit disconnected();
}

void SocketIoWebSocketClient::dropSocket(bool graceful)
{
    m_connectTimer.stop();
    m_silenceTimer.stop();
    m_settleTimer.stop();
    m_engineOpen = false;
    m_connected = false;
    m_settled = false;
    if (WebSocketLink* ws = std::exchange(m_ws, nullptr)) ws->release(graceful);
}

void SocketIoWebSocketClient::sendFrame(const QString& frame)
{
    if (m_ws) m_ws->sendText(frame);
}

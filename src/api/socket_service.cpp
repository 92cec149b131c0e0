#include "platform/future_utils.h"
#include "api/socket_service.h"

#include "api/shared_service.h"
#include "platform/app_config.h"
#include "platform/log_text.h"

#include <QCoreApplication>

namespace {
SocketService* g_override = nullptr;
}

void SocketService::setInstance(SocketService* session) { g_override = session; }

SocketService& SocketService::instance()
{
    if (g_override) return *g_override;
    static SocketService* const session = [] {
        auto* s = new SocketService();
        // Lives as long as the application object, so its socket goes before the event loop does.
        s->setParent(QCoreApplication::instance());
        return s;
    }();
    return *session;
}

SocketService::SocketService(ClientFactory factory, QObject* parent) : QObject(parent), m_factory(std::move(factory))
{
    if (!m_factory) {
        m_factory = [] { return std::make_unique<SocketIoWebSocketClient>(AppConfig::socketOrigin()); };
    }
}

SocketService::SocketService(const SocketIoOptions& options, QObject* parent)
    : SocketService([options] { return std::make_unique<SocketIoWebSocketClient>(AppConfig::socketOrigin(), options); }, parent)
{
}

void SocketService::connectAndListen()
{
    if (m_socket) {
        if (!m_socket->isActive()) m_socket->open();
        return;
    }
    m_socket = m_factory().release();
    m_socket->setParent(this);
    connect(m_socket, &SocketIoClient::connected, this, &SocketService::onConnected);
    connect(m_socket, &SocketIoClient::eventReceived, this, &SocketService::forward);
    connect(m_socket, &SocketIoClient::settled, this, [this] {
        if (m_joined) onBack();
    });
    connect(m_socket, &SocketIoClient::disconnected, this, [this] {
        m_joined = false;
        // Only a link that had joined counts as lost; one that never joined shows nothing yet.
        if (m_linkState == LinkState::Live) setLinkState(LinkState::Down);
    });
    m_socket->open();
}

void SocketService::joinSession(const QString& instanceId)
{
    m_instanceId = instanceId;
    if (m_socket) m_socket->emitEvent(QStringLiteral("join"), instanceId);
}

void SocketService::scheduleMessage()
{
    if (m_socket) m_socket->emitEvent(QStringLiteral("schedule-job"), QString());
}

void SocketService::leaveSession()
{
    ++m_generation;
    m_hasConnected = false;
    m_rejoinPending = false;
    m_joined = false;
    m_instanceId.reset();
    // Before the close, whose drop is then no lost link: nobody is signed in to tell.
    setLinkState(LinkState::Idle);
    if (m_socket) m_socket->close();
}

void SocketService::setLinkState(LinkState state)
{
    if (state == m_linkState) return;
    m_linkState = state;
    emit linkStateChanged(state);
}

void SocketService::onConnected()
{
    qInfo("Connected to socket");
    // The room follows whoever is signed in now: the record is read afresh for every connect.
    m_rejoinPending = std::exchange(m_hasConnected, true);
    m_joined = false;
    const quint64 generation = ++m_generation;
    cc::whenDone(SharedService::loginDetails(), this, [this, generation](QFuture<std::optional<LoginRecord>> f) {
        const std::optional<LoginRecord> record = f.resultCount() ? f.result() : std::nullopt;
        if (generation != m_generation || !m_socket || !m_socket->isConnected() || !record) return;
        m_instanceId = record->instanceId;
        m_socket->emitEvent(QStringLiteral("join"), record->instanceId);
        m_joined = true;
        // A first connect is live once joined; a rejoin once the link has also held.
        if (!m_rejoinPending) setLinkState(LinkState::Live);
        if (m_socket->isSettled()) onBack();
    });
}

void SocketService::onBack()
{
    setLinkState(LinkState::Live);
    // Announced after the join, so an event the backend pushes while the screens reload still
    // reaches them.
    if (std::exchange(m_rejoinPending, false)) emit reconnected();
}

void SocketService::forward(const QString& event, const QJsonValue& payload)
{
    SocketHandler* slot = nullptr;
    if (event == u"qrCode") {
        slot = &onQrCode;
    } else if (event == u"authStatus") {
        // As it came, but escaped: the text is the backend's, and a line break in it would forge a line.
        if (payload.isString()) {
            qInfo("authStatus: %s", qUtf8Printable(LogText::escaped(payload.toString())));
        } else {
            qInfo("authStatus: (not a text)");
        }
        slot = &onAuthStatus;
    } else if (event == u"message") {
        slot = &onMessage;
    } else if (event == u"aiSuggestionReady") {
        slot = &onAiSuggestionReady;
    } else if (event == u"aiAutoSent") {
        slot = &onAiAutoSent;
    }
    if (!slot) return;
    // A copy: a handler may replace its own slot while it runs.
    const SocketHandler handler = *slot;
    if (handler) handler(payload);
}

#pragma once
// The console's one live session with the backend: a socket.io connection that forwards each
// incoming event to one replaceable handler slot and carries the console's two events ("join" and
// "schedule-job"). The screens decide what an event means; this only routes.
#include "platform/socketio_client.h"

#include <QJsonValue>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

// Receives an event's first argument: a JSON object, a text, or whatever the backend sent.
using SocketHandler = std::function<void(const QJsonValue&)>;

class SocketService : public QObject {
    Q_OBJECT
public:
    using ClientFactory = std::function<std::unique_ptr<SocketIoClient>()>;

    // The process's one session, created on first use (or the one a test installed).
    static SocketService& instance();
    // Installs a session (not owned) in place of the process's; nullptr restores it.
    static void setInstance(SocketService* session);

    // A session whose client `factory` makes when connectAndListen first runs; without one, the
    // websocket client for AppConfig::socketOrigin() with the standard timings.
    explicit SocketService(ClientFactory factory = {}, QObject* parent = nullptr);
    // A session over the websocket client with these timings.
    explicit SocketService(const SocketIoOptions& options, QObject* parent = nullptr);

    // The five slots, one handler each. A slot is read when its event arrives, so a handler put in
    // later gets the next event; an empty slot drops its events. A screen that needs an event for a
    // while saves the slot's handler, installs its own that calls the saved one first, and puts the
    // saved one back when it closes.
    SocketHandler onQrCode;
    SocketHandler onAuthStatus;
    SocketHandler onMessage;
    SocketHandler onAiSuggestionReady;
    SocketHandler onAiAutoSent;

    // Creates the connection and its forwarders on the first call; later calls create and register
    // nothing, and only reopen a session closed by leaveSession. On every connect the session joins
    // the room of the instance in the stored login record.
    void connectAndListen();
    // Joins the instance's room now (or once connected).
    void joinSession(const QString& instanceId);
    // Tells the backend that the scheduled jobs changed.
    void scheduleMessage();
    // At logout: closes the connection, which leaves the instance's room, and forgets the instance,
    // so the next sign-in in this process never receives the old business's events. The next
    // connectAndListen opens it again.
    void leaveSession();

    // Absent until connectAndListen first runs.
    SocketIoClient* socket() const { return m_socket; }

    // The live link as the screens show it: Idle until the room is first joined (and again after
    // leaveSession), Live while joined, Down from a drop until the link is back: rejoined and
    // settled (SocketIoClient::settled), so a server that drops every link as soon as it connects
    // it keeps it down. A closed connection reads as down at once; a silent one once the server's
    // ping interval plus ping timeout have passed without a frame.
    enum class LinkState { Idle, Live, Down };
    Q_ENUM(LinkState)
    LinkState linkState() const { return m_linkState; }
    // The instance whose room the session joins.
    std::optional<QString> instanceId() const { return m_instanceId; }

signals:
    // The link itself came back after a drop (not its first connect, and not the backend's
    // "authStatus" words about the WhatsApp link), has rejoined the room and settled: once per
    // return, however many dials the server dropped at once before it. Events pushed while it was
    // down are lost, so whatever shows live data reloads it.
    void reconnected();
    // linkState() changed.
    void linkStateChanged(SocketService::LinkState state);

private:
    void setLinkState(LinkState state);
    void onConnected();
    // The current connect has joined and settled: a rejoin is back.
    void onBack();
    void forward(const QString& event, const QJsonValue& payload);

    ClientFactory m_factory;
    SocketIoClient* m_socket = nullptr;
    std::optional<QString> m_instanceId;
    // Counts connects and closes, so a login-record read that finishes late joins nothing.
    quint64 m_generation = 0;
    // The link came up since connectAndListen or leaveSession: the next connect is a reconnect.
    bool m_hasConnected = false;
    // The current connect is a rejoin that has not been announced yet.
    bool m_rejoinPending = false;
    // The current connect has sent its join.
    bool m_joined = false;
    LinkState m_linkState = LinkState::Idle;
};

#pragma once
// The process's live session replaced, for the life of a test, by one over a FakeSocketIoClient, so
// the test plays the backend's socket: it sees what the console emits and delivers events.
#include "api/socket_service.h"
#include "support/fake_socketio_client.h"

#include <QPointer>

struct ScopedFakeSession {
    QPointer<FakeSocketIoClient> client;  // made by the session's first connectAndListen
    int clientsMade = 0;
    SocketService session{[this] {
        auto c = std::make_unique<FakeSocketIoClient>();
        client = c.get();
        ++clientsMade;
        return std::unique_ptr<SocketIoClient>(std::move(c));
    }};

    // The session in place before comes back afterwards (a run may have installed its own).
    SocketService* previous = &SocketService::instance();
    ScopedFakeSession() { SocketService::setInstance(&session); }
    ~ScopedFakeSession() { SocketService::setInstance(previous); }

    // The backend's events, as the socket delivers them.
    void serverEvent(const QString& event, const QJsonValue& payload)
    {
        if (client) client->serverEvent(event, payload);
    }
    // The "join" emits that reached the server or wait for the next connect, in order.
    QStringList joins() const
    {
        QStringList out;
        if (!client) return out;
        for (const auto& e : client->sent + client->held) {
            if (e.first == u"join") out << e.second.toString();
        }
        return out;
    }
};

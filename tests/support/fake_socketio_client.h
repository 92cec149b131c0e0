#pragma once
// A socket.io client without a network, for code above the session: the test plays the server.
#include "platform/socketio_client.h"

#include <QList>
#include <QPair>

class FakeSocketIoClient final : public SocketIoClient {
public:
    using Emit = QPair<QString, QJsonValue>;
    int opens = 0;
    int closes = 0;
    QList<Emit> sent; // what reached the server, in order
    QList<Emit> held; // emits waiting for the next connect

    void open() override
    {
        ++opens;
        m_active = true;
    }
    void close() override
    {
        ++closes;
        m_active = false;
        held.clear();
        serverDrop();
    }
    bool isActive() const override { return m_active; }
    bool isConnected() const override { return m_linked; }
    bool isSettled() const override { return m_settled; }
    void emitEvent(const QString& event, const QJsonValue& argument) override
    {
        (m_linked ? sent : held).append({event, argument});
    }

    // The server side. A connect settles at once unless told otherwise (serverSettle later).
    void serverConnect(bool settles = true)
    {
        m_linked = true;
        sent += std::exchange(held, {});
        emit connected();
        if (settles) serverSettle();
    }
    void serverSettle()
    {
        if (!m_linked || m_settled) return;
        m_settled = true;
        emit settled();
    }
    void serverDrop()
    {
        if (!m_linked) return;
        m_linked = false;
        m_settled = false;
        emit disconnected();
    }
    void serverEvent(const QString& event, const QJsonValue& argument) { emit eventReceived(event, argument); }

private:
    bool m_active = false;
    bool m_linked = false;
    bool m_settled = false;
};

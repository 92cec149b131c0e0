// The live session: against the real socket.io server for joining, the five event slots, restarts
// and leaving at logout; over a fake client for the slot contract and the join on every connect.
#include "api/shared_service.h"
#include "api/socket_service.h"
#include "platform/app_config.h"
#include "support/await.h"
#include "support/fake_socketio_client.h"
#include "support/fake_stores.h"
#include "support/socket_events.h"
#include "support/socketio_peer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using testutil::spin;
using testutil::waitFor;

namespace {

// Everything written to the diagnostic console while it lives.
class LogCapture {
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::record)) { lines().clear(); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static bool mentions(const QString& text)
    {
        return std::any_of(lines().cbegin(), lines().cend(), [&](const QString& l) { return l.contains(text); });
    }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& message) { lines().append(message); }
    QtMessageHandler m_previous;
};

QString joinLine(const QString& id) { return QStringLiteral("join ") + SocketIoPeer::json(id); }

class SocketServicePeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.start()) << peer.error.toStdString();
        AppConfig::setSocketOrigin(peer.origin());
    }
    void TearDown() override { AppConfig::setSocketOrigin(QUrl()); }

    // What the gate does when it starts after a sign-in (its slots are already filled).
    void gateStart(const QString& instanceId)
    {
        stores.signIn(instanceId);
        session.connectAndListen();
        session.joinSession(instanceId);
    }

    ScopedFakeStores stores;
    SocketIoPeer peer;
    SocketService session{fastSocketIoOptions()};
    QList<QJsonValue> messages;
};

TEST_F(SocketServicePeerTest, JoinsTheSignedInInstanceAndForwardsEachEventToItsSlot)
{
    LogCapture logs;
    stores.signIn(QStringLiteral("inst-7"), QStringLiteral("secret-token-7"));
    SocketEventLog got;
    recordEvents(session, got);

    // The gate's order: slots, connect, join (held until the namespace connects).
    session.connectAndListen();
    session.joinSession(QStringLiteral("inst-7"));
    // The held join, then the connect handler's own from the stored record.
    ASSERT_TRUE(peer.waitFor(joinLine(QStringLiteral("inst-7")), 2));

    const QList<QPair<QString, QJsonValue>> events{
        {QStringLiteral("qrCode"), QJsonObject{{"qrCode", "2@QR-SECRET-PAYLOAD,abc=="},
                                               {"qrCodeUrl", "data:image/png;base64,iVBORw0KGgoAAAANSUhEUg=="}}},
        {QStringLiteral("authStatus"), QStringLiteral("ready")},
        {QStringLiteral("message"), QJsonObject{{"channel", "whatsapp"}, {"fromPhone", "+966 50 123 4567"},
                                                {"from", "966501234567@c.us"}, {"body", QString::fromUtf8("مرحبا، أريد الطلب")},
                                                {"participantId", QJsonValue::Null}}},
        {QStringLiteral("aiSuggestionReady"), QJsonObject{{"channel", "instagram"}, {"customerPhone", ""}, {"participantId", "ig-42"},
                                                          {"mode", "suggest"}, {"text", QString::fromUtf8("شكرا لتواصلك")},
                                                          {"grounded", true}, {"topScore", 0.82}}},
        {QStringLiteral("aiAutoSent"), QJsonObject{{"customerPhone", "966501234567"}, {"text", "Sent"}, {"sentAt", "2024-05-01T10:00:00Z"}}},
    };
    peer.emitToRoom(QStringLiteral("inst-7"), QStringLiteral("typing"), QStringLiteral("not a slot"));
    for (const auto& [name, payload] : events) peer.emitToRoom(QStringLiteral("inst-7"), name, payload);
    ASSERT_TRUE(waitFor([&] { return got.contains(QStringLiteral("aiAutoSent")); }));
    EXPECT_EQ(got.size(), events.size());
    for (const auto& [name, payload] : events) {
        EXPECT_EQ(got.value(name), QList<QJsonValue>{payload}) << name.toStdString();
    }

    session.scheduleMessage();
    ASSERT_TRUE(waitFor([&] { return !peer.events(QStringLiteral("schedule-job")).isEmpty(); }));
    EXPECT_EQ(peer.events(QStringLiteral("schedule-job")), QList<QJsonValue>{QString()});

    EXPECT_TRUE(LogCapture::mentions(QStringLiteral("Connected to socket")));
    EXPECT_TRUE(LogCapture::mentions(QStringLiteral("ready")));
    for (const QString& secret : {QStringLiteral("QR-SECRET"), QStringLiteral("iVBORw0KGgo"), QStringLiteral("secret-token-7"),
                                  QStringLiteral("inst-7")}) {
        EXPECT_FALSE(LogCapture::mentions(secret)) << secret.toStdString() << " reached the log";
    }
}

TEST_F(SocketServicePeerTest, AfterAServerRestartItRejoinsByItselfAndSendsWhatWasHeld)
{
    session.onMessage = [&](const QJsonValue& v) { messages.append(v); };
    // Announced once per rejoin of the link itself, after the join went out.
    int reconnects = 0;
    int linkedAtReconnect = -1;
    QObject::connect(&session, &SocketService::reconnected, &session, [&] {
        ++reconnects;
        linkedAtReconnect = int(session.socket()->isConnected());
    });
    gateStart(QStringLiteral("inst-r"));
    ASSERT_TRUE(peer.waitFor(joinLine(QStringLiteral("inst-r"))));
    spin(50);
    EXPECT_EQ(reconnects, 0) << "the first connect is not a reconnect";

    peer.kill();
    ASSERT_TRUE(waitFor([&] { return !session.socket()->isConnected(); }));
    session.scheduleMessage(); // while the server is down
    spin(100);                 // a few refused redials

    ASSERT_TRUE(peer.start()) << peer.error.toStdString(); // same port
    ASSERT_TRUE(peer.waitFor(joinLine(QStringLiteral("inst-r"))));
    ASSERT_TRUE(waitFor([&] { return peer.events(QStringLiteral("schedule-job")).size() == 1; }));
    const QJsonObject back{{"fromPhone", "966500000001"}, {"body", QString::fromUtf8("عدت")}};
    peer.emitToRoom(QStringLiteral("inst-r"), QStringLiteral("message"), back);
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QList<QJsonValue>{back});
    // Announced once the rejoined link has held for its settle time.
    ASSERT_TRUE(waitFor([&] { return reconnects > 0; }));
    EXPECT_EQ(reconnects, 1);
    EXPECT_EQ(linkedAtReconnect, 1);
}

TEST_F(SocketServicePeerTest, LeavingAtLogoutKeepsTheNextInstanceOutOfTheOldRoom)
{
    session.onMessage = [&](const QJsonValue& v) { messages.append(v); };
    gateStart(QStringLiteral("inst-a"));
    ASSERT_TRUE(peer.waitFor(joinLine(QStringLiteral("inst-a")), 2)); // held join and the connect handler's
    SocketIoClient* const socket = session.socket();

    testutil::await(SharedService::logout());
    session.leaveSession();
    ASSERT_TRUE(waitFor([&] {
        return std::any_of(peer.lines().cbegin(), peer.lines().cend(), [](const QString& l) { return l.startsWith(u"disconnect"); });
    }));
    EXPECT_FALSE(session.instanceId().has_value());
    spin(150);
    const auto connects = [&] {
        return std::count_if(peer.lines().cbegin(), peer.lines().cend(), [](const QString& l) { return l.startsWith(u"connect "); });
    };
    EXPECT_EQ(connects(), 1) << "a left session does not redial";

    // The next sign-in and gate start, in the same process.
    gateStart(QStringLiteral("inst-b"));
    ASSERT_TRUE(peer.waitFor(joinLine(QStringLiteral("inst-b"))));
    EXPECT_EQ(session.socket(), socket) << "the session's socket is created once";
    peer.emitToRoom(QStringLiteral("inst-a"), QStringLiteral("message"), QStringLiteral("for the old business"));
    peer.emitToRoom(QStringLiteral("inst-b"), QStringLiteral("message"), QStringLiteral("for the new business"));
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QList<QJsonValue>{QStringLiteral("for the new business")});
    EXPECT_EQ(peer.count(joinLine(QStringLiteral("inst-a"))), 2) << "the old instance is never joined again";
    EXPECT_EQ(connects(), 2);
}

// A server that pings often, so a silent link is given up within a second.
class SocketServiceLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.start()) << peer.error.toStdString();
        AppConfig::setSocketOrigin(peer.origin());
        QObject::connect(&session, &SocketService::linkStateChanged, &session,
                         [this](SocketService::LinkState s) { seen.append(s); });
    }
    void TearDown() override { AppConfig::setSocketOrigin(QUrl()); }

    bool waitForState(SocketService::LinkState state, int ms)
    {
        return waitFor([&] { return session.linkState() == state; }, ms);
    }

    ScopedFakeStores stores;
    SocketIoPeer peer{0, 300, 300};
    SocketService session{fastSocketIoOptions()};
    QList<SocketService::LinkState> seen;
};

TEST_F(SocketServiceLinkTest, ALostLinkReadsDownWithinSecondsAndLiveAgainOnceItHasRejoined)
{
    using S = SocketService::LinkState;
    EXPECT_EQ(session.linkState(), S::Idle);
    stores.signIn(QStringLiteral("inst-l"));
    session.connectAndListen();
    session.joinSession(QStringLiteral("inst-l"));
    ASSERT_TRUE(waitForState(S::Live, 5000));

    // A closed connection is noticed at once; a silent one once the server's ping interval and ping
    // timeout have passed without a frame.
    for (const SocketIoOutage& c : outagesOf(peer)) {
        seen.clear();
        c.stop();
        EXPECT_TRUE(waitForState(S::Down, 3000)) << c.name;
        ASSERT_TRUE(c.resume()) << c.name << ": " << peer.error.toStdString();
        EXPECT_TRUE(waitForState(S::Live, 15000)) << c.name;
        EXPECT_EQ(seen, (QList<S>{S::Down, S::Live})) << c.name;
    }

    // Logging out is no lost link: its own close says nothing went wrong.
    seen.clear();
    session.leaveSession();
    EXPECT_EQ(seen, QList<S>{S::Idle});
}

// A credential store whose reads answer what was stored when they were asked, but only when the
// test lets them finish.
class HeldSecretStore final : public SecretStore {
public:
    explicit HeldSecretStore(FakeSecretStore& inner) : m_inner(inner) {}
    QFuture<SecretReadResult> read(const QString& key) override
    {
        cc::Deferred<SecretReadResult> d;
        const SecretReadResult answer = testutil::await(m_inner.read(key));
        m_pending.append([d, answer] { d.resolve(answer); });
        return d.future();
    }
    QFuture<bool> write(const QString& key, const QString& value) override { return m_inner.write(key, value); }
    QFuture<bool> remove(const QString& key) override { return m_inner.remove(key); }
    QString lastError() const override { return {}; }
    void release()
    {
        for (const auto& finish : std::exchange(m_pending, {})) finish();
    }

private:
    FakeSecretStore& m_inner;
    QList<std::function<void()>> m_pending;
};

class SocketServiceFakeTest : public ::testing::Test {
protected:
    ScopedFakeStores stores;
    int made = 0;
    FakeSocketIoClient* fake = nullptr;
    SocketService session{[this] {
        ++made;
        auto c = std::make_unique<FakeSocketIoClient>();
        fake = c.get();
        return c;
    }};

    QStringList joins() const
    {
        QStringList out;
        for (const auto& [event, arg] : fake->sent + fake->held) {
            if (event == u"join") out.append(arg.toString());
        }
        return out;
    }
};

TEST_F(SocketServiceFakeTest, TheSocketIsCreatedAndItsForwardersRegisteredOnce)
{
    EXPECT_EQ(&SocketService::instance(), &SocketService::instance());
    // Before the first connect nothing exists to emit on; the calls are harmless.
    session.scheduleMessage();
    session.leaveSession();
    EXPECT_EQ(session.socket(), nullptr);

    int calls = 0;
    session.onMessage = [&](const QJsonValue&) { ++calls; };
    session.connectAndListen();
    session.connectAndListen();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(fake->opens, 1);
    fake->serverEvent(QStringLiteral("message"), QStringLiteral("m"));
    EXPECT_EQ(calls, 1);
}

TEST_F(SocketServiceFakeTest, OnlyARejoinOfTheLinkItselfCountsAsAReconnect)
{
    int reconnects = 0;
    QObject::connect(&session, &SocketService::reconnected, &session, [&] { ++reconnects; });
    stores.signIn(QStringLiteral("inst-1"));
    session.connectAndListen();
    fake->serverConnect();
    // The backend's words about the WhatsApp link are events, not reconnects.
    fake->serverEvent(QStringLiteral("authStatus"), QStringLiteral("disconnect"));
    fake->serverEvent(QStringLiteral("authStatus"), QStringLiteral("ready"));
    spin(20);
    EXPECT_EQ(reconnects, 0);

    fake->serverDrop();
    fake->serverConnect();
    ASSERT_TRUE(waitFor([&] { return reconnects == 1; }, 1000));

    // After logout the next session's first connect is a first connect again.
    session.leaveSession();
    session.connectAndListen();
    fake->serverConnect();
    spin(20);
    EXPECT_EQ(reconnects, 1);
    fake->serverDrop();
    fake->serverConnect();
    ASSERT_TRUE(waitFor([&] { return reconnects == 2; }, 1000));
}

TEST_F(SocketServiceFakeTest, ALinkDroppedAsSoonAsItRejoinsIsNotBackUntilOneHolds)
{
    using S = SocketService::LinkState;
    int reconnects = 0;
    QObject::connect(&session, &SocketService::reconnected, &session, [&] { ++reconnects; });
    stores.signIn(QStringLiteral("inst-1"));
    session.connectAndListen();
    fake->serverConnect();
    ASSERT_TRUE(waitFor([&] { return session.linkState() == S::Live; }, 1000));
    fake->serverDrop();
    // Each of these rejoins the room and is thrown out before it settles.
    for (int i = 0; i < 3; ++i) {
        fake->serverConnect(false);
        ASSERT_TRUE(waitFor([&] { return joins().size() == 2 + i; }, 1000));
        spin(20);
        EXPECT_EQ(session.linkState(), S::Down) << i;
        fake->serverDrop();
    }
    EXPECT_EQ(reconnects, 0);
    // The one that holds is back, once.
    fake->serverConnect(false);
    ASSERT_TRUE(waitFor([&] { return joins().size() == 5; }, 1000));
    spin(20);
    EXPECT_EQ(session.linkState(), S::Down);
    fake->serverSettle();
    EXPECT_EQ(session.linkState(), S::Live);
    EXPECT_EQ(reconnects, 1);
    fake->serverSettle();
    EXPECT_EQ(reconnects, 1);
}

TEST_F(SocketServiceFakeTest, TheLinkIsLiveOnlyOnceItJoinedAndDownOnlyAfterThat)
{
    using S = SocketService::LinkState;
    // Up without anyone signed in joins nobody's room: nothing to tell, before or after a drop.
    session.connectAndListen();
    fake->serverConnect();
    spin(20);
    EXPECT_EQ(session.linkState(), S::Idle);
    fake->serverDrop();
    EXPECT_EQ(session.linkState(), S::Idle);

    stores.signIn(QStringLiteral("inst-1"));
    fake->serverConnect();
    ASSERT_TRUE(waitFor([&] { return session.linkState() == S::Live; }, 1000));
    fake->serverDrop();
    EXPECT_EQ(session.linkState(), S::Down);
    // Back on the link, but not yet in the room: still down until the join went out.
    stores.secrets.values.clear();
    fake->serverConnect();
    spin(20);
    EXPECT_EQ(session.linkState(), S::Down);
    fake->serverDrop();
    stores.signIn(QStringLiteral("inst-1"));
    fake->serverConnect();
    ASSERT_TRUE(waitFor([&] { return session.linkState() == S::Live; }, 1000));
    session.leaveSession();
    EXPECT_EQ(session.linkState(), S::Idle);
}

TEST_F(SocketServiceFakeTest, SlotsAreReadWhenTheirEventArrives)
{
    session.connectAndListen();
    // An absent slot and an unknown event drop what they get.
    fake->serverEvent(QStringLiteral("qrCode"), QJsonObject{{"qrCode", "x"}});
    fake->serverEvent(QStringLiteral("somethingElse"), 1);

    // The thread's chain: the list's handler first, then the thread's; restored when it closes.
    QStringList order;
    session.onMessage = [&](const QJsonValue& v) { order.append(QStringLiteral("list:") + v.toString()); };
    const SocketHandler saved = session.onMessage;
    session.onMessage = [&, saved](const QJsonValue& v) {
        if (saved) saved(v);
        order.append(QStringLiteral("thread:") + v.toString());
    };
    fake->serverEvent(QStringLiteral("message"), QStringLiteral("1"));
    session.onMessage = saved;
    fake->serverEvent(QStringLiteral("message"), QStringLiteral("2"));
    EXPECT_EQ(order, (QStringList{"list:1", "thread:1", "list:2"}));

    // A handler that replaces its own slot while running: each event reaches exactly one handler.
    QList<QJsonValue> first, second;
    session.onAuthStatus = [&](const QJsonValue& v) {
        session.onAuthStatus = [&](const QJsonValue& w) { second.append(w); };
        first.append(v);
    };
    for (const char* s : {"ready", "disconnect", "ready"}) fake->serverEvent(QStringLiteral("authStatus"), QString::fromLatin1(s));
    EXPECT_EQ(first, QList<QJsonValue>{QStringLiteral("ready")});
    EXPECT_EQ(second, (QList<QJsonValue>{QStringLiteral("disconnect"), QStringLiteral("ready")}));

    // Payloads of an unexpected kind are passed on unchanged.
    QList<QJsonValue> suggestions;
    session.onAiSuggestionReady = [&](const QJsonValue& v) { suggestions.append(v); };
    const QList<QJsonValue> odd{QStringLiteral("text"), QJsonArray{1, 2}, QJsonValue(), 3};
    for (const QJsonValue& v : odd) fake->serverEvent(QStringLiteral("aiSuggestionReady"), v);
    EXPECT_EQ(suggestions, odd);
}

TEST_F(SocketServiceFakeTest, EveryConnectJoinsTheInstanceOfTheCurrentLoginRecord)
{
    stores.signIn(QStringLiteral("inst-1"));
    session.connectAndListen();
    fake->serverConnect();
    ASSERT_TRUE(waitFor([&] { return joins() == QStringList{"inst-1"}; }, 1000));
    EXPECT_EQ(session.instanceId(), QStringLiteral("inst-1"));

    // A reconnect joins whoever is signed in by then.
    fake->serverDrop();
    stores.signIn(QStringLiteral("inst-2"));
    fake->serverConnect();
    ASSERT_TRUE(waitFor([&] { return joins() == QStringList({"inst-1", "inst-2"}); }, 1000));

    // Without a record nobody's room is joined.
    stores.secrets.values.clear();
    fake->serverDrop();
    fake->serverConnect();
    spin(50);
    EXPECT_EQ(joins(), QStringList({"inst-1", "inst-2"}));

    // Record reads that finish late join nothing for a link that is gone: not the old instance's
    // read after logout and the next sign-in, and not twice after a quick drop and reconnect.
    stores.signIn(QStringLiteral("inst-3"));
    HeldSecretStore held(stores.secrets);
    SecretStore::setInstance(&held);
    fake->serverDrop();
    fake->serverConnect(); // reads inst-3
    session.leaveSession();
    testutil::await(SharedService::setLoginDetails(QStringLiteral("inst-4"), QStringLiteral("tok1")));
    session.connectAndListen();
    fake->serverConnect(); // reads inst-4
    fake->serverDrop();
    fake->serverConnect(); // reads inst-4 again
    held.release();
    spin(50);
    SecretStore::setInstance(&stores.secrets);
    EXPECT_EQ(joins(), QStringList({"inst-1", "inst-2", "inst-4"}));
    EXPECT_EQ(fake->closes, 1);
    EXPECT_EQ(fake->opens, 2);
    EXPECT_EQ(made, 1);
}

} // namespace

namespace {

TEST_F(SocketServiceFakeTest, TheBackendsAuthStatusTextIsLoggedEscapedOnOneLine)
{
    LogCapture logs;
    QList<QJsonValue> delivered;
    session.onAuthStatus = [&](const QJsonValue& v) { delivered.append(v); };
    session.connectAndListen();
    const QString forged = QStringLiteral("ready\n2024-05-01 10:00:00 Connected to socket token=abc\x1b[2J\u202eevil");
    fake->serverEvent(QStringLiteral("authStatus"), forged);
    EXPECT_EQ(delivered, QList<QJsonValue>{forged}) << "the handler gets the text as it came";
    const QStringList lines = LogCapture::lines().filter(QStringLiteral("authStatus"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("authStatus: ready\\n2024-05-01 10:00:00 Connected to socket token=abc\\u{001b}[2J\\u{202e}evil"));
    for (const QString& line : LogCapture::lines()) {
        EXPECT_FALSE(line.contains(u'\n') || line.contains(QChar(0x1b)) || line.contains(QChar(0x202e))) << line.toStdString();
    }
}

} // namespace

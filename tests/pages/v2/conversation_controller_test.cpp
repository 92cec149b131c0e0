// The conversation's controller without its screen, against a recording server and the real socket
// session over a fake client: which live events it takes, that a live message is taken once however
// many screens the slots went through, that an older load's late reply never overwrites a newer one,
// and that what the backend refused is reported and not shown as done.
#include "pages/v2/conversation_controller.h"

#include "api/conversation_endpoints.h"
#include "support/await.h"
#include "support/fake_session.h"
#include "support/inbox_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

using testutil::await;
using testutil::waitFor;

namespace {

const QString kPhone = QStringLiteral("97150123456");

QByteArray threadOf(const QStringList& texts)
{
    QJsonArray data;
    for (const QString& t : texts) data.append(QJsonObject{{"direction", "inbound"}, {"text", t}, {"messageType", "conversation"}});
    return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
}

class ConversationControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConversationEndpoints::forgetIgCredentials();
        fixture.server.setHandler([this](const RecordedRequest& r) {
            const QString path = QString::fromUtf8(r.path);
            for (auto it = queued.begin(); it != queued.end(); ++it)
                if (path.endsWith(it.key()) && !it.value().isEmpty()) return it.value().takeFirst();
            return CannedResponse::json(200, path.endsWith("/thread") ? threadOf({}) : "{}");
        });
        live.session.connectAndListen();
        live.client->serverConnect();
    }

    std::unique_ptr<ConversationController> make(const QString& channel = QStringLiteral("whatsapp"))
    {
        ConversationController::Params p;
        p.channel = channel;
        if (channel == u"instagram") {
            p.conversationId = QStringLiteral("c1");
            p.participantId = QStringLiteral("p1");
        } else {
            p.phone = kPhone;
        }
        auto c = std::make_unique<ConversationController>(p, fixture.inbox.get(), &live.session);
        await(c->load());
        return c;
    }

    InboxFixture fixture;
    ScopedFakeSession live;
    QHash<QString, QList<CannedResponse>> queued;  // by the end of the request's path
    RecordingHttpServer& server = fixture.server;
};

} // namespace

TEST_F(ConversationControllerTest, TakesOnlyItsOwnLiveMessagesAndEachOnce)
{
    auto wa = make();
    // Other screens opened after it and closed again leave their forwarding handlers in the slot.
    auto later = std::make_unique<ConversationController>(ConversationController::Params{.phone = "1"},
                                                          fixture.inbox.get(), &live.session);
    auto ig = make(QStringLiteral("instagram"));
    later.reset();
    QSignalSpy appended(wa.get(), &ConversationController::messageAppended);
    const int igLoads = int(server.requests.size());

    const struct {
        const char* why;
        QJsonValue payload;
    } others[] = {
        {"another phone", QJsonObject{{"fromPhone", "+971 50 999 999"}, {"body", "x"}}},
        {"no phone at all", QJsonObject{{"body", "x"}}},
        {"not a map", QJsonValue(QStringLiteral("+97150123456"))},
        {"another participant", QJsonObject{{"channel", "instagram"}, {"participantId", "p2"}, {"body", "x"}}},
    };
    for (const auto& e : others) live.serverEvent("message", e.payload);
    EXPECT_EQ(appended.count(), 0);
    EXPECT_TRUE(wa->messages().isEmpty());
    EXPECT_EQ(int(server.requests.size()), igLoads) << "no Instagram reload for another participant";

    // The customer's own message, by a differently written phone, arrives once.
    live.serverEvent("message", QJsonObject{{"from", "97150123456@c.us"}, {"body", "Hello"}});
    ASSERT_EQ(appended.count(), 1);
    ASSERT_EQ(wa->messages().size(), 1);
    EXPECT_EQ(wa->messages()[0].text, "Hello");
    EXPECT_EQ(wa->messages()[0].status, "received");
    EXPECT_TRUE(ig->messages().isEmpty());

    // A draft or an automatic send for another phone changes nothing.
    QSignalSpy changed(wa.get(), &ConversationController::changed);
    live.serverEvent("aiSuggestionReady", QJsonObject{{"customerPhone", "1"}, {"text", "t"}, {"aiRequestId", "r9"}});
    live.serverEvent("aiAutoSent", QJsonObject{{"customerPhone", "1"}, {"text", "t"}});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(wa->pending());

    // Closed, it takes nothing more.
    wa->dispose();
    live.serverEvent("message", QJsonObject{{"fromPhone", kPhone}, {"body", "Again"}});
    EXPECT_EQ(appended.count(), 1);
}

TEST_F(ConversationControllerTest, AnOlderLoadsLateReplyIsDropped)
{
    for (const bool ig : {false, true}) {
        SCOPED_TRACE(ig ? "instagram" : "whatsapp");
        auto c = make(ig ? QStringLiteral("instagram") : QStringLiteral("whatsapp"));
        CannedResponse late = CannedResponse::json(200, threadOf({"old"}));
        late.delayMs = 300;
        queued["/thread"] = {late, CannedResponse::json(200, threadOf({"old", "new"}))};
        QSignalSpy loaded(c.get(), &ConversationController::loaded);
        const QFuture<void> first = c->load(true);
        const QFuture<void> second = c->load(true);
        await(second);
        await(first);  // its reply has come, and gone unused
        EXPECT_EQ(loaded.count(), 1);
        ASSERT_EQ(c->messages().size(), 2);
        EXPECT_EQ(c->messages()[1].text, "new");
        EXPECT_FALSE(c->loading());
    }
}

TEST_F(ConversationControllerTest, RefusalsAreReportedAndNotShownAsDone)
{
    auto wa = make();
    QSignalSpy failed(wa.get(), &ConversationController::failed);
    QSignalSpy composer(wa.get(), &ConversationController::composerText);

    // A refusal whose text happens to contain "success".
    queued["/messages/chat"] = {CannedResponse::json(500, R"({"message":"Unsuccessful: not linked"})")};
    await(wa->send(QStringLiteral("Hi")));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toString(), "Unsuccessful: not linked");
    EXPECT_TRUE(wa->messages().isEmpty());
    EXPECT_EQ(composer.count(), 0) << "the typed text stays in the composer";
    EXPECT_FALSE(wa->sending());

    queued["/mode"] = {CannedResponse::json(403, R"({"message":"Not allowed"})")};
    wa->setMode(QStringLiteral("human"));
    ASSERT_TRUE(waitFor([&] { return failed.count() == 2; }));
    EXPECT_EQ(failed[1][0].toString(), "Not allowed");
    EXPECT_EQ(wa->mode(), "suggest");

    // Instagram: the queued echo goes again and the text comes back to the composer.
    auto ig = make(QStringLiteral("instagram"));
    QSignalSpy igFailed(ig.get(), &ConversationController::failed);
    QSignalSpy igComposer(ig.get(), &ConversationController::composerText);
    QSignalSpy removed(ig.get(), &ConversationController::messageRemoved);
    queued["/reply"] = {CannedResponse::json(200, R"({"success":false,"error":"Outside the 24h window"})")};
    await(ig->send(QStringLiteral("Hey")));
    ASSERT_EQ(igFailed.count(), 1);
    EXPECT_EQ(igFailed[0][0].toString(), "Outside the 24h window");
    EXPECT_EQ(removed.count(), 1);
    EXPECT_TRUE(ig->messages().isEmpty());
    ASSERT_EQ(igComposer.count(), 2);
    EXPECT_EQ(igComposer[1][1].toBool(), false);
    EXPECT_FALSE(ig->sending());
}

// A thread whose reply cannot be read is a failed load, on either channel: the messages shown stay,
// and no read mark goes out for it, not even with a live message; the next good load shows the
// thread and marks it read.
TEST_F(ConversationControllerTest, AnUnreadableThreadIsAFailedLoadAndIsNeverMarkedRead)
{
    const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']');
    const QByteArray first = R"({"direction":"inbound","text":"first"})";
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"a size out of range in the last message", "{\"data\":[" + first + R"(,{"text":"b","size":1e400}]})"},
        {"a text with bytes that are not UTF-8", "{\"data\":[" + first + ",{\"text\":\"\xc3\x28\"}]}"},
        {"a key nested 200,000 deep", "{\"data\":[" + first + ",{\"x\":" + deep + "}]}"},
        {"a truncated document", "{\"data\":[" + first + ",{\"te"},
        {"a list for a body", "[" + first + "]"},
        {"messages that are no messages", R"({"data":["first",2]})"},
    };
    const auto readMarks = [this] {
        int n = 0;
        for (const RecordedRequest& r : server.requests) n += r.method == "POST" && r.path.endsWith("/read");
        return n;
    };
    for (const bool ig : {false, true}) {
        const QString channel = ig ? QStringLiteral("instagram") : QStringLiteral("whatsapp");
        const QJsonObject event = ig ? QJsonObject{{"channel", "instagram"}, {"participantId", "p1"}, {"body", "x"}}
                                     : QJsonObject{{"fromPhone", kPhone}, {"body", "Are you there?"}};
        queued["/thread"] = {CannedResponse::json(200, threadOf({"shown"}))};
        auto c = make(channel);
        ASSERT_EQ(c->messages().size(), 1);
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(ig ? "instagram: " : "whatsapp: ") + k.name);
            const int marks = readMarks();
            queued["/thread"] = {CannedResponse::json(200, k.body)};
            QSignalSpy loaded(c.get(), &ConversationController::loaded);
            await(c->load());
            ASSERT_EQ(loaded.count(), 1);
            EXPECT_FALSE(loaded.at(0).at(0).toBool());
            ASSERT_EQ(c->messages().size(), 1);
            EXPECT_EQ(c->messages()[0].text, "shown");
            EXPECT_EQ(readMarks(), marks);
        }

        c->dispose();
        c.reset();

        // Opened on a thread that cannot be read: nothing marks it read, a live message neither (on
        // Instagram it reloads, and that reload cannot be read either).
        const int marks = readMarks();
        queued["/thread"] = {CannedResponse::json(200, cases[0].body), CannedResponse::json(200, cases[0].body)};
        auto opened = make(channel);
        QSignalSpy reloaded(opened.get(), &ConversationController::loaded);
        live.serverEvent("message", event);
        if (ig) ASSERT_TRUE(waitFor([&] { return reloaded.count() == 1; }));
        EXPECT_EQ(readMarks(), marks);

        // Trying again with a thread that reads shows it and marks it read.
        queued["/thread"] = {CannedResponse::json(200, threadOf({"first", "second"}))};
        await(opened->load());
        EXPECT_EQ(opened->messages().size(), 2);
        EXPECT_EQ(readMarks(), marks + 1);
    }
}

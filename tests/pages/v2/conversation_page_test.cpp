// The conversation thread against a recording server, the real socket session over a fake client and
// the real inbox state: loading and read marks, the live slots and their hand-back, live events, the
// draft actions in their order of requests, the mode sheet, the composer's sends, and the faults it
// must not have (a refused send shown as sent, a newer draft resolved or overwritten, typed text lost,
// a closed page's slots left behind or restored over another's).
#include "pages/v2/conversation_page.h"

#include "api/conversation_endpoints.h"
#include "pages/live_link_banner.h"
#include "pages/v2/ai_suggestion_card.h"
#include "pages/v2/media_attachment_controller.h"
#include "pages/v2/thread_message_view.h"
#include "platform/bottom_sheet.h"
#include "platform/http_client.h"
#include "platform/overlay_host.h"
#include "platform/socketio_client.h"
#include "theme/command_center_theme.h"
#include "provider/inbox_provider.h"
#include "support/await.h"
#include "support/fake_socketio_client.h"
#include "support/fake_stores.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "support/thread_time.h"
#include "support/widget_probes.h"
#include "theme/app_colors.h"
#include "widgets/cc_empty_state.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using testutil::await;
using testutil::spin;
using testutil::waitFor;

namespace {

// The same number as the inbox row's "+971 50 123 456", in digits alone. The tests write it in
// several ways, such as "+971 (50) 123-456", so a match shows that numbers are compared by their
// digits and not as typed.
const QString kPhone = QStringLiteral("97150123456");

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// One shape serves the thread's pendingSuggestion, the inbox rows and the regenerate reply. The id
// is what a later resolve request must name, so the tests tell drafts apart by it: r1 is the draft
// a page usually opens with, other ids are newer ones.
QJsonObject draftJson(const QString& text, const QString& id)
{
    return {{"text", text}, {"aiRequestId", id}, {"strongMatch", true}, {"grounded", true}, {"language", "en"}};
}

// Messages made without a time all carry the same instant, so a test that cares about order relies
// on the order in the array.
QJsonObject msg(const QString& direction, const QString& text, const QString& at = "2024-05-01T10:00:00Z",
                const QString& status = "")
{
    return {{"direction", direction}, {"text", text}, {"messageType", "conversation"}, {"at", at}, {"status", status}};
}

QByteArray threadBody(const QJsonArray& messages, const QJsonObject& conversation = {}, const QJsonObject& ai = {})
{
    // An empty conversation or ai is left out of the body altogether, so the page gets a reply
    // without the key and not one with an empty object in it.
    QJsonObject o{{"data", messages}};
    if (!conversation.isEmpty()) o.insert("conversation", conversation);
    if (!ai.isEmpty()) o.insert("ai", ai);
    return json(o);
}

// A short name for each request the thread makes.
QString labelOf(const RecordedRequest& r)
{
    // Matched by the end of the path, so both channels share a label: "/ig/conversations/c1/read"
    // and the WhatsApp read mark are both "read". A test that needs to tell them apart looks at
    // the path itself.
    const QString p = QString::fromUtf8(r.path);
    if (p.endsWith("/thread")) return "thread";
    if (p.endsWith("/read")) return "read";
    if (p.endsWith("/messages/chat")) return "chat";
    if (p.endsWith("/messages/document")) return "document";
    if (p.endsWith("/suggestion/resolve")) return "resolve";
    if (p.endsWith("/suggestion/regenerate")) return "regenerate";
    if (p.endsWith("/mode")) return "mode";
    if (p.endsWith("/reply")) return "reply";
    // A path without a short name comes back whole and so begins with "/". The server's handler
    // and labels() use that first character to set aside requests that are not the thread's, so no
    // label above may begin with a slash.
    return p;
}

// A list-level handler as the gate installs it, recognisable in a slot by its id.
struct GateHandler {
    int id;
    // A pointer, because the handler is copied into the socket's slots and each copy has to write
    // to the fixture's one log.
    QStringList* log;
    // Null for a handler that should only log. The handler for messages has the inbox, so a live
    // message also changes the row, its unread count included, as it would outside the test.
    InboxProvider* inbox;
    void operator()(const QJsonValue& v) const
    {
        log->append(QStringLiteral("gate%1").arg(id));
        if (inbox) inbox->applyInboundEvent(v);
    }
};

// Reads the type stored in the slot and not what it does. A slot that is empty and one that holds
// some other callable both give -1, so -1 after opening a page means the gate's handler is no
// longer there directly.
int gateIdIn(const SocketHandler& slot)
{
    const auto* g = slot.target<GateHandler>();
    return g ? g->id : -1;
}

// Joins a recording server, an inbox filled from canned rows and a socket session over a fake
// client, then opens a page on them. A test sets its replies first, opens the page, clears the
// recorded requests and acts. After that, settle() waits for the answers and labels() gives the
// requests in the order they came.
class ConversationPageTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        server.useAsApiBase();
        stores.signIn();
        ConversationEndpoints::forgetIgCredentials();
        // A reply is looked for in three steps: the next one queued for the label, then the
        // standing one in responses, then 200 with "{}". The last counts as a thread that loaded
        // with no messages, so tests that need no thread can open a page without setting anything.
        server.setHandler([this](const RecordedRequest& r) {
            const QString l = labelOf(r);
            if (l.startsWith('/')) return CannedResponse::json(200, "{}");  // the inbox's own calls
            // Taking the reply out is what lets two sends in a row get different answers. Once the
            // list is used up, the same label falls back to its standing reply.
            if (queued.contains(l) && !queued[l].isEmpty()) return queued[l].takeFirst();
            return responses.value(l, CannedResponse::json(200, "{}"));
        });
        // The inbox holds the conversation's row, unread, with a draft.
        InboxProvider::Backend backend;
        // Builds the rows afresh for each call, so another refresh() brings back the unread counts
        // and the r1 drafts that a test has used up. Loops over several cases rely on this between
        // their rounds.
        backend.getConversations = [](const QString&, int) {
            // Row 0, which row() returns by default. Its draft r1 is also the one withDraft() puts
            // into the thread, so an action on the card can be followed into the list.
            QJsonObject row{{"customerPhone", "+971 50 123 456"}, {"customerName", "Sara"}, {"unreadCount", 3},
                            {"pendingSuggestion", draftJson("Hello", "r1")}, {"mode", "suggest"}};
            // Row 1, read with row(1). It has no phone and is found by its conversation and
            // participant ids, which igParams() repeats.
            QJsonObject ig{{"channel", "instagram"}, {"conversationId", "c1"}, {"participantId", "p1"},
                           {"unreadCount", 2}, {"pendingSuggestion", draftJson("Hi", "r1")}};
            return cc::readyFuture(ReplyMap{{"_ok", true}, {"_status", 200}, {"data", QJsonArray{row, ig}}, {"total", 2}});
        };
        backend.getAvatars = [](const QStringList&) { return cc::readyFuture(ReplyMap{{"_ok", false}}); };
        backend.deleteConversation = [](const QString&) { return cc::readyFuture(ReplyMap{}); };
        backend.igDeleteConversation = backend.deleteConversation;
        inbox = std::make_unique<InboxProvider>(backend);
        // Awaited so that both rows are there before a page opens; the tests read
        // row().unreadCount as 3 before anything has happened.
        await(inbox->refresh());
        // The session owns the client and the fixture keeps a plain pointer to it, for playing the
        // server's side. That pointer is null until this factory has run and is good only while
        // the session keeps the client.
        session = std::make_unique<SocketService>([this] {
            auto c = std::make_unique<FakeSocketIoClient>();
            client = c.get();
            return c;
        });
        // The session has to ask for the connection before the fake server accepts it; events
        // pushed through client then take the path through the real SocketService into its slots.
        session->connectAndListen();
        client->serverConnect();
        // Installed before any page opens, so that the page finds occupied slots and has to chain
        // behind them. The ids 1, 2 and 3 let a test see, after the page closes, that each slot
        // got its own handler back.
        session->onMessage = GateHandler{1, &log, inbox.get()};
        session->onAiSuggestionReady = GateHandler{2, &log, nullptr};
        session->onAiAutoSent = GateHandler{3, &log, nullptr};
    }
    void TearDown() override
    {
        // The page is a child of the window and is also held by a unique_ptr. It has to go before
        // the window is taken down, or both would delete it.
        page.reset();
        WindowTest::TearDown();
    }

    ConversationPage::Params waParams() const
    {
        ConversationPage::Params p;
        p.phone = kPhone;
        p.name = QStringLiteral("Sara");
        p.channel = QStringLiteral("whatsapp");
        return p;
    }
    // The id can be left out or be an empty string, and the tests use both: with nullopt no thread
    // is requested, and with an empty string a reply is refused with a message.
    ConversationPage::Params igParams(std::optional<QString> id = QStringLiteral("c1")) const
    {
        ConversationPage::Params p;
        p.channel = QStringLiteral("instagram");
        p.conversationId = id;
        p.participantId = QStringLiteral("p1");
        // The blanks around the handle are deliberate; the header must show "@shop.fan".
        p.participantHandle = QStringLiteral(" shop.fan ");
        return p;
    }

    // Opens the page and waits until its first load has marked the thread read, or has failed.
    ConversationPage* open(const ConversationPage::Params& params, bool waitLoaded = true)
    {
        // The new page is built before the assignment frees the old one. A test that calls open()
        // again without page.reset() therefore has two pages alive for a moment, the newer taking
        // the slots while the older still has its handlers.
        page = std::make_unique<ConversationPage>(params, inbox.get(), session.get(), &window);
        page->resize(760, 580);
        page->show();
        if (waitLoaded) {
            // EXPECT and not ASSERT, since a gtest ASSERT cannot be used in a function that
            // returns a value. The requests are those recorded since the last clearRequests(), so
            // a "read" left from an earlier page satisfies that half at once and only the end of
            // loading is then waited for.
            EXPECT_TRUE(waitFor([&] {
                return !page->loading() &&
                       (labels().contains("read") || page->emptyState()->findChild<QWidget*>("loadFailed"));
            }));
            spin(5);
        }
        return page.get();
    }

    // Keeps the order in which the server got the requests, which is what the tests compare when
    // one request has to come before another. Calls that belong to the inbox are left out.
    QStringList labels() const
    {
        QStringList out;
        for (const auto& r : server.requests)
            if (!labelOf(r).startsWith('/')) out << labelOf(r);
        return out;
    }
    QList<RecordedRequest> requestsOf(const QString& label) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests)
            if (labelOf(r) == label) out << r;
        return out;
    }
    void clearRequests() { server.requests.clear(); }
    // Waits for `expected` requests, then until the page has taken in their answers: every reply is
    // finished and gone, nothing loads or sends, and the draft card is idle (it ignores presses until
    // then). The bounds are a loaded machine's: on an idle one the requests and answers come at once.
    bool settle(int expected)
    {
        constexpr int kBoundMs = 10000;
        // The number counts all requests since the last clearRequests(), not those since the last
        // settle(). In the edited-draft test settle(1) waits for the first chat, and settle(3)
        // later for chat, chat and resolve together. With 0 it waits just for the page to be idle.
        const bool ok = server.waitForRequests(expected, kBoundMs);
        // This wait runs even when the requests did not all come, so the test goes on from a quiet
        // state; the result is true only if both succeeded. A page that is already closed, or has
        // no card, counts as idle, which lets tests settle after page.reset().
        return waitFor([&] {
            return HttpClient::manager().findChildren<QNetworkReply*>().isEmpty() &&
                   HttpClient::pictureManager().findChildren<QNetworkReply*>().isEmpty() &&
                   (!page || (!page->loading() && !page->sending() &&
                              (!page->card() || page->card()->busyAction().isEmpty())));
        }, kBoundMs) && ok;
    }

    // Reads the inbox again on each call and returns a copy, so call it after the step under test
    // and don't keep an earlier result.
    Conversation row(int i = 0) const { return inbox->at(i); }
    // Empty when no snack bar is up, so comparing with "" checks that nothing was reported. The
    // cast is needed because this method is const and the overlay host is asked for with a plain
    // widget pointer.
    QString toast() const
    {
        auto* bar = OverlayHost::of(const_cast<QWidget*>(&window))->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    QAbstractButton* cardButton(const QString& name) const
    {
        return page->card() ? page->card()->findChild<QAbstractButton*>(name) : nullptr;
    }
    // The ASSERT ends this helper and not the test that called it. The test is marked as failed
    // but goes on with its next line.
    void clickCard(const QString& name)
    {
        auto* b = cardButton(name);
        ASSERT_TRUE(b) << name.toStdString();
        b->click();
    }
    BottomSheet* sheet() const
    {
        // A sheet that was dismissed may still wait for its deferred deletion and would be found
        // among the window's children. Running those deletions first means that what is found
        // below is a sheet still in use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto all = window.findChildren<BottomSheet*>();
        return all.isEmpty() ? nullptr : all.last();
    }
    void answerSheet(const QString& button)
    {
        auto* s = sheet();
        ASSERT_TRUE(s);
        auto* b = s->findChild<QAbstractButton*>(button);
        ASSERT_TRUE(b) << button.toStdString();
        b->click();
        // Gives the sheet's answer time to reach the page before the caller looks at requests or
        // mode.
        spin(10);
    }
    // A WhatsApp thread with draft r1, open in the card's editor with `text`; the first chat send
    // answers `firstSend`, the next one accepts.
    void openEditing(const CannedResponse& firstSend, const QString& text)
    {
        // The thread's draft has to be in place before open(), since the card is made from the
        // loaded thread. The queue holds exactly two chat answers, one for the send that a test
        // wants to fail and one for the repeat.
        responses["thread"] = CannedResponse::json(200, withDraft());
        queued["chat"] = {firstSend, CannedResponse::json(200, R"({"message":"success"})")};
        responses["resolve"] = CannedResponse::json(200, "{}");
        open(waParams());
        // From here on the first request counted is the first send, which the settle() numbers in
        // the tests that use this helper rely on.
        clearRequests();
        clickCard("Edit");
        page->card()->findChild<QPlainTextEdit*>("editField")->setPlainText(text);
    }
    // The thread has one inbound message besides the draft. So a message count of 1 after a failed
    // send means that the echo was taken away again.
    static QByteArray withDraft(const QString& text = "Hello", const QString& id = "r1")
    {
        return threadBody({msg("inbound", "Hi")}, QJsonObject{{"pendingSuggestion", draftJson(text, id)}});
    }
    QJsonObject bodyOf(const RecordedRequest& r) const { return QJsonDocument::fromJson(r.body).object(); }
    void liveEvent(const QString& event, const QJsonValue& payload) { client->serverEvent(event, payload); }

    ScopedFakeStores stores;
    RecordingHttpServer server;
    // The standing answers by label, given as often as they are asked for. A test may replace one
    // while the page is open, and the next request sees the new one.
    QHash<QString, CannedResponse> responses;
    // Answers by label that are each used once, before the standing one is looked at.
    QHash<QString, QList<CannedResponse>> queued;
    std::unique_ptr<InboxProvider> inbox;
    std::unique_ptr<SocketService> session;
    // Owned by the session. Use it for serverDrop(), serverConnect() and events, as the server
    // would cause them.
    FakeSocketIoClient* client = nullptr;
    QStringList log;
    // Declared last, so it is destroyed first of the members. The page was given plain pointers to
    // the inbox and the session and must not outlive them.
    std::unique_ptr<ConversationPage> page;
};

CannedResponse ok(const QJsonObject& o = {}) { return CannedResponse::json(200, json(o)); }

} // namespace

// ---- loading and read marks -----------------------------------------------------------------

TEST_F(ConversationPageTest, LoadShowsTheThreadAndMarksItReadOnBothSides)
{
    // The draft here is r9 while the inbox row holds r1, so the check on the id shows that the
    // page takes the thread's own draft. The ai part has to travel further, into the inbox's
    // state.
    responses["thread"] = ok(QJsonObject{
        {"data", QJsonArray{msg("inbound", "Hi"), msg("outbound", "Hello")}},
        {"conversation", QJsonObject{{"mode", "human"}, {"lastAiAction", "auto_sent"}, {"pendingSuggestion", draftJson("Sure", "r9")}}},
        {"ai", QJsonObject{{"enabled", true}, {"autoReplyEnabled", true}, {"autoReplyAvailable", true}}}});
    // Without this the later check for 0 would also pass for a row that had nothing unread from
    // the start.
    ASSERT_EQ(row().unreadCount, 3);
    open(waParams());
    // The exact list also shows that the thread is asked for once and that the read mark goes
    // after it, not along with it.
    EXPECT_EQ(labels(), (QStringList{"thread", "read"}));
    EXPECT_EQ(server.requests.first().queryValue("limit"), "50");
    EXPECT_EQ(page->messages().size(), 2);
    EXPECT_EQ(page->mode(), "human");
    ASSERT_TRUE(page->pending());
    EXPECT_EQ(page->pending()->aiRequestId, "r9");
    ASSERT_TRUE(page->card());
    EXPECT_TRUE(page->card()->isVisible());
    EXPECT_TRUE(page->autoSentNote()->isVisible());
    EXPECT_TRUE(inbox->ai().autoReplyEnabled);
    EXPECT_EQ(row().unreadCount, 0);
}

// The thread takes the spinner's place in one paint: the view draws the backdrop under its bubbles
// itself, so neither the backdrop behind it nor the view is drawn twice for that switch.
TEST_F(ConversationPageTest, ALoadedThreadReplacesTheSpinnerInOnePaint)
{
    QJsonArray data;
    for (int i = 0; i < 30; ++i) data << msg(i % 3 ? "inbound" : "outbound", QStringLiteral("Message %1 about the order").arg(i));
    CannedResponse thread = ok(QJsonObject{{"data", data}});
    thread.delayMs = 1500;  // the spinner is drawn first
    responses["thread"] = thread;
    testutil::PaintLog paints;
    qApp->installEventFilter(&paints);
    // Not waited for, because the paints made while the spinner is up have to be seen first.
    open(waParams(), false);
    const QWidget* view = page->threadView();
    const QWidget* backdrop = view->parentWidget();
    // Waits until the backdrop has been painted once with the spinner over it. Clearing the log
    // before that would count this first paint as part of the switch.
    ASSERT_TRUE(waitFor([&] { return paints.rects.contains(backdrop); }));
    ASSERT_TRUE(page->loading());
    // From here the log holds only the paints of the switch from spinner to thread.
    paints.rects.clear();
    ASSERT_TRUE(settle(2));  // the thread and its read mark
    spin(5);
    qApp->removeEventFilter(&paints);
    ASSERT_EQ(page->messages().size(), 30);
    EXPECT_TRUE(page->threadView()->isVisible());
    // No paint at all for the backdrop, and for the view exactly one that covers its whole
    // rectangle. A paint of just a part of the view has another rectangle and is not counted by
    // the second check.
    EXPECT_EQ(paints.rects.value(backdrop).size(), 0);
    EXPECT_EQ(paints.rects.value(view).count(view->rect()), 1);
}

TEST_F(ConversationPageTest, FailedEmptyAndUnreadableLoadsEndTheSpinner)
{
    struct Case {
        const char* name;
        CannedResponse reply;
        const char* view;
    };
    // Each case names the child that the empty state must then hold. The last two are answered
    // with status 200, so the status alone does not make a load a success: the body must also read
    // as a thread.
    const QList<Case> cases{
        {"empty list", ok(QJsonObject{{"data", QJsonArray{}}}), "noMessages"},
        {"refused", CannedResponse::json(500, R"({"message":"down"})"), "loadFailed"},
        // Accepted but not a thread: the spinner must end all the same.
        {"unreadable", ok(QJsonObject{{"data", "not a list"}}), "loadFailed"},
        // Never "No messages yet" for a thread whose last message does not read.
        {"a size out of range", CannedResponse::json(200, R"({"data":[{"text":"a"},{"text":"b","size":1e400}]})"),
         "loadFailed"},
    };
    for (const Case& c : cases) {
        // The page of the case before is still open here and is replaced by open(). Its requests
        // have to be dropped, or its "read" would end the wait for this case too early and show up
        // in the list compared below.
        clearRequests();
        responses["thread"] = c.reply;
        open(waParams());
        EXPECT_FALSE(page->loading()) << c.name;
        EXPECT_TRUE(page->messages().isEmpty()) << c.name;
        EXPECT_TRUE(page->emptyState()->isVisible()) << c.name;
        EXPECT_TRUE(page->emptyState()->findChild<QWidget*>(c.view)) << c.name;
        // Only a thread that loaded is marked read.
        const bool failed = QByteArray(c.view) == "loadFailed";
        // A read mark that should not be sent needs time to arrive, or the check below would pass
        // only because it looked too soon.
        spin(20);
        EXPECT_EQ(labels(), failed ? QStringList{"thread"} : (QStringList{"thread", "read"})) << c.name;
        EXPECT_EQ(toast(), "") << c.name;  // a WhatsApp load says nothing
    }
}

TEST_F(ConversationPageTest, InstagramLoadFailureIsToldAndAThreadWithoutIdIsNeverRequested)
{
    // A refusal without any text of its own, so the words in the snack bar are the page's.
    responses["thread"] = CannedResponse::json(500, "{}");
    // Row 1 starts with 2 unread. Kept here so that the check after the failed load compares with
    // what was there and not with a fixed number.
    const int unread = row(1).unreadCount;
    open(igParams());
    EXPECT_EQ(toast(), "Couldn't load this conversation. Pull to refresh.");
    spin(20);
    EXPECT_EQ(labels(), QStringList{"thread"}) << "a thread that did not load is not marked read";
    EXPECT_EQ(row(1).unreadCount, unread);

    // Tried again, it loads and is marked read; the local mark follows the backend's answer.
    responses["thread"] = ok(QJsonObject{{"data", QJsonArray{msg("inbound", "Hi")}}});
    page->emptyState()->findChild<QAbstractButton*>("retryLoad")->click();
    ASSERT_TRUE(waitFor([&] { return labels().contains("read"); }));
    EXPECT_TRUE(requestsOf("read").first().path.endsWith("/ig/conversations/c1/read"));
    // Waited for separately, because the server having got the read request does not mean that its
    // answer has been taken in yet.
    EXPECT_TRUE(waitFor([&] { return row(1).unreadCount == 0; }));

    clearRequests();
    page.reset();
    // Made by hand and not with open(): no thread is requested, so neither a read mark nor a
    // failed load would come and open() would wait in vain.
    page = std::make_unique<ConversationPage>(igParams(std::nullopt), inbox.get(), session.get(), &window);
    page->show();
    spin(50);
    EXPECT_FALSE(page->loading());
    EXPECT_TRUE(labels().isEmpty());
    EXPECT_TRUE(page->emptyState()->findChild<QWidget*>("noMessages"));
}

TEST_F(ConversationPageTest, ClosingWhileTheThreadLoadsLeavesNoReadMark)
{
    open(waParams(), false);
    // The page is destroyed with its request still under way. The request reaches the server all
    // the same, and the wait after it gives the answer time to come back to a page that is gone.
    page.reset();
    ASSERT_TRUE(server.waitForRequests(1));
    spin(100);
    EXPECT_EQ(labels(), QStringList{"thread"});
    EXPECT_EQ(row().unreadCount, 3);
}

// ---- the live slots -------------------------------------------------------------------------

TEST_F(ConversationPageTest, TheSlotsChainBehindTheGateAndAreGivenBackOnClose)
{
    open(waParams());
    // -1 here means that the page has put its own handlers in the three slots.
    EXPECT_EQ(gateIdIn(session->onMessage), -1);
    EXPECT_EQ(gateIdIn(session->onAiSuggestionReady), -1);
    EXPECT_EQ(gateIdIn(session->onAiAutoSent), -1);
    // Put in while the page is open, in a slot the page does not use. It must still be there at
    // the end, so closing may give back only the slots the page took.
    session->onQrCode = GateHandler{4, &log, nullptr};

    liveEvent("message", QJsonObject{{"fromPhone", "+971 (50) 123-456"}, {"body", "Are you open?"}});
    // The gate ran, and exactly once: the page calls the handler it found in the slot and then
    // adds the message itself.
    EXPECT_EQ(log, QStringList{"gate1"});
    ASSERT_EQ(page->messages().size(), 1);
    EXPECT_EQ(page->messages().last().text, "Are you open?");
    EXPECT_EQ(page->messages().last().status, "received");

    page.reset();
    EXPECT_EQ(gateIdIn(session->onMessage), 1);
    EXPECT_EQ(gateIdIn(session->onAiSuggestionReady), 2);
    EXPECT_EQ(gateIdIn(session->onAiAutoSent), 3);
    EXPECT_EQ(gateIdIn(session->onQrCode), 4);
}

TEST_F(ConversationPageTest, AClosedPageNeverRestoresOverAHandlerInstalledAfterIt)
{
    open(waParams());
    // Built by hand because open() would replace the first page, and this test needs both at once.
    // The second finds the first page's handlers in the slots, not the gate's.
    auto second = std::make_unique<ConversationPage>(igParams(), inbox.get(), session.get(), &window);
    // The first page closes while the second still holds the slots: they stay the second's.
    page.reset();
    EXPECT_EQ(gateIdIn(session->onMessage), -1);
    log.clear();
    liveEvent("message", QJsonObject{{"fromPhone", kPhone}, {"body", "x"}});
    EXPECT_EQ(log, QStringList{"gate1"});  // the gate runs once; the closed page does nothing
    second.reset();
    // What the second page found when it took the slots belonged to the first page, which has
    // closed since. Ending at the gate's ids shows that no handler of a closed page was put back.
    EXPECT_EQ(gateIdIn(session->onMessage), 1);
    EXPECT_EQ(gateIdIn(session->onAiSuggestionReady), 2);
}

TEST_F(ConversationPageTest, LiveMessagesMatchByDigitsAndMarkTheThreadRead)
{
    open(waParams());
    clearRequests();
    liveEvent("message", QJsonObject{{"fromPhone", "00 971-50-999"}, {"body", "other"}});  // another customer
    liveEvent("message", QJsonArray{1, 2});                                                 // not a map
    // With an empty fromPhone the sender is taken from "from", and the part after the digits does
    // not keep it from matching.
    liveEvent("message", QJsonObject{{"fromPhone", ""}, {"from", "97150123456@c.us"}, {"body", "by from"}});
    // One request in all. The other customer's message and the payload that is no map must not
    // cause a read mark.
    ASSERT_TRUE(settle(1));
    ASSERT_EQ(page->messages().size(), 1);
    EXPECT_EQ(page->messages().first().text, "by from");
    EXPECT_TRUE(page->messages().first().isInbound());
    EXPECT_EQ(labels(), QStringList{"read"});
    // The gate counted the message as unread; the open thread took it back.
    EXPECT_EQ(row().unreadCount, 0);
}

// A message of a mebibyte of text in the thread's page, and one as long as a live event can carry,
// hold the UI thread for a moment only (its own processor time): the bubble shows the text's
// start, and the read mark still goes.
TEST_F(ConversationPageTest, AVeryLongMessageLoadedOrLiveHoldsTheThreadOnlyBriefly)
{
    // Repeats the unit until the length is reached, which overshoots by less than one unit, and
    // then cuts to the exact length. The default is 1,048,576 characters, that is 1024 times 1024.
    const auto repeated = [](const QString& unit, qsizetype length = 1'048'576) {
        QString s;
        s.reserve(length + unit.size());
        while (s.size() < length) s += unit;
        s.truncate(length);
        return s;
    };
    // One unbroken run: each line's break was looked for over the whole rest of the text.
    const QString run = repeated(QStringLiteral("x"));
    responses["thread"] = ok(QJsonObject{{"data", QJsonArray{msg("inbound", run), msg("outbound", "Got it")}}});
    // -1 when there is no thread view, so a missing view fails the checks for more than 0 and is
    // not mistaken for an empty bubble.
    const auto shownOf = [&](int index) {
        auto* view = page->findChild<ThreadMessageView*>();
        return view ? view->shownLength(index) : -1;
    };
    // Measured in the processor time of this thread, so waiting for the server does not count and
    // other work on the machine matters little. The paint must be inside the measured stretch,
    // since laying out the text may fall into it.
    double start = testutil::threadCpuMs();
    open(waParams());
    QCoreApplication::processEvents();  // the thread's first paint
    EXPECT_LT(testutil::threadCpuMs() - start, 1000) << "the page held the thread";
    EXPECT_EQ(labels(), (QStringList{"thread", "read"}));
    ASSERT_EQ(page->messages().size(), 2);
    EXPECT_EQ(page->messages().first().text.size(), run.size()) << "the message itself is kept whole";
    // Both bounds are needed: something of the text is shown, yet less than all of it, while the
    // message itself is still whole.
    EXPECT_GT(shownOf(0), 0);
    EXPECT_LT(shownOf(0), run.size());

    clearRequests();
    // ASCII, as many characters as the socket's bound leaves room for beside the event's keys.
    const QString words = repeated(QStringLiteral("Is it ready? Can it come today? "),
                                   SocketIoOptions::kDefaultMaxMessageBytes - 1024);
    start = testutil::threadCpuMs();
    liveEvent("message", QJsonObject{{"fromPhone", kPhone}, {"body", words}});
    QCoreApplication::processEvents();
    EXPECT_LT(testutil::threadCpuMs() - start, 1000) << "the live message held the thread";
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(labels(), QStringList{"read"});
    ASSERT_EQ(page->messages().size(), 3);
    EXPECT_GT(shownOf(2), 0);
    EXPECT_LT(shownOf(2), words.size());
}

TEST_F(ConversationPageTest, LiveInstagramMessageReloadsSilently)
{
    responses["thread"] = ok(QJsonObject{{"data", QJsonArray{msg("inbound", "one")}}});
    open(igParams());
    clearRequests();
    // Replaced before the events are pushed, as an Instagram event makes the page ask for the
    // thread again. Its own text "two" is not added by hand, so the count of 2 at the end comes
    // from this reply.
    responses["thread"] = ok(QJsonObject{{"data", QJsonArray{msg("inbound", "one"), msg("inbound", "two")}}});
    liveEvent("message", QJsonObject{{"channel", "instagram"}, {"participantId", "p2"}, {"body", "no"}});
    liveEvent("message", QJsonObject{{"channel", "instagram"}, {"participantId", "p1"}, {"body", "two"}});
    ASSERT_TRUE(settle(2));
    // Exactly one reload and one read mark. If the event of participant p2 had also caused a
    // reload, the list would be longer.
    EXPECT_EQ(labels(), (QStringList{"thread", "read"}));
    EXPECT_EQ(page->messages().size(), 2);
}

TEST_F(ConversationPageTest, AfterTheLinkRejoinsTheThreadAndTheInboxShowWhatArrivedWhileItWasDown)
{
    // An inbox whose backend answers with what the server holds at the time of asking.
    QJsonArray rows{QJsonObject{{"customerPhone", "+971 50 123 456"}, {"customerName", "Sara"}, {"lastMessage", "Hi"}},
                    QJsonObject{{"customerPhone", "971509999"}, {"customerName", "Omar"}, {"lastMessage", "Thanks"}}};
    QStringList filters;
    InboxProvider::Backend backend;
    // Takes the local rows and filters by reference, so changing rows below is the same as a
    // change on the server, and filters records each time the inbox asks.
    backend.getConversations = [&](const QString& filter, int) {
        filters << filter;
        return cc::readyFuture(ReplyMap{{"_ok", true}, {"_status", 200}, {"data", rows}, {"total", rows.size()}});
    };
    backend.getAvatars = [](const QStringList&) { return cc::readyFuture(ReplyMap{{"_ok", false}}); };
    backend.deleteConversation = [](const QString&) { return cc::readyFuture(ReplyMap{}); };
    backend.igDeleteConversation = backend.deleteConversation;
    // This frees the fixture's first inbox, to which the gate's handler in the message slot still
    // points. That is why the handler is installed again below with the new inbox, before any live
    // message is pushed.
    inbox = std::make_unique<InboxProvider>(backend);
    // Connects the inbox to the session, so that a rejoin makes it fetch its list again; the
    // fixture's own inbox does not do this.
    inbox->followReconnects(session.get());
    // A filter other than the default, so the check after the rejoin shows that the list is
    // fetched again with the filter in use.
    await(inbox->refresh(QStringLiteral("unread")));
    session->onMessage = GateHandler{1, &log, inbox.get()};
    responses["thread"] = ok(QJsonObject{{"data", QJsonArray{msg("inbound", "Hi")}}});
    open(waParams());
    clearRequests();
    filters.clear();

    // The link drops; meanwhile this customer and another one write, and nothing is pushed.
    client->serverDrop();
    responses["thread"] = ok(QJsonObject{{"data", QJsonArray{msg("inbound", "Hi"), msg("inbound", "Are you there?")}}});
    // The new order puts Omar first, and both have one unread message. After the rejoin Omar must
    // keep his 1, while Sara's goes to 0 because her thread is the one that is open.
    rows = {QJsonObject{{"customerPhone", "971509999"}, {"customerName", "Omar"}, {"lastMessage", "New order"}, {"unreadCount", 1}},
            QJsonObject{{"customerPhone", "+971 50 123 456"}, {"customerName", "Sara"}, {"lastMessage", "Are you there?"},
                        {"unreadCount", 1}}};
    client->serverConnect();
    ASSERT_TRUE(waitFor([&] { return labels() == QStringList({"thread", "read"}); }));
    spin(20);
    ASSERT_EQ(page->messages().size(), 2);
    EXPECT_EQ(page->messages().last().text, "Are you there?");
    EXPECT_EQ(filters, QStringList{"unread"});
    ASSERT_EQ(inbox->count(), 2);
    EXPECT_EQ(inbox->at(0).customerName.value_or(QString()), "Omar");
    EXPECT_EQ(inbox->at(0).lastMessage, "New order");
    EXPECT_EQ(inbox->at(0).unreadCount, 1);
    // The open thread was marked read again, on both sides.
    EXPECT_EQ(inbox->at(1).unreadCount, 0);

    // A live message after the rejoin is added once; another rejoin without news duplicates nothing.
    liveEvent("message", QJsonObject{{"fromPhone", kPhone}, {"body", "Hello?"}});
    // No wait is needed: a live WhatsApp message is added to the thread while the event is being
    // delivered.
    ASSERT_EQ(page->messages().size(), 3);
    ASSERT_TRUE(settle(3));  // its read mark
    clearRequests();
    // The thread now also holds "Hello?", which the page already added from the live event. The
    // reload has to replace the list and not add to it, or there would be four messages or more.
    responses["thread"] = ok(QJsonObject{{"data", QJsonArray{msg("inbound", "Hi"), msg("inbound", "Are you there?"),
                                                             msg("inbound", "Hello?")}}});
    client->serverDrop();
    client->serverConnect();
    ASSERT_TRUE(waitFor([&] { return labels() == QStringList({"thread", "read"}); }));
    spin(20);
    EXPECT_EQ(page->messages().size(), 3);
    EXPECT_EQ(inbox->count(), 2);
    // The backend's words about the WhatsApp link are not a rejoin of the socket.
    clearRequests();
    liveEvent("authStatus", QStringLiteral("disconnect"));
    liveEvent("authStatus", QStringLiteral("ready"));
    spin(50);
    EXPECT_TRUE(labels().isEmpty());
    // One fetch for each of the two rejoins and none for the authStatus events.
    EXPECT_EQ(filters.size(), 2);
    // The inbox's backend reads this test's locals.
    page.reset();
    inbox.reset();
}

TEST_F(ConversationPageTest, LiveDraftAndAutomaticSend)
{
    open(waParams());
    liveEvent("aiSuggestionReady", QJsonObject{{"customerPhone", "+97150123456"}, {"mode", ""}, {"text", "Draft A"}, {"aiRequestId", "a"}, {"strongMatch", true}});
    ASSERT_TRUE(page->pending());
    EXPECT_EQ(page->pending()->text, "Draft A");
    EXPECT_EQ(page->mode(), "suggest");  // an empty mode leaves it
    EXPECT_EQ(page->lastAiAction(), "suggested");
    // The gate's handler for drafts ran as well, so this slot is chained just like the one for
    // messages.
    EXPECT_EQ(log, QStringList{"gate2"});
    liveEvent("aiSuggestionReady", QJsonObject{{"customerPhone", "97150123456"}, {"mode", "auto"}, {"text", "Draft B"}, {"aiRequestId", "b"}, {"strongMatch", true}});
    EXPECT_EQ(page->mode(), "auto");

    // The automatic send ends the draft, even though its id is not named in the event: the card
    // goes and the sent text joins the thread as an outbound message. The sentAt cannot be read as
    // a time, and the message is taken in nevertheless.
    liveEvent("aiAutoSent", QJsonObject{{"customerPhone", "971 50 123 456"}, {"text", "Sent by AI"}, {"sentAt", "x"}});
    EXPECT_FALSE(page->pending());
    EXPECT_FALSE(page->card()->isVisible());
    EXPECT_TRUE(page->autoSentNote()->isVisible());
    ASSERT_EQ(page->messages().size(), 1);
    EXPECT_TRUE(page->messages().last().autoSent);
    EXPECT_EQ(page->messages().last().direction, "outbound");
    EXPECT_EQ(ThreadMessageView::footerOf(page->messages().last(), true, false), ThreadMessageView::Footer::AutoSent);
}

// The header is made again only when what it shows changes, so each of its inputs must still reach
// it: the mode a live draft brings, and the inbox's AI switches.
TEST_F(ConversationPageTest, TheHeaderFollowsTheModeAndTheAiSwitches)
{
    open(waParams());
    // Looked up once and used to the end, so the test also needs the label to stay the same object
    // while its text changes.
    auto* subtitle = page->findChild<QLabel*>("threadSubtitle");
    ASSERT_TRUE(subtitle);
    liveEvent("aiSuggestionReady", QJsonObject{{"customerPhone", kPhone}, {"mode", "auto"}, {"text", "Draft"}, {"aiRequestId", "a"}});
    EXPECT_EQ(subtitle->text(), "1:1 · auto");
    // The three switches are the AI itself, auto-reply turned on, and auto-reply available. The
    // mode is still "auto" here; with the second switch off the badge shows it as paused, without
    // any event for this conversation.
    inbox->setInstanceAiLocally({true, false, true});
    EXPECT_EQ(page->modeBadge()->text(), "AUTO · PAUSED");
    inbox->setInstanceAiLocally({true, true, true});
    EXPECT_EQ(page->modeBadge()->text(), "AUTO");
    liveEvent("aiSuggestionReady", QJsonObject{{"customerPhone", kPhone}, {"mode", "human"}, {"text", "Draft"}, {"aiRequestId", "b"}});
    EXPECT_EQ(subtitle->text(), "1:1 · human");
    EXPECT_EQ(page->modeBadge()->text(), "HUMAN");
}

// ---- the draft actions ----------------------------------------------------------------------

TEST_F(ConversationPageTest, SendingADraftSendsFirstAndResolvesOnlyOnSuccess)
{
    struct Case {
        const char* name;
        CannedResponse send;
        bool done;
    };
    // A send counts as done by its status and its words together. "Error Sending" comes with
    // status 200 and is still a failure, while the refusal with status 500 is one although
    // "Unsuccessful" contains "success".
    const QList<Case> cases{
        {"accepted", ok({{"message", "Message sent successfully"}}), true},
        {"queued in background", ok({{"message", "Queued in BACKGROUND"}}), true},
        {"error text", ok({{"message", "Error Sending"}}), false},
        // Refused: its text happens to contain "success".
        {"refused", CannedResponse::json(500, R"({"message":"Unsuccessful: number banned"})"), false},
    };
    for (const Case& c : cases) {
        responses["thread"] = CannedResponse::json(200, withDraft());
        responses["chat"] = c.send;
        responses["resolve"] = ok({{"cleared", true}});
        clearRequests();
        open(waParams());
        clearRequests();
        clickCard("Send");
        // Checked before any answer can be taken in: the draft leaves the card on the press and
        // comes back only if the send fails.
        EXPECT_FALSE(page->pending()) << c.name;  // hidden at once
        // An accepted send makes two requests, chat and then resolve. A failed one stops after
        // chat, so the draft stays open on the backend too.
        ASSERT_TRUE(settle(c.done ? 2 : 1)) << c.name;
        if (c.done) {
            EXPECT_EQ(labels(), (QStringList{"chat", "resolve"})) << c.name;
            EXPECT_EQ(requestsOf("chat").first().queryValue("interval"), "2") << c.name;
            // Compared byte for byte, so the order of the keys and the lack of blanks count as
            // well.
            EXPECT_EQ(requestsOf("resolve").first().body, R"({"action":"sent","aiRequestId":"r1"})") << c.name;
            EXPECT_FALSE(page->pending()) << c.name;
            EXPECT_EQ(page->messages().last().text, "Hello") << c.name;
            EXPECT_EQ(row().lastAiAction, "sent") << c.name;
            EXPECT_FALSE(row().pendingSuggestion) << c.name;
        } else {
            EXPECT_EQ(labels(), QStringList{"chat"}) << c.name;
            ASSERT_TRUE(page->pending()) << c.name;
            EXPECT_EQ(page->pending()->aiRequestId, "r1") << c.name;
            EXPECT_TRUE(page->card()->isVisible()) << c.name;
            EXPECT_EQ(page->messages().size(), 1) << c.name;  // the echo is gone
            EXPECT_FALSE(toast().isEmpty()) << c.name;
        }
        page.reset();
        // Fetches the canned rows again, so that the row has its draft r1 back and no last action
        // left over from this case.
        await(inbox->refresh());
    }
}

TEST_F(ConversationPageTest, EditedDraftResolvesWithItsTextAndAFailureKeepsTheEdit)
{
    // The first answer has status 200 and an error for its text, so the failure here is found by
    // the words alone.
    openEditing(CannedResponse::json(200, R"({"message":"Error Sending"})"), "Hello, see you at 9");
    clickCard("Send edited");
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(labels(), QStringList{"chat"});
    // The failed send gives the card back with what was typed.
    EXPECT_TRUE(waitFor([&] { return toast() == "Error Sending"; })) << toast().toStdString();
    ASSERT_TRUE(page->card()->isVisible());
    EXPECT_TRUE(page->card()->isEditing());
    EXPECT_EQ(page->card()->findChild<QPlainTextEdit*>("editField")->toPlainText(), "Hello, see you at 9");

    clickCard("Send edited");
    ASSERT_TRUE(settle(3));
    EXPECT_EQ(labels(), (QStringList{"chat", "chat", "resolve"}));
    // An edited draft is resolved as "edited" and not as "sent", and it carries the text that went
    // out. The plain send names no finalText.
    EXPECT_EQ(requestsOf("resolve").first().body,
              R"({"action":"edited","aiRequestId":"r1","finalText":"Hello, see you at 9"})");
    EXPECT_TRUE(waitFor([&] { return row().lastAiAction == "edited"; })) << row().lastAiAction.toStdString();
}

TEST_F(ConversationPageTest, ANewerDraftWhileEditingIsNeitherResolvedNorOverwritten)
{
    openEditing(CannedResponse::json(500, R"({"message":"Error Sending"})"), "Edited");
    // r2 comes while r1 is open in the editor. The page takes r2 as its pending draft, but the
    // card keeps the editor as it is and just notes that a newer one waits.
    liveEvent("aiSuggestionReady", QJsonObject{{"customerPhone", kPhone}, {"text", "Newer"}, {"aiRequestId", "r2"}, {"strongMatch", true}});
    EXPECT_TRUE(page->card()->hasNewerWaiting());
    clickCard("Send edited");
    ASSERT_TRUE(settle(1));
    // The failed send does not put r1 back over r2.
    ASSERT_TRUE(page->pending());
    EXPECT_EQ(page->pending()->aiRequestId, "r2");

    clickCard("Send edited");
    ASSERT_TRUE(settle(3));
    // The editor still held the text made from r1, so the send resolves r1 although r2 is the
    // pending draft by now. Naming r2 would close a draft that the operator had not answered.
    EXPECT_EQ(bodyOf(requestsOf("resolve").first()).value("aiRequestId").toString(), "r1");
}

TEST_F(ConversationPageTest, InstagramDraftSendRepliesResolvesAndReloads)
{
    responses["thread"] = CannedResponse::json(200, withDraft("Hi"));
    // On Instagram the refusal is in the body: status 200 with "success" false. An answer without
    // that key, as the second one here, is an acceptance.
    queued["reply"] = {ok({{"success", false}, {"error", "Window closed"}}), ok()};
    responses["resolve"] = ok();
    open(igParams());
    clearRequests();
    clickCard("Send");
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(labels(), QStringList{"reply"});
    EXPECT_TRUE(waitFor([&] { return toast() == "Window closed"; })) << toast().toStdString();
    ASSERT_TRUE(page->pending());

    clearRequests();
    clickCard("Send");
    // Four requests: the reply, its resolve, then the thread loaded again and marked read. The
    // reload comes last, so it finds the draft already resolved.
    ASSERT_TRUE(settle(4));
    EXPECT_EQ(labels(), (QStringList{"reply", "resolve", "thread", "read"}));
    EXPECT_TRUE(requestsOf("resolve").first().path.endsWith("/ig/conversations/c1/suggestion/resolve"));
    EXPECT_TRUE(waitFor([&] { return row(1).lastAiAction == "sent"; })) << row(1).lastAiAction.toStdString();
}

TEST_F(ConversationPageTest, ADraftThatWentOutIsResolvedEvenAfterThePageCloses)
{
    for (const bool ig : {false, true}) {
        clearRequests();
        responses["thread"] = CannedResponse::json(200, withDraft());
        responses["chat"] = ok({{"message", "success"}});
        open(ig ? igParams() : waParams());
        clearRequests();
        clickCard("Send");
        // Closed straight after the press, before the answer to the send can be taken in. The
        // resolve depends on that answer, so it has to be carried on by something that does not
        // need the page.
        page.reset();
        ASSERT_TRUE(settle(2)) << ig;
        // Instagram stops after the resolve here: the reload that follows a reply on an open page
        // is of no use to a closed one.
        EXPECT_EQ(labels(), (QStringList{ig ? "reply" : "chat", "resolve"})) << ig;
        EXPECT_EQ(bodyOf(requestsOf("resolve").first()).value("action").toString(), "sent") << ig;
        await(inbox->refresh());
    }
}

TEST_F(ConversationPageTest, RegenerateAsksOnlyOnWhatsAppAndExplainsSkips)
{
    responses["thread"] = CannedResponse::json(200, withDraft());
    struct Case {
        QJsonObject reply;
        int status;
        QString toast;
    };
    // A skip is an answer with status 200 and a reason instead of a draft. Known reasons have
    // words of their own, an unknown one shows the reply's message, and a failed request gets a
    // general text.
    const QList<Case> cases{
        {{{"skipped", "no_knowledge"}}, 200, "Couldn't draft — nothing in your knowledge matched."},
        {{{"skipped", "budget"}}, 200, "Daily AI limit reached. Try again tomorrow."},
        {{{"skipped", "opted_out"}}, 200, "This customer has opted out of messages."},
        {{{"skipped", "other"}, {"message", "Busy"}}, 200, "Busy"},
        {{}, 500, "Couldn't regenerate — try again."},
    };
    open(waParams());
    for (const Case& c : cases) {
        clearRequests();
        responses["regenerate"] = CannedResponse::json(c.status, json(c.reply));
        clickCard("Regenerate");
        ASSERT_TRUE(settle(1));
        EXPECT_TRUE(waitFor([&] { return toast() == c.toast; })) << toast().toStdString();
        // A press that brought no new draft must leave the old one in place; the next round
        // presses Regenerate on the same card again.
        EXPECT_EQ(page->pending()->aiRequestId, "r1");  // the draft stays
    }
    clearRequests();
    responses["regenerate"] = ok({{"suggestion", draftJson("Fresh", "r5")}});
    clickCard("Regenerate");
    ASSERT_TRUE(settle(1));
    ASSERT_TRUE(waitFor([&] { return page->pending() && page->pending()->aiRequestId == "r5"; }));
    EXPECT_EQ(page->card()->shownSuggestion().text, "Fresh");
    EXPECT_TRUE(row().pendingSuggestion);  // the list is not told

    page.reset();
    clearRequests();
    open(igParams());
    clearRequests();
    clickCard("Regenerate");
    EXPECT_TRUE(waitFor([&] {
        return toast() == "Redraft isn't available for Instagram yet — the AI will draft again on the next message.";
    })) << toast().toStdString();
    // The explanation comes from the page alone, without asking the backend.
    EXPECT_TRUE(labels().isEmpty());
}

TEST_F(ConversationPageTest, DismissResolvesAndTakesANewerDraftFromTheReply)
{
    responses["thread"] = CannedResponse::json(200, withDraft());
    // "cleared" is false and the reply brings another draft: r1 was no longer the one waiting on
    // the backend. The page must then show r3 and not an empty card.
    responses["resolve"] = ok({{"cleared", false}, {"conversation", QJsonObject{{"pendingSuggestion", draftJson("Next", "r3")}}}});
    open(waParams());
    clearRequests();
    clickCard("Dismiss");
    EXPECT_FALSE(page->pending());
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(requestsOf("resolve").first().body, R"({"action":"dismissed","aiRequestId":"r1"})");
    ASSERT_TRUE(page->pending());
    EXPECT_EQ(page->pending()->aiRequestId, "r3");
    EXPECT_EQ(row().lastAiAction, "dismissed");

    // A failed dismissal is not reported and leaves the card hidden.
    clearRequests();
    responses["resolve"] = CannedResponse::json(500, "{}");
    // This dismisses r3, which the step before put on the card.
    clickCard("Dismiss");
    ASSERT_TRUE(settle(1));
    EXPECT_FALSE(page->pending());
    EXPECT_EQ(toast(), "");
}

TEST_F(ConversationPageTest, HandOffAsksFirstAndSwitchesToHuman)
{
    responses["thread"] = CannedResponse::json(200, withDraft());
    open(waParams());
    clearRequests();
    clickCard("Handoff");
    // Lets the sheet open before answerSheet() looks for it.
    spin(10);
    answerSheet("cancel");
    spin(50);
    EXPECT_TRUE(labels().isEmpty());
    EXPECT_TRUE(page->pending());

    // A refused hand-off changes nothing: mode and draft stay, so the operator can press again, as
    // the next step does.
    responses["resolve"] = CannedResponse::json(409, R"({"message":"Already handed off"})");
    clickCard("Handoff");
    spin(10);
    answerSheet("confirm");
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(toast(), "Already handed off");
    EXPECT_EQ(page->mode(), "suggest");
    EXPECT_TRUE(page->pending());

    clearRequests();
    responses["resolve"] = ok();
    clickCard("Handoff");
    spin(10);
    answerSheet("confirm");
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(labels(), QStringList{"resolve"});  // no mode request of its own
    EXPECT_EQ(requestsOf("resolve").first().body, R"({"action":"handoff","aiRequestId":"r1"})");
    EXPECT_EQ(page->mode(), "human");
    EXPECT_FALSE(page->pending());
    EXPECT_EQ(row().mode, "human");
    // The action in the request is "handoff", while the row records it as "escalated".
    EXPECT_EQ(row().lastAiAction, "escalated");
    EXPECT_EQ(page->modeBadge()->text(), "HUMAN");
}

// ---- the mode sheet -------------------------------------------------------------------------

TEST_F(ConversationPageTest, ModeSheetOffersAutoOnlyWhenItCanRun)
{
    struct Case {
        InstanceAiState ai;
        bool enabled;
        QString subtitle;
        QString badge;
    };
    // Auto needs all three switches. A missing first or second one gives the hint about Settings,
    // the third one gives the text that it isn't available yet. The badge says paused in each of
    // these cases, since the conversation's mode is "auto" all along.
    const QList<Case> cases{
        {{true, true, true}, true, "AI automatically sends replies it's confident about.", "AUTO"},
        {{true, false, true}, false, "Turn on Auto-reply in Settings first.", "AUTO · PAUSED"},
        {{false, true, true}, false, "Turn on Auto-reply in Settings first.", "AUTO · PAUSED"},
        {{true, true, false}, false, "Auto-reply isn't available yet.", "AUTO · PAUSED"},
    };
    responses["thread"] = ok(QJsonObject{{"data", QJsonArray{}}, {"conversation", QJsonObject{{"mode", "auto"}}}});
    open(waParams());
    for (const Case& c : cases) {
        inbox->setInstanceAiLocally(c.ai);
        EXPECT_EQ(page->modeBadge()->text(), c.badge);
        page->modeBadge()->click();
        auto* s = sheet();
        ASSERT_TRUE(s);
        auto* autoRow = s->findChild<QAbstractButton*>("mode-auto");
        ASSERT_TRUE(autoRow);
        EXPECT_EQ(autoRow->isEnabled(), c.enabled);
        // The reason is read from the accessible description, so this also checks that it is there
        // for a screen reader.
        EXPECT_EQ(autoRow->accessibleDescription(), c.subtitle);
        for (const char* m : {"mode-off", "mode-suggest", "mode-human"})
            EXPECT_TRUE(s->findChild<QAbstractButton*>(m)->isEnabled());
        // The sheet has to be gone before the next round, as sheet() takes the last one it finds
        // in the window.
        s->dismiss();
        spin(10);
    }
    EXPECT_EQ(ConversationPage::modeBadgeText("suggest", {}), "SUGGEST");
    EXPECT_EQ(ConversationPage::modeBadgeColor("auto", {true, true, true}), AppColors::green);
    // With a default state auto cannot run, so it has the amber of a paused one and not the green.
    EXPECT_EQ(ConversationPage::modeBadgeColor("auto", {}), AppColors::amber);
}

TEST_F(ConversationPageTest, ChoosingAModeAsksTheBackendAndConfirmsAuto)
{
    // All three switches are on, or the row for auto could not be pressed further down.
    inbox->setInstanceAiLocally({true, true, true});
    open(waParams());
    clearRequests();
    // The current mode: nothing is sent.
    page->modeBadge()->click();
    sheet()->findChild<QAbstractButton*>("mode-suggest")->click();
    spin(30);
    EXPECT_TRUE(labels().isEmpty());
    // Auto, then Cancel: nothing is sent.
    page->modeBadge()->click();
    // Choosing auto opens a second sheet that asks for confirmation. The wait after it lets that
    // sheet appear, and answerSheet() then answers that one.
    sheet()->findChild<QAbstractButton*>("mode-auto")->click();
    spin(10);
    answerSheet("cancel");
    spin(30);
    EXPECT_TRUE(labels().isEmpty());
    // Auto, confirmed.
    page->modeBadge()->click();
    sheet()->findChild<QAbstractButton*>("mode-auto")->click();
    spin(10);
    answerSheet("confirm");
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(requestsOf("mode").first().body, R"({"mode":"auto"})");
    EXPECT_EQ(page->mode(), "auto");
    EXPECT_EQ(row().mode, "auto");
    // Refused: the mode stays and the message is shown.
    clearRequests();
    // A refusal without a message, so the page's own words are shown, and the mode chosen must not
    // stay on the badge.
    responses["mode"] = CannedResponse::json(403, "{}");
    page->modeBadge()->click();
    sheet()->findChild<QAbstractButton*>("mode-off")->click();
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(page->mode(), "auto");
    EXPECT_EQ(toast(), "Couldn't change the mode.");
}

// ---- the composer ---------------------------------------------------------------------------

namespace {
// The file is closed and written out when f goes out of scope, so the returned path names a
// finished file. It lives in the caller's directory and vanishes with it, so dir has to outlast
// the sends.
QString sampleFile(QTemporaryDir& dir, const QString& name)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write("data");
    return f.fileName();
}
} // namespace

TEST_F(ConversationPageTest, ComposerSendsAttachmentsInOrderThenTheText)
{
    responses["chat"] = ok({{"message", "Message sent successfully"}});
    responses["document"] = ok({{"message", "Document queued"}});
    open(waParams());
    clearRequests();
    QTemporaryDir dir;
    MediaAttachment first = MediaAttachment::make(sampleFile(dir, "a.jpg"), "image");
    MediaAttachment second = MediaAttachment::make(sampleFile(dir, "b.pdf"), "pdf");
    // Awaited, because the caption below is set by index and needs the second attachment to be
    // there.
    await(page->attachments()->addAttachments({first, second}));
    page->attachments()->updateCaption(1, "The menu");
    spin(10);
    EXPECT_TRUE(page->canSend());
    // The blanks at both ends must not be sent; the thread shows "See attached".
    page->input()->setPlainText("  See attached  ");
    page->sendButton()->click();
    EXPECT_TRUE(page->sending());
    ASSERT_TRUE(settle(3));
    // One request for each attachment, in the order they were added, and the text at the end.
    EXPECT_EQ(labels(), (QStringList{"document", "document", "chat"}));
    ASSERT_EQ(page->messages().size(), 3);
    // An image without a caption gets a placeholder for its text. The second attachment has a
    // caption and shows that instead.
    EXPECT_EQ(page->messages()[0].text, "[image]");
    EXPECT_EQ(ThreadMessageView::mediaMark(page->messages()[0]), "[DOCUMENT]");
    EXPECT_EQ(page->messages()[1].text, "The menu");
    EXPECT_EQ(page->messages()[2].text, "See attached");
    EXPECT_FALSE(page->attachments()->hasAttachments());
    EXPECT_EQ(page->input()->toPlainText(), "");
    EXPECT_FALSE(page->sending());
    EXPECT_FALSE(page->canSend());
}

TEST_F(ConversationPageTest, ARefusedComposerSendKeepsWhatWasNotSent)
{
    open(waParams());
    QTemporaryDir dir;
    await(page->attachments()->addAttachments({MediaAttachment::make(sampleFile(dir, "a.jpg"), "image"),
                                               MediaAttachment::make(sampleFile(dir, "b.jpg"), "image")}));
    // The first file is accepted and the second refused. The send stops there, so no chat request
    // follows and the text, which would have gone last, is still in the field.
    queued["document"] = {ok({{"message", "ok"}}), CannedResponse::json(500, R"({"message":"Too large"})")};
    page->input()->setPlainText("Caption text");
    clearRequests();
    page->sendButton()->click();
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(labels(), (QStringList{"document", "document"}));
    EXPECT_EQ(page->messages().size(), 1);  // only the first went out
    EXPECT_EQ(page->attachments()->count(), 1);
    // The accepted file has been taken out of the list, so pressing send again repeats b.jpg but
    // not a.jpg.
    EXPECT_EQ(page->attachments()->attachments().first()->name, "b.jpg");
    EXPECT_EQ(page->input()->toPlainText(), "Caption text");
    EXPECT_EQ(toast(), "Too large");

    // A refused text whose message contains "success" is not shown as sent.
    page->attachments()->clearAttachments();
    responses["chat"] = CannedResponse::json(500, R"({"message":"Unsuccessful"})");
    clearRequests();
    page->sendButton()->click();
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(page->messages().size(), 1);
    EXPECT_EQ(page->input()->toPlainText(), "Caption text");
    EXPECT_EQ(toast(), "Unsuccessful");
    EXPECT_TRUE(page->canSend());
}

TEST_F(ConversationPageTest, InstagramReplyKeepsTheTextWhenItFails)
{
    open(igParams());
    EXPECT_FALSE(page->findChild<QWidget*>("attachButton"));
    clearRequests();
    responses["reply"] = ok({{"success", false}});
    page->input()->setPlainText("Thanks!");
    page->sendButton()->click();
    // The echo is in the thread before the server has answered, marked as queued. The refusal then
    // has to remove it again.
    EXPECT_EQ(page->messages().last().status, "queued");
    ASSERT_TRUE(settle(1));
    EXPECT_TRUE(page->messages().isEmpty());
    EXPECT_EQ(page->input()->toPlainText(), "Thanks!");
    EXPECT_EQ(toast(), "Couldn't send — try again.");

    clearRequests();
    responses["reply"] = ok();
    page->sendButton()->click();
    ASSERT_TRUE(settle(3));
    // After an accepted reply the thread is loaded again and marked read. The failed reply above
    // made no such reload.
    EXPECT_EQ(labels(), (QStringList{"reply", "thread", "read"}));
    EXPECT_EQ(bodyOf(requestsOf("reply").first()).value("text").toString(), "Thanks!");
    EXPECT_EQ(page->input()->toPlainText(), "");

    page.reset();
    // The id is an empty string here, not a missing one, and the reply cannot be addressed with it
    // either. The operator is told at once.
    page = std::make_unique<ConversationPage>(igParams(QString()), inbox.get(), session.get(), &window);
    page->show();
    page->input()->setPlainText("x");
    page->sendButton()->click();
    EXPECT_EQ(toast(), "Can't reply — this conversation isn't addressable.");
}

// The field stays editable while a reply is on its way: once it went, only what was typed after the
// press stays, so the next send never repeats it; a refused one leaves everything.
TEST_F(ConversationPageTest, WhatIsTypedWhileASendIsHeldIsAllTheFieldKeepsOnceItWent)
{
    const auto held = [](CannedResponse r) {
        r.delayMs = 200;
        return r;
    };
    const struct {
        const char* name;
        bool instagram;
        CannedResponse answer;
        QString fieldAfter;
    } cases[] = {
        {"WhatsApp, accepted", false, held(ok({{"message", "Message sent successfully"}})), " plus"},
        {"WhatsApp, refused", false, held(CannedResponse::json(500, R"({"message":"Unsuccessful"})")), "Second held plus"},
        {"Instagram, accepted", true, held(ok()), " plus"},
    };
    for (const auto& c : cases) {
        const QString send = c.instagram ? "reply" : "chat";
        responses[send] = c.answer;
        open(c.instagram ? igParams() : waParams());
        page->input()->setPlainText("Second held");
        clearRequests();
        page->sendButton()->click();
        // Makes sure that the request has left with the text as it was at the press, so the typing
        // that follows is clearly later.
        ASSERT_TRUE(server.waitForRequests(1)) << c.name;
        ASSERT_TRUE(page->sending()) << c.name;
        // Setting the text leaves the cursor at its start. Without this move the keys would land
        // in front of the sent text and not after it.
        page->input()->moveCursor(QTextCursor::End);
        QTest::keyClicks(page->input(), " plus");
        // An accepted Instagram reply is followed by the thread and its read mark, which makes
        // three requests; on WhatsApp there is just the one.
        ASSERT_TRUE(settle(c.instagram ? 3 : 1)) << c.name;
        EXPECT_EQ(page->input()->toPlainText(), c.fieldAfter) << c.name;
        // The cursor must stay behind what was typed when the sent part is cut away, or the next
        // key would go to the wrong place.
        EXPECT_EQ(page->input()->textCursor().position(), c.fieldAfter.size()) << c.name;
        // What the field holds is what the next press sends, and what a reopened thread offers.
        EXPECT_EQ(inbox->unsentReplies().text(c.instagram ? "ig:c1" : "wa:" + kPhone), c.fieldAfter) << c.name;
        responses[send] = ok({{"message", "Message sent successfully"}});
        clearRequests();
        page->sendButton()->click();
        ASSERT_TRUE(settle(c.instagram ? 3 : 1)) << c.name;
        // For " plus" the next request carries "plus", with nothing of the first text. The two
        // channels use different keys for it.
        EXPECT_EQ(bodyOf(requestsOf(send).first()).value(c.instagram ? "text" : "message").toString(),
                  c.fieldAfter.trimmed()) << c.name;
        page.reset();
    }
}

TEST_F(ConversationPageTest, AFailedLoadOffersTryAgainAndLoadsByItselfWhenTheLinkIsBack)
{
    // The retry is a function, so that both ways of loading again go through the same checks. An
    // ASSERT inside one of them ends that function only.
    struct Case {
        const char* name;
        std::function<void()> retry;
    };
    const QList<Case> cases{
        {"Try again", [&] {
             auto* button = page->emptyState()->findChild<QAbstractButton*>("retryLoad");
             ASSERT_TRUE(button);
             button->click();
         }},
        {"the link rejoins", [&] {
             client->serverDrop();
             client->serverConnect();
         }},
    };
    for (const Case& c : cases) {
        responses["thread"] = CannedResponse::json(500, R"({"message":"down"})");
        open(waParams());
        auto* failed = page->emptyState()->findChild<CCEmptyState*>("loadFailed");
        ASSERT_TRUE(failed) << c.name;
        EXPECT_EQ(failed->options().title, "Couldn't load this conversation.") << c.name;
        // It retries in place: nothing sends the operator away to close the thread.
        EXPECT_FALSE(failed->options().message.contains("Close it")) << c.name;

        // Set before the retry, while the failed view is still up, so the next request for the
        // thread finds it.
        responses["thread"] = ok(QJsonObject{{"data", QJsonArray{msg("inbound", "Back again")}}});
        c.retry();
        ASSERT_TRUE(waitFor([&] { return page->messages().size() == 1 && !page->loading(); })) << c.name;
        EXPECT_TRUE(page->threadView()->isVisible()) << c.name;
        EXPECT_FALSE(page->emptyState()->isVisible()) << c.name;
    }

    // A retry that finds an empty thread shows the empty thread, not the failure.
    responses["thread"] = CannedResponse::json(500, "{}");
    open(waParams());
    ASSERT_TRUE(page->emptyState()->findChild<QWidget*>("loadFailed"));
    responses["thread"] = ok(QJsonObject{{"data", QJsonArray{}}});
    page->emptyState()->findChild<QAbstractButton*>("retryLoad")->click();
    ASSERT_TRUE(waitFor([&] { return page->emptyState()->findChild<QWidget*>("noMessages") != nullptr; }));
    EXPECT_FALSE(page->emptyState()->findChild<QWidget*>("loadFailed"));
}

TEST_F(ConversationPageTest, AFullPageThreadSaysItselfThatTheLiveLinkIsDown)
{
    // The banner tells of changes in the link, so the test starts from one that is known to be
    // live.
    ASSERT_TRUE(waitFor([&] { return session->linkState() == SocketService::LinkState::Live; }));
    for (const bool embedded : {false, true}) {
        ConversationPage::Params p = waParams();
        p.embedded = embedded;
        open(p);
        auto* banner = page->findChild<LiveLinkBanner*>();
        // Embedded, the split's shell above it says it.
        ASSERT_EQ(banner != nullptr, !embedded);
        // Without a banner there is nothing more to check. The page stays open and is closed when
        // the test ends.
        if (embedded) continue;
        EXPECT_FALSE(banner->isVisible());
        client->serverDrop();
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(banner->shown(), LiveLinkBanner::Shown::Down);
        client->serverConnect();
        // The return is announced too, so the banner goes from Down to Back and is not simply
        // hidden.
        ASSERT_TRUE(waitFor([&] { return banner->shown() == LiveLinkBanner::Shown::Back; }));
        page.reset();
    }
}

TEST_F(ConversationPageTest, UnsentTextComesBackWhenItsConversationIsOpenedAgain)
{
    // Two scripts and a line break, so a kept text that was trimmed, cut to one line or converted
    // on the way would not be equal any more.
    const QString typed = QStringLiteral("Half a reply — مرحبا\nsecond line");
    open(waParams());
    QTest::keyClicks(page->input(), "x");
    page->input()->setPlainText(typed);
    // The shell goes (the WhatsApp link dropped); a new one opens the same customer, written another way.
    page.reset();
    ConversationPage::Params samePhone = waParams();
    // The kept text is filed by the digits of the number, so this way of writing it must find what
    // was left under the plain one.
    samePhone.phone = QStringLiteral("+971 50 123 456");
    open(samePhone);
    EXPECT_EQ(page->input()->toPlainText(), typed);
    EXPECT_TRUE(page->canSend());
    // Typing on goes on from the end of the kept text.
    QTest::keyClicks(page->input(), "!");
    EXPECT_EQ(page->input()->toPlainText(), typed + "!");

    // Another conversation has nothing of it.
    page.reset();
    open(igParams());
    EXPECT_EQ(page->input()->toPlainText(), "");
    page->input()->setPlainText("For Instagram");
    page.reset();

    // Sent, it is gone; what is only blank is not kept.
    responses["chat"] = ok({{"message", "success"}});
    open(waParams());
    clearRequests();
    page->sendButton()->click();
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(page->input()->toPlainText(), "");
    page->input()->setPlainText("   ");
    page.reset();
    open(waParams());
    EXPECT_EQ(page->input()->toPlainText(), "");
    page.reset();

    // A logout forgets every kept text: the next login never sees it.
    EXPECT_EQ(inbox->unsentReplies().size(), 1);
    inbox->clearSession();
    open(igParams());
    EXPECT_EQ(page->input()->toPlainText(), "");
    EXPECT_EQ(inbox->unsentReplies().size(), 0);
}

TEST_F(ConversationPageTest, ASendThatEndsAfterItsPageClosedSettlesTheKeptText)
{
    struct Case {
        const char* name;
        bool instagram;
        CannedResponse answer;
        // The press and the closing of the page come before the answer, so the text is kept
        // without knowing whether it went. The answer decides afterwards: an acceptance removes
        // what was sent, a refusal leaves it.
        bool keptAfter;  // the text comes back when the conversation opens again
        QString typedMeanwhile = {};  // typed at the end while the send was on its way
    };
    const auto late = [](CannedResponse r) {
        r.delayMs = 300;
        return r;
    };
    const QList<Case> cases{
        {"WhatsApp, accepted", false, late(ok({{"message", "success"}})), false},
        {"WhatsApp, refused", false, late(CannedResponse::json(500, R"({"message":"Unsuccessful"})")), true},
        {"Instagram, accepted", true, late(ok()), false},
        {"Instagram, refused", true, late(ok({{"success", false}})), true},
        {"WhatsApp, accepted, typed on", false, late(ok({{"message", "success"}})), false, " and more"},
    };
    for (const Case& c : cases) {
        // Each case has a text of its own, so something left over from another case cannot pass
        // for the right one.
        const QString text = QStringLiteral("Sent as the shell went — ") + c.name;
        responses[c.instagram ? "reply" : "chat"] = c.answer;
        open(c.instagram ? igParams() : waParams());
        page->input()->setPlainText(text);
        clearRequests();
        page->sendButton()->click();
        ASSERT_TRUE(server.waitForRequests(1)) << c.name;
        page->input()->moveCursor(QTextCursor::End);
        QTest::keyClicks(page->input(), c.typedMeanwhile);
        page.reset();
        // One request on either channel: with the page closed an Instagram reply is not followed
        // by a reload.
        ASSERT_TRUE(settle(1)) << c.name;
        open(c.instagram ? igParams() : waParams());
        // For the last case the expected text is " and more": the sent part has gone, and what was
        // typed after the press is kept.
        EXPECT_EQ(page->input()->toPlainText(), (c.keptAfter ? text : QString()) + c.typedMeanwhile) << c.name;
        // Emptied before closing, so that no kept text reaches the next case on the same
        // conversation.
        page->input()->clear();
        page.reset();
    }
}

// ---- what the bubbles and the header show ----------------------------------------------------

TEST(ConversationView, FootersRunsStatusesTimesAndDirection)
{
    // Two runs, three inbound messages and then two outbound ones, all at the same time. Only the
    // change of direction separates them.
    QList<ThreadMessage> m;
    for (int i = 0; i < 3; ++i) m << ThreadMessage::fromJson(msg("inbound", "in"));
    for (int i = 0; i < 2; ++i) m << ThreadMessage::fromJson(msg("outbound", "out", "2024-05-01T10:00:00Z", "sent"));
    QStringList wa, ig;
    for (int i = 0; i < m.size(); ++i) {
        const bool last = ThreadMessageView::runFlags(m, i).last;
        wa << QString::number(int(ThreadMessageView::footerOf(m[i], last, false)));
        ig << QString::number(int(ThreadMessageView::footerOf(m[i], last, true)));
    }
    using F = ThreadMessageView::Footer;
    const auto n = [](F f) { return QString::number(int(f)); };
    // On WhatsApp the time stands under the last message of each run, here at indexes 2 and 4. On
    // Instagram each outbound message shows its status instead, so index 3 has a footer too.
    EXPECT_EQ(wa, (QStringList{n(F::None), n(F::None), n(F::Time), n(F::None), n(F::Time)}));
    EXPECT_EQ(ig, (QStringList{n(F::None), n(F::None), n(F::Time), n(F::IgStatus), n(F::IgStatus)}));

    using S = ThreadMessageView::IgStatus;
    EXPECT_EQ(ThreadMessageView::igStatusOf("PARKED"), S::Failed);
    EXPECT_EQ(ThreadMessageView::igStatusOf("Sending"), S::Sending);
    EXPECT_EQ(ThreadMessageView::igStatusOf("sent"), S::Sent);
    EXPECT_EQ(ThreadMessageView::igStatusOf("delivered"), S::None);

    EXPECT_EQ(ThreadMessageView::bubbleTime(std::nullopt), "");
    EXPECT_EQ(ThreadMessageView::bubbleTime(QString("yesterday")), "");
    // The backend's form with and without a fraction, an offset, and near misses of that form.
    const QDateTime t(QDate(2024, 5, 1), QTime(15, 7), Qt::LocalTime);
    const QDateTime midnight(QDate(2024, 12, 31), QTime(0, 5), Qt::LocalTime);
    // The last three look like times but are none: the 30th of February, an hour of 25, and a
    // point without digits after it. They must give no text, not a neighbouring or a cut-off time.
    // Five past midnight checks that hour 0 is shown as 12.
    const std::pair<QString, QString> times[] = {
        {t.toUTC().toString(Qt::ISODate), "3:07 PM"},
        {t.toUTC().toString(Qt::ISODateWithMs), "3:07 PM"},
        {t.toOffsetFromUtc(-5 * 3600).toString(Qt::ISODate), "3:07 PM"},
        {midnight.toUTC().toString(Qt::ISODateWithMs), "12:05 AM"},
        {"2024-02-30T10:00:00Z", ""},
        {"2024-05-01T25:00:00Z", ""},
        {"2024-05-01T10:00:00.Z", ""},
    };
    for (const auto& [at, shown] : times) EXPECT_EQ(ThreadMessageView::bubbleTime(at), shown) << at.toStdString();

    const auto texts = [](QStringList list) {
        QList<ThreadMessage> out;
        for (const QString& s : list) out << ThreadMessage::fromJson(msg("inbound", s));
        return out;
    };
    const QString ar = QStringLiteral("مرحبا");
    // Two right-to-left messages out of four are enough for the whole thread, two out of five are
    // not. When the messages hold no text to judge by, the second argument decides.
    EXPECT_EQ(ConversationPage::threadDirectionOf(texts({ar, ar, "hi", "yo"}), "x"), Qt::RightToLeft);
    EXPECT_EQ(ConversationPage::threadDirectionOf(texts({ar, ar, "a", "b", "c"}), "x"), Qt::LeftToRight);
    EXPECT_EQ(ConversationPage::threadDirectionOf(texts({""}), ar), Qt::RightToLeft);
}

TEST_F(ConversationPageTest, NamesAndBubbleSides)
{
    auto p = waParams();
    // A name of blanks counts as no name, and the phone is shown in its place.
    p.name = QStringLiteral("   ");
    responses["thread"] = CannedResponse::json(200, threadBody({msg("inbound", "مرحبا"), msg("outbound", "أهلا")}));
    open(p);
    EXPECT_EQ(page->displayName(), kPhone);
    EXPECT_EQ(page->threadDirection(), Qt::RightToLeft);
    // In a right-to-left thread the customer's bubbles stand on the right.
    auto* view = page->threadView();
    // The middle of each bubble is compared with the middle of the view. Index 0 is the customer's
    // message and must lie in the right half, index 1 is the reply and must lie in the left.
    EXPECT_GT(view->bubbleRect(0).center().x(), view->viewport()->width() / 2);
    EXPECT_LT(view->bubbleRect(1).center().x(), view->viewport()->width() / 2);
    page.reset();
    open(igParams());
    EXPECT_EQ(page->displayName(), "@shop.fan");
}

TEST_F(ConversationPageTest, ANameFromOutsideIsOneLineInTheHeader)
{
    open(waParams());
    auto* plain = page->findChild<QLabel*>(QStringLiteral("threadName"));
    ASSERT_TRUE(plain);
    // The heights for an ordinary name are measured first, as they depend on the font and the
    // style of the machine.
    const int oneLine = plain->height();
    const int header = page->findChild<QWidget*>(QStringLiteral("threadHeader"))->height();
    page.reset();

    auto p = waParams();
    // Control characters vanish without leaving a gap, so "Al", escape, backspace, "Haddad"
    // becomes "AlHaddad". A line break turns into one space, also when it is written as two
    // characters. The forty x at the end make the name too wide for the header.
    p.name = QStringLiteral("Sara\u0007 Al\u001b\bHaddad\r\nDubai Marina\nTower 3\u0000 ") + QString(40, u'x');
    open(p);
    auto* name = page->findChild<QLabel*>(QStringLiteral("threadName"));
    EXPECT_EQ(name->text(), QStringLiteral("Sara AlHaddad Dubai Marina Tower 3 ") + QString(40, u'x'));
    EXPECT_EQ(name->height(), oneLine);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("threadHeader"))->height(), header);
    // Cut at the header's width, not wider.
    EXPECT_LE(name->mapTo(page.get(), QPoint(name->width(), 0)).x(), page->width());
}

TEST_F(ConversationPageTest, ADirectionOverrideInANameIsDrawnAsTheNameWithoutIt)
{
    // Returns the header as pixels, with its page closed again, so that two names can be compared
    // by what is really drawn.
    const auto header = [&](const QString& name) {
        auto p = waParams();
        p.name = name;
        open(p);
        const QImage image = page->findChild<QWidget*>(QStringLiteral("threadHeader"))->grab().toImage();
        page.reset();
        return image;
    };
    // U+202E and U+2067 turn the text direction around, U+202C and U+2069 end that. If one reached
    // the label, the part after it would be drawn in another order and the two pictures would
    // differ.
    EXPECT_EQ(header(QStringLiteral("Sara \u202Etxt.exe\u202C Al\u2067Haddad\u2069")),
              header(QStringLiteral("Sara txt.exe AlHaddad")));
}

TEST_F(ConversationPageTest, ALongThreadIsPaintedNotBuiltFromWidgetsAndEndsAtItsBottom)
{
    QJsonArray many;
    for (int i = 0; i < 400; ++i) many.append(msg(i % 3 ? "inbound" : "outbound", QStringLiteral("Message number %1").arg(i)));
    responses["thread"] = CannedResponse::json(200, threadBody(many));
    open(waParams());
    ASSERT_EQ(page->messages().size(), 400);
    // If each bubble were a widget there would be hundreds of children here. The bound leaves room
    // for a few that belong to the view itself.
    EXPECT_LT(page->threadView()->viewport()->findChildren<QWidget*>().size(), 3);
    // A freshly opened thread stands at its newest message, which means the scroll offset is at
    // its maximum. The next check makes sure that there is something to scroll at all.
    EXPECT_TRUE(waitFor([&] { return page->threadView()->scrollOffset() == page->threadView()->maxScrollOffset(); }));
    EXPECT_GT(page->threadView()->maxScrollOffset(), 1000);
    // Bubbles are stacked in order without overlap.
    for (int i = 1; i < 400; ++i)
        ASSERT_GE(page->threadView()->bubbleRect(i).top(), page->threadView()->bubbleRect(i - 1).bottom()) << i;
}

TEST_F(ConversationPageTest, TheNewestMessageStaysInViewWhileTheDraftCardComesGrowsAndShrinks)
{
    QJsonArray many;
    for (int i = 0; i < 40; ++i) many.append(msg(i % 2 ? "inbound" : "outbound", QStringLiteral("Message number %1").arg(i)));
    responses["thread"] = CannedResponse::json(200, threadBody(many));
    open(waParams());
    ThreadMessageView* view = page->threadView();
    // The last bubble (its time is its last line) lies wholly inside the visible thread, and the
    // visible thread ends above the card.
    const auto lastInView = [&] {
        // The bubble's rectangle is in the coordinates of the whole thread. Taking away the scroll
        // offset gives its place in the visible part, from 0 to the viewport's height.
        const QRectF last = view->bubbleRect(int(page->messages().size()) - 1);
        const bool inside = last.bottom() - view->scrollOffset() <= view->viewport()->height() &&
                            last.top() - view->scrollOffset() >= 0;
        // The view's lower edge and the card's upper edge are both converted to the page's
        // coordinates before they are compared. Without this a view running on behind the card
        // would pass, although its last bubble is covered.
        const bool aboveCard = !page->card() || !page->card()->isVisible() ||
                               view->viewport()->mapTo(page.get(), QPoint(0, view->viewport()->height())).y() <=
                                   page->card()->mapTo(page.get(), QPoint(0, 0)).y();
        return inside && aboveCard;
    };
    ASSERT_TRUE(waitFor(lastInView));

    liveEvent("aiSuggestionReady", QJsonObject{{"customerPhone", "+97150123456"}, {"text", "A draft that takes some room"},
                                               {"aiRequestId", "a"}, {"strongMatch", true}});
    ASSERT_TRUE(page->card() && page->card()->isVisible());
    EXPECT_TRUE(waitFor(lastInView)) << "the card appeared";
    clickCard("Edit");
    // Six lines make the editor grow, which takes height from the thread a second time.
    page->card()->findChild<QPlainTextEdit*>("editField")->setPlainText("line\nline\nline\nline\nline\nline");
    EXPECT_TRUE(waitFor(lastInView)) << "the card grew into edit mode";
    clickCard("Cancel edit");
    EXPECT_TRUE(waitFor(lastInView)) << "the card shrank";

    // Scrolled up on purpose, the thread stays where the operator left it.
    view->setScrollOffset(0);
    // Holding on to the newest message applies while the thread stands at its end. At offset 0 the
    // card may grow again, and the thread must not jump down.
    clickCard("Edit");
    spin(20);
    EXPECT_EQ(view->scrollOffset(), 0);
}

TEST_F(ConversationPageTest, TheComposerIsOneFrameWithoutAScrollBarStubAndNoSnackBarCoversIt)
{
    // The frame and the scroll bar depend on the style, so the test needs the application's own
    // theme and not the default one.
    CommandCenterTheme::apply(*qApp);
    open(waParams());
    QPlainTextEdit* input = page->input();
    EXPECT_EQ(input->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, input), 0)
        << "the rounded box is the field's only frame";
    input->setPlainText("one\ntwo\nthree\nfour");  // a composer grown to four lines
    spin(10);
    EXPECT_FALSE(input->verticalScrollBar()->isVisible()) << "no scroll bar while the text fits";
    input->setPlainText("1\n2\n3\n4\n5\n6\n7\n8");
    spin(10);
    EXPECT_TRUE(input->verticalScrollBar()->isVisible()) << "past five lines it scrolls";
    input->setPlainText("one\ntwo\nthree\nfour");
    responses["chat"] = CannedResponse::json(500, R"({"message":"Unsuccessful"})");
    page->sendButton()->click();
    ASSERT_TRUE(waitFor([&] { return toast() == "Unsuccessful"; }));
    SnackBarWidget* bar = OverlayHost::of(&window)->currentSnackBar();
    // Two levels up from the field is the whole composer with its buttons, which is the area the
    // snack bar must leave free.
    QWidget* composer = page->input()->parentWidget()->parentWidget();
    // Bar and composer have different parents, so both are converted to the window's coordinates
    // before they are compared.
    const QRect composerRect(composer->mapTo(&window, QPoint(0, 0)), composer->size());
    const QRect barRect(bar->mapTo(&window, QPoint(0, 0)), bar->size());
    EXPECT_FALSE(barRect.intersects(composerRect)) << "bar " << barRect.y() << "+" << barRect.height()
                                                   << " composer " << composerRect.y();
    // Not touching is not enough: a bar below the composer would pass the check above but fail
    // here.
    EXPECT_LT(barRect.bottom(), composerRect.top());
}

TEST_F(ConversationPageTest, TheThreadsSnackBarsStandAboveTheDraftCardsButtons)
{
    CommandCenterTheme::apply(*qApp);
    struct Case {
        QString toast;
        std::function<void()> cause;
    };
    // Sends from the composer and has it refused with the given text, while the draft card stays
    // where it is. The text shown in the bar is thus the backend's own.
    const auto reply = [this](const QString& text) {
        responses["chat"] = CannedResponse::json(403, json({{"message", text}}));
        page->input()->setPlainText("Are you still there?");
        page->sendButton()->click();
    };
    const QList<Case> cases{
        {"Error Sending", [&] { reply("Error Sending"); }},
        {"Number blocked", [&] { reply("Number blocked"); }},
        {"Daily AI limit reached. Try again tomorrow.", [&] {
             responses["regenerate"] = ok({{"skipped", "budget"}});
             clickCard("Regenerate");
         }},
    };
    // A wide window and a narrow one, since the width may decide where the bar and the card's
    // buttons are placed.
    for (const QSize size : {QSize(760, 580), QSize(420, 800)}) {
        window.resize(size);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.toast.toStdString() << " at " << size.width());
            responses["thread"] = CannedResponse::json(200, withDraft());
            open(waParams());
            // open() gives the page a fixed 760 by 580, so the size under test has to be set after
            // it.
            page->resize(size);
            spin(5);
            ASSERT_TRUE(page->card() && page->card()->isVisible());
            c.cause();
            ASSERT_TRUE(waitFor([&] { return toast() == c.toast; })) << toast().toStdString();
            // No number of requests to wait for, only for the page to be idle, so the card has
            // come to rest before it is measured.
            ASSERT_TRUE(settle(0));
            ASSERT_TRUE(page->card()->isVisible());
            SnackBarWidget* bar = OverlayHost::of(&window)->currentSnackBar();
            const QRect barRect(bar->mapTo(&window, QPoint(0, 0)), bar->size());
            const auto buttons = page->card()->findChildren<QAbstractButton*>();
            // Guards the loop below, which would also pass if no button were found.
            ASSERT_GE(buttons.size(), 4);
            for (QAbstractButton* button : buttons) {
                if (!button->isVisible()) continue;
                const QRect rect(button->mapTo(&window, QPoint(0, 0)), button->size());
                EXPECT_FALSE(barRect.intersects(rect)) << button->objectName().toStdString() << " at " << rect.y()
                                                       << ", bar " << barRect.y() << "+" << barRect.height();
            }
            // The bar belongs to the window and outlives the page. Left up, it would be taken for
            // the next case's message.
            OverlayHost::of(&window)->hideCurrentSnackBar();
            page.reset();
        }
    }
}

TEST_F(ConversationPageTest, TheAttachmentSendTellsARefusalFromAnAcceptance)
{
    QTemporaryDir dir;
    const QString path = sampleFile(dir, "a.pdf");
    server.respond(200, R"({"message":"Document queued"})");
    // Called directly, without the page. The words are the same in both answers, so the flag in
    // the result has to come from the status.
    EXPECT_EQ(await(ConversationEndpoints::sendMessageAttachmentResult(kPhone, "c", path, 2)),
              (MessageSendResult{"Document queued", true}));
    server.respond(500, R"({"message":"Document queued"})");
    EXPECT_EQ(await(ConversationEndpoints::sendMessageAttachmentResult(kPhone, "c", path, 2)),
              (MessageSendResult{"Document queued", false}));
    // A file that cannot be read is told as such: nothing reached the backend.
    EXPECT_EQ(await(ConversationEndpoints::sendMessageAttachmentResult(kPhone, "c", dir.filePath("missing"), 2)),
              (MessageSendResult{"The file “missing” cannot be read. Nothing was sent.", false}));
}

// ---- pictures -------------------------------------------------------------------------------
// A thread with a draft in English and in Arabic, written to <build>/screenshots/ beside the other
// pictures (run with --gtest_filter='*Screenshots*'); the page needs its server, so these are tests
// of the fixture rather than CC_SCREENSHOT builders.

class ConversationScreenshots : public ConversationPageTest {
public:
    // Embedded, the page has no banner of its own, so the picture shows the thread, the card and
    // the composer. The body sets all that differs between the languages, and the name is the
    // file's name without its ending.
    void shoot(const QByteArray& body, const QString& name, const QString& customer)
    {
        responses["thread"] = CannedResponse::json(200, body);
        auto p = waParams();
        p.name = customer;
        p.embedded = true;
        open(p);
        page->resize(720, 760);
        spin(80);
        QDir().mkpath(screenshots::outputDir());
        EXPECT_TRUE(page->grab().toImage().save(screenshots::outputDir() + "/" + name + ".png"));
    }
};

TEST_F(ConversationScreenshots, ThreadWithDraftEnglish)
{
    // The thread's mode is "auto" while auto-reply is off, so the picture has the longer badge
    // that says paused.
    inbox->setInstanceAiLocally({true, false, false});
    shoot(json(QJsonObject{
              {"data", QJsonArray{msg("inbound", "Hi! Are you open tonight?", "2024-05-01T17:02:00Z"),
                                  msg("inbound", "We are four people.", "2024-05-01T17:02:30Z"),
                                  msg("outbound", "Hello Sara, yes we are!", "2024-05-01T17:05:00Z"),
                                  msg("inbound", "Great, can I book for 9 pm?", "2024-05-01T17:06:00Z")}},
              {"conversation", QJsonObject{{"mode", "auto"},
                                           {"pendingSuggestion", QJsonObject{{"text", "Of course! A table for four at 9 pm is reserved under Sara."},
                                                                             {"aiRequestId", "r1"}, {"strongMatch", true}, {"grounded", true},
                                                                             {"topScore", 0.82},
                                                                             {"knowledgeItemsUsed", QJsonArray{QJsonObject{{"title", "Opening hours"}, {"score", 0.82}}}}}}}}}),
          "ConversationThreadEnglish", "Sara Khan");
}

TEST_F(ConversationScreenshots, ThreadWithDraftArabic)
{
    // The draft is marked as Arabic and has no strong match, so this picture differs from the
    // English one in more than its direction.
    shoot(json(QJsonObject{
              {"data", QJsonArray{msg("inbound", "مرحبا، هل أنتم مفتوحون الليلة؟", "2024-05-01T17:02:00Z"),
                                  msg("outbound", "أهلاً بك! نعم، نحن مفتوحون حتى منتصف الليل.", "2024-05-01T17:04:00Z"),
                                  msg("inbound", "ممتاز، أريد حجز طاولة لأربعة أشخاص", "2024-05-01T17:05:00Z")}},
              {"conversation", QJsonObject{{"mode", "suggest"},
                                           {"pendingSuggestion", QJsonObject{{"text", "بكل سرور! تم حجز طاولة لأربعة أشخاص الساعة التاسعة مساءً."},
                                                                             {"language", "ar"}, {"aiRequestId", "r1"}, {"strongMatch", false}, {"grounded", true}}}}}}),
          "ConversationThreadArabic", "سارة");
}

TEST_F(ConversationScreenshots, ThreadLoadFailedWhileTheLinkIsDownCompact)
{
    // The full-page thread as the compact shell pushes it: its load failed and the live link is down.
    responses["thread"] = CannedResponse::json(500, R"({"message":"down"})");
    auto p = waParams();
    // A long right-to-left name in a narrow header, to show in the picture how it is cut.
    p.name = QStringLiteral("عبد الرحمن بن محمد آل سعود — فرع الرياض الرئيسي للطلبات");
    open(p);
    page->resize(420, 860);
    // Dropped after the failed load, so the picture holds both the failure with its retry and the
    // banner about the link.
    client->serverDrop();
    spin(80);
    QDir().mkpath(screenshots::outputDir());
    EXPECT_TRUE(page->grab().toImage().save(screenshots::outputDir() + "/ConversationLoadFailedCompact.png"));
}

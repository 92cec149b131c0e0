// The inbox state against a recording server: paging by filter, avatar batches, the live appliers,
// the optimistic changes and the undoable delete, notifications, and the faults it must not have
// (a bad page blanking the list, empty keys matching rows, overtaken replies mixing filters, a row
// coming back while its delete is pending).
#include "provider/inbox_provider.h"

#include "api/api_service.h"
#include "platform/app_config.h"
#include "platform/future_utils.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/qt_printers.h"
#include "support/raw_http_peer.h"
#include "support/recording_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using testutil::await;
using testutil::waitFor;

namespace {

// The named arguments are inserted last, so they replace equal keys a caller put in extra. It sets
// no "channel", and the tests treat such a row as a WhatsApp one, found by the digits of its
// phone. The last message is derived from the name ("last E" for E), which lets a test check that
// an event left the text alone.
QJsonObject waRow(const QString& phone, const QString& name, int unread = 0, QJsonObject extra = {})
{
    extra.insert("customerPhone", phone);
    extra.insert("customerName", name);
    extra.insert("lastMessage", "last " + name);
    extra.insert("unreadCount", unread);
    return extra;
}

// An Instagram row carries an id and a handle but no phone and no customer name, so the tests
// expect its display name to be the handle with an @ in front: "newcomer" is shown as "@newcomer".
QJsonObject igRow(const QString& id, const QString& handle)
{
    return {{"channel", "instagram"}, {"conversationId", id}, {"participantHandle", handle}};
}

// The total is a JSON value rather than an int so that a test can send what a backend should not,
// such as the text "40" or the fraction 30.9.
QByteArray pageBody(const QJsonArray& rows, const QJsonValue& total, const QJsonValue& ai = QJsonValue())
{
    QJsonObject o{{"data", rows}, {"total", total}};
    if (!ai.isUndefined()) o.insert("ai", ai);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Reads through count() and at(), so the list is in display order and a wrong move, skip or
// restore shows up as a plain difference between two string lists.
QStringList namesOf(const InboxProvider& p)
{
    QStringList out;
    for (int i = 0; i < p.count(); ++i) out << p.at(i).displayName();
    return out;
}

// The time is in UTC so that results don't depend on the machine's zone, and it has 123
// milliseconds so that a timestamp written without its fraction would fail the comparison with
// "2024-05-01T10:00:00.123Z".
const QDateTime kNow = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 123), Qt::UTC);

// The provider under test here is built with its default backend and talks HTTP to a server in the
// same process. A test fills the pages before it calls refresh() or loadMore(), then checks the
// rows, the notifications and the requests the server recorded. GoogleTest builds a new fixture
// for each test, so no state carries over.
class InboxProviderTest : public ::testing::Test {
protected:
    // The server becomes the API base and the fake stores are signed in before a test can send
    // anything: the token and the instance appear in the expected queries and paths ("token=tok1",
    // "/api/inst1/"). The counter is connected here too, so it includes the notifications of a
    // test's first load; tests that count later changes set it back to 0.
    void SetUp() override
    {
        server.useAsApiBase();
        stores.signIn();
        server.setHandler([this](const RecordedRequest& r) { return route(r); });
        provider.setClock([] { return kNow; });
        QObject::connect(&provider, &InboxProvider::changed, [this] { ++notifications; });
    }

    // Requests are told apart by the end of their path, avatars first, then pages, then any
    // DELETE. A delete's path ends in the phone or the id, so it doesn't fall into the page
    // branch. Whatever is left gets an empty 200.
    CannedResponse route(const RecordedRequest& r)
    {
        if (r.path.endsWith("/avatars")) {
            if (avatarHandler) return avatarHandler(r);
            // Refused by default: a refused batch notifies nobody, so counts of notifications stay exact.
            return CannedResponse::json(500, "{}");
        }
        if (r.path.endsWith("/conversations")) {
            // The filter belongs to the key, so "all" and "unread" can answer differently for the
            // same page number. A page nobody set up is answered as an empty list with total 0,
            // which is a good reply and clears the rows; a test that wants a failure has to store
            // one.
            const auto key = qMakePair(r.queryValue("filter"), r.queryValue("page").toInt());
            if (pages.contains(key)) return pages.value(key);
            return CannedResponse::json(200, pageBody({}, 0));
        }
        // With no response set, a delete falls through to the 200 below and succeeds.
        if (deleteResponse && r.method == "DELETE") return *deleteResponse;
        return CannedResponse::json(200, "{}");
    }

    // Returns copies in the order of arrival, so a list taken earlier keeps its contents while the
    // server records more requests. With the suffix "/conversations" it counts page loads only, as
    // deletes carry something after that word.
    QList<RecordedRequest> requestsTo(const QByteArray& suffix) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests)
            if (r.path.endsWith(suffix)) out << r;
        return out;
    }

    // Five WhatsApp rows A..E on page 1 of "all".
    void loadFive(int total = 5)
    {
        // The phones are written with a plus, a space and a dash, while events name them by digits
        // alone: row C is stored as "+971 50-000 0002" and found as "971500000002". Matching by
        // the raw text would find none of them. B and D start with one unread message, A, C and E
        // with none.
        QJsonArray rows;
        const QStringList names{"A", "B", "C", "D", "E"};
        for (int i = 0; i < names.size(); ++i) rows << waRow(QStringLiteral("+971 50-000 000%1").arg(i), names[i], i % 2);
        pages[{"all", 1}] = CannedResponse::json(200, pageBody(rows, total));
        await(provider.refresh());
        // A failed ASSERT leaves only this helper and not the test that called it, so a test's
        // later failures may just follow from this one.
        ASSERT_EQ(provider.count(), 5);
    }

    // WhatsApp rows "R<from>".. with distinct phones.
    static QJsonArray rows(int from, int count)
    {
        // Phones and names both come from the running number, so rows(0, 25) and rows(25, 25)
        // share no customer. That matters for a second page, since the inbox drops rows whose
        // phone is already shown.
        QJsonArray out;
        for (int i = from; i < from + count; ++i) out << waRow(QString::number(7000 + i), QStringLiteral("R%1").arg(i));
        return out;
    }

    // Members are destroyed in reverse order, so the provider goes before the server and the
    // stores it uses. Keep it declared after them.
    ScopedFakeStores stores;
    RecordingHttpServer server;
    InboxProvider provider;
    int notifications = 0;
    // Keyed by filter and page number. Tests overwrite an entry between two loads to make the same
    // request answer differently.
    QHash<QPair<QString, int>, CannedResponse> pages;
    // When empty, avatar requests are refused with a 500. A test that sets it also takes on the
    // extra notification that each successful batch brings.
    std::function<CannedResponse(const RecordedRequest&)> avatarHandler;
    // Stays in force for later deletes until it is set again, so a test with several deletes
    // assigns it before each one whose answer should differ.
    std::optional<CannedResponse> deleteResponse;
};

// A backend whose replies the test releases one by one, in any order.
struct ManualBackend {
    // One page request as the provider made it, together with the promise of its reply. The load
    // stays on its way until the test resolves that reply, which is how two loads can be made to
    // finish in the wrong order.
    struct Call {
        QString filter;
        int page;
        cc::Deferred<ReplyMap> reply;
    };
    // Calls are only appended, so an index names the same request for the whole test: calls[0] is
    // the first load, whatever was sent after it.
    QList<Call> calls;
    // The functions capture this object, so it has to outlive the provider that holds them. The
    // tests get that by declaring the backend first, since locals are destroyed in reverse order.
    InboxProvider::Backend backend()
    {
        InboxProvider::Backend b;
        b.getConversations = [this](const QString& filter, int page) {
            calls.append({filter, page, {}});
            return calls.last().reply.future();
        };
        // Avatar lookups are refused at once with "_ok" false, so the rows of a page can start one
        // without a request or an extra notification reaching the test.
        b.getAvatars = [](const QStringList&) { return cc::readyFuture(ReplyMap{{"_ok", false}}); };
        b.deleteConversation = b.igDeleteConversation = [](const QString&) { return cc::readyFuture(ReplyMap{}); };
        return b;
    }
    // Builds the reply in the form the provider sees after decoding: the body's own keys plus
    // "_ok" and "_status", which tell success from refusal.
    static ReplyMap page(const QJsonArray& rows, int total)
    {
        return QJsonObject{{"_ok", true}, {"_status", 200}, {"data", rows}, {"total", total}};
    }
};

} // namespace

TEST_F(InboxProviderTest, PagingByFilter)
{
    QJsonArray first, second;
    // 25 rows fill exactly one page of the pageSize the provider asks for, and the other 5 make up
    // the short last page.
    for (int i = 0; i < 25; ++i) first << waRow(QString::number(1000 + i), QStringLiteral("r%1").arg(i));
    for (int i = 25; i < 30; ++i) second << waRow(QString::number(1000 + i), QStringLiteral("r%1").arg(i));
    pages[{"all", 1}] = CannedResponse::json(200, pageBody(first, 30, QJsonObject{{"enabled", false}}));
    // The fraction has to be cut off to 30. If 30.9 were compared as it stands, 30 rows would
    // still look like fewer than the total and the last loadMore() would ask for a page 3.
    pages[{"all", 2}] = CannedResponse::json(200, pageBody(second, 30.9));

    // The full-page spinner shows while the first page loads into an empty list.
    bool spinnerSeen = false;
    // The state is sampled inside the signal, because it lasts only until the reply arrives:
    // afterwards loading() is false again and the list has rows. The flag is collected with |= so
    // that the later notification can't erase it.
    QObject::connect(&provider, &InboxProvider::changed, [&] { spinnerSeen |= provider.loading() && provider.count() == 0; });
    auto f = provider.refresh();
    // Loading is already true when refresh() returns, before the event loop has run, so a view
    // that asks right after the call doesn't take the empty list for an empty inbox.
    EXPECT_TRUE(provider.loading());
    await(f);
    EXPECT_TRUE(spinnerSeen);
    EXPECT_FALSE(provider.loading());
    EXPECT_EQ(provider.count(), 25);
    EXPECT_EQ(provider.total(), 30);
    EXPECT_EQ(provider.page(), 1);
    EXPECT_FALSE(provider.ai().enabled);
    // One notification when the load starts and one when its reply is taken. The avatar batch that
    // follows the page is refused by the default handler and so adds none.
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(requestsTo("/conversations")[0].rawQuery, "token=tok1&page=1&pageSize=25&filter=all");

    f = provider.loadMore();
    EXPECT_TRUE(provider.loadingMore());
    EXPECT_TRUE(provider.loadMore().isFinished());  // refused while the next page loads
    await(f);
    EXPECT_FALSE(provider.loadingMore());
    EXPECT_EQ(provider.count(), 30);
    EXPECT_EQ(provider.page(), 2);
    EXPECT_EQ(provider.at(29).customerPhone, "1029");
    EXPECT_FALSE(provider.ai().enabled);  // a page without "ai" keeps the switches
    EXPECT_EQ(requestsTo("/conversations").size(), 2);
    EXPECT_EQ(requestsTo("/conversations")[1].rawQuery, "token=tok1&page=2&pageSize=25&filter=all");

    // 30 rows of 30: nothing more to ask.
    await(provider.loadMore());
    // Still two requests: the finished future came back without asking the server, as the 30 rows
    // shown reach the total.
    EXPECT_EQ(requestsTo("/conversations").size(), 2);
}

TEST_F(InboxProviderTest, AFailedRefreshKeepsThePageItsRowsReach)
{
    // Sixty rows over three pages, so that after two of them there is still a page to ask for and
    // its number shows whether the counter survived the failed reload.
    QJsonArray first, second, third;
    for (int i = 0; i < 25; ++i) first << waRow(QString::number(1000 + i), "n");
    for (int i = 25; i < 50; ++i) second << waRow(QString::number(1000 + i), "n");
    for (int i = 50; i < 60; ++i) third << waRow(QString::number(1000 + i), "n");
    pages[{"all", 1}] = CannedResponse::json(200, pageBody(first, 60));
    pages[{"all", 2}] = CannedResponse::json(200, pageBody(second, 60));
    pages[{"all", 3}] = CannedResponse::json(200, pageBody(third, 60));
    await(provider.refresh());
    await(provider.loadMore());
    ASSERT_EQ(provider.page(), 2);

    // Refreshing asks for page 1 while pages 1 and 2 are shown. If the failure left the counter at
    // 1, the next loadMore() would ask for page 2 again, whose rows are all shown already, and the
    // count would stay at 50 instead of reaching 60.
    pages[{"all", 1}] = CannedResponse::json(500, R"({"message":"down"})");
    await(provider.refresh());
    EXPECT_EQ(provider.count(), 50);
    EXPECT_EQ(provider.page(), 2);
    await(provider.loadMore());
    EXPECT_EQ(requestsTo("/conversations").last().queryValue("page"), "3");
    EXPECT_EQ(provider.count(), 60);
}

TEST_F(InboxProviderTest, LoadMoreLimits)
{
    QJsonArray rows;
    for (int i = 0; i < 25; ++i) rows << waRow(QString::number(100 + i), "n");
    pages[{"all", 1}] = CannedResponse::json(200, pageBody(rows, 25));
    await(provider.refresh());
    await(provider.loadMore());
    EXPECT_EQ(requestsTo("/conversations").size(), 1);  // 25 of 25

    // A total sent as text counts as 0, and 25 rows are not fewer than 0, so paging stops there.
    // Both requests counted below are the two refreshes.
    pages[{"all", 1}] = CannedResponse::json(200, pageBody(rows, "40"));  // no numeric total
    await(provider.refresh());
    EXPECT_EQ(provider.total(), 0);
    await(provider.loadMore());
    EXPECT_EQ(requestsTo("/conversations").size(), 2);

    // A refused next page changes nothing, so the next call asks for the same page.
    pages[{"all", 1}] = CannedResponse::json(200, pageBody(rows, 60));
    // The page counter moves only when a next page is taken. Were it raised before the reply, the
    // refused page 2 would be skipped and the second try would ask for page 3, leaving a gap of 25
    // rows in the list.
    pages[{"all", 2}] = CannedResponse::json(503, R"({"message":"busy"})");
    await(provider.refresh());
    await(provider.loadMore());
    EXPECT_EQ(provider.page(), 1);
    EXPECT_EQ(provider.count(), 25);
    await(provider.loadMore());
    const auto asked = requestsTo("/conversations");
    EXPECT_EQ(asked.last().queryValue("page"), "2");
    EXPECT_EQ(asked[asked.size() - 2].queryValue("page"), "2");
}

TEST_F(InboxProviderTest, FilterChangeRefusedKeepsTheRows)
{
    loadFive();
    pages[{"unread", 1}] = CannedResponse::json(500, R"({"message":"down"})");
    // The new filter is in force even though its first page failed, while the rows and the total
    // stay those of the old one. The refresh() without an argument below therefore asks for
    // "unread" again and not for "all".
    await(provider.refresh(QStringLiteral("unread")));
    EXPECT_EQ(provider.filter(), "unread");
    EXPECT_EQ(provider.count(), 5);
    EXPECT_EQ(provider.total(), 5);
    EXPECT_EQ(requestsTo("/conversations").last().queryValue("filter"), "unread");

    pages[{"unread", 1}] = CannedResponse::json(200, pageBody(QJsonArray{waRow("9", "U", 3)}, 1));
    await(provider.refresh());  // keeps the current filter
    EXPECT_EQ(namesOf(provider), QStringList{"U"});
    EXPECT_TRUE(provider.hasUnread());
}

TEST_F(InboxProviderTest, BadPagesNeverBlankTheList)
{
    // The rows to protect. Each failing body below arrives with status 200, so only the reading of
    // its contents can tell that it is no good.
    loadFive();
    const QList<QByteArray> failing{
        R"({"data":"oops","total":3})",
        R"({"data":{"0":{}},"total":3})",
        R"({"data":[{"pendingSuggestion":{"knowledgeItemsUsed":"x"}}],"total":1})",
    };
    // The first two bodies have something other than a list under "data". The third is a proper
    // list whose single row has a text where a list of knowledge items belongs, and a page with
    // rows of which none can be read counts as failed rather than empty.
    for (const QByteArray& body : failing) {
        pages[{"all", 1}] = CannedResponse::json(200, body);
        await(provider.refresh());
        EXPECT_EQ(provider.count(), 5) << body.constData();
        EXPECT_EQ(provider.total(), 5) << body.constData();
        EXPECT_FALSE(provider.loading());
    }
    // One bad row costs only itself.
    pages[{"all", 1}] = CannedResponse::json(
        200, pageBody(QJsonArray{waRow("1", "ok1"), waRow("2", "bad", 0, {{"pendingSuggestion", QJsonObject{{"knowledgeItemsUsed", 5}}}}),
                                 7, waRow("3", "ok2")},
                      3));
    // Four entries arrive: two good rows, one whose knowledge items are the number 5, and a bare
    // 7. The good ones are taken in their order, on both sides of the bad ones.
    await(provider.refresh());
    EXPECT_EQ(namesOf(provider), (QStringList{"ok1", "ok2"}));
    // An empty list is a real answer.
    pages[{"all", 1}] = CannedResponse::json(200, pageBody({}, 0));
    // The counterpart of the failures above: a list that is truly empty does replace the five
    // rows.
    await(provider.refresh());
    EXPECT_EQ(provider.count(), 0);
}

TEST_F(InboxProviderTest, AFailedFirstPageIsToldAndAFailedReloadKeepsRowsAndPage)
{
    // Collects the text of each failure signal, so that its size also shows how often a failure
    // was told.
    QStringList told;
    QObject::connect(&provider, &InboxProvider::refreshFailed, [&](const QString& m) { told << m; });
    struct Case {
        const char* name;
        CannedResponse reply;
        QString error;  // the reply's "message" only: never its "error"
    };
    // Only "message" is fit to show to a person. The first reply has both keys and must give "Try
    // later", not the other text; the second has only "error" and must give an empty text while
    // still counting as failed.
    const QList<Case> cases{
        {"refused", CannedResponse::json(500, R"({"message":"Try later","error":"stack trace"})"), "Try later"},
        {"refused without words", CannedResponse::json(503, R"({"error":"Service Unavailable"})"), ""},
        {"unreadable", CannedResponse::json(200, R"({"data":"oops","total":3})"), ""},
    };
    for (const Case& c : cases) {
        told.clear();
        pages[{"all", 1}] = c.reply;
        await(provider.refresh());
        EXPECT_TRUE(provider.loadFailed()) << c.name;
        EXPECT_EQ(provider.loadError(), c.error) << c.name;
        // Comparing with a list of one element checks two things at once: the words of the signal,
        // and that it came exactly once for this load.
        EXPECT_EQ(told, QStringList{c.error}) << c.name;
        EXPECT_EQ(provider.count(), 0) << c.name;
    }
    // A backend nobody answers at: the transport's own words.
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
    // No reply arrives at all here, so the words come from the transport instead of a body. The
    // API base is set back to the server right after, or the following loads would fail as well.
    await(provider.refresh());
    EXPECT_TRUE(provider.loadFailed());
    EXPECT_EQ(provider.loadError(), "Network error. Please try again.");
    server.useAsApiBase();

    // An empty inbox is an answer, not a failure.
    pages[{"all", 1}] = CannedResponse::json(200, pageBody({}, 0));
    await(provider.refresh());
    EXPECT_FALSE(provider.loadFailed());
    EXPECT_EQ(provider.loadError(), "");

    // A failed reload with rows shown keeps them (and their page: AFailedRefreshKeepsThePageItsRowsReach)
    // and is told as well.
    pages[{"all", 1}] = CannedResponse::json(200, pageBody(InboxProviderTest::rows(0, 25), 60));
    await(provider.refresh());
    pages[{"all", 1}] = CannedResponse::json(500, "{}");
    // Earlier failures are dropped first, so the size of 1 below belongs to the failed reload
    // alone.
    told.clear();
    await(provider.refresh());
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(provider.count(), 25);
    EXPECT_TRUE(provider.loadFailed());

    // The next good first page clears the failure and starts the paging again.
    pages[{"all", 1}] = CannedResponse::json(200, pageBody(InboxProviderTest::rows(0, 25), 60));
    await(provider.refresh());
    EXPECT_FALSE(provider.loadFailed());
    EXPECT_EQ(provider.page(), 1);
}

TEST_F(InboxProviderTest, OvertakenRepliesAreDropped)
{
    ManualBackend manual;
    // Built on the manual backend, so nothing arrives until the test resolves a reply. The
    // expectations stand directly after resolve() without any waiting, which means the provider
    // takes a reply while that call is still running.
    InboxProvider p(manual.backend());
    auto first = p.refresh(QStringLiteral("all"));
    auto second = p.refresh(QStringLiteral("unread"));
    ASSERT_EQ(manual.calls.size(), 2);
    // The newer request is answered first and ends the loading. The older reply that follows has
    // two rows and total 2, so both the names and the total would give it away if it were taken.
    manual.calls[1].reply.resolve(ManualBackend::page(QJsonArray{waRow("2", "unread row", 1)}, 1));
    EXPECT_FALSE(p.loading());
    manual.calls[0].reply.resolve(ManualBackend::page(QJsonArray{waRow("1", "all row"), waRow("3", "x")}, 2));
    EXPECT_EQ(namesOf(p), QStringList{"unread row"});
    EXPECT_EQ(p.total(), 1);
    // A dropped reply still finishes the future of its load; otherwise whoever waits for the
    // overtaken refresh would wait forever.
    EXPECT_TRUE(first.isFinished() && second.isFinished());

    // The older reply arriving first does not end the newer load either.
    p.refresh(QStringLiteral("all"));
    p.refresh(QStringLiteral("unread"));
    manual.calls[2].reply.resolve(ManualBackend::page(QJsonArray{waRow("1", "all row")}, 1));
    // The older reply has arrived, but it isn't the one being waited for, so the provider goes on
    // loading and keeps the rows it had.
    EXPECT_TRUE(p.loading());
    EXPECT_EQ(namesOf(p), QStringList{"unread row"});
    manual.calls[3].reply.resolve(ManualBackend::page(QJsonArray{waRow("4", "unread 2")}, 1));
    EXPECT_EQ(namesOf(p), QStringList{"unread 2"});

    // A next page of the old list is not appended to the new one.
    QJsonArray full;
    for (int i = 0; i < 25; ++i) full << waRow(QString::number(500 + i), "a");
    p.refresh(QStringLiteral("all"));
    manual.calls[4].reply.resolve(ManualBackend::page(full, 50));
    p.loadMore();
    ASSERT_EQ(manual.calls.size(), 6);
    EXPECT_EQ(manual.calls[5].page, 2);
    // Call 6 goes out while call 5, page 2 of "all", is still open. Changing the filter gives the
    // next page up at once, so loadingMore() is false before either reply has come.
    p.refresh(QStringLiteral("unread"));  // a filter change while page 2 loads
    EXPECT_FALSE(p.loadingMore());
    manual.calls[5].reply.resolve(ManualBackend::page(QJsonArray{waRow("9", "stale")}, 50));
    // The 25 rows of "all" remain until the new filter answers. Appending the stale page would
    // make 26 rows and move the counter to 2.
    EXPECT_EQ(p.count(), 25);
    EXPECT_EQ(p.page(), 1);
    manual.calls[6].reply.resolve(ManualBackend::page(QJsonArray{waRow("8", "u")}, 1));
    EXPECT_EQ(namesOf(p), QStringList{"u"});
}

TEST_F(InboxProviderTest, AvatarBatches)
{
    QStringList phones;
    // These 120 phones have distinct digits, from 971500000 to 971500119. The three entries added
    // below bring nothing new, one being a repeat by its digits and two having no digits, so 120
    // numbers split into batches of 50, 50 and 20.
    for (int i = 0; i < 120; ++i) phones << QStringLiteral("+971 %1").arg(500000 + i);
    phones << QStringLiteral("971500000") << QString() << QStringLiteral("no digits");  // a repeat, and no phones
    int batch = 0;
    avatarHandler = [&](const RecordedRequest& r) {
        ++batch;
        // The second batch fails while the first and third succeed, which shows that one refusal
        // neither stops the batches after it nor marks its own phones as asked.
        if (batch == 2) return CannedResponse::json(500, "{}");
        const QStringList asked = r.queryValue("phones").split(',');
        QJsonObject avatars;
        // The last call in this test asks for a single phone, where asked[3] would be out of
        // range.
        if (asked.size() < 4) return CannedResponse::json(200, R"({"avatars":{}})");
        // Four kinds of answer in one reply: an address, an empty text, a null and a number. Only
        // the first counts as an avatar; the others end up as asked without one.
        avatars.insert(asked[0], "https://cdn.example/" + asked[0] + ".jpg");
        avatars.insert(asked[1], "");
        avatars.insert(asked[2], QJsonValue::Null);
        avatars.insert(asked[3], 5);
        return CannedResponse::json(200, QJsonDocument(QJsonObject{{"avatars", avatars}}).toJson());
    };
    await(provider.fetchAvatars(phones));
    auto asked = requestsTo("/avatars");
    ASSERT_EQ(asked.size(), 3);
    QList<QStringList> batches;
    for (const auto& r : asked) batches << r.queryValue("phones").split(',');
    EXPECT_EQ(batches[0].size(), 50);
    EXPECT_EQ(batches[1].size(), 50);
    EXPECT_EQ(batches[2].size(), 20);
    EXPECT_EQ(batches[0][0], "971500000");
    EXPECT_EQ(batches[2].last(), "971500119");
    EXPECT_EQ(notifications, 2);  // one per successful batch

    EXPECT_EQ(provider.avatarFor("+971 500000"), QString("https://cdn.example/971500000.jpg"));
    EXPECT_EQ(provider.avatarFor("971500001"), std::nullopt);
    EXPECT_TRUE(provider.avatarAsked("971500001"));  // asked, the backend has none
    EXPECT_EQ(provider.avatarFor("971500003"), std::nullopt);  // not a text
    EXPECT_FALSE(provider.avatarAsked(batches[1][0]));
    // 50 from the first batch and 20 from the third. The 50 of the refused batch don't count, and
    // that is why they can be asked for again.
    EXPECT_EQ(provider.avatarsAsked(), 70);

    // Only the failed batch's phones are asked again, and only those a later call names.
    await(provider.fetchAvatars(phones));
    asked = requestsTo("/avatars");
    ASSERT_EQ(asked.size(), 4);
    // The whole list is passed again, yet only one request goes out, holding just the 50 phones of
    // the failed batch in their old order. After it succeeds, a third call with the same list
    // sends nothing.
    EXPECT_EQ(asked[3].queryValue("phones").split(','), batches[1]);
    await(provider.fetchAvatars(phones));
    EXPECT_EQ(requestsTo("/avatars").size(), 4);

    // The same customer written two ways in one call is asked for once.
    await(provider.fetchAvatars({"+44 20 7946 0000", "442079460000"}));
    EXPECT_EQ(requestsTo("/avatars").last().queryValue("phones"), "442079460000");
}

// Customers are told apart by every digit of their phones: leading zeros, and runs longer than any
// phone's. Each is asked for once through pages and reloads, and again only after a logout.
TEST_F(InboxProviderTest, AvatarsAskedOncePerDigits)
{
    // Too long for a 64-bit integer, which holds at most 20 digits. Keys kept as numbers would
    // overflow here, and they would also make 0501, 501 and 00501 one customer.
    const QString longRun = "1203630000000000000042";  // 22 digits
    avatarHandler = [&](const RecordedRequest& r) {
        QJsonObject avatars;
        for (const QString& digits : r.queryValue("phones").split(','))
            avatars.insert(digits, digits == "501" ? QJsonValue::Null : QJsonValue("https://cdn.example/" + digits));
        avatars.insert("+0501", "https://cdn.example/not-digits");  // no phone's digits: never shown
        return CannedResponse::json(200, QJsonDocument(QJsonObject{{"avatars", avatars}}).toJson());
    };
    // Gives one string per request with its phones joined by commas, so a comparison covers both
    // what was asked and how it was grouped.
    const auto askedPhones = [&] {
        QStringList out;
        for (const auto& r : requestsTo("/avatars")) out << r.queryValue("phones");
        return out;
    };
    // Four rows but three customers: "05-01" has the digits of "0501" and must not be asked for
    // twice. The total of 8 leaves room for the second page.
    pages[{"all", 1}] = CannedResponse::json(
        200, pageBody({waRow("0501", "A"), waRow("501", "B"), waRow("+" + longRun, "C"), waRow("05-01", "A again")}, 8));
    // Near misses of phones already asked: one more leading zero, and the long run without its
    // last digit. Both are new customers and have to be asked for.
    pages[{"all", 2}] = CannedResponse::json(200, pageBody({waRow("00501", "D"), waRow(longRun.chopped(1), "E")}, 8));
    await(provider.refresh());
    ASSERT_TRUE(waitFor([&] { return askedPhones().size() == 1; }));
    EXPECT_EQ(askedPhones()[0], "0501,501," + longRun);
    // The server records a request before the provider has its answer, so counting requests is not
    // enough; this waits until the answer has been taken.
    ASSERT_TRUE(waitFor([&] { return provider.avatarFor(longRun).has_value(); }));
    EXPECT_EQ(provider.avatarFor("+" + longRun), "https://cdn.example/" + longRun);
    EXPECT_EQ(provider.avatarFor("(0) 501"), QString("https://cdn.example/0501"));
    EXPECT_EQ(provider.avatarFor("501"), std::nullopt);
    EXPECT_TRUE(provider.avatarAsked("501"));
    // The digits are 05010, which only begin like a known phone. A lookup that matched by prefix
    // would return the avatar of 0501.
    EXPECT_EQ(provider.avatarFor("0501 0"), std::nullopt);

    await(provider.loadMore());
    await(provider.refresh());
    // Both phones were asked for with the first page, one of them written differently, and one of
    // them was answered with null. Neither the reload before nor this call may ask again, so the
    // second request holds the two newcomers of page 2 only.
    await(provider.fetchAvatars({"5-0-1", longRun}));
    ASSERT_TRUE(waitFor([&] { return askedPhones().size() == 2; }));
    EXPECT_EQ(askedPhones()[1], "00501," + longRun.chopped(1));
    EXPECT_EQ(provider.avatarsAsked(), 5);

    // A logout forgets the answers and what was asked; the next session asks again.
    const quint64 revision = provider.avatarsRevision();
    provider.clearSession();
    EXPECT_NE(provider.avatarsRevision(), revision);
    EXPECT_EQ(provider.avatarFor(longRun), std::nullopt);
    EXPECT_FALSE(provider.avatarAsked("0501"));
    await(provider.fetchAvatars({longRun, "0501"}));
    EXPECT_EQ(askedPhones().size(), 3);
    EXPECT_EQ(askedPhones().last(), longRun + ",0501");
    EXPECT_EQ(provider.avatarFor("0501"), QString("https://cdn.example/0501"));
}

TEST_F(InboxProviderTest, PagesStartAvatarFetches)
{
    loadFive();
    // The future of refresh() covers the page alone. The avatar request follows by itself, so the
    // test has to wait for it to reach the server.
    ASSERT_TRUE(waitFor([&] { return requestsTo("/avatars").size() == 1; }));
    EXPECT_EQ(requestsTo("/avatars")[0].queryValue("phones"), "971500000000,971500000001,971500000002,971500000003,971500000004");
}

TEST_F(InboxProviderTest, InboundEventMovesTheRow)
{
    loadFive();
    notifications = 0;
    // Row C starts with no unread messages; the value is taken before the event so that the check
    // is on the step of one.
    const int before = provider.at(2).unreadCount;
    provider.applyInboundEvent(QJsonObject{{"fromPhone", "971500000002"}, {"body", "مرحبا"}, {"participantId", "x"}});
    EXPECT_EQ(namesOf(provider), (QStringList{"C", "A", "B", "D", "E"}));
    const Conversation& top = provider.at(0);
    EXPECT_EQ(top.lastMessage, QString::fromUtf8("مرحبا"));
    EXPECT_EQ(top.lastMessageDirection, "inbound");
    // The event carries no time, so the row gets the provider's clock, written in UTC with its
    // milliseconds.
    EXPECT_EQ(top.lastMessageAt, QString("2024-05-01T10:00:00.123Z"));
    EXPECT_EQ(top.unreadCount, before + 1);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(provider.total(), 5);

    // An empty body keeps the text; a "fromPhone" without digits falls back to "from"; the last row
    // moves as well.
    provider.applyInboundEvent(QJsonObject{{"fromPhone", "n/a"}, {"from", "971500000004@c.us"}, {"body", ""}});
    // Only the digits of "from" count, so the suffix after the number does no harm. The row moves
    // up and its unread count goes from 0 to 1 even though the body was empty.
    EXPECT_EQ(namesOf(provider), (QStringList{"E", "C", "A", "B", "D"}));
    EXPECT_EQ(provider.at(0).lastMessage, "last E");
    EXPECT_EQ(provider.at(0).unreadCount, 1);
    // Numbers may come as numbers.
    provider.applyInboundEvent(QJsonObject{{"fromPhone", 971500000003.0}, {"body", "n"}});
    EXPECT_EQ(provider.at(0).displayName(), "D");
    // Every row is still found after the moves.
    provider.markReadLocally("971500000001");
    EXPECT_EQ(provider.at(4).unreadCount, 0);
    EXPECT_EQ(notifications, 4);
}

TEST_F(InboxProviderTest, EventsThatReload)
{
    loadFive();
    const int loads = int(requestsTo("/conversations").size());
    // The two Instagram entries name the phone of a row that is shown, and they reload all the
    // same: an event from that channel must not be applied to a WhatsApp row. The other three name
    // phones that are in no row, so there is nothing to change in place.
    const QList<QPair<const char*, std::function<void()>>> reloading{
        {"unknown phone", [&] { provider.applyInboundEvent(QJsonObject{{"fromPhone", "111"}, {"body", "x"}}); }},
        {"instagram message", [&] { provider.applyInboundEvent(QJsonObject{{"channel", "instagram"}, {"fromPhone", "971500000001"}}); }},
        {"instagram draft", [&] { provider.applySuggestionEvent(QJsonObject{{"channel", "instagram"}, {"customerPhone", "971500000001"}}); }},
        {"draft for unknown", [&] { provider.applySuggestionEvent(QJsonObject{{"customerPhone", "222"}, {"text", "t"}}); }},
        {"auto-send for unknown", [&] { provider.applyAutoSentEvent(QJsonObject{{"customerPhone", "333"}, {"text", "t"}}); }},
    };
    for (int i = 0; i < reloading.size(); ++i) {
        // An event that arrives during a load sends nothing of its own until that load ends, so
        // each case first waits for a quiet provider. Only then does the expected count of exactly
        // one more request hold.
        provider.refresh(QStringLiteral("all"));  // settle on one filter
        ASSERT_TRUE(waitFor([&] { return !provider.loading(); }));
        const int asked = int(requestsTo("/conversations").size());
        reloading[i].second();
        ASSERT_TRUE(waitFor([&] { return requestsTo("/conversations").size() == asked + 1 && !provider.loading(); }))
            << reloading[i].first;
        EXPECT_EQ(requestsTo("/conversations").last().rawQuery, "token=tok1&page=1&pageSize=25&filter=all") << reloading[i].first;
        EXPECT_EQ(provider.count(), 5) << reloading[i].first;
    }
    EXPECT_GT(requestsTo("/conversations").size(), loads);

    // Payloads that change nothing and load nothing.
    const int asked = int(requestsTo("/conversations").size());
    // The payloads below are a text, a number, a list, an empty object and an object whose phones
    // have no digits. They name no customer, so they may neither notify nor reload.
    notifications = 0;
    for (const QJsonValue& bad : {QJsonValue("text"), QJsonValue(5), QJsonValue(QJsonArray{1}), QJsonValue(QJsonObject{}),
                                  QJsonValue(QJsonObject{{"fromPhone", "abc"}, {"from", ""}})}) {
        provider.applyInboundEvent(bad);
        provider.applySuggestionEvent(bad);
        provider.applyAutoSentEvent(bad);
    }
    // Nothing happening can't be awaited, so the event loop runs for a short while to give an
    // unwanted request the time to reach the server.
    testutil::spin(50);
    EXPECT_EQ(requestsTo("/conversations").size(), asked);
    EXPECT_EQ(notifications, 0);
}

TEST_F(InboxProviderTest, ABurstOfReloadingEventsMakesAtMostTwoReloads)
{
    // While page 1 is on its way, more triggers only mark it stale; one more load follows it.
    ManualBackend manual;
    InboxProvider p(manual.backend());
    // The first load puts one known row in place, which the mixed burst needs: its third kind of
    // event is applied to that row and asks for no reload.
    p.refresh();
    manual.calls[0].reply.resolve(ManualBackend::page(QJsonArray{waRow("971500000001", "Known")}, 1));
    ASSERT_EQ(manual.calls.size(), 1);

    const QList<QPair<const char*, std::function<void(int)>>> bursts{
        {"instagram messages", [&](int i) { p.applyInboundEvent(QJsonObject{{"channel", "instagram"}, {"body", QString::number(i)}}); }},
        {"unknown phones", [&](int i) { p.applyInboundEvent(QJsonObject{{"fromPhone", QString::number(800000 + i)}}); }},
        {"mixed", [&](int i) {
             // Taken by the remainder of i: 0 is an Instagram draft, 1 an auto-send for an unknown
             // phone, 2 a message for the known row. Two of three events call for a reload while
             // the third changes a row in the middle of one.
             if (i % 3 == 0) p.applySuggestionEvent(QJsonObject{{"channel", "instagram"}, {"customerPhone", "1"}});
             else if (i % 3 == 1) p.applyAutoSentEvent(QJsonObject{{"customerPhone", QString::number(700000 + i)}});
             else p.applyInboundEvent(QJsonObject{{"fromPhone", "971500000001"}, {"body", "live"}});
         }},
    };
    for (const auto& [name, event] : bursts) {
        const qsizetype before = manual.calls.size();
        // The first event that needs a reload sends it, and with the reply held back the other
        // hundreds only mark that load as out of date. One new call is therefore right for 500
        // events.
        for (int i = 0; i < 500; ++i) event(i);
        ASSERT_EQ(manual.calls.size(), before + 1) << name;
        EXPECT_TRUE(p.loading()) << name;
        // More arrive after the first reload has left: they are answered by exactly one more.
        for (int i = 0; i < 50; ++i) event(i);
        // This reply was asked for before the later events, so its rows may lack what they
        // announced. Taking it sends the follow-up load from within resolve(), which makes the
        // next check possible at once.
        manual.calls.last().reply.resolve(ManualBackend::page(QJsonArray{waRow("1", "stale")}, 1));
        ASSERT_EQ(manual.calls.size(), before + 2) << name;
        // last() now means the follow-up. No event came after it was sent, so its reply is up to
        // date and ends the chain.
        manual.calls.last().reply.resolve(
            ManualBackend::page(QJsonArray{waRow("971500000001", "Known"), igRow("ig1", "newcomer")}, 2));
        EXPECT_EQ(manual.calls.size(), before + 2) << name << ": nothing asked after the last reply";
        EXPECT_FALSE(p.loading()) << name;
        EXPECT_EQ(namesOf(p), (QStringList{"Known", "@newcomer"})) << name << ": the rows of the last reply";
    }

    // An operator's reload while one is stale is sent at once and settles the triggers before it.
    p.applyInboundEvent(QJsonObject{{"channel", "instagram"}});
    // The first event sent a reload and this second one marks it as out of date. Without the
    // refresh below, its reply would bring a follow-up.
    p.applyInboundEvent(QJsonObject{{"channel", "instagram"}});
    const qsizetype before = manual.calls.size();
    // This load leaves after both events and so already covers them. The mark has to be cleared
    // with it, or its reply would start one more load that nobody needs.
    p.refresh(QStringLiteral("unread"));
    ASSERT_EQ(manual.calls.size(), before + 1);
    // The overtaken reload is the call just before the newest. It is empty, so taking it would
    // clear the list, and acting on its mark would send another request; neither may happen.
    manual.calls[before - 1].reply.resolve(ManualBackend::page({}, 0));  // overtaken, dropped
    manual.calls.last().reply.resolve(ManualBackend::page(QJsonArray{waRow("2", "Unread")}, 1));
    EXPECT_EQ(manual.calls.size(), before + 1);
    EXPECT_EQ(namesOf(p), QStringList{"Unread"});
}

TEST_F(InboxProviderTest, SuggestionAndAutoSentEvents)
{
    loadFive();
    notifications = 0;
    // The mode is sent empty and the row gets "suggest" in its place. The plus sign in the phone
    // and the named WhatsApp channel don't hinder the match.
    provider.applySuggestionEvent(QJsonObject{{"customerPhone", "+971500000003"}, {"mode", ""}, {"text", "نعم"},
                                              {"language", "ar"}, {"aiRequestId", "r9"}, {"channel", "whatsapp"}});
    // A draft doesn't move its row, unlike a customer's message, which brings it to the top.
    EXPECT_EQ(namesOf(provider), (QStringList{"A", "B", "C", "D", "E"}));
    const Conversation& d = provider.at(3);
    ASSERT_TRUE(d.pendingSuggestion);
    EXPECT_EQ(d.pendingSuggestion->text, QString::fromUtf8("نعم"));
    EXPECT_EQ(d.pendingSuggestion->aiRequestId, "r9");
    EXPECT_EQ(d.lastAiAction, "suggested");
    EXPECT_EQ(d.mode, "suggest");
    EXPECT_EQ(notifications, 1);

    provider.applySuggestionEvent(QJsonObject{{"customerPhone", "971500000003"}, {"mode", "auto"}, {"text", "v2"}});
    EXPECT_EQ(provider.at(3).mode, "auto");
    EXPECT_EQ(provider.at(3).pendingSuggestion->text, "v2");

    // A draft that cannot be read changes nothing.
    provider.applySuggestionEvent(QJsonObject{{"customerPhone", "971500000003"}, {"knowledgeItemsUsed", "x"}});
    EXPECT_EQ(provider.at(3).pendingSuggestion->text, "v2");
    // The count stays at 2: an unreadable draft must not replace the readable one already there,
    // nor cause a redraw.
    EXPECT_EQ(notifications, 2);

    const int unread = provider.at(3).unreadCount;
    // The event has no "sentAt", so the row's time becomes an empty text and not the provider's
    // clock, which inbound messages use.
    provider.applyAutoSentEvent(QJsonObject{{"customerPhone", "971500000003"}, {"text", "Sent by the assistant"}});
    const Conversation& sent = provider.at(3);
    EXPECT_EQ(sent.lastMessage, "Sent by the assistant");
    EXPECT_EQ(sent.lastMessageAt, QString(""));
    EXPECT_EQ(sent.lastMessageDirection, "outbound");
    EXPECT_EQ(sent.lastAiAction, "auto_sent");
    EXPECT_FALSE(sent.pendingSuggestion);
    // What the assistant sends is outgoing, so it adds no unread message, and the row keeps its
    // place in the list.
    EXPECT_EQ(sent.unreadCount, unread);
    EXPECT_EQ(namesOf(provider), (QStringList{"A", "B", "C", "D", "E"}));
    // An auto-send is matched by its phone even when it names the Instagram channel, where the
    // other two kinds of event would reload. Having no "text", it leaves the last message empty
    // instead of keeping the old one.
    provider.applyAutoSentEvent(QJsonObject{{"customerPhone", "971500000001"}, {"sentAt", "2024-05-01T09:00:00Z"}, {"channel", "instagram"}});
    EXPECT_EQ(provider.at(1).lastMessage, "");
    EXPECT_EQ(provider.at(1).lastMessageAt, QString("2024-05-01T09:00:00Z"));
    EXPECT_EQ(notifications, 4);
}

TEST_F(InboxProviderTest, OptimisticChanges)
{
    // One row per channel, both with unread messages and a draft, so that each change below has
    // something to change whether the row is found by phone or by id.
    pages[{"all", 1}] = CannedResponse::json(
        200, pageBody(QJsonArray{waRow("+971 50 1", "W", 2, {{"pendingSuggestion", QJsonObject{{"text", "d"}}}}),
                                 QJsonObject{{"channel", "instagram"}, {"conversationId", "ig1"}, {"participantHandle", "h"},
                                             {"unreadCount", 4}, {"pendingSuggestion", QJsonObject{{"text", "d"}}}}},
                      2));
    await(provider.refresh());
    struct Case {
        const char* name;
        std::function<void()> change;
        int row;
        std::function<bool(const Conversation&)> changed;
    };
    // Each change exists twice, by phone for the WhatsApp row and by id for the Instagram one. The
    // phones are spelled in different ways on purpose: "9715 01" and "+971501" both have the
    // digits of the stored "+971 50 1".
    const QList<Case> cases{
        {"read by phone", [&] { provider.markReadLocally("9715 01"); }, 0, [](const Conversation& c) { return c.unreadCount == 0; }},
        {"read by id", [&] { provider.markReadLocallyById("ig1"); }, 1, [](const Conversation& c) { return c.unreadCount == 0; }},
        {"mode by phone", [&] { provider.setModeLocally("+971501", "human"); }, 0, [](const Conversation& c) { return c.mode == "human"; }},
        {"mode by id", [&] { provider.setModeLocallyById("ig1", "off"); }, 1, [](const Conversation& c) { return c.mode == "off"; }},
        {"clear by phone", [&] { provider.clearSuggestionLocally("971501", "sent"); }, 0,
         [](const Conversation& c) { return !c.pendingSuggestion && c.lastAiAction == "sent"; }},
        {"clear by id", [&] { provider.clearSuggestionLocallyById("ig1", "dismissed"); }, 1,
         [](const Conversation& c) { return !c.pendingSuggestion && c.lastAiAction == "dismissed"; }},
    };
    for (const Case& c : cases) {
        notifications = 0;
        // Run once to make the change, then again below, where a call that finds the row already
        // as wanted has to stay quiet.
        c.change();
        EXPECT_TRUE(c.changed(provider.at(c.row))) << c.name;
        EXPECT_EQ(notifications, 1) << c.name;
        c.change();  // already so: no change, no notification
        EXPECT_EQ(notifications, 1) << c.name;
    }
    EXPECT_FALSE(provider.hasUnread());
    // None of the six changes moves a row; only messages do.
    EXPECT_EQ(namesOf(provider), (QStringList{"W", "@h"}));

    // Keys that match nothing: empty ids, phones without (ASCII) digits, unknown ones.
    notifications = 0;
    // The WhatsApp row has no id, so an empty id compared as it stands could match it, and an
    // empty phone could match the Instagram row. Both must be refused before any comparison.
    provider.setModeLocallyById("", "auto");
    provider.setModeLocally("", "auto");
    provider.setModeLocally(QString::fromUtf8("+٩٧١٥٠١"), "auto");  // Arabic-Indic digits are not digits here
    provider.setModeLocallyById("ig2", "auto");
    provider.setModeLocally("972", "auto");
    EXPECT_EQ(notifications, 0);
    // The two Arabic-Indic digits are dropped along with the signs and spaces, which leaves 971,
    // 50 and 3.
    EXPECT_EQ(InboxProvider::_digitsOnly(QString::fromUtf8("+971 (50) ١٢-3")), "971503");
}

TEST_F(InboxProviderTest, EmptyKeysMatchNoRow)
{
    // All four rows lack the key they are found by: two Instagram rows without an id, one WhatsApp
    // row with an empty phone and one with "n/a", which has no digits. Compared by such keys, the
    // rows of one channel would pass for each other.
    pages[{"all", 1}] = CannedResponse::json(
        200, pageBody(QJsonArray{QJsonObject{{"channel", "instagram"}, {"participantId", "p1"}, {"unreadCount", 1}},
                                 QJsonObject{{"channel", "instagram"}, {"participantId", "p2"}, {"unreadCount", 1}},
                                 waRow("", "no phone", 1), waRow("n/a", "no digits", 1)},
                      4));
    await(provider.refresh());
    notifications = 0;
    provider.markReadLocallyById("");
    provider.markReadLocally("");
    provider.applyInboundEvent(QJsonObject{{"fromPhone", ""}, {"from", ""}});
    EXPECT_EQ(notifications, 0);
    // An Instagram row without an id, or a WhatsApp row without digits, is never taken for another.
    const Conversation noId = provider.at(1);
    // The argument is the second row, but its empty id equals that of the first. Removing by equal
    // ids would take out the wrong customer's row, so the answer is -1 and the list stays whole.
    EXPECT_EQ(provider.removeLocally(noId), -1);
    EXPECT_EQ(provider.removeLocally(provider.at(3)), -1);
    EXPECT_EQ(provider.count(), 4);
    EXPECT_EQ(provider.total(), 4);
    // Deleting it sends nothing.
    const int before = int(server.requests.size());
    // A delete without an id or digits has no conversation to address. It ends as false and the
    // request count stays where it was.
    EXPECT_FALSE(await(provider.commitDelete(noId)));
    EXPECT_FALSE(await(provider.commitDelete(provider.at(2))));
    EXPECT_EQ(server.requests.size(), before);
}

TEST_F(InboxProviderTest, UndoableDelete)
{
    loadFive();
    const Conversation c = provider.at(2);
    notifications = 0;
    // The returned index is what restoreLocally() needs to put the row back in place. The total
    // follows the list, so a paging decision made inside the undo window sees 4 rows of 4.
    EXPECT_EQ(provider.removeLocally(c), 2);
    EXPECT_EQ(provider.total(), 4);
    EXPECT_EQ(notifications, 1);
    // The row is gone already, so a second removal reports -1 and must not lower the total again.
    EXPECT_EQ(provider.removeLocally(c), -1);
    provider.restoreLocally(c, 2);
    EXPECT_EQ(namesOf(provider), (QStringList{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(provider.total(), 5);
    EXPECT_EQ(notifications, 2);
    // A second restore never makes a second row.
    provider.restoreLocally(c, 0);
    EXPECT_EQ(provider.count(), 5);
    EXPECT_EQ(provider.total(), 5);

    // The undo bar closed: the delete goes to the backend with the phone as stored.
    const int pos = provider.removeLocally(c);
    deleteResponse = CannedResponse::json(404, R"({"message":"gone"})");
    // A 404 means the backend no longer has the conversation, which is what the delete was for, so
    // it counts as done.
    EXPECT_TRUE(await(provider.commitDelete(c)));
    EXPECT_EQ(server.requests.last().method, "DELETE");
    // The phone goes out as it was stored, not as digits, and is percent-encoded to stay one piece
    // of the path: the plus becomes %2B and the spaces %20.
    EXPECT_EQ(server.requests.last().path, "/api/inst1/conversations/%2B971%2050-000%200002");
    EXPECT_EQ(provider.count(), 4);

    // A failed delete: the caller puts the row back where it was.
    const Conversation b = provider.at(1);
    const int bPos = provider.removeLocally(b);
    deleteResponse = CannedResponse::json(500, R"({"message":"no"})");
    // commitDelete() reports the failure by returning false. Putting the row back is left to the
    // caller, who still has the index from the removal.
    EXPECT_FALSE(await(provider.commitDelete(b)));
    provider.restoreLocally(b, bPos);
    EXPECT_EQ(namesOf(provider), (QStringList{"A", "B", "D", "E"}));
    deleteResponse = CannedResponse::json(200, "{}");
    EXPECT_TRUE(await(provider.commitDelete(b)));
    (void)pos;

    // Clamping, and a total that is already 0.
    provider.restoreLocally(c, 10);
    EXPECT_EQ(provider.at(provider.count() - 1).displayName(), "C");
    const Conversation x = Conversation::fromJson(waRow("12345", "X")).value();
    provider.restoreLocally(x, -1);
    EXPECT_EQ(provider.at(0).displayName(), "X");

    // The page has one row but says the total is 0. Removing the row has to leave it at 0, not at
    // -1.
    pages[{"all", 1}] = CannedResponse::json(200, pageBody(QJsonArray{waRow("1", "only")}, 0));
    await(provider.refresh());
    EXPECT_EQ(provider.removeLocally(provider.at(0)), 0);
    EXPECT_EQ(provider.total(), 0);
}

TEST_F(InboxProviderTest, InstagramDeleteAddressesItsId)
{
    // The id contains a slash, which must travel as %2F; unencoded it would split the path and
    // address something else. The separate "ig" path shows that the channel of the row chose the
    // call.
    pages[{"all", 1}] = CannedResponse::json(200, pageBody(QJsonArray{igRow("c/1", "h1"), waRow("1", "w")}, 2));
    await(provider.refresh());
    const Conversation ig = provider.at(0);
    EXPECT_EQ(provider.removeLocally(ig), 0);
    EXPECT_TRUE(await(provider.commitDelete(ig)));
    EXPECT_EQ(server.requests.last().path, "/api/inst1/ig/conversations/c%2F1");
    EXPECT_EQ(namesOf(provider), QStringList{"w"});
}

TEST_F(InboxProviderTest, PendingDeleteStaysOutOfReloads)
{
    loadFive();
    const Conversation c = provider.at(1);
    // Besides taking the row out, this marks its conversation as pending delete, which later loads
    // respect until the row is restored.
    const int pos = provider.removeLocally(c);
    EXPECT_EQ(provider.total(), 4);
    // A live reload inside the undo window.
    provider.applyInboundEvent(QJsonObject{{"fromPhone", "999"}, {"body", "x"}});
    ASSERT_TRUE(waitFor([&] { return requestsTo("/conversations").size() == 2 && !provider.loading(); }));
    EXPECT_EQ(namesOf(provider), (QStringList{"A", "C", "D", "E"}));
    EXPECT_EQ(provider.total(), 4);
    // An event for the pending row does not bring it back either.
    provider.applyInboundEvent(QJsonObject{{"fromPhone", c.customerPhone}, {"body", "again"}});
    ASSERT_TRUE(waitFor([&] { return requestsTo("/conversations").size() == 3 && !provider.loading(); }));
    EXPECT_EQ(provider.count(), 4);

    // Restoring also ends the pending state; without that, the reload at the end of the test would
    // drop B again.
    provider.restoreLocally(c, pos);
    EXPECT_EQ(namesOf(provider), (QStringList{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(provider.total(), 5);
    provider.restoreLocally(c, pos);
    EXPECT_EQ(provider.count(), 5);
    // Once settled, reloads show it again.
    await(provider.refresh());
    EXPECT_EQ(provider.count(), 5);
}

TEST_F(InboxProviderTest, NextPageSkipsRowsAlreadyShown)
{
    QJsonArray first;
    for (int i = 0; i < 25; ++i) first << waRow(QString::number(100 + i), QStringLiteral("r%1").arg(i));
    pages[{"all", 1}] = CannedResponse::json(200, pageBody(first, 27));
    // A live message moved a row up meanwhile, so the backend's page 2 repeats one of page 1.
    pages[{"all", 2}] = CannedResponse::json(200, pageBody(QJsonArray{waRow("+124", "r24 again"), waRow("200", "new")}, 27));
    await(provider.refresh());
    await(provider.loadMore());
    EXPECT_EQ(provider.count(), 26);
    EXPECT_EQ(provider.at(25).displayName(), "new");
}

TEST_F(InboxProviderTest, AiSwitches)
{
    // "enabled" is left out and reads as true, so that a backend which doesn't send it doesn't
    // switch the assistant off.
    pages[{"all", 1}] = CannedResponse::json(200, pageBody({}, 0, QJsonObject{{"autoReplyEnabled", true}, {"autoReplyAvailable", true}}));
    await(provider.refresh());
    EXPECT_EQ(provider.ai(), (InstanceAiState{true, true, true}));
    pages[{"all", 1}] = CannedResponse::json(200, pageBody({}, 0, "off"));
    await(provider.refresh());
    // A text in place of the object can't be read as switches, so the earlier state is kept.
    EXPECT_EQ(provider.ai(), (InstanceAiState{true, true, true}));
    notifications = 0;
    provider.setInstanceAiLocally(InstanceAiState{false, false, false});
    EXPECT_FALSE(provider.ai().enabled);
    EXPECT_EQ(notifications, 1);
    // Adopting changes the state silently; a caller that wants the views to follow has to notify
    // by itself or rely on a change that does.
    provider.adoptAiFromResponse(QJsonObject{{"ai", QJsonObject{{"enabled", true}}}});
    EXPECT_TRUE(provider.ai().enabled);
    EXPECT_EQ(notifications, 1);  // adopting does not notify by itself
}

TEST_F(InboxProviderTest, NoNotificationAfterDispose)
{
    loadFive();
    // From here on the object is silent but still works: events, local changes and even a whole
    // reload are applied without emitting the signal.
    provider.dispose();
    notifications = 0;
    provider.applyInboundEvent(QJsonObject{{"fromPhone", "971500000004"}, {"body", "late"}});
    provider.markReadLocally("971500000004");
    provider.setInstanceAiLocally(InstanceAiState{false, false, false});
    pages[{"all", 1}] = CannedResponse::json(200, pageBody(QJsonArray{waRow("1", "late page")}, 1));
    await(provider.refresh());
    EXPECT_TRUE(provider.disposed());
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(namesOf(provider), QStringList{"late page"});  // fields still update
}

TEST_F(InboxProviderTest, DestroyedWhileLoading)
{
    auto* p = new InboxProvider();
    auto f = p->refresh();
    delete p;
    // The result is not asserted, since the test doesn't require the future to finish. What
    // matters is that the event loop runs while the reply arrives for a provider that no longer
    // exists.
    testutil::waitFor([&] { return f.isFinished(); });
    SUCCEED();
}

// The rows are kept in a compact form: each reads back as the record the page gave, and every change
// is the record's own copyWith, whatever unusual values the row holds.
TEST_F(InboxProviderTest, RowsReadBackAndChangeAsRecords)
{
    ManualBackend manual;
    InboxProvider p(manual.backend());
    p.setClock([] { return kNow; });
    // A draft with every nested part filled in, a fractional score included, so that a part lost
    // in the compact form breaks the comparison.
    const QJsonObject draft{{"text", QString::fromUtf8("نعم")},
                            {"grounded", false},
                            {"knowledgeItemsUsed", QJsonArray{QJsonObject{{"id", "k"}, {"title", "T"}, {"score", 0.5}}}},
                            {"safety", QJsonObject{{"verdict", "weak"}, {"reasons", QJsonArray{"ungrounded"}}}},
                            {"aiRequestId", "r1"}};
    QJsonObject instagram = igRow("ig-7", "shop.7");
    instagram.insert("avatarRef", "av");
    instagram.insert("lastMessageAt", "2024-05-01T14:00:00+04:00");
    // The values are chosen to resist shortening: a mode and a status outside the usual words, a
    // time with a +04:00 offset that must come back as written and not turned into UTC, and an
    // empty time.
    const QJsonArray rows{waRow("+971 50 1", "Omar", 2,
                                {{"mode", "snoozed"}, {"status", "closed"}, {"lastAiAction", "rewritten"},
                                 {"lastMessageAt", "2024-05-01T10:00:00Z"}, {"pendingSuggestion", draft}}),
                          instagram, waRow("+971 50 3", "", 0, {{"lastMessageAt", ""}})};
    p.refresh();
    manual.calls[0].reply.resolve(ManualBackend::page(rows, 3));
    ASSERT_EQ(p.count(), 3);
    // The expected side is parsed straight from the same JSON, so the compact form is measured
    // against the record itself and not against a hand-written copy.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.at(i), *Conversation::fromJson(rows[i].toObject())) << i;

    Conversation omar = p.at(0);
    p.applyInboundEvent(QJsonObject{{"fromPhone", "971501"}, {"body", "again"}});
    // Only the fields named here may differ from the record before the event; the draft, the
    // unusual mode and the status have to survive. The unread count goes from 2 to 3.
    EXPECT_EQ(p.at(0), omar.copyWith({.lastMessage = "again", .lastMessageAt = "2024-05-01T10:00:00.123Z",
                                      .lastMessageDirection = "inbound", .unreadCount = 3}));
    omar = p.at(0);
    p.setModeLocally("971501", "paused");
    EXPECT_EQ(p.at(0), omar.copyWith({.mode = "paused"}));
    omar = p.at(0);
    const QJsonObject suggestion{{"customerPhone", "971501"}, {"text", "v2"}, {"mode", "human"}};
    p.applySuggestionEvent(suggestion);
    EXPECT_EQ(p.at(0), omar.copyWith({.mode = "human", .lastAiAction = "suggested",
                                      .pendingSuggestion = PendingSuggestion::fromJson(suggestion)}));
    omar = p.at(0);
    p.applyAutoSentEvent(QJsonObject{{"customerPhone", "971501"}, {"text", "Sent"}, {"sentAt", "later"}});
    // A field left out of copyWith keeps its value, so removing the draft takes a flag of its own.
    // The time "later" is no date at all and is kept as the text it came as.
    EXPECT_EQ(p.at(0), omar.copyWith({.lastMessage = "Sent", .lastMessageAt = "later", .lastMessageDirection = "outbound",
                                      .lastAiAction = "auto_sent", .clearPendingSuggestion = true}));

    // A row taken out and put back is the same row.
    const Conversation ig = p.at(1);
    const int at = p.removeLocally(ig);
    ASSERT_EQ(at, 1);
    p.restoreLocally(ig, at);
    EXPECT_EQ(p.at(1), ig);
    // Both ways of reading the rows, at() and the whole list, have to give the same record after
    // the row was rebuilt.
    EXPECT_EQ(p.conversations().at(1), ig);
}

// A page that cannot be read is a failed load: the rows shown stay, the failure is told, and the
// next good page is taken. Where the list reads element by element only its unreadable rows go.
TEST_F(InboxProviderTest, AnUnreadablePageIsAFailureAndAnUnreadableRowIsSkippedAlone)
{
    QStringList told;
    QObject::connect(&provider, &InboxProvider::refreshFailed, [&](const QString& m) { told << m; });
    // Deep enough to exhaust the stack of a reader that calls itself once per bracket, so nesting
    // has to be limited or handled without recursion.
    const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']');
    const QByteArray good = R"({"customerPhone":"+1","customerName":"Good","unreadCount":1})";
    // Rows and the rest of the page are passed as raw text, because a JSON writer couldn't produce
    // the broken bytes and numbers these cases need.
    const auto page = [](const QByteArray& rows, const QByteArray& rest = R"("total":2)") {
        return "{\"data\":[" + rows + "]," + rest + "}";
    };
    struct Case {
        const char* name;
        QByteArray body;
        QStringList names;  // empty: the load failed and the rows before it stayed
        int leftOut = 0;    // the rows the inbox says it could not show
    };
    // Several faults appear twice. Beside the rows they spoil the whole page; inside one row they
    // cost just that row. 1e400 is beyond the range of a double, and the byte 0xff occurs nowhere
    // in UTF-8. In the name "B\xe9" "d" the literal is split because a hex escape would otherwise
    // take the d as one more digit.
    const QList<Case> cases{
        {"a truncated document", page(good).left(40), {}},
        {"a list for a body", "[" + good + "]", {}},
        {"a text for a body", R"("conversations")", {}},
        {"an empty body", "", {}},
        {"a number out of range beside the rows", page(good, R"("total":1e400)"), {}},
        {"bytes that are not UTF-8 beside the rows", page(good, "\"ai\":{\"note\":\"\xff\"}"), {}},
        {"nesting 200,000 deep beside the rows", page(good, "\"total\":" + deep), {}},
        {"every row unreadable", page(R"({"customerPhone":"+2","unreadCount":1e400})"), {}},
        {"only rows that are no rows", page(R"("a",7,null)"), {}},
        {"an unread count out of range in one row",
         page(good + R"(,{"customerPhone":"+2","customerName":"Bad","unreadCount":1e400})"), {"Good"}, 1},
        {"a name with bytes that are not UTF-8 in one row",
         page("{\"customerPhone\":\"+2\",\"customerName\":\"B\xe9" "d\"}," + good), {"Good"}, 1},
        {"a key nested 200,000 deep in one row", page("{\"customerPhone\":\"+2\",\"x\":" + deep + "}," + good), {"Good"}, 1},
        {"a row of the wrong kind among good ones", page(R"("row",)" + good + ",42"), {"Good"}, 2},
    };
    const QByteArray before = pageBody(InboxProviderTest::rows(0, 25), 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same good page of 25 rows and total 60. It also clears the
        // failure left by the case before, so a true loadFailed() below belongs to this body.
        pages[{"all", 1}] = CannedResponse::json(200, before);
        await(provider.refresh());
        ASSERT_EQ(provider.count(), 25);
        told.clear();
        pages[{"all", 1}] = CannedResponse::json(200, c.body);
        await(provider.refresh());
        if (c.names.isEmpty()) {
            EXPECT_TRUE(provider.loadFailed());
            EXPECT_EQ(told.size(), 1);
            EXPECT_EQ(provider.count(), 25);
            EXPECT_EQ(provider.total(), 60);
            EXPECT_EQ(provider.page(), 1);
            EXPECT_EQ(provider.leftOut(), 0);  // of the rows kept, none was left out
        } else {
            EXPECT_FALSE(provider.loadFailed());
            EXPECT_TRUE(told.isEmpty());
            // The one good row replaces all 25, so a page with some unreadable rows is taken as
            // the new list and not merged into the old one.
            EXPECT_EQ(namesOf(provider), c.names);
            EXPECT_EQ(provider.leftOut(), c.leftOut);
        }
    }

    // A first load that cannot be read leaves nothing that reads as an empty inbox, and its retry
    // shows the rows.
    InboxProvider fresh;
    pages[{"all", 1}] = CannedResponse::json(200, page(R"({"customerPhone":"+2","unreadCount":1e400})"));
    await(fresh.refresh());
    EXPECT_TRUE(fresh.loadFailed());
    pages[{"all", 1}] = CannedResponse::json(200, page(good, R"("total":1)"));
    await(fresh.refresh());
    EXPECT_FALSE(fresh.loadFailed());
    EXPECT_EQ(namesOf(fresh), QStringList{"Good"});

    // A next page that cannot be read adds nothing and leaves the counter, so the next try asks again.
    pages[{"all", 1}] = CannedResponse::json(200, before);
    await(provider.refresh());
    // The row itself is good, but the total beside it can't be read, so the whole next page is
    // refused. No row is added and the counter stays at 1, which makes the retry ask for page 2
    // again.
    pages[{"all", 2}] = CannedResponse::json(200, page(good, R"("total":1e400)"));
    await(provider.loadMore());
    EXPECT_EQ(provider.count(), 25);
    EXPECT_EQ(provider.page(), 1);
    pages[{"all", 2}] = CannedResponse::json(200, pageBody(InboxProviderTest::rows(25, 25), 60));
    await(provider.loadMore());
    EXPECT_EQ(provider.count(), 50);
    EXPECT_EQ(provider.page(), 2);

    // The rows a next page leaves out add to the first page's; a first page that leaves none out
    // says none again.
    pages[{"all", 1}] = CannedResponse::json(200, page(R"("row",)" + good, R"("total":60)"));
    await(provider.refresh());
    pages[{"all", 2}] = CannedResponse::json(200, page(R"({"customerPhone":"+3","customerName":"Next"},7,8)", R"("total":60)"));
    await(provider.loadMore());
    EXPECT_EQ(namesOf(provider), (QStringList{"Good", "Next"}));
    // One entry from the first page (the text "row") and two from the second (7 and 8). The sum
    // covers the rows shown now, so the next clean first page sets it back to 0.
    EXPECT_EQ(provider.leftOut(), 3);
    pages[{"all", 1}] = CannedResponse::json(200, before);
    await(provider.refresh());
    EXPECT_EQ(provider.leftOut(), 0);
}

// A page's rows are read as its reply is decoded (the API's way) or from the reply map a test gives:
// the inbox comes out the same for every kind of page, a body that stops being JSON late included.
TEST_F(InboxProviderTest, RowsReadAsTheyAreDecodedMakeTheInboxTheReplyMapMakes)
{
    struct Case {
        const char* name;
        QByteArray body;
        QStringList names;
        int total;
    };
    // The name "before" with total 1 marks a failed load, where the earlier page stayed. A body
    // without "data" is different from one where it isn't a list: it is taken as an empty list and
    // its total of 4 is adopted.
    const QList<Case> cases{
        {"a page", pageBody(QJsonArray{waRow("+971 50 1", "A"), igRow("ig-2", "b.shop"), waRow("3", "C")}, 9),
         {"A", "@b.shop", "C"}, 9},
        {"unreadable and non-object rows",
         R"({"data":[7,{"customerPhone":"4","pendingSuggestion":{"knowledgeItemsUsed":"x"}},)"
         R"({"customerPhone":"5","customerName":"E"}],"total":2})",
         {"E"}, 2},
        {"no readable row at all", R"({"data":[{"pendingSuggestion":{"knowledgeItemsUsed":1}}],"total":1})", {"before"}, 1},
        {"rows that are not a list", R"({"data":{"0":1},"total":1})", {"before"}, 1},
        {"broken after two rows", R"({"data":[{"customerPhone":"6"},{"customerPhone":"7"} {"customerPhone":"8"}],"total":3})",
         {"before"}, 1},
        {"no rows key", R"({"total":4})", {}, 4},
    };
    // Passes the raw body through the transport's own decoding, so both providers start from the
    // same bytes and differ only in how the rows are read from them.
    const auto decoded = [](const QByteArray& body) {
        HttpResponse response;
        response.received = true;
        response.status = 200;
        response.headers = {{"Content-Type", "application/json"}};
        response.body = body;
        return ApiTransport::_decodeResponse(response);
    };
    const QByteArray before = pageBody(QJsonArray{waRow("+1", "before")}, 1);
    for (const Case& c : cases) {
        // A new backend and provider for each case, so calls[0] is the good page and calls[1] the
        // one being tested. The other provider is shared, and its first refresh resets it.
        ManualBackend manual;
        InboxProvider fromMap(manual.backend());
        pages[{"all", 1}] = CannedResponse::json(200, before);
        await(provider.refresh());
        fromMap.refresh();
        manual.calls[0].reply.resolve(decoded(before));

        pages[{"all", 1}] = CannedResponse::json(200, c.body);
        await(provider.refresh());
        fromMap.refresh();
        manual.calls[1].reply.resolve(decoded(c.body));
        EXPECT_EQ(namesOf(provider), c.names) << c.name;
        EXPECT_EQ(provider.total(), c.total) << c.name;
        EXPECT_EQ(namesOf(fromMap), c.names) << c.name;
        EXPECT_EQ(fromMap.total(), c.total) << c.name;
    }
}

TEST_F(InboxProviderTest, ALiveEventDoesNotWaitBehindAReloadOlderThanAnyRequestMayTake)
{
    ManualBackend manual;
    InboxProvider p(manual.backend());
    QDateTime now = kNow;
    // The clock reads the local variable by reference, so moving "now" forward makes time pass
    // without waiting.
    p.setClock([&] { return now; });
    p.refresh();
    ASSERT_EQ(manual.calls.size(), 1);
    // Within the deadline the event waits for the reload on its way.
    now = now.addMSecs(HttpClient::requestDeadline().count() - 1);
    p.applyInboundEvent(QJsonObject{{"fromPhone", "111"}});
    EXPECT_EQ(manual.calls.size(), 1);
    // Past it, that reload is given up and the event sends a fresh one at once.
    now = now.addMSecs(1);
    p.applyInboundEvent(QJsonObject{{"fromPhone", "222"}});
    ASSERT_EQ(manual.calls.size(), 2);
    // The reply contains the customers of both events. The first one was waiting on the lost load,
    // but the fresh request left after it as well, so no third call is due.
    manual.calls[1].reply.resolve(ManualBackend::page(QJsonArray{waRow("111", "First"), waRow("222", "Second")}, 2));
    EXPECT_EQ(namesOf(p), (QStringList{"First", "Second"}));
    EXPECT_FALSE(p.loading());
    EXPECT_EQ(manual.calls.size(), 2) << "the fresh reload was sent after both events";
    // The lost one's reply, should it come after all, is dropped.
    manual.calls[0].reply.resolve(ManualBackend::page(QJsonArray{waRow("1", "Old")}, 1));
    EXPECT_EQ(namesOf(p), (QStringList{"First", "Second"}));
}

TEST_F(InboxProviderTest, AReloadThatTricklesFailsAtItsDeadlineAndTheEventItHeldReloadsAfterIt)
{
    RawHttpPeer peer;
    AppConfig::setApiBaseUrl(peer.baseUrl());
    // The deadline is shared by the whole process, so it is shortened to keep the test quick and
    // set back before the final checks.
    HttpClient::setRequestDeadline(std::chrono::milliseconds(400));
    int pagesAsked = 0;
    peer.answer = [&](QTcpSocket* s, const RawRequest& r) {
        if (!r.target.contains("/conversations")) return RawHttpPeer::reply(s, 500, "{}");
        // The first page request gets a reply that keeps sending without ever ending. Data goes on
        // arriving, so a timeout on silence wouldn't stop it; only a limit on the whole request
        // does.
        if (++pagesAsked == 1) return peer.trickle(s, RawHttpPeer::endlessReplyHead(), 15);
        RawHttpPeer::reply(s, 200, pageBody(QJsonArray{waRow("971500000009", "Newcomer")}, 1));
    };
    InboxProvider p;
    bool failedShown = false;
    // The state is taken at the moment of the signal, since the held reload follows and clears the
    // failure again. By the end of the test it could no longer be seen.
    QObject::connect(&p, &InboxProvider::refreshFailed, &p, [&] { failedShown = p.loadFailed() && p.count() == 0; });
    p.refresh();
    ASSERT_TRUE(waitFor([&] { return pagesAsked == 1; }));
    // Sent once the trickling load is known to be on its way, so the unknown phone marks it and
    // sends nothing. The mark must outlive the failure of that load, or the newcomer would not
    // appear.
    p.applyInboundEvent(QJsonObject{{"fromPhone", "971500000009"}, {"body", "hello"}});
    ASSERT_TRUE(waitFor([&] { return namesOf(p) == QStringList{"Newcomer"}; }, 15000));
    HttpClient::setRequestDeadline({});
    EXPECT_TRUE(failedShown) << "the trickled reload was not told as a failure";
    EXPECT_TRUE(peer.streamEnded()) << "the trickled reload still holds its connection";
    EXPECT_FALSE(p.loadFailed());
    // One request that failed and one for the event. The failure is not retried by itself beyond
    // that.
    EXPECT_EQ(pagesAsked, 2);
}

// The display order over thousands of rows, loaded page by page as the console loads them, after
// any sequence of live messages, deletes and undos: the rows read as a plain list says, and every
// change is reported at the place that list gives.
TEST(InboxProviderOrderTest, ManyRowsFollowMovesDeletesAndUndosAsAPlainListWould)
{
    // 2000 rows make 80 pages of 25, so the loop below calls loadMore() 79 times and every one of
    // them has to add a full page.
    constexpr int kRows = 2000;
    const auto phoneOf = [](int i) { return QString::number(500000 + i); };
    InboxProvider::Backend backend;
    backend.getConversations = [&](const QString&, int page) {
        QJsonArray rows;
        for (int i = (page - 1) * 25; i < std::min(kRows, page * 25); ++i)
            rows << waRow(phoneOf(i), QStringLiteral("R%1").arg(i));
        // The replies are ready when they are returned, so refresh() and loadMore() are finished
        // when they come back and the test needs no event loop.
        return cc::readyFuture(ManualBackend::page(rows, kRows));
    };
    backend.getAvatars = [](const QStringList&) { return cc::readyFuture(ReplyMap{{"_ok", false}}); };
    backend.deleteConversation = backend.igDeleteConversation = [](const QString&) { return cc::readyFuture(ReplyMap{}); };
    InboxProvider provider(backend);
    // Holds the latest change and is emptied before each step, so an old report can't pass for one
    // of the current step.
    std::optional<InboxProvider::RowsChange> reported;
    QObject::connect(&provider, &InboxProvider::rowsChanged,
                     [&](const InboxProvider::RowsChange& change) { reported = change; });
    provider.refresh();
    while (provider.count() < kRows) {
        const int before = provider.count();
        provider.loadMore();
        ASSERT_EQ(provider.count(), before + 25);
    }
    // The model to compare with: a vector of names in which every operation is done the slow,
    // obvious way by erase and insert.
    std::vector<QString> plain;
    for (int i = 0; i < kRows; ++i) plain.push_back(QStringLiteral("R%1").arg(i));

    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing step
    // fails again on the next run.
    std::mt19937 random(7);
    // The argument has to be above 0, as it is the divisor. The remainder is used instead of a
    // standard distribution, whose results differ between libraries.
    const auto pick = [&](int below) { return int(random() % unsigned(below)); };
    std::vector<Conversation> removed;
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const int n = int(plain.size());
        // Of the ten values, 0 to 5 are messages, 6 and 7 deletes, 8 an undo and 9 a read mark. An
        // undo with nothing removed falls through to the read mark.
        const int op = pick(10);
        reported.reset();
        if (op <= 5) {
            // A live message from a customer anywhere in the list, mostly far down.
            const int from = op == 0 ? pick(std::min(n, 30)) : pick(n);
            const QString name = plain[size_t(from)];
            // Names don't change, so the phone is worked out from the name wherever the row stands
            // by now: "R37" gives 500037.
            provider.applyInboundEvent(QJsonObject{{"fromPhone", phoneOf(name.mid(1).toInt())}, {"body", "m"}});
            plain.erase(plain.begin() + from);
            plain.insert(plain.begin(), name);
            // A change is reported even when the row was at the top already, as its text and count
            // are new. Its kind is checked only for a real move, which starts at the old index and
            // ends at 0.
            ASSERT_TRUE(reported);
            if (from > 0) {
                EXPECT_EQ(reported->kind, InboxProvider::RowsChange::Kind::Moved);
                EXPECT_EQ(reported->first, from);
                EXPECT_EQ(reported->to, 0);
            }
        } else if (op <= 7 && n > 0) {
            // A row swiped away; its place is the plain list's.
            const int at = pick(n);
            const Conversation c = provider.at(at);
            ASSERT_EQ(c.displayName(), plain[size_t(at)]);
            EXPECT_EQ(provider.removeLocally(c), at);
            removed.push_back(c);
            plain.erase(plain.begin() + at);
        } else if (op == 8 && !removed.empty()) {
            // Undone, at its old place or anywhere (the list may have moved meanwhile).
            const size_t which = size_t(pick(int(removed.size())));
            const Conversation c = removed[which];
            removed.erase(removed.begin() + std::ptrdiff_t(which));
            // n + 1 places are possible, because a row can also go behind the last one. With 3
            // rows the index may be 0 to 3.
            const int at = pick(n + 1);
            provider.restoreLocally(c, at);
            plain.insert(plain.begin() + at, c.displayName());
            ASSERT_TRUE(reported);
            EXPECT_EQ(reported->first, at);
        } else if (n > 0) {
            // A change in place is reported where the row stands.
            const int at = pick(n);
            provider.markReadLocally(provider.at(at).customerPhone);
            // Rows are loaded without unread messages, so marking one that has had no message
            // since, or was read already, changes nothing and reports nothing.
            if (reported) EXPECT_EQ(reported->first, at);
        }
        ASSERT_EQ(provider.count(), int(plain.size()));
        // The count is checked at each step, while the full comparison, which reads every row,
        // runs on each 97th step and on the last one, 3999.
        if (step % 97 == 0 || step == 3999) {
            const QStringList names = namesOf(provider);
            ASSERT_EQ(std::vector<QString>(names.begin(), names.end()), plain);
        }
    }
}

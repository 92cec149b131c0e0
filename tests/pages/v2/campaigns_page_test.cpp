// The campaigns page against the recording server, its replies switched per request: the poll's
// arming rules, the not-enabled, offline and empty views, the cards, and the actions with the
// cancel confirmation and a failed action.
#include "pages/v2/campaigns_page.h"
#include "platform/app_config.h"
#include "platform/dialogs.h"
#include "platform/modal_barrier.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "platform/pull_to_refresh.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/qt_printers.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "theme/app_colors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using testutil::waitFor;

namespace {

// Kept short so that a test can wait for several polls in a fraction of a second: five intervals
// are 200 ms.
constexpr int kPollMs = 40;

// The extra text goes in as it stands before the closing brace, so it must start with a comma. It
// may repeat a key that is already there: with an extra sentCount of 7 the object holds sentCount
// 3 and then 7, and the tests count on the later one being read ("7 of 10 sent"). Id and status
// are not escaped for JSON.
QByteArray campaign(const char* id, const char* status, const char* extra = "")
{
    return QStringLiteral(R"({"id":"%1","status":"%2","recipientsTotal":10,"sentCount":3%3})")
        .arg(QLatin1String(id), QLatin1String(status), QLatin1String(extra))
        .toUtf8();
}

// Joins the elements without checking them, so a test can slip in one that is no object. No
// elements at all give an empty array, the reply of an account without campaigns.
CannedResponse list(const QList<QByteArray>& campaigns)
{
    return CannedResponse::json(200, "{\"campaigns\":[" + campaigns.join(',') + "]}");
}

// The backend: each campaigns list request takes the next reply given (the last one repeats), each
// action request the next action reply.
struct Backend {
    RecordingHttpServer server;
    // Must never be empty: the handler picks at most the index size - 1, which would be -1 for an
    // empty list. The same holds for the action replies.
    QList<CannedResponse> lists{list({})};
    QList<CannedResponse> actions{CannedResponse::json(200, R"({"message":"Campaign paused"})")};
    // When given: the list reply after n actions (the last one repeats), however often polled.
    QList<CannedResponse> listsByActions;
    // Raised by each list request, polls included. A test that swaps the replies halfway sets this
    // back to 0, or the next request would start further along in the new list.
    int listsServed = 0;
    int actionsServed = 0;

    // The handler keeps a pointer to this object, so a Backend has to stay where it was built. The
    // fixture holds it as a member for that reason.
    Backend()
    {
        server.setHandler([this](const RecordedRequest& r) {
            // The two kinds of request are told apart by path alone: a list request ends in
            // "/campaigns", an action has an id and a verb after "/campaigns/".
            if (r.path.endsWith("/campaigns")) {
                ++listsServed;
                // Picked by the number of actions and not of requests, so polls in between do not
                // use up replies. With three replies, index 0 is served before the first action, 1
                // after it, and 2 from the second action on.
                if (!listsByActions.isEmpty()) return listsByActions.at(qMin(actionsServed, int(listsByActions.size()) - 1));
                // The counter was raised just above, hence the minus one: with three replies,
                // requests 1, 2 and 3 get the indexes 0, 1 and 2, and request 4 stays at 2.
                return lists.at(qMin(listsServed - 1, int(lists.size()) - 1));
            }
            // The count goes up while the action is being answered, so the reload that follows it
            // already sees the list meant for after the action.
            if (r.path.contains("/campaigns/")) return actions.at(qMin(actionsServed++, int(actions.size()) - 1));
            return CannedResponse::json(404, "{}");
        });
        server.useAsApiBase();
    }
    // Filters the server's record by the slash after "campaigns", which list requests lack, and
    // keeps the order in which the requests came in.
    QList<RecordedRequest> actionRequests() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests)
            if (r.path.contains("/campaigns/")) out << r;
        return out;
    }
};

class CampaignsPageTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The instance id given here turns up in the request paths that the action tests compare,
        // "/api/inst-1/campaigns/...".
        stores.signIn(QStringLiteral("inst-1"), QStringLiteral("tok-1"));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        // A page beneath the campaigns page, so that popping the latter leaves the navigator with
        // something to show.
        nav->push(new QWidget, QStringLiteral("Home"));
    }
    void TearDown() override
    {
        // A failed assertion can end a test while its dialog is still open. topLevelWidgets()
        // returns a list of its own, so deleting widgets does not disturb the loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ModalDialog*>(w)) delete w;
        OverlayHost::of(&window)->hideCurrentSnackBar();
        WindowTest::TearDown();
    }
    // Opens the page and waits for its first load to end.
    CampaignsPage& open()
    {
        page = new CampaignsPage(nullptr, kPollMs);
        // Reset for each page, because a test may open several in turn and loadsEnded() counts
        // from the latest opening.
        ended = 0;
        // Connected straight after construction, before anything waits, so the end of the first
        // load is counted too. The page is also the context object, so the connection goes when
        // the page does.
        QObject::connect(page, &CampaignsPage::loadEnded, page, [this] { ++ended; });
        nav->push(page, QStringLiteral("Campaigns"));
        // An EXPECT and not an ASSERT, since a function that returns a value cannot use the fatal
        // form. After a timeout the test goes on with a page that is still loading.
        EXPECT_TRUE(loadsEnded(1));
        return *page;
    }
    // Waits until the page has ended n loads in all (counted from the page's opening).
    bool loadsEnded(int n) { return waitFor([&] { return ended >= n; }); }
    // Clicks the button once it is laid out on screen (a card made by the latest load may not be).
    static void click(QAbstractButton* button)
    {
        // The fatal checks here leave this helper and not the test that called it. A missing
        // button is therefore reported, but the test runs on to its next line.
        ASSERT_TRUE(button);
        ASSERT_TRUE(waitFor([&] { return button->isVisible() && !button->rect().isEmpty(); }));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Looks through the top-level windows until a visible dialog turns up, and gives null when the
    // wait runs out, so callers assert on the result. Hidden dialogs that are not yet deleted are
    // passed over.
    static ModalDialog* shownDialog()
    {
        ModalDialog* found = nullptr;
        waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<ModalDialog*>(w); d && d->isVisible()) found = d;
            return found != nullptr;
        });
        return found;
    }
    // Searches by object name, not by the text on the button, and returns null when there is no
    // such child. The dialog itself must not be null.
    static QAbstractButton* dialogButton(ModalDialog* dialog, const QString& name)
    {
        return dialog->findChild<QAbstractButton*>(name);
    }
    // Empty text stands for "no snack bar", which lets a test compare with "" to say that nothing
    // was reported.
    QString snackText()
    {
        auto* bar = OverlayHost::of(&window)->currentSnackBar();
        return bar ? bar->text() : QString();
    }

    ScopedFakeStores stores;
    Backend backend;
    Navigator* nav = nullptr;
    // Becomes null once the page is destroyed, which is how the tests see that popping it really
    // deleted it.
    QPointer<CampaignsPage> page;
    int ended = 0;
};

} // namespace

TEST_F(CampaignsPageTest, PollIsArmedOnlyWhileACampaignRunsOrWaits)
{
    struct Case {
        const char* name;
        QList<QByteArray> campaigns;
        bool armed;
    };
    // One running or queued campaign among finished ones is enough to arm the poll. The status is
    // compared exactly, so "RUNNING" does not count, although the cards show statuses in capitals.
    const QList<Case> cases{
        {"running", {campaign("a", "completed"), campaign("b", "running")}, true},
        {"queued", {campaign("a", "queued")}, true},
        {"paused and finished", {campaign("a", "paused"), campaign("b", "completed"), campaign("c", "failed")}, false},
        {"status in capitals", {campaign("a", "RUNNING")}, false},
        {"none", {}, false},
    };
    for (const Case& c : cases) {
        backend.lists = {list(c.campaigns)};
        backend.listsServed = 0;
        CampaignsPage& p = open();
        EXPECT_EQ(p.pollPending(), c.armed) << c.name;
        EXPECT_EQ(p.pollTimer()->interval(), kPollMs);
        // The first load is one of the three, so the poll has to fire twice: it must be armed
        // again after its own reload, not just once after opening.
        if (c.armed) EXPECT_TRUE(loadsEnded(3)) << c.name << ": the poll reloads again and again";
        nav->pop();
        // Deferred deletions normally wait for the event loop. Running them here destroys the
        // popped page at once, so the next check holds and an armed poll cannot ask for the next
        // case's list.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(page.isNull());
    }
}

TEST_F(CampaignsPageTest, PollStopsWhenNothingRunsAndAfterAFailedReload)
{
    // running → still running → done: the third load arms nothing.
    backend.lists = {list({campaign("a", "running")}), list({campaign("a", "running", R"(,"sentCount":6)")}),
                     list({campaign("a", "completed", R"(,"sentCount":10)")})};
    CampaignsPage& p = open();
    ASSERT_TRUE(loadsEnded(3));
    // value(0) yields a default campaign if the list is empty, so a wrong result fails the
    // comparison and does not stop the program.
    EXPECT_EQ(p.campaigns().value(0).status, "completed");
    EXPECT_FALSE(p.pollPending());

    // A failed reload keeps the list, shows nothing and stops the polling; a pull starts it again.
    backend.lists = {list({campaign("a", "running")}), CannedResponse::json(500, R"({"message":"boom"})"),
                     list({campaign("a", "running")})};
    backend.listsServed = 0;
    // Takes the first of the new replies, a running campaign, which arms the poll again. The
    // refusal that comes second is thus met by the poll and not by this call.
    testutil::await(p.reload());
    ASSERT_TRUE(p.pollPending());
    // Loads are counted from the page's opening, so the wait is for one more than have ended so
    // far.
    const int before = ended;
    ASSERT_TRUE(loadsEnded(before + 1));  // the poll's reload, refused
    // One request from the reload by hand and one from the poll. A third would mean that the
    // refused poll had armed another.
    EXPECT_EQ(backend.listsServed, 2);
    EXPECT_FALSE(p.pollPending());
    EXPECT_EQ(p.body(), CampaignsPage::Body::List);
    EXPECT_EQ(p.campaigns().size(), 1);
    // With a list on screen a failed reload stays silent: neither an error nor a snack bar, and
    // the old cards remain. A failed first load differs, as it has nothing to keep and shows the
    // offline view.
    EXPECT_FALSE(p.error().has_value());
    EXPECT_EQ(OverlayHost::of(&window)->currentSnackBar(), nullptr);
    testutil::await(p.reload());
    EXPECT_TRUE(p.pollPending());
}

TEST_F(CampaignsPageTest, ClosingThePageStopsThePoll)
{
    backend.lists = {list({campaign("a", "running")})};
    open();
    ASSERT_TRUE(page->pollPending());
    nav->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(page.isNull());
    // Read after the page is gone, so whatever it asked for while open is already in the count.
    const int served = backend.listsServed;
    // Several poll intervals later nothing more was asked.
    QTimer later;
    later.setSingleShot(true);
    later.start(kPollMs * 5);
    // The wait keeps events running, so a timer that outlived the page would have 200 ms, five
    // intervals, to send its request.
    ASSERT_TRUE(waitFor([&] { return !later.isActive(); }));
    EXPECT_EQ(backend.listsServed, served);
}

TEST_F(CampaignsPageTest, FirstLoadViews)
{
    struct Case {
        const char* name;
        CannedResponse reply;
        // When set, the reply goes unused: the request goes to a port where nothing listens, so
        // the page meets a failed connection and not an error status.
        bool closedPort;
        CampaignsPage::Body body;
        const char* title;
        const char* text;
    };
    // Only a 404 means "not enabled"; a 403 or 500 is a failed load, and the message in the reply
    // is not shown. The last case is valid JSON, but 1e400 is beyond the largest double, about
    // 1.8e308, and fails the load as well.
    const QList<Case> cases{
        {"not enabled", CannedResponse::json(404, R"({"message":"nope"})"), false, CampaignsPage::Body::NotEnabled,
         "Campaigns not enabled", "Managed bulk campaigns are not turned on for your account yet."},
        {"refused", CannedResponse::json(500, R"({"message":"down"})"), false, CampaignsPage::Body::Offline,
         "Offline", "Could not load campaigns. Pull to retry."},
        {"ok without success", CannedResponse::json(403, "{}"), false, CampaignsPage::Body::Offline, "Offline",
         "Could not load campaigns. Pull to retry."},
        {"no backend", list({}), true, CampaignsPage::Body::Offline, "Offline",
         "Could not load campaigns. Pull to retry."},
        {"empty", list({}), false, CampaignsPage::Body::Empty, "No campaigns yet",
         "When you send a bulk message, it appears here with live progress."},
        // A list that cannot be read is a failure, never "No campaigns yet".
        {"campaigns not a list", CannedResponse::json(200, R"({"campaigns":{"id":"x"}})"), false,
         CampaignsPage::Body::Offline, "Offline", "Could not load campaigns. Pull to retry."},
        {"no campaign in the list", CannedResponse::json(200, R"({"campaigns":["x",7]})"), false,
         CampaignsPage::Body::Offline, "Offline", "Could not load campaigns. Pull to retry."},
        {"a number out of range", CannedResponse::json(200, R"({"campaigns":[{"id":"a","sent":1e400}]})"), false,
         CampaignsPage::Body::Offline, "Offline", "Could not load campaigns. Pull to retry."},
    };
    for (const Case& c : cases) {
        backend.lists = {c.reply};
        // Brings the address back to the recording server, since the closed-port case before may
        // have moved it elsewhere.
        backend.server.useAsApiBase();
        if (c.closedPort)
            AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
        CampaignsPage& p = open();
        EXPECT_EQ(p.body(), c.body) << c.name;
        EXPECT_EQ(p.messageTitle(), QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(p.messageText(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_FALSE(p.pollPending()) << c.name;
        // Only the failure offers "Try again" (a pull is not the only way back).
        EXPECT_EQ(p.retryButton()->isVisible(), c.body == CampaignsPage::Body::Offline) << c.name;
        // The view itself says the load failed: no snack bar besides.
        EXPECT_EQ(OverlayHost::of(&window)->currentSnackBar(), nullptr) << c.name;
        nav->pop();
    }
    backend.server.useAsApiBase();
}

TEST_F(CampaignsPageTest, LaterLoadsLeaveTheViews)
{
    // Offline, a pull that fails too (still offline), then one that succeeds.
    backend.lists = {CannedResponse::json(500, "{}"), CannedResponse::json(500, "{}"), list({campaign("a", "paused")})};
    // The three replies go to three different triggers: this opening, the pull below, and the
    // click on "Try again".
    CampaignsPage& p = open();
    ASSERT_EQ(p.body(), CampaignsPage::Body::Offline);
    testutil::await(p.reload());
    EXPECT_EQ(p.body(), CampaignsPage::Body::Offline);
    // "Try again" shows the spinner again and loads as a pull does.
    p.retryButton()->click();
    // Checked before events run again, so the spinner has to be set within the click itself and
    // not when the reply arrives.
    EXPECT_EQ(p.body(), CampaignsPage::Body::Loading);
    ASSERT_TRUE(waitFor([&] { return p.body() != CampaignsPage::Body::Loading; }));
    EXPECT_EQ(p.body(), CampaignsPage::Body::List);
    EXPECT_EQ(p.messageTitle(), "");

    // Not enabled, then enabled again: the cards show and the poll runs.
    backend.lists = {CannedResponse::json(404, "{}"), list({campaign("a", "running")})};
    backend.listsServed = 0;
    testutil::await(p.reload());
    EXPECT_EQ(p.body(), CampaignsPage::Body::NotEnabled);
    // The paused campaign shown until now must go. Unlike a failed reload, a 404 clears the list
    // and its cards.
    EXPECT_TRUE(p.campaigns().isEmpty());
    EXPECT_TRUE(p.cards().isEmpty());
    testutil::await(p.reload());
    EXPECT_EQ(p.body(), CampaignsPage::Body::List);
    EXPECT_FALSE(p.notEnabled());
    EXPECT_TRUE(p.pollPending());

    // A 404 while polling stops the poll.
    backend.lists = {CannedResponse::json(404, "{}")};
    backend.listsServed = 0;
    // Nothing is called by hand here: the poll armed by the running campaign above meets the 404
    // by itself.
    ASSERT_TRUE(waitFor([&] { return p.notEnabled(); }));
    EXPECT_FALSE(p.pollPending());
}

TEST_F(CampaignsPageTest, PullDuringTheFirstLoadCountsAsTheFirstLoad)
{
    backend.lists = {CannedResponse::json(500, "{}")};
    // Built without open(), which would wait until the first load had ended. The pull has to start
    // while that load is still under way.
    page = new CampaignsPage(nullptr, kPollMs);
    nav->push(page, QStringLiteral("Campaigns"));
    ASSERT_TRUE(page->isLoading());
    page->pullToRefresh()->refresh();  // overtakes the first load, then fails
    ASSERT_TRUE(waitFor([&] { return !page->pullToRefresh()->isRefreshing(); }));
    // The pull has taken over the first load's part, so its failure must set the offline view.
    // Handled as a later load it would change nothing, and the page would stay on its spinner.
    EXPECT_EQ(page->body(), CampaignsPage::Body::Offline);
}

TEST_F(CampaignsPageTest, CardsShowEachCampaign)
{
    // The fifth element is a bare JSON string. It gets no card, so "x" is the sixth element here
    // but card 4, in line with row 4 below.
    backend.lists = {list({
        campaign("m", "running", R"(,"messageType":"DOCUMENT","coldCount":2,"dripProjectedDays":3)"),
        campaign("p", "paused", R"(,"pauseReason":"breaker_reports","failedCount":1)"),
        campaign("q", "queued", R"(,"contentForcedDrip":true,"dripProjectedDays":1)"),
        campaign("d", "completed", R"(,"sentCount":10,"dripProjectedDays":3)"),
        R"("not an object")",
        campaign("x", "<b>odd</b>"),
    })};
    CampaignsPage& p = open();
    ASSERT_EQ(p.cards().size(), 5);  // the text element is skipped
    struct Row {
        const char* title;
        const char* status;
        QColor tone;
        const char* progress;
        std::optional<QString> detail;
        QColor detailTone;
        QStringList actions;
    };
    // The projected days give a text on the running card but none on the completed one, though
    // both carry the value 3. On the queued card the forced drip decides the text. An unknown
    // status is shown in capitals with a muted tone and offers no action.
    const QList<Row> rows{
        {"Media campaign", "SENDING", AppColors::green, "3 of 10 sent · 2 cold",
         QStringLiteral("Spreading cold contacts over ~3 days to stay safe."), AppColors::muted, {"pause", "cancel"}},
        {"Message campaign", "PAUSED", AppColors::amber, "3 of 10 sent · 1 failed",
         QStringLiteral("Auto-paused to protect your number — review before resuming."), AppColors::rose,
         {"resume", "cancel"}},
        {"Message campaign", "QUEUED", AppColors::gold, "3 of 10 sent",
         QStringLiteral("High-risk content — sending gradually to protect your number."), AppColors::muted, {"cancel"}},
        {"Message campaign", "DONE", AppColors::green, "10 of 10 sent", std::nullopt, AppColors::muted, {}},
        {"Message campaign", "<B>ODD</B>", AppColors::muted, "3 of 10 sent", std::nullopt, AppColors::muted, {}},
    };
    for (int i = 0; i < rows.size(); ++i) {
        const CampaignCard* card = p.cards()[i];
        const Row& r = rows[i];
        EXPECT_EQ(card->title(), QString::fromUtf8(r.title)) << i;
        EXPECT_EQ(card->recipientsText(), "10 recipients") << i;
        EXPECT_EQ(card->statusLabel(), QString::fromUtf8(r.status)) << i;
        EXPECT_EQ(card->statusTone(), r.tone) << i;
        EXPECT_EQ(card->progressText(), QString::fromUtf8(r.progress)) << i;
        // Compares optionals, so a card without a detail must return no value at all; an empty
        // string would fail.
        EXPECT_EQ(card->detailText(), r.detail) << i;
        // Where no detail is expected, the tone in the row is a mere filler and is left unchecked.
        if (r.detail) EXPECT_EQ(card->detailTone(), r.detailTone) << i;
        QStringList shown;
        for (const CampaignActionButton* b : card->actionButtons()) shown << b->action();
        // Compares whole lists, so the order of the buttons counts as well: pause or resume comes
        // before cancel.
        EXPECT_EQ(shown, r.actions) << i;
        EXPECT_EQ(card->progressBar()->tone(), r.tone) << i;
    }
    EXPECT_DOUBLE_EQ(p.cards()[3]->progressBar()->fraction(), 1.0);
    // Outside text is never read as markup.
    for (QLabel* label : p.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

TEST_F(CampaignsPageTest, PollUpdatesCardsInPlace)
{
    backend.lists = {list({campaign("a", "running"), campaign("b", "queued")}),
                     list({campaign("a", "running", R"(,"sentCount":7)"), campaign("b", "queued")}),
                     list({campaign("n", "queued"), campaign("a", "paused", R"(,"sentCount":7,"pauseReason":"manual")")})};
    CampaignsPage& p = open();
    // Guarded pointers tell whether a card was kept or replaced: they turn null when the object is
    // deleted, and the address shows whether it is still the same one.
    const QPointer<CampaignCard> a = p.cards()[0];
    const QPointer<CampaignCard> b = p.cards()[1];
    const QPointer<CampaignActionButton> cancelA = a->actionButton("cancel");
    ASSERT_TRUE(waitFor([&] { return a->progressText() == "7 of 10 sent"; }));
    EXPECT_EQ(p.cards()[0], a.data());
    EXPECT_EQ(a->actionButton("cancel"), cancelA.data()) << "a button must survive a reload that keeps it";
    // The size alone would already fit the earlier replies, which hold two campaigns as well. The
    // new first id proves that the third list has arrived.
    ASSERT_TRUE(waitFor([&] { return p.campaigns().size() == 2 && p.campaigns()[0].id == "n"; }));
    EXPECT_TRUE(b.isNull());
    ASSERT_EQ(p.cards().size(), 2);
    // The new campaign pushes "a" from index 0 to 1, yet it must be the same widget: cards are
    // matched by id, not by position.
    EXPECT_EQ(p.cards()[1], a.data());
    EXPECT_EQ(a->statusLabel(), "PAUSED");
    EXPECT_EQ(a->detailText(), QStringLiteral("Paused by you."));
    EXPECT_TRUE(a->actionButton("resume"));
}

TEST_F(CampaignsPageTest, PauseAndResumeSendTheActionAndReload)
{
    // A running campaign is polled all the time, so the number of list requests cannot be
    // foreseen. The replies are tied to the number of actions: running, paused after one, running
    // after two.
    backend.listsByActions = {list({campaign("c/1", "running")}),
                              list({campaign("c/1", "paused", R"(,"pauseReason":"manual")")}),
                              list({campaign("c/1", "running")})};
    CampaignsPage& p = open();
    click(p.cards()[0]->actionButton("pause"));
    // value(0) gives null while there is no card, so the condition can be tried safely at each
    // turn.
    ASSERT_TRUE(waitFor([&] { return p.cards().value(0) && p.cards()[0]->statusLabel() == "PAUSED"; }));
    click(p.cards()[0]->actionButton("resume"));
    ASSERT_TRUE(waitFor([&] { return p.cards()[0]->statusLabel() == "SENDING"; }));

    const QList<RecordedRequest> sent = backend.actionRequests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].method, "POST");
    // The slash in the id "c/1" has to be sent as %2F. Left bare, it would split the id into two
    // path segments.
    EXPECT_EQ(sent[0].path, "/api/inst-1/campaigns/c%2F1/pause");
    EXPECT_EQ(sent[0].body, "");
    EXPECT_EQ(sent[1].path, "/api/inst-1/campaigns/c%2F1/resume");
    EXPECT_EQ(snackText(), "");
}

TEST_F(CampaignsPageTest, CancelAsksFirst)
{
    // Paused: nothing polls, so every reload follows an action.
    backend.lists = {list({campaign("c1", "paused")}), list({campaign("c1", "cancelled")})};
    CampaignsPage& p = open();
    // Compared at the end to show that the confirmed cancel led to a fresh list request.
    const int listsBefore = backend.listsServed;

    // "Keep sending", then Esc: nothing is sent.
    click(p.cards()[0]->actionButton("cancel"));
    ModalDialog* dialog = shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->objectName(), "cancelCampaignDialog");
    // Mind the names: "cancelButton" dismisses the dialog and leaves the campaign running, while
    // "confirmButton" is the one that cancels it.
    QAbstractButton* keep = dialogButton(dialog, "cancelButton");
    ASSERT_TRUE(keep);
    EXPECT_EQ(keep->text(), "Keep sending");
    click(keep);
    // Carries out pending deletions now, so that a closed dialog waiting for its deletion is gone
    // before the next one is looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    click(p.cards()[0]->actionButton("cancel"));
    dialog = shownDialog();
    ASSERT_TRUE(dialog);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the dialog, so the test does not depend on which window holds the keyboard
    // focus.
    QApplication::sendEvent(dialog, &esc);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A reload would follow a sent action: the page stays with its first load.
    testutil::spin(30);
    EXPECT_TRUE(backend.actionRequests().isEmpty());
    // Still the one load from opening the page. As a paused campaign is not polled, a second one
    // could only come from an action.
    EXPECT_EQ(ended, 1);

    // "Cancel campaign" sends the cancel and reloads.
    click(p.cards()[0]->actionButton("cancel"));
    dialog = shownDialog();
    ASSERT_TRUE(dialog);
    QAbstractButton* confirm = dialogButton(dialog, "confirmButton");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Cancel campaign");
    click(confirm);
    ASSERT_TRUE(waitFor([&] { return p.cards().value(0) && p.cards()[0]->statusLabel() == "CANCELLED"; }));
    ASSERT_EQ(backend.actionRequests().size(), 1);
    EXPECT_EQ(backend.actionRequests()[0].path, "/api/inst-1/campaigns/c1/cancel");
    EXPECT_GT(backend.listsServed, listsBefore);
    // A cancelled campaign is final, so its card offers no further action.
    EXPECT_TRUE(p.cards()[0]->actionButtons().isEmpty());
}

TEST_F(CampaignsPageTest, FailedActionShowsWhyAndReloads)
{
    struct Case {
        CannedResponse reply;
        const char* snack;
    };
    // The backend's "message" is shown when it has text. If it is missing or empty the general
    // wording steps in, and the "error" field is not used in its place.
    const QList<Case> cases{
        {CannedResponse::json(409, R"({"message":"A completed campaign cannot be paused","error":"conflict"})"),
         "A completed campaign cannot be paused"},
        {CannedResponse::json(500, R"({"error":"never shown"})"), "Action failed"},
        {CannedResponse::json(400, R"({"message":""})"), "Action failed"},
    };
    backend.lists = {list({campaign("c1", "running")})};
    CampaignsPage& p = open();
    for (const Case& c : cases) {
        backend.actions = {c.reply};
        // Puts the single new reply at index 0 again for this case.
        backend.actionsServed = 0;
        const int listsBefore = backend.listsServed;
        click(p.cards()[0]->actionButton("pause"));
        ASSERT_TRUE(waitFor([&] { return snackText() == QString::fromUtf8(c.snack); })) << c.snack;
        EXPECT_TRUE(waitFor([&] { return backend.listsServed > listsBefore; })) << "reloaded after " << c.snack;
        auto* bar = OverlayHost::of(&window)->currentSnackBar();
        ASSERT_TRUE(bar);
        // Two cases expect the same "Action failed". Without hiding the bar, the second of them
        // would be satisfied by the text the first one left.
        OverlayHost::of(&window)->hideCurrentSnackBar();
    }
}

TEST_F(CampaignsPageTest, Screenshots)
{
    const auto shot = [&](const QString& name, const QSize& size, CannedResponse reply) {
        backend.lists = {reply};
        backend.listsServed = 0;
        const QString file = screenshots::capture(name, size, [&]() -> QWidget* {
            // Ten minutes between polls, so a running campaign is not reloaded while its picture
            // is being taken.
            auto* p = new CampaignsPage(nullptr, 600000);
            p->setFixedSize(size - QSize(48, 48));  // the stage's margins
            // The picture must show the final view and not the spinner, so the builder hands the
            // page over only after its load has ended.
            waitFor([&] { return !p->isLoading(); });
            return p;
        });
        EXPECT_FALSE(file.isEmpty()) << name.toStdString();
    };
    // The repeated keys override the helper's defaults, as with 240 recipients and 96 sent in the
    // first campaign. Between them the seven cover each status the page names, with several
    // reasons for a pause.
    shot(QStringLiteral("CampaignsPage"), QSize(412, 1240),
         list({campaign("1", "running",
                        R"(,"recipientsTotal":240,"sentCount":96,"coldCount":40,"excludedCount":6,"dripProjectedDays":3)"),
               campaign("2", "paused", R"(,"pauseReason":"breaker_reports","failedCount":4)"),
               campaign("3", "queued", R"(,"messageType":"DOCUMENT","contentForcedDrip":true,"dripProjectedDays":2,"sentCount":0)"),
               campaign("4", "paused", R"(,"pauseReason":"governor","recipientsTotal":500,"sentCount":250)"),
               campaign("5", "completed", R"(,"sentCount":9,"failedCount":1)"),
               campaign("6", "cancelled", R"(,"messageType":"DOCUMENT")"),
               campaign("7", "failed", R"(,"sentCount":0,"failedCount":10)")}));
    shot(QStringLiteral("CampaignsPageNotEnabled"), QSize(412, 600), CannedResponse::json(404, "{}"));
    shot(QStringLiteral("CampaignsPageOffline"), QSize(412, 600), CannedResponse::json(500, "{}"));
}

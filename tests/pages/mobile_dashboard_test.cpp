// The mobile shell: its own linking flow and the way out of a dead wait, the tab host that keeps only
// the selected page alive, the admin message asked for on each build while linked, the reload of the
// inbox on a return to the foreground, the five socket slots it holds while open and gives back when
// it closes, the unread dot, and logout from the options menu.
#include "api/shared_service.h"
#include "pages/mobile_dashboard.h"
#include "pages/settings_page.h"
#include "pages/v2/inbox_page.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "platform/popup_menu.h"
#include "provider/app_providers.h"
#include "provider/inbox_provider.h"
#include "support/await.h"
#include "support/fake_session.h"
#include "support/fake_stores.h"
#include "support/linking_fixtures.h"
#include "support/qt_printers.h"
#include "support/recording_http_server.h"
#include "support/socket_events.h"
#include "support/test_window.h"
#include "widgets/cc_bottom_nav.h"
#include "widgets/styled_label.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QPushButton>
#include <QTest>

using linking::json;
using testutil::waitFor;

namespace {

// Runs a real MobileDashboard in a test window against a recording HTTP server and a fake socket
// session. A test sets the canned replies, builds the shell, waits until the answer to its QR
// request is applied, then sends socket events, taps or clicks and checks the view, the live page
// and the number of requests. A reply must be set before the request it is meant for, because
// route() reads it as the request comes in. Request counts run on through a test, so the second QR
// request is awaited as 2.
class Mobile : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window.resize(420, 800);
        // The login is stored before any shell exists; its id, inst1, is the room the tests expect
        // to see joined.
        stores.signIn(QStringLiteral("inst1"), QStringLiteral("tok1"));
        server.useAsApiBase();
        server.setHandler([this](const RecordedRequest& r) { return route(r); });
        // Makes the fixture's providers the current ones, so the inbox a test reads through
        // providers.inbox() is the one the shell works on.
        AppProviders::setCurrent(&providers);
    }
    void TearDown() override
    {
        // The shell goes first, while the providers and the session whose slots it hands back are
        // still there.
        shell.reset();
        AppProviders::setCurrent(nullptr);
        // Tests install lambdas that capture their own locals by reference; the hook is emptied so
        // that none can be called after its test has ended.
        SharedService::setLogoutNavigation({});
        WindowTest::TearDown();
    }

    // Paths are matched by ending or part where other segments may stand in front. Both
    // conversation rows start with an unread count of 0, so an unread dot can only come from a
    // live message. A path not listed gets a 404 but is still recorded, which is how the campaign
    // probes can be counted.
    CannedResponse route(const RecordedRequest& r)
    {
        const QByteArray path = r.path;
        if (path.endsWith("/instance/qrCode")) return qr;
        if (path == "/api/admin-message") return admin;
        if (path.contains("/conversations")) {
            const QJsonArray rows{linking::row("971501111", "Amal", 0), linking::row("971502222", "Badr", 0)};
            return CannedResponse::json(200, json({{"data", rows}, {"total", 2}}));
        }
        return CannedResponse::json(404, "{}");
    }
    int count(const QByteArray& part) const
    {
        return int(std::count_if(server.requests.cbegin(), server.requests.cend(),
                                 [&](const RecordedRequest& r) { return r.path.contains(part); }));
    }

    // The reference returned is good until shell is reset or build() is called again.
    MobileDashboard& build()
    {
        shell = std::make_unique<MobileDashboard>(&window);
        shell->resize(window.size());
        shell->show();
        return *shell;
    }
    // Waits until the shell (the fixture's unless given) has applied the answer to its n-th QR request.
    void waitQrRequests(int n, const MobileDashboard* on = nullptr)
    {
        const MobileDashboard* s = on ? on : shell.get();
        // Both halves are needed: the server counts a request before the shell has handled its
        // answer, and isAsking() alone could be false before the n-th request goes out. A failed
        // ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(waitFor([&] { return count("/instance/qrCode") >= n && !s->isAsking(); }));
    }
    // Opens the shell and links it by the reply "Session already logged in".
    MobileDashboard& buildLinked()
    {
        // Set before build(), since the shell asks for its code as it opens and would otherwise
        // get the default reply with a code to scan.
        qr = CannedResponse::json(200, json({{"message", "Session already logged in"}}));
        MobileDashboard& s = build();
        waitQrRequests(1);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(waitFor([&] { return s.view() == MobileDashboard::View::Linked; }));
        return s;
    }
    // Calls the bar's own callback instead of clicking, so the shell handles the tap before this
    // returns and a test can check the result on the next line.
    void tap(int index) { shell->bottomNav()->options().onTap(index); }

    ScopedFakeStores stores;
    RecordingHttpServer server;
    ScopedFakeSession fake;
    AppProviders providers;
    // By default the server hands out a code, so a shell stops at Linking until a test sends the
    // ready status.
    CannedResponse qr = CannedResponse::json(200, json(linking::qrAnswer()));
    CannedResponse admin = CannedResponse::json(200, json({{"data", ""}}));
    // Declared last, so it is destroyed before the other members even if TearDown did not get to
    // reset it.
    std::unique_ptr<MobileDashboard> shell;
};

// Walks the whole cycle: Waiting, Linking once the code arrives, Linked on ready, Waiting again on
// disconnect, and Linking with the second code.
TEST_F(Mobile, OpensOnTheStandByNoticeAndLinksByCodeThenReadyAndBackOnDisconnect)
{
    MobileDashboard& s = build();
    // Checked before the test waits for anything, so this is the shell as it stands without its
    // first answer.
    EXPECT_EQ(s.view(), MobileDashboard::View::Waiting);
    EXPECT_TRUE(s.standByNotice()->isVisible());
    EXPECT_EQ(s.currentPage(), nullptr);
    EXPECT_TRUE(s.bottomNav()->isVisible());
    EXPECT_FALSE(s.optionsButton()->isVisible());
    EXPECT_FALSE(s.connectedPill()->isVisible());

    waitQrRequests(1);
    EXPECT_EQ(fake.joins(), QStringList{"inst1"});
    EXPECT_EQ(s.view(), MobileDashboard::View::Linking);
    ASSERT_TRUE(s.authorizationWidget());
    EXPECT_TRUE(waitFor([&] { return !s.authorizationWidget()->qrCode().isNull(); }));
    EXPECT_FALSE(s.standByNotice()->isVisible());

    fake.serverEvent("authStatus", "ready");
    EXPECT_TRUE(waitFor([&] { return s.view() == MobileDashboard::View::Linked; }));
    EXPECT_EQ(s.authorizationWidget(), nullptr);
    ASSERT_TRUE(s.currentPage());
    EXPECT_TRUE(s.currentPage()->isVisible());
    EXPECT_TRUE(s.optionsButton()->isVisible());
    EXPECT_TRUE(s.connectedPill()->isVisible());

    // A new code while linked is stored unseen.
    const QJsonObject next = linking::qrAnswer(QSize(41, 41));
    fake.serverEvent("qrCode", next);
    EXPECT_TRUE(waitFor([&] { return s.view() == MobileDashboard::View::Linked; }));
    EXPECT_EQ(s.qrImage(), next.value("qrCodeUrl").toString());

    // A lost link drops the page (the chosen tab is kept) and asks for a new code.
    tap(3);
    // A QPointer turns null when its widget is deleted. It is checked right after the event with
    // no event loop in between, so a page merely hidden, or left to deleteLater, would fail.
    QPointer<QWidget> page = s.currentPage();
    fake.serverEvent("authStatus", "disconnect");
    EXPECT_EQ(s.view(), MobileDashboard::View::Waiting);
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(s.currentPage(), nullptr);
    EXPECT_EQ(s.selectedIndex(), 3);
    waitQrRequests(2);
    EXPECT_TRUE(waitFor([&] { return s.view() == MobileDashboard::View::Linking; }));

    // An unknown status and payloads of the wrong kind change nothing.
    const QString shown = s.qrImage();
    fake.serverEvent("authStatus", "pairing");
    // The word ready inside an object does not count: the status has to be the payload itself.
    fake.serverEvent("authStatus", QJsonObject{{"status", "ready"}});
    // The number in qrCode spoils the whole payload, although its qrCodeUrl is a string; the image
    // shown before must stay.
    fake.serverEvent("qrCode", QJsonObject{{"qrCode", 5}, {"qrCodeUrl", "data:image/png;base64,AAAA"}});
    EXPECT_EQ(s.view(), MobileDashboard::View::Linking);
    EXPECT_EQ(s.qrImage(), shown);
}

TEST_F(Mobile, OnlyTheSelectedTabsPageLivesAndEachVisitBuildsItAfresh)
{
    // Taps before linking change the tab that is shown once linked.
    qr = CannedResponse::json(200, json({{"message", "Session already logged in"}}));
    MobileDashboard& s = build();
    tap(1);
    // The choice is remembered at once although there is no page for it yet; the page is built
    // when the link is made.
    EXPECT_EQ(s.selectedIndex(), 1);
    EXPECT_EQ(s.currentPage(), nullptr);
    waitQrRequests(1);
    ASSERT_TRUE(waitFor([&] { return s.view() == MobileDashboard::View::Linked; }));
    EXPECT_EQ(s.bottomNav()->options().currentIndex, 1);

    QPointer<QWidget> bulk = s.currentPage();
    ASSERT_TRUE(bulk);
    EXPECT_EQ(bulk->metaObject()->className(), QByteArray("MessagesContactsPage"));
    // Tapping the current tab keeps its page.
    tap(1);
    EXPECT_EQ(s.currentPage(), bulk.data());

    tap(0);
    EXPECT_TRUE(bulk.isNull()) << "the previous page is disposed at once";
    // Messages is the inbox alone: no split-view callbacks, so a row pushes its thread as a screen.
    auto* inbox = qobject_cast<InboxPage*>(s.currentPage());
    ASSERT_TRUE(inbox);
    EXPECT_FALSE(bool(inbox->params().onOpen));
    EXPECT_TRUE(inbox->params().isMobile);
    tap(1);
    ASSERT_TRUE(s.currentPage());
    EXPECT_EQ(s.currentPage()->metaObject()->className(), QByteArray("MessagesContactsPage"));

    // Only one tab page is in the tree at any time, whichever the tab.
    const QByteArray classes[] = {"InboxPage", "MessagesContactsPage", "ScheduleMessagesListScreenPage", "ContactGroupsPage",
                                  "MessageReportPageList", "SettingsPage"};
    // The names in classes stand in tab order, one for each tab. A new or moved tab needs the same
    // change there, or classes[i] names the wrong page or runs past the end.
    for (int i = 0; i < MobileDashboard::kTabCount; ++i) {
        tap(i);
        EXPECT_EQ(s.currentPage()->metaObject()->className(), classes[i]);
        EXPECT_EQ(s.bottomNav()->options().currentIndex, i);
        int pages = 0;
        // findChildren searches the whole tree and finds hidden widgets too, so an old page that
        // was kept but hidden would bring the count to 2.
        for (QWidget* w : s.findChildren<QWidget*>()) {
            for (const QByteArray& c : classes) {
                if (w->metaObject()->className() == c) ++pages;
            }
        }
        EXPECT_EQ(pages, 1) << "tab " << i;
    }

    // Each visit to Settings probes for campaigns again.
    ASSERT_TRUE(waitFor([&] { return count("/campaigns") == 1; }));
    tap(4);
    tap(5);
    EXPECT_TRUE(waitFor([&] { return count("/campaigns") == 2; }));
}

TEST_F(Mobile, TheAdminMessageIsAskedForOnEachBuildWhileLinkedAndShownAsPlainText)
{
    admin = CannedResponse::json(200, json({{"data", "<b>Maintenance</b> tonight"}}));
    MobileDashboard& s = build();
    waitQrRequests(1);
    EXPECT_EQ(count("/admin-message"), 0) << "nothing is asked while not linked";
    EXPECT_FALSE(s.adminBanner()->isVisible());

    fake.serverEvent("authStatus", "ready");
    ASSERT_TRUE(waitFor([&] { return s.adminBanner()->isVisible(); }));
    // The tags have to appear as typed: the server's text is never rendered as markup.
    EXPECT_EQ(s.adminText()->text(), "<b>Maintenance</b> tonight");
    EXPECT_EQ(s.adminText()->textFormat(), Qt::PlainText);
    EXPECT_EQ(count("/admin-message"), 1);

    tap(2);
    // The second tap stays on the same tab and still counts as a build, so the total is 1 from the
    // link plus 2 from the taps, 3 in all.
    tap(2);
    EXPECT_TRUE(waitFor([&] { return count("/admin-message") == 3; }));

    // An empty or failed answer shows no banner.
    admin = CannedResponse::json(500, "{}");
    // This tap asks once more and gets the 500, which must take down the banner left by the
    // earlier message.
    tap(0);
    EXPECT_TRUE(waitFor([&] { return !s.adminBanner()->isVisible(); }));
}

TEST_F(Mobile, ALongAdminMessageOpensWholeOnATapAndClosesOnTheNext)
{
    const QString message = QStringLiteral("Scheduled maintenance tonight from 23:00 to 01:00 Gulf time: messages sent "
                                           "meanwhile wait in the queue and leave once the service is back.");
    admin = CannedResponse::json(200, json({{"data", message}}));
    MobileDashboard& s = build();
    waitQrRequests(1);
    fake.serverEvent("authStatus", "ready");
    ASSERT_TRUE(waitFor([&] { return s.adminBanner()->isVisible() && s.adminText()->text() == message; }));
    QWidget* more = s.adminBanner()->findChild<QWidget*>("adminMore");
    ASSERT_TRUE(more);
    ASSERT_TRUE(waitFor([&] { return more->isVisible(); })) << "a cut message says there is more";
    // Measured only once the mark for more text is showing, so it is the height of the settled,
    // cut banner; the last check compares with it exactly.
    const int closed = s.adminBanner()->height();

    // The point lies near the banner's top left corner, so the same click lands on it whether it
    // is closed or open.
    QTest::mouseClick(s.adminBanner(), Qt::LeftButton, {}, QPoint(40, 10));
    ASSERT_TRUE(waitFor([&] { return s.adminBanner()->height() > closed + 10; })) << "the whole message, on several lines";
    EXPECT_FALSE(more->isVisible());
    EXPECT_LE(s.adminBanner()->width(), window.width()) << "it wraps, it does not widen the shell";

    QTest::mouseClick(s.adminBanner(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_TRUE(waitFor([&] { return s.adminBanner()->height() == closed && more->isVisible(); }));
}

TEST_F(Mobile, AReturnToTheForegroundReloadsTheFirstPageOfConversations)
{
    build();
    waitQrRequests(1);
    const int before = count("/conversations");

    // The signals are emitted by hand, so the test does not depend on the desktop really moving
    // the window to the background.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    // A request sent by mistake needs time to reach the server; without this pause the check would
    // pass too early.
    testutil::spin(50);
    EXPECT_EQ(count("/conversations"), before) << "only a return to the foreground reloads";

    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitFor([&] { return count("/conversations") == before + 1; }));
    // Searched from the end to get the newest request. The wait above proves there is one, so the
    // result can be dereferenced. The reference points into the server's list, so it is used
    // before anything more is waited for.
    const RecordedRequest& r = *std::find_if(server.requests.crbegin(), server.requests.crend(),
                                             [](const RecordedRequest& q) { return q.path.contains("/conversations"); });
    EXPECT_EQ(r.queryValue("page"), "1");
    EXPECT_EQ(r.queryValue("filter"), "all");
    EXPECT_TRUE(waitFor([&] { return providers.inbox().count() == 2; }));

    // Once the shell is gone, nothing listens any more.
    shell.reset();
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    testutil::spin(50);
    EXPECT_EQ(count("/conversations"), before + 1);
}

TEST_F(Mobile, HoldsTheFiveSlotsWhileOpenAndGivesBackWhatItReplacedWhenItCloses)
{
    // What the gate beneath had put in the slots.
    SocketEventLog gate;
    // The slots are filled before the shell is built, so that it finds handlers to set aside and
    // put back.
    recordEvents(fake.session, gate);
    fake.session.connectAndListen();
    ASSERT_TRUE(fake.client);

    MobileDashboard& s = build();
    EXPECT_EQ(fake.clientsMade, 1) << "the one connection goes on";
    waitQrRequests(1);
    // Load the inbox so a live message has a row to land on.
    testutil::await(providers.inbox().refresh());
    ASSERT_EQ(providers.inbox().count(), 2);

    fake.serverEvent("authStatus", "ready");
    fake.serverEvent("qrCode", linking::qrAnswer());
    fake.serverEvent("message", QJsonObject{{"fromPhone", "971502222"}, {"body", "hello"}});
    fake.serverEvent("aiSuggestionReady", QJsonObject{{"customerPhone", "971502222"}, {"text", "Hi"}});
    fake.serverEvent("aiAutoSent", QJsonObject{{"customerPhone", "971502222"}, {"text", "Sent"}});
    // The shell's handlers stand in for the gate's and do not pass events on, so the gate's log
    // stays empty while the shell is open.
    EXPECT_TRUE(gate.isEmpty()) << gate.keys().join(",").toStdString();
    EXPECT_TRUE(waitFor([&] { return s.view() == MobileDashboard::View::Linked; }));
    // The server lists 971501111 first and 971502222 second; the message for the second row brings
    // it to index 0.
    EXPECT_EQ(providers.inbox().at(0).customerPhone, "971502222") << "the message moved its row to the top";

    // The unread dot follows the inbox.
    EXPECT_TRUE(s.bottomNav()->options().items.at(0).badge);
    // The badge is read on the very next line, so the bar has to follow the inbox at once, with no
    // event loop in between.
    providers.inbox().markReadLocally("971502222");
    EXPECT_FALSE(s.bottomNav()->options().items.at(0).badge);

    shell.reset();
    fake.serverEvent("qrCode", linking::qrAnswer());
    fake.serverEvent("authStatus", "disconnect");
    fake.serverEvent("message", QJsonObject{{"fromPhone", "971501111"}});
    fake.serverEvent("aiSuggestionReady", QJsonObject{});
    fake.serverEvent("aiAutoSent", QJsonObject{});
    for (const char* event : {"qrCode", "authStatus", "message", "aiSuggestionReady", "aiAutoSent"}) {
        // The log was empty while the shell was open, so exactly one entry for each event means
        // that the gate heard those sent after the close and no others.
        EXPECT_EQ(gate.value(QString::fromLatin1(event)).size(), 1) << event;
    }
}

TEST_F(Mobile, ASlotThatALaterScreenTookOverIsLeftToThatScreen)
{
    MobileDashboard& s = build();
    waitQrRequests(1);
    int later = 0;
    // Takes the slot from the shell while it is still open. On closing, the shell must see that
    // the handler is no longer its own and leave it alone.
    fake.session.onMessage = [&later](const QJsonValue&) { ++later; };
    (void)s;
    shell.reset();
    fake.serverEvent("message", QJsonObject{{"fromPhone", "971501111"}});
    EXPECT_EQ(later, 1);
    // No gate filled the slots in this test, so what the shell gives back here is an empty
    // handler.
    EXPECT_FALSE(bool(fake.session.onQrCode)) << "the slots it took empty are empty again";
}

TEST_F(Mobile, AWaitingScreenWithNothingToWaitForOffersToAskAgainOrToLogOut)
{
    qr = CannedResponse::json(500, json({{"message", "upstream down"}}));
    MobileDashboard& s = build();
    waitQrRequests(1);
    EXPECT_EQ(s.view(), MobileDashboard::View::Waiting);
    ASSERT_TRUE(waitFor([&] { return s.retryRow()->isVisible(); }));

    qr = CannedResponse::json(200, json(linking::qrAnswer()));
    QTest::mouseClick(s.retryRow()->retryButton(), Qt::LeftButton);
    // Checked straight after the click, before the answer can be handled; a wait placed here could
    // miss the moment.
    EXPECT_FALSE(s.retryRow()->isVisible()) << "hidden while the request is on its way";
    waitQrRequests(2);
    EXPECT_TRUE(waitFor([&] { return s.view() == MobileDashboard::View::Linking; }));
    EXPECT_FALSE(s.retryRow()->isVisible());

    // A lost link whose new request fails offers the way out again; logging out needs no link.
    qr = CannedResponse::json(200, json({{"success", false}}));
    // The third QR request, after the one on opening and the one from the retry. Its reply has
    // status 200 but says success is false, and that counts as a failure too.
    fake.serverEvent("authStatus", "disconnect");
    waitQrRequests(3);
    ASSERT_TRUE(s.retryRow()->isVisible());
    int navigations = 0;
    // Stands in for the real way to the sign-in page and only counts, so the logout can be
    // followed without a navigator.
    SharedService::setLogoutNavigation([&] { ++navigations; });
    QTest::mouseClick(s.retryRow()->logoutButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return navigations == 1; }));
    EXPECT_FALSE(stores.secrets.values.contains(SharedService::kLoginKey));
}

TEST_F(Mobile, SnackBarsFloatAboveTheBottomBar)
{
    MobileDashboard& s = buildLinked();
    OverlayHost* host = OverlayHost::of(&s);
    SnackBar bar;
    bar.text = "Chat deleted";
    bar.durationMs = 0;
    host->showSnackBar(bar);
    QWidget* nav = s.bottomNav();
    // Both rectangles are put into the window's coordinates, as positions under different parents
    // cannot be compared. QRect::bottom() is the last row inside: a bar at 680 with height 48 ends
    // at 727, so a navigation bar starting at 728 passes.
    const QRect navRect(nav->mapTo(&window, QPoint(0, 0)), nav->size());
    const QRect barRect(host->currentSnackBar()->mapTo(&window, QPoint(0, 0)), host->currentSnackBar()->size());
    EXPECT_LT(barRect.bottom(), navRect.top());
    host->hideCurrentSnackBar();
}

TEST_F(Mobile, TheOptionsMenusLogoutSignsOutAtOnceAndReplacesTheWholeStack)
{
    // The stack as the wizard leaves it: the gate (here a stand-in) below the shell.
    Navigator navigator(&window);
    navigator.resize(window.size());
    navigator.show();
    QPointer<QWidget> gateBelow = new QWidget;
    navigator.push(gateBelow, QStringLiteral("Dashboard"));
    auto* wizard = new QWidget;
    navigator.push(wizard, QStringLiteral("CreateScheduledMessage"));
    qr = CannedResponse::json(200, json({{"message", "Session already logged in"}}));
    // The shell takes the wizard's place instead of going on top of it, so the stack still holds
    // two screens, the gate and the shell.
    MobileDashboard::replaceScreen(wizard);
    EXPECT_EQ(navigator.currentRouteName(), MobileDashboard::kRouteName);
    EXPECT_EQ(navigator.size(), 2);
    QPointer<MobileDashboard> s = qobject_cast<MobileDashboard*>(navigator.currentPage());
    ASSERT_TRUE(s);
    // This shell belongs to the navigator and the fixture's own pointer is empty, so it has to be
    // passed in.
    waitQrRequests(1, s);
    ASSERT_TRUE(waitFor([&] { return s->view() == MobileDashboard::View::Linked; }));

    auto* login = new QWidget;
    SharedService::setLogoutNavigation([&] {
        // The predicate accepts no route, so everything below the sign-in page is removed and the
        // stack ends at size 1.
        navigator.pushAndRemoveUntil(login, QStringLiteral("Login"), [](const RouteInfo&) { return false; });
    });
    QTest::mouseClick(s->optionsButton(), Qt::LeftButton);
    auto* menu = s->findChild<PopupMenu*>();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "Logout");
    // Dismissing the menu does nothing.
    QPointer<PopupMenu> dismissed = menu;
    menu->hide();
    testutil::spin(30);
    EXPECT_TRUE(stores.secrets.values.contains(SharedService::kLoginKey));
    // The closed menu deletes itself; until it has, findChild below could find it instead of the new one.
    ASSERT_TRUE(waitFor([&] { return dismissed.isNull(); }));

    QTest::mouseClick(s->optionsButton(), Qt::LeftButton);
    menu = s->findChild<PopupMenu*>();
    ASSERT_TRUE(menu);
    menu->actions().first()->trigger();
    ASSERT_TRUE(waitFor([&] { return navigator.currentPage() == login; }));
    EXPECT_FALSE(stores.secrets.values.contains(SharedService::kLoginKey));
    EXPECT_EQ(navigator.size(), 1);
    // Waited for, since the removed screens may be deleted a little after the navigation; both the
    // shell and the gate below it have to go.
    EXPECT_TRUE(waitFor([&] { return s.isNull() && gateBelow.isNull(); }));
}

} // namespace

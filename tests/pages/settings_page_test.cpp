// The settings hub: the campaigns probe, the account card, the screens its rows open, the public
// pages, and the account deletion with its dialogs.
#include "api/shared_service.h"
#include "pages/settings_page.h"
#include "pages/v2/ai_settings_page.h"
#include "pages/v2/analytics_page.h"
#include "pages/v2/business_profile_page.h"
#include "pages/v2/campaigns_page.h"
#include "pages/v2/contacts_list_page.h"
#include "pages/v2/instagram_connect_page.h"
#include "pages/v2/knowledge_home_page.h"
#include "pages/v2/message_interval_screen.h"
#include "pages/v2/webhook_settings_screen.h"
#include "platform/app_config.h"
#include "platform/modal_barrier.h"
#include "platform/dialogs.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "support/await.h"
#include "support/fake_page_opener.h"
#include "support/fake_stores.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "theme/command_center_theme.h"
#include "widgets/flat_top_bar.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The backend: the campaigns probe and the account deletion answer with the statuses set here.
struct Backend {
    RecordingHttpServer server;
    // Both statuses are read when a request arrives, not when the handler is set, so a test may
    // change them between two pages.
    int campaignsStatus = 404;
    int deleteStatus = 200;
    Backend()
    {
        // The handler keeps `this`, so a Backend has to stay at the address where it was built.
        server.setHandler([this](const RecordedRequest& r) {
            if (r.path.endsWith("/campaigns")) return CannedResponse::json(campaignsStatus, R"({"campaigns":[]})");
            if (r.path.contains("customer-delete-account")) return CannedResponse::json(deleteStatus, "{}");
            return CannedResponse::json(404, "{}");
        });
        server.useAsApiBase();
    }
    int count(const QByteArray& pathPart) const
    {
        int n = 0;
        // Matches any part of the path, so callers need not spell out the instance id:
        // "/campaigns" also counts "/api/inst-42/campaigns".
        for (const RecordedRequest& r : server.requests) n += r.path.contains(pathPart) ? 1 : 0;
        return n;
    }
};

// A dialog as the operator sees it, beside the other pictures.
void shoot(QWidget* dialog, const char* name)
{
    // Saving a pixmap does not create folders, so the directory has to exist first.
    QDir().mkpath(screenshots::outputDir());
    EXPECT_TRUE(dialog->grab().save(screenshots::outputDir() + "/" + name + ".png"));
}

// Fixture with a signed-in account, the fake backend and a navigator filling the test window.
// Tests call build() to put the hub at the bottom of the stack, then click its rows and buttons
// and look at the navigator, the requests, the stored record or the dialogs that follow.
class Hub : public WindowTest {
protected:
    void SetUp() override
    {
        CommandCenterTheme::apply(*qApp);  // the dialogs are drawn in the design
        WindowTest::SetUp();
        // The record has to be there before a page is built, since the page takes the instance id
        // from it for its requests and its account card.
        stores.signIn(QStringLiteral("inst-42"), QStringLiteral("secret-token"));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
    }
    void TearDown() override
    {
        // Dialogs are top-level widgets, and one left open by a test could be found by name in the
        // next. The loop runs over a list returned by value, so deleting a dialog does not disturb
        // it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ModalDialog*>(w)) delete w;
        // The callbacks set by tests capture the fixture, so they are dropped before it goes away.
        SharedService::setLogoutNavigation({});
        WindowTest::TearDown();
    }
    SettingsPage& build()
    {
        page = new SettingsPage;
        // The hub becomes the single entry of the stack, which is why later checks expect size 1
        // on the hub and 2 with a screen open.
        nav->push(page, QStringLiteral("Home"));
        return *page;
    }
    static void click(QAbstractButton* button)
    {
        // A missing button is reported as a failure instead of being dereferenced. The assertion
        // leaves this helper alone; the calling test carries on.
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // The shown dialog of the deletion flow with this name, once it is there.
    static ModalDialog* dialog(const QString& name, int timeoutMs = 3000)
    {
        // Polls the visible top-level dialogs until one has the name, and stays null when the time
        // runs out, so callers check the result before using it.
        ModalDialog* found = nullptr;
        testutil::waitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    auto* d = qobject_cast<ModalDialog*>(w);
                    if (d && d->objectName() == name && d->isVisible()) found = d;
                }
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }
    // Looks once without waiting, unlike dialog(), which suits checks that a dialog is absent;
    // callers let the event loop run first where one could still appear or close.
    static bool dialogShown(const QString& name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ModalDialog*>(w) && w->objectName() == name && w->isVisible()) return true;
        return false;
    }
    // The login record counts as kept as long as its key is in the fake secret store, whatever its
    // value.
    bool recordKept() const { return stores.secrets.values.contains(SharedService::kLoginKey); }
    // Confirms a deletion that the backend answers with `status`; gives the page and counts the
    // logout navigations in `navigations`.
    SettingsPage& confirmDeletion(int status)
    {
        backend.deleteStatus = status;
        // Set before the first click, so no logout can slip past the counter.
        SharedService::setLogoutNavigation([this] { ++navigations; });
        SettingsPage& s = build();
        click(s.deleteButton());
        ModalDialog* confirm = dialog(QStringLiteral("deleteConfirmDialog"));
        // EXPECT is used because an ASSERT macro cannot return from a function with a result; the
        // check on the next line then guards the null pointer.
        EXPECT_TRUE(confirm);
        if (confirm) click(confirm->findChild<QAbstractButton*>(QStringLiteral("confirmButton")));
        return s;
    }
    // Number of logout navigations seen by the callback that a test installs.
    int navigations = 0;

    ScopedFakeStores stores;
    Backend backend;
    // Not owned here: the navigator is a child of the window.
    Navigator* nav = nullptr;
    SettingsPage* page = nullptr;
};

// One answer to the probe and what must follow. `shown` is the result of the probe, `rowShown`
// whether the hub offers Campaigns; the two differ when the answer says nothing about the account.
struct ProbeCase {
    const char* name;
    int status;  // 0: nothing listens
    bool shown;
    bool rowShown;  // also offered when the probe got no answer about the account
};

class CampaignsProbe : public Hub, public ::testing::WithParamInterface<ProbeCase> {};

// A refusal and a failure both make the probe say no, but they differ for the row: 404 gives false
// and no row, while 500 or an unreachable server gives false with the row still offered. 202
// counts as a refusal although it is a success status.
TEST_P(CampaignsProbe, SaysYesOnlyFor200AndHidesTheRowOnlyForAnAnswer)
{
    const ProbeCase c = GetParam();
    backend.campaignsStatus = c.status;
    // Replaces the address set by Backend's constructor and so must come before the page is built.
    // The next fixture's Backend sets its own address again.
    if (c.status == 0)
        AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
    SettingsPage& s = build();
    // Waiting for the future comes first, because the section's visibility depends on the answer.
    EXPECT_EQ(testutil::await(s.campaignsAvailable()), c.shown);
    EXPECT_EQ(s.campaignsSectionShown(), c.rowShown);
    EXPECT_EQ(s.row(QStringLiteral("Campaigns")) != nullptr, c.rowShown);
    if (c.status != 0) {
        ASSERT_EQ(backend.count("/campaigns"), 1);
        // The instance id in the path is the one signed in by SetUp().
        EXPECT_EQ(backend.server.requests[0].path, "/api/inst-42/campaigns");
    }
    // Later shows of the same page do not ask again.
    s.hide();
    s.show();
    testutil::spin(50);
    // At most one rather than exactly one, because in the unreachable case no request gets to this
    // server.
    EXPECT_LE(backend.count("/campaigns"), 1);
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Hub, CampaignsProbe,
                         ::testing::Values(ProbeCase{"Enabled", 200, true, true},
                                           ProbeCase{"NotEnabled", 404, false, false},
                                           ProbeCase{"Forbidden", 403, false, false},
                                           ProbeCase{"Accepted", 202, false, false},
                                           ProbeCase{"ServerError", 500, false, true},
                                           ProbeCase{"Unreachable", 0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The future outlives its page: it still has to finish, so nobody waits on it forever, but without
// a result.
TEST_F(Hub, APageClosedBeforeTheProbeAnswersDropsTheAnswer)
{
    backend.campaignsStatus = 200;
    // Parented to the window and not pushed on the navigator, so the test can delete it directly.
    auto* s = new SettingsPage(&window);
    QFuture<bool> probe = s->campaignsAvailable();
    delete s;
    // The request still reaches the server after the page is gone, so an answer really does come
    // back to a deleted page.
    ASSERT_TRUE(backend.server.waitForRequests(1));
    EXPECT_TRUE(testutil::waitFor([&] { return probe.isFinished(); }));
    EXPECT_EQ(probe.resultCount(), 0);
}

TEST_F(Hub, AHiddenCampaignsSectionLeavesNoGap)
{
    backend.campaignsStatus = 404;
    SettingsPage& s = build();
    testutil::await(s.campaignsAvailable());
    // Showing or hiding a section posts a layout request, which has to be handled before positions
    // are read.
    QCoreApplication::processEvents();
    const int withoutTop = s.row(QStringLiteral("Analytics"))->mapTo(&s, QPoint()).y();

    backend.campaignsStatus = 200;
    auto* other = new SettingsPage;
    nav->push(other, QStringLiteral("Other"));
    testutil::await(other->campaignsAvailable());
    QCoreApplication::processEvents();
    const int audience = other->row(QStringLiteral("Contacts"))->mapTo(other, QPoint()).y();
    const int withTop = other->row(QStringLiteral("Analytics"))->mapTo(other, QPoint()).y();
    // Analytics lies below the campaigns section and must move up when that is hidden; Contacts
    // lies above it and must stay at the same height. Comparing two pages avoids fixed pixel
    // values.
    EXPECT_GT(withTop, withoutTop);
    EXPECT_EQ(s.row(QStringLiteral("Contacts"))->mapTo(&s, QPoint()).y(), audience);
}

TEST_F(Hub, TheAccountCardShowsTheInstanceIdOrADash)
{
    SettingsPage& s = build();
    EXPECT_TRUE(testutil::waitFor([&] { return s.shownInstanceId() == "inst-42"; }));
    // Covers the three states of the store in turn: no record, a record with another id, and a
    // record whose id is empty. The first and the last both show the dash.
    stores.secrets.values.clear();
    s.hide();
    s.show();  // read afresh
    EXPECT_TRUE(testutil::waitFor([&] { return s.shownInstanceId() == QStringLiteral("\u2014"); }));
    stores.signIn(QStringLiteral("x"), QStringLiteral("t"));
    s.hide();
    s.show();
    EXPECT_TRUE(testutil::waitFor([&] { return s.shownInstanceId() == "x"; }));
    stores.signIn(QString(), QStringLiteral("t"));  // a record with an empty id
    s.hide();
    s.show();
    EXPECT_TRUE(testutil::waitFor([&] { return s.shownInstanceId() == QStringLiteral("\u2014"); }));
}

// A row's label, the route name it must push, and a check that the pushed widget is the right
// screen. Label and route can differ: "Message Interval Settings" opens "CreateScheduledMessage".
struct RouteCase {
    const char* title;
    const char* route;
    std::function<bool(QWidget*)> isPage;
};

TEST_F(Hub, EveryRowOpensItsScreenUnderItsRouteName)
{
    backend.campaignsStatus = 200;
    SettingsPage& s = build();
    // The Campaigns row exists only after a favourable answer, so the probe must be through before
    // the rows are clicked.
    ASSERT_TRUE(testutil::await(s.campaignsAvailable()));
    // Builds the check for pages that sit inside a screen with a top bar. The pointer argument
    // just carries the page type for deduction; the null passed in is not dereferenced.
    auto wrapped = [](const QString& title, auto* pageType) {
        using Page = std::remove_pointer_t<decltype(pageType)>;
        return [title](QWidget* screen) {
            auto* bar = screen->findChild<FlatTopBar*>();
            auto* inner = screen->findChild<Page*>();
            // The inner page must also be in its mobile form, and the bar must have the given
            // title, which is empty for Analytics.
            return bar && bar->title() == title && inner && inner->isMobile();
        };
    };
    const RouteCase cases[] = {
        {"Contacts", "Contacts", wrapped(QStringLiteral("Contacts"), (ContactsListPage*)nullptr)},
        {"Campaigns", "Campaigns", [](QWidget* w) { return qobject_cast<CampaignsPage*>(w) != nullptr; }},
        {"Analytics", "Analytics", wrapped(QString(), (AnalyticsPage*)nullptr)},
        {"Business Profile", "BusinessProfile", [](QWidget* w) { return qobject_cast<BusinessProfilePage*>(w) != nullptr; }},
        {"Knowledge Base", "KnowledgeHome", [](QWidget* w) { return qobject_cast<KnowledgeHomePage*>(w) != nullptr; }},
        {"AI Assistant", "AiSettings", [](QWidget* w) { return qobject_cast<AiSettingsPage*>(w) != nullptr; }},
        {"Instagram", "InstagramConnect", [](QWidget* w) { return qobject_cast<InstagramConnectPage*>(w) != nullptr; }},
        {"Message Interval Settings", "CreateScheduledMessage",
         [](QWidget* w) { return qobject_cast<MessageIntervalScreen*>(w) != nullptr; }},
        {"Incoming Webhook", "WebhookSettings", [](QWidget* w) { return qobject_cast<WebhookSettingsScreen*>(w) != nullptr; }},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.title);
        click(s.row(QString::fromLatin1(c.title)));
        // The hub plus the opened screen. Stopping here on a mismatch keeps the following rows
        // from being clicked on a wrong stack.
        ASSERT_EQ(nav->size(), 2);
        EXPECT_EQ(nav->currentRouteName(), c.route);
        EXPECT_TRUE(c.isPage(nav->currentPage()));
        // The screen's back arrow pops it.
        auto* bar = nav->currentPage()->findChild<FlatTopBar*>();
        ASSERT_TRUE(bar);
        click(bar->backButton());
        EXPECT_EQ(nav->size(), 1);
        // Back on the same hub object, not a new one, so the next row starts from the same state.
        EXPECT_EQ(nav->currentPage(), &s);
    }
}

TEST_F(Hub, ThePublicPagesOpenInTheBrowserUnderTheSiteAddress)
{
    // Records the addresses instead of starting a real browser, and can be told to fail.
    ScopedFakePageOpener browser;
    AppConfig::setSiteBaseUrl(QUrl(QStringLiteral("https://www.example.test/site/")));
    SettingsPage& s = build();
    const std::pair<const char*, const char*> cases[] = {
        {"How it works", "https://www.example.test/site/index-en.html#work"},
        {"FAQ", "https://www.example.test/site/index-en.html#faq"},
        {"Terms of Services", "https://www.example.test/site/terms-conditions-en.html"},
        {"Privacy policy", "https://www.example.test/site/privacy-en.html"},
    };
    // Clicked in table order, so entry i of the opened addresses belongs to case i.
    for (const auto& [title, address] : cases) click(s.row(QString::fromLatin1(title)));
    ASSERT_EQ(browser.opener.opened.size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(browser.opener.opened[i].toString(), cases[i].second);
    // The anchor has to end up as the fragment and not as an escaped "#" in the path:
    // "index-en.html#work" splits into the path "/site/index-en.html" and the fragment "work".
    EXPECT_EQ(browser.opener.opened[0].fragment(), "work");
    EXPECT_EQ(browser.opener.opened[0].path(), "/site/index-en.html");

    OverlayHost* host = OverlayHost::of(&s);
    EXPECT_EQ(host->currentSnackBar(), nullptr) << "an opened page says nothing";

    // A base without its trailing slash still gets the page after it; a browser that does not open
    // it is told in a snack bar, not a click that seems to do nothing.
    AppConfig::setSiteBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:8787/public")));
    browser.opener.succeed = false;
    click(s.row(QStringLiteral("FAQ")));
    EXPECT_EQ(browser.opener.opened.last().toString(), "http://127.0.0.1:8787/public/index-en.html#faq");
    // Public pages leave the navigator alone, even when the browser fails.
    EXPECT_EQ(nav->size(), 1);
    ASSERT_NE(host->currentSnackBar(), nullptr);
    EXPECT_EQ(host->currentSnackBar()->text(), "Could not open the page in a browser.");
    host->hideCurrentSnackBar();
    // The site address is static and would otherwise carry over into later tests.
    AppConfig::setSiteBaseUrl(QUrl());
}

TEST_F(Hub, LogoutSignsOutWithoutAsking)
{
    SharedService::setLogoutNavigation([this] { ++navigations; });
    SettingsPage& s = build();
    click(s.logoutButton());
    // The navigation is waited for first; by the time it happens the record must already be gone.
    EXPECT_TRUE(testutil::waitFor([&] { return navigations == 1; }));
    EXPECT_FALSE(recordKept());
    EXPECT_FALSE(dialogShown(QStringLiteral("deleteConfirmDialog")));
}

TEST_F(Hub, CancellingTheDeletionSendsNothing)
{
    SettingsPage& s = build();
    click(s.deleteButton());
    ModalDialog* confirm = dialog(QStringLiteral("deleteConfirmDialog"));
    ASSERT_TRUE(confirm);
    // The operator has to choose a button; the dialog cannot be closed by clicking beside it.
    EXPECT_FALSE(confirm->isDismissible());
    shoot(confirm, "SettingsDeleteConfirmDialog");
    click(confirm->findChild<QAbstractButton*>(QStringLiteral("cancelButton")));
    // Gives a request sent by mistake time to arrive, so that the count of zero below means
    // something.
    testutil::spin(100);
    EXPECT_FALSE(dialogShown(QStringLiteral("deleteConfirmDialog")));
    EXPECT_FALSE(dialogShown(QStringLiteral("deleteProgressDialog")));
    EXPECT_EQ(backend.count("customer-delete-account"), 0);
    EXPECT_TRUE(recordKept());
}

TEST_F(Hub, ARefusedDeletionKeepsTheRecordAndTheOperatorSignedIn)
{
    SettingsPage& s = confirmDeletion(500);
    ModalDialog* error = dialog(QStringLiteral("deleteErrorDialog"));
    ASSERT_TRUE(error);
    shoot(error, "SettingsDeleteErrorDialog");
    EXPECT_EQ(backend.count("customer-delete-account"), 1);
    // The progress dialog must have closed by the time the error is shown, so the two do not stack
    // up.
    EXPECT_FALSE(dialogShown(QStringLiteral("deleteProgressDialog")));
    // Unlike the confirmation and success dialogs, this one may be dismissed, since nothing has
    // changed and no step depends on its button.
    EXPECT_TRUE(error->isDismissible());
    EXPECT_EQ(error->findChild<QLabel*>(QStringLiteral("alertMessage"))->text(), "Failed to delete account. Please try again.");
    click(error->findChild<QAbstractButton*>(QStringLiteral("okButton")));
    testutil::spin(100);
    EXPECT_FALSE(dialogShown(QStringLiteral("deleteErrorDialog")));
    EXPECT_TRUE(recordKept());
    EXPECT_EQ(navigations, 0);
    // The operator is back on the hub, still signed in, and can try again.
    EXPECT_EQ(nav->currentPage(), &s);
}

TEST_F(Hub, AConfirmedDeletionDropsTheRecordBeforeOkAndOkSignsOut)
{
    confirmDeletion(200);
    ModalDialog* success = dialog(QStringLiteral("deleteSuccessDialog"));
    ASSERT_TRUE(success);
    shoot(success, "SettingsDeleteSuccessDialog");
    // The deletion is the latest request when the success dialog appears; the campaigns probe was
    // sent earlier.
    const RecordedRequest& sent = backend.server.requests.last();
    EXPECT_EQ(sent.queryValue(QStringLiteral("instanceId")), "inst-42");
    // The credentials of the deleted account are gone already; nothing has navigated yet.
    EXPECT_FALSE(recordKept());
    EXPECT_EQ(navigations, 0);
    // OK is what triggers the logout, so the dialog must not be closable in a way that skips it.
    EXPECT_FALSE(success->isDismissible());
    click(success->findChild<QAbstractButton*>(QStringLiteral("okButton")));
    EXPECT_TRUE(testutil::waitFor([&] { return navigations == 1; }));
}

} // namespace

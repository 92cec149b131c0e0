// Sign-in and the root: the field checks, the instance check with its failure dialog, the stack
// after a sign-in, the page viewer link and its failures, the first screen by the stored record (and
// how little its first frame waits for), and logging out (the old instance's room left and its inbox
// forgotten before a new sign-in).
#include "api/shared_service.h"
#include "pages/dashboard.h"
#include "pages/login_page.h"
#include "pages/my_app.h"
#include "platform/after_first_paint.h"
#include "platform/app_config.h"
#include "platform/dialogs.h"
#include "platform/modal_barrier.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "platform/page_opener.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "provider/app_providers.h"
#include "provider/inbox_provider.h"
#include "theme/command_center_theme.h"
#include "support/await.h"
#include "support/fake_page_opener.h"
#include "support/fake_session.h"
#include "support/fake_stores.h"
#include "support/keyring_lock.h"
#include "support/recording_http_server.h"
#include "support/test_window.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testutil::waitFor;

namespace {

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

QByteArray validBody(bool deactivated = false)
{
    return json({{"data", QJsonObject{{"status", "valid"}, {"isDeactivated", deactivated}}}});
}

AlertDialog* openAlert()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<AlertDialog*>(w); d && d->isVisible()) return d;
    }
    return nullptr;
}

QStringList labelTexts(const QWidget* root)
{
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>()) out << l->text();
    return out;
}

// A whole console root against a recording server and a fake socket.
class Root : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.useAsApiBase();
        AppConfig::setSiteBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:1/site/")));
        server.setHandler([this](const RecordedRequest& r) { return route(r); });
        DashboardPage::setHomeFactory([] { return new QLabel(QStringLiteral("home")); });
    }
    void TearDown() override
    {
        if (QWidget* d = openAlert()) d->close();
        app.reset();
        DashboardPage::setHomeFactory({});
        AppConfig::setSiteBaseUrl(QUrl());
        AppConfig::setSocketOrigin(QUrl());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CannedResponse route(const RecordedRequest& r)
    {
        if (r.path == "/api/validate-instance") return validate;
        if (r.path.endsWith("/instance/qrCode")) return CannedResponse::json(200, json({{"message", "Session already logged in"}}));
        if (r.path == "/api/admin-message") return CannedResponse::json(200, json({{"data", ""}}));
        if (r.path.contains("/conversations")) {
            const QJsonArray rows{QJsonObject{{"customerPhone", "971501111"}, {"customerName", "Amal"}, {"unreadCount", 1}}};
            return CannedResponse::json(200, json({{"data", rows}, {"total", 1}}));
        }
        return CannedResponse::json(404, "{}");
    }
    QList<RecordedRequest> requestsTo(const QByteArray& path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests)
            if (r.path == path) out << r;
        return out;
    }

    MyApp& start()
    {
        app = std::make_unique<MyApp>();
        testutil::await(app->start());
        return *app;
    }
    LoginPage* loginPage() const { return qobject_cast<LoginPage*>(app->navigator()->currentPage()); }
    DashboardPage* gate() const { return qobject_cast<DashboardPage*>(app->navigator()->currentPage()); }

    void signIn(LoginPage& page, const QString& id, const QString& token)
    {
        page.instanceField()->setText(id);
        page.tokenField()->setText(token);
        QTest::mouseClick(page.loginButton(), Qt::LeftButton);
    }

    ScopedFakeStores stores;
    ScopedFakeSession fake;
    ScopedFakePageOpener pages;
    RecordingHttpServer server;
    CannedResponse validate = CannedResponse::json(200, validBody());
    std::unique_ptr<MyApp> app;
};

TEST_F(Root, TheFirstScreenFollowsTheStoredRecord)
{
    start();
    EXPECT_EQ(app->defaultHome(), MyApp::Home::Login);
    ASSERT_TRUE(loginPage());
    EXPECT_TRUE(app->window()->isVisible());
    app.reset();

    stores.signIn(QStringLiteral("inst1"), QStringLiteral("tok1"));
    start();
    EXPECT_EQ(app->defaultHome(), MyApp::Home::Dashboard);
    EXPECT_EQ(app->navigator()->size(), 1);
    ASSERT_TRUE(gate());
    EXPECT_EQ(&AppProviders::current(), &app->providers());
}

TEST_F(Root, EachFieldIsCheckedOnlyOnLoginAndOnlyAnEmptyTextFails)
{
    start();
    LoginPage& page = *loginPage();
    EXPECT_FALSE(page.instanceError()->isVisible());
    struct Case {
        const char* name;
        QString id, token;
        bool idRequired, tokenRequired;
    };
    const QList<Case> cases{
        {"both empty", "", "", true, true},
        {"token empty", "inst1", "", false, true},
        {"id empty", "", "tok", true, false},
    };
    for (const Case& c : cases) {
        signIn(page, c.id, c.token);
        EXPECT_EQ(page.instanceError()->isVisible(), c.idRequired) << c.name;
        EXPECT_EQ(page.tokenError()->isVisible(), c.tokenRequired) << c.name;
        EXPECT_EQ(page.tokenError()->text(), "* Required");
    }
    testutil::spin(50);
    EXPECT_TRUE(server.requests.isEmpty()) << "a failed check sends nothing";

    // Typing does not check; blanks count as text and are sent as typed.
    signIn(page, "inst1", "");
    page.tokenField()->setText("t");
    EXPECT_TRUE(page.tokenError()->isVisible());
    validate = CannedResponse::json(401, json({{"message", "no"}}));
    signIn(page, "   ", "a+b&c");
    EXPECT_FALSE(page.instanceError()->isVisible());
    ASSERT_TRUE(waitFor([&] { return !requestsTo("/api/validate-instance").isEmpty(); }));
    const RecordedRequest r = requestsTo("/api/validate-instance").first();
    EXPECT_EQ(r.queryValue("instanceId"), "   ");
    EXPECT_EQ(r.queryValue("token"), "a+b&c");
}

TEST_F(Root, AFailedCheckOfAnyKindShowsTheSameDialogAndKeepsTheFields)
{
    start();
    LoginPage& page = *loginPage();
    const QList<CannedResponse> failures{
        CannedResponse::json(401, json({{"message", "Invalid"}})),
        CannedResponse::json(200, validBody(true)),
        CannedResponse::json(500, "<html>oops</html>"),
    };
    for (const CannedResponse& failure : failures) {
        validate = failure;
        signIn(page, "inst1", "tok1");
        ASSERT_TRUE(waitFor([] { return openAlert() != nullptr; })) << failure.body.toStdString();
        AlertDialog* dialog = openAlert();
        EXPECT_TRUE(labelTexts(dialog).contains("Morvik"));
        EXPECT_TRUE(labelTexts(dialog).contains("Invalid Instance Details or Instance Expired"));
        ASSERT_EQ(dialog->buttons().size(), 1);
        EXPECT_EQ(dialog->buttons().first()->text(), "OK");
        QTest::mouseClick(dialog->buttons().first(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([] { return openAlert() == nullptr; }));
        EXPECT_EQ(page.instanceField()->text(), "inst1");
        EXPECT_EQ(page.tokenField()->text(), "tok1");
        EXPECT_TRUE(page.loginButton()->isEnabled());
        EXPECT_EQ(loginPage(), &page);
    }
    EXPECT_FALSE(stores.secrets.values.contains(SharedService::kLoginKey));

    // No backend at all: the same text.
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
    signIn(page, "inst1", "tok1");
    ASSERT_TRUE(waitFor([] { return openAlert() != nullptr; }));
    EXPECT_TRUE(labelTexts(openAlert()).contains("Invalid Instance Details or Instance Expired"));
}

TEST_F(Root, AnAcceptedPairTheKeyringWouldNotKeepSaysSoAndKeepsTheFields)
{
    start();
    LoginPage& page = *loginPage();
    stores.secrets.failWrites = true;
    signIn(page, "inst1", "tok1");
    ASSERT_TRUE(waitFor([] { return openAlert() != nullptr; }));
    const QStringList texts = labelTexts(openAlert());
    EXPECT_TRUE(texts.contains("Morvik"));
    EXPECT_TRUE(texts.contains("Signed in, but the login could not be stored securely. Start or unlock the desktop "
                               "keyring (Secret Service) and try again."))
        << texts.join(" | ").toStdString();
    EXPECT_FALSE(texts.contains("Invalid Instance Details or Instance Expired"));
    EXPECT_EQ(page.instanceField()->text(), "inst1");
    EXPECT_EQ(page.tokenField()->text(), "tok1");
    EXPECT_TRUE(page.loginButton()->isEnabled());
    EXPECT_EQ(loginPage(), &page);
}

TEST_F(Root, APlainAddressOnAnotherHostIsNamedAndNothingIsSent)
{
    // The sign-in page: the setting is named before anything is sent.
    start();
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://backend.example.invalid/")));
    signIn(*loginPage(), "inst1", "tok1");
    ASSERT_TRUE(waitFor([] { return openAlert() != nullptr; }));
    EXPECT_TRUE(labelTexts(openAlert()).join(" ").contains("--api-base")) << labelTexts(openAlert()).join(" | ").toStdString();
    openAlert()->close();
    ASSERT_TRUE(waitFor([] { return openAlert() == nullptr; }));
    EXPECT_EQ(loginPage()->tokenField()->text(), "tok1");
    app.reset();

    // A stored login: the gate names the socket origin and opens no socket.
    server.useAsApiBase();
    AppConfig::setSocketOrigin(QUrl(QStringLiteral("ws://backend.example.invalid:8788")));
    stores.signIn(QStringLiteral("inst1"), QStringLiteral("tok1"));
    start();
    ASSERT_TRUE(gate());
    ASSERT_TRUE(waitFor([] { return openAlert() != nullptr; }));
    EXPECT_TRUE(labelTexts(openAlert()).join(" ").contains("--socket-origin"));
    AppConfig::setSocketOrigin(QUrl());
    testutil::spin(50);
    EXPECT_EQ(fake.clientsMade, 0);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(Root, ASignInReplacesTheWholeStackWithTheGate)
{
    start();
    LoginPage& page = *loginPage();
    QTest::mouseClick(page.siteLink(), Qt::LeftButton);
    ASSERT_EQ(pages.opener.viewed.size(), 1);
    EXPECT_EQ(pages.opener.viewed[0].page,
              (ViewerPage{QUrl("http://127.0.0.1:1/site/"), QStringLiteral("Morvik"), QColor(0x21, 0x96, 0xF3)}));
    EXPECT_EQ(pages.opener.viewed[0].over, &page);
    EXPECT_EQ(page.siteLink()->text(), "http://127.0.0.1:1/site/");
    // The viewer is a window of its own over the console: the stack stays as it was.
    EXPECT_EQ(loginPage(), &page);
    EXPECT_EQ(app->navigator()->size(), 1);

    signIn(page, "inst1", "tok1");
    ASSERT_TRUE(waitFor([&] { return gate() != nullptr; }));
    EXPECT_EQ(app->navigator()->size(), 1);
    EXPECT_FALSE(app->navigator()->pop()) << "Back cannot return to the sign-in page";
    EXPECT_TRUE(stores.secrets.values.contains(SharedService::kLoginKey));
    ASSERT_TRUE(waitFor([&] { return gate()->view() == DashboardPage::View::Linked; }));
    EXPECT_EQ(fake.joins(), QStringList{"inst1"});
}

TEST_F(Root, APageViewerThatFailsSaysSoAndOffersTheBrowser)
{
    start();
    LoginPage& page = *loginPage();
    const struct {
        ViewerFailure failure;
        const char* text;
    } cases[] = {
        {ViewerFailure::NotStarted, "The page could not be opened here."},
        {ViewerFailure::Ended, "The page viewer closed unexpectedly."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QTest::mouseClick(page.siteLink(), Qt::LeftButton);
        ASSERT_FALSE(pages.opener.viewed.isEmpty());
        pages.opener.viewed.last().failed(c.failure);
        SnackBarWidget* bar = OverlayHost::of(&page)->currentSnackBar();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->text(), c.text);
        ASSERT_TRUE(bar->actionButton());
        QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
        ASSERT_FALSE(pages.opener.opened.isEmpty());
        EXPECT_EQ(pages.opener.opened.last(), QUrl("http://127.0.0.1:1/site/"));
    }
    EXPECT_EQ(loginPage(), &page);
}

TEST_F(Root, WithALoginStoredTheGatePaintsBeforeTheKeyringIsReadOrTheSessionConnects)
{
    stores.signIn(QStringLiteral("inst1"), QStringLiteral("tok1"));
    stores.prefs.setValue(SharedService::kStoredHintKey, true);
    app = std::make_unique<MyApp>();
    // What the first frame found done: kept apart from the test's locals, as the hook outlives a
    // test that fails before anything paints.
    struct AtPaint {
        int reads = -1, sockets = -1;
        QString page;
    };
    auto atPaint = std::make_shared<AtPaint>();
    cc::atFirstPaint([this, atPaint, alive = QPointer<MyApp>(app.get())](QWidget*) {
        if (!alive) return;
        atPaint->reads = stores.secrets.reads;
        atPaint->sockets = fake.clientsMade;
        if (QWidget* top = alive->navigator()->currentPage()) atPaint->page = top->metaObject()->className();
    });
    QFuture<void> running = app->start();
    ASSERT_TRUE(gate()) << "the gate is up before the keyring has answered";
    testutil::await(running);
    EXPECT_EQ(atPaint->page, "DashboardPage");
    EXPECT_EQ(atPaint->reads, 0);
    EXPECT_EQ(atPaint->sockets, 0);
    EXPECT_GE(stores.secrets.reads, 1);
    EXPECT_EQ(app->defaultHome(), MyApp::Home::Dashboard);
    // Then it goes on as a gate does: the session, the room, the code.
    ASSERT_TRUE(waitFor([&] { return gate() && gate()->view() == DashboardPage::View::Linked; }));
    EXPECT_EQ(fake.joins(), QStringList{"inst1"});
    EXPECT_EQ(app->navigator()->size(), 1);
}

// A stored login that the keyring refuses (or whose unlock prompt the operator cancels) is told on
// the sign-in page, not shown as an empty form; the keyring is asked once for the start, however
// many parts of the gate wanted the login, and once for each press of Try again.
TEST_F(Root, AStoredLoginTheKeyringRefusesIsToldOnTheSignInPageAndTryAgainAsksOnceMore)
{
    stores.signIn(QStringLiteral("inst1"), QStringLiteral("tok1"));
    stores.prefs.setValue(SharedService::kStoredHintKey, true);
    stores.secrets.failReads = true;
    stores.secrets.answerLater = true;
    start();
    LoginPage* page = loginPage();
    ASSERT_TRUE(page) << "a refused read leaves the sign-in page";
    EXPECT_EQ(stores.secrets.reads, 1);
    EXPECT_TRUE(page->storedLoginProblem()->isVisible());
    EXPECT_TRUE(page->storedLoginProblem()->text().startsWith(QStringLiteral("Your saved login could not be read. unavailable")))
        << page->storedLoginProblem()->text().toStdString();
    ASSERT_TRUE(page->retryButton()->isVisible());
    EXPECT_TRUE(SharedService::hintsStoredRecord()) << "a refusal says nothing about what is stored";
    EXPECT_TRUE(server.requests.isEmpty());

    // Pressed twice while the keyring is asked: one question; refused again, told again.
    page->retryButton()->click();
    page->retryButton()->click();
    ASSERT_TRUE(waitFor([&] { return page->retryButton()->isEnabled(); }));
    EXPECT_EQ(stores.secrets.reads, 2);
    EXPECT_EQ(loginPage(), page);
    EXPECT_TRUE(page->storedLoginProblem()->isVisible());

    // Given at last: on to the gate, alone on the stack.
    stores.secrets.failReads = false;
    page->retryButton()->click();
    ASSERT_TRUE(waitFor([&] { return gate() != nullptr; }));
    EXPECT_EQ(app->navigator()->size(), 1);
    EXPECT_GE(stores.secrets.reads, 3);
    app.reset();

    // A retry that finds nothing stored leaves the plain sign-in page.
    stores.secrets.failReads = true;
    stores.secrets.reads = 0;
    start();
    ASSERT_TRUE(loginPage());
    EXPECT_EQ(stores.secrets.reads, 1);
    stores.secrets.failReads = false;
    stores.secrets.values.clear();
    ASSERT_TRUE(waitFor([&] { return loginPage()->storedLoginProblem()->isVisible(); }));
    loginPage()->retryButton()->click();
    ASSERT_TRUE(waitFor([&] { return !loginPage()->storedLoginProblem()->isVisible(); }));
    EXPECT_EQ(stores.secrets.reads, 2);
    EXPECT_FALSE(SharedService::hintsStoredRecord());
}

TEST_F(Root, LogoutLeavesTheRoomAndForgetsTheInboxSoANewInstanceSeesNothingOfTheOld)
{
    stores.signIn(QStringLiteral("inst1"), QStringLiteral("tok1"));
    start();
    ASSERT_TRUE(waitFor([&] { return gate() && gate()->view() == DashboardPage::View::Linked; }));
    fake.client->serverConnect();
    InboxProvider& inbox = app->providers().inbox();
    testutil::await(inbox.refresh());
    ASSERT_EQ(inbox.count(), 1);
    QPointer<FakeSocketIoClient> client = fake.client;

    testutil::await(SharedService::logout());
    ASSERT_TRUE(loginPage());
    EXPECT_EQ(app->navigator()->size(), 1);
    EXPECT_EQ(client->closes, 1) << "the old instance's room is left";
    EXPECT_FALSE(client->isActive());
    EXPECT_FALSE(fake.session.instanceId().has_value());
    EXPECT_EQ(inbox.count(), 0);
    EXPECT_EQ(inbox.total(), 0);
    EXPECT_FALSE(stores.secrets.values.contains(SharedService::kLoginKey));

    // Late events of the old room reach nobody.
    client->serverEvent("message", QJsonObject{{"fromPhone", "971501111"}, {"body", "late"}});
    EXPECT_EQ(inbox.count(), 0);

    // Another instance in the same run: the same socket opens again and joins the new room only.
    client->sent.clear();
    signIn(*loginPage(), "inst2", "tok2");
    ASSERT_TRUE(waitFor([&] { return gate() != nullptr; }));
    EXPECT_EQ(fake.clientsMade, 1);
    EXPECT_EQ(client->opens, 2);
    client->serverConnect();
    ASSERT_TRUE(waitFor([&] { return !fake.joins().isEmpty(); }));
    testutil::spin(30);
    for (const QString& room : fake.joins()) EXPECT_EQ(room, "inst2");
}

// The first screen against the real keyring, by what the preferences' hint says: the screen the hint
// names comes before the keyring's answer, and when the record says otherwise the other screen
// replaces it, alone on the stack.
class StartUnderKeyring : public Root {
protected:
    void SetUp() override
    {
        Root::SetUp();
        SecretStore::setInstance(nullptr);
        ASSERT_TRUE(testutil::await(SecretStore::instance().remove(SharedService::kLoginKey), 10000));
    }
    void TearDown() override
    {
        Root::TearDown();
        testutil::await(SecretStore::instance().remove(SharedService::kLoginKey), 10000);
    }
};

TEST_F(StartUnderKeyring, TheScreenTheHintNamesComesFirstAndTheRecordHasTheLastWord)
{
    enum class Hint { Missing, None, Stored };
    struct Case {
        const char* road;
        bool recordStored;
        Hint hint;
        QStringList pagesShown;  // the top page each time it changed, from the start
        MyApp::Home home;
    };
    const QStringList signIn{"LoginPage"}, gateOnly{"DashboardPage"}, signInThenGate{"LoginPage", "DashboardPage"},
        gateThenSignIn{"DashboardPage", "LoginPage"};
    const Case cases[] = {
        {"nothing stored, the hint agrees", false, Hint::None, signIn, MyApp::Home::Login},
        {"a record stored, the hint agrees", true, Hint::Stored, gateOnly, MyApp::Home::Dashboard},
        {"a record stored by an install older than the hint", true, Hint::Missing, signInThenGate, MyApp::Home::Dashboard},
        {"a record stored, the hint says none", true, Hint::None, signInThenGate, MyApp::Home::Dashboard},
        {"nothing stored, the hint says a record is", false, Hint::Stored, gateThenSignIn, MyApp::Home::Login},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        if (c.recordStored)
            ASSERT_TRUE(testutil::await(SharedService::setLoginDetails("inst1", "tok1"), 10000));
        else
            ASSERT_TRUE(testutil::await(SharedService::removeLoginDetails(), 10000));
        if (c.hint == Hint::Missing)
            stores.prefs.remove(SharedService::kStoredHintKey);
        else
            stores.prefs.setValue(SharedService::kStoredHintKey, c.hint == Hint::Stored);

        app = std::make_unique<MyApp>();
        QStringList shown;
        QObject::connect(app->navigator(), &Navigator::routesChanged, app.get(), [&] {
            if (QWidget* top = app->navigator()->currentPage()) shown << top->metaObject()->className();
        });
        QFuture<void> running = app->start();
        // Before the keyring has answered, the page the hint names is up.
        EXPECT_EQ(shown, c.pagesShown.mid(0, 1));
        testutil::await(running, 10000);
        EXPECT_EQ(shown, c.pagesShown);
        EXPECT_EQ(app->defaultHome(), c.home);
        EXPECT_EQ(app->navigator()->size(), 1) << "nothing to go back to";
        EXPECT_EQ(SharedService::hintsStoredRecord(), c.recordStored) << "the read mends the hint";
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A stored login whose keyring unlock is cancelled: the gate that comes first says nothing of the
// instance while the keyring is asked, then the sign-in page says why with Try again and the hint
// still says a login is stored; once the keyring is unlocked, Try again reads it and the gate follows.
TEST_F(StartUnderKeyring, AStoredLoginWhoseUnlockIsCancelledIsToldAndKeepsItsHint)
{
    ASSERT_TRUE(testutil::await(SharedService::setLoginDetails("inst1", "tok1"), 10000));
    testutil::ScopedLockedKeyring keyring;
    ASSERT_TRUE(keyring.locked());

    app = std::make_unique<MyApp>();
    QFuture<void> running = app->start();
    ASSERT_TRUE(gate());
    bool standBySeen = false;
    ASSERT_TRUE(waitFor([&] {
        if (DashboardPage* g = gate()) standBySeen |= g->standByNotice()->isVisibleTo(g);
        return running.isFinished();
    }, 20000));
    EXPECT_FALSE(standBySeen) << "the instance was spoken of before its login was read";

    LoginPage* page = loginPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(app->navigator()->size(), 1);
    EXPECT_TRUE(page->storedLoginProblem()->isVisible());
    EXPECT_TRUE(page->storedLoginProblem()->text().contains(QStringLiteral("stayed locked")))
        << page->storedLoginProblem()->text().toStdString();
    EXPECT_TRUE(page->retryButton()->isVisible());
    EXPECT_TRUE(stores.prefs.boolValue(SharedService::kStoredHintKey, false)) << "a cancelled unlock keeps the hint";
    EXPECT_TRUE(server.requests.isEmpty());

    // Still locked: told again.
    page->retryButton()->click();
    ASSERT_TRUE(waitFor([&] { return page->retryButton()->isEnabled(); }, 20000));
    EXPECT_EQ(loginPage(), page);
    EXPECT_TRUE(page->storedLoginProblem()->isVisible());

    ASSERT_TRUE(keyring.unlock());
    page->retryButton()->click();
    ASSERT_TRUE(waitFor([&] { return gate() && gate()->view() == DashboardPage::View::Linked; }, 10000));
    EXPECT_EQ(app->navigator()->size(), 1);
    EXPECT_EQ(fake.joins(), QStringList{"inst1"});
}

} // namespace

namespace {

// A start at the sign-in page applies the application's style sheet only after the page's first
// paint: the page must look the same without it (a long instance id in a field, and a window small
// enough to wrap the steps and scroll).
TEST(LoginPageLook, TheSignInPageLooksTheSameBeforeTheApplicationRulesApply)
{
    const QString before = qApp->styleSheet();
    const QString rules = CommandCenterTheme::dark().styleSheet;
    const auto render = [](const QSize& size) {
        auto page = std::make_unique<LoginPage>();
        page->resize(size);
        page->show();
        auto* instance = page->findChild<QLineEdit*>(QStringLiteral("instanceField"));
        instance->setText(QStringLiteral("a-long-instance-identifier-0123456789"));
        QCoreApplication::sendPostedEvents();  // the layout requests, before the grab
        return page->grab().toImage();
    };
    for (const QSize size : {QSize(1280, 800), QSize(420, 640)}) {
        qApp->setStyleSheet(rules);
        const QImage withRules = render(size);
        qApp->setStyleSheet(QString());
        const QImage without = render(size);
        qApp->setStyleSheet(before);
        EXPECT_TRUE(withRules == without) << size.width() << "x" << size.height();
    }
}

} // namespace

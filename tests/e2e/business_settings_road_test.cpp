// The business settings against the local demo backend, each opened from its settings hub row:
// change the profile's hours and time zone and read them back after reopening; set and clear the
// webhook; disconnect an Instagram account and see the list without it. Each stage leaves a
// screenshot under <build>/screenshots/e2e/.
#include "api/shared_service.h"
#include "model/time_zones.h"
#include "pages/settings_page.h"
#include "pages/v2/business_profile_page.h"
#include "pages/v2/instagram_connect_page.h"
#include "pages/v2/webhook_settings_screen.h"
#include "platform/app_config.h"
#include "platform/dialogs.h"
#include "platform/motion.h"
#include "platform/navigator.h"
#include "provider/app_providers.h"
#include "support/await.h"
#include "support/dev_backend.h"
#include "support/fake_pickers.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_drop_down.h"
#include "widgets/cc_switch.h"
#include "widgets/cc_text_field.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using testutil::waitFor;

namespace {

// The longest wait allowed for a backend reply, a page change or a dialog in these tests.
constexpr int kWait = 15000;

class BusinessSettingsRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This setting is global and outlives the fixture, so TearDown has to switch it back for
        // the tests that follow.
        Motion::setReduced(true);
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        backend.useAsApiBase();
        // The login is stored after the API base points at the backend and before the first page
        // is built, so the pages start out signed in.
        ASSERT_TRUE(testutil::await(SharedService::setLoginDetails(backend.instanceId(), backend.token()), kWait));
        AppProviders::setCurrent(&providers);
        QDir().mkpath(shotDir());
        window = std::make_unique<QWidget>();
        window->resize(460, 900);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(window.get());
        column->addWidget(nav);
        hub = new SettingsPage;
        // The route name given here is the one back() waits for, so the two must stay the same.
        nav->push(hub, QStringLiteral("Settings"));
        window->show();
    }
    void TearDown() override
    {
        // The pages go first, while the providers and the login they were built with are still in
        // place. The global state set in SetUp is undone after that.
        window.reset();
        // Dialogs are top-level widgets and can outlive the window. topLevelWidgets() returns a
        // list by value, so deleting widgets does not disturb the loop over it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ModalDialog*>(w)) delete w;
        // Objects passed to deleteLater() go only when their event is delivered. Delivering those
        // events here destroys them before the current providers are cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppProviders::setCurrent(nullptr);
        testutil::await(SharedService::removeLoginDetails());
        AppConfig::setApiBaseUrl(QUrl());
        Motion::setReduced(false);
    }
    static QString shotDir() { return QStringLiteral(CC_BINARY_DIR "/screenshots/e2e/"); }
    void shot(const QString& name)
    {
        // Lets pending layout and paint work finish, so the picture shows the state the test has
        // just reached.
        testutil::spin(100);
        EXPECT_TRUE(window->grab().save(shotDir() + name + QStringLiteral(".png"))) << name.toStdString();
    }
    // An ASSERT that fails in here leaves only this helper, and the calling test runs on. Tests
    // therefore check the outcome of a click themselves. A null widget is reported as a failure
    // instead of being dereferenced.
    static void click(QWidget* w)
    {
        ASSERT_TRUE(w);
        ASSERT_TRUE(waitFor([&] { return w->isVisible() && !w->rect().isEmpty(); }, kWait));
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Opens a hub row's screen and waits for its first load.
    template <class Page>
    Page* openRow(const QString& row, const char* route)
    {
        click(hub->row(row));
        // ASSERT macros need a function that returns void, so EXPECT is used here and the page may
        // come back null. Each caller has to check it before use.
        EXPECT_TRUE(waitFor([&] { return nav->currentRouteName() == route; }, kWait));
        auto* page = qobject_cast<Page*>(nav->currentPage());
        EXPECT_TRUE(page);
        if (page) EXPECT_TRUE(waitFor([&] { return !page->isLoading(); }, kWait));
        return page;
    }
    // Waits for the hub to be current again, so that the next openRow() clicks a row that is on
    // screen. The popped page should no longer be used.
    void back()
    {
        nav->pop();
        ASSERT_TRUE(waitFor([&] { return nav->currentRouteName() == "Settings"; }, kWait));
    }
    // Returns null if no visible dialog turns up in time, and the caller must check for that. With
    // several open, the last one in Qt's list wins, as the loop does not stop at the first.
    static ModalDialog* shownDialog()
    {
        ModalDialog* found = nullptr;
        waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<ModalDialog*>(w); d && d->isVisible()) found = d;
            return found != nullptr;
        }, kWait);
        return found;
    }

    // Declared first and so destroyed last among the members, after the window and the providers.
    DevBackend backend;
    AppProviders providers;
    std::unique_ptr<QWidget> window;
    // nav is a child widget of window and is deleted with it, so it must not be used once TearDown
    // has reset the window.
    Navigator* nav = nullptr;
    SettingsPage* hub = nullptr;
};

} // namespace

TEST_F(BusinessSettingsRoad, ProfileHoursAndTimeZoneAreReadBackAfterReopening)
{
    ScopedFakePickers pickers;
    auto* page = openRow<BusinessProfilePage>(QStringLiteral("Business Profile"), "BusinessProfile");
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->loadFailed());
    EXPECT_EQ(page->field(BusinessProfilePage::Field::BusinessName)->text(), "Glow Salon & Spa");
    EXPECT_EQ(page->timezoneDropDown()->shownText(), "Asia/Dubai");
    // The switch toggles, so Sunday, at index 0, has to be open at the start for the click below
    // to close it.
    ASSERT_TRUE(page->hours()[0].isOpen);

    click(page->hourRow(0)->openSwitch());  // Sunday closed
    // The fake picker's answer must be set before the click that asks for a time. QTime(9, 30)
    // then shows up in the hours as the zero-padded text "09:30".
    pickers.pickers.times = {QTime(9, 30)};
    click(page->hourRow(5)->openChip());  // Friday opens at 09:30
    ASSERT_TRUE(waitFor([&] { return page->hours()[5].open == "09:30"; }, kWait));
    page->timezoneDropDown()->openMenu();
    // The row number is the zone's place in TimeZones::names(), so the menu has to list the zones
    // in that same order.
    page->timezoneDropDown()->chooseRow(int(TimeZones::names().indexOf(QStringLiteral("Europe/London"))));
    EXPECT_EQ(page->timezoneDropDown()->shownText(), "Europe/London");
    shot(QStringLiteral("business-01-profile-edited"));
    click(page->saveButton());
    // Leaving before the save has ended could let the reopened page load the old values.
    ASSERT_TRUE(waitFor([&] { return !page->isSaving(); }, kWait));
    back();

    // This is a new load from the backend, so the checks below look at what was stored and not at
    // what the first page still held.
    page = openRow<BusinessProfilePage>(QStringLiteral("Business Profile"), "BusinessProfile");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->timezoneDropDown()->shownText(), "Europe/London");
    EXPECT_FALSE(page->hours()[0].isOpen);
    EXPECT_EQ(page->hours()[0].open, "10:00");  // closing kept the times
    // Only the opening time of day 5 was edited. The closing time of 22:00 must come back
    // unchanged beside the new 09:30.
    EXPECT_EQ(page->hours()[5], (WorkingHour{5, true, "09:30", "22:00"}));
    EXPECT_TRUE(page->hourRow(0)->showsClosed());
    EXPECT_EQ(page->field(BusinessProfilePage::Field::BusinessName)->text(), "Glow Salon & Spa");
    shot(QStringLiteral("business-02-profile-reopened"));
}

TEST_F(BusinessSettingsRoad, TheWebhookIsSetAndCleared)
{
    auto* page = openRow<WebhookSettingsScreen>(QStringLiteral("Incoming Webhook"), "WebhookSettings");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlField()->text(), "");
    EXPECT_FALSE(page->savedRow()->isVisible());
    // The spaces around the address are deliberate. The reopened page must show it without them.
    page->urlField()->setText(QStringLiteral(" https://hooks.example.com/webhook/whatsapp "));
    click(page->saveButton());
    // The row was hidden before the click, so its appearance shows that the save went through.
    ASSERT_TRUE(waitFor([&] { return page->savedRow()->isVisible(); }, kWait));
    shot(QStringLiteral("business-03-webhook-saved"));
    back();

    page = openRow<WebhookSettingsScreen>(QStringLiteral("Incoming Webhook"), "WebhookSettings");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlField()->text(), "https://hooks.example.com/webhook/whatsapp");
    EXPECT_TRUE(page->savedRow()->isVisible());
    // The button at the end of the field empties it, and saving an empty field is what clears the
    // webhook.
    click(page->urlField()->trailingButton());
    click(page->saveButton());
    // isHidden() is true only if the row itself was hidden, whereas isVisible() is also false when
    // a parent is hidden. The check on isSaving() makes sure the request is over before the page
    // is left.
    ASSERT_TRUE(waitFor([&] { return !page->isSaving() && page->savedRow()->isHidden(); }, kWait));
    back();

    page = openRow<WebhookSettingsScreen>(QStringLiteral("Incoming Webhook"), "WebhookSettings");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlField()->text(), "");
    EXPECT_FALSE(page->savedUrl());
}

TEST_F(BusinessSettingsRoad, AnInstagramAccountIsDisconnected)
{
    // The preset is sent before the page opens, so that its first load already returns these
    // accounts.
    backend.control(QStringLiteral("ig-accounts"), {{"preset", "every-state"}});
    auto* page = openRow<InstagramConnectPage>(QStringLiteral("Instagram"), "InstagramConnect");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->tiles().size(), 8);
    // The account without a name is expected last in the preset. Its title falls back to "ID "
    // followed by the account's number.
    InstagramAccountTile* nameless = page->tiles().last();
    EXPECT_EQ(nameless->title(), "ID 17841400000000008");
    shot(QStringLiteral("business-04-instagram-every-state"));

    click(nameless->disconnectButton());
    // The confirmation is a separate top-level window, so it can't be found under the page.
    ModalDialog* dialog = shownDialog();
    ASSERT_TRUE(dialog);
    click(dialog->findChild<QAbstractButton*>("confirmButton"));
    // The list goes from 8 tiles to 7. The old 8 may still be shown for a moment after the click,
    // so the count is awaited together with the end of loading.
    ASSERT_TRUE(waitFor([&] { return !page->isLoading() && page->tiles().size() == 7; }, kWait));
    // The count alone would also be right if another account had been removed, so the remaining
    // ids are checked as well.
    for (InstagramAccountTile* tile : page->tiles()) EXPECT_NE(tile->account().id(), "iga_no_name");
    shot(QStringLiteral("business-05-instagram-disconnected"));

    // With the feature off for the account the page says it is not available.
    backend.control(QStringLiteral("features"), {{"instagram", false}});
    // The feature was switched off at the backend, so the page has to load again before it can
    // show the change.
    testutil::await(page->reload(), kWait);
    EXPECT_EQ(page->body(), InstagramConnectPage::Body::FeatureOff);
    backend.control(QStringLiteral("features"), {{"instagram", true}});
}

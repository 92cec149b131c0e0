// The AI switches against the local demo backend: from the settings hub's "AI Assistant" row, switch
// auto-reply on with the one-time consent, and see the inbox's auto conversations lose their
// "AUTO · PAUSED" mark without a reload; then switch the assistant off and see the inbox's notice.
// Each stage leaves a screenshot under <build>/screenshots/e2e/.
#include "api/shared_service.h"
#include "pages/settings_page.h"
#include "pages/v2/ai_settings_page.h"
#include "pages/v2/conversation_page.h"
#include "pages/v2/inbox_page.h"
#include "platform/app_config.h"
#include "platform/dialogs.h"
#include "platform/modal_barrier.h"
#include "platform/motion.h"
#include "platform/navigator.h"
#include "provider/app_providers.h"
#include "provider/inbox_provider.h"
#include "support/await.h"
#include "support/dev_backend.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using testutil::waitFor;

namespace {

// One limit, in milliseconds, for signing in and for the waits on page loads, saves and route
// changes.
constexpr int kWait = 15000;

// Each test gets a backend, a set of providers and a window of its own. The members are declared
// in the order they depend on each other: pages in the window point into the providers, so the
// window must go before them, and TearDown sees to that first.
class AiSwitchesRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reduced motion, the current providers and the API base address are process-wide, so
        // TearDown sets each of them back for the tests that follow.
        Motion::setReduced(true);
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        backend.useAsApiBase();
        // The login is stored before a page is built, because the first loads of the inbox and the
        // settings page need the instance id and the token. A fatal failure here skips the test
        // body, but TearDown still runs.
        ASSERT_TRUE(testutil::await(SharedService::setLoginDetails(backend.instanceId(), backend.token()), kWait));
        AppProviders::setCurrent(&providers);
        QDir().mkpath(shotDir());
    }
    void TearDown() override
    {
        // The pages are destroyed while the providers they use still exist and are still current.
        window.reset();
        // A dialog that is not a child of the window outlives it. topLevelWidgets() returns a list
        // of its own, so deleting a dialog does not disturb the loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ModalDialog*>(w)) delete w;
        // Objects given to deleteLater() would otherwise wait for an event loop; this deletes them
        // now, before the providers are withdrawn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppProviders::setCurrent(nullptr);
        testutil::await(SharedService::removeLoginDetails());
        AppConfig::setApiBaseUrl(QUrl());
        Motion::setReduced(false);
    }
    static QString shotDir() { return QStringLiteral(CC_BINARY_DIR "/screenshots/e2e/"); }
    void shot(QWidget* w, const QString& name)
    {
        // The event loop runs briefly so that pending layout and paint work is done before the
        // picture is taken.
        testutil::spin(100);
        EXPECT_TRUE(w->grab().save(shotDir() + name + QStringLiteral(".png"))) << name.toStdString();
    }
    static void click(QWidget* w)
    {
        // A null widget is a recorded failure and ends this helper only, so the mouse event is
        // never sent to it.
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // The marks the inbox draws for its auto conversations, as it would paint them now.
    QStringList autoMarks() const
    {
        QStringList marks;
        InboxProvider& inbox = providers.inbox();
        // Gives one text per conversation in auto mode. With no such conversation the list is
        // empty and a loop over it checks nothing, which is why the test first asserts that it is
        // not empty.
        for (int i = 0; i < inbox.count(); ++i)
            if (inbox.at(i).mode == u"auto") marks << ConversationPage::modeBadgeText(inbox.at(i).mode, inbox.ai());
        return marks;
    }
    int saves() const
    {
        int n = 0;
        for (const QJsonValue& r : backend.requests()) {
            const QJsonObject o = r.toObject();
            // The comparison counts as 1 or 0, so n grows by one for each PUT whose path ends in
            // company-profile.
            n += o.value(u"method").toString() == u"PUT" && o.value(u"path").toString().endsWith(u"company-profile");
        }
        return n;
    }

    DevBackend backend;
    // Mutable so that the const autoMarks() can take a non-const reference to the inbox.
    mutable AppProviders providers;
    std::unique_ptr<QWidget> window;
};

TEST_F(AiSwitchesRoad, AutoReplyOnWithConsentFromTheHubReachesTheInbox)
{
    window = std::make_unique<QWidget>();
    window->resize(1100, 760);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* nav = new Navigator(window.get());
    column->addWidget(nav);
    auto* home = new QWidget;
    auto* split = new QHBoxLayout(home);
    split->setContentsMargins(0, 0, 0, 0);
    // The inbox and the hub share one route, side by side, and the inbox page stays alive while
    // the settings page is pushed over them.
    auto* inboxPage = new InboxPage({}, &providers.inbox(), home);
    inboxPage->setFixedWidth(420);
    split->addWidget(inboxPage);
    auto* hub = new SettingsPage(home);
    split->addWidget(hub, 1);
    nav->push(home, QStringLiteral("Home"));
    window->show();

    InboxProvider& inbox = providers.inbox();
    ASSERT_TRUE(waitFor([&] { return inbox.count() > 0 && !inbox.loading(); }, kWait));
    ASSERT_FALSE(inbox.ai().autoReplyEnabled) << "the demo starts with auto-reply off";
    ASSERT_FALSE(autoMarks().isEmpty()) << "the demo has conversations in auto mode";
    for (const QString& mark : autoMarks()) EXPECT_EQ(mark, "AUTO · PAUSED");
    shot(window.get(), QStringLiteral("ai-01-hub-and-inbox"));

    click(hub->row(QStringLiteral("AI Assistant")));
    ASSERT_TRUE(waitFor([&] { return nav->currentRouteName() == "AiSettings"; }, kWait));
    auto* page = qobject_cast<AiSettingsPage*>(nav->currentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }, kWait));
    ASSERT_FALSE(page->loadFailed());
    EXPECT_TRUE(page->autoReplyRow()->state().active);
    EXPECT_FALSE(page->autoReplyRow()->state().on);
    shot(window.get(), QStringLiteral("ai-02-settings-off"));

    click(page->autoReplyRow()->switchButton());
    ModalDialog* consent = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // The dialog is a window of its own, so it is looked for by object name among the
        // top-level widgets, and taken only once it is visible.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ModalDialog*>(w); d && d->objectName() == "autoReplyConsentDialog" && d->isVisible())
                consent = d;
        return consent != nullptr;
    }, kWait));
    // The box is ticked before the button is pressed: the consent goes with the request to enable.
    click(consent->findChild<QAbstractButton*>("consentBox"));
    shot(consent, QStringLiteral("ai-03-consent"));
    click(consent->findChild<QPushButton*>("enableAutoReplyButton"));

    ASSERT_TRUE(waitFor([&] { return inbox.ai().autoReplyEnabled; }, kWait)) << "the inbox follows the adopted switches";
    EXPECT_TRUE(page->autoReplyRow()->state().on);
    EXPECT_TRUE(page->autoReplyAcknowledgedAt().has_value()) << "the backend stored the consent";
    for (const QString& mark : autoMarks()) EXPECT_EQ(mark, "AUTO");
    // Switch and consent together made one PUT, not one each.
    EXPECT_EQ(saves(), 1);
    shot(window.get(), QStringLiteral("ai-04-settings-on"));

    // The assistant off: the inbox shows its notice at once.
    EXPECT_TRUE(inboxPage->aiOffBanner()->isHidden());
    click(page->aiRow()->switchButton());
    // Both conditions are needed: the inbox has taken over the new state, and the page has
    // finished its save before the navigator leaves it.
    ASSERT_TRUE(waitFor([&] { return !inbox.ai().enabled && !page->isSaving(); }, kWait));
    EXPECT_FALSE(page->autoReplyRow()->state().on);
    for (const QString& mark : autoMarks()) EXPECT_EQ(mark, "AUTO · PAUSED");

    nav->pop();
    ASSERT_TRUE(waitFor([&] { return nav->currentRouteName() == "Home"; }, kWait));
    // isHidden() tells the banner's own state. It could be asked above while the settings page
    // covered the inbox, where isVisible() would be false whatever the banner's state.
    EXPECT_FALSE(inboxPage->aiOffBanner()->isHidden());
    shot(window.get(), QStringLiteral("ai-05-inbox-assistant-off"));
}

} // namespace

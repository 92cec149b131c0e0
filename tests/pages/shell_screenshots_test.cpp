// Pictures of the desktop shell in each rail state and of the settings hub, under
// <build>/screenshots/.
#include "pages/desktop_v2/desk_dashboard.h"
#include "pages/settings_page.h"
#include "platform/app_config.h"
#include "platform/motion.h"
#include "platform/modal_barrier.h"
#include "platform/dialogs.h"
#include "platform/navigator.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QDir>

namespace {

constexpr QSize kWindow(1200, 760);

// Installs sample stores (signed in, the rail state given) and no animation, so the picture shows
// the end state; returns what undoes it, for when the pictured widget goes.
std::function<void()> stage(std::optional<bool> collapsed = std::nullopt)
{
    auto* stores = new ScopedFakeStores;
    stores->signIn(QStringLiteral("7D3F-MORVIK-0042"), QStringLiteral("sample"));
    if (collapsed) stores->prefs.setValue(MorvikHomePage::kCollapsedKey, *collapsed);
    const bool motion = Motion::reduced();
    Motion::setReduced(true);
    return [stores, motion] {
        delete stores;
        Motion::setReduced(motion);
    };
}

MorvikHomePage* shell(std::optional<bool> collapsed, int tab)
{
    auto undo = stage(collapsed);
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
    auto* home = new MorvikHomePage;
    QObject::connect(home, &QObject::destroyed, undo);
    if (tab != 0) {
        // Select the tab, then put the rail back as stored for the picture.
        const bool wasCollapsed = home->isCollapsed();
        home->_onSelectTab(tab);
        home->_setCollapsed(wasCollapsed);
    }
    home->setFixedSize(kWindow - QSize(48, 48));
    return home;
}

} // namespace

CC_SCREENSHOT(DeskShellCollapsed, 1200, 760) { return shell(true, 0); }

CC_SCREENSHOT(DeskShellExpandedOnSettings, 1200, 760) { return shell(false, 5); }

CC_SCREENSHOT(DeskShellExpandedOnBulk, 1200, 760) { return shell(false, 1); }

CC_SCREENSHOT(SettingsHubWithCampaigns, 560, 1500)
{
    static RecordingHttpServer* server = new RecordingHttpServer;
    server->respond(200, R"({"campaigns":[]})");
    server->useAsApiBase();
    auto undo = stage();
    auto* page = new SettingsPage;
    QObject::connect(page, &QObject::destroyed, undo);
    testutil::await(page->campaignsAvailable(), 3000);
    page->setFixedSize(560 - 48, 1500 - 48);
    return page;
}

CC_SCREENSHOT(ContactsScreenFromHub, 700, 520)
{
    auto undo = stage();
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
    auto* nav = new Navigator;
    QObject::connect(nav, &QObject::destroyed, undo);
    auto* hub = new SettingsPage;
    nav->push(hub, QStringLiteral("Home"));
    nav->setFixedSize(700 - 48, 520 - 48);
    hub->row(QStringLiteral("Contacts"))->click();
    return nav;
}

// The deletion's confirmation is a window of its own: pictured apart from the page.
TEST(Screenshots, DeleteAccountConfirmation)
{
    auto undo = stage();
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
    QWidget window;
    window.resize(600, 500);
    auto* hub = new SettingsPage(&window);
    hub->resize(window.size());
    window.show();
    hub->deleteButton()->click();
    ModalDialog* dialog = nullptr;
    testutil::waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("deleteConfirmDialog") && w->isVisible()) dialog = qobject_cast<ModalDialog*>(w);
        return dialog != nullptr;
    });
    ASSERT_TRUE(dialog);
    testutil::spin(60);
    QDir().mkpath(screenshots::outputDir());
    EXPECT_TRUE(dialog->grab().save(screenshots::outputDir() + QStringLiteral("/DeleteAccountConfirmation.png")));
    delete dialog;
    undo();
}

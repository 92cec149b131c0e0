// Pictures of the mobile shell while linking, linked on its first and last tabs with the admin
// message, and stuck without a code, under <build>/screenshots/.
#include "pages/mobile_dashboard.h"
#include "platform/motion.h"
#include "provider/app_providers.h"
#include "support/await.h"
#include "support/fake_session.h"
#include "support/fake_stores.h"
#include "support/linking_fixtures.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "widgets/cc_bottom_nav.h"

#include <QJsonArray>

namespace {

// Size given to the screenshot helper for all four pictures; the shell itself is made smaller than
// this further down.
constexpr QSize kPhone(438, 860);

// Signs in, answers the shell's requests as given and pictures it once `ready` holds.
void picture(const QString& name, const CannedResponse& qr, int tab,
             const std::function<bool(const MobileDashboard&)>& ready)
{
    ScopedFakeStores stores;
    stores.signIn(QStringLiteral("7D3F-MORVIK-0042"), QStringLiteral("sample"));
    RecordingHttpServer server;
    server.useAsApiBase();
    // The first matching path decides the answer, and anything the shell asks beyond these three
    // gets a 404. The lambda holds `qr` by reference, which works because the caller's response
    // outlives this call.
    server.setHandler([&](const RecordedRequest& r) {
        if (r.path.endsWith("/instance/qrCode")) return qr;
        if (r.path == "/api/admin-message")
            return CannedResponse::json(200, linking::json({{"data", "Scheduled maintenance tonight from 02:00 to 03:00 UTC"}}));
        if (r.path.endsWith("/conversations")) {
            const QJsonArray rows{linking::row("971501111", "Amal Haddad", 2), linking::row("971502222", "Badr Saleh", 0),
                                  linking::row("971503333", "Cyra Lane", 0)};
            return CannedResponse::json(200, linking::json({{"data", rows}, {"total", 3}}));
        }
        return CannedResponse::json(404, "{}");
    });
    ScopedFakeSession session;
    AppProviders providers;
    AppProviders::setCurrent(&providers);
    // The setting is static, so it outlives this function: the old value is kept here and put back
    // at the end for later tests.
    const bool motion = Motion::reduced();
    Motion::setReduced(true);

    // The shell is built and waited for inside the callback, so it has reached the wanted state
    // before the helper gets the widget to picture.
    const QString file = screenshots::capture(name, kPhone, [&]() -> QWidget* {
        auto* shell = new MobileDashboard;
        // 438 x 860 less 48 each way gives a shell of 390 x 812.
        shell->setFixedSize(kPhone - QSize(48, 48));
        // Tab 0 sends no tap and leaves the shell on the tab it starts with; other values go
        // through the same callback as a tap on the bar.
        if (tab) shell->bottomNav()->options().onTap(tab);
        testutil::waitFor([&] { return ready(*shell); }, 3000);
        // A little more event loop time after `ready` holds, so pending layout and painting can
        // finish.
        testutil::spin(60);
        return shell;
    });
    EXPECT_FALSE(file.isEmpty()) << "screenshot was not written";

    Motion::setReduced(motion);
    // `providers` is a local, so the global pointer must be cleared before it is destroyed.
    AppProviders::setCurrent(nullptr);
}

// A 200 that carries a message and no code is what brings the shell to its linked view.
const CannedResponse kLinked = CannedResponse::json(200, linking::json({{"message", "Session already logged in"}}));

} // namespace

TEST(Screenshots, MobileShellLinking)
{
    picture(QStringLiteral("MobileShellLinking"), CannedResponse::json(200, linking::json(linking::qrAnswer(QSize(66, 66)))),
            0, [](const MobileDashboard& s) { return s.view() == MobileDashboard::View::Linking; });
}

TEST(Screenshots, MobileShellLinkedMessages)
{
    // Waits for the admin banner and not just for the linked view, because the message comes from
    // a request of its own.
    picture(QStringLiteral("MobileShellLinkedMessages"), kLinked, 0,
            [](const MobileDashboard& s) { return !s.adminBanner()->isHidden(); });
}

TEST(Screenshots, MobileShellLinkedSettings)
{
    picture(QStringLiteral("MobileShellLinkedSettings"), kLinked, 5,
            [](const MobileDashboard& s) { return s.view() == MobileDashboard::View::Linked; });
}

TEST(Screenshots, MobileShellNoCode)
{
    // A 500 for the code request brings up the retry row, which is the sign waited for.
    picture(QStringLiteral("MobileShellNoCode"), CannedResponse::json(500, "{}"), 0,
            [](const MobileDashboard& s) { return !s.retryRow()->isHidden(); });
}

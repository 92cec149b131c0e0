// The live session's state on screen, in both shells: the strip under the top of the gate (over the
// desktop shell and the linking view) and of the mobile shell, and the mobile shell's pill. Against
// the real socket.io server stopped and started again, and hung and resumed; over a fake client for
// what is shown when.
#include "api/shared_service.h"
#include "api/socket_service.h"
#include "pages/dashboard.h"
#include "pages/desktop_v2/desk_dashboard.h"
#include "pages/live_link_banner.h"
#include "pages/mobile_dashboard.h"
#include "platform/app_config.h"
#include "provider/app_providers.h"
#include "provider/inbox_provider.h"
#include "support/await.h"
#include "support/fake_session.h"
#include "support/fake_stores.h"
#include "support/linking_fixtures.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/socketio_peer.h"
#include "support/test_window.h"
#include "theme/app_colors.h"
#include "widgets/cc_pill.h"

#include <QDir>
#include <QJsonArray>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

using linking::json;
using testutil::waitFor;

namespace {

using Shown = LiveLinkBanner::Shown;

// What the backend's HTTP side answers the shells: linked already, no admin message, two rows.
CannedResponse shellRoute(const RecordedRequest& r)
{
    if (r.path.endsWith("/instance/qrCode")) return CannedResponse::json(200, json({{"message", "Session already logged in"}}));
    if (r.path == "/api/admin-message") return CannedResponse::json(200, json({{"data", ""}}));
    if (r.path.contains("/conversations")) {
        const QJsonArray rows{linking::row("971501111", "Amal", 0), linking::row("971502222", QString::fromUtf8("بدر"), 1)};
        return CannedResponse::json(200, json({{"data", rows}, {"total", 2}}));
    }
    return CannedResponse::json(404, "{}");
}

class LiveLinkShells : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(peer.start()) << peer.error.toStdString();
        AppConfig::setSocketOrigin(peer.origin());
        stores.signIn(QStringLiteral("inst1"), QStringLiteral("tok1"));
        server.useAsApiBase();
        server.setHandler(&shellRoute);
        AppProviders::setCurrent(&providers);
        SocketService::setInstance(&session);
        LiveLinkBanner::setBackDuration(150);
        window.resize(1280, 800);
    }
    void TearDown() override
    {
        mobile.reset();
        gate.reset();
        LiveLinkBanner::setBackDuration(0);
        SocketService::setInstance(nullptr);
        AppConfig::setSocketOrigin(QUrl());
        AppProviders::setCurrent(nullptr);
        WindowTest::TearDown();
    }

    // The desktop gate with its real shell, and the mobile shell above it in its own window, as the
    // wizard leaves them; both linked and joined.
    void buildBoth()
    {
        gate = std::make_unique<DashboardPage>(&window);
        gate->resize(window.size());
        gate->show();
        ASSERT_TRUE(waitFor([&] { return gate->view() == DashboardPage::View::Linked; }));
        ASSERT_TRUE(qobject_cast<MorvikHomePage*>(gate->homeShell()));
        mobile = std::make_unique<MobileDashboard>();
        mobile->resize(420, 860);
        mobile->show();
        ASSERT_TRUE(waitFor([&] { return mobile->view() == MobileDashboard::View::Linked; }));
        ASSERT_TRUE(waitFor([&] { return session.linkState() == SocketService::LinkState::Live; }));
    }
    bool both(Shown shown) const
    {
        return gate->linkBanner()->shown() == shown && mobile->linkBanner()->shown() == shown;
    }

    ScopedFakeStores stores;
    RecordingHttpServer server;
    AppProviders providers;
    SocketIoPeer peer{0, 300, 300};
    SocketService session{fastSocketIoOptions()};
    std::unique_ptr<DashboardPage> gate;
    std::unique_ptr<MobileDashboard> mobile;
};

TEST_F(LiveLinkShells, BothShellsSayWithinSecondsThatTheLinkIsDownAndThenThatItIsBack)
{
    buildBoth();
    EXPECT_TRUE(both(Shown::Nothing)) << "a live link needs no word";
    EXPECT_FALSE(gate->linkBanner()->isVisible());
    EXPECT_TRUE(mobile->connectedPill()->isVisible());
    EXPECT_TRUE(mobile->connectedPill()->isConnected());

    const QList<SocketIoOutage> outages = outagesOf(peer);
    for (const SocketIoOutage& c : outages) {
        c.stop();
        ASSERT_TRUE(waitFor([&] { return both(Shown::Down) && !mobile->connectedPill()->isConnected(); }, 3000)) << c.name;
        EXPECT_TRUE(gate->linkBanner()->isVisible()) << c.name;
        EXPECT_TRUE(mobile->linkBanner()->isVisible()) << c.name;
        EXPECT_EQ(gate->linkBanner()->text(), "Connection lost — reconnecting…") << c.name;
        EXPECT_EQ(mobile->connectedPill()->accessibleName(), "Reconnecting…") << c.name;
        // The shells stay as they are: only the live session is gone, not the WhatsApp link.
        EXPECT_EQ(gate->view(), DashboardPage::View::Linked) << c.name;
        EXPECT_EQ(mobile->view(), MobileDashboard::View::Linked) << c.name;
        if (&c == &outages.first()) {
            // For people to look at: both shells while down.
            QDir().mkpath(screenshots::outputDir());
            gate->grab().save(screenshots::outputDir() + QStringLiteral("/LiveLinkDownDesktop.png"));
            mobile->grab().save(screenshots::outputDir() + QStringLiteral("/LiveLinkDownCompact.png"));
        }

        ASSERT_TRUE(c.resume()) << c.name << ": " << peer.error.toStdString();
        ASSERT_TRUE(waitFor([&] { return both(Shown::Back) && mobile->connectedPill()->isConnected(); }, 15000)) << c.name;
        EXPECT_EQ(mobile->linkBanner()->text(), "Connected again.") << c.name;
        EXPECT_EQ(mobile->connectedPill()->accessibleName(), "Connected") << c.name;
        ASSERT_TRUE(waitFor([&] { return both(Shown::Nothing); })) << c.name << ": the word of the return goes by itself";
        EXPECT_FALSE(mobile->linkBanner()->isVisible()) << c.name;
    }
}

TEST_F(LiveLinkShells, ALinkThrownOutAsSoonAsItJoinsStaysDownAndTheInboxReloadsOnceWhenOneHolds)
{
    gate = std::make_unique<DashboardPage>(&window);
    gate->resize(window.size());
    gate->show();
    ASSERT_TRUE(waitFor([&] { return gate->view() == DashboardPage::View::Linked; }));
    ASSERT_TRUE(waitFor([&] { return session.linkState() == SocketService::LinkState::Live; }));
    auto loads = [&] {
        return std::count_if(server.requests.cbegin(), server.requests.cend(),
                             [](const RecordedRequest& r) { return r.path.contains("/conversations"); });
    };
    ASSERT_TRUE(waitFor([&] { return loads() > 0 && !AppProviders::current().inbox().loading(); }));
    const auto firstLoads = loads();
    const QString join = QStringLiteral("join ") + SocketIoPeer::json(QStringLiteral("inst1"));

    const int joined = peer.count(join);
    peer.command(QStringLiteral("kick on"));
    ASSERT_TRUE(peer.waitFor(join, joined + 4, 5000)) << "the link rejoined and was thrown out again and again";
    EXPECT_EQ(gate->linkBanner()->shown(), Shown::Down);
    EXPECT_EQ(loads(), firstLoads) << "a link that never held reloads nothing";

    peer.command(QStringLiteral("kick off"));
    ASSERT_TRUE(waitFor([&] { return loads() == firstLoads + 1; }));
    EXPECT_EQ(session.linkState(), SocketService::LinkState::Live);
    EXPECT_NE(gate->linkBanner()->shown(), Shown::Down);
    // The return is one, however many dials came before it.
    testutil::spin(300);
    EXPECT_EQ(loads(), firstLoads + 1);
}

class LiveLinkBannerTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        stores.signIn(QStringLiteral("inst1"));
        LiveLinkBanner::setBackDuration(50);
        fake.session.connectAndListen();
    }
    void TearDown() override
    {
        LiveLinkBanner::setBackDuration(0);
        WindowTest::TearDown();
    }
    void join()
    {
        fake.client->serverConnect();
        ASSERT_TRUE(waitFor([&] { return fake.session.linkState() == SocketService::LinkState::Live; }));
    }

    ScopedFakeStores stores;
    ScopedFakeSession fake;
};

TEST_F(LiveLinkBannerTest, SaysDownOnlyAfterAJoinBackOnlyAfterDownAndNothingOnceSignedOut)
{
    LiveLinkBanner banner(&fake.session, &window);
    EXPECT_EQ(banner.shown(), Shown::Nothing);
    join();
    EXPECT_EQ(banner.shown(), Shown::Nothing) << "the first join is no return";

    fake.client->serverDrop();
    EXPECT_EQ(banner.shown(), Shown::Down);
    EXPECT_TRUE(banner.isVisible());
    EXPECT_EQ(banner.accessibleName(), "Connection lost — reconnecting…");
    // A shell built while the link is down says so from the start.
    QWidget shell;
    LiveLinkBanner later(&fake.session, &shell);
    shell.show();
    EXPECT_EQ(later.shown(), Shown::Down);
    EXPECT_TRUE(later.isVisible());

    join();
    EXPECT_EQ(banner.shown(), Shown::Back);
    ASSERT_TRUE(waitFor([&] { return banner.shown() == Shown::Nothing; }));
    EXPECT_FALSE(banner.isVisible());
    EXPECT_EQ(banner.height(), 0);

    // Signed out while down: nobody is left to tell.
    fake.client->serverDrop();
    EXPECT_EQ(banner.shown(), Shown::Down);
    fake.session.leaveSession();
    EXPECT_EQ(banner.shown(), Shown::Nothing);
    EXPECT_EQ(later.shown(), Shown::Nothing);
}

TEST_F(LiveLinkBannerTest, TheStripWrapsInANarrowWindowAndItsToneSaysWhichWord)
{
    // Painted on a picture: amber while down, green when back; wider than the text, one line; in
    // the compact shell's width it still fits; in a very narrow one it grows a line.
    const int wide = LiveLinkBanner::heightFor(1280, Shown::Down);
    EXPECT_EQ(LiveLinkBanner::heightFor(420, Shown::Down), wide);
    EXPECT_GT(LiveLinkBanner::heightFor(150, Shown::Down), wide);
    for (const auto& [shown, tone] : {std::pair{Shown::Down, AppColors::amber}, std::pair{Shown::Back, AppColors::green}}) {
        QImage picture(420, LiveLinkBanner::heightFor(420, shown), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        LiveLinkBanner::paint(p, QRectF(picture.rect()), shown);
        p.end();
        // The strip is opaque, and the hairline under it is in the word's tone.
        EXPECT_EQ(picture.pixelColor(200, 2).alpha(), 255);
        const QColor line = picture.pixelColor(200, picture.height() - 1);
        EXPECT_NEAR(line.hue(), tone.hue(), 25) << int(shown);
    }
}

TEST_F(LiveLinkBannerTest, TheGateAsksForTheCodeAgainWhenTheLinkRejoinsWhileStillLinking)
{
    RecordingHttpServer server;
    server.useAsApiBase();
    int asked = 0;
    server.setHandler([&](const RecordedRequest& r) {
        if (r.path.endsWith("/instance/qrCode")) {
            ++asked;
            return CannedResponse::json(200, json(linking::qrAnswer()));
        }
        return CannedResponse::json(200, "{}");
    });
    AppProviders providers;
    AppProviders::setCurrent(&providers);
    {
        DashboardPage g(&window);
        g.show();
        ASSERT_TRUE(waitFor([&] { return asked == 1 && !g.isAsking(); }));
        join();
        // A "ready" pushed while the link was down would be lost: the gate asks again on the rejoin.
        fake.client->serverDrop();
        fake.client->serverConnect();
        ASSERT_TRUE(waitFor([&] { return asked == 2 && !g.isAsking(); }));
        // Linked, a rejoin asks nothing.
        fake.serverEvent("authStatus", QStringLiteral("ready"));
        ASSERT_EQ(g.view(), DashboardPage::View::Linked);
        fake.client->serverDrop();
        fake.client->serverConnect();
        ASSERT_TRUE(waitFor([&] { return fake.session.linkState() == SocketService::LinkState::Live; }));
        testutil::spin(50);
        EXPECT_EQ(asked, 2);
    }
    AppProviders::setCurrent(nullptr);
}

} // namespace

// The post-login gate: joining and asking for a code at start, the three views and their changes by
// socket event and QR answer, the way out of a waiting screen that has nothing left to wait for, the
// admin banner, the routing of live events into the inbox, and the safe reading of the QR image.
#include "api/shared_service.h"
#include "pages/dashboard.h"
#include "provider/app_providers.h"
#include "provider/inbox_provider.h"
#include "support/await.h"
#include "support/fake_session.h"
#include "support/fake_stores.h"
#include "support/images.h"
#include "support/linking_fixtures.h"
#include "support/recording_http_server.h"
#include "support/stall_watch.h"
#include "support/test_window.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using testutil::waitFor;

namespace {

using linking::dataUrl;
using linking::json;
using linking::png;
using linking::qrAnswer;
using linking::row;

// The fixture runs a real DashboardPage against fake stores, a fake session and a recording HTTP
// server. A test sets qr and admin before the step that triggers a request, and pushes socket
// events through fake.serverEvent.
class Gate : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // These two values come back in the checks: inst1 as the joined room and in the request
        // path, tok1 as the token query value.
        stores.signIn(QStringLiteral("inst1"), QStringLiteral("tok1"));
        server.useAsApiBase();
        server.setHandler([this](const RecordedRequest& r) { return route(r); });
        AppProviders::setCurrent(&providers);
        // The number in the label tells shells apart, so a test can see whether the first one was
        // kept ("home 1") or a new one was built ("home 2").
        DashboardPage::setHomeFactory([this]() -> QWidget* {
            ++homesBuilt;
            auto* home = new QLabel(QStringLiteral("home %1").arg(homesBuilt));
            home->setObjectName(QStringLiteral("home"));
            return home;
        });
    }
    void TearDown() override
    {
        // The page goes first, while the providers and the hooks are still in place. The factory
        // captures this fixture and is set through a static call, so it must be emptied before the
        // fixture dies.
        gate.reset();
        DashboardPage::setHomeFactory({});
        AppProviders::setCurrent(nullptr);
        SharedService::setLogoutNavigation({});
        WindowTest::TearDown();
    }

    // Reads qr and admin when a request arrives, not when the handler is installed, so an
    // assignment in a test changes the next answer. Paths not listed here get a 404.
    CannedResponse route(const RecordedRequest& r)
    {
        const QByteArray path = r.path;
        if (path.endsWith("/instance/qrCode")) return qr;
        if (path == "/api/admin-message") return admin;
        if (path.contains("/conversations")) {
            // The phone numbers differ in format on purpose, and the last argument differs per
            // row, so a test can tell which row an event touched.
            const QJsonArray rows{row("+971 50 111", "Amal", 0), row("971502222", "Badr", 2), row("971503333", "Cyra", 1)};
            return CannedResponse::json(200, json({{"data", rows}, {"total", 3}}));
        }
        return CannedResponse::json(404, "{}");
    }
    // Counts since the last clear of server.requests. Matching on the suffix leaves out the
    // instance part of the path.
    int count(const QByteArray& suffix) const
    {
        return int(std::count_if(server.requests.cbegin(), server.requests.cend(),
                                 [&](const RecordedRequest& r) { return r.path.endsWith(suffix); }));
    }

    // make_unique builds the new page before the assignment deletes the old one. A test that
    // builds twice therefore calls gate.reset() first, or two gates would live side by side for a
    // moment.
    DashboardPage& build()
    {
        gate = std::make_unique<DashboardPage>(&window);
        gate->resize(window.size());
        gate->show();
        return *gate;
    }
    // Waits until the gate has applied the answer to its n-th QR request.
    void waitQrRequests(int n)
    {
        // Both halves are needed: the server counts a request before the page has handled its
        // answer, and isAsking() alone could be false before the request has begun. n is a running
        // total, so a second request is waited for with 2. A failed ASSERT leaves only this
        // helper, and the calling test runs on.
        ASSERT_TRUE(waitFor([&] { return count("/instance/qrCode") >= n && !gate->isAsking(); }));
    }

    ScopedFakeStores stores;
    RecordingHttpServer server;
    ScopedFakeSession fake;
    AppProviders providers;
    CannedResponse qr = CannedResponse::json(200, json(qrAnswer()));
    CannedResponse admin = CannedResponse::json(200, json({{"data", ""}}));
    int homesBuilt = 0;
    // Declared last and so destroyed first, before the providers, session and server it works
    // with.
    std::unique_ptr<DashboardPage> gate;
};

TEST_F(Gate, StartFillsTheSlotsJoinsTheRoomAndShowsTheBackendsCode)
{
    DashboardPage& g = build();
    // Checked straight after build, with no wait in between, so this is the view before the code
    // has arrived.
    EXPECT_EQ(g.view(), DashboardPage::View::Waiting);
    EXPECT_TRUE(g.standByNotice()->isVisible());
    ASSERT_TRUE(fake.client);
    EXPECT_EQ(fake.client->opens, 1);
    for (const auto* slot : {&fake.session.onQrCode, &fake.session.onAuthStatus, &fake.session.onMessage,
                             &fake.session.onAiSuggestionReady, &fake.session.onAiAutoSent}) {
        // This shows only that a handler is installed in the slot; what the handlers do is tested
        // by the events pushed here and in the later tests.
        EXPECT_TRUE(bool(*slot));
    }

    waitQrRequests(1);
    EXPECT_EQ(fake.joins(), QStringList{"inst1"});
    const RecordedRequest& r = server.requests.first();
    EXPECT_EQ(r.path, "/api/inst1/instance/qrCode");
    EXPECT_EQ(r.queryValue("token"), "tok1");
    EXPECT_EQ(g.view(), DashboardPage::View::Linking);
    EXPECT_FALSE(g.standByNotice()->isVisible());
    ASSERT_TRUE(g.authorizationWidget());
    EXPECT_TRUE(g.authorizationWidget()->isVisible());
    // The view can change before the picture is decoded, so the size is waited for. The default
    // answer holds a 33 by 33 image and the pushed one 41 by 41, which makes the size enough to
    // tell which code is shown.
    EXPECT_TRUE(waitFor([&] { return g.authorizationWidget()->qrCode().size() == QSize(33, 33); }));
    EXPECT_EQ(g.homeShell(), nullptr);

    // A pushed code replaces the shown one; a second gate start would connect nothing new.
    fake.serverEvent("qrCode", qrAnswer(QSize(41, 41)));
    EXPECT_TRUE(waitFor([&] { return g.authorizationWidget()->qrCode().size() == QSize(41, 41); }));
    // The admin message is not asked for as long as the gate has not linked.
    EXPECT_EQ(count("/admin-message"), 0);
}

TEST_F(Gate, AlreadyLoggedInLinksAtOnceAndTheBannerShowsTheAdminTextAsPlainText)
{
    // An answer with this message and no code is enough to link; no "ready" event is sent before
    // the view is checked.
    qr = CannedResponse::json(200, json({{"message", "Session already logged in"}}));
    admin = CannedResponse::json(200, json({{"data", "<b>Maintenance</b> at 22:00 & later"}}));
    DashboardPage& g = build();
    waitQrRequests(1);
    EXPECT_TRUE(waitFor([&] { return g.view() == DashboardPage::View::Linked; }));
    EXPECT_EQ(homesBuilt, 1);
    ASSERT_TRUE(g.homeShell());
    EXPECT_TRUE(g.homeShell()->isVisible());
    EXPECT_FALSE(g.authorizationWidget()->isVisible());

    ASSERT_TRUE(waitFor([&] { return g.adminBanner()->isVisible(); }));
    EXPECT_EQ(g.adminText()->text(), "<b>Maintenance</b> at 22:00 & later");
    // text() returns the same string whatever the format, so this check is the one that shows the
    // tags appear as typed and are not rendered.
    EXPECT_EQ(g.adminText()->textFormat(), Qt::PlainText);
    EXPECT_EQ(count("/admin-message"), 1);

    // "ready" and a pushed code while linked keep the shell, store the image unseen and fetch the
    // message again; an empty message takes the banner away.
    QWidget* shell = g.homeShell();
    // Set before the events, because each of them triggers a fetch that reads this answer.
    admin = CannedResponse::json(200, json({{"data", ""}}));
    fake.serverEvent("authStatus", "ready");
    fake.serverEvent("qrCode", qrAnswer(QSize(41, 41)));
    // One fetch from linking, one from "ready" and one from the pushed code make 3.
    ASSERT_TRUE(waitFor([&] { return count("/admin-message") == 3; }));
    ASSERT_TRUE(waitFor([&] { return !g.adminBanner()->isVisible(); }));
    EXPECT_EQ(g.homeShell(), shell);
    EXPECT_EQ(homesBuilt, 1);
    EXPECT_EQ(g.qrImage(), dataUrl(QSize(41, 41)));
    EXPECT_TRUE(waitFor([&] { return g.view() == DashboardPage::View::Linked; }));
}

TEST_F(Gate, DisconnectDropsTheShellWaitsForANewCodeAndTheNextReadyBuildsAFreshShell)
{
    DashboardPage& g = build();
    waitQrRequests(1);
    fake.serverEvent("authStatus", "ready");
    ASSERT_TRUE(waitFor([&] { return g.view() == DashboardPage::View::Linked; }));
    // A QPointer turns null when its object is destroyed, which lets the test see the shell go
    // without touching freed memory.
    QPointer<QWidget> first = g.homeShell();
    ASSERT_TRUE(first);

    // Must be in place before the disconnect, since that event makes the gate ask again. The new
    // size of 45 keeps this code distinct from the first one of 33.
    qr = CannedResponse::json(200, json(qrAnswer(QSize(45, 45))));
    fake.serverEvent("authStatus", "disconnect");
    EXPECT_EQ(g.view(), DashboardPage::View::Waiting);
    // No wait stands between the event and this check, so the shell has to be destroyed while the
    // event is handled, not at some later turn of the event loop.
    EXPECT_TRUE(first.isNull()) << "the shell and its tabs' state must go";
    EXPECT_EQ(g.homeShell(), nullptr);
    EXPECT_TRUE(g.standByNotice()->isVisible());
    EXPECT_FALSE(g.adminBanner()->isVisible());

    waitQrRequests(2);
    EXPECT_TRUE(waitFor([&] { return g.view() == DashboardPage::View::Linking; }));
    EXPECT_TRUE(waitFor([&] { return g.authorizationWidget()->qrCode().size() == QSize(45, 45); }));

    fake.serverEvent("authStatus", "ready");
    EXPECT_TRUE(waitFor([&] { return g.view() == DashboardPage::View::Linked; }));
    // The first "ready" built one shell and the second another; the label text below confirms that
    // the newer one is shown.
    EXPECT_EQ(homesBuilt, 2);
    ASSERT_TRUE(g.homeShell());
    EXPECT_EQ(g.homeShell()->objectName(), "home");
    EXPECT_EQ(qobject_cast<QLabel*>(g.homeShell())->text(), "home 2");
}

TEST_F(Gate, AScanBombCodeNearTheTextBoundIsRefusedWhileTheGateKeepsAnswering)
{
    // A valid progressive JPEG with 140,000 empty scans, each a pass over its megapixel: about 1.9
    // million characters of data address, under the text bound.
    const QString bomb = "data:image/jpeg;base64," + QString::fromLatin1(testutil::scanBombJpeg(1024, 140000).toBase64());
    // Staying under the text bound means the refusal must come from decoding and not from the
    // length check. The lower bound next to it confirms that the image really is as heavy as
    // intended.
    ASSERT_LT(bomb.size(), AuthorizationWidget::kMaxImageText);
    ASSERT_GT(bomb.size(), 1800000);
    qr = CannedResponse::json(200, json({{"success", true}, {"qrCode", "2@abc,def"}, {"qrCodeUrl", bomb}}));
    testutil::StallWatch stalls;
    // Started before the page is built, so that the request, the answer and the decoding all fall
    // inside the measured span.
    stalls.start();
    DashboardPage& g = build();
    waitQrRequests(1);
    ASSERT_TRUE(g.authorizationWidget() && g.authorizationWidget()->codeImage());
    // A refused image settles too, so this wait ends for either outcome; the checks below tell
    // which it was.
    ASSERT_TRUE(waitFor([&] { return g.authorizationWidget()->codeImage()->settled(); }, 30000));
    stalls.stop();
    EXPECT_LE(stalls.longestCpuMs(), testutil::scaledBound(100)) << "the UI thread was held";
    // Keeps the bound above meaningful: a watch that had counted no turns would have measured
    // nothing.
    EXPECT_GT(stalls.turns(), 0);
    EXPECT_TRUE(g.authorizationWidget()->qrCode().isNull());
    EXPECT_EQ(g.authorizationWidget()->codeImage()->text(), "The QR code could not be shown.");

    // The next code shows.
    fake.serverEvent("qrCode", qrAnswer(QSize(41, 41)));
    EXPECT_TRUE(waitFor([&] { return g.authorizationWidget()->qrCode().size() == QSize(41, 41); }));
}

TEST_F(Gate, EventsItCannotReadChangeNothingAndReadyNeedsNoCodeFirst)
{
    // The failed request leaves the gate in Waiting with no code, so an event wrongly accepted
    // below would show as a change of view or image.
    qr = CannedResponse::json(500, json({{"message", "boom"}}));
    DashboardPage& g = build();
    waitQrRequests(1);
    ASSERT_EQ(g.view(), DashboardPage::View::Waiting);

    // Each payload breaks one expectation: an unknown status word, a number or an object in place
    // of the word, a link that is not a string, a code that is absent or null, and a bare string
    // in place of the object.
    const QList<QPair<QString, QJsonValue>> ignored{
        {"authStatus", "linked"},
        {"authStatus", QJsonValue(1)},
        {"authStatus", QJsonObject{{"status", "ready"}}},
        {"qrCode", QJsonObject{{"qrCode", "x"}, {"qrCodeUrl", 5}}},
        {"qrCode", QJsonObject{{"qrCodeUrl", dataUrl(QSize(33, 33))}}},
        {"qrCode", QJsonObject{{"qrCode", QJsonValue()}, {"qrCodeUrl", dataUrl(QSize(33, 33))}}},
        {"qrCode", "data:image/png;base64,AAAA"},
    };
    for (const auto& [event, payload] : ignored) {
        fake.serverEvent(event, payload);
        EXPECT_EQ(g.view(), DashboardPage::View::Waiting) << event.toStdString();
        EXPECT_EQ(g.qrImage(), "") << event.toStdString();
    }
    // Still the one request from the start: none of the ignored events made the gate ask again.
    EXPECT_EQ(count("/instance/qrCode"), 1);

    fake.serverEvent("authStatus", "ready");
    EXPECT_TRUE(waitFor([&] { return g.view() == DashboardPage::View::Linked; }));
    EXPECT_EQ(homesBuilt, 1);
}

TEST_F(Gate, AWaitingScreenWithNothingToWaitForOffersToAskAgainOrToLogOut)
{
    // A refused request, a network failure and an answer with neither a code nor the linked state.
    const QList<CannedResponse> dead{CannedResponse::json(500, "{}"), CannedResponse::json(200, json({{"message", "Instance not found"}})),
                                     CannedResponse::json(200, "not json")};
    for (const CannedResponse& answer : dead) {
        qr = answer;
        gate.reset();
        // Without this the two requests of the previous round would still count, and
        // waitQrRequests(1) could return before the new gate had asked.
        server.requests.clear();
        DashboardPage& g = build();
        waitQrRequests(1);
        ASSERT_EQ(g.view(), DashboardPage::View::Waiting) << answer.body.toStdString();
        EXPECT_TRUE(waitFor([&] { return g.retryRow()->isVisible(); })) << answer.body.toStdString();
        EXPECT_TRUE(g.standByNotice()->isVisible());

        // The retry gets a good answer, which must be set before the click that sends the request.
        qr = CannedResponse::json(200, json(qrAnswer()));
        QTest::mouseClick(g.retryButton(), Qt::LeftButton);
        EXPECT_FALSE(g.retryRow()->isVisible()) << "hidden while asking";
        waitQrRequests(2);
        EXPECT_TRUE(waitFor([&] { return g.view() == DashboardPage::View::Linking; }));
        EXPECT_FALSE(g.retryRow()->isVisible());
        // The next round overwrites this, but after the last round it leaves a dead answer in
        // place, which the log out part below needs to reach the retry row.
        qr = answer;
    }

    // Log out instead: the record goes and the installed navigation runs.
    gate.reset();
    server.requests.clear();
    int navigations = 0;
    // The hook refers to a local counter, so it must not be called after the test body; TearDown
    // deletes the gate and then empties it.
    SharedService::setLogoutNavigation([&] { ++navigations; });
    DashboardPage& g = build();
    waitQrRequests(1);
    ASSERT_TRUE(g.retryRow()->isVisible());
    QTest::mouseClick(g.logoutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return navigations == 1; }));
    EXPECT_FALSE(stores.secrets.values.contains(SharedService::kLoginKey));
}

TEST_F(Gate, NoLoginRecordOffersTheWayOutInsteadOfWaitingForever)
{
    // Undoes the sign-in from SetUp before the gate is built, so the gate starts without a record.
    stores.secrets.values.clear();
    DashboardPage& g = build();
    // waitQrRequests is no use here, since no request is ever sent and it would run into its
    // timeout.
    ASSERT_TRUE(waitFor([&] { return g.retryRow()->isVisible(); }));
    EXPECT_TRUE(fake.joins().isEmpty());
    EXPECT_EQ(count("/instance/qrCode"), 0);
}

TEST_F(Gate, LiveEventsReachTheInboxWhileTheGateLivesAndAreDroppedAfterwards)
{
    InboxProvider& inbox = providers.inbox();
    // Loads the three rows before the gate exists, so the events below change known rows instead
    // of filling an empty list.
    testutil::await(inbox.refresh());
    ASSERT_EQ(inbox.count(), 3);

    build();
    waitQrRequests(1);
    // Without its signs this number is 971503333, Cyra's row. The message must find that row, so
    // the count stays 3, and move it from last to first.
    fake.serverEvent("message", QJsonObject{{"fromPhone", "+971-503-333"}, {"body", "Still open?"}});
    ASSERT_EQ(inbox.count(), 3);
    EXPECT_EQ(inbox.at(0).customerPhone, "971503333");
    EXPECT_EQ(inbox.at(0).lastMessage, "Still open?");
    // The row was served with 1, and this message adds one.
    EXPECT_EQ(inbox.at(0).unreadCount, 2);

    fake.serverEvent("aiSuggestionReady", QJsonObject{{"customerPhone", "971502222"}, {"text", "Yes, until 9."}});
    // With Cyra on top the order is Cyra, Amal, Badr, so index 2 is Badr. Neither the suggestion
    // nor the automatic reply moves his row.
    EXPECT_TRUE(inbox.at(2).pendingSuggestion.has_value());
    fake.serverEvent("aiAutoSent", QJsonObject{{"customerPhone", "971502222"}, {"text", "Sent by itself"}, {"sentAt", "2024-05-01T10:00:00Z"}});
    EXPECT_EQ(inbox.at(2).lastMessage, "Sent by itself");
    // The automatic reply becomes the last message and also clears the suggestion that was
    // pending.
    EXPECT_FALSE(inbox.at(2).pendingSuggestion.has_value());

    gate.reset();
    // Had this message been delivered, Badr would have moved to the top with "Hello?" as his last
    // message; the two checks below rule out both.
    fake.serverEvent("message", QJsonObject{{"fromPhone", "971502222"}, {"body", "Hello?"}});
    fake.serverEvent("authStatus", "ready");
    EXPECT_EQ(inbox.at(0).customerPhone, "971503333");
    EXPECT_EQ(inbox.at(2).lastMessage, "Sent by itself");
}

// An SVG that draws a local picture file (written for the purpose) through <image>.
QByteArray svgShowing(const QByteArray& picture)
{
    // Static so that the directory outlives the call: the returned SVG holds only the path, and
    // the picture must still be on disk when the decoder runs. Later calls overwrite the same
    // file.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("local.png"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(picture);
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="33" )"
                          R"(height="33"><image xlink:href="%1" width="33" height="33"/></svg>)")
        .arg(path)
        .toUtf8();
}

TEST(QrImage, OnlyABoundedBase64ImageDataUrlIsDecoded)
{
    const QByteArray ok = png(QSize(33, 33)).toBase64();
    struct Case {
        const char* name;
        QString text;
        bool decodes;
    };
    // Most refused cases alter one thing in an address that would otherwise decode. "Too wide" is
    // one pixel over the edge limit and only 2 high, so its area is not the reason. "Too long" has
    // as many letters as the whole bound, so the 22 characters of prefix push it over. The JPEG
    // labelled as PNG decodes, because the content decides and not the label.
    const QList<Case> cases{
        {"png data url", "data:image/png;base64," + QString::fromLatin1(ok), true},
        {"other image subtype", "data:image/x_png;base64," + QString::fromLatin1(ok), true},
        {"no prefix", QString::fromLatin1(ok), false},
        {"not an image type", "data:text/plain;base64," + QString::fromLatin1(ok), false},
        {"prefix not at the start", " data:image/png;base64," + QString::fromLatin1(ok), false},
        {"not base64", "data:image/png;base64,@@@@", false},
        {"non-ASCII inside", "data:image/png;base64," + QString::fromLatin1(ok.left(8)) + QChar(0x00E9), false},
        {"beyond Latin-1 inside", "data:image/png;base64," + QString::fromLatin1(ok.left(8)) + QChar(0x0628) + QString::fromLatin1(ok.mid(8)), false},
        {"base64 of no image", "data:image/png;base64," + QString::fromLatin1(QByteArray("hello world").toBase64()), false},
        {"empty", "", false},
        {"too wide", "data:image/png;base64," + QString::fromLatin1(png(QSize(AuthorizationWidget::kMaxImageEdge + 1, 2)).toBase64()), false},
        {"too long", "data:image/png;base64," + QString(AuthorizationWidget::kMaxImageText, QLatin1Char('A')), false},
        // The label is not believed: an SVG would draw the files its <image> names from this disk.
        {"svg labelled png", "data:image/png;base64," + QString::fromLatin1(svgShowing(png(QSize(33, 33))).toBase64()), false},
        {"svg labelled svg", "data:image/svg;base64," + QString::fromLatin1(svgShowing(png(QSize(33, 33))).toBase64()), false},
        {"jpeg labelled png", "data:image/png;base64," + QString::fromLatin1(testutil::encoded(testutil::solid(Qt::black, 33, 33), "JPEG").toBase64()), true},
    };
    for (const Case& c : cases) {
        // Decoding is asynchronous, so its result is awaited for up to 30 seconds. A null image
        // means refused, and EXPECT lets the remaining cases run after a failure, with the name
        // telling which one it was.
        EXPECT_EQ(!testutil::await(QrLinkState::decodeQrImage(c.text), 30000).isNull(), c.decodes) << c.name;
    }
}

} // namespace

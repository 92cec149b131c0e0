// The Instagram accounts page against the recording server: the session-state table, rows with and
// without a user name, the disconnect dialog's texts and the request it leads to, reconnect's note,
// the feature-off view on 404, and failed loads that say so only when nothing was shown yet.
#include "pages/v2/instagram_connect_page.h"
#include "platform/dialogs.h"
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
#include "widgets/cc_avatar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Drives the Instagram accounts page through a real window and navigator, and checks what it shows
// against what reaches a local HTTP server. The fixture's handler splits the traffic: GETs are
// answered from one queue and counted, while other requests are logged and answered from a second
// queue. A test queues the list replies through open(), which pushes the page and waits for its
// first load, then clicks buttons and waits on the counters and the page's loading or busy state
// before checking.
const QByteArray kEveryState = R"({"accounts":[
    {"id":"iga_1","igUsername":"glowsalon.dxb","igUserId":"17841400000000001"},
    {"id":"iga_2","igUsername":"glow.bridal","igUserId":"1002","tokenStatus":"challenge"},
    {"id":"iga_3","igUsername":"glow.men","igUserId":"1003","tokenStatus":"expired"},
    {"id":"iga_4","igUsername":"glow.spam","igUserId":"1004","tokenStatus":"banned"},
    {"id":"iga_5","igUsername":"glow.old","igUserId":"1005","tokenStatus":"disconnected"},
    {"id":"a/b c","igUsername":"","igUserId":17841400000000006,"tokenStatus":"rate_limited"},
    {"id":7,"igUsername":null,"igUserId":"1007","tokenStatus":"active"},
    "not an account"]})";

class Instagram : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window.resize(420, 900);
        // The first argument turns up in the request paths, as in "/api/inst-5/ig/accounts".
        stores.signIn(QStringLiteral("inst-5"), QStringLiteral("tok-5"));
        server.useAsApiBase();
        server.setHandler([this](const RecordedRequest& r) {
            if (r.method == "GET") {
                ++listsServed;
                // The last reply stays in the queue and is repeated for further loads, so a test
                // with one reply can reload freely. With no reply queued, value(0) gives a
                // default-made response instead of reading past the end.
                return lists.size() > 1 ? lists.takeFirst() : lists.value(0);
            }
            // Logged before it is answered, so a refused request is counted as well. Without a
            // queued answer it succeeds.
            deletes << r;
            return answers.isEmpty() ? CannedResponse::json(200, R"({"success":true})") : answers.takeFirst();
        });
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        // A route beneath the page, so that popping the page leaves the navigator with something
        // to show.
        nav->push(new QWidget, QStringLiteral("Settings"));
    }
    void TearDown() override
    {
        // Dialogs are top-level windows of their own, and one left open by a failed assertion
        // could be picked up by the next test's shownDialog(). topLevelWidgets() returns a list by
        // value, so deleting inside the loop does not disturb it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ModalDialog*>(w)) delete w;
        OverlayHost::of(&window)->hideCurrentSnackBar();
        WindowTest::TearDown();
    }
    InstagramConnectPage& open(QList<CannedResponse> replies)
    {
        // The replies have to be in place before the page exists, since its first load is answered
        // from them.
        lists = std::move(replies);
        page = new InstagramConnectPage;
        nav->push(page, QStringLiteral("InstagramConnect"));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a reference. After a timeout the test goes on with a page that is still loading.
        EXPECT_TRUE(testutil::waitFor([&] { return !page->isLoading(); }));
        return *page;
    }
    InstagramConnectPage& open(const QByteArray& body, int status = 200) { return open({CannedResponse::json(status, body)}); }
    // Sends a real mouse click to the button's centre, so the button must first be visible and
    // have a size; a page that was just pushed may not be laid out yet. A failed ASSERT leaves
    // only this helper, and the calling test carries on.
    static void click(QAbstractButton* button)
    {
        ASSERT_TRUE(button);
        ASSERT_TRUE(testutil::waitFor([&] { return button->isVisible() && !button->rect().isEmpty(); }));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Polls until a dialog is visible and gives null on a timeout, so callers check the result
    // before using it. If several are visible, the last one in the list wins.
    static ModalDialog* shownDialog()
    {
        ModalDialog* found = nullptr;
        testutil::waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<ModalDialog*>(w); d && d->isVisible()) found = d;
            return found != nullptr;
        });
        return found;
    }
    static QStringList texts(QWidget* dialog)
    {
        QStringList out;
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (!l->text().isEmpty()) out << l->text();
        return out;
    }
    // Empty when no bar is up, which is how the tests check that nothing was announced.
    QString snack()
    {
        auto* bar = OverlayHost::of(&window)->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    // Reads the page's tiles anew at each call, so after a reload the index refers to the new
    // list. An index past the end gives null.
    InstagramAccountTile* tile(int i) const { return page->tiles().value(i); }

    ScopedFakeStores stores;
    RecordingHttpServer server;
    QList<CannedResponse> lists;
    QList<CannedResponse> answers;
    QList<RecordedRequest> deletes;
    int listsServed = 0;
    Navigator* nav = nullptr;
    InstagramConnectPage* page = nullptr;
};

} // namespace

TEST(InstagramStates, TheTableComparesExactly)
{
    using D = InstagramConnectPage::StatusDisplay;
    // An absent status counts as connected, but an empty one does not: it falls to the default,
    // which shows the status text as it came, muted and with a reconnect. "Active" lands there
    // too, because case matters.
    const QList<QPair<std::optional<QString>, D>> cases{
        {std::nullopt, {AppColors::green, "Connected", false}},
        {QString("active"), {AppColors::green, "Connected", false}},
        {QString("challenge"), {AppColors::amber, "Action needed on Instagram — reconnect", true}},
        {QString("expired"), {AppColors::amber, "Session expired — reconnect", true}},
        {QString("banned"), {AppColors::rose, "Banned by Instagram (cannot reconnect)", false}},
        {QString("disconnected"), {AppColors::muted, "Disconnected", true}},
        {QString("Active"), {AppColors::muted, "Active", true}},
        {QString(""), {AppColors::muted, "", true}},
        {QString("rate_limited"), {AppColors::muted, "rate_limited", true}},
    };
    for (const auto& [status, shown] : cases)
        EXPECT_EQ(InstagramConnectPage::_statusDisplay(status), shown) << status.value_or("(none)").toStdString();
}

TEST_F(Instagram, ListsEveryAccountWithItsState)
{
    InstagramConnectPage& p = open(kEveryState);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].path.endsWith("/api/inst-5/ig/accounts"));
    EXPECT_EQ(p.body(), InstagramConnectPage::Body::List);
    EXPECT_TRUE(p.connectNote()->isVisible());
    // The reply holds eight entries; the bare string is skipped and the other seven become tiles.
    ASSERT_EQ(p.tiles().size(), 7);
    // An empty or null user name falls back to the user id. In the sixth account that id is a JSON
    // number, and all its 17 digits must appear, neither rounded nor in exponent form.
    const QStringList titles{"@glowsalon.dxb", "@glow.bridal", "@glow.men", "@glow.spam", "@glow.old",
                             "ID 17841400000000006", "ID 1007"};
    // Connected accounts need no reconnect and a banned one cannot have it. The unknown
    // "rate_limited" does offer it, like the other states that fall to the default.
    const QList<bool> reconnects{false, true, true, false, true, true, false};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tile(i)->title(), titles[i]);
        EXPECT_EQ(tile(i)->reconnectButton() != nullptr, reconnects[i]);
        EXPECT_TRUE(tile(i)->disconnectButton()->isEnabled());
    }
    EXPECT_EQ(tile(0)->statusText(), "Connected");
    EXPECT_EQ(tile(0)->statusColor(), AppColors::green);
    EXPECT_EQ(tile(5)->statusText(), "rate_limited");
    EXPECT_EQ(tile(5)->statusColor(), AppColors::muted);

    // Reconnect only says where accounts are connected; nothing is sent.
    click(tile(1)->reconnectButton());
    EXPECT_EQ(snack(), InstagramConnectPage::kConnectFromAppText);
    // A request that should not happen can only be ruled out after giving the event loop time to
    // send it.
    testutil::spin(20);
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(Instagram, DisconnectAsksFirstThenSendsTheEncodedIdAndReloads)
{
    // The first reply fills the page and the second, with a single account left, answers the
    // reload after the deletion.
    InstagramConnectPage& p = open({CannedResponse::json(200, kEveryState),
                                    CannedResponse::json(200, R"({"accounts":[{"id":"iga_1","igUsername":"glowsalon.dxb"}]})")});

    // With a user name; cancelling sends nothing and leaves the controls enabled.
    click(tile(3)->disconnectButton());  // banned: no reconnect, but it can be disconnected
    ModalDialog* dialog = shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(texts(dialog).contains("Disconnect Instagram"));
    EXPECT_TRUE(texts(dialog).contains("Disconnect @glow.spam? Its inbox stops syncing and the stored session is wiped. "
                                       "Your message history is kept. You can reconnect later."));
    click(dialog->findChild<QAbstractButton*>("cancelButton"));
    // Deferred deletions already posted, such as one for the closed dialog, are carried out here,
    // so the next dialog is looked for without the old one around.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testutil::spin(20);
    EXPECT_TRUE(deletes.isEmpty());
    EXPECT_FALSE(p.isBusy());
    EXPECT_TRUE(tile(3)->disconnectButton()->isEnabled());

    // An empty user name is no user name: the text without "@".
    click(tile(5)->disconnectButton());
    dialog = shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(texts(dialog).contains("Disconnect this Instagram account? Its inbox stops syncing and the stored "
                                       "session is wiped. Your message history is kept."));
    QAbstractButton* confirm = dialog->findChild<QAbstractButton*>("confirmButton");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Disconnect");
    click(confirm);
    // open() accounts for the first list request, so a count of 2 means that the page asked again
    // after the deletion.
    ASSERT_TRUE(testutil::waitFor([&] { return listsServed == 2 && !p.isLoading(); }));
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes[0].method, "DELETE");
    // The id is "a/b c". Its slash must travel as %2F, or the server would see two path segments,
    // and its space as %20.
    EXPECT_EQ(deletes[0].path, "/api/inst-5/ig/accounts/a%2Fb%20c");
    EXPECT_EQ(deletes[0].body, "");
    EXPECT_EQ(snack(), "Instagram disconnected.");
    ASSERT_EQ(p.tiles().size(), 1);
    EXPECT_EQ(tile(0)->title(), "@glowsalon.dxb");
}

TEST_F(Instagram, UserNamesAreShownWithoutTheirControlCharacters)
{
    // A right-to-left override makes "gnp.olleh" read as "@hello.png" and leaves the avatar blank;
    // a name of controls alone is no name.
    open(QByteArray(R"({"accounts":[
        {"id":"a","igUsername":"\u202Egnp.olleh","igUserId":"1"},
        {"id":"b","igUsername":"glow\n\u2066salon","igUserId":"2"},
        {"id":"c","igUsername":"\u202E\u2069","igUserId":"3"}]})"));
    ASSERT_EQ(page->tiles().size(), 3);
    // The newline and the isolate mark next to it collapse into one space in "glow salon", while a
    // leading override vanishes without leaving a space.
    const QStringList titles{"@gnp.olleh", "@glow salon", "ID 3"};
    // "GS" shows that the cleaned name counts as two words for the avatar. The third row has no
    // usable name, so its avatar goes by the user id, 3.
    const QStringList letters{"G", "GS", "3"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tile(i)->title(), titles[i]);
        auto* avatar = tile(i)->findChild<CCAvatar*>();
        ASSERT_TRUE(avatar);
        EXPECT_EQ(CCAvatar::_initials(avatar->options().name), letters[i]);
    }
    click(tile(0)->disconnectButton());
    ModalDialog* dialog = shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(texts(dialog).contains("Disconnect @gnp.olleh? Its inbox stops syncing and the stored session is "
                                       "wiped. Your message history is kept. You can reconnect later."));
    click(dialog->findChild<QAbstractButton*>("cancelButton"));
}

TEST_F(Instagram, AFailedDisconnectSaysSoAndKeepsTheList)
{
    InstagramConnectPage& p = open(kEveryState);
    // Takes the place of the default success for the one DELETE that follows.
    answers = {CannedResponse::json(500, R"({"message":"Backend exploded"})")};
    click(tile(0)->disconnectButton());
    ModalDialog* dialog = shownDialog();
    ASSERT_TRUE(dialog);
    click(dialog->findChild<QAbstractButton*>("confirmButton"));
    // Not being busy is also true before the request starts, so the logged request has to be
    // awaited along with it.
    ASSERT_TRUE(testutil::waitFor([&] { return deletes.size() == 1 && !p.isBusy(); }));
    EXPECT_EQ(snack(), "Could not disconnect. Please try again.");  // not the backend's words
    // Still the one load from open(): a failed disconnect does not fetch the list again.
    EXPECT_EQ(listsServed, 1);
    EXPECT_EQ(p.tiles().size(), 7);
    EXPECT_TRUE(tile(0)->disconnectButton()->isEnabled());
}

TEST_F(Instagram, FeatureOffAndFailedLoads)
{
    // 404: the feature-off panel alone, without the connecting note.
    InstagramConnectPage& off = open(R"({"message":"Not found"})", 404);
    EXPECT_EQ(off.body(), InstagramConnectPage::Body::FeatureOff);
    EXPECT_FALSE(off.connectNote()->isVisible());
    EXPECT_EQ(snack(), "");
    nav->pop();
    // Starts the count afresh for the second page, whose four queued replies are then numbered 1
    // to 4 below.
    listsServed = 0;

    // A failed first load says so; a pull that succeeds shows the list; a later failure (a reply that
    // cannot be read) keeps it.
    InstagramConnectPage& p = open({CannedResponse::json(500, R"({"message":"Try later"})"),
                                    CannedResponse::json(200, kEveryState),
                                    CannedResponse::json(200, R"({"accounts":[{"id":"a","n":1e400}]})"),
                                    CannedResponse::json(200, R"({"accounts":[]})")});
    EXPECT_EQ(p.body(), InstagramConnectPage::Body::LoadFailed);
    EXPECT_FALSE(p.connectNote()->isVisible());
    EXPECT_EQ(snack(), "Try later");
    // Cleared so that the empty snack() further down proves that the later failure raised no bar
    // of its own.
    OverlayHost::of(&window)->hideCurrentSnackBar();
    // The card's "Try again" stays after the bar and loads as a pull does.
    auto* retry = p.findChild<QAbstractButton*>(QStringLiteral("retryButton"));
    ASSERT_TRUE(retry && retry->isVisible());
    retry->click();
    ASSERT_TRUE(testutil::waitFor([&] { return listsServed == 2 && !p.isLoading(); }));
    EXPECT_EQ(p.body(), InstagramConnectPage::Body::List);
    // Takes the third reply, where 1e400 is beyond the range of a double (about 1.8e308). The
    // whole reply counts as unreadable, so the seven tiles stay.
    testutil::await(p.reload());
    EXPECT_EQ(p.body(), InstagramConnectPage::Body::List);
    EXPECT_EQ(p.tiles().size(), 7);
    EXPECT_EQ(snack(), "");
    // The fourth request, after the first load, the retry and the reload. Its empty account list
    // is a successful answer, so it does replace the tiles, and the connecting note shows again.
    p.pullToRefresh()->refresh();
    ASSERT_TRUE(testutil::waitFor([&] { return listsServed == 4 && !p.isLoading(); }));
    EXPECT_EQ(p.body(), InstagramConnectPage::Body::Empty);
    EXPECT_TRUE(p.connectNote()->isVisible());
}

TEST_F(Instagram, Screenshots)
{
    const auto shot = [&](const QString& name, const QByteArray& body, int status) {
        // A single reply, so a further load while the picture is taken gets the same answer.
        lists = {CannedResponse::json(status, body)};
        const QString file = screenshots::capture(name, QSize(440, 900), [&]() -> QWidget* {
            auto* p = new InstagramConnectPage;
            p->setFixedSize(392, 852);
            // The page is handed over only once loaded; otherwise the picture could catch it in
            // its loading state.
            testutil::waitFor([&] { return !p->isLoading(); });
            return p;
        });
        EXPECT_FALSE(file.isEmpty());
    };
    shot(QStringLiteral("InstagramConnectPage"), kEveryState, 200);
    shot(QStringLiteral("InstagramConnectPageFeatureOff"), "{}", 404);
}

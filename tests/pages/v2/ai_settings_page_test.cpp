// The AI switches against the recording server: every body in order, the knowledge gate, the
// consent dialog and the confirmation sheet, refused and failed saves and loads, and the inbox
// following every adopted set of switches.
#include "pages/v2/ai_settings_page.h"
#include "pages/v2/pushed_screen.h"
#include "platform/bottom_sheet.h"
#include "platform/dialogs.h"
#include "platform/modal_barrier.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "provider/inbox_provider.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/qt_printers.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "support/widget_probes.h"
#include "theme/command_center_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Drives the AI settings page inside a real window against a scripted local HTTP server and checks
// three things together: what the rows show, what body is sent, and what InboxProvider ends up
// holding. A test opens the page on a profile reply, queues answers for the coming saves, taps a
// row and waits until the save has settled. State moves only with an adopted reply, so a check
// made right after a tap still sees the old switches. Queued answers are used in the order they
// were added, so each must be queued before the tap that consumes it.
const QByteArray kAvailable = R"("ai":{"enabled":true,"autoReplyEnabled":false,"autoReplyAvailable":true})";

// Fixture holding the window, the scripted server and the inbox the page reports to. Its helpers
// share that state: open() sets the load reply, answer() queues save replies, and settle() waits
// for their effect.
class AiSettings : public WindowTest {
protected:
    // The base SetUp runs first because the lines after it use the window. Signing in supplies the
    // instance id that the first test finds again in the request path.
    void SetUp() override
    {
        WindowTest::SetUp();
        window.resize(420, 760);
        stores.signIn(QStringLiteral("inst-9"), QStringLiteral("tok-9"));
        server.useAsApiBase();
        // A GET receives the current profile however often it is asked for. Any other method
        // counts as a save: its body is recorded and it takes the oldest queued answer. With
        // nothing queued it gets 200 and an empty object, which the page does not adopt because it
        // carries no switches.
        server.setHandler([this](const RecordedRequest& r) {
            if (r.method == "GET") return profile;
            saves << r.body;
            return answers.isEmpty() ? CannedResponse::json(200, "{}") : answers.takeFirst();
        });
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        // A blank screen goes in first, so the settings page is pushed on top of something and the
        // tests that call nav->pop() have a screen to go back to.
        nav->push(new QWidget, QStringLiteral("Settings"));
    }
    void TearDown() override
    {
        // Consent dialogs are top-level windows, and some tests end with one still open. Left
        // alone, it could be found by consentDialog() in the next test. topLevelWidgets() returns
        // a list by value, so deleting while looping over it does not disturb the loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ModalDialog*>(w)) delete w;
        WindowTest::TearDown();
    }
    // Opens the page on a profile reply and waits for its first load.
    AiSettingsPage& open(const QByteArray& body, int status = 200)
    {
        // The reply must be in place before the page exists, as the page loads by itself. A page
        // opened later replaces the pointer in `page`. The wait uses EXPECT because gtest's ASSERT
        // macros cannot be used in a function that returns a value.
        profile = CannedResponse::json(status, body);
        page = new AiSettingsPage(&inbox);
        nav->push(page, QStringLiteral("AiSettings"));
        EXPECT_TRUE(testutil::waitFor([&] { return !page->isLoading(); }));
        return *page;
    }
    // Sends a real mouse click to the middle of the widget, so a disabled button ignores it just
    // as it would for a user. A null widget fails the test here before it is dereferenced.
    static void click(QWidget* w)
    {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Taps a row's switch and, when a save follows, waits for its answer.
    void tap(AiSwitchRow* row) { click(row->switchButton()); }
    // Both conditions are needed. The server records a body before the page has handled the
    // answer, so the count alone would be reached too early, and isSaving() alone would also hold
    // if no save had begun. `saveCount` is the total since the test began, not the number of new
    // saves.
    void settle(int saveCount)
    {
        ASSERT_TRUE(testutil::waitFor([&] { return saves.size() >= saveCount && !page->isSaving(); })) << saveCount;
    }
    // Polls the top-level windows, since the dialog is not a child of the test window, and returns
    // null when none appears in time. A test that expects no dialog therefore waits out the whole
    // timeout, which also gives a late dialog the chance to show up.
    static ModalDialog* consentDialog()
    {
        ModalDialog* found = nullptr;
        testutil::waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<ModalDialog*>(w); d && d->objectName() == "autoReplyConsentDialog" && d->isVisible())
                    found = d;
            return found != nullptr;
        }, 2000);
        return found;
    }
    // The confirmation sheet lives inside the window, unlike the consent dialog, so a child search
    // finds it. Null means that no sheet is there.
    BottomSheet* sheet() const { return window.findChild<BottomSheet*>(); }
    // Text of the snack bar on show, or an empty string when there is none, so a comparison fails
    // cleanly instead of following a null pointer.
    QString snack()
    {
        SnackBarWidget* bar = OverlayHost::of(&window)->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    void answer(const QByteArray& body, int status = 200) { answers << CannedResponse::json(status, body); }

    ScopedFakeStores stores;
    RecordingHttpServer server;
    // Reply to each GET until it is replaced. A retry test must assign the new reply before it
    // clicks, or the second load gets the failure again.
    CannedResponse profile;
    QList<CannedResponse> answers;
    // Raw bodies of the non-GET requests in order of arrival. They are compared byte for byte, so
    // the order of the JSON keys counts too.
    QList<QByteArray> saves;
    // Handed to the page by pointer. Tests read the adopted switches back from here to see what
    // the rest of the app would see.
    InboxProvider inbox;
    Navigator* nav = nullptr;
    AiSettingsPage* page = nullptr;
};

} // namespace

// The counts sit on both sides of each step: 9 is still Basic and 10 is Good, 19 is still Good and
// 20 is Excellent. The text comes from a static function, so no page or server is needed.
TEST(AiSettingsReadiness, LevelsByActiveCount)
{
    const QList<QPair<int, QString>> cases{{3, "Knowledge Base: 3 items · Basic"}, {9, "Knowledge Base: 9 items · Basic"},
                                           {10, "Knowledge Base: 10 items · Good"}, {19, "Knowledge Base: 19 items · Good"},
                                           {20, "Knowledge Base: 20 items · Excellent"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(AiSettingsPage::readinessText(n), text) << n;
}

// One long walk through five saves, each starting from the state the previous reply left behind,
// so the steps cannot be reordered. The path is assistant off, assistant on, auto-reply on with
// consent, auto-reply off, and auto-reply on again with the short sheet.
TEST_F(AiSettings, EveryChangeIsOnePartialSaveAndTheInboxFollows)
{
    // kAvailable is a JSON member without the braces around it, so each use adds them and can
    // append more members such as the profile or the knowledge count.
    AiSettingsPage& p = open("{" + kAvailable + R"(,"profile":{"name":"Salon"},"kb":{"activeCount":12}})");
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].path.endsWith("/api/inst-9/company-profile"));
    EXPECT_TRUE(inbox.ai().autoReplyAvailable);  // the loaded switches reach the inbox
    // `on` and `active` are separate: the switch is off but can be tapped, because the assistant
    // is enabled and auto-reply is available.
    EXPECT_FALSE(p.autoReplyRow()->state().on);
    EXPECT_TRUE(p.autoReplyRow()->state().active);

    // AI Assistant off: auto-reply reads as waiting for it, even though the backend keeps it on.
    answer(R"({"ai":{"enabled":false,"autoReplyEnabled":true,"autoReplyAvailable":true}})");
    tap(p.aiRow());
    settle(1);
    EXPECT_FALSE(p.aiRow()->state().on);
    EXPECT_FALSE(inbox.ai().enabled);
    EXPECT_FALSE(p.autoReplyRow()->state().active);
    EXPECT_FALSE(p.autoReplyRow()->state().on);
    EXPECT_EQ(p.autoReplyRow()->state().subtitle, "Turn on AI Assistant first.");
    EXPECT_EQ(p.autoReplyRow()->opacity(), 0.55);
    tap(p.autoReplyRow());  // an inactive row sends nothing
    // Nothing can be awaited when no request is expected, so the test lets the event loop run for
    // a moment. A save sent by mistake would then have arrived and raised the count above 1.
    testutil::spin(50);
    EXPECT_EQ(saves.size(), 1);

    answer("{" + kAvailable + "}");
    tap(p.aiRow());
    settle(2);
    EXPECT_TRUE(inbox.ai().enabled);

    // First time: the consent, then the acknowledged save; the reply brings the acknowledgement.
    answer(R"({"ai":{"enabled":true,"autoReplyEnabled":true,"autoReplyAvailable":true},
              "profile":{"autoReplyAcknowledgedAt":"2026-12-15T10:00:00.000Z"}})");
    tap(p.autoReplyRow());
    ModalDialog* consent = consentDialog();
    ASSERT_TRUE(consent);
    EXPECT_EQ(consent->findChild<QLabel*>("readinessBadgeText")->text(), "Knowledge Base: 12 items · Good");
    EXPECT_FALSE(p.autoReplyRow()->state().on);  // nothing flips ahead of the backend
    // The box has to be ticked first, as the enable button stays disabled until then and would
    // swallow the click.
    click(consent->findChild<QAbstractButton*>("consentBox"));
    click(consent->findChild<QPushButton*>("enableAutoReplyButton"));
    settle(3);
    EXPECT_TRUE(p.autoReplyRow()->state().on);
    EXPECT_TRUE(inbox.ai().autoReplyEnabled);
    ASSERT_TRUE(p.autoReplyAcknowledgedAt().has_value());

    // Off never asks; a reply without a profile keeps the stored acknowledgement.
    answer("{" + kAvailable + "}");
    tap(p.autoReplyRow());
    settle(4);
    EXPECT_FALSE(inbox.ai().autoReplyEnabled);
    EXPECT_TRUE(p.autoReplyAcknowledgedAt().has_value());

    // On again: the short confirmation sheet, and no acknowledgement sent.
    answer(R"({"ai":{"enabled":true,"autoReplyEnabled":true,"autoReplyAvailable":true}})");
    tap(p.autoReplyRow());
    ASSERT_TRUE(testutil::waitFor([&] { return sheet() != nullptr; }));
    // The sheet must come instead of the long dialog, not along with it. The acknowledgement
    // stored by the third save is what selects the sheet.
    EXPECT_FALSE(consentDialog());
    click(sheet()->findChild<QAbstractButton*>("turnOnButton"));
    settle(5);

    // Each body names just the switch that changed. The acknowledgement goes out once, with the
    // third save, although auto-reply is turned on twice.
    const QList<QByteArray> expected{R"({"aiEnabled":false})", R"({"aiEnabled":true})",
                                     R"({"autoReplyEnabled":true,"acknowledgeAutoReply":true})",
                                     R"({"autoReplyEnabled":false})", R"({"autoReplyEnabled":true})"};
    EXPECT_EQ(saves, expected);
    // mid(1) skips the initial load. The remaining requests must be PUT, so a save that triggered
    // a reload would fail here as well.
    for (const RecordedRequest& r : server.requests.mid(1)) EXPECT_EQ(r.method, "PUT");
    EXPECT_TRUE(inbox.ai().autoReplyEnabled);
}

// The gate acts before any dialog or request: below three active items the tap ends in a snack
// bar. The first part tries two refused counts on fresh pages, the second takes the lowest count
// that passes.
TEST_F(AiSettings, TheKnowledgeGateRefusesBelowThreeActiveItems)
{
    // Zero has a wording of its own. 2.9 shows that a fraction is not rounded up to 3: it is
    // refused with the text that names the minimum.
    const QList<QPair<QByteArray, QString>> refusals{
        {"0", "Please add Knowledge Base content before enabling Auto Reply."},
        {"2.9", "At least 3 active Knowledge Base items are required before enabling Auto Reply."},
    };
    for (const auto& refusal : refusals) {
        const QByteArray& count = refusal.first;
        const QString& text = refusal.second;
        // The count is spliced in without quotes, so the server sends a JSON number, for example
        // "activeCount":2.9.
        AiSettingsPage& p = open("{" + kAvailable + R"(,"kb":{"activeCount":)" + count + "}}");
        tap(p.autoReplyRow());
        ASSERT_TRUE(testutil::waitFor([&] { return snack() == text; })) << count.constData();
        EXPECT_FALSE(consentDialog());
        nav->pop();
    }
    EXPECT_TRUE(saves.isEmpty());

    // Three pass, and the dialog says how ready the knowledge base is.
    AiSettingsPage& three = open("{" + kAvailable + R"(,"kb":{"activeCount":3}})");
    tap(three.autoReplyRow());
    ModalDialog* consent = consentDialog();
    ASSERT_TRUE(consent);
    EXPECT_EQ(consent->findChild<QLabel*>("readinessBadgeText")->text(), "Knowledge Base: 3 items · Basic");
    // Cancelling after the gate has been passed must leave no trace: no request, and the switch
    // still off.
    click(consent->findChild<QPushButton*>("consentCancelButton"));
    testutil::spin(50);
    EXPECT_TRUE(saves.isEmpty());
    EXPECT_FALSE(three.autoReplyRow()->state().on);
}

// A quoted "7" is not a number and "yesterday" is not a timestamp, so both read as unknown. An
// unknown count passes the gate, unlike a count of 0, and an unreadable acknowledgement counts as
// none, so the full consent appears.
TEST_F(AiSettings, UnknownCountAndUnreadableAcknowledgementAskForConsentWithoutABadge)
{
    AiSettingsPage& p = open("{" + kAvailable + R"(,"kb":{"activeCount":"7"},"profile":{"autoReplyAcknowledgedAt":"yesterday"}})");
    EXPECT_FALSE(p.activeCount().has_value());
    EXPECT_FALSE(p.autoReplyAcknowledgedAt().has_value());
    tap(p.autoReplyRow());
    ModalDialog* consent = consentDialog();
    ASSERT_TRUE(consent);
    // With no count there is nothing to rate, so the badge must not exist at all. A hidden badge
    // would still be found and fail this.
    EXPECT_FALSE(consent->findChild<QWidget*>("readinessBadge"));
}

TEST_F(AiSettings, TheConsentDialogIsClosedOnlyByItsButtonsAndEnablesOnlyWhenTicked)
{
    AiSettingsPage& p = open("{" + kAvailable + R"(,"kb":{"activeCount":25}})");
    tap(p.autoReplyRow());
    ModalDialog* consent = consentDialog();
    ASSERT_TRUE(consent);
    // The dialog may be destroyed once it closes. The guarded pointer turns null in that case, so
    // the later checks do not read a dead object.
    QPointer<ModalDialog> alive(consent);

    // Clicks near the corner of the barrier and presses Escape, two usual ways to dismiss a
    // dialog. Neither may close this one, as consent needs an explicit answer.
    QTest::mouseClick(consent->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(consent, Qt::Key_Escape);
    testutil::spin(50);
    ASSERT_TRUE(alive && alive->isVisible());

    auto* enable = consent->findChild<QPushButton*>("enableAutoReplyButton");
    auto* box = consent->findChild<QAbstractButton*>("consentBox");
    auto* text = consent->findChild<QAbstractButton*>("consentText");
    EXPECT_FALSE(enable->isEnabled());
    // The sentence beside the box toggles it too, and the button follows the box in both
    // directions.
    click(text);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(enable->isEnabled());
    click(text);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(enable->isEnabled());
    // The box is unticked again at this point, so the click lands on a disabled button and the
    // dialog must stay open.
    click(enable);
    testutil::spin(30);
    EXPECT_TRUE(alive && alive->isVisible());
    // Leaves the box ticked on purpose for the rest of the test: Cancel must send nothing even
    // when consent could have been given.
    click(box);
    EXPECT_TRUE(enable->isEnabled());

    QDir().mkpath(screenshots::outputDir());
    consent->grab().save(screenshots::outputDir() + "/AiSettingsConsentDialog.png");

    click(consent->findChild<QPushButton*>("consentCancelButton"));
    ASSERT_TRUE(testutil::waitFor([&] { return alive.isNull() || !alive->isVisible(); }));
    testutil::spin(30);
    EXPECT_TRUE(saves.isEmpty());
}

// Reopens the dialog on one page at three window heights, the last lower than the page fixture's
// usual 760. The theme is applied first because its fonts and spacing decide how much room the
// dialog needs.
TEST_F(AiSettings, TheConsentLineAndItsButtonsStayInViewWhateverTheWindowsHeight)
{
    CommandCenterTheme::apply(*qApp);
    AiSettingsPage& p = open("{" + kAvailable + R"(,"kb":{"activeCount":12}})");
    for (int height : {800, 600, 420}) {
        SCOPED_TRACE(height);
        window.resize(1280, height);
        // Each round ends with Cancel, so no acknowledgement is ever stored and the same tap
        // brings up the full consent again.
        tap(p.autoReplyRow());
        ModalDialog* consent = consentDialog();
        ASSERT_TRUE(consent);
        EXPECT_LE(consent->height(), height);
        for (const char* name : {"consentBox", "consentText", "enableAutoReplyButton", "consentCancelButton"}) {
            auto* control = consent->findChild<QWidget*>(name);
            ASSERT_TRUE(control) << name;
            // shownRect() gives the part of the control that can be seen within the dialog. If a
            // scroll area or an edge cuts it, that part is smaller than the control itself and the
            // sizes differ.
            EXPECT_EQ(testutil::shownRect(control, consent).size(), control->size()) << name << " is cut";
            EXPECT_TRUE(consent->rect().contains(testutil::shownRect(control, consent))) << name;
        }
        QDir().mkpath(screenshots::outputDir());
        consent->grab().save(screenshots::outputDir() + QStringLiteral("/AiSettingsConsentDialogIn%1.png").arg(height));
        click(consent->findChild<QPushButton*>("consentCancelButton"));
        QPointer<ModalDialog> alive(consent);
        ASSERT_TRUE(testutil::waitFor([&] { return alive.isNull() || !alive->isVisible(); }));
    }
}

// The profile starts with an acknowledgement so that the end of the test can show it survived the
// four refused replies.
TEST_F(AiSettings, RefusedSavesSayWhyAndChangeNothing)
{
    AiSettingsPage& p = open("{" + kAvailable + R"(,"profile":{"autoReplyAcknowledgedAt":"2026-01-02T03:04:05Z"}})");
    struct Case {
        int status;
        QByteArray body;
        QString snack;
    };
    // Two replies fail by status and two are 200 without a usable `ai` object: one has a string
    // there, the other lacks it. In both groups the server's `message` is shown when there is one,
    // otherwise the page's own text; `error` is not used as a message.
    const QList<Case> cases{
        {403, R"({"message":"Auto-reply is not in your plan"})", "Auto-reply is not in your plan"},
        {500, R"({"error":"boom"})", "Could not save the setting"},
        {200, R"({"message":"Saved","ai":"on"})", "Saved"},
        {200, R"({"profile":{}})", "Could not save the setting"},
    };
    for (const Case& c : cases) {
        answer(c.body, c.status);
        const int before = int(saves.size());
        tap(p.aiRow());
        // The answer needs the event loop, which has not run since the click, so the save is still
        // under way and the next tap meets a busy page.
        ASSERT_TRUE(p.isSaving());
        tap(p.aiRow());  // refused while the first save runs
        settle(before + 1);
        EXPECT_EQ(saves.size(), before + 1);
        EXPECT_EQ(snack(), c.snack) << c.body.constData();
        EXPECT_TRUE(p.aiRow()->state().on);
        EXPECT_TRUE(inbox.ai().enabled);
    }
    // A reply refused as a whole never touches the stored acknowledgement either.
    EXPECT_TRUE(p.autoReplyAcknowledgedAt().has_value());
}

TEST_F(AiSettings, AFailedLoadSaysSoAndOffersARetry)
{
    // The inbox starts with all three switches on, so a failed load that wrote defaults into it
    // would show up in the comparison below.
    inbox.setInstanceAiLocally({true, true, true});
    AiSettingsPage& p = open(R"({"message":"Backend down"})", 503);
    for (AiSwitchRow* row : {p.aiRow(), p.autoReplyRow()}) {
        EXPECT_FALSE(row->state().active) << row->title().toStdString();
        EXPECT_TRUE(row->state().tag.isEmpty());
    }
    // After a failed load the rows keep their plain descriptions. Nothing is known about the
    // switches, so neither the "turn on first" nor the paused text would be justified.
    EXPECT_EQ(p.aiRow()->state().subtitle, "Drafts replies from your Knowledge Base for you to review.");
    EXPECT_EQ(p.autoReplyRow()->state().subtitle, "Threads you set to Auto send automatically when the AI is confident.");
    EXPECT_EQ(snack(), "Backend down");
    EXPECT_EQ(inbox.ai(), (InstanceAiState{true, true, true}));
    tap(p.aiRow());
    testutil::spin(50);
    EXPECT_TRUE(saves.isEmpty());

    // This must be set before Retry is clicked. The reply leaves out autoReplyEnabled and says
    // auto-reply is not available.
    profile = CannedResponse::json(200, R"({"ai":{"enabled":true,"autoReplyAvailable":false}})");
    SnackBarWidget* bar = OverlayHost::of(&window)->currentSnackBar();
    ASSERT_TRUE(bar && bar->actionButton());
    EXPECT_EQ(bar->actionButton()->text(), "Retry");
    click(bar->actionButton());
    // Two requests are the first load and the retry. The tap in between sent nothing, or the count
    // would be off.
    ASSERT_TRUE(testutil::waitFor([&] { return server.requests.size() == 2 && !p.isLoading(); }));
    EXPECT_FALSE(p.loadFailed());
    EXPECT_TRUE(p.aiRow()->state().active);
    // Not available: paused, whatever else the switches say.
    EXPECT_EQ(p.autoReplyRow()->state().tag, "PAUSED");
    EXPECT_EQ(p.autoReplyRow()->state().subtitle, "Temporarily unavailable — managed by Morvik.");
    EXPECT_FALSE(p.autoReplyRow()->state().active);
    EXPECT_FALSE(inbox.ai().autoReplyAvailable);
}

TEST_F(AiSettings, AfterAFailedLoadThePageSaysWhyAndTriesAgainWithoutTheSnackBar)
{
    CommandCenterTheme::apply(*qApp);
    AiSettingsPage& p = open(R"({"message":"Backend down"})", 503);
    ASSERT_TRUE(p.failureView());
    // Shown in place of the dimmed rows, and still there once the snack bar has gone.
    OverlayHost::of(&window)->hideCurrentSnackBar();
    EXPECT_TRUE(p.failureView()->isVisible());
    EXPECT_FALSE(p.aiRow()->isVisible());
    EXPECT_EQ(p.failureView()->text(), "Backend down");
    EXPECT_EQ(p.failureView()->retryButton()->text(), "Try again");
    QDir().mkpath(screenshots::outputDir());
    window.grab().save(screenshots::outputDir() + "/AiSettingsLoadFailed.png");

    profile = CannedResponse::json(200, R"({"ai":{"enabled":true,"autoReplyEnabled":false,"autoReplyAvailable":true}})");
    click(p.failureView()->retryButton());
    ASSERT_TRUE(testutil::waitFor([&] { return server.requests.size() == 2 && !p.isLoading(); }));
    EXPECT_FALSE(p.loadFailed());
    // The failure view is hidden rather than destroyed after a good load, so the pointer can still
    // be asked.
    EXPECT_FALSE(p.failureView()->isVisible());
    EXPECT_TRUE(p.aiRow()->isVisible());
    EXPECT_TRUE(p.aiRow()->state().active);
}

TEST_F(AiSettings, ALoadWithoutAMessageUsesThePageText)
{
    open("not json", 500);
    EXPECT_EQ(snack(), "Could not load AI settings");
}

// An accepted reply that cannot be read is a failed load: no switch reads as off, none saves.
TEST_F(AiSettings, AnUnreadableLoadIsAFailureAndSavesNothing)
{
    // The status is 200 and the `ai` part is readable, but 1e400 is beyond the range of a double.
    // The reply is refused as a whole, so the good switch values are not adopted either.
    AiSettingsPage& p = open(R"({"ai":{"enabled":true},"kb":{"activeCount":1e400}})");
    EXPECT_TRUE(p.loadFailed());
    EXPECT_EQ(snack(), "Could not load AI settings");
    OverlayHost::of(&window)->hideCurrentSnackBar();
    tap(p.aiRow());
    testutil::spin(50);
    EXPECT_TRUE(saves.isEmpty());

    // A reply without `kb` loads normally: a missing count is acceptable where an unreadable one
    // is not.
    profile = CannedResponse::json(200, R"({"ai":{"enabled":true}})");
    click(p.failureView()->retryButton());
    ASSERT_TRUE(testutil::waitFor([&] { return server.requests.size() == 2 && !p.isLoading(); }));
    EXPECT_FALSE(p.loadFailed());
    EXPECT_TRUE(p.aiRow()->state().active);
}

// Produces two pictures for a person to look at; apart from the checks inside open() nothing is
// compared. The short spins let layout and painting finish before each grab.
TEST_F(AiSettings, Screenshots)
{
    QDir().mkpath(screenshots::outputDir());
    open(R"({"ai":{"enabled":true,"autoReplyEnabled":true,"autoReplyAvailable":true},"kb":{"activeCount":12}})");
    testutil::spin(80);
    window.grab().save(screenshots::outputDir() + "/AiSettingsAutoReplyOn.png");
    nav->pop();
    open(R"({"ai":{"enabled":false,"autoReplyEnabled":false,"autoReplyAvailable":false}})");
    testutil::spin(80);
    window.grab().save(screenshots::outputDir() + "/AiSettingsAssistantOffPaused.png");
}

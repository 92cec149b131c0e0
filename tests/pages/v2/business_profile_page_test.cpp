// The business profile against the recording server: the form filled from a profile with fallback
// values and repeated days, the whole body in its key order, time chips with the scripted picker,
// the guard that sends no save after a failed load, and refused saves.
#include "pages/v2/business_profile_page.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "platform/app_config.h"
#include "support/await.h"
#include "support/fake_pickers.h"
#include "support/fake_stores.h"
#include "support/qt_printers.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_drop_down.h"
#include "widgets/cc_segmented_control.h"
#include "widgets/cc_switch.h"
#include "widgets/cc_text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using Field = BusinessProfilePage::Field;

// Each oddity here feeds a check below: "Salon" differs from a known key only by case, day 2 comes
// twice, day 7 lies outside 0 to 6, one entry of the hours is a bare string, and Friday's times
// cannot be read as HH:mm. Changing a value means changing the expected form and the expected body
// too.
const QByteArray kStored = R"({"profile":{"instanceId":"inst-7","businessName":"Glow","industry":"Salon",
    "languageDefault":"fr","timezone":"Asia/Dubai","city":"Dubai","autoReplyAcknowledgedAt":"2026-01-01T00:00:00Z",
    "workingHours":[{"day":1,"isOpen":true},{"day":2,"isOpen":true,"open":"08:00","close":"12:00"},
                    {"day":7,"isOpen":true,"open":"01:00"},"x",{"day":2,"isOpen":true,"open":"13:00","close":"20:00"},
                    {"day":5,"isOpen":false,"open":"7","close":"x:y"}],
    "socialLinks":[3,"","x"]},"ai":{"enabled":true},"kb":{"activeCount":4}})";

// The server's handler plays the backend from three lists: a GET is answered from loads, while any
// other request has its body kept in saves and is answered from answers. A test scripts the lists
// first, then drives the page and reads saves.
class BusinessProfile : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window.resize(420, 900);
        // The instance id signed in here is the one that appears in the path of the save,
        // /api/inst-7/company-profile.
        stores.signIn(QStringLiteral("inst-7"), QStringLiteral("tok-7"));
        server.useAsApiBase();
        server.setHandler([this](const RecordedRequest& r) {
            // The last reply is left in the list, so a single scripted reply answers however many
            // loads follow. With two, the first load takes the first and later ones get the
            // second.
            if (r.method == "GET") return loads.size() > 1 ? loads.takeFirst() : loads.value(0);
            saves << r.body;
            return answers.isEmpty() ? CannedResponse::json(200, R"({"message":"Profile saved"})") : answers.takeFirst();
        });
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        // A page below the profile gives the navigator something to return to when a test pops the
        // profile.
        nav->push(new QWidget, QStringLiteral("Settings"));
    }
    BusinessProfilePage& open(QList<CannedResponse> replies)
    {
        // The replies are in place before the page exists, so its first request cannot find an old
        // script.
        loads = std::move(replies);
        page = new BusinessProfilePage;
        nav->push(page, QStringLiteral("BusinessProfile"));
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function must return a page.
        EXPECT_TRUE(testutil::waitFor([&] { return !page->isLoading(); }));
        return *page;
    }
    BusinessProfilePage& open(const QByteArray& body, int status = 200) { return open({CannedResponse::json(status, body)}); }
    static void click(QWidget* w)
    {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // `expected` is the total number of bodies in saves, not the number this call adds: a second
    // save in the same test passes 2. The body is recorded before the page has dealt with the
    // reply, so the wait also needs isSaving() to end; only then can the snack bar be checked.
    void save(int expected)
    {
        click(page->saveButton());
        ASSERT_TRUE(testutil::waitFor([&] { return saves.size() >= expected && !page->isSaving(); }));
    }
    // Gives an empty string when no snack bar is showing, so a comparison fails instead of
    // crashing.
    QString snack() const
    {
        SnackBarWidget* bar = OverlayHost::of(const_cast<QWidget*>(&window))->currentSnackBar();
        return bar ? bar->text() : QString();
    }

    ScopedFakeStores stores;
    RecordingHttpServer server;
    QList<CannedResponse> loads;
    QList<CannedResponse> answers;
    QList<QByteArray> saves;
    Navigator* nav = nullptr;
    BusinessProfilePage* page = nullptr;
};

} // namespace

TEST(BusinessProfileTimes, ParseAndFormat)
{
    // Hour and minute fall back separately, the hour to 9 and the minute to 0. "12:60" keeps its
    // hour and becomes 12:00, "24:00" loses its hour and becomes 09:00, and "7" has no minute and
    // becomes 07:00. A third part, as in "10:15:30", is ignored.
    const QList<QPair<QString, QTime>> parsed{
        {"09:30", QTime(9, 30)}, {"7", QTime(7, 0)},    {"x:y", QTime(9, 0)},   {"", QTime(9, 0)},
        {"23:59", QTime(23, 59)}, {"24:00", QTime(9, 0)}, {"12:60", QTime(12, 0)}, {"-1:-5", QTime(9, 0)},
        {"8:5", QTime(8, 5)},    {"10:15:30", QTime(10, 15)}, {" 8:00", QTime(8, 0)}};
    for (const auto& [text, time] : parsed) EXPECT_EQ(BusinessProfilePage::_parseHHmm(text), time) << text.toStdString();
    EXPECT_EQ(BusinessProfilePage::_fmtHHmm(QTime(8, 5)), "08:05");
    EXPECT_EQ(BusinessProfilePage::_fmtHHmm(QTime(17, 0)), "17:00");
}

TEST_F(BusinessProfile, FillsTheFormAndSavesTheWholeProfileInOrder)
{
    BusinessProfilePage& p = open(kStored);
    ASSERT_FALSE(p.loadFailed());
    EXPECT_EQ(p.field(Field::BusinessName)->text(), "Glow");
    EXPECT_EQ(p.field(Field::City)->text(), "Dubai");
    EXPECT_EQ(p.industryDropDown()->shownText(), "Other");  // "Salon" is not the key "salon"
    EXPECT_EQ(p.timezoneDropDown()->shownText(), "Asia/Dubai");
    EXPECT_EQ(p.languageControl()->options().selectedIndex, 0);  // "fr" reads as Auto
    EXPECT_EQ(p.toneControl()->options().selectedIndex, 0);      // absent reads as Friendly
    // Monday open at the defaults; the later Tuesday wins; day 7 is ignored; the other days closed.
    EXPECT_EQ(p.hours()[1], (WorkingHour{1, true, "09:00", "17:00"}));
    EXPECT_EQ(p.hours()[2], (WorkingHour{2, true, "13:00", "20:00"}));
    EXPECT_EQ(p.hourRow(2)->openChip()->options().label, "13:00");
    // Friday is left out because it keeps its stored "7" and "x:y" although it is closed, so it
    // does not equal a default day.
    for (int d : {0, 3, 4, 6}) EXPECT_EQ(p.hours()[d], (WorkingHour{d})) << d;
    EXPECT_TRUE(p.hourRow(0)->showsClosed());
    EXPECT_FALSE(p.hourRow(1)->showsClosed());

    // Edits: blanks around a text go, blanks inside stay; the menu, segments and a switch.
    p.field(Field::BusinessName)->setText(QStringLiteral("  Glow  Salon \t"));
    p.field(Field::HandoffMessage)->setText(QStringLiteral("سنرد قريبا "));
    EXPECT_EQ(p.field(Field::HandoffMessage)->textDirection(), Qt::RightToLeft);
    p.industryDropDown()->openMenu();
    // Row 2 is the one saved as "real_estate" in the body below.
    p.industryDropDown()->chooseRow(2);
    // The callbacks are called directly with a segment index: 1 is saved as the language "ar", and
    // 2 on the tone control as "concise".
    p.languageControl()->options().onChanged(1);
    p.toneControl()->options().onChanged(2);
    click(p.hourRow(6)->openSwitch());
    EXPECT_FALSE(p.hourRow(6)->showsClosed());
    click(p.hourRow(1)->openSwitch());  // closing keeps the times
    EXPECT_EQ(p.hours()[1], (WorkingHour{1, false, "09:00", "17:00"}));

    save(1);
    // One load and one save: none of the edits above sent a request of its own. Stopping here on a
    // mismatch also protects the index 1 used next.
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests[1].method, "PUT");
    EXPECT_TRUE(server.requests[1].path.endsWith("/api/inst-7/company-profile"));
    // Comparing the text, not parsed JSON, pins the key order and shows that keys such as
    // instanceId and autoReplyAcknowledgedAt are not sent back. Friday's unreadable times return
    // exactly as stored, the link 3 becomes "3", the empty link is dropped, and absent texts are
    // sent as "".
    EXPECT_EQ(QString::fromUtf8(saves[0]),
              QString(R"({"businessName":"Glow  Salon","industry":"real_estate","country":"","city":"Dubai",)"
                      R"("timezone":"Asia/Dubai","languageDefault":"ar","toneOfVoice":"concise",)"
                      R"("businessDescription":"","address":"","workingHours":[)"
                      R"({"day":0,"isOpen":false,"open":"09:00","close":"17:00"},)"
                      R"({"day":1,"isOpen":false,"open":"09:00","close":"17:00"},)"
                      R"({"day":2,"isOpen":true,"open":"13:00","close":"20:00"},)"
                      R"({"day":3,"isOpen":false,"open":"09:00","close":"17:00"},)"
                      R"({"day":4,"isOpen":false,"open":"09:00","close":"17:00"},)"
                      R"({"day":5,"isOpen":false,"open":"7","close":"x:y"},)"
                      R"({"day":6,"isOpen":true,"open":"09:00","close":"17:00"}],)"
                      R"("phone":"","website":"","socialLinks":["3","x"],"handoffPhone":"",)"
                      R"("handoffMessage":"سنرد قريبا"})"));
    // The page shows its own wording here, not the "Profile saved" in the server's reply.
    EXPECT_EQ(snack(), "Business profile saved");
    EXPECT_EQ(p.field(Field::BusinessName)->text(), "  Glow  Salon \t");  // the form is not rewritten
}

TEST_F(BusinessProfile, TimeChipsOpenThePickerAtTheirTimeAndTakeOnlyAPickedOne)
{
    ScopedFakePickers fake;
    BusinessProfilePage& p = open(kStored);
    // Friday is stored closed. Opening it leaves its times alone, which the picker's starting
    // times below confirm.
    click(p.hourRow(5)->openSwitch());  // Friday holds "7" and "x:y"
    // One answer for each picker call, in order; the empty one stands for a dismissed picker.
    fake.pickers.times = {QTime(8, 5), QTime(17, 0), std::nullopt};
    click(p.hourRow(5)->openChip());
    // The picked time may arrive after the click returns, so each result is awaited before the
    // next chip is clicked.
    ASSERT_TRUE(testutil::waitFor([&] { return p.hours()[5].open == "08:05"; }));
    click(p.hourRow(5)->closeChip());
    ASSERT_TRUE(testutil::waitFor([&] { return p.hours()[5].close == "17:00"; }));
    click(p.hourRow(2)->closeChip());  // dismissed: nothing changes
    ASSERT_TRUE(testutil::waitFor([&] { return fake.pickers.calls.size() == 3; }));
    // A dismissed picker leaves no change to wait for, so this short spin gives a wrong write, or
    // a fourth call, time to show up.
    testutil::spin(20);
    ASSERT_EQ(fake.pickers.calls.size(), 3);
    // The picker starts from the parsed text: "7" gives 07:00, and "x:y" falls back to 09:00.
    EXPECT_EQ(fake.pickers.calls[0].time, QTime(7, 0));
    EXPECT_EQ(fake.pickers.calls[1].time, QTime(9, 0));
    EXPECT_EQ(fake.pickers.calls[2].time, QTime(20, 0));
    EXPECT_EQ(p.hours()[2].close, "20:00");
    EXPECT_EQ(p.hourRow(5)->openChip()->options().label, "08:05");
    EXPECT_EQ(p.hours()[5], (WorkingHour{5, true, "08:05", "17:00"}));
}

TEST_F(BusinessProfile, AFailedLoadSaysSoAndSendsNoSaveUntilALoadSucceeds)
{
    // `reply` answers the first load, and `shown` is the snack bar text expected after it.
    struct Case {
        const char* name;
        CannedResponse reply;
        QString shown;
    };
    // A status of 200 is not enough: a missing or wrongly shaped profile counts as a failed load
    // too. In the last case 1e400 is well-formed JSON but exceeds the largest double, about
    // 1.8e308.
    const Case cases[] = {
        {"refused", CannedResponse::json(503, R"({"message":"Down for maintenance","error":"E503"})"),
         "Down for maintenance"},
        {"refused without message", CannedResponse::json(500, R"({"error":"boom"})"), BusinessProfilePage::kLoadFailedText},
        {"no profile", CannedResponse::json(200, R"({"ai":{}})"), BusinessProfilePage::kLoadFailedText},
        {"profile not an object", CannedResponse::json(200, R"({"profile":[]})"), BusinessProfilePage::kLoadFailedText},
        {"hours not a list", CannedResponse::json(200, R"({"profile":{"businessName":"A","workingHours":{"1":{}}}})"),
         BusinessProfilePage::kLoadFailedText},
        {"links not a list", CannedResponse::json(200, R"({"profile":{"socialLinks":"x"}})"),
         BusinessProfilePage::kLoadFailedText},
        {"a number out of range", CannedResponse::json(200, R"({"profile":{"businessName":"A","n":1e400}})"),
         BusinessProfilePage::kLoadFailedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the body saved in the previous round would fail the isEmpty() check and
        // satisfy save(1) too early.
        saves.clear();
        // The second reply waits in the list for the retry further down.
        BusinessProfilePage& p = open({c.reply, CannedResponse::json(200, kStored)});
        EXPECT_TRUE(p.loadFailed());
        EXPECT_TRUE(p.failureView()->isVisible());
        EXPECT_FALSE(p.saveButton()->isVisible());
        EXPECT_FALSE(p.saveButton()->isActive());
        EXPECT_EQ(snack(), c.shown);
        // The click is sent to the button although it is hidden and inactive, so the check covers
        // the save itself and not just the button's look.
        click(p.saveButton());
        testutil::spin(20);
        EXPECT_TRUE(saves.isEmpty());

        // Retrying loads again; a profile that arrives makes the form savable.
        click(p.failureView()->findChild<QAbstractButton*>(QStringLiteral("retryButton")));
        // The end of loading alone would not tell a successful retry from one that failed again.
        ASSERT_TRUE(testutil::waitFor([&] { return !p.isLoading() && !p.loadFailed(); }));
        EXPECT_EQ(p.field(Field::BusinessName)->text(), "Glow");
        save(1);
        // Takes this round's page off, so the next one opens on the Settings page again.
        nav->pop();
    }
}

TEST_F(BusinessProfile, ARefusedSaveSaysWhyAndKeepsTheForm)
{
    BusinessProfilePage& p = open(kStored);
    // The first refusal carries a message, which is shown as it is. The second has only "error",
    // so the page's own text appears instead.
    answers = {CannedResponse::json(400, R"({"message":"Invalid open time \"7\"","error":"bad"})"),
               CannedResponse::json(500, R"({"error":"x"})")};
    p.field(Field::Website)->setText(QStringLiteral("https://glow.example"));
    save(1);
    EXPECT_EQ(snack(), "Invalid open time \"7\"");
    save(2);
    EXPECT_EQ(snack(), "Could not save profile");
    EXPECT_EQ(p.field(Field::Website)->text(), "https://glow.example");
    EXPECT_EQ(p.saveButton()->options().label, "Save profile");
    EXPECT_TRUE(p.saveButton()->isActive());

    // No backend at all: the client's network-error text.
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
    // The save() helper would not do here, since it waits for a body to reach the recording server
    // and none can. The wait is on the new text because the previous refusal's text may still be
    // showing.
    click(p.saveButton());
    ASSERT_TRUE(testutil::waitFor([&] { return !p.isSaving() && snack() == "Network error. Please try again."; }));
}

TEST_F(BusinessProfile, Screenshot)
{
    // The page once its load has answered `reply`, on a stage of `size`.
    const auto shot = [&](const QString& name, QSize size, const CannedResponse& reply) {
        // Set before capture() runs the builder below, which creates the page that asks for it.
        loads = {reply};
        EXPECT_FALSE(screenshots::capture(name, size, [&]() -> QWidget* {
                         auto* p = new BusinessProfilePage;
                         p->setFixedSize(size - QSize(48, 48));
                         // The builder returns only after loading has ended, so the picture shows
                         // the filled form or the failure view and not the loading state.
                         testutil::waitFor([&] { return !p->isLoading(); });
                         return p;
                     }).isEmpty())
            << name.toStdString();
    };
    shot(QStringLiteral("BusinessProfilePage"), QSize(440, 1900), CannedResponse::json(200, kStored));
    // Arabic in the multi-line fields: laid out from the right, as the one-line fields are.
    QByteArray arabic = kStored;
    // The search text must match kStored exactly; otherwise nothing is replaced and the picture
    // silently shows the English profile. The two multi-line texts are added here because kStored
    // has neither.
    arabic.replace(R"("city":"Dubai",)", R"("city":"دبي","businessDescription":"صالون تجميل في دبي مارينا، نهتم بالشعر والأظافر منذ ٢٠١٢.","handoffMessage":"سيتواصل معك أحد أعضاء الفريق قريبا",)");
    shot(QStringLiteral("BusinessProfilePageArabic"), QSize(440, 1900), CannedResponse::json(200, arabic));
    shot(QStringLiteral("BusinessProfileLoadFailed"), QSize(420, 860),
         CannedResponse::json(503, R"({"message":"Profile service is down"})"));
}

// The "New schedule" wizard against the recording server: the two loads and their failures, search
// and ticks, the step checks in order, the recipient box, the multipart upload with its fields in
// order, "schedule-job" before the result dialog, and what closing that dialog does.
#include "model/schedule_wizard.h"
#include "pages/mobile_dashboard.h"
#include "pages/v2/create_schedule_page.h"
#include "pages/v2/media_attachment_controller.h"
#include "platform/dialogs.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "support/await.h"
#include "support/dialog_probes.h"
#include "support/fake_pickers.h"
#include "support/fake_session.h"
#include "support/fake_stores.h"
#include "support/multipart_parser.h"
#include "support/qt_printers.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "support/widget_probes.h"
#include "utils/progress_hud.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check_list.h"
#include "widgets/cc_search_field.h"
#include "widgets/cc_text_field.h"
#include "widgets/styled_label.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using testutil::waitFor;

namespace {

// Drives the real wizard page inside a test window, with the HTTP server, stored login, session
// and pickers replaced by fakes, and compares what the user sees with what goes out. The canned
// replies must be set before open(), because the page loads its lists as it opens. From there a
// test moves with nextStep() and previousStep(), reads refusals from the snack bar and results
// from a dialog, and finds the sent data in the server's recorded requests and the session
// client's sent events. Helpers act on the wizard that open() last pushed, so none of them works
// before it.
const QByteArray kContacts = R"({"total":4,"data":[{"name":"Joanne","username":"222"},{"name":"Bob","username":"111"},
    {"name":"Anna","username":"333"},{"name":"Zoe","username":"9ann4"}]})";
// One id is wrapped in an object and the other is a plain text, so a good load proves that both
// forms are read. Both lists are out of name order on purpose, or the sorting checks would pass
// without any sorting.
const QByteArray kGroups = R"({"groupDetails":[{"name":"Team","id":{"_serialized":"t@g.us"}},{"name":"Annex","id":"a@g.us"}]})";

// The handler keeps a pointer to this object, so a Backend must stay where it was built and must
// not be copied or moved.
struct Backend {
    RecordingHttpServer server;
    CannedResponse contacts = CannedResponse::json(200, kContacts);
    CannedResponse groups = CannedResponse::json(200, kGroups);
    int scheduleStatus = 200;

    Backend()
    {
        // The replies are read from the members at each request, so a test can change one between
        // two loads and the next request gets the new one.
        server.setHandler([this](const RecordedRequest& r) {
            if (r.path.endsWith("/all-contacts")) return contacts;
            if (r.path.endsWith("/groups")) return groups;
            if (r.path == "/api/schedule-message") return CannedResponse::json(scheduleStatus, R"({"message":"ok"})");
            return CannedResponse::json(404, "{}");
        });
        server.useAsApiBase();
    }
    // Gives the oldest upload, also after a second one has been sent, so it can show that
    // something went out but not how often. An empty result means that no upload has reached the
    // server.
    std::optional<RecordedRequest> upload() const
    {
        for (const RecordedRequest& r : server.requests)
            if (r.path == "/api/schedule-message") return r;
        return std::nullopt;
    }
};

class CreateSchedulePageTest : public WindowTest {
protected:
    // The login is stored and the session connected before a page exists. The bare "Schedule" page
    // at the bottom gives the wizard something to return to, and it is why the navigator holds two
    // pages while the wizard is open.
    void SetUp() override
    {
        WindowTest::SetUp();
        window.resize(480, 820);
        stores.signIn(QStringLiteral("inst-1"), QStringLiteral("tok-1"));
        session.session.connectAndListen();
        session.client->serverConnect();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        nav->push(new QWidget, QStringLiteral("Schedule"));
    }
    void TearDown() override
    {
        // Dialogs and the snack bar go while the window is still whole; the overlay host is looked
        // up through it, so this cannot wait until after the base TearDown().
        testutil::deleteDialogs();
        OverlayHost::of(&window)->hideCurrentSnackBar();
        // The screens go while the fake session they hold slots of is still there (it is a member,
        // the window a base, so it would go first).
        delete nav;
        WindowTest::TearDown();
    }
    // The returned page belongs to the navigator and the reference is good only until it is
    // popped. The busy check comes straight after the push, before the event loop is run for the
    // replies. The wait tests the guarded pointer first, so a page that has gone makes it fail
    // instead of reading freed memory.
    CreateScheduledMessage& open()
    {
        wizard = new CreateScheduledMessage;
        nav->push(wizard, QStringLiteral("ScheduleMessages"));
        EXPECT_TRUE(wizard->isBusy()) << "the overlay covers the wizard from its first frame";
        EXPECT_TRUE(waitFor([&] { return wizard && !wizard->isBusy(); }));
        return *wizard;
    }
    QString snackText()
    {
        auto* bar = OverlayHost::of(&window)->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    // Hides the bar once it has matched. Otherwise the next call could be met by the old text, for
    // instance when two cases in a row expect the same message.
    void expectSnack(const QString& text)
    {
        EXPECT_TRUE(waitFor([&] { return snackText() == text; })) << "snack: " << snackText().toStdString();
        OverlayHost::of(&window)->hideCurrentSnackBar();
    }
    // Counts from the start of the test, adding 1 for each event of that name, so after a second
    // press the expected number is 2 and not 1.
    int scheduleJobs() const
    {
        int n = 0;
        for (const auto& e : session.client->sent) n += e.first == u"schedule-job";
        return n;
    }
    // Ticks the rows named, in order.
    static void tick(CCCheckListModel* model, const QStringList& names)
    {
        // The outer loop runs over the names, so the rows are ticked in the caller's order and not
        // in the list's. It toggles, so a second call with the same names unticks them; a name
        // that matches no row is skipped silently.
        for (const QString& name : names)
            for (const CCCheckListRow& row : model->rows())
                if (row.title == name) model->toggle(row.key);
    }
    // Goes to the schedule step with a message, picking the date and time through the pickers.
    void toScheduleStep(const QString& message)
    {
        // Must start on the first step with a selection that step lets through. The assertion
        // below leaves only this helper, not the calling test, if a step was refused.
        wizard->nextStep();
        wizard->messageField()->setText(message);
        wizard->nextStep();
        ASSERT_EQ(wizard->currentStep(), 2);
        // The fake pickers need their answers before they are opened. These values show up later
        // in the upload as "2026-03-02" and "21:07".
        pickers.pickers.dates = {QDate(2026, 3, 2)};
        pickers.pickers.times = {QTime(21, 7)};
        testutil::await(wizard->selectDate());
        testutil::await(wizard->selectTime());
    }
    void shot(const QString& name)
    {
        // The event loop runs for a moment so that pending layout and painting are done before the
        // grab. The folder is made first because saving an image does not create it.
        testutil::spin(80);
        QDir().mkpath(screenshots::outputDir());
        EXPECT_TRUE(window.grab().save(screenshots::outputDir() + "/" + name + ".png"));
    }

    // The test framework builds a new fixture for each test, so recorded requests, sent events and
    // picker calls start empty. Members are destroyed in reverse order: the backend goes first and
    // the stores last.
    ScopedFakeStores stores;
    ScopedFakeSession session;
    ScopedFakePickers pickers;
    Backend backend;
    Navigator* nav = nullptr;
    // Turns null by itself when the navigator deletes the page, which a plain pointer would not.
    QPointer<CreateScheduledMessage> wizard;
};

} // namespace

TEST_F(CreateSchedulePageTest, LoadsBothListsSortedAndSearchesThemTogether)
{
    CreateScheduledMessage& w = open();
    QStringList names;
    for (const auto& c : w.contacts()) names << c.name;
    // The server sends Joanne, Bob, Anna, Zoe, so this order can only come from the page's own
    // sorting.
    EXPECT_EQ(names, QStringList({"Anna", "Bob", "Joanne", "Zoe"}));
    EXPECT_EQ(w.groups().value(0).name, "Annex");
    EXPECT_EQ(w.groups().value(1).id, "t@g.us");
    EXPECT_EQ(w.recipientsCaption()->text(), "SELECT RECIPIENTS");

    // One field filters both lists, without regard to case and anywhere in the text: "ANN" is
    // found inside "Joanne" and in the number "9ann4", while Bob with 111 drops out. Of the groups
    // only "Annex" is left.
    w.searchField()->controller()->setText("ANN");
    EXPECT_EQ(w.contactsModel()->shownRowCount(), 3);  // Anna, Joanne, and Zoe by her number
    EXPECT_EQ(w.groupsModel()->shownRowCount(), 1);
    w.searchField()->controller()->setText("nobody");
    ASSERT_TRUE(w.listMessage());
    EXPECT_EQ(w.listMessage()->text(), "No contacts found");
    w.selectTab(1);
    EXPECT_EQ(w.listMessage()->text(), "No groups found");
    EXPECT_EQ(w.recipientsCaption()->text(), "SELECT GROUPS");
    // The search is emptied and the first tab chosen again so that the picture shows the full
    // contact list.
    w.searchField()->controller()->clear();
    w.selectTab(0);
    shot("ScheduleWizardRecipients");
}

TEST_F(CreateSchedulePageTest, StepsSlideAndOnlyTheShownOneStaysInTheTree)
{
    CreateScheduledMessage& w = open();
    // With reduced motion off the slide really runs, which the check that both pages are visible
    // right after nextStep() depends on.
    testutil::ScopedReducedMotion moving(false);
    w.nextStep();
    EXPECT_TRUE(w.stepPage(0)->isVisible()) << "both take part while sliding";
    // Visibility alone would be true from the start of the slide. The wait ends only when the new
    // page has reached x = 0 and the old one is hidden.
    ASSERT_TRUE(waitFor([&] { return w.stepPage(1)->isVisible() && w.stepPage(1)->x() == 0 && !w.stepPage(0)->isVisible(); }));
    EXPECT_FALSE(w.stepPage(2)->isVisible());
    w.previousStep();
    ASSERT_TRUE(waitFor([&] { return w.stepPage(0)->x() == 0 && !w.stepPage(1)->isVisible(); }));
    // The wizard leaves the navigator here, so the check that follows asks the navigator and no
    // longer touches the page.
    w.previousStep();  // the close button on the first step ends the route
    ASSERT_TRUE(waitFor([&] { return nav->currentRouteName() == "Schedule"; }));
}

TEST_F(CreateSchedulePageTest, GroupsThatCannotBeHadLeaveTheTabEmpty)
{
    // The first two replies fail as a whole and get the general text; the last two fail on one
    // entry and say what is wrong with it. In the third, the valid group "ok" is dropped together
    // with the bad entry, since a single bad entry empties the list.
    const struct {
        CannedResponse reply;
        const char* snack;
    } cases[] = {
        {CannedResponse::json(500, "{}"), "Failed to load groups."},
        {CannedResponse::json(200, R"({"groupDetails":{"name":"x"}})"), "Failed to load groups."},
        {CannedResponse::json(200, R"({"groupDetails":[{"name":"ok"},7]})"), "Error loading groups: A group is not an object."},
        {CannedResponse::json(200, R"({"groupDetails":[{"name":["x"]}]})"), "Error loading groups: A group's name is not a text."},
    };
    for (const auto& c : cases) {
        backend.groups = c.reply;
        CreateScheduledMessage& w = open();
        expectSnack(QString::fromUtf8(c.snack));
        EXPECT_TRUE(w.groups().isEmpty());
        w.selectTab(1);
        ASSERT_TRUE(w.listMessage());
        EXPECT_EQ(w.listMessage()->text(), "No groups found");
        EXPECT_EQ(w.contacts().size(), 4) << "contacts load on their own";
        // Takes this round's wizard away so that the next one opens above the bare page again; the
        // reference must not be used after this.
        nav->pop();
    }
}

TEST_F(CreateSchedulePageTest, AGroupWithoutATextIdIsListedButNeverTicked)
{
    // The same rule as the bulk chooser's: such a group would go out as an empty recipient.
    backend.groups = CannedResponse::json(
        200, R"({"groupDetails":[{"name":"Numbered","id":120363},{"name":"Bare","id":{}},{"name":"Team","id":"t@g.us"}]})");
    CreateScheduledMessage& w = open();
    w.selectTab(1);
    ASSERT_EQ(w.groups().size(), 3);
    // A number and an object without the serialized text both give no usable id, so "Numbered" and
    // "Bare" are shown but cannot be ticked.
    for (const CCCheckListRow& row : w.groupsModel()->rows())
        EXPECT_EQ(row.tickable, row.title == "Team") << row.title.toStdString();
    // The toggles go straight to the model, so the rule has to hold without help from the widget
    // that draws the rows.
    tick(w.groupsModel(), {"Numbered", "Bare"});
    EXPECT_TRUE(w.selectedGroups().isEmpty());
    w.nextStep();
    expectSnack(QStringLiteral("Please select at least one group"));
    EXPECT_EQ(w.currentStep(), 0);

    // Three rows are shown but only "Team" can be ticked, so ticking all of them selects one
    // group.
    w.groupsModel()->toggleAllShown();
    ASSERT_EQ(w.selectedGroups().size(), 1);
    toScheduleStep("To the groups");
    EXPECT_EQ(w.recipients(), QStringList{"t@g.us"});
}

// A refused press leaves the step as it was. The test therefore mends one thing at a time and
// presses again, which shows the order of the checks: selection, message, date, time, then days.
TEST_F(CreateSchedulePageTest, StepChecksInOrder)
{
    CreateScheduledMessage& w = open();
    w.selectTab(1);
    // An empty selection is refused only on the Groups tab. On the Contacts tab it passes, because
    // numbers can still be typed on the next step.
    w.nextStep();
    expectSnack("Please select at least one group");
    EXPECT_EQ(w.currentStep(), 0);

    w.selectTab(0);
    w.nextStep();  // nothing ticked on the Contacts tab moves on
    ASSERT_EQ(w.currentStep(), 1);
    EXPECT_EQ(w.boxCaption()->text(), "ENTER PHONE NUMBERS");
    EXPECT_FALSE(w.numbersBox()->textEdit()->isReadOnly());
    // Spaces and line breaks alone count as no message.
    w.messageField()->setText("   \n ");
    w.nextStep();
    expectSnack("Please enter a message");
    QTemporaryDir dir;
    const QString file = dir.filePath("menu.pdf");
    // Opening for writing creates the empty file, and the temporary object closes it again at the
    // end of the statement; nothing needs to be in it for this check.
    QFile(file).open(QIODevice::WriteOnly);
    testutil::await(w.attachmentController()->addAttachments({MediaAttachment::make(file, "pdf")}));
    w.nextStep();  // an attachment alone passes
    ASSERT_EQ(w.currentStep(), 2);
    EXPECT_EQ(w.footerButton()->options().label, "Schedule message");

    w.nextStep();
    expectSnack("Please select a date");
    pickers.pickers.dates = {QDate(2026, 3, 2)};
    testutil::await(w.selectDate());
    w.nextStep();
    expectSnack("Please select a time");
    // Five past midnight checks the zero padding of both parts, and that hour 0 is taken as a
    // chosen time.
    pickers.pickers.times = {QTime(0, 5)};
    testutil::await(w.selectTime());
    EXPECT_EQ(w.timeText(), "00:05");
    w.chooseRecurrence("specific_days");
    // Asks whether the section would show within the wizard, whatever the state of the window
    // around it.
    EXPECT_TRUE(w.daysSection()->isVisibleTo(&w));
    w.nextStep();
    expectSnack("Please select at least one day");
    // Of all the refused presses above, none may have reached the server.
    EXPECT_FALSE(backend.upload());
    // The date picker opens on today, within 2000 to the moving last date.
    ASSERT_FALSE(pickers.pickers.calls.isEmpty());
    EXPECT_EQ(pickers.pickers.calls[0].date.first, QDate(2000, 1, 1));
    EXPECT_EQ(pickers.pickers.calls[0].date.last, movingLastDate(QDate(2030, 1, 1)));
}

TEST_F(CreateSchedulePageTest, TheNumberBoxShowsFourTypedLinesAndTheMessageReadsInItsDirection)
{
    CreateScheduledMessage& w = open();
    w.nextStep();
    ASSERT_EQ(w.currentStep(), 1);
    QPlainTextEdit* numbers = w.numbersBox()->textEdit();
    numbers->setFocus();
    // The lines are typed as key presses and not set in one go, so the box scrolls after the
    // cursor as it would for a user.
    for (const char* line : {"+971501234567", "+971501234568", "+971501234569", "+971501234570"}) {
        // An empty document already counts one character, its closing paragraph mark. Return is
        // thus pressed before the second and later numbers only, giving four lines with no blank
        // one at either end.
        if (numbers->document()->characterCount() > 1) QTest::keyClick(numbers, Qt::Key_Return);
        QTest::keyClicks(numbers, QString::fromLatin1(line));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(numbers->verticalScrollBar()->value(), 0) << "the first number scrolled out of its room";
    EXPECT_EQ(testutil::lineRects(numbers, &window).size(), 4);
    EXPECT_EQ(testutil::firstHiddenLine(numbers, w.numbersBox()), -1);

    w.messageField()->setText(QString::fromUtf8("مرحبا، موعدك غدا"));
    QCoreApplication::processEvents();
    const QTextLayout* line = w.messageField()->textEdit()->document()->begin().layout();
    // The text must fit on one line, or the edge measured below would belong to only a part of the
    // message.
    ASSERT_TRUE(line && line->lineCount() == 1);
    // Text that reads from the right ends at the viewport's right edge, here within 3 pixels; if
    // it were laid out from the left, its right edge would fall well short.
    EXPECT_NEAR(line->lineAt(0).naturalTextRect().right(), w.messageField()->textEdit()->viewport()->width(), 3)
        << "Arabic stands at the left";
}

TEST_F(CreateSchedulePageTest, RecipientBoxFollowsTicksAndKeepsTypedNumbers)
{
    CreateScheduledMessage& w = open();
    tick(w.contactsModel(), {"Bob", "Anna"});
    w.nextStep();
    // The box follows the order of the ticks, Bob before Anna, although the list shows Anna first.
    EXPECT_EQ(w.numbersBox()->text(), "Bob (111)\nAnna (333)");
    EXPECT_TRUE(w.numbersBox()->textEdit()->isReadOnly());
    EXPECT_EQ(w.boxCaption()->text(), "SELECTED CONTACTS");

    // Unticked: what the ticks wrote goes; the operator types numbers instead.
    w.previousStep();
    // The same call as above, which now takes both ticks off again.
    tick(w.contactsModel(), {"Bob", "Anna"});
    w.nextStep();
    EXPECT_EQ(w.numbersBox()->text(), "");
    EXPECT_FALSE(w.numbersBox()->textEdit()->isReadOnly());
    w.numbersBox()->textEdit()->setPlainText("+971 50 1\n971501\n 44 7 ");
    w.previousStep();
    w.nextStep();
    EXPECT_EQ(w.numbersBox()->text(), "+971 50 1\n971501\n 44 7 ");
    // The box keeps the text as typed, and only the recipients are tidied: " 44 7 " becomes "447",
    // and "+971 50 1" adds nothing beside "971501". Three lines thus give two recipients.
    EXPECT_EQ(w.recipients(), QStringList({"971501", "447"}));

    // A group ticked while the Contacts tab stays current: read-only and nothing to send.
    w.previousStep();
    tick(w.groupsModel(), {"Team"});
    w.numbersBox()->setText("");
    toScheduleStep("Hello");
    EXPECT_EQ(w.boxCaption()->text(), "SELECTED CONTACTS");
    EXPECT_TRUE(w.numbersBox()->textEdit()->isReadOnly());
    // A daily schedule needs no days, so the missing recipient is the only thing left to stop the
    // press. That check comes at sending, since the first step lets an empty Contacts tab through.
    w.chooseRecurrence("daily");
    w.nextStep();
    expectSnack("Please select or enter at least one phone number");
    EXPECT_FALSE(w.isSubmitting());
    EXPECT_FALSE(backend.upload());
}

TEST_F(CreateSchedulePageTest, UploadsEveryFieldInOrderThenTellsTheSessionThenReports)
{
    CreateScheduledMessage& w = open();
    // Ticked against the name order, so that the upload shows contacts going out in tick order:
    // 222 before 111.
    tick(w.contactsModel(), {"Joanne", "Bob"});
    QTemporaryDir dir;
    QList<MediaAttachment> files;
    for (const char* name : {"a.jpg", "b.pdf", "c.txt"}) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        // Each file is closed at the end of its round, so its content is on disk before the
        // attachments are added.
        f.write(name);
        files << MediaAttachment::make(f.fileName(), "document");
    }
    testutil::await(w.attachmentController()->addAttachments(files));
    // The middle file is left without a caption on purpose: it must still send an empty
    // "captions[1]", or the third caption would no longer line up with its file.
    w.attachmentController()->updateCaption(0, "first");
    w.attachmentController()->updateCaption(2, "third");
    w.nextStep();
    w.messageField()->setText(" Hi there ");
    shot("ScheduleWizardMessage");
    // Back to the first step, because toScheduleStep() starts from there and enters the message
    // again.
    w.previousStep();
    toScheduleStep(" Hi there ");
    shot("ScheduleWizardSchedule");
    // Wednesday is toggled before Monday, yet the upload has the days as [ 1, 3 ], so they go out
    // in week order. No recurrence is chosen in this test, and it is sent as "weekly".
    w.toggleDay("Wednesday");
    w.toggleDay("Monday");
    w.setTimezone("Asia/Tokyo");

    w.nextStep();
    EXPECT_TRUE(w.isSubmitting());
    ModalDialog* dialog = testutil::shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(scheduleJobs(), 1);  // already out when the dialog shows
    EXPECT_TRUE(testutil::dialogSays(dialog, "Message scheduled successfully!"));
    EXPECT_TRUE(testutil::dialogSays(dialog, "Morvik"));

    const auto upload = backend.upload();
    ASSERT_TRUE(upload);
    EXPECT_TRUE(upload->rawQuery.isEmpty());
    const auto parts = parseMultipart(upload->header("Content-Type"), upload->body);
    ASSERT_TRUE(parts);
    QList<QPair<QByteArray, QByteArray>> got;
    // Kept as a list and not a map, since "docs" appears three times and the order counts. The
    // "file:" prefix tells a file part from a plain field of the same name.
    for (const ParsedPart& p : *parts) got.append({p.name, p.fileName ? "file:" + *p.fileName : p.data});
    // Compared byte for byte, including the spaces inside the recurrence text and those around the
    // message, which is sent untrimmed.
    const QList<QPair<QByteArray, QByteArray>> want{
        {"messageTo[0]", "222"},
        {"messageTo[1]", "111"},
        {"instanceId", "inst-1"},
        {"token", "tok-1"},
        {"recurrence", R"({ "type": "weekly", "time": "21:07", "days": [ 1, 3 ], "date": "2026-03-02" })"},
        {"timezone", "Asia/Tokyo"},
        {"message", " Hi there "},
        {"messageType", "M"},
        {"captions[0]", "first"},
        {"captions[1]", ""},
        {"captions[2]", "third"},
        {"docs", "file:a.jpg"},
        {"docs", "file:b.pdf"},
        {"docs", "file:c.txt"},
    };
    EXPECT_EQ(got, want);
    EXPECT_TRUE(dialog->grab().save(screenshots::outputDir() + "/ScheduleWizardResult.png"));

    // OK puts the mobile shell in the wizard's place.
    dialog->findChild<QAbstractButton*>("okButton")->click();
    ASSERT_TRUE(waitFor([&] { return nav->currentRouteName() == MobileDashboard::kRouteName; }));
    // Still two pages, so the dashboard has replaced the wizard and was not put on top of it.
    EXPECT_EQ(nav->size(), 2);
    EXPECT_TRUE(qobject_cast<MobileDashboard*>(nav->currentPage()));
}

TEST_F(CreateSchedulePageTest, AnUploadThatNeverLeftSaysWhyAndAPressAgainSends)
{
    CreateScheduledMessage& w = open();
    tick(w.contactsModel(), {"Bob"});
    QTemporaryDir dir;
    const QString path = dir.filePath("menu.pdf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
    }
    testutil::await(w.attachmentController()->addAttachments({MediaAttachment::make(path, "pdf")}));
    toScheduleStep("Hello");
    w.chooseRecurrence("daily");

    // Each pair breaks one thing and puts it back, so the second case fails because of the moved
    // file alone and the last press has nothing left in its way.
    const struct {
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        const char* says;
    } cases[] = {
        {[&] { stores.secrets.failReads = true; }, [&] { stores.secrets.failReads = false; },
         "The message was not scheduled. Your saved login could not be read. unavailable Nothing was sent; please try again."},
        {[&] { QFile::rename(path, path + ".away"); }, [&] { QFile::rename(path + ".away", path); },
         "The message was not scheduled. The file “menu.pdf” cannot be read. Nothing was sent."},
    };
    for (const auto& c : cases) {
        c.breakIt();
        w.nextStep();
        ModalDialog* dialog = testutil::shownDialog();
        ASSERT_TRUE(dialog) << c.says;
        EXPECT_TRUE(testutil::dialogSays(dialog, QString::fromUtf8(c.says))) << c.says;
        // This text belongs to an upload the server refused; a message that never left must read
        // differently.
        EXPECT_FALSE(testutil::dialogSays(dialog, "Failed to schedule message"));
        EXPECT_FALSE(backend.upload()) << "nothing reached the backend";
        if (&c == &cases[0]) EXPECT_TRUE(dialog->grab().save(screenshots::outputDir() + "/ScheduleWizardNotSent.png"));
        dialog->findChild<QAbstractButton*>("okButton")->click();
        // The wizard has to leave its busy state before the next press. The old dialog is then
        // deleted, so that shownDialog() cannot pick it up in the next round.
        ASSERT_TRUE(waitFor([&] { return !w.isSubmitting(); }));
        testutil::deleteDialogs();
        c.mendIt();
    }
    // The next press goes out.
    w.nextStep();
    ModalDialog* dialog = testutil::shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(testutil::dialogSays(dialog, "Message scheduled successfully!"));
    EXPECT_TRUE(backend.upload());
}

TEST_F(CreateSchedulePageTest, ARefusedUploadKeepsTheWizardAndAnyCloseEndsTheBusyState)
{
    // Any status other than the expected 200 could stand here; 201 shows that even another success
    // code, with the same "ok" body, is reported as a failure.
    backend.scheduleStatus = 201;
    CreateScheduledMessage& w = open();
    w.selectTab(1);
    tick(w.groupsModel(), {"Team", "Annex"});
    toScheduleStep("To the groups");
    w.chooseRecurrence("daily");
    w.nextStep();
    ModalDialog* dialog = testutil::shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(testutil::dialogSays(dialog, "Failed to schedule message"));
    // The session is told even though the upload was refused.
    EXPECT_EQ(scheduleJobs(), 1);
    QTest::keyClick(dialog, Qt::Key_Escape);  // closing it otherwise acts as OK
    ASSERT_TRUE(waitFor([&] { return !w.isSubmitting(); }));
    EXPECT_EQ(nav->currentPage(), &w);
    EXPECT_EQ(w.currentStep(), 2);

    const auto upload = backend.upload();
    ASSERT_TRUE(upload);
    const auto parts = parseMultipart(upload->header("Content-Type"), upload->body);
    ASSERT_TRUE(parts);
    // A map will do here because the fields read below are looked up singly; for a repeated name
    // it would keep the last value.
    QMap<QByteArray, QByteArray> fields;
    for (const ParsedPart& p : *parts) fields[p.name] = p.data;
    // The groups' name order, whatever the order of the ticks; ids unchanged.
    EXPECT_EQ(fields["messageTo[0]"], "a@g.us");
    EXPECT_EQ(fields["messageTo[1]"], "t@g.us");
    EXPECT_EQ(fields["messageType"], "G");
    // A daily schedule still sends the "days" list, only empty, and the two spaces between its
    // brackets are part of the expected text.
    EXPECT_EQ(fields["recurrence"], R"({ "type": "daily", "time": "21:07", "days": [  ], "date": "2026-03-02" })");
    // This test sets no timezone, so this is the value the wizard starts with.
    EXPECT_EQ(fields["timezone"], "America/New_York");

    // Pressed again, it sends again.
    w.nextStep();
    ASSERT_TRUE(testutil::shownDialog());
    // The count proves the second sending, as upload() would still return the first request.
    EXPECT_EQ(scheduleJobs(), 2);
}

// The bulk send screen: recipient cleaning per source, token insertion and chip texts as tables;
// against the recording server the risk check's skip rules and fail-open cases, the dialog's
// cancel, the order and interval of the sends, a refused send in the middle, a second press, the
// sent view and a screen closed during the check.
#include "pages/v2/send_messages_page.h"

#include "api/conversation_endpoints.h"
#include "pages/v2/shared_service.h"
#include "platform/app_config.h"
#include "platform/dialogs.h"
#include "platform/navigator.h"
#include "support/await.h"
#include "support/dialog_probes.h"
#include "support/fake_stores.h"
#include "support/multipart_parser.h"
#include "support/qt_printers.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "theme/app_colors.h"
#include "theme/command_center_theme.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_send_button.h"
#include "widgets/styled_label.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using testutil::waitFor;
using Entry = SendMessageScreen::Entry;
using Recipients = SendMessageScreen::Recipients;

namespace {

// The keys matter: a contact's number is read from "phoneNumber", while a group is addressed by
// "id", so an entry built with the wrong helper would bring no recipient.
Entry contact(const QString& name, const QString& phone) { return {{"name", name}, {"phoneNumber", phone}}; }
Entry group(const QString& name, const QString& id) { return {{"name", name}, {"id", id}}; }

} // namespace

// These cases call the static rule alone, with no screen or server. Recipients holds the ticked
// contacts, the ticked groups and whether the groups tab is in use; left empty, it means that the
// numbers come from the typed text.
TEST(SendMessageScreenRules, RecipientsAreCleanedPerSource)
{
    struct Case {
        const char* name;
        Recipients from;
        QString typed;
        QStringList recipients;
        // An empty optional means that no alert may appear, so a case also fails when good
        // recipients come with an unexpected alert.
        std::optional<QString> alert;
    } cases[] = {
        {"contacts differing by blanks and plus", {QList<Entry>{contact("A", "+971 50 1"), contact("B", "971501")}, {}, false},
         {}, {"971501"}, {}},
        {"group ids lose @g.us", {{}, QList<Entry>{group("G", "120@g.us"), group("H", "1 2+3")}, true}, {}, {"120", "123"}, {}},
        {"groups tab with nothing ticked", {{}, {}, true}, {}, {}, SendMessageScreen::kNoRecipients},
        {"typed duplicates and a final break", {}, "+971 50 1\n971501\n", {"971501"}, {}},
        {"typed lines with an empty one", {}, "111\n\n222", {"111", "222"}, {}},
        {"typed box empty", {}, "", {}, SendMessageScreen::kNoNumbers},
        {"typed box of blanks", {}, "   ", {}, SendMessageScreen::kNoRecipients},
        {"contacts whose numbers are blank", {QList<Entry>{contact("A", " + "), contact("B", "")}, {}, false}, {}, {},
         SendMessageScreen::kNoRecipients},
        {"first place kept", {}, "3\n1\n3\n2", {"3", "1", "2"}, {}},
    };
    for (const Case& c : cases) {
        // Cleaning comes before the duplicate check: "+971 50 1" turns into "971501", equals the
        // second entry and is dropped, leaving one recipient. An empty typed box and a box of
        // blanks both give no recipients, but with different alerts.
        const SendMessageScreen::Built built = SendMessageScreen::buildRecipients(c.from, c.typed);
        EXPECT_EQ(built.recipients, c.recipients) << c.name;
        EXPECT_EQ(built.alert, c.alert) << c.name;
    }
}

// A token replaces the selection from start to end, or goes to the end of the text when both are
// -1. A space is put before it unless the text in front is empty or already ends in a blank or
// line break.
TEST(SendMessageScreenRules, TokensAndChipTexts)
{
    struct Case {
        QString text;
        int start, end;
        QString result;
        int cursor;
    } cases[] = {
        {"Hello", -1, -1, "Hello {name}", 12},
        {"Hello ", -1, -1, "Hello {name}", 12},
        {"", -1, -1, "{name}", 6},
        {"Hello world", 6, 11, "Hello {name}", 12},
        {"Hello\n", 6, 6, "Hello\n{name}", 12},
        {"ab", 1, 1, "a {name}b", 8},
        {"ab", 0, 0, "{name}ab", 6},
    };
    for (const Case& c : cases) {
        // The cursor ends up just behind the token. For "ab" with the cursor at 1, that is 1
        // character, 1 added space and 6 for "{name}", so 8; the "b" follows without a space.
        const auto edit = SendMessageScreen::tokenInserted(c.text, c.start, c.end, "{name}");
        EXPECT_EQ(edit.text, c.result) << c.text.toStdString();
        EXPECT_EQ(edit.cursor, c.cursor) << c.text.toStdString();
    }
    // Group labels are cut at 16 UTF-16 units: "Neighbourhood" takes 13, the space 1 and "Wa" 2.
    // In the emoji case below, the pair fills units 16 and 17, so the cut moves back to 15 rather
    // than splitting it.
    EXPECT_EQ(SendMessageScreen::groupChipText("Neighbourhood Watch Committee"), "Neighbourhood Wa");
    EXPECT_EQ(SendMessageScreen::groupChipText("Short"), "Short");
    EXPECT_EQ(SendMessageScreen::groupChipText(QString(15, 'a') + "😀"), QString(15, 'a'));  // no half pair
    EXPECT_EQ(SendMessageScreen::contactChipText("Joanne Smith"), "Joanne");
    // A contact chip shows the part before the first space. With a leading blank that part would
    // be empty, so the whole text is kept.
    EXPECT_EQ(SendMessageScreen::contactChipText(" Joanne"), " Joanne");
    EXPECT_EQ(SendMessageScreen::contactChipText(""), "");
}

namespace {

// The backend: the preview answers as told; each send takes the next reply of its list (the last
// one repeats).
struct Backend {
    RecordingHttpServer server;
    CannedResponse preview = CannedResponse::json(200, R"({"recipientsTotal":3,"riskLevel":"low"})");
    // The list needs at least one reply, because the handler's index would be -1 for an empty one.
    QList<CannedResponse> sends{CannedResponse::json(200, R"({"message":"Queued"})")};
    // This keeps counting past the end of the list. A test that replaces the replies after earlier
    // sends must set it back to 0, or its first send gets a later reply.
    int sendsServed = 0;

    Backend()
    {
        // The handler reads both members at the time of each request, so a test can change the
        // replies between sends. It holds a pointer to this object, which therefore has to stay in
        // place while the server runs.
        server.setHandler([this](const RecordedRequest& r) {
            if (r.path.endsWith("/campaigns/preview")) return preview;
            // With two replies the indexes run 0, 1, 1 and so on: the count is capped at the last
            // position. A path other than the preview's uses up a reply.
            return sends.at(qMin(sendsServed++, int(sends.size()) - 1));
        });
        server.useAsApiBase();
    }
    QList<RecordedRequest> matching(const QByteArray& tail) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests)
            if (r.path.endsWith(tail)) out << r;
        return out;
    }
    // The send endpoints end differently (chat, group, document, group/document), so this looks
    // for their common middle part. The preview path lacks it and isn't counted as a send.
    QList<RecordedRequest> sendRequests() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests)
            if (r.path.contains("/messages/")) out << r;
        return out;
    }
};

class SendMessageScreenTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        stores.signIn(QStringLiteral("inst-1"), QStringLiteral("tok-1"));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        // A page below the screen under test gives pop() somewhere to return to.
        nav->push(new QWidget, QStringLiteral("Home"));
    }
    void TearDown() override
    {
        // Dialogs are top-level widgets and dialogOpen() looks through those of the whole
        // application, so one left open here could be found by a later test.
        testutil::deleteDialogs();
        WindowTest::TearDown();
    }
    // The long default keeps the sent view up while a test looks at it; a test about the view's
    // end passes a short time instead.
    SendMessageScreen& open(Recipients r, int sentViewMs = 60000)
    {
        screen = new SendMessageScreen(std::move(r), nullptr, sentViewMs);
        // The screen is also the context of the connection, so the connection ends with it. The
        // counter belongs to the fixture and goes on counting across screens, which is why loops
        // reset it before opening the next one.
        QObject::connect(screen, &SendMessageScreen::sendEnded, screen, [this] { ++ended; });
        nav->push(screen);
        // ASSERT_TRUE can't be used in a function that returns a value, so a screen that never
        // shows is recorded as a failure and the test goes on.
        EXPECT_TRUE(waitFor([&] { return screen->isVisible(); }));
        return *screen;
    }
    // The attachments need real files to upload. The QFile closes as it goes out of scope, so the
    // contents are written out before the path is used.
    QString file(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("data of " + name.toUtf8());
        return path;
    }
    // Each file gets the same caption. The wait for canSend() matters because press() requires an
    // enabled button right away.
    void attach(const QStringList& names, const QString& caption = {})
    {
        QList<MediaAttachment> list;
        for (const QString& n : names) {
            MediaAttachment a = MediaAttachment::make(file(n), MediaAttachment::kindOf(n));
            a.caption = caption;
            list << a;
        }
        testutil::await(screen->attachments()->addAttachments(list));
        ASSERT_TRUE(waitFor([&] { return screen->canSend(); }));
    }
    void type(const QString& text) { screen->messageField()->setPlainText(text); }
    void press()
    {
        // Qt ignores click() on a disabled button, so without this check a test would fail only
        // later, waiting for a send that never began.
        ASSERT_TRUE(screen->sendButton()->isEnabled());
        screen->sendButton()->click();
    }
    // The number is a total since the last reset, not a count of further sends: a second send in
    // the same test waits for 2.
    bool endedSends(int n) { return waitFor([&] { return ended >= n; }); }
    template <class T>
    static T* shown(const char* name)
    {
        return qobject_cast<T*>(testutil::shownDialog(QString::fromLatin1(name)));
    }
    // This looks once without waiting, and only for the risk dialog, so a visible alert doesn't
    // count.
    static bool dialogOpen()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<RiskDialog*>(w) && w->isVisible()) return true;
        return false;
    }
    // Reading the alert also closes it, so a second call doesn't return the same text. The text is
    // copied before the alert is finished. With no alert shown the result is empty, which fails a
    // comparison with an expected text.
    static QString alertText()
    {
        auto* alert = shown<AlertDialog>("alertDialog");
        if (!alert) return {};
        const QString text = alert->findChild<QLabel*>("alertMessage")->text();
        alert->finishWith(true);
        return text;
    }
    static QJsonObject json(const RecordedRequest& r) { return QJsonDocument::fromJson(r.body).object(); }

    // Members are built in this order and destroyed in reverse, so the fake stores are there
    // before the backend starts and outlast it.
    ScopedFakeStores stores;
    Backend backend;
    QTemporaryDir dir;
    Navigator* nav = nullptr;
    // The pointer turns null once the screen is deleted, which lets a test wait for the end of a
    // popped screen.
    QPointer<SendMessageScreen> screen;
    int ended = 0;
};

} // namespace

// The count that decides is the one after cleaning: "+97 1" and "971" are one number and skip the
// check. Three groups skip it too, since it is for numbers only. The default "low" reply raises no
// dialog, so the checked cases send without a click.
TEST_F(SendMessageScreenTest, TheRiskCheckRunsOnlyForTwoOrMoreNumbers)
{
    struct Case {
        const char* name;
        Recipients from;
        QString typed;
        int previews;
        QByteArray endpoint;
    } cases[] = {
        {"one contact after cleaning", {QList<Entry>{contact("A", "+97 1"), contact("B", "971")}, {}, false}, {}, 0,
         "/messages/chat"},
        {"many groups", {{}, QList<Entry>{group("G", "1@g.us"), group("H", "2"), group("I", "3")}, true}, {}, 0,
         "/messages/group"},
        {"typed lines with an empty one", {}, "111\n\n222", 1, "/messages/chat"},
        {"two contacts", {QList<Entry>{contact("A", "1"), contact("B", "2")}, {}, false}, {}, 1, "/messages/chat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.server.requests.clear();
        ended = 0;
        open(c.from);
        // The typed box exists only when nothing was picked, so the pointer is null in the contact
        // and group cases.
        if (screen->numbersField()) screen->numbersField()->setPlainText(c.typed);
        type("Hello {name}");
        press();
        ASSERT_TRUE(endedSends(1));
        EXPECT_EQ(backend.matching("/campaigns/preview").size(), c.previews);
        const auto sends = backend.sendRequests();
        // Several recipients still make one request, because they travel together in its "to"
        // value.
        ASSERT_EQ(sends.size(), 1);
        EXPECT_TRUE(sends[0].path.endsWith(c.endpoint)) << sends[0].path.toStdString();
        EXPECT_TRUE(screen->messageSent());
        nav->pop();
    }
    // The typed case's preview body: the numbers without the empty line, a text send without media.
    open({});
    screen->numbersField()->setPlainText("111\n\n222");
    type("Hi");
    backend.server.requests.clear();
    ended = 0;
    press();
    ASSERT_TRUE(endedSends(1));
    const auto previews = backend.matching("/campaigns/preview");
    ASSERT_EQ(previews.size(), 1);
    // The body is compared as text, so the order of the fields counts as well as their values. A
    // text send has no caption field.
    EXPECT_EQ(previews[0].body, R"({"numbers":["111","222"],"messageType":"TEXT","message":"Hi","hasMedia":false})");
    EXPECT_EQ(backend.sendRequests()[0].queryValue("to"), "111,222");
}

TEST_F(SendMessageScreenTest, APreviewWithAttachmentCarriesTheFirstCaption)
{
    open({QList<Entry>{contact("A", "1"), contact("B", "2")}, {}, false});
    attach({"a.pdf", "b.jpg"});
    press();
    ASSERT_TRUE(endedSends(1));
    const auto previews = backend.matching("/campaigns/preview");
    ASSERT_EQ(previews.size(), 1);
    // With media the caption field is present even when empty, and the type is DOCUMENT for this
    // pair, whose first file is a pdf.
    EXPECT_EQ(previews[0].body,
              R"({"numbers":["1","2"],"messageType":"DOCUMENT","message":"","caption":"","hasMedia":true})");
}

TEST_F(SendMessageScreenTest, AFailedOrQuietPreviewLetsTheSendGoAhead)
{
    // None of these may stop the send: a failed status outweighs the EXTREME in its body, a page
    // that isn't JSON can't be read, LOW needs no question, and a total given as the string "9"
    // makes even HIGH count as no usable result.
    const CannedResponse cases[] = {
        CannedResponse::json(500, R"({"message":"down","riskLevel":"EXTREME","recipientsTotal":9})"),
        {200, "<html>not json</html>", "text/html", {}},
        CannedResponse::json(200, R"({"recipientsTotal":9,"riskLevel":"LOW","cold":4})"),
        CannedResponse::json(200, R"({"recipientsTotal":"9","riskLevel":"HIGH"})"),
    };
    for (const CannedResponse& preview : cases) {
        SCOPED_TRACE(preview.body.toStdString());
        backend.preview = preview;
        backend.server.requests.clear();
        ended = 0;
        open({QList<Entry>{contact("A", "1"), contact("B", "2")}, {}, false});
        type("Hi");
        press();
        ASSERT_TRUE(endedSends(1));
        EXPECT_FALSE(dialogOpen());
        EXPECT_EQ(backend.sendRequests().size(), 1);
        nav->pop();
    }
    // No backend at all: the preview fails before any response, the send is tried and refused.
    backend.server.requests.clear();
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
    ended = 0;
    open({QList<Entry>{contact("A", "1"), contact("B", "2")}, {}, false});
    type("Hi");
    press();
    ASSERT_TRUE(endedSends(1));
    // No reply means no server text to show, so the general message appears. The typed text stays
    // for another try.
    EXPECT_EQ(alertText(), ConversationEndpoints::kSendFailed);
    EXPECT_EQ(screen->messageField()->toPlainText(), "Hi");
}

TEST_F(SendMessageScreenTest, CancellingTheRiskDialogSendsNothing)
{
    // HIGH with a numeric total is what opens the dialog, unlike the quoted total in the fail-open
    // cases.
    backend.preview = CannedResponse::json(200, R"({"recipientsTotal":2,"riskLevel":"HIGH"})");
    open({QList<Entry>{contact("A", "1"), contact("B", "2")}, {}, false});
    type("Hi");
    press();
    RiskDialog* dialog = shown<RiskDialog>("riskDialog");
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(screen->sendButton()->isEnabled());
    // A second press while the dialog is open sends nothing more.
    screen->_sendMessage();
    dialog->findChild<QAbstractButton*>("riskCancelButton")->click();
    // Cancelling also ends the attempt with sendEnded, so the signal says that the attempt is
    // over, not that something was sent.
    ASSERT_TRUE(endedSends(1));
    EXPECT_TRUE(backend.sendRequests().isEmpty());
    // The one preview shows that the direct call above, which goes past the disabled button,
    // didn't start a second check.
    EXPECT_EQ(backend.matching("/campaigns/preview").size(), 1);
    EXPECT_FALSE(screen->messageSent());
    EXPECT_TRUE(screen->sendButton()->isEnabled());

    // A cancelled check leaves nothing behind: the next press asks the backend again and shows the
    // dialog anew. The counter wasn't reset, hence the wait for 2 below.
    press();
    dialog = shown<RiskDialog>("riskDialog");
    ASSERT_TRUE(dialog);
    dialog->findChild<QAbstractButton*>("riskPrimaryButton")->click();
    ASSERT_TRUE(endedSends(2));
    EXPECT_EQ(backend.sendRequests().size(), 1);
}

TEST_F(SendMessageScreenTest, AttachmentsThenTextWithTheStoredInterval)
{
    // The interval has to be stored before the press; all three requests must then carry 7 in
    // their query.
    SharedPreferenceService::saveIntervalTime(7);
    open({QList<Entry>{contact("Ann Lee", "1")}, {}, false});
    attach({"a.pdf", "b.jpg"}, "cap");
    type("Hello");
    press();
    ASSERT_TRUE(endedSends(1));
    const auto sends = backend.sendRequests();
    // Two files and one text make three requests, files first in the order they were attached. The
    // jpg goes to the document endpoint as well.
    ASSERT_EQ(sends.size(), 3);
    EXPECT_TRUE(sends[0].path.endsWith("/messages/document"));
    EXPECT_TRUE(sends[1].path.endsWith("/messages/document"));
    EXPECT_TRUE(sends[2].path.endsWith("/messages/chat"));
    for (const auto& r : sends) EXPECT_EQ(r.queryValue("interval"), "7");
    const auto first = parseMultipart(sends[0].header("content-type"), sends[0].body);
    const auto second = parseMultipart(sends[1].header("content-type"), sends[1].body);
    // Both parses give optionals, so they are checked before being read. The parts are then
    // addressed by position, which fixes the order of the form fields too.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->at(0).data, "1");             // numbers
    EXPECT_EQ(first->at(2).data, "cap");           // caption
    EXPECT_EQ(first->at(3).fileName, "a.pdf");
    EXPECT_EQ(second->at(3).fileName, "b.jpg");
    EXPECT_EQ(json(sends[2]).value("message").toString(), "Hello");
    EXPECT_EQ(screen->recipientChips().size(), 1);
    EXPECT_EQ(screen->recipientChips()[0]->options().label, "Ann");
}

TEST_F(SendMessageScreenTest, ARefusedSendStopsAndKeepsWhatWasNotSent)
{
    // A "message" in the refusal is shown to the user as it is. An "error" field is not, and the
    // general attachment text takes its place.
    struct Case {
        QByteArray refusal;
        QString alert;
    } cases[] = {
        {R"({"message":"Quota reached"})", "Quota reached"},
        {R"({"error":"internal detail"})", ConversationEndpoints::kAttachmentFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        backend.sends = {CannedResponse::json(200, R"({"message":"ok"})"), CannedResponse::json(429, c.refusal)};
        // The pass before used up two replies. Without this reset the first file would be given
        // the refusal instead of the success.
        backend.sendsServed = 0;
        backend.server.requests.clear();
        ended = 0;
        open({QList<Entry>{contact("A", "1")}, {}, false});
        attach({"a.pdf", "b.pdf", "c.pdf"});
        type("Hello");
        press();
        ASSERT_TRUE(endedSends(1));
        EXPECT_EQ(alertText(), c.alert);
        // a.pdf is accepted and b.pdf refused, after which c.pdf and the text are not tried.
        EXPECT_EQ(backend.sendRequests().size(), 2);  // the rest and the text were not sent
        EXPECT_FALSE(screen->messageSent());
        EXPECT_FALSE(screen->isSending());
        EXPECT_EQ(screen->messageField()->toPlainText(), "Hello");
        // The accepted file may leave the list a little after sendEnded, so the count is waited
        // for. The refused b.pdf stays along with the untried c.pdf.
        ASSERT_TRUE(waitFor([&] { return screen->attachments()->count() == 2; }));
        QStringList left;
        for (const auto& a : screen->attachments()->attachments()) left << a->name;
        EXPECT_EQ(left, (QStringList{"b.pdf", "c.pdf"}));
        nav->pop();
    }
    // A refused text keeps the text; the attachments the backend took are gone.
    backend.sends = {CannedResponse::json(200, "{}"), CannedResponse::json(500, R"({"message":"Try later"})")};
    backend.sendsServed = 0;
    ended = 0;
    open({QList<Entry>{contact("A", "1")}, {}, false});
    attach({"a.pdf"});
    type("Hello");
    press();
    ASSERT_TRUE(endedSends(1));
    EXPECT_EQ(alertText(), "Try later");
    ASSERT_TRUE(waitFor([&] { return !screen->attachments()->hasAttachments(); }));
    EXPECT_EQ(screen->messageField()->toPlainText(), "Hello");
}

TEST_F(SendMessageScreenTest, ASecondPressDuringTheSendSendsNothing)
{
    open({QList<Entry>{contact("A", "1")}, {}, false});
    attach({"a.pdf"});
    type("Hello");
    press();
    // With one recipient there is no risk check, and the sending state must already be set when
    // the click returns; otherwise a quick second press could slip in.
    EXPECT_TRUE(screen->isSending());
    EXPECT_FALSE(screen->sendButton()->isEnabled());
    screen->_sendMessage();
    ASSERT_TRUE(endedSends(1));
    // An extra send would reach the server only after a moment, so the event loop runs on before
    // counting. The two expected requests are the file and the text.
    testutil::spin(50);
    EXPECT_EQ(backend.sendRequests().size(), 2);
    EXPECT_EQ(ended, 1);
}

TEST_F(SendMessageScreenTest, BlanksAloneAreNoMessage)
{
    open({QList<Entry>{contact("A", "1")}, {}, false});
    type("   \n ");
    EXPECT_FALSE(screen->canSend());
    EXPECT_FALSE(screen->sendButton()->isEnabled());
    // An attachment is enough to send on its own. The blank text is then left out rather than sent
    // as a second, empty message.
    attach({"a.pdf"});
    press();
    ASSERT_TRUE(endedSends(1));
    const auto sends = backend.sendRequests();
    ASSERT_EQ(sends.size(), 1);
    EXPECT_TRUE(sends[0].path.endsWith("/messages/document"));
}

TEST_F(SendMessageScreenTest, TheSentViewLastsAMomentAndKeepsTheText)
{
    // The view lasts 80 ms here so that its end can be seen. The attachments are gone while it
    // shows, but the text remains afterwards and can be sent again.
    open({{}, QList<Entry>{group("Neighbourhood Watch Committee", "9@g.us")}, true}, 80);
    EXPECT_EQ(screen->recipientChips()[0]->options().label, "Neighbourhood Wa");
    attach({"a.pdf"});
    type("Hello");
    press();
    ASSERT_TRUE(waitFor([&] { return screen->messageSent(); }));
    EXPECT_FALSE(screen->attachments()->hasAttachments());
    ASSERT_TRUE(waitFor([&] { return !screen->messageSent(); }));
    EXPECT_EQ(screen->messageField()->toPlainText(), "Hello");
    EXPECT_TRUE(screen->sendButton()->isEnabled());
    EXPECT_TRUE(backend.sendRequests()[0].path.endsWith("/messages/group/document"));
    // The file and the text of a group send go to different endpoints; the text's "to" value shows
    // the id without its "@g.us" ending.
    EXPECT_EQ(backend.sendRequests()[1].queryValue("to"), "9");
}

TEST_F(SendMessageScreenTest, TheSentResultReadsOnTheScrim)
{
    // The theme is applied before the screen is built, so the colours and the picture come from
    // the themed widgets.
    CommandCenterTheme::apply(*qApp);
    window.resize(420, 860);
    open({QList<Entry>{contact("Joanne Smith", "1")}, {}, false});
    type("Hello");
    press();
    ASSERT_TRUE(waitFor([&] { return screen->messageSent(); }));
    // The scrim is near-black: the title and its line in the light tones, never in ink.
    auto* title = screen->findChild<StyledLabel*>("sentTitle");
    auto* line = screen->findChild<StyledLabel*>("sentLine");
    ASSERT_TRUE(title && line);
    EXPECT_EQ(title->style().color, AppColors::cream);
    EXPECT_EQ(line->style().color, AppColors::faint);
    testutil::spin(80);
    // Saving doesn't create folders and fails if the output folder is absent.
    QDir().mkpath(screenshots::outputDir());
    EXPECT_TRUE(window.grab().save(screenshots::outputDir() + "/BulkSendSent.png"));
}

TEST_F(SendMessageScreenTest, GroupsTabWithoutGroupsSaysSo)
{
    open({{}, {}, true});
    EXPECT_TRUE(screen->recipientChips().isEmpty());
    EXPECT_FALSE(screen->numbersField());
    auto* none = screen->findChild<QLabel*>("noRecipients");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), "No recipients selected");
    type("Hi");
    // The button is enabled although nobody is picked: missing recipients are reported on the
    // press, before any request, the preview included.
    press();
    EXPECT_EQ(alertText(), SendMessageScreen::kNoRecipients);
    EXPECT_TRUE(backend.server.requests.isEmpty());
}

TEST_F(SendMessageScreenTest, AScreenClosedDuringTheCheckSendsNothing)
{
    backend.preview = CannedResponse::json(200, R"({"recipientsTotal":2,"riskLevel":"HIGH"})");
    open({QList<Entry>{contact("A", "1"), contact("B", "2")}, {}, false});
    type("Hi");
    press();
    // The pop comes straight after the press, while the preview is still under way. Its HIGH reply
    // would open a dialog if the screen were still there.
    nav->pop();
    ASSERT_TRUE(waitFor([&] { return screen.isNull(); }));
    ASSERT_TRUE(backend.server.waitForRequests(1));
    // The server having the request doesn't mean that the reply has been handled, so time is given
    // for a late dialog or send to show up.
    testutil::spin(100);
    EXPECT_TRUE(backend.sendRequests().isEmpty());
    EXPECT_FALSE(dialogOpen());
}

TEST_F(SendMessageScreenTest, TokenChipsEditTheMessageField)
{
    open({});
    type("Hello");
    // Each insertion follows the spacing rule of tokenInserted: the first click adds a space after
    // "Hello", the second one after the token just placed. The numbers field must stay untouched.
    screen->tokenChips()[0]->click();
    EXPECT_EQ(screen->messageField()->toPlainText(), "Hello {name}");
    screen->tokenChips()[2]->click();
    EXPECT_EQ(screen->messageField()->toPlainText(), "Hello {name} 🔥 Offer");
    EXPECT_TRUE(screen->numbersField()->toPlainText().isEmpty());
    QStringList labels;
    for (CCChip* chip : screen->tokenChips()) labels << chip->options().label;
    EXPECT_EQ(labels, SendMessageScreen::kTokens);
}

namespace {
// The screen is built without a navigator or server, since nothing is sent. The text has both a
// token and an emoji, so the pictures show how they render in the field.
QWidget* composeShot(Recipients r)
{
    auto* screen = new SendMessageScreen(std::move(r));
    screen->messageField()->setPlainText("Hi {name}, our new menu is out 🔥");
    screen->setFixedSize(400, 740);
    return screenshots::atRest(screen);
}
} // namespace

// The Arabic name puts a right-to-left label between two left-to-right chips. Each chip shows only
// the first word, so the surnames don't appear in the picture.
CC_SCREENSHOT(BulkComposeContacts, 420, 760)
{
    return composeShot({QList<Entry>{contact("Joanne Smith", "1"), contact("أحمد علي", "2"), contact("Bob", "3")},
                        {}, false});
}
CC_SCREENSHOT(BulkComposeTyped, 420, 760) { return composeShot({}); }
// The long name shows a chip at its 16-unit limit beside a short one that isn't cut.
CC_SCREENSHOT(BulkComposeGroups, 420, 760)
{
    return composeShot({{}, QList<Entry>{group("Neighbourhood Watch Committee", "1"), group("Family", "2")}, true});
}

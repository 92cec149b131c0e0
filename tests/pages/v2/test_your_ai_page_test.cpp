// Test your AI against the recording server: what is sent, each kind of answer, skips and failures,
// the verdict line, and that every block keeps its own draft.
#include "pages/v2/ai_suggestion_card.h"
#include "pages/v2/test_your_ai_page.h"
#include "platform/app_config.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/qt_printers.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "support/widget_probes.h"
#include "theme/command_center_theme.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Lets the reading tests call draftFrom without a server, so the "_ok" entry is put in by hand.
// Text that does not parse gives an empty object, so a typo in a literal behaves like the reply {}
// instead of failing here.
ReplyMap parse(const char* json)
{
    ReplyMap map = QJsonDocument::fromJson(QByteArray(json)).object();
    map.insert("_ok", true);
    return map;
}

// Shows the page in a real window, on a navigator with a plain route beneath it, and answers its
// requests from a queue. Tests queue the answer first, then ask, then wait for the page to go
// idle.
class TestYourAi : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window.resize(420, 820);
        // The id signed in here comes back in the request path, which a test below expects to end
        // in /api/inst-7/ai/test.
        stores.signIn(QStringLiteral("inst-7"), QStringLiteral("tok-7"));
        server.useAsApiBase();
        // Answers leave the queue in the order they were added, one per request. With the queue
        // empty a request still gets a 200 with {}, so an unexpected one is completed and shows up
        // in the request count.
        server.setHandler([this](const RecordedRequest&) {
            const CannedResponse next = answers.isEmpty() ? CannedResponse::json(200, "{}") : answers.takeFirst();
            return next;
        });
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        // Gives the page something to go back to: the tests that leave it expect to land on this
        // route.
        nav->push(new QWidget, QStringLiteral("KnowledgeHome"));
        page = new TestYourAiPage;
        nav->push(page, TestYourAiPage::kRouteName);
        // Clicks and visibility checks need a shown page. A fatal failure in SetUp also keeps the
        // test body from running.
        ASSERT_TRUE(testutil::waitFor([&] { return page->isVisible(); }));
    }
    // Returns right after the click, so a test can look at the page while its request is still
    // under way. setPlainText replaces what the field held and puts the cursor at the start.
    void ask(const QString& question)
    {
        page->questionField()->setPlainText(question);
        QTest::mouseClick(page->runButton(), Qt::LeftButton, {}, page->runButton()->rect().center());
    }
    // Asks and waits until the page is idle again.
    void run(const QString& question, const QByteArray& answer, int status = 200)
    {
        answers << CannedResponse::json(status, answer);
        // Counted before the click, because being idle is not enough: a press that sent nothing
        // would leave the page idle too. Such a press now ends in a timeout. The assertion returns
        // from this helper only, and the calling test carries on.
        const int before = int(server.requests.size());
        ask(question);
        ASSERT_TRUE(testutil::waitFor([&] { return int(server.requests.size()) > before && !page->isRunning(); }));
    }
    // Without a snack bar this is an empty string, so a missing message fails the comparison
    // instead of dereferencing null.
    QString snack() const
    {
        SnackBarWidget* bar = OverlayHost::of(page)->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    // Searches within one block, since the blocks repeat the same object names. A missing label
    // reads as empty text, so tests that care whether it exists look it up themselves.
    QString labelIn(QWidget* block, const QString& name) const
    {
        auto* label = block->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }

    ScopedFakeStores stores;
    RecordingHttpServer server;
    QList<CannedResponse> answers;
    // The window is its parent and deletes it.
    Navigator* nav = nullptr;
    // Popping the route deletes the page and leaves this pointer as it was, so it must not be used
    // after a pop.
    TestYourAiPage* page = nullptr;
};

} // namespace

TEST(TestYourAiReading, VerdictLineByEffectiveSafety)
{
    struct Case {
        const char* reply;
        QString text;
    };
    const QString confident = "Your AI would suggest this reply with confidence. In Auto mode, this would be sent automatically.";
    const QString weak = "Your AI would flag this as low-confidence — you'd review it before sending. In Auto mode, this would wait for you.";
    // A gate's verdict decides when there is one. Without it the draft needs a strong match and
    // must not be marked ungrounded: strongMatch true with no "grounded" is confident, while the
    // same with "grounded" false is weak. The rule's name is what follows the colon in the
    // handoff_rule reason, wherever that stands in the list; with no name the line says "your
    // rule".
    const QList<Case> cases{
        {R"({"gate":{"verdict":"handoff","reasons":["handoff_rule:Refund request","low_retrieval_score"]}})",
         "This would be routed to a human (rule: Refund request)."},
        {R"({"gate":{"verdict":"handoff","reasons":["low_retrieval_score","handoff_rule"]}})",
         "This would be routed to a human (rule: your rule)."},
        {R"({"gate":{"verdict":"weak","reasons":[]}})", weak},
        {R"({"gate":{"verdict":"Handoff"}})", confident},  // compared exactly
        {R"({"retrieval":{"strongMatch":false},"grounded":true})", weak},
        {R"({"retrieval":{"strongMatch":true}})", confident},
        {R"({"retrieval":{"strongMatch":true},"grounded":false})", weak},
        {R"({"retrieval":"none"})", weak},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TestYourAiPage::verdictOf(TestYourAiPage::draftFrom(parse(c.reply))).text, c.text) << c.reply;
}

TEST(TestYourAiReading, DraftKeepsTheRestWhenAListIsMalformed)
{
    // The items hold one object and the number 7. The number is dropped and the object kept, hence
    // a size of 1 below.
    const PendingSuggestion full = TestYourAiPage::draftFrom(parse(
        R"({"reply":"From 120 AED","language":"ar","grounded":true,"retrieval":{"items":[{"id":"k1","title":"Hair colour","score":0.82},7],
            "topScore":0.82,"strongMatch":true},"gate":{"verdict":"strong","reasons":["x"]},"latencyMs":1234})"));
    EXPECT_EQ(full.text, "From 120 AED");
    EXPECT_EQ(full.language, "ar");
    EXPECT_EQ(full.grounded, true);
    ASSERT_EQ(full.knowledgeItemsUsed.size(), 1);
    EXPECT_EQ(full.knowledgeItemsUsed[0].id, "k1");
    EXPECT_EQ(full.knowledgeItemsUsed[0].title, "Hair colour");
    EXPECT_EQ(full.topScore, 0.82);
    EXPECT_TRUE(full.strongMatch);
    EXPECT_EQ(full.aiRequestId, "");

    // Both lists are strings here. That costs the lists alone: strongMatch, beside the bad items,
    // and the verdict, beside the bad reasons, are still read.
    const PendingSuggestion bad = TestYourAiPage::draftFrom(
        parse(R"({"reply":"Kept","retrieval":{"items":"k1","strongMatch":true},"gate":{"verdict":"handoff","reasons":"angry"}})"));
    EXPECT_EQ(bad.text, "Kept");
    EXPECT_TRUE(bad.knowledgeItemsUsed.isEmpty());
    EXPECT_TRUE(bad.strongMatch);
    ASSERT_TRUE(bad.safety.has_value());
    EXPECT_EQ(bad.safety->verdict, "handoff");
    EXPECT_TRUE(bad.safety->reasons.isEmpty());

    // An empty reply gets defaults, and a missing gate leaves safety unset, which differs from a
    // gate without reasons.
    const PendingSuggestion bare = TestYourAiPage::draftFrom(parse("{}"));
    EXPECT_EQ(bare.text, "");
    EXPECT_EQ(bare.language, "en");
    EXPECT_FALSE(bare.safety.has_value());
}

TEST(TestYourAiReading, LatencyInSecondsWithOneDecimal)
{
    // Zero and negative times give no text. 1250 ms is exactly 1.25 s, a tie that goes up to 1.3s,
    // and 45 ms is still shown, as 0.0s.
    const QList<QPair<int, QString>> cases{{0, ""}, {-40, ""}, {2000, "2.0s"}, {1234, "1.2s"}, {1250, "1.3s"}, {45, "0.0s"}};
    for (const auto& [ms, text] : cases) EXPECT_EQ(TestYourAiPage::latencyText(ms), text) << ms;
}

TEST_F(TestYourAi, AnAnswerBecomesAReadOnlyCardWithItsVerdictAndTime)
{
    EXPECT_TRUE(page->findChild<QWidget*>("testEmptyState")->isVisible());
    ask("   \n ");
    // There is nothing to wait for when no request is expected, so this gives a wrong one time to
    // arrive.
    testutil::spin(50);
    EXPECT_TRUE(server.requests.isEmpty());

    // The spaces around the question must be gone from both the request body and the block. 1234.9
    // ms reads 1.2s whether it is cut to 1234 or rounded to 1235.
    run("  How much is hair colour?  ",
        R"({"reply":"From 120 AED.","grounded":true,"retrieval":{"items":[{"id":"k1","title":"Hair colour","score":0.9}],
            "strongMatch":true},"latencyMs":1234.9})");
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].method, "POST");
    EXPECT_TRUE(server.requests[0].path.endsWith("/api/inst-7/ai/test"));
    EXPECT_EQ(server.requests[0].body, R"({"q":"How much is hair colour?"})");

    ASSERT_EQ(page->resultBlocks().size(), 1);
    QWidget* block = page->resultBlocks()[0];
    auto* card = block->findChild<AiSuggestionCard*>();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isReadOnly());
    EXPECT_EQ(card->shownSuggestion().text, "From 120 AED.");
    EXPECT_EQ(labelIn(block, "resultQuestion"), "How much is hair colour?");
    EXPECT_EQ(labelIn(block, "resultLatency"), "1.2s");
    EXPECT_TRUE(labelIn(block, "verdictText").startsWith("Your AI would suggest this reply with confidence."));
    EXPECT_EQ(page->questionField()->toPlainText(), "");
    EXPECT_FALSE(page->findChild<QWidget*>("testEmptyState")->isVisible());
}

TEST_F(TestYourAi, NoKnowledgeShowsThePanelWithoutATimeAndItsButtonGoesBack)
{
    // The noKnowledge flag outranks the rest of the reply: neither its text nor its 900 ms reaches
    // the result.
    run("Do you sell cars?", R"({"noKnowledge":true,"latencyMs":900,"reply":"ignored"})");
    ASSERT_EQ(page->results().size(), 1);
    EXPECT_FALSE(page->results()[0].suggestion.has_value());
    EXPECT_EQ(page->results()[0].latencyMs, 0);
    QWidget* block = page->resultBlocks()[0];
    EXPECT_TRUE(block->findChild<QWidget*>("noKnowledgePanel"));
    EXPECT_FALSE(block->findChild<AiSuggestionCard*>());
    EXPECT_FALSE(block->findChild<QLabel*>("resultLatency"));

    auto* add = block->findChild<QAbstractButton*>("addKnowledgeButton");
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    EXPECT_TRUE(testutil::waitFor([&] { return nav->currentRouteName() == "KnowledgeHome"; }));
}

TEST_F(TestYourAi, SkipsAndFailuresKeepTheQuestionAndAddNothing)
{
    struct Case {
        int status;
        QByteArray body;
        QString snack;
    };
    // A skip arrives with status 200, and its reason wins even when a reply comes with it. A
    // failed request shows the server's "message"; an "error" code alone is not shown and gives
    // the general text.
    const QList<Case> cases{
        {200, R"({"skipped":"budget"})", "Daily AI limit reached. Try again tomorrow."},
        {200, R"({"skipped":"opted_out","reply":"x"})", "Test skipped (opted_out)."},
        {429, R"({"message":"Slow down"})", "Slow down"},
        {500, R"({"error":"internal"})", "Test failed — try again."},
    };
    // The cases share one page, but neighbouring ones expect different texts, so a snack bar left
    // from the case before cannot pass for the new one.
    for (const Case& c : cases) {
        run("Opening hours?", c.body, c.status);
        EXPECT_EQ(snack(), c.snack) << c.body.constData();
        EXPECT_EQ(page->questionField()->toPlainText(), "Opening hours?");
    }
    EXPECT_TRUE(page->results().isEmpty());

    // Nothing listens on this port, so the request fails without any HTTP status. It takes ask and
    // not run, because run waits for a request that the recording server would never see.
    AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(RecordingHttpServer::closedPort())));
    ask("Opening hours?");
    ASSERT_TRUE(testutil::waitFor([&] { return !page->isRunning(); }));
    EXPECT_EQ(snack(), "Network error. Please try again.");
    EXPECT_TRUE(page->results().isEmpty());
}

TEST_F(TestYourAi, OneTestAtATimeAndALaterEditIsKept)
{
    answers << CannedResponse::json(200, R"({"reply":"Yes"})");
    ask("Open on Friday?");
    ASSERT_TRUE(page->isRunning());
    // The Return key and the button both try to start a second test while the first is running;
    // neither may send anything.
    QTest::keyClick(page->questionField(), Qt::Key_Return);
    QTest::mouseClick(page->runButton(), Qt::LeftButton, {}, page->runButton()->rect().center());
    page->questionField()->setPlainText("And on Saturday?");
    ASSERT_TRUE(testutil::waitFor([&] { return !page->isRunning(); }));
    testutil::spin(50);
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(page->results().size(), 1);
    // The answer belongs to the first question; the one typed meanwhile stays.
    EXPECT_EQ(page->results()[0].question, "Open on Friday?");
    EXPECT_EQ(page->questionField()->toPlainText(), "And on Saturday?");

    // The keyboard's send action runs the typed question.
    answers << CannedResponse::json(200, R"({"reply":"No"})");
    page->questionField()->setFocus();
    QTest::keyClick(page->questionField(), Qt::Key_Return);
    ASSERT_TRUE(testutil::waitFor([&] { return page->results().size() == 2 && !page->isRunning(); }));
    // The newest result comes first, so the second question is now at index 0.
    EXPECT_EQ(page->results()[0].question, "And on Saturday?");
}

// Typed on at the end while a test runs: an answered question leaves the field, what was typed
// after the press stays; a failed one leaves everything.
TEST_F(TestYourAi, WhatIsTypedWhileATestRunsIsAllTheFieldKeepsOnceItIsAnswered)
{
    // The answered case keeps the space typed before "And", as exactly the question that was sent
    // is taken out.
    const struct {
        const char* name;
        CannedResponse answer;
        QString fieldAfter;
    } cases[] = {
        {"answered", CannedResponse::json(200, R"({"reply":"Yes"})"), " And Saturday?"},
        {"failed", CannedResponse::json(500, R"({"message":"Busy"})"), "Open on Friday? And Saturday?"},
    };
    for (const auto& c : cases) {
        answers << c.answer;
        ask("Open on Friday?");
        ASSERT_TRUE(page->isRunning()) << c.name;
        // ask left the cursor at the start of the text, where the typed words would land in front
        // of the question.
        page->questionField()->moveCursor(QTextCursor::End);
        QTest::keyClicks(page->questionField(), " And Saturday?");
        ASSERT_TRUE(testutil::waitFor([&] { return !page->isRunning(); })) << c.name;
        EXPECT_EQ(page->questionField()->toPlainText(), c.fieldAfter) << c.name;
        // The cursor must move with the text: of 29 characters the 15 of the question go, which
        // leaves it at 14, still at the end.
        EXPECT_EQ(page->questionField()->textCursor().position(), c.fieldAfter.size()) << c.name;
    }
}

TEST_F(TestYourAi, EveryBlockKeepsItsOwnDraftNewestFirst)
{
    // Asked twice with the same answer, so blocks that were matched by question or by text would
    // end up sharing a card.
    const QByteArray same = R"({"reply":"We open at 9.","retrieval":{"strongMatch":true}})";
    run("When do you open?", same);
    run("When do you open?", same);
    run("Refund?", R"({"reply":"Passing you on.","gate":{"verdict":"handoff","reasons":["handoff_rule:Refund request"]}})");

    const QList<QWidget*> blocks = page->resultBlocks();
    ASSERT_EQ(blocks.size(), 3);
    QList<AiSuggestionCard*> cards;
    for (QWidget* b : blocks) cards << b->findChild<AiSuggestionCard*>();
    EXPECT_EQ(cards[0]->shownSuggestion().text, "Passing you on.");
    EXPECT_EQ(labelIn(blocks[0], "verdictText"), "This would be routed to a human (rule: Refund request).");
    EXPECT_EQ(cards[1]->shownSuggestion().text, "We open at 9.");
    EXPECT_EQ(cards[2]->shownSuggestion().text, "We open at 9.");
    EXPECT_NE(cards[1], cards[2]);
    EXPECT_EQ(labelIn(blocks[2], "resultQuestion"), "When do you open?");

    window.resize(420, 900);
    testutil::spin(80);
    QDir().mkpath(screenshots::outputDir());
    window.grab().save(screenshots::outputDir() + "/TestYourAiResults.png");
}

TEST_F(TestYourAi, AnAnswerAfterThePageClosedIsDropped)
{
    answers << CannedResponse::json(200, R"({"reply":"Late"})");
    ask("Anyone there?");
    // Becomes null once the page is deleted, which proves that the page is gone before the test
    // looks at what a late answer does.
    QPointer<TestYourAiPage> closed(page);
    nav->pop();
    ASSERT_TRUE(testutil::waitFor([&] { return closed.isNull(); }));
    // Makes sure the question really went out; the pause after it lets the answer come back with
    // no page to receive it.
    ASSERT_TRUE(server.waitForRequests(1));
    testutil::spin(100);
    EXPECT_EQ(nav->currentRouteName(), "KnowledgeHome");
}

TEST_F(TestYourAi, TheQuestionFieldShowsItsHintAndEveryLineInOneBox)
{
    CommandCenterTheme::apply(*qApp);  // the theme's padding and border for every QPlainTextEdit
    QPlainTextEdit* field = page->questionField();
    QWidget* box = field->parentWidget();
    EXPECT_EQ(box->objectName(), "questionBox");
    EXPECT_EQ(field->contentsMargins(), QMargins()) << "a field inside the box's field";
    for (const QString& text : {QString(), QStringLiteral("Do you open on Fridays?"),
                                QString::fromUtf8("هل تفتحون\nيوم الجمعة\nصباحا؟"), QStringLiteral("1\n2\n3\n4")}) {
        SCOPED_TRACE(text.toStdString());
        field->setPlainText(text);
        // With the cursor on the last line, a field too short for its text would scroll, and the
        // checks below would find a moved scroll bar or a hidden line.
        field->moveCursor(QTextCursor::End);
        // The box grows with the field once the layouts have run.
        testutil::waitFor([&] { return box->height() >= field->height(); });
        EXPECT_EQ(field->verticalScrollBar()->value(), 0);
        EXPECT_EQ(testutil::firstHiddenLine(field, box), -1);
    }
}

TEST_F(TestYourAi, Screenshots)
{
    // The empty state's mixed example and a question of three lines, compact and on the desktop.
    CommandCenterTheme::apply(*qApp);
    QDir().mkpath(screenshots::outputDir());
    for (const QSize size : {QSize(420, 860), QSize(1280, 800)}) {
        window.resize(size);
        testutil::spin(60);
        // The 1280 px size gets its own file names, so it does not overwrite the pictures of the
        // 420 px one.
        const QString suffix = size.width() > 800 ? "Desktop" : "";
        EXPECT_TRUE(window.grab().save(screenshots::outputDir() + "/TestYourAiEmpty" + suffix + ".png"));
        QPlainTextEdit* field = page->questionField();
        field->setPlainText(QString::fromUtf8("هل تفتحون يوم الجمعة؟\nوما هي ساعات العمل\nيوم السبت؟"));
        testutil::waitFor([&] { return field->parentWidget()->height() >= field->height(); });
        EXPECT_TRUE(window.grab().save(screenshots::outputDir() + "/TestYourAiQuestion" + suffix + ".png"));
        // The next size starts with a picture of the empty state, so the question must not stay in
        // the field.
        page->questionField()->clear();
    }
}

// The Schedule tab against the recording server playing a backend that holds schedules: the list
// request, the pager, the strict reader's failures, the deletion flow in both outcomes and its
// "schedule-job", the move off an emptied last page, the wizard's return, and the two layouts.
#include "api/shared_service.h"
#include "pages/v2/create_schedule_page.h"
#include "pages/v2/schedule_messages_list_screen_page.h"
#include "platform/bottom_sheet.h"
#include "platform/dialogs.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "support/await.h"
#include "support/dialog_probes.h"
#include "support/fake_session.h"
#include "support/fake_stores.h"
#include "support/qt_printers.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_pill.h"
#include "widgets/styled_label.h"
#include "widgets/text_block.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using testutil::waitFor;

namespace {

// One weekly schedule in the server's form. Days "1" and "3" read as Monday and Wednesday, and the
// two numbers give "2 members". The index goes into the id and the message, so a test can tell
// which row it has.
QJsonObject schedule(int i)
{
    return QJsonObject{{"_id", QStringLiteral("s%1").arg(i)},
                       {"message", QStringLiteral("Reminder %1").arg(i)},
                       {"messageTo", QJsonArray{"971501", "971502"}},
                       {"createdAt", "2025-03-05T09:07:00.000Z"},
                       {"recurrence", QJsonObject{{"type", "weekly"}, {"time", "09:30"}, {"days", QJsonArray{"1", "3"}}}}};
}

// A backend holding schedules, ten to a page, that deletes them; a reply may be forced.
struct Backend {
    RecordingHttpServer server;
    QList<QJsonObject> rows;
    // While set, it answers every list request in place of the rows, until a test resets it.
    std::optional<CannedResponse> listReply;
    // Any status other than 200 refuses the deletion and leaves the rows as they are.
    int deleteStatus = 200;

    Backend()
    {
        // Reads the members when a request arrives, so rows and forced replies can be changed
        // while a page is open. Because it captures this, the Backend must not be moved.
        server.setHandler([this](const RecordedRequest& r) {
            if (r.method == "GET" && r.path == "/api/schedule-messages") {
                if (listReply) return *listReply;
                const int page = r.queryValue("page").toInt();
                QJsonArray data;
                // Pages count from 1. With 11 rows, page 2 starts at index 10 and stops at min(11,
                // 20), giving one row. A page past the end gives no rows but still the true total.
                // A missing page number reads as 0, starts at -10 and ends the loop at once.
                for (int i = (page - 1) * 10; i >= 0 && i < qMin(int(rows.size()), page * 10); ++i) data.append(rows[i]);
                // The reader refuses a reply without "pageSize" or "message", so a good reply has
                // to carry them.
                const QJsonObject body{{"total", int(rows.size())}, {"page", page}, {"pageSize", 10},
                                       {"result", int(data.size())}, {"message", "ok"}, {"data", data}};
                return CannedResponse::json(200, QJsonDocument(body).toJson());
            }
            if (r.method == "DELETE" && r.path.startsWith("/api/schedule-messages/")) {
                if (deleteStatus == 200) {
                    // 23 is the length of "/api/schedule-messages/", so what remains is the id,
                    // still percent-encoded in the path.
                    const QString id = QString::fromUtf8(QByteArray::fromPercentEncoding(r.path.mid(23)));
                    // An id that matches no row removes nothing, and the reply is still 200.
                    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const QJsonObject& o) { return o["_id"] == id; }),
                               rows.end());
                }
                return CannedResponse::json(deleteStatus, "{}");
            }
            return CannedResponse::json(404, "{}");
        });
        server.useAsApiBase();
    }
    // The requests with the given method, in the order they arrived, so last() is the newest one.
    QList<RecordedRequest> requests(const QByteArray& method) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests)
            if (r.method == method) out << r;
        return out;
    }
};

class ScheduleListPageTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window.resize(900, 700);
        // The plus sign is deliberate: sent raw in a query it could be read as a space, so the
        // tests expect it as %2B.
        stores.signIn(QStringLiteral("inst-1"), QStringLiteral("tok+1"));
        // The session is connected on both sides before a page opens, so that a "schedule-job"
        // sent after a deletion is recorded by the fake client.
        session.session.connectAndListen();
        session.client->serverConnect();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        // A plain page at the bottom of the stack, so a test can pop the schedule page and open
        // another.
        nav->push(new QWidget, QStringLiteral("Home"));
    }
    void TearDown() override
    {
        // Dialogs, sheets and the bar can outlast the test that opened them, so they go while the
        // window still stands.
        testutil::deleteDialogs();
        for (auto* sheet : window.findChildren<BottomSheet*>()) sheet->dismiss();
        OverlayHost::of(&window)->hideCurrentSnackBar();
        WindowTest::TearDown();
    }
    // Opens the page as cards (mobile) or as a table and waits for its first load. The ended
    // counter carries over from an earlier page in the same test; set it to 0 first where the
    // counts have to start with this page.
    ScheduleMessagesListScreenPage& open(bool isMobile = false)
    {
        page = new ScheduleMessagesListScreenPage(isMobile);
        QObject::connect(page, &ScheduleMessagesListScreenPage::loadEnded, page, [this] { ++ended; });
        nav->push(page, QStringLiteral("Schedule"));
        EXPECT_TRUE(loadsEnded(1));
        return *page;
    }
    // The argument is the running total of ended loads, not how many more to wait for: after
    // open() the next load is 2, or ended + 1. It also waits for the page to stop loading, and
    // gives false if the page is gone or the time runs out.
    bool loadsEnded(int n)
    {
        if (!waitFor([&] { return ended >= n && page && !page->isLoading(); })) return false;
        // The widgets a load lays out are shown by a call that their layout posts: run it, as the
        // event loop would before the next paint (on a loaded machine the load can end last in a turn).
        QCoreApplication::sendPostedEvents();
        return true;
    }
    // The window as the operator sees it, in the screenshot folder.
    void shot(const QString& name, int w, int h)
    {
        // The new size stays after the picture is taken, so checks that follow work with that
        // width.
        window.resize(w, h);
        testutil::spin(80);
        QDir().mkpath(screenshots::outputDir());
        EXPECT_TRUE(window.grab().save(screenshots::outputDir() + "/" + name + ".png"));
    }
    QString snackText()
    {
        auto* bar = OverlayHost::of(&window)->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    // Counts by event name, the first half of each sent pair; the comparison adds 1 or 0.
    int scheduleJobs() const
    {
        int n = 0;
        for (const auto& e : session.client->sent) n += e.first == u"schedule-job";
        return n;
    }
    // Runs the sheet and the confirmation for the row, answering the dialog with `button`
    // ("confirmButton", "cancelButton") or dismissing it with Esc ("").
    void deleteRow(int index, const QString& button)
    {
        auto* action = page->rowWidgets().value(index)->findChild<QAbstractButton*>("deleteButton");
        // A failed ASSERT leaves this helper only. The calling test goes on, so the checks after
        // the call must stand by themselves.
        ASSERT_TRUE(action);
        action->click();
        QAbstractButton* entry = nullptr;
        // The entry is looked up afresh on each try and must also be visible, since the sheet may
        // exist before it can be clicked.
        ASSERT_TRUE(waitFor([&] { return (entry = window.findChild<QAbstractButton*>("deleteEntry")) && entry->isVisible(); }));
        entry->click();
        ModalDialog* dialog = testutil::shownDialog();
        ASSERT_TRUE(dialog);
        if (button.isEmpty()) QTest::keyClick(dialog, Qt::Key_Escape);
        else dialog->findChild<QAbstractButton*>(button)->click();
    }

    ScopedFakeStores stores;
    ScopedFakeSession session;
    Backend backend;
    Navigator* nav = nullptr;
    QPointer<ScheduleMessagesListScreenPage> page;
    int ended = 0;
};

} // namespace

TEST_F(ScheduleListPageTest, ListRequestAndTableRows)
{
    for (int i = 0; i < 3; ++i) backend.rows << schedule(i);
    // One character over the 40 that are shown, the shortest text that gets cut.
    backend.rows[1]["message"] = QString(41, QLatin1Char('m'));
    backend.rows[2].remove("recurrence");
    ScheduleMessagesListScreenPage& p = open();
    const auto gets = backend.requests("GET");
    ASSERT_EQ(gets.size(), 1);
    // Compared as the raw query, which fixes the order of the parameters and the encoding of the
    // token's plus sign.
    EXPECT_EQ(gets[0].rawQuery, "page=1&instanceId=inst-1&tokenId=tok%2B1");
    EXPECT_TRUE(gets[0].headers.isEmpty() || gets[0].header("Content-Type").isEmpty());

    ASSERT_EQ(p.rowWidgets().size(), 3);
    // Looks for a TextBlock first and then a QLabel, so a check need not know which one a column
    // uses. "(none)" keeps a missing widget apart from one with empty text, which is what the row
    // without recurrence is expected to have.
    const auto text = [&](int row, const char* name) {
        if (auto* block = p.rowWidgets()[row]->findChild<TextBlock*>(name)) return block->text();
        auto* l = p.rowWidgets()[row]->findChild<QLabel*>(name);
        return l ? l->text() : QStringLiteral("(none)");
    };
    EXPECT_EQ(text(0, "message"), "Reminder 0");
    EXPECT_EQ(p.rowWidgets()[0]->findChild<CCPill*>("recurrence")->options().label, "Weekly");
    // The pill keeps its label as given and changes the case when drawing, so both forms are
    // checked.
    EXPECT_EQ(CCPill::shownText(p.rowWidgets()[0]->findChild<CCPill*>("recurrence")->options()), "WEEKLY");
    EXPECT_EQ(text(0, "time"), QString::fromUtf8("Monday, Wednesday • 09:30"));
    EXPECT_EQ(text(0, "recipients"), "Clients");
    EXPECT_EQ(text(0, "count"), "2 members");
    EXPECT_EQ(text(1, "message"), QString(40, QLatin1Char('m')) + "...");
    EXPECT_EQ(text(2, "time"), "");
    EXPECT_EQ(p.pagerText(), "Page 1 of 1");
    shot("ScheduleListTable", 900, 700);
    // A cut message wider than its column wraps, inside its one word, and its row holds every line:
    // the dots are drawn whole.
    auto* cut = p.rowWidgets()[1]->findChild<TextBlock*>("message");
    ASSERT_TRUE(cut);
    // Rounded up because widget heights are whole pixels while a line box can have a fraction.
    const int oneLine = int(std::ceil(cut->style().lineBox()));
    // Makes sure of the premise: the text on one line would not fit its column, so the two-line
    // checks below do test wrapping.
    EXPECT_GT(QFontMetrics(cut->style().font()).horizontalAdvance(cut->text()), cut->width());
    EXPECT_EQ(cut->heightForWidth(cut->width()), 2 * oneLine);
    EXPECT_GE(cut->height(), 2 * oneLine);
}

TEST_F(ScheduleListPageTest, PagerMovesWithinThePageCount)
{
    for (int i = 0; i < 25; ++i) backend.rows << schedule(i);
    ScheduleMessagesListScreenPage& p = open();
    // 25 rows at ten to a page make three pages, the last holding five.
    EXPECT_EQ(p.pageCount(), 3);
    EXPECT_EQ(p.pagerText(), "Page 1 of 3");
    EXPECT_FALSE(p.previousButton()->isEnabled());
    ASSERT_TRUE(p.nextButton()->isEnabled());
    p.nextButton()->click();
    // The second press has to wait for page 2 to be in place, because Next counts from the page
    // shown.
    ASSERT_TRUE(loadsEnded(2));
    p.nextButton()->click();
    ASSERT_TRUE(loadsEnded(3));
    EXPECT_EQ(p.pagerText(), "Page 3 of 3");
    EXPECT_EQ(p.rows().size(), 5);
    EXPECT_FALSE(p.nextButton()->isEnabled());
    EXPECT_TRUE(p.previousButton()->isEnabled());
    EXPECT_EQ(backend.requests("GET").last().queryValue("page"), "3");
}

TEST_F(ScheduleListPageTest, AFailedPageLoadKeepsThePageForTheNextTap)
{
    for (int i = 0; i < 25; ++i) backend.rows << schedule(i);
    ScheduleMessagesListScreenPage& p = open();
    // Two kinds of failure: a status that refuses, and a 200 whose body is not the expected JSON.
    const struct {
        CannedResponse reply;
        const char* why;
    } failures[] = {
        {CannedResponse::json(500, R"({"message":"down"})"), "refused"},
        {CannedResponse{200, "<html>", "text/html", {}}, "unreadable"},
    };
    for (const auto& f : failures) {
        backend.listReply = f.reply;
        p.nextButton()->click();
        ASSERT_TRUE(loadsEnded(ended + 1)) << f.why;
        // The page number, the pager's text and the rows must agree after a failure. If the number
        // alone had moved on, the next tap would skip a page.
        EXPECT_EQ(p.currentPage(), 1) << f.why;
        EXPECT_EQ(p.pagerText(), "Page 1 of 3") << f.why;
        EXPECT_EQ(p.rows().first().id, QStringLiteral("s0")) << f.why;
    }
    backend.listReply.reset();
    p.nextButton()->click();
    ASSERT_TRUE(loadsEnded(ended + 1));
    // Two failed presses came before this one, and it still asks for page 2, not 4.
    EXPECT_EQ(backend.requests("GET").last().queryValue("page"), "2");
    EXPECT_EQ(p.pagerText(), "Page 2 of 3");
    // A pull after a failed Previous reloads the page shown, not the one that failed.
    backend.listReply = CannedResponse::json(503, "{}");
    p.previousButton()->click();
    ASSERT_TRUE(loadsEnded(ended + 1));
    backend.listReply.reset();
    testutil::await(p.reload());
    EXPECT_EQ(backend.requests("GET").last().queryValue("page"), "2");
}

// The pager pressed at the foot of a scrolled list stays where it was when its page fails to load,
// in the table and in the cards.
TEST_F(ScheduleListPageTest, AFailedPageLoadKeepsTheListScrolledWhereItWas)
{
    for (int i = 0; i < 25; ++i) backend.rows << schedule(i);
    for (const bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "cards" : "table");
        // Sized before the page opens, and low enough that ten rows do not fit in either layout.
        window.resize(mobile ? 420 : 900, 520);
        ScheduleMessagesListScreenPage& p = open(mobile);
        QScrollBar* bar = p.scrollArea()->verticalScrollBar();
        ASSERT_TRUE(waitFor([&] {
            // Delivers the pending layout requests, without which the scroll bar's range may not
            // yet cover the new rows. More than 200 pixels of range makes a jump back to the top
            // plain to see.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return bar->maximum() > 200;
        })) << "the rows do not scroll";
        // Scrolled down to the pager, as the operator who presses it is.
        p.scrollArea()->ensureWidgetVisible(p.pager(), 0, 0);
        const int scrolled = bar->value();
        ASSERT_GT(scrolled, 0);
        backend.listReply = CannedResponse::json(500, R"({"message":"down"})");
        p.nextButton()->click();
        ASSERT_TRUE(loadsEnded(ended + 1));
        backend.listReply.reset();
        // Laying out one widget can post a request for another, so several passes run before the
        // position is compared; a late jump would otherwise go unseen.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(bar->value(), scrolled);
        // The pager's rectangle in the viewport's coordinates. An unchanged scroll value alone
        // would not prove this, as the content's height could have changed.
        const QRect pager(p.pager()->mapTo(p.scrollArea()->viewport(), QPoint(0, 0)), p.pager()->size());
        EXPECT_TRUE(p.scrollArea()->viewport()->rect().contains(pager)) << "pager at " << pager.y();
        // Leaves the page, so the next round opens its own in the other layout.
        nav->pop();
    }
}

TEST_F(ScheduleListPageTest, EmptyStateOpensTheWizardAndItsEndReloads)
{
    ScheduleMessagesListScreenPage& p = open(true);
    ASSERT_TRUE(p.emptyState());
    EXPECT_EQ(p.emptyState()->options().title, "No scheduled messages");
    EXPECT_EQ(p.emptyState()->options().message, "Schedule a message to send it automatically later");
    // The pager does not exist at all on an empty list, as opposed to being hidden.
    EXPECT_EQ(p.pager(), nullptr);
    shot("ScheduleListEmpty", 412, 800);

    qobject_cast<CCPrimaryButton*>(p.emptyState()->action())->click();
    ASSERT_TRUE(waitFor([&] { return nav->currentRouteName() == "ScheduleMessages"; }));
    EXPECT_TRUE(qobject_cast<CreateScheduledMessage*>(nav->currentPage()));
    // Added while the wizard covers the list, as if the wizard had saved it; the list can learn of
    // it only by loading again.
    backend.rows << schedule(1);
    nav->pop();
    // The second load is started by the wizard closing, with no other action by the test.
    ASSERT_TRUE(loadsEnded(2));
    EXPECT_EQ(p.rows().size(), 1);
    EXPECT_EQ(p.emptyState(), nullptr);
}

TEST_F(ScheduleListPageTest, FailedLoadsKeepTheRowsAndNeverShowTheAddress)
{
    backend.rows << schedule(1);
    ScheduleMessagesListScreenPage& p = open();
    // A null "message" is treated like a missing one. Each failure has its own words, and none of
    // them contains the server's address.
    const struct {
        CannedResponse reply;
        const char* snack;
    } cases[] = {
        {CannedResponse::json(500, R"({"message":"down"})"), "Failed to load schedule data"},
        {CannedResponse::json(200, R"({"total":1,"page":1,"result":1,"message":"ok","data":[]})"),
         R"(Error: The reply's "pageSize" is missing.)"},
        {CannedResponse::json(200, R"({"total":1,"page":1,"pageSize":10,"result":1,"message":null,"data":[]})"),
         R"(Error: The reply's "message" is missing.)"},
        {CannedResponse{200, "<html>", "text/html", {}}, "Error: The server's reply could not be read."},
    };
    for (const auto& c : cases) {
        backend.listReply = c.reply;
        testutil::await(p.reload());
        EXPECT_EQ(snackText(), QString::fromUtf8(c.snack));
        EXPECT_FALSE(p.isLoading());
        // The row from the first load stays through the whole series of failures.
        EXPECT_EQ(p.rows().size(), 1) << c.snack;
    }
    // The unreadable reply is still forced at this point, so the different words below show that
    // the load ended at the missing login and did not get as far as reading a reply.
    testutil::await(SharedService::removeLoginDetails());
    testutil::await(p.reload());
    EXPECT_EQ(snackText(), "Error: No stored login was found. Sign in again.");
}

TEST_F(ScheduleListPageTest, AFailedFirstLoadShowsTheFailureNeverTheEmptyState)
{
    // Each way a first load fails, in both layouts: the failure with the snack's words and "Try
    // again", under the title; never "No scheduled messages".
    const struct {
        CannedResponse reply;
        const char* text;
    } cases[] = {
        {CannedResponse::json(500, R"({"message":"down"})"), "Failed to load schedule data"},
        {CannedResponse{200, "<html>", "text/html", {}}, "Error: The server's reply could not be read."},
    };
    for (const bool mobile : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            backend.listReply = c.reply;
            // Each round opens a new page, so the count starts again: open() then waits for this
            // page's first load, and "Try again" makes the second.
            ended = 0;
            ScheduleMessagesListScreenPage& p = open(mobile);
            EXPECT_EQ(snackText(), QString::fromUtf8(c.text));
            EXPECT_EQ(p.emptyState(), nullptr);
            ASSERT_TRUE(p.failureView());
            EXPECT_TRUE(p.failureView()->isVisibleTo(&p));
            EXPECT_EQ(p.failureView()->options().message, QString::fromUtf8(c.text));
            EXPECT_TRUE(p.findChild<QWidget*>("title")->isVisibleTo(&p));
            EXPECT_EQ(p.pager(), nullptr);

            // "Try again" loads the page; an empty account then shows its empty state.
            backend.listReply.reset();
            // No rows were added in this test, so the good reply is an empty list and the failure
            // gives way to the empty state.
            qobject_cast<QAbstractButton*>(p.failureView()->action())->click();
            ASSERT_TRUE(loadsEnded(2));
            EXPECT_EQ(p.failureView(), nullptr);
            ASSERT_TRUE(p.emptyState());
            // A later failure keeps what the good load showed.
            backend.listReply = c.reply;
            testutil::await(p.reload());
            // The failure view belongs to a page that has not loaded yet. Once a load has
            // succeeded, a failure is reported by the bar and leaves the content alone.
            EXPECT_EQ(p.failureView(), nullptr);
            EXPECT_TRUE(p.emptyState() && p.emptyState()->isVisibleTo(&p));
            nav->pop();
        }
    }
}

TEST_F(ScheduleListPageTest, DeletionConfirmedCancelledAndRefused)
{
    backend.rows << schedule(1) << schedule(2);
    ScheduleMessagesListScreenPage& p = open();

    // The two ways of backing out, the Cancel button and the Esc key, have to behave alike.
    deleteRow(0, "cancelButton");
    deleteRow(0, "");
    // Gives a wrongly sent request time to arrive; without the wait the check for none could pass
    // too early.
    testutil::spin(50);
    EXPECT_TRUE(backend.requests("DELETE").isEmpty());

    backend.deleteStatus = 500;
    deleteRow(0, "confirmButton");
    ASSERT_TRUE(waitFor([&] { return snackText() == "Failed to delete schedule"; }));
    EXPECT_FALSE(p.isLoading());
    EXPECT_EQ(p.rows().size(), 2);
    // Neither the event nor a reload may follow a refused deletion, since nothing has changed on
    // the server.
    EXPECT_EQ(scheduleJobs(), 0);
    EXPECT_EQ(backend.requests("GET").size(), 1);  // no reload

    backend.deleteStatus = 200;
    deleteRow(0, "confirmButton");
    ASSERT_TRUE(waitFor([&] { return snackText() == "Schedule deleted successfully"; }));
    const auto deletes = backend.requests("DELETE");
    // The refused attempt and the accepted one; the two dismissed dialogs sent nothing.
    ASSERT_EQ(deletes.size(), 2);
    EXPECT_EQ(deletes[1].path, "/api/schedule-messages/s1");
    EXPECT_EQ(deletes[1].rawQuery, "instanceId=inst-1&tokenId=tok%2B1");
    EXPECT_EQ(scheduleJobs(), 1);
    // The reload that follows the deletion is the second load in this test, as the refusal did not
    // start one.
    ASSERT_TRUE(loadsEnded(2));
    EXPECT_EQ(p.rows().size(), 1);
    EXPECT_EQ(p.rows()[0].id, "s2");
}

TEST_F(ScheduleListPageTest, DeletingTheLastRowOfTheLastPageMovesToTheNewLastPage)
{
    // Eleven rows put a single one, s10, on page 2. Deleting it leaves ten, so page 2 no longer
    // exists.
    for (int i = 0; i < 11; ++i) backend.rows << schedule(i);
    ScheduleMessagesListScreenPage& p = open(true);
    p.nextButton()->click();
    ASSERT_TRUE(loadsEnded(2));
    ASSERT_EQ(p.rows().size(), 1);
    deleteRow(0, "confirmButton");
    // Waits for the final state rather than a number of loads, so it holds whether the page
    // reaches page 1 in one request or more.
    ASSERT_TRUE(waitFor([&] { return p.currentPage() == 1 && !p.isLoading() && p.rows().size() == 10; }));
    EXPECT_EQ(p.pagerText(), "Page 1 of 1");
    EXPECT_EQ(backend.requests("GET").last().queryValue("page"), "1");
}

TEST_F(ScheduleListPageTest, CardsShowPillsRecipientsAndCreation)
{
    backend.rows << schedule(1);
    // Has just an id and a message, to show what a card puts in place of absent recipients,
    // creation time and recurrence. The Arabic text checks that direction follows the content.
    QJsonObject bare{{"_id", "s9"}, {"message", QString::fromUtf8("تذكير بالموعد")}};
    backend.rows << bare;
    ScheduleMessagesListScreenPage& p = open(true);
    ASSERT_EQ(p.rowWidgets().size(), 2);
    QWidget* card = p.rowWidgets()[0];
    EXPECT_EQ(card->findChild<CCPill*>("recurrence")->options().icon, Icon::calendar);
    EXPECT_EQ(card->findChild<CCPill*>("time")->options().label, QString::fromUtf8("Monday, Wednesday • 09:30"));
    // Day names and times keep their case here, unlike the recurrence pill, which is drawn in
    // capitals.
    EXPECT_FALSE(card->findChild<CCPill*>("time")->options().uppercase);
    EXPECT_EQ(card->findChild<QLabel*>("recipients")->text(), QString::fromUtf8("Clients · 2 members"));
    // The expected text has the clock reading of the stored value, 09:07 becoming 9:07 AM.
    EXPECT_EQ(card->findChild<QLabel*>("created")->text(), QString::fromUtf8("Created: Mar 5, 2025 • 9:07 AM"));
    QWidget* second = p.rowWidgets()[1];
    // Without recurrence the card has no pill at all, whereas the table keeps its time cell and
    // leaves it blank.
    EXPECT_EQ(second->findChild<CCPill*>("recurrence"), nullptr);
    EXPECT_EQ(second->findChild<QLabel*>("message")->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(second->findChild<QLabel*>("recipients")->text(), QString::fromUtf8("No recipients · 0 recipients"));
    EXPECT_EQ(second->findChild<QLabel*>("created")->text(), "Created: N/A");
    shot("ScheduleListCards", 412, 800);
}

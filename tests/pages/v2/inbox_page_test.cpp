// The conversation list: the first page after the first frame, the search over loaded rows (never a
// request), the filter segments, paging near the end of the scroll, the AI-off notice, the row's
// marks and texts, opening a row, and the undoable swipe delete with its bar timings.
#include "pages/v2/inbox_page.h"

#include "pages/v2/conversation_page.h"
#include "pages/v2/inbox_list.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "platform/pull_to_refresh.h"
#include "support/await.h"
#include "support/inbox_fixture.h"
#include "support/qt_printers.h"
#include "support/test_window.h"
#include "support/widget_probes.h"
#include "theme/app_colors.h"
#include "widgets/cc_common.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_search_field.h"
#include "widgets/cc_segmented_control.h"

#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using testutil::await;
using testutil::waitFor;

namespace {

// Names come through the list model, so this is what the current search lets through, in display
// order. Stopping at visibleCount() leaves out the spinner and footer items, which have no
// conversation behind them.
QStringList shownNames(const InboxPage* page)
{
    QStringList names;
    const InboxListModel* m = page->listModel();
    for (int r = 0; r < m->visibleCount(); ++r) names << m->conversationAt(r).displayName();
    return names;
}

// Names come straight from the provider, before any search. The delete tests compare these,
// because removing, undoing and restoring a row are changes to the inbox and not just to the view.
QStringList inboxNames(const InboxProvider& inbox)
{
    QStringList names;
    for (int i = 0; i < inbox.count(); ++i) names << inbox.at(i).displayName();
    return names;
}

// sendEvent delivers at once, so a caller can check the result on the next line without running
// the event loop. `button` is the one that caused the event and `buttons` those held afterwards: a
// drag's move has none and left, its release left and none.
void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

// Drags row `row` sideways by dx in steps, as a mouse would, and lets go.
void swipeRow(InboxPage* page, int row, int dx)
{
    // A scroll area gets its mouse events through its viewport, and the row rectangles are used in
    // the viewport's coordinates too.
    QWidget* viewport = page->listView()->viewport();
    const QPoint from = page->listView()->panelRect(row).center();
    sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Eight moves rather than one jump, so the row sees a drag in progress. With dx = -500 the
    // offsets are -62, -125, -187 and so on (integer division drops the fraction), and the last is
    // exactly -500, where the release follows.
    for (int step = 1; step <= 8; ++step)
        sendMouse(viewport, QEvent::MouseMove, from + QPoint(dx * step / 8, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, from + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
}

// Press and release fall on the same point, so this counts as a tap and not as the start of a
// swipe.
void tapRow(InboxPage* page, int row)
{
    QTest::mouseClick(page->listView()->viewport(), Qt::LeftButton, {}, page->listView()->panelRect(row).center());
}

// Puts a real InboxPage into a test window over the fixture's inbox and canned replies. A test
// sets the replies first, then calls show(), then acts on the page and reads either the page or
// the inbox. The page works on a plain pointer to fx.inbox, so it has to go before the fixture
// does.
class InboxPageTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The base goes first: the overlay host and the layout below are both attached to its
        // window.
        WindowTest::SetUp();
        host = OverlayHost::of(&window);
        // 5 s of undo bar become 100 ms, 4 s of failure bar 80 ms.
        host->setTimeScale(0.02);
        layout = new QVBoxLayout(&window);
        // Without margins the page gets the window's full width, which the test of the notice at
        // 340 px relies on.
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override
    {
        // The page is a child of the window, which belongs to the base class and outlives fx.
        // Deleting it here keeps it from outliving the inbox it points to. If a test has already
        // deleted it, the QPointer is null and this does nothing.
        delete page;
        WindowTest::TearDown();
    }

    // Shows the page and lets its first page load.
    InboxPage* show(InboxPage::Params params = {})
    {
        // The window becomes the page's parent, and params are moved in, so callbacks given by a
        // test must refer to things that live as long as the page.
        page = new InboxPage(std::move(params), fx.inbox.get(), &window);
        layout->addWidget(page);
        page->show();
        // Both halves are needed. The request goes out after the first frame, so right after
        // show() nothing is loading yet and the second half alone would be true at once. It is an
        // EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(waitFor([&] { return !fx.pageCalls.isEmpty() && !fx.inbox->loading(); }));
        // A little more time in the event loop lets pending layout and paint work finish before a
        // test measures rows or sends them mouse events.
        testutil::spin(20);
        return page;
    }

    // The total equals the number of rows, so no further page is left to load. Called again in the
    // middle of a test, it replaces the reply for page one, which is how the retry tests turn a
    // bad answer into a good one.
    void threeRows(const QJsonObject& ai = QJsonObject())
    {
        fx.setPage("all", 1,
                   {InboxFixture::waRow("+971 50 111", "Amal"), InboxFixture::waRow("+971 50 222", "Badr"),
                    InboxFixture::waRow("+971 50 333", "Cyra")},
                   3, ai);
    }

    // Asked of the host each time and not stored, since one bar can replace another during a test
    // and a closed one is gone.
    SnackBarWidget* bar() const { return host->currentSnackBar(); }

    // Declared in the derived class, so it is destroyed before the base class and its window;
    // TearDown() has to delete the page ahead of that.
    InboxFixture fx;
    QPointer<OverlayHost> host;
    QVBoxLayout* layout = nullptr;
    // A QPointer clears itself when its object is destroyed, so tests may delete the page
    // themselves and TearDown() still works.
    QPointer<InboxPage> page;
};

// ---- loading, search, filter, paging

TEST_F(InboxPageTest, FirstFrameLoadsPageOneOfAllWithSpinnerUntilRowsArrive)
{
    threeRows();
    // Holding the reply keeps the inbox loading long enough to see the spinner. The show() helper
    // cannot be used here, as it waits for loading to end.
    fx.holdPages = true;
    page = new InboxPage({}, fx.inbox.get(), &window);
    layout->addWidget(page);
    page->show();
    // No event has been processed since show(), so no frame can have been painted yet. A request
    // made in the constructor or directly in show() would already be in the list.
    EXPECT_TRUE(fx.pageCalls.isEmpty()) << "the first page is asked for after the first frame";
    ASSERT_TRUE(waitFor([&] { return !fx.pageCalls.isEmpty(); }));
    EXPECT_EQ(fx.pageCalls[0].filter, "all");
    EXPECT_EQ(fx.pageCalls[0].page, 1);
    EXPECT_EQ(page->currentBody(), page->loadingSpinner());
    fx.release();
    ASSERT_TRUE(waitFor([&] { return page->currentBody() == page->listView(); }));
    EXPECT_EQ(shownNames(page), (QStringList{"Amal", "Badr", "Cyra"}));
}

TEST_F(InboxPageTest, SearchFiltersLoadedRowsWithoutAsking)
{
    // Three rows of a stated total of ten leave more to load, so a search that went to the backend
    // for the rest would show up as an extra page call.
    fx.setPage("all", 1,
               {InboxFixture::waRow("+971 50 123 4567", "amal haddad"),
                InboxFixture::waRow("+44 20 7946", "Badr", {{"lastMessage", "Is my ORDER ready?"}}),
                InboxFixture::igRow("ig-1", "cyra.shop", {{"lastMessage", "hi"}})},
               10);
    show();
    const int asked = fx.pageCalls.size();
    QLineEdit* input = page->searchField()->controller();

    struct Case {
        QString typed;
        QStringList shown;
    };
    const QList<Case> cases{
        {"   ", {"amal haddad", "Badr", "@cyra.shop"}},  // blanks: everything
        {"AMAL", {"amal haddad"}},                      // capitals find small letters
        {"123 45", {"amal haddad"}},                    // the phone as stored, a plain substring
        {"order", {"Badr"}},                            // the last message
        {"CYRA.S", {"@cyra.shop"}},                     // the handle
        {"  badr ", {"Badr"}},                          // trimmed
    };
    for (const Case& c : cases) {
        // Clearing first makes each case start from the full list, and keyClicks then sends one
        // key at a time, so the filter also passes through every shorter query on the way.
        input->clear();
        QTest::keyClicks(input, c.typed);
        // The query is kept as typed, blanks included; trimming and case folding belong to the
        // matching. "  badr " stays that text here and still finds Badr.
        EXPECT_EQ(page->query(), c.typed);
        EXPECT_EQ(shownNames(page), c.shown) << c.typed.toStdString();
        EXPECT_EQ(page->currentBody(), page->listView());
        // The inbox holds 3 of 10, but nothing is loading: no paging spinner under the results.
        EXPECT_FALSE(page->listModel()->showsSpinner());
    }

    input->clear();
    QTest::keyClicks(input, "nobody");
    EXPECT_EQ(page->currentBody(), static_cast<QWidget*>(page->emptyState())) << "no match shows the empty inbox's state";
    // The button has to reset two things, the text in the field and the page's query. Were one
    // left behind, the field would look empty while the rows stayed filtered, so both are checked.
    page->searchField()->clearButton()->click();
    EXPECT_EQ(page->query(), "");
    EXPECT_EQ(input->text(), "");
    EXPECT_EQ(shownNames(page).size(), 3);
    EXPECT_EQ(fx.pageCalls.size(), asked) << "searching never asks the backend";
}

TEST_F(InboxPageTest, EverySegmentTapReloadsPageOneWithItsFilter)
{
    threeRows();
    show();
    // Calls the control's callback directly, without a click. The control has not changed its own
    // selection at that point, so the check of selectedIndex at the end shows that the page passes
    // it back.
    auto tap = [&](int index) { page->segments()->options().onChanged(index); };
    tap(1);
    tap(1);  // the selected one again
    tap(0);
    // Four calls are the first load and one for each of the three taps. The taps follow each other
    // without waiting for answers, so a tap made while a load is running must still send its own
    // request.
    ASSERT_TRUE(waitFor([&] { return fx.pageCalls.size() == 4 && !fx.inbox->loading(); }));
    QList<QPair<QString, int>> calls;
    for (const auto& c : fx.pageCalls) calls << qMakePair(c.filter, c.page);
    EXPECT_EQ(calls, (QList<QPair<QString, int>>{{"all", 1}, {"unread", 1}, {"unread", 1}, {"all", 1}}));
    EXPECT_EQ(page->selectedSegment(), 0);
    EXPECT_EQ(page->segments()->options().selectedIndex, 0);
}

TEST_F(InboxPageTest, NextPageLoadsWithin320PixelsOfTheEndAndKeepsThePosition)
{
    // 25 rows of 40 are on page one and the other 15 on page two, so exactly one more page exists.
    fx.setPage("all", 1, InboxFixture::manyRows(25), 40);
    fx.setPage("all", 2, InboxFixture::manyRows(15, 25), 40);
    show();
    QScrollBar* bar = page->listView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), InboxPage::kPagingReach);
    // One pixel outside the reach: with 320 the list stops 321 px before its end, and nothing may
    // be requested. The next position is exactly on the limit and must load.
    bar->setValue(bar->maximum() - InboxPage::kPagingReach - 1);
    testutil::spin(20);
    EXPECT_EQ(fx.pageCalls.size(), 1) << "not yet within reach of the end";
    EXPECT_FALSE(page->listModel()->showsSpinner()) << "rows are left to load, but none is on its way";
    // Taken while the list still holds 25 rows. The spinner and the new rows raise the maximum
    // later, so a position worked out then would be a different place.
    const int position = bar->maximum() - InboxPage::kPagingReach;
    // Held before scrolling, because the scroll starts the request and its answer could otherwise
    // arrive before the spinner is checked.
    fx.holdPages = true;
    bar->setValue(position);
    ASSERT_TRUE(waitFor([&] { return fx.pageCalls.size() == 2; }));
    EXPECT_TRUE(page->listModel()->showsSpinner()) << "the next page is on its way";
    QTest::keyClicks(page->searchField()->controller(), "1");
    EXPECT_FALSE(page->listModel()->showsSpinner()) << "not under search results";
    // The search is cleared before the reply is let through, so the new rows are appended to the
    // full list and the position can be compared with the one from before.
    page->searchField()->clearButton()->click();
    fx.release();
    ASSERT_TRUE(waitFor([&] { return fx.inbox->count() == 40; }));
    EXPECT_EQ(fx.pageCalls.last().page, 2);
    testutil::spin(20);
    EXPECT_EQ(bar->value(), position) << "appending rows does not move the list";
    EXPECT_FALSE(page->listModel()->showsSpinner()) << "every row is loaded";
    bar->setValue(bar->maximum());
    testutil::spin(20);
    EXPECT_EQ(fx.pageCalls.size(), 2) << "nothing more to load";
}

TEST_F(InboxPageTest, RowsThatFitLoadTheNextPageOnlyWhenTheListIsScrolled)
{
    fx.setPage("all", 1, InboxFixture::manyRows(2), 4);
    fx.setPage("all", 2, InboxFixture::manyRows(2, 2), 4);
    show();
    testutil::spin(30);
    EXPECT_EQ(fx.pageCalls.size(), 1);
    // Both rows fit, so the scroll bar has no range and its value cannot change. Paging tied to
    // the value alone would leave the other two rows out of reach.
    ASSERT_EQ(page->listView()->verticalScrollBar()->maximum(), 0);
    // An angle of -120 is one notch of an ordinary mouse wheel, turned towards the end of the
    // list. The pixel delta stays empty, as it does for such a wheel.
    QWheelEvent wheel(QPointF(50, 50), QPointF(page->listView()->viewport()->mapToGlobal(QPoint(50, 50))), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(page->listView()->viewport(), &wheel);
    ASSERT_TRUE(waitFor([&] { return fx.inbox->count() == 4; }));
}

TEST_F(InboxPageTest, PullingRefreshesWithTheCurrentFilter)
{
    threeRows();
    show();
    page->segments()->options().onChanged(1);
    ASSERT_TRUE(waitFor([&] { return !fx.inbox->loading(); }));
    page->pullToRefresh()->refresh();
    // Three calls: the first load, the segment change and the pull. The pull's own indicator must
    // have finished too, not just the request.
    ASSERT_TRUE(waitFor([&] { return fx.pageCalls.size() == 3 && !page->pullToRefresh()->isRefreshing(); }));
    EXPECT_EQ(fx.pageCalls.last().filter, "unread");
}

TEST_F(InboxPageTest, AiOffNoticeFollowsTheInboxSwitches)
{
    threeRows();
    show();
    EXPECT_TRUE(page->aiOffBanner()->isHidden()) << "the inbox starts with the assistant on";
    EXPECT_EQ(page->aiOffBanner()->accessibleName(), "AI Assistant is off — drafts are paused. Manage in Settings.");
    // The first of the three switches decides the notice. Here all are off; at the end of the test
    // the first alone is on, and that is enough to hide it.
    fx.inbox->setInstanceAiLocally({false, false, false});
    EXPECT_TRUE(page->aiOffBanner()->isVisible());

    // In the split view's 340 px list the notice wraps onto a second line instead of being cut.
    window.resize(340, 600);
    QWidget* banner = page->aiOffBanner();
    // The layout follows the resize through later events, so the banner's width and height are
    // waited for and not read straight away.
    ASSERT_TRUE(waitFor([&] { return banner->width() <= 340 && banner->height() > 40; })) << banner->height();
    const QImage picture = banner->grab().toImage();
    // The banner's background is sampled at its top edge in the middle, 2 px down, above where
    // text is expected.
    const QColor fill = picture.pixelColor(banner->width() / 2, 2);
    // Covers the lower half, inset from the edges. For a banner 340 wide and 60 high it spans x
    // from 40 to 330 and y from 32 to 56, so text on the first line alone would not satisfy the
    // check.
    const QRect secondLine(40, banner->height() / 2 + 2, banner->width() - 50, banner->height() / 2 - 6);
    EXPECT_GT(testutil::colourDistance(testutil::strongestIn(picture, secondLine, fill), fill), 60)
        << "text on the second line";

    fx.inbox->setInstanceAiLocally({true, false, false});
    EXPECT_TRUE(page->aiOffBanner()->isHidden());
}

TEST_F(InboxPageTest, EmptyInboxShowsTheEmptyState)
{
    show();
    EXPECT_EQ(page->currentBody(), static_cast<QWidget*>(page->emptyState()));
}

TEST_F(InboxPageTest, AFailedFirstLoadSaysSoAndTryAgainBringsTheRows)
{
    struct Case {
        const char* name;
        ReplyMap reply;
        const char* told;
    };
    const QList<Case> cases{
        {"refused", ReplyMap{{"_ok", false}, {"_status", 500}, {"message", "Try later"}}, "Try later"},
        {"unreachable", ReplyMap{{"_ok", false}, {"_status", 0}, {"message", "Network error. Please try again."}},
         "Network error. Please try again."},
        {"refused without words", ReplyMap{{"_ok", false}, {"_status", 502}}, "Check the connection and try again."},
    };
    // All cases share one fixture, so each round ends by putting it back to the state before a
    // first load. The third reply has no message, and the page then uses its own words.
    for (const Case& c : cases) {
        fx.pages[{"all", 1}] = c.reply;
        show();
        ASSERT_TRUE(page->failedState()) << c.name;
        EXPECT_EQ(page->currentBody(), static_cast<QWidget*>(page->failedState())) << c.name;
        EXPECT_EQ(page->failedState()->options().title, "Couldn’t load conversations") << c.name;
        EXPECT_EQ(page->failedState()->options().message, c.told) << c.name;
        EXPECT_EQ(page->failedState()->options().tone, AppColors::rose) << c.name;
        EXPECT_FALSE(page->emptyState()->isVisible()) << c.name << ": never the empty inbox's words";
        EXPECT_EQ(bar(), nullptr) << c.name << ": the view says it, no bar besides";

        // The good reply must be in place before the click, since the retry requests the same page
        // one again.
        threeRows();
        auto* retry = page->failedState()->findChild<QAbstractButton*>("retryInbox");
        ASSERT_TRUE(retry) << c.name;
        retry->click();
        ASSERT_TRUE(waitFor([&] { return page->currentBody() == page->listView(); })) << c.name;
        EXPECT_EQ(shownNames(page), (QStringList{"Amal", "Badr", "Cyra"})) << c.name;
        EXPECT_EQ(fx.pageCalls.last().filter, "all") << c.name;
        // Three things are reset for the next case: the page, the call log (show() waits for it to
        // be non-empty, and old entries would satisfy that at once) and the loaded rows. With rows
        // left in the inbox the next failure would be a failed reload, which is told in a bar and
        // not in this view.
        delete page;
        fx.pageCalls.clear();
        fx.inbox->clearSession();
    }
}

TEST_F(InboxPageTest, AFailedReloadKeepsTheRowsAndOffersRetry)
{
    threeRows();
    show();
    // Set after a good first load, which makes this a reload failure: there are rows worth
    // keeping, so the list stays and the message goes into a bar.
    fx.pages[{"all", 1}] = ReplyMap{{"_ok", false}, {"_status", 500}, {"message", "Try later"}};
    page->pullToRefresh()->refresh();
    ASSERT_TRUE(waitFor([&] { return bar() != nullptr && !fx.inbox->loading(); }));
    EXPECT_EQ(page->currentBody(), page->listView());
    EXPECT_EQ(shownNames(page), (QStringList{"Amal", "Badr", "Cyra"}));
    EXPECT_EQ(bar()->text(), "Try later");
    ASSERT_TRUE(bar()->actionButton());
    EXPECT_EQ(bar()->actionButton()->text(), "Retry");

    // A different row from the first three, so seeing Dana alone proves that the retry fetched the
    // new reply and replaced the old rows.
    fx.setPage("all", 1, {InboxFixture::waRow("+971 50 444", "Dana")}, 1);
    bar()->actionButton()->click();
    ASSERT_TRUE(waitFor([&] { return shownNames(page) == QStringList{"Dana"}; }));

    // A page that is not on screen (a shell beneath another) says nothing.
    page->hide();
    // The page is hidden by now. The earlier bar has to be gone as well, or the last check could
    // not tell it from one raised by the failure that follows.
    host->hideCurrentSnackBar();
    ASSERT_TRUE(waitFor([&] { return bar() == nullptr; }));
    fx.pages[{"all", 1}] = ReplyMap{{"_ok", false}, {"_status", 500}};
    // await runs the event loop until the refresh has finished, so a bar raised by its failure
    // would be there by the next line.
    await(fx.inbox->refresh());
    EXPECT_EQ(bar(), nullptr);
}

TEST_F(InboxPageTest, RowsLeftOutAreToldWithARetryUntilALoadLeavesNoneOut)
{
    // One readable row among unreadable ones is not the whole inbox.
    fx.setPage("all", 1, {InboxFixture::waRow("+971 50 111", "Amal"), "not a row", 7}, 3);
    show();
    EXPECT_EQ(shownNames(page), QStringList{"Amal"});
    ASSERT_TRUE(page->leftOutNotice()->isVisible());
    auto* text = page->leftOutNotice()->findChild<QLabel*>("inboxLeftOutText");
    ASSERT_TRUE(text);
    // Of the three entries one is a readable row; the string and the number 7 are not, which gives
    // 2. The stated total of 3 happens to equal the number of entries here.
    EXPECT_EQ(text->text(), "2 conversations could not be shown");
    EXPECT_EQ(InboxPage::leftOutText(1), "1 conversation could not be shown");

    // Retry loads the first page again; once nothing is left out the notice goes.
    threeRows();
    const qsizetype calls = fx.pageCalls.size();
    auto* retry = page->leftOutNotice()->findChild<QAbstractButton*>("retryLeftOut");
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(waitFor([&] { return shownNames(page) == QStringList{"Amal", "Badr", "Cyra"}; }));
    // One request and no more: retry starts again at page one and does not ask for anything
    // further.
    EXPECT_EQ(fx.pageCalls.size(), calls + 1);
    EXPECT_EQ(fx.pageCalls.last().page, 1);
    EXPECT_FALSE(page->leftOutNotice()->isVisible());
}

// ---- the row's marks and texts

TEST(InboxRowTest, AgeOfTheLastMessage)
{
    // A fixed local time, while ago() writes UTC text, so the conversion between them is tested as
    // well. Noon leaves room at the last case: seven days back is still 5 March even where clocks
    // change by an hour during that week.
    const QDateTime now = QDateTime(QDate(2024, 3, 12), QTime(12, 0, 0));
    auto ago = [&](qint64 seconds) {
        return std::optional<QString>(now.addSecs(-seconds).toUTC().toString(Qt::ISODateWithMs));
    };
    struct Case {
        std::optional<QString> at;
        QString shown;
    };
    // The cases sit on both sides of each step: 59 s is "now" and 60 s "1m", 3599 s is "59m" and
    // 3600 s "1h", one second short of a day is "23h". From seven days on the date is shown.
    // Missing, empty and unreadable times give no text, and a time in the future counts as "now".
    const QList<Case> cases{
        {std::nullopt, ""},
        {QString(), ""},
        {QStringLiteral("yesterday"), ""},
        {ago(-3600), "now"},  // a time to come
        {ago(59), "now"},
        {ago(60), "1m"},
        {ago(59 * 60 + 59), "59m"},
        {ago(60 * 60), "1h"},
        {ago(24 * 60 * 60 - 1), "23h"},
        {ago(24 * 60 * 60), "1d"},
        {ago(6 * 24 * 60 * 60), "6d"},
        {ago(7 * 24 * 60 * 60), "Mar 5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InboxRowDelegate::ageText(c.at, now), c.shown) << c.at.value_or("(none)").toStdString();
}

TEST(InboxRowTest, ModeBadgeTextAndColour)
{
    struct Case {
        QString mode;
        InstanceAiState ai;
        QString text;
        QColor color;
    };
    // An "auto" row is paused when the first or the third switch is off. The other modes ignore
    // the switches, and a mode the row does not know is shown in capitals in gold.
    const QList<Case> cases{
        {"auto", {true, true, false}, "AUTO · PAUSED", AppColors::amber},  // auto-reply not available
        {"auto", {false, true, true}, "AUTO · PAUSED", AppColors::amber},
        {"auto", {true, true, true}, "AUTO", AppColors::green},
        {"suggest", {true, false, false}, "SUGGEST", AppColors::gold},
        {"human", {true, false, false}, "HUMAN", AppColors::amber},
        {"off", {true, false, false}, "OFF", AppColors::muted},
        {"custom", {true, false, false}, "CUSTOM", AppColors::gold},
    };
    for (const Case& c : cases) {
        Conversation row;
        row.customerPhone = "1";
        row.mode = c.mode;
        const auto l = InboxRowDelegate::layout(QRectF(0, 0, 400, 80), row, c.ai, QDateTime::currentDateTime());
        EXPECT_EQ(l.modeText, c.text) << c.mode.toStdString();
        EXPECT_EQ(l.modeColor, c.color) << c.mode.toStdString();
    }
}

TEST(InboxRowTest, TheSparklePrefixDrawsAsTheColourEmojiNotAStrayGlyph)
{
    Conversation row;
    row.customerPhone = "+971 50 1";
    // The same emoji stands in the name, so both ways of drawing it are checked: inside the
    // customer's own text and as the prefix added for an automatic reply.
    row.customerName = QStringLiteral("Sara ✨");
    row.lastMessage = "Thanks, received it.";
    row.lastAiAction = "auto_sent";
    const QRectF item(0, 0, 400, 84);
    // The layout tells where the parts are and the painting shows what is there; both use the same
    // rectangle, so the areas can be looked up in the picture directly.
    const auto l = InboxRowDelegate::layout(item, row, {}, QDateTime::currentDateTime());
    const QImage picture = testutil::painted(item.size().toSize(), AppColors::cream, [&](QPainter& p) {
        InboxRowDelegate::paintRow(p, item, row, {{}, std::nullopt, QDateTime::currentDateTime(), {}});
    });
    // The emoji is yellow; a missing-glyph box would be drawn in the text's own grey.
    const auto hasYellow = [](const QImage& image, const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Hue 30 to 60 is the range from orange to yellow. The limits on saturation and
                // brightness keep out greys and pale or dark tints, so one clearly yellow pixel is
                // enough.
                if (c.hsvSaturation() > 140 && c.hsvHue() >= 30 && c.hsvHue() <= 60 && c.value() > 150) return true;
            }
        }
        return false;
    };
    // toAlignedRect rounds outwards and may reach past the picture, where pixelColor has nothing
    // to read, so the area is cut to the picture.
    const QRect prefix = l.message.toAlignedRect().intersected(picture.rect());
    // The first 18 px of the message area, roughly the room for the prefix. A yellow pixel farther
    // along does not count.
    const QRect lead(prefix.left(), prefix.top(), 18, prefix.height());
    EXPECT_TRUE(hasYellow(picture, lead)) << "the preview's prefix";
    EXPECT_TRUE(hasYellow(picture, l.name.toAlignedRect().intersected(picture.rect()))) << "the emoji in the name";
    // A list draws the prefix from a layout of its own, at the leading side of the message's direction.
    for (const QString& message : {QStringLiteral("Thanks, received it."), QStringLiteral("شكراً، وصلني الطلب")}) {
        Conversation listed = row;
        listed.lastMessage = message;
        CCPaint::Texts texts;
        const QImage drawn = testutil::painted(item.size().toSize(), AppColors::cream, [&](QPainter& p) {
            InboxRowDelegate::paintRow(p, item, listed, {{}, std::nullopt, QDateTime::currentDateTime(), {}},
                                       Qt::LeftToRight, &texts);
        });
        const bool rtl = ccDirOf(message) == Qt::RightToLeft;
        // QRect::right() is the last column inside, so right() - 17 with a width of 18 ends
        // exactly at the edge: an area from 80 to 279 gives 262 to 279. The Arabic message is
        // expected to have its prefix there, the English one at the left.
        const QRect leading(rtl ? prefix.right() - 17 : prefix.left(), prefix.top(), 18, prefix.height());
        const QRect trailing(rtl ? prefix.left() : prefix.right() - 17, prefix.top(), 18, prefix.height());
        EXPECT_TRUE(hasYellow(drawn, leading)) << message.toStdString();
        // The opposite end must stay free of yellow; otherwise a prefix drawn at both ends, or at
        // the wrong one, could pass.
        EXPECT_FALSE(hasYellow(drawn, trailing)) << message.toStdString();
    }
    // A control for the probe: no automatic reply and no emoji in the name, so nothing yellow
    // should be left in the same area.
    Conversation plain = row;
    plain.lastAiAction = "suggested";
    plain.customerName = "Sara";
    const QImage without = testutil::painted(item.size().toSize(), AppColors::cream, [&](QPainter& p) {
        InboxRowDelegate::paintRow(p, item, plain, {{}, std::nullopt, QDateTime::currentDateTime(), {}});
    });
    EXPECT_FALSE(hasYellow(without, lead)) << "the probe sees the emoji, not the row's own colours";
}

// At every width a row can get (the rail open in a 420 px window leaves the list about 170), with
// every badge at once, English and Arabic, either direction: each part stays inside the card, right
// of the avatar, and no two parts overlap.
TEST(InboxRowTest, ARowLaysItselfOutWithoutOverlapAtAnyWidth)
{
    Conversation english;
    english.customerPhone = "+971 50 1";
    english.customerName = QStringLiteral("Alexandria Konstantinopoulou-Smith");
    english.lastMessage = QStringLiteral("Can I book the full bridal package for next month?");
    english.mode = "auto";
    // Three digits, a pending draft, the longest mode text and an age are all present together,
    // which makes this row the most crowded for its width. The Arabic and Instagram rows are
    // copies and keep all of it.
    english.unreadCount = 128;
    english.pendingSuggestion = PendingSuggestion{};
    english.lastMessageAt = QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODate);
    Conversation arabic = english;
    arabic.customerName = QStringLiteral("عبد الرحمن بن عبد العزيز الفيصل");
    arabic.lastMessage = QStringLiteral("هل يمكنني حجز الباقة الكاملة للشهر القادم؟");
    Conversation instagram = arabic;
    instagram.channel = "instagram";
    instagram.conversationId = "igc_1";
    // The handle differs from the customer name, so this row has its second line and is taller;
    // the other two rows leave that part empty.
    instagram.participantHandle = QStringLiteral("noor.styles");
    const InstanceAiState paused{true, true, false};
    const QDateTime now = QDateTime::currentDateTime();
    for (const Conversation& c : {english, arabic, instagram}) {
        const int height = InboxRowDelegate::rowHeight(c);
        // Steps of 3 px from 130 up to 1279, which is 384 widths, each laid out in both directions
        // for each of the three rows. The trace above each layout names the one that failed.
        for (int width = 130; width <= 1280; width += 3) {
            for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                SCOPED_TRACE(testing::Message() << c.displayName().toStdString() << " at " << width
                                                << (direction == Qt::RightToLeft ? " rtl" : ""));
                const auto l = InboxRowDelegate::layout(QRectF(0, 0, width, height), c, paused, now, direction);
                const QList<std::pair<const char*, QRectF>> parts{
                    {"camera", l.camera},         {"name", l.name},       {"age", l.age},
                    {"secondary", l.secondary},   {"message", l.message}, {"draft", l.draftChip},
                    {"mode", l.modeBadge},        {"unread", l.unreadBadge}};
                for (const auto& [what, r] : parts) {
                    // A part the row has no room or no content for comes back null or without
                    // width. It is skipped, since an absent part cannot overlap anything.
                    if (r.isNull() || r.width() <= 0) continue;
                    EXPECT_TRUE(l.panel.contains(r)) << what << " leaves the card";
                    EXPECT_FALSE(r.intersects(l.avatar)) << what << " over the avatar";
                    // Every pair is compared, and in both orders. `other != what` compares the
                    // pointers and not the letters, which works because both loops read the names
                    // from the same list.
                    for (const auto& [other, o] : parts)
                        if (other != what && !o.isNull() && o.width() > 0) EXPECT_FALSE(r.intersects(o)) << what << " over " << other;
                }
                EXPECT_FALSE(l.unreadBadge.isNull()) << "the unread count always shows";
                // Narrower rows are free to shorten or drop the mode and the draft chip; from 420
                // px on, both must be there in full.
                if (width >= 420) {
                    EXPECT_EQ(l.modeText, "AUTO · PAUSED") << "a wide row keeps every badge whole";
                    EXPECT_FALSE(l.draftChip.isNull());
                }
            }
        }
    }
}

TEST(InboxRowTest, LastLineTextDirectionAndMarks)
{
    Conversation row;
    row.customerPhone = "+971 50 1";
    // Without any last message the line shows a dash, so it is not left blank.
    EXPECT_EQ(InboxRowDelegate::messageText(row), "—");

    row.lastMessage = QStringLiteral("مرحبا، هل الطلب جاهز؟");
    row.lastAiAction = "auto_sent";
    auto l = InboxRowDelegate::layout(QRectF(0, 0, 400, 80), row, {}, QDateTime::currentDateTime());
    EXPECT_EQ(l.messageText, QStringLiteral("✨ ") + row.lastMessage);
    // The direction is taken from the message itself. The sparkle is not a letter and sits in
    // front, so it must not have a say.
    EXPECT_EQ(l.messageDirection, Qt::RightToLeft) << "the prefix does not change the direction";
    EXPECT_TRUE(l.unreadBadge.isNull());
    EXPECT_TRUE(l.draftChip.isNull());

    row.pendingSuggestion = PendingSuggestion{};
    row.unreadCount = 1234;
    l = InboxRowDelegate::layout(QRectF(0, 0, 400, 80), row, {}, QDateTime::currentDateTime());
    // lastAiAction is still "auto_sent" from above; the pending suggestion alone takes the prefix
    // away.
    EXPECT_EQ(l.messageText, row.lastMessage) << "no prefix while a draft is pending";
    EXPECT_EQ(l.unreadText, "1234") << "no upper cap";
    EXPECT_FALSE(l.draftChip.isNull());
    // In reading order behind the text: draft chip, mode badge, unread badge, 8 px apart.
    EXPECT_DOUBLE_EQ(l.draftChip.right() + 8, l.modeBadge.left());
    EXPECT_DOUBLE_EQ(l.modeBadge.right() + 8, l.unreadBadge.left());
    // A lower bound and not an exact distance: the text may end earlier, but it has to leave at
    // least 8 px before the chip.
    EXPECT_LE(l.message.right() + 8, l.draftChip.left());

    row.lastMessage = "Hello";
    EXPECT_EQ(InboxRowDelegate::layout(QRectF(0, 0, 400, 80), row, {}, QDateTime()).messageDirection, Qt::LeftToRight);
}

TEST(InboxRowTest, IdentityColourAndKeys)
{
    Conversation wa;
    wa.customerPhone = "12";  // '1' + '2' = 99, 99 % 5 = 4
    EXPECT_EQ(InboxRowDelegate::identityColor(wa), AppColors::rose);
    EXPECT_EQ(InboxPage::keyOf(wa), "wa:12");
    // With no phone the sum is 0, and 0 % 5 = 0 picks the same gold as "A" does below. An empty
    // key must still give a colour.
    wa.customerPhone.clear();
    EXPECT_EQ(InboxRowDelegate::identityColor(wa), AppColors::gold);

    Conversation ig;
    ig.channel = "instagram";
    // The phone is set on purpose: "12" would give rose, as above. Getting gold and green instead
    // shows that an Instagram row goes by its conversation id.
    ig.customerPhone = "12";
    ig.conversationId = "A";  // 65 % 5 = 0
    EXPECT_EQ(InboxRowDelegate::identityColor(ig), AppColors::gold);
    ig.conversationId = "B";  // 66 % 5 = 1
    EXPECT_EQ(InboxRowDelegate::identityColor(ig), AppColors::green);
    EXPECT_EQ(InboxPage::keyOf(ig), "ig:B");

    // The Instagram second line shows only when it says more than the name.
    ig.participantHandle = "shop";
    // Without a name the row is already titled with its @handle, so a second line would repeat it.
    // Once the name is "Cyra", the handle says something new and the row grows taller for it.
    EXPECT_TRUE(InboxRowDelegate::layout(QRectF(0, 0, 400, 90), ig, {}, QDateTime()).secondary.isNull());
    ig.customerName = "Cyra";
    const auto l = InboxRowDelegate::layout(QRectF(0, 0, 400, 90), ig, {}, QDateTime());
    EXPECT_EQ(l.secondaryText, "@shop");
    EXPECT_GT(InboxRowDelegate::rowHeight(ig), InboxRowDelegate::rowHeight(wa));
}

// ---- opening a row

TEST_F(InboxPageTest, TapPushesTheThreadScreenWithTheRowsValues)
{
    fx.setPage("all", 1,
               {InboxFixture::igRow("ig-7", "cyra.shop", {{"participantId", "p7"}, {"avatarRef", "ref7"}, {"mode", "human"}}),
                InboxFixture::waRow("+971 50 222", "Badr")},
               2);
    // A widget takes one layout at a time, so the fixture's has to go before the navigator's can
    // be installed. The show() helper uses the old one and must not be called in this test.
    delete layout;
    auto* navigator = new Navigator(&window);
    auto* navLayout = new QVBoxLayout(&window);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->addWidget(navigator);
    // Created without a parent, because the navigator takes it over on push.
    page = new InboxPage({}, fx.inbox.get());
    navigator->push(page);
    navigator->show();
    ASSERT_TRUE(waitFor([&] { return fx.inbox->count() == 2 && page->listView()->isVisible(); }));
    testutil::spin(20);

    tapRow(page, 0);
    ASSERT_EQ(navigator->size(), 2);
    auto* thread = qobject_cast<ConversationPage*>(navigator->currentPage());
    ASSERT_TRUE(thread);
    EXPECT_EQ(navigator->currentRouteName(), "");
    EXPECT_EQ(thread->params().name, std::optional<QString>("@cyra.shop")) << "Instagram: the display name";
    EXPECT_EQ(thread->params().conversationId, std::optional<QString>("ig-7"));
    EXPECT_EQ(thread->params().participantId, std::optional<QString>("p7"));
    EXPECT_EQ(thread->params().avatarRef, std::optional<QString>("ref7"));
    EXPECT_EQ(thread->params().initialMode, "human");
    EXPECT_EQ(thread->params().channel, "instagram");
    EXPECT_FALSE(thread->params().embedded);
    navigator->pop();
    // Leaving the thread may take some time, so the size is waited for before the next tap is sent
    // to the list.
    ASSERT_TRUE(waitFor([&] { return navigator->size() == 1; }));
    testutil::spin(20);
    EXPECT_EQ(fx.pageCalls.size(), 1) << "the list does not reload when the thread returns";

    tapRow(page, 1);
    thread = qobject_cast<ConversationPage*>(navigator->currentPage());
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->params().phone, "+971 50 222");
    EXPECT_EQ(thread->params().name, std::optional<QString>("Badr"));
    navigator->pop();
    ASSERT_TRUE(waitFor([&] { return navigator->size() == 1; }));
    // Cleared so that TearDown() has no page to delete. The navigator is then deleted while the
    // inbox is still alive, and the page goes with it.
    page = nullptr;  // the navigator owns it
    delete navigator;
}

TEST_F(InboxPageTest, WithOnOpenATapOnlyHandsTheRowOver)
{
    threeRows();
    QStringList opened;
    // With a callback given, the tap goes there and no screen is pushed. The mark is set on Badr
    // while Cyra is tapped, so the last check also shows that a tap does not move the mark by
    // itself: that is left to whoever handles the callback.
    show({true, [&](const Conversation& c) { opened << c.displayName(); }, QStringLiteral("wa:+971 50 222"), {}});
    tapRow(page, 2);
    EXPECT_EQ(opened, QStringList{"Cyra"});
    EXPECT_EQ(page->listModel()->footerHeight(), 16);
    EXPECT_EQ(page->listView()->rowDelegate()->selectedKey(), std::optional<QString>("wa:+971 50 222"));
}

// A click that moves the selection repaints the row it leaves and the row it marks, not the list:
// the rest of the screen is left as it was drawn.
TEST_F(InboxPageTest, MovingTheSelectionRepaintsOnlyTheRowsItLeavesAndMarks)
{
    fx.setPage("all", 1, InboxFixture::manyRows(25), 25);
    window.resize(800, 1100);
    show({true, [](const Conversation&) {}, std::nullopt, {}});
    InboxListView* view = page->listView();
    QWidget* viewport = view->viewport();
    const auto keyOfRow = [&](int row) { return InboxPage::keyOf(page->listModel()->conversationAt(row)); };
    const auto band = [&](int row) { return view->visualRect(page->listModel()->index(row)); };
    // These two conditions hold up the steps below: rows 1 and 5 must be fully on screen, and row
    // 24 must be off it, or the expected areas would be wrong.
    ASSERT_GT(viewport->height(), band(7).bottom()) << "rows 0 to 7 on screen";
    ASSERT_GT(band(24).top(), viewport->height()) << "row 24 below it";
    const auto bands = [&](int from, int to) {
        QRegion r;
        for (int row = from; row <= to; ++row) r += band(row);
        return r;
    };
    // What the list paints after `key` is set: waited for when a paint is due, else a while.
    const auto paintsOf = [&](const std::optional<QString>& key, bool due) {
        // A new log for each step, so earlier paints are not counted. The filter is removed again
        // before this local object goes away.
        testutil::PaintLog log;
        viewport->installEventFilter(&log);
        page->setSelectedKey(key);
        if (due) EXPECT_TRUE(waitFor([&] { return !log.painted.value(viewport).isEmpty(); }));
        // When no paint is expected there is nothing to wait for, so a longer fixed time is given
        // for an unwanted one to appear.
        testutil::spin(due ? 20 : 50);
        viewport->removeEventFilter(&log);
        return log.painted.value(viewport);
    };
    struct Step {
        const char* what;
        std::optional<QString> key;
        QList<int> repainted;  // rows that must be drawn again
        QRegion mayPaint;      // what their drawing may reach: the bands around them
    };
    // The steps build on one another. From row 5 the mark goes to row 24, which is off screen, so
    // row 5 alone is redrawn. Clearing it then changes nothing that can be seen, and no paint may
    // come.
    const Step steps[] = {
        {"the first mark", keyOfRow(1), {1}, bands(0, 2)},
        {"the mark moves", keyOfRow(5), {1, 5}, bands(0, 2) + bands(4, 6)},
        {"to a row below the screen", keyOfRow(24), {5}, bands(4, 6)},
        {"the mark cleared", std::nullopt, {}, QRegion()},
    };
    for (const Step& step : steps) {
        const QRegion painted = paintsOf(step.key, !step.repainted.isEmpty());
        if (step.repainted.isEmpty()) {
            EXPECT_TRUE(painted.isEmpty()) << step.what;
            EXPECT_EQ(view->rowDelegate()->selectedKey(), step.key) << step.what;
            continue;
        }
        // Checked from both sides: each required row must be painted completely, and nothing
        // outside the permitted bands may be painted. The neighbouring rows are permitted, as a
        // row's drawing may reach a little into them.
        for (int row : step.repainted) EXPECT_TRUE((QRegion(band(row)) - painted).isEmpty()) << step.what << ", row " << row;
        EXPECT_TRUE((painted - step.mayPaint).isEmpty()) << step.what << ": painted rows " << painted.boundingRect().top() << " to " << painted.boundingRect().bottom();
        // What the window shows is the list drawn afresh: nothing of the old mark is left.
        const QPoint at = viewport->mapTo(&window, QPoint(0, 0));
        // Read back from the screen, this is what the partial repaints left behind, whereas
        // window.grab() below draws everything again. A remainder of the old mark would differ
        // between the two.
        const QImage shown =
            window.screen()->grabWindow(window.winId(), at.x(), at.y(), viewport->width(), viewport->height()).toImage();
        ASSERT_EQ(shown.size(), viewport->size());
        const QImage afresh = window.grab(QRect(at, viewport->size())).toImage().convertToFormat(shown.format());
        EXPECT_LE(testutil::largestDifference(shown, afresh), 3) << step.what;
    }
}

// ---- undoable delete

TEST_F(InboxPageTest, SwipeDeletesOnlyAfterTheBarClosesWithoutUndo)
{
    threeRows();
    QStringList deleted;
    // The callback fills a list, so the test can see both when it is told and how often: the two
    // failed swipes must leave it empty.
    show({true, {}, std::nullopt, [&](const Conversation& c) { deleted << c.displayName(); }});

    swipeRow(page, 1, -60);  // short of the threshold: the row comes back
    EXPECT_EQ(fx.inbox->count(), 3);
    EXPECT_FALSE(bar());

    swipeRow(page, 1, 60);  // the wrong way: the row does not follow
    EXPECT_EQ(fx.inbox->count(), 3);

    // Far past the threshold. The row leaves the inbox and the callback runs during the release
    // itself, so both are checked without waiting.
    swipeRow(page, 1, -500);
    EXPECT_EQ(inboxNames(*fx.inbox), (QStringList{"Amal", "Cyra"}));
    EXPECT_EQ(deleted, QStringList{"Badr"}) << "told at once, before the bar closes";
    ASSERT_TRUE(bar());
    EXPECT_EQ(bar()->text(), "Chat deleted");
    ASSERT_TRUE(bar()->actionButton());
    EXPECT_EQ(bar()->actionButton()->text(), "Undo");
    // 40 ms is within the 100 ms the bar lasts at this scale, so a request sent early would be
    // caught here.
    testutil::spin(40);
    EXPECT_EQ(fx.deleteRequests(), 0) << "nothing is sent while the bar shows";
    ASSERT_TRUE(fx.server.waitForRequests(1, 3000));
    EXPECT_EQ(fx.server.requests[0].method, "DELETE");
    // The phone is the last part of the path and is percent-encoded: "+" becomes %2B and each
    // space %20. A bare "+" could be read as a space by the receiver.
    EXPECT_TRUE(fx.server.requests[0].path.endsWith("/conversations/%2B971%2050%20222")) << fx.server.requests[0].path.toStdString();
    testutil::spin(40);
    EXPECT_EQ(inboxNames(*fx.inbox), (QStringList{"Amal", "Cyra"}));
}

TEST_F(InboxPageTest, UndoPutsTheRowBackAndSendsNothing)
{
    threeRows();
    show();
    swipeRow(page, 0, -500);
    ASSERT_TRUE(bar());
    bar()->actionButton()->click();
    EXPECT_EQ(inboxNames(*fx.inbox), (QStringList{"Amal", "Badr", "Cyra"}));
    // Twice the bar's 100 ms, so a delete still waiting on the bar's time would have been sent by
    // now.
    testutil::spin(200);
    EXPECT_EQ(fx.deleteRequests(), 0);
}

TEST_F(InboxPageTest, UndoAfterAReloadInsideTheWindowKeepsOneRow)
{
    threeRows();
    show();
    swipeRow(page, 1, -500);
    ASSERT_TRUE(bar());
    host->setTimeScale(1);  // keep this bar up while the list reloads
    await(fx.inbox->refresh());
    // The reply still lists all three rows, because no delete has been sent. The inbox itself has
    // to hold Badr back while the bar is open.
    EXPECT_EQ(inboxNames(*fx.inbox), (QStringList{"Amal", "Cyra"})) << "a reload keeps a pending delete out";
    bar()->actionButton()->click();
    // The row returns once and between its neighbours, even though the list was loaded anew since
    // it was removed.
    EXPECT_EQ(inboxNames(*fx.inbox), (QStringList{"Amal", "Badr", "Cyra"}));
    EXPECT_EQ(fx.deleteRequests(), 0);
}

TEST_F(InboxPageTest, FailedDeletePutsTheRowBackAtItsIndexWithTheMessage)
{
    threeRows();
    // The server's own "nope" is not shown. For a delete the page uses a fixed text, which also
    // says that the row is back.
    fx.deleteResponse = CannedResponse::json(500, R"({"message":"nope"})");
    show();
    swipeRow(page, 1, -500);
    ASSERT_TRUE(fx.server.waitForRequests(1, 3000));
    // The request goes out when the bar closes, and the row comes back when the answer arrives, so
    // these are two separate waits.
    ASSERT_TRUE(waitFor([&] { return fx.inbox->count() == 3; }));
    EXPECT_EQ(inboxNames(*fx.inbox), (QStringList{"Amal", "Badr", "Cyra"}));
    ASSERT_TRUE(bar());
    EXPECT_EQ(bar()->text(), "Couldn’t delete chat — restored");
    EXPECT_FALSE(bar()->actionButton());
    // 4 s at the test's scale: gone within a second, still there just after it appeared.
    EXPECT_TRUE(waitFor([&] { return !bar(); }, 1000));
}

TEST_F(InboxPageTest, DeleteTheBackendNoLongerHasCountsAsDone)
{
    threeRows();
    // 404 means the chat is already gone, which is what was wanted, so the row must not be
    // restored as it is after a 500.
    fx.deleteResponse = CannedResponse::json(404, "{}");
    show();
    swipeRow(page, 0, -500);
    ASSERT_TRUE(fx.server.waitForRequests(1, 3000));
    // Time for the answer to arrive and be handled; a wrong restore would have brought Amal back
    // by then.
    testutil::spin(150);
    EXPECT_EQ(inboxNames(*fx.inbox), (QStringList{"Badr", "Cyra"}));
}

TEST_F(InboxPageTest, RowWithoutAKeySendsNothingAndComesBackWithTheMessage)
{
    // An empty phone leaves nothing to name in the request path, so the delete is turned down
    // before anything is sent. The row stays, no Undo is offered and the callback is not told.
    fx.setPage("all", 1, {InboxFixture::waRow("+971 50 111", "Amal"), InboxFixture::waRow("", "Nameless")}, 2);
    QStringList deleted;
    show({true, {}, std::nullopt, [&](const Conversation& c) { deleted << c.displayName(); }});
    swipeRow(page, 1, -500);
    ASSERT_TRUE(bar());
    EXPECT_EQ(bar()->text(), "Couldn’t delete chat — restored");
    EXPECT_FALSE(bar()->actionButton()) << "nothing to undo";
    EXPECT_EQ(inboxNames(*fx.inbox), (QStringList{"Amal", "Nameless"})) << "the row stays where it was";
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_TRUE(waitFor([&] { return !bar(); }, 1000));
    EXPECT_EQ(fx.deleteRequests(), 0);
}

TEST_F(InboxPageTest, SecondSwipeClosesTheFirstBarWhichSendsTheFirstDelete)
{
    threeRows();
    host->setTimeScale(1);  // real 5 s bars: only the second swipe may close the first
    show();
    swipeRow(page, 0, -500);
    ASSERT_TRUE(bar());
    EXPECT_EQ(fx.deleteRequests(), 0);
    // Row 0 is a different chat now, since Amal left the inbox with the first swipe. Opening the
    // second bar closes the first, which counts as closing without undo.
    swipeRow(page, 0, -500);  // now Badr
    ASSERT_TRUE(fx.server.waitForRequests(1, 3000));
    EXPECT_TRUE(fx.server.requests[0].path.endsWith("%2B971%2050%20111")) << "the first delete is sent";
    ASSERT_TRUE(bar());
    EXPECT_EQ(bar()->text(), "Chat deleted");
    testutil::spin(50);
    EXPECT_EQ(fx.deleteRequests(), 1) << "the second waits for its own bar";
    bar()->actionButton()->click();
    // Undo brings back Badr alone. Amal's delete was settled when the first bar closed and is out
    // of its reach.
    EXPECT_EQ(inboxNames(*fx.inbox), (QStringList{"Badr", "Cyra"}));
}

TEST_F(InboxPageTest, DeleteFinishesAfterThePageHasGone)
{
    threeRows();
    fx.deleteResponse = CannedResponse::json(500, "{}");
    show();
    swipeRow(page, 2, -500);
    // The bar belongs to the window's overlay host and not to the page, so it runs on and closes
    // by itself. Sending the delete, and restoring the row after its failure, therefore have to
    // work on the inbox without touching the page.
    delete page;
    ASSERT_TRUE(fx.server.waitForRequests(1, 3000));
    ASSERT_TRUE(waitFor([&] { return fx.inbox->count() == 3; }));
    EXPECT_EQ(inboxNames(*fx.inbox), (QStringList{"Amal", "Badr", "Cyra"}));
}

}  // namespace

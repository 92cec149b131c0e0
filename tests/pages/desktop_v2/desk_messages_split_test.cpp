// The desktop split view: the two-step selection that gives the socket's slots back before the next
// thread takes them, the arrow-key walk over the loaded rows, the delete of the selected row, and the
// width breakpoint.
#include "pages/desktop_v2/desk_messages_split.h"

#include "api/socket_service.h"
#include "pages/v2/conversation_page.h"
#include "pages/v2/inbox_list.h"
#include "pages/v2/inbox_page.h"
#include "platform/overlay_host.h"
#include "support/await.h"
#include "support/inbox_fixture.h"
#include "support/qt_printers.h"
#include "support/test_window.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_search_field.h"
#include "widgets/cc_segmented_control.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using testutil::waitFor;

namespace {

// The list-level handler the shell installs; recognisable in the slot by its type.
struct ListHandler {
    // A pointer, because std::function stores its own copy of the handler: the copies in all three
    // slots then add to the same counter.
    int* calls;
    void operator()(const QJsonValue&) const { ++*calls; }
};

// One turn of the event loop: what the split schedules "after the frame" runs.
void nextTurn()
{
    // Handles what is already queued and returns without waiting for more, so a test can look at
    // the state before and after the scheduled step.
    QCoreApplication::processEvents();
}

// Sends a key-down (or key-repeat) and tells whether the split took it.
bool key(QWidget* target, int k, bool repeat = false)
{
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, QString(), repeat);
    // Qt events start out accepted. Clearing the flag makes a true result mean that a handler
    // accepted the key explicitly.
    e.setAccepted(false);
    QCoreApplication::sendEvent(target, &e);
    return e.isAccepted();
}

// Fixture with a wide split over three loaded rows: 0 is Amal, 1 is Badr, 2 is cyra.shop. The
// tests pick rows by these indices.
class DeskMessagesSplitTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Installed before any thread can open, so a thread finds these handlers in the slots,
        // passes events on to them and puts them back when it is destroyed.
        socket.onMessage = ListHandler{&listCalls};
        socket.onAiSuggestionReady = ListHandler{&listCalls};
        socket.onAiAutoSent = ListHandler{&listCalls};
        // The page has to be ready before the split is built, because showing the list loads it.
        fx.setPage("all", 1,
                   {InboxFixture::waRow("+971 50 111", "Amal"), InboxFixture::waRow("+971 50 222", "Badr"),
                    InboxFixture::igRow("ig-3", "cyra.shop")},
                   3);
        window.resize(1200, 700);
        auto* layout = new QVBoxLayout(&window);
        // Without margins the split is exactly as wide as the window, which lets the breakpoint
        // test set its width to the pixel through the window.
        layout->setContentsMargins(0, 0, 0, 0);
        split = new DeskMessagesSplit(fx.inbox.get(), &socket, &window);
        layout->addWidget(split);
        split->show();
        // The test bodies call row() straight away, so the rows must be in the provider first.
        EXPECT_TRUE(waitFor([&] { return fx.inbox->count() == 3 && !fx.inbox->loading(); }));
    }
    void TearDown() override
    {
        // Deleted by hand while the inbox and the socket it was given are still alive.
        delete split;
        WindowTest::TearDown();
    }

    bool listHandlersInstalled() const
    {
        // target() is non-null only when the slot holds exactly a ListHandler. A thread's own
        // handler gives null even if it calls this one in turn. True therefore needs all three
        // slots back; one taken slot gives false.
        return socket.onMessage.target<ListHandler>() && socket.onAiSuggestionReady.target<ListHandler>() &&
               socket.onAiAutoSent.target<ListHandler>();
    }
    // Reads the provider's current rows, so an index can mean another conversation after a delete
    // or a filter change.
    Conversation row(int i) const { return fx.inbox->at(i); }
    QString keyOfRow(int i) const { return InboxPage::keyOf(row(i)); }

    InboxFixture fx;
    SocketService socket;
    int listCalls = 0;
    QPointer<DeskMessagesSplit> split;
};

TEST_F(DeskMessagesSplitTest, SelectionEmptiesThePaneForOneTurnSoSlotsNeverInterleave)
{
    ASSERT_TRUE(split->isWide());
    EXPECT_EQ(split->list()->width(), DeskMessagesSplit::kListWidth);
    EXPECT_FALSE(split->thread());
    EXPECT_TRUE(split->emptyPane()->isVisible());
    EXPECT_EQ(split->emptyPane()->options().title, "Select a conversation");

    split->select(row(0));
    // select() has only recorded the target so far; the key and the thread follow on the next
    // turn.
    EXPECT_EQ(split->pending()->displayName(), "Amal");
    EXPECT_FALSE(split->selectedKey());
    EXPECT_FALSE(split->thread());
    nextTurn();
    // Held in a QPointer so that the thread's destruction can be seen later without touching a
    // dead object.
    QPointer<ConversationPage> first = split->thread();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->params().phone, "+971 50 111");
    EXPECT_TRUE(first->params().embedded);
    EXPECT_EQ(split->selectedKey(), std::optional<QString>("wa:+971 50 111"));
    EXPECT_EQ(split->list()->params().selectedKey, split->selectedKey()) << "the list marks the row";
    EXPECT_FALSE(listHandlersInstalled()) << "the thread has taken the slots";

    // The same row again changes nothing.
    split->select(row(0));
    EXPECT_EQ(split->thread(), first.data());
    // An empty pending() shows that no reopening was scheduled either.
    EXPECT_FALSE(split->pending());

    split->select(row(2));
    EXPECT_FALSE(first) << "the old thread is destroyed at once";
    EXPECT_TRUE(listHandlersInstalled()) << "and has given the slots back before the next starts";
    EXPECT_FALSE(split->thread());
    EXPECT_FALSE(split->list()->params().selectedKey) << "no row is marked while pending";
    nextTurn();
    ASSERT_TRUE(split->thread());
    EXPECT_EQ(split->thread()->params().conversationId, std::optional<QString>("ig-3"));
    EXPECT_EQ(split->thread()->params().name, std::optional<QString>("@cyra.shop"));

    // A live event reaches the list-level handler once, through the thread's chain.
    socket.onMessage(QJsonObject{{"fromPhone", "1"}});
    EXPECT_EQ(listCalls, 1);

    // Several selections before the turn leave the last one.
    split->select(row(0));
    split->select(row(1));
    // The second turn gives an opening left over from row 0 the chance to run. The thread must
    // still be the one for row 1.
    nextTurn();
    nextTurn();
    ASSERT_TRUE(split->thread());
    EXPECT_EQ(split->thread()->params().phone, "+971 50 222");
}

TEST_F(DeskMessagesSplitTest, TappingARowSelectsIt)
{
    // The view's mouse events arrive at its viewport. A tap takes the same two steps as select():
    // pending first, the thread one turn later.
    QTest::mouseClick(split->list()->listView()->viewport(), Qt::LeftButton, {},
                      split->list()->listView()->panelRect(1).center());
    EXPECT_EQ(split->pending()->displayName(), "Badr");
    nextTurn();
    ASSERT_TRUE(split->thread());
    EXPECT_EQ(split->thread()->params().name, std::optional<QString>("Badr"));
}

TEST_F(DeskMessagesSplitTest, ArrowKeysWalkEveryLoadedRow)
{
    split->select(row(1));  // pending: no selected key yet
    // The walk starts from the selected key, which is empty while row 1 is pending. Counting from
    // the pending row would have given row 2 instead.
    EXPECT_TRUE(key(split, Qt::Key_Down)) << "while pending, an arrow selects the first row";
    nextTurn();
    EXPECT_EQ(split->selectedKey(), keyOfRow(0));

    // A search that hides rows does not change what the keys walk.
    QTest::keyClicks(split->list()->searchField()->controller(), "amal");
    // Makes sure the search really hides rows. The next Down still goes from row 0 to row 1, which
    // "amal" has hidden, because the walk uses the provider's rows and not the visible ones.
    ASSERT_EQ(split->list()->listModel()->visibleCount(), 1);

    EXPECT_TRUE(key(split, Qt::Key_Down));
    nextTurn();
    EXPECT_EQ(split->selectedKey(), keyOfRow(1));
    EXPECT_TRUE(key(split, Qt::Key_Down, true)) << "key repeat counts";
    nextTurn();
    EXPECT_EQ(split->selectedKey(), keyOfRow(2));
    EXPECT_TRUE(key(split, Qt::Key_Down));
    nextTurn();
    EXPECT_EQ(split->selectedKey(), keyOfRow(2)) << "stays on the last loaded row";
    // The one call is the first load from SetUp. Pressing Down on the last row must not ask for a
    // next page.
    EXPECT_EQ(fx.pageCalls.size(), 1) << "the keys load no page";
    EXPECT_TRUE(key(split, Qt::Key_Up));
    nextTurn();
    EXPECT_EQ(split->selectedKey(), keyOfRow(1));
    // This repeat moves from row 1 to row 0, and the press after it has nowhere further to go.
    EXPECT_TRUE(key(split, Qt::Key_Up, true));
    nextTurn();
    EXPECT_TRUE(key(split, Qt::Key_Up));
    nextTurn();
    EXPECT_EQ(split->selectedKey(), keyOfRow(0)) << "stays on the first row";

    EXPECT_FALSE(key(split, Qt::Key_Left)) << "other keys are left for others";
    EXPECT_FALSE(key(split, Qt::Key_Return));
}

TEST_F(DeskMessagesSplitTest, ArrowKeysStartAtTheTopWhenTheSelectionIsNotListed)
{
    EXPECT_TRUE(key(split, Qt::Key_Up)) << "nothing selected: up also gives the first row";
    nextTurn();
    EXPECT_EQ(split->selectedKey(), keyOfRow(0));
    split->select(row(2));
    nextTurn();
    QPointer<ConversationPage> thread = split->thread();

    // The Unread filter no longer lists the selected conversation: the pane keeps it.
    fx.setPage("unread", 1, {InboxFixture::waRow("+971 50 999", "Zed", {{"unreadCount", 2}})}, 1);
    // Calls the control's callback directly with the index of the Unread segment, which reloads
    // the provider with the "unread" page set above.
    split->list()->segments()->options().onChanged(1);
    ASSERT_TRUE(waitFor([&] { return fx.inbox->count() == 1 && !fx.inbox->loading(); }));
    EXPECT_EQ(split->thread(), thread.data());
    EXPECT_EQ(split->list()->listModel()->rowOfKey(*split->selectedKey()), -1) << "no row is marked";
    // The selected key is not among the loaded rows, so the walk begins at the top, here the only
    // row, Zed.
    EXPECT_TRUE(key(split, Qt::Key_Down));
    nextTurn();
    EXPECT_EQ(split->selectedKey(), std::optional<QString>("wa:+971 50 999"));
}

TEST_F(DeskMessagesSplitTest, DeletingTheSelectedRowEmptiesThePaneAndUndoDoesNotReselect)
{
    OverlayHost::of(&window)->setTimeScale(1);
    split->select(row(1));
    nextTurn();
    ASSERT_TRUE(split->thread());
    InboxListView* list = split->list()->listView();

    // Another row's delete leaves the selection alone.
    split->list()->deleteWithUndo(row(0));
    EXPECT_TRUE(split->thread());
    // Undo puts Amal back at row 0, so Badr is at index 1 again for the swipe below.
    OverlayHost::of(&window)->currentSnackBar()->actionButton()->click();

    const QPoint from = list->panelRect(1).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
    // A swipe to the left in six moves of 60 pixels, 360 in all. Each event reports the left
    // button as held, so the list sees a drag and not a hover.
    for (int step = 1; step <= 6; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(step * 60, 0)),
                         QPointF(list->viewport()->mapToGlobal(from - QPoint(step * 60, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
    }
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, from - QPoint(360, 0));
    EXPECT_EQ(fx.inbox->count(), 2);
    EXPECT_FALSE(split->thread()) << "the pane empties at once";
    EXPECT_FALSE(split->selectedKey());
    EXPECT_TRUE(listHandlersInstalled());
    OverlayHost::of(&window)->currentSnackBar()->actionButton()->click();
    EXPECT_EQ(fx.inbox->count(), 3);
    // A reselection put off until after the frame would show up in this turn.
    nextTurn();
    EXPECT_FALSE(split->selectedKey()) << "undo brings the row back, not the selection";
    EXPECT_FALSE(split->thread());
}

TEST_F(DeskMessagesSplitTest, CrossingTheBreakpointDropsTheSelectionAndStartsAFreshList)
{
    split->select(row(0));
    nextTurn();
    ASSERT_TRUE(split->thread());
    // Kept as a QPointer to tell whether the wide list is destroyed or reused in the narrow
    // layout.
    QPointer<InboxPage> wideList = split->list();
    // Leaves a query in the old list, so the empty query checked later proves that the new list
    // does not take it over.
    QTest::keyClicks(wideList->searchField()->controller(), "amal");

    // One pixel under the limit is narrow, while a width of exactly kBreakpoint, set further down,
    // is wide again.
    window.resize(DeskMessagesSplit::kBreakpoint - 1, 700);
    ASSERT_TRUE(waitFor([&] { return !split->isWide(); }));
    EXPECT_FALSE(wideList) << "a different list in the narrow layout";
    EXPECT_FALSE(split->thread());
    EXPECT_TRUE(listHandlersInstalled());
    EXPECT_FALSE(split->list()->params().onOpen) << "narrow rows push full thread screens";
    EXPECT_FALSE(split->list()->params().selectedKey);
    EXPECT_EQ(split->list()->query(), "");
    EXPECT_FALSE(key(split, Qt::Key_Down)) << "the keys do nothing here";
    // Gives a selection wrongly scheduled by the key press the chance to run before the checks.
    nextTurn();
    EXPECT_FALSE(split->selected());
    EXPECT_FALSE(split->selectedKey());
    // Baseline before widening, which must then add exactly one page call.
    const int loads = fx.pageCalls.size();

    window.resize(DeskMessagesSplit::kBreakpoint, 700);
    ASSERT_TRUE(waitFor([&] { return split->isWide(); }));
    EXPECT_FALSE(split->thread()) << "widening again shows the empty pane";
    EXPECT_TRUE(split->emptyPane()->isVisible());
    ASSERT_TRUE(waitFor([&] { return fx.pageCalls.size() == loads + 1; })) << "the fresh list reloads page 1";
    EXPECT_EQ(fx.pageCalls.last().filter, "all");
}

}  // namespace

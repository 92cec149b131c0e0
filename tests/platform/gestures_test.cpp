// Swipe-to-dismiss rows (the threshold rule and the widget) and pull-to-refresh.
#include "platform/future_utils.h"
#include "platform/pull_to_refresh.h"
#include "platform/swipe_to_dismiss.h"
#include "support/await.h"
#include "support/test_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

struct SwipeCase {
    qreal dx;
    SwipeDirection allowed;
    Qt::LayoutDirection layout;
    qreal offset;
    bool dismisses;
};

TEST(SwipeRule, FollowsOnlyAllowedDragsAndDismissesFromTheThreshold)
{
    using D = SwipeDirection;
    const qreal w = 200;   // threshold 0.4: 80 px
    const SwipeCase cases[] = {
        // Trailing edge towards the leading one: leftwards in left-to-right...
        {-80, D::EndToStart, Qt::LeftToRight, -80, true},
        {-79, D::EndToStart, Qt::LeftToRight, -79, false},
        {-300, D::EndToStart, Qt::LeftToRight, -300, true},
        {120, D::EndToStart, Qt::LeftToRight, 0, false},
        // ...rightwards in right-to-left.
        {120, D::EndToStart, Qt::RightToLeft, 120, true},
        {-120, D::EndToStart, Qt::RightToLeft, 0, false},
        {120, D::StartToEnd, Qt::LeftToRight, 120, true},
        {-120, D::StartToEnd, Qt::LeftToRight, 0, false},
        {-120, D::StartToEnd, Qt::RightToLeft, -120, true},
        {-90, D::Both, Qt::LeftToRight, -90, true},
        {90, D::Both, Qt::RightToLeft, 90, true},
        {40, D::Both, Qt::LeftToRight, 40, false},
        {0, D::Both, Qt::LeftToRight, 0, false},
    };
    for (const SwipeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << " allowed " << int(c.allowed) << " layout " << int(c.layout));
        EXPECT_EQ(swipeOffset(c.dx, c.allowed, c.layout), c.offset);
        EXPECT_EQ(swipeDismisses(c.dx, w, c.allowed, c.layout), c.dismisses);
    }
    EXPECT_TRUE(swipeDismisses(-50, w, D::EndToStart, Qt::LeftToRight, 0.25));
    EXPECT_FALSE(swipeDismisses(-50, 0, D::EndToStart, Qt::LeftToRight));   // a row not laid out yet
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A press, a few moves and a release with the left button on the widget.
void drag(QWidget* w, QPoint from, QPoint to)
{
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i) sendMouse(w, QEvent::MouseMove, from + (to - from) * i / 4, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

class SwipeRowTest : public WindowTest {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        background = new QLabel("Delete");
        row = new SwipeToDismissRow(new QLabel("Conversation"), background, SwipeDirection::EndToStart);
        row->setOnDismissed([this] { ++dismissed; });
        layout->addWidget(row);
        layout->addStretch();
        WindowTest::SetUp();
    }
    SwipeToDismissRow* row = nullptr;
    QLabel* background = nullptr;
    int dismissed = 0;
};

TEST_F(SwipeRowTest, ADragPastTheThresholdDismissesTheRow)
{
    const int w = row->width();
    const QPoint start(w - 10, row->height() / 2);
    drag(row, start, start - QPoint(w / 2, 0));
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(row->isDismissed());
    EXPECT_EQ(row->offset(), -w);   // slid out

    drag(row, start, start - QPoint(w / 2, 0));   // a dismissed row takes no second swipe
    EXPECT_EQ(dismissed, 1);
}

TEST_F(SwipeRowTest, AShortOrWrongWayDragPutsTheRowBack)
{
    const int w = row->width();
    const QPoint start(w / 2, row->height() / 2);

    sendMouse(row, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(row, QEvent::MouseMove, start - QPoint(w / 5, 0), Qt::LeftButton);
    EXPECT_EQ(row->offset(), -w / 5);   // the content follows the drag over the background
    EXPECT_TRUE(background->isVisible());
    sendMouse(row, QEvent::MouseButtonRelease, start - QPoint(w / 5, 0), Qt::NoButton);
    EXPECT_EQ(row->offset(), 0);
    EXPECT_FALSE(background->isVisible());

    sendMouse(row, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(row, QEvent::MouseMove, start + QPoint(w / 2, 0), Qt::LeftButton);
    EXPECT_EQ(row->offset(), 0);   // trailing-to-leading only
    sendMouse(row, QEvent::MouseButtonRelease, start + QPoint(w / 2, 0), Qt::NoButton);
    EXPECT_EQ(dismissed, 0);
}

TEST_F(SwipeRowTest, WithMotionTheRowSlidesOutBeforeTheCallback)
{
    Motion::setReduced(false);
    const int w = row->width();
    const QPoint start(w - 10, row->height() / 2);
    drag(row, start, start - QPoint(w / 2, 0));
    EXPECT_EQ(dismissed, 0);
    ASSERT_TRUE(testutil::waitFor([&] { return dismissed == 1; }, 2000));
    EXPECT_EQ(row->offset(), -w);
}

class PullTest : public WindowTest {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        list = new QListWidget;
        for (int i = 0; i < 3; ++i) list->addItem(QStringLiteral("row %1").arg(i));
        layout->addWidget(list);
        pull = new PullToRefresh(list, [this] {
            ++refreshes;
            pending = cc::Deferred<void>();
            return pending.future();
        });
        WindowTest::SetUp();
    }
    void wheel(int angle)
    {
        QWidget* vp = list->viewport();
        const QPointF pos(vp->width() / 2.0, 10);
        QWheelEvent event(pos, vp->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &event);
    }
    QListWidget* list = nullptr;
    PullToRefresh* pull = nullptr;
    cc::Deferred<void> pending;
    int refreshes = 0;
};

TEST_F(PullTest, PullingPastTheTopByWheelRefreshesOnceUntilTheFutureEnds)
{
    pull->setWheelGestureGap(60000);  // one gesture until the test says otherwise, however slow the machine
    wheel(120);   // 60 px: not yet
    EXPECT_EQ(refreshes, 0);
    wheel(120);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(pull->isRefreshing());
    EXPECT_TRUE(pull->indicator()->isVisible());

    wheel(120);
    wheel(120);
    EXPECT_EQ(refreshes, 1);   // one at a time

    pending.resolve();
    ASSERT_TRUE(testutil::waitFor([&] { return !pull->isRefreshing(); }, 2000));
    EXPECT_FALSE(pull->indicator()->isVisible());
    // The same gesture goes on after its refresh ended: one gesture, one refresh.
    for (int i = 0; i < 6; ++i) wheel(120);
    EXPECT_EQ(refreshes, 1);

    // Once the wheel has rested, the next pull is a gesture of its own.
    pull->setWheelGestureGap(30);
    wheel(120);
    ASSERT_TRUE(testutil::waitFor([&] { return !pull->wheelGestureActive(); }, 2000));
    wheel(120);
    wheel(120);
    EXPECT_EQ(refreshes, 2);
    pending.resolve();
}

TEST_F(PullTest, AScrollThatReachesTheTopDoesNotPullUntilTheWheelRests)
{
    pull->setWheelGestureGap(60000);
    for (int i = 3; i < 300; ++i) list->addItem(QStringLiteral("row %1").arg(i));
    list->doItemsLayout();
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(bar->minimum() + 3);
    // A long upward scroll: the list reaches its top and the wheel goes on.
    for (int i = 0; i < 12; ++i) wheel(120);
    EXPECT_EQ(bar->value(), bar->minimum());
    EXPECT_EQ(refreshes, 0);

    pull->setWheelGestureGap(30);
    wheel(120);
    ASSERT_TRUE(testutil::waitFor([&] { return !pull->wheelGestureActive(); }, 2000));
    wheel(120);
    wheel(120);
    EXPECT_EQ(refreshes, 1);
    pending.resolve();
}

TEST_F(PullTest, ATouchpadGestureStartsAfreshAtItsBeginPhase)
{
    pull->setWheelGestureGap(60000);  // only the begin phase starts a gesture here
    auto swipe = [this](int dy, Qt::ScrollPhase phase) {
        QWidget* vp = list->viewport();
        const QPointF pos(vp->width() / 2.0, 10);
        QWheelEvent event(pos, vp->mapToGlobal(pos), QPoint(0, dy), QPoint(0, dy * 2), Qt::NoButton, Qt::NoModifier,
                          phase, false);
        QApplication::sendEvent(vp, &event);
    };
    swipe(0, Qt::ScrollBegin);
    for (int i = 0; i < 10; ++i) swipe(30, Qt::ScrollUpdate);
    swipe(0, Qt::ScrollEnd);
    for (int i = 0; i < 10; ++i) swipe(30, Qt::ScrollMomentum);
    EXPECT_EQ(refreshes, 1);
    pending.resolve();
    ASSERT_TRUE(testutil::waitFor([&] { return !pull->isRefreshing(); }, 2000));
    swipe(0, Qt::ScrollBegin);  // fingers down again, without a rest between
    for (int i = 0; i < 4; ++i) swipe(30, Qt::ScrollUpdate);
    EXPECT_EQ(refreshes, 2);
    pending.resolve();
}

TEST_F(PullTest, AWheelDownOrAListAwayFromTheTopDoesNotRefresh)
{
    wheel(120);
    wheel(-120);   // turned back: the rest of this gesture scrolls
    wheel(120);
    EXPECT_EQ(refreshes, 0);

    for (int i = 3; i < 300; ++i) list->addItem(QStringLiteral("row %1").arg(i));
    list->doItemsLayout();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(bar->maximum() / 2);
    for (int i = 0; i < 4; ++i) wheel(120);   // scrolls the list up a little, far from its top
    EXPECT_GT(bar->value(), bar->minimum());
    EXPECT_EQ(refreshes, 0);
}

TEST_F(PullTest, DraggingDownFromTheTopPastTheThresholdRefreshesOnRelease)
{
    QWidget* vp = list->viewport();
    drag(vp, QPoint(20, 10), QPoint(20, 40));
    EXPECT_EQ(refreshes, 0);
    sendMouse(vp, QEvent::MouseButtonPress, QPoint(20, 10), Qt::LeftButton);
    sendMouse(vp, QEvent::MouseMove, QPoint(20, 120), Qt::LeftButton);
    EXPECT_EQ(refreshes, 0);   // not before the release
    sendMouse(vp, QEvent::MouseButtonRelease, QPoint(20, 120), Qt::NoButton);
    EXPECT_EQ(refreshes, 1);
    pending.resolve();
}

// A scroll area of tappable rows and a text field, as the business pages lay out theirs.
class PullOnRowsTest : public WindowTest {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        area = new QScrollArea;
        area->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        row = new QPushButton(QStringLiteral("A broadcast list"));
        row->setMinimumHeight(200);  // taller than the pull: the release lands on the row
        QObject::connect(row, &QPushButton::clicked, [this] { ++clicks; });
        column->addWidget(row);
        field = new QLineEdit;
        column->addWidget(field);
        column->addStretch();
        area->setWidget(content);
        layout->addWidget(area);
        pull = new PullToRefresh(area, [this] {
            ++refreshes;
            return cc::readyFuture();
        });
        WindowTest::SetUp();
    }
    QScrollArea* area = nullptr;
    QPushButton* row = nullptr;
    QLineEdit* field = nullptr;
    PullToRefresh* pull = nullptr;
    int refreshes = 0;
    int clicks = 0;
};

TEST_F(PullOnRowsTest, ADragThatStartsOnARowPullsAndTheRowDoesNotClick)
{
    drag(row, QPoint(40, 20), QPoint(40, 150));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(row->isDown());

    // A tap, or a drag short of the pull, is still the row's.
    drag(row, QPoint(40, 20), QPoint(40, 20));
    drag(row, QPoint(40, 20), QPoint(40, 60));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(refreshes, 1);

    // Pulled past the threshold and back: neither a refresh nor a click.
    sendMouse(row, QEvent::MouseButtonPress, QPoint(40, 20), Qt::LeftButton);
    sendMouse(row, QEvent::MouseMove, QPoint(40, 150), Qt::LeftButton);
    sendMouse(row, QEvent::MouseMove, QPoint(40, 30), Qt::LeftButton);
    sendMouse(row, QEvent::MouseButtonRelease, QPoint(40, 30), Qt::NoButton);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(clicks, 2);
}

TEST_F(PullOnRowsTest, ADragInATextFieldSelectsAndNeverPulls)
{
    drag(field, QPoint(10, 5), QPoint(10, 150));
    EXPECT_EQ(refreshes, 0);
}

TEST_F(PullTest, AnAbandonedRefreshStillEndsTheSpinner)
{
    PullToRefresh abandoned(list, [] {
        QFuture<void> f;
        { cc::Deferred<void> dropped; f = dropped.future(); }   // never resolved
        return f;
    });
    abandoned.refresh();
    ASSERT_TRUE(testutil::waitFor([&] { return !abandoned.isRefreshing(); }, 2000));
    EXPECT_FALSE(abandoned.indicator()->isVisible());
}

TEST_F(PullTest, AShownListGoesAwayWithItsPullWatchingIt)
{
    // The viewport is torn down while the area is already half destroyed: the watcher must not treat
    // it as a scroll area any more (the sanitizer build reports the faulty cast).
    wheel(120);
    list->viewport()->setFocus();
    delete list;
    list = nullptr;
    pull = nullptr;
    QCoreApplication::processEvents();
}

} // namespace

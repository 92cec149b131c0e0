// Snack bars on the window's overlay host: timing with short durations, the action, replacement,
// and a bar outliving the page that showed it.
#include "platform/modal_barrier.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "support/await.h"
#include "support/test_window.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

using Reason = SnackBarClosedReason;

class OverlayHostTest : public WindowTest {
protected:
    // A bar that records how it closed into `closed`.
    SnackBar bar(const QString& text, int durationMs, QList<Reason>* closed)
    {
        SnackBar b;
        b.text = text;
        b.durationMs = durationMs;
        b.onClosed = [closed](Reason r) { closed->append(r); };
        return b;
    }
    OverlayHost* host() { return OverlayHost::of(&window); }
};

TEST_F(OverlayHostTest, ABarClosesWhenItsTimeRunsOut)
{
    QList<Reason> closed;
    host()->showSnackBar(bar("<b>Saved</b>", 40, &closed));
    SnackBarWidget* shown = host()->currentSnackBar();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->text(), "<b>Saved</b>");
    EXPECT_EQ(shown->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    EXPECT_EQ(shown->actionButton(), nullptr);

    testutil::spin(15);
    EXPECT_TRUE(closed.isEmpty());
    ASSERT_TRUE(testutil::waitFor([&] { return !closed.isEmpty(); }, 2000));
    EXPECT_EQ(closed, QList<Reason>{Reason::Timeout});
    EXPECT_EQ(host()->currentSnackBar(), nullptr);
    EXPECT_TRUE(testutil::waitFor([&] { return !host()->isVisible(); }, 1000));
}

TEST_F(OverlayHostTest, TheActionRunsBeforeTheBarReportsItsClose)
{
    QList<QString> events;
    SnackBar b;
    b.text = "Chat deleted";
    b.durationMs = 60;
    b.action = SnackBarAction{"Undo & keep", [&] { events.append("undo"); }};
    b.onClosed = [&](Reason r) { events.append(r == Reason::Action ? "closed:action" : "closed:other"); };
    host()->showSnackBar(b);

    QPushButton* action = host()->currentSnackBar()->actionButton();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "Undo && keep");   // shown as written, no shortcut marker
    action->click();
    EXPECT_EQ(events, (QList<QString>{"undo", "closed:action"}));
    testutil::spin(120);   // past its time: no second close
    EXPECT_EQ(events.size(), 2);
}

TEST_F(OverlayHostTest, ANewBarReplacesTheCurrentOneAtOnce)
{
    // Two deletes in quick succession: the second bar closes the first, which reports it first.
    QList<Reason> first, second;
    SnackBarWidget* currentWhenFirstClosed = nullptr;
    SnackBar firstBar = bar("first", 10000, &first);
    firstBar.onClosed = [&](Reason r) {
        first.append(r);
        currentWhenFirstClosed = host()->currentSnackBar();
    };
    host()->showSnackBar(firstBar);
    QPointer<SnackBarWidget> firstWidget = host()->currentSnackBar();

    host()->showSnackBar(bar("second", 40, &second));
    EXPECT_EQ(first, QList<Reason>{Reason::Replaced});
    EXPECT_EQ(currentWhenFirstClosed, nullptr);
    EXPECT_TRUE(firstWidget.isNull() || !firstWidget->isVisible());
    EXPECT_EQ(host()->currentSnackBar()->text(), "second");
    ASSERT_TRUE(testutil::waitFor([&] { return !second.isEmpty(); }, 2000));
    EXPECT_EQ(second, QList<Reason>{Reason::Timeout});
    EXPECT_EQ(first.size(), 1);
}

TEST_F(OverlayHostTest, ABarShownByTheActionStaysUp)
{
    QList<Reason> first, restored;
    SnackBar b = bar("Chat deleted", 10000, &first);
    b.action = SnackBarAction{"Undo", [&] { host()->showSnackBar(bar("Restored", 10000, &restored)); }};
    host()->showSnackBar(b);
    host()->currentSnackBar()->actionButton()->click();
    EXPECT_EQ(first, QList<Reason>{Reason::Action});
    ASSERT_NE(host()->currentSnackBar(), nullptr);
    EXPECT_EQ(host()->currentSnackBar()->text(), "Restored");
    EXPECT_TRUE(restored.isEmpty());
    host()->hideCurrentSnackBar();
    EXPECT_EQ(restored, QList<Reason>{Reason::Dismissed});
    host()->hideCurrentSnackBar();   // nothing left: nothing happens
    EXPECT_EQ(restored.size(), 1);
}

TEST_F(OverlayHostTest, ABarOutlivesThePageThatShowedIt)
{
    auto* layout = new QVBoxLayout(&window);
    auto* nav = new Navigator(&window);
    layout->addWidget(nav);
    nav->push(new QLabel("inbox"), "Inbox");
    QPointer<QWidget> page = new QLabel("thread");
    nav->push(page, "Thread");

    QList<Reason> closed;
    OverlayHost* fromPage = OverlayHost::of(page);
    EXPECT_EQ(fromPage, host());   // one host per window
    fromPage->showSnackBar(bar("Couldn't send", 150, &closed));
    nav->pop();
    ASSERT_TRUE(testutil::waitFor([&] { return page.isNull(); }, 2000));
    ASSERT_NE(host()->currentSnackBar(), nullptr);
    EXPECT_TRUE(host()->currentSnackBar()->isVisible());
    ASSERT_TRUE(testutil::waitFor([&] { return !closed.isEmpty(); }, 2000));
    EXPECT_EQ(closed, QList<Reason>{Reason::Timeout});
}

TEST_F(OverlayHostTest, TheBarStaysOnTopButTakesNoClickOutsideItsAction)
{
    auto* below = new QWidget(&window);
    below->setGeometry(window.rect());
    below->show();
    QList<Reason> closed;
    host()->showSnackBar(bar("Saved", 10000, &closed));
    auto* later = new ModalBarrier(&window);   // a dialog's barrier, made after the host: still under it
    later->show();

    SnackBarWidget* shown = host()->currentSnackBar();
    const QPoint onBar = shown->mapTo(&window, shown->rect().center());
    // Drawn over the barrier, the click goes to what lies under it.
    EXPECT_GT(window.children().indexOf(host()), window.children().indexOf(later));
    EXPECT_EQ(window.childAt(onBar), later);
    EXPECT_EQ(window.childAt(QPoint(10, 10)), later);

    SnackBar withAction = bar("Again", 10000, &closed);   // a new bar while the barrier is up
    int retried = 0;
    withAction.action = SnackBarAction{"Retry", [&] { ++retried; }};
    host()->showSnackBar(withAction);
    shown = host()->currentSnackBar();
    QPushButton* action = shown->actionButton();
    ASSERT_NE(action, nullptr);
    const QPoint onAction = action->mapTo(&window, action->rect().center());
    EXPECT_TRUE(shown->geometry().contains(onAction)) << "the action stands on its bar";
    EXPECT_EQ(window.childAt(onAction), action);
    EXPECT_EQ(window.childAt(shown->mapTo(&window, QPoint(20, shown->height() / 2))), later);
    QTest::mouseClick(window.childAt(onAction), Qt::LeftButton);
    EXPECT_EQ(retried, 1);
    EXPECT_EQ(host()->currentSnackBar(), nullptr) << "the action closed its bar";

    // From a dialog of the window, bars go to the window's host.
    auto* dialog = new QDialog(&window);
    EXPECT_EQ(OverlayHost::of(dialog), host());
}

TEST_F(OverlayHostTest, ABarRisesOnlyAboveTheBottomControlsItWouldCover)
{
    // A form's column in a scrolled view, its save button at the column's end.
    auto* view = new QWidget(&window);
    view->setGeometry(0, 0, window.width(), window.height());
    auto* column = new QWidget(view);
    column->setGeometry(0, 0, window.width(), 1200);
    auto* save = new QPushButton("Save to knowledge base", column);
    save->setGeometry(16, window.height() - 60, window.width() - 32, 52);
    view->show();
    OverlayHost::keepSnackBarsAbove(save);

    QList<Reason> closed;
    host()->showSnackBar(bar("Saved", 0, &closed));
    SnackBarWidget* shown = host()->currentSnackBar();
    const auto saveRect = [&] { return QRect(save->mapTo(&window, QPoint(0, 0)), save->size()); };
    EXPECT_FALSE(shown->geometry().intersects(saveRect()));
    EXPECT_LT(shown->geometry().bottom(), saveRect().top());

    // The column scrolls: the button goes up out of the bar's way, then out of view below.
    column->move(0, -300);
    EXPECT_GT(shown->geometry().bottom(), window.height() - 30) << "back at the edge";
    EXPECT_FALSE(shown->geometry().intersects(saveRect()));
    column->move(0, 200);
    EXPECT_GT(shown->geometry().bottom(), window.height() - 30) << "a control out of view does not count";
    host()->hideCurrentSnackBar();
}

TEST_F(OverlayHostTest, ABarOfAPaneStandsOverThatPane)
{
    // A split window: a list at the left, a thread at the right; the thread's bar belongs over it.
    window.resize(1200, 700);
    auto* list = new QWidget(&window);
    list->setGeometry(0, 0, 400, 700);
    auto* thread = new QWidget(&window);
    thread->setGeometry(400, 0, 800, 700);
    list->show();
    thread->show();
    QList<Reason> closed;
    SnackBar b = bar("Couldn't load this conversation.", 0, &closed);
    b.area = thread;
    host()->showSnackBar(b);
    SnackBarWidget* shown = host()->currentSnackBar();
    ASSERT_TRUE(shown);
    const QRect threadRect(thread->mapTo(&window, QPoint(0, 0)), thread->size());
    EXPECT_TRUE(threadRect.contains(shown->geometry())) << "over the thread, not across the list";
    EXPECT_LE(std::abs(shown->geometry().center().x() - threadRect.center().x()), 1);
    // With its pane hidden (a compact window that shows one pane), the bar takes the window's middle.
    thread->hide();
    host()->showSnackBar(b);
    shown = host()->currentSnackBar();
    EXPECT_LE(std::abs(shown->geometry().center().x() - window.rect().center().x()), 1);
    host()->hideCurrentSnackBar();
}

TEST_F(OverlayHostTest, TheBarIsDrawnInTheCallersColours)
{
    QList<Reason> closed;
    SnackBar b = bar("Saved", 10000, &closed);
    b.background = QColor(0x1F, 0x7A, 0x52);
    b.textColor = QColor(Qt::white);
    host()->showSnackBar(b);
    SnackBarWidget* shown = host()->currentSnackBar();
    const QImage image = shown->grab().toImage();
    EXPECT_EQ(image.pixelColor(6, image.height() / 2), QColor(0x1F, 0x7A, 0x52));
    // Floating: inset from the window's edges, at its bottom.
    EXPECT_GT(shown->geometry().left(), 0);
    EXPECT_LT(shown->geometry().bottom(), window.height() - 1);
    EXPECT_GT(shown->geometry().top(), window.height() / 2);
}

TEST_F(OverlayHostTest, WithMotionTheBarFadesInAndOutWithinScaledTimes)
{
    Motion::setReduced(false);
    host()->setTimeScale(0.05);   // 1 s shows for 50 ms; the fades last a few ms
    QList<Reason> closed;
    host()->showSnackBar(bar("Saved", 1000, &closed));
    EXPECT_TRUE(host()->isVisible());
    ASSERT_TRUE(testutil::waitFor([&] { return !closed.isEmpty(); }, 2000));
    EXPECT_EQ(closed, QList<Reason>{Reason::Timeout});
    EXPECT_TRUE(testutil::waitFor([&] { return !host()->isVisible(); }, 2000));
    EXPECT_TRUE(host()->findChildren<SnackBarWidget*>().isEmpty()
                || testutil::waitFor([&] { return host()->findChildren<SnackBarWidget*>().isEmpty(); }, 1000));
}

} // namespace

TEST_F(OverlayHostTest, ABarFloatsAboveTheHighestShownBottomWidget)
{
    // A page's composer at the window's bottom edge and, over it, a taller bottom bar of a shell.
    auto* composer = new QWidget(&window);
    composer->setGeometry(0, window.height() - 70, window.width(), 70);
    composer->show();
    auto* shellBar = new QWidget(&window);
    shellBar->setGeometry(0, window.height() - 120, window.width(), 120);
    shellBar->hide();
    host()->keepAboveBottomWidget(composer);
    host()->keepAboveBottomWidget(shellBar);
    host()->keepAboveBottomWidget(composer);  // twice is once

    QList<Reason> closed;
    host()->showSnackBar(bar("Message not sent", 0, &closed));
    SnackBarWidget* shown = host()->currentSnackBar();
    ASSERT_NE(shown, nullptr);
    const auto clearOf = [&](QWidget* bottom) {
        return !shown->geometry().intersects(bottom->geometry()) && shown->geometry().bottom() < bottom->y();
    };
    EXPECT_TRUE(clearOf(composer)) << "a hidden bottom widget does not count";
    EXPECT_GT(shown->geometry().bottom(), window.height() - 120);

    shellBar->show();
    EXPECT_TRUE(clearOf(shellBar)) << "the bar follows a bottom widget that appears";
    shellBar->hide();
    composer->setGeometry(0, window.height() - 200, window.width(), 200);  // the composer grows
    EXPECT_TRUE(clearOf(composer));

    host()->releaseBottomWidget(composer);
    delete shellBar;
    EXPECT_GT(shown->geometry().bottom(), window.height() - 30) << "with none left, it sits at the window's edge";
    host()->hideCurrentSnackBar();
}

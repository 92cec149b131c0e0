// A paced window paints the changes of one frame together, and loses none of them.
#include "platform/frame_pacer.h"
#include "support/await.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using testutil::waitFor;

namespace {

struct Counted : QWidget {
    using QWidget::QWidget;
    int paints = 0;
    void paintEvent(QPaintEvent*) override { ++paints; }
};

struct Window {
    explicit Window(int frameMs) : child(&window), pacer(&window, frameMs)
    {
        window.resize(200, 120);
        child.setGeometry(10, 10, 100, 60);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(waitFor([&] { return child.paints > 0; }));
        // A frame starts with a paint: the next changes fall within it.
        const int before = child.paints;
        child.update();
        pacer.flush();
        EXPECT_GT(child.paints, before);
    }
    QWidget window;
    Counted child;
    FramePacer pacer;
};

} // namespace

TEST(FramePacer, ChangesWithinAFrameWaitForItsEndAndArePaintedTogether)
{
    Window w(600000);  // a frame that does not end by itself while the test runs
    const int before = w.child.paints;
    w.child.update(QRect(0, 0, 10, 10));
    QCoreApplication::processEvents();
    w.child.update(QRect(50, 30, 10, 10));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(w.child.paints, before) << "held until the frame ends";
    w.pacer.flush();
    EXPECT_EQ(w.child.paints, before + 1) << "both changes in one paint";
}

TEST(FramePacer, AHeldChangeIsPaintedWhenItsFrameEnds)
{
    Window w(300);  // long enough that the next change falls within the frame of the first
    const int before = w.child.paints;
    w.child.update();
    QCoreApplication::processEvents();
    w.child.update();
    EXPECT_TRUE(waitFor([&] { return w.child.paints > before; })) << "painted without anything asking again";
}

// A long message's "Show more", pressed with the mouse through the X server, shows the next part of
// its text in the same bubble.
#include "pages/v2/thread_message_view.h"
#include "platform/motion.h"
#include "support/await.h"
#include "support/x_hands.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using testutil::waitFor;

TEST(ThreadShowMore, APressOnShowMoreShowsTheNextPart)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Motion::setReduced(true);
    ThreadMessage m;
    m.direction = QStringLiteral("inbound");
    while (m.text.size() < 200'000) m.text += QStringLiteral("Could the order come before six? ");
    m.at = QStringLiteral("2024-05-01T10:00:00.000Z");
    ThreadMessageView view;
    view.resize(480, 500);
    view.setMessages({m}, Qt::LeftToRight, false);
    ASSERT_TRUE(xhands::showWindow(&view));
    view.scrollToBottom();
    ASSERT_TRUE(waitFor([&] { return view.isLaidOut(0) && view.scrollOffset() == view.maxScrollOffset(); }));
    const qsizetype shown = view.shownLength(0);
    ASSERT_LT(shown, m.text.size());

    // "Show more" stands at the bubble's end, under its last line.
    const QRectF bubble = view.bubbleRect(0).translated(0, -view.scrollOffset());
    QPoint at(-1, -1);
    for (int y = int(bubble.bottom()); y > bubble.bottom() - 40 && at.x() < 0; y -= 2)
        for (int x = int(bubble.left()); x < bubble.right() && at.x() < 0; x += 4)
            if (view.showMoreAt(QPointF(x, y)) == 0) at = QPoint(x, y);
    ASSERT_GE(at.x(), 0);
    ASSERT_TRUE(xhands::click(&view, at));
    EXPECT_TRUE(waitFor([&] { return view.shownLength(0) > shown; }));
    Motion::setReduced(false);
}

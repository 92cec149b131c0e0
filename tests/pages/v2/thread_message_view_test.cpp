// A long thread lays out only what it shows: opened at its end it shapes about a screenful, the rest
// stands at estimated heights, and scrolling lays out what comes near the view while the bubble at
// the top of the screen keeps its place.
#include "pages/v2/thread_message_view.h"
#include "platform/motion.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

QList<ThreadMessage> longThread(int count)
{
    QList<ThreadMessage> messages;
    for (int i = 0; i < count; ++i) {
        ThreadMessage m;
        m.direction = i % 3 == 0 ? QStringLiteral("outbound") : QStringLiteral("inbound");
        // Lengths that estimates get wrong: one word, several lines, Arabic, a line break.
        m.text = i % 4 == 0 ? QStringLiteral("Ok %1").arg(i)
                 : i % 4 == 1 ? QStringLiteral("Could the order be delivered to the usual address before six this "
                                               "evening, and could the driver call when he is close? %1")
                                    .arg(i)
                 : i % 4 == 2 ? QStringLiteral("مرحبا، هل الطلب جاهز؟ %1").arg(i)
                              : QStringLiteral("First line\nsecond line %1").arg(i);
        m.at = QStringLiteral("2024-05-01T10:00:00.000Z");
        messages << m;
    }
    return messages;
}

int laidOut(const ThreadMessageView& view)
{
    int n = 0;
    for (int i = 0; i < view.messages().size(); ++i) n += view.isLaidOut(i);
    return n;
}

void expectStacked(const ThreadMessageView& view)
{
    for (int i = 1; i < view.messages().size(); ++i)
        ASSERT_GE(view.bubbleRect(i).top(), view.bubbleRect(i - 1).bottom()) << i;
}

TEST(ThreadMessageView, ALongThreadLaysOutWhatItShowsAndKeepsItsPlace)
{
    Motion::setReduced(true);
    ThreadMessageView view;
    view.resize(480, 600);
    view.show();
    view.setMessages(longThread(5000), Qt::LeftToRight, false);
    view.scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.scrollOffset(), view.maxScrollOffset());
    EXPECT_TRUE(view.isLaidOut(4999));
    EXPECT_FALSE(view.isLaidOut(0));
    EXPECT_LT(laidOut(view), 120);
    expectStacked(view);

    // Scrolling up by screens: what the screen shows is laid out, and the bubble at its top stays.
    QScrollBar* bar = view.verticalScrollBar();
    for (int step = 0; step < 6; ++step) {
        bar->setValue(bar->value() - 600);
        const int top = bar->value();
        int shown = 0;
        while (view.bubbleRect(shown).bottom() < top) ++shown;
        const qreal offset = view.bubbleRect(shown).top() - top;
        bar->setValue(bar->value() - 1);
        bar->setValue(bar->value() + 1);
        EXPECT_TRUE(view.isLaidOut(shown)) << step;
        EXPECT_NEAR(view.bubbleRect(shown).top() - bar->value(), offset, 1) << step;
    }
    // Straight to the top: the first bubbles are laid out, the middle still is not.
    bar->setValue(0);
    EXPECT_TRUE(view.isLaidOut(0));
    EXPECT_FALSE(view.isLaidOut(2500));
    EXPECT_LT(laidOut(view), 400);
    expectStacked(view);

    // Back to the end: it is still the end.
    view.scrollToBottom();
    EXPECT_EQ(view.scrollOffset(), view.maxScrollOffset());
    const QRectF last = view.bubbleRect(4999);
    EXPECT_LE(last.bottom() - view.scrollOffset(), view.viewport()->height());
    Motion::setReduced(false);
}

}  // namespace

TEST(ThreadMessageView, AnAppendedMessageLaysOutOnlyItselfAndKeepsTheEndInView)
{
    Motion::setReduced(true);
    const QList<ThreadMessage> all = longThread(400);
    ThreadMessageView view;
    view.resize(480, 600);
    view.show();
    view.setMessages(all.mid(0, 396), Qt::LeftToRight, false);
    view.scrollToBottom();
    QCoreApplication::processEvents();
    // At the end, each new message is laid out and stays in view; the middle is still not laid out.
    for (qsizetype i = 396; i < all.size(); ++i) {
        view.appendMessage(all[i]);
        EXPECT_EQ(view.scrollOffset(), view.maxScrollOffset()) << i;
        EXPECT_TRUE(view.isLaidOut(int(i))) << i;
    }
    EXPECT_FALSE(view.isLaidOut(200));
    expectStacked(view);

    // The same bubbles as the whole list would give, run ends and footers included.
    ThreadMessageView whole;
    whole.resize(480, 600);
    whole.show();
    whole.setMessages(all, Qt::LeftToRight, false);
    whole.scrollToBottom();
    QCoreApplication::processEvents();
    for (int i = 390; i < all.size(); ++i) EXPECT_EQ(view.bubbleRect(i).size(), whole.bubbleRect(i).size()) << i;

    // Scrolled up, an appended message leaves the view where it was.
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(bar->value() - 900);
    const int at = bar->value();
    view.appendMessage(all[0]);
    EXPECT_EQ(bar->value(), at);
    EXPECT_LT(bar->value(), view.maxScrollOffset());
}

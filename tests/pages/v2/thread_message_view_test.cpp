// A long thread lays out only what it shows: opened at its end it shapes about a screenful, the rest
// stands at estimated heights, and scrolling lays out what comes near the view while the bubble at
// the top of the screen keeps its place.
#include "pages/v2/thread_message_view.h"
#include "platform/motion.h"
#include "support/screenshots.h"
#include "support/thread_time.h"
#include "support/widget_probes.h"
#include "theme/app_type.h"
#include "utils/shown_name.h"
#include "widgets/cc_common.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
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

// Shown at 480 x 600 and scrolled to its end, as a conversation opens.
void openAtEnd(ThreadMessageView& view, const QList<ThreadMessage>& messages)
{
    view.resize(480, 600);
    view.show();
    view.setMessages(messages, Qt::LeftToRight, false);
    view.scrollToBottom();
    QCoreApplication::processEvents();
}

TEST(ThreadMessageView, ALongThreadLaysOutWhatItShowsAndKeepsItsPlace)
{
    Motion::setReduced(true);
    ThreadMessageView view;
    openAtEnd(view, longThread(5000));
    EXPECT_EQ(view.scrollOffset(), view.maxScrollOffset());
    EXPECT_TRUE(view.isLaidOut(4999));
    EXPECT_FALSE(view.isLaidOut(0));
    EXPECT_LT(laidOut(view), 120);
    expectStacked(view);

    // Scrolling up by screens: what the screen shows is laid out, and the bubble at its top stays.
    for (int step = 0; step < 6; ++step) {
        view.setScrollOffset(view.scrollOffset() - 600);
        const int top = view.scrollOffset();
        int shown = 0;
        while (view.bubbleRect(shown).bottom() < top) ++shown;
        const qreal offset = view.bubbleRect(shown).top() - top;
        view.setScrollOffset(view.scrollOffset() - 1);
        view.setScrollOffset(view.scrollOffset() + 1);
        EXPECT_TRUE(view.isLaidOut(shown)) << step;
        EXPECT_NEAR(view.bubbleRect(shown).top() - view.scrollOffset(), offset, 1) << step;
    }
    // Straight to the top: the first bubbles are laid out, the middle still is not.
    view.setScrollOffset(0);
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

// What a later step could get wrong on a long thread: appending must cost one bubble and keep the
// end, a resize re-lays out only what is shown and keeps the top bubble, and a jump far up corrects
// the estimate without moving what the screen shows.
TEST(ThreadMessageView, AppendingResizingAndJumpingCostWhatIsShown)
{
    Motion::setReduced(true);
    ThreadMessageView view;
    openAtEnd(view, longThread(5000));
    ASSERT_EQ(view.scrollOffset(), view.maxScrollOffset());
    const int before = laidOut(view);

    // A new message on the side of the last run: it and the bubble before it are laid out again.
    ThreadMessage next = view.messages().last();
    next.text = QStringLiteral("One more");
    view.appendMessage(next);
    EXPECT_EQ(view.messages().size(), 5001);
    EXPECT_TRUE(view.isLaidOut(5000));
    EXPECT_TRUE(view.isLaidOut(4999));
    EXPECT_EQ(view.scrollOffset(), view.maxScrollOffset());
    EXPECT_LE(view.bubbleRect(5000).bottom() - view.scrollOffset(), view.viewport()->height());
    EXPECT_LE(laidOut(view), before + 1);
    // setMessages with the same list appended to lays out only the new bubble too.
    QList<ThreadMessage> more = view.messages();
    next.direction = QStringLiteral("outbound");
    more << next;
    view.setMessages(more, Qt::LeftToRight, false);
    EXPECT_TRUE(view.isLaidOut(5001));
    EXPECT_LE(laidOut(view), before + 2);
    EXPECT_EQ(view.scrollOffset(), view.maxScrollOffset());

    // Far up, then a narrower view: the bubble at the top keeps its place, only the screen is laid out.
    view.setScrollOffset(view.maxScrollOffset() / 2);
    const int top = view.scrollOffset();
    int shown = 0;
    while (view.bubbleRect(shown).bottom() < top) ++shown;
    EXPECT_TRUE(view.isLaidOut(shown));
    const qreal offset = view.bubbleRect(shown).top() - top;
    view.resize(360, 600);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.isLaidOut(shown));
    EXPECT_NEAR(view.bubbleRect(shown).top() - view.scrollOffset(), offset, 1);
    EXPECT_FALSE(view.isLaidOut(5001)) << "the end is laid out again only when it comes into view";
    EXPECT_LT(laidOut(view), 60);
    expectStacked(view);
    Motion::setReduced(false);
}

CC_SCREENSHOT(ThreadMessageViewLongThread, 480, 640)
{
    auto* view = new ThreadMessageView;
    view->setMinimumSize(480, 640);
    QList<ThreadMessage> messages = longThread(3000);
    messages[2998].hasMedia = true;
    messages[2998].messageType = QStringLiteral("IMAGE");
    messages[2999].autoSent = true;
    view->setMessages(messages, Qt::LeftToRight, false);
    QTimer::singleShot(0, view, [view] { view->scrollToBottom(); });
    return screenshots::atRest(view);
}

}  // namespace

TEST(ThreadMessageView, AnAppendedMessageLaysOutOnlyItselfAndKeepsTheEndInView)
{
    Motion::setReduced(true);
    const QList<ThreadMessage> all = longThread(400);
    ThreadMessageView view;
    openAtEnd(view, all.mid(0, 396));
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
    openAtEnd(whole, all);
    for (int i = 390; i < all.size(); ++i) EXPECT_EQ(view.bubbleRect(i).size(), whole.bubbleRect(i).size()) << i;

    // Scrolled up, an appended message leaves the view where it was.
    view.setScrollOffset(view.scrollOffset() - 900);
    const int at = view.scrollOffset();
    view.appendMessage(all[0]);
    EXPECT_EQ(view.scrollOffset(), at);
    EXPECT_LT(view.scrollOffset(), view.maxScrollOffset());
}

// The view paints its own scroll bar: the wheel, the keys and the bar must reach every bubble, and
// each one is laid out by the time it is on screen.
TEST(ThreadMessageView, WheelKeysAndTheBarReachEveryBubble)
{
    Motion::setReduced(true);
    ThreadMessageView view;
    openAtEnd(view, longThread(400));
    const int page = view.height();
    ASSERT_GT(view.maxScrollOffset(), 10 * page);
    const auto shownAreLaidOut = [&] {
        for (int i = 0; i < view.messages().size(); ++i) {
            const QRectF r = view.bubbleRect(i);
            if (r.bottom() >= view.scrollOffset() && r.top() <= view.scrollOffset() + page && !view.isLaidOut(i))
                return false;
        }
        return true;
    };

    // Page Up from the end to the top, a screen at a time: what stood at the top of the screen moves
    // a screen down (give or take what the estimates laid out on the way got wrong), so no bubble is
    // skipped.
    int steps = 0;
    while (view.scrollOffset() > 0 && steps < 1000) {
        int top = 0;
        while (view.bubbleRect(top).bottom() < view.scrollOffset()) ++top;
        const qreal was = view.bubbleRect(top).top() - view.scrollOffset();
        QTest::keyClick(&view, Qt::Key_PageUp);
        if (view.scrollOffset() > 0) ASSERT_NEAR(view.bubbleRect(top).top() - view.scrollOffset(), was + page, 30) << steps;
        ASSERT_TRUE(shownAreLaidOut()) << steps;
        ++steps;
    }
    EXPECT_EQ(view.scrollOffset(), 0);
    EXPECT_TRUE(view.isLaidOut(0));
    expectStacked(view);

    // Every bubble is laid out now, so the end stays where it is.
    const int max = view.maxScrollOffset();
    const auto wheel = [&](int notches) {
        QWheelEvent e(QPointF(100, 100), view.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &e);
    };
    const int notch = QApplication::wheelScrollLines() * 24;
    const struct {
        const char* what;
        std::function<void()> act;
        int expected;
    } cases[] = {
        {"End", [&] { QTest::keyClick(&view, Qt::Key_End); }, max},
        {"wheel up", [&] { wheel(1); }, max - notch},
        {"wheel down", [&] { wheel(-1); }, max},
        {"Up", [&] { QTest::keyClick(&view, Qt::Key_Up); }, max - 24},
        {"Down", [&] { QTest::keyClick(&view, Qt::Key_Down); }, max},
        // At the end the handle stands at the bottom of the bar, at its end edge.
        {"drag the handle to the top", [&] {
             QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(view.width() - 5, page - 6));
             QTest::mouseMove(&view, QPoint(view.width() - 5, page - 6 - page));
             QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(view.width() - 5, page - 6 - page));
         }, 0},
        {"Home after End", [&] { QTest::keyClick(&view, Qt::Key_End); QTest::keyClick(&view, Qt::Key_Home); }, 0},
        {"drag the handle to the bottom", [&] {
             QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(view.width() - 5, 6));
             QTest::mouseMove(&view, QPoint(view.width() - 5, 6 + page));
             QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(view.width() - 5, 6 + page));
         }, max},
        {"click on the bar above the handle", [&] { QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(view.width() - 5, 4)); },
         max - page},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(view.scrollOffset(), c.expected) << c.what;
        EXPECT_TRUE(shownAreLaidOut()) << c.what;
    }
    Motion::setReduced(false);
}

// Right after a frame the bubbles around the screen are laid out, and the estimates of the rest give
// way to real heights. That moves nothing the screen shows, not by a fraction of a pixel, so only the
// scroll bar's strip is drawn again: at the end of a thread as it opens, and in its middle after a
// jump.
TEST(ThreadMessageView, LayingOutAroundTheScreenRedrawsOnlyTheBar)
{
    Motion::setReduced(true);
    ThreadMessageView view;
    view.resize(480, 600);
    view.show();
    view.setMessages(longThread(5000), Qt::LeftToRight, false);
    view.scrollToBottom();
    const auto screenRects = [&] {
        QList<QRectF> rects;
        for (int i = 0; i < view.messages().size(); ++i) {
            const QRectF r = view.bubbleRect(i).translated(0, -view.scrollOffset());
            if (r.bottom() >= 0 && r.top() < view.height()) rects << r;
        }
        return rects;
    };
    testutil::PaintLog paints;
    view.installEventFilter(&paints);
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"opened at the end", [] {}},
        {"a jump to the middle", [&] { view.setScrollOffset(view.maxScrollOffset() / 2); }},
    };
    for (const auto& [what, act] : cases) {
        act();
        paints.rects.clear();
        const QList<QRectF> shown = screenRects();
        const int laid = laidOut(view);
        QElapsedTimer waited;
        waited.start();
        // The pass around the screen has run once more bubbles are laid out; its paint comes after.
        while (laidOut(view) == laid && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ASSERT_GT(laidOut(view), laid) << what;

        // What the screen shows stays where the frame drew it, to the pixel, so that frame alone
        // drew the bubbles; after it at most the handle's strip, which follows the corrected range.
        EXPECT_EQ(screenRects(), shown) << what;
        const QRect bar(view.width() - 10, 0, 10, view.height());
        int full = 0;
        for (const QRect& r : paints.rects.value(&view)) {
            if (r == view.rect()) ++full;
            else EXPECT_TRUE(bar.contains(r)) << what << ": a paint of " << r.width() << " x " << r.height();
        }
        EXPECT_EQ(full, 1) << what;
    }
    Motion::setReduced(false);
}

// A repaint of a strip (an expose, the bar's strip) draws in it what a full paint draws there, in
// either direction, texts included: the strip's lines are drawn even where the rest of their bubble
// is not.
TEST(ThreadMessageView, AStripRepaintedMatchesTheFullPaint)
{
    Motion::setReduced(true);
    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        ThreadMessageView view;
        view.resize(480, 600);
        view.show();
        view.setMessages(longThread(400), dir, false);
        view.scrollToBottom();
        view.setScrollOffset(view.scrollOffset() - 137);  // a bubble cut by the top edge
        QCoreApplication::processEvents();
        const auto paint = [&](const QRect& rect) {
            QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(240, 232, 216));
            view.render(&image, rect.topLeft(), QRegion(rect), QWidget::DrawChildren);
            return image;
        };
        const QImage full = paint(view.rect());
        // Every bubble on screen shows ink in its first line (the text starts under an 8 px pad).
        for (int i = 0; i < view.messages().size(); ++i) {
            const QRect bubble = view.bubbleRect(i).translated(0, -view.scrollOffset()).toRect();
            if (bubble.top() < 0 || bubble.bottom() >= view.height()) continue;
            int ink = 0;
            for (int y = bubble.top() + 8; y < bubble.top() + 18; ++y)
                for (int x = bubble.left(); x <= bubble.right(); ++x) ink += qGray(full.pixel(x, y)) < 60;
            EXPECT_GT(ink, 0) << i;
        }
        int differing = 0;
        for (int y = 0; y + 6 <= view.height(); y += 37) {
            const QRect strip(0, y, view.width(), 6);
            const QImage part = paint(strip);
            for (int row = strip.top(); row <= strip.bottom(); ++row)
                for (int x = 0; x < view.width(); ++x) differing += part.pixel(x, row) != full.pixel(x, row);
        }
        EXPECT_EQ(differing, 0) << (dir == Qt::RightToLeft ? "right to left" : "left to right");
    }
    Motion::setReduced(false);
}

// Outside text with control characters draws as the same text without them (no boxes); its line
// breaks, whichever kind, and its tabs stay.
TEST(ThreadMessageView, ABubbleDropsControlCharactersAndKeepsItsLines)
{
    Motion::setReduced(true);
    const auto picture = [](const QStringList& texts) {
        ThreadMessageView view;
        view.resize(480, 400);
        view.show();
        QList<ThreadMessage> messages;
        for (const QString& text : texts) {
            ThreadMessage m;
            m.direction = QStringLiteral("inbound");
            m.text = text;
            m.at = QStringLiteral("2024-05-01T10:00:00.000Z");
            messages << m;
        }
        view.setMessages(messages, Qt::LeftToRight, false);
        QCoreApplication::processEvents();
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(240, 232, 216));
        view.render(&image);
        return std::pair{image, view.bubbleRect(0)};
    };
    const auto [clean, cleanBubble] = picture({QStringLiteral("Open today?\nAt 10\tok")});
    const auto [dirty, dirtyBubble] =
        picture({QString(QStringLiteral("Op\u0007en\b to\u001bday?\r\nAt")) + QChar(0) + QStringLiteral(" 10\tok\u007f")});
    EXPECT_EQ(dirtyBubble, cleanBubble);
    EXPECT_TRUE(dirty == clean) << "the control characters left a mark";
    const auto [oneLine, oneLineBubble] = picture({QStringLiteral("Open today? At 10\tok")});
    EXPECT_GT(cleanBubble.height(), oneLineBubble.height()) << "the line break was lost";
    Motion::setReduced(false);
}

// A text far longer than a bubble shows at once: its start is shaped in bounded time, whatever the
// text is made of (words, one unbroken run, Arabic, emoji, line breaks), the cut never splits a
// character, and "Show more" shows the rest a part at a time, keeping the screen's top in place.
TEST(ThreadMessageView, ALongTextShowsItsStartAndTheRestOnRequest)
{
    Motion::setReduced(true);
    const auto repeated = [](const QString& unit, qsizetype length) {
        QString s;
        s.reserve(length + unit.size());
        while (s.size() < length) s += unit;
        return s;
    };
    const qsizetype length = 200'000;
    // Joined emoji cost some hundred times what words do to lay out: a pass shows fewer of them.
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"words", repeated(QStringLiteral("Could the order come today? "), length)},
        {"one unbroken run", repeated(QStringLiteral("x"), length)},
        {"Arabic with its marks", repeated(QStringLiteral("مَرْحَبًا بِكُمْ "), length)},
        {"emoji only", repeated(QStringLiteral("😀👩\u200d💻🇦🇪"), 12'000)},
        {"line breaks", repeated(QStringLiteral("line\r\n"), length)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ThreadMessage> messages = longThread(3);
        messages[1].direction = QStringLiteral("inbound");
        messages[1].text = c.text;
        ThreadMessageView view;
        const double start = testutil::threadCpuMs();
        openAtEnd(view, messages);
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
        EXPECT_LT(testutil::threadCpuMs() - start, 1000) << "opening held the thread";
        ASSERT_TRUE(view.isLaidOut(1));
        const qsizetype shown = view.shownLength(1);
        EXPECT_GT(shown, 250);  // at least the first piece, 256 characters
        EXPECT_LT(shown, 140'000);  // 65,536 characters, of two units at most
        ASSERT_LT(shown, c.text.size());
        EXPECT_FALSE(c.text.at(shown - 1).isHighSurrogate());
        EXPECT_NE(c.text.at(shown), QChar(0x200D));
        EXPECT_NE(c.text.at(shown), QChar(u'\n')) << "CR LF split";

        // The bubble's top at the screen's top stays there as the text grows under it.
        view.setScrollOffset(int(view.bubbleRect(1).top()) - 20);
        const qreal onScreen = view.bubbleRect(1).top() - view.scrollOffset();
        qsizetype before = shown;
        qreal height = view.bubbleRect(1).height();
        int presses = 0;
        for (; view.showMore(1); ++presses) {
            ASSERT_LT(presses, 60);
            EXPECT_GT(view.shownLength(1), before);
            EXPECT_GT(view.bubbleRect(1).height(), height);
            EXPECT_EQ(view.bubbleRect(1).top() - view.scrollOffset(), onScreen);
            before = view.shownLength(1);
            height = view.bubbleRect(1).height();
        }
        EXPECT_GE(presses, 1);
        EXPECT_EQ(view.shownLength(1), c.text.size());
        expectStacked(view);
    }
    Motion::setReduced(false);
}

// What a long bubble shows first is the text's own start, drawn as a bubble of that start alone
// draws it, on either side of the thread; under it, at the bubble's end, stands "Show more".
TEST(ThreadMessageView, ALongBubbleDrawsTheStartOfItsText)
{
    Motion::setReduced(true);
    for (const QString& unit : {QStringLiteral("Is the blue one still in stock? "), QStringLiteral("هل ما زال الأزرق متوفرا؟ ")}) {
        QString text;
        while (text.size() < 150'000) text += unit;
        const auto shownAt = [](const QString& t, bool inbound, int scrollTo, ThreadMessageView& view) {
            ThreadMessage m;
            m.direction = inbound ? QStringLiteral("inbound") : QStringLiteral("outbound");
            m.text = t;
            m.at = QStringLiteral("2024-05-01T10:00:00.000Z");
            view.resize(480, 400);
            view.show();
            view.setMessages({m}, ccDirOf(t), false);
            QCoreApplication::processEvents();
            view.setScrollOffset(scrollTo);
            QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(240, 232, 216));
            view.render(&image);
            return image;
        };
        for (const bool inbound : {true, false}) {
            ThreadMessageView whole;
            const QImage top = shownAt(text, inbound, 0, whole);
            const qsizetype shown = whole.shownLength(0);
            ThreadMessageView start;
            ASSERT_GT(shown, 4000);
            const QImage alone = shownAt(text.left(4000), inbound, 0, start);
            // The scroll bar along the end edge tells the lengths apart.
            const QRect bubbles(0, 0, top.width() - 12, top.height());
            EXPECT_TRUE(top.copy(bubbles) == alone.copy(bubbles)) << "the first screen differs from the text's start";
            EXPECT_EQ(start.shownLength(0), 4000);
            EXPECT_EQ(start.showMoreAt(QPointF(240, 200)), -1);

            // "Show more" stands at the bubble's end, under the start's last line.
            whole.setScrollOffset(whole.maxScrollOffset());
            const QRectF bubble = whole.bubbleRect(0).translated(0, -whole.scrollOffset());
            int hit = -1;
            for (qreal y = bubble.bottom(); y > bubble.bottom() - 40 && hit < 0; y -= 2)
                for (qreal x = bubble.left(); x < bubble.right() && hit < 0; x += 4) hit = whole.showMoreAt(QPointF(x, y));
            ASSERT_EQ(hit, 0);
            EXPECT_GT(start.bubbleRect(0).height(), 0);
            const qreal before = whole.bubbleRect(0).height();
            EXPECT_TRUE(whole.showMore(hit));
            EXPECT_GT(whole.shownLength(0), shown);
            EXPECT_GT(whole.bubbleRect(0).height(), before);
        }
    }
    Motion::setReduced(false);
}

namespace {

// The lines one layout of the whole text draws, in the bubble's font and option at the line width of
// a view `viewWidth` wide (the widest bubble, 80 % of the view, less its insets).
QStringList linesOfOneLayout(const QString& text, int viewWidth)
{
    QString shown = ShownName::lines(text);
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, AppType::body().withSize(16).font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(ccDirOf(text));
    layout.setTextOption(option);
    const qreal width = std::max<qreal>(60, std::min(viewWidth * 0.8, viewWidth - 24.0)) - 24;
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << shown.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

QString repeatedTo(const QString& unit, qsizetype length)
{
    QString s;
    s.reserve(length + unit.size());
    while (s.size() < length) s += unit;
    s.truncate(length);
    if (s.back().isHighSurrogate()) s.chop(1);  // not half a character
    return s;
}

// Waits until the view has laid out what its passes go on with.
void settled(ThreadMessageView& view)
{
    for (qsizetype laid = -1; laid != view.piecesLaidOut();) {
        laid = view.piecesLaidOut();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
}

}  // namespace

// A long text is laid out in bounded pieces, yet its bubble breaks its lines where one layout of the
// whole text does, up to the bound: no line ends where a piece does. Every kind of text, on either
// side of the thread, at two widths.
TEST(ThreadMessageView, ALongBubbleBreaksItsLinesAsOneLayoutOfItsText)
{
    Motion::setReduced(true);
    const struct {
        const char* name;
        QString unit;
    } kinds[] = {
        {"words", QStringLiteral("Could you tell me the deposit you need and the free dates in June? ")},
        {"one unbroken run", QStringLiteral("x")},
        {"Arabic with its marks", QStringLiteral("مَرْحَبًا بِكُمْ فِي الْمَتْجَرِ ")},
        {"emoji", QStringLiteral("😀👩\u200d💻🇦🇪 ")},
        {"CR LF", QStringLiteral("A line of a list,\r\n")},
    };
    for (const auto& kind : kinds)
        for (const qsizetype length : {257, 1300, 70'000})
            for (const int width : {360, 3200}) {
                SCOPED_TRACE(testing::Message() << kind.name << ", " << length << " characters, " << width << " px");
                const QString text = repeatedTo(kind.unit, length);
                ThreadMessage m;
                m.direction = length == 1300 ? QStringLiteral("outbound") : QStringLiteral("inbound");
                m.text = text;
                m.at = QStringLiteral("2024-05-01T10:00:00.000Z");
                ThreadMessageView view;
                view.resize(width, 600);
                view.show();
                view.setMessages({m}, Qt::LeftToRight, false);
                settled(view);
                ASSERT_TRUE(view.isLaidOut(0));
                const QStringList shown = view.shownLines(0);
                // Lines before the bubble's end do not depend on text a few lines past it (and laying
                // out 70,000 emoji at once takes seconds).
                qsizetype upTo = std::min(text.size(), view.shownLength(0) + 4096);
                if (upTo < text.size() && text.at(upTo - 1).isHighSurrogate()) ++upTo;
                const QStringList whole = linesOfOneLayout(text.left(upTo), width);
                ASSERT_FALSE(shown.isEmpty());
                ASSERT_LE(shown.size(), whole.size());
                // Up to the bound (its cut, or what a pass had time for), line for line; a cut within
                // a line ends the last one there.
                const bool all = view.shownLength(0) == text.size();
                if (!all) EXPECT_GT(view.shownLength(0), 256);
                if (all) EXPECT_EQ(shown.size(), whole.size());
                for (qsizetype i = 0; i < shown.size(); ++i) {
                    if (i + 1 == shown.size() && !all) EXPECT_TRUE(whole[i].startsWith(shown[i])) << "line " << i;
                    else ASSERT_EQ(shown[i], whole[i]) << "line " << i << " of " << shown.size();
                }
            }
    Motion::setReduced(false);
}

// A bubble showing many parts of a long text, in a narrower window: what the screen shows is laid out
// at once and the rest over the following turns of the event loop, each a bounded share; then the
// bubble has the lines a bubble opened at that width has.
TEST(ThreadMessageView, AResizeLaysOutALongBubbleInPasses)
{
    Motion::setReduced(true);
    ThreadMessage m;
    m.direction = QStringLiteral("inbound");
    m.text = repeatedTo(QStringLiteral("Is the order ready, and can it come before six this evening? "), 16 * 65'536);
    m.at = QStringLiteral("2024-05-01T10:00:00.000Z");
    const auto showAll = [&](ThreadMessageView& view, int width) {
        view.resize(width, 600);
        view.show();
        view.setMessages({m}, Qt::LeftToRight, false);
        settled(view);
        for (int presses = 0; view.shownLength(0) < m.text.size() && presses < 400; ++presses) view.showMore(0);
        settled(view);
        ASSERT_EQ(view.shownLength(0), m.text.size());
    };
    ThreadMessageView view;
    showAll(view, 480);
    // Deep in the text.
    view.setScrollOffset(view.maxScrollOffset() / 2);
    settled(view);

    const qsizetype before = view.piecesLaidOut();
    view.resize(360, 600);
    const qsizetype atResize = view.piecesLaidOut() - before;
    // The screen's lines are drawn already: ink across the screen.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    view.render(&image);
    int inkedRows = 0;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x) ink = qGray(image.pixel(x, y)) < 100;
        inkedRows += ink;
    }
    EXPECT_GT(inkedRows, image.height() / 3) << "the screen is not laid out";

    // The rest in passes (a turn of the loop may hold more than one); the whole bubble is some
    // 16 x 64 pieces at this width.
    qsizetype most = atResize;
    int turns = 0;
    for (qsizetype laid = -1; laid != view.piecesLaidOut() && turns < 2000; ++turns) {
        laid = view.piecesLaidOut();
        QCoreApplication::processEvents();
        most = std::max(most, view.piecesLaidOut() - laid);
    }
    const qsizetype total = view.piecesLaidOut() - before;
    EXPECT_GT(total, 800);
    EXPECT_LT(most, total / 4) << "a turn laid out " << most << " of " << total << " pieces";

    ThreadMessageView fresh;
    showAll(fresh, 360);
    EXPECT_EQ(view.shownLines(0), fresh.shownLines(0));
    EXPECT_EQ(view.bubbleRect(0).size(), fresh.bubbleRect(0).size());
    Motion::setReduced(false);
}

// The controls' pure geometry and texts, as tables.
#include "widgets/cc_bottom_nav.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check.h"
#include "widgets/cc_checkable_list_tile.h"
#include "widgets/cc_data_viz.h"
#include "widgets/cc_stepper.h"
#include "widgets/chat_doodle_background.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// Returns void because a failing ASSERT_EQ leaves the function it stands in with a plain return. A
// wrong size therefore ends this helper only, and the calling test goes on with its next case.
void expectPoints(const QList<QPointF>& got, const QList<QPointF>& want)
{
    // Has to come before the loop, which indexes both lists by the size of got and would read past
    // the end of a shorter want.
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x(), want[i].x(), 1e-9) << "point " << i;
        EXPECT_NEAR(got[i].y(), want[i].y(), 1e-9) << "point " << i;
    }
}
}  // namespace

TEST(SparklineGeometry, PointsSpanTheBoxWithThreePixelsTopAndBottom)
{
    struct Case {
        QList<qreal> values;
        qreal w, h;
        QList<QPointF> points;
    };
    // With n values the x step is w / (n - 1), and y runs from h - 3 for the smallest value up to
    // 3 for the largest. For {0, 10, 5} in 200 x 90 the step is 100, and 5 lies halfway up the 84
    // px span: 87 - 42 = 45. No value or a single one gives no points.
    const Case cases[] = {
        {{}, 200, 90, {}},
        {{7}, 200, 90, {}},
        {{0, 10, 5}, 200, 90, {{0, 87}, {100, 3}, {200, 45}}},
        // Equal values: a flat line 3 px above the bottom (the range counts as 1).
        {{4, 4}, 120, 90, {{0, 87}, {120, 87}}},
        {{-5, 5, -5, 5}, 300, 40, {{0, 37}, {100, 3}, {200, 37}, {300, 3}}},
    };
    for (const Case& c : cases) expectPoints(CCSparkline::points(c.values, c.w, c.h), c.points);
}

TEST(BottomNavGeometry, CaptionsNeedFortyTwoPixelsAnEntry)
{
    struct Case {
        qreal innerWidth;
        int count;
        bool captions;
    };
    // The limit is innerWidth / count = 42, itself included: 252 / 6 is exactly 42, 251 / 6 about
    // 41.8 and 252 / 7 only 36. A count of 0 gives false even at 1000 px.
    const Case cases[] = {{252, 6, true}, {251, 6, false}, {252.0, 7, false}, {42, 1, true},
                          {41.9, 1, false}, {1000, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CCBottomNav::showsCaptions(c.innerWidth, c.count), c.captions) << c.innerWidth << " / " << c.count;

    // The bar stands 12 px in from the sides; its border and 6 px inset leave the inner width.
    const qreal outside = 2 * 12 + 2 * 1 + 2 * 6;
    // outside adds up to 24 + 2 + 12 = 38, so a widget 290 px wide leaves 252 inside, and 289 px
    // already loses the captions. This holds layout() to the same limit as showsCaptions().
    EXPECT_DOUBLE_EQ(CCBottomNav::layout({252 + outside, 100}, 6).inner.width(), 252);
    EXPECT_TRUE(CCBottomNav::layout({252 + outside, 100}, 6).captions);
    EXPECT_FALSE(CCBottomNav::layout({251 + outside, 100}, 6).captions);
}

TEST(BottomNavGeometry, EntriesShareTheInnerWidthAndTheDotSitsAboveRightOfTheGlyph)
{
    const auto geometry = CCBottomNav::layout({400, CCBottomNav::height()}, 4);
    // Fatal, since the loop below indexes four entries.
    ASSERT_EQ(geometry.entries.size(), 4);
    const qreal share = geometry.inner.width() / 4;
    for (int i = 0; i < 4; ++i) {
        // 400 px less the 38 outside leaves 362, so a share is 90.5 and an entry 86.5 wide. The 2
        // px kept free on either side put 4 px between neighbours.
        EXPECT_DOUBLE_EQ(geometry.entries[i].left(), geometry.inner.left() + i * share + 2);
        EXPECT_DOUBLE_EQ(geometry.entries[i].width(), share - 4);
    }
    const QRectF glyph(100, 50, 20, 20);
    // The glyph ends at x = 120: the dot begins 5 px before that edge, reaches 3 px beyond it and
    // starts 2 px above the glyph's top.
    EXPECT_EQ(CCBottomNav::badgeRect(glyph), QRectF(115, 48, 8, 8));
}

TEST(DoodleGeometry, GridReachesPastTheEdges)
{
    struct Case {
        QSizeF box;
        QSize grid;
    };
    // The expected count is ceil(side / 78) + 1: 800 / 78 rounds up to 11 and gives 12, while 79
    // needs 3 where 78 needs 2. The extra column is needed because column 0 of an even row is
    // centred on the left edge, so the last one must reach over the right edge. An empty box still
    // gets one cell.
    const Case cases[] = {{{800, 600}, {12, 9}}, {{78, 78}, {2, 2}}, {{79, 1}, {3, 2}}, {{0, 0}, {1, 1}}};
    for (const Case& c : cases) EXPECT_EQ(ChatDoodleBackground::gridSize(c.box), c.grid) << c.box.width();
}

TEST(DoodleGeometry, CellsFollowTheStaggeredPattern)
{
    // (motif, tilt in steps of 0.06) of the first three rows.
    const int table[3][7][2] = {
        {{0, -4}, {2, 3}, {4, 1}, {6, -1}, {1, -3}, {3, 4}, {5, 2}},
        {{3, 0}, {5, -2}, {0, -4}, {2, 3}, {4, 1}, {6, -1}, {1, -3}},
        {{6, 4}, {1, 2}, {3, 0}, {5, -2}, {0, -4}, {2, 3}, {4, 1}},
    };
    // The table fits motif (3i + 2j) mod 7 and tilt step (4i + 7j) mod 9 - 4. Row 2, column 3: (6
    // + 6) mod 7 = 5 and (8 + 21) mod 9 - 4 = -2.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 7; ++j) {
            const auto cell = ChatDoodleBackground::cell(i, j);
            EXPECT_EQ(cell.motif, table[i][j][0]) << i << "," << j;
            EXPECT_NEAR(cell.tilt, table[i][j][1] * 0.06, 1e-12) << i << "," << j;
            EXPECT_EQ(cell.centre, QPointF(78 * j + (i % 2 ? 39 : 0), 78 * i + 39)) << i << "," << j;
        }
    }
    const auto first = ChatDoodleBackground::cell(0, 0);
    EXPECT_EQ(first.centre, QPointF(0, 39));
    EXPECT_NEAR(first.tilt, -0.24, 1e-12);
    const auto sun = ChatDoodleBackground::cell(1, 0);
    EXPECT_EQ(sun.motif, 3);
    EXPECT_EQ(sun.centre, QPointF(39, 117));
    EXPECT_EQ(sun.tilt, 0);
}

TEST(StepperGeometry, StatesAroundTheCurrentStep)
{
    using S = CCStepper::StepState;
    struct Case {
        int current;
        S one, two, three;
    };
    // Steps count from 1: one below current is done, one above it is to come. The value isn't
    // clamped to the three steps, so 0 and -3 leave no step current and 4 marks the three as done.
    const Case cases[] = {
        {1, S::current, S::toCome, S::toCome}, {2, S::done, S::current, S::toCome},
        {3, S::done, S::done, S::current},     {0, S::toCome, S::toCome, S::toCome},
        {-3, S::toCome, S::toCome, S::toCome}, {4, S::done, S::done, S::done},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCStepper::stateOf(1, c.current), c.one) << c.current;
        EXPECT_EQ(CCStepper::stateOf(2, c.current), c.two) << c.current;
        EXPECT_EQ(CCStepper::stateOf(3, c.current), c.three) << c.current;
    }
}

TEST(StepperGeometry, ConnectorsShareTheFreeWidthAlongTheTopEdge)
{
    // Labels 40, 20 and 60 wide: columns 40, 32 and 60 of a 332 px row leave 200 px, 100 a connector.
    const auto geometry = CCStepper::layout(332, {40, 20, 60});
    // A column is as wide as its label but at least the 32 px of the circle, which is why the 20
    // px label gets 32. The columns start at 0, 140 and 272, with the circle centred in them: 272
    // + (60 - 32) / 2 = 286.
    EXPECT_EQ(geometry.circles[0], QRectF(4, 0, 32, 32));
    EXPECT_EQ(geometry.circles[1], QRectF(140, 0, 32, 32));
    EXPECT_EQ(geometry.circles[2], QRectF(286, 0, 32, 32));
    EXPECT_EQ(geometry.labels[0].top(), 38);
    EXPECT_EQ(geometry.labels[2], QRectF(272, 38, 60, geometry.labels[2].height()));
    // The gap from 40 to 140 loses 8 px at either end, which leaves 84 px from x = 48.
    EXPECT_EQ(geometry.connectors[0], QRectF(48, 0, 84, 2));
    EXPECT_EQ(geometry.connectors[1], QRectF(180, 0, 84, 2));
    // No room: no connectors, the steps side by side.
    const auto cramped = CCStepper::layout(100, {40, 20, 60});
    // The columns alone need 40 + 32 + 60 = 132 px, more than the 100 given. isEmpty() is also
    // true for a negative width, so the test doesn't fix which empty rectangle comes back.
    EXPECT_TRUE(cramped.connectors[0].isEmpty());
    EXPECT_TRUE(cramped.connectors[1].isEmpty());
    // Fewer than three labels: the missing ones are empty.
    EXPECT_EQ(CCStepper::label({QStringLiteral("Recipients")}, 2), QString());
}

TEST(ButtonTexts, ComposeBarSummary)
{
    struct Case {
        int contacts, groups;
        const char* text;
    };
    // A part whose count is zero or negative drops out together with the separator, and exactly 1
    // takes the singular. With both parts gone the text is empty.
    const Case cases[] = {{1, 3, "1 contact \u00B7 3 groups"}, {12, 0, "12 contacts"}, {1, 1, "1 contact \u00B7 1 group"},
                          {0, 2, "2 groups"},                  {0, 0, ""},           {-1, 1, "1 group"}};
    for (const Case& c : cases)
        EXPECT_EQ(CCComposeBar::summary(c.contacts, c.groups), QString::fromUtf8(c.text)) << c.contacts << "/" << c.groups;
}

TEST(ButtonTexts, SelectAllTickAndCount)
{
    struct Case {
        int selected, total;
        bool ticked;
        const char* count;
    };
    // Ticked needs a total above 0 and selected >= total, so 0 of 0 stays unticked and 41 of 40 is
    // ticked. The count text shows both numbers unclamped.
    const Case cases[] = {{0, 0, false, "0 of 0"}, {3, 40, false, "3 of 40"}, {40, 40, true, "40 of 40"},
                          {41, 40, true, "41 of 40"}, {1, 0, false, "1 of 0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(CCSelectAllRow::ticked(c.selected, c.total), c.ticked) << c.selected << "/" << c.total;
        EXPECT_EQ(CCSelectAllRow::countText(c.selected, c.total), QString::fromUtf8(c.count));
    }
}

TEST(CheckGeometry, TickScalesWithTheWidthOnly)
{
    const auto at14 = CCCheckTickPainter::points(14);
    // The mark is laid out for a width of 14; other widths scale both coordinates by width / 14,
    // so (11, 4) becomes (22, 8) at 28.
    EXPECT_EQ(at14[0], QPointF(3, 7.2));
    EXPECT_EQ(at14[1], QPointF(5.8, 10));
    EXPECT_EQ(at14[2], QPointF(11, 4));
    const auto at28 = CCCheckTickPainter::points(28);
    EXPECT_EQ(at28[2], QPointF(22, 8));
    EXPECT_TRUE(CCCheckTickPainter(Qt::red).shouldRepaint(CCCheckTickPainter(Qt::blue)));
    EXPECT_FALSE(CCCheckTickPainter(Qt::red).shouldRepaint(CCCheckTickPainter(Qt::red)));
}

TEST(RingFigures, PercentFractionAndArc)
{
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    struct Case {
        qreal value;
        const char* text;
        qreal fraction;
    };
    // The text is rounded, halves away from zero (66.5 to 67, -2.5 to -3), but not clamped, while
    // the fraction is held within 0 to 1: 120 reads "120%" on a full ring. -0.4 must read "0%"
    // without a minus sign. Infinity counts as 0, not as a full ring.
    const Case cases[] = {
        {0, "0%", 0},     {100, "100%", 1},   {120, "120%", 1},  {-5, "-5%", 0},  {66.5, "67%", 0.665},
        {-0.4, "0%", 0},  {-2.5, "-3%", 0},   {49.5, "50%", 0.495},
        // Not a finite number: shown as 0.
        {nan, "0%", 0},   {inf, "0%", 0},     {-inf, "0%", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCRing::percentText(c.value), QString::fromUtf8(c.text)) << c.value;
        EXPECT_NEAR(CCRing::fraction(c.value), c.fraction, 1e-12) << c.value;
    }
    // From twelve o'clock clockwise: in Qt's counter-clockwise degrees, start at 90 and sweep back.
    const CCRing::Arc quarter = CCRing::arcFor(0.25);
    EXPECT_EQ(quarter.startDegrees, 90);
    EXPECT_EQ(quarter.sweepDegrees, -90);
    EXPECT_EQ(CCRing::arcFor(1).sweepDegrees, -360);
}

TEST(NumberFigures, RoundedAndGroupedTheEnglishWay)
{
    struct Case {
        qreal number;
        const char* text;
    };
    // Rounding comes before grouping, so 999.5 gains a separator as 1,000. The comma is expected
    // whatever the locale of the machine running the test.
    const Case cases[] = {{0, "0"}, {1234, "1,234"}, {999.5, "1,000"}, {1234567.4, "1,234,567"}, {-1500, "-1,500"},
                          {0.49, "0"}};
    for (const Case& c : cases) EXPECT_EQ(CCAnimatedNumber::format(c.number), QString::fromUtf8(c.text)) << c.number;
}

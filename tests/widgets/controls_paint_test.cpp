// Pixel probes where a control shows its state by colour.
#include "theme/app_colors.h"
#include "widgets/box_shadow_effect.h"
#include "widgets/cc_check.h"
#include "widgets/cc_checkable_list_tile.h"
#include "widgets/cc_data_viz.h"
#include "widgets/cc_stepper.h"
#include "widgets/chat_doodle_background.h"

#include "support/qt_printers.h"
#include "support/widget_probes.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using testutil::colourDistance;
using testutil::painted;
using testutil::strongestIn;

namespace {
// Both the ground the stepper is painted on and the colour its probes compare against; the two
// must stay the same for isPale() and the label probes to mean anything.
const QColor scrim = QColor::fromRgb(0x09, 0x0A, 0x12);  // the overlay's scrim over a dark page

// A painted stepper together with the layout used to find its parts. The probes number steps and
// connectors from 1, as CCStepper does, and subtract 1 for the array index; with three steps,
// connector() takes 1 or 2.
struct StepperPicture {
    QImage image;
    CCStepper::Layout geometry;
    // Inside the circle, clear of its number or tick.
    QColor circle(int k) const
    {
        const QRectF c = geometry.circles[size_t(k - 1)];
        return image.pixelColor(int(c.center().x()), int(c.top() + 5));
    }
    QColor connector(int k) const
    {
        const QRectF c = geometry.connectors[size_t(k - 1)];
        // Connectors are 2 px high from y = 0, so row 1 is their lower pixel row.
        return image.pixelColor(int(c.center().x()), 1);
    }
    // Which pixels a glyph covers depends on the font, so the whole label rectangle is searched
    // for the colour that stands out most from the scrim.
    QColor label(int k) const { return strongestIn(image, geometry.labels[size_t(k - 1)].toAlignedRect(), scrim); }
};

// Lays out and paints the same three steps at the same width. The 360 in layout() and in paint()
// must agree, or the probes would look beside the painted parts.
StepperPicture stepper(int current)
{
    const CCStepper::Options options{{QStringLiteral("Recipients"), QStringLiteral("Message"), QStringLiteral("Schedule")},
                                     current};
    StepperPicture out;
    out.geometry = CCStepper::layout(360, options.steps);
    out.image = painted(QSize(360, 60), scrim, [&](QPainter& p) { CCStepper::paint(p, 360, options); });
    return out;
}

// A range instead of one exact colour, so shades of the gold fill pass as well.
bool isGoldish(const QColor& c) { return c.red() > 200 && c.green() > 150 && c.green() < 200 && c.blue() < 110; }
// Above 10 rules out the bare scrim, so a circle that was not drawn fails; below 60 keeps the fill
// a light tint over it.
bool isPale(const QColor& c) { return colourDistance(c, scrim) > 10 && colourDistance(c, scrim) < 60; }
}  // namespace

TEST(StepperPaint, FirstStepCurrent)
{
    const StepperPicture s = stepper(1);
    EXPECT_TRUE(isGoldish(s.circle(1))) << s.circle(1).name().toStdString();
    EXPECT_TRUE(isPale(s.circle(2))) << s.circle(2).name().toStdString();
    EXPECT_TRUE(isPale(s.circle(3)));
    // An exact match: a connector blended with the scrim or softened at its edges would fail here.
    EXPECT_EQ(s.connector(1), AppColors::hairline);
    EXPECT_EQ(s.connector(2), AppColors::hairline);
    // The current label stands out in cream on the scrim; the ones to come are faint.
    EXPECT_LT(colourDistance(s.label(1), AppColors::cream), 40) << s.label(1).name().toStdString();
    EXPECT_LT(colourDistance(s.label(2), AppColors::faint), 40) << s.label(2).name().toStdString();
    EXPECT_LT(colourDistance(s.label(3), AppColors::faint), 40);
    // The number in the current circle is white, the ones to come faint.
    const QRect number1 = s.geometry.circles[0].adjusted(10, 8, -10, -8).toAlignedRect();
    // The 32 px circle shrunk to its middle 12 x 16 px holds the number along with some gold fill.
    // White lies further from the dark scrim than gold does, so the number wins the search.
    EXPECT_GT(strongestIn(s.image, number1, scrim).lightness(), 235);
    const QRect number2 = s.geometry.circles[1].adjusted(10, 8, -10, -8).toAlignedRect();
    EXPECT_LT(colourDistance(strongestIn(s.image, number2, scrim), AppColors::faint), 60);
}

TEST(StepperPaint, SecondStepCurrent)
{
    const StepperPicture s = stepper(2);
    // A done circle is a flat colour, which allows an exact comparison where the current one only
    // gets isGoldish().
    EXPECT_EQ(s.circle(1), AppColors::green);
    EXPECT_TRUE(isGoldish(s.circle(2)));
    EXPECT_TRUE(isPale(s.circle(3)));
    EXPECT_EQ(s.connector(1), AppColors::green);
    EXPECT_EQ(s.connector(2), AppColors::hairline);
    // The done circle holds the cream tick.
    const QRect tick = s.geometry.circles[0].adjusted(9, 9, -9, -9).toAlignedRect();
    // The search is against green, not the scrim, because the tick lies on the filled circle;
    // against the scrim the fill itself would stand out as well.
    EXPECT_LT(colourDistance(strongestIn(s.image, tick, AppColors::green), AppColors::cream), 40);
}

TEST(StepperPaint, LastStepCurrentAndOutOfRange)
{
    const StepperPicture three = stepper(3);
    EXPECT_EQ(three.circle(1), AppColors::green);
    EXPECT_EQ(three.circle(2), AppColors::green);
    EXPECT_TRUE(isGoldish(three.circle(3)));
    EXPECT_EQ(three.connector(1), AppColors::green);
    EXPECT_EQ(three.connector(2), AppColors::green);
    // Steps 1 and 2 are done and step 3 is current, so done labels share the cream of the current
    // one.
    for (int k = 1; k <= 3; ++k) EXPECT_LT(colourDistance(three.label(k), AppColors::cream), 40) << k;

    // Past either end no circle is gold: at 0 the three are still to come, at 4 they are done,
    // connector included. The painting thus follows the same unclamped rule as stateOf().
    const StepperPicture none = stepper(0);
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(isPale(none.circle(k))) << k;
    const StepperPicture all = stepper(4);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(all.circle(k), AppColors::green) << k;
    EXPECT_EQ(all.connector(2), AppColors::green);
}

TEST(CheckPaint, TickedIsFilledWithTheColourAndAMarkEmptyHasAFaintBorder)
{
    const QColor page = AppColors::paper;
    const QRectF box(8, 8, 24, 24);
    // The box covers 8 to 32 in both directions, which leaves 8 px of page around it. The two
    // pictures differ only in the last two arguments, so a difference between the probes comes
    // from the state.
    const QImage on = painted(QSize(40, 40), page, [&](QPainter& p) { CCCheck::paint(p, box, AppColors::gold, 1, true); });
    const QImage off = painted(QSize(40, 40), page, [&](QPainter& p) { CCCheck::paint(p, box, AppColors::gold, 0, false); });
    // Below the mark, inside the box: the gold fill (fading to 80 % towards the bottom right).
    EXPECT_LT(colourDistance(on.pixelColor(12, 26), AppColors::gold), 40) << on.pixelColor(12, 26).name().toStdString();
    EXPECT_LT(colourDistance(strongestIn(on, QRect(14, 16, 12, 8), AppColors::gold), AppColors::cream), 60);
    // Equal to the page exactly: an empty box has a border and no fill, not even a faint one.
    EXPECT_EQ(off.pixelColor(20, 20), page);
    EXPECT_EQ(off.pixelColor(20, 26), page);
    // x = 8 is the box's left edge at half its height, away from the corners. The tolerance allows
    // for the border blending with the page.
    EXPECT_LT(colourDistance(off.pixelColor(8, 20), AppColors::faint), 60) << off.pixelColor(8, 20).name().toStdString();
    // The mark belongs to the ticked state only.
    EXPECT_EQ(strongestIn(off, QRect(12, 14, 16, 12), page), page);
}

TEST(TilePaint, ChosenRowsTakeTheAccentTint)
{
    CCCheckableListTile::Options options;
    options.title = QStringLiteral("Amal");
    options.accent = AppColors::green;
    const QSizeF size(300, 76);
    const auto geometry = CCCheckableListTile::layout(size, {44, 44}, {}, options, Qt::LeftToRight);
    // Paints the row on a transparent ground, so the alpha of the tint can be read back from the
    // picture. The pixel lies in the middle of the row, 4 px above the lower edge of its box,
    // where only the background shows.
    auto probe = [&](qreal selection) {
        const QImage image = painted(size.toSize(), Qt::transparent,
                                     [&](QPainter& p) { CCCheckableListTile::paint(p, geometry, options, selection); });
        return image.pixelColor(int(geometry.box.center().x()), int(geometry.box.bottom() - 4));
    };
    EXPECT_EQ(probe(0), AppColors::panel);
    const QColor chosen = probe(1);
    // 0.14 x 255 = 35.7, hence 36.
    EXPECT_NEAR(chosen.alpha(), 36, 2);  // green at 14 %
    // Alpha has been checked above, so the colour is rebuilt without it and compared on its own.
    EXPECT_LT(colourDistance(QColor(chosen.red(), chosen.green(), chosen.blue()), AppColors::green), 12);
}

TEST(RingPaint, ArcRunsClockwiseFromTwelve)
{
    const qreal size = 150, stroke = 16;
    auto ring = [&](qreal value) {
        // The track goes down first and the arc over it; the other way round the track would tint
        // the arc.
        return painted(QSize(150, 150), Qt::black, [&](QPainter& p) {
            CCRing::paintTrackAndGlow(p, size, value, stroke, AppColors::green);
            CCRing::paintArc(p, size, value, stroke, AppColors::green);
        });
    };
    // The middle of the 16 px stroke runs 8 px inside the 150 px square, a radius of 67 about (75,
    // 75): 75 - 67 = 8 and 75 + 67 = 142.
    const QPoint top(75, 8), right(142, 75), bottom(75, 142), left(8, 75);
    auto isArc = [](const QColor& c) { return colourDistance(c, AppColors::green) < 30; };
    // 8 % of 255 is about 20, well between the two limits; bare black fails the lower one.
    auto isTrack = [](const QColor& c) { return c.green() < 40 && c.green() > 10; };  // white at 8 % on black

    const QImage empty = ring(0);
    for (QPoint p : {top, right, bottom, left}) EXPECT_TRUE(isTrack(empty.pixelColor(p))) << p.x() << "," << p.y();
    // A negative value is held at 0 and must not sweep backwards from the top.
    const QImage negative = ring(-5);
    EXPECT_TRUE(isTrack(negative.pixelColor(top)));

    const QImage half = ring(50);
    EXPECT_TRUE(isArc(half.pixelColor(QPoint(120, 30))));  // between twelve and three
    // Half the ring covers the right side. The top and bottom points are left out because the arc
    // begins and ends there, and a probe would depend on how its ends are drawn.
    EXPECT_TRUE(isArc(half.pixelColor(right)));
    EXPECT_FALSE(isArc(half.pixelColor(left)));
    EXPECT_FALSE(isArc(half.pixelColor(QPoint(30, 30))));

    // 120 is held at a full turn and has to look like 100.
    for (qreal value : {100.0, 120.0}) {
        const QImage full = ring(value);
        for (QPoint p : {top, right, bottom, left}) EXPECT_TRUE(isArc(full.pixelColor(p))) << value;
    }
}

TEST(SparklinePaint, NeedsTwoValuesAndMarksTheLastPoint)
{
    // One value gives no line to draw, so the picture must stay fully transparent, without even a
    // dot.
    for (const QList<qreal>& few : {QList<qreal>{}, QList<qreal>{5}}) {
        const QImage image = painted(QSize(200, 90), Qt::transparent,
                                     [&](QPainter& p) { CCSparkline::paint(p, few, AppColors::gold, {200, 90}); });
        EXPECT_EQ(strongestIn(image, image.rect(), Qt::transparent), QColor(Qt::transparent));
    }
    // Equal values lie on the lowest line, 90 - 3 = 87, as CCSparkline::points() has it.
    const QImage flat = painted(QSize(200, 90), Qt::black,
                                [&](QPainter& p) { CCSparkline::paint(p, {3, 3}, AppColors::gold, {200, 90}); });
    EXPECT_LT(colourDistance(flat.pixelColor(100, 87), AppColors::gold), 40);  // the line, 3 px above the bottom
    EXPECT_LT(flat.pixelColor(100, 40).red(), 20);                             // nothing high above it
    // The last point: a gold dot ringed in cream, at the right edge.
    EXPECT_LT(colourDistance(strongestIn(flat, QRect(194, 82, 6, 10), Qt::black), AppColors::cream), 60);
}

// A control with a shadow inside a widget that is drawn into a picture (a grab, a list row's
// entrance) lands where it stands, in the picture as in the window.
TEST(ControlsPaint, AShadowedControlDrawnWithItsParentIntoAPictureStaysInPlace)
{
    // A plain red square, so the place where the control lands can be measured from the picture
    // alone.
    struct Solid : QWidget {
        using QWidget::QWidget;
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
    };
    QWidget window;
    window.resize(300, 200);
    auto* row = new QWidget(&window);
    row->setGeometry(30, 40, 200, 80);
    auto* control = new Solid(row);
    control->setGeometry(20, 15, 44, 44);
    // The shadow is transparent and adds no colour of its own, but the control is still drawn
    // through the effect, which is the path under test. setGraphicsEffect() takes ownership of the
    // effect.
    control->setGraphicsEffect(new BoxShadowEffect({BoxShadow{Qt::transparent, 4, 0, {0, 2}}}, 8, control));
    window.show();
    // The grab is only worth measuring once the window is on screen, so the test stops here if
    // that doesn't happen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The smallest rectangle around the red pixels. Uniting with a null QRect gives the other
    // operand, so the first hit starts the box, and a picture without red returns a null rectangle
    // that fails the comparison.
    const auto redBox = [](const QImage& image) {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (colourDistance(image.pixelColor(x, y), Qt::red) < 30) box |= QRect(x, y, 1, 1);
        return box;
    };
    QImage alone(row->size(), QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::white);
    // DrawChildren alone leaves out the row's own background, so the white fill stays and the
    // control appears at its position within the row.
    row->render(&alone, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(redBox(alone), QRect(20, 15, 44, 44)) << "the row drawn into a picture";
    // In window coordinates the offsets add up: 30 + 20 = 50 and 40 + 15 = 55. A grab is measured
    // in device pixels, so the figures hold for a device pixel ratio of 1.
    EXPECT_EQ(redBox(window.grab().toImage()), QRect(50, 55, 44, 44)) << "the window grabbed";
}

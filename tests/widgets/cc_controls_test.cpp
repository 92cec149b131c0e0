// What the passive controls draw and how they react, where colour, direction or geometry is the point.
#include "support/await.h"
#include "support/qt_printers.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "utils/button_helper.h"
#include "utils/progress_hud.h"
#include "widgets/cc_app_header.h"
#include "widgets/cc_background.h"
#include "widgets/cc_common.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_pill.h"

#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The columns (or rows) in which anything darker than the background was painted.
QPair<int, int> inkedColumns(const QImage& image)
{
    // A pair of -1 means no pixel was dark enough. Pixels with a grey of 160 or more are skipped,
    // so the pale fringe of antialiased black text on white does not widen the span.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 0 && qGray(image.pixel(x, y)) < 160) {
                if (first < 0) first = x;
                last = x;
                // Leaves only the walk down this column: one dark pixel settles it, and the scan
                // goes on with the next x.
                break;
            }
    return {first, last};
}

// Black on white gives inkedColumns its contrast. The leading alignment follows `dir`, so the same
// call can place text at either side of the image.
QImage paintText(const QString& text, Qt::LayoutDirection dir, int width = 400)
{
    QImage image(width, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    CCPaint::text(p, image.rect(), text, AppType::body().withColor(Qt::black), Qt::AlignLeading, dir);
    return image;
}
} // namespace

// The size is an exact multiple of the 26 step both ways, so the last line falls on the edge
// itself. A loop that stopped short of the edge would give {0, 26} and {0}.
TEST(Background, TheGridIncludesBothEdges)
{
    QList<qreal> xs, ys;
    for (const QLineF& l : GridPainter::lines(QSizeF(52, 26))) {
        if (l.x1() == l.x2()) {
            xs << l.x1();
            EXPECT_EQ(l.y1(), 0);
            EXPECT_EQ(l.y2(), 26);
        } else {
            ys << l.y1();
            EXPECT_EQ(l.x2(), 52);
        }
    }
    EXPECT_EQ(xs, (QList<qreal>{0, 26, 52}));
    EXPECT_EQ(ys, (QList<qreal>{0, 26}));
}

TEST(Background, PaperAtTheTopCentreFadesToCreamAway)
{
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    CommandCenterBackground::paint(p, image.rect());
    p.end();
    const QColor top = image.pixelColor(201, 1);
    EXPECT_NEAR(top.red(), AppColors::paper.red(), 2);
    EXPECT_NEAR(top.blue(), AppColors::paper.blue(), 3);
    const QColor far = image.pixelColor(1, 399);  // beyond 1.2 x the shorter side from the top centre
    EXPECT_NEAR(far.red(), AppColors::cream.red(), 2);
    EXPECT_NEAR(far.blue(), AppColors::cream.blue(), 2);
}

// The image is 400 wide. Arabic ink has to reach the last ten columns and stay right of 250, Latin
// ink to begin within the first four and end before 150. The wide inner bounds leave room for
// fonts of different widths.
TEST(TextLayout, AnArabicTextStartsAtTheRightAndALatinOneAtTheLeft)
{
    const QString arabic = QString::fromUtf8("أحمد علي");
    const auto [arFirst, arLast] = inkedColumns(paintText(arabic, ccDirOf(arabic)));
    EXPECT_GT(arFirst, 250);
    EXPECT_GE(arLast, 390);
    const auto [laFirst, laLast] = inkedColumns(paintText(QStringLiteral("Ahmed Ali"), ccDirOf(QStringLiteral("Ahmed Ali"))));
    EXPECT_LE(laFirst, 3);
    EXPECT_LT(laLast, 150);
}

TEST(TextLayout, ACopiedStyleKeepsItsLineHeightRatio)
{
    EXPECT_DOUBLE_EQ(AppType::body().lineBox(), 19);
    // The ratio carries over, not the 19: at size 14 the box is 14 * 19 / 13, about 20.46. The
    // fraction is kept, and the measured height of a single line must equal it without rounding.
    EXPECT_DOUBLE_EQ(AppType::body().withSize(14).lineBox(), 14.0 * 19 / 13);
    EXPECT_DOUBLE_EQ(CCPaint::textSize(QStringLiteral("one line"), AppType::body().withSize(14)).height(), 14.0 * 19 / 13);
}

// The last case asks for upper case and still keeps "new" as typed: one Arabic word exempts the
// whole label, not just its own letters.
TEST(Pill, UpperCasesOnlyLeftToRightLabelsWhenAsked)
{
    struct Case { QString label; bool uppercase; QString shown; };
    const Case cases[] = {
        {"queued", true, "QUEUED"},
        {"12 members", false, "12 members"},
        {QString::fromUtf8("new عميل"), true, QString::fromUtf8("new عميل")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCPill::shownText({c.label, AppColors::gold, {}, {}, c.uppercase}), c.shown) << c.label.toStdString();
}

TEST(Pill, TheStatusFormShowsTheWordInItsToneOnTheToneAtFourteenPercent)
{
    const CCPill::Options o = CCPill::statusOptions(QStringLiteral("queued"));
    EXPECT_EQ(o.tone, AppColors::amber);
    EXPECT_TRUE(o.uppercase);
    // No background is set, so the fill measured below has to come from the tone.
    EXPECT_FALSE(o.background.has_value());
    EXPECT_FALSE(o.icon.has_value());

    CCPill pill(o);
    // The pill is never shown and no layout sizes it, so it gets its preferred size here, before
    // an image of that size is made.
    pill.resize(pill.sizeHint());
    QImage image(pill.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    pill.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // over white, not the window colour
    // Inside the border, away from the text: amber at 14 % over white.
    const QColor fill = image.pixelColor(3, image.height() / 2);
    // Blending a channel c at 14 % over white gives 0.14c + 0.86, written here as 1 - 0.14(1 - c).
    // A channel at 0.5 would come out at 0.93, about 237 of 255.
    const QColor expected = QColor::fromRgbF(1 - 0.14 * (1 - AppColors::amber.redF()), 1 - 0.14 * (1 - AppColors::amber.greenF()),
                                             1 - 0.14 * (1 - AppColors::amber.blueF()));
    EXPECT_NEAR(fill.red(), expected.red(), 2);
    EXPECT_NEAR(fill.green(), expected.green(), 2);
    EXPECT_NEAR(fill.blue(), expected.blue(), 2);
    // The darkest painted pixel is the amber text.
    QColor darkest = Qt::white;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < qGray(darkest.rgb())) darkest = image.pixelColor(x, y);
    // Thin antialiased strokes may never reach the full tone, hence the wide tolerance on red. The
    // gap between red and blue then rules out a neutral dark grey that happens to have a similar
    // red.
    EXPECT_NEAR(darkest.red(), AppColors::amber.red(), 40);
    EXPECT_GT(darkest.red(), darkest.blue() + 60);  // a warm tone, not ink
}

TEST(EmptyState, TheColumnEndsWithTheMessageUnlessAnActionFollows)
{
    const CCEmptyState::Options o{Icon::search, QStringLiteral("Nothing found"), QStringLiteral("Try another search."),
                                  AppColors::gold};
    const CCEmptyState::Geometry bare = CCEmptyState::layout(QSizeF(400, 600), o);
    EXPECT_TRUE(bare.action.isNull());
    EXPECT_DOUBLE_EQ(bare.contentHeight, 84 + 20 + AppType::displayMd().lineBox() + 8 + AppType::body().lineBox());
    // The content height runs from the top of the circle to the bottom of the message, so no space
    // is reserved below it for an absent action.
    EXPECT_DOUBLE_EQ(bare.circle.top() + bare.contentHeight, bare.message.bottom());
    EXPECT_DOUBLE_EQ(bare.circle.center().x(), 200);

    // The action adds its own height of 48 and a gap of 24, 72 in all. Its top is checked against
    // the message of the same layout, so the test holds even if the whole column shifts.
    const CCEmptyState::Geometry withAction = CCEmptyState::layout(QSizeF(400, 600), o, QSize(160, 48));
    EXPECT_DOUBLE_EQ(withAction.action.top(), withAction.message.bottom() + 24);
    EXPECT_DOUBLE_EQ(withAction.contentHeight, bare.contentHeight + 24 + 48);
}

TEST(Brand, TheMarkKeepsItsCornerRadiusAtEverySize)
{
    // Returns how far in along the diagonal the mark becomes at least half opaque, or `size` if it
    // never does. For a radius of 11 that is about 11 * (1 - 0.707), or 3.2 pixels. A radius
    // scaled up from 34 to 80 would be about 26 and move it to about 7.6.
    auto cornerAlpha = [](int size) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        CCBrandMark::paint(p, image.rect());
        p.end();
        // The diagonal pixel where a radius-11 corner starts to be filled.
        int d = 0;
        while (d < size && qAlpha(image.pixel(d, d)) < 128) ++d;
        return d;
    };
    EXPECT_EQ(cornerAlpha(34), cornerAlpha(40));
    EXPECT_EQ(cornerAlpha(40), cornerAlpha(80));
}

TEST(Panel, ATapAnywhereInTheRoundedShapeRunsTheAction)
{
    int taps = 0;
    CCPanel::Options o;
    o.onTap = [&] { ++taps; };
    CCPanel panel(new QWidget, o);
    panel.resize(200, 100);
    panel.show();
    // Both clicks share one count: 2 would mean the empty corner of the rectangle reacts too, 0
    // that the middle does not.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(1, 1));  // outside the corner's curve
    EXPECT_EQ(taps, 1);
}

TEST(ProgressHud, WhileBusyTheContentStaysVisibleButTakesNoTap)
{
    auto* button = new QPushButton(QStringLiteral("Save"));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    ProgressHUD hud(button, true);
    hud.resize(300, 200);
    hud.show();
    testutil::spin(20);
    EXPECT_TRUE(button->isVisible());
    const QPoint centre = button->mapTo(&hud, button->rect().center());
    // The click goes to whichever widget is topmost at the button's centre, as a real press would.
    // Sent straight to the button, it would bypass anything lying over it.
    QTest::mouseClick(hud.childAt(centre), Qt::LeftButton, {}, hud.childAt(centre)->mapFrom(&hud, centre));
    EXPECT_EQ(clicks, 0);

    hud.setInAsyncCall(false);
    // The topmost widget is looked up again because it may differ once the busy state is off. A
    // total of 1 also shows that the earlier click was dropped, not held back and delivered late.
    QTest::mouseClick(hud.childAt(centre), Qt::LeftButton, {}, hud.childAt(centre)->mapFrom(&hud, centre));
    EXPECT_EQ(clicks, 1);
}

TEST(ExportButton, RunsItsActionAndSaysWhatItDoes)
{
    int pressed = 0;
    // The button has no parent here, so the test deletes it. `pressed` is declared first and so
    // outlives the button whose action refers to it.
    std::unique_ptr<ExportButton> button(HelperUtils::imgButton([&] { ++pressed; }));
    EXPECT_EQ(button->text(), QStringLiteral("Export to Excel"));
    button->click();
    EXPECT_EQ(pressed, 1);
}

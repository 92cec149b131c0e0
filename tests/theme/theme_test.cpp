// The application theme: fixed light colours whatever the desktop asks, and the text roles.
#include "support/qt_printers.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/command_center_theme.h"
#include "widgets/cc_search_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <gtest/gtest.h>

TEST(Theme, ADarkDesktopPaletteIsReplacedByTheLightOne)
{
    QPalette dark;
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    // The application takes the dark palette before apply() runs, so the checks below show that
    // the theme overrides colours already in place and does not merely fill in missing ones.
    QApplication::setPalette(dark);
    CommandCenterTheme::apply(*qApp);

    const QPalette p = QApplication::palette();
    EXPECT_EQ(p.color(QPalette::Window), AppColors::cream);
    EXPECT_EQ(p.color(QPalette::WindowText), AppColors::ink);
    EXPECT_EQ(p.color(QPalette::Base), AppColors::panel);
    EXPECT_EQ(p.color(QPalette::Highlight), AppColors::gold);
    EXPECT_EQ(p.color(QPalette::PlaceholderText), AppColors::faint);
    EXPECT_EQ(QApplication::font().family(), AppType::jakarta);

    QLineEdit field;
    field.resize(200, 44);
    // The field is empty and 200 by 44, so the pixel at (100, 22) is its middle and shows the
    // fill, clear of the frame and of any text.
    const QImage image = field.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 22), AppColors::panel);  // filled inputs
}

TEST(Theme, TwelveTextRolesComeFromTheTypeScaleAndTheRestStayInTheSansInInk)
{
    const TextTheme t = CommandCenterTheme::dark().text;
    EXPECT_EQ(t.displayLarge, AppType::displayXl());
    EXPECT_EQ(t.displayMedium, AppType::displayLg());
    EXPECT_EQ(t.displaySmall, AppType::displayMd());
    EXPECT_EQ(t.headlineMedium, AppType::displayLg());
    EXPECT_EQ(t.headlineSmall, AppType::displayMd());
    EXPECT_EQ(t.titleLarge, AppType::displayMd());
    EXPECT_EQ(t.titleMedium, AppType::titleMd());
    EXPECT_EQ(t.bodyLarge, AppType::body().withSize(14).withColor(AppColors::ink));
    EXPECT_EQ(t.bodyMedium, AppType::body());
    EXPECT_EQ(t.bodySmall, AppType::caption());
    EXPECT_EQ(t.labelLarge, AppType::buttonLg());
    EXPECT_EQ(t.labelSmall, AppType::overline());
    // The unmodified defaults are the reference for the three roles the type scale does not fill:
    // they take the theme's family and ink, while a size and a weight are compared with what the
    // toolkit gives.
    const TextTheme base = TextTheme::toolkitDefault();
    for (const TextStyle* kept : {&t.headlineLarge, &t.titleSmall, &t.labelMedium}) {
        EXPECT_EQ(kept->families.value(0), AppType::jakarta);
        // mid(1) is everything after the first family, so the list must be jakarta followed by
        // exactly the arFallback() families, in that order.
        EXPECT_EQ(kept->families.mid(1), AppType::arFallback());
        EXPECT_EQ(kept->color, AppColors::ink);
    }
    EXPECT_EQ(t.headlineLarge.size, base.headlineLarge.size);
    EXPECT_EQ(t.labelMedium.weight, base.labelMedium.weight);
}

TEST(Theme, GlowsSetTheColoursOpacityAndKeepZeroOffset)
{
    // The input is already translucent, which tells setting the opacity from multiplying it: for
    // the first glow 0.45 * 255 rounds to 115, while scaling a half-opaque colour would give about
    // 57.
    const QColor halfGold = AppColors::withOpacity(AppColors::gold, 0.5);
    struct Case { BoxShadow shadow; int alpha; qreal blur, spread; };
    const Case cases[] = {
        {AppColors::statusDotGlow(halfGold), qRound(0.45 * 255), 6, 0},
        {AppColors::avatarGlow(halfGold), qRound(0.14 * 255), 14, -6},
        {AppColors::selectionGlow(halfGold), qRound(0.16 * 255), 18, -8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.shadow.color.alpha(), c.alpha);
        // rgb() reports the colour with full alpha, so this compares only red, green and blue; the
        // alpha has its own check above.
        EXPECT_EQ(c.shadow.color.rgb(), AppColors::gold.rgb());
        EXPECT_EQ(c.shadow.blurRadius, c.blur);
        EXPECT_EQ(c.shadow.spreadRadius, c.spread);
        EXPECT_EQ(c.shadow.offset, QPointF());
    }
}

TEST(Theme, ScrollBarsAreThinThemedAndHaveNoArrowButtons)
{
    CommandCenterTheme::apply(*qApp);
    QScrollArea area;
    auto* content = new QWidget;
    // Content 2000 px high in a 300 px area gives the vertical bar a real range, so it is shown
    // with a handle to measure. The area owns the content once setWidget() has taken it.
    content->setFixedSize(180, 2000);
    area.setWidget(content);
    area.resize(200, 300);
    area.show();
    QScrollBar* bar = area.verticalScrollBar();
    // The bar gets its final size only when the window is shown and laid out, so the width is read
    // after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    EXPECT_LE(bar->width(), 8);
    EXPECT_GT(bar->width(), 0);

    // subControlRect() works from the option and not from the live bar, so range, value and page
    // step are copied over; with a range left at zero the handle's rectangle would not match the
    // one in the grabbed picture.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->value();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    for (QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
        const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar);
        EXPECT_TRUE(r.isEmpty() || r.height() == 0) << "an arrow button of " << r.height() << " px";
    }
    // The handle is drawn in the theme's muted tone.
    const QImage picture = bar->grab().toImage();
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    // An empty rectangle has no meaningful centre, so the test stops here before sampling a pixel
    // that is not on the handle.
    ASSERT_FALSE(handle.isEmpty());
    const QColor onHandle = picture.pixelColor(handle.center());
    // Only the hue is compared, within 25 degrees, so a lighter or darker shade of the muted tone
    // still passes.
    EXPECT_LT(std::abs(onHandle.hsvHue() - AppColors::muted.hsvHue()), 25) << onHandle.name().toStdString();
}

TEST(Theme, TheSearchFieldDrawsOneFrame)
{
    CommandCenterTheme::apply(*qApp);
    // The theme gives stock inputs a bordered box; inside the designed pill the inner field must not
    // draw a second one: at the inner field's edges the picture shows the pill's own fill.
    CCSearchField search(CCSearchField::Options{});
    search.resize(360, 44);
    search.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&search));
    QLineEdit* inner = search.controller();
    ASSERT_TRUE(inner);
    const QImage picture = search.grab().toImage();
    // The picture covers the whole search field, so the inner field's rectangle is mapped into the
    // same coordinates. QRect's right() and bottom() are the last pixels inside it, which is where
    // a frame of its own would be drawn.
    const QRect at(inner->mapTo(&search, QPoint(0, 0)), inner->size());
    // Three pixels in from the corner is past a thin frame line, so this samples the fill that the
    // middles of the four edges are compared with.
    const QColor fill = picture.pixelColor(at.left() + 3, at.top() + 3);
    for (const QPoint& edge : {QPoint(at.left(), at.center().y()), QPoint(at.right(), at.center().y()),
                               QPoint(at.center().x(), at.top()), QPoint(at.center().x(), at.bottom())}) {
        EXPECT_LT(std::abs(picture.pixelColor(edge).lightness() - fill.lightness()), 6)
            << "a line at " << edge.x() << "," << edge.y();
    }
}

// The application theme: fixed light colours whatever the desktop asks, and the text roles.
#include "support/qt_printers.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/command_center_theme.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

TEST(Theme, ADarkDesktopPaletteIsReplacedByTheLightOne)
{
    QPalette dark;
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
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
    const TextTheme base = TextTheme::toolkitDefault();
    for (const TextStyle* kept : {&t.headlineLarge, &t.titleSmall, &t.labelMedium}) {
        EXPECT_EQ(kept->families.value(0), AppType::jakarta);
        EXPECT_EQ(kept->families.mid(1), AppType::arFallback());
        EXPECT_EQ(kept->color, AppColors::ink);
    }
    EXPECT_EQ(t.headlineLarge.size, base.headlineLarge.size);
    EXPECT_EQ(t.labelMedium.weight, base.labelMedium.weight);
}

TEST(Theme, GlowsSetTheColoursOpacityAndKeepZeroOffset)
{
    const QColor halfGold = AppColors::withOpacity(AppColors::gold, 0.5);
    struct Case { BoxShadow shadow; int alpha; qreal blur, spread; };
    const Case cases[] = {
        {AppColors::statusDotGlow(halfGold), qRound(0.45 * 255), 6, 0},
        {AppColors::avatarGlow(halfGold), qRound(0.14 * 255), 14, -6},
        {AppColors::selectionGlow(halfGold), qRound(0.16 * 255), 18, -8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.shadow.color.alpha(), c.alpha);
        EXPECT_EQ(c.shadow.color.rgb(), AppColors::gold.rgb());
        EXPECT_EQ(c.shadow.blurRadius, c.blur);
        EXPECT_EQ(c.shadow.spreadRadius, c.spread);
        EXPECT_EQ(c.shadow.offset, QPointF());
    }
}

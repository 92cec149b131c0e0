// The bundled families load, and each style draws its script in the face the theme names.
#include "platform/after_first_paint.h"
#include "theme/app_type.h"
#include "theme/command_center_theme.h"
#include "theme/font_loader.h"
#include "support/await.h"
#include "support/death_child.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
// The faces that actually draw `text` in `style`, run by run.
QStringList facesDrawing(const TextStyle& style, const QString& text)
{
    // A layout has glyph runs only after a line has been created in it. Qt starts a new run where
    // the face changes, so text drawn by one face gives a single name, and text that had to borrow
    // a glyph from another face gives more.
    QTextLayout layout(text, style.font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns()) faces << run.rawFont().familyName();
    return faces;
}
} // namespace

TEST(Fonts, TheFiveFamiliesAndTheIconFontAreRegistered)
{
    const QStringList loaded = FontLoader::load();
    // Checked from both sides: the loader's own list says what it reports as loaded, and the font
    // database says whether Qt can find the family by that name.
    for (const QString& family : {AppType::jakarta, AppType::fraunces, AppType::jetbrainsMono, AppType::tajawal,
                                  AppType::amiri, FontLoader::iconFamily()}) {
        EXPECT_TRUE(loaded.contains(family)) << family.toStdString();
        EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString();
    }
}

// The order of the steps carries the test. Arabic is laid out before any window exists, so its
// fallbacks must already be registered. The events processed after the first paint give late work
// a chance to run, which gives the absence of the monospaced face its meaning. That absence has to
// be checked before familyName() or the mono style is used, since either may register the family.
// The lower-case name must come back in the spelling of AppType::jetbrainsMono.
TEST(Fonts, AStoredLoginStartRegistersTheFirstScreensFamiliesWithTheArabicFallbacksAndTheRestWhenNamed)
{
    // In a process of its own: the other tests have registered every family already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block passes only by leaving with code 0. std::_Exit skips destructors and exit
    // handlers, so tearing down Qt cannot change that code. The block is a macro argument: a comma
    // in it must stand inside parentheses, as braces alone do not protect it.
    EXPECT_EXIT(
        {
            const auto fail = testutil::failChild;
            CommandCenterTheme::apply(*qApp, CommandCenterTheme::Fonts::FirstScreen);
            for (const QString& family : {AppType::jakarta, AppType::fraunces, FontLoader::iconFamily(),
                                          AppType::tajawal, AppType::amiri})
                if (!QFontDatabase::hasFamily(family)) fail("a first-screen family is missing");
            // Arabic met before anything has painted is drawn in the bundled faces at once.
            if (facesDrawing(AppType::body(), QString::fromUtf8("مرحبا")) != QStringList{AppType::tajawal})
                fail("Arabic in the sans style does not draw in its fallback");
            if (facesDrawing(AppType::displayMd(), QString::fromUtf8("مرحبا")) != QStringList{AppType::amiri})
                fail("Arabic in the serif style does not draw in its fallback");
            bool painted = false;
            cc::afterFirstPaint(qApp, [&painted] { painted = true; });
            QWidget window;
            window.resize(120, 80);
            window.show();
            if (!testutil::waitFor([&painted] { return painted; })) fail("the window did not paint");
            QCoreApplication::processEvents();
            if (QFontDatabase::hasFamily(AppType::jetbrainsMono)) fail("the monospaced face came unasked");
            // A style that names a late family registers it on first use, under the files' own name.
            if (FontLoader::familyName(QStringLiteral("jetbrains mono")) != AppType::jetbrainsMono ||
                !QFontDatabase::hasFamily(AppType::jetbrainsMono))
                fail("the monospaced face was not registered on first use");
            if (facesDrawing(AppType::mono(), QStringLiteral("Morvik")) != QStringList{AppType::jetbrainsMono})
                fail("the monospaced style does not draw in its face");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Three stages in one child: the weights right after apply(), the same weights after the family
// has been named again, and the full set once a window has painted. The style sheet follows the
// same course, empty at first and equal to the dark theme's at the end.
TEST(Fonts, ASignInStartRegistersTheSignInPagesWeightsOnlyAndTheRestAndTheRulesAfterItsFirstPaint)
{
    // GoogleTest restores its flags after each test, so this one sets the style again.
    // "threadsafe" runs the executable anew instead of only forking, which would hand the child
    // the fonts registered so far. The new process runs this test from its top, so nothing placed
    // before the block may load fonts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const auto fail = testutil::failChild;
            const auto weights = [](const QString& family) {
                // One entry for each style, not for each distinct weight: an upright and an italic
                // of weight 400 would give 400 twice. The sizes 7 and 9 awaited below therefore
                // count styles. A family that is not registered gives an empty list.
                QList<int> found;
                for (const QString& style : QFontDatabase::styles(family))
                    found << QFontDatabase::weight(family, style);
                // The database lists styles in an order of its own; sorting lets the result be
                // compared with a fixed list such as {400, 700}.
                std::sort(found.begin(), found.end());
                return found;
            };
            CommandCenterTheme::apply(*qApp, CommandCenterTheme::Fonts::SignInPage);
            if (weights(AppType::jakarta) != QList<int>{400, 700}) fail("the sans has other weights than the page's");
            if (weights(AppType::fraunces) != QList<int>{600}) fail("the serif has other weights than the page's");
            if (!QFontDatabase::hasFamily(FontLoader::iconFamily())) fail("the icon font is missing");
            if (!qApp->styleSheet().isEmpty()) fail("the application's rules came before the first paint");
            // Naming a registered family later registers nothing more of it before the first paint.
            FontLoader::familyName(AppType::jakarta);
            if (weights(AppType::jakarta) != QList<int>{400, 700}) fail("naming the sans registered all of it");
            QWidget window;
            window.resize(120, 80);
            window.show();
            if (!testutil::waitFor([&] { return weights(AppType::jakarta).size() == 7 &&
                                                weights(AppType::fraunces).size() == 9 &&
                                                QFontDatabase::hasFamily(AppType::amiri); }))
                fail("the rest was not registered after the first paint");
            if (qApp->styleSheet() != CommandCenterTheme::dark().styleSheet)
                fail("the application's rules did not follow the first paint");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Fonts, EachStyleDrawsLatinInItsFaceAndArabicInItsFallback)
{
    const QString arabic = QString::fromUtf8("مرحبا");
    struct Case { const char* name; TextStyle style; QString latinFace; QString arabicFace; };
    // The Arabic face goes with the kind of style: the serif rows expect amiri, the others
    // tajawal, and mono shares the sans fallback.
    const Case cases[] = {
        {"body", AppType::body(), AppType::jakarta, AppType::tajawal},
        {"titleMd", AppType::titleMd(), AppType::jakarta, AppType::tajawal},
        {"mono", AppType::mono(), AppType::jetbrainsMono, AppType::tajawal},
        {"displayMd", AppType::displayMd(), AppType::fraunces, AppType::amiri},
        {"statValue", AppType::statValue(), AppType::fraunces, AppType::amiri},
    };
    for (const Case& c : cases) {
        // Comparing with a list of one name also demands that the whole word is a single run: one
        // letter taken from another face would add a second name and fail.
        EXPECT_EQ(facesDrawing(c.style, QStringLiteral("Morvik")), QStringList{c.latinFace}) << c.name;
        EXPECT_EQ(facesDrawing(c.style, arabic), QStringList{c.arabicFace}) << c.name;
    }
}

TEST(Fonts, EveryCharacterTheConsoleWritesHasAFaceThatDrawsIt)
{
    // The console's own marks ("✨" before an auto-sent preview, the dashes and dots of its texts)
    // and the emoji that the business pages write: each must come from a face of the theme's lists
    // that holds the glyph, never from Qt's last-resort box.
    ASSERT_TRUE(QFontDatabase::hasFamily(AppType::emoji)) << "the colour-emoji font is not installed";
    struct Case { QString text; QString face; };
    const Case cases[] = {
        {QStringLiteral("✨"), AppType::emoji},  {QStringLiteral("🔥"), AppType::emoji},
        {QStringLiteral("😴"), AppType::emoji},  {QStringLiteral("🚫"), AppType::emoji},
        {QStringLiteral("—"), AppType::jakarta}, {QStringLiteral("·"), AppType::jakarta},
        {QStringLiteral("…"), AppType::jakarta}, {QStringLiteral("’"), AppType::jakarta},
    };
    // Each mark is tried in four styles, since each has its own list of families: a mark that body
    // finds could still be absent from the list of displayMd.
    for (const TextStyle& style : {AppType::body(), AppType::titleMd(), AppType::mono(), AppType::displayMd()}) {
        for (const Case& c : cases) {
            QTextLayout layout(c.text, style.font());
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            // This one has to stop the test, because first() on an empty list below is not
            // allowed. More than one run would mean that the mark was put together from several
            // faces.
            ASSERT_EQ(runs.size(), 1) << c.text.toStdString();
            const QString face = runs.first().rawFont().familyName();
            // An emoji is held to the emoji face alone; under the looser rule a plain glyph in the
            // style's first face would pass too. A dash in displayMd may come from jakarta or from
            // that style's first family.
            if (c.face == AppType::emoji) {
                EXPECT_EQ(face, AppType::emoji) << c.text.toStdString();
            } else {
                // The serif and monospaced faces may carry the mark themselves.
                EXPECT_TRUE(face == c.face || face == style.families.first()) << c.text.toStdString() << " in " << face.toStdString();
            }
            // Glyph 0 is the font's "missing" glyph, usually drawn as a box. The face's name can
            // be right while the glyph is missing, so the name check alone would not notice.
            for (quint32 glyph : runs.first().glyphIndexes()) EXPECT_NE(glyph, 0u) << c.text.toStdString();
        }
    }
}

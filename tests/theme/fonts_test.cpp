// The bundled families load, and each style draws its script in the face the theme names.
#include "theme/app_type.h"
#include "theme/command_center_theme.h"
#include "theme/font_loader.h"
#include "support/qt_printers.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {
// The faces that actually draw `text` in `style`, run by run.
QStringList facesDrawing(const TextStyle& style, const QString& text)
{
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
    for (const QString& family : {AppType::jakarta, AppType::fraunces, AppType::jetbrainsMono, AppType::tajawal,
                                  AppType::amiri, FontLoader::iconFamily()}) {
        EXPECT_TRUE(loaded.contains(family)) << family.toStdString();
        EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString();
    }
}

TEST(Fonts, EachStyleDrawsLatinInItsFaceAndArabicInItsFallback)
{
    const QString arabic = QString::fromUtf8("مرحبا");
    struct Case { const char* name; TextStyle style; QString latinFace; QString arabicFace; };
    const Case cases[] = {
        {"body", AppType::body(), AppType::jakarta, AppType::tajawal},
        {"titleMd", AppType::titleMd(), AppType::jakarta, AppType::tajawal},
        {"mono", AppType::mono(), AppType::jetbrainsMono, AppType::tajawal},
        {"displayMd", AppType::displayMd(), AppType::fraunces, AppType::amiri},
        {"statValue", AppType::statValue(), AppType::fraunces, AppType::amiri},
    };
    for (const Case& c : cases) {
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
    for (const TextStyle& style : {AppType::body(), AppType::titleMd(), AppType::mono(), AppType::displayMd()}) {
        for (const Case& c : cases) {
            QTextLayout layout(c.text, style.font());
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            ASSERT_EQ(runs.size(), 1) << c.text.toStdString();
            const QString face = runs.first().rawFont().familyName();
            if (c.face == AppType::emoji) {
                EXPECT_EQ(face, AppType::emoji) << c.text.toStdString();
            } else {
                // The serif and monospaced faces may carry the mark themselves.
                EXPECT_TRUE(face == c.face || face == style.families.first()) << c.text.toStdString() << " in " << face.toStdString();
            }
            for (quint32 glyph : runs.first().glyphIndexes()) EXPECT_NE(glyph, 0u) << c.text.toStdString();
        }
    }
}

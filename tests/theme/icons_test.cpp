// The glyph table agrees with the icon font the build bundles.
#include "theme/icons.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRawFont>
#include <gtest/gtest.h>

// ASSERT_TRUE on the name ends the test at the first unknown one: value() on a missing key gives
// 0, which the next line would report as a wrong code point.
TEST(Icons, EveryGlyphIsTheNamedLucideGlyphAndThePaintedFontHasIt)
{
    QFile file(QStringLiteral(CC_SOURCE_DIR "/node_modules/lucide-static/font/codepoints.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject points = QJsonDocument::fromJson(file.readAll()).object();
    // QRawFont stands for one physical font, so supportsCharacter answers for that font alone,
    // without fallback fonts.
    const QRawFont raw = QRawFont::fromFont(Icons::font(20));
    ASSERT_TRUE(raw.isValid());
    for (Icon icon : Icons::all()) {
        const char* name = Icons::lucideName(icon);
        ASSERT_TRUE(points.contains(QLatin1String(name))) << name;
        EXPECT_EQ(points.value(QLatin1String(name)).toInt(), int(Icons::codePoint(icon))) << name;
        EXPECT_TRUE(raw.supportsCharacter(Icons::codePoint(icon))) << name;
    }
}

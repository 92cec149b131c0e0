#include "theme/app_type.h"

#include "theme/app_colors.h"
#include "theme/font_loader.h"

QFont TextStyle::font() const
{
    QFont f;
    f.setFamilies(families);
    AppType::setPixelSizeF(f, size);
    f.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

TextStyle TextStyle::withColor(const QColor& c) const { return with(&TextStyle::color, c); }
TextStyle TextStyle::withSize(qreal v) const { return with(&TextStyle::size, v); }
TextStyle TextStyle::withWeight(int w) const { return with(&TextStyle::weight, w); }
TextStyle TextStyle::withLetterSpacing(qreal spacing) const { return with(&TextStyle::letterSpacing, spacing); }
TextStyle TextStyle::withHeight(qreal ratio) const { return with(&TextStyle::height, ratio); }

void AppType::setPixelSizeF(QFont& font, qreal pixels)
{
    // At Qt's reference 96 dpi a logical pixel is 0.75 pt; a point size keeps the fractional sizes
    // (11.5) that QFont's integer pixel size would round away.
    font.setPointSizeF(pointSizeOf(pixels));
}

const QStringList& AppType::arFallback()
{
    // Names only: a fallback face is looked up when a character needs it, so these families may be
    // registered after the first paint (their files spell the names as written here).
    static const QStringList list{tajawal, emoji};
    return list;
}

const QStringList& AppType::arSerifFallback()
{
    static const QStringList list{amiri, tajawal, emoji};
    return list;
}

TextStyle AppType::_jakarta(qreal height, qreal size, const QColor& color, qreal letterSpacing, int weight)
{
    return {QStringList{FontLoader::familyName(jakarta)} + arFallback(), size, weight, letterSpacing, height, color};
}

TextStyle AppType::_jakarta(qreal height, qreal size) { return _jakarta(height, size, AppColors::inkSoft); }

TextStyle AppType::_serif(qreal height, qreal size, qreal letterSpacing, int weight)
{
    return {QStringList{FontLoader::familyName(fraunces)} + arSerifFallback(), size, weight, letterSpacing, height,
            AppColors::ink};
}

TextStyle AppType::_mono(qreal height)
{
    return {QStringList{FontLoader::familyName(jetbrainsMono)} + arFallback(), 11.5, 500, 0, height,
            AppColors::muted};
}

TextStyle AppType::displayXl() { return _serif(34.0 / 28, 28, -0.28); }
TextStyle AppType::displayLg() { return _serif(28.0 / 22, 22, -0.22); }
TextStyle AppType::displayMd() { return _serif(24.0 / 19, 19, 0, 500); }
TextStyle AppType::statValue() { return _serif(34.0 / 32, 32, 0, 500); }
TextStyle AppType::titleMd() { return _jakarta(20.0 / 14, 14, AppColors::ink, 0, 700); }
TextStyle AppType::body() { return _jakarta(19.0 / 13, 13); }
TextStyle AppType::caption() { return _jakarta(15.0 / 11.5, 11.5, AppColors::muted); }
TextStyle AppType::overline() { return _jakarta(14.0 / 11, 11, AppColors::goldMuted, 0.66, 700); }
TextStyle AppType::buttonLg() { return _jakarta(20.0 / 15, 15, AppColors::onGold, 0, 700); }
TextStyle AppType::mono() { return _mono(16.0 / 11.5); }

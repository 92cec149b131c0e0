/*
 * Derives colours by replacing the alpha or by blending channel by channel; the glows are fixed
 * recipes over withOpacity().
 */
#include "theme/app_colors.h"

QColor AppColors::withOpacity(const QColor& color, qreal opacity)
{
    // Works on a copy, so the caller's colour is untouched. An opacity of 0.45 gives 114.75,
    // stored as 115; results outside 0..255 are clamped.
    QColor c = color;
    // The opacity is kept as an 8-bit alpha, rounded like the palette's own values.
    c.setAlpha(qBound(0, qRound(opacity * 255.0), 255));
    return c;
}

QColor AppColors::mix(const QColor& from, const QColor& to, qreal t)
{
    auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

BoxShadow AppColors::statusDotGlow(const QColor& color) { return {withOpacity(color, 0.45), 6, 0, {}}; }

BoxShadow AppColors::avatarGlow(const QColor& color) { return {withOpacity(color, 0.14), 14, -6, {}}; }

BoxShadow AppColors::selectionGlow(const QColor& color) { return {withOpacity(color, 0.16), 18, -8, {}}; }

#pragma once
// The console's one palette. Colours are written #AARRGGBB (opacity first); controls derive tints only
// by replacing a palette colour's opacity (withOpacity).
#include <QColor>
#include <QPointF>

// One shadow as the controls draw it: a blurred, spread copy of the shape in `color`.
struct BoxShadow {
    QColor color;
    qreal blurRadius = 0;
    qreal spreadRadius = 0;
    QPointF offset;
};

class AppColors {
public:
    AppColors() = delete;

    static inline const QColor cream = QColor::fromRgba(0xFFF2EADB);
    static inline const QColor paper = QColor::fromRgba(0xFFFBF6EC);
    static inline const QColor panel = QColor::fromRgba(0xFFF6EFDF);
    static inline const QColor sunken = QColor::fromRgba(0xFFF0E6D2);
    static inline const QColor hairline = QColor::fromRgba(0xFFE8DCC4);
    static inline const QColor hairlineSoft = QColor::fromRgba(0xFFEFE6D2);
    static inline const QColor ink = QColor::fromRgba(0xFF2A2218);
    static inline const QColor inkSoft = QColor::fromRgba(0xFF4A4030);
    static inline const QColor muted = QColor::fromRgba(0xFF8A7E68);
    static inline const QColor faint = QColor::fromRgba(0xFFB3A488);
    static inline const QColor gold = QColor::fromRgba(0xFFD2A23C);
    static inline const QColor goldLight = QColor::fromRgba(0xFFE3C25C);
    static inline const QColor goldDeep = QColor::fromRgba(0xFFB5862C);
    static inline const QColor goldMuted = QColor::fromRgba(0xFFA38B4E);
    static inline const QColor onGold = QColor::fromRgba(0xFF241B0C);
    static inline const QColor green = QColor::fromRgba(0xFF1F7A52);
    static inline const QColor rose = QColor::fromRgba(0xFFC2415E);
    static inline const QColor amber = QColor::fromRgba(0xFFB07A1E);
    static inline const QColor slate = QColor::fromRgba(0xFF4A6E8A);
    static inline const QColor violet = QColor::fromRgba(0xFFA78BFA);
    static inline const QColor teal = QColor::fromRgba(0xFF2DD4BF);
    static inline const QColor pink = QColor::fromRgba(0xFFF472B6);

    // Fixed translucent values of the theme and the controls.
    static inline const QColor goldSplash = QColor::fromRgba(0x24D2A23C);      // splashes, highlights, gold glows
    static inline const QColor greenContainer = QColor::fromRgba(0x261F7A52);  // secondary container
    static inline const QColor sheenTop = QColor::fromRgba(0x0FFFFFFF);
    static inline const QColor sheenClear = QColor::fromRgba(0x00FFFFFF);
    static inline const QColor gridLine = QColor::fromRgba(0x06FFFFFF);
    static inline const QColor scrim = QColor::fromRgba(0xD9090A12);

    // `color` with its opacity replaced by `opacity` (0..1); its own opacity is not kept.
    static QColor withOpacity(const QColor& color, qreal opacity);
    // The colour `t` of the way from `from` to `to` (0..1), opacity included: animated fills.
    static QColor mix(const QColor& from, const QColor& to, qreal t);

    // The glow shadows: zero offset, the colour at a fixed opacity.
    static BoxShadow statusDotGlow(const QColor& color);  // 0.45, blur 6, spread 0
    static BoxShadow avatarGlow(const QColor& color);     // 0.14, blur 14, spread -6
    static BoxShadow selectionGlow(const QColor& color);  // 0.16, blur 18, spread -8
};

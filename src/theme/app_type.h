#pragma once
// The console's type scale. A TextStyle is a value: screens vary one by copying it (withColor,
// withSize, withWeight, ...); a copy keeps the line-height ratio, not the line box.
#include <QColor>
#include <QFont>
#include <QStringList>

struct TextStyle {
    QStringList families;  // the face first, then the fallback families in order
    qreal size = 14;       // logical pixels
    int weight = 400;      // 100..900
    qreal letterSpacing = 0;  // logical pixels; 0 is the face's own
    qreal height = 1.0;    // line-height ratio: the line box is size * height
    QColor color;

    // The QFont for this style (families with fallbacks, fractional size, weight, spacing).
    QFont font() const;
    qreal lineBox() const { return size * height; }

    TextStyle withColor(const QColor& c) const;
    TextStyle withSize(qreal s) const;
    TextStyle withWeight(int w) const;
    TextStyle withLetterSpacing(qreal spacing) const;
    TextStyle withHeight(qreal ratio) const;

    bool operator==(const TextStyle&) const = default;

private:
    template <class T>
    TextStyle with(T TextStyle::*field, const T& value) const
    {
        TextStyle copy = *this;
        copy.*field = value;
        return copy;
    }
};

class AppType {
public:
    AppType() = delete;

    // Sizes a font in logical pixels, fractions kept.
    static void setPixelSizeF(QFont& font, qreal pixels);
    // The point size that draws `pixels` logical pixels.
    static qreal pointSizeOf(qreal pixels) { return pixels * 0.75; }

    // The five families, by the names their files register.
    static inline const QString jakarta = QStringLiteral("Plus Jakarta Sans");
    static inline const QString fraunces = QStringLiteral("Fraunces");
    static inline const QString jetbrainsMono = QStringLiteral("JetBrains Mono");
    static inline const QString tajawal = QStringLiteral("Tajawal");
    static inline const QString amiri = QStringLiteral("Amiri");
    // The colour-emoji face of the system (Debian's fonts-noto-color-emoji), last in every list.
    static inline const QString emoji = QStringLiteral("Noto Color Emoji");

    // Fallbacks for the characters a face lacks (how Arabic script is drawn): Tajawal for the sans
    // and monospaced styles; Amiri then Tajawal for the serif styles; then the emoji face, so "✨" in
    // a name or a preview draws as the emoji and not as a stray glyph. Built once, on first use.
    static const QStringList& arFallback();
    static const QStringList& arSerifFallback();

    static TextStyle displayXl();
    static TextStyle displayLg();
    static TextStyle displayMd();
    static TextStyle statValue();
    static TextStyle titleMd();
    static TextStyle body();
    static TextStyle caption();
    static TextStyle overline();
    static TextStyle buttonLg();
    static TextStyle mono();

private:
    static TextStyle _jakarta(qreal height, qreal size, const QColor& color, qreal letterSpacing = 0,
                              int weight = 500);
    static TextStyle _jakarta(qreal height, qreal size);
    static TextStyle _serif(qreal height, qreal size, qreal letterSpacing = 0, int weight = 600);
    static TextStyle _mono(qreal height);
};

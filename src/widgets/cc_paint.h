#pragma once
// Painting shared by the design-system controls: blurred box shadows and styled plain text with the
// type scale's line boxes.
#include "theme/app_colors.h"
#include "theme/app_type.h"

#include <QCache>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <functional>

class QPainter;

class CCPaint {
public:
    CCPaint() = delete;

    // The blur's standard deviation for a shadow's blur radius.
    static qreal sigmaFor(qreal blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }
    // How far a shadow of this box reaches beyond it on each side.
    static qreal shadowReach(const BoxShadow& shadow);

    // Paints `shadow` for a rounded box (the box grown by the spread, blurred, moved by the offset).
    static void boxShadow(QPainter& painter, const QRectF& box, qreal radius, const BoxShadow& shadow);

    // The size of `text` laid out in `style` (line boxes of style.lineBox()), wrapped at `maxWidth`
    // when it is positive, else on one line.
    static QSizeF textSize(const QString& text, const TextStyle& style, qreal maxWidth = -1);
    // Paints `text` as plain text in `style` inside `rect`, one line box per line, aligned
    // horizontally by `alignment` (left is leading and right trailing, following `direction`, unless
    // combined with Qt::AlignAbsolute) and centred vertically.
    static void text(QPainter& painter, const QRectF& rect, const QString& text, const TextStyle& style,
                     Qt::Alignment alignment = Qt::AlignLeading,
                     Qt::LayoutDirection direction = Qt::LeftToRight, bool wrap = false);

    // The start of `text` that one line of `width` pixels can show, and whether the text goes on
    // past it: no glyph of the app's fonts is narrower than a pixel (but marks that draw on the one
    // before them), so a longer text from outside is never shaped whole only to be cut.
    static QStringView lineText(const QString& text, qreal width, bool* cut = nullptr);

    // Texts laid out once and drawn again as they are, for a painter that draws the same texts many
    // times (the rows of a long list, repainted on every live change): shaping a line costs far more
    // than drawing it. Held by the painting widget, so that the layouts go with it.
    class Texts {
    public:
        explicit Texts(int capacity = 512) : m_layouts(capacity) {}
        // As CCPaint::text on one line; with `elide`, cut at the rect's width with an ellipsis first.
        void draw(QPainter& painter, const QRectF& rect, const QString& text, const TextStyle& style,
                  Qt::Alignment alignment = Qt::AlignLeading, Qt::LayoutDirection direction = Qt::LeftToRight,
                  bool elide = false);
        void clear() { m_layouts.clear(); }

        // What a layout depends on: the text, the style without its colour, and the box.
        struct Key {
            QString text;
            QStringList families;
            qreal size = 0, letterSpacing = 0, height = 0, width = 0;
            int weight = 0, alignment = 0, direction = 0;
            bool elide = false;
            bool operator==(const Key&) const = default;
        };

    private:
        QCache<Key, QTextLayout> m_layouts;
    };

    // Whether `rect` lands on whole device pixels, the painter's transformation being a translation at
    // most: a picture of it is then copied as it is, pixel for pixel.
    static bool onWholePixels(const QPainter& painter, const QRectF& rect);

    // Paints what `paint` draws into `rect` (given its own rectangle from (0, 0)) from a picture made
    // once per key, size and pixel ratio and kept in Qt's pixmap cache: for what painted lists draw
    // alike on many rows. `key` names everything the drawing depends on besides the size. Where the
    // picture would not land on whole device pixels unscaled, it paints directly.
    static void picture(QPainter& painter, const QRectF& rect, const QString& key,
                        const std::function<void(QPainter&, const QRectF&)>& paint);
};

size_t qHash(const CCPaint::Texts::Key& key, size_t seed = 0);

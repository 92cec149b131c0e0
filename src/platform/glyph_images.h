#pragma once
// Draws a laid-out text as cached images of its glyphs, one per glyph, ink and sub-pixel place.
//
// Qt's raster engine blends each glyph from its coverage map one pixel at a time; a long thread's
// first paint spends a third of its time there. The same glyph in the same ink at the same sub-pixel
// place is always the same picture, so it is made once (by Qt, drawing the glyph alone onto a
// transparent image) and then drawn with Qt's vectorised image blend, which computes the same pixels.
//
// Only where the result is the one Qt's own text drawing gives: a raster painter onto a 32-bit image,
// no transformation but a translation, full opacity, source-over, an opaque solid pen, and fonts whose
// glyphs are grey coverage maps (not colour or sub-pixel ones). Anything else is drawn by Qt as before.
#include <QtGlobal>

class QPainter;
class QPointF;
class QRectF;
class QTextLayout;

class GlyphImages {
public:
    // As `layout.draw(&painter, origin, {}, clip)`: the lines that meet `clip` (in the painter's
    // coordinates) in the painter's pen.
    static void draw(QPainter& painter, const QTextLayout& layout, const QPointF& origin, const QRectF& clip);

    // The glyph pictures kept, and forgetting them (tests; the cache also starts again when it is full).
    static qsizetype count();
    static void clear();
};

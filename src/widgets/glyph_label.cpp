/*
 * Measures and paints a glyph with its label as one centred block.
 */
#include "widgets/glyph_label.h"

#include <QFontMetricsF>
#include <QPainter>

qreal GlyphLabel::width() const
{
    if (text.isEmpty()) return glyphSize;
    return glyphSize + gap + QFontMetricsF(font).horizontalAdvance(text);
}

void GlyphLabel::paint(QPainter& painter, const QRectF& area) const
{
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    // With glyph 16, gap 8 and a 50 px label in a 100 px area, x lies 13 px in; in an area under
    // 74 px it lies outside and both ends are clipped.
    const qreal x = area.left() + (area.width() - width()) / 2;
    Icons::paint(painter, QRectF(x, area.top(), glyphSize, area.height()), icon, glyphSize, color);
    if (!text.isEmpty()) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(x + glyphSize + gap, area.top(), width() - glyphSize - gap + 1, area.height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    }
    painter.restore();
}

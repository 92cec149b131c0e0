/*
 * Fills a rounded panel and then, for a valid border colour that is not fully transparent, strokes
 * a slightly smaller outline over it, restoring the painter's state afterwards.
 */
#include "platform/surface.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The outline; with top corners only it is open at the bottom (a sheet's bottom edge is the
// window's, so no border is drawn there).
QPainterPath outline(const QRectF& r, qreal radius, bool topOnly, bool closed)
{
    QPainterPath path;
    if (!topOnly) {
        path.addRoundedRect(r, radius, radius);
        return path;
    }
    const qreal d = radius * 2;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    // Qt measures angles counter-clockwise from three o'clock, so 180 swept by -90 runs from the
    // left side up to the top.
    path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
    path.lineTo(r.right() - radius, r.top());
    path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
    path.lineTo(r.right(), r.bottom());
    if (closed) path.closeSubpath();
    return path;
}
} // namespace

void paintSurface(QPainter& painter, const QRectF& rect, const SurfaceStyle& style)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Capped at half the shorter side so the corner arcs cannot overlap: a 100 by 16 panel asking
    // for 12 gets 8.
    const qreal radius = qBound<qreal>(0, style.radius, qMin(rect.width(), rect.height()) / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.background);
    painter.drawPath(outline(rect, radius, style.topCornersOnly, true));
    if (style.border.isValid() && style.border.alpha() > 0) {
        // A 1 px pen straddles its path, so half a pixel inwards keeps the stroke inside rect; a
        // sheet's sides still reach its bottom edge.
        const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, style.topCornersOnly ? 0 : -0.5);
        painter.setPen(QPen(style.border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline(inner, qMax<qreal>(0, radius - 0.5), style.topCornersOnly, false));
    }
    painter.restore();
}

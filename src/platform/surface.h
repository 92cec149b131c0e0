#pragma once
// The rounded, optionally bordered panel behind snack bars and bottom sheets. Colours come from
// the caller (the theme), with neutral defaults.
#include <QColor>
#include <QRectF>

class QPainter;

struct SurfaceStyle {
    QColor background = QColor(0xFF, 0xFF, 0xFF);
    QColor border;          // invalid: no border
    qreal radius = 12;
    bool topCornersOnly = false;
};

// Paints the surface filling rect (the border, 1 px, lies inside it).
void paintSurface(QPainter& painter, const QRectF& rect, const SurfaceStyle& style);

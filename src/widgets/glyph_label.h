#pragma once
// A glyph of the icon font and a one-line label after it, centred together in an area: the content
// of the console's outlined buttons.
#include "theme/icons.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

struct GlyphLabel {
    Icon icon;
    qreal glyphSize = 16;
    qreal gap = 8;
    QString text;  // "" for the glyph alone
    QFont font;
    QColor color;

    // The width of glyph, gap and label.
    qreal width() const;
    // Paints both centred in `area` (vertically centred too); the label is cut at the area's edges.
    void paint(QPainter& painter, const QRectF& area) const;
};

/*
 * Paints one icon in a square whose size is fixed at construction; later changes of icon or colour
 * need only a repaint, never a new layout.
 */
#include "widgets/cc_glyph.h"

#include <QPainter>

CCGlyph::CCGlyph(Icon icon, qreal size, const QColor& color, QWidget* parent, int margin)
    : QWidget(parent), m_icon(icon), m_size(size), m_color(color)
{
    setFixedSize(int(size) + 2 * margin, int(size) + 2 * margin);
}

void CCGlyph::set(Icon icon, const QColor& color)
{
    m_icon = icon;
    m_color = color;
    update();
}

void CCGlyph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Icons::paint(p, QRectF(rect()), m_icon, m_size, m_color);
}

/*
 * Draws a tick box whose fill and glow follow an animated amount while its mark follows the
 * selected flag directly. setOptions sends the tween towards 0 or 1, and its changes redraw both
 * the widget and the shadow layer holding the glow. The static painters take the amount as an
 * argument and clamp it, since the curve runs past 1.
 */
#include "widgets/cc_check.h"

#include "widgets/cc_effects.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_shadow_layer.h"
#include "widgets/cc_tween.h"

#include <QPainter>
#include <QPainterPath>

// At 24 px, s is about 1.71 and the points are roughly (5.1, 12.3), (9.9, 17.1) and (18.9, 6.9).
std::array<QPointF, 3> CCCheckTickPainter::points(qreal width)
{
    const qreal s = width / 14.0;
    return {QPointF(3 * s, 7.2 * s), QPointF(5.8 * s, 10 * s), QPointF(11 * s, 4 * s)};
}

void CCCheckTickPainter::paint(QPainter& painter, const QSizeF& size) const
{
    const auto pts = points(size.width());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(pts.data(), int(pts.size()));
    painter.restore();
}

BoxShadow CCCheck::glow(const QColor& color) { return {AppColors::withOpacity(color, 0.53), 14, 0, {}}; }

// The tween starts at its end value, so a box created selected appears ticked without animating.
CCCheck::CCCheck(const Options& options, QWidget* parent)
    : QWidget(parent),
      m_options(options),
      _tick(new CCTween(options.selected ? 1 : 0, durationMs, CCTween::easeOutBack(), this))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    connect(_tick, &CCTween::changed, this, &CCCheck::redraw);
    // The reach is taken once: glow() varies only in colour, not in extent.
    _shadow = CCShadowLayer::attach(this, CCPaint::shadowReach(glow(options.color)), [this](QPainter& p) {
        paintGlow(p, QRectF(rect()), m_options.color, _tick->value());
    });
}

void CCCheck::setOptions(const Options& options)
{
    // Compared before the copy, which would make both sizes equal; sizeHint() then reads the new
    // one.
    const bool resized = options.size != m_options.size;
    m_options = options;
    if (resized) setFixedSize(sizeHint());
    _tick->animateTo(options.selected ? 1 : 0);
    // Colour and mark change at once, even when the tween has nowhere to go.
    redraw();
}

qreal CCCheck::shownTick() const { return _tick->value(); }

QSize CCCheck::sizeHint() const
{
    const int edge = int(std::ceil(m_options.size));
    return {edge, edge};
}

void CCCheck::paintGlow(QPainter& painter, const QRectF& box, const QColor& color, qreal tick)
{
    // The overshoot would otherwise push the alpha above the glow's full strength.
    const qreal amount = std::clamp<qreal>(tick, 0, 1);
    if (amount <= 0) return;
    BoxShadow shadow = glow(color);
    shadow.color.setAlphaF(shadow.color.alphaF() * amount);
    CCPaint::boxShadow(painter, box, radius, shadow);
}

void CCCheck::paint(QPainter& painter, const QRectF& box, const QColor& color, qreal tick, bool selected)
{
    const qreal amount = std::clamp<qreal>(tick, 0, 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (amount > 0) {
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        QColor from = color;
        QColor to = AppColors::withOpacity(color, 0.8);
        from.setAlphaF(from.alphaF() * amount);
        to.setAlphaF(to.alphaF() * amount);
        fill.setColorAt(0, from);
        fill.setColorAt(1, to);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, radius, radius);
    }
    // The empty box's 2 px border thins away as the fill comes in.
    const qreal border = 2 * (1 - amount);
    // Halfway, the border is 1 px wide, inset by 0.5 with radius 7.5, so its outer edge stays on
    // the box. At zero it must be skipped, because Qt draws a pen of width 0 as a one-pixel line.
    if (border > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(AppColors::faint, border));
        const qreal inset = border / 2;
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }
    painter.restore();
    // The mark appears or goes at once while the fill is still fading.
    if (selected) {
        painter.save();
        // The tick painter draws from the origin, so the origin is moved to the box's corner.
        painter.translate(box.topLeft());
        CCCheckTickPainter(AppColors::cream).paint(painter, box.size());
        painter.restore();
    }
}

void CCCheck::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_options.color, _tick->value(), m_options.selected);
}

#include "widgets/box_shadow_effect.h"

#include "widgets/cc_paint.h"

#include <QPainter>

BoxShadowEffect::BoxShadowEffect(QList<BoxShadow> shadows, qreal radius, QObject* parent)
    : QGraphicsEffect(parent), m_shadows(std::move(shadows)), m_radius(radius)
{
}

QRectF BoxShadowEffect::boundingRectFor(const QRectF& rect) const
{
    qreal reach = 0;
    for (const BoxShadow& s : m_shadows) reach = qMax(reach, CCPaint::shadowReach(s));
    return rect.adjusted(-reach, -reach, reach, reach);
}

void BoxShadowEffect::draw(QPainter* painter)
{
    const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    for (const BoxShadow& s : m_shadows) CCPaint::boxShadow(*painter, box, m_radius, s);
    painter->restore();
    drawSource(painter);
}

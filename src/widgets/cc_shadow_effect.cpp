#include "widgets/cc_shadow_effect.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

CCShadowEffect::CCShadowEffect(qreal reach, Painter behind, QObject* parent)
    : QGraphicsEffect(parent), m_reach(reach), m_behind(std::move(behind))
{
}

void CCShadowEffect::setReach(qreal reach)
{
    if (reach == m_reach) return;
    m_reach = reach;
    updateBoundingRect();
}

CCShadowEffect* CCShadowEffect::install(QWidget* widget, qreal reach, Painter behind)
{
    auto* effect = new CCShadowEffect(reach, std::move(behind));
    widget->setGraphicsEffect(effect);
    return effect;
}

QRectF CCShadowEffect::boundingRectFor(const QRectF& rect) const { return rect.adjusted(-m_reach, -m_reach, m_reach, m_reach); }

void CCShadowEffect::draw(QPainter* painter)
{
    // The painter stands in the widget's own coordinates here.
    if (m_behind) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        m_behind(*painter);
        painter->restore();
    }
    // The control is drawn from a picture of itself: drawing it straight onto the painter fails
    // when an effect of an enclosing widget is rendering that widget into a picture of its own.
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->drawPixmap(offset, picture);
}

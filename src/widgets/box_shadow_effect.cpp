#include "widgets/box_shadow_effect.h"

#include "widgets/cc_paint.h"

#include <QBackingStore>
#include <QPainter>
#include <QWidget>

BoxShadowEffect::BoxShadowEffect(QList<BoxShadow> shadows, qreal radius, QObject* parent)
    : QGraphicsEffect(parent), m_widget(qobject_cast<QWidget*>(parent)), m_shadows(std::move(shadows)), m_radius(radius)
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
    // Drawn into anything but its window (an ancestor drawn into a picture: a grab, a list row's
    // entrance), Qt places an effect's source at twice the widget's offset in that ancestor; a
    // picture of the widget alone lands where it belongs.
    QBackingStore* store = m_widget ? m_widget->window()->backingStore() : nullptr;
    if (!m_widget || (store && painter->device() == store->paintDevice())) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->drawPixmap(offset, picture);
}

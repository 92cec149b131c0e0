#pragma once
// Draws box shadows around a widget's rounded box, outside its rectangle, without changing its size
// in the layout (the shadows spill over the neighbours, as shadows do).
#include "theme/app_colors.h"

#include <QGraphicsEffect>
#include <QList>
#include <QPointer>

class BoxShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    // `parent` is the widget that carries the effect.
    BoxShadowEffect(QList<BoxShadow> shadows, qreal radius, QObject* parent = nullptr);
    const QList<BoxShadow>& shadows() const { return m_shadows; }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    QPointer<QWidget> m_widget;
    QList<BoxShadow> m_shadows;
    qreal m_radius;
};

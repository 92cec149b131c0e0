#pragma once
// Lets a control paint its shadows and glows beyond its own rectangle, as the design draws them
// (a widget's own painting is clipped to its rectangle). The control hands over a painter of what
// lies behind it, in its own coordinates, and how far that reaches beyond its edges. (Box shadows
// around the whole rectangle are BoxShadowEffect's.)
#include <QGraphicsEffect>

#include <functional>

class CCShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&)>;

    CCShadowEffect(qreal reach, Painter behind, QObject* parent = nullptr);

    void setReach(qreal reach);
    qreal reach() const { return m_reach; }

    // Installs the effect on `widget` (which owns it from then on).
    static CCShadowEffect* install(QWidget* widget, qreal reach, Painter behind);

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    qreal m_reach;
    Painter m_behind;
};

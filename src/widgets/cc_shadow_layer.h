#pragma once
// Lets a control paint its shadows and glows beyond its own rectangle, as the design draws them (a
// widget's painting is clipped to its rectangle). A layer widget stands just under the control,
// beside it in the same parent, grown by how far the shadows reach; it follows the control's
// geometry, visibility and stacking, and takes no input.
//
// Not a QGraphicsEffect: Qt 6.4 misplaces or fails to paint widgets with effects of their own
// inside an effect that renders its widget into a picture (the list entrance, the overlay's fade).
#include <QPointer>
#include <QWidget>

#include <functional>

class CCShadowLayer : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&)>;  // in the control's own coordinates

    // Attaches a layer under `control`; it lives as long as the control.
    static CCShadowLayer* attach(QWidget* control, qreal reach, Painter paint);

    void setReach(qreal reach);
    qreal reach() const { return m_reach; }
    // Paints the shadows again (the control calls it when they change).
    void refresh() { update(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    CCShadowLayer(QWidget* control, qreal reach, Painter paint);
    void follow();

    QPointer<QWidget> m_control;
    qreal m_reach;
    Painter m_paint;
};

// Paints a control and its shadow layer (if any) again.
inline void ccRedraw(QWidget* control, CCShadowLayer* layer)
{
    control->update();
    if (layer) layer->refresh();
}

#pragma once
// The animated tick box and its mark.
#include "theme/app_colors.h"
#include "widgets/cc_shadow_layer.h"

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <array>

class CCTween;
class QPainter;

// The tick mark: one open polyline scaled to the painted width (the height is not used), stroked
// at a fixed 2.4 px with round caps and joins.
class CCCheckTickPainter {
public:
    explicit CCCheckTickPainter(const QColor& color) : color(color) {}

    QColor color;

    // The polyline for a painted width w: (3s, 7.2s), (5.8s, 10s), (11s, 4s) with s = w / 14.
    static std::array<QPointF, 3> points(qreal width);
    // Paints the mark with its top left corner at the painter's origin.
    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const CCCheckTickPainter& old) const { return old.color != color; }
};

class CCCheck : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool selected = false;
        QColor color = AppColors::gold;  // the fill when ticked
        qreal size = 24;                 // edge length
    };

    explicit CCCheck(const Options& options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOptions(const Options& options);
    // How ticked the box is drawn right now: 0 empty, 1 ticked (the curve overshoots a little).
    qreal shownTick() const;

    // Painting, for the box at `box`; `tick` is the animated amount, `selected` decides the mark.
    static void paintGlow(QPainter& painter, const QRectF& box, const QColor& color, qreal tick);
    static void paint(QPainter& painter, const QRectF& box, const QColor& color, qreal tick, bool selected);
    static BoxShadow glow(const QColor& color);
    static constexpr qreal radius = 8;
    static constexpr int durationMs = 180;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Options m_options;
    CCTween* _tick;
    CCShadowLayer* _shadow = nullptr;

    void redraw() { ccRedraw(this, _shadow); }
};

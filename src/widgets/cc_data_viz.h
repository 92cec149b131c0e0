#pragma once
// Small controls for figures: the percentage ring, the filled line chart and the counting number.
// Their only motion is a tween from the figure shown to the figure given (at once under reduced
// motion).
#include "theme/app_type.h"
#include "widgets/cc_shadow_layer.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QWidget>
#include <optional>

class CCTween;

class CCRing : public QWidget {
    Q_OBJECT
public:
    struct Options {
        qreal value = 0;   // the percentage, nominally 0 to 100; a value that is not finite counts as 0
        qreal size = 150;  // outer diameter; the control is a size x size square
        qreal stroke = 16;
        QColor color;
        QString label;      // the caption under the percentage
        bool animate = true;  // fill from 0 when first shown
    };

    // An arc in the painter's degrees (counter-clockwise from three o'clock, as Qt counts them).
    struct Arc {
        qreal startDegrees;
        qreal sweepDegrees;
    };

    explicit CCRing(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOptions(Options options);
    // The percentage as the arc is painted right now.
    qreal shownValue() const;

    static qreal finite(qreal value);
    // The share of the circle the arc covers: value / 100 clamped to 0 ... 1.
    static qreal fraction(qreal value);
    // The arc from twelve o'clock clockwise over the fraction of the circle.
    static Arc arcFor(qreal fraction);
    // The figure: the value rounded to the nearest whole number (halves away from zero) and "%".
    static QString percentText(qreal value);

    // _RingPainter: the track, the glow and the arc for `value` in a square of `size`.
    static void paintTrackAndGlow(QPainter& painter, qreal size, qreal value, qreal stroke, const QColor& color);
    static void paintArc(QPainter& painter, qreal size, qreal value, qreal stroke, const QColor& color);
    static void paintTexts(QPainter& painter, const Options& options);
    // Everything, with the arc at `shownValue`.
    static void paint(QPainter& painter, const Options& options, qreal shownValue);

    static constexpr int durationMs = 1100;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Options m_options;
    CCTween* _value;
    CCShadowLayer* _shadow = nullptr;

    void redraw() { ccRedraw(this, _shadow); }
};

class CCSparkline : public QWidget {
    Q_OBJECT
public:
    // The values at the box's bottom and top edges.
    struct Scale {
        qreal low = 0;
        qreal high = 1;
        bool operator==(const Scale&) const = default;
    };
    struct Options {
        QList<qreal> values;  // left to right, the last one marked
        QColor color;
        qreal width = 0;
        qreal height = 90;
        // Absent: the values' own least and greatest. Lines drawn over each other share one.
        std::optional<Scale> scale;
    };

    explicit CCSparkline(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOptions(Options options);

    // The points of the line in a w x h box; none for fewer than two values.
    static QList<QPointF> points(const QList<qreal>& values, qreal width, qreal height,
                                 std::optional<Scale> scale = std::nullopt);
    // _SparkPainter: area, glow line, line, dot and its ring.
    static void paint(QPainter& painter, const QList<qreal>& values, const QColor& color, const QSizeF& size,
                      std::optional<Scale> scale = std::nullopt);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const QImage& picture();

    Options m_options;
    QImage _picture;  // painted once per values, colour and size, with room for what stands out
    CCShadowLayer* _shadow = nullptr;

    void redraw() { ccRedraw(this, _shadow); }
};

class CCAnimatedNumber : public QWidget {
    Q_OBJECT
public:
    struct Options {
        qint64 value = 0;
        TextStyle style;
        bool glow = true;
        QColor glowColor;
        bool known = true;  // false: nothing counted yet (still loading, or the load failed): "—", never a 0
    };

    explicit CCAnimatedNumber(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOptions(Options options);
    // The text shown right now.
    QString text() const;

    // A running number as shown: rounded to the nearest whole number, thousands grouped (1,234).
    static QString format(qreal number);
    static void paint(QPainter& painter, const QRectF& box, const TextStyle& style, const QString& text);
    static void paintGlow(QPainter& painter, const QRectF& box, const TextStyle& style, const QString& text,
                          const QColor& glowColor);

    static constexpr int durationMs = 900;
    static constexpr qreal glowBlur = 24;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void widen();

    Options m_options;
    CCTween* _number;
    qreal _widest = 0;  // the widest text of the running count, so the width does not jitter
    CCShadowLayer* _shadow = nullptr;

    void redraw() { ccRedraw(this, _shadow); }
};

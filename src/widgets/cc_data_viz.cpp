/*
 * Paints a percentage ring, a filled line chart and a counting number, splitting each between two
 * surfaces. The widget's paintEvent draws what fits its box, while the shadow layer attached in
 * the constructor draws what reaches past the box, through a callback that reads the same members.
 * New figures enter through setOptions, which retargets the tween of the ring or number, or drops
 * the chart's cached image, and then redraws. The static paint functions take all they need as
 * arguments, so they also work without a widget.
 */
#include "widgets/cc_data_viz.h"

#include "theme/app_colors.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_shadow_layer.h"
#include "widgets/cc_tween.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// ---- CCRing

namespace {

constexpr qreal ringGlowSigma = 4;

// A pen is centred on its path, so the square is inset by half the stroke to keep the ink inside.
// Size 150 and stroke 16 give r = 67 and a square from 8 to 142, whose stroke covers 0 to 150.
QRectF ringSquare(qreal size, qreal stroke)
{
    const qreal r = (size - stroke) / 2;
    const QPointF c(size / 2, size / 2);
    return {c.x() - r, c.y() - r, 2 * r, 2 * r};
}

QPainterPath ringArcPath(qreal size, qreal value, qreal stroke)
{
    const CCRing::Arc arc = CCRing::arcFor(CCRing::fraction(value));
    const QRectF square = ringSquare(size, stroke);
    QPainterPath path;
    // Without this move, arcTo would first draw a straight line from the path's origin to the
    // start of the arc.
    path.arcMoveTo(square, arc.startDegrees);
    path.arcTo(square, arc.startDegrees, arc.sweepDegrees);
    return path;
}

QPen ringPen(const QColor& color, qreal stroke) { return QPen(color, stroke, Qt::SolidLine, Qt::RoundCap); }

}  // namespace

// m_options is declared before _value, so it is already filled when the tween reads it, and the
// parameter is moved from by then. Without animate the tween starts at the value itself and the
// aim below has no way to go.
CCRing::CCRing(Options options, QWidget* parent)
    : QWidget(parent),
      m_options(std::move(options)),
      _value(new CCTween(m_options.animate ? 0 : finite(m_options.value), durationMs, CCTween::easeInOutCubic(), this))
{
    setFixedSize(sizeHint());
    connect(_value, &CCTween::changed, this, &CCRing::redraw);
    _value->startWhenShown(this);
    _value->aim(finite(m_options.value));
    // The glow of the arc reaches beyond the square.
    const qreal reach = std::ceil(3 * ringGlowSigma);
    _shadow = CCShadowLayer::attach(this, reach, [this](QPainter& p) {
        paintTrackAndGlow(p, m_options.size, _value->value(), m_options.stroke, m_options.color);
    });
    setAccessibleName(percentText(m_options.value) + QLatin1Char(' ') + m_options.label);
}

// The tween carries only the percentage, so a new colour, label or stroke needs the explicit
// redraw at the end.
void CCRing::setOptions(Options options)
{
    m_options = std::move(options);
    setFixedSize(sizeHint());
    setAccessibleName(percentText(m_options.value) + QLatin1Char(' ') + m_options.label);
    if (m_options.animate) _value->aim(finite(m_options.value));
    else _value->jumpTo(finite(m_options.value));
    redraw();
}

qreal CCRing::shownValue() const { return _value->value(); }

// NaN would pass through std::clamp and std::round unchanged, so it is stopped here. Infinity also
// becomes 0, not a full ring.
qreal CCRing::finite(qreal value) { return std::isfinite(value) ? value : 0; }

// Only the arc is clamped. A value of 137 fills the ring while percentText still says 137%.
qreal CCRing::fraction(qreal value) { return std::clamp<qreal>(finite(value) / 100, 0, 1); }

// A fraction of 0.25 gives start 90 and sweep -90, which ends at three o'clock.
CCRing::Arc CCRing::arcFor(qreal fraction) { return {90, -360 * fraction}; }

// For example 12.5 gives "13%", and -0.4 rounds to a negative zero that would print with a minus
// sign.
QString CCRing::percentText(qreal value)
{
    // std::round takes halves away from zero; adding 0 turns a negative zero into zero.
    const qreal whole = std::round(finite(value)) + 0.0;
    return QString::number(whole, 'f', 0) + QLatin1Char('%');
}

void CCRing::paintTrackAndGlow(QPainter& painter, qreal size, qreal value, qreal stroke, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(0x14FFFFFF), stroke));
    painter.drawEllipse(ringSquare(size, stroke));
    // At zero or below only the track is drawn.
    if (fraction(value) > 0) {
        const QPainterPath arc = ringArcPath(size, value, stroke);
        ccPaintBlurred(painter, QRectF(0, 0, size, size), ringGlowSigma, [&](QPainter& p) {
            p.setPen(ringPen(AppColors::withOpacity(color, 0.4), stroke));
            p.drawPath(arc);
        });
    }
    painter.restore();
}

void CCRing::paintArc(QPainter& painter, qreal size, qreal value, qreal stroke, const QColor& color)
{
    if (fraction(value) <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ringPen(color, stroke));
    painter.drawPath(ringArcPath(size, value, stroke));
    painter.restore();
}

// The figure comes from options.value and not from the tween, so the final percentage stands there
// while the arc is still filling. A size of 150 sets the figure at 36 and the caption at 21, and
// both lines together are centred vertically.
void CCRing::paintTexts(QPainter& painter, const Options& options)
{
    const TextStyle figure = AppType::displayMd().withWeight(500).withSize(0.24 * options.size);
    const TextStyle caption = AppType::caption().withSize(0.14 * options.size);
    const qreal column = figure.lineBox() + caption.lineBox();
    const qreal top = (options.size - column) / 2;
    CCPaint::text(painter, QRectF(0, top, options.size, figure.lineBox()), percentText(options.value), figure, Qt::AlignHCenter);
    CCPaint::text(painter, QRectF(0, top + figure.lineBox(), options.size, caption.lineBox()), ccElide(caption, options.label, options.size), caption, Qt::AlignHCenter);
}

void CCRing::paint(QPainter& painter, const Options& options, qreal shownValue)
{
    paintTrackAndGlow(painter, options.size, shownValue, options.stroke, options.color);
    paintArc(painter, options.size, shownValue, options.stroke, options.color);
    paintTexts(painter, options);
}

QSize CCRing::sizeHint() const
{
    const int edge = int(std::ceil(std::max<qreal>(0, m_options.size)));
    return {edge, edge};
}

// The track and the glow are missing here because the layer's callback draws them.
void CCRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintArc(p, m_options.size, _value->value(), m_options.stroke, m_options.color);
    paintTexts(p, m_options);
}

// ---- CCSparkline

namespace {
// The glow and the last point's dot stand out of the painted box by up to this much.
constexpr qreal sparkOverflow = 12;
}  // namespace

CCSparkline::CCSparkline(Options options, QWidget* parent) : QWidget(parent)
{
    // What stands out of the box is drawn by the layer; the box itself by the control.
    _shadow = CCShadowLayer::attach(this, sparkOverflow, [this](QPainter& p) {
        // The box is cut out of the clip because paintEvent draws the same picture there. Without
        // the cut the translucent glow and fill would be laid down twice inside the box.
        QRegion outside(rect().adjusted(-int(sparkOverflow), -int(sparkOverflow), int(sparkOverflow), int(sparkOverflow)));
        p.setClipRegion(outside.subtracted(QRegion(rect())));
        p.drawImage(QPointF(-sparkOverflow, -sparkOverflow), picture());
    });
    // Comes after the layer is attached, so the first redraw already has a layer to pass on.
    setOptions(std::move(options));
}

void CCSparkline::setOptions(Options options)
{
    // Compared by value: a changed series is drawn again whether or not it is a new list.
    const bool same = options.values == m_options.values && options.color == m_options.color &&
                      options.width == m_options.width && options.height == m_options.height &&
                      options.scale == m_options.scale;
    m_options = std::move(options);
    // The null test lets the first call through even when its options equal the defaults, since
    // the size has not been set yet.
    if (same && !_picture.isNull()) return;
    _picture = QImage();
    setFixedSize(sizeHint());
    redraw();
}

// The values 10, 20, 15 in a 100 x 90 box give the points (0, 87), (50, 3) and (100, 45): 3 px
// stay free above and below. The step divides by n - 1, hence the early return for fewer than two
// values. A value outside a given scale is not clamped and lands beyond those margins.
QList<QPointF> CCSparkline::points(const QList<qreal>& values, qreal width, qreal height, std::optional<Scale> scale)
{
    const qsizetype n = values.size();
    if (n < 2) return {};
    if (!scale) {
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        scale = Scale{*lo, *hi};
    }
    const qreal min = scale->low;
    // A flat series would divide by zero. With 1 as the range and its own scale it runs along the
    // lower margin.
    const qreal range = scale->high - scale->low == 0 ? 1 : scale->high - scale->low;
    QList<QPointF> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(QPointF(qreal(i) / qreal(n - 1) * width, height - (values[i] - min) / range * (height - 6) - 3));
    return out;
}

void CCSparkline::paint(QPainter& painter, const QList<qreal>& values, const QColor& color, const QSizeF& size,
                        std::optional<Scale> scale)
{
    const QList<QPointF> pts = points(values, size.width(), size.height(), scale);
    if (pts.isEmpty()) return;
    QPainterPath line(pts.first());
    for (qsizetype i = 1; i < pts.size(); ++i) line.lineTo(pts[i]);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Runs from the last point down to the bottom corners and back to the first point. The line
    // spans the full width, so both sides are vertical.
    QPainterPath area = line;
    area.lineTo(size.width(), size.height());
    area.lineTo(0, size.height());
    area.closeSubpath();
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, AppColors::withOpacity(color, 0.3));
    fill.setColorAt(1, AppColors::withOpacity(color, 0));
    painter.fillPath(area, fill);

    const auto linePen = [](const QColor& c) { return QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); };
    // The glow goes under the sharp line, so it is painted first.
    ccPaintBlurred(painter, QRectF(QPointF(0, 0), size), 4, [&](QPainter& p) {
        p.setPen(linePen(AppColors::withOpacity(color, 0.35)));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
    });
    painter.setBrush(Qt::NoBrush);
    painter.setPen(linePen(color));
    painter.drawPath(line);

    // The last point sits on the right edge of the box, so half of its dot falls outside and shows
    // only through the layer.
    const QPointF last = pts.last();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(last, 3.2, 3.2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppColors::cream, 1.6));
    painter.drawEllipse(last, 3.2, 3.2);
    painter.restore();
}

QSize CCSparkline::sizeHint() const
{
    return {int(std::ceil(std::max<qreal>(0, m_options.width))), int(std::ceil(std::max<qreal>(0, m_options.height)))};
}

// Renders on first use and again when the pixel ratio changes, as when the window moves to another
// screen. A 100 x 90 chart at ratio 2 becomes an image of 248 x 228 pixels, the 12 px border
// included.
const QImage& CCSparkline::picture()
{
    const qreal dpr = devicePixelRatioF();
    if (_picture.isNull() || _picture.devicePixelRatio() != dpr) {
        const QSizeF size(m_options.width, m_options.height);
        const QSizeF padded = size + QSizeF(2 * sparkOverflow, 2 * sparkOverflow);
        _picture = QImage((padded * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so that painting below works in logical units.
        _picture.setDevicePixelRatio(dpr);
        // A new QImage holds uninitialised memory.
        _picture.fill(Qt::transparent);
        QPainter p(&_picture);
        // Moves the chart's origin inside the border; drawing the image at minus the same offset
        // undoes it.
        p.translate(sparkOverflow, sparkOverflow);
        paint(p, m_options.values, m_options.color, size, m_options.scale);
    }
    return _picture;
}

void CCSparkline::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QPointF(-sparkOverflow, -sparkOverflow), picture());
}

// ---- CCAnimatedNumber

CCAnimatedNumber::CCAnimatedNumber(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), _number(new CCTween(0, durationMs, CCTween::easeOutCubic(), this))
{
    _number->startWhenShown(this);
    _number->aim(qreal(m_options.value));
    // The spoken name follows the count, so it is renewed with each change of the tween.
    connect(_number, &CCTween::changed, this, [this] {
        setAccessibleName(text());
        redraw();
    });
    const qreal reach = std::ceil(3 * CCPaint::sigmaFor(glowBlur));
    _shadow = CCShadowLayer::attach(this, reach, [this](QPainter& p) {
        // The glow is tested at paint time, so setOptions can switch it on or off without a new
        // layer.
        if (m_options.glow) paintGlow(p, QRectF(rect()), m_options.style, text(), m_options.glowColor);
    });
    setAccessibleName(text());
    widen();
}

// The count goes on from the figure shown, not from 0. When known is false the dash appears at
// once, whatever the tween holds.
void CCAnimatedNumber::setOptions(Options options)
{
    m_options = std::move(options);
    _number->aim(qreal(m_options.value));
    setAccessibleName(text());
    widen();
    redraw();
}

QString CCAnimatedNumber::text() const { return m_options.known ? format(_number->value()) : QStringLiteral("\u2014"); }

// The locale is fixed, so 1234.5 reads "1,235" on every system.
QString CCAnimatedNumber::format(qreal number)
{
    const qint64 whole = qint64(std::llround(number));
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(whole);
}

void CCAnimatedNumber::paint(QPainter& painter, const QRectF& box, const TextStyle& style, const QString& text)
{
    CCPaint::text(painter, box, text, style);
}

void CCAnimatedNumber::paintGlow(QPainter& painter, const QRectF& box, const TextStyle& style, const QString& text,
                                 const QColor& glowColor)
{
    ccPaintBlurred(painter, box, CCPaint::sigmaFor(glowBlur),
                   [&](QPainter& p) { CCPaint::text(p, box, text, style.withColor(glowColor)); });
}

// Runs only on construction and in setOptions. After counting down from 1,234 to 5 the box
// therefore keeps the wider width until the next options arrive.
void CCAnimatedNumber::widen()
{
    // From the figure shown to the target: the widest of the two keeps the box still while counting.
    _widest = std::max(CCPaint::textSize(text(), m_options.style).width(),
                       CCPaint::textSize(format(qreal(m_options.value)), m_options.style).width());
    // This widget has no fixed size, so the layout must be told to ask sizeHint again.
    updateGeometry();
}

QSize CCAnimatedNumber::sizeHint() const
{
    return {int(std::ceil(_widest)), int(std::ceil(m_options.style.lineBox()))};
}

void CCAnimatedNumber::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_options.style, text());
}

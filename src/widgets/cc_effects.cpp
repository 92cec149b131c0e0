/*
 * Draws glows, washes, gradients and shortened texts for controls, and takes pictures of what
 * stands behind a widget. Both public blurs share one routine that runs box passes along the rows
 * and columns of a premultiplied image; they differ only in what they assume past the edges.
 * ccPaintBlurred blurs a layer of its own and then copies it to the painter, while
 * ccBlurredBackdrop shrinks the snapshot from ccBackdropBehind before blurring it. No function
 * here keeps an image between calls, so the caller holds on to a result it wants to reuse.
 */
#include "widgets/cc_effects.h"

#include "widgets/cc_paint.h"

#include <QFontMetricsF>
#include <QStyle>
#include <QWidget>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Box sizes of three passes whose sum approximates a Gaussian of deviation sigma.
std::array<int, 3> boxRadii(qreal sigma)
{
    // Mixes the odd sizes on either side of the ideal one and returns them as radii. For sigma 2
    // the ideal is sqrt(17) = 4.12, so lower is 3 and upper 5; m = 1.5 rounds to 2, which gives
    // sizes 3, 3, 5 and radii 1, 1, 2.
    const int n = 3;
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const qreal m = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int smaller = int(std::round(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i) radii[size_t(i)] = ((i < smaller ? lower : upper) - 1) / 2;
    return radii;
}

// One box pass along a line of `count` pixels, `stride` words apart; four 8-bit channels.
void boxLine(quint32* line, int count, int stride, int radius, bool clampEdges, std::vector<quint32>& scratch)
{
    if (radius <= 0 || count <= 0) return;
    scratch.resize(size_t(count));
    // The line is overwritten as the window moves, so the sums must read the old pixels from this
    // copy.
    for (int i = 0; i < count; ++i) scratch[size_t(i)] = line[i * stride];
    auto at = [&](int i) -> quint32 {
        if (i < 0) return clampEdges ? scratch[0] : 0u;
        if (i >= count) return clampEdges ? scratch[size_t(count - 1)] : 0u;
        return scratch[size_t(i)];
    };
    const int width = 2 * radius + 1;
    std::array<qint64, 4> sum{};
    for (int i = -radius; i <= radius; ++i) {
        const quint32 px = at(i);
        for (int c = 0; c < 4; ++c) sum[size_t(c)] += (px >> (8 * c)) & 0xFF;
    }
    for (int i = 0; i < count; ++i) {
        quint32 out = 0;
        // Adding half the width rounds to nearest: 10, 20 and 31 sum to 61, and (61 + 1) / 3 gives
        // 20. All channels round alike, so no colour ends up above its alpha.
        for (int c = 0; c < 4; ++c) out |= quint32((sum[size_t(c)] + width / 2) / width) << (8 * c);
        line[i * stride] = out;
        // The window slides by one pixel, so the cost does not grow with the radius.
        const quint32 add = at(i + radius + 1);
        const quint32 drop = at(i - radius);
        for (int c = 0; c < 4; ++c)
            sum[size_t(c)] += qint64((add >> (8 * c)) & 0xFF) - qint64((drop >> (8 * c)) & 0xFF);
    }
}

void blur(QImage& image, qreal sigma, bool clampEdges)
{
    if (sigma <= 0 || image.isNull()) return;
    // Channels are averaged separately, which needs premultiplied colour; otherwise transparent
    // pixels would tint their neighbours. The caller's image keeps the new format.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    auto* bits = reinterpret_cast<quint32*>(image.bits());
    const int stride = int(image.bytesPerLine() / 4);
    std::vector<quint32> scratch;
    for (int radius : boxRadii(sigma)) {
        for (int y = 0; y < h; ++y) boxLine(bits + y * stride, w, 1, radius, clampEdges, scratch);
        for (int x = 0; x < w; ++x) boxLine(bits + x, h, stride, radius, clampEdges, scratch);
    }
}

}  // namespace

void ccBlurImage(QImage& image, qreal sigma) { blur(image, sigma, false); }

void ccBlurImageClamped(QImage& image, qreal sigma) { blur(image, sigma, true); }

void ccPaintBlurred(QPainter& painter, const QRectF& bounds, qreal sigma, const std::function<void(QPainter&)>& draw)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A Gaussian has all but faded out at three deviations, so the glow is not cut off at the
    // layer's border.
    const qreal margin = std::ceil(3 * sigma);
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    const QSize pixels = (area.size() * dpr).toSize();
    if (pixels.isEmpty()) return;
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // This painter must end before the blur touches the layer's pixels, hence the inner scope.
        // `draw` gets the render hints of `painter`, but not its pen, font or clip.
        QPainter p(&layer);
        p.setRenderHints(painter.renderHints() | QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(-area.topLeft());
        draw(p);
    }
    // The layer is in device pixels, so the deviation is scaled too: sigma 4 at ratio 2 blurs by
    // 8.
    ccBlurImage(layer, sigma * dpr);
    layer.setDevicePixelRatio(dpr);
    painter.drawImage(area.topLeft(), layer);
}

void ccPaintInk(QPainter& painter, const QPainterPath& shape, bool hovered, bool pressed)
{
    if (!hovered && !pressed) return;
    QColor wash = AppColors::goldSplash;
    if (!pressed) wash.setAlphaF(wash.alphaF() / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, wash);
    painter.restore();
}

QLinearGradient ccGoldGradient(const QRectF& rect)
{
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, AppColors::goldLight);
    g.setColorAt(1, AppColors::gold);
    return g;
}

QString ccElide(const TextStyle& style, const QString& text, qreal width) { return ccElide(style.font(), text, width); }

QString ccElide(const QFont& font, const QString& text, qreal width, bool goesOn)
{
    return ccElide(QFontMetricsF(font), text, width, goesOn);
}

QString ccElide(const QFontMetricsF& metrics, const QString& text, qreal width, bool goesOn)
{
    bool cut = false;
    const QString start = CCPaint::lineText(text, width, &cut).toString();
    const QString elided = metrics.elidedText(start, Qt::ElideRight, std::max<qreal>(0, width));
    // An unchanged text means the start fitted and has no ellipsis yet, although more text follows
    // it.
    return (cut || goesOn) && elided == start ? elided + QChar(0x2026) : elided;
}

QImage ccBackdropBehind(const QWidget* widget)
{
    const qreal dpr = widget->devicePixelRatioF();
    QImage image((QSizeF(widget->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    // A widget without area gives a null image, which cannot be painted on.
    if (image.isNull()) return image;

    // Runs from the window down to the widget itself, so that painting goes from back to front.
    QList<const QWidget*> chain;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        chain.prepend(w);
        if (w->isWindow()) break;
    }
    QPainter painter(&image);
    for (int level = 0; level + 1 < chain.size(); ++level) {
        auto* ancestor = const_cast<QWidget*>(chain[level]);
        const QWidget* next = chain[level + 1];
        const QRect area(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
        // Without DrawChildren only the ancestor's own surface is painted; its children follow one
        // by one so that the loop can stop at the branch holding the widget.
        ancestor->render(&painter, QPoint(0, 0), QRegion(area), QWidget::DrawWindowBackground);
        // Qt keeps child widgets in stacking order, the lowest first.
        for (QObject* object : ancestor->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (!child) continue;
            if (child == next) break;  // later children stand in front
            if (child->isWindow() || !child->isVisible()) continue;
            const QRect inChild = area.translated(-child->pos()).intersected(child->rect());
            if (inChild.isEmpty()) continue;
            // Moves the visible part from the child's coordinates to the image's. With the area at
            // (100, 50) and a child at (150, 0), a part starting at (0, 50) lands at (50, 0).
            child->render(&painter, inChild.topLeft() + child->pos() - area.topLeft(), QRegion(inChild),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
    }
    return image;
}

QImage ccBlurredBackdrop(const QWidget* widget, qreal sigma)
{
    const QImage behind = ccBackdropBehind(widget);
    if (behind.isNull()) return {};
    constexpr int scale = 4;
    // Rounds up so that a narrow widget still gets a pixel: a width of 401 becomes 101, a width of
    // 1 stays 1.
    const QSize small((widget->width() + scale - 1) / scale, (widget->height() + scale - 1) / scale);
    QImage reduced = behind.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    reduced.setDevicePixelRatio(1);
    ccBlurImageClamped(reduced, sigma / scale);
    return reduced;
}

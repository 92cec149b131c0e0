#include "widgets/cc_paint.h"

#include "utils/text_cut.h"

#include <QCache>
#include <QImage>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QTextLayout>
#include <cmath>
#include <vector>

namespace {
// Three box blurs approximate a Gaussian of `sigma` on the alpha channel.
void blurAlpha(QImage& image, qreal sigma)
{
    if (sigma <= 0) return;
    const int passes = 3;
    const int box = qMax(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / passes + 1))));
    const int r = box / 2;
    const int span = 2 * r + 1;
    const int w = image.width(), h = image.height();
    // The pixels through one pointer (scanLine() on a non-const image checks for sharing at every
    // call), and the average by table instead of a division per pixel: a shadow's blur is part of
    // the first paint of the pages that have one.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    std::vector<uchar> average(size_t(255 * span + 1));
    for (size_t sum = 0; sum < average.size(); ++sum) average[sum] = uchar(sum / size_t(span));
    std::vector<int> line(size_t(qMax(w, h)));
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, m = horizontal ? h : w;
        const qsizetype step = horizontal ? 1 : stride;
        for (int j = 0; j < m; ++j) {
            uchar* const first = horizontal ? bits + j * stride : bits + j;
            for (int i = 0; i < n; ++i) line[size_t(i)] = first[i * step];
            int sum = 0;
            for (int i = 0; i <= r && i < n; ++i) sum += line[size_t(i)];
            for (int i = 0; i < n; ++i) {
                first[i * step] = average[size_t(sum)];
                const int out = i - r, in = i + r + 1;
                if (out >= 0) sum -= line[size_t(out)];
                if (in < n) sum += line[size_t(in)];
            }
        }
    };
    for (int p = 0; p < passes; ++p) {
        pass(true);
        pass(false);
    }
}

// The blurred mask of a rounded rectangle of `size` and `radius`, with `pad` pixels around it.
QImage shadowMask(const QSizeF& size, qreal radius, qreal sigma, int pad)
{
    const QString key = QStringLiteral("%1x%2/%3/%4").arg(size.width()).arg(size.height()).arg(radius).arg(sigma);
    static QCache<QString, QImage> cache(64);
    if (QImage* hit = cache.object(key)) return *hit;
    QImage mask(int(std::ceil(size.width())) + 2 * pad, int(std::ceil(size.height())) + 2 * pad,
                QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(pad, pad, size.width(), size.height()), radius, radius);
    }
    blurAlpha(mask, sigma);
    cache.insert(key, new QImage(mask));
    return mask;
}

// Lays `layout` out in lines of `lineWidth`, one line box each; wrapped or on one line.
void layOut(QTextLayout& layout, const TextStyle& style, qreal lineWidth, bool wrap, Qt::Alignment alignment,
            Qt::LayoutDirection direction)
{
    QTextOption option(alignment);
    option.setTextDirection(direction);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFont(style.font());
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(lineWidth);
        // The glyphs sit in the line box with the extra space shared in proportion to ascent and
        // descent.
        const qreal glyphs = line.ascent() + line.descent();
        line.setPosition(QPointF(0, y + (style.lineBox() - glyphs) * (line.ascent() / glyphs)));
        y += style.lineBox();
    }
    layout.endLayout();
}
} // namespace

qreal CCPaint::shadowReach(const BoxShadow& shadow)
{
    return qMax<qreal>(0, 3 * sigmaFor(shadow.blurRadius) + shadow.spreadRadius) +
           qMax(qAbs(shadow.offset.x()), qAbs(shadow.offset.y()));
}

void CCPaint::boxShadow(QPainter& painter, const QRectF& box, qreal radius, const BoxShadow& shadow)
{
    if (shadow.color.alpha() == 0) return;
    const QRectF grown = box.adjusted(-shadow.spreadRadius, -shadow.spreadRadius, shadow.spreadRadius,
                                      shadow.spreadRadius);
    if (grown.width() <= 0 || grown.height() <= 0) return;
    const qreal sigma = sigmaFor(shadow.blurRadius);
    const int pad = int(std::ceil(3 * sigma)) + 1;
    const qreal r = qMax<qreal>(0, radius + shadow.spreadRadius);
    const QImage mask = shadowMask(grown.size(), r, sigma, pad);
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        p.fillRect(tinted.rect(), shadow.color);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    painter.drawImage(grown.topLeft() + shadow.offset - QPointF(pad, pad), tinted);
}

QSizeF CCPaint::textSize(const QString& text, const TextStyle& style, qreal maxWidth)
{
    QTextLayout layout(text);
    layOut(layout, style, maxWidth > 0 ? maxWidth : 1e6, maxWidth > 0, Qt::AlignLeading, Qt::LeftToRight);
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i) width = qMax(width, layout.lineAt(i).naturalTextWidth());
    return {std::ceil(width), style.lineBox() * qMax(1, layout.lineCount())};
}

namespace {
// QTextLayout takes left and right as they are; leading and trailing follow the direction, as in the
// widgets (Qt::AlignAbsolute keeps a left or right fixed).
void layOutIn(QTextLayout& layout, const QRectF& rect, const TextStyle& style, Qt::Alignment alignment,
              Qt::LayoutDirection direction, bool wrap)
{
    layOut(layout, style, rect.width(), wrap, QStyle::visualAlignment(direction, alignment) & Qt::AlignHorizontal_Mask,
           direction);
}

void drawIn(QPainter& painter, const QRectF& rect, const QTextLayout& layout, const TextStyle& style)
{
    const qreal height = style.lineBox() * qMax(1, layout.lineCount());
    painter.save();
    painter.setPen(style.color);
    painter.setClipRect(rect.adjusted(-2, -2, 2, 2), Qt::IntersectClip);
    layout.draw(&painter, QPointF(rect.left(), rect.top() + (rect.height() - height) / 2));
    painter.restore();
}
} // namespace

void CCPaint::text(QPainter& painter, const QRectF& rect, const QString& text, const TextStyle& style,
                   Qt::Alignment alignment, Qt::LayoutDirection direction, bool wrap)
{
    QTextLayout layout(text);
    layOutIn(layout, rect, style, alignment, direction, wrap);
    drawIn(painter, rect, layout, style);
}

QStringView CCPaint::lineText(const QString& text, qreal width, bool* cut)
{
    // Twice the pixels, and a floor for narrow boxes, so that a text that fits is never cut.
    const int most = std::max(256, int(std::min<qreal>(std::max<qreal>(width, 0), 1 << 20)) * 2);
    const qsizetype end = text.size() <= most ? text.size() : TextCut::pieceEnd(text, 0, most, 0);
    if (cut) *cut = end < text.size();
    return QStringView(text).first(end);
}

void CCPaint::Texts::draw(QPainter& painter, const QRectF& rect, const QString& whole, const TextStyle& style,
                          Qt::Alignment alignment, Qt::LayoutDirection direction, bool elide)
{
    bool cut = false;
    const QStringView start = lineText(whole, rect.width(), &cut);
    const QString text = cut ? start.toString() : whole;
    // The colour is the painter's pen, so one layout serves a text in every colour of its style. The
    // key is made of the style's fields: a font made and named for every text drawn would cost more
    // than drawing it.
    const Key key{text, style.families, style.size, style.letterSpacing, style.height, rect.width(),
                  style.weight, int(alignment), int(direction), elide};
    QTextLayout* layout = m_layouts.object(key);
    if (!layout) {
        const QFont font = style.font();
        // Laid out whole first: a text that fits is not cut, and shaping it a second time to learn
        // that (as eliding first would) doubles the cost of every new text.
        layout = new QTextLayout(text);
        layout->setCacheEnabled(true);  // keeps the shaped glyphs, which a layout otherwise drops once laid out
        layOutIn(*layout, rect, style, alignment, direction, false);
        const qreal width = qMax<qreal>(0, rect.width());
        if (elide && layout->lineCount() > 0 && (cut || layout->lineAt(0).horizontalAdvance() > width)) {
            QString elided = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
            if (cut && elided == text) elided += QChar(0x2026);  // the rest was cut before
            layout->setText(elided);
            layOutIn(*layout, rect, style, alignment, direction, false);
        }
        m_layouts.insert(key, layout);
    }
    drawIn(painter, rect, *layout, style);
}

size_t qHash(const CCPaint::Texts::Key& key, size_t seed)
{
    return qHashMulti(seed, key.text, key.families, key.size, key.letterSpacing, key.height, key.width, key.weight,
                      key.alignment, key.direction, key.elide);
}

bool CCPaint::onWholePixels(const QPainter& painter, const QRectF& rect)
{
    const QTransform& t = painter.deviceTransform();
    const QPointF at = t.map(rect.topLeft());
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QSizeF pixels = rect.size() * ratio;
    const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-6; };
    return t.type() <= QTransform::TxTranslate && whole(at.x()) && whole(at.y()) && whole(pixels.width()) &&
           whole(pixels.height()) && !pixels.isEmpty();
}

void CCPaint::picture(QPainter& painter, const QRectF& rect, const QString& key,
                      const std::function<void(QPainter&, const QRectF&)>& paint)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QTransform& t = painter.deviceTransform();
    // Off the pixel grid (a badge centred on a half pixel), the picture holds the drawing at its
    // fraction of a pixel and is copied to the whole pixel before it: the same pixels as drawn there.
    QPointF fraction;
    if (!onWholePixels(painter, rect)) {
        const QPointF at = t.map(rect.topLeft());
        if (ratio != 1 || t.type() > QTransform::TxTranslate || rect.isEmpty()) {
            painter.save();
            painter.translate(rect.topLeft());
            paint(painter, QRectF(QPointF(0, 0), rect.size()));
            painter.restore();
            return;
        }
        fraction = at - QPointF(std::floor(at.x()), std::floor(at.y()));
    }
    const QSize pixels(int(std::ceil(fraction.x() + rect.width() * ratio - 1e-6)),
                       int(std::ceil(fraction.y() + rect.height() * ratio - 1e-6)));
    const QString name = QStringLiteral("cc:%1:%2x%3@%4+%5,%6")
                             .arg(key)
                             .arg(rect.width())
                             .arg(rect.height())
                             .arg(ratio)
                             .arg(fraction.x())
                             .arg(fraction.y());
    QPixmap made;
    if (!QPixmapCache::find(name, &made)) {
        made = QPixmap(pixels);
        made.setDevicePixelRatio(ratio);
        made.fill(Qt::transparent);
        QPainter p(&made);
        p.translate(fraction);
        paint(p, QRectF(QPointF(0, 0), rect.size()));
        p.end();
        QPixmapCache::insert(name, made);
    }
    // (The fraction is only ever taken with a pixel ratio of 1 and a translation.)
    painter.drawPixmap(rect.topLeft() - fraction, made);
}

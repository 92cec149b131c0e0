/*
 * Draws a rounded navigation bar of equal entries and keeps its tap areas, selection animation and
 * shadow in step. Data comes in through setOptions, which hands labels and callback to the tap row
 * and the current index to the tweens, whose changes trigger a redraw. The geometry comes from
 * layout(), read by the painter, the shadow layer and the tap row alike, so what is seen and what
 * is tapped coincide. The static paint functions work from their arguments alone. The blurred
 * image behind the bar is taken on show or resize, not on repaint.
 */
#include "widgets/cc_bottom_nav.h"

#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_shadow_layer.h"
#include "widgets/cc_tap_target.h"
#include "widgets/cc_tween.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal sideSpace = 12;
constexpr qreal topSpace = 8;
constexpr qreal barRadius = 24;
constexpr qreal border = 1;
constexpr qreal insetX = 6;
constexpr qreal insetY = 8;
constexpr qreal entryMargin = 2;
constexpr qreal entryPadY = 7;
constexpr qreal entryRadius = 16;
constexpr qreal glyphSize = 20;
constexpr qreal captionGap = 3;
constexpr qreal dotSize = 8;

const QColor barFill = QColor::fromRgba(0xF2FBF6EC);  // paper at 95 %
const BoxShadow barShadow{QColor::fromRgba(0x14342818), 22, -16, {0, 8}};
const BoxShadow currentShadow{AppColors::goldSplash, 18, -8, {0, 6}};

// The caption: the theme's text face at 9.5 px with the face's own line height.
TextStyle captionStyle(bool current)
{
    TextStyle style = AppType::body().withSize(9.5).withWeight(current ? 700 : 500);
    // The height is stored as a ratio to the font size, so the measured line height is divided by
    // the size.
    style.height = QFontMetricsF(style.font()).height() / style.size;
    return style;
}

// Measured with the bold caption whichever entry is current, so the bar's height does not depend
// on the selection.
qreal entryHeight() { return entryPadY + glyphSize + captionGap + captionStyle(true).lineBox() + entryPadY; }

}  // namespace

CCBottomNav::CCBottomNav(Options options, QWidget* parent)
    : QWidget(parent), _selection(new CCSelectionTweens(durationMs, CCTween::easeOut(), this)), _targets(this)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height())));
    connect(_selection, &CCSelectionTweens::changed, this, &CCBottomNav::redraw);
    // One layer carries both shadows, so it needs the larger of the two reaches; with the smaller
    // one the other shadow could be cut off.
    const qreal reach = std::max(CCPaint::shadowReach(barShadow), CCPaint::shadowReach(currentShadow));
    _shadow = CCShadowLayer::attach(this, reach, [this](QPainter& p) {
        paintShadows(p, QSizeF(size()), m_options, _selection->values());
    });
    // Comes last because setOptions uses the tweens, the tap row and the shadow layer set up
    // above.
    setOptions(std::move(options));
}

// Replaces all the values at once. The tap row is synced before placeTargets, which lays out as
// many entries as the row holds; the other way round, a changed item count would be placed with
// the old number.
void CCBottomNav::setOptions(Options options)
{
    m_options = std::move(options);
    QStringList labels;
    for (const CCNavItem& item : m_options.items) labels << item.label;
    _targets.sync(labels, m_options.currentIndex, m_options.onTap);
    _selection->sync(int(labels.size()), m_options.currentIndex);
    placeTargets();
    redraw();
}

qreal CCBottomNav::shownSelection(int index) const { return _selection->value(index); }

// The count is tested first to keep zero out of the division. A widget 300 px wide has an inner
// width of 300 - 24 - 14 = 262: six entries get 43.7 px and show captions, seven get 37.4 px and
// show glyphs only.
bool CCBottomNav::showsCaptions(qreal innerWidth, int count)
{
    return count > 0 && innerWidth / count >= minCaptionedWidth;
}

qreal CCBottomNav::height() { return topSpace + 2 * (border + insetY) + entryHeight(); }

// The bar takes the whole widget except 12 px at the sides and 8 px on top. For a width of 360 and
// five entries the bar is 336 px, the inside 322, one share 64.4 and an entry 60.4, the first
// starting at x = 21. Widths are clamped so that a very narrow widget yields empty entries rather
// than negative ones.
CCBottomNav::Layout CCBottomNav::layout(const QSizeF& size, int count)
{
    Layout out;
    out.bar = QRectF(sideSpace, topSpace, std::max<qreal>(0, size.width() - 2 * sideSpace),
                     std::max<qreal>(0, size.height() - topSpace));
    out.inner = out.bar.adjusted(border + insetX, border + insetY, -(border + insetX), -(border + insetY));
    out.captions = showsCaptions(out.inner.width(), count);
    if (count <= 0) return out;
    const qreal share = out.inner.width() / count;
    for (int i = 0; i < count; ++i)
        out.entries.append(QRectF(out.inner.left() + i * share + entryMargin, out.inner.top(),
                                  std::max<qreal>(0, share - 2 * entryMargin), out.inner.height()));
    return out;
}

// Centres the glyph, or the glyph with its caption as one block, in the entry. The bold caption is
// measured for all entries, so a glyph does not move when its entry becomes current.
QRectF CCBottomNav::glyphRect(const QRectF& entry, bool captions)
{
    const qreal content = glyphSize + (captions ? captionGap + captionStyle(true).lineBox() : 0);
    const qreal top = entry.center().y() - content / 2;
    return {entry.center().x() - glyphSize / 2, top, glyphSize, glyphSize};
}

QRectF CCBottomNav::badgeRect(const QRectF& glyph)
{
    // 2 px above the glyph's top edge and 3 px beyond its right edge, overflowing the glyph.
    return {glyph.right() + 3 - dotSize, glyph.top() - 2, dotSize, dotSize};
}

void CCBottomNav::paintShadows(QPainter& painter, const QSizeF& size, const Options& options,
                               const QList<qreal>& selection)
{
    const Layout geometry = layout(size, int(options.items.size()));
    CCPaint::boxShadow(painter, geometry.bar, barRadius, barShadow);
    for (int i = 0; i < geometry.entries.size(); ++i) {
        // A selection list shorter than the items counts as 0 for the rest, and the clamp keeps
        // the scaled alpha within its range.
        const qreal amount = std::clamp<qreal>(i < selection.size() ? selection[i] : 0, 0, 1);
        if (amount <= 0) continue;
        BoxShadow shadow = currentShadow;
        shadow.color.setAlphaF(shadow.color.alphaF() * amount);
        CCPaint::boxShadow(painter, geometry.entries[i], entryRadius, shadow);
    }
}

// Layers go from back to front: blurred image, translucent fill, border, then for each entry its
// shadow, gold box, glyph, badge and caption. The gold fades with the animated amount, while ink
// colour and caption weight switch at once with currentIndex.
void CCBottomNav::paint(QPainter& painter, const QSizeF& size, const Options& options, const QList<qreal>& selection,
                        const QImage& blurredBackdrop)
{
    const Layout geometry = layout(size, int(options.items.size()));
    QPainterPath bar;
    bar.addRoundedRect(geometry.bar, barRadius, barRadius);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Keeps the rectangular image inside the rounded bar. This replaces a clip the caller set on
    // the painter, which comes back with restore().
    painter.setClipPath(bar);
    if (!blurredBackdrop.isNull()) painter.drawImage(QRectF(QPointF(0, 0), size), blurredBackdrop);
    painter.fillPath(bar, barFill);
    painter.setClipping(false);
    painter.setPen(QPen(AppColors::hairline, border));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the 1 px stroke, radius included, so that the border lies wholly inside the
    // bar's edge.
    painter.drawRoundedRect(geometry.bar.adjusted(0.5, 0.5, -0.5, -0.5), barRadius - 0.5, barRadius - 0.5);
    painter.restore();

    for (int i = 0; i < geometry.entries.size(); ++i) {
        const CCNavItem& item = options.items[i];
        const QRectF entry = geometry.entries[i];
        const bool current = i == options.currentIndex;
        const qreal amount = std::clamp<qreal>(i < selection.size() ? selection[i] : 0, 0, 1);
        if (amount > 0) {
            BoxShadow shadow = currentShadow;
            shadow.color.setAlphaF(shadow.color.alphaF() * amount);
            CCPaint::boxShadow(painter, entry, entryRadius, shadow);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppColors::withOpacity(AppColors::gold, amount));
            painter.drawRoundedRect(entry, entryRadius, entryRadius);
            painter.restore();
        }
        const QColor ink = current ? AppColors::onGold : AppColors::muted;
        const QRectF glyph = glyphRect(entry, geometry.captions);
        Icons::paint(painter, glyph, item.icon, glyphSize, ink);
        if (item.badge) {
            const QRectF dot = badgeRect(glyph);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppColors::rose);
            painter.drawEllipse(dot);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(AppColors::paper, 1.5));
            // The 1.5 px ring is inset by half its width and stays within the 8 px dot, leaving 5
            // px of rose in the middle.
            painter.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
            painter.restore();
        }
        if (geometry.captions) {
            const TextStyle caption = captionStyle(current).withColor(ink);
            const QRectF line(entry.left(), glyph.bottom() + captionGap, entry.width(), caption.lineBox());
            CCPaint::text(painter, line, ccElide(caption, item.label, entry.width()), caption, Qt::AlignHCenter);
        }
    }
}

// Reckons 56 px an entry and at least one entry: five items ask for 280 + 38 = 318 px, which is
// wide enough for captions.
QSize CCBottomNav::sizeHint() const
{
    const qreal entries = qreal(std::max<qsizetype>(1, m_options.items.size())) * 56;
    return {int(std::ceil(entries + 2 * (sideSpace + border + insetX))), int(std::ceil(height()))};
}

QSize CCBottomNav::minimumSizeHint() const { return {int(2 * sideSpace + 2 * barRadius), int(std::ceil(height()))}; }

void CCBottomNav::placeTargets() { _targets.place(layout(QSizeF(size()), _targets.size()).entries); }

// The first show takes the image; later shows keep the one already held.
void CCBottomNav::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_backdrop.isNull()) takeBackdrop();
}

void CCBottomNav::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTargets();
    // While hidden only the tap areas follow the new size; the image waits for showEvent.
    if (isVisible()) takeBackdrop();
}

void CCBottomNav::takeBackdrop()
{
    _backdrop = ccBlurredBackdrop(this, backdropSigma);
    redraw();
}

void CCBottomNav::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QSizeF(size()), m_options, _selection->values(), _backdrop);
}

/*
 * Draws a row of equal segments and turns taps into callbacks with the segment's position. New
 * options pass through setOptions, which stores them and then brings the tap targets and the
 * selection tweens into line. While a tween runs, its changed signal repaints both the control and
 * the shadow layer under it. Painting, shadows and tap targets all take their rectangles from
 * segmentRects, so what is drawn and what can be tapped stay aligned.
 */
#include "widgets/cc_segmented_control.h"

#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_shadow_layer.h"
#include "widgets/cc_tap_target.h"
#include "widgets/cc_tween.h"

#include <QPainter>

namespace {

constexpr qreal outerRadius = 14;
constexpr qreal segmentRadius = 11;
constexpr qreal inset = 4;
constexpr qreal border = 1;
constexpr qreal padY = 9;
constexpr qreal iconSize = 14;
constexpr qreal iconGap = 6;
constexpr qreal badgeGap = 6;
constexpr qreal badgePadX = 6;
constexpr qreal badgePadY = 1;
constexpr qreal badgeRadius = 7;

const BoxShadow selectedShadow{AppColors::goldSplash, 18, -8, {0, 6}};

TextStyle captionStyle() { return AppType::body().withWeight(700); }
TextStyle countStyle() { return AppType::displayMd().withSize(10); }

// The tallest of caption, glyph and badge counts even when no segment has a glyph or badge, so the
// control keeps one height whichever options are set.
qreal contentHeight()
{
    const qreal badge = countStyle().lineBox() + 2 * badgePadY;
    return std::max({captionStyle().lineBox(), iconSize, badge});
}

}  // namespace

CCSegmentedControl::CCSegmentedControl(Options options, QWidget* parent)
    : QWidget(parent), _selection(new CCSelectionTweens(durationMs, CCTween::easeOut(), this)), _targets(this)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height())));
    connect(_selection, &CCSelectionTweens::changed, this, &CCSegmentedControl::redraw);
    // The selected segment's shadow spills beyond the control, as it does inside it.
    _shadow = CCShadowLayer::attach(this, CCPaint::shadowReach(selectedShadow), [this](QPainter& p) {
        // Options and tween values are read when the layer paints, not when it is attached, so a
        // repaint is enough to show a new selection.
        paintShadows(p, QRectF(rect()), m_options, _selection->values());
    });
    setOptions(std::move(options));
}

void CCSegmentedControl::setOptions(Options options)
{
    // Set again whenever a count changes (every live message on the inbox): the layout is asked
    // again only for a new size, the shadows painted again only for a new selection.
    const QSize hinted = sizeHint();
    const qsizetype segments = m_options.segments.size();
    const int selected = m_options.selectedIndex;
    const bool first = !_built;
    _built = true;
    m_options = std::move(options);
    // The count joins the label, as in "New 3", so the tap targets are told what the badge shows
    // too.
    QStringList labels;
    for (const CCSegment& s : m_options.segments)
        labels << (s.count ? s.label + QLatin1Char(' ') + QString::number(*s.count) : s.label);
    // The targets are synced before placeTargets, which divides the row by _targets.size() and
    // would otherwise use the old number of segments.
    _targets.sync(labels, m_options.selectedIndex, m_options.onChanged);
    _selection->sync(int(labels.size()), m_options.selectedIndex);
    placeTargets();
    if (first || sizeHint() != hinted) updateGeometry();
    // A new number of segments moves the rectangles and a new selection moves the shadow, so both
    // need the layer painted again. A changed label or count touches the control alone.
    if (first || segments != m_options.segments.size() || selected != m_options.selectedIndex) redraw();
    else update();
}

qreal CCSegmentedControl::shownSelection(int index) const { return _selection->value(index); }

// Border, inset and vertical padding add up to 2 * (1 + 4) + 2 * 9 = 28, on top of the content
// height.
qreal CCSegmentedControl::height() { return 2 * (border + inset) + 2 * padY + contentHeight(); }

// Splits the box, less border and inset, into equal shares with no gap between them. A box 310
// wide with three segments leaves 300 inside, so the segments are 100 wide and start at 5, 105 and
// 205. A count of zero or less gives an empty list and never reaches the division.
QList<QRectF> CCSegmentedControl::segmentRects(const QRectF& box, int count)
{
    QList<QRectF> out;
    if (count <= 0) return out;
    const QRectF inner = box.adjusted(border + inset, border + inset, -(border + inset), -(border + inset));
    const qreal share = inner.width() / count;
    for (int i = 0; i < count; ++i) out.append(QRectF(inner.left() + i * share, inner.top(), share, inner.height()));
    return out;
}

// Centres glyph, caption and badge as one group. In a segment from 0 to 100 with a glyph, a
// caption 40 wide and no count, lead is 20 and the total 60: the glyph stands at 20 to 34 and the
// caption at 40 to 80. Rectangles of absent parts stay empty.
CCSegmentedControl::SegmentContent CCSegmentedControl::content(const QRectF& segment, const CCSegment& entry)
{
    SegmentContent out;
    const TextStyle caption = captionStyle();
    const TextStyle count = countStyle();
    const qreal lead = entry.icon ? iconSize + iconGap : 0;
    qreal badgeWidth = 0;
    QString countText;
    if (entry.count) {
        countText = QString::number(*entry.count);
        badgeWidth = CCPaint::textSize(countText, count).width() + 2 * badgePadX;
    }
    const qreal trail = entry.count ? badgeGap + badgeWidth : 0;
    // The caption gives way (with an ellipsis); glyph and badge stay whole.
    const qreal room = std::max<qreal>(0, segment.width() - lead - trail);
    out.captionText = ccElide(caption, entry.label, room);
    // The cut caption is measured again, so the group is centred on the text really drawn and not
    // on the room it was offered.
    const qreal captionWidth = std::min(room, CCPaint::textSize(out.captionText, caption).width());
    const qreal total = lead + captionWidth + trail;
    const qreal cy = segment.center().y();
    qreal x = segment.center().x() - total / 2;
    if (entry.icon) {
        out.icon = QRectF(x, cy - iconSize / 2, iconSize, iconSize);
        x += lead;
    }
    out.caption = QRectF(x, cy - caption.lineBox() / 2, captionWidth, caption.lineBox());
    x += captionWidth;
    if (entry.count) {
        const qreal badgeHeight = count.lineBox() + 2 * badgePadY;
        out.badge = QRectF(x + badgeGap, cy - badgeHeight / 2, badgeWidth, badgeHeight);
        // Taking the padding off again leaves a rectangle as wide as the measured number.
        out.count = out.badge.adjusted(badgePadX, badgePadY, -badgePadX, -badgePadY);
    }
    return out;
}

void CCSegmentedControl::paintShadows(QPainter& painter, const QRectF& box, const Options& options,
                                      const QList<qreal>& selection)
{
    const QList<QRectF> rects = segmentRects(box, int(options.segments.size()));
    for (int i = 0; i < rects.size(); ++i) {
        // A segment without a tween value yet counts as unselected, and the clamp keeps the alpha
        // below within the 0 to 1 that QColor accepts.
        const qreal amount = std::clamp<qreal>(i < selection.size() ? selection[i] : 0, 0, 1);
        if (amount <= 0) continue;
        BoxShadow shadow = selectedShadow;
        shadow.color.setAlphaF(shadow.color.alphaF() * amount);
        CCPaint::boxShadow(painter, rects[i], segmentRadius, shadow);
    }
}

void CCSegmentedControl::paint(QPainter& painter, const QRectF& box, const Options& options,
                               const QList<qreal>& selection)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::hairline, border));
    painter.setBrush(AppColors::panel);
    // A pen 1 wide is centred on its path, so the path runs half a pixel inside the box to keep
    // the whole stroke within the widget. The radius shrinks by the same half, which leaves the
    // outer edge rounded at 14.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), outerRadius - 0.5, outerRadius - 0.5);
    painter.restore();

    // Painted here as well as on the layer: the layer lies beneath this widget, so its shadows
    // cannot show on top of the panel just filled.
    paintShadows(painter, box, options, selection);
    const QList<QRectF> rects = segmentRects(box, int(options.segments.size()));
    for (int i = 0; i < rects.size(); ++i) {
        const CCSegment& entry = options.segments[i];
        const bool selected = i == options.selectedIndex;
        const qreal amount = std::clamp<qreal>(i < selection.size() ? selection[i] : 0, 0, 1);
        if (amount > 0) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppColors::withOpacity(AppColors::gold, amount));
            painter.drawRoundedRect(rects[i], segmentRadius, segmentRadius);
            painter.restore();
        }
        // Ink switches at once with selectedIndex while the gold fill fades, so during a change
        // the old segment has muted ink over gold that is still leaving.
        const QColor ink = selected ? AppColors::onGold : AppColors::muted;
        const SegmentContent c = content(rects[i], entry);
        if (entry.icon) Icons::paint(painter, c.icon, *entry.icon, iconSize, ink);
        CCPaint::text(painter, c.caption, c.captionText, captionStyle().withColor(ink), Qt::AlignLeft);
        if (entry.count) {
            if (selected) {
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(AppColors::withOpacity(AppColors::onGold, 0.12));
                painter.drawRoundedRect(c.badge, badgeRadius, badgeRadius);
                painter.restore();
            }
            CCPaint::text(painter, c.count, QString::number(*entry.count), countStyle().withColor(ink),
                          Qt::AlignHCenter);
        }
    }
}

// Since segments are equal, the widest one sets the width of all. Two segments needing 60 and 90
// ask for 2 * 90 + 10 = 190.
QSize CCSegmentedControl::sizeHint() const
{
    qreal widest = 0;
    for (const CCSegment& s : m_options.segments) {
        qreal w = CCPaint::textSize(s.label, captionStyle()).width() + 24;
        if (s.icon) w += iconSize + iconGap;
        if (s.count) w += badgeGap + CCPaint::textSize(QString::number(*s.count), countStyle()).width() + 2 * badgePadX;
        widest = std::max(widest, w);
    }
    const qreal width = widest * qreal(m_options.segments.size()) + 2 * (border + inset);
    return {int(std::ceil(width)), int(std::ceil(height()))};
}

// No minimum width: a layout may squeeze the row, and content() then shortens the captions.
QSize CCSegmentedControl::minimumSizeHint() const { return {0, int(std::ceil(height()))}; }

void CCSegmentedControl::placeTargets() { _targets.place(segmentRects(QRectF(rect()), _targets.size())); }

void CCSegmentedControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Targets hold rectangles worked out for one size, so each resize places them again. The
    // shadow layer follows through its own event filter.
    placeTargets();
}

void CCSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_options, _selection->values());
}

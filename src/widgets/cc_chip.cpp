/*
 * Runs a chip from its Options: setOptions stores them and sets the button's state, and a tween
 * carries the change between resting and chosen. That tween's value is the one animated state,
 * read by the chip's own drawing and by the glow layer behind it, so both move together.
 * Measuring, placing and drawing are static functions of the options alone; sizeFor and layout
 * share the same paddings and label face, and paint draws into the rectangles layout returns.
 * Mouse release uses that same layout to tell the cross from the rest of the chip.
 */
#include "widgets/cc_chip.h"

#include "theme/app_type.h"
#include "widgets/cc_common.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_tween.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr qreal padX = 12;
constexpr qreal kIconSize = 13;
constexpr qreal iconGap = 6;
constexpr qreal removeSize = 16;

QColor labelColor(const CCChip::Options& options, qreal t)
{
    const QColor chosen = options.look == CCChip::Look::Solid ? QColor(Qt::white) : options.color;
    return AppColors::mix(options.restingText, chosen, t);
}
}  // namespace

// The tween starts at the end value for the initial selection, so a chip created chosen shows that
// way without animating. It has to exist before setOptions runs, which calls animateTo on it.
CCChip::CCChip(Options options, QWidget* parent)
    : QAbstractButton(parent),
      _selection(new CCTween(options.selected ? 1 : 0, durationMs, CCTween::easeOutCubic(), this))
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    connect(_selection, &CCTween::changed, this, &CCChip::redraw);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A checkable button has already flipped its checked state when clicked arrives, so the
        // flip is undone before onTap runs.
        setChecked(m_options.selected);  // the page decides what the chip shows
        if (m_options.onTap) m_options.onTap();
    });
    setOptions(std::move(options));
}

// The layer is made once and stays if the chip later turns to Tint, which is why the callback
// tests the look at each drawing. It reads the tween there too: at a selection of 0.5 the glow has
// half its full alpha.
void CCChip::installGlow()
{
    const BoxShadow glow = AppColors::selectionGlow(AppColors::gold);
    _shadow = CCShadowLayer::attach(this, CCPaint::shadowReach(glow), [this, glow](QPainter& p) {
        if (m_options.look != Look::Solid) return;
        BoxShadow shown = glow;
        shown.color.setAlphaF(glow.color.alphaF() * _selection->value());
        CCPaint::boxShadow(p, QRectF(rect()), radius, shown);
    });
}

void CCChip::setOptions(Options options)
{
    m_options = std::move(options);
    if (m_options.look == Look::Solid && !_shadow) installGlow();
    setChecked(m_options.selected);
    // A chip with only onRemove stays enabled so that its cross and the Delete key work, but keeps
    // the arrow cursor.
    setEnabled(bool(m_options.onTap) || bool(m_options.onRemove));
    setCursor(m_options.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(m_options.label);
    setAccessibleDescription(m_options.onRemove ? QStringLiteral("Remove with Delete") : QString());
    setSizePolicy(m_options.expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumHeight(int(height));
    _selection->animateTo(m_options.selected ? 1 : 0);
    updateGeometry();
    redraw();
}

qreal CCChip::shownSelection() const { return _selection->value(); }

TextStyle CCChip::labelStyle(const Options& options, bool chosen)
{
    TextStyle style = options.mono ? AppType::mono().withSize(12) : AppType::body();
    const int weight = options.look == Look::Solid ? 700 : 600;
    return style.withWeight(chosen ? weight : 500);
}

// With an icon, a cross and a label 40 wide this gives 12 + 19 + 40 + 22 + 12 = 105. Rounding up
// keeps a fractional label width from being cut.
qreal CCChip::widthFor(const Options& options, qreal labelWidth)
{
    const qreal icon = options.icon ? kIconSize + iconGap : 0;
    const qreal remove = options.onRemove ? iconGap + removeSize : 0;
    return std::ceil(padX + icon + labelWidth + remove + padX);
}

QSizeF CCChip::sizeFor(const Options& options)
{
    if (options.square) return {height + 10, height + 10};
    // Measured at the chosen weight even while resting, so choosing a chip does not change its
    // size or shift its neighbours.
    return {widthFor(options, CCPaint::textSize(options.label, labelStyle(options, true)).width()), height};
}

CCChip::Layout CCChip::layout(const QSizeF& size, const Options& options)
{
    Layout out;
    out.box = QRectF(QPointF(0, 0), size);
    const qreal cy = size.height() / 2;
    const bool rtl = !options.leftToRight && ccIsRtl(options.label);
    const qreal natural = CCPaint::textSize(options.label, labelStyle(options, true)).width();
    const qreal icon = options.icon ? kIconSize + iconGap : 0;
    const qreal remove = options.onRemove ? iconGap + removeSize : 0;
    // A square chip is narrow: its short label may come close to the edges.
    const qreal pad = options.square ? 4 : padX;
    // What the label may take once the fixed parts have their place; below its natural width the
    // label is shortened, and the icon and cross keep their size.
    const qreal room = std::max<qreal>(0, size.width() - 2 * pad - icon - remove);
    const qreal label = std::min(natural, room);
    // The content is centred (square and stretched chips have room to spare).
    qreal x = std::max<qreal>(pad, (size.width() - (icon + label + remove)) / 2);
    // Hands out slots from the starting edge and advances x; right to left, the same x is counted
    // from the right. In a chip 105 wide with a label of 40, the icon starts at 12, or at 105 - 12
    // - 13 = 80 when mirrored.
    auto place = [&](qreal width) {
        const QRectF r(rtl ? size.width() - x - width : x, 0, width, size.height());
        x += width;
        return r;
    };
    if (options.icon) {
        const QRectF slot = place(kIconSize);
        out.icon = QRectF(slot.left(), cy - kIconSize / 2, kIconSize, kIconSize);
        x += iconGap;
    }
    out.label = place(label);
    if (options.onRemove) {
        x += iconGap;
        const QRectF slot = place(removeSize);
        out.remove = QRectF(slot.left(), cy - removeSize / 2, removeSize, removeSize);
    }
    return out;
}

void CCChip::paint(QPainter& painter, const Layout& geometry, const Options& options, qreal selection, bool hovered)
{
    const qreal t = std::clamp<qreal>(selection, 0, 1);
    // Half a pixel in on each side, so that the 1 px border lies wholly inside the box and is not
    // clipped.
    const QRectF box = geometry.box.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor resting = hovered && options.onTap ? AppColors::sunken : AppColors::panel;
    if (options.look == Look::Solid) {
        painter.setPen(QPen(AppColors::mix(AppColors::hairline, AppColors::goldDeep, t), 1));
        painter.setBrush(resting);
        painter.drawRoundedRect(box, radius, radius);
        // The gradient is laid over the resting fill with opacity t, so the two cross-fade during
        // the animation.
        if (t > 0) {
            QLinearGradient fill(box.topLeft(), box.bottomRight());
            fill.setColorAt(0, AppColors::withOpacity(AppColors::goldLight, t));
            fill.setColorAt(1, AppColors::withOpacity(AppColors::goldDeep, t));
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(box, radius, radius);
        }
    } else {
        painter.setPen(QPen(AppColors::mix(AppColors::hairline, AppColors::withOpacity(options.color, 0.7), t), 1));
        painter.setBrush(AppColors::mix(resting, AppColors::withOpacity(options.color, 0.14), t));
        painter.drawRoundedRect(box, radius, radius);
    }
    painter.restore();

    // The colour follows t smoothly, but the weight has no steps between, so it switches halfway.
    const bool chosen = t >= 0.5;
    const QColor ink = labelColor(options, t);
    if (options.icon) Icons::paint(painter, geometry.icon, *options.icon, kIconSize, ink);
    const TextStyle style = labelStyle(options, chosen).withColor(ink);
    // The extra pixel, given to the rectangle and the elision alike, keeps a label that just fits
    // from being elided through rounding.
    CCPaint::text(painter, geometry.label.adjusted(0, 0, 1, 0), ccElide(style, options.label, geometry.label.width() + 1),
                  style, Qt::AlignHCenter, options.leftToRight ? Qt::LeftToRight : ccDirOf(options.label));
    if (options.onRemove)
        Icons::paint(painter, geometry.remove, Icon::close, 13,
                     options.removeColor.isValid() ? options.removeColor : AppColors::withOpacity(ink, 0.8));
}

QSize CCChip::sizeHint() const { return sizeFor(m_options).toSize(); }

QSize CCChip::minimumSizeHint() const
{
    // A stretched chip may shrink to its two paddings, its label elided, so a row of them can be
    // narrower than its texts.
    return m_options.expand ? QSize(int(2 * padX), int(height)) : sizeHint();
}

void CCChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, layout(QSizeF(size()), m_options), m_options, _selection->value(), underMouse());
}

void CCChip::mouseReleaseEvent(QMouseEvent* event)
{
    // The cross removes; the rest of the chip taps.
    if (m_options.onRemove && event->button() == Qt::LeftButton && isDown() &&
        layout(QSizeF(size()), m_options).remove.adjusted(-6, -8, 6, 8).contains(event->position())) {
        // The base handler is skipped so that no clicked follows and onTap is not called as well;
        // the pressed state must therefore be cleared here.
        setDown(false);
        // Called through a copy, since the callback may call setOptions, which replaces the stored
        // function while it is still running.
        auto remove = m_options.onRemove;
        remove();
        return;
    }
    // Without onTap the press ends here, before the base class can toggle the chip and emit
    // clicked.
    if (!m_options.onTap) {
        setDown(false);
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

// Delete and Backspace do the cross's work from the keyboard; other keys go to the base class,
// which handles Space as a press.
void CCChip::keyPressEvent(QKeyEvent* event)
{
    if (m_options.onRemove && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        auto remove = m_options.onRemove;
        remove();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

/*
 * Draws a track and a sliding thumb from one number between 0 and 1, which a tween moves toward
 * the state the page last set. A tap leaves that state alone: the click handler puts Qt's checked
 * flag back and calls onToggle, and the thumb moves once setOptions brings a new state. Each
 * change of the tween asks for a repaint, and paintEvent reads the position afresh.
 */
#include "widgets/cc_switch.h"

#include "widgets/cc_tween.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr qreal thumbInset = 3;
}  // namespace

// The tween starts at the given state, so a switch built on has its thumb at the far end at once.
CCSwitch::CCSwitch(Options options, QWidget* parent)
    : QAbstractButton(parent), _position(new CCTween(options.on ? 1 : 0, durationMs, CCTween::easeOutCubic(), this))
{
    setCheckable(true);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(_position, &CCTween::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Qt has already flipped the checked flag when clicked arrives; this undoes it before the
        // callback runs, so the flag and m_options.on agree.
        setChecked(m_options.on);  // the page decides what the switch shows
        if (m_options.onToggle) m_options.onToggle(!m_options.on);
    });
    setOptions(std::move(options));
}

void CCSwitch::setOptions(Options options)
{
    m_options = std::move(options);
    setChecked(m_options.on);
    setAccessibleName(m_options.label);
    _position->animateTo(m_options.on ? 1 : 0);
    update();
}

qreal CCSwitch::shownPosition() const { return _position->value(); }

QSize CCSwitch::sizeHint() const { return {int(trackWidth), int(trackHeight)}; }

QRectF CCSwitch::thumbRect(const QRectF& track, qreal position, Qt::LayoutDirection direction)
{
    // In the 44 by 26 track the thumb is 26 - 6 = 20 wide and travels 44 - 6 - 20 = 18, so its
    // left edge goes from 3 to 21, or from 21 to 3 right to left.
    const qreal edge = track.height() - 2 * thumbInset;
    const qreal travel = track.width() - 2 * thumbInset - edge;
    const qreal along = std::clamp<qreal>(position, 0, 1) * travel;
    const qreal left = direction == Qt::RightToLeft ? track.right() - thumbInset - edge - along
                                                    : track.left() + thumbInset + along;
    return {left, track.top() + thumbInset, edge, edge};
}

void CCSwitch::paint(QPainter& painter, const QRectF& track, const QColor& accent, qreal position, bool enabled,
                     Qt::LayoutDirection direction)
{
    const qreal t = std::clamp<qreal>(position, 0, 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * (enabled ? 1.0 : 0.45));
    const qreal r = track.height() / 2;
    painter.setPen(QPen(AppColors::mix(AppColors::hairline, accent, t), 1));
    painter.setBrush(AppColors::mix(AppColors::sunken, accent, t));
    painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    const QRectF thumb = thumbRect(track, t, direction);
    painter.setPen(QPen(AppColors::withOpacity(AppColors::ink, 0.12), 1));
    painter.setBrush(t > 0.5 ? AppColors::paper : QColor(Qt::white));
    painter.drawEllipse(thumb);
    painter.restore();
}

void CCSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_options.accent, _position->value(), isEnabled(), layoutDirection());
    // paint restored the painter's state, so antialiasing has to be set again for the ring.
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::withOpacity(m_options.accent, 0.6), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), trackHeight / 2, trackHeight / 2);
    }
}

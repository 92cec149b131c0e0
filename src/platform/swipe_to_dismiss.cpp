/*
 * Lets a row's content be dragged sideways and decides on release whether it slides out or
 * returns. Press, move and release turn the pointer into an offset through the free functions,
 * which resolve start and end against the layout direction. Both the drag and the closing
 * animation move the content through setOffset, and settle reports a dismissal once the content
 * has reached its target.
 */
#include "platform/swipe_to_dismiss.h"

#include "platform/motion.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVariantAnimation>

namespace {
constexpr int kSettleMs = 200;

// Whether a drag towards the right is allowed by the direction in that layout.
bool rightwardAllowed(SwipeDirection allowed, Qt::LayoutDirection layout)
{
    if (allowed == SwipeDirection::Both) return true;
    const bool rightIsEnd = layout != Qt::RightToLeft;
    // StartToEnd goes rightwards when the end is on the right, EndToStart when it is on the left,
    // so right to left swaps them.
    return (allowed == SwipeDirection::StartToEnd) == rightIsEnd;
}
} // namespace

qreal swipeOffset(qreal dx, SwipeDirection allowed, Qt::LayoutDirection layout)
{
    if (dx == 0) return 0;
    if (allowed == SwipeDirection::Both) return dx;
    return (dx > 0) == rightwardAllowed(allowed, layout) ? dx : 0;
}

bool swipeDismisses(qreal dx, qreal width, SwipeDirection allowed, Qt::LayoutDirection layout, qreal threshold)
{
    if (width <= 0) return false;
    const qreal offset = swipeOffset(dx, allowed, layout);
    // The test for 0 matters with a threshold of 0, where a drag in a forbidden direction would
    // otherwise pass. At 0.4, a 300 px row needs 120 px.
    return offset != 0 && qAbs(offset) >= threshold * width;
}

SwipeToDismissRow::SwipeToDismissRow(QWidget* content, QWidget* background, SwipeDirection direction, QWidget* parent)
    : QWidget(parent), m_content(content), m_background(background), m_direction(direction)
{
    // The background may be null, the content may not. Hiding it explicitly keeps it from
    // appearing when the row is shown.
    if (m_background) {
        m_background->setParent(this);
        m_background->hide();
    }
    m_content->setParent(this);
    m_content->raise();
}

QSize SwipeToDismissRow::sizeHint() const { return m_content->sizeHint(); }
QSize SwipeToDismissRow::minimumSizeHint() const { return m_content->minimumSizeHint(); }
bool SwipeToDismissRow::hasHeightForWidth() const { return m_content->hasHeightForWidth(); }
int SwipeToDismissRow::heightForWidth(int width) const { return m_content->heightForWidth(width); }

void SwipeToDismissRow::resizeEvent(QResizeEvent*)
{
    if (m_background) m_background->setGeometry(rect());
    // A resize keeps the current offset, so a row in mid-drag does not jump back.
    m_content->setGeometry(qRound(m_offset), 0, width(), height());
}

void SwipeToDismissRow::setOffset(qreal offset)
{
    m_offset = offset;
    m_content->move(qRound(offset), 0);
    if (m_background) m_background->setVisible(offset != 0);
}

void SwipeToDismissRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_dismissed) return QWidget::mousePressEvent(event);
    // Stopping midway does not emit finished, so the return ends here with m_offset as it stands.
    if (m_animation) m_animation->stop();
    m_pressed = true;
    m_dragging = false;
    // Measured from where the content would be at rest: caught at offset 40 with a press at 100,
    // this is 60, and the drag goes on from 40.
    m_pressX = event->position().x() - m_offset;
    event->accept();
}

void SwipeToDismissRow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed) return QWidget::mouseMoveEvent(event);
    const qreal dx = event->position().x() - m_pressX;
    if (!m_dragging && qAbs(dx) < QApplication::startDragDistance()) return;
    m_dragging = true;
    setOffset(swipeOffset(dx, m_direction, layoutDirection()));
    event->accept();
}

void SwipeToDismissRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed) return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    event->accept();
    if (!m_dragging) return;
    m_dragging = false;
    const qreal dx = event->position().x() - m_pressX;
    if (swipeDismisses(dx, width(), m_direction, layoutDirection(), m_threshold)) {
        settle(m_offset < 0 ? -width() : width(), true);
    } else {
        settle(0, false);
    }
}

void SwipeToDismissRow::settle(qreal target, bool dismissing)
{
    // Set before the slide, so that presses during it are ignored and cannot stop the animation
    // that leads to the callback.
    if (dismissing) m_dismissed = true;
    auto finish = [this, target, dismissing] {
        setOffset(target);
        // Last, because the owner may remove the row in it. With reduced motion this still runs
        // inside mouseReleaseEvent.
        if (dismissing && m_onDismissed) m_onDismissed();
    };
    if (Motion::reduced()) {
        finish();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(m_offset);
    animation->setEndValue(target);
    animation->setDuration(kSettleMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toReal()); });
    connect(animation, &QVariantAnimation::finished, this, finish);
    // The animation deletes itself when it stops, and the QPointer then reads null for the next
    // press.
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

#include "widgets/cc_common.h"

#include "platform/motion.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace {
struct UnitRange {
    char16_t from, to;
};
// The right-to-left blocks, compared unit by unit (every block lies in the BMP, so a surrogate never
// matches). U+FEFF closes the last block, so the byte-order mark counts as right to left.
constexpr UnitRange _rtlChars[] = {
    {0x0590, 0x05FF},  // Hebrew
    {0x0600, 0x06FF},  // Arabic
    {0x0750, 0x077F},  // Arabic Supplement
    {0x08A0, 0x08FF},  // Arabic Extended-A
    {0xFB50, 0xFDFF},  // Arabic Presentation Forms-A
    {0xFE70, 0xFEFF},  // Arabic Presentation Forms-B
};
} // namespace

bool ccIsRtl(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x0590) continue;
        for (const UnitRange& r : _rtlChars)
            if (u >= r.from && u <= r.to) return true;
    }
    return false;
}

Qt::LayoutDirection ccDirOf(const QString& text) { return ccIsRtl(text) ? Qt::RightToLeft : Qt::LeftToRight; }

bool ccReduceMotion(const QWidget* context)
{
    Q_UNUSED(context);
    return Motion::reduced();
}

QWidget* ccEntrance(const QWidget* context, QWidget* child, int index)
{
    if (!child || ccReduceMotion(context)) return child;
    child->setGraphicsEffect(new EntranceEffect(child, index));
    return child;
}

EntranceEffect::Frame EntranceEffect::frameAt(int elapsedMs, int index)
{
    const int t = elapsedMs - qBound(0, index, kStaggerCap) * kStaggerMs;
    if (t <= 0) return {0, kRise};
    if (t >= kDurationMs) return {1, 0};
    const qreal progress = qreal(t) / kDurationMs;
    return {progress, kRise * (1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress))};
}

EntranceEffect::EntranceEffect(QWidget* target, int index) : QGraphicsEffect(target), m_target(target), m_index(qBound(0, index, kStaggerCap))
{
    target->installEventFilter(this);
    if (target->isVisible()) QTimer::singleShot(0, this, &EntranceEffect::start);
}

bool EntranceEffect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target && event->type() == QEvent::Show && !m_started) start();
    return QGraphicsEffect::eventFilter(watched, event);
}

void EntranceEffect::start()
{
    if (m_started) return;
    m_started = true;
    if (ccReduceMotion(m_target)) {
        finish();
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0);
    m_animation->setEndValue(delayMs() + kDurationMs);
    m_animation->setDuration(delayMs() + kDurationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_frame = frameAt(v.toInt(), m_index);
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &EntranceEffect::finish);
    m_animation->start();
}

void EntranceEffect::finish()
{
    m_frame = {1, 0};
    update();
    // Removing the effect deletes it: do it once this call has returned.
    QTimer::singleShot(0, m_target, [target = m_target, self = QPointer<EntranceEffect>(this)] {
        if (target && self && target->graphicsEffect() == self) target->setGraphicsEffect(nullptr);
    });
}

QRectF EntranceEffect::boundingRectFor(const QRectF& rect) const { return rect.adjusted(0, 0, 0, kRise); }

void EntranceEffect::draw(QPainter* painter)
{
    if (m_frame.opacity <= 0) return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->save();
    painter->setOpacity(m_frame.opacity);
    painter->drawPixmap(QPointF(offset) + QPointF(0, m_frame.offset), pixmap);
    painter->restore();
}

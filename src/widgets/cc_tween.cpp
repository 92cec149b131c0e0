/*
 * Runs a number to a target through a QVariantAnimation, and keeps a row of such numbers for a
 * selection. Animation ticks and jumps alike end in set(), which stores the value and emits
 * changed(); settled() follows when a run reaches its end or is skipped. A tween that waits for a
 * widget needs startWhenShown() before aim(), and eventFilter() then starts the run.
 */
#include "widgets/cc_tween.h"

#include "platform/motion.h"
#include "widgets/cc_common.h"

#include <QEvent>
#include <QVariantAnimation>
#include <QWidget>

CCTween::CCTween(qreal value, int durationMs, const QEasingCurve& curve, QObject* parent)
    : QObject(parent), m_value(value), m_target(value), m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { set(v.toReal()); });
    connect(m_animation, &QVariantAnimation::finished, this, &CCTween::settled);
    connect(&Motion::instance(), &Motion::reducedChanged, this, [this](bool reduced) {
        // The running check leaves alone a tween that still waits for its widget, so its first run
        // is kept.
        if (reduced && isRunning()) jumpTo(m_target);
    });
}

bool CCTween::isRunning() const { return m_animation->state() == QAbstractAnimation::Running; }

void CCTween::animateTo(qreal target)
{
    m_target = target;
    // Stopping before the end emits no finished(), so an interrupted run does not report settled()
    // for the target it dropped.
    m_animation->stop();
    if (ccReduceMotion(qobject_cast<const QWidget*>(parent())) || m_animation->duration() <= 0 || target == m_value) {
        set(target);
        emit settled();
        return;
    }
    // Starting from the value shown avoids a leap: at 0.4 on the way to 1, animateTo(0) runs from
    // 0.4 to 0 over the full duration.
    m_animation->setStartValue(m_value);
    m_animation->setEndValue(target);
    m_animation->start();
}

void CCTween::jumpTo(qreal value)
{
    m_animation->stop();
    m_target = value;
    set(value);
    emit settled();
}

void CCTween::startWhenShown(QWidget* widget)
{
    m_waitingFor = widget;
    widget->installEventFilter(this);
}

void CCTween::aim(qreal target)
{
    if (m_waitingFor) m_target = target;
    else animateTo(target);
}

bool CCTween::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_waitingFor && event->type() == QEvent::Show) {
        // Cleared before the run starts: animateTo() may emit at once, and a slot that calls aim()
        // must then get a run, not just a stored target.
        m_waitingFor->removeEventFilter(this);
        m_waitingFor = nullptr;
        animateTo(m_target);
    }
    return QObject::eventFilter(watched, event);
}

void CCTween::set(qreal value)
{
    if (value == m_value) return;
    m_value = value;
    emit changed();
}

QEasingCurve CCTween::easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QEasingCurve CCTween::easeOutCubic() { return QEasingCurve(QEasingCurve::OutCubic); }

QEasingCurve CCTween::easeInOutCubic() { return QEasingCurve(QEasingCurve::InOutCubic); }

QEasingCurve CCTween::easeOutBack() { return QEasingCurve(QEasingCurve::OutBack); }

CCSelectionTweens::CCSelectionTweens(int durationMs, const QEasingCurve& curve, QObject* parent)
    : QObject(parent), m_durationMs(durationMs), m_curve(curve)
{
}

void CCSelectionTweens::sync(int count, int selected)
{
    while (m_tweens.size() > count) delete m_tweens.takeLast();
    while (m_tweens.size() < count) {
        const qreal resting = m_tweens.size() == selected ? 1 : 0;
        // Parented to the owner of the row, so reduced motion is asked of the control.
        auto* tween = new CCTween(resting, m_durationMs, m_curve, parent());
        connect(tween, &CCTween::changed, this, &CCSelectionTweens::changed);
        m_tweens.append(tween);
    }
    // When the selection moves from 0 to 2 among 3 entries, the first runs from 1 to 0 and the
    // last from 0 to 1; the middle one already equals its target.
    for (int i = 0; i < count; ++i) m_tweens[i]->animateTo(i == selected ? 1 : 0);
}

qreal CCSelectionTweens::value(int index) const
{
    return index >= 0 && index < m_tweens.size() ? m_tweens[index]->value() : 0;
}

QList<qreal> CCSelectionTweens::values() const
{
    QList<qreal> out;
    for (const CCTween* t : m_tweens) out.append(t->value());
    return out;
}

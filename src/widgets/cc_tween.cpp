#include "widgets/cc_tween.h"

#include "platform/motion.h"

#include <QVariantAnimation>

CCTween::CCTween(qreal value, int durationMs, const QEasingCurve& curve, QObject* parent)
    : QObject(parent), m_value(value), m_target(value), m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { set(v.toReal()); });
    connect(&Motion::instance(), &Motion::reducedChanged, this, [this](bool reduced) {
        if (reduced && isRunning()) jumpTo(m_target);
    });
}

bool CCTween::isRunning() const { return m_animation->state() == QAbstractAnimation::Running; }

void CCTween::animateTo(qreal target)
{
    m_target = target;
    m_animation->stop();
    if (Motion::reduced() || m_animation->duration() <= 0 || target == m_value) {
        set(target);
        return;
    }
    m_animation->setStartValue(m_value);
    m_animation->setEndValue(target);
    m_animation->start();
}

void CCTween::jumpTo(qreal value)
{
    m_animation->stop();
    m_target = value;
    set(value);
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

#pragma once
// The implicit animation of the design-system controls: a value that runs from what is shown to a
// new target whenever a control is given new values. Under reduced motion it jumps to the target
// (and a running one finishes at once when the setting is switched on).
#include <QEasingCurve>
#include <QObject>

#include <QList>

class QVariantAnimation;
class QWidget;

class CCTween : public QObject {
    Q_OBJECT
public:
    CCTween(qreal value, int durationMs, const QEasingCurve& curve, QObject* parent = nullptr);

    qreal value() const { return m_value; }
    qreal target() const { return m_target; }
    bool isRunning() const;

    // Runs from the value shown to `target` over the duration; at once under reduced motion.
    void animateTo(qreal target);
    void jumpTo(qreal value);

    // For figures that run in when first shown: aim() only keeps its target until `widget` has been
    // shown the first time, then runs to it; afterwards it runs at once like animateTo().
    void startWhenShown(QWidget* widget);
    void aim(qreal target);

    // The curves the controls use.
    static QEasingCurve easeOut();         // the standard ease-out (cubic Bezier 0.25, 0.1, 0.25, 1)
    static QEasingCurve easeOutCubic();
    static QEasingCurve easeInOutCubic();
    static QEasingCurve easeOutBack();     // with a slight overshoot

signals:
    void changed();
    // The value rests at its target (the run ended, or it jumped there).
    void settled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set(qreal value);

    QWidget* m_waitingFor = nullptr;
    qreal m_value;
    qreal m_target;
    QVariantAnimation* m_animation;
};

// One tween per entry of a row of choices (segments, tabs): 1 for the selected entry, 0 for the
// others, each running when the selection moves.
class CCSelectionTweens : public QObject {
    Q_OBJECT
public:
    CCSelectionTweens(int durationMs, const QEasingCurve& curve, QObject* parent = nullptr);

    // For `count` entries with `selected` chosen (none when out of range). New entries start at
    // their resting value; the others run from where they stand.
    void sync(int count, int selected);
    qreal value(int index) const;
    QList<qreal> values() const;

signals:
    void changed();

private:
    int m_durationMs;
    QEasingCurve m_curve;
    QList<CCTween*> m_tweens;
};

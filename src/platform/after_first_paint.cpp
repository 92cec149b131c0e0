/*
 * Runs work at, or just after, the first paint event any widget gets. An application-wide event
 * filter catches that paint and hands over the widget; the deferred form builds on it, adding a
 * turn's delay and an optional time limit. Both helpers belong to the application object, which
 * must exist first, and delete themselves after use.
 */
#include "platform/after_first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
class FirstPaintFilter : public QObject {
public:
    explicit FirstPaintFilter(std::function<void(QWidget*)> run)
        : QObject(QCoreApplication::instance()), m_run(std::move(run))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        // Taken off before the callback, so that a paint set off by m_run cannot call it a second
        // time.
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
        m_run(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget*)> m_run;
};

class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QObject* context, std::function<void()> run, int latestMs)
        : QObject(QCoreApplication::instance()), m_context(context), m_run(std::move(run))
    {
        // Called on the next turn, once the paint under way has ended.
        cc::atFirstPaint([self = QPointer(this)](QWidget*) {
            // The time limit may already have run the work and deleted this object when the first
            // paint comes.
            if (self) QTimer::singleShot(0, self, [self] { self->fire(); });
        });
        if (latestMs >= 0) QTimer::singleShot(latestMs, this, [this] { fire(); });
    }

private:
    void fire()
    {
        // The paint and the time limit can both get here before deleteLater() takes effect.
        if (m_fired) return;
        m_fired = true;
        if (m_context) m_run();
        deleteLater();
    }

    QPointer<QObject> m_context;
    std::function<void()> m_run;
    bool m_fired = false;
};
} // namespace

void cc::atFirstPaint(std::function<void(QWidget*)> run)
{
    new FirstPaintFilter(std::move(run));
}

void cc::afterFirstPaint(QObject* context, std::function<void()> run, int latestMs)
{
    new AfterFirstPaint(context, std::move(run), latestMs);
}

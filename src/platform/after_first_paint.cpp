#include "platform/after_first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QObject* context, std::function<void()> run, int latestMs)
        : QObject(QCoreApplication::instance()), m_context(context), m_run(std::move(run))
    {
        QCoreApplication::instance()->installEventFilter(this);
        if (latestMs >= 0) QTimer::singleShot(latestMs, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Called on the next turn, once the paint under way has ended.
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { fire(); });
        }
        return false;
    }

private:
    void fire()
    {
        if (m_fired) return;
        m_fired = true;
        QCoreApplication::instance()->removeEventFilter(this);
        if (m_context) m_run();
        deleteLater();
    }

    QPointer<QObject> m_context;
    std::function<void()> m_run;
    bool m_fired = false;
};
} // namespace

void cc::afterFirstPaint(QObject* context, std::function<void()> run, int latestMs)
{
    new FirstPaintWatch(context, std::move(run), latestMs);
}

#include "platform/first_paint_probe.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

class Probe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->isVisible()) {
            m_seen = true;
            // Reported once the paint that is under way has ended.
            QTimer::singleShot(0, qApp, [] {
                std::printf("first-paint rss-kib=%ld\n", residentKiB());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

}  // namespace

void FirstPaintProbe::installIfAsked(QApplication& app)
{
    if (qEnvironmentVariableIsEmpty("MORVIK_REPORT_FIRST_PAINT")) return;
    app.installEventFilter(new Probe(&app));
}

#include "platform/first_paint_probe.h"

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <cstdio>

#include <unistd.h>

namespace {

// A figure of /proc/self/status in KiB: "VmRSS" (resident now) or "VmHWM" (the most resident so far).
long statusKiB(const QByteArray& status, const char* field)
{
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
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
            // Reported once the paint that is under way has ended, ahead of whatever the console
            // queued to run after its first paint (a posted event of high priority goes first).
            QCoreApplication::postEvent(this, new QEvent(kReport), Qt::HighEventPriority);
        }
        return false;
    }
    bool event(QEvent* event) override
    {
        if (event->type() != kReport) return QObject::event(event);
        QFile file(QStringLiteral("/proc/self/status"));
        const QByteArray status = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        std::printf("first-paint rss-kib=%ld hwm-kib=%ld\n", statusKiB(status, "VmRSS"), statusKiB(status, "VmHWM"));
        std::fflush(stdout);
        if (qgetenv("MORVIK_REPORT_FIRST_PAINT") == "hold") {
            // Kept exactly as it is at its first paint (nothing else runs) for a look from outside.
            char buffer[256];
            while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
            }
        }
        QCoreApplication::exit(0);
        return true;
    }

private:
    static constexpr QEvent::Type kReport = QEvent::Type(QEvent::User + 1);
    bool m_seen = false;
};

}  // namespace

void FirstPaintProbe::installIfAsked(QApplication& app)
{
    if (qEnvironmentVariableIsEmpty("MORVIK_REPORT_FIRST_PAINT")) return;
    app.installEventFilter(new Probe(&app));
}

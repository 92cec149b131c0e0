#include "platform/first_paint_probe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include <sys/resource.h>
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

QByteArray ownStatus()
{
    QFile file(QStringLiteral("/proc/self/status"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The processor time of the whole process so far, its threads included.
long cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
}

// A paint of an item view's viewport while the view's first row has a text: rows on screen, not a
// loading state or an empty list.
bool paintsRows(QObject* watched)
{
    auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
    if (!view || view->viewport() != watched || !view->model() || view->model()->rowCount() == 0) return false;
    return !view->model()->index(0, 0).data(Qt::DisplayRole).toString().isEmpty();
}

// How long after the rows' paint the settled memory is read.
constexpr int kSettleMs = 3000;

class Probe : public QObject {
public:
    explicit Probe(QObject* parent, bool rows) : QObject(parent), m_rows(rows) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->isVisible() && (!m_rows || paintsRows(watched))) {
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
        const QByteArray status = ownStatus();
        std::printf("first-paint rss-kib=%ld hwm-kib=%ld cpu-ms=%ld\n", statusKiB(status, "VmRSS"),
                    statusKiB(status, "VmHWM"), cpuMs());
        std::fflush(stdout);
        if (m_rows) {
            QTimer::singleShot(kSettleMs, this, [] {
                std::printf("settled rss-kib=%ld\n", statusKiB(ownStatus(), "VmRSS"));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
            return true;
        }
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
    bool m_rows = false;
    bool m_seen = false;
};

}  // namespace

void FirstPaintProbe::installIfAsked(QApplication& app)
{
    if (qEnvironmentVariableIsEmpty("MORVIK_REPORT_FIRST_PAINT")) return;
    app.installEventFilter(new Probe(&app, qgetenv("MORVIK_REPORT_FIRST_PAINT") == "rows"));
}

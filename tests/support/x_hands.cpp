#include "support/x_hands.h"

#include "support/await.h"

#include <QApplication>
#include <QProcess>
#include <QWidget>
#include <QWindow>

namespace xhands {

namespace {

QStringList at(const QWidget* widget, QPoint point)
{
    const QPoint global = widget->mapToGlobal(point);
    return {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
            QString::number(global.y())};
}

// The X server has the input; the events reach the window's queue once Qt reads them. Letting the
// loop run once keeps the order of what a test does next.
void settle()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(10000)) return false;
    if (!process.waitForFinished(testutil::scaledBound(20000))) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    settle();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool showWindow(QWidget* window, int timeoutMs)
{
    window->move(0, 0);
    window->show();
    window->raise();
    window->activateWindow();
    QWindow* handle = window->windowHandle();
    if (!handle) return false;
    return testutil::waitFor([&] { return handle->isExposed(); }, timeoutMs) &&
           testutil::waitFor([&] {
               if (QApplication::activeWindow() != window) {
                   window->activateWindow();
                   handle->requestActivate();
               }
               return QApplication::activeWindow() == window;
           }, timeoutMs);
}

bool moveTo(const QWidget* widget, QPoint point)
{
    return xdotool(at(widget, point));
}

bool click(const QWidget* widget, QPoint point, int button)
{
    return xdotool(at(widget, point) + QStringList{QStringLiteral("click"), QString::number(button)});
}

bool middleClick(const QWidget* widget, QPoint point)
{
    return click(widget, point, 2);
}

bool wheel(const QWidget* widget, QPoint point, int notches)
{
    if (notches == 0) return moveTo(widget, point);
    // X buttons 4 and 5 are the wheel turned away from and towards the operator.
    const QString button = notches > 0 ? QStringLiteral("4") : QStringLiteral("5");
    return xdotool(at(widget, point) + QStringList{QStringLiteral("click"), QStringLiteral("--repeat"),
                                                   QString::number(std::abs(notches)), QStringLiteral("--delay"),
                                                   QStringLiteral("30"), button});
}

bool drag(const QWidget* fromWidget, QPoint from, const QWidget* toWidget, QPoint to)
{
    if (!xdotool(at(fromWidget, from) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")})) return false;
    const QPoint start = fromWidget->mapToGlobal(from);
    const QPoint end = toWidget->mapToGlobal(to);
    // A few steps on the way, as a hand moves: a view that only looks at the last position still works.
    for (int step = 1; step <= 4; ++step) {
        const QPoint p = start + (end - start) * step / 4;
        if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
                      QString::number(p.y())})) {
            xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
            return false;
        }
    }
    return xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

bool key(const QString& keys)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

bool type(const QString& text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

} // namespace xhands

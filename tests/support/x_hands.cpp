#include "support/x_hands.h"

#include "support/await.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

namespace xhands {

namespace {

QStringList at(const QWidget* widget, QPoint point)
{
    const QPoint global = widget->mapToGlobal(point);
    // xdotool's --sync waits for the pointer to move: where it already is, it would wait for its
    // own time-out.
    if (QCursor::pos() == global) return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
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

QImage picture(const QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen) return {};
    return screen->grabWindow(window->winId()).toImage();
}

ClipboardOwner::Formats plainText(const QString& text)
{
    return {{QStringLiteral("text/plain"), text.toUtf8()}};
}

bool ClipboardOwner::own(const Formats& formats, bool primary, int timeoutMs)
{
    stop();
    // The formats go through a file: a selection of 100 KB is more than a command line takes.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/x-clipboard-XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open()) return false;
    m_file = file.fileName();
    {
        QDataStream out(&file);
        out << primary << formats;
    }
    file.close();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kClipboardOwnerArgument), m_file});
    if (!m_process.waitForStarted(testutil::scaledBound(10000))) return false;
    // The child says so once the X server has made it the owner.
    QByteArray said;
    const bool owned = testutil::waitFor([&] {
        said += m_process.readAllStandardOutput();
        return said.contains("owned\n") || m_process.state() == QProcess::NotRunning;
    }, timeoutMs) && said.contains("owned\n");
    if (!owned) stop();
    return owned;
}

void ClipboardOwner::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();  // its cue to end
        if (!m_process.waitForFinished(testutil::scaledBound(5000))) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    if (!m_file.isEmpty()) QFile::remove(std::exchange(m_file, QString()));
    // The selection went with the owner's window; the console hears of it on its next turn.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int runClipboardOwner(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) return 2;
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) return 2;
    bool primary = false;
    ClipboardOwner::Formats formats;
    {
        QDataStream in(&file);
        in >> primary >> formats;
    }
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : formats) data->setData(type, bytes);
    const QClipboard::Mode mode = primary ? QClipboard::Selection : QClipboard::Clipboard;
    QGuiApplication::clipboard()->setMimeData(data, mode);
    const auto owns = [mode] {
        QClipboard* c = QGuiApplication::clipboard();
        return mode == QClipboard::Selection ? c->ownsSelection() : c->ownsClipboard();
    };
    if (!testutil::waitFor(owns, 10000)) return 3;
    std::fputs("owned\n", stdout);
    std::fflush(stdout);
    // Serves the selection until the test closes its end of the pipe.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
    });
    return app.exec();
}

} // namespace xhands

#include "platform/page_opener.h"

#include "platform/console_process.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QWidget>

namespace {
PageOpener* g_override = nullptr;

// The console's one viewer, and whom its failure is told to.
struct Viewer {
    QPointer<QProcess> process;
    QPointer<QWidget> over;
    std::function<void(ViewerFailure)> failed;
};

Viewer& viewer()
{
    static Viewer v;
    return v;
}

constexpr char kCloseAsked[] = "ccCloseAsked";

void reportFailure(QProcess* process, ViewerFailure failure)
{
    Viewer& v = viewer();
    if (v.process != process || process->property(kCloseAsked).toBool()) return;
    const auto failed = std::exchange(v.failed, {});
    if (failed && v.over) failed(failure);
}

// What the viewer reads on its standard input, one line a page.
QByteArray pageLine(const ViewerPage& page, QWidget* over)
{
    QJsonObject line{{"url", page.url.toString(QUrl::FullyEncoded)},
                     {"title", page.title},
                     {"color", page.color.name(QColor::HexArgb)}};
    if (QWidget* window = over ? over->window() : nullptr) {
        // Where the console's window is, so that the viewer covers it; and, on X, which window it
        // belongs to, so that the window manager keeps it above the console.
        const QRect at = window->geometry();
        line.insert("geometry", QJsonArray{at.x(), at.y(), at.width(), at.height()});
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            line.insert("over", QString::number(quint64(window->winId())));
    }
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

QProcess* makeViewer()
{
    auto* process = new QProcess(QCoreApplication::instance());
    // Its messages go where the console's go.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            reportFailure(process, ViewerFailure::NotStarted);
            process->deleteLater();
        }
    });
    QObject::connect(process, &QProcess::finished, process, [process](int code, QProcess::ExitStatus status) {
        if (status == QProcess::CrashExit || code != 0) reportFailure(process, ViewerFailure::Ended);
        process->deleteLater();
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process,
                     [] { SystemPageOpener::closeViewer(); });
    return process;
}
} // namespace

bool PageOpener::isWebAddress(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool PageOpener::openInBrowser(const QUrl& url)
{
    if (!isWebAddress(url)) return false;
    return launchBrowser(url);
}

PageOpener& PageOpener::instance()
{
    if (g_override) return *g_override;
    static SystemPageOpener system;
    return system;
}

void PageOpener::setInstance(PageOpener* opener) { g_override = opener; }

bool SystemPageOpener::launchBrowser(const QUrl& url) { return QDesktopServices::openUrl(url); }

void SystemPageOpener::openInViewer(const ViewerPage& page, QWidget* over, std::function<void(ViewerFailure)> failed)
{
    Viewer& v = viewer();
    v.over = over;
    v.failed = std::move(failed);
    if (!v.process || v.process->state() == QProcess::NotRunning || v.process->property(kCloseAsked).toBool()) {
        // Known as the viewer before it starts: a start that fails at once reports on it.
        v.process = makeViewer();
        ConsoleProcess::start(v.process, kViewerArgument, {QStringLiteral("-platform"), QGuiApplication::platformName()});
    }
    // Kept until the process has started, when it is not yet.
    if (v.process && v.process->state() != QProcess::NotRunning) v.process->write(pageLine(page, over));
}

qint64 SystemPageOpener::viewerProcessId()
{
    const Viewer& v = viewer();
    return v.process && v.process->state() == QProcess::Running ? v.process->processId() : 0;
}

void SystemPageOpener::closeViewer()
{
    QProcess* process = viewer().process;
    if (!process || process->state() == QProcess::NotRunning) return;
    process->setProperty(kCloseAsked, true);
    // The end of its input is the viewer's sign to close.
    process->closeWriteChannel();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
}

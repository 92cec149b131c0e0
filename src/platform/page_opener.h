#pragma once
// Opens web pages: in the system browser, or in the console's page viewer. Screens ask
// PageOpener::instance(); tests install a fake. Only http and https addresses with a host are handed
// to the browser: nothing else (a file, a script, another program's scheme) goes to the desktop.
#include <QColor>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// A page for the page viewer: its address, the title above it and the colour of its loading bar.
struct ViewerPage {
    QUrl url;
    QString title;
    QColor color;
    bool operator==(const ViewerPage&) const = default;
};

// Why the page viewer is not showing the page it was asked for.
enum class ViewerFailure {
    NotStarted,  // its process could not be started
    Ended,       // its process ended in failure (an error or a crash), and the page with it
};

class PageOpener {
public:
    virtual ~PageOpener() = default;

    // Opens the address in the system browser; false when it is refused or the desktop failed.
    bool openInBrowser(const QUrl& url);
    static bool isWebAddress(const QUrl& url);

    // Shows the page in the page viewer, a window of its own over `over`'s window. A viewer already
    // open shows this page and comes to the front. `failed` is called when the viewer cannot show
    // the page or ends in failure, never once `over` is gone.
    virtual void openInViewer(const ViewerPage& page, QWidget* over, std::function<void(ViewerFailure)> failed) = 0;

    // The process-wide opener: the desktop's unless a test installed another.
    static PageOpener& instance();
    // Installs an opener (not owned); nullptr restores the desktop's.
    static void setInstance(PageOpener* opener);

protected:
    // Hands an address that passed the check to the browser.
    virtual bool launchBrowser(const QUrl& url) = 0;
};

// The desktop's default browser (QDesktopServices), and the page viewer in a process of its own: this
// executable started with kViewerArgument (ConsoleProcess; PageViewerProcess on that side). The web engine needs the
// graphics stack loaded before the application object exists, which costs every start dearly; so
// only a run that opens a page pays for it, in the viewer's process. The viewer is given the page and
// where to show it on its standard input, and nothing else of the console (no login, no token); it
// ends when its window closes or the console goes.
class SystemPageOpener final : public PageOpener {
public:
    static inline const char kViewerArgument[] = "--page-viewer";

    void openInViewer(const ViewerPage& page, QWidget* over, std::function<void(ViewerFailure)> failed) override;

    // The viewer's process id while it runs, else 0.
    static qint64 viewerProcessId();
    // Asks the viewer to end (its window closes) and waits for it, a few seconds at most. An end
    // asked for is no failure.
    static void closeViewer();

protected:
    bool launchBrowser(const QUrl& url) override;
};

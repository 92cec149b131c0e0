#pragma once
// The page viewer's own process (started by SystemPageOpener): the console's executable, started with
// SystemPageOpener::kViewerArgument first, shows the in-app page viewer (CustomWebView) in a window of
// its own. It reads the pages to show on its standard input, one JSON object a line: "url", "title",
// "color" and, to cover the console's window, "geometry" ([x, y, width, height]) and, on X, "over"
// (that window's id). It ends when its window closes or its input ends (the console closed it or is
// gone); with status 2 when the first line is not a page.
#include <QObject>
#include <QPointer>

class CustomWebView;
class QWindow;

// The viewer's window and the page it shows.
class PageViewerWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PageViewerWindow() override;

    // Shows the page a line describes, in a new view when it is not the page already shown, and
    // brings the window to the front. False, and nothing changed, for a line that is not a page.
    bool show(const QByteArray& line);
    // The shown view; none before the first page and once the window closed.
    CustomWebView* view() const;

signals:
    // The window closed (its back arrow, or the window manager's close).
    void closed();

private:
    QPointer<CustomWebView> m_view;
    QPointer<QWindow> m_over;
};

namespace PageViewerProcess {
// The viewer's whole run, in place of the console's; gives the exit status.
int run(int argc, char** argv);
}

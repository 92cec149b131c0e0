// The web engine's side of the page viewer, built as the module libcc_webengine.so (not part of the
// console's library) and loaded only when a viewer opens.
#include "pages/v2/custom_webview_engine.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

using MayNavigate = std::function<bool(const QUrl&, WebNavigation, bool)>;

// The page follows links only where the viewer allows; a page that opens a new window gets it in
// this one view, when the viewer allows its address.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(MayNavigate mayNavigate, QObject* parent) : QWebEnginePage(parent), m_mayNavigate(std::move(mayNavigate)) {}

    bool mayNavigate(const QUrl& url, WebNavigation kind, bool mainFrame) const
    {
        return m_mayNavigate && m_mayNavigate(url, kind, mainFrame);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        return mayNavigate(url, type == NavigationTypeLinkClicked ? WebNavigation::Link : WebNavigation::Other, isMainFrame);
    }
    QWebEnginePage* createWindow(WebWindowType) override;

private:
    MayNavigate m_mayNavigate;
};

// A new window's address is known only once the window navigates: this page, never shown, takes that
// first navigation, hands it to the page that asked for the window, and goes.
class WindowCatcher : public QWebEnginePage {
public:
    explicit WindowCatcher(GuardedPage* opener) : QWebEnginePage(opener->profile(), opener), m_opener(opener) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || m_done) return false;
        m_done = true;
        deleteLater();
        if (m_opener->mayNavigate(url, WebNavigation::Window, true)) m_opener->load(url);
        return false;
    }

private:
    GuardedPage* m_opener;
    bool m_done = false;
};

QWebEnginePage* GuardedPage::createWindow(WebWindowType) { return new WindowCatcher(this); }

class EnginePage : public WebPage {
public:
    EnginePage(QWidget* parent, WebPageCalls calls) : m_view(new QWebEngineView(parent)), m_calls(std::move(calls))
    {
        m_page = new GuardedPage(m_calls.mayNavigate, m_view);
        // No local files reach a web page, whatever it asks.
        m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        m_view->setPage(m_page);
        QObject::connect(m_page, &QWebEnginePage::loadStarted, m_view, [this] { if (m_calls.started) m_calls.started(); });
        QObject::connect(m_page, &QWebEnginePage::loadProgress, m_view,
                         [this](int p) { if (m_calls.progress) m_calls.progress(p); });
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_view,
                         [this](bool ok) { if (m_calls.finished) m_calls.finished(ok); });
        QObject::connect(m_page, &QWebEnginePage::urlChanged, m_view,
                         [this](const QUrl& url) { if (m_calls.urlChanged) m_calls.urlChanged(url); });
    }
    // The viewer goes first: nothing the page reports afterwards reaches it.
    ~EnginePage() override { QObject::disconnect(m_page, nullptr, m_view, nullptr); }

    QWidget* widget() const override { return m_view; }
    void load(const QUrl& url) override { m_view->load(url); }
    void reload() override { m_view->reload(); }
    QUrl url() const override { return m_view->url(); }
    QString title() const override { return m_view->title(); }

private:
    QWebEngineView* m_view;
    GuardedPage* m_page = nullptr;
    WebPageCalls m_calls;
};

}  // namespace

extern "C" Q_DECL_EXPORT WebPage* cc_create_web_page(QWidget* parent, WebPageCalls calls)
{
    return new EnginePage(parent, std::move(calls));
}

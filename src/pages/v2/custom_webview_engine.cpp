// The web engine's side of the page viewer, built as the module libcc_webengine.so (not part of the
// console's library) and loaded only when a viewer opens.
#include "pages/v2/custom_webview_engine.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The page follows links only where the viewer allows; pages that open new windows stay in this
// one view.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(std::function<bool(const QUrl&)> mayNavigate, QObject* parent)
        : QWebEnginePage(parent), m_mayNavigate(std::move(mayNavigate))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return m_mayNavigate && m_mayNavigate(url);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
    std::function<bool(const QUrl&)> m_mayNavigate;
};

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

// The web engine's side of the page viewer, built as the module libcc_webengine.so (not part of the
// console's library) and loaded only when a viewer opens.
#include "pages/v2/custom_webview_engine.h"

#include <QChildEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

using MayNavigate = std::function<bool(const QUrl&, WebNavigation)>;

// How long after the operator's input a navigation may still be its answer: the page's renderer
// answers a click in its own time, well within this on any machine.
constexpr qint64 kAnswerMs = 5000;

// The operator's hand on the page: a click or an Enter that reached the view, as the window system
// delivered it. The page's scripts can click and open windows too, but never reach the view's widgets.
// Each input answers one navigation at most.
class OperatorInput : public QObject {
public:
    explicit OperatorInput(QWidget* view) : QObject(view)
    {
        // The page draws into a child of the view, which the engine replaces when its renderer does.
        view->installEventFilter(this);
        for (QWidget* child : view->findChildren<QWidget*>()) child->installEventFilter(this);
    }

    // Whether an input of the operator is still unanswered; it is answered by this navigation.
    bool take()
    {
        const bool acted = m_since.isValid() && m_since.elapsed() <= kAnswerMs;
        m_since.invalidate();
        return acted;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType() && watched == parent())
                child->installEventFilter(this);
            break;
        case QEvent::MouseButtonRelease:
            m_since.start();
            break;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space))
                m_since.start();
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QElapsedTimer m_since;  // invalid while no input waits for its answer
};

// The page follows links only where the viewer allows, and a new window only as far as the viewer
// allows its address, in this one view; no other window is ever made.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(MayNavigate allow, OperatorInput* input, QObject* parent)
        : QWebEnginePage(parent), m_mayNavigate(std::move(allow)), m_input(input)
    {
        // With no page of its own for the window (createWindow gives none), the engine asks here, with
        // the window's address and whether a user's gesture opened it; unanswered, the window is dropped.
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
            const QUrl url = request.requestedUrl();
            const bool byOperator = request.isUserInitiated() && m_input->take();
            if (mayNavigate(url, byOperator ? WebNavigation::Window : WebNavigation::Other)) load(url);
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override
    {
        // A script's a.click() and its change of address both come as a link clicked: only one that
        // answers the operator's input is the operator's.
        const bool byOperator = type == NavigationTypeLinkClicked && m_input->take();
        return mayNavigate(url, byOperator ? WebNavigation::Link : WebNavigation::Other);
    }

private:
    bool mayNavigate(const QUrl& url, WebNavigation kind) const { return m_mayNavigate && m_mayNavigate(url, kind); }

    MayNavigate m_mayNavigate;
    OperatorInput* m_input;
};

class EnginePage : public WebPage {
public:
    EnginePage(QWidget* parent, WebPageCalls calls) : m_view(new QWebEngineView(parent)), m_calls(std::move(calls))
    {
        m_page = new GuardedPage(m_calls.mayNavigate, new OperatorInput(m_view), m_view);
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

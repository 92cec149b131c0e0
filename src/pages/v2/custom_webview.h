#pragma once
// The in-app page viewer: one web page in an embedded web view under a title bar with the title, a
// refresh action and, while the page loads, a thin progress bar in the screen's colour. Only http
// and https addresses are loaded; anything else (a file, a script, another program's scheme) shows
// a notice instead.
#include <QColor>
#include <QString>
#include <QUrl>
#include <QWidget>

class QProgressBar;
class QAbstractButton;
class GlyphButton;
#ifdef CC_HAVE_WEBENGINE
class QWebEngineView;
#endif

class CustomWebView : public QWidget {
    Q_OBJECT
public:
    CustomWebView(const QUrl& url, const QString& title, const QColor& color, QWidget* parent = nullptr);
    ~CustomWebView() override;

    QUrl url() const { return m_url; }
    QString title() const { return m_title; }
    QColor color() const { return m_color; }
    // Whether the address is one the viewer loads.
    bool isLoadable() const { return m_loadable; }

    bool isLoading() const { return _loading; }
    int progress() const { return _progress; }

    QAbstractButton* backButton() const;
    QAbstractButton* refreshButton() const;
    QProgressBar* progressBar() const { return m_bar; }
#ifdef CC_HAVE_WEBENGINE
    // The embedded web view (its page is the controller that loads and reloads).
    QWebEngineView* webView() const { return _webViewController; }
#endif

    // Reloads the page (the refresh action).
    void reload();

    // What the page's loading reports; the bar follows them.
    void _onLoadStarted();
    void _onLoadProgress(int percent);
    void _onLoadFinished(bool ok);

private:
    void _showProgress();

    QUrl m_url;
    QString m_title;
    QColor m_color;
    bool m_loadable = false;
    bool _loading = true;
    int _progress = 0;

    QAbstractButton* m_back = nullptr;
    GlyphButton* m_refresh = nullptr;
    QProgressBar* m_bar = nullptr;
#ifdef CC_HAVE_WEBENGINE
    QWebEngineView* _webViewController = nullptr;
#endif
};

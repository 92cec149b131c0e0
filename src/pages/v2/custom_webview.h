#pragma once
// The in-app page viewer: one web page in an embedded web view under a title bar with the title, the
// host of the page shown, a refresh action and, while the page loads, a thin progress bar in the
// screen's colour. Only http and https addresses are loaded; anything else (a file, a script,
// another program's scheme) shows a notice instead. The page stays on the origin (scheme, host and
// port) of the address it was opened with: a link or a window to another origin that the operator
// opens (one for each click) opens in the system browser, and any other way there (a redirect, a
// form, a script, a frame) is refused, so that no other site's page stands under the console's own
// title bar. The web engine is loaded when the first viewer opens (custom_webview_engine.h); where
// it cannot be, the viewer offers the page in the system browser. The console shows it in a
// process of its own (page_viewer_process.h), as its window.
#include "pages/v2/custom_webview_engine.h"

#include <QColor>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>

class QProgressBar;
class QAbstractButton;
class GlyphButton;
class StyledLabel;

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
    // The host (and port, when the address names one) of the page shown, as the bar shows it.
    QString shownHost() const;
    // Whether the page, or a frame in it, may go to the address; one to another origin that the
    // operator asked for (a link, a new window) is handed to the system browser instead.
    bool _mayNavigate(const QUrl& to, WebNavigation kind);
    // Both on one origin (scheme, host and port).
    static bool sameOrigin(const QUrl& a, const QUrl& b);


    bool isLoading() const { return _loading; }
    int progress() const { return _progress; }

    QAbstractButton* backButton() const;
    QAbstractButton* refreshButton() const;
    QProgressBar* progressBar() const { return m_bar; }
    // The embedded web page; none for an address that is not loaded or without the web engine.
    WebPage* webView() const { return _webViewController.get(); }
    // The web engine's entry point, loaded on the first call; null where it cannot be loaded.
    static CreateWebPage webEngine();

    // Reloads the page (the refresh action).
    void reload();

    // What the page reports; the bar follows them.
    void _onUrlChanged(const QUrl& url);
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
    StyledLabel* m_host = nullptr;
    std::unique_ptr<WebPage> _webViewController;
};

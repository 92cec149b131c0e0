#pragma once
// The page viewer's web page lives in a module of its own (libcc_webengine.so, built from
// custom_webview_engine.cpp), loaded the first time a viewer opens: starting the console never loads
// the web engine. This is the whole interface between the two.
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// What asks for a navigation: the operator's click on a link, the operator's new window (a link's
// target="_blank", a window.open in answer to the click), or anything else (a redirect, a form, a
// script's change of address, a script's click or window, a reload). One input of the operator (a
// click, an Enter) makes at most one navigation a Link or a Window.
enum class WebNavigation { Link, Window, Other };

// What the page tells its viewer, and asks it.
struct WebPageCalls {
    // Every navigation, of the page or of a frame in it, links, windows and redirects included.
    std::function<bool(const QUrl&, WebNavigation)> mayNavigate;
    std::function<void(const QUrl&)> urlChanged;  // the page's address, once it changed
    std::function<void()> started;
    std::function<void(int)> progress;
    std::function<void(bool)> finished;
};

// One web page in its view; the view is a child of the parent given at creation, the page object
// belongs to the viewer and is destroyed before the view.
class WebPage {
public:
    virtual ~WebPage() = default;
    virtual QWidget* widget() const = 0;
    virtual void load(const QUrl& url) = 0;
    virtual void reload() = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
};

// The module's one entry point, found by this name.
using CreateWebPage = WebPage* (*)(QWidget* parent, WebPageCalls calls);
inline constexpr char kCreateWebPageSymbol[] = "cc_create_web_page";

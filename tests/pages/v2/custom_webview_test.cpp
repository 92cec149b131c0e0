// The in-app page viewer with the real embedded web view: the loading bar follows a page load, the
// refresh action loads it again, addresses other than http/https are never loaded, and the web engine
// is loaded only when a viewer opens; and the viewer's own window in its process: the page each line
// names, in one window, which its back arrow closes.
#include "pages/v2/custom_webview.h"
#include "pages/v2/page_viewer_process.h"
#include "platform/navigator.h"
#include "support/await.h"
#include "support/fake_page_opener.h"
#include "support/recording_http_server.h"
#include "support/test_window.h"

#include <QAbstractButton>
#include <algorithm>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using testutil::waitFor;

namespace {

const QColor kBlue(0x21, 0x96, 0xF3);

class PageViewer : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        nav->push(new QLabel(QStringLiteral("below")));
        server.respond(200, "<!doctype html><title>Site</title><p>Welcome</p>", "text/html; charset=utf-8");
    }
    CustomWebView* open(const QUrl& url)
    {
        auto* view = new CustomWebView(url, QStringLiteral("Morvik"), kBlue);
        nav->push(view);
        return view;
    }

    Navigator* nav = nullptr;
    RecordingHttpServer server;
};

#ifdef CC_HAVE_WEBENGINE
TEST_F(PageViewer, TheBarFollowsTheLoadAndRefreshLoadsThePageAgain)
{
    CustomWebView* view = open(server.baseUrl().resolved(QUrl(QStringLiteral("site/"))));
    EXPECT_TRUE(view->isLoadable());
    EXPECT_TRUE(view->isLoading());
    EXPECT_FALSE(view->progressBar()->isHidden());
    EXPECT_EQ(view->progressBar()->maximum(), 100);
    ASSERT_TRUE(server.waitForRequests(1, 20000));
    EXPECT_EQ(server.requests.first().path, "/site/");
    ASSERT_TRUE(waitFor([&] { return !view->isLoading(); }, 20000));
    EXPECT_EQ(view->progress(), 100);
    EXPECT_TRUE(view->progressBar()->isHidden());
    ASSERT_TRUE(waitFor([&] { return view->webView()->title() == "Site"; }, 5000));

    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(server.waitForRequests(2, 20000));
    ASSERT_TRUE(waitFor([&] { return !view->isLoading() && server.requests.size() >= 2; }, 20000));

    // The engine came with the viewer: the program itself does not name it among its libraries.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_TRUE(maps.readAll().contains("libQt6WebEngineCore"));
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(readelf.waitForFinished(20000));
    const QByteArray needed = readelf.readAllStandardOutput();
    EXPECT_TRUE(needed.contains("libQt6Widgets"));
    EXPECT_FALSE(needed.contains("WebEngine"));

    // The page cannot be sent to a local file.
    view->webView()->load(QUrl(QStringLiteral("file:///etc/hostname")));
    testutil::spin(300);
    EXPECT_EQ(view->webView()->url().scheme(), "http");

    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    EXPECT_EQ(nav->size(), 1);
}
#endif

#ifdef CC_HAVE_WEBENGINE
// A page on the site whose body is `body`, with the address of another origin in place of AWAY.
CannedResponse sitePage(const QString& body, const QString& away)
{
    return {200, ("<!doctype html><title>Site</title><body>" + QString(body).replace(QStringLiteral("AWAY"), away)).toUtf8(),
            "text/html; charset=utf-8", {}};
}

bool asked(const RecordingHttpServer& server, const QByteArray& path)
{
    return std::any_of(server.requests.begin(), server.requests.end(), [&](const RecordedRequest& r) { return r.path == path; });
}

// The viewer keeps to its site's origin (scheme, host and port): a page of another origin never
// stands under the console's bar, and none of the page's own doings reaches the system browser: a
// script's clicks on links and its windows, 200 of each, a script's change of address, a redirect and
// a frame there are all refused. The bar names the site's host throughout.
TEST_F(PageViewer, AnotherOriginIsNeverShownUnderTheViewersBar)
{
    ScopedFakePageOpener browser;
    RecordingHttpServer elsewhere;  // another port of this machine: another origin
    elsewhere.respond(200, "<!doctype html><title>Elsewhere</title><p>Elsewhere</p>", "text/html");
    const QString away = elsewhere.baseUrl().resolved(QUrl(QStringLiteral("away"))).toString();
    // After the refused steps the page is still the site's, and says so by asking for /site/done.
    const QString thenDone = QStringLiteral("setTimeout(function(){ new Image().src = '/site/done'; }, 300);");
    server.setHandler([&](const RecordedRequest& r) -> CannedResponse {
        if (r.path == "/site/link")
            return sitePage("<script>for (var i = 0; i < 200; i++) { var a = document.createElement('a'); a.href = 'AWAY?' + i;"
                            " document.body.appendChild(a); a.click(); }" + thenDone + "</script>", away);
        if (r.path == "/site/window")
            return sitePage("<script>for (var i = 0; i < 200; i++) window.open('AWAY?' + i);" + thenDone + "</script>", away);
        // Once the page has loaded, where the engine names it a link clicked.
        if (r.path == "/site/script")
            return sitePage("<script>onload = function() { setTimeout(function() { location.href = 'AWAY'; }, 0); };" + thenDone + "</script>",
                            away);
        if (r.path == "/site/frame")
            return sitePage("<iframe src='AWAY' style='position:fixed; inset:0; width:100%; height:100%; border:0'></iframe><script>" +
                                thenDone + "</script>",
                            away);
        if (r.path == "/site/redirect") return {302, {}, "text/html", {{"Location", away.toUtf8()}}};
        if (r.path == "/site/own") return sitePage("<script>location.href = '/site/next';</script>", away);
        return sitePage({}, away);
    });
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.baseUrl().port());

    for (const char* path : {"/site/link", "/site/window", "/site/script", "/site/frame", "/site/redirect"}) {
        SCOPED_TRACE(path);
        server.requests.clear();
        CustomWebView* view = open(server.baseUrl().resolved(QUrl(QString::fromLatin1(path))));
        EXPECT_EQ(view->shownHost(), host);
        if (QByteArray(path) == "/site/redirect")
            ASSERT_TRUE(waitFor([&] { return !view->isLoading(); }, 20000));
        else
            ASSERT_TRUE(waitFor([&] { return asked(server, "/site/done"); }, 60000)) << "the page did not stay the site's";
        EXPECT_TRUE(elsewhere.requests.isEmpty()) << elsewhere.requests.size() << " requests reached the other origin";
        EXPECT_TRUE(browser.opener.opened.isEmpty()) << browser.opener.opened.size() << " addresses went to the browser";
        browser.opener.opened.clear();
        elsewhere.requests.clear();
        EXPECT_TRUE(CustomWebView::sameOrigin(view->webView()->url(), server.baseUrl()) || view->webView()->url().isEmpty())
            << view->webView()->url().toString().toStdString();
        EXPECT_EQ(view->shownHost(), host);
        nav->pop();
    }

    // On its own origin the page goes where it likes, and the bar follows it.
    CustomWebView* view = open(server.baseUrl().resolved(QUrl(QStringLiteral("/site/own"))));
    ASSERT_TRUE(waitFor([&] { return view->webView()->url().path() == "/site/next"; }, 20000));
    EXPECT_EQ(view->shownHost(), host);
    EXPECT_TRUE(elsewhere.requests.isEmpty());
}

// What the operator opens on another origin goes to the system browser, once for each click or
// Enter, whatever the page's scripts do in answer to it.
TEST_F(PageViewer, TheOperatorsClickOpensAnotherOriginInTheBrowserOnce)
{
    ScopedFakePageOpener browser;
    RecordingHttpServer elsewhere;
    const QString away = elsewhere.baseUrl().resolved(QUrl(QStringLiteral("away"))).toString();
    const QString whole = QStringLiteral("style='position:fixed; left:0; top:0; width:100%; height:100%'");
    server.setHandler([&](const RecordedRequest& r) -> CannedResponse {
        if (r.path == "/site/link") return sitePage("<a id=out href='AWAY' " + whole + ">out</a><script>out.focus();</script>", away);
        // A button that opens a window, and with it 200 more windows and 200 clicks on links.
        if (r.path == "/site/flood")
            return sitePage("<button id=out " + whole + ">out</button><script>out.onclick = function() {"
                            " window.open('AWAY'); for (var i = 0; i < 200; i++) { window.open('AWAY?w' + i);"
                            " var a = document.createElement('a'); a.href = 'AWAY?c' + i; document.body.appendChild(a); a.click(); }"
                            " setTimeout(function(){ new Image().src = '/site/done'; }, 300); };</script>",
                            away);
        return sitePage({}, away);
    });

    const struct {
        const char* how;
        const char* path;
        bool key;
    } cases[] = {{"a click on a link", "/site/link", false},
                 {"Enter on a link", "/site/link", true},
                 {"a click on a button that floods", "/site/flood", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        server.requests.clear();
        browser.opener.opened.clear();
        CustomWebView* view = open(server.baseUrl().resolved(QUrl(QString::fromLatin1(c.path))));
        ASSERT_TRUE(waitFor([&] { return !view->isLoading(); }, 20000));
        QWidget* hands = view->webView()->widget()->focusProxy();
        ASSERT_TRUE(hands);
        // Nothing before the operator acts.
        EXPECT_TRUE(browser.opener.opened.isEmpty());
        if (c.key) {
            hands->setFocus();
            QTest::keyClick(hands, Qt::Key_Return);
        } else {
            QTest::mouseClick(hands, Qt::LeftButton, {}, hands->rect().center());
        }
        ASSERT_TRUE(waitFor([&] { return !browser.opener.opened.isEmpty(); }, 20000)) << "the operator's page did not open";
        if (QByteArray(c.path) == "/site/flood") ASSERT_TRUE(waitFor([&] { return asked(server, "/site/done"); }, 20000));
        // The flood's first window or first link, whichever the engine hands on first; only that one.
        ASSERT_EQ(browser.opener.opened.size(), 1);
        if (QByteArray(c.path) == "/site/flood") EXPECT_TRUE(CustomWebView::sameOrigin(browser.opener.opened[0], QUrl(away)));
        else EXPECT_EQ(browser.opener.opened[0], QUrl(away));
        EXPECT_TRUE(elsewhere.requests.isEmpty());
        EXPECT_TRUE(CustomWebView::sameOrigin(view->webView()->url(), server.baseUrl()));
        nav->pop();
    }
}
#endif

TEST(PageViewerOrigin, AnOriginIsTheSchemeHostAndPort)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"https://site.test/a", "https://site.test/b?q=1#f", true},
        {"https://SITE.test/", "https://site.test:443/", true},
        {"http://site.test/", "http://site.test:80/x", true},
        {"http://site.test/", "https://site.test/", false},
        {"https://site.test/", "https://site.test:8443/", false},
        {"https://site.test/", "https://www.site.test/", false},
        {"https://site.test/", "https://site.test.evil.test/", false},
        {"http://127.0.0.1:8787/site/", "http://localhost:8787/site/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomWebView::sameOrigin(QUrl(QString::fromLatin1(c.a)), QUrl(QString::fromLatin1(c.b))), c.same) << c.a << " " << c.b;
}

TEST_F(PageViewer, OnlyWebAddressesAreLoaded)
{
    for (const QString& address : {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
                                   QStringLiteral("ftp://127.0.0.1/x"), QStringLiteral("/relative")}) {
        CustomWebView* view = open(QUrl(address));
        EXPECT_FALSE(view->isLoadable()) << address.toStdString();
        EXPECT_FALSE(view->isLoading());
        EXPECT_TRUE(view->progressBar()->isHidden());
#ifdef CC_HAVE_WEBENGINE
        EXPECT_EQ(view->webView(), nullptr);
#endif
        EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("webViewRefused")));
        nav->pop();
    }
    testutil::spin(50);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(PageViewer, TheViewersWindowShowsThePageEachLineNamesAndItsBackArrowClosesIt)
{
    const auto line = [](const QJsonObject& page) { return QJsonDocument(page).toJson(QJsonDocument::Compact); };
    const QString site = server.baseUrl().resolved(QUrl(QStringLiteral("site/"))).toString();
    const QString help = server.baseUrl().resolved(QUrl(QStringLiteral("help/"))).toString();
    PageViewerWindow viewer;
    QSignalSpy closed(&viewer, &PageViewerWindow::closed);

    // The first page, in the console's place.
    ASSERT_TRUE(viewer.show(line({{"url", site}, {"title", "Morvik"}, {"color", kBlue.name(QColor::HexArgb)},
                                  {"geometry", QJsonArray{40, 30, 420, 860}}})));
    QPointer<CustomWebView> first = viewer.view();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isWindow());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->url(), QUrl(site));
    EXPECT_EQ(first->title(), "Morvik");
    EXPECT_EQ(first->windowTitle(), "Morvik");
    EXPECT_EQ(first->color(), kBlue);
    EXPECT_EQ(first->geometry(), QRect(40, 30, 420, 860));

    // The same page again is the same view, brought forward, in the place it is given now.
    ASSERT_TRUE(viewer.show(line({{"url", site}, {"title", "Morvik"}, {"color", kBlue.name(QColor::HexArgb)},
                                  {"geometry", QJsonArray{60, 50, 900, 700}}})));
    EXPECT_EQ(viewer.view(), first.data());
    EXPECT_EQ(first->geometry(), QRect(60, 50, 900, 700));

    // A line that is not a page changes nothing.
    for (const QByteArray& notAPage : {QByteArray("not a page"), line({{"url", site}, {"color", "#ff2196f3"}}),
                                       line({{"url", site}, {"title", "Morvik"}, {"color", "no colour"}}),
                                       line({{"url", 7}, {"title", "Morvik"}, {"color", "#ff2196f3"}})}) {
        EXPECT_FALSE(viewer.show(notAPage)) << notAPage.constData();
        EXPECT_EQ(viewer.view(), first.data());
    }

    // Another page takes the view's place; the window never closed in between.
    ASSERT_TRUE(viewer.show(line({{"url", help}, {"title", "Help"}, {"color", "#ff2196f3"}})));
    ASSERT_TRUE(viewer.view());
    EXPECT_FALSE(first) << "the page before is gone";
    EXPECT_EQ(viewer.view()->url(), QUrl(help));
    EXPECT_EQ(viewer.view()->geometry(), QRect(60, 50, 900, 700));
    EXPECT_TRUE(viewer.view()->isVisible());
    EXPECT_EQ(closed.count(), 0);

    // The back arrow closes the window (and with it the viewer's process).
    QTest::mouseClick(viewer.view()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return closed.count() == 1; }));
    EXPECT_EQ(viewer.view(), nullptr);
}

} // namespace

// The page viewer's own process on a real X server, with the desktop's browser launcher replaced by
// one that writes down each address it is given: a site's page that opens windows, clicks links and
// changes its address to another origin launches nothing; the operator's click on a link there
// launches the browser once.
#include "platform/console_process.h"
#include "platform/page_opener.h"
#include "support/await.h"
#include "support/recording_http_server.h"
#include "support/x_hands.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

using testutil::waitFor;

namespace {

TEST(PageViewerHands, OnlyTheOperatorsClickLaunchesTheBrowserAndOnlyOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("launched"));
    {
        QFile launcher(dir.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
        launcher.write("#!/bin/sh\necho \"$1\" >> '" + log.toLocal8Bit() + "'\n");
        launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const auto launched = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
    };
    // The viewer finds the launcher on the path it inherits.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit() + ':' + path);
    // The suite's own process runs without GL; the viewer composites its page with it.
    const QByteArray glIntegration = qgetenv("QT_XCB_GL_INTEGRATION");
    qunsetenv("QT_XCB_GL_INTEGRATION");
    ConsoleProcess::setProgram(SystemPageOpener::kViewerArgument, QStringLiteral(CC_BINARY_DIR "/command-center"));
    const auto restore = qScopeGuard([&] {
        SystemPageOpener::closeViewer();
        ConsoleProcess::setProgram(SystemPageOpener::kViewerArgument, QString());
        qputenv("PATH", path);
        if (!glIntegration.isEmpty()) qputenv("QT_XCB_GL_INTEGRATION", glIntegration);
    });

    RecordingHttpServer site;
    RecordingHttpServer elsewhere;  // another port: another origin
    const QString away = elsewhere.baseUrl().resolved(QUrl(QStringLiteral("away"))).toString();
    // A link over the whole page; at once 200 windows and 200 clicks on links, then a change of
    // address, all to the other origin; and a word once the page is still the site's.
    site.respond(200,
                 ("<!doctype html><title>Site</title><a id=out href='" + away +
                  "' style='position:fixed; left:0; top:0; width:100%; height:100%'>out</a><script>"
                  "for (var i = 0; i < 200; i++) { window.open('" + away + "?w' + i); var a = document.createElement('a');"
                  " a.href = '" + away + "?c' + i; document.body.appendChild(a); a.click(); }"
                  "setTimeout(function() { location.href = '" + away + "?s'; }, 200);"
                  "setTimeout(function() { requestAnimationFrame(function() { requestAnimationFrame(function() {"
                  " new Image().src = '/site/done'; }); }); }, 600);"
                  "out.addEventListener('click', function() { setTimeout(function() { new Image().src = '/site/clicked'; }, 300); });"
                  "</script>").toUtf8(),
                 "text/html; charset=utf-8");
    const auto asked = [&](const QByteArray& p) {
        return std::any_of(site.requests.begin(), site.requests.end(), [&](const RecordedRequest& r) { return r.path == p; });
    };

    QWidget window;
    window.resize(800, 600);
    ASSERT_TRUE(xhands::showWindow(&window));
    SystemPageOpener opener;
    bool failed = false;
    opener.openInViewer({site.baseUrl().resolved(QUrl(QStringLiteral("site/"))), QStringLiteral("Morvik"), QColor(0x21, 0x96, 0xF3)},
                        &window, [&](ViewerFailure) { failed = true; });
    ASSERT_TRUE(waitFor([&] { return asked("/site/done") || failed; }, 60000)) << "the viewer showed no page";
    ASSERT_FALSE(failed);
    EXPECT_TRUE(launched().isEmpty()) << "the page's scripts launched the browser " << launched().size() << " times";

    // The viewer covers the console's window: the click lands on its link.
    ASSERT_TRUE(xhands::click(&window, window.rect().center()));
    ASSERT_TRUE(waitFor([&] { return asked("/site/clicked") && !launched().isEmpty(); }, 20000)) << "the click launched nothing: " << asked("/site/clicked");
    EXPECT_EQ(launched().size(), 1);
    EXPECT_EQ(launched().value(0), away);
    EXPECT_TRUE(elsewhere.requests.isEmpty());
}

} // namespace

// The page viewer in a process of its own: the console's executable, started on the first page asked
// for, shows it there with the web engine, which the asking process never maps; it holds nothing of
// the login, serves every page asked while it runs, and ends when the console asks. A viewer that
// cannot start or ends in failure is told to the asker, while the asking window lives.
#include "platform/console_process.h"
#include "platform/page_opener.h"
#include "support/await.h"
#include "support/recording_http_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>

using testutil::waitFor;

namespace {

const QColor kBlue(0x21, 0x96, 0xF3);

QByteArray mapsOf(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

class ViewerProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(640, 480);
        window.show();
        ConsoleProcess::setProgram(SystemPageOpener::kViewerArgument, QStringLiteral(CC_BINARY_DIR "/command-center"));
        server.respond(200, "<!doctype html><title>Site</title><p>Welcome</p>", "text/html; charset=utf-8");
    }
    void TearDown() override
    {
        SystemPageOpener::closeViewer();
        ConsoleProcess::setProgram(SystemPageOpener::kViewerArgument, QString());
    }
    ViewerPage site() const
    {
        return {server.baseUrl().resolved(QUrl(QStringLiteral("site/"))), QStringLiteral("Morvik"), kBlue};
    }
    std::function<void(ViewerFailure)> recordFailures()
    {
        return [this](ViewerFailure failure) { failures << failure; };
    }

    SystemPageOpener opener;
    QWidget window;
    RecordingHttpServer server;
    QList<ViewerFailure> failures;
};

TEST_F(ViewerProcess, ThePageIsShownByAProcessOfItsOwnThatHoldsTheEngineAndNothingOfTheLogin)
{
    opener.openInViewer(site(), &window, recordFailures());
    ASSERT_TRUE(server.waitForRequests(1, 60000)) << "the viewer asked for no page";
    const RecordedRequest request = server.requests.first();
    EXPECT_EQ(request.path, "/site/");
    EXPECT_TRUE(request.rawQuery.isEmpty());
    EXPECT_TRUE(request.header("Authorization").isEmpty());
    EXPECT_TRUE(request.header("Cookie").isEmpty());

    const qint64 pid = SystemPageOpener::viewerProcessId();
    ASSERT_NE(pid, 0);
    EXPECT_NE(pid, QCoreApplication::applicationPid());
    const QByteArray maps = mapsOf(pid);
    EXPECT_TRUE(maps.contains("libQt6WebEngineCore"));
    // The module that reads the keyring and sends the console's requests is not in it.
    EXPECT_FALSE(maps.contains("libcc_network"));
    EXPECT_FALSE(maps.contains("libqt6keychain"));
    EXPECT_FALSE(mapsOf(QCoreApplication::applicationPid()).contains("libQt6WebEngineCore"))
        << "the asking process loaded the web engine";

    // Asked again while it runs: the same process shows it.
    opener.openInViewer(site(), &window, recordFailures());
    EXPECT_EQ(SystemPageOpener::viewerProcessId(), pid);

    // Closed by the console: it ends, and that is no failure.
    SystemPageOpener::closeViewer();
    EXPECT_EQ(SystemPageOpener::viewerProcessId(), 0);
    EXPECT_TRUE(mapsOf(pid).isEmpty()) << "the viewer's process is still there";
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(ViewerProcess, AViewerThatCannotStartOrEndsInFailureIsToldToTheAskerWhileItLives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A viewer that keeps running until the test ends it by a signal (a crash, as the console sees it).
    const QString lingering = dir.filePath(QStringLiteral("lingering"));
    {
        QFile script(lingering);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nwhile :; do sleep 0.05; done\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const auto crash = [] {
        // Its process id is known once it runs.
        if (!waitFor([] { return SystemPageOpener::viewerProcessId() != 0; }, 10000)) return false;
        return ::kill(pid_t(SystemPageOpener::viewerProcessId()), SIGSEGV) == 0;
    };
    const struct {
        const char* road;
        QString program;
        bool crashes;
        ViewerFailure failure;
    } cases[] = {
        {"no such program", dir.filePath(QStringLiteral("missing")), false, ViewerFailure::NotStarted},
        {"an exit with an error", QStringLiteral("/bin/false"), false, ViewerFailure::Ended},
        {"a crash", lingering, true, ViewerFailure::Ended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        failures.clear();
        ConsoleProcess::setProgram(SystemPageOpener::kViewerArgument, c.program);
        opener.openInViewer(site(), &window, recordFailures());
        if (c.crashes) ASSERT_TRUE(crash());
        ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }, 10000));
        EXPECT_EQ(failures, QList<ViewerFailure>{c.failure});
        EXPECT_EQ(SystemPageOpener::viewerProcessId(), 0);
    }

    // Nobody is told once the asking window is gone.
    failures.clear();
    ConsoleProcess::setProgram(SystemPageOpener::kViewerArgument, lingering);
    auto gone = std::make_unique<QWidget>();
    opener.openInViewer(site(), gone.get(), recordFailures());
    ASSERT_TRUE(waitFor([] { return SystemPageOpener::viewerProcessId() != 0; }, 10000));
    gone.reset();
    ASSERT_TRUE(crash());
    // The process is seen to have ended only as its end is handled.
    ASSERT_TRUE(waitFor([] { return SystemPageOpener::viewerProcessId() == 0; }, 10000));
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(server.requests.isEmpty());
}

} // namespace

// Under a real X server (an Xvfb of the test's own) the console paints its first frame without the
// graphics stack and the web engine that only the page viewer needs: what it has mapped is looked
// at while it is held at that paint.
#include "support/await.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testutil::waitFor;

namespace {

// Reads from the process until `want` came, within the bound; gives what came.
QByteArray readUntil(QProcess& process, const QByteArray& want, int timeoutMs)
{
    QByteArray out;
    waitFor([&] {
        out += process.readAllStandardOutput();
        return out.contains(want) || process.state() == QProcess::NotRunning;
    }, timeoutMs);
    return out;
}

} // namespace

TEST(XStart, TheFirstFrameUnderXLoadsNeitherTheGraphicsStackNorTheWebEngine)
{
    QProcess x;
    x.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                     QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                     QStringLiteral("tcp")});
    if (!x.waitForStarted(10000)) GTEST_SKIP() << "no Xvfb on this machine (Debian's xvfb)";
    // Xvfb picks a free display and writes its number.
    const QByteArray display = readUntil(x, "\n", 20000).trimmed();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb gave no display";

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("MORVIK_REPORT_FIRST_PAINT"), QStringLiteral("hold"));
    QProcess console;
    console.setProcessEnvironment(env);
    console.start(QStringLiteral(CC_BINARY_DIR "/command-center"), {QStringLiteral("--api-base"), QStringLiteral("http://127.0.0.1:9/")});
    ASSERT_TRUE(console.waitForStarted(10000));
    const QByteArray report = readUntil(console, "first-paint", 60000);
    ASSERT_TRUE(report.contains("first-paint")) << report.constData() << console.readAllStandardError().constData();

    QFile file(QStringLiteral("/proc/%1/maps").arg(console.processId()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray maps = file.readAll();
    EXPECT_TRUE(maps.contains("libqxcb")) << "not on the X server";
    for (const char* library : {"xcbglintegrations", "libGLX_mesa", "libEGL_mesa", "_dri.so", "libLLVM", "libQt6WebEngine"})
        EXPECT_FALSE(maps.contains(library)) << library;

    console.closeWriteChannel();
    EXPECT_TRUE(console.waitForFinished(20000));
    x.terminate();
    x.waitForFinished(10000);
}

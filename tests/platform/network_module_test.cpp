// The console's executable starts without the network and keyring libraries: they come in with the
// module on the first request, socket, keyring access or picture.
#include <gtest/gtest.h>

#include <QProcess>

TEST(NetworkModule, TheConsoleDoesNotNeedTheNetworkLibrariesToStart)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(CC_BINARY_DIR "/command-center")});
    ASSERT_TRUE(readelf.waitForFinished(20000));
    const QByteArray needed = readelf.readAllStandardOutput();
    ASSERT_TRUE(needed.contains("libQt6Widgets")) << needed.constData();
    for (const char* library : {"libQt6Network", "libQt6WebSockets", "libqt6keychain"})
        EXPECT_FALSE(needed.contains(library)) << library;
}

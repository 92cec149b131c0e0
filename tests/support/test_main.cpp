// The test runner: one QApplication (offscreen) for every suite, then GoogleTest.
#include "platform/console_process.h"
#include "platform/thumbnail_decoder.h"
#include "support/x_hands.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    // The suite on a real X server runs this executable again as another program owning the clipboard.
    if (argc > 1 && std::strcmp(argv[1], xhands::kClipboardOwnerArgument) == 0) return xhands::runClipboardOwner(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The embedded web view runs headless and as root here: without its sandbox and GPU.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    }
    // The web view shares its GL context with the windows; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MorvikTests"));
    QApplication::setOrganizationName(QStringLiteral("MorvikTests"));
    // Picked pictures are decoded by the console's executable (this one is not it).
    ConsoleProcess::setProgram(ThumbnailDecoder::kArgument, QStringLiteral(CC_BINARY_DIR "/command-center"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// `screens DIR [--only REGEX]`: a picture of every screen and state of the console, headless, into
// DIR (see screens_run.h). scripts/screens.sh builds and runs it.
#include "platform/console_process.h"
#include "platform/thumbnail_decoder.h"
#include "screens/screens_run.h"
#include "theme/command_center_theme.h"

#include <QApplication>
#include <cstdio>

namespace {

QtMessageHandler standardHandler = nullptr;

// The offscreen platform says this of every window it shows; nothing else is dropped.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints"))) return;
    standardHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    standardHandler = qInstallMessageHandler(quietHandler);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window shares its GL context with the page viewer's, as the console's does.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MorvikScreens"));
    QApplication::setOrganizationName(QStringLiteral("MorvikScreens"));

    QStringList args = QApplication::arguments().mid(1);
    QString only;
    if (const qsizetype at = args.indexOf(QStringLiteral("--only")); at >= 0 && at + 1 < args.size()) {
        only = args.at(at + 1);
        args.remove(at, 2);
    }
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) {
        std::fputs("usage: screens DIR [--only REGEX]\n"
                   "  writes a picture of every screen and state into DIR/<window>/<screen>-<state>.png\n",
                   stderr);
        return 2;
    }
    // Picked pictures are decoded by the console's executable, as in the console.
    ConsoleProcess::setProgram(ThumbnailDecoder::kArgument, QStringLiteral(CC_BINARY_DIR "/command-center"));
    // What the operator sees: the console's fonts, palette, style sheet and alert look.
    CommandCenterTheme::apply(app);
    return screens::run(args.first(), only);
}

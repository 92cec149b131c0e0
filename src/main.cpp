#include "api/shared_service.h"
#include "pages/my_app.h"
#include "pages/v2/page_viewer_process.h"
#include "platform/app_config.h"
#include "platform/console_process.h"
#include "platform/first_paint_probe.h"
#include "platform/fontconfig_start.h"
#include "platform/page_opener.h"
#include "platform/thumbnail_decoder.h"
#include "platform/window_buffer_prefault.h"
#include "theme/command_center_theme.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The page viewer runs in a process of its own, so that the console starts without the web
    // engine's graphics stack (SystemPageOpener).
    if (ConsoleProcess::isAsked(argc, argv, SystemPageOpener::kViewerArgument)) return PageViewerProcess::run(argc, argv);
    // The decoder of picked pictures runs this executable too, and nothing of the console with it.
    if (ConsoleProcess::isAsked(argc, argv, ThumbnailDecoder::kArgument)) return ThumbnailDecoder::run(argc, argv);
    FontconfigStart::load();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvik"));
    QApplication::setOrganizationName(QStringLiteral("Morvik"));
    AppConfig::load(QApplication::arguments());
    // With no login stored the first screen is the sign-in page, which draws with a few faces only.
    CommandCenterTheme::apply(app, SharedService::hintsStoredRecord() ? CommandCenterTheme::Fonts::FirstScreen
                                                                      : CommandCenterTheme::Fonts::SignInPage);
    FirstPaintProbe::installIfAsked(app);
    WindowBufferPrefault::installForFirstPaint();

    MyApp root;
    root.start();
    return app.exec();
}

#include "api/shared_service.h"
#include "pages/my_app.h"
#include "platform/app_config.h"
#include "platform/first_paint_probe.h"
#include "platform/fontconfig_start.h"
#include "platform/window_buffer_prefault.h"
#include "theme/command_center_theme.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char** argv)
{
    FontconfigStart::load();
    // The embedded web view shares its GL context with the windows; this must precede the
    // application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web view's engine refuses to start its sandbox as root and would end the whole console
    // the moment the page viewer opens; it only ever shows http/https pages.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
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

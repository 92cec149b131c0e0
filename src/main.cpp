#include "pages/my_app.h"
#include "platform/app_config.h"
#include "theme/command_center_theme.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The embedded web view shares its GL context with the windows; this must precede the
    // application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvik"));
    QApplication::setOrganizationName(QStringLiteral("Morvik"));
    AppConfig::load(QApplication::arguments());
    CommandCenterTheme::apply(app);

    MyApp root;
    root.start();
    return app.exec();
}

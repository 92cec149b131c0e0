#include "platform/app_config.h"
#include "theme/command_center_theme.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvik"));
    QApplication::setOrganizationName(QStringLiteral("Morvik"));
    AppConfig::load(QApplication::arguments());
    CommandCenterTheme::apply(app);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Morvik"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}

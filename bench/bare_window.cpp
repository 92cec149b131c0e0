// The start-up anchor: a Qt window of the console's size with one line of text, reporting its first
// paint as the console does (MORVIK_REPORT_FIRST_PAINT).
#include "platform/first_paint_probe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstPaintProbe::installIfAsked(app);
    QLabel window(QStringLiteral("Sign in to continue"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}

// The start-up anchor: a bare Qt window of the console's size, reporting its first paint as the
// console does (MORVIK_REPORT_FIRST_PAINT).
#include "platform/first_paint_probe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstPaintProbe::installIfAsked(app);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    return app.exec();
}

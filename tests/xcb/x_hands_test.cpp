// The hands themselves: keys typed and a wheel turned through the X server reach the widgets that a
// person would reach, so a failure in the other suites here is the console's, not the harness's.
#include "support/await.h"
#include "support/x_hands.h"

#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using testutil::waitFor;

TEST(XHands, KeysAndWheelReachTheWindowThroughTheXServer)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget window;
    window.resize(400, 300);
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    layout->addWidget(field);
    auto* area = new QScrollArea;
    auto* tall = new QWidget;
    tall->setMinimumSize(300, 3000);
    area->setWidget(tall);
    layout->addWidget(area);
    ASSERT_TRUE(xhands::showWindow(&window));

    ASSERT_TRUE(xhands::click(field, field->rect().center()));
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    ASSERT_TRUE(xhands::type(QStringLiteral("abc")));
    EXPECT_TRUE(waitFor([&] { return field->text() == QStringLiteral("abc"); })) << field->text().toStdString();

    ASSERT_TRUE(xhands::wheel(area->viewport(), area->viewport()->rect().center(), -3));
    EXPECT_TRUE(waitFor([&] { return area->verticalScrollBar()->value() > 0; }));
}

// The X suite draws in software only. A GL driver that it loaded anyway (for the share context that
// the application sets up) may leak at set-up and be unloaded before LeakSanitizer reports, where the
// report's stack names no library that a suppression could match.
TEST(XHands, TheXSuiteLoadsNoGlDriver)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char* library : {"libGLX_mesa", "libEGL_mesa", "_dri.so", "libqxcb-glx-integration", "libqxcb-egl-integration"})
        EXPECT_FALSE(mapped.contains(library)) << library;
}
